// SPDX-License-Identifier: GPL-3.0-or-later
#include "last_save.h"

#include <windows.h>

#include <string>

#include "file_time.h"
#include "save_mark.h"

namespace vespra {

std::optional<std::int64_t> lastSaveThisBootMs(const std::filesystem::path& store) {
    // The boot: the wall clock less GetTickCount64, which runs on through
    // sleep and hibernation as the sessions of this boot do.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::int64_t booted = epochMsOf(now) - std::int64_t(GetTickCount64());
    // The guard's own record, where it kept one in this boot; else the files'
    // times (a guard of an earlier version, which saved every second, closed
    // them; a run that could not keep its record).
    if (const auto marked = latestSinceBoot({SaveMark::read(store).value_or(0)}, booted)) return marked;
    std::vector<std::int64_t> written;
    for (const wchar_t* suffix : {L"", L"-wal", L"-journal"}) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (GetFileAttributesExW((store.wstring() + suffix).c_str(), GetFileExInfoStandard, &data))
            written.push_back(epochMsOf(data.ftLastWriteTime));
    }
    return latestSinceBoot(written, booted);
}

}  // namespace vespra
