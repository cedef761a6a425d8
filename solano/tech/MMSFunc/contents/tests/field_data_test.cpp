// Field data: exports of a root, a subtree and element ranges, element reads
// and writes relative to the held address, defaults, and import back through
// a filter.
#include <gtest/gtest.h>

#include "ExportDataAccessor.h"
#include "FieldCollection.h"
#include "FieldData.h"
#include "filters/AbstractFilter.h"
#include "support.h"

using contents_test::getInt;
using contents_test::put;
using MMSFUNC::FieldData;
using MMSFUNC::MMSAddress;

namespace {

using contents_test::kFailed;

TEST(FieldData, SubtreeExportIsAddressedRelativeToTheHeldAddress)
{
    auto field = contents_test::smallMixing();
    put(*field, "InputChannel/Fader/Level", {3, 0, 0}, OVariant(int32_t(-600)));
    MMSAddress channel(field.get(), nullptr, "InputChannel");
    channel.setIndex(0, 3);
    FieldData data;
    ASSERT_EQ(data.exportAt(field.get(), nullptr, channel, false), 0u);
    ASSERT_TRUE(data.hasData());

    MMSAddress level(field.get(), nullptr, "InputChannel/Fader/Level");
    level.setIndex(0, 3);
    uint32_t r = 1;
    EXPECT_EQ(int32_t(data.getValue(level, &r).getInteger()), -600);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(data.setValue(level, OVariant(int32_t(250))), 0u);
    EXPECT_EQ(int32_t(data.getValue(level, &r).getInteger()), 250);
    // The live field is not touched until the data are imported.
    EXPECT_EQ(getInt(*field, "InputChannel/Fader/Level", {3, 0, 0}), -600);
    EXPECT_EQ(data.importTo(field.get(), nullptr, nullptr, 0, false, true, false), 0u);
    EXPECT_EQ(getInt(*field, "InputChannel/Fader/Level", {3, 0, 0}), 250);
    EXPECT_EQ(getInt(*field, "InputChannel/Fader/Level", {2, 0, 0}), -32768);

    // An element address no deeper than the held one addresses nothing.
    EXPECT_EQ(data.setValue(channel, OVariant(int32_t(1))), kFailed);
}

// Relabelling renames the node of a path in the held data, found below the
// data's top (exported with its path) or as the top itself (a subtree
// exported alone); anything else is refused and leaves the bytes as they were.
TEST(FieldData, RelabellingRenamesOneNodeOrNothing)
{
    auto info = contents_test::loadField(KX40_DESCRIPTORS, "mms_SceneInfo.xml", "SceneInfo");
    FieldData whole, subtree, channels;
    ASSERT_EQ(whole.exportFrom(info.get(), nullptr), 0u);
    ASSERT_EQ(subtree.exportAt(info.get(), nullptr, MMSAddress(info.get(), nullptr, "Focus"), false), 0u);
    MMSAddress perChannel(info.get(), nullptr, "InputChannel/Focus");
    perChannel.setIndexWildcard(0);
    ASSERT_EQ(channels.exportAt(info.get(), nullptr, perChannel, false), 0u);
    const struct {
        FieldData* data;
        const char* name;
        const char* path;
        uint32_t length;
        bool renamed;
        const char* found;  // where the new name is afterwards
    } cases[] = {
        {&whole, "GlobalPaste", "Focus", 5, true, "GlobalPaste"},
        {&subtree, "GlobalPaste", "Focus", 5, true, "/GlobalPaste"},
        {&channels, "GlobalPaste", "InputChannel/Focus", 18, true, "InputChannel/GlobalPaste"},
        {&channels, "GlobalPaste", "InputChannel/Focus", 17, false, nullptr},  // "InputChannel/Focu"
        {&channels, "GlobalPaste", "Mix/Focus", 9, false, nullptr},            // not in the data
        {&whole, "Info", "Focus", 5, false, nullptr},                          // a sibling is called so
        {&subtree, "A name of 24 characters!", "Focus", 5, false, nullptr},
        {&subtree, "Global/Paste", "Focus", 5, false, nullptr},
        {&subtree, "", "Focus", 5, false, nullptr},
    };
    for (const auto& c : cases) {
        FieldData data = *c.data;
        const std::vector<uint8_t> before(data.getData(), data.getData() + data.getSize());
        EXPECT_EQ(data.relabel(c.name, c.path, c.length), c.renamed ? 0u : kFailed) << c.name << " " << c.path;
        const std::vector<uint8_t> after(data.getData(), data.getData() + data.getSize());
        if (!c.renamed) {
            EXPECT_EQ(after, before) << c.name << " " << c.path;
            continue;
        }
        uint32_t size = 0;
        EXPECT_EQ(mms_getExportedArraySize(&size, data.getData(), data.getSize(), nullptr, c.found,
                                           uint32_t(std::strlen(c.found))) & 0x80000000u,
                  0u)
            << c.found;
        EXPECT_NE(mms_getExportedArraySize(&size, data.getData(), data.getSize(), nullptr, c.path, c.length) &
                      0x80000000u,
                  0u)
            << c.path;
    }
}

TEST(FieldData, DefaultsOfAWildcardExportAreTheDescriptorsNotTheLiveValues)
{
    auto field = contents_test::smallMixing();
    for (uint32_t ch = 0; ch < 72; ++ch)
        put(*field, "InputChannel/PEQ/Bank/Type", {ch, 0, 1, 0}, OVariant(uint32_t(3)));
    MMSAddress channels(field.get(), nullptr, "InputChannel");
    channels.setIndexWildcard(0);
    FieldData defaults;
    ASSERT_EQ(defaults.exportDefaultsAt(field.get(), nullptr, channels, false), 0u);
    FieldData current;
    ASSERT_EQ(current.exportAt(field.get(), nullptr, channels, false), 0u);
    MMSAddress type(field.get(), nullptr, "InputChannel/PEQ/Bank/Type");
    type.setIndices(40, 0, 1, 0, 0);
    uint32_t r = 1;
    EXPECT_EQ(defaults.getValue(type, &r).getInteger(), 1u);
    EXPECT_EQ(current.getValue(type, &r).getInteger(), 3u);

    // Defaults of one element are patched into its export.
    MMSAddress one(field.get(), nullptr, "InputChannel/PEQ");
    one.setIndex(0, 40);
    FieldData patched;
    ASSERT_EQ(patched.exportDefaultsAt(field.get(), nullptr, one, false), 0u);
    EXPECT_EQ(patched.getValue(type, &r).getInteger(), 1u);
}

TEST(FieldData, ImportThroughAFilterKeepsFlaggedElements)
{
    auto field = contents_test::smallMixing();
    FieldData whole;
    ASSERT_EQ(whole.exportFrom(field.get(), nullptr), 0u);
    MMSAddress level(field.get(), nullptr, "InputChannel/Fader/Level");
    level.setIndex(0, 1);
    ASSERT_EQ(whole.setValue(level, OVariant(int32_t(100))), 0u);
    level.setIndex(0, 2);
    ASSERT_EQ(whole.setValue(level, OVariant(int32_t(200))), 0u);

    struct Collection : MMSFUNC::FieldCollection {
        MMS::IField* f;
        explicit Collection(MMS::IField* field) : f(field) {}
        MMS::IField* getField(uint32_t n) override { return n == 0 ? f : nullptr; }
        const MMSFUNC::FieldInfo& getFieldInfo(uint32_t n) override { return MMSFUNC::fieldInfoOf(n); }
        uint32_t getFieldCount() override { return MMSFUNC::kFieldCount; }
        uint32_t resetFieldBroker() override { return 0; }
    } collection(field.get());
    MMSFUNC::AbstractFilter filter;
    ASSERT_EQ(filter.create(&collection, 0, false), 0u);
    EXPECT_EQ(filter.create(&collection, 0, false), kFailed);
    EXPECT_FALSE(filter.isActive());
    EXPECT_EQ(filter.setAddress(MMSFUNC::toFilterAddress(level)), 0u);
    EXPECT_TRUE(filter.isActive());

    EXPECT_EQ(whole.importTo(field.get(), nullptr, &filter, 0, false, true, false), 0u);
    EXPECT_EQ(getInt(*field, "InputChannel/Fader/Level", {1, 0, 0}), 100);
    EXPECT_EQ(getInt(*field, "InputChannel/Fader/Level", {2, 0, 0}), -32768);

    EXPECT_EQ(whole.importToAddress(field.get(), nullptr, MMSAddress(), nullptr, 0, false, true, false), kFailed);
    EXPECT_EQ(getInt(*field, "InputChannel/Fader/Level", {2, 0, 0}), -32768);
    EXPECT_EQ(whole.importTo(field.get(), nullptr, nullptr, 0, false, true, false), 0u);
    EXPECT_EQ(getInt(*field, "InputChannel/Fader/Level", {2, 0, 0}), 200);
}

TEST(FieldData, EmptyInputsChangeNothing)
{
    auto field = contents_test::smallMixing();
    FieldData data;
    ASSERT_EQ(data.exportFrom(field.get(), nullptr), 0u);
    const uint32_t size = data.getSize();
    EXPECT_EQ(data.setDataAt(field.get(), nullptr, MMSAddress(), "x", 0), 0u);
    EXPECT_EQ(data.getSize(), size);
    EXPECT_EQ(data.setDataAt(nullptr, nullptr, MMSAddress(), "x", 1), kFailed);
    EXPECT_EQ(data.exportAt(field.get(), nullptr, MMSAddress(), false), kFailed);
    FieldData empty;
    EXPECT_EQ(empty.importTo(field.get(), nullptr, nullptr, 0, false, true, false), kFailed);
    uint32_t r = 0;
    EXPECT_FALSE(empty.getValue(MMSAddress(field.get(), nullptr, "InputChannel/Fader/Level"), &r).isValid());
    EXPECT_EQ(r, kFailed);
}

} // namespace
