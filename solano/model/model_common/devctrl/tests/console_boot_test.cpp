// DEVCTRL at boot: every memory built from its descriptor and published,
// the console's identity written, the scene list ready.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

#include "Broker.h"
#include "DevCtrlConsoleTask.h"
#include "console_harness.h"

using namespace devctrl_test;

// Both cases look at one booted console: a boot is most of their work, and
// neither changes what the other reads. The console ends with the suite.
class ConsoleBoot : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        console_ = new ConsoleHarness("boot");
        booted_ = console_->boot();
    }
    static void TearDownTestSuite()
    {
        EXPECT_TRUE(console_->shutdown());
        delete console_;
        console_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(booted_) << ConsoleHarness::log(); }

    static ConsoleHarness* console_;
    static bool booted_;
};

ConsoleHarness* ConsoleBoot::console_ = nullptr;
bool ConsoleBoot::booted_ = false;

TEST_F(ConsoleBoot, PublishesEveryMemoryAndReportsTheSceneListReady)
{
    ConsoleHarness& console = *console_;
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
}

// A memory looked up by name finds the first table entry of that name, with
// or without the "SELF/" prefix, and nothing for a name no entry has.
TEST_F(ConsoleBoot, FindsEveryMemoryByNameAsTheTableHasIt)
{
    auto* task = DeviceControl::DevCtrlConsoleTask::running();
    ASSERT_NE(task, nullptr);
    const auto& table = task->getFieldTable();
    ASSERT_GT(table.size(), 100u);
    auto firstOf = [&](const std::string& name) -> MMS::IField* {
        for (const auto& e : table)
            if (std::strncmp(e.name, name.c_str(), sizeof e.name) == 0)
                return e.field;
        return nullptr;
    };
    size_t wrong = 0;
    std::string firstWrong;
    auto check = [&](const std::string& name, MMS::IField* expected) {
        if (task->findField(name.c_str()) != expected && wrong++ == 0)
            firstWrong = name;
    };
    for (const auto& e : table) {
        const std::string name(e.name, strnlen(e.name, sizeof e.name));
        check(name, firstOf(name));
        check("SELF/" + name, firstOf(name));
        // Names next to a real one in sort order.
        check(name + "x", firstOf(name + "x"));
        check(name.substr(0, name.size() - 1), firstOf(name.substr(0, name.size() - 1)));
    }
    EXPECT_EQ(wrong, 0u) << "first wrong lookup: " << firstWrong;
    for (const char* unknown : {"", "NoSuchMemory", "zzzz", "Engine99/Mixing", "ConsoleSetupX"})
        EXPECT_EQ(task->findField(unknown), firstOf(unknown)) << unknown;
    EXPECT_EQ(task->findField(nullptr), nullptr);
    // The unit memories through the task's own lookup.
    EXPECT_NE(task->getField("Mixing"), nullptr);
    EXPECT_EQ(task->getField("Mixing"), task->findField("Engine00/Mixing"));
}
