// SPDX-License-Identifier: GPL-3.0-or-later
#include "executable_path.h"

#include <windows.h>

#include <string>

#include "message_text.h"
#include "vespra_error.h"

namespace vespra {

std::filesystem::path executablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) throw VespraError(VESPRA_TEXT("无法确定本程序所在的文件夹（GetModuleFileNameW）。"));
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace vespra
