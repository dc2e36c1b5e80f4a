// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vespra {

// Splits a command line into a program and its arguments the way a POSIX
// shell splits words, and nothing more: blanks separate words, '…' quotes
// literally, "…" quotes with \" \\ \$ \` escapes, a backslash outside quotes
// keeps the next character. No variable, glob or command is ever expanded.
// Empty when a quote is not closed or the text ends in a lone backslash.
std::optional<std::vector<std::string>> splitCommandLine(std::string_view text);

}  // namespace vespra
