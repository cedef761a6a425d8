// Field collections over a broker, preview twins, the field factory over a
// descriptor, digests and the converter holder.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "FieldCollection.h"
#include "FieldImpl.h"
#include "config/FieldCollectionForNimbus.h"
#include "olib_OVariant.h"

using namespace MMSFUNC;

namespace {

// Hands out a distinct marker pointer per name and remembers the names asked.
class NameBroker : public IFieldBroker {
public:
    MMS::IField* getField(const char* name) override
    {
        asked = name;
        auto& slot = fields[name];
        if (!slot)
            slot = reinterpret_cast<MMS::IField*>(fields.size() * 16);
        return slot;
    }
    std::map<std::string, MMS::IField*> fields;
    std::string asked;
};

uint32_t descriptorFolder(char* folder, uint32_t size, const char*)
{
    std::snprintf(folder, size, "%s", MMSFUNC_DESCRIPTORS);
    return 0;
}

uint32_t noFolder(char* folder, uint32_t, const char*)
{
    folder[0] = '\0';
    return 0x80000006u;
}

} // namespace

TEST(FieldCollection, BrokerAndPreviewTwins)
{
    FieldCollectionForNimbus plain;
    EXPECT_EQ(plain.getField(0), nullptr);
    NameBroker broker;
    EXPECT_EQ(plain.setFieldBroker(nullptr), 0x80000000u);
    EXPECT_EQ(plain.setFieldBroker(&broker), 0u);
    EXPECT_EQ(plain.setFieldBroker(&broker), 0x80000000u);
    EXPECT_NE(plain.getField(19), nullptr);
    EXPECT_EQ(broker.asked, "TARN000/Processing");
    EXPECT_EQ(plain.getField(166), nullptr);
    EXPECT_EQ(plain.getFieldCount(), 166u);
    EXPECT_EQ(plain.resetFieldBroker(), 0u);
    EXPECT_EQ(plain.getField(0), nullptr);

    const struct {
        const char* in;
        const char* out;
    } names[] = {{"Mixing", "PreviewMixing"},
                 {"SceneInfo", "PreviewSceneInfo"},
                 {"TARN000/Processing", "TARN000/PreviewProcessing"}};
    for (const auto& n : names)
        EXPECT_EQ(previewFieldName(n.in), n.out);
    EXPECT_EQ(previewFieldName(std::string(60, 'x').c_str()).size(), 47u);

    PreviewableFieldCollectionForNimbus fixed(true);
    fixed.setFieldBroker(&broker);
    fixed.setPreviewMode(false);
    EXPECT_TRUE(fixed.isPreviewMode());
    fixed.getField(0);
    EXPECT_EQ(broker.asked, "PreviewMixing");
    fixed.getField(4);  // not previewable: the plain field
    EXPECT_EQ(broker.asked, "Setup");
    fixed.getField(11);
    EXPECT_EQ(broker.asked, "PreviewSceneInfo");

    PreviewableFieldCollectionForNimbus switchable(false);
    switchable.setFieldBroker(&broker);
    switchable.getField(139);
    EXPECT_EQ(broker.asked, "CSIO00/Processing");
    switchable.setPreviewMode(true);
    switchable.getField(139);
    EXPECT_EQ(broker.asked, "CSIO00/PreviewProcessing");
}

TEST(FieldFactory, DescriptorTemplateLivesWithItsInstances)
{
    FieldFactory factory("ProjectInfo", "mms_ProjectInfo.xml", descriptorFolder);
    MMS::IField* a = factory.createField("Root", nullptr, false);
    ASSERT_NE(a, nullptr);
    MMS::IField* b = factory.createField("Root", nullptr, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(factory.liveInstances(), 2u);

    OVariant value;
    const uint32_t idx[2] = {};
    ASSERT_EQ(a->getPrm(&value, nullptr, "Root", "Info/Category", 13, idx, 2, false, 0), 0u);
    EXPECT_STREQ(value.getString(), "All");
    // Instances are independent; the template refills one.
    ASSERT_FALSE(a->setPrm(OVariant("Snapshot", 32), "Root", "Info/Category", 13, idx, 2, false, 0, 0, 0, nullptr) &
                 0x80000000u);
    ASSERT_EQ(b->getPrm(&value, nullptr, "Root", "Info/Category", 13, idx, 2, false, 0), 0u);
    EXPECT_STREQ(value.getString(), "All");
    EXPECT_EQ(factory.copyTemplatePrm(a, "Root", nullptr), 0u);
    ASSERT_EQ(a->getPrm(&value, nullptr, "Root", "Info/Category", 13, idx, 2, false, 0), 0u);
    EXPECT_STREQ(value.getString(), "All");

    EXPECT_EQ(factory.destroyField(a), 0u);
    EXPECT_EQ(a, nullptr);
    EXPECT_TRUE(factory.hasTemplate());
    EXPECT_EQ(factory.destroyField(b), 0u);
    EXPECT_FALSE(factory.hasTemplate());
    MMS::IField* none = reinterpret_cast<MMS::IField*>(16);
    EXPECT_EQ(factory.destroyField(none), 0x80000000u);
    MMS::IField* null = nullptr;
    EXPECT_EQ(factory.destroyField(null), 0x80000000u);

    FieldFactory missing("ProjectInfo", "mms_ProjectInfo.xml", noFolder);
    EXPECT_EQ(missing.createField("Root", nullptr, false), nullptr);
}

TEST(DataHash, MatchTable)
{
    const uint8_t one[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint8_t other[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    const uint8_t zeros[8] = {};
    DataHash full, zero8, other8, empty;
    ASSERT_EQ(full.set(one, 16), 0u);
    ASSERT_EQ(zero8.set(zeros, 8), 0u);
    ASSERT_EQ(other8.set(other, 8), 0u);
    EXPECT_TRUE(full.matches(zero8));
    EXPECT_FALSE(full.matches(other8));
    EXPECT_TRUE(full.matches(empty));
    EXPECT_TRUE(full.matches(DataHash(full)));
    EXPECT_EQ(full.set(one, 17), 0x80000000u);
    EXPECT_EQ(full.set(nullptr, 4), 0x80000000u);
    EXPECT_EQ(full.set(one, 0), 0x80000000u);
    EXPECT_TRUE(full.isSet());
    full.clear();
    EXPECT_FALSE(full.isSet());
}

TEST(DataConverter, HolderNeedsItsImplementation)
{
    DataConverter holder;
    EXPECT_EQ(holder.convert(1, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr), 0x80000002u);
    EXPECT_EQ(holder.initialize(), 0u);
    EXPECT_EQ(holder.convert(1, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr), 0u);
}
