// The patch model and the network input ports on a partial element table.
#include <gtest/gtest.h>

#include <tuple>

#include "InputDantePorts.h"
#include "Patcher.h"
#include "library_partial_table.h"

namespace vega::test {
namespace {

std::map<uint32_t, PartialShape> PatchShapes()
{
    std::map<uint32_t, PartialShape> s;
    s[148] = {96, {kTypeU16}};
    for (uint32_t id : {149u, 755u}) s[id] = {72, {kTypeU16}};
    for (uint32_t id : {150u, 153u, 756u}) s[id] = {24, {kTypeU16}};
    for (uint32_t id : {151u, 154u, 757u}) s[id] = {8, {kTypeU16}};
    for (uint32_t id : {152u, 155u, 156u, 758u}) s[id] = {3, {kTypeU16}};
    s[157] = {96, Types(2, kTypeU32)};
    s[159] = {16, {kTypeU16}};
    s[160] = {64, {kTypeU16}};
    s[161] = {3, Types(16, kTypeU16)};
    s[162] = {19, Types(2, kTypeU16)};
    s[163] = {8, Types(2, kTypeU16)};
    s[164] = {8, Types(2, kTypeU16)};
    s[165] = {2, {kTypeU16}};
    s[166] = {1, Types(2, kTypeU16)};
    s[230] = {1, Types(3, kTypeU16)};
    return s;
}

class Patching : public ::testing::Test {
protected:
    Patching() : t(PatchShapes()) {}
    void SetUp() override { ASSERT_EQ(t.Init(), 0) << t.memory->GetInitError(); }
    CPatcher& In()
    {
        RebuildPatchers(*t.memory);
        return *static_cast<CPatcher*>(t.memory->GetAttachment(kAttachInputPatcher));
    }
    CPatcher& Out() { return *static_cast<CPatcher*>(t.memory->GetAttachment(kAttachOutputPatcher)); }
    PartialTable t;
};

TEST_F(Patching, PortTablesHaveTheirSizesAndGroups)
{
    CPatcher& in = In();
    EXPECT_EQ(in.Sources().ports.size(), 216u);
    EXPECT_EQ(in.Destinations().ports.size(), 341u);
    EXPECT_EQ(Out().Sources().ports.size(), 575u);
    EXPECT_EQ(Out().Destinations().ports.size(), 202u);
    // The two "OMNI IN" rows are apart, so they make two groups; the second starts at 9.
    EXPECT_TRUE(in.Source(64)->Matches("OMNI IN", 0));
    EXPECT_TRUE(in.Source(192)->Matches("OMNI IN", 8));
    uint32_t omni = 0;
    for (const CPatcher::Group& g : in.Sources().groups)
        if (std::string(g.name) == "OMNI IN") ++omni;
    EXPECT_EQ(omni, 2u);
    // Own and patch addresses add the port index to the marked word.
    EXPECT_EQ(in.Source(64 + 8 + 2 + 16 + 3)->GetInfo()->channel, 16 + 3);  // "SLOT2 IN" 4
    const PatchAddress* slot3 = Out().Destination(64 + 16 + 32 + 5)->GetDstInfo();  // "SLOT3 OUT" 6
    EXPECT_EQ(slot3->element, 161);
    EXPECT_EQ(slot3->parameter, 5);
    EXPECT_EQ(slot3->channel, 2);
    EXPECT_TRUE(in.Destination(0)->GetInfo()->element == 157);
    EXPECT_TRUE(in.Source(0)->GetInfo()->IsNone());
}

TEST_F(Patching, RebuildFollowsThePatchValues)
{
    struct Case {
        uint32_t element, channel;
        int32_t value;
        int32_t sourceTag;  // -1: unconnected
    };
    const Case cases[] = {
        {148, 0, 0, -1},      // unpatched
        {148, 1, 1, 0},       // "DANTE IN" 1
        {148, 2, 216, 215},   // the last source
        {148, 3, 217, -1},    // past the sources
        {149, 0, 56, -1},     // an insert input takes no network port
        {149, 1, 57, 56},
        {153, 0, 110, -1},    // a cascade input takes no slot 3 port
        {153, 1, 121, 120},
    };
    for (const Case& c : cases) t.E(c.element)->WriteRawValue(c.channel, 0, c.value, 0);
    CPatcher& in = In();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.element << "/" << c.channel << " = " << c.value);
        const uint32_t base = c.element == 148 ? 0 : c.element == 149 ? 88 : 88 + 72 + 24 + 8 + 3;
        CPatchPortBase* src = in.Destination(base + c.channel)->GetConnection(0);
        EXPECT_EQ(src ? src->GetTag() : -1, c.sourceTag);
    }
}

