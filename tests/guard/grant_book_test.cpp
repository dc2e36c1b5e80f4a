// SPDX-License-Identifier: GPL-3.0-or-later
// An elevated administrator's yes belongs to the one connection that asked
// for its token, once, and soon: a table of who presents which token when.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grant_book.h"

namespace vespra {
namespace {

using namespace std::chrono_literals;
using Clock = GrantBook::Clock;

TEST(GrantBookTest, AYesIsTheAskingConnectionsOnceAndSoon) {
    const Clock::time_point start{};
    struct Case {
        const char* what;
        std::chrono::seconds redeemedAfter;
        bool sameToken;   // the token issued, or another of the right length
        int redemptions;  // how many times it is presented
        const char* takenBy;
        bool vouched;
    };
    for (const Case& c : {
             Case{"the right token, soon, at its own connection", 5s, true, 1, "window", true},
             Case{"taken by another connection of the same session", 5s, true, 1, "child", false},
             Case{"a token never issued", 5s, false, 1, "window", false},
             Case{"presented twice: the second finds none", 5s, true, 2, "window", true},
             Case{"too late", GrantBook::TokenLife + 1s, true, 1, "window", false},
         }) {
        int made = 0;
        GrantBook book([&made] { return std::string(GrantBook::TokenLength - 1, 'a') + char('0' + made++); });
        const std::string token = book.issue("window", start);
        const std::string presented = c.sameToken ? token : std::string(GrantBook::TokenLength, 'f');
        std::vector<bool> redeemed;
        for (int i = 0; i < c.redemptions; ++i)
            redeemed.push_back(book.redeem(presented, start + c.redeemedAfter).has_value());
        if (c.redemptions == 2) {
            EXPECT_FALSE(redeemed[1]) << c.what;
        }
        EXPECT_EQ(book.take(c.takenBy), c.vouched) << c.what;
        // Taken once: asking again finds nothing.
        EXPECT_FALSE(book.take(c.takenBy)) << c.what;
    }
}

TEST(GrantBookTest, ANewTokenOrAConnectionGoneEndsTheOldOne) {
    const Clock::time_point start{};
    int made = 0;
    GrantBook book([&made] { return std::string(GrantBook::TokenLength - 1, 'b') + char('0' + made++); });
    const std::string first = book.issue("window", start);
    const std::string second = book.issue("window", start + 1s);
    EXPECT_FALSE(book.redeem(first, start + 2s)) << "replaced by the second";
    book.forget("window");
    EXPECT_FALSE(book.redeem(second, start + 2s)) << "its connection is gone";
    // Redeemed, then the connection goes before asking: the yes goes with it.
    const std::string third = book.issue("window", start + 3s);
    EXPECT_TRUE(book.redeem(third, start + 4s));
    book.forget("window");
    EXPECT_FALSE(book.take("window"));
    // A token of the wrong length is not looked up at all.
    EXPECT_FALSE(book.redeem("", start));
}

TEST(GrantBookTest, TheSystemsTokensAreLongAndDiffer) {
    const std::string one = randomToken(), two = randomToken();
    EXPECT_EQ(one.size(), GrantBook::TokenLength);
    EXPECT_EQ(one.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(one, two);
}

}  // namespace
}  // namespace vespra
