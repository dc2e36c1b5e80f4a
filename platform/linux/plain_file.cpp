// SPDX-License-Identifier: GPL-3.0-or-later
#include "plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vespra {

std::optional<std::string> readPlainFile(const std::filesystem::path& file, std::size_t most, std::string& why) {
    why.clear();
    // O_NONBLOCK: a pipe put in the file's place does not hold the open.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT) why = errno == ELOOP ? "a link, not a file" : "cannot be opened";
        return std::nullopt;
    }
    std::optional<std::string> text;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        why = "not a plain file";
    } else if (std::size_t(status.st_size) > most) {
        why = "larger than " + std::to_string(most) + " bytes";
    } else {
        std::string read(most + 1, '\0');
        std::size_t got = 0;
        for (ssize_t n = 0; got < read.size() && (n = ::read(fd, read.data() + got, read.size() - got)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            got += std::size_t(n);
        }
        if (got > most)
            why = "grew past " + std::to_string(most) + " bytes";
        else
            text = read.substr(0, got);
    }
    ::close(fd);
    return text;
}

bool writeNewPlainFile(const std::filesystem::path& file, const std::string& text, std::string& why) {
    ::unlink(file.c_str());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        why = "cannot be made";
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    const bool closed = ::close(fd) == 0;
    if (done != text.size() || !closed) {
        why = "cannot be written";
        return false;
    }
    return true;
}

bool isLink(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace vespra