TEST_F(Patching, SourcesListDestinationsInTagOrderAndRebuildsReuseNodes)
{
    for (uint32_t ch : {5u, 1u, 3u}) t.E(148)->WriteRawValue(ch, 0, 7, 0);
    CPatcher& in = In();
    CPatchPortSrc* src = in.Source(6);
    ASSERT_EQ(src->GetConnectionCount(), 3u);
    EXPECT_EQ(src->GetConnection(0)->GetTag(), 1);
    EXPECT_EQ(src->GetConnection(1)->GetTag(), 3);
    EXPECT_EQ(src->GetConnection(2)->GetTag(), 5);
    EXPECT_EQ(src->GetConnection(3), nullptr);
    CPatchPortSrc* byHand = in.Source(20);
    for (uint32_t d : {40u, 10u, 30u}) byHand->Connect(in.Destination(d));
    EXPECT_EQ(byHand->GetConnection(0)->GetTag(), 10);
    EXPECT_EQ(byHand->GetConnection(2)->GetTag(), 40);
    for (uint32_t d : {40u, 10u, 30u}) EXPECT_TRUE(byHand->Disconnect(in.Destination(d)));
    EXPECT_FALSE(byHand->Disconnect(in.Destination(10)));
    const uint32_t free = in.Pool().FreeCount();
    in.RebuildFromMemory(t.memory->GetElements(), t.memory->GetElementCount());
    EXPECT_EQ(in.Pool().FreeCount(), free);
    EXPECT_EQ(src->GetConnectionCount(), 3u);
    t.E(148)->WriteRawValue(3, 0, 8, 0);
    in.RebuildFromMemory(t.memory->GetElements(), t.memory->GetElementCount());
    EXPECT_EQ(src->GetConnectionCount(), 2u);
    EXPECT_TRUE(in.Source(7)->IsConnectedTo(in.Destination(3)));
    EXPECT_EQ(in.Pool().FreeCount(), free);
}

TEST_F(Patching, OmniOutputsTakeOnlyTheFirstSources)
{
    t.E(159)->WriteRawValue(0, 0, 78, 0);
    t.E(159)->WriteRawValue(1, 0, 79, 0);
    In();
    EXPECT_NE(Out().Destination(64 + 0)->GetConnection(0), nullptr);
    EXPECT_EQ(Out().Destination(64 + 1)->GetConnection(0), nullptr);
}

TEST_F(Patching, PriorityDecidesWhetherAConnectedDestinationMayChange)
{
    CPatcher& in = In();
    CPatchPortDst* dst = in.Destination(0);
    EXPECT_TRUE(dst->CanConnect(in.Source(0)));
    dst->Connect(in.Source(0));
    in.Source(0)->SetPriority(2);
    in.Source(1)->SetPriority(1);
    EXPECT_FALSE(dst->CanConnect(in.Source(1)));
    in.Source(1)->SetPriority(2);
    EXPECT_TRUE(dst->CanConnect(in.Source(1)));
    EXPECT_FALSE(dst->Disconnect(in.Source(1)));
    EXPECT_TRUE(dst->Disconnect(in.Source(0)));
}

std::map<uint32_t, PartialShape> ReceiverShapes()
{
    std::map<uint32_t, PartialShape> s;
    s[148] = {96, {kTypeU16}};
    std::vector<uint8_t> device = {kTypeU16, kTypeU32, kTypeU32};
    device.resize(15, kTypeU8);
    s[216] = {24, device};
    s[218] = {1, Types(64, kTypeU16)};
    s[887] = {24, Types(320, kTypeU16)};
    s[891] = {96, {kTypeU8}};
    s[892] = {96, Types(13, kTypeU16)};
    return s;
}

