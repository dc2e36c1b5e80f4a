// SPDX-License-Identifier: GPL-3.0-or-later
#include "plain_file.h"

#include <windows.h>

namespace vespra {

std::optional<std::string> readPlainFile(const std::filesystem::path& file, std::size_t most, std::string& why) {
    why.clear();
    // FILE_FLAG_OPEN_REPARSE_POINT: a link or junction is opened itself, and
    // refused below, never followed.
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) why = "cannot be opened";
        return std::nullopt;
    }
    std::optional<std::string> text;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        why = "not a plain file";
    } else if (info.nFileSizeHigh != 0 || info.nFileSizeLow > most) {
        why = "larger than " + std::to_string(most) + " bytes";
    } else {
        std::string read(most + 1, '\0');
        std::size_t got = 0;
        DWORD n = 0;
        while (got < read.size() && ReadFile(handle, read.data() + got, DWORD(read.size() - got), &n, nullptr) && n > 0)
            got += n;
        if (got > most)
            why = "grew past " + std::to_string(most) + " bytes";
        else
            text = read.substr(0, got);
    }
    CloseHandle(handle);
    return text;
}

bool writeNewPlainFile(const std::filesystem::path& file, const std::string& text, std::string& why) {
    // A link there is deleted itself, never what it names.
    DeleteFileW(file.c_str());
    // CREATE_NEW: made only when nothing has the name, a link planted meanwhile included.
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = "cannot be made";
        return false;
    }
    DWORD wrote = 0;
    const bool written = WriteFile(handle, text.data(), DWORD(text.size()), &wrote, nullptr) && wrote == text.size();
    const bool closed = CloseHandle(handle) != 0;
    if (!written || !closed) {
        why = "cannot be written";
        return false;
    }
    return true;
}

bool isLink(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace vespra
