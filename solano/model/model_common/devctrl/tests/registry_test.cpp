// The item registry: paths, adding and removing, the two-step withdrawal of
// an item in use, acquisitions by access mode, link frameworks of units and
// the facade sync that task loops run on every refresh.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "registry_support.h"

using namespace devctrl_test;
using DeviceControl::Broker;
using DeviceControl::IFacade;

namespace {

struct NullFramework : DeviceControl::IUnitLinks {
    uint32_t setPrmWithLinks(const char*, const char*, const char*, const uint32_t*, const uint32_t*, uint32_t, const OVariant&,
                             uint32_t, uint32_t) override
    {
        return kNotHandled;
    }
    uint32_t getPrmWithLinks(const char*, const char*, const char*, const uint32_t*, const uint32_t*, uint32_t, OVariant*,
                             uint32_t) override
    {
        return kNotHandled;
    }
    uint32_t getPrmMinWithLinks(const char*, const char*, const char*, const uint32_t*, uint32_t, OVariant*) override
    {
        return kNotHandled;
    }
    uint32_t getPrmMaxWithLinks(const char*, const char*, const char*, const uint32_t*, uint32_t, OVariant*) override
    {
        return kNotHandled;
    }
    uint32_t getArrayLinkCount(const char*, const char*, const char*, const uint32_t*, const uint32_t*, const uint32_t*,
                               uint32_t) override
    {
        return 0;
    }
};

struct Registry : ::testing::Test {
    FreshBroker fresh;
    Broker& broker = fresh.broker();
    Memory memory;
};

} // namespace

TEST(RegistryUninitialised, AnswersNotInitialisedExceptForItsStart)
{
    Broker::getInstance().reset();
    Memory memory;
    EXPECT_EQ(Broker::getInstance().addFieldItem(&memory.field, "Mixing", 0, 0), 0x80000009u);
    IFacade* f = nullptr;
    EXPECT_EQ(Broker::getInstance().acquireFacade(&f, "Mixing", 0, 0, 0, 0), 0x80000009u);
    RecordingNotifier n;
    EXPECT_EQ(Broker::getInstance().initialize(13, &n), 0u);
    EXPECT_EQ(Broker::getInstance().initialize(13, &n), 0x80000004u);
    Broker::getInstance().reset();
}

TEST_F(Registry, PathsNamesAndDuplicates)
{
    ASSERT_EQ(broker.addFieldItem(&memory.field, "Engine00/Mixing", 0, 0), 0u);
    // The unit was made on the way, owned by no task.
    int32_t state = 0;
    ASSERT_EQ(broker.getItemState(&state, "Engine00"), 0u);
    EXPECT_EQ(state, -1);
    EXPECT_EQ(broker.removeItem("Engine00"), 0x8000000Au);

    EXPECT_EQ(broker.getItemState(&state, "Engine00//Mixing"), 0u);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(broker.getItemState(&state, "Engine00///Mixing"), 0u);
    EXPECT_EQ(broker.getItemState(&state, "/Engine00/Mixing"), 0x80000006u);
    EXPECT_EQ(broker.getItemState(&state, "Engine00/mixing"), 0x80000006u);

    EXPECT_EQ(broker.addFieldItem(&memory.field, "Engine00/Mixing", 0, 0), 0x80000008u);
    EXPECT_EQ(broker.addFieldItem(&memory.field, "ABCDEFGHIJKLMNOPQRSTUVWX", 0, 0), 0x80000006u);  // 24
    EXPECT_EQ(broker.addFieldItem(&memory.field, "ABCDEFGHIJKLMNOPQRSTUVW", 0, 0), 0u);            // 23
    EXPECT_EQ(broker.addFieldItem(&memory.field, "Engine00/Mixing/Below", 0, 0), 0x8000000Au);

    // Acquiring a unit is refused; so is a leaf's path written with a trailing separator.
    IFacade* f = nullptr;
    EXPECT_EQ(broker.acquireFacade(&f, "Engine00", 0, 0, 0, 0), 0x80000004u);
    EXPECT_EQ(broker.addFieldItem(&memory.field, "Console", 0, 0), 0u);
    EXPECT_EQ(broker.acquireFacade(&f, "Console/", 0, 0, 0, 0), 0x80000006u);
    EXPECT_EQ(f, nullptr);
    // Every add told every task (kind 0).
    for (const auto& t : fresh.notifier.take())
        EXPECT_EQ(t, std::make_pair(0u, 0u));
}

