// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows platform layer on Windows (or wine): the Run value as the
// registry API reads it back, the shutdown tool started hidden and not waited
// for, and the program's path in a folder with a non-ASCII name.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <sddl.h>

#include "executable_path.h"
#include "folder_rights.h"
#include "guard_folder.h"
#include "install_folder.h"
#include "known_good.h"
#include "path_text.h"
#include "platform_services.h"
#include "registry_autostart.h"
#include "service_program.h"
#include "vespra_error.h"
#include "wide_text.h"

namespace vespra::test {
namespace {

namespace fs = std::filesystem;

fs::path ownFolder() { return executablePath().parent_path(); }

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& name) {
        path_ = fs::temp_directory_path() / (L"vespra-" + std::to_wstring(GetCurrentProcessId())) / name;
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_.parent_path(), ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

template <class Condition>
bool waitFor(Condition condition, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::wstring readWide(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

TEST(RegistryAutostart, WritesTheProgramsFullPathAsAStringValueWithItsNull) {
    const fs::path program = ownFolder() / L"中文" / L"vespra.exe";
    makeAutostart()->writeEntry(program);

    DWORD type = 0, size = 0;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, RunKey, L"Vespra", RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    const std::wstring expected = program.wstring();
    EXPECT_EQ(size, (expected.size() + 1) * sizeof(wchar_t));  // the terminating null is stored
    std::wstring data(size / sizeof(wchar_t), L'\0');
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, RunKey, L"Vespra", RRF_RT_REG_SZ, nullptr, data.data(), &size),
              ERROR_SUCCESS);
    data.resize(size / sizeof(wchar_t) - 1);
    EXPECT_EQ(data, expected);
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, RunKey, L"Vespra");
}

TEST(RegistryAutostart, ARefusalSaysWhatAndWhy) {
    // A root the Run key cannot be made under (a volatile key takes no lasting keys beneath
    // it), as HKEY_LOCAL_MACHINE refuses an account without the right.
    HKEY volatileRoot = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VespraTestVolatile", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &volatileRoot, nullptr),
              ERROR_SUCCESS);
    try {
        RegistryAutostart(volatileRoot).writeEntry(L"C:\\vespra\\vespra.exe");
        ADD_FAILURE() << "no refusal";
    } catch (const VespraError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("CurrentVersion\\Run"), std::string::npos) << message;
        EXPECT_NE(message.find("“Vespra”"), std::string::npos) << message;
        EXPECT_NE(message.find("错误 1021"), std::string::npos) << message;  // ERROR_CHILD_MUST_BE_VOLATILE
        EXPECT_NE(message.find("不会自动启动"), std::string::npos) << message;
    }
    RegCloseKey(volatileRoot);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VespraTestVolatile");
}

// Wine's shell finds a bare "shutdown.exe" in the system folder before the program's own
// (Windows looks in the program's folder, its working folder, first); wine's own shutdown.exe
// there is a stub that shuts nothing down, and the prefix is the test's own.
bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

fs::path shutdownFolder() {
    if (!underWine()) return ownFolder();
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    return system;
}

