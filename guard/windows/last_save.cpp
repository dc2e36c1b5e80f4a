// SPDX-License-Identifier: GPL-3.0-or-later
#include "last_save.h"

#include <windows.h>

#include <string>

#include "file_time.h"
#include "save_mark.h"

namespace vespra {

std::optional<std::int64_t> lastSaveThisBootMs(const std::filesystem::path& store) {
    std::vector<std::int64_t> written;
    // The guard's own record, where it kept one; else the files' times (a
    // guard of an earlier version, which saved every second, closed them).
    if (const auto marked = SaveMark::read(store)) {
        written.push_back(*marked);
    } else {
        for (const wchar_t* suffix : {L"", L"-wal", L"-journal"}) {
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (GetFileAttributesExW((store.wstring() + suffix).c_str(), GetFileExInfoStandard, &data))
                written.push_back(epochMsOf(data.ftLastWriteTime));
        }
    }
    // The boot: the wall clock less GetTickCount64, which runs on through
    // sleep and hibernation as the sessions of this boot do.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return latestSinceBoot(written, epochMsOf(now) - std::int64_t(GetTickCount64()));
}

}  // namespace vespra
