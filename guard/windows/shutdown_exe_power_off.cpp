// SPDX-License-Identifier: GPL-3.0-or-later
#include "shutdown_exe_power_off.h"

#include "message_text.h"
#include "wide_text.h"

namespace vespra {
namespace {

// ERROR_SHUTDOWN_IS_SCHEDULED, which mingw-w64's headers do not name.
constexpr DWORD ShutdownIsScheduled = 1190;

// The program quoted, then each argument after a space: " -s -t 0".
std::wstring commandLine(const std::vector<std::string>& command) {
    std::wstring line = L"\"" + wide(command.front()) + L"\"";
    for (std::size_t i = 1; i < command.size(); ++i) line += L" " + wide(command[i]);
    return line;
}

}  // namespace

std::vector<std::string> forcedPowerOffCommand() {
    wchar_t system[MAX_PATH] = {};
    const UINT size = GetSystemDirectoryW(system, MAX_PATH);
    // GetSystemDirectoryW returns 0 when it fails and the size it needs when the buffer is too
    // small; both fall back to the fixed path.
    const std::wstring folder = size > 0 && size < MAX_PATH ? std::wstring(system, size) : L"C:\\Windows\\System32";
    return {utf8(folder + L"\\shutdown.exe"), "-s", "-f", "-t", "0"};
}

ShutdownExePowerOff::ShutdownExePowerOff(std::vector<std::string> command, QObject* parent)
    : QObject(parent), command_(std::move(command)) {
    connect(&exited_, &QWinEventNotifier::activated, this, [this] {
        // An ended process stays signalled, so the notifier goes off before its handle is closed.
        exited_.setEnabled(false);
        // If the exit code cannot be read, this 1 makes it a failure.
        DWORD code = 1;
        GetExitCodeProcess(process_, &code);
        CloseHandle(process_);
        process_ = nullptr;
        // Moved out first: start() fills done_ again, and the callback may ask for another
        // power-off.
        auto done = std::move(done_);
        // One abort per request: 1190 starts "-a", its exit starts the power-off again, and a
        // second 1190 is reported as a failure.
        if (code == ShutdownIsScheduled && !aborting_ && !abortedOnce_) {
            // A shutdown someone scheduled first (any user may, years ahead) refuses the
            // guard's: it is aborted (" -a"), and the power-off asked for again at once.
            aborting_ = abortedOnce_ = true;
            return start({command_.front(), "-a"}, std::move(done));
        }
        // The abort's own exit code is not looked at; the repeated power-off shows whether it
        // helped.
        if (aborting_) {
            aborting_ = false;
            return powerOff(std::move(done));
        }
        abortedOnce_ = false;
        if (code == 0)
            done(std::nullopt);
        else
            done(formatMessage(VESPRA_TEXT("退出码 %1"), {std::to_string(code)}));
    });
}

ShutdownExePowerOff::~ShutdownExePowerOff() {
    // Closing the handle does not end a command still running; its done is never called.
    exited_.setEnabled(false);
    if (process_) CloseHandle(process_);
}

void ShutdownExePowerOff::powerOff(std::function<void(std::optional<std::string>)> done) {
    if (command_.empty()) return done(VESPRA_TEXT("没有设置关机命令"));
    start(command_, std::move(done));
}

void ShutdownExePowerOff::start(const std::vector<std::string>& command,
                                std::function<void(std::optional<std::string>)> done) {
    // A named, writable string, because CreateProcessW may change the command line in place.
    std::wstring line = commandLine(command);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &started)) {
        // Otherwise the next command's exit would be taken for the abort's.
        aborting_ = abortedOnce_ = false;
        return done(formatMessage(VESPRA_TEXT("无法启动（错误 %1）"), {std::to_string(GetLastError())}));
    }
    CloseHandle(started.hThread);
    // Kept open for the notifier and the exit code; there is room for one process and one callback
    // at a time.
    process_ = started.hProcess;
    done_ = std::move(done);
    exited_.setHandle(process_);
    exited_.setEnabled(true);
}

}  // namespace vespra
