// The console tables: counts and cross-checks of the generated data, and the
// listed cases of channel information, patch definitions, rack types and
// the small shared functions.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "ChannelIds.h"
#include "ChannelInfo.h"
#include "ConsoleTables.h"
#include "PatchDefinitions.h"
#include "RackTypes.h"
#include "SharedParameters.h"
#include "config/DataConverterImplForNimbus.h"
#include "FieldImpl.h"
#include "olib_OVariant.h"

using namespace DeviceControl;
using namespace ParameterUtil;

TEST(Tables, CountsAndCrossChecks)
{
    // 251 memories: 19 console rows, and per unit kind its rows times its units.
    uint32_t memories = 0;
    for (const MemoryDefinition& d : kMemoryDefinitions)
        if (d.unitKind == 0)
            ++memories;
    for (const UnitKindRow& u : kUnitKinds)
        for (const MemoryDefinition& d : kMemoryDefinitions)
            if (d.unitKind == u.unitKind)
                memories += u.count;
    EXPECT_EQ(memories, 251u);
    // Every copy names a memory of its own unit kind.
    for (const MemoryDefinition& d : kMemoryDefinitions) {
        if (d.alternateName == nullptr)
            continue;
        bool found = false;
        for (const MemoryDefinition& e : kMemoryDefinitions)
            found = found || (e.unitKind == d.unitKind && std::strcmp(e.name, d.alternateName) == 0);
        EXPECT_TRUE(found) << d.name;
    }
    // Rack type names are unique across both families.
    std::set<std::string> names;
    for (const RackTypeInfo& r : kGeqRackTypes)
        names.insert(r.name);
    for (const RackTypeInfo& r : kPluginTypes)
        names.insert(r.name);
    EXPECT_EQ(names.size(), size_t(kGeqRackTypeCount + kPluginTypeCount));
    // The internal patch definition: 35 decode families and 72 rack groups; 72 + 27 destinations.
    EXPECT_EQ(internalPatchDefinition().families.size(), 107u);
    EXPECT_EQ(internalPatchDefinition().destinations.size(), 99u);
    EXPECT_EQ(kSceneInfoKeys[12].indices, 4u);
    EXPECT_STREQ(kSceneInfoKeys[25].path, "Info/TimeStamp/Second");
}

TEST(ChannelInformation, ModelsByOperatingMode)
{
    EXPECT_EQ(getChInfoForMode(65).getInputChannelMax(), 144u);
    EXPECT_EQ(getChInfoForMode(65).getInputChannelNum(), 120u);
    EXPECT_EQ(getChInfoForMode(65).getInputChannelGroupNum(), 10u);
    EXPECT_EQ(getChInfoForMode(66).getInputChannelMax(), 288u);
    EXPECT_EQ(getChInfoForMode(66).getCoralRackMax(), 32u);
    EXPECT_EQ(getChInfoForMode(66).getCoralRackNum(), 24u);
    for (uint32_t mode : {64u, 0u, 68u})
        EXPECT_EQ(getChInfoForMode(mode).getMixNum(), 72u) << mode;
    EXPECT_EQ(getChInfoForMode(65).getMixGroupNum(), 5u);
    EXPECT_EQ(getChInfoForMode(66).getMixGroupNum(), 4u);
    for (uint32_t mode : {64u, 65u, 66u, 67u})
        EXPECT_EQ(getChInfoForMode(mode).getStereoGroupNum(), 1u);
    EXPECT_EQ(ChInfoDSP144CH().getInputChannelNum(), 144u);
}

