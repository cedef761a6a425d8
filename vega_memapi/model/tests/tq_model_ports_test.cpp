// Receiver data on a full TQ memory: a change of a receiver's data reaches
// the input channels its receiver channel feeds, by the receiver a port is
// assigned to and by the network device the receive-port map names, and
// every input's receiver flags follow.
#include "tq_full_memory.h"

#include <cstring>
#include <iterator>

#include "TqAccess.h"

namespace vega::tq::test {
namespace {

int32_t Word(const char* four)
{
    return int32_t(LoadBE32(reinterpret_cast<const uint8_t*>(four)));
}

class TqReceivers : public TqFullMemory {
protected:
    // Device d of the network device list, with its id and eight-character model.
    void Device(uint32_t d, int32_t id, const char* model8)
    {
        E(216)->WriteRawValue(d, 0, id, 0);
        E(216)->WriteRawValue(d, 1, Word(model8), 0);
        E(216)->WriteRawValue(d, 2, Word(model8 + 4), 0);
    }
    // Device d's unit name (up to 32 characters, zero padded).
    void Unit(uint32_t d, const char* name)
    {
        char text[32] = {};
        std::memcpy(text, name, std::min<size_t>(std::strlen(name), sizeof text));
        for (uint32_t w = 0; w < 8; ++w) E(216)->WriteRawValue(d, 3 + w, Word(text + 4 * w), 0);
    }
    void Patch(uint32_t input, int32_t code) { ASSERT_EQ(E(148)->SetValueAndMark(input, 0, code, kAll, 0), kMemOk); }
    void Set(uint32_t id, uint32_t ch, uint32_t p, int32_t v) { E(id)->SetValueAndMark(ch, p, v, kAll, 0); }
    int32_t Raw(uint32_t id, uint32_t ch, uint32_t p) { return E(id)->GetRawValue(ch, p); }
};

TEST_F(TqReceivers, ReceiverDataReachTheInputsTheirChannelsFeed)
{
    constexpr uint32_t kAssigned = 10, kUnassigned = 11, kNetwork = 20;
    Device(3, 30, "AXT400  ");  // a receiver whose channels carry the flag
    Device(4, 40, "ULXD4D  ");
    Device(5, 50, "Trn3216 ");  // not a receiver
    // Input 10 on console input 3 (code 67), assigned to channel 1 of device 3.
    ASSERT_EQ(E(922)->SetValueAndMark(2, 0, (3 << 8) | 1, kAll, 0), kMemOk);
    Patch(kAssigned, 67);
    Patch(kUnassigned, 68);
    // Input 20 on receive port 5, which the map gives channel 2 of device 40.
    Set(218, 0, 4, (40 << 8) | 2);
    Patch(kNetwork, 5);

    struct Change {
        const char* what;
        uint32_t element, channel, parameter;
        int32_t value;
        uint32_t input, target, targetParameter;
    };
    const Change changes[] = {
        {"level of the assigned channel", 887, 3, 1, 21, kAssigned, 892, 0},
        {"kind 1 of the assigned channel", 887, 3, 160 + 1, 77, kAssigned, 892, 1},
        {"kind 10 of the assigned channel", 887, 3, 32 + 4 * 1 + 1, 78, kAssigned, 892, 10},
        {"port data of the assigned channel", 928, 1 + 32 * 3, 4, 9, kAssigned, 929, 4},
        {"device data", 948, 3, 0, 5, kAssigned, 892, 6},
        {"kind 7 of the assigned channel", 949, 3, 1, 6, kAssigned, 892, 7},
        {"kind 8 of the assigned channel", 967, 3, 1, 12, kAssigned, 892, 8},
        {"level of the network channel", 887, 4, 2, 33, kNetwork, 892, 0},
        {"port data of the network channel", 928, 2 + 32 * 4, 3, 14, kNetwork, 929, 3},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Set(c.element, c.channel, c.parameter, c.value);
        EXPECT_EQ(Raw(c.target, c.input, c.targetParameter), c.value);
    }
    // Data of another receiver channel reach nobody.
    const int32_t before = Raw(892, kAssigned, 7);
    Set(949, 3, 2, 99);
    EXPECT_EQ(Raw(892, kAssigned, 7), before);

    // The flags of every input follow its receiver.
    struct Flags {
        uint32_t input;
        int32_t fed, model, channel, axt;
    };
    const Flags flags[] = {{kAssigned, 1, 5, 1, 1}, {kNetwork, 1, 1, 2, 0}, {kUnassigned, 0, 0, 0, 0}};
    for (const Flags& f : flags) {
        SCOPED_TRACE(f.input);
        EXPECT_EQ(Raw(891, f.input, 0), f.fed);
        EXPECT_EQ(Raw(940, f.input, 0), f.model);
        EXPECT_EQ(Raw(940, f.input, 1), f.channel);
        EXPECT_EQ(Raw(929, f.input, 11), f.axt);
    }

    // A port mapped to a device that is no receiver is fed by none.
    Set(218, 0, 4, (50 << 8) | 2);
    EXPECT_EQ(Raw(891, kNetwork, 0), 0);

    // A whole refresh brings every kind of the receiver's data over.
    E(887)->WriteRawValue(3, 192 + 1, 55, 0);  // kind 2
    E(892)->WriteRawValue(kAssigned, 2, 0, 0);
    memRefreshReceiverInputs(memory.GetElements(), kAll);
    EXPECT_EQ(Raw(892, kAssigned, 2), 55);
    EXPECT_EQ(Raw(892, kAssigned, 1), 77);
    EXPECT_TRUE(misses.cells.empty()) << Report();
}

// Receiver data written at an input (892, 929) go to the receiver that feeds
// it now: the input's patch and the receive-port map name it, and a change of
// either is followed at once, not at the next recall.
TEST_F(TqReceivers, ReceiverDataFollowThePatchAndThePortMap)
{
    constexpr uint32_t kInput = 20;
    Device(4, 40, "ULXD4D  ");
    Device(6, 60, "AD4Q    ");
    Set(218, 0, 4, (40 << 8) | 2);  // receive port 5: device 40, channel 2
    Set(218, 0, 6, (60 << 8) | 1);  // receive port 7: device 60, channel 1
    struct Step {
        const char* what;
        uint32_t element, channel, parameter;
        int32_t value;
        uint32_t device, receiverChannel;  // where the input's data go afterwards
    };
    const Step steps[] = {
        {"patched to receive port 5", 148, kInput, 0, 5, 4, 2},
        {"patched to receive port 7", 148, kInput, 0, 7, 6, 1},
        {"port 7 mapped to channel 3 of device 40", 218, 0, 6, (40 << 8) | 3, 4, 3},
    };
    int32_t level = 30, data = 3;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Set(step.element, step.channel, step.parameter, step.value);
        ++level, ++data;
        Set(892, kInput, 1, level);  // kind 1 of the receiver channel
        Set(929, kInput, 3, data);
        for (uint32_t d : {4u, 6u})
            for (uint32_t c = 0; c < 4; ++c) {
                const bool fed = d == step.device && c == step.receiverChannel;
                EXPECT_EQ(Raw(887, d, 160 + c) == level, fed) << "device " << d << " channel " << c;
                EXPECT_EQ(Raw(928, c + 32 * d, 3) == data, fed) << "device " << d << " channel " << c;
            }
    }
    EXPECT_TRUE(misses.cells.empty()) << Report();
}

// A device whose model is changed gives up the receiver assignments past the
// model's channels: none for a ULXD4 past channel 0, an AXT400 keeps 0 and 1.
// Assignments of other devices stay.
TEST_F(TqReceivers, ADeviceModelKeepsTheAssignmentsOfItsChannels)
{
    struct Case {
        const char* model;
        uint32_t channels;  // the assignments it keeps
    };
    const Case cases[] = {{"ULXD4   ", 1}, {"QLXD4   ", 1}, {"AXT400  ", 2}};
    constexpr uint32_t kDevice = 3, kOther = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Console inputs 1-4 assigned to channels 0-3 of the device, console
        // input 9 (code 193) and receive port 1 to its channel 1, console
        // input 5 to channel 2 of another device.
        for (uint32_t ch = 0; ch < 4; ++ch) Set(922, ch, 0, int32_t((kDevice << 8) | ch));
        Set(922, 8, 0, (kDevice << 8) | 1);
        Set(923, 0, 0, (kDevice << 8) | 1);
        Set(922, 4, 0, (kOther << 8) | 2);
        E(216)->WriteRawValue(kDevice, 2, Word("    "), 0);
        E(216)->WriteRawValue(kDevice, 1, Word(c.model), 0);
        Set(216, kDevice, 2, Word(c.model + 4));
        for (uint32_t ch = 0; ch < 4; ++ch)
            EXPECT_EQ(Raw(922, ch, 0), ch < c.channels ? int32_t((kDevice << 8) | ch) : 0xFFFF) << "channel " << ch;
        const int32_t one = c.channels > 1 ? (kDevice << 8) | 1 : 0xFFFF;
        EXPECT_EQ(Raw(922, 8, 0), one);
        EXPECT_EQ(Raw(923, 0, 0), one);
        EXPECT_EQ(Raw(922, 4, 0), (kOther << 8) | 2);
    }
}

