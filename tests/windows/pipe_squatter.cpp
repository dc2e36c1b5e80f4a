// SPDX-License-Identifier: GPL-3.0-or-later
// A program of a child's that takes the guard's pipe name before the guard
// does: it accepts every connection and writes whatever it receives to
// squatter-received.txt beside itself, a line to squatter-connections.txt for
// each connection, and "listening" to squatter-ready.txt.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    folder.erase(folder.find_last_of(L'\\') + 1);
    for (;;) {
        HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\org.vespra.Guard", PIPE_ACCESS_DUPLEX,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 4096,
                                       4096, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) return 1;
        if (FILE* ready = _wfopen((folder + L"squatter-ready.txt").c_str(), L"wb")) {
            std::fputs("listening\n", ready);
            std::fclose(ready);
        }
        if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
            if (FILE* log = _wfopen((folder + L"squatter-connections.txt").c_str(), L"ab")) {
                std::fputs("connected\n", log);
                std::fclose(log);
            }
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
                if (FILE* out = _wfopen((folder + L"squatter-received.txt").c_str(), L"ab")) {
                    std::fwrite(buffer, 1, got, out);
                    std::fclose(out);
                }
        }
        DisconnectNamedPipe(pipe);
        CloseHandle(pipe);
    }
}
