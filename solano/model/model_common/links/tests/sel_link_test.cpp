// The SEL link on a KX40 console: a channel selected on one course is
// selected on the courses its bay links join, and shown on those whose
// SEL link preference is on.
#include <gtest/gtest.h>

#include "Kx40Console.h"
#include "MmsResult.h"

using namespace linktest;

TEST(SelLink, ASelectionFollowsTheBayLinksAndShowsWhereSelLinkIsOn)
{
    const char* kStrip = "Course/SelectedChannel/StripID";
    const char* kShown = "Course/SelectedChannel/UI/StripID";
    const struct {
        uint32_t course;
        bool bay0, bay1;
        bool selected[3];
    } cases[] = {
        {0, true, false, {true, true, false}},
        {0, true, true, {true, true, true}},
        {0, false, true, {true, false, false}},
        {2, false, true, {false, true, true}},
        {1, true, false, {true, true, false}},
    };
    int32_t strip = 300;
    for (const auto& c : cases) {
        Kx40Console console;
        auto set = [&](const char* path, Indices at, int32_t v) {
            ASSERT_FALSE(MMS::isFailure(console.set("SELF/ConsoleSetup", path, at, v))) << path;
        };
        set("Preference/BayLink/Bay/On", {0, 0, 0}, c.bay0);
        set("Preference/BayLink/Bay/On", {0, 0, 1}, c.bay1);
        set("Preference/Course/HGSelLink/On", {0, 1, 0}, 1);  // only course 1 shows what it follows
        for (uint32_t k = 0; k < 3; ++k) {
            set(kStrip, {k}, 7);
            set(kShown, {k}, 7);
        }
        ++strip;
        console.write("", "SELF/ConsoleSetup", kStrip, {c.course}, strip);
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(console.get("SELF/ConsoleSetup", kStrip, {k}), c.selected[k] ? strip : 7)
                << "from " << c.course << " on course " << k;
            EXPECT_EQ(console.get("SELF/ConsoleSetup", kShown, {k}), c.selected[k] && k == 1 ? strip : 7)
                << "from " << c.course << " shown on " << k;
        }
    }
}