TEST(PatchDefinitions, DecodeAndEncodeCases)
{
    EXPECT_TRUE(isPortCodeNoneOrAny(0));
    EXPECT_TRUE(isPortCodeNoneOrAny(0x5FEFFFFF));
    EXPECT_FALSE(isPortCodeNoneOrAny(0x40000000));
    EXPECT_EQ(depositBits(0xF8000, 3), 0x18000u);
    EXPECT_EQ(depositBits(0, 3), 0u);

    struct Decode {
        uint32_t code, base, offset;
    } decodes[] = {
        {0x03E00005, 0x03E00000, 5},
        {0x13C0A005, 0x13C00000, 869},
        {0x04200011, 0x04200000, 3},
        {0x40201028, 0x40201020, 8},
    };
    for (const Decode& d : decodes) {
        uint32_t base = 0, offset = 0;
        ASSERT_EQ(internalPortDecode(&base, &offset, d.code), 0u) << std::hex << d.code;
        EXPECT_EQ(base, d.base) << std::hex << d.code;
        EXPECT_EQ(offset, d.offset) << std::hex << d.code;
    }
    uint32_t base = 0, offset = 0, code = 0;
    EXPECT_EQ(internalPortDecode(&base, &offset, encodePortCode(1, 3, 1, 0, 40, 0)), 0x80000000u);

    struct Encode {
        uint32_t base, offset, code;
    } encodes[] = {
        {0, 100, 0x40201004},
        {0, 6666, 0x4040202A},
        {0x04238000, 3, 0x04238011},
        {0x40201080, 500, 0x40201274},
    };
    for (const Encode& e : encodes) {
        ASSERT_EQ(internalPortEncode(&code, e.base, e.offset), 0u) << std::hex << e.base;
        EXPECT_EQ(code, e.code) << std::hex << e.base << " " << e.offset;
    }
    EXPECT_EQ(internalPortEncode(&code, 0x12345000, 1), 0x80000000u);

    EXPECT_EQ(dantePoolDecode(&base, &offset, 0), 0x80000000u);
    EXPECT_EQ(dantePoolDecode(&base, &offset, 1), 0u);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(dantePoolEncode(&code, 0x40000000, 300), 0u);
    EXPECT_EQ(code, 0x4000102Cu);
    EXPECT_EQ(danteInputEncode(&code, 0x02A00000, 513), 0u);
    EXPECT_EQ(code, 0x02A10001u);
    EXPECT_EQ(danteOutputEncode(&code, 0x40000000, 0), 0u);
    EXPECT_EQ(code, 0x40601000u);
    EXPECT_EQ(danteOutputDecode(&base, &offset, 0x40400007), 0u);
    EXPECT_EQ(offset, 263u);
    EXPECT_EQ(danteTargetSlotDecode(&base, &offset, 0x00030500), 0u);
    EXPECT_EQ(base, 2u);
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(danteTargetSlotDecode(&base, &offset, 0x00030000), 0x80000000u);
    EXPECT_EQ(danteTargetSlotEncode(&code, 0, 5), 0u);
    EXPECT_EQ(code, 6u);
    EXPECT_EQ(danteTargetSlotEncode(&code, 1, 5), 0x80000000u);
    const uint32_t four[4] = {1, 2, 3, 4};
    EXPECT_EQ(danteOutputOffset(four, 4), 0u);

    // The last rack number of a Dante rack kind and the first of the next
    // decode to neighbouring offsets, and each encodes back to its code.
    for (uint32_t c : {encodePortCode(1, 1, 24, 0, 255, 0), encodePortCode(1, 2, 1, 0, 0, 0)}) {
        ASSERT_EQ(danteInputDecode(&base, &offset, c), 0u);
        uint32_t back = 0;
        const PortRangeRow inputs = {0x40000000, 4, 1, 24, 1, 0, 0, 256};
        ASSERT_EQ(encodeRackByRanges(&inputs, 1, &back, base, offset), 0u);
        EXPECT_EQ(back, c) << std::hex << c;
    }
}

