// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_exec_decode.h"

namespace vespra::test {

// Undoes two layers of escaping in two passes and gives nullopt at the first thing a strict reader
// would refuse. The first pass must finish before the second starts, as four backslashes in the
// file become two, and those two stand for one in the argument.
std::optional<std::string> decodeDesktopExecArgument(std::string_view value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\n' || value[i] == '\r') return std::nullopt;  // a key file value is one line
        if (value[i] != '\\') {
            unescaped += value[i];
            continue;
        }
        if (++i == value.size()) return std::nullopt;
        switch (value[i]) {
            case '\\': unescaped += '\\'; break;
            case 'n': unescaped += '\n'; break;
            case 't': unescaped += '\t'; break;
            case 'r': unescaped += '\r'; break;
            case 's': unescaped += ' '; break;
            default: return std::nullopt;
        }
    }
    // The size is checked first: a lone quote would pass as both the opening and the closing one.
    if (unescaped.size() < 2 || unescaped.front() != '"' || unescaped.back() != '"') return std::nullopt;
    std::string argument;
    for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
        char c = unescaped[i];
        if (c == '\\') {
            c = unescaped[++i];
            // Reaching the last index means the backslash took the closing quote, so the argument
            // never ended.
            if (i + 1 == unescaped.size() || std::string_view("\"`$\\").find(c) == std::string_view::npos)
                return std::nullopt;
        } else if (c == '"' || c == '`' || c == '$') {
            return std::nullopt;  // must have been escaped
        } else if (c == '%') {
            if (unescaped[++i] != '%') return std::nullopt;
        }
        argument += c;
    }
    return argument;
}

}  // namespace vespra::test
