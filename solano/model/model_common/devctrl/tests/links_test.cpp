// The cue links between the console's memories, the comparators of the
// link maps, and the player library edit marker over its watch tables.
#include <gtest/gtest.h>

#include <map>

#include "CueLinks.h"
#include "FieldCollection.h"
#include "PlayerLibraryEditMarker.h"
#include "field_support.h"

using namespace devctrl_test;

namespace {

ParameterLink::ChangedAddress changedAt(MMS::IField* field, const char* path, const std::vector<uint32_t>& indices,
                                        std::vector<uint32_t>* ids)
{
    ids->assign(8, 0);
    uint32_t levels = 0;
    field->getNodeIds(ids->data(), &levels, 8, nullptr, path, uint32_t(std::strlen(path)));
    ids->resize(levels);
    ParameterLink::ChangedAddress a;
    a.ids = ids->data();
    a.indices = indices.data();
    a.levels = levels;
    return a;
}

struct RecordingCueStack : ParameterLink::CueStack {
    uint32_t setSendsOnFader(uint32_t course, bool on) override
    {
        told.push_back("course " + std::to_string(course) + (on ? " on" : " off"));
        return 0;
    }
    uint32_t changeSelectedSend(const OVariant& oldStrip, const OVariant& newStrip, uint32_t course) override
    {
        told.push_back("course " + std::to_string(course) + " strip " + std::to_string(oldStrip.getInteger()) + " to "
                       + std::to_string(newStrip.getInteger()));
        return 0;
    }
    std::vector<std::string> told;
};

struct Broker : MMSFUNC::IFieldBroker {
    MMS::IField* getField(const char* name) override
    {
        auto it = fields.find(name);
        return it == fields.end() ? nullptr : it->second;
    }
    std::map<std::string, MMS::IField*> fields;
};

const char* kCourses = R"(<collection name="Course" arraysize="4">
    <collection name="SendsOnFader"><parameter name="On" type="uint8_t"><maximum>1</maximum><default>0</default></parameter></collection>
    <collection name="SelectedSend"><parameter name="StripID" type="uint16_t"><maximum>999</maximum><default>0</default></parameter></collection>
  </collection>)";

} // namespace

TEST(CueLinks, SendsOnFaderCopiesTheSelectedStripAndTellsTheCueStack)
{
    auto console = makeField("Console", kCourses);
    auto setup = makeField("ConsoleSetup", kCourses);
    ASSERT_TRUE(console && setup);
    Broker broker;
    broker.fields["ConsoleSetup"] = setup.get();
    RecordingCueStack cue;
    ParameterLink::CueSOFConsole node(&broker, &cue);
    EXPECT_EQ(node.initialize(), 0x80000000u);  // no root yet
    node.setRoot(console.get());
    ASSERT_EQ(node.initialize(), 0u);
    ASSERT_EQ(setValue(setup.get(), "Course/SelectedSend/StripID", {3, 0, 0}, OVariant(42)), 0u);

    std::vector<uint32_t> ids;
    const std::vector<uint32_t> course3 = {3, 0, 0};
    const auto on = changedAt(console.get(), "Course/SendsOnFader/On", course3, &ids);
    // A change not meant for nodes changes nothing.
    EXPECT_EQ(node.onChange(OVariant(1), OVariant(0), 1, on, 0), 0x80000000u);
    EXPECT_TRUE(cue.told.empty());
    EXPECT_EQ(getInt(console.get(), "Course/SelectedSend/StripID", {3, 0, 0}), 0);

    EXPECT_EQ(node.onChange(OVariant(1), OVariant(0), 0, on, 0), 0u);
    EXPECT_EQ(getInt(console.get(), "Course/SelectedSend/StripID", {3, 0, 0}), 42);
    ASSERT_EQ(setValue(setup.get(), "Course/SelectedSend/StripID", {3, 0, 0}, OVariant(43)), 0u);
    EXPECT_EQ(node.onChange(OVariant(0), OVariant(1), 0, on, 0), 0u);
    EXPECT_EQ(getInt(console.get(), "Course/SelectedSend/StripID", {3, 0, 0}), 43);
    EXPECT_EQ(cue.told, (std::vector<std::string>{"course 3 on", "course 3 off"}));

    // The strip id itself is watched but not acted on.
    std::vector<uint32_t> stripIds;
    const auto strip = changedAt(console.get(), "Course/SelectedSend/StripID", course3, &stripIds);
    EXPECT_EQ(node.onChange(OVariant(5), OVariant(0), 0, strip, 0), 0u);
    EXPECT_EQ(cue.told.size(), 2u);
}