TEST(RackTypes, LookupsPredicatesAndAssignmentTexts)
{
    const RackTypeInfo* reverb = findPluginTypeInfo("Reverb");
    ASSERT_NE(reverb, nullptr);
    EXPECT_EQ(reverb->inputs, 1u);
    EXPECT_EQ(reverb->outputs, 2u);
    EXPECT_EQ(reverb->instances, 1u);
    EXPECT_EQ(reverb->slotCount, 5u);
    EXPECT_EQ(findPluginTypeInfo("reverb"), nullptr);
    EXPECT_EQ(findMappedPointer(getPluginTypeInfoMap(), "Comp538S")->inputs, 2u);
    EXPECT_FALSE(is31BandGEQ("31BandGEQX"));
    EXPECT_EQ(getGEQRackKind("Automixer64"), 32u);
    EXPECT_EQ(getGEQRackUnitCount("Automixer64"), 1u);
    EXPECT_EQ(getGEQRackUnitCount("Vario15GEQ"), 2u);

    struct Case {
        const char* text;
        uint32_t result, kind, first, second, third;
    } cases[] = {
        {"GEQ03-01", 1, 1, 3, 1, 0},
        {"PLUGIN12-01-02", 1, 0, 12, 1, 2},
        {"", 0, 2, 0, 0, 0},
        {"EFFECT1", 0x80000000, 2, 0, 0, 0},
        {"GEQ123-4", 0x80000000, 2, 0, 0, 0},
        {"PLUGIN12-01", 0x80000000, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t kind = 9, a = 9, b = 9, d = 9;
        EXPECT_EQ(parseRackAssignText(c.text, &kind, &a, &b, &d), c.result) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(a, c.first) << c.text;
        EXPECT_EQ(b, c.second) << c.text;
        EXPECT_EQ(d, c.third) << c.text;
    }
    uint32_t kind = 0, a = 0, b = 0, d = 0;
    EXPECT_EQ(parseRackAssignText("GEQ01-02", nullptr, &a, &b, &d), 0x80000000u);

    registerRackTypeLookups();
    uint8_t slots = 0, items = 0;
    ASSERT_TRUE(MMSFUNC::olderDataServices().findGeqType("Vario15GEQ", &slots, &items));
    EXPECT_EQ(slots, 1);
    EXPECT_EQ(items, 2);
    EXPECT_FALSE(MMSFUNC::olderDataServices().findPluginType("Nothing", &slots, &items));
    (void)kind;
}

TEST(SharedParameters, CardNamesTextsAndArrays)
{
    uint32_t indices[4] = {};
    uint32_t levels = 0;
    const char* path = nullptr;
    ASSERT_EQ(getCardNamePath(2, indices, &levels, 13, 0, 3, &path), 0u);
    EXPECT_STREQ(path, "SnakeNetwork/IOUnit/Trestle/CardName");
    EXPECT_EQ(levels, 4u);
    EXPECT_EQ(indices[0], 1u);
    EXPECT_EQ(indices[1], 1u);
    EXPECT_EQ(indices[2], 3u);
    EXPECT_EQ(getCardNamePath(1, indices, &levels, 0, 0, 0, &path), 0x80000000u);

    std::vector<std::string> pieces;
    splitText("a,,b", &pieces, ',');
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "", "b"}));
    splitText("a,", &pieces, ',');
    EXPECT_EQ(pieces, (std::vector<std::string>{"a"}));
    splitText("", &pieces, ',');
    EXPECT_EQ(pieces, (std::vector<std::string>{""}));
    EXPECT_FALSE(isSurround51Mode1("5.1Surround*2"));
    EXPECT_TRUE(isSurround51Mode2("5.1Surround*2"));

    OVariantArray values(OVariant::TYPE_UINT, 2, 3);
    EXPECT_EQ(assignToAllElements(OVariant(7u), values) & 0x80000000u, 0u);
    EXPECT_EQ(values.getIntegerAt(2), 7u);
}

