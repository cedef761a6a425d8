// The GPI and MIDI executors the device control calls after each recall: inert
// as the program builds them; enabled by the test, a scene "1.05" becomes a
// program change and its output settings become pulses and levels.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GpiExec.h"
#include "MidiExec.h"

namespace {

std::vector<uint8_t> g_written;
uint32_t g_writes = 0;
uint32_t g_failAt = ~0u;  // the one write that fails

uint32_t recordWrite(uint32_t slot, const void* data, uint32_t length, uint32_t* count)
{
    if (slot != 0)
        return 0x80000003;
    if (g_writes++ == g_failAt)
        return 0x80000000;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    g_written.insert(g_written.end(), b, b + length);
    *count = length;
    return 0;
}

class Midi : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_written.clear();
        g_writes = 0;
        g_failAt = ~0u;
        midi.setWriter(recordWrite);
        midi.setEnabled(true);
        midi.setChannel(3);
    }
    MIDI::Exec midi;
};

TEST(Periphery, AsBuiltNeitherExecutorActs)
{
    g_written.clear();
    MIDI::Exec::instance().setWriter(recordWrite);
    EXPECT_EQ(MIDI::Exec::instance().onSceneRecalled(1, "1.05", 4), 0u);
    MIDI::Exec::instance().setWriter(nullptr);
    EXPECT_TRUE(g_written.empty());

    EXPECT_EQ(GPI::Exec::instance().onSceneRecalled("1.05", 1, 0), 0x80000000u);
    EXPECT_EQ(GPI::Exec::instance().onSceneRecalled(nullptr, 1, 0), 0x80000000u);
    // A console other than the first two is none of this executor's business.
    EXPECT_EQ(GPI::Exec::instance().onSceneRecalled("1.05", GPI::kUnitConsole, 3), 0u);
}

TEST(Periphery, SceneNumbers)
{
    const struct {
        const char* text;
        uint32_t number;
    } rows[] = {
        {"1.05", 105},
        {"0.99", 0x80000000},
        {"1.00", 100},
        {"999.99", 99999},
        {"1000.00", 0x80000000},
        {"12a.5", 0x80000000},  // the number ends at the letter: 12
        {"1.05 rest", 105},
        {"42949673.00", 0x80000000},  // would wrap to a small number on 32 bits
    };
    for (const auto& r : rows)
        EXPECT_EQ(MIDI::Exec::sceneNumber(r.text, uint8_t(std::string(r.text).size())), r.number) << r.text;
    EXPECT_EQ(MIDI::Exec::sceneNumber("1.05", 0), 0x80000000u);
    EXPECT_EQ(MIDI::Exec::sceneNumber(nullptr, 4), 0x80000000u);
}

TEST_F(Midi, BankModeSendsTheFirstRowThatHoldsTheScene)
{
    midi.setProgram(2, 7, MIDI::kEventScene, 105);
    midi.setProgram(5, 9, MIDI::kEventScene, 105);
    EXPECT_EQ(midi.onSceneRecalled(1, "1.05", 4), 0u);
    EXPECT_EQ(g_written, (std::vector<uint8_t>{0xB3, 0x00, 0x00, 0xB3, 0x20, 0x02, 0xC3, 0x07}));
    EXPECT_TRUE(midi.takeOutputActivity());

    // The port fails at the program change: not sent, and the next row is tried.
    g_written.clear();
    g_writes = 0;
    g_failAt = 2;
    midi.onSceneRecalled(1, "1.05", 4);
    EXPECT_EQ(g_written,
              (std::vector<uint8_t>{0xB3, 0x00, 0x00, 0xB3, 0x20, 0x02, 0xB3, 0x00, 0x00, 0xB3, 0x20, 0x05, 0xC3, 0x09}));
    EXPECT_TRUE(midi.takeOutputActivity());
    // Failing throughout: nothing counts as sent.
    g_written.clear();
    g_writes = 0;
    g_failAt = 0;
    midi.setWriter([](uint32_t, const void*, uint32_t, uint32_t*) -> uint32_t { return 0x80000000; });
    midi.onSceneRecalled(1, "1.05", 4);
    EXPECT_FALSE(midi.takeOutputActivity());
    midi.setWriter(recordWrite);

    // Only flag 1 and a scene the table can hold.
    g_written.clear();
    EXPECT_EQ(midi.onSceneRecalled(0, "1.05", 4), 0x80000000u);
    EXPECT_EQ(midi.onSceneRecalled(1, "0.05", 4), 0x80000000u);
    EXPECT_TRUE(g_written.empty());
}

