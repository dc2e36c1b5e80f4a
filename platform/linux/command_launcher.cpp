// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_launcher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vespra {

void CommandLauncher::launch() {
    if (command_.empty()) return;
    // Everything the children need is made before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<char*> argv;
    for (std::string& word : command_) argv.push_back(word.data());
    argv.push_back(nullptr);
    int report[2];  // carries errno of a failed exec back; closes on success
    if (pipe2(report, O_CLOEXEC) != 0) return;

    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execvp(argv[0], argv.data());
            const int error = errno;
            [[maybe_unused]] ssize_t ignored = write(report[1], &error, sizeof error);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    close(report[1]);
    if (child > 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int error = 0;
        ssize_t n;
        while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        if (n == sizeof error)
            std::fprintf(stderr, "vespra: cannot start the shutdown command %s: %s\n", argv[0], std::strerror(error));
    }
    close(report[0]);
}

}  // namespace vespra