TEST(ShellLauncher, StartsShutdownHiddenWithItsParametersAndDoesNotWait) {
    // Where "shutdown.exe" is looked for first, a stand-in that only records how it was started
    // and then waits to be released.
    const fs::path folder = shutdownFolder();
    const fs::path standIn = folder / L"shutdown.exe", kept = folder / L"shutdown.exe.vespra-test",
                   record = folder / L"shutdown-record.txt", release = folder / L"shutdown-release";
    for (const fs::path& file : {record, release}) fs::remove(file);
    if (fs::exists(standIn)) fs::rename(standIn, kept);
    fs::copy_file(ownFolder() / L"shutdown_stand_in.exe", standIn);
    fs::current_path(ownFolder());
    // Under wine, the file that is there (the stand-in) runs, never wine's built-in tool.
    const wchar_t* overrides = L"Software\\Wine\\DllOverrides";
    const wchar_t native[] = L"native";
    if (underWine()) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, overrides, L"shutdown.exe", REG_SZ, native, sizeof native),
                  ERROR_SUCCESS);
    }

    makeShutdownLauncher({"shutdown.exe", "-s", "-t", "0"})->launch();
    // Back while the stand-in still waits: the launcher did not wait for it (had it, the test
    // would never get here, and time out).
    std::ofstream(release).put('x');
    // The record is whole once its second line has ended; until then (not there yet, or not
    // yet readable while the stand-in still holds it) it is read again.
    std::wstring text;
    const bool recorded = waitFor(
        [&] {
            text = fs::exists(record) ? readWide(record) : std::wstring();
            return text.size() >= 2 && text.back() == L'\n' && text.find(L'\n') + 1 < text.size();
        },
        std::chrono::seconds(30));
    // The stand-in ends once released; then the folder is as it was.
    waitFor(
        [&] {
            std::error_code e;
            return fs::remove(standIn, e);
        },
        std::chrono::seconds(30));
    if (fs::exists(kept)) fs::rename(kept, standIn);
    for (const fs::path& file : {record, release}) fs::remove(file);
    if (underWine()) RegDeleteKeyValueW(HKEY_CURRENT_USER, overrides, L"shutdown.exe");

    ASSERT_TRUE(recorded) << "the stand-in was not started, or its record stayed incomplete: " << utf8(text);
    const std::wstring commandLine = text.substr(0, text.find(L'\n'));
    const std::wstring suffix = L" -s -t 0";
    ASSERT_GE(commandLine.size(), suffix.size()) << utf8(text);
    EXPECT_EQ(commandLine.substr(commandLine.size() - suffix.size()), suffix) << utf8(commandLine);
    EXPECT_NE(commandLine.find(L"shutdown.exe"), std::wstring::npos) << utf8(commandLine);
    EXPECT_NE(text.find(L"\nhidden\n"), std::wstring::npos) << utf8(text);
}

TEST(ExecutablePath, FindsTheProgramAndItsFolderUnderANonAsciiName) {
    TempFolder folder(L"中文 文件夹");
    fs::copy_file(ownFolder() / L"path_probe.exe", folder.path() / L"钟卫.exe");
    const fs::path probe = folder.path() / L"钟卫.exe";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + probe.wstring() + L"\"";
    ASSERT_TRUE(CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               ownFolder().c_str(), &startup, &process));
    WaitForSingleObject(process.hProcess, 30000);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    EXPECT_EQ(exitCode, 0u);
    std::ifstream in(folder.path() / L"probe.txt", std::ios::binary);
    std::string path, workingFolder;
    std::getline(in, path);
    std::getline(in, workingFolder);
    EXPECT_EQ(fs::path(std::u8string(path.begin(), path.end())), probe);
    EXPECT_EQ(fs::path(std::u8string(workingFolder.begin(), workingFolder.end())), folder.path());
}

void writeFile(const fs::path& path) { std::ofstream(path) << "DbPassword=theirs\n"; }

// Wine keeps no owner or rights a program gives a file (it makes them up from
// the Unix mode each time they are read): which files another account made
// is told by this stand-in, from their names.
std::vector<std::string> childMade(const std::wstring& path) {
    const std::wstring name = fs::path(path).filename().wstring();
    if (name == L"Vespra" || name == L"vespra.ini" || name == L"set.db") return {"S-1-5-21-1-2-3-1001"};
    return {};
}

TEST(GuardFolder, AMissingFolderIsMadeAsTheGuardsOwn) {
    TempFolder parent(L"made");
    const fs::path folder = parent.path() / L"钟卫";
    const GuardFolderTaken taken = protectGuardFolder(folder);
    EXPECT_TRUE(taken.made);
    EXPECT_TRUE(taken.setAside.empty());
    EXPECT_TRUE(untrustedWritersOf(folder.wstring()).empty());
    // Taken again with its own file in it: nothing changes and nothing is set aside.
    writeFile(folder / L"vespra.ini");
    const GuardFolderTaken again = protectGuardFolder(folder);
    EXPECT_FALSE(again.made);
    EXPECT_TRUE(again.movedAside.empty());
    EXPECT_TRUE(again.setAside.empty());
    EXPECT_TRUE(fs::exists(folder / L"vespra.ini"));
}

