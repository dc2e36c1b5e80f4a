// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace vespra {

// A path as UTF-8 text for a message, whatever the platform's own encoding
// (on Windows a path's narrow form is the ANSI code page, which cannot hold
// every folder name).
inline std::string pathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

}  // namespace vespra
