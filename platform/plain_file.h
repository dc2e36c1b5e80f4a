// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vespra {

// A file another account may have put there, read whole only when it is a
// regular file of at most `most` bytes: never through a link (the last part
// of the path; a reparse point on Windows), never a device or a pipe that
// could hold the reader, and never more than `most` + 1 bytes even when it
// grows meanwhile. None when it is not there (`why` empty) or refused (`why`
// says why, in a few words for the log).
std::optional<std::string> readPlainFile(const std::filesystem::path& file, std::size_t most, std::string& why);

// Writes `text` as a new file at `file`, in a folder another account may
// write: whatever stands there (a link above all, which would be written
// through) is removed first, and the file is made only if nothing took the
// name meanwhile (never through a link). False, with `why`, when it cannot.
bool writeNewPlainFile(const std::filesystem::path& file, const std::string& text, std::string& why);

// Whether the path is a link (a symbolic link, or a junction on Windows):
// a folder another account may write is never entered through one.
bool isLink(const std::filesystem::path& path);

}  // namespace vespra