TEST_F(Midi, FixedRowAndAllChannelsSendWithoutBankSelect)
{
    midi.setProgram(3, 11, MIDI::kEventScene, 105);
    midi.setProgram(0, 4, MIDI::kEventScene, 105);
    midi.setFixedRow(1);
    midi.onSceneRecalled(1, "1.05", 4);
    EXPECT_EQ(g_written, (std::vector<uint8_t>{0xC3, 11}));

    g_written.clear();
    midi.setAllChannels(true);
    midi.onSceneRecalled(1, "1.05", 4);
    EXPECT_EQ(g_written, (std::vector<uint8_t>{0xC0, 4, 0xC3, 11}));

    // A stored channel with no row: nothing, and said so.
    g_written.clear();
    midi.setAllChannels(false);
    midi.setChannel(16);
    EXPECT_EQ(midi.onSceneRecalled(1, "1.05", 4), 0x80000000u);
    EXPECT_TRUE(g_written.empty());
}

// A scene's output settings, as a test console would keep them.
struct Scene {
    std::map<std::string, std::vector<uint32_t>> values;
};

uint32_t readScene(void* user, const char* scene, const char* path, uint32_t index, uint32_t* value)
{
    const Scene& s = *static_cast<const Scene*>(user);
    if (std::string(scene) != "1.05")
        return 0x80000002;
    const auto it = s.values.find(path);
    if (it == s.values.end() || index >= it->second.size())
        return 0x80000003;
    *value = it->second[index];
    return 0;
}

TEST(Periphery, GpiPulsesAndSwitchesThePortsTheSceneAsksFor)
{
    GPI::PortRecord ports[9];
    for (uint8_t i = 0; i < 8; ++i)
        ports[i].port = i;
    GPI::OutputDevice device;
    Scene scene;
    scene.values["GPI/OutPort/ToConsole/On"] = {0, 1};
    scene.values["GPI/OutPort/ToConsole/Setting"] = {1, 2, 0, 7, 0, 0, 0, 0};
    scene.values["GPI/OutPort/ToEngine/On"] = {0};
    GPI::Exec gpi;
    gpi.setPorts(ports);
    gpi.setOutputDevice(&device);
    gpi.setSceneReader(readScene, &scene);

    gpi.setEnabled(true, false);
    EXPECT_EQ(gpi.onSceneRecalled("1.05", GPI::kUnitConsole, 2), 0x80000000u);
    EXPECT_EQ(device.port(0).pulses, 0);
    gpi.setEnabled(true, true);

    // The engine's switch is off: nothing moves.
    EXPECT_EQ(gpi.onSceneRecalled("1.05", 1, 0), 0u);
    EXPECT_EQ(device.port(0).pulses, 0);

    // The second console's switch is on.
    EXPECT_EQ(gpi.onSceneRecalled("1.05", GPI::kUnitConsole, 2), 0u);
    EXPECT_EQ(device.port(0).pulses, 1);
    EXPECT_EQ(device.port(0).pulseMs, GPI::kPulseMs);
    EXPECT_EQ(device.port(1).state[2], 1);
    EXPECT_EQ(device.port(2).state[2], 0);
    EXPECT_EQ(ports[3].current, GPI::kStateOff) << "a state no port has is not taken";
    EXPECT_EQ(gpi.lastPortFailures(), 0u);

    // The same scene again changes nothing; the lock holds everything.
    gpi.onSceneRecalled("1.05", GPI::kUnitConsole, 2);
    EXPECT_EQ(device.port(0).pulses, 1);
    GPI::setLocked(true);
    EXPECT_EQ(gpi.onSceneRecalled("1.05", GPI::kUnitConsole, 2), 0x80000000u);
    GPI::setLocked(false);

    // An unknown scene reads nothing.
    EXPECT_EQ(gpi.onSceneRecalled("2.00", GPI::kUnitConsole, 2), 0x80000002u);
}

} // namespace
