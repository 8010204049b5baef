// SPDX-License-Identifier: GPL-3.0-or-later
// KELVO_WATCH_HOURS: the one setting that is not a host, read like the others from the settings
// file and the environment, and checked as a whole number of hours.
#include <gtest/gtest.h>

#include "net/Endpoints.h"

namespace kelvo {
namespace {

TEST(WatchHoursSetting, IsAWholeNumberOfHoursFromTheFileOrTheEnvironment) {
    struct Case {
        const char* fileValue;         // the file's line "KELVO_WATCH_HOURS=<value>"
        const char* environmentValue;  // nullptr: unset
        int hours;                     // what watchHours becomes
        int problemLine;               // -1: no problem; 0: the environment's; 1: the file's
    };
    const Case cases[] = {
        {"12", nullptr, 12, -1},
        {"0", nullptr, 0, -1},  // no rounds
        {"8760", nullptr, 8760, -1},
        {"'24'", nullptr, 24, -1},
        {"", nullptr, Endpoints::kDefaultWatchHours, -1},
        {"8761", nullptr, Endpoints::kDefaultWatchHours, 1},
        {"-1", nullptr, Endpoints::kDefaultWatchHours, 1},
        {"1.5", nullptr, Endpoints::kDefaultWatchHours, 1},
        {"six", nullptr, Endpoints::kDefaultWatchHours, 1},
        {"99999999999", nullptr, Endpoints::kDefaultWatchHours, 1},
        {"12", "3", 3, -1},  // the environment wins
        {"12", "x", 12, 0},  // a bad environment value leaves the file's standing
        {"12", "", Endpoints::kDefaultWatchHours, -1},  // an empty one stands for the default
    };
    for (const Case& c : cases) {
        std::vector<SettingsProblem> problems;
        const Endpoints e = Endpoints::FromSources(
            [&](std::string_view name) -> std::optional<std::string> {
                if (name != Endpoints::kWatchHoursVar || !c.environmentValue) return std::nullopt;
                return c.environmentValue;
            },
            std::string("KELVO_WATCH_HOURS=") + c.fileValue + "\n", &problems);
        EXPECT_EQ(e.watchHours, c.hours)
            << c.fileValue << " / " << (c.environmentValue ? c.environmentValue : "(unset)");
        if (c.problemLine < 0) {
            EXPECT_TRUE(problems.empty()) << c.fileValue << ": " << problems[0].message;
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << c.fileValue;
        EXPECT_EQ(problems[0].line, c.problemLine);
        EXPECT_NE(problems[0].message.find("KELVO_WATCH_HOURS: '"), std::string::npos)
            << problems[0].message;
        EXPECT_NE(problems[0].message.find("is not a whole number of hours"), std::string::npos);
    }
}

}  // namespace
}  // namespace kelvo
