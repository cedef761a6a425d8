// Receiver data on a full TQ memory: a change of a receiver's data reaches
// the input channels its receiver channel feeds, by the receiver a port is
// assigned to and by the network device the receive-port map names, and
// every input's receiver flags follow.
#include "tq_full_memory.h"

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

}  // namespace
}  // namespace vega::tq::test
