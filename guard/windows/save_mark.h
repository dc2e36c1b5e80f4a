// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vespra {

// When the guard's store was last written, kept in a file beside it
// (STORE-saved) after each commit. NTFS says a file's last write time is
// only sure once every handle that wrote it is closed: the guard's handle
// stays open for its whole run, and when it is killed the time stamped may be
// the kill's, later than the count it saved. A restart charges from the
// moment kept here instead. The file is the guard's folder's, which only
// SYSTEM and the administrators write; it is rewritten in place, never
// flushed (a power loss is a new boot, which no earlier save is charged to).
class SaveMark {
public:
    explicit SaveMark(const std::filesystem::path& store);
    ~SaveMark();
    SaveMark(const SaveMark&) = delete;
    SaveMark& operator=(const SaveMark&) = delete;

    // The store was written now (milliseconds since the epoch).
    void written(std::int64_t nowMs);

    // What the file beside the store says; none when it is missing or not one.
    static std::optional<std::int64_t> read(const std::filesystem::path& store);
    static std::filesystem::path fileOf(const std::filesystem::path& store);

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace vespra
