// The event list kept in the parameter memory and the console facade that
// keeps it in step with the list: a stored list reloads equal, an edit the
// memory refuses is undone in both, and the scene-change timing error.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "DescriptorLoader.h"
#include "FieldImpl.h"
#include "KX40EventListFacade.h"
#include "MMSEventList.h"
#include "MixConsoleErrorPool.h"
#include "olib_OVariant.h"

using namespace EventList;

namespace stored_test {

constexpr uint32_t kClient = 23;

// The KX40 engine's whole setup memory, where the console keeps the list.
std::string setupDescriptor()
{
    std::ifstream in(KX40_DESCRIPTORS "/Setup.xml");
    EXPECT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the first occurrence of a text, to make a memory that refuses
// some values.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A memory that refuses one trigger type, as a memory refuses a value it
// cannot hold.
struct RefusingField : MMS::Field {
    RefusingField() : MMS::Field(nullptr, nullptr) {}
    uint32_t refusedTrigger = 0xFFFFFFFF;
    MMS::Result setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                       const uint32_t* indices, uint32_t indexCount, bool notifyWriter, uint32_t option,
                       uint32_t writerTask, uint32_t option2, MMS::ISetChecker* checker) override
    {
        if (std::strcmp(path, "EventList/Event/Trigger/Type") == 0 && value.getInteger() == refusedTrigger)
            return 0x80000005;
        return MMS::Field::setPrm(value, rootId, path, pathLength, indices, indexCount, notifyWriter, option,
                                  writerTask, option2, checker);
    }
};

std::unique_ptr<MMS::Field> makeField(const char* root, const std::string& text)
{
    std::unique_ptr<MMS::Field> field = std::make_unique<RefusingField>();
    static const MMS::MmsSymbol symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
    EXPECT_EQ(mms_loadDefinitionXmlText(field.get(), nullptr, 0, root, uint32_t(std::strlen(root) + 1), text.c_str(),
                                        uint32_t(text.size() + 1), MMS::kFinishNone, symbols, 2),
              0u)
        << root;
    EXPECT_EQ(field->endDefinition(true) & 0x80000000u, 0u);
    EXPECT_EQ(field->registerEventFlags(0, kClient, 1, false) & 0x80000000u, 0u);
    return field;
}

// The engine memories the stored list uses, as device control publishes them.
struct Storage : IEventListStorage {
    explicit Storage(const std::string& setup = setupDescriptor())
    {
        fields["Engine00/Setup"] = makeField("Setup", setup);
        fields["Engine00/Backup"] = makeField(
            "Backup", "<function name=\"Backup\"><collections><collection name=\"EventList\"><collection "
                      "name=\"AutoCapture\"><parameter name=\"Enable\" type=\"int32_t\"><minimum>0</minimum>"
                      "<maximum>1</maximum><default>0</default></parameter></collection></collection>"
                      "</collections></function>");
        fields["Engine00/RemoteInfo"] = makeField(
            "RemoteInfo", "<function name=\"RemoteInfo\" stringsize=\"64\"><collections><collection name=\"Prefetch\"><collection "
                          "name=\"EventList\"><collection name=\"Candidate\" arraysize=\"8\"><parameter "
                          "name=\"SceneNumber\" type=\"string\"><maximum>8</maximum><default></default></parameter>"
                          "</collection></collection></collection></collections></function>");
    }
    MMS::IField* acquire(const char* path) override
    {
        auto it = fields.find(path);
        return it == fields.end() ? nullptr : it->second.get();
    }
    uint32_t clientTaskId() override { return kClient; }

