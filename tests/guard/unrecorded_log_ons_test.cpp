// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <csignal>
#include <fstream>
#include <string>

#include "unrecorded_log_ons.h"

namespace vespra::test {
namespace {

TEST(UnrecordedLogOns, OnlyALogOnOutsideLogindsRecordsAndTheUserManagerIsOne) {
    const std::set<QString> recorded{QStringLiteral("3"), QStringLiteral("c1")};
    const struct {
        const char* what;
        ProcessFacts facts;
        std::optional<std::uint32_t> account;
    } cases[] = {
        {"in a session logind keeps a record of", {1001, 1001, "/user.slice/user-1001.slice/session-3.scope"}, {}},
        {"in its user manager", {1001, 1001, "/user.slice/user-1001.slice/user@1001.service/app.slice/a.service"}, {}},
        {"a console log-on that pam_systemd could not record", {1001, 1001, "/system.slice/getty@tty2.service"}, 1001},
        {"one logind made a scope for but keeps no record of",
         {1001, 1001, "/user.slice/user-1001.slice/session-9.scope"},
         1001},
        {"in a recorded session's scope of another account",
         {1001, 1001, "/user.slice/user-10010.slice/session-3.scope"},
         1001},
        {"a unit named like the user manager", {1001, 1001, "/user.slice/user-1001.slice/user@1001.servicex"}, 1001},
        {"a service run as the account, never logged on",
         {1001, std::nullopt, "/system.slice/syncthing@child.service"},
         {}},
        {"a job of the account's crontab", {1001, 1001, "/system.slice/cron.service"}, {}},
        {"a job of at", {1001, 1001, "/system.slice/atd.service"}, {}},
        {"a unit named like cron's", {1001, 1001, "/system.slice/cron.service-x"}, 1001},
        {"run as the account by a parent logged on", {1001, 1000, "/system.slice/ssh.service"}, {}},
        {"root's own log-on", {0, 0, "/system.slice/getty@tty2.service"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(unrecordedAccount(c.facts, recorded), c.account) << c.what;
}

TEST(UnrecordedLogOns, ProcsTextsAreReadAsTheKernelWritesThem) {
    EXPECT_EQ(unifiedCgroup("1:name=systemd:/x\n0::/system.slice/a.service\n"), "/system.slice/a.service");
    EXPECT_EQ(unifiedCgroup("1:name=systemd:/x\n"), std::nullopt);
    EXPECT_EQ(parseLoginUid("1001"), 1001u);
    EXPECT_EQ(parseLoginUid("4294967295"), std::nullopt);  // never set
    EXPECT_EQ(parseLoginUid("10x"), std::nullopt);
    // A command's name of its owner's choosing, with spaces and parentheses, moves no field.
    const std::string fields = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 4242 20 21\n";
    EXPECT_EQ(parseStartTicks("77 (sleep)" + fields), 4242u);
    EXPECT_EQ(parseStartTicks("77 (a) 9 9 9 (b c)" + fields), 4242u);
    EXPECT_EQ(parseStartTicks("77 (cut) S 1 2"), std::nullopt);
}

// A /proc of a few processes: a number's folder with the files read.
class FakeProc {
public:
    void add(int pid, std::uint32_t uid, const std::string& loginUid, const std::string& cgroup) {
        const std::string dir = root.path().toStdString() + "/" + std::to_string(pid);
        std::filesystem::create_directory(dir);
        std::ofstream(dir + "/loginuid") << loginUid;
        std::ofstream(dir + "/status") << "Name:\tsh\nUmask:\t0022\nUid:\t" << uid << "\t" << uid << "\t" << uid << "\t"
                                       << uid << "\n";
        std::ofstream(dir + "/cgroup") << "0::" << cgroup << "\n";
        std::ofstream(dir + "/stat") << pid << " (sh) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 100 20\n";
    }
    QTemporaryDir root;
};

TEST(UnrecordedLogOns, EachAccountWithALogOnOutsideTheRecordsIsOneSessionOfIt) {
    FakeProc proc;
    proc.add(101, 1001, "1001", "/system.slice/getty@tty2.service");
    proc.add(102, 1001, "1001", "/system.slice/getty@tty2.service");
    proc.add(103, 1002, "1002", "/user.slice/user-1002.slice/session-3.scope");
    proc.add(104, 1003, "4294967295", "/system.slice/cron.service");
    std::filesystem::create_directory(proc.root.path().toStdString() + "/self");
    const UnrecordedLogOns logOns(proc.root.path().toStdString());
    const auto found = logOns.scan({QStringLiteral("3")});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->first, 1001u);
    EXPECT_GT(found.begin()->second, 0);  // from its processes' start

    const QString id = UnrecordedLogOns::idOf(1001);
    EXPECT_EQ(UnrecordedLogOns::accountOf(id), 1001u);
    for (const char* logind : {"3", "c1", "unrecorded-", "unrecorded-x", "unrecorded-1001 "})
        EXPECT_EQ(UnrecordedLogOns::accountOf(QString::fromLatin1(logind)), std::nullopt) << logind;
}

TEST(UnrecordedLogOns, OnlyTheAccountsUnrecordedProcessesAreSignalled) {
    // Two real processes, each described by the fake /proc as it pleases.
    const auto start = [] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
        return pid;
    };
    const pid_t unrecorded = start(), recorded = start();
    FakeProc proc;
    proc.add(unrecorded, 1001, "1001", "/system.slice/getty@tty2.service");
    proc.add(recorded, 1001, "1001", "/user.slice/user-1001.slice/session-3.scope");
    const UnrecordedLogOns logOns(proc.root.path().toStdString());

    EXPECT_EQ(logOns.signal(1002, SIGTERM, {QStringLiteral("3")}), 0);
    EXPECT_EQ(logOns.signal(1001, SIGTERM, {QStringLiteral("3")}), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(unrecorded, &status, 0), unrecorded);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(::waitpid(recorded, &status, WNOHANG), 0);  // still running
    ::kill(recorded, SIGKILL);
    ::waitpid(recorded, &status, 0);
}

}  // namespace
}  // namespace vespra::test
