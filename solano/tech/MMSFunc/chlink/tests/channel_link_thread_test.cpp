// The link flags are read by other tasks (through the channel link entry
// point) while the owning task rebuilds the manager and writes changed
// flags into its snapshot: the reads take the manager's lock. Run under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "chlink/ChannelLinkManager.h"
#include "../../contents/tests/support.h"

using contents_test::put;
using namespace MMSFUNC;

TEST(ChannelLinkThreads, FlagQueriesMeetRebuildsAndFlagChanges)
{
    contents_test::Kx40Memories m;
    put(*m.mixing, "InputChannel/ChannelLink/GroupId", {1, 0, 0}, OVariant(uint32_t(5)));
    put(*m.mixing, "InputChannel/ChannelLink/GroupId", {2, 0, 0}, OVariant(uint32_t(5)));
    put(*m.mixing, "ChannelLink/Input/Fader", {0, 5, 0, 0}, OVariant(uint32_t(1)));
    ChannelLinkManager manager;
    ASSERT_EQ(manager.setup(&m.collection, 0x50006, 0x60006, true, nullptr, 0), 0u);

    std::atomic<bool> started{false}, stop{false};
    std::atomic<uint32_t> seenOn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            seenOn += manager.isParameterFlagOn(0, 5, "ChannelLink/Input/Fader", 0) ? 1 : 0;
            manager.isParameterFlagOn(1, 3, "ChannelLink/Output/EQ", 0);
            started.store(true);
        }
    });
    while (!started.load())
        std::this_thread::yield();
    for (uint32_t round = 0; round < 40; ++round) {
        put(*m.mixing, "ChannelLink/Output/EQ", {0, 3, 0, 0}, OVariant(uint32_t(round % 2)));
        manager.notify(round % 4 == 0 ? NOTIFY_REBUILD : NOTIFY_CHANGES);
    }
    stop.store(true);
    reader.join();
    EXPECT_GT(seenOn.load(), 0u);
    EXPECT_TRUE(manager.isParameterFlagOn(0, 5, "ChannelLink/Input/Fader", 0));
    EXPECT_TRUE(manager.isParameterFlagOn(1, 3, "ChannelLink/Output/EQ", 0));
}
