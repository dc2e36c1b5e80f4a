// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "account_count.h"
#include "ports.h"
#include "vespra_error.h"

namespace vespra::test {

// Stands in for the machine around the engine: two clocks that stand still until a test sets them,
// and an autostart and a shutdown that record the request without carrying it out. Both clocks
// start on the same day but are not linked, so a test that moves the day must set each one it
// uses.
class FakeClock final : public Clock {
public:
    std::string today = "2026/12/15";
    std::string todayText() override { return today; }
    // "yyyy/mm/dd", as todayText gives it.
    std::optional<std::int64_t> dayNumber(const std::string& text) override {
        int y = 0, m = 0, d = 0;
        char a = 0, b = 0;
        if (std::sscanf(text.c_str(), "%4d%c%2d%c%2d", &y, &a, &m, &b, &d) != 5 || a != '/' || b != '/' || m < 1 ||
            m > 12 || d < 1 || d > 31)
            return std::nullopt;
        // Days from a fixed epoch (the civil-from-days algorithm's inverse).
        y -= m <= 2;
        // March starts the year here, so a leap day falls at its end. 2026/12/15 gives era 5, yoe
        // 26 and doy 289, which makes 740270.
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        return std::int64_t(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    }
};

// The family's wall clock, at noon on the day FakeClock names unless set.
class FakeWallClock final : public WallClock {
public:
    FakeWallClock() = default;
    explicit FakeWallClock(WallTime at) : time(std::move(at)) {}
    WallTime time = wallTimeOf(*dayOfDate("2026-12-15"), 12 * 3600);
    // From now on the time runs from `at` as the monotonic clock does (a
    // guard that sleeps between its seconds needs the day to pass).
    void runFrom(const WallTime& at) {
        time = at;
        runningSince_ = std::chrono::steady_clock::now();
    }
    WallTime now() override {
        if (!runningSince_) return time;
        const auto ms = (time.day * 86400 + time.second) * 1000 + std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                      std::chrono::steady_clock::now() - *runningSince_)
                                                                      .count();
        return wallTimeOf(ms / 86'400'000, int(ms % 86'400'000 / 1000));
    }

private:
    std::optional<std::chrono::steady_clock::time_point> runningSince_;
};

class FakeAutostart final : public Autostart {
public:
    bool failing = false;
    std::vector<std::filesystem::path> written;
    void writeEntry(const std::filesystem::path& executable) override {
        // Thrown before the record is made, so a refused entry leaves written unchanged.
        if (failing) throw VespraError("无法写入开机自动启动项：没有写入权限");
        written.push_back(executable);
    }
};

class FakeShutdown final : public ShutdownLauncher {
public:
    int launches = 0;
    void launch() override { ++launches; }
};

}  // namespace vespra::test
