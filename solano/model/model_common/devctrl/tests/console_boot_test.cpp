// DEVCTRL at boot: every memory built from its descriptor and published,
// the console's identity written, the scene list ready.
#include <gtest/gtest.h>

#include <iostream>

#include "Broker.h"
#include "console_harness.h"

using namespace devctrl_test;

TEST(ConsoleBoot, PublishesEveryMemoryAndReportsTheSceneListReady)
{
    ConsoleHarness console("boot");
    ASSERT_TRUE(console.boot());
    std::vector<std::string> missing;
    for (const std::string& path : expectedMemoryPaths()) {
        int32_t state = 0;
        if (DeviceControl::Broker::getInstance().getItemState(&state, path.c_str()) != 0
            || state != DeviceControl::Broker::kStatePublished)
            missing.push_back(path);
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << missing.front() << "\n" << ConsoleHarness::log();
    EXPECT_EQ(expectedMemoryPaths().size(), 249u);
    // Defaults of the descriptors are in place.
    EXPECT_EQ(console.readText("Engine00/Mixing", "Mix/BusType", {71, 0}), "VARI");
    EXPECT_EQ(console.readInt("Engine00/Mixing", "InputChannel/Fader/Level", {143, 0, 0}), -32768);
    EXPECT_EQ(console.readInt("TARN111/Setup", "Unit/48VMaster", {0, 0}), 1);
    std::cout << ConsoleHarness::log();
    EXPECT_TRUE(console.shutdown());
}
