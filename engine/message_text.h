// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Marks a message of the engine, the guard or a tool for translation. The text
// is the program's own Chinese, kept as it is; where the user's language is
// another, the window and vespractl show its translation (app/translations.h),
// found again from the text the message was made of. lupdate reads this macro
// as QT_TR_NOOP (see HACKING.md).
#define VESPRA_TEXT(text) text

namespace vespra {

// The pattern with "%1" to "%9" replaced by the arguments, in one pass (an
// argument's own "%1" is kept as it is). A number with no argument stays.
std::string formatMessage(std::string_view pattern, std::initializer_list<std::string_view> arguments);

}  // namespace vespra
