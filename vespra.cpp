// SPDX-License-Identifier: GPL-3.0-or-later
// Vespra (钟卫): a daily computer time limit. The program entry: the main
// window (which runs the load routine once it is painted, or at once when it
// shows the guard's count), then the hidden settings dialog, then the event
// loop. Nothing here ends the program.
#include <QApplication>

#include <memory>

#include "cls.h"
#include "executable_path.h"
#include "guard_link.h"
#ifdef _WIN32
#include "administrators_window.h"
#endif
#include "log.h"
#include "look.h"
#include "mid.h"
#include "password.h"
#include "platform_services.h"
#include "program_options.h"
#include "qt_clock.h"
#include "translations.h"
#include "quit_on_signals.h"
#include "session_link.h"
#include "settings_file.h"
#include "sqlcipher_store.h"
#include "vespra_error.h"

namespace {

// Stands in for the store when the settings file could not be read: every
// operation reports why, so the window opens and says what to mend.
class UnreadableSettingsStore final : public vespra::SettingsStore {
public:
    explicit UnreadableSettingsStore(std::string why) : why_(std::move(why)) {}
    vespra::SettingsRow readRow() override { fail(); }
    std::string lastReadWarning() const override { return {}; }
    void resetDay(const std::string&, const std::string&) override { fail(); }
    void saveRemaining(const std::string&, const std::string&, bool) override { fail(); }
    void saveAllowance(const std::string&, const std::string&) override { fail(); }
    void savePassword(const std::string&, const std::string&) override { fail(); }
    void saveAllowanceAndPassword(const std::string&, const std::string&, const std::string&) override { fail(); }
    void flush() override {}

private:
    [[noreturn]] void fail() const { throw vespra::VespraError(why_); }
    std::string why_;
};

}  // namespace

constexpr const char* Usage =
    "usage: vespra [--verbose] | --help | --version\n"
    "Shows the day's remaining computer time and counts it down: with the guard (vespra-guard) on the\n"
    "system bus, the guard's count; else its own, on set.db beside the program. Started at every log-on.\n"
    "--verbose also logs what it does (the vespra.* debug categories) to standard error.\n"
#ifdef _WIN32
    "On Windows the guard is the service vespra-guard, on its named pipe; --administrator (started\n"
    "elevated by the window's \"管理员验证…\") shows the family dialog as the administrator's own window.\n"
#endif
    ;

int main(int argc, char** argv) {
    // Another process of this account may neither trace this one nor read
    // its memory: the parent's password is typed here.
    vespra::keepFromOtherProcesses();
    bool verbose = false;
    [[maybe_unused]] bool administrator = false;
    vespra::ProgramOptions options("vespra", Usage);
    options.flag("--verbose", [&verbose] { verbose = true; });
#ifdef _WIN32
    options.flag("--administrator", [&administrator] { administrator = true; });
#endif
    if (const auto exit = options.parse(argc, argv)) return *exit;
    vespra::startLog("vespra", verbose);
#ifdef _WIN32
    // Plugins from the program's own folder alone (qt.conf beside it says the
    // same to Qt's own paths), never from a folder above it that another
    // account may have made.
    QCoreApplication::setLibraryPaths({QString::fromStdWString(vespra::executablePath().parent_path().wstring())});
    if (administrator) {
        // Started elevated by a window's "管理员验证…": the administrator's own family dialog.
        QApplication helper(argc, argv);
        vespra::Translations translations;
        translations.install();
        QApplication::setWindowIcon(vespra::appIcon());
        return vespra::showAdministratorsWindow();
    }
#endif

    const std::filesystem::path executable = vespra::executablePath();
    const std::filesystem::path folder = executable.parent_path();
    std::error_code ignored;
    const bool ownStoreExists = std::filesystem::exists(folder / "set.db", ignored);
    std::unique_ptr<vespra::SettingsStore> store;
    vespra::ProgramSettings settings;
    try {
        settings = vespra::loadSettings(folder / "vespra.ini");
        auto sqlCipherStore = std::make_unique<vespra::SqlCipherStore>(folder / "set.db", settings.dbPassword);
        sqlCipherStore->openAhead();
        store = std::move(sqlCipherStore);
    } catch (const vespra::VespraError& error) {
        store = std::make_unique<UnreadableSettingsStore>(error.what());
    }

    // A window this small gains nothing from shared-memory images, whose
    // completion events would wake the program twice more every second.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    // In a Wayland session the window runs on the desktop's XWayland: a
    // Wayland client may not place itself, raise itself when one minute is
    // left, or stay on top, and the window does all three. QT_QPA_PLATFORM,
    // when set, decides instead.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qgetenv("XDG_SESSION_TYPE") == "wayland" &&
        qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    vespra::Translations translations;
    translations.install();
    // On SIGTERM or SIGHUP the loop ends and everything below closes in
    // order, the store last: its journal is written into the file.
    vespra::QuitOnSignals quitOnSignals;
    QApplication::setApplicationName(QStringLiteral("vespra"));
    QApplication::setWindowIcon(vespra::appIcon());
    // A second start in the session (the menu entry, a second autostart)
    // shows the running window instead of counting again.
    const auto session = vespra::claimSession();
    if (!session) return 0;

    vespra::QtClock clock;
    vespra::SodiumPasswords passwords;
    const auto autostart = vespra::makeAutostart();
    const auto shutdown = vespra::makeShutdownLauncher(settings.shutdownCommand);

    // With the guard installed it counts, out of this account's reach; this
    // window only shows its count. Without it, the window counts by itself.
    std::unique_ptr<vespra::TForm1> form1;
    if (const auto guard = vespra::guardControl(ownStoreExists))
        form1 = std::make_unique<vespra::TForm1>(*guard);
    else
        form1 = std::make_unique<vespra::TForm1>(
            vespra::EngineServices{*store, passwords, clock, *autostart, *shutdown, executable},
            vespra::StoreRead::AfterFirstPaint);
    vespra::TForm2 form2(form1->control(), form1.get());
    form1->setSettingsDialog(&form2);
    session->onShowAsked([&form1] { form1->showFromTray(); });
    form1->show();
    return QApplication::exec();
}
