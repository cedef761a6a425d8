// The host's memory callback: slots staged and written in one import,
// refused before anything is written when they do not fit, runs of values,
// change flags, and the option conversions.
#include <gtest/gtest.h>

#include "callbacks/HostCallbacks.h"

using namespace KestrelHost;

namespace {
constexpr int32_t cc(uint32_t v) { return int32_t(v); }
}

TEST(RackMemoryCallback, WritesAWholeSlotInOneImportAndClearsTheSlotsItCovers)
{
    MemoryRack memory(2);
    RackMemoryCallback cb(&memory, 2);
    ASSERT_TRUE(cb.isOpen());
    memory.writeName(1, 3, "Echo"); // covered by the new plug-in: cleared
    uint32_t left[19], right[19];
    for (uint32_t i = 0; i < 19; ++i) {
        left[i] = 300 + i;
        right[i] = 400 + i;
    }
    const uint32_t before = memory.imports();
    ASSERT_EQ(cb.writeSlot(1, 2, 2, 2, 7, "Sextant2610 Dual", left, sizeof left, right, sizeof right, 1, 0), 0);
    EXPECT_EQ(memory.imports() - before, 2u);
    EXPECT_EQ(memory.name(1, 2), "Sextant2610 Dual");
    EXPECT_EQ(memory.slotSize(1, 2), 2u);
    EXPECT_EQ(memory.libraryName(1, 2, 1), "Sextant2610");
    EXPECT_EQ(memory.value(1, 2, 1, 18), 418u);
    EXPECT_EQ(memory.bypass(1, 2, 0), 1u);
    EXPECT_EQ(memory.name(1, 3), "");
    EXPECT_EQ(memory.lastOptions().option, 7u);
    EXPECT_EQ(memory.lastOptions().notify, 0x40000000u);

    // Three slots from slot 14 would reach past the rack: nothing is written.
    EXPECT_EQ(cc(0x80000002), cb.writeSlot(0, 14, 3, 1, 0, "Echo", left, 12, nullptr, 0, 0, 0));
    EXPECT_EQ(memory.imports() - before, 2u);
    EXPECT_EQ(memory.name(0, 14), "");

    // An empty name carries no sizes.
    ASSERT_EQ(cb.writeSlot(1, 2, 2, 2, 0, "", nullptr, 0, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(memory.slotSize(1, 2), 0u);

    EXPECT_EQ(cc(0x80000004), cb.writeSlot(0, 0, 1, 1, 0, "A Name Of 17 Char", nullptr, 0, nullptr, 0, 0, 0));
    EXPECT_EQ(cc(0x80000005), cb.writeSlot(0, 0, 1, 1, 0, "Echo", nullptr, 0, nullptr, 0, 2, 0));
}

TEST(RackMemoryCallback, KeepsLibraryNamesWhenAskedAndNamesLibrariesAfterThePlugin)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Lum-3C Dual", "Lum-3C"}, {"Sextant2610 St", "Sextant2610"}, {"Echo", "Echo"},
        {"Dual Phaser", "Dual Phaser"}, {"X St Dual", "X"}};
    for (const auto& [plugin, library] : cases)
        EXPECT_EQ(libraryNameOf(plugin), library) << plugin;

    MemoryRack memory(1);
    RackMemoryCallback cb(&memory, 1);
    ASSERT_EQ(cb.writeSlot(0, 0, 1, 1, 0, "Dual Phaser", nullptr, 0, nullptr, 0, 0, 0), 0);
    ASSERT_EQ(cb.setSlotLibraryName(0, 0, 0, 0, 0, "My Phase", 8, 0), 0);
    ASSERT_EQ(cb.writeSlotKeepingNames(0, 0, 1, 1, "Dual Phaser", nullptr, 0, nullptr, 0, 1, 0), 0);
    EXPECT_EQ(memory.libraryName(0, 0, 0), "My Phase");
    EXPECT_EQ(memory.bypass(0, 0, 0), 1u);
    char name[17] = {};
    ASSERT_EQ(cb.getSlotLibraryName(0, 0, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "My Phase");
    EXPECT_LT(cb.getSlotLibraryName(0, 0, 0, name, 8), 0); // no room for the terminator
}

TEST(RackMemoryCallback, ParameterWritesSingleAndInRuns)
{
    MemoryRack memory(2);
    std::vector<std::string> published;
    RackMemoryCallback cb(&memory, 2, [&](const std::string& text) {
        published.push_back(text);
        return 0;
    });
    const uint32_t values[2] = {11, 12};
    const uint32_t writes = memory.hostWrites(), imports = memory.imports();
    ASSERT_EQ(cb.setSlotParameters(1, 2, 1, 7, 0, 0, values, 4, 0), 0);
    EXPECT_EQ(memory.hostWrites() - writes, 1u);
    EXPECT_EQ(published, std::vector<std::string>{"/CoralRack/CoralRack2:1/PlugIn:2/LR:1/Parameter:7/Value:0"});
    EXPECT_EQ(cc(0x80000008), cb.setSlotParameters(1, 2, 1, 7, 0, 0, values, 6, 0));
    ASSERT_EQ(cb.setSlotParameters(1, 2, 0, 62, 0, 0, values, 8, 0x21), 0);
    EXPECT_EQ(memory.imports() - imports, 1u);
    EXPECT_EQ(memory.lastOptions().notify, 0x40000001u);
    uint32_t back[2] = {};
    ASSERT_EQ(cb.getSlotParameters(1, 2, 0, 62, back, 8), 0);
    EXPECT_EQ(back[1], 12u);
    // A run past parameter 63 is refused.
    EXPECT_LT(cb.setSlotParameters(1, 2, 0, 63, 0, 0, values, 8, 0), 0);
    EXPECT_EQ(cc(0x80000002), cb.setSlotParameter(1, 2, 0, 64, 0, 0, 1, 0));
}

TEST(RackMemoryCallback, ChangeFlagsAndChecksRefuseWhatIsOutOfRange)
{
    MemoryRack memory(2);
    RackMemoryCallback cb(&memory, 2);
    memory.writeValue(1, 5, 1, 3, 77);
    int32_t changed = 0;
    uint32_t value = 0;
    ASSERT_EQ(cb.takeChangedParameter(1, 5, 1, 3, true, &changed, &value), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(value, 77u);
    ASSERT_EQ(cb.takeChangedParameter(1, 5, 1, 3, true, &changed, &value), 0);
    EXPECT_EQ(changed, 0);
    // Every slot operation checks rack and slot.
    EXPECT_EQ(cc(0x80000002), cb.takeChangedParameter(2, 0, 0, 0, true, &changed, &value));
    EXPECT_EQ(cc(0x80000002), cb.takeSlotChanged(0, 16, true, &changed));
    char text[17];
    EXPECT_EQ(cc(0x80000002), cb.takeChangedName(-1, 0, true, &changed, text, sizeof text));

    uint32_t size = 0;
    EXPECT_LT(cb.getSlotNameSize(0, 0, &size), 0); // an empty slot has no name
    memory.writeName(0, 0, "Echo");
    ASSERT_EQ(cb.takeChangedName(0, 0, true, &changed, text, sizeof text), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_STREQ(text, "Echo");
    ASSERT_EQ(cb.getSlotNameSize(0, 0, &size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(cc(0x80000003), cb.checkFlags(0, 0, 1, 0));
    EXPECT_EQ(cb.checkFlags(0, 0, 1, 2), 0);
    EXPECT_EQ(cc(0x80000003), cb.setSlotBypass(0, 0, 0, 0, 0, 2, 0));

    RackMemoryCallback closed(nullptr, 2);
    EXPECT_EQ(cc(0x80000001), closed.clearSlot(0, 0, 0));
}

TEST(RackMemoryCallback, HostFlagBytesBecomeWriteOptions)
{
    struct Case {
        uint8_t flags;
        uint32_t second, notify, copy;
    };
    const Case cases[] = {{0x00, 0, 0, 0}, {0x03, 96, 3, 3}, {0x27, 96, 0x40000007u, 3}, {0x13, 96, 3, 0x13},
                          {0xFF, 96, 0x40000007u, 0x13}};
    for (const Case& k : cases) {
        EXPECT_EQ(toSecondOption(k.flags), k.second) << int(k.flags);
        EXPECT_EQ(toNotifyOption(k.flags), k.notify) << int(k.flags);
        EXPECT_EQ(toCopyOption(k.flags), k.copy) << int(k.flags);
    }
}

TEST(ConsoleCallback, PassesReportsOnAndWrapsFailures)
{
    struct Target : EditorGuiTarget {
        int32_t viewMessage(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return -16; }
        int32_t parameterChanged(int32_t rack, int32_t, int32_t, uint32_t number, uint32_t) override
        {
            last = rack * 100 + int32_t(number);
            return 0;
        }
        int32_t parametersChanged(int32_t, int32_t, int32_t, uint32_t, const uint32_t*, uint32_t, uint32_t) override
        {
            return 0;
        }
        int32_t last = 0;
    } target;
    ConsoleCallback cb(&target);
    EXPECT_EQ(cb.notifyParameterChanged(3, 0, 0, 7, 1), 0);
    EXPECT_EQ(target.last, 307);
    EXPECT_EQ(uint32_t(cb.notifyViewMessage(0, 0, 0, 0, 0, 0)) & 0xF, 2u);
    ConsoleCallback none(nullptr);
    EXPECT_EQ(none.notifyViewMessage(0, 0, 0, 0, 0, 0), 0);
}