TEST(SharedParameters, PrefetchCandidatesGoToTheRemoteInformation)
{
    static const char kTree[] = R"(<function name="RemoteInfo" stringsize="256"><collections>
      <collection name="Prefetch">
        <collection name="SceneList"><collection name="Candidate" arraysize="5">
          <parameter name="SceneNumber" type="string"><maximum>8</maximum><default></default></parameter>
        </collection></collection>
        <collection name="EventList"><collection name="Candidate" arraysize="5">
          <parameter name="SceneNumber" type="string"><maximum>8</maximum><default></default></parameter>
        </collection></collection>
      </collection></collections></function>)";
    MMS::RecursiveMutex mutex;
    MMS::Field field(nullptr, &mutex);
    ASSERT_EQ(mms_loadDefinitionXmlText(&field, nullptr, 0, "RemoteInfo", 11, kTree, sizeof kTree,
                                        MMS::kFinishReady, nullptr, 0),
              0u);
    auto entry = [&](const char* list, uint32_t i) {
        char path[64];
        std::snprintf(path, sizeof path, "Prefetch/%s/Candidate/SceneNumber", list);
        OVariant v;
        const uint32_t idx[4] = {0, 0, i, 0};
        field.getPrm(&v, nullptr, "RemoteInfo", path, uint32_t(std::strlen(path)), idx, 4, false, 0);
        return std::string(v.getString() ? v.getString() : "?");
    };
    EXPECT_EQ(writePrefetchCandidates(1, "1.00", 8, 1), 0x80000000u);  // nothing registered
    clearRemoteInfoField();
    ASSERT_EQ(setRemoteInfoField(&field), 0u);
    char texts[8][8] = {"1.00", "2.00", "3.00", "4.00", "5.00", "6.00", "7.00", "8.00"};
    EXPECT_EQ(writePrefetchCandidates(1, &texts[0][0], 8, 8) & 0x80000000u, 0u);
    EXPECT_EQ(entry("SceneList", 4), "5.00");
    EXPECT_EQ(writePrefetchCandidates(3, &texts[0][0], 8, 1), 0x80000000u);
    const uint32_t numbers[2] = {100, 99999};
    EXPECT_EQ(writePrefetchSceneNumbers(2, numbers, 2, 4) & 0x80000000u, 0u);
    EXPECT_EQ(entry("EventList", 0), "1.00");
    EXPECT_EQ(entry("EventList", 1), "");
    EXPECT_EQ(writePrefetchSceneNumbers(2, numbers, 2, 0), 0x80000003u);
    clearRemoteInfoField();
}

