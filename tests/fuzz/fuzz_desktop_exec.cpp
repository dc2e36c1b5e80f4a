// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <string>

#include "desktop_entry.h"
#include "desktop_exec_decode.h"

// Turns the input into a desktop entry's Exec value and decodes it again, aborting unless the same
// path comes back from a single line.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string path(reinterpret_cast<const char*>(data), size);
    if (path.find('\0') != std::string::npos) return 0;  // no file name holds one
    const std::string exec = vespra::desktopExecValue(path);
    // A line break would end the key's value early in the desktop file.
    if (exec.find('\n') != std::string::npos) std::abort();
    const auto decoded = vespra::test::decodeDesktopExecArgument(exec);
    if (!decoded || *decoded != path) std::abort();
    return 0;
}
