// The shared event list facade: the locked wrapper and the facade that
// stands while the console has no list.
#include <gtest/gtest.h>

#include "EventListFacade.h"
#include "olib_OVariant.h"

using namespace EventList;

TEST(EventListFacade, UnattachedWrapperAnswersDetached)
{
    ExclusiveEventListFacade wrapper;
    EXPECT_EQ(wrapper.isEnabled(), kErrDetached);
    EXPECT_EQ(wrapper.getCount(), kErrDetached);
    EXPECT_EQ(wrapper.setManualEvent(0), kErrDetached);
    NoListEventListFacade inner;
    std::recursive_mutex lock;
    EXPECT_EQ(wrapper.attach(&inner, nullptr), 0x80000000u);
    EXPECT_EQ(wrapper.attach(&inner, &lock), 0u);
    EXPECT_EQ(wrapper.attach(&inner, &lock), 0x80000000u);
    EXPECT_EQ(wrapper.getCount(), 0u);
}

TEST(EventListFacade, SharedFacadeReportsItselfDisabled)
{
    EXPECT_EQ(destroyEventListFacade(), 0u);
    ExclusiveEventListFacade* facade = createEventListFacade();
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(createEventListFacade(), facade);

    EXPECT_EQ(facade->isEnabled(), 0u);
    TimeCode t;
    KX40LibraryRecallDestination destination;
    // Changes are refused as disabled; queries answer as without a list.
    EXPECT_EQ(facade->setMode(1), kErrDisabled);
    EXPECT_EQ(facade->insertTimeCodeLibraryRecallEvent(0, &t, 2, 0, 1, &destination), kErrDisabled);
    EXPECT_EQ(facade->removeAllEvents(), kErrDisabled);
    EXPECT_EQ(facade->locate(&t, nullptr), kErrDisabled);
    EXPECT_EQ(facade->getMode(), 0u);
    EXPECT_EQ(facade->getCount(), 0u);
    EXPECT_EQ(facade->getCurrentIndex(), 0xFFFFFFFFu);
    EXPECT_EQ(facade->getStartTime(&t), kErrNoList);
    EXPECT_EQ(facade->advanceTime(&t, nullptr), 0u);
    EXPECT_EQ(facade->revertPendingEdit(), kErrNoPendingEdit);
    OVariant v;
    EXPECT_EQ(facade->getEventParam(v, 0, 0), kErrNoList);

    // Enabled, it still has no list to change.
    EXPECT_EQ(facade->setEnabled(1), 0u);
    EXPECT_EQ(facade->isEnabled(), 1u);
    EXPECT_EQ(facade->setMode(1), kErrNoList);

    EXPECT_EQ(destroyEventListFacade(), 0u);
    ExclusiveEventListFacade* again = createEventListFacade();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->isEnabled(), 0u);
    destroyEventListFacade();
}
