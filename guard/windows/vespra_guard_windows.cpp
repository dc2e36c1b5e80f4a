// SPDX-License-Identifier: GPL-3.0-or-later
// vespra-guard.exe: the day's count as a Windows service (LocalSystem). It
// runs the same guard logic and engine as on Linux, on a store in
// %ProgramData%\Vespra that only SYSTEM and Administrators can reach,
// follows the interactive sessions, powers off with shutdown.exe, and offers
// the count to every window on the pipe \\.\pipe\org.vespra.Guard.
#include <windows.h>
#include <shellapi.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "executable_path.h"
#include "folder_rights.h"
#include "guard_contract.h"
#include "guard_assembly.h"
#include "guard_start.h"
#include "guard_folder.h"
#include "kept_zone.h"
#include "last_save.h"
#include "local_users.h"
#include "log.h"
#include "message_text.h"
#include "pipe_server.h"
#include "platform_services.h"
#include "power_off_retries.h"
#include "program_options.h"
#include "qt_clock.h"
#include "save_mark.h"
#include "service_install.h"
#include "settings_file.h"
#include "shutdown_exe_power_off.h"
#include "sqlcipher_store.h"
#include "vespra_error.h"
#include "wide_text.h"
#include "windows_sessions.h"

namespace {

constexpr const char* Usage =
    "usage: vespra-guard.exe [--verbose] [--store FILE] [--settings FILE] [--window PROGRAM] [--sessions-file FILE]\n"
    "       vespra-guard.exe --install | --uninstall | --stop | --console [options above]\n"
    "       vespra-guard.exe --help | --version\n"
    "Started by the service manager as the service vespra-guard: counts the day's allowance on\n"
    "FILE (default %ProgramData%\\Vespra\\set.db), keyed with DbPassword of the settings file\n"
    "(default vespra.ini beside the store), while an interactive session with a user exists,\n"
    "and offers it on \\\\.\\pipe\\org.vespra.Guard. --install makes (or updates) the service and\n"
    "starts it; --stop stops it; --uninstall stops and deletes it; --console runs the guard\n"
    "in this console instead. --sessions-file reads the sessions from FILE (for tests).\n"
    "The service's start parameters (sc start vespra-guard ...) take the same options.\n";

// A user-defined service control: the tests' way to say the sessions changed.
constexpr DWORD RelistControl = 128;

struct GuardOptions {
    std::filesystem::path store;
    std::filesystem::path settings;
    std::filesystem::path window;
    QString sessionsFile;
    bool verbose = false;
    bool console = false;
    bool install = false;
    bool uninstall = false;
    bool stop = false;
};

std::vector<std::string> utf8Arguments(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(vespra::utf8(argv[i]));
    return arguments;
}

std::optional<int> parseOptions(const std::vector<std::string>& arguments, GuardOptions& options) {
    vespra::ProgramOptions parser("vespra-guard", Usage);
    parser.value("--store", [&](const char* v) { options.store = std::filesystem::u8path(v); });
    parser.value("--settings", [&](const char* v) { options.settings = std::filesystem::u8path(v); });
    parser.value("--window", [&](const char* v) { options.window = std::filesystem::u8path(v); });
    parser.value("--sessions-file", [&](const char* v) { options.sessionsFile = QString::fromUtf8(v); });
    parser.flag("--verbose", [&] { options.verbose = true; });
    parser.flag("--console", [&] { options.console = true; });
    parser.flag("--install", [&] { options.install = true; });
    parser.flag("--uninstall", [&] { options.uninstall = true; });
    parser.flag("--stop", [&] { options.stop = true; });
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    return parser.parse(int(argv.size()), argv.data());
}

// What the service manager is told, from the service's own thread or the dispatcher's.
class ServiceStatus {
public:
    void attach(SERVICE_STATUS_HANDLE handle) { handle_ = handle; }
    void set(DWORD state, DWORD exitCode = NO_ERROR) {
        if (!handle_) return;
        SERVICE_STATUS status{};
        status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        status.dwCurrentState = state;
        status.dwControlsAccepted =
            state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_SESSIONCHANGE : 0;
        status.dwWin32ExitCode = exitCode == NO_ERROR ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
        status.dwServiceSpecificExitCode = exitCode;
        status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 10000;
        SetServiceStatus(handle_, &status);
    }

private:
    SERVICE_STATUS_HANDLE handle_ = nullptr;
};

// The running guard's event loop and sessions, for the control handler (on
// the service manager's thread) to post to; empty while none runs.
class Running {
public:
    void set(QCoreApplication* app, vespra::WindowsSessions* sessions) {
        const std::lock_guard<std::mutex> lock(mutex_);
        app_ = app;
        sessions_ = sessions;
        relistQueued_ = false;
    }
    void quit() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (app_) QMetaObject::invokeMethod(app_, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    // Session changes come in bursts (a log-on is several): one listing
    // waits at a time, and covers every change told before it starts.
    void relist() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!app_ || !sessions_ || relistQueued_) return;
        relistQueued_ = true;
        QMetaObject::invokeMethod(
            app_,
            [this] {
                vespra::WindowsSessions* sessions = nullptr;
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    relistQueued_ = false;
                    sessions = sessions_;
                }
                if (sessions) sessions->relist();
            },
            Qt::QueuedConnection);
    }

