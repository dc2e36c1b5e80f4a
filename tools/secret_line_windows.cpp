// SPDX-License-Identifier: GPL-3.0-or-later
#include "secret_line.h"

#include <windows.h>

#include <iostream>

namespace vespra {

std::string readSecretLine(const char* prompt) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = GetConsoleMode(input, &mode);
    if (console) {
        std::cerr << prompt << std::flush;
        SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT));
    }
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (console) {
        SetConsoleMode(input, mode);
        std::cerr << '\n';
    }
    return line;
}

}  // namespace vespra
