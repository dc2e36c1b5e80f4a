// SPDX-License-Identifier: GPL-3.0-or-later
// vespra-guard: the day's count as a system service (root, started by
// systemd). It runs the same allowance engine as the window does on its own,
// on a store only root can reach, follows logind's log-ons, powers the
// machine off through logind, and offers the count to every window on the
// system bus.
#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "bus_watchdog.h"
#include "bus_guard.h"
#include "command_launcher.h"
#include "guard_assembly.h"
#include "last_save.h"
#include "log.h"
#include "login_records.h"
#include "logind_power_off.h"
#include "passwd_accounts.h"
#include "power_off_retries.h"
#include "platform_services.h"
#include "program_options.h"
#include "qt_clock.h"
#include "quit_on_signals.h"
#include "session_ender.h"
#include "sd_bus_loop.h"
#include "session_watcher.h"
#include "socket_server.h"
#include "systemd_manager.h"
#include "settings_file.h"
#include "sqlcipher_store.h"
#include "vespra_error.h"

namespace {

constexpr const char* Usage =
    "usage: vespra-guard [--verbose] [--bus ADDRESS] [--socket PATH] [--store FILE] [--settings FILE]\n"
    "                    [--window PROGRAM]\n"
    "       vespra-guard --help | --version\n"
    "Counts the day's allowance on FILE (default " VESPRA_GUARD_STORE
    "), keyed with DbPassword\n"
    "of the settings file (default " VESPRA_GUARD_SETTINGS
    "), while a counted session exists\n"
    "(CountedSessionTypes of the settings file; default every local log-on: x11, wayland, mir, tty);\n"
    "offers it as org.vespra.Guard on the system bus (or the bus at ADDRESS, for tests) and on its\n"
    "own socket PATH (default " VESPRA_GUARD_SOCKET
    "), and\n"
    "keeps the autostart entry of the window PROGRAM (default " VESPRA_WINDOW_PROGRAM
    ").\n"
    "--verbose also logs what it does (the vespra.* debug categories) to standard error, the journal.\n";

struct GuardOptions {
    std::string busAddress;  // empty: the system bus
    std::filesystem::path socket = VESPRA_GUARD_SOCKET;
    std::filesystem::path store = VESPRA_GUARD_STORE;
    std::filesystem::path settings = VESPRA_GUARD_SETTINGS;
    std::filesystem::path window = VESPRA_WINDOW_PROGRAM;
    bool verbose = false;
};

// Two connections, each of which reads a message's header before its
// body. The windows' (the guard's name, its callers' accounts): a caller
// that leaves its replies unread fills what the bus holds for this
// connection until the bus reads nothing more from it. And the count's own
// (logind's sessions, the ends, the power-off, the watchdog, polkit), which
// answers no caller, so that nothing a caller does stops a log-on being seen
// or the machine going off at zero. polkit's few checks (MostAuthorizing)
// wait there beside logind's calls.
struct Buses {
    std::unique_ptr<vespra::SdBusLoop> windows;
    std::unique_ptr<vespra::SdBusLoop> count;
};

std::optional<Buses> openBuses(const std::string& address) {
    std::string busError;
    Buses buses;
    buses.windows = vespra::SdBusLoop::connect(address, busError);
    if (buses.windows) buses.count = vespra::SdBusLoop::connect(address, busError);
    if (!buses.windows || !buses.count) {
        qCCritical(vespra::logBus).noquote() << "cannot reach the system bus:" << QString::fromStdString(busError);
        return std::nullopt;
    }
    buses.windows->onLost = buses.count->onLost = [] { QCoreApplication::exit(1); };
    return buses;
}

// The power-off: the ShutdownCommand where the settings give one, else
// logind's (systemd's where logind does not answer), asked again while refused.
struct PowerOff {
    std::unique_ptr<vespra::ShutdownLauncher> launcher;
    std::unique_ptr<vespra::LogindPowerOff> logind;
    vespra::PowerOffRetries* retries = nullptr;
};

PowerOff makePowerOff(const vespra::ProgramSettings& settings, vespra::SdBusLoop& countBus,
                      vespra::SystemdManager* systemd) {
    PowerOff powerOff;
    if (settings.shutdownCommandGiven) {
        powerOff.launcher = std::make_unique<vespra::CommandLauncher>(settings.shutdownCommand);
        return powerOff;
    }
    powerOff.logind = std::make_unique<vespra::LogindPowerOff>(countBus, systemd);
    auto retries = std::make_unique<vespra::PowerOffRetries>(*powerOff.logind);
    powerOff.retries = retries.get();
    powerOff.launcher = std::move(retries);
    return powerOff;
}

// The log-ons the count follows: logind's own records where they are this
// machine's, so that nothing on the bus delays a log-on's count; logind on
// another bus (tests), and the locks logind keeps only on the bus, are
// followed there. records: the records followed, when they are.
std::unique_ptr<vespra::SessionFeed> followSessions(const vespra::ProgramSettings& settings, bool recordsFollowed,
                                                    vespra::SdBusLoop& countBus, vespra::LoginRecords*& records) {
    QStringList types;
    for (const std::string& type : settings.countedSessionTypes) types << QString::fromStdString(type);
    records = nullptr;
    if (!recordsFollowed) {
        qCInfo(vespra::logSessions) << "the count follows logind on the bus";
        return std::make_unique<vespra::SessionWatcher>(countBus, types, settings.pauseWhenLocked);
    }
    auto followed = std::make_unique<vespra::LoginRecords>(types);
    if (QString refused; !followed->watch(refused)) {
        qCCritical(vespra::logSessions).noquote() << "cannot follow logind's records:" << refused;
        return nullptr;
    }
    qCInfo(vespra::logSessions) << "the count follows logind's records";
    records = followed.get();
    return followed;
}

// How the guard ends sessions: logind's (or systemd's) end of each, and
// for the log-ons logind has no record of, a signal to their processes.
std::function<void(const QStringList&)> sessionEnds(vespra::SessionFeed& sessions, vespra::SessionEnder& ender,
                                                    vespra::LoginRecords* records) {
    if (records)
        ender.signalUnrecorded = [records](std::uint32_t account, int signal) {
            const int sent = records->signalUnrecorded(account, signal);
            qCDebug(vespra::logSessions) << "signal" << signal << "sent to" << sent << "unrecorded processes of account"
                                         << account;
        };
    return [&sessions, &ender](const QStringList& ids) {
        std::set<std::uint32_t> owners;
        for (const vespra::CountedSession& session : sessions.sessions())
            if (ids.contains(session.id)) owners.insert(session.account);
        ender.end(ids, owners);
    };
}

}  // namespace

