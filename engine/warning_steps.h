// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vespra {

// The times left at which the desktop is told how much remains.
inline constexpr std::array<int, 3> WarningSeconds{10 * 60, 5 * 60, 60};

// Which warning a count has just reached, from the displays it shows one
// after another. A step is told once, when the display goes from above it to
// it or below (a display that jumps past two steps tells the lower); a display
// first seen below a step tells nothing of it. A count given time back (a new
// day, a new allowance) by more than a minute over the last step told makes
// the steps above it due again; a smaller rise (a display set right by the
// guard's count) does not.
class WarningSteps {
public:
    // The step reached by this display, in seconds; empty for none (and for
    // a text that is not a time).
    std::optional<int> reached(std::string_view display);

private:
    std::optional<int> previous_;
    std::optional<int> lastTold_;
};

}  // namespace vespra