    uint32_t value(const char* path, uint32_t slot)
    {
        uint32_t indices[8] = {0, slot, 0, 0, 0, 0, 0, 0};
        uint32_t levels = 1;
        for (const char* p = path; *p; ++p)
            levels += *p == '/';
        OVariant v;
        fields["Engine00/Setup"]->getPrm(&v, nullptr, "Setup", path, uint32_t(std::strlen(path) + 1), indices, levels,
                                          false, kClient);
        return v.getInteger();
    }
    std::string text(const char* root, const char* item, const char* path, const uint32_t* indices, uint32_t levels)
    {
        OVariant v;
        fields[item]->getPrm(&v, nullptr, root, path, uint32_t(std::strlen(path) + 1), indices, levels, false,
                             kClient);
        const char* s = v.getString();
        return s ? s : "";
    }
    void setValue(const char* path, uint32_t slot, uint32_t value)
    {
        uint32_t indices[8] = {0, slot, 0, 0, 0, 0, 0, 0};
        uint32_t levels = 1;
        for (const char* p = path; *p; ++p)
            levels += *p == '/';
        ASSERT_EQ(fields["Engine00/Setup"]->setPrm(OVariant(value), "Setup", path, uint32_t(std::strlen(path) + 1),
                                                   indices, levels, true, 0, kClient, 0, nullptr)
                      & 0x80000000u,
                  0u);
    }
    std::map<std::string, std::unique_ptr<MMS::Field>> fields;
};

TimeCode tc(uint32_t h, uint32_t m, uint32_t s, uint32_t f, int32_t rate = 0)
{
    TimeCode t;
    t.set(h, m, s, f, rate);
    return t;
}

StoredEventData manualScene(uint32_t scene)
{
    StoredEventData e;
    e.trigger = kTriggerManual;
    e.action = kActionSceneRecall;
    e.scene = scene;
    return e;
}

struct Errors : MIXERROR::IErrorPool {
    std::vector<MIXERROR_POST_RECORD> posted;
    uint32_t postError(const MIXERROR_POST_RECORD* record) override
    {
        posted.push_back(*record);
        return 0;
    }
};

struct StoredListTest : ::testing::Test {
    void SetUp() override { MMSEventList::resetFreeSlotHint(); }
};

// Every parameter of every event, as the list answers them.
std::vector<std::vector<uint32_t>> eventsOf(IEventListFacade& facade)
{
    std::vector<std::vector<uint32_t>> all;
    for (uint32_t i = 0; i < facade.getCount(); ++i) {
        std::vector<uint32_t> row;
        for (uint32_t id : {kParamTriggerType, kParamActionKind, kParamTimeCode, kParamInterval, kParamLibraryKind,
                            kParamNumber, kParamBank, kParamDestination}) {
            OVariant v;
            const uint32_t code = facade.getEventParam(v, i, id);
            row.push_back(code & 0x80000000u ? 0xEEEEEEEE : v.getInteger());
        }
        all.push_back(row);
    }
    return all;
}

} // namespace stored_test

using namespace stored_test;

TEST_F(StoredListTest, StoreInsertRemoveAndReadBackFollowTheOrderTable)
{
    Storage storage;
    KX40EventFactory factory;
    MMSEventList stored(&storage, &factory);
    ASSERT_EQ(stored.initialize(), 0u);
    for (uint32_t i = 0; i < 5; ++i)
        ASSERT_EQ(stored.store(int32_t(i), manualScene(100 + i)), 0u);
    // Past the end appends.
    ASSERT_EQ(stored.store(7, manualScene(200)), 0u);
    ASSERT_EQ(stored.count(), 6u);
    StoredEventData back;
    ASSERT_EQ(stored.readSlot(stored.slotAt(5), &back) & 0x80000000u, 0u);
    EXPECT_EQ(back.scene, 200u);

    // A time code at a drop-frame rate, an interval cut to whole steps.
    StoredEventData timed;
    timed.trigger = kTriggerTimeCode;
    timed.timeCode = tc(1, 2, 3, 4, 2);
    ASSERT_EQ(stored.insert(1, timed), 0u);
    StoredEventData interval;
    interval.trigger = kTriggerInterval;
    interval.intervalMs = 250;
    ASSERT_EQ(stored.insert(0, interval), 0u);
    ASSERT_EQ(stored.count(), 8u);
    ASSERT_EQ(stored.readSlot(stored.slotAt(2), &back) & 0x80000000u, 0u);
    EXPECT_EQ(back.trigger, kTriggerTimeCode);
    EXPECT_EQ(back.timeCode.getFrameRate(), 2);
    EXPECT_EQ(back.timeCode.pack(), tc(1, 2, 3, 4, 2).pack());
    ASSERT_EQ(stored.readSlot(stored.slotAt(0), &back) & 0x80000000u, 0u);
    EXPECT_EQ(back.intervalMs, 200u);
    EXPECT_EQ(storage.value("EventList/Event/Trigger/Interval/Time", stored.slotAt(0)), 2u);

    // Removing position 0 moves the others up and frees its slot.
    const uint32_t removedSlot = stored.slotAt(0);
    const uint32_t formerFirst = stored.slotAt(1);
    ASSERT_EQ(stored.removeAt(0), 0u);
    EXPECT_EQ(stored.count(), 7u);
    EXPECT_EQ(stored.slotAt(0), formerFirst);
    EXPECT_EQ(storage.value("EventList/Event/Trigger/Type", removedSlot), 0u);
    EXPECT_EQ(stored.removeAt(7), kErrStorePosition);

    ASSERT_EQ(stored.swapPositions(0, 1), 0u);
    ASSERT_EQ(stored.readSlot(stored.slotAt(0), &back) & 0x80000000u, 0u);
    EXPECT_EQ(back.trigger, kTriggerTimeCode);

    ASSERT_EQ(stored.removeAll(), 0u);
    EXPECT_EQ(stored.count(), 0u);
}

