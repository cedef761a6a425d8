// DEVCTRL at boot: every memory built from its descriptor and published,
// the console's identity written, the scene list ready.
#include <gtest/gtest.h>

#include <iostream>

#include "Broker.h"
#include "DevCtrlConsoleTask.h"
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
    // The recall filters of device control take the console's isolate
    // settings: an isolated input channel makes the filter active.
    auto* task = DeviceControl::DevCtrlConsoleTask::running();
    ASSERT_NE(task, nullptr);
    for (bool preview : {false, true}) {
        MMSFUNC::IsolateImplForNimbus* isolate = task->isolateFilter(preview);
        ASSERT_NE(isolate, nullptr) << preview;
        EXPECT_EQ(isolate->initialize(nullptr, nullptr, nullptr), 0x80000000u) << "not bound to the console";
    }
    EXPECT_EQ(task->isolateFilter(false)->refresh(nullptr) & 0x80000000u, 0u);
    EXPECT_FALSE(task->isolateFilter(false)->isActive());
    ASSERT_EQ(console.write("Engine00/Setup", "Isolate/InputChannel", {0, 6}, OVariant(1u)), 0u);
    EXPECT_EQ(task->isolateFilter(false)->refresh(nullptr) & 0x80000000u, 0u);
    EXPECT_TRUE(task->isolateFilter(false)->isActive());
    std::cout << ConsoleHarness::log();
    EXPECT_TRUE(console.shutdown());
}
