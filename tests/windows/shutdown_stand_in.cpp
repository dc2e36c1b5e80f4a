// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for shutdown.exe in the platform tests: writes how it was started
// (its command line, and whether it was asked to stay hidden) beside itself,
// then waits until the test releases it, so that the test sees whether the
// launcher waited for it; with shutdown-fail beside it, it fails at once
// (exit code 3); with shutdown-scheduled beside it (a shutdown someone
// scheduled first), " -s" fails with ERROR_SHUTDOWN_IS_SCHEDULED and " -a"
// removes it. It shuts nothing down.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    folder.erase(folder.find_last_of(L'\\') + 1);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    const bool hidden = (startup.dwFlags & STARTF_USESHOWWINDOW) && startup.wShowWindow == SW_HIDE;

    const std::wstring scheduled = folder + L"shutdown-scheduled";
    const std::wstring commandLine = GetCommandLineW();
    if (GetFileAttributesW(scheduled.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (commandLine.find(L" -a") != std::wstring::npos) return DeleteFileW(scheduled.c_str()) ? 0 : 1;
        return 1190;  // ERROR_SHUTDOWN_IS_SCHEDULED
    }
    const std::wstring record = folder + L"shutdown-record.txt";
    FILE* out = _wfopen((record + L".part").c_str(), L"wb");
    if (!out) return 1;
    const std::wstring line = std::wstring(GetCommandLineW()) + L"\n" + (hidden ? L"hidden" : L"shown") + L"\n";
    std::fwrite(line.data(), sizeof(wchar_t), line.size(), out);
    std::fclose(out);
    MoveFileW((record + L".part").c_str(), record.c_str());
    // A shutdown.exe that fails, when the test says so.
    if (GetFileAttributesW((folder + L"shutdown-fail").c_str()) != INVALID_FILE_ATTRIBUTES) return 3;

    const std::wstring release = folder + L"shutdown-release";
    for (int i = 0; i < 600 && GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
    return 0;
}