int main(int argc, char** argv) {
    GuardOptions options;
    vespra::ProgramOptions parser("vespra-guard", Usage);
    parser.value("--bus", [&](const char* v) { options.busAddress = v; });
    parser.value("--socket", [&](const char* v) { options.socket = v; });
    parser.value("--store", [&](const char* v) { options.store = v; });
    parser.value("--settings", [&](const char* v) { options.settings = v; });
    parser.value("--window", [&](const char* v) { options.window = v; });
    parser.flag("--verbose", [&] { options.verbose = true; });
    if (const auto exit = parser.parse(argc, argv)) return *exit;
    vespra::startLog("vespra-guard", options.verbose);

    QCoreApplication app(argc, argv);
    vespra::QuitOnSignals quitOnSignals;

    vespra::ProgramSettings settings;
    try {
        settings = vespra::loadSettings(options.settings);
    } catch (const vespra::VespraError& error) {
        qCCritical(vespra::logGuard).noquote() << QString::fromStdString(error.what());
        return 1;
    }
    const std::optional<Buses> buses = openBuses(options.busAddress);
    if (!buses) return 1;

    // This machine's own logind and systemd, not a test's stand-ins on another bus.
    const bool thisMachine = options.busAddress.empty() && vespra::LoginRecords::here();
    const bool recordsFollowed = thisMachine && !settings.pauseWhenLocked;
    // What logind does not answer, systemd is asked directly: a power-off, an end.
    const std::unique_ptr<vespra::SystemdManager> systemd =
        thisMachine ? std::make_unique<vespra::SystemdManager>() : nullptr;

    // An earlier run's last save, before this run's first one replaces it.
    const std::optional<std::int64_t> lastSaved = vespra::lastSaveThisBootMs(options.store);
    // No other process reads the guard's store: it is held for the whole run.
    vespra::SqlCipherStore store(options.store, settings.dbPassword, vespra::SqlCipherStore::Sharing::Exclusive);
    qCDebug(vespra::logStore).noquote() << "the store:" << QString::fromStdString(options.store.string())
                                        << "(held alone)";
    vespra::QtClock clock;
    const auto autostart = vespra::makeAutostart();
    const PowerOff powerOff = makePowerOff(settings, *buses->count, systemd.get());

    vespra::BusCallers busCallers(*buses->windows, *buses->count);
    // The guard's own socket: its callers are the kernel's word.
    vespra::SocketServer socket(options.socket);
    vespra::GuardCallers callers(busCallers, socket);
    vespra::LocalWallClock wallClock;
    vespra::PasswdAccounts accounts;
    vespra::GuardAssembly guard(
        {store, clock, wallClock, vespra::msecsUntilTomorrow, *autostart, *powerOff.launcher, callers, accounts,
         options.window,
         vespra::CheckLimiter::Budget{settings.checkBurst, std::chrono::seconds(settings.checkEverySeconds),
                                      settings.checksPerDay},
         // A restart charges the seconds since the store's last write to the sessions still
         // there (countedUntil below): the counts need not be written every second.
         vespra::SparseSaveSeconds});
    vespra::GuardLogic& logic = guard.logic();
    busCallers.onGone([&](const QString& name) { logic.forgetCaller(name); });
    socket.setLogic(logic);
    // Where an earlier run of this boot stopped counting, so that the time no guard ran is charged.
    logic.countedUntil(lastSaved);
    vespra::BusGuard service(logic, *buses->windows);

    vespra::LoginRecords* records = nullptr;
    const std::unique_ptr<vespra::SessionFeed> feed = followSessions(settings, recordsFollowed, *buses->count, records);
    if (!feed) return 1;
    vespra::SessionFeed& sessions = *feed;
    vespra::SessionEnder ender(*buses->count, systemd.get());
    const auto endSessions = sessionEnds(sessions, ender, records);
    logic.endSessions = endSessions;
    guard.follow(sessions);
    if (powerOff.retries) {
        guard.retry(*powerOff.retries);
        powerOff.logind->endSessions = [&] { endSessions(sessions.counted()); };
        // A grant while logind is waited for: systemd is not asked after all.
        powerOff.logind->stillNeeded = [retries = powerOff.retries] {
            return !retries->stillNeeded || retries->stillNeeded();
        };
    }

    if (QString refused; !service.serve(refused)) {
        qCCritical(vespra::logBus).noquote() << "cannot own org.vespra.Guard on the bus:" << refused;
        return 1;
    }
    // The bus serves every window meanwhile: a socket that cannot be made is said, not fatal.
    if (QString refused; !socket.listen(refused))
        qCWarning(vespra::logBus).noquote() << "no socket of the guard's own:" << refused;
    else
        qCDebug(vespra::logBus).noquote() << "the guard's socket:" << QString::fromStdString(options.socket.string());
    sessions.start();
    qCInfo(vespra::logGuard).noquote() << "version" << VESPRA_VERSION << "started on the store"
                                       << QString::fromStdString(options.store.string());
    qCDebug(vespra::logBus) << "org.vespra.Guard is on the bus";
    // Alive is the guard's own connection answered: by logind where the count
    // follows it on the bus (a guard cut off from logind cannot count, and is
    // restarted), else by the bus (logind's records need no answer).
    vespra::BusWatchdog watchdog(*buses->count,
                                 recordsFollowed ? vespra::BusWatchdog::Bus : vespra::BusWatchdog::Logind);
    watchdog.ready();
    return guard.run();
}
