// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_entry.h"

namespace vespra {

// Builds the Exec value in two passes and places it in the text of an autostart entry. The order
// matters: the second pass must also double the backslashes the first one added, as a reader
// undoes the layers in reverse. A $ becomes \$ and then \\$; a single backslash ends up as four.
std::string desktopExecValue(const std::filesystem::path& executable) {
    std::string argument = "\"";
    for (char c : executable.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
        argument += c;
        // A lone % would start a field code in Exec.
        if (c == '%') argument += '%';
    }
    argument += '"';

    std::string value;
    for (char c : argument) {
        switch (c) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            default: value += c;
        }
    }
    return value;
}

std::string autostartEntry(const std::filesystem::path& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vespra\n"
           "Name[zh_CN]=钟卫\n"
           "Comment=Daily computer time limit\n"
           "Comment[zh_CN]=每天限时使用电脑\n"
           "Exec=" +
           desktopExecValue(executable) +
           "\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace vespra
