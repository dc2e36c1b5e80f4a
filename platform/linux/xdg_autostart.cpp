// SPDX-License-Identifier: GPL-3.0-or-later
#include "xdg_autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "desktop_entry.h"
#include "message_text.h"
#include "vespra_error.h"

namespace vespra {
namespace {

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] void fail(const std::filesystem::path& file, int error) {
    const char* cause = error == EACCES || error == EPERM ? VESPRA_TEXT("没有写入权限")
                        : error == ENOSPC                 ? VESPRA_TEXT("磁盘已满")
                        : error == EROFS                  ? VESPRA_TEXT("所在的文件系统是只读的")
                                                          : VESPRA_TEXT("写入出错");
    throw VespraError(
        formatMessage(VESPRA_TEXT("无法写入开机自动启动项“%1”：%2（%3）。本程序仍在计时，但下次登录时不会自动启动。"
                                  "安装时的这一步由管理员（root）运行 vespra-setup --autostart 完成。"),
                      {file.string(), cause, std::strerror(error)}));
}

}  // namespace

void XdgAutostart::writeEntry(const std::filesystem::path& executable) {
    const std::string content = autostartEntry(executable);
    if (readAll(entryFile_) == content) return;

    std::error_code ignored;
    std::filesystem::create_directories(entryFile_.parent_path(), ignored);
    std::string temporary = entryFile_.string() + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) fail(entryFile_, errno);
    const auto cleanUp = [&](int error) {
        close(fd);
        unlink(temporary.c_str());
        fail(entryFile_, error);
    };
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) cleanUp(errno);
        written += static_cast<std::size_t>(n);
    }
    if (fchmod(fd, 0644) != 0 || fsync(fd) != 0) cleanUp(errno);
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        fail(entryFile_, error);
    }
    if (rename(temporary.c_str(), entryFile_.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        fail(entryFile_, error);
    }
}

}  // namespace vespra
