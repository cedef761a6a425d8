// The player library edit marker over its watch tables, and the walk over
// changed elements.
#include <gtest/gtest.h>

#include <map>

#include "MemoryAddress.h"
#include "FieldCollection.h"
#include "PlayerLibraryEditMarker.h"
#include "field_support.h"

using namespace devctrl_test;

// --- the player library edit marker ------------------------------------------------------

namespace {

// Field 4 of the collection is "Setup".
struct OneFieldCollection : MMSFUNC::FieldCollection {
    MMS::IField* getField(uint32_t n) override { return n == 4 ? setup : nullptr; }
    const MMSFUNC::FieldInfo& getFieldInfo(uint32_t) override
    {
        static const MMSFUNC::FieldInfo info{4, "Setup", nullptr, 0, 0};
        return info;
    }
    uint32_t getFieldCount() override { return 5; }
    uint32_t resetFieldBroker() override { return 0; }
    MMS::IField* setup = nullptr;
};

std::unique_ptr<MMS::Field> playerSetup()
{
    return makeField("Setup", R"(<collection name="InputChannel" arraysize="8">
      <parameter name="MuteSafe" type="uint8_t"><default>0</default></parameter>
      <parameter name="SoloSafe" type="uint8_t"><default>0</default></parameter>
      <collection name="RecallSafe"><parameter name="On" type="uint8_t"><default>0</default></parameter></collection>
      <collection name="TheatreMode"><parameter name="PlayerLibraryName" type="string"><maximum>16</maximum><default></default></parameter></collection>
      <collection name="Dynamics"><collection name="KeyIn">
        <parameter name="StereoLink" type="uint8_t"><default>0</default></parameter>
        <parameter name="SurroundLink" type="uint8_t"><default>0</default></parameter>
      </collection></collection>
      <parameter name="Gain" type="int16_t"><default>0</default></parameter>
    </collection>
    <collection name="Preset"><collection name="Player"><collection name="EditFlag">
      <parameter name="InputChannel" type="uint8_t" arraysize="8"><default>0</default></parameter>
    </collection></collection></collection>)");
}

constexpr int32_t kDevctrl = 6;

std::vector<int32_t> editFlags(MMS::IField* setup)
{
    std::vector<int32_t> flags;
    for (uint32_t ch = 0; ch < 8; ++ch)
        flags.push_back(getInt(setup, "Preset/Player/EditFlag/InputChannel", {0, 0, 0, ch}));
    return flags;
}

} // namespace

TEST(PlayerLibraryEditMarker, WatchedChangesRaiseTheChannelsFlagUntilItsEntryIsRecalled)
{
    auto setup = playerSetup();
    ASSERT_TRUE(setup);
    OneFieldCollection fields;
    fields.setup = setup.get();
    DeviceControl::PlayerLibraryEditMarker marker;
    ASSERT_EQ(marker.initialize(&fields, kDevctrl), 0u);
    ASSERT_EQ(marker.initialize(&fields, kDevctrl), 0u);  // a second set-up binds again and registers nothing twice

    ASSERT_EQ(setValue(setup.get(), "InputChannel/SoloSafe", {5, 0}, OVariant(1)), 0u);
    ASSERT_EQ(setValue(setup.get(), "InputChannel/Gain", {3, 0}, OVariant(-600)), 0u);  // not a player setting
    ASSERT_EQ(setValue(setup.get(), "InputChannel/Dynamics/KeyIn/StereoLink", {7, 0, 0, 0}, OVariant(1)), 0u);
    ASSERT_EQ(setValue(setup.get(), "InputChannel/TheatreMode/PlayerLibraryName", {0, 0, 0}, text("Romeo")), 0u);
    ASSERT_EQ(setValue(setup.get(), "InputChannel/RecallSafe/On", {1, 0, 0}, OVariant(1)), 0u);
    EXPECT_EQ(marker.notify(), 0u);
    EXPECT_EQ(editFlags(setup.get()), (std::vector<int32_t>{1, 1, 0, 0, 0, 1, 0, 1}));

    EXPECT_EQ(marker.clearEditFlag(5), 0u);
    EXPECT_EQ(marker.notify(), 0u);  // the channel's marks went with the flag
    EXPECT_EQ(editFlags(setup.get()), (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 0, 1}));

    // After a load every mark goes; flags already raised stay as loaded.
    EXPECT_EQ(marker.clearAllChangeMarks(), 0u);
    ASSERT_EQ(setValue(setup.get(), "Preset/Player/EditFlag/InputChannel", {0, 0, 0, 0}, OVariant(0)), 0u);
    EXPECT_EQ(marker.notify(), 0u);
    EXPECT_EQ(editFlags(setup.get())[0], 0);
    ASSERT_EQ(setValue(setup.get(), "InputChannel/MuteSafe", {2, 0}, OVariant(1)), 0u);
    EXPECT_EQ(marker.notify(), 0u);
    EXPECT_EQ(editFlags(setup.get()), (std::vector<int32_t>{0, 1, 1, 0, 0, 0, 0, 1}));
}

// The changed elements of a two-level parameter come in index order, none
// skipped: an element of a later channel at a lower inner index included.
TEST(MemoryAddress, WalksChangedElementsInIndexOrder)
{
    auto setup = makeField("Setup", R"(<collection name="InputChannel" arraysize="8">
      <parameter name="Gain" type="int16_t" arraysize="4"><default>0</default></parameter></collection>)");
    ASSERT_TRUE(setup);
    ASSERT_EQ(setup->registerEventFlags(0, kDevctrl, 1, false), 0u);
    const std::vector<std::vector<uint32_t>> changed = {{2, 1}, {4, 0}, {4, 2}, {6, 3}};
    for (const auto& at : changed)
        ASSERT_EQ(setValue(setup.get(), "InputChannel/Gain", at, OVariant(5)), 0u);
    DeviceControl::MemoryAddress address;
    ASSERT_EQ(address.bind(setup.get(), nullptr, "InputChannel/Gain"), 0u);
    std::vector<std::vector<uint32_t>> seen;
    address.forEachChanged(kDevctrl, [&](const OVariant&, const uint32_t* at, uint32_t levels) {
        seen.emplace_back(at, at + levels);
        return true;
    });
    EXPECT_EQ(seen, changed);
    EXPECT_NE(address.bind(setup.get(), nullptr, "InputChannel/Nothing"), 0u);
    EXPECT_FALSE(address.isBound());
}