TEST(GuardFolder, AFolderAChildMadeFirstIsMovedAsideWholeAndNothingInItIsUsed) {
    TempFolder parent(L"child");
    const fs::path folder = parent.path() / L"Vespra";
    fs::create_directories(folder);
    writeFile(folder / L"vespra.ini");
    writeFile(folder / L"set.db");
    writeFile(folder / L"kept.txt");
    // A name the child took first for where it would go: the next one is used.
    fs::create_directories(parent.path() / L"Vespra.refused-1");

    const GuardFolderTaken taken = protectGuardFolder(folder, childMade);
    EXPECT_TRUE(taken.made);
    EXPECT_EQ(taken.movedAside, parent.path() / L"Vespra.refused-2");
    EXPECT_TRUE(fs::is_empty(folder)) << "the new folder holds nothing of the child's";
    for (const wchar_t* name : {L"vespra.ini", L"set.db", L"kept.txt"})
        EXPECT_TRUE(fs::exists(taken.movedAside / name));
}

TEST(GuardFolder, AFileAChildPutInTheGuardsOwnFolderIsSetAside) {
    TempFolder parent(L"file");
    const fs::path folder = parent.path() / L"guard";
    ASSERT_TRUE(protectGuardFolder(folder).made);
    writeFile(folder / L"vespra.ini");
    writeFile(folder / L"kept.txt");
    const GuardFolderTaken taken = protectGuardFolder(folder, childMade);
    EXPECT_TRUE(taken.movedAside.empty());
    ASSERT_EQ(taken.setAside.size(), 1u);
    EXPECT_EQ(taken.setAside.front().filename().wstring(), L"vespra.ini.refused-1");
    EXPECT_TRUE(fs::exists(folder / L"kept.txt"));
    // Another of the same name later is set aside beside the first, and the first stays aside.
    writeFile(folder / L"vespra.ini");
    const GuardFolderTaken again = protectGuardFolder(folder, childMade);
    ASSERT_EQ(again.setAside.size(), 1u);
    EXPECT_EQ(again.setAside.front().filename().wstring(), L"vespra.ini.refused-2");
}

TEST(GuardFolder, AChildsFolderHeldOpenSoItCannotBeMovedIsRefusedNeverUsed) {
    TempFolder parent(L"held");
    const fs::path folder = parent.path() / L"Vespra";
    fs::create_directories(folder);
    writeFile(folder / L"vespra.ini");
    // The child's program holds the folder open, letting no one move or delete it.
    HANDLE held = CreateFileW(folder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        protectGuardFolder(folder, childMade);
        ADD_FAILURE() << "a folder that could not be moved aside was used";
    } catch (const VespraError& error) {
        EXPECT_NE(std::string(error.what()).find(pathText(folder)), std::string::npos) << error.what();
    }
    CloseHandle(held);
    EXPECT_TRUE(fs::exists(folder / L"vespra.ini")) << "nothing was half done";
}

TEST(ServiceProgram, TheProgramOfAServicesLine) {
    const struct {
        std::wstring line;
        std::wstring program;  // empty: none
    } cases[] = {
        {L"\"C:\\Program Files\\Vespra\\vespra-guard.exe\"", L"C:\\Program Files\\Vespra\\vespra-guard.exe"},
        {L"\"C:\\Program Files\\Vespra\\vespra-guard.exe\" --verbose", L"C:\\Program Files\\Vespra\\vespra-guard.exe"},
        {L"C:\\Vespra\\vespra-guard.EXE --verbose", L"C:\\Vespra\\vespra-guard.EXE"},
        {L"\\??\\C:\\Vespra\\vespra-guard.exe", L"C:\\Vespra\\vespra-guard.exe"},
        // Nothing that is not a whole path on a drive.
        {L"vespra-guard.exe", L""},
        {L"\\\\server\\share\\vespra-guard.exe", L""},
        {L"\"C:\\Vespra\\vespra-guard.exe", L""},
        {L"C:\\Vespra\\vespra-guard", L""},
        {L"", L""},
    };
    for (const auto& c : cases) {
        const auto program = programOfServiceLine(c.line);
        EXPECT_EQ(program ? program->wstring() : std::wstring(), c.program) << utf8(c.line);
    }
    // A service that is not installed has no folder to start anything from.
    EXPECT_FALSE(serviceProgramFolder(L"vespra-no-such-service"));
}

