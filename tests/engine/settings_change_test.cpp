// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_change.h"

#include <gtest/gtest.h>

namespace vespra {
namespace {

// Checks the two rules for a change of settings, each through a table. checkSettingsChange takes
// the allowance and both password fields as typed and names the first rule broken, and
// isPasswordText judges the password's characters and length. Neither needs a store, so the cases
// are plain values.
struct Case {
    const char* allowance;
    const char* newPassword;
    const char* confirmation;
    SettingsRefusal expected;
};

TEST(SettingsChange, RulesBeforeAnythingIsWritten) {
    // The minutes alone decide the lower limit of 20: 19:99 is refused although it adds up to 1239
    // seconds, more than the 1200 of 20:00. A blank before the first digit is accepted, so " 9:00"
    // is complete but too small, while a blank in any other digit's place makes the time
    // incomplete. Two empty password fields pass.
    const Case cases[] = {
        {"20:00", "", "", SettingsRefusal::None},
        {"19:59", "", "", SettingsRefusal::AllowanceTooSmall},
        {"20:75", "", "", SettingsRefusal::None},
        {"19:99", "", "", SettingsRefusal::AllowanceTooSmall},
        {"99:99", "", "", SettingsRefusal::None},
        {" 9:00", "", "", SettingsRefusal::AllowanceTooSmall},
        {"2 :00", "", "", SettingsRefusal::AllowanceIncomplete},
        {"20: 0", "", "", SettingsRefusal::AllowanceIncomplete},
        {"  :  ", "", "", SettingsRefusal::AllowanceIncomplete},
        {":", "", "", SettingsRefusal::AllowanceIncomplete},
        {"", "", "", SettingsRefusal::AllowanceIncomplete},
        {"30:00", "123", "123", SettingsRefusal::None},
        {"30:00", "123", "124", SettingsRefusal::PasswordsDiffer},
        {"30:00", "123", "", SettingsRefusal::PasswordsDiffer},
        {"30:00", "", "123", SettingsRefusal::PasswordsDiffer},
        // The allowance rule is checked first.
        {"19:00", "123", "124", SettingsRefusal::AllowanceTooSmall},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkSettingsChange(c.allowance, c.newPassword, c.confirmation), c.expected)
            << "'" << c.allowance << "' '" << c.newPassword << "' '" << c.confirmation << "'";
}

TEST(SettingsChange, PasswordTextIsDigitsOnlyAndBounded) {
    // Sits exactly on the limit, so that one more digit has to be refused.
    const std::string longest(LongestPassword, '7');
    const struct {
        // A std::string, not a char pointer, so the last case can carry a null character inside
        // its four. Its literal is in two pieces because \0 followed by 4 would be read as one
        // octal escape.
        std::string text;
        bool accepted;
    } cases[] = {
        {"", true},
        {"480759", true},
        {longest, true},
        {longest + "7", false},
        {"12a4", false},
        {"12 4", false},
        {"-1", false},
        {"１２", false},  // full-width digits are not the dialog's digits
        {std::string("12\0"
                     "4",
                     4),
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPasswordText(c.text), c.accepted) << "'" << c.text << "'";
}

}  // namespace
}  // namespace vespra
