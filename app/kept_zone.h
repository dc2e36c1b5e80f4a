// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTimeZone>

#include <optional>
#include <string>

namespace vespra {

// The zone a TimeZone setting names: an IANA name ("Asia/Shanghai") or the
// Windows zone key that GetDynamicTimeZoneInformation gives ("China Standard
// Time"); none when it names no zone this system knows.
std::optional<QTimeZone> zoneNamed(const std::string& name);

// What the guard says when the system's zone is not the one its day follows
// (a child may change the system's zone on Windows); empty when they agree.
QString zoneDifference(const QTimeZone& kept, const QTimeZone& system);

}  // namespace vespra
