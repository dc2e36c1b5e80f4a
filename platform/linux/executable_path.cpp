// SPDX-License-Identifier: GPL-3.0-or-later
#include "executable_path.h"

#include <system_error>

#include "message_text.h"
#include "vespra_error.h"

namespace vespra {

std::filesystem::path executablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw VespraError(
            formatMessage(VESPRA_TEXT("无法确定本程序所在的文件夹（/proc/self/exe）：%1"), {error.message()}));
    return path;
}

}  // namespace vespra
