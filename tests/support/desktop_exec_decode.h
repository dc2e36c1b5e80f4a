// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vespra::test {

// Reads back the one quoted argument of an Exec value the way a desktop's
// launcher does: string escapes first, then the quoting, then %%.
std::optional<std::string> decodeDesktopExecArgument(std::string_view value);

}  // namespace vespra::test
