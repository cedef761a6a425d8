// The start of the two UI bridges: each side is started once its task has
// attached, whichever side attaches first and however late, and only the
// sides still waiting are told again. No console runs here: the tasks'
// attaches are made by the test, at the rounds it chooses.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "BridgePlatform.h"
#include "ConsoleBoot.h"
#include "DevCtrlCommon.h"

namespace {

constexpr uint32_t kGui = 1u << DeviceControl::kTaskGuib;
constexpr uint32_t kHui = 1u << (DeviceControl::kTaskGuib + 1);

// A bridge's task attaches from its own thread, never the bridge's.
void attachFromTask(UI::BridgePlatform& bridge)
{
    std::thread([&bridge] { bridge.attach(nullptr, nullptr); }).join();
}

void detachFromTask(UI::BridgePlatform& bridge)
{
    bridge.releaseEnd(true);
    std::thread([&bridge] { bridge.detach(nullptr, nullptr); }).join();
}

struct Case {
    const char* name;
    int guiRound;  // the round (1 = first) in whose notice the side attaches; 0 never
    int huiRound;
    uint32_t expected;
    std::vector<uint32_t> notices;  // the sides told in each round
};

} // namespace

TEST(BridgeStart, EachSideStartsOnceItHasAttachedWhateverTheOrder)
{
    const Case cases[] = {
        {"both at once", 1, 1, 0, {kGui | kHui}},
        // The GUI's start takes its turn, the HUI's times out: the HUI is
        // started in the next round, the GUI is not asked to start again.
        {"HUI after the GUI's start", 1, 2, 0, {kGui | kHui, kHui}},
        {"HUI three rounds late", 1, 4, 0, {kGui | kHui, kHui, kHui, kHui}},
        {"GUI after the HUI", 2, 1, 0, {kGui | kHui, kGui | kHui}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UI::BridgePlatform gui("", "", 1, nullptr);
        UI::BridgePlatform hui("", "", 2, nullptr);
        std::vector<uint32_t> notices;
        const auto nudge = [&](uint32_t tasks) {
            notices.push_back(tasks);
            const int round = int(notices.size());
            if (round == c.guiRound)
                attachFromTask(gui);
            if (round == c.huiRound)
                attachFromTask(hui);
        };
        // Nothing of a console moves here: the limit only ends a start that
        // would never come.
        KrnlStallWatch watch(30000);
        EXPECT_EQ(Kx40Host::startBridges(&gui, &hui, nudge, watch, 20), c.expected);
        EXPECT_EQ(notices, c.notices);
        detachFromTask(gui);
        detachFromTask(hui);
    }
}

TEST(BridgeStart, ASideThatNeverAttachesEndsAsAStallAndARefusedStartAtOnce)
{
    {
        UI::BridgePlatform gui("", "", 1, nullptr);
        UI::BridgePlatform hui("", "", 2, nullptr);
        int rounds = 0;
        const auto nudge = [&](uint32_t tasks) {
            if (++rounds == 1)
                attachFromTask(gui);
            EXPECT_EQ(tasks, rounds == 1 ? (kGui | kHui) : kHui);
        };
        KrnlStallWatch watch(50);
        EXPECT_EQ(Kx40Host::startBridges(&gui, &hui, nudge, watch, 5), UI::BridgePlatform::kNotReady);
        EXPECT_GE(rounds, 1);
        detachFromTask(gui);
        detachFromTask(hui);
    }
    {
        // A bridge that was started before refuses another start: that is
        // an answer, not a wait.
        UI::BridgePlatform gui("", "", 1, nullptr);
        UI::BridgePlatform hui("", "", 2, nullptr);
        attachFromTask(gui);
        ASSERT_EQ(gui.start(0), 0u);
        int rounds = 0;
        KrnlStallWatch watch(30000);
        EXPECT_EQ(Kx40Host::startBridges(&gui, &hui, [&](uint32_t) { ++rounds; }, watch, 5), 0x80000000u);
        EXPECT_EQ(rounds, 1);
        detachFromTask(gui);
        detachFromTask(hui);
    }
    KrnlStallWatch watch(30000);
    EXPECT_EQ(Kx40Host::startBridges(nullptr, nullptr, [](uint32_t) {}, watch), 0x80000000u);
}