private:
    bool relistQueued_ = false;
    std::mutex mutex_;
    QCoreApplication* app_ = nullptr;
    vespra::WindowsSessions* sessions_ = nullptr;
};

// What the service's process holds: one, made in main. The service
// manager calls serviceMain with no context of ours, hence the one pointer.
struct ServiceProcess {
    ServiceStatus status;
    Running running;
    std::vector<std::string> arguments;
};
ServiceProcess* serviceProcess = nullptr;

// Runs on the dispatcher's thread: each control is posted to the guard's.
DWORD WINAPI control(DWORD code, DWORD, LPVOID, LPVOID context) {
    auto& process = *static_cast<ServiceProcess*>(context);
    switch (code) {
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN:
            process.status.set(SERVICE_STOP_PENDING);
            process.running.quit();
            return NO_ERROR;
        case SERVICE_CONTROL_SESSIONCHANGE:
        case RelistControl: process.running.relist(); return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE: return NO_ERROR;
        default: return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

// What a parent should know of how the guard was set up: no zone chosen, a
// zone that is not the system's, and a program folder that another account may write (its
// programs and DLLs could be replaced; the guard starts nothing from there,
// shutdown.exe by its full path, but it is itself loaded from there).
QStringList startWarnings(const vespra::ProgramSettings& settings, const std::optional<QTimeZone>& keptZone) {
    QStringList warnings;
    if (!settings.timeZone.empty() && !keptZone)
        warnings << QString::fromUtf8(
                        QT_TRANSLATE_NOOP("vespra",
                                          "vespra.ini 里的 TimeZone（%1）不是这台电脑认识的时区：暂按系统的时区计算。"))
                        .arg(QString::fromStdString(settings.timeZone));
    if (settings.timeZone.empty())
        warnings << QString::fromUtf8(
            QT_TRANSLATE_NOOP("vespra",
                              "没有选定计时所用的时区：暂按系统的时区计算，而任何账户都能改系统的"
                              "时区。请管理员再运行一次安装程序，在“时区”一页选定。"));
    if (keptZone) {
        const QString difference = vespra::zoneDifference(*keptZone, QTimeZone::systemTimeZone());
        if (!difference.isEmpty()) warnings << difference;
    }
    const std::filesystem::path programFolder = vespra::executablePath().parent_path();
    const std::vector<std::string> writers = vespra::untrustedWritersOf(programFolder.wstring());
    if (!writers.empty()) {
        QStringList accounts;
        for (const std::string& writer : writers) accounts << QString::fromStdString(writer);
        warnings << QString::fromUtf8(
                        QT_TRANSLATE_NOOP("vespra",
                                          "程序文件夹“%1”可以被管理员以外的账户（%2）改写，别人可以换掉其中的程序。"
                                          "请重新安装（安装程序会设好它的权限），或装到 Program Files 里。"))
                        .arg(QString::fromStdWString(programFolder.wstring()), accounts.join(QStringLiteral("、")));
    }
    return warnings;
}

// The store's, the settings' and the window's places where the options give
// none: the guard's folder in ProgramData, taken as SYSTEM's first (a folder
// another account made is moved aside whole, never read).
void placeGuardFiles(GuardOptions& options) {
    if (options.store.empty()) {
        const std::filesystem::path folder = vespra::guardFolder();
        const vespra::GuardFolderTaken taken = vespra::protectGuardFolder(folder);
        if (!taken.movedAside.empty())
            qCWarning(vespra::logGuard).noquote()
                << "the folder" << QString::fromStdWString(folder.wstring())
                << "was another account's: moved aside whole to" << QString::fromStdWString(taken.movedAside.wstring())
                << "and never read; a new one is SYSTEM's and Administrators' alone";
        for (const auto& file : taken.setAside)
            qCWarning(vespra::logGuard).noquote()
                << "set aside, never read (not an administrator's):" << QString::fromStdWString(file.wstring());
        options.store = folder / L"set.db";
    }
    if (options.settings.empty()) options.settings = options.store.parent_path() / L"vespra.ini";
    if (options.window.empty()) options.window = vespra::executablePath().parent_path() / L"vespra.exe";
}

// What an earlier start knew, where only an administrator writes: with it,
// settings or a store that cannot be used are a repair, not a stop. A start
// on good settings is kept as the next one's known good.
vespra::GuardStart chooseStart(const GuardOptions& options) {
    vespra::GuardStart start = vespra::chooseGuardStart(options.settings, options.store, vespra::readKnownGood());
    if (!start.refused.empty()) {
        qCCritical(vespra::logGuard).noquote()
            << "the settings or the store cannot be used:" << QString::fromStdString(start.refused)
            << "- every session counts on the machine's row from" << QString::fromStdString(start.allowance)
            << "until an administrator repairs it with vespra-setup";
    } else if (!start.allowance.empty()) {
        try {
            vespra::keepKnownGood(vespra::knownFrom(start.settings, start.allowance));
        } catch (const vespra::VespraError& error) {
            qCWarning(vespra::logGuard).noquote() << QString::fromStdString(error.what());
        }
        vespra::removeRepairStore(options.store.parent_path());
    }
    return start;
}

// What holds for this whole run, to every window (those that come later too) and to the journal.
void reportStart(vespra::GuardLogic& logic, const vespra::GuardStart& start, const std::optional<QTimeZone>& keptZone) {
    if (!start.refused.empty())
        logic.reportForThisRun(
            QString::fromUtf8(QT_TRANSLATE_NOOP("vespra",
                                                "计时服务的设置或存储无法使用（%1）。在管理员用 vespra-setup "
                                                "修复之前，每个账户都按本机每天的时间 %2 一起计时，用完就关机。"))
                .arg(QString::fromStdString(start.refused), QString::fromStdString(start.allowance))
                .toStdString());
    for (const QString& warning : startWarnings(start.settings, keptZone))
        logic.reportForThisRun(warning.toStdString());
    if (keptZone) logic.showZone(QString::fromStdString(start.settings.timeZone));
}

int runGuard(GuardOptions options, Running& running, const std::function<void()>& ready) {
    vespra::startLog("vespra-guard", options.verbose);
    int argc = 1;
    char name[] = "vespra-guard";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    running.set(&app, nullptr);
    try {
        placeGuardFiles(options);
        // An earlier run's last save, before the store is opened (its check below included).
        std::optional<std::int64_t> lastSaved = vespra::lastSaveThisBootMs(options.store);
        const vespra::GuardStart start = chooseStart(options);
        const vespra::ProgramSettings& settings = start.settings;
        if (start.store != options.store) lastSaved = vespra::lastSaveThisBootMs(start.store);

        vespra::SaveMark saveMark(start.store);
        vespra::SqlCipherStore store(start.store, settings.dbPassword, vespra::SqlCipherStore::Sharing::Exclusive);
        store.onCommitted([&saveMark] { saveMark.written(QDateTime::currentMSecsSinceEpoch()); });
        qCDebug(vespra::logStore).noquote() << "the store:" << QString::fromStdWString(start.store.wstring());
        // Named under SafeBoot at install, the guard starts in Safe Mode too;
        // the console's session is counted there even where the session
        // listing is not served.
        if (GetSystemMetrics(SM_CLEANBOOT) != 0)
            qCInfo(vespra::logGuard) << "Windows started in Safe Mode: the guard counts as in a normal start";
        // The zone stored at install, whatever the system's is now (any account may change that).
        const std::optional<QTimeZone> keptZone = vespra::zoneNamed(settings.timeZone);
        vespra::ZoneKeptClock clock(keptZone.value_or(QTimeZone::systemTimeZone()));
        const auto autostart = vespra::makeAutostart();
        vespra::ShutdownExePowerOff shutdownExe(settings.shutdownCommandGiven ? settings.shutdownCommand
                                                                              : vespra::forcedPowerOffCommand());
        vespra::PowerOffRetries powerOff(shutdownExe);
        vespra::PipeServer pipe;
        vespra::LocalUsers users;
        vespra::GuardAssembly guard(
            {store, clock, clock, [&clock] { return clock.msecsUntilTomorrow(); }, *autostart, powerOff, pipe, users,
             options.window,
             vespra::CheckLimiter::Budget{settings.checkBurst, std::chrono::seconds(settings.checkEverySeconds),
                                          settings.checksPerDay},
             // A restart charges the seconds since the store's last write (SaveMark) to the
             // sessions still there, from WTS's log-on times: the counts need not be written
             // every second.
             vespra::SparseSaveSeconds});
        vespra::GuardLogic& logic = guard.logic();
        vespra::GuardView& view = guard.view();
        pipe.setLogic(logic);
        logic.countedUntil(lastSaved);

        const auto source =
            options.sessionsFile.isEmpty() ? vespra::makeWtsSessions() : vespra::makeSessionsFile(options.sessionsFile);
        vespra::WindowsSessions sessions(*source, settings.pauseWhenLocked, settings.countRemoteDesktop);
        running.set(&app, &sessions);
        guard.follow(sessions);
        logic.endSessions = [&](const QStringList& ids) { sessions.logOff(ids); };
        guard.retry(powerOff);
        shutdownExe.endSessions = [&] { sessions.logOffCounted(); };

        QString error;
        if (pipe.listen(error)) {
            qCDebug(vespra::logBus) << "the pipe is open";
        } else {
            // A program of the child's that took the name first stops only the windows, never the count.
            qCCritical(vespra::logBus).noquote() << error;
            view.reportError(error.toStdString());
        }
        reportStart(logic, start, keptZone);
        sessions.start();
        qCInfo(vespra::logGuard).noquote()
            << "version" << VESPRA_VERSION << "started on the store" << QString::fromStdWString(start.store.wstring());
        ready();
        const int status = guard.run();
        running.set(nullptr, nullptr);
        return status;
    } catch (const vespra::VespraError& error) {
        qCCritical(vespra::logGuard).noquote() << QString::fromStdString(error.what());
        running.set(nullptr, nullptr);
        return 1;
    }
}

void WINAPI serviceMain(DWORD argc, LPWSTR* argv) {
    ServiceProcess& process = *serviceProcess;
    process.status.attach(RegisterServiceCtrlHandlerExW(vespra::contract::WindowsServiceName, control, &process));
    process.status.set(SERVICE_START_PENDING);
    // The service's own options, then those it was started with (sc start vespra-guard --verbose).
    std::vector<std::string> arguments = process.arguments;
    const std::vector<std::string> started = utf8Arguments(int(argc), argv);
    arguments.insert(arguments.end(), started.begin() + (started.empty() ? 0 : 1), started.end());
    GuardOptions options;
    if (const auto exit = parseOptions(arguments, options)) return process.status.set(SERVICE_STOPPED, DWORD(*exit));
    const int status = runGuard(options, process.running, [&process] { process.status.set(SERVICE_RUNNING); });
    process.status.set(SERVICE_STOPPED, DWORD(status));
}

int report(const std::string& failure, const char* done) {
    if (!failure.empty()) {
        std::fprintf(stderr, "vespra-guard: %s\n", failure.c_str());
        return 1;
    }
    if (done) std::printf("%s\n", done);
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    ServiceProcess process;
    process.arguments = utf8Arguments(argc, argv);
    LocalFree(argv);
    serviceProcess = &process;
    GuardOptions options;
    if (const auto exit = parseOptions(process.arguments, options)) return *exit;
    if (options.install) {
        return report(vespra::installService(vespra::executablePath().wstring()),
                      "vespra-guard: the service is installed and started");
    }
    if (options.stop) return report(vespra::stopService(), nullptr);
    if (options.uninstall) return report(vespra::uninstallService(), "vespra-guard: the service is removed");
    if (options.console) return runGuard(options, process.running, [] {});

    SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(vespra::contract::WindowsServiceName), serviceMain},
                                    {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(table)) {
        if (GetLastError() == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
            return report("not started by the service manager: use --install, or --console to run here", nullptr);
        return report("the service manager: " + vespra::systemMessage(GetLastError()), nullptr);
    }
    return 0;
}