TEST_F(StoredListTest, StoredTextsReadAsTheConsoleReadsThem)
{
    Storage storage;
    MMSEventList stored(&storage, nullptr);
    stored.initialize();
    const uint32_t sourceIndices[3] = {0, 0, 0};
    struct Case {
        const char* text;
        int32_t source;
    } cases[] = {{"Internal", 0}, {"TimeCodeIn", 1}, {"MIDI", 3}, {"MIDICs", 2}, {"Off", -1}, {"", -1}};
    for (const Case& c : cases) {
        ASSERT_EQ(storage.fields["Engine00/Setup"]->setPrm(OVariant(c.text, 16), "Setup",
                                                            "EventList/TimeCodeSetting/Source", 33, sourceIndices, 3,
                                                            true, 0, kClient, 0, nullptr)
                      & 0x80000000u,
                  0u);
        int32_t source = 99;
        EXPECT_EQ(stored.getTimeCodeSource(&source) & 0x80000000u, 0u);
        EXPECT_EQ(source, c.source) << c.text;
    }
    ASSERT_EQ(stored.store(0, manualScene(100)), 0u);
    const uint32_t bankIndices[4] = {0, stored.slotAt(0), 0, 0};
    storage.fields["Engine00/Setup"]->setPrm(OVariant("user", 8), "Setup", "EventList/Event/LibraryRecall/Bank", 35,
                                             bankIndices, 4, true, 0, kClient, 0, nullptr);
    StoredEventData back;
    stored.readSlot(stored.slotAt(0), &back);
    EXPECT_EQ(back.bank, 1u);
}

TEST_F(StoredListTest, RestoringTheSnapshotKeepsTheRunningState)
{
    Storage storage;
    MMSEventList stored(&storage, nullptr);
    stored.initialize();
    ASSERT_EQ(stored.store(0, manualScene(100)), 0u);
    ASSERT_EQ(stored.beginEdit() & 0x80000000u, 0u);
    EXPECT_TRUE(stored.isEditPending());
    ASSERT_EQ(stored.store(1, manualScene(300)), 0u);
    stored.setMode(2);
    stored.setLastInvokedEvent(0);
    ASSERT_EQ(stored.restoreSnapshot() & 0x80000000u, 0u);
    EXPECT_FALSE(stored.isEditPending());
    EXPECT_EQ(stored.count(), 1u);
    EXPECT_EQ(stored.getMode(), 2u);
    EXPECT_EQ(stored.getLastInvokedEvent(), 0);
}

// The list's mode is off, on or following time code; the setup memory holds
// all three and never a mode above them.
TEST_F(StoredListTest, TheModeHoldsOffOnAndTimeCode)
{
    Storage storage;
    KX40EventFactory factory;
    MMSEventList stored(&storage, &factory);
    stored.initialize();
    for (uint32_t mode : {2u, 1u, 0u, 2u}) {
        ASSERT_EQ(stored.setMode(mode) & 0x80000000u, 0u) << mode;
        EXPECT_EQ(stored.getMode(), mode);
    }
    stored.setMode(3);
    EXPECT_LE(stored.getMode(), 2u);
}