// A network setup entry (library 20) keeps the receive-port map with the
// devices it names; recalling it gives each port the present device whose
// unit name (and model) match the entry's device the port named, wherever
// that device sits now. The present devices stay as they are.
TEST_F(TqReceivers, NetworkSetupRecallMapsEachPortToThePresentDevice)
{
    struct Dev {
        int32_t id;
        const char *model, *unit;
    };
    const Dev stored[] = {{40, "Trn4832E", "UnitA"}, {41, "Ti6E    ", "UnitB"}, {42, "        ", "Stage Left"},
                          {43, "To6E    ", "Side"},    {44, "XYZ     ", "Gone"}};
    const Dev present[] = {{50, "Ti6E    ", "UnitB"}, {51, "Trn4832E", "UnitA"}, {52, "DVS     ", "Stage Right"},
                           {53, "        ", "Stage Left"}, {54, "Trn2416E", "Side"}};
    struct Port {
        const char* what;
        int32_t stored, before, after;
    };
    const Port ports[] = {
        {"the model and unit of the device the port names", (41 << 8) | 3, 0xFFFF, 0x3203},
        {"the equal model before another I/O rack", (40 << 8) | 7, 0xFFFF, 0x3307},
        {"a blank model: the whole unit name", (42 << 8) | 1, 0xFFFF, 0x3501},
        {"another I/O rack with the unit's name", (43 << 8) | 2, 0xFFFF, 0x3602},
        {"no device with the unit's name", (44 << 8) | 0, 0x3301, 0x3301},
        {"no device", 0xFF05, 0x3301, 0xFF05},
        {"a device number out of range", (30 << 8) | 1, 0x3301, 0x3301},
        {"a device the entry does not hold", (45 << 8) | 1, 0x3301, 0x3301},
    };
    auto place = [&](const Dev* devices) {
        for (uint32_t d = 0; d < 5; ++d) {
            Device(d, devices[d].id, devices[d].model);
            Unit(d, devices[d].unit);
        }
    };
    CLibraryBase* setups = Library(20);
    ASSERT_NE(setups, nullptr);
    place(stored);
    for (uint32_t n = 0; n < std::size(ports); ++n) E(218)->WriteRawValue(0, n, ports[n].stored, 0);
    ASSERT_EQ(setups->StoreEntry(0, 0, 1, kAll, 0), kMemOk);

    place(present);
    for (uint32_t n = 0; n < std::size(ports); ++n) E(218)->WriteRawValue(0, n, ports[n].before, 0);
    ASSERT_EQ(setups->RecallEntry(0, 0, 1, kAll, true, 0), kMemOk);
    for (uint32_t n = 0; n < std::size(ports); ++n) {
        SCOPED_TRACE(ports[n].what);
        EXPECT_EQ(Raw(218, 0, n), ports[n].after);
        EXPECT_EQ(Raw(712, 0, n), ports[n].after);  // the shadow words follow the map
    }
    for (uint32_t d = 0; d < 5; ++d) EXPECT_EQ(Raw(216, d, 0), present[d].id);
    EXPECT_TRUE(misses.cells.empty()) << Report();
}

}  // namespace
}  // namespace vega::tq::test
