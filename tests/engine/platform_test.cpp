// SPDX-License-Identifier: GPL-3.0-or-later
#include <tuple>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "autostart_location.h"
#include "command_launcher.h"
#include "command_line.h"
#include "desktop_entry.h"
#include "settings_file.h"
#include "store_fixture.h"
#include "vespra_error.h"
#include "xdg_autostart.h"

namespace vespra::test {
namespace {

using Words = std::vector<std::string>;

TEST(CommandLine, SplitsWordsWithoutAShell) {
    const std::pair<const char*, Words> cases[] = {
        {"systemctl poweroff", {"systemctl", "poweroff"}},
        {"  /bin/echo\t a  b ", {"/bin/echo", "a", "b"}},
        {"'/opt/my tools/off' -s", {"/opt/my tools/off", "-s"}},
        {"\"a \\\"b\\\" \\\\ $HOME\" c\\ d", {"a \"b\" \\ $HOME", "c d"}},
        {"x';'y `id` $(id) > f", {"x;y", "`id`", "$(id)", ">", "f"}},
        {"''", {""}},
        {"", {}},
    };
    for (const auto& [text, words] : cases) {
        const auto split = splitCommandLine(text);
        ASSERT_TRUE(split) << text;
        EXPECT_EQ(*split, words) << text;
    }
    for (const char* bad : {"'open", "\"open", "ends\\", "a \"b\\\""}) EXPECT_FALSE(splitCommandLine(bad)) << bad;
}

TEST(SettingsFile, TimeZoneIsSetOnceWithTheRestKept) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "TimeZone=Tokyo Standard Time\r\n"},
        {"# c\r\nDbPassword=k\r\n", "# c\r\nDbPassword=k\r\nTimeZone=Tokyo Standard Time\r\n"},
        {"DbPassword=k\nTimeZone=UTC\n# after\n", "DbPassword=k\n# after\nTimeZone=Tokyo Standard Time\n"},
        {"DbPassword=k", "DbPassword=k\nTimeZone=Tokyo Standard Time\n"},
        {"\xEF\xBB\xBFTimeZone=UTC\r\nDbPassword=k\r\n  TimeZone =UTC\r\n",
         "DbPassword=k\r\nTimeZone=Tokyo Standard Time\r\n"},
        {"# TimeZone=UTC is a comment\r\n", "# TimeZone=UTC is a comment\r\nTimeZone=Tokyo Standard Time\r\n"},
    };
    for (const auto& [text, expected] : cases) {
        const std::string written = settingsWithTimeZone(text, "Tokyo Standard Time");
        EXPECT_EQ(written, expected) << text;
        EXPECT_EQ(parseSettings(written, "v.ini").timeZone, "Tokyo Standard Time") << text;
    }
}

TEST(SettingsFile, ReadsKeysAndRefusesWhatItDoesNotUnderstand) {
    const ProgramSettings defaults = parseSettings("", "vespra.ini");
    EXPECT_EQ(defaults.dbPassword, "kestr_vy");
    EXPECT_EQ(defaults.shutdownCommand, (Words{"systemctl", "poweroff"}));
    EXPECT_EQ(defaults.countedSessionTypes, (Words{"x11", "wayland", "mir", "tty"}));

    const ProgramSettings read = parseSettings(
        "\xEF\xBB\xBF# comment\r\n; other\n\nDbPassword = s3cret:'x\nShutdownCommand='/tmp/rec order' -s -t 0\n",
        "vespra.ini");
    EXPECT_EQ(read.dbPassword, "s3cret:'x");
    EXPECT_EQ(read.shutdownCommand, (Words{"/tmp/rec order", "-s", "-t", "0"}));
    EXPECT_EQ(parseSettings("CountedSessionTypes = x11, wayland  tty\n", "vespra.ini").countedSessionTypes,
              (Words{"x11", "wayland", "tty"}));
    const ProgramSettings budget = parseSettings("CheckBurst=5\nCheckEverySeconds=3600\nChecksPerDay=40\n", "v.ini");
    EXPECT_EQ(std::tuple(budget.checkBurst, budget.checkEverySeconds, budget.checksPerDay), std::tuple(5, 3600, 40));
    EXPECT_EQ(parseSettings("TimeZone = China Standard Time\n", "v.ini").timeZone, "China Standard Time");
    EXPECT_EQ(parseSettings("TimeZone=Etc/GMT+8\n", "v.ini").timeZone, "Etc/GMT+8");
    EXPECT_TRUE(defaults.countRemoteDesktop);
    EXPECT_FALSE(parseSettings("CountRemoteDesktop=false\n", "v.ini").countRemoteDesktop);

    const std::pair<std::string, const char*> bad[] = {
        {"DbPassword", "第 1 行"},
        {"DbPassword=", "不能为空"},
        {"ShutdownCommand=", "不能为空"},
        {"ShutdownCommand='", "引号"},
        {"[General]\nDbPassword=x", "名称=值"},
        {"Dbpassword=x", "不认识"},
        {"DbPassword=a\nDbPassword=b", "两次"},
        {"DbPassword=a\x01"
         "b",
         "控制字符"},
        {"DbPassword=\xff\xfe", "UTF-8"},
        {"DbPassword=\xc0\xaf", "UTF-8"},
        {"DbPassword=" + std::string(5000, 'k'), "太长"},
        {std::string(70000, '#'), "太大"},
        {"CountedSessionTypes= , ", "不能为空"},
        {"CheckBurst=0", "1 到 100000"},
        {"ChecksPerDay=12x", "1 到 100000"},
        {"CheckEverySeconds=3\nCheckEverySeconds=4", "两次"},
        {"CountedSessionTypes=x11;rm", "不是会话类型"},
        {"CountedSessionTypes=tty\nCountedSessionTypes=x11", "两次"},
        {"CountRemoteDesktop=yes", "true 或 false"},
        {"TimeZone=", "时区"},
        {"TimeZone=China;Standard", "时区"},
        {"TimeZone=" + std::string(65, 'A'), "时区"},
        {"TimeZone=UTC\nTimeZone=UTC", "两次"},
    };
    for (const auto& [text, words] : bad) {
        try {
            parseSettings(text, "/x/vespra.ini");
            ADD_FAILURE() << "accepted: " << text.substr(0, 30);
        } catch (const VespraError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("/x/vespra.ini"), std::string::npos) << message;
            EXPECT_NE(message.find(words), std::string::npos) << message;
        }
    }
}

