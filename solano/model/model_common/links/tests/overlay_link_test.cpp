// The overlay link on a KX40 console: while the overlay is on, a base level
// plus its overlay offset stays within the level's range; excluded channels
// keep their level; an offset written while the overlay is off is refused
// and counted.
#include <gtest/gtest.h>

#include "Field.h"
#include "Kx40Console.h"
#include "console_test.h"
#include "MmsResult.h"

using namespace linktest;

namespace {

class OverlayLink : public ConsoleTest {
protected:
    int32_t highest(const std::string& field, const char* path)
    {
        uint32_t ids[8] = {}, levels = 0;
        EXPECT_TRUE(console.ids(field, path, ids, &levels));
        OVariant v;
        console.field(field)->getPrmMaxById(&v, console.rootOf(field), ids, levels);
        return int32_t(v.getInteger());
    }
};

} // namespace

TEST_F(OverlayLink, TurningTheOverlayOnKeepsLevelPlusOffsetInRange)
{
    const char* level = "InputChannel/Fader/Level";
    const int32_t top = highest("Mixing", level);
    ASSERT_GT(top, 0);
    const struct {
        uint32_t channel;
        int32_t level, offset;
        bool excluded;
        int32_t after;
    } cases[] = {
        {2, top - 100, 500, false, top - 500},  // pushed above the top: lowered
        {3, top - 100, 500, true, top - 100},   // excluded: kept
        {4, -2000, 300, false, -2000},          // in range: kept
        {5, -32768, 900, false, -32768},        // minus infinity stays
    };
    for (const auto& c : cases) {
        set("Mixing", level, {c.channel}, c.level);
        set("Overlay", level, {c.channel}, c.offset);
        set("Overlay", "InputChannel/Fader/Exclude", {c.channel}, c.excluded ? 1 : 0);
    }
    console.write("", "Overlay", "Overlay/On", {0}, 1);
    for (const auto& c : cases)
        EXPECT_EQ(get("Mixing", level, {c.channel}), c.after) << c.channel;
}

TEST_F(OverlayLink, AnOffsetWrittenWhileTheOverlayIsOffIsRefusedAndCounted)
{
    const char* offset = "InputChannel/Fader/Level";
    set("Overlay", offset, {7}, 250);
    const int32_t before = get("SELF/Console", "Overlay/EditProhibitedCounter", {0});
    console.write("", "Overlay", offset, {7}, -400);
    EXPECT_EQ(get("Overlay", offset, {7}), 250);
    EXPECT_EQ(get("SELF/Console", "Overlay/EditProhibitedCounter", {0}), before + 1);
}
