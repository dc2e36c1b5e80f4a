// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <cstdint>

namespace vespra {

// A FILETIME's count (100 ns since 1601, UTC) as milliseconds since the epoch.
inline std::int64_t epochMsOf(std::int64_t fileTime) {
    constexpr std::int64_t EpochIn100ns = 116444736000000000LL;
    return (fileTime - EpochIn100ns) / 10000;
}

inline std::int64_t epochMsOf(const FILETIME& time) {
    return epochMsOf(std::int64_t((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime));
}

}  // namespace vespra
