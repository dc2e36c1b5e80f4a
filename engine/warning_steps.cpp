// SPDX-License-Identifier: GPL-3.0-or-later
#include "warning_steps.h"

#include "time_text.h"

namespace vespra {

// Compares each display with the one before it and returns the warning step crossed between them,
// remembering what was told.
std::optional<int> WarningSteps::reached(std::string_view display) {
    const auto time = parseTimeText(display);
    if (!time) return std::nullopt;
    const int seconds = time->minutes * 60 + time->seconds;
    if (lastTold_ && seconds > *lastTold_ + 60) lastTold_.reset();
    // The steps run downwards and the last match wins: from 601 to 299 passes 600 and 300, and
    // gives 300.
    std::optional<int> step;
    if (previous_)
        for (int candidate : WarningSeconds)
            if (*previous_ > candidate && seconds <= candidate && (!lastTold_ || candidate < *lastTold_))
                step = candidate;
    previous_ = seconds;
    if (step) lastTold_ = step;
    return step;
}

}  // namespace vespra
