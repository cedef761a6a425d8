// The console's library lists: a recall handed to device control is in
// flight until it completes, the list is refreshed or 20 s of polling pass;
// stores wait for it; only one request waits in the mailbox.
#include <gtest/gtest.h>

#include "ConsoleLibraryLists.h"
#include "DevCtrlAdvancedTask.h"
#include "MixConsoleErrorPool.h"
#include "oswrap.h"

using namespace DeviceControl;

namespace {

// The decorator's lock is a kernel semaphore.
struct OswrapUp {
    OswrapUp() { oswrap_init(); }
};

struct Lists : ::testing::Test {
    void SetUp() override
    {
        LibraryRecallMailbox::getInstance().reset();
        LibraryRecallMailbox::getInstance().start();
        ASSERT_EQ(inner.store("1.00", "", "Lead vocal", {}, "", ""), 0u);
        ASSERT_EQ(inner.store("2.00", "", "Kick", {}, "", ""), 0u);
    }
    void TearDown() override { LibraryRecallMailbox::getInstance().reset(); }
    MMSFUNC::ListItemHandle item(const char* number)
    {
        MMSFUNC::ListItemHandle h;
        list.findItem(&h, number);
        return h;
    }
    uint32_t recall(const char* number)
    {
        MMSFUNC::DataHash hash;
        return list.recall(item(number), "Player", {{"#Ch", OVariant(5)}}, "InputChannel", 0, 0, &hash, nullptr);
    }
    OswrapUp up;
    MMSFUNC::RecursiveMutex mutex{"LIBTEST"};
    LibraryListForNimbusConsole inner{28, "ACTOR LIBRARY"};
    LibraryListForNimbusConsoleWithCommunicator list{&inner, &mutex};
};

} // namespace

TEST_F(Lists, ARecallInFlightHoldsStoresUntilItCompletes)
{
    ASSERT_EQ(recall("1.00"), 0u);
    EXPECT_TRUE(list.isPendingRecall("1.00"));
    EXPECT_EQ(list.store("3.00", "", "New", {}, "", ""), 0x80000006u);
    // Device control takes the request and carries it out on the list.
    LibraryRecallRequest taken;
    ASSERT_EQ(LibraryRecallMailbox::getInstance().take(&taken), 0u);
    EXPECT_EQ(taken.libraryKind, 28);
    EXPECT_EQ(taken.number, "1.00");
    EXPECT_EQ(taken.placeholders.at("#Ch").getInteger(), 5u);
    MMSFUNC::DataHash digest = taken.digest;
    EXPECT_FALSE(inner.recall(item("1.00"), "", {}, "", 0, 0, &digest, nullptr) & 0x80000000u);
    EXPECT_FALSE(list.isPendingRecall("1.00"));
    EXPECT_EQ(list.store("3.00", "", "New", {}, "", ""), 0u);
}

TEST_F(Lists, ASecondRequestBeforeTheFirstIsTakenIsRefusedAndTheFirstStaysInFlight)
{
    ASSERT_EQ(recall("1.00"), 0u);
    EXPECT_EQ(recall("2.00"), 0x80000000u);
    EXPECT_TRUE(list.isPendingRecall("1.00"));
    EXPECT_FALSE(list.isPendingRecall("2.00"));
    LibraryRecallRequest taken;
    ASSERT_EQ(LibraryRecallMailbox::getInstance().take(&taken), 0u);
    EXPECT_EQ(taken.number, "1.00");
    EXPECT_NE(LibraryRecallMailbox::getInstance().take(&taken), 0u);
}

TEST_F(Lists, ARefreshOrTwentySecondsOfPollingEndTheRecall)
{
    ASSERT_EQ(recall("1.00"), 0u);
    EXPECT_EQ(list.refresh(), 0u);
    EXPECT_FALSE(list.isPendingRecall("1.00"));

    LibraryRecallMailbox::getInstance().reset();
    LibraryRecallMailbox::getInstance().start();
    ASSERT_EQ(recall("2.00"), 0u);
    for (int tick = 0; tick < 20; ++tick)
        list.checkModificationAfter(1000);
    EXPECT_TRUE(list.isPendingRecall("2.00"));  // exactly 20000 ms: not yet
    list.checkModificationAfter(1000);
    EXPECT_FALSE(list.isPendingRecall("2.00"));
    EXPECT_EQ(inner.waitedMs(), 0u);
}