class Receivers : public ::testing::Test {
protected:
    Receivers() : t(ReceiverShapes()) {}
    void SetUp() override
    {
        ASSERT_EQ(t.Init(), 0) << t.memory->GetInitError();
        SetDevice(3, 0x21, "ULXD4   ");
        SetDevice(4, 0x22, "ULXD4XY ");
        t.E(218)->WriteRawValue(0, 9, 0x2101, 0);   // port 10: device 0x21 channel 1
        t.E(218)->WriteRawValue(0, 10, 0x2201, 0);  // port 11: an unsupported model
        t.E(218)->WriteRawValue(0, 11, 0x21FF, 0);  // port 12: no device channel
        t.E(218)->WriteRawValue(0, 12, 0xFF01, 0);  // port 13: no device
        t.E(218)->WriteRawValue(0, 13, 0x3001, 0);  // port 14: a device not in the table
        t.E(887)->WriteRawValue(3, 1, 111, 0);
        t.E(887)->WriteRawValue(3, 161, 222, 0);
        t.E(887)->WriteRawValue(3, 35, 333, 0);
    }
    void SetDevice(uint32_t index, uint16_t id, const char* name8)
    {
        t.E(216)->WriteRawValue(index, 0, id, 0);
        t.E(216)->WriteRawValue(index, 1, int32_t(LoadBE32(reinterpret_cast<const uint8_t*>(name8))), 0);
        t.E(216)->WriteRawValue(index, 2, int32_t(LoadBE32(reinterpret_cast<const uint8_t*>(name8 + 4))), 0);
    }
    PartialTable t;
};

TEST_F(Receivers, OnlySupportedReceiversOnNetworkPortsFeedAChannel)
{
    struct Case {
        int32_t patch;
        bool fed;
    };
    const Case cases[] = {{0, false}, {10, true}, {11, false}, {12, false}, {13, false}, {14, false}, {65, false}};
    InputDantePortTQ& ports = InputDantePortTQ::Of(*t.memory);
    for (uint32_t c = 0; c < std::size(cases); ++c) t.E(148)->WriteRawValue(c, 0, cases[c].patch, 0);
    t.E(891)->WriteRawValue(0, 0, 1, 0);  // a stale flag is cleared
    ports.UpdateAll();
    for (uint32_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(cases[c].patch);
        ReceiverChannel r;
        ASSERT_EQ(ports.GetChannel(c, &r), 0u);
        EXPECT_EQ(r.IsValid(), cases[c].fed);
        EXPECT_EQ(t.E(891)->GetRawValue(c, 0), cases[c].fed ? 1 : 0);
    }
    ReceiverChannel r;
    ports.GetChannel(1, &r);
    EXPECT_EQ(r, (ReceiverChannel{0x21, 1, 3}));
    EXPECT_EQ(t.E(892)->GetRawValue(1, 0), 111);
    EXPECT_EQ(t.E(892)->GetRawValue(1, 1), 222);
    EXPECT_EQ(t.E(892)->GetRawValue(1, 4), 333);
    // The rules reach the same record through the memory's port interface.
    const INetworkInputPorts& seen = ports;
    uint32_t id = 0, deviceChannel = 0, index = 0;
    ASSERT_TRUE(seen.GetReceiver(1, &id, &deviceChannel, &index));
    EXPECT_EQ(std::make_tuple(id, deviceChannel, index), std::make_tuple(0x21u, 1u, 3u));
    EXPECT_FALSE(seen.GetReceiver(0, &id, &deviceChannel, &index));
    EXPECT_FALSE(seen.GetReceiver(88, &id, &deviceChannel, &index));
    ReceiverChannel untouched{1, 2, 3};
    EXPECT_EQ(ports.GetChannel(88, &untouched), 0x80000000u);
    EXPECT_EQ(untouched, (ReceiverChannel{1, 2, 3}));
}

TEST(ReceiverTables, OnePerMemory)
{
    PartialTable a(ReceiverShapes()), b(ReceiverShapes());
    ASSERT_EQ(a.Init(), 0);
    ASSERT_EQ(b.Init(), 0);
    InputDantePortTQ& pa = InputDantePortTQ::Of(*a.memory);
    EXPECT_NE(&pa, &InputDantePortTQ::Of(*b.memory));
    EXPECT_EQ(&pa, &InputDantePortTQ::Of(*a.memory));
    pa.SetChannel(0, ReceiverChannel{5, 6, 7});
    ReceiverChannel r;
    InputDantePortTQ::Of(*b.memory).GetChannel(0, &r);
    EXPECT_FALSE(r.IsValid());
}

}  // namespace
}  // namespace vega::test
