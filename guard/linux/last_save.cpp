// SPDX-License-Identifier: GPL-3.0-or-later
#include "last_save.h"

#include <sys/stat.h>

#include <ctime>
#include <string>

namespace vespra {
namespace {

// When the machine booted, in milliseconds since the epoch: the wall clock
// less the time since boot (CLOCK_BOOTTIME, which runs on through a suspend).
// The unit hides /proc/stat (ProcSubset=pid), so its btime is not read.
std::optional<std::int64_t> bootTimeMs() {
    timespec wall{}, booted{};
    if (::clock_gettime(CLOCK_REALTIME, &wall) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &booted) != 0)
        return std::nullopt;
    const auto ms = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    return ms(wall) - ms(booted);
}

}  // namespace

std::optional<std::int64_t> lastSaveThisBootMs(const std::filesystem::path& store) {
    std::vector<std::int64_t> written;
    for (const char* suffix : {"", "-wal", "-journal"}) {
        struct stat status {};
        if (::stat((store.string() + suffix).c_str(), &status) == 0)
            written.push_back(std::int64_t(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000);
    }
    return latestSinceBoot(written, bootTimeMs());
}

}  // namespace vespra
