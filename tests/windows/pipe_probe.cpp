// SPDX-License-Identifier: GPL-3.0-or-later
// Speaks to the guard's pipe as a test needs it, and prints what came back:
//   pipe_probe call NAME [ARG...]   one call, its answer printed ("closed" when the guard ended the connection);
//                                   an ARG "#N" is the number N
//   pipe_probe oversize             a length over the cap
//   pipe_probe malformed            a message that is no JSON object
//   pipe_probe half SECONDS         half a message, then the connection held open that long
//   pipe_probe idle N SECONDS       N connections that send nothing, held open that long
//   pipe_probe spoken N SECONDS     N connections that each ask for the properties, then are held open
//   pipe_probe share N              N connections that send nothing, then one that asks and is answered: how many
//                                   of them all are still open then ("open K")
//   pipe_probe service              the service's state and process: "RUNNING 1234", "STOPPED 0", "NONE 0"
//   pipe_probe control CODE         a control sent to the service: "sent", or "refused ERROR"
//   pipe_probe mutex NAME SECONDS   a mutex of that name made and held that long ("holding", or "taken" when it was
//   there)
// (wine's sc writes its answers to a console only.)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

HANDLE open() {
    for (int i = 0; i < 100; ++i) {
        HANDLE pipe = CreateFileW(L"\\\\.\\pipe\\org.vespra.Guard", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) return pipe;
        Sleep(100);
    }
    std::puts("no pipe");
    std::exit(3);
}

void sendRaw(HANDLE pipe, const std::string& bytes) {
    DWORD written = 0;
    WriteFile(pipe, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

std::string framed(const std::string& body) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = char((body.size() >> (8 * i)) & 0xff);
    out.append(body);
    return out;
}

std::string quoted(const std::string& text) {
    std::string out(1, '"');
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// Prints the first answer (not a signal), or "closed".
int awaitAnswer(HANDLE pipe) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0) {
            std::puts("closed");
            return 1;
        }
        pending.append(buffer, got);
        while (pending.size() >= 4) {
            unsigned size = 0;
            for (int i = 0; i < 4; ++i) size |= unsigned(static_cast<unsigned char>(pending[i])) << (8 * i);
            if (pending.size() < 4 + size) break;
            const std::string body = pending.substr(4, size);
            pending.erase(0, 4 + size);
            if (body.find("\"signal\"") == std::string::npos) {
                std::fwrite(body.data(), 1, body.size(), stdout);
                std::puts("");
                return 0;
            }
        }
    }
}

}  // namespace

int service() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE guard = manager ? OpenServiceW(manager, L"vespra-guard", SERVICE_QUERY_STATUS) : nullptr;
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!guard || !QueryServiceStatusEx(guard, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status,
                                        &needed)) {
        std::printf("NONE 0 %lu\n", GetLastError());
        return 0;
    }
    const char* names[] = {"?",       "STOPPED",          "START_PENDING", "STOP_PENDING",
                           "RUNNING", "CONTINUE_PENDING", "PAUSE_PENDING", "PAUSED"};
    std::printf("%s %lu\n", status.dwCurrentState < 8 ? names[status.dwCurrentState] : "?", status.dwProcessId);
    CloseServiceHandle(guard);
    CloseServiceHandle(manager);
    return 0;
}

int control(DWORD code) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE guard = manager ? OpenServiceW(manager, L"vespra-guard", SERVICE_USER_DEFINED_CONTROL) : nullptr;
    SERVICE_STATUS status{};
    if (guard && ControlService(guard, code, &status))
        std::puts("sent");
    else
        std::printf("refused %lu\n", GetLastError());
    if (guard) CloseServiceHandle(guard);
    if (manager) CloseServiceHandle(manager);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    if (mode == "service") return service();
    if (mode == "control" && argc >= 3) return control(DWORD(std::atoi(argv[2])));
    if (mode == "mutex" && argc >= 4) {
        const std::string name = argv[2];
        HANDLE mutex = CreateMutexW(nullptr, TRUE, std::wstring(name.begin(), name.end()).c_str());
        std::puts(mutex && GetLastError() != ERROR_ALREADY_EXISTS ? "holding" : "taken");
        std::fflush(stdout);
        Sleep(DWORD(std::atoi(argv[3])) * 1000);
        return 0;
    }
    if ((mode == "idle" || mode == "spoken") && argc >= 4) {
        const int wanted = std::atoi(argv[2]);
        int held = 0;
        for (int i = 0; i < wanted; ++i) {
            HANDLE each = CreateFileW(L"\\\\.\\pipe\\org.vespra.Guard", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
            if (each == INVALID_HANDLE_VALUE) {
                Sleep(20);
                continue;
            }
            ++held;
            if (mode == "spoken") sendRaw(each, framed("{\"id\":1,\"call\":\"Properties\",\"args\":[]}"));
        }
        std::printf("holding %d\n", held);
        std::fflush(stdout);
        Sleep(DWORD(std::atoi(argv[3])) * 1000);
        return 0;
    }
    if (mode == "share" && argc >= 3) {
        std::vector<HANDLE> held;
        for (int i = 0; i < std::atoi(argv[2]); ++i) {
            HANDLE each = CreateFileW(L"\\\\.\\pipe\\org.vespra.Guard", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
            if (each != INVALID_HANDLE_VALUE)
                held.push_back(each);
            else
                Sleep(20);  // the guard makes the next instance
        }
        // One more that asks and is answered: the guard has taken every connection before it by then.
        HANDLE last = open();
        held.push_back(last);
        sendRaw(last, framed("{\"id\":1,\"call\":\"Properties\",\"args\":[]}"));
        char answer[4096];
        DWORD got = 0;
        ReadFile(last, answer, sizeof answer, &got, nullptr);
        // One the guard has ended reads as a broken pipe.
        int kept = 0;
        for (HANDLE each : held) kept += PeekNamedPipe(each, nullptr, 0, nullptr, nullptr, nullptr) ? 1 : 0;
        std::printf("open %d\n", kept);
        return 0;
    }
    HANDLE pipe = open();
    if (mode == "call" && argc >= 3) {
        std::string args;
        for (int i = 3; i < argc; ++i) {
            if (i > 3) args.push_back(',');
            // "#5": the number 5, for the contract's u and i arguments.
            if (argv[i][0] == '#')
                args.append(argv[i] + 1);
            else
                args.append(quoted(argv[i]));
        }
        std::string body = "{\"id\":1,\"call\":";
        body.append(quoted(argv[2])).append(",\"args\":[").append(args).append("]}");
        sendRaw(pipe, framed(body));
        return awaitAnswer(pipe);
    }
    if (mode == "oversize") {
        sendRaw(pipe, std::string("\xff\xff\xff\x7f", 4) + std::string(8192, 'x'));
        return awaitAnswer(pipe);
    }
    if (mode == "malformed") {
        sendRaw(pipe, framed("[\"Pause\", \"1234\"]"));
        return awaitAnswer(pipe);
    }
    if (mode == "half" && argc >= 3) {
        sendRaw(pipe, framed("{\"id\":1,\"call\":\"Properties\",\"args\":[]}").substr(0, 10));
        std::puts("holding");
        std::fflush(stdout);
        Sleep(DWORD(std::atoi(argv[2])) * 1000);
        return 0;
    }
    return 2;
}
