// Callback stacks: plane-mask dispatch, order, the shared node pool and removal.
#include <gtest/gtest.h>

#include <vector>

#include "CallbackStack.h"

namespace vega {
namespace {

std::vector<int> g_calls;
int32_t First(MemEventRecord*) { g_calls.push_back(1); return 11; }
int32_t Second(MemEventRecord*) { g_calls.push_back(2); return 22; }
int32_t Third(MemEventRecord* e) { g_calls.push_back(3); return int32_t(e->dispatchedPlanes); }
// Drops one registration of the stack that is running it.
CStackedCallback* g_running = nullptr;
MemCallback g_drop = nullptr;
int32_t Dropper(MemEventRecord*)
{
    g_calls.push_back(0);
    g_running->Remove(g_drop);
    return 0;
}

struct CallbackTest : ::testing::Test {
    void SetUp() override { g_calls.clear(); }
    CListNodeRepository pool{2048};
    CStackedCallback stack{&pool};
    MemEventRecord event;
};

TEST_F(CallbackTest, MaskZeroIsRefused)
{
    EXPECT_FALSE(stack.Add(0, &First));
    EXPECT_EQ(stack.Count(), 0u);
    EXPECT_EQ(pool.FreeCount(), 2048u);
}

TEST_F(CallbackTest, OnlyCallbacksWhosePlanesMeetAreCalledInOrder)
{
    ASSERT_TRUE(stack.Add(0x10, &First));
    ASSERT_TRUE(stack.Add(0x01, &Second));
    ASSERT_TRUE(stack.Add(0xFFFF, &Third));
    EXPECT_EQ(stack.Dispatch(0x0F, event), 0x0F);  // Third returns the planes written into the event
    EXPECT_EQ(g_calls, (std::vector<int>{2, 3}));
    g_calls.clear();
    EXPECT_EQ(stack.Dispatch(0x1F, event), 0x1F);
    EXPECT_EQ(g_calls, (std::vector<int>{1, 2, 3}));
    g_calls.clear();
    CStackedCallback empty(&pool);
    EXPECT_EQ(empty.Dispatch(0x40, event), 0x40);  // nothing called: the planes come back
}

TEST_F(CallbackTest, RemoveTakesTheEarlierDuplicateAndKeepsOrder)
{
    stack.Add(1, &First);
    stack.Add(1, &Second);
    stack.Add(2, &First);
    EXPECT_TRUE(stack.Remove(&First));
    stack.Dispatch(3, event);
    EXPECT_EQ(g_calls, (std::vector<int>{2, 1}));
    g_calls.clear();
    stack.Dispatch(1, event);  // the remaining First has mask 2
    EXPECT_EQ(g_calls, (std::vector<int>{2}));
    EXPECT_TRUE(stack.Remove(&First));
    EXPECT_FALSE(stack.Remove(&First));
    EXPECT_FALSE(stack.Remove(&Third));
}

TEST_F(CallbackTest, PoolExhaustionFallsBackToHeapNodesThatAreReused)
{
    CStackedCallback other(&pool);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_TRUE(stack.Add(1, &First));
        ASSERT_TRUE(other.Add(1, &Second));
    }
    EXPECT_EQ(pool.FreeCount(), 0u);
    ASSERT_TRUE(stack.Add(1, &Third));  // a heap node
    EXPECT_TRUE(stack.Remove(&Third));
    EXPECT_EQ(pool.FreeCount(), 1u);  // the heap node joined the pool
    ASSERT_TRUE(other.Add(1, &Third));
    EXPECT_EQ(pool.FreeCount(), 0u);
    EXPECT_EQ(stack.Count(), 1024u);
    EXPECT_EQ(other.Count(), 1025u);
}

TEST_F(CallbackTest, RemovalFromInsideADispatchKeepsTheWalkOnTheList)
{
    struct Case {
        MemCallback drop;
        std::vector<int> during, after;
    } cases[] = {
        {&Second, {1, 0, 3}, {1, 0, 3}},      // a later registration is not called any more
        {&First, {1, 0, 2, 3}, {0, 2, 3}},    // an earlier one has already run
        {&Dropper, {1, 0, 2, 3}, {1, 2, 3}},  // the running callback itself
    };
    for (const Case& c : cases) {
        CStackedCallback running(&pool);
        for (MemCallback cb : {&First, &Dropper, &Second, &Third}) running.Add(1, cb);
        g_running = &running;
        g_drop = c.drop;
        g_calls.clear();
        running.Dispatch(1, event);
        EXPECT_EQ(g_calls, c.during);
        EXPECT_EQ(running.Count(), 3u);
        EXPECT_EQ(pool.FreeCount(), 2048u - 3);  // the dropped node is back in the pool
        g_calls.clear();
        running.Dispatch(1, event);
        EXPECT_EQ(g_calls, c.after);
    }
}

// Callers skip the dispatch of an empty stack: it must not look empty while
// a registration is linked, and must once the last one has left.
bool g_emptyWhileRunning = true;
int32_t DropSelf(MemEventRecord*)
{
    g_running->Remove(&DropSelf);
    g_emptyWhileRunning = g_running->IsEmpty();
    return 0;
}

TEST_F(CallbackTest, EmptyOnlyWithNoRegistrationLinked)
{
    EXPECT_TRUE(stack.IsEmpty());
    ASSERT_TRUE(stack.Add(0x10, &First));
    EXPECT_FALSE(stack.IsEmpty());
    EXPECT_TRUE(stack.Remove(&First));
    EXPECT_TRUE(stack.IsEmpty());

    stack.Add(1, &DropSelf);
    g_running = &stack;
    stack.Dispatch(1, event);
    EXPECT_FALSE(g_emptyWhileRunning);
    EXPECT_TRUE(stack.IsEmpty());  // the node removed while running is unlinked when the dispatch ends
}

TEST_F(CallbackTest, DestroyedStackGivesItsNodesBack)
{
    {
        CStackedCallback temp(&pool);
        temp.Add(1, &First);
        temp.Add(1, &Second);
        EXPECT_EQ(pool.FreeCount(), 2046u);
    }
    EXPECT_EQ(pool.FreeCount(), 2048u);
}

}  // namespace
}  // namespace vega
