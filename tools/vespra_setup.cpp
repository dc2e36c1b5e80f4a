// SPDX-License-Identifier: GPL-3.0-or-later
// vespra-setup [--force] [FOLDER]: makes FOLDER/set.db, the store the program
// reads, holding one row with the allowance 60:00 and the initial password.
// vespra-setup --autostart [FOLDER]: writes the machine-wide autostart entry
// for FOLDER/vespra, as the program itself does at each start.
// vespra-setup --guard: makes the guard's store (and its settings file, when
// missing), both readable by root alone.
// --allowance MM:SS and --password-stdin give the new store another allowance
// and password (the package's questions at install), under the dialog's rules.
#ifdef _WIN32
#include <process.h>

#include "guard_files_windows.h"
#include "guard_folder.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QCoreApplication>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>
#include <system_error>

#include "executable_path.h"
#include "password.h"
#include "path_text.h"
#include "platform_services.h"
#include "program_options.h"
#include "settings_change.h"
#include "settings_file.h"
#include "account_count.h"
#include "account_ids.h"
#include "message_text.h"
#include "new_store.h"
#include "sqlcipher_store.h"
#include "sqlite_db.h"
#include "translations.h"
#include "vespra_error.h"

namespace {

// What the new store holds.
struct FirstSettings {
    std::string allowance = "60:00";
    std::string password = std::string(vespra::InitialPassword);
    // The parents' accounts (--parents): listed as never counted.
    std::vector<vespra::AccountRecord> parents;
};

// "mum,dad": each a login name of this machine; an unknown one is refused.
std::vector<vespra::AccountRecord> parentsNamed(const std::string& names) {
    std::vector<vespra::AccountRecord> parents;
    std::size_t start = 0;
    while (start <= names.size()) {
        const std::size_t comma = names.find(',', start);
        const std::string name = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? names.size() + 1 : comma + 1;
        if (name.empty()) continue;
        const auto account = vespra::accountIdNamed(name);
        if (!account)
            throw vespra::VespraError(vespra::formatMessage(
                QT_TRANSLATE_NOOP("vespra-setup", "这台电脑上没有名为“%1”的账户（--parents）。"), {name}));
        if (*account == 0)
            throw vespra::VespraError(vespra::formatMessage(
                QT_TRANSLATE_NOOP("vespra-setup", "系统自己的账户“%1”不能列入家庭（--parents）。"), {name}));
        vespra::AccountRecord parent;
        parent.account = *account;
        parent.name = name;
        parent.kind = vespra::AccountKind::Exempt;
        parent.schedule.allowance.fill(60 * 60);
        parents.push_back(parent);
    }
    return parents;
}

// Refuses what the settings dialog would refuse, and a password that is not digits
// (or longer than the guard takes), with the dialog's words.
void checkFirstSettings(const FirstSettings& settings) {
    const vespra::SettingsRefusal refusal =
        vespra::checkSettingsChange(settings.allowance, settings.password, settings.password);
    if (refusal != vespra::SettingsRefusal::None)
        throw vespra::VespraError(vespra::formatMessage(QT_TRANSLATE_NOOP("vespra-setup", "每天的时间“%1”不能用：%2"),
                                                        {settings.allowance, vespra::refusalMessage(refusal)}));
    // An empty line read as the password would leave the store with no password at all.
    if (settings.password.empty() || !vespra::isPasswordText(settings.password))
        throw vespra::VespraError(QT_TRANSLATE_NOOP("vespra-setup", "密码只能是数字（1 到 64 位）。"));
}

void makeStore(const std::filesystem::path& file, const std::string& key, const FirstSettings& settings) {
    vespra::makeNewStore(file, key, settings.allowance, vespra::hashPassword(settings.password));
}

// The parents' accounts, in the family's own table, through the store the guard reads.
void listParents(const std::filesystem::path& file, const std::string& key, const FirstSettings& settings) {
    if (settings.parents.empty()) return;
    vespra::SqlCipherStore store(file, key);
    store.saveAccounts(settings.parents, {});
}

// A store in use must not be replaced: the guard holds its store locked for its
// whole run and would go on writing to the old file, so the new one would be
// lost at its next start. A store that cannot be read (wrong key, not a
// database) is no one's, and may be replaced.
void refuseWhenHeld(const std::filesystem::path& file, const std::string& key) {
    try {
        vespra::SqliteDb db(file, false);
        db.key(key);
        sqlite3_busy_timeout(db.handle(), 250);
        db.exec("BEGIN IMMEDIATE");
        db.exec("ROLLBACK");
    } catch (const vespra::SqliteFailure& failure) {
        if (failure.code == SQLITE_BUSY || failure.code == SQLITE_LOCKED)
            throw vespra::VespraError(vespra::formatMessage(
                QT_TRANSLATE_NOOP("vespra-setup",
                                  "设置文件“%1”正被计时服务（vespra-guard）使用，没有重建。请先停止它（systemctl "
                                  "stop vespra-guard），再运行本工具。"),
                {vespra::pathText(file)}));
    }
}

constexpr const char* Usage =
    "usage: vespra-setup [--force] [--allowance MM:SS] [--password-stdin | --password-file FILE] [--settings FILE]\n"
    "                    [FOLDER]\n"
    "       vespra-setup [--force | --keep] [--allowance MM:SS] [--password-stdin | --password-file FILE]\n"
    "                    [--parents NAMES] [--time-zone ZONE] --guard\n"
    "       vespra-setup --autostart [FOLDER]\n"
    "       vespra-setup --help | --version\n"
    "Makes FOLDER/set.db (FOLDER: this tool's own folder) with the daily allowance 60:00\n"
    "and the initial password 480759, keyed with DbPassword of FILE (FOLDER/vespra.ini);\n"
    "the store is readable by its owner alone.\n"
    "With --guard, makes the guard's store " VESPRA_GUARD_STORE " keyed from\n" VESPRA_GUARD_SETTINGS
    " (made when missing); --keep keeps a store that is there (an upgrade).\n"
    "--allowance gives another daily allowance (at least 20:00); --password-stdin reads\n"
    "another password (digits) from the first line of standard input, --password-file FILE\n"
    "from the first line of FILE. --parents lists the accounts NAMES (login names, by commas)\n"
    "as parents', never counted (see vespractl(1)). On Windows, --time-zone ZONE (\"China Standard\n"
    "Time\") is the zone the guard's day follows, kept at an upgrade unless given again;\n"
    "a first install without it takes the system's zone.\n"
    "With --autostart, writes the entry that starts FOLDER/vespra at every log-on instead.\n";

#ifndef _WIN32
// The guard's folders and settings file, root's alone.
void prepareGuardFiles(const std::filesystem::path& store, const std::filesystem::path& settings) {
    std::error_code error;
    for (const auto& folder : {store.parent_path(), settings.parent_path()}) {
        std::filesystem::create_directories(folder, error);
        if (error)
            throw vespra::VespraError(vespra::formatMessage(QT_TRANSLATE_NOOP("vespra-setup", "无法建立文件夹“%1”：%2"),
                                                            {folder.string(), error.message()}));
    }
    std::filesystem::permissions(store.parent_path(), std::filesystem::perms::owner_all, error);
    if (!std::filesystem::exists(settings, error)) {
        std::FILE* file = std::fopen(settings.c_str(), "wx");
        if (!file)
            throw vespra::VespraError(
                vespra::formatMessage(QT_TRANSLATE_NOOP("vespra-setup", "无法建立设置文件“%1”：%2"),
                                      {settings.string(), std::strerror(errno)}));
        std::fprintf(file,
                     "# The guard's settings (root's alone): DbPassword keys %s.\n"
                     "# ShutdownCommand, when set, replaces logind's PowerOff.\n",
                     store.c_str());
        std::fclose(file);
    }
    std::filesystem::permissions(settings, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 error);
}
#endif

int processId() {
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

// What was done, in the user's language, on standard output.
void say(const std::string& message) { std::printf("%s\n", vespra::translatedMessage(message).toUtf8().constData()); }

// The first line of in, without a Windows line end; empty when there is none.
std::string firstLine(std::istream& in) {
    std::string line;
    if (!std::getline(in, line)) return {};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Where the store goes, once the guard's folder and settings file are made (--guard).
struct StorePlace {
    std::filesystem::path folder;
    std::filesystem::path settingsFile;
};

// The guard's folder and settings file, made when missing; zone is Windows' --time-zone.
StorePlace prepareGuardPlace([[maybe_unused]] const std::string& zone) {
#ifdef _WIN32
    const std::filesystem::path folder = vespra::guardFolder();
    return {folder, vespra::prepareWindowsGuardFiles(folder, zone)};
#else
    prepareGuardFiles(VESPRA_GUARD_STORE, VESPRA_GUARD_SETTINGS);
    return {std::filesystem::path(VESPRA_GUARD_STORE).parent_path(), VESPRA_GUARD_SETTINGS};
#endif
}

// FOLDER/vespra started at every log-on.
void writeAutostart(const std::filesystem::path& folder) {
    // Resolved as the program resolves its own path, so that the entry it finds is equal.
    const std::filesystem::path program = std::filesystem::weakly_canonical(folder / "vespra");
    vespra::makeAutostart()->writeEntry(program);
    say(vespra::formatMessage(QT_TRANSLATE_NOOP("vespra-setup", "已写入开机自动启动项：%1"),
                              {vespra::pathText(program)}));
}

// The new store is built beside the old one and renamed over it, so that the
// old store stays whole until the new one is complete.
void replaceStore(const std::filesystem::path& folder, const std::string& key, const FirstSettings& first) {
    const std::filesystem::path file = folder / "set.db";
    const std::filesystem::path building = folder / ("set.db.new-" + std::to_string(processId()));
    std::error_code error;
    std::filesystem::remove(building, error);
    try {
        makeStore(building, key, first);
        listParents(building, key, first);
    } catch (const vespra::VespraError&) {
        std::filesystem::remove(building, error);
        throw;
    } catch (const vespra::SqliteFailure& failure) {
        std::filesystem::remove(building, error);
        throw vespra::VespraError(vespra::formatMessage(QT_TRANSLATE_NOOP("vespra-setup", "无法建立设置文件“%1”：%2"),
                                                        {vespra::pathText(file), failure.message}));
    }
    // The journal of an old store must not be applied to the new one.
    std::filesystem::remove(folder / "set.db-wal", error);
    std::filesystem::remove(folder / "set.db-shm", error);
    std::filesystem::rename(building, file, error);
    if (error) {
        std::filesystem::remove(building);
        throw vespra::VespraError(vespra::formatMessage(QT_TRANSLATE_NOOP("vespra-setup", "无法建立设置文件“%1”：%2"),
                                                        {vespra::pathText(file), error.message()}));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Its words in the user's language, as the window's (an installer shows them).
    QCoreApplication app(argc, argv);
    vespra::Translations translations;
    translations.install();
    bool force = false;
    bool keep = false;
    bool autostart = false;
    bool guard = false;
    bool passwordOnStdin = false;
    FirstSettings first;
    std::filesystem::path folder;
    std::filesystem::path settingsFile;
    vespra::ProgramOptions options("vespra-setup", Usage);
    options.flag("--force", [&] { force = true; });
    options.flag("--keep", [&] { keep = true; });
    options.flag("--autostart", [&] { autostart = true; });
    options.flag("--guard", [&] { guard = true; });
    options.value("--settings", [&](const char* v) { settingsFile = v; });
    options.value("--allowance", [&](const char* v) { first.allowance = v; });
    std::string parents;
    options.value("--parents", [&](const char* v) { parents = v; });
    std::string zone;
    options.value("--time-zone", [&](const char* v) { zone = v; });
    options.flag("--password-stdin", [&] { passwordOnStdin = true; });
    std::filesystem::path passwordFile;
    options.value("--password-file", [&](const char* v) { passwordFile = std::filesystem::u8path(v); });
    options.operands([&](const char* word) {
        if (!folder.empty()) return false;
        folder = word;
        return true;
    });
    if (const auto exit = options.parse(argc, argv)) return *exit;
    const auto usage = [] {
        std::fputs(Usage, stderr);
        return 2;
    };
#ifndef _WIN32
    // The store holds the day's count and the password's hash: its owner's alone.
    umask(077);
#endif
    try {
        if (passwordOnStdin) {
            // Never on the command line, where every account could read it.
            first.password = firstLine(std::cin);
        } else if (!passwordFile.empty()) {
            // The installer's way: a file in the administrator's own temporary folder.
            std::ifstream in(passwordFile);
            first.password = firstLine(in);
            passwordOnStdin = true;
        }
        if (!zone.empty() && !guard) return usage();
        if (!autostart) checkFirstSettings(first);
        first.parents = parentsNamed(parents);
        if (guard) {
            if (!folder.empty() || !settingsFile.empty() || autostart || (keep && force)) return usage();
#ifndef _WIN32
            // Here the guard's day follows the system's zone, which only root sets.
            if (!zone.empty()) return usage();
#endif
            const StorePlace place = prepareGuardPlace(zone);
            folder = place.folder;
            settingsFile = place.settingsFile;
        }
        if (folder.empty()) folder = vespra::executablePath().parent_path();
        if (settingsFile.empty()) settingsFile = folder / "vespra.ini";
        if (autostart) {
            writeAutostart(folder);
            return 0;
        }
        const std::filesystem::path file = folder / "set.db";
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error))
            throw vespra::VespraError(vespra::formatMessage(QT_TRANSLATE_NOOP("vespra-setup", "文件夹“%1”不存在。"),
                                                            {vespra::pathText(folder)}));
        if (keep && std::filesystem::exists(file, error)) {
            say(vespra::formatMessage(QT_TRANSLATE_NOOP("vespra-setup", "设置文件“%1”已经存在，保留它。"),
                                      {vespra::pathText(file)}));
            return 0;
        }
        if (std::filesystem::exists(file, error) && !force)
            throw vespra::VespraError(vespra::formatMessage(
                QT_TRANSLATE_NOOP(
                    "vespra-setup",
                    "设置文件“%1”已经存在，不会覆盖它（里面有今天的剩余时间和密码）。确实要重建，请加 --force。"),
                {vespra::pathText(file)}));
        const vespra::ProgramSettings settings = vespra::loadSettings(settingsFile);
        if (std::filesystem::exists(file, error)) refuseWhenHeld(file, settings.dbPassword);
        replaceStore(folder, settings.dbPassword, first);
#ifdef _WIN32
        if (guard) vespra::ownByAdministrators(file);
#endif
        say(vespra::formatMessage(
            passwordOnStdin ? QT_TRANSLATE_NOOP("vespra-setup", "已建立设置文件“%1”：每天 %2，密码为刚设的。")
                            : QT_TRANSLATE_NOOP("vespra-setup", "已建立设置文件“%1”：每天 %2，初始密码 480759。"),
            {vespra::pathText(file), first.allowance}));
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vespra-setup: %s\n", vespra::translatedMessage(failure.what()).toUtf8().constData());
        return 1;
    }
}
