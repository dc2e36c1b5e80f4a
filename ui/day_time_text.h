// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace vespra {

// A length of time as a parent reads and types it: hours and minutes
// ("1:30"; "0:45:30" when it has seconds), never "90:00".
QString durationText(int seconds);
// "1:30", "0:45", "24:00" or "1:30:15"; at most a whole day. None otherwise.
std::optional<int> parseDuration(const QString& text);

}  // namespace vespra
