// The device slot rule: putting a device into a rack slot (element 217)
// resets the slot's stage-box port settings (element 178, four rows per
// slot) that the device's model does not have, by the device model table.
#include "rules_fixture.h"

namespace vega::tq::test {
namespace {

std::map<uint32_t, Shape> DeviceTable()
{
    auto t = PartialTqTable();
    const ParamInfo flag = U8(0, 1), byte = U8(0, 255), word = U32();
    std::vector<ParamInfo> devices = {byte};
    for (int i = 0; i < 10; ++i) devices.push_back(word);
    for (int i = 0; i < 4; ++i) devices.push_back(byte);
    t[216] = {kAreaSetup, 24, devices};
    t[217] = {kAreaSetup, 8, [&] {
                  std::vector<ParamInfo> p = {byte};
                  for (int i = 0; i < 10; ++i) p.push_back(word);
                  return p;
              }()};
    std::vector<ParamInfo> port;
    for (uint32_t p = 0; p < 68; ++p) {
        const bool isByte = (p >= 4 && p <= 11) || (p >= 20 && p <= 27) || (p >= 44 && p <= 51) || p >= 60;
        port.push_back(isByte ? U8(0, 120, p >= 44 && p <= 51 ? 6 : 0) : flag);
    }
    t[178] = {kAreaCurrent, 32, port};
    t[478] = {kAreaCurrent, 16, {flag}};
    return t;
}

int32_t Word(const char* four) { return int32_t(LoadBE32(reinterpret_cast<const uint8_t*>(four))); }

// What a case expects the slot to lose.
struct SlotCase {
    const char* name;  // model name of the device put in the slot
    bool compensation, frequency, highPass, slotFlag;
};

class DeviceSlotTest : public ::testing::TestWithParam<SlotCase> {};

constexpr uint32_t kSlot = 1, kOtherSlot = 2, kDeviceId = 40;

TEST_P(DeviceSlotTest, ResetsWhatTheDeviceLacksInItsSlotOnly)
{
    const SlotCase c = GetParam();
    RulesMemory mem{DeviceTable()};
    // The device (channel 5) and another device with its own model (channel 6).
    mem.Put(216, 5, 0, int32_t(kDeviceId));
    mem.Put(216, 5, 1, Word(c.name));
    mem.Put(216, 5, 2, Word(c.name + 4));
    mem.Put(216, 6, 0, int32_t(kDeviceId + 1));
    mem.Put(216, 6, 1, Word("TQ6 "));
    mem.Put(216, 6, 2, Word("    "));
    auto sentinel = [&](uint32_t p) {
        const int32_t def = mem.E(178)->GetDefaultValue(0, p);
        const int32_t v = mem.Fit(178, p, p >= 20 && p <= 27 ? 50 : def + 1);
        return v == def ? mem.Fit(178, p, def - 1) : v;
    };
    std::vector<uint32_t> cells;
    for (uint32_t p = 12; p <= 27; ++p) cells.push_back(p);
    for (uint32_t p = 36; p <= 51; ++p) cells.push_back(p);
    for (uint32_t slot : {kSlot, kOtherSlot})
        for (uint32_t row = 4 * slot; row < 4 * slot + 4; ++row)
            for (uint32_t p : cells) mem.Put(178, row, p, sentinel(p));
    const bool hasFlags = mem.E(478) && mem.E(478)->HasStorage();
    if (hasFlags)
        for (uint32_t ch : {kSlot + 6, kOtherSlot + 6}) mem.Put(478, ch, 0, 1);

    ASSERT_EQ(mem.Set(217, kSlot, 0, int32_t(kDeviceId)), kMemOk);
    EXPECT_EQ(mem.Raw(217, kSlot, 0), int32_t(kDeviceId));

    for (uint32_t row = 4 * kSlot; row < 4 * kSlot + 4; ++row)
        for (uint32_t p : cells) {
            int32_t want = sentinel(p);
            if (p >= 12 && p <= 19 && c.highPass) want = 0;
            if (p >= 20 && p <= 27 && c.frequency) want = 28;
            if (p >= 36 && c.compensation) want = mem.E(178)->GetDefaultValue(row, p);
            EXPECT_EQ(mem.Raw(178, row, p), want) << c.name << " row " << row << " parameter " << p;
        }
    for (uint32_t row = 4 * kOtherSlot; row < 4 * kOtherSlot + 4; ++row)
        for (uint32_t p : cells) EXPECT_EQ(mem.Raw(178, row, p), sentinel(p)) << "other slot row " << row;
    if (hasFlags) {
        EXPECT_EQ(mem.Raw(478, kSlot + 6, 0), c.slotFlag ? 0 : 1) << c.name;
        EXPECT_EQ(mem.Raw(478, kOtherSlot + 6, 0), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, DeviceSlotTest,
                         ::testing::Values(SlotCase{"Trn3216 ", false, false, false, false},  // full I/O rack
                                           SlotCase{"TrnA16  ", true, false, false, false},   // no compensation
                                           SlotCase{"TrnA08  ", true, true, true, false},     // no filter either
                                           SlotCase{"TrnB32  ", false, true, false, true},    // switch, no frequency
                                           SlotCase{"TQ9     ", true, true, true, true},      // a console
                                           SlotCase{"WB2     ", false, false, false, false},  // fixed window unit
                                           SlotCase{"Unknown ", false, false, false, false},  // first row
                                           SlotCase{"Trn3216x", false, false, false, false}   // all 8 bytes compared
                                           ));

TEST(DeviceSlot, NoDeviceOrAnotherParameterChangesNothing)
{
    RulesMemory mem{DeviceTable()};
    mem.Put(216, 5, 0, int32_t(kDeviceId));
    mem.Put(216, 5, 1, Word("TQ9 "));
    mem.Put(216, 5, 2, Word("    "));
    mem.Put(178, 4 * kSlot, 12, 1);
    mem.Put(178, 4 * kSlot, 20, 50);
    // An id no device has, and the device's id written to a name parameter.
    ASSERT_EQ(mem.Set(217, kSlot, 0, int32_t(kDeviceId + 9)), kMemOk);
    ASSERT_EQ(mem.Set(217, kSlot, 1, int32_t(kDeviceId)), kMemOk);
    EXPECT_EQ(mem.Raw(217, kSlot, 0), int32_t(kDeviceId + 9));
    EXPECT_EQ(mem.Raw(217, kSlot, 1), int32_t(kDeviceId));
    EXPECT_EQ(mem.Raw(178, 4 * kSlot, 12), 1);
    EXPECT_EQ(mem.Raw(178, 4 * kSlot, 20), mem.Fit(178, 20, 50));
}

// A stage-box port setting (178, row, parameter) reaches the input patched to
// that port of the unit in the row's slot: the unit's port window (0-63 for a
// generic unit, 32-63 for a WB9, 16-31 for a WB2) is laid over its rows from
// the unit's first slot, which the rack binding names for a unit that spans
// two slots.
TEST(StageBoxPort, ReachesTheInputOnThatPortOfTheUnit)
{
    auto table = DeviceTable();
    table[789] = {kAreaSetup, 512, Repeat(U8(0, 1), 9)};  // a console unit's ports (64 per slot) with a head amp
    RulesMemory mem{table};
    struct Unit {
        uint32_t device, slot;
        int32_t id;
        const char* name;
    };
    const Unit units[] = {{5, 2, 40, "Trn6432 "}, {6, 5, 41, "WB2     "}, {7, 6, 42, "WB9     "}};
    for (const Unit& u : units) {
        mem.Put(216, u.device, 0, u.id);
        mem.Put(216, u.device, 1, Word(u.name));
        mem.Put(216, u.device, 2, Word(u.name + 4));
        mem.Put(217, u.slot, 0, u.id);
        for (uint32_t port = 0; port < 64; ++port) mem.Put(789, 64 * u.slot + port, 4, 1);
    }
    // The generic unit has 64 ports: it spans slots 2 and 3.
    mem.State().rack.getRackMasterSlot = [](void*, uint32_t slot, uint8_t* master) {
        *master = uint8_t(slot == 3 ? 2 : slot);
        return int32_t(0);
    };
    struct Input {
        uint32_t input;
        int32_t id, port;  // the unit and its port, through receive port input + 1
    };
    const Input inputs[] = {{7, 40, 45}, {8, 40, 2}, {9, 41, 17}, {10, 41, 37}, {11, 42, 40}};
    for (const Input& i : inputs) {
        mem.Put(148, i.input, 0, int32_t(i.input + 1));
        mem.Put(218, 0, i.input, (i.id << 8) | i.port);
    }
    struct Case {
        const char* what;
        uint32_t row, parameter;
        int32_t input;  // the input whose gain follows, -1: none
    };
    const Case cases[] = {
        {"the second slot of a unit that spans two", 13, 4 + 45 % 8, 7},
        {"the first slot of that unit", 8, 4 + 2, 8},
        {"a WB2's port 17", 20, 4 + 1, 9},
        {"a WB2's port 37, out of its window", 22, 4 + (37 - 16) % 8, -1},
        {"a WB9's port 40", 25, 4 + 0, 11},
        {"a port nobody is patched to", 12, 4 + 37 % 8, -1},
    };
    int32_t value = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++value;
        ASSERT_EQ(mem.Set(178, c.row, c.parameter, value), kMemOk);
        for (const Input& i : inputs)
            EXPECT_EQ(mem.Raw(479, i.input, 1) == value, int32_t(i.input) == c.input) << "input " << i.input;
    }
}

TEST(DeviceModels, NamesGiveTheirColumnsAndUnknownNamesTheFirstRow)
{
    DeviceAttributes a;
    ASSERT_TRUE(LookupDeviceModel("WB9     ", &a));
    EXPECT_FALSE(a.genericUnit);
    EXPECT_TRUE(a.remoteHeadAmp);
    EXPECT_EQ(a.headAmpPorts, 255);
    ASSERT_TRUE(LookupDeviceModel("TrnA08  ", &a));
    EXPECT_TRUE(a.genericUnit);
    EXPECT_FALSE(a.compensationPair);
    EXPECT_EQ(a.headAmpPorts, 8);
    DeviceAttributes first, unknown;
    ASSERT_TRUE(LookupDeviceModel("Trn3216 ", &first));
    ASSERT_TRUE(LookupDeviceModel("NoSuch  ", &unknown));
    EXPECT_EQ(unknown.headAmpPorts, first.headAmpPorts);
    EXPECT_TRUE(unknown.remoteHeadAmp && unknown.compensationPair && unknown.highPassFrequency &&
                unknown.highPassSwitch && unknown.genericUnit && unknown.slotFlag);
}

}  // namespace
}  // namespace vega::tq::test
