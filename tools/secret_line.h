// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vespra {

// A line from standard input, not echoed when it is a terminal, where the
// prompt is shown (standard error) first; from a pipe it is read as it comes,
// with no prompt. Empty at its end.
std::string readSecretLine(const char* prompt);

}  // namespace vespra
