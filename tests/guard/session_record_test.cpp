// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "session_record.h"

namespace vespra::test {
namespace {

// A record as systemd 252's logind writes it, with a display of the owner's choosing.
std::string record(const std::string& display) {
    return "# This is private data. Do not parse.\nUID=1001\nUSER=child\nACTIVE=1\nIS_DISPLAY=0\nSTATE=active\n"
           "REMOTE=0\nTYPE=tty\nORIGINAL_TYPE=tty\nCLASS=user\nSCOPE=session-3.scope\nFIFO=/run/systemd/sessions/"
           "3.ref\n"
           "DISPLAY=" +
           display + "\nSERVICE=login\nLEADER=321\nREALTIME=1799000000123456\nMONOTONIC=123\n";
}

TEST(SessionRecord, LogindsOwnLinesAreReadAndAnOwnersLinesBelowThemAreNot) {
    const struct {
        const char* what;
        std::string text;
        bool counted;
        std::uint32_t account;
        bool tampered;
        qint64 sinceMs;
    } cases[] = {
        {"logind's record", record(":0"), true, 1001, false, 1799000000123},
        {"an owner's display that says it is remote", record(":0\nREMOTE=1"), true, 1001, true, 0},
        {"one that says it is root's", record(":0\nUID=0"), true, 1001, true, 0},
        {"one that says it is a sibling's", record(":0\nUID=1002"), true, 1001, true, 0},
        {"one that says it is a background job", record(":0\nCLASS=background"), true, 1001, true, 0},
        {"one that says it was made with a type never counted",
         record(":0\nTYPE=unspecified\nORIGINAL_TYPE=unspecified"), true, 1001, true, 0},
        {"one that says it was made later", record(":0\nREALTIME=1899000000000000"), true, 1001, true, 0},
    };
    for (const auto& c : cases) {
        const auto read = parseSessionRecord(c.text);
        ASSERT_TRUE(read) << c.what;
        const auto counted = countedSession(QStringLiteral("3"), read->facts, nullptr,
                                            {QStringLiteral("x11"), QStringLiteral("tty")}, false);
        EXPECT_EQ(counted.has_value(), c.counted) << c.what;
        if (counted) {
            EXPECT_EQ(counted->account, c.account) << c.what;
        }
        EXPECT_EQ(read->tampered, c.tampered) << c.what;
        EXPECT_EQ(read->facts.sinceMs, c.sinceMs) << c.what;
    }
}

TEST(SessionRecord, WhatLogindDoesNotSayIsReadTheSafeWay) {
    // No account or class: not one of logind's records.
    EXPECT_FALSE(parseSessionRecord("CLASS=user\nTYPE=tty\n"));
    EXPECT_FALSE(parseSessionRecord("UID=10x1\nCLASS=user\n"));
    // A record cut short: its last line is not read.
    EXPECT_FALSE(parseSessionRecord("UID=1001\nCLASS=us"));
    // No word on remoteness is a local session, counted.
    const auto read = parseSessionRecord("UID=1001\nCLASS=user\nTYPE=x11\n");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->facts.remote);
    EXPECT_TRUE(countedSession(QStringLiteral("3"), read->facts, nullptr, {QStringLiteral("x11")}, false));
}

}  // namespace
}  // namespace vespra::test
