// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <string>

namespace vespra {

// UTF-8 to the system's wide text and back.
std::wstring wide(const std::string& text);
std::string utf8(const std::wstring& text);
// The system's own words for an error code, with the code.
std::string systemMessage(DWORD code);

}  // namespace vespra