// The done-when scenario: a list made through the facade is kept in the
// memory, and a new facade over that memory reloads it equal.
TEST_F(StoredListTest, TheStoredListReloadsEqual)
{
    Storage storage;
    KX40EventListFacade made(&storage, nullptr);
    ASSERT_EQ(made.initialize(), 0u);
    KX40LibraryRecallDestination geq;
    geq.setGeq(3, 1);
    ASSERT_EQ(made.setManualSceneRecallEvent(0, 1205), 0u);
    ASSERT_EQ(made.insertIntervalSceneIncrementEvent(0, 1500), 0u);
    ASSERT_EQ(made.setManualLibraryRecallEvent(9, 12, 1, 7, &geq), 0u);
    const TimeCode two = tc(0, 2, 0, 0);
    const TimeCode one = tc(0, 1, 0, 5);
    ASSERT_EQ(made.setTimeCodeSceneDecrementEvent(0, &two) & 0x80000000u, 0u);
    ASSERT_EQ(made.setTimeCodeLibraryRecallEvent(0, &one, 20, 0, 3, nullptr) & 0x80000000u, 0u);
    ASSERT_EQ(made.insertManualSceneDecrementEvent(2), 0u);
    ASSERT_EQ(made.setMode(1), 0u);
    const TimeCode start = tc(1, 0, 0, 0);
    ASSERT_EQ(made.setStartTime(&start) & 0x80000000u, 0u);
    const int32_t source = 1;
    made.setTimeCodeSource(&source);
    const TimeCode offset = tc(0, 0, 10, 2);
    ASSERT_EQ(made.setOffsetTime(&offset) & 0x80000000u, 0u);
    ASSERT_EQ(made.setAutoCaptureEnabled(1) & 0x80000000u, 0u);
    ASSERT_EQ(made.getCount(), 6u);

    KX40EventListFacade reloaded(&storage, nullptr);
    ASSERT_EQ(reloaded.initialize(), 0u);
    ASSERT_EQ(reloaded.reload(0) & 0x80000000u, 0u);
    EXPECT_EQ(eventsOf(reloaded), eventsOf(made));
    EXPECT_EQ(reloaded.getMode(), 1u);
    TimeCode got;
    reloaded.getStartTime(&got);
    EXPECT_EQ(got.pack(), start.pack());
    reloaded.getOffsetTime(&got);
    EXPECT_EQ(got.pack(), offset.pack());
    int32_t gotSource = -5;
    reloaded.getTimeCodeSource(&gotSource);
    EXPECT_EQ(gotSource, 1);
    EXPECT_EQ(reloaded.isAutoCaptureEnabled(), 1u);
}

// The list took an event that the memory could not keep: both are as they
// were before, and the caller hears the memory's code.
TEST_F(StoredListTest, AnEditTheMemoryRefusesIsUndoneInTheList)
{
    Storage storage;
    KX40EventListFacade facade(&storage, nullptr);
    ASSERT_EQ(facade.initialize(), 0u);
    ASSERT_EQ(facade.setManualSceneRecallEvent(0, 100), 0u);
    // Every other slot taken behind the list's back: no room for another.
    const uint32_t used = facade.stored()->slotAt(0);
    for (uint32_t s = 0; s < kStoredSlots; ++s)
        if (s != used)
            storage.setValue("EventList/Event/Trigger/Type", s, 1);
    EXPECT_EQ(facade.insertManualSceneRecallEvent(0, 200), kErrStoreFull);
    EXPECT_EQ(facade.getCount(), 1u);
    OVariant v;
    facade.getEventParam(v, 0, kParamNumber);
    EXPECT_EQ(v.getInteger(), 100u);
    EXPECT_EQ(facade.stored()->count(), 1u);
}

// A time-code event the memory cannot keep: the event moved to its time is
// not lost, it stays where it was with its trigger and action.
TEST_F(StoredListTest, AFailedMoveToATimeCodeKeepsTheEvent)
{
    Storage storage;
    static_cast<RefusingField*>(storage.fields["Engine00/Setup"].get())->refusedTrigger = kTriggerTimeCode;
    KX40EventListFacade facade(&storage, nullptr);
    ASSERT_EQ(facade.initialize(), 0u);
    ASSERT_EQ(facade.setManualSceneRecallEvent(0, 100), 0u);
    ASSERT_EQ(facade.setManualSceneRecallEvent(1, 250), 0u);
    const TimeCode at = tc(0, 0, 30, 0);
    EXPECT_NE(facade.changeToTimeCodeTrigger(0, &at) & 0x80000000u, 0u);
    ASSERT_EQ(facade.getCount(), 2u);
    OVariant v;
    facade.getEventParam(v, 0, kParamTriggerType);
    EXPECT_EQ(v.getInteger(), kTriggerManual);
    facade.getEventParam(v, 0, kParamNumber);
    EXPECT_EQ(v.getInteger(), 100u);
    EXPECT_EQ(facade.stored()->count(), 2u);
    EXPECT_FALSE(facade.hasPendingEdit());
}

