// Meter frames, the receive store and the plug-in host's meter read.
#include <gtest/gtest.h>

#include <vector>

#include "meter_receive.h"

namespace {

std::vector<uint8_t> frameWithSlotValues()
{
    std::vector<uint8_t> f(METER_FRAME_SIZE, 0);
    // Value i of slot s is s * 100 + i.
    for (uint32_t s = 0; s < METER_SLOTS; ++s)
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t v = s * 100 + i;
            uint8_t* p = f.data() + 22 + 16 * s + 4 * i;
            p[0] = uint8_t(v >> 24);
            p[1] = uint8_t(v >> 16);
            p[2] = uint8_t(v >> 8);
            p[3] = uint8_t(v);
        }
    return f;
}

} // namespace

TEST(MeterFrame, DecodesOnlyTheSlotsOwnValues)
{
    const std::vector<uint8_t> f = frameWithSlotValues();
    std::vector<uint32_t> out(64, 0xEEEEEEEE);
    ASSERT_EQ(meter_decodeSharcFrame(f.data(), METER_FRAME_SIZE, 0, out.data(), 64), 0u);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[3], 3u);
    // Slot 0 asked for 64 values stops at its own four.
    EXPECT_EQ(out[4], 0xEEEEEEEEu);
    ASSERT_EQ(meter_decodeSharcFrame(f.data(), METER_FRAME_SIZE, 15, out.data(), 64), 0u);
    EXPECT_EQ(out[0], 1500u);
    EXPECT_EQ(out[3], 1503u);
    struct Case {
        const uint8_t* frame;
        uint32_t length, slot;
        uint32_t* values;
        uint32_t count;
    };
    const Case refused[] = {{nullptr, METER_FRAME_SIZE, 0, out.data(), 1},
                            {f.data(), METER_FRAME_SIZE - 1, 0, out.data(), 1},
                            {f.data(), METER_FRAME_SIZE, 16, out.data(), 1},
                            {f.data(), METER_FRAME_SIZE, 0, nullptr, 1},
                            {f.data(), METER_FRAME_SIZE, 0, out.data(), 0}};
    for (const Case& c : refused)
        EXPECT_EQ(meter_decodeSharcFrame(c.frame, c.length, c.slot, c.values, c.count), 0x80000001u);
}

TEST(MeterStore, ReadsFailUntilStartedThenFollowTheReceiver)
{
    uint32_t values[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(meter_readPluginMeters(values, sizeof values, 0, 0), 0x80000000u);
    // The host's read passes the store's failure on.
    EXPECT_EQ(readPluginMeter(0, 0, 63, values, sizeof values), 0x80000000u);
    EXPECT_EQ(readPluginMeter(0, 0, 64, values, sizeof values), 0x80000001u);
    EXPECT_EQ(readPluginMeter(0, 16, 0, values, sizeof values), 0x80000001u);
    EXPECT_EQ(readPluginMeter(24, 0, 0, values, sizeof values), 0x80000001u);

    MeterReceiveStore& store = MeterReceiveStore::getInstance();
    ASSERT_EQ(store.start(), 0u);
    EXPECT_EQ(meter_readPluginMeters(values, sizeof values, 2, 5), 0u);
    EXPECT_EQ(values[0], 0u);
    EXPECT_EQ(values[7], 0u);
    const std::vector<uint8_t> f = frameWithSlotValues();
    ASSERT_EQ(store.storeFrame(2, f.data(), METER_FRAME_SIZE), 0u);
    store.setReceiving(true);
    ASSERT_EQ(readPluginMeter(2, 5, 0, values, sizeof values), 0u);
    EXPECT_EQ(values[0], 500u);
    EXPECT_EQ(values[3], 503u);
    EXPECT_EQ(store.storeFrame(32, f.data(), METER_FRAME_SIZE), 0x80000001u);
    store.stop();
    EXPECT_EQ(meter_readPluginMeters(values, sizeof values, 2, 5), 0x80000000u);
}
