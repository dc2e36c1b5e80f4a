// SPDX-License-Identifier: GPL-3.0-or-later
#include "warning_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vespra {
namespace {

// Each case: the displays shown one after another, and the steps told on the way.
struct StepsCase {
    // Also becomes the last part of the generated test's name, so it must be unique in the suite
    // and hold no spaces or punctuation.
    const char* name;
    std::vector<const char*> displays;
    // In seconds and in the order told, so "10:00" is 600; empty when the displays tell nothing.
    std::vector<int> told;
};

// GoogleTest finds this through the argument's namespace and prints the name in failures instead
// of the object's bytes.
void PrintTo(const StepsCase& c, std::ostream* out) { *out << c.name; }

class WarningStepsTest : public testing::TestWithParam<StepsCase> {};

TEST_P(WarningStepsTest, TellsEachStepOnce) {
    // One object sees the whole sequence, since what is told depends on earlier displays: "05:00"
    // seen first tells nothing, but after "05:01" it tells 300.
    WarningSteps steps;
    std::vector<int> told;
    for (const char* display : GetParam().displays)
        if (const auto step = steps.reached(display)) told.push_back(*step);
    EXPECT_EQ(told, GetParam().told);
}

// In the last case "10:75" is 675 seconds and "09:61" is 601, both still above 600; "09:60" is 600
// and tells the step, so "10:00", the same 600, adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Displays, WarningStepsTest,
    testing::Values(StepsCase{"CountingDownThroughEveryStep",
                              {"10:01", "10:00", "09:59", "05:01", "05:00", "01:01", "01:00", "00:59"},
                              {600, 300, 60}},
                    StepsCase{"FirstSeenBelowAStepTellsNothingOfIt", {"04:30", "04:29", "01:00"}, {60}},
                    StepsCase{"FirstSeenExactlyAtAStepTellsNothingOfIt", {"05:00", "04:59"}, {}},
                    StepsCase{"AJumpPastTwoStepsTellsTheLower", {"10:01", "04:58", "04:57"}, {300}},
                    StepsCase{"ASmallRiseAndFallAgainTellsNoStepTwice",
                              {"05:01", "05:00", "05:02", "05:01", "05:00", "04:59"},
                              {300}},
                    StepsCase{"TimeGivenBackMakesTheStepsDueAgain",
                              {"05:01", "05:00", "45:00", "10:01", "10:00", "05:00"},
                              {300, 600, 300}},
                    StepsCase{"APausedDisplayRepeatedTellsOnce", {"01:01", "01:00", "01:00", "01:00"}, {60}},
                    StepsCase{"ATextThatIsNoTimeIsPassedOver", {"10:01", "", "__:__", "10:00"}, {600}},
                    StepsCase{"SecondsAboveFiftyNineCountAsSeconds", {"10:75", "09:61", "09:60", "10:00"}, {600}}),
    [](const testing::TestParamInfo<StepsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vespra