// Whom read names in a security descriptor written as SDDL.
std::vector<std::string> holdersIn(const std::wstring& sddl, std::vector<std::string> (*read)(PSECURITY_DESCRIPTOR)) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return {"not SDDL"};
    std::vector<std::string> holders = read(descriptor);
    LocalFree(descriptor);
    return holders;
}

TEST(FolderRights, WhoElseMayWrite) {
    const std::string installer = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    const struct {
        std::wstring sddl;
        std::vector<std::string> writers;
    } cases[] = {
        // Program Files' own rights: Users read and run.
        {L"O:" + wide(installer) + L"D:PAI(A;OICI;FA;;;" + wide(installer) +
             L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)",
         {}},
        // A folder under C:\ inherits Authenticated Users: Modify.
        {L"O:BAD:AI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICIID;0x1301bf;;;AU)(A;OICIID;0x1200a9;;;BU)", {"S-1-5-11"}},
        // Users may add files (FILE_ADD_FILE), only below (inherit-only): that is the folder's too.
        {L"O:BAD:P(A;;FA;;;SY)(A;CIIO;0x2;;;BU)", {"S-1-5-32-545"}},
        // An owner may always rewrite the rights.
        {L"O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;SY)", {"S-1-5-21-1-2-3-1001"}},
        // No DACL at all is everyone's.
        {L"O:BA", {"S-1-1-0"}},
        // CREATOR OWNER and a deny entry give no one anything.
        {L"O:SYD:P(A;OICIIO;GA;;;CO)(D;OICI;FA;;;BU)(A;;FA;;;BA)", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(holdersIn(c.sddl, untrustedWriters), c.writers) << utf8(c.sddl);
}

TEST(FolderRights, WhoElseMayMoveOrRepermission) {
    const struct {
        std::wstring sddl;
        std::vector<std::string> movers;
    } cases[] = {
        // C:\'s own rights: Authenticated Users may add folders there, and Modify only what they make below.
        {L"O:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;;0x4;;;AU)(A;OICIIO;SDGXGWGR;;;AU)", {}},
        // A folder a child may delete, or delete what is in it, or re-permission.
        {L"O:BAD:P(A;;FA;;;SY)(A;;SD;;;BU)", {"S-1-5-32-545"}},
        {L"O:BAD:P(A;;FA;;;SY)(A;;0x40;;;AU)", {"S-1-5-11"}},
        {L"O:BAD:P(A;;FA;;;SY)(A;;WD;;;BU)", {"S-1-5-32-545"}},
        // The child's own folder: its owner may do anything.
        {L"O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;SY)", {"S-1-5-21-1-2-3-1001"}},
        // Writing files in it moves nothing.
        {L"O:BAD:P(A;;FA;;;SY)(A;;0x116;;;BU)", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(holdersIn(c.sddl, untrustedMovers), c.movers) << utf8(c.sddl);
}

TEST(InstallFolder, OnlyANewFolderOrAnEarlierInstallOfAdministratorsIsInstalledIn) {
    const std::vector<std::string> child{"S-1-5-21-1-2-3-1001"};
    const struct {
        const char* what;
        InstallFolderFacts facts;
        InstallFolderVerdict verdict;
    } cases[] = {
        // exists, earlier install, writers, link, movable above, movers
        {"a folder not made yet", {false, false, {}, L"", L"", {}}, InstallFolderVerdict::Installable},
        {"the earlier install, administrators' alone",
         {true, true, {}, L"", L"", {}},
         InstallFolderVerdict::Installable},
        {"a folder someone made first, even empty",
         {true, false, {}, L"", L"", {}},
         InstallFolderVerdict::MadeByAnother},
        {"the earlier install, another account may write in it",
         {true, true, child, L"", L"", {}},
         InstallFolderVerdict::EarlierInstallWritable},
        {"a link on the path", {true, true, {}, L"D:\\Games", L"", {}}, InstallFolderVerdict::Link},
        {"a folder above that the child may move",
         {false, false, {}, L"", L"D:\\Games", child},
         InstallFolderVerdict::MovableAbove},
        {"rights that cannot be read", {true, true, {"?"}, L"", L"", {}}, InstallFolderVerdict::Unreadable},
    };
    for (const auto& c : cases) EXPECT_EQ(judgeInstallFolder(c.facts), c.verdict) << c.what;
}

TEST(InstallFolder, TheEarlierInstallIsWhereItsUninstallerIs) {
    EXPECT_EQ(folderOfUninstaller(L"\"C:\\Program Files\\Vespra\\uninstall.exe\""), L"C:\\Program Files\\Vespra");
    EXPECT_EQ(folderOfUninstaller(L"C:\\Vespra\\uninstall.exe"), L"C:\\Vespra");
    EXPECT_EQ(folderOfUninstaller(L""), L"");
    EXPECT_EQ(folderOfUninstaller(L"\"unterminated"), L"");
}

// Rights as a child's folder has them, for the folders named; none for any other.
std::vector<std::string> childOwns(const std::wstring& path, const std::wstring& name) {
    return fs::path(path).filename().wstring() == name ? std::vector<std::string>{"S-1-5-21-1-2-3-1001"}
                                                       : std::vector<std::string>{};
}
std::vector<std::string> noOne(const std::wstring&) { return {}; }
std::vector<std::string> childsGames(const std::wstring& path) { return childOwns(path, L"Games"); }

TEST(InstallFolder, TheFoldersOnDiskAreReadUpToTheDrive) {
    TempFolder root(L"install");
    const fs::path games = root.path() / L"Games";
    const fs::path folder = games / L"钟卫";
    const InstallFolderReaders trusting{noOne, noOne};
    // Not made yet, under folders no one else may move.
    InstallFolderFacts facts = readInstallFolder(folder.wstring(), L"", trusting);
    EXPECT_FALSE(facts.exists);
    EXPECT_EQ(judgeInstallFolder(facts), InstallFolderVerdict::Installable);
    // Made by someone first.
    fs::create_directories(folder);
    facts = readInstallFolder(folder.wstring(), L"", trusting);
    EXPECT_TRUE(facts.exists);
    EXPECT_EQ(judgeInstallFolder(facts), InstallFolderVerdict::MadeByAnother);
    // The earlier install, named however its uninstaller names it.
    std::wstring upper = folder.wstring() + L"\\";
    std::transform(upper.begin(), upper.end(), upper.begin(), [](wchar_t c) { return wchar_t(std::towupper(c)); });
    facts = readInstallFolder(folder.wstring(), upper, trusting);
    EXPECT_TRUE(facts.earlierInstall);
    EXPECT_EQ(judgeInstallFolder(facts), InstallFolderVerdict::Installable);
    // Under a folder of the child's, which it could move away and put another in its place.
    facts = readInstallFolder(folder.wstring(), upper, {noOne, childsGames});
    EXPECT_EQ(facts.movableAbove, games.wstring());
    EXPECT_EQ(judgeInstallFolder(facts), InstallFolderVerdict::MovableAbove);
}

TEST(InstallFolder, AFolderMadeForTheProgramIsMadeWithItsPathOnlyWhenNoOneMadeItFirst) {
    TempFolder root(L"make");
    const fs::path folder = root.path() / L"程序" / L"钟卫";
    EXPECT_EQ(makeInstallFolder(folder.wstring()), InstallFolderVerdict::Installable);
    EXPECT_TRUE(fs::is_directory(folder));
    // Made by someone between the check and the making: not taken for the program's.
    EXPECT_EQ(makeInstallFolder(folder.wstring()), InstallFolderVerdict::MadeByAnother);
}

TEST(KnownGood, WhatAStartKnewIsReadBackAsKeptAndForgottenAtUninstall) {
    const KnownGoodPlace place{HKEY_CURRENT_USER, L"Software\\VespraTest\\" + std::to_wstring(GetCurrentProcessId())};
    EXPECT_FALSE(readKnownGood(place)) << "a first start knows nothing";
    const KnownGood known{"45:00", {"C:\\钟卫\\shutdown.exe", "-s", "-t", "0"}, "Asia/Shanghai"};
    keepKnownGood(known, place);
    EXPECT_EQ(readKnownGood(place), known);
    // No command of its own, the system's zone.
    const KnownGood plain{"60:00", {}, ""};
    keepKnownGood(plain, place);
    EXPECT_EQ(readKnownGood(place), plain);
    forgetKnownGood(place);
    EXPECT_FALSE(readKnownGood(place));
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VespraTest");
}

TEST(GuardFolder, ARandomKeyEachTime) {
    const std::string first = randomDbPassword(), second = randomDbPassword();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace vespra::test