TEST(CueLinks, SelectedSendReachesTheCueStackOnlyWithSendsOnFaderOn)
{
    auto console = makeField("Console", kCourses);
    auto setup = makeField("ConsoleSetup", kCourses);
    ASSERT_TRUE(console && setup);
    RecordingCueStack cue;
    ParameterLink::CueSOF node(&cue, console.get());
    node.setRoot(setup.get());
    ASSERT_EQ(node.initialize(), 0u);
    std::vector<uint32_t> ids;
    const std::vector<uint32_t> course2 = {2, 0, 0};
    const auto strip = changedAt(setup.get(), "Course/SelectedSend/StripID", course2, &ids);
    EXPECT_EQ(node.onChange(OVariant(9), OVariant(4), 0, strip, 0), 0u);
    EXPECT_TRUE(cue.told.empty());
    ASSERT_EQ(setValue(console.get(), "Course/SendsOnFader/On", {2, 0, 0}, OVariant(1)), 0u);
    EXPECT_EQ(node.onChange(OVariant(9), OVariant(4), 0, strip, 0), 0u);
    EXPECT_EQ(cue.told, (std::vector<std::string>{"course 2 strip 4 to 9"}));
}

TEST(CueLinks, CueModeTellsItsObserversOfModeAndTargetOnly)
{
    auto setup = makeField("Setup", R"(<collection name="Cue"><parameter name="Mode" type="uint8_t"><default>0</default></parameter><parameter name="Level" type="int16_t"><default>0</default></parameter></collection>
        <collection name="Preference"><parameter name="CueTargetMode" type="uint8_t"><default>0</default></parameter></collection>)");
    ASSERT_TRUE(setup);
    struct Observer : ParameterLink::MMSPluginNodeObserver {
        int32_t nodeChanged(const OVariant& value, const char* path, uint32_t, const ParameterLink::ChangedAddress&) override
        {
            seen.push_back(std::string(path) + "=" + std::to_string(value.getInteger()));
            return 1;
        }
        std::vector<std::string> seen;
    } observer;
    ParameterLink::CueMode node;
    node.setRoot(setup.get());
    ASSERT_EQ(node.initialize(), 0u);
    node.addObserver(&observer);
    const std::vector<uint32_t> zeros = {0, 0};
    std::vector<uint32_t> ids;
    EXPECT_EQ(node.onChange(OVariant(1), OVariant(0), 0, changedAt(setup.get(), "Cue", zeros, &ids), 0), 0u);
    EXPECT_EQ(node.onChange(OVariant(1), OVariant(0), 0, changedAt(setup.get(), "Cue/Level", zeros, &ids), 0), 0u);
    EXPECT_TRUE(observer.seen.empty());
    EXPECT_EQ(node.onChange(OVariant(2), OVariant(0), 0, changedAt(setup.get(), "Cue/Mode", zeros, &ids), 0), 1u);
    EXPECT_EQ(node.onChange(OVariant(1), OVariant(0), 0,
                            changedAt(setup.get(), "Preference/CueTargetMode", zeros, &ids), 0),
              1u);
    EXPECT_EQ(observer.seen, (std::vector<std::string>{"Cue/Mode=2", "Preference/CueTargetMode=1"}));
}

TEST(CueLinks, IndexArraysOrderShorterFirstThenByElement)
{
    const uint32_t a12[] = {1, 2}, a120[] = {1, 2, 0}, a13[] = {1, 3};
    const struct {
        const uint32_t* a;
        uint32_t an;
        const uint32_t* b;
        uint32_t bn;
        bool less;
    } cases[] = {{a12, 2, a120, 3, true}, {a120, 3, a12, 2, false}, {a13, 2, a12, 2, false},
                 {a12, 2, a13, 2, true},  {a12, 2, a12, 2, false},  {nullptr, 0, a12, 2, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ParameterLink::compareIndexArrays(c.a, c.an, c.b, c.bn), c.less);
    uint8_t k1[20] = {}, k2[20] = {};
    EXPECT_TRUE(ParameterLink::compare20Bytes(k1, k2));
    k2[19] = 1;
    EXPECT_FALSE(ParameterLink::compare20Bytes(k1, k2));
}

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
