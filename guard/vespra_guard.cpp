// vespra-guard: the day's count as a system service (root, started by
// systemd). It runs the same allowance engine as the window does on its own,
// on a store only root can reach, follows logind's log-ons, powers the
// machine off through logind, and offers the count to every window on the
// system bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>

#include <cstdio>
#include <memory>
#include <string>

#include "command_launcher.h"
#include "guard_adaptor.h"
#include "guard_service.h"
#include "logind_power_off.h"
#include "password.h"
#include "platform_services.h"
#include "qt_clock.h"
#include "quit_on_signals.h"
#include "session_watcher.h"
#include "settings_file.h"
#include "sqlcipher_store.h"
#include "vespra_error.h"

namespace {

// The paths default to values set at build time; parse() overwrites only those named on the
// command line.
struct GuardOptions {
    std::string busAddress;  // empty: the system bus
    std::filesystem::path store = VESPRA_GUARD_STORE;
    std::filesystem::path settings = VESPRA_GUARD_SETTINGS;
    std::filesystem::path window = VESPRA_WINDOW_PROGRAM;
};

// Returns the exit status for a wrong command line, 2, which main() passes on; failures at
// start-up give 1.
int usage() {
    std::fprintf(stderr,
                 "usage: vespra-guard [--bus ADDRESS] [--store FILE] [--settings FILE] [--window PROGRAM]\n"
                 "Counts the day's allowance on FILE (default " VESPRA_GUARD_STORE "), keyed with DbPassword\n"
                 "of the settings file (default " VESPRA_GUARD_SETTINGS "), while a graphical session exists;\n"
                 "offers it as org.vespra.Guard on the system bus (or the bus at ADDRESS, for tests), and\n"
                 "keeps the autostart entry of the window PROGRAM (default " VESPRA_WINDOW_PROGRAM ").\n");
    return 2;
}

bool parse(int argc, char** argv, GuardOptions& options) {
    // Options come in pairs, so the index moves twice a round. With "--store a.db --bus", the
    // first round takes both words, and the second finds no value after --bus and fails. An option
    // given twice keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (option == "--bus")
            options.busAddress = value;
        else if (option == "--store")
            options.store = value;
        else if (option == "--settings")
            options.settings = value;
        else if (option == "--window")
            options.window = value;
        else
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    GuardOptions options;
    if (!parse(argc, argv, options)) return usage();
    QCoreApplication app(argc, argv);
    vespra::QuitOnSignals quitOnSignals;

    vespra::ProgramSettings settings;
    // Without readable settings there is no password for the store, so the guard ends before
    // touching the bus or the store.
    try {
        settings = vespra::loadSettings(options.settings);
    } catch (const vespra::VespraError& error) {
        std::fprintf(stderr, "vespra-guard: %s\n", error.what());
        return 1;
    }
    QDBusConnection bus = options.busAddress.empty()
                              ? QDBusConnection::systemBus()
                              : QDBusConnection::connectToBus(QString::fromStdString(options.busAddress),
                                                              QStringLiteral("vespra-guard"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "vespra-guard: cannot reach the system bus: %s\n",
                     bus.lastError().message().toUtf8().constData());
        return 1;
    }

    vespra::SqlCipherStore store(options.store, settings.dbPassword);
    vespra::QtClock clock;
    const auto autostart = vespra::makeAutostart();
    // A shutdown command from the settings goes before logind. The engine sees only the
    // ShutdownLauncher interface and works the same with either.
    std::unique_ptr<vespra::ShutdownLauncher> shutdown;
    if (settings.shutdownCommandGiven)
        shutdown = std::make_unique<vespra::CommandLauncher>(settings.shutdownCommand);
    else
        shutdown = std::make_unique<vespra::LogindPowerOff>(bus);

    // The objects from here on are handed to one another, and locals are destroyed in reverse
    // order: the service goes before the engine, and the engine before the launcher, clock and
    // store it was given. Keep that order when adding one.
    vespra::GuardView view;
    vespra::SodiumPasswords passwords;
    vespra::AllowanceEngine engine(store, passwords, clock, *autostart, *shutdown, view, options.window);
    vespra::GuardService service(engine, view);
    // Made on the heap because Qt's D-Bus adaptors belong to the object they serve, which deletes
    // them.
    new GuardAdaptor(&service);

    vespra::SessionWatcher sessions(bus);
    // Both callbacks are set before start(), which reports a log-on at once when a graphical
    // session is already open; set later, that log-on would be lost.
    sessions.onLogOn = [&] { service.logOn(); };
    sessions.onLastLogOut = [&] { service.lastLogOut(); };
    sessions.start();

    // The object is registered before the name is claimed, so a client that sees the name appear
    // finds the object there. If the object cannot be registered, the name is not asked for.
    if (!bus.registerObject(QStringLiteral("/org/vespra/Guard"), &service) ||
        !bus.registerService(QStringLiteral("org.vespra.Guard"))) {
        std::fprintf(stderr, "vespra-guard: cannot own org.vespra.Guard on the bus: %s\n",
                     bus.lastError().message().toUtf8().constData());
        return 1;
    }
    return QCoreApplication::exec();
}