TEST(SettingsFile, MissingFileMeansDefaults) {
    TempFolder folder;
    EXPECT_EQ(loadSettings(folder / "vespra.ini").dbPassword, "kestr_vy");
    std::ofstream(folder / "vespra.ini") << "DbPassword=other\n";
    EXPECT_EQ(loadSettings(folder / "vespra.ini").dbPassword, "other");
}

TEST(DesktopEntry, ExecQuotesThePathAsTheDesktopEntryFormatAsks) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/vespra/vespra", "\"/opt/vespra/vespra\""},
        {"/opt/my apps/vespra", "\"/opt/my apps/vespra\""},
        {"/a\"b/v", "\"/a\\\\\"b/v\""},
        {"/a$b`c/v", "\"/a\\\\$b\\\\`c/v\""},
        {"/a\\b/v", "\"/a\\\\\\\\b/v\""},
        {"/100%/v", "\"/100%%/v\""},
        {"/a\nb/v", "\"/a\\nb/v\""},
    };
    for (const auto& [path, exec] : cases) EXPECT_EQ(desktopExecValue(path), exec) << path;
}

TEST(AutostartLocation, FirstAbsoluteConfigDir) {
    EXPECT_EQ(autostartFile(""), "/etc/xdg/autostart/vespra.desktop");
    EXPECT_EQ(autostartFile("/tmp/x:/etc/xdg"), "/tmp/x/autostart/vespra.desktop");
    EXPECT_EQ(autostartFile("relative:/etc"), "/etc/xdg/autostart/vespra.desktop");
}

TEST(XdgAutostart, WritesOnlyWhenMissingOrDifferent) {
    TempFolder folder;
    const auto entry = folder / "autostart" / "vespra.desktop";
    XdgAutostart autostart(entry);
    autostart.writeEntry("/opt/vespra/vespra");
    std::ifstream in(entry);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("Exec=\"/opt/vespra/vespra\"\n"), std::string::npos);
    EXPECT_EQ(content.rfind("[Desktop Entry]\n", 0), 0u);

    struct stat before {};
    stat(entry.c_str(), &before);
    autostart.writeEntry("/opt/vespra/vespra");
    struct stat same {};
    stat(entry.c_str(), &same);
    EXPECT_EQ(same.st_ino, before.st_ino);  // not rewritten

    autostart.writeEntry("/opt/other place/vespra");
    struct stat changed {};
    stat(entry.c_str(), &changed);
    EXPECT_NE(changed.st_ino, before.st_ino);  // replaced by a rename, never written in place
    EXPECT_EQ(changed.st_mode & 0777, 0644u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry.parent_path()), {}), 1);
}

TEST(XdgAutostart, FailureNamesTheFileAndTheInstallStepThatWritesIt) {
    TempFolder folder;
    std::ofstream(folder / "autostart") << "a file where the folder should be";
    XdgAutostart autostart(folder / "autostart" / "vespra.desktop");
    try {
        autostart.writeEntry("/opt/vespra/vespra");
        FAIL() << "no error";
    } catch (const VespraError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find((folder / "autostart" / "vespra.desktop").string()), std::string::npos);
        EXPECT_NE(message.find("vespra-setup --autostart"), std::string::npos) << message;
        EXPECT_EQ(message.find("运行一次本程序"), std::string::npos) << message;
    }
}

TEST(CommandLauncher, StartsTheCommandDetachedWithItsArguments) {
    TempFolder folder;
    const auto record = folder / "record";
    CommandLauncher launcher({"/bin/sh", "-c", "echo \"$0 $1\" > \"$2\"", "-s", "$HOME;x", record.string()});
    launcher.launch();
    std::string line;
    for (int i = 0; i < 100 && line.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(record);
        std::getline(in, line);
    }
    EXPECT_EQ(line, "-s $HOME;x");
    // A missing program is not an error of the caller.
    CommandLauncher missing({"/nonexistent/shutdown"});
    EXPECT_NO_THROW(missing.launch());
}

}  // namespace
}  // namespace vespra::test