// An insert whose reordering fails gives its slot back and leaves the order
// table as it was.
TEST_F(StoredListTest, AFailedReorderFreesTheNewSlot)
{
    Storage storage(replaced(setupDescriptor(), "name=\"SortIndex\" type=\"uint32_t\" arraysize=\"2000\"",
                             "name=\"SortIndex\" type=\"uint32_t\" arraysize=\"3\""));
    KX40EventFactory factory;
    MMSEventList stored(&storage, &factory);
    stored.initialize();
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_EQ(stored.store(int32_t(i), manualScene(100 + i)), 0u);
    const uint32_t order[3] = {stored.slotAt(0), stored.slotAt(1), stored.slotAt(2)};
    EXPECT_NE(stored.insert(0, manualScene(999)) & 0x80000000u, 0u);
    ASSERT_EQ(stored.count(), 3u);
    for (uint32_t p = 0; p < 3; ++p)
        EXPECT_EQ(stored.slotAt(p), order[p]);
    for (uint32_t s = 0; s < 8; ++s)
        if (s != order[0] && s != order[1] && s != order[2])
            EXPECT_EQ(storage.value("EventList/Event/Trigger/Type", s), 0u) << s;
}

// Error 302: a scene change less than 200 ms after a scene-changing event.
TEST_F(StoredListTest, AQuickSceneChangeRaisesError302)
{
    Storage storage;
    Errors errors;
    KX40EventListFacade facade(&storage, &errors);
    ASSERT_EQ(facade.initialize(), 0u);
    KX40LibraryRecallDestination none;
    ASSERT_EQ(facade.setManualSceneRecallEvent(0, 100), 0u);
    ASSERT_EQ(facade.setManualLibraryRecallEvent(1, 0, 0, 1, &none), 0u);
    AbstractEvent* scene = facade.list()->getEvent(0);
    AbstractEvent* libraryEvent = facade.list()->getEvent(1);
    struct Case {
        AbstractEvent* previous;
        AbstractEvent* next;
        int32_t elapsed;
        size_t posted;
    } cases[] = {
        {scene, scene, 150, 1}, {scene, scene, 250, 0}, {scene, scene, 199, 1}, {scene, scene, 200, 0},
        {libraryEvent, scene, 10, 0}, {scene, libraryEvent, 10, 1},
    };
    for (const Case& c : cases) {
        errors.posted.clear();
        facade.onEventInvoked(c.previous, 0, -1);
        facade.onEventInvoked(c.next, 0, c.elapsed);
        ASSERT_EQ(errors.posted.size(), c.posted) << c.elapsed;
        if (c.posted != 0) {
            // The record is packed: its fields are copied out before comparing.
            const uint32_t code = errors.posted[0].numberOrCode;
            const uint32_t kind = errors.posted[0].kind;
            EXPECT_EQ(code, 302u);
            EXPECT_EQ(kind, 1u);
            EXPECT_STREQ(errors.posted[0].parameters[0], "EventList");
        }
    }
    EXPECT_EQ(facade.stored()->getLastInvokedEvent(), 0);
}

TEST_F(StoredListTest, TheNotifyMessageCarriesOnlyTheRecord)
{
    EXPECT_EQ(makeTimeCodeNotifyKind4(nullptr), 0x80000000u);
    uint8_t message[kTimeCodeNotifySize];
    std::memset(message, 0xAA, sizeof message);
    ASSERT_EQ(makeTimeCodeNotifyKind1(message, tc(1, 2, 3, 4, 5)), 0u);
    const uint8_t head[18] = {0x14, 0x02, 0, 0, 0x01, 0x19, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 5};
    EXPECT_EQ(std::memcmp(message, head, sizeof head), 0);
    for (uint32_t i = 18; i < kTimeCodeNotifySize; ++i)
        ASSERT_EQ(message[i], 0) << i;
}

// With the console's storage in use, the shared facade is the console's
// own list, enabled, with room for 2000 events.
TEST_F(StoredListTest, TheSharedFacadeIsTheConsoleListOnceStorageIsGiven)
{
    Storage storage;
    useConsoleEventList(&storage, nullptr);
    ExclusiveEventListFacade* shared = createEventListFacade();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->isEnabled(), 1u);
    EXPECT_EQ(shared->getCapacity(), 2000u);
    EXPECT_EQ(shared->setManualEvent(0), 0u);
    EXPECT_EQ(shared->getCount(), 1u);
    destroyEventListFacade();
    useConsoleEventList(nullptr, nullptr);
    shared = createEventListFacade();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->isEnabled(), 0u);
    destroyEventListFacade();
}
