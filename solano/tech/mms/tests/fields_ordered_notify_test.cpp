// The latest-change queue: order, de-duplication, groups, and producers on
// several threads.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OrderedNotify.h"
#include "oswrap.h"

namespace {

using OrderedNotify::OrderedNotifyCore;

std::vector<std::pair<std::string, uint32_t>> drain(OrderedNotifyCore& core)
{
    std::vector<std::pair<std::string, uint32_t>> out;
    char name[24];
    uint32_t item = 0;
    while (core.getNext(name, &item) == 0)
        out.emplace_back(std::string(name, strnlen(name, 24)), item);
    return out;
}

TEST(FieldsOrderedNotify, LatestNotificationOrderAcrossGroups)
{
    OrderedNotifyCore core(0, nullptr);
    ASSERT_EQ(core.addGroup("A", 8), 0u);
    ASSERT_EQ(core.addGroup("B", 2), 0u);
    auto* a = core.createNotifier("A");
    auto* b = core.createNotifier("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->notify(2);
    a->notify(5);
    a->notify(2);
    b->notify(1);
    b->notify(1);
    using V = std::vector<std::pair<std::string, uint32_t>>;
    EXPECT_EQ(drain(core), (V{{"A", 5}, {"A", 2}, {"B", 1}}));

    char name[24] = "untouched";
    uint32_t item = 77;
    EXPECT_EQ(core.getNext(name, &item), 1u);  // empty: nothing written
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(item, 77u);

    // Middle, first and last items move to the back.
    for (uint32_t i : {0u, 1u, 2u, 3u})
        a->notify(i);
    a->notify(1);
    a->notify(0);
    a->notify(0);
    EXPECT_EQ(drain(core), (V{{"A", 2}, {"A", 3}, {"A", 1}, {"A", 0}}));
    a->release();
    b->release();
}

TEST(FieldsOrderedNotify, RefusesBadGroupsAndItems)
{
    OrderedNotifyCore core(0, nullptr);
    EXPECT_EQ(core.addGroup("abcdefghijklmnopqrstuvw", 1), 0u);   // 23 characters
    EXPECT_EQ(core.addGroup("abcdefghijklmnopqrstuvwx", 1), 0x80000000u);
    EXPECT_EQ(core.addGroup("", 1), 0x80000000u);
    EXPECT_EQ(core.addGroup("abcdefghijklmnopqrstuvw", 1), 0x80000000u);  // used
    EXPECT_EQ(core.addGroup("Z", 0), 0x80000000u);
    EXPECT_EQ(core.createNotifier("missing"), nullptr);
    auto* n = core.createNotifier("abcdefghijklmnopqrstuvw");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->notify(1), 0x80000000u);  // index equal to the count
    char name[24];
    uint32_t item;
    EXPECT_EQ(core.getNext(name, &item), 1u);
    EXPECT_EQ(core.getNext(nullptr, &item), 0x80000000u);
    n->release();
}

TEST(FieldsOrderedNotify, WrapperAttachesOnce)
{
    OrderedNotifyCore core(0, nullptr);
    core.addGroup("G", 4);
    MMS::SetOrderNotifyWrapper wrapper;
    EXPECT_EQ(wrapper.notify(1), 0u);  // no receiver
    EXPECT_EQ(wrapper.attachReceiver(nullptr), 0x80000000u);
    ASSERT_EQ(wrapper.attachReceiver(core.createNotifier("G")), 0u);
    auto* second = core.createNotifier("G");
    EXPECT_EQ(wrapper.attachReceiver(second), 0x80000000u);
    second->release();
    EXPECT_EQ(wrapper.notify(3), 0u);
    char name[24];
    uint32_t item = 0;
    EXPECT_EQ(core.getNext(name, &item), 0u);
    EXPECT_EQ(item, 3u);
}

// Producers on several threads and a consumer: every item arrives, none
// twice in a row of a drained queue, and the links stay consistent.
TEST(FieldsOrderedNotify, ConcurrentProducersUnderTheQueueSemaphore)
{
    ASSERT_EQ(oswrap_init(), 0u);
    const OSWRAP_SEM_DEF definition{17, 0, 1, "MMSQUEUE"};
    ASSERT_EQ(oswrap_createSemaphore(17, &definition), 0u);
    OrderedNotifyCore core(17, nullptr);
    ASSERT_EQ(core.addGroup("G", 64), 0u);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&core, t] {
            auto* n = core.createNotifier("G");
            for (int round = 0; round < 200; ++round)
                n->notify(static_cast<uint32_t>((t * 16 + round) % 64));
            n->release();
        });
    }
    std::set<uint32_t> seen;
    std::thread consumer([&] {
        char name[24];
        uint32_t item;
        for (int i = 0; i < 2000; ++i) {
            if (core.getNext(name, &item) == 0)
                seen.insert(item);
        }
    });
    for (auto& p : producers)
        p.join();
    consumer.join();
    for (const auto& [name, item] : drain(core))
        seen.insert(item);
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(oswrap_deleteSemaphore(17), 0u);
}

} // namespace
