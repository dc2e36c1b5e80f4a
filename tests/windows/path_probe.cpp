// SPDX-License-Identifier: GPL-3.0-or-later
// Writes, beside itself, the program's path as executablePath() finds it and
// the working folder after changing to the program's folder as start-up
// does: one line each, in UTF-8.
#include <cstdio>
#include <filesystem>

#include "executable_path.h"

int main() {
    const std::filesystem::path self = vespra::executablePath();
    std::filesystem::current_path(self.parent_path());
    FILE* out = std::fopen("probe.txt", "wb");
    if (!out) return 1;
    const std::u8string path = self.u8string(), folder = std::filesystem::current_path().u8string();
    std::fwrite(path.data(), 1, path.size(), out);
    std::fputc('\n', out);
    std::fwrite(folder.data(), 1, folder.size(), out);
    std::fputc('\n', out);
    std::fclose(out);
    return 0;
}