TEST_F(Registry, AnItemInUseIsWithdrawnInTwoSteps)
{
    const uint16_t owner = ownTaskId();
    ASSERT_EQ(broker.addFieldItem(&memory.field, "Engine00/Mixing", 0, 0), 0u);
    fresh.notifier.take();

    std::atomic<IFacade*> held{nullptr};
    std::mutex step;
    std::condition_variable changed;
    int phase = 0;
    std::thread user([&] {
        IFacade* f = nullptr;
        EXPECT_EQ(broker.acquireFacade(&f, "Engine00/Mixing", 0, 0, 0, 0), 0u);
        EXPECT_FALSE(f->isReadOnly());
        const uint32_t idx[2] = {2, 0};
        EXPECT_EQ(f->setPrm(OVariant(321), nullptr, "InputChannel/Level", 18, idx, 2, false, 0, 0, nullptr), 0x100u);
        // Only the owner removes.
        EXPECT_EQ(broker.removeItem("Engine00/Mixing"), 0x8000000Au);
        held = f;
        std::unique_lock<std::mutex> lock(step);
        phase = 1;
        changed.notify_all();
        changed.wait(lock, [&] { return phase == 2; });
        lock.unlock();
        IFacade* mine = held.exchange(nullptr);
        EXPECT_EQ(broker.releaseFacade(&mine, "Engine00/Mixing"), 0u);
        EXPECT_EQ(mine, nullptr);
    });
    {
        std::unique_lock<std::mutex> lock(step);
        changed.wait(lock, [&] { return phase == 1; });
    }
    EXPECT_EQ(memory.level(2), 321);
    // In use: withdrawing, every task told (kind 1), no new acquisition.
    EXPECT_EQ(broker.removeItem("Engine00/Mixing"), 0x80000004u);
    int32_t state = 0;
    EXPECT_EQ(broker.getItemState(&state, "Engine00/Mixing"), 0u);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(fresh.notifier.take(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
    IFacade* late = nullptr;
    EXPECT_EQ(broker.acquireFacade(&late, "Engine00/Mixing", 0, 0, 0, 0), 0x80000004u);
    {
        std::lock_guard<std::mutex> lock(step);
        phase = 2;
    }
    changed.notify_all();
    user.join();
    // The last release told the owner alone (kind 2); now the removal goes through.
    EXPECT_EQ(fresh.notifier.take(), (std::vector<std::pair<uint32_t, uint32_t>>{{owner, 2}}));
    MMS::IField* back = nullptr;
    EXPECT_EQ(broker.removeFieldItem(&back, "Engine00/Mixing"), 0u);
    EXPECT_EQ(back, &memory.field);
    EXPECT_EQ(broker.getItemState(&state, "Engine00/Mixing"), 0x80000006u);
}

// A holder that no task refresh reaches hears of a withdrawal of an item in
// use, after the registry's lock is let go, so it can give its facade back
// there and then; an item nobody uses, or a listener taken off, hears nothing.
TEST_F(Registry, AWithdrawalListenerCanGiveItsFacadeBackWhileTheOwnerAsks)
{
    struct Holder : DeviceControl::IWithdrawalListener {
        void withdrawing(const char* path) override
        {
            told.emplace_back(path);
            if (facade != nullptr)
                EXPECT_EQ(Broker::getInstance().releaseFacade(&facade, path), 0u);
        }
        IFacade* facade = nullptr;
        std::vector<std::string> told;
    } holder;
    broker.addWithdrawalListener(&holder);
    broker.addWithdrawalListener(&holder);
    ASSERT_EQ(broker.addFieldItem(&memory.field, "Engine00/Mixing", 0, 0), 0u);
    ASSERT_EQ(broker.addFieldItem(&memory.field, "Engine00/Setup", 0, 0), 0u);
    asOtherTask([&] { EXPECT_EQ(broker.acquireFacade(&holder.facade, "Engine00/Mixing", 0, 0, 0, 0), 0u); });

    EXPECT_EQ(broker.removeItem("Engine00/Setup"), 0u);
    EXPECT_TRUE(holder.told.empty());
    // Still in use when asked: withdrawing; given back during the call.
    EXPECT_EQ(broker.removeItem("Engine00/Mixing"), 0x80000004u);
    EXPECT_EQ(holder.told, std::vector<std::string>{"Engine00/Mixing"});
    EXPECT_EQ(holder.facade, nullptr);
    EXPECT_EQ(broker.removeItem("Engine00/Mixing"), 0u);

    broker.removeWithdrawalListener(&holder);
    ASSERT_EQ(broker.addFieldItem(&memory.field, "Engine00/Mixing", 0, 0), 0u);
    IFacade* kept = nullptr;
    asOtherTask([&] { EXPECT_EQ(broker.acquireFacade(&kept, "Engine00/Mixing", 0, 0, 0, 0), 0u); });
    EXPECT_EQ(broker.removeItem("Engine00/Mixing"), 0x80000004u);
    EXPECT_EQ(holder.told.size(), 1u);
    EXPECT_EQ(broker.releaseFacade(&kept, "Engine00/Mixing"), 0u);
}

TEST_F(Registry, WriterOnlyItemsGiveOtherTasksReadOnlyFacades)
{
    const uint16_t writer = ownTaskId();
    ASSERT_EQ(broker.addFieldItem(&memory.field, "Engine00/Setup", Broker::kAccessWriterOnly, 0), 0u);
    IFacade* mine = nullptr;
    ASSERT_EQ(broker.acquireFacade(&mine, "Engine00/Setup", 0, 0, 0, 0), 0u);
    EXPECT_FALSE(mine->isReadOnly());
    asOtherTask([&] {
        IFacade* f = nullptr;
        // The client id named is the writer's; the calling task decides.
        ASSERT_EQ(broker.acquireFacade(&f, "Engine00/Setup", 0, 0, 0, writer), 0u);
        EXPECT_TRUE(f->isReadOnly());
        EXPECT_EQ(f->clientTaskId(), writer);
        EXPECT_EQ(broker.releaseFacade(&f, "Engine00/Setup"), 0u);
    });
    EXPECT_EQ(broker.releaseFacade(&mine, "Engine00/Setup"), 0u);
    IFacade* none = nullptr;
    EXPECT_EQ(broker.releaseFacade(&none, "Engine00/Setup"), 0x80000002u);
}

TEST_F(Registry, ObjectItemsAndTheirSecondInterface)
{
    struct First {
        virtual ~First() = default;
        int a = 1;
    };
    struct Second {
        virtual ~Second() = default;
        int b = 2;
    };
    struct Both : First, Second {};
    Both object;
    ASSERT_EQ(broker.addObjectItem(static_cast<First*>(&object), "Engine00/Event"), 0u);
    ASSERT_EQ(broker.setObjectInterface("Engine00/Event", static_cast<Second*>(&object)), 0u);
    void* p = nullptr;
    ASSERT_EQ(broker.acquireObject(&p, "Engine00/Event"), 0u);
    EXPECT_EQ(static_cast<First*>(p)->a, 1);
    void* q = nullptr;
    ASSERT_EQ(broker.acquireObjectInterface(&q, "Engine00/Event"), 0u);
    EXPECT_EQ(static_cast<Second*>(q)->b, 2);
    EXPECT_EQ(broker.releaseObject(&p, "Engine00/Event"), 0u);
    EXPECT_EQ(broker.releaseObjectInterface(&q, "Engine00/Event"), 0u);
    void* back = nullptr;
    EXPECT_EQ(broker.removeObjectItem(&back, "Engine00/Event"), 0u);
    EXPECT_EQ(back, static_cast<First*>(&object));
}

TEST_F(Registry, UnitFrameworksAreHandedOutOnceAndReachTheFacades)
{
    NullFramework console;
    NullFramework engine;
    ASSERT_EQ(broker.addComposite("Engine00"), 0u);
    ASSERT_EQ(broker.setLinkFramework(&console, nullptr), 0u);
    ASSERT_EQ(broker.setLinkFramework(&engine, "Engine00"), 0u);
    EXPECT_EQ(broker.setLinkFramework(&engine, "Engine00"), 0x80000001u);
    ASSERT_EQ(broker.addFieldItem(&memory.field, "Engine00/Mixing", 0, 0), 0u);
    ASSERT_EQ(broker.addFieldItem(&memory.field, "Console", 0, 0), 0u);
    EXPECT_EQ(broker.setLinkFramework(&engine, "Console"), 0x80000004u);

    IFacade* unit = nullptr;
    IFacade* top = nullptr;
    ASSERT_EQ(broker.acquireFacade(&unit, "Engine00/Mixing", 0, 0, 0, 0), 0u);
    ASSERT_EQ(broker.acquireFacade(&top, "Console", 0, 0, 0, 0), 0u);
    EXPECT_EQ(unit->linkFramework(), &engine);
    EXPECT_STREQ(unit->unitName(), "Engine00");
    EXPECT_EQ(top->linkFramework(), &console);
    EXPECT_STREQ(top->unitName(), "");
    broker.releaseFacade(&unit, "Engine00/Mixing");
    broker.releaseFacade(&top, "Console");

    DeviceControl::IUnitLinks* out = nullptr;
    EXPECT_EQ(broker.getLinkFramework(&out, "Engine00"), 0u);
    EXPECT_EQ(out, &engine);
    EXPECT_EQ(broker.getLinkFramework(&out, "Engine00"), 0u);
    EXPECT_EQ(out, nullptr);
}

TEST_F(Registry, SyncFacadeFollowsPublicationAndWithdrawal)
{
    struct Observer : DeviceControl::IFacadeNotifier {
        void attached(const char* root, IFacade*) override { lines.push_back(std::string("+") + root); }
        void detached(const char* root, IFacade*) override { lines.push_back(std::string("-") + root); }
        std::vector<std::string> lines;
    } observer;
    IFacade* slot = nullptr;
    // The task's side runs on threads of their own; the owner is this thread.
    asOtherTask([&] {
        EXPECT_EQ(broker.syncFacade(&slot, "Engine00/Mixing", 0, 1, 0, &observer), 0u);  // not there yet
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(broker.syncFacade(nullptr, "Engine00/Mixing", 0, 1, 0, &observer), 0x80000000u);
    });
    ASSERT_EQ(broker.addFieldItem(&memory.field, "Engine00/Mixing", 0, 0), 0u);
    asOtherTask([&] {
        EXPECT_EQ(broker.syncFacade(&slot, "Engine00/Mixing", 0, 1, 0, &observer), 0u);
        ASSERT_NE(slot, nullptr);
        // Mode 1 registered the client for change marks.
        const uint32_t idx[2] = {0, 0};
        memory.field.setPrm(OVariant(5), "Mixing", "InputChannel/Level", 18, idx, 2, false, 0, 0x7FFF, 0, nullptr);
        uint8_t changed = 0;
        EXPECT_EQ(slot->checkChangedFlags(&changed, nullptr, nullptr, nullptr, 0, 0), 0u);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(broker.syncFacade(&slot, "Engine00/Mixing", 0, 1, 0, &observer), 0u);  // held: nothing to do
    });
    EXPECT_EQ(broker.removeItem("Engine00/Mixing"), 0x80000004u);
    asOtherTask([&] { EXPECT_EQ(broker.syncFacade(&slot, "Engine00/Mixing", 0, 1, 0, &observer), 0u); });
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(broker.removeItem("Engine00/Mixing"), 0u);
    EXPECT_EQ(observer.lines, (std::vector<std::string>{"+Engine00/Mixing", "-Engine00/Mixing"}));
}
