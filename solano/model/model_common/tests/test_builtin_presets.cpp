// The info record every built-in preset carries, read back the way a library
// entry reads it: the entry is parsed as a container held in memory and its
// preset info block is imported into a preset info field of our descriptor.
// Its content blocks, imported at another channel or rack of a mixing memory
// made from our descriptors, give that channel or rack the preset's values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>
#include <set>
#include <string>

#include "DescriptorLoader.h"
#include "Field.h"
#include "FieldCollection.h"
#include "MBDF.h"
#include "MBDFMMSBlocks.h"
#include "Root.h"
#include "RootList.h"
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
    // preset file whose blocks are the top block, the info block, its content
    // blocks and the end block.
    bool load(uint32_t kind, uint32_t number)
    {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        const uint32_t r = number == kDefault ? snapshot_getDefaultPreset(kind, &data, &length)
                                              : snapshot_getRomPreset(kind, number, &data, &length);
        if (r != 0 || data == nullptr || file.parse(data, length) != FILECACHE::kOk || file.getBlockCount() < 3)
            return false;
        // Parsed from memory, the top block is kept as it lies: its tag runs
        // into the file type, and its info part starts with the product.
        const FILECACHE::MBDFAbstractBlock* top = file.at(0)->get();
        const char* product = reinterpret_cast<const char*>(top->getInfo());
        if (top->getTag() != "#ORBALT MBDFPreset" || top->getInfoLength() < 16
            || std::string(product, strnlen(product, 16)) != "Halden"
            || !dynamic_cast<FILECACHE::MBDFEndBlock*>(file.at(file.getBlockCount() - 1)->get()))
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
    FILECACHE::MBDF file;  // the entry last loaded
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
        EXPECT_EQ(value("Info/BlockNum").getInteger(), hasChannel ? file.getBlockCount() - 3 : 0u);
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

// A memory of our descriptor with every parameter below one address set away
// from its default.
struct Memory {
    explicit Memory(const char* rootName, const char* descriptor)
    {
        MMS::Result r = 0;
        list = std::make_unique<MMS::RootList>(&r);
        target = std::make_unique<MMS::RootListDefinitionTarget>(*list);
        static const MMS::MmsSymbol symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
        const std::string folder = PRESET_DESCRIPTORS;
        EXPECT_FALSE(MMS::isFailure(mms_loadDefinitionXml(
            target.get(), nullptr, 0, rootName, uint32_t(std::strlen(rootName) + 1), folder.c_str(),
            uint32_t(folder.size() + 1), descriptor, uint32_t(std::strlen(descriptor) + 1),
            MMS::kFinishReady | MMS::kLoadStrict, symbols, 2, nullptr)));
        root = list->find(rootName);
    }
    std::vector<uint32_t> ids(const std::string& path) const
    {
        uint32_t out[MMS::kMaxLevels] = {};
        uint32_t levels = 0;
        EXPECT_EQ(root->getNodeIds(path.c_str(), uint32_t(path.size()), out, MMS::kMaxLevels, &levels), 0u) << path;
        return std::vector<uint32_t>(out, out + levels);
    }
    OVariant get(const std::string& path, std::vector<uint32_t> indices) const
    {
        auto i = ids(path);
        indices.resize(i.size(), 0);
        OVariant v;
        EXPECT_EQ(root->getPrmById(&v, nullptr, i.data(), indices.data(), uint32_t(i.size()), false, 0), 0u) << path;
        return v;
    }
    void set(const std::string& path, std::vector<uint32_t> indices, const OVariant& v)
    {
        auto i = ids(path);
        indices.resize(i.size(), 0);
        EXPECT_FALSE(root->setPrmById(v, i.data(), indices.data(), uint32_t(i.size()), 1, 0, nullptr, {}) &
                     0x80000000u)
            << path;
    }
    OVariant defaultOf(const std::string& path) const
    {
        auto i = ids(path);
        OVariant v;
        MMS::PrmInfo info;
        info.defaultValue = &v;
        EXPECT_EQ(root->getPrmInfoById(&info, i.data(), uint32_t(i.size())), 0u) << path;
        return v;
    }
    std::unique_ptr<MMS::RootList> list;
    std::unique_ptr<MMS::RootListDefinitionTarget> target;
    MMS::Root* root = nullptr;
};

std::string textOf(const OVariant& v)
{
    return v.getString() ? v.getString() : "";
}

// Imports every content block of the loaded entry at the same address with
// its first index (the channel or rack) replaced.
void recallAt(FILECACHE::MBDF& file, Memory& m, uint32_t firstIndex)
{
    uint32_t blocks = 0;
    for (auto it = file.begin(); it != file.end(); ++it) {
        auto* block = dynamic_cast<MMSFUNC::MBDFMMSFieldBlock*>(it->get());
        if (!block || block->getSubName() == "PresetInfo")
            continue;
        ++blocks;
        const std::string label = block->getLabel();
        const size_t rootEnd = label.find('/', 1);
        std::string path;
        std::vector<uint32_t> indices;
        std::stringstream parts(label.substr(rootEnd + 1));
        for (std::string part; std::getline(parts, part, '/');) {
            const size_t colon = part.find(':');
            indices.push_back(colon == std::string::npos ? 0 : uint32_t(std::stoul(part.substr(colon + 1))));
            path += (path.empty() ? "" : "/") + part.substr(0, colon);
        }
        indices[0] = firstIndex;
        const auto ids = m.ids(path);
        std::vector<uint8_t> data(block->getData(), block->getData() + block->getDataLength());
        EXPECT_FALSE(MMS::isFailure(m.root->importDataCopyById(data.data(), uint32_t(data.size()), nullptr, 0,
                                                               ids.data(), indices.data(), uint32_t(ids.size()), 1, 0,
                                                               {}, nullptr)))
            << label;
    }
    EXPECT_GT(blocks, 0u);
}

TEST_F(BuiltinPresetInfo, RecalledEqDynamicsAndEffectPresetsGiveTheirValues)
{
    {
        SCOPED_TRACE("input EQ onto channel 5");
        ASSERT_TRUE(load(89, 3));
        Memory m("Mixing", "Mixing.xml");
        const char* const numbers[] = {"PEQ/Bank/Band/Frequency", "PEQ/Bank/Band/Gain", "PEQ/Bank/Band/Q",
                                       "HPF/Frequency", "LPF/On"};
        for (const char* p : numbers)
            for (uint32_t band = 0; band < 4; ++band)
                m.set(std::string("InputChannel/") + p, {5, 0, 0, band}, OVariant(unsigned(100 + band)));
        m.set("InputChannel/PEQ/Bank/Type", {5, 0, 0}, OVariant("LEGACY", 6));
        recallAt(file, m, 5);
        for (const char* p : numbers)
            for (uint32_t band = 0; band < 4; ++band)
                EXPECT_EQ(m.get(std::string("InputChannel/") + p, {5, 0, 0, band}).getInteger(),
                          m.defaultOf(std::string("InputChannel/") + p).getInteger())
                    << p << " " << band;
        EXPECT_EQ(textOf(m.get("InputChannel/PEQ/Bank/Type", {5, 0, 0})), "PRECISE");
        // The preset's own channel is left alone.
        EXPECT_EQ(m.get("InputChannel/PEQ/Bank/Band/Q", {6, 0, 0, 1}).getInteger(),
                  m.defaultOf("InputChannel/PEQ/Bank/Band/Q").getInteger());
    }
    {
        SCOPED_TRACE("dynamics onto channel 9");
        ASSERT_TRUE(load(90, 0));
        Memory m("Mixing", "Mixing.xml");
        m.set("InputChannel/Dynamics/Bank/Type", {9, 0, 0}, OVariant("DUCKING", 7));
        m.set("InputChannel/Dynamics/Bank/Gate/Threshold", {9, 0, 0}, OVariant(-100));
        m.set("InputChannel/Dynamics/Bank/KX_Comp/Ratio", {9, 0, 0}, OVariant(9000u));
        recallAt(file, m, 9);
        EXPECT_EQ(textOf(m.get("InputChannel/Dynamics/Bank/Type", {9, 0, 0})), "GATE");
        EXPECT_EQ(m.get("InputChannel/Dynamics/Bank/Gate/Threshold", {9, 0, 0}).getInteger(),
                  m.defaultOf("InputChannel/Dynamics/Bank/Gate/Threshold").getInteger());
        EXPECT_EQ(m.get("InputChannel/Dynamics/Bank/KX_Comp/Ratio", {9, 0, 0}).getInteger(),
                  m.defaultOf("InputChannel/Dynamics/Bank/KX_Comp/Ratio").getInteger());
    }
    {
        SCOPED_TRACE("reverb onto rack 3");
        ASSERT_TRUE(load(81, kDefault));
        Memory m("CoralRack", "CoralRack.xml");
        m.set("CoralRack2/PlugIn/PluginName", {3, 0}, OVariant("Echo", 4));
        for (uint32_t k = 0; k < 64; ++k)
            m.set("CoralRack2/PlugIn/LR/Parameter/Value", {3, 0, 1, k}, OVariant(int(1000 + k)));
        recallAt(file, m, 3);
        EXPECT_EQ(textOf(m.get("CoralRack2/PlugIn/PluginName", {3, 0})), "VRB-Q");
        for (uint32_t k = 0; k < 64; ++k)
            EXPECT_EQ(m.get("CoralRack2/PlugIn/LR/Parameter/Value", {3, 0, 1, k}).getInteger(), 0) << k;
        // Rack 0, where the preset was taken, keeps its own values.
        EXPECT_EQ(textOf(m.get("CoralRack2/PlugIn/PluginName", {0, 0})), "");
    }
}

} // namespace
