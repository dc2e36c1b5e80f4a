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

}  // namespace vespra
