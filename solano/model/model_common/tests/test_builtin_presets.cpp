// The info record every built-in preset carries, read back the way a library
// entry reads it: the entry is parsed as a container held in memory and its
// preset info block is imported into a preset info field of our descriptor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "Field.h"
#include "FieldCollection.h"
#include "MBDF.h"
#include "MBDFMMSBlocks.h"
#include "olib_OVariant.h"
#include "preset_store.h"

namespace {

constexpr uint32_t kDefault = 99;

uint32_t descriptors(char* folder, uint32_t size, const char*)
{
    std::snprintf(folder, size, "%s", PRESET_DESCRIPTORS);
    return 0;
}

class BuiltinPresetInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        FILECACHE::MBDFEndBlock::registerFactory();
        MMSFUNC::MBDFMMSFieldBlock::registerFactory();
        info = factory.createField("Root", nullptr, false);
        ASSERT_NE(info, nullptr);
    }
    void TearDown() override { factory.destroyField(info); }

    // Reads the entry's info into the field; false when the entry is not a
    // preset file whose blocks are the top block, the info block and the end block.
    bool load(uint32_t kind, uint32_t number)
    {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        const uint32_t r = number == kDefault ? snapshot_getDefaultPreset(kind, &data, &length)
                                              : snapshot_getRomPreset(kind, number, &data, &length);
        FILECACHE::MBDF file;
        if (r != 0 || data == nullptr || file.parse(data, length) != FILECACHE::kOk || file.getBlockCount() != 3)
            return false;
        // Parsed from memory, the top block is kept as it lies: its tag runs
        // into the file type, and its info part starts with the product.
        const FILECACHE::MBDFAbstractBlock* top = file.at(0)->get();
        const char* product = reinterpret_cast<const char*>(top->getInfo());
        if (top->getTag() != "#ORBALT MBDFPreset" || top->getInfoLength() < 16
            || std::string(product, strnlen(product, 16)) != "Halden"
            || !dynamic_cast<FILECACHE::MBDFEndBlock*>(file.at(2)->get()))
            return false;
        const auto it = MMSFUNC::findMMSFieldBlock(file, file.begin(), "PresetInfo");
        if (it != file.at(1) || factory.copyTemplatePrm(info, "Root", nullptr) != 0)
            return false;
        return !(info->importDataCopyById((*it)->getData(), uint32_t((*it)->getDataLength()), nullptr, 0, nullptr,
                                          nullptr, nullptr, 0, false, 0, 0, 0, nullptr) &
                 0x80000000u);
    }

    OVariant value(const char* path, uint32_t channel = 0)
    {
        OVariant v;
        const uint32_t indices[5] = {0, channel, 0, 0, 0};
        EXPECT_FALSE(info->getPrm(&v, nullptr, nullptr, path, uint32_t(std::strlen(path)), indices, 2, false, 0) &
                     0x80000000u)
            << path;
        return v;
    }
    std::string text(const char* path, uint32_t channel = 0)
    {
        const OVariant v = value(path, channel);
        return v.getString() ? v.getString() : "";
    }

    MMSFUNC::FieldFactory factory{"PresetInfo", "mms_PresetInfo.xml", descriptors};
    MMS::IField* info = nullptr;
};

TEST_F(BuiltinPresetInfo, EntriesCarryTheirInfo)
{
    const struct {
        uint32_t kind, number;
        const char* title;
        const char* type;
        const char* channelType;  // empty: no channel
    } cases[] = {
        {81, kDefault, "Default", "VrbQ", ""},
        {87, 48, "Spring", "ACR7QS", ""},
        {84, 0, "Gate Reverb", "GateReverb", ""},
        {88, 10, "Hi Cut 10kHz", "EQOutput", "MX"},
        {89, 0, "Flat", "EQInput", "CH"},
        {90, 31, "Leveler Choir", "Dynamics", "CH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.number));
        ASSERT_TRUE(load(c.kind, c.number));
        EXPECT_EQ(text("Info/Title"), c.title);
        EXPECT_EQ(value("Info/Protect").getInteger(), 1u);
        EXPECT_EQ(text("Info/PresetType"), c.type);
        EXPECT_EQ(text("Info/ProductName"), "TL-V40");
        EXPECT_EQ(text("Info/ProductSubName"), "TL-V40");
        // The preset libraries have no folder of their own.
        EXPECT_EQ(text("Info/GroupName"), "");
        const bool hasChannel = c.channelType[0] != '\0';
        EXPECT_EQ(value("Info/IncludedChNum").getInteger(), hasChannel ? 1u : 0u);
        EXPECT_EQ(text("Info/ChType"), c.channelType);
        EXPECT_EQ(value("Info/Ch").getInteger(), 0u);
        EXPECT_EQ(value("Info/BlockNum").getInteger(), 0u);
    }
}

// Every entry of every kind is read-only and titled, no two alike in a kind.
TEST_F(BuiltinPresetInfo, EveryEntryIsProtectedAndTitled)
{
    for (uint32_t kind = 81; kind <= 90; ++kind) {
        uint32_t count = 0;
        ASSERT_EQ(snapshot_countRomPresets(kind, &count), 0u);
        std::set<std::string> titles;
        for (uint32_t n = 0; n < count; ++n) {
            SCOPED_TRACE(std::to_string(kind) + "/" + std::to_string(n));
            ASSERT_TRUE(load(kind, n));
            EXPECT_EQ(value("Info/Protect").getInteger(), 1u);
            const std::string title = text("Info/Title");
            EXPECT_FALSE(title.empty());
            EXPECT_LE(title.size(), 16u);  // effect recalls keep 16 characters
            EXPECT_TRUE(titles.insert(title).second) << title;
        }
    }
}

} // namespace