// The edges of the port tables: for each table its last valid entry and the
// first one past it (or below its first), with the offset the valid one
// decodes to.
TEST(PatchDefinitions, TheLastValidAndFirstInvalidEntryOfEachPortTable)
{
    using ParameterUtil::encodePortCode;
    const struct {
        const char* what;
        uint32_t (*decode)(uint32_t*, uint32_t*, uint32_t);
        uint32_t code;
        bool valid;
        uint32_t base, offset;
    } cases[] = {
        // The rack port groups: rack kinds 1 and 2, racks 1 to 12, ports 0 to 255.
        {"rack kind 2, rack 12, port 255", internalPortDecode, encodePortCode(1, 2, 12, 0, 255, 0), true,
         encodePortCode(1, 2, 12, 0, 128, 0), 127},
        {"rack kind 2, rack 13", internalPortDecode, encodePortCode(1, 2, 13, 0, 0, 0), false, 0, 0},
        {"rack kind 1, rack 12, port 31", internalPortDecode, encodePortCode(1, 1, 12, 0, 31, 0), true,
         encodePortCode(1, 1, 12, 0, 0, 0), 31},
        {"rack kind 3, rack 1", internalPortDecode, encodePortCode(1, 3, 1, 0, 0, 0), false, 0, 0},
        // The network inputs: rack kinds 1 to 4, rack numbers 1 to 24, 256 ports.
        {"network input 4/24/255", danteInputDecode, encodePortCode(1, 4, 24, 0, 255, 0), true, 0x40000000, 24575},
        {"network input 1/1/0", danteInputDecode, encodePortCode(1, 1, 1, 0, 0, 0), true, 0x40000000, 0},
        {"network input rack number 0", danteInputDecode, encodePortCode(1, 1, 0, 0, 0, 0), false, 0, 0},
        {"network input rack kind 0", danteInputDecode, encodePortCode(1, 0, 1, 0, 0, 0), false, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t base = 0, offset = 0;
        const uint32_t r = c.decode(&base, &offset, c.code);
        EXPECT_EQ(r == 0, c.valid) << c.what << std::hex << " 0x" << c.code;
        if (c.valid && r == 0) {
            EXPECT_EQ(base, c.base) << c.what;
            EXPECT_EQ(offset, c.offset) << c.what;
        }
    }

    // Each of the internal decode ranges takes its own first code, at offset
    // 0; a sub-slot or slot below a range's first value is refused.
    for (uint32_t i = 0; i < kPatchDecodeRangeCount; ++i) {
        const PortRangeRow& row = kPatchDecodeRanges[i];
        const uint32_t fields = (row.innerCount ? kIoInnerMask : 0) | (row.outerCount ? kIoOuterMask : 0);
        const uint32_t first = (row.base & ~fields) + (row.innerCount ? depositBits(kIoInnerMask, row.innerFirst) : 0)
                               + (row.outerCount ? depositBits(kIoOuterMask, row.outerFirst) : 0);
        uint32_t base = 0, offset = 1;
        ASSERT_EQ(internalPortDecode(&base, &offset, first), 0u) << "row " << i;
        EXPECT_EQ(offset, 0u) << "row " << i;
        if (row.innerCount && row.innerFirst > 0)
            EXPECT_NE(decodeIOByRanges(&row, 1, &base, &offset,
                                       first - depositBits(kIoInnerMask, row.innerFirst)
                                           + depositBits(kIoInnerMask, row.innerFirst - 1)),
                      0u)
                << "row " << i << " below its first sub-slot";
    }

    // The snake network units through the encoder: offset 12287 is rack kind
    // 2, rack 12, port 255; 12288 would be rack kind 3, which no group holds.
    uint32_t code = 0, base = 0, offset = 0;
    ASSERT_EQ(internalPortEncode(&code, 0, 12287), 0u);
    EXPECT_EQ(code, encodePortCode(1, 2, 12, 0, 255, 0));
    ASSERT_EQ(internalPortEncode(&code, 0, 12288), 0u);
    EXPECT_NE(internalPortDecode(&base, &offset, code), 0u);
}

// A snake unit's block of 512 offsets lays out its ports as 32-127, 0-31,
// 256-511 and 128-255: the offsets on each side of those seams, and back
// through the decoder to the rack group that holds the port.
TEST(PatchDefinitions, SnakeUnitOffsetsOnEitherSideOfEachSeamOfABlock)
{
    using ParameterUtil::encodePortCode;
    const struct {
        uint32_t offset, port, groupFirstPort;
    } cases[] = {
        {0, 32, 32},     {95, 127, 32},   {96, 0, 0},       {127, 31, 0},
        {128, 256, 128}, {383, 511, 128}, {384, 128, 128},  {511, 255, 128},
    };
    // Rack kind 2, rack number 3: the block at 6144 + 2 * 512.
    const uint32_t block = 6144 + 2 * 512;
    for (const auto& c : cases) {
        uint32_t code = 0;
        ASSERT_EQ(internalPortEncode(&code, 0, block + c.offset), 0u) << c.offset;
        EXPECT_EQ(code, encodePortCode(1, 2, 3, 0, c.port, 0)) << c.offset;
        if (c.port > 255)
            continue;  // the rack groups hold ports 0 to 255 only
        uint32_t base = 0, offset = 0;
        ASSERT_EQ(internalPortDecode(&base, &offset, code), 0u) << c.offset;
        EXPECT_EQ(base, encodePortCode(1, 2, 3, 0, c.groupFirstPort, 0)) << c.offset;
        EXPECT_EQ(offset, c.port - c.groupFirstPort) << c.offset;
    }
}
