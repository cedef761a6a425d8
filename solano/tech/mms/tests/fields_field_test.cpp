// The field: states and calling order, task registrations and the trigger,
// the field dump, copies between roots, link plug-ins and node slots.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "ExportDataAccessor.h"
#include "FieldImpl.h"
#include "NodeSlotTable.h"
#include "OrderedNotify.h"
#include "olib_OVariant.h"
#include "olib_log.h"

namespace {

using namespace MMS;

// Counts raises and remembers the last chain's task ids.
class RecordingTrigger : public IEventFlagTrigger {
public:
    Result raise(uint8_t notifyWriter, uint32_t writer, const TaskChain& chain) override
    {
        ++raises;
        lastNotifyWriter = notifyWriter;
        lastWriter = writer;
        tasks.clear();
        for (const TaskRecord* r = chain.firstRecord(); r; r = chain.next(r))
            tasks.push_back(r->taskId);
        return static_cast<Result>(tasks.size());
    }
    int raises = 0;
    uint8_t lastNotifyWriter = 0;
    uint32_t lastWriter = 0;
    std::vector<uint32_t> tasks;
};

// Root "Mix" (function "Mixing"): Gain int8 -10..10 default 0, Name string 8
// default "abc", Ch[4] { Level uint8[2] default 0, On bit[3] default 0,
// EQ[2] { Freq int16 20..2000 default 100 } }.
void defineMixing(IField& f, const char* rootId, bool withDefaults = true)
{
    ASSERT_EQ(f.defineRoot(rootId, "Mixing", 0, 0, 64), 0u);
    uint32_t id = 0;
    const OVariant lo(-10), hi(10), zero(0), fmin(20), fmax(2000), f100(100);
    const OVariant text("abc", 8), eight(8u);
    const OVariant* def0 = withDefaults ? &zero : nullptr;
    ASSERT_EQ(f.defineParameterById(&id, rootId, nullptr, 0, "Gain", 1, 1, &lo, &hi, def0, nullptr, nullptr, nullptr,
                                    0, 1, 0, nullptr, 0),
              0u);
    ASSERT_EQ(f.defineParameterById(&id, rootId, nullptr, 0, "Name", 1, 513, nullptr, &eight,
                                    withDefaults ? &text : nullptr, nullptr, nullptr, nullptr, 0, 1, 0, nullptr, 0),
              0u);
    uint32_t ch = 0;
    ASSERT_EQ(f.defineCollectionById(&ch, rootId, nullptr, 0, "Ch", 4), 0u);
    ASSERT_EQ(ch, 2u);
    const uint32_t chIds[] = {2};
    ASSERT_EQ(f.defineParameterById(&id, rootId, chIds, 1, "Level", 2, 257, nullptr, nullptr, def0, nullptr, nullptr,
                                    nullptr, 0, 1, 0, nullptr, 0),
              0u);
    ASSERT_EQ(f.defineParameterById(&id, rootId, chIds, 1, "On", 3, 256, nullptr, nullptr, def0, nullptr, nullptr,
                                    nullptr, 0, 1, 0, nullptr, 0),
              0u);
    uint32_t eq = 0;
    ASSERT_EQ(f.defineCollection(&eq, rootId, "Ch", 2, "EQ", 2), 0u);
    ASSERT_EQ(f.defineParameter(&id, rootId, "Ch/EQ", 5, "Freq", 1, 2, &fmin, &fmax,
                                withDefaults ? &f100 : nullptr, nullptr, nullptr, "Hz", 2, 1, 0, nullptr, 0),
              0u);
}

// Node ids of Ch/EQ/Freq and Ch/Level.
const uint32_t kFreq[] = {2, 2, 0};
const uint32_t kLevel[] = {2, 0};

class FieldFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(field.beginDefinition(), 0u);
        defineMixing(field, "Mix");
        defineMixing(field, "Scene");
        ASSERT_EQ(field.endDefinition(true), 0u);
    }
    Result write(const char* root, const uint32_t* ids, const uint32_t* idx, uint32_t levels, int v, uint32_t task)
    {
        return field.setPrmById(OVariant(v), root, ids, idx, levels, false, 0, task, 0, nullptr);
    }
    int read(const char* root, const uint32_t* ids, const uint32_t* idx, uint32_t levels)
    {
        OVariant out;
        EXPECT_EQ(field.getPrmById(&out, nullptr, root, ids, idx, levels, false, 0), 0u);
        return static_cast<int32_t>(out.getInteger());
    }

    RecordingTrigger trigger;
    RecursiveMutex mutex;
    Field field{&trigger, &mutex};
};

TEST(FieldStates, DefinitionOrderAndStateChecks)
{
    Field field(nullptr, nullptr);
    uint8_t state = 0;
    field.getState(&state);
    EXPECT_EQ(state, kFieldReady);
    EXPECT_EQ(field.beginDefinition(), 0u);
    EXPECT_EQ(field.beginDefinition(), 0u);
    EXPECT_EQ(field.getDefinitionCount(), 1u);
    field.getState(&state);
    EXPECT_EQ(state, kFieldDefining);
    defineMixing(field, "A");
    uint32_t count = 0;
    EXPECT_EQ(field.getRootNum(&count), 0u);
    EXPECT_EQ(count, 1u);
    char id[24];
    EXPECT_EQ(field.getRootId(id, 0), 0u);
    EXPECT_STREQ(id, "A");
    EXPECT_EQ(field.getRootState(nullptr, &state), 0u);
    EXPECT_EQ(state, 1u);
    OVariant value;
    const uint32_t gain[] = {0}, zero[] = {0};
    EXPECT_EQ(field.getPrmById(&value, nullptr, nullptr, gain, zero, 1, false, 0), 0x80000004u);
    EXPECT_EQ(field.getArraySizeById(nullptr, nullptr, gain, 1), 0x80000004u);  // the state is checked first
    EXPECT_EQ(field.registerEventFlags(0, 1, 1, false), 0x80000004u);
    EXPECT_EQ(field.finishDefinition(true), 0u);
    EXPECT_EQ(field.getRootState("A", &state), 0u);
    EXPECT_EQ(state, 2u);
    EXPECT_EQ(field.endDefinition(true), 0u);
    EXPECT_EQ(field.endDefinition(true), 0u);  // ready already
    EXPECT_EQ(field.getPrmById(&value, nullptr, nullptr, gain, zero, 1, false, 0), 0u);  // null id: first root
    EXPECT_EQ(field.getPrmById(&value, nullptr, "B", gain, zero, 1, false, 0), 0x80000006u);
    EXPECT_EQ(field.removeCollection("A", "Ch", 2), 0x80000004u);

    field.beginDefinition();
    EXPECT_EQ(field.removeCollection("A", "Ch", 2), 0x8000000Au);
    EXPECT_EQ(field.removeRoot("Nope"), 0x80000006u);
    field.getState(&state);
    EXPECT_EQ(state, kFieldReady);
    field.beginDefinition();
    defineMixing(field, "B");
    EXPECT_EQ(field.removeRoot(nullptr), 0u);  // a null id names the first root
    EXPECT_EQ(field.getRootId(id, 0), 0u);
    EXPECT_STREQ(id, "B");
    field.beginDefinition();
    EXPECT_EQ(field.removeRoot("B"), 0u);
    EXPECT_EQ(field.getRootNum(&count), 0u);
    EXPECT_EQ(count, 0u);
    field.beginDefinition();
    EXPECT_EQ(field.removeRoot(nullptr), 0x80000006u);  // no root at all
    EXPECT_EQ(field.getDefinitionCount(), 5u);
}

void collectLine(void* context, const char* line)
{
    static_cast<std::string*>(context)->append(line);
}

// The note on missing defaults reaches the log sink only: nothing goes to the
// program's own output, attached sink or not.
TEST(FieldStates, MissingDefaultsStillMakeTheFieldReady)
{
    for (const bool attached : {false, true}) {
        std::string log;
        if (attached)
            olib_setLogSink(collectLine, &log);
        Field field(nullptr, nullptr);
        field.beginDefinition();
        defineMixing(field, "Full");
        defineMixing(field, "Bare", false);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(field.endDefinition(true), 0x80000005u);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        olib_setLogSink(nullptr, nullptr);
        EXPECT_EQ(err + out, "");
        EXPECT_EQ(log, attached ? "[ MMS::DEFAULT ] Parameters without default value found.\n" : "");
        uint8_t state = 0;
        field.getState(&state);
        EXPECT_EQ(state, kFieldReady);
    }
}

TEST_F(FieldFixture, RegistrationsMarkOtherTasksAndRaiseTheTrigger)
{
    EXPECT_EQ(field.registerEventFlags(0, 3, 1, false), 0u);
    EXPECT_EQ(field.registerEventFlags(0, 5, 1, false), 0u);
    EXPECT_EQ(field.registerEventFlags(0, 5, 1, false), 0x80000009u);
    EXPECT_EQ(field.registerEventFlags(0, 0, 1, false), 0x80000002u);
    EXPECT_EQ(field.registerEventFlags(0, 0xFFFFFFFFu, 1, false), 0x80000002u);
    EXPECT_EQ(field.unregisterEventFlags(77), 0u);

    const uint32_t idx[] = {1, 1, 0};
    trigger.raises = 0;
    const Result r = write("Mix", kFreq, idx, 3, 500, 3);
    EXPECT_EQ(r & 0x100, 0x100u);
    EXPECT_EQ(trigger.raises, 1);
    EXPECT_EQ(trigger.lastWriter, 3u);
    EXPECT_EQ(trigger.tasks, (std::vector<uint32_t>{3, 5}));
    EXPECT_EQ(write("Mix", kFreq, idx, 3, 500, 3), 0u);  // unchanged: no raise
    EXPECT_EQ(trigger.raises, 1);

    uint8_t changed = 9;
    EXPECT_EQ(field.isChangedById(&changed, "Mix", kFreq, idx, 3, false, 5), 0u);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(field.isChangedById(&changed, "Mix", kFreq, idx, 3, false, 3), 0u);
    EXPECT_EQ(changed, 0);  // the writer's own change
    EXPECT_EQ(field.isChangedById(&changed, "Scene", kFreq, idx, 3, false, 5), 0u);
    EXPECT_EQ(changed, 0);
    uint32_t found[3] = {}, foundLevels = 0;
    EXPECT_EQ(field.findChangedAddressById(found, &foundLevels, 3, "Mix", kFreq, nullptr, 3, false, 5), 0u);
    EXPECT_EQ(std::vector<uint32_t>(found, found + 3), std::vector<uint32_t>(idx, idx + 3));
    EXPECT_EQ(field.findChangedAddressById(found, &foundLevels, 3, "Mix", nullptr, nullptr, 3, false, 5),
              0x80000002u);  // no node ids for three levels

    EXPECT_EQ(field.selectTaskWriteBitmap(3), 0u);  // one bank: nothing moves
    EXPECT_EQ(field.selectTaskReadBitmap(99), 0x80000007u);
    EXPECT_EQ(field.getTaskFlag("Mix", 3, true), 0u);  // registered after the definition

    EXPECT_EQ(field.registerEventFlags(0, 9, 1, true), 0u);  // reads everything once
    EXPECT_EQ(trigger.tasks, (std::vector<uint32_t>{9}));
    EXPECT_EQ(field.isChangedById(&changed, "Scene", kFreq, idx, 3, false, 9), 0u);
    EXPECT_EQ(changed, 1);
}

TEST_F(FieldFixture, RegistrationsReachRootsOfALaterDefinition)
{
    field.registerEventFlags(0, 4, 2, false);
    field.beginDefinition();
    defineMixing(field, "Late");
    ASSERT_EQ(field.endDefinition(true), 0u);
    EXPECT_EQ(field.getTaskFlag("Late", 4, true), 1u);
    EXPECT_EQ(field.getTaskFlag("Late", 4, false), 0u);
    EXPECT_EQ(field.getTaskFlag("Late", 8, false), 0x80000007u);
    const uint32_t idx[] = {0, 0};
    write("Late", kLevel, idx, 2, 7, 1);
    uint8_t changed = 0;
    field.isChangedById(&changed, "Late", kLevel, idx, 2, false, 4);
    EXPECT_EQ(changed, 1);
}

TEST_F(FieldFixture, OrderedNotifierSeesChangedElementsInOrder)
{
    OrderedNotify::OrderedNotifyCore queue(0, nullptr);
    uint32_t elements = 0;
    ASSERT_EQ(field.getElementCount(&elements, "Mix"), 0u);
    ASSERT_EQ(queue.addGroup("Mix", elements), 0u);
    ASSERT_EQ(field.setOrderNotify("Mix", queue.createNotifier("Mix")), 0u);
    auto* second = queue.createNotifier("Mix");
    EXPECT_EQ(field.setOrderNotify("Mix", second), 2u);  // the first stays
    second->release();

    const uint32_t a[] = {3, 1, 0}, b[] = {0, 0};
    write("Mix", kFreq, a, 3, 300, 1);
    write("Mix", kLevel, b, 2, 1, 1);
    write("Mix", kFreq, a, 3, 301, 1);
    std::vector<uint32_t> seen;
    char group[24];
    uint32_t item = 0;
    while (queue.getNext(group, &item) == 0)
        seen.push_back(item);
    ASSERT_EQ(seen.size(), 2u);
    uint32_t ids[5], idx[5], levels = 0;
    ASSERT_EQ(field.getAddressByElementNumber(ids, idx, &levels, 5, "Mix", seen[0]), 0u);
    EXPECT_EQ(levels, 2u);  // Ch/Level first: Freq moved behind it
    ASSERT_EQ(field.getAddressByElementNumber(ids, idx, &levels, 5, "Mix", seen[1]), 0u);
    EXPECT_EQ(levels, 3u);
    EXPECT_EQ(idx[0], 3u);
}

TEST_F(FieldFixture, DumpRoundTripsInBothByteOrders)
{
    const uint32_t idx[] = {3, 1, 0};
    write("Mix", kFreq, idx, 3, 1234, 1);
    write("Scene", kFreq, idx, 3, 777, 1);
    uint32_t size = 0;
    ASSERT_EQ(field.getDumpSizeFast(&size), 0u);
    for (uint32_t order : {0u, 1u, 2u}) {
        std::vector<uint8_t> dump(size);
        uint32_t written = 0;
        ASSERT_EQ(field.exportDumpFast(dump.data(), &written, size, 0, order, 0), 0u);
        EXPECT_EQ(written, size);
        EXPECT_EQ(std::memcmp(dump.data() + 4, order == 2 ? "BIG" : "LIT", 4), 0);

        Field other(nullptr, nullptr);
        other.beginDefinition();
        defineMixing(other, "Mix");
        defineMixing(other, "Scene");
        other.endDefinition(true);
        ASSERT_EQ(other.importDump(dump.data(), written, nullptr, 0, false, 0, 2, 0, nullptr), 0u) << order;
        OVariant v;
        other.getPrmById(&v, nullptr, "Mix", kFreq, idx, 3, false, 0);
        EXPECT_EQ(static_cast<int32_t>(v.getInteger()), 1234) << order;
        other.getPrmById(&v, nullptr, "Scene", kFreq, idx, 3, false, 0);
        EXPECT_EQ(static_cast<int32_t>(v.getInteger()), 777) << order;
    }
    std::vector<uint8_t> small(48);
    uint32_t written = 0;
    EXPECT_EQ(field.exportDumpFast(small.data(), &written, 40, 0, 0, 0), 0x80000002u);
    EXPECT_EQ(field.exportDumpFast(small.data(), &written, 48, 0, 0, 0), 0u);
    EXPECT_EQ(written, 48u);
    EXPECT_EQ(small[44], 0);
    EXPECT_EQ(field.exportDumpFast(small.data(), &written, 48, 0, 3, 0), 0x80000002u);
}

// The accessors read and patch what the field exports, and the field takes
// the patched data back.
TEST_F(FieldFixture, AccessorsAgreeWithTheFieldsOwnExport)
{
    const uint32_t idx[] = {2, 1, 0};
    write("Mix", kFreq, idx, 3, 1500, 1);
    const uint32_t on[] = {2, 1}, onIdx[] = {3, 2};
    write("Mix", on, onIdx, 2, 1, 1);
    uint32_t size = 0;
    ASSERT_EQ(field.getDumpSizeFast(&size), 0u);
    std::vector<uint8_t> dump(size);
    uint32_t written = 0;
    ASSERT_EQ(field.exportDumpFast(dump.data(), &written, size, 0, 0, 0), 0u);

    OVariant value;
    ASSERT_EQ(mms_getExportedPrm(&value, dump.data(), written, "Mix", "/Mixing/Ch/EQ/Freq", 18, idx, 3), 0u);
    EXPECT_EQ(static_cast<int32_t>(value.getInteger()), 1500);
    ASSERT_EQ(mms_getExportedPrm(&value, dump.data(), written, "Mix", "Ch/On", 5, onIdx, 2), 0u);
    EXPECT_EQ(value.getInteger(), 1u);
    ASSERT_EQ(mms_getExportedPrm(&value, dump.data(), written, "Scene", "Name", 4, nullptr, 0), 0u);
    EXPECT_STREQ(value.getString(), "abc");

    ASSERT_EQ(mms_setExportedPrm(OVariant(-3), dump.data(), written, "Scene", "Gain", 4, nullptr, 0, 0), 0u);
    ASSERT_EQ(field.importDump(dump.data(), written, nullptr, 0, false, 0, 1, 0, nullptr), 0u);
    const uint32_t gain[] = {0}, zero[] = {0};
    EXPECT_EQ(read("Scene", gain, zero, 1), -3);
    EXPECT_EQ(read("Mix", kFreq, idx, 3), 1500);
}

// A mask dump protects the elements it marks, root by root; a root whose
// mask block marks nothing is imported whole. The mask is read with or
// without its header.
TEST_F(FieldFixture, DumpMaskProtectsMarkedElementsOfItsRoot)
{
    const uint32_t gain[] = {0}, zero[] = {0}, idx[] = {1, 1, 0};
    write("Mix", gain, zero, 1, 5, 1);
    write("Mix", kFreq, idx, 3, 1234, 1);
    write("Scene", gain, zero, 1, 6, 1);
    uint32_t size = 0;
    ASSERT_EQ(field.getDumpSizeFast(&size), 0u);
    std::vector<uint8_t> dump(size), mask(size);
    uint32_t written = 0;
    ASSERT_EQ(field.exportDumpFast(dump.data(), &written, size, 0, 0, 0), 0u);
    mask = dump;
    ASSERT_EQ(mms_clearExportedFlag(mask.data(), size, "Mix"), 0u);
    ASSERT_EQ(mms_clearExportedFlag(mask.data(), size, "Scene"), 0u);
    ASSERT_EQ(mms_setExportedFlagAt(mask.data(), size, "Gain", 4, nullptr, 0, "Mix"), 0u);

    struct Case {
        const char* name;
        uint32_t skip;  // bytes of the mask left off its front
    } const cases[] = {{"mask with its header", 0}, {"mask of plain root blocks", 48}};
    for (const Case& c : cases) {
        write("Mix", gain, zero, 1, -7, 1);
        write("Mix", kFreq, idx, 3, 20, 1);
        write("Scene", gain, zero, 1, -8, 1);
        std::vector<uint8_t> data = dump;
        ASSERT_EQ(field.importDump(data.data(), written, mask.data() + c.skip, size - c.skip, false, 0, 1, 0,
                                   nullptr),
                  0u)
            << c.name;
        EXPECT_EQ(read("Mix", gain, zero, 1), -7) << c.name;  // protected
        EXPECT_EQ(read("Mix", kFreq, idx, 3), 1234) << c.name;
        EXPECT_EQ(read("Scene", gain, zero, 1), 6) << c.name;
    }
    EXPECT_EQ(field.importDump(dump.data(), written, mask.data(), 0, false, 0, 1, 0, nullptr), 0x80000002u);
}

TEST_F(FieldFixture, DumpWithAnUnknownRootReportsWhatWasLeftOut)
{
    Field wide(nullptr, nullptr);
    wide.beginDefinition();
    defineMixing(wide, "Mix");
    defineMixing(wide, "Extra");
    defineMixing(wide, "Scene");
    wide.endDefinition(true);
    const uint32_t idx[] = {0, 0, 0};
    wide.setPrmById(OVariant(300), "Mix", kFreq, idx, 3, false, 0, 1, 0, nullptr);
    wide.setPrmById(OVariant(400), "Scene", kFreq, idx, 3, false, 0, 1, 0, nullptr);
    uint32_t size = 0;
    wide.getDumpSizeFast(&size);
    std::vector<uint8_t> dump(size);
    uint32_t written = 0;
    ASSERT_EQ(wide.exportDumpFast(dump.data(), &written, size, 0, 0, 0), 0u);

    EXPECT_EQ(field.importDump(dump.data(), written, nullptr, 0, false, 0, 1, 0, nullptr), kFlagDumpIncomplete);
    EXPECT_EQ(field.base().getDumpSkippedCount(), 1u);
    EXPECT_EQ(read("Mix", kFreq, idx, 3), 300);
    EXPECT_EQ(read("Scene", kFreq, idx, 3), 400);

    // A dump cut inside its last block: the blocks before it are taken.
    EXPECT_EQ(field.importDump(dump.data(), written - 10, nullptr, 0, false, 0, 1, 0, nullptr), kFlagDumpIncomplete);
    EXPECT_EQ(field.base().getDumpSkippedCount(), 2u);
    const char junk[] = "MDXjunkjunk";
    EXPECT_EQ(field.importDump(const_cast<char*>(junk), sizeof junk, nullptr, 0, false, 0, 1, 0, nullptr),
              0x80000002u);
}

TEST_F(FieldFixture, CopyRootCarriesValuesAndClearsTheSourceBank)
{
    EXPECT_EQ(field.copyRoot("Mix", "Mix", 1, 1, 0, false, 0, 0), 0x80000002u);
    field.registerEventFlags(0, 6, 1, false);
    const uint32_t idx[] = {2, 1};
    write("Mix", kLevel, idx, 2, 42, 1);
    // Every change bit of task 6 in "Mix" set, including ones past the first
    // byte count of bits.
    EXPECT_EQ(field.base().clearAllChanged("Mix", 6), 0u);
    field.setPrmById(OVariant(9), "Mix", nullptr, nullptr, 0, false, 0, 1, 0, nullptr);
    const uint32_t last[] = {3, 1, 0};
    write("Mix", kFreq, last, 3, 999, 1);
    ASSERT_EQ(field.copyRoot("Mix", "Scene", 1, 1, 6, true, 0, 0) & 0x80000000u, 0u);
    EXPECT_EQ(read("Scene", kLevel, idx, 2), 42);
    EXPECT_EQ(read("Scene", kFreq, last, 3), 999);
    uint8_t changed = 1;
    field.isChangedById(&changed, "Mix", kFreq, last, 3, false, 6);
    EXPECT_EQ(changed, 0);  // the last element's bit lies in the last byte of the bank
}

// A field of its own attached over "Mix" (layout and link plug-in table
// borrowed, values its own): "Mix" stays, untouched, until that root is gone.
TEST_F(FieldFixture, RootBorrowedByAnotherFieldIsNotRemoved)
{
    field.registerEventFlags(0, 6, 1, false);
    RootMemoryInfo info;
    ASSERT_EQ(field.getMemoryInfoById(&info, "Mix", nullptr, nullptr, 0), 0u);
    {
        Field accessor(nullptr, nullptr);
        ASSERT_EQ(accessor.beginDefinition(), 0u);
        ASSERT_EQ(accessor.defineRootAttached("Mix", &info, 0), 0u);
        ASSERT_EQ(accessor.endDefinition(true), 0u);

        ASSERT_EQ(field.beginDefinition(), 0u);
        const int raises = trigger.raises;
        EXPECT_EQ(field.removeRoot("Mix"), 0x80000004u);
        uint8_t state = 0;
        field.getState(&state);
        EXPECT_EQ(state, kFieldReady);
        EXPECT_EQ(trigger.raises, raises);  // nothing told, nothing unregistered
        uint32_t count = 0;
        EXPECT_EQ(field.getRootNum(&count), 0u);
        EXPECT_EQ(count, 2u);
        const uint32_t idx[] = {1, 1};
        write("Mix", kLevel, idx, 2, 5, 1);
        uint8_t changed = 0;
        field.isChangedById(&changed, "Mix", kLevel, idx, 2, false, 6);
        EXPECT_EQ(changed, 1);  // task 6 is still registered on "Mix"

        // The accessor's root works on over the plug-in table it borrows.
        EXPECT_EQ(accessor.setPrmById(OVariant(7), "Mix", kLevel, idx, 2, false, 0, 1, 0, nullptr), 0x100u);
        OVariant out;
        EXPECT_EQ(accessor.getPrmById(&out, nullptr, "Mix", kLevel, idx, 2, false, 0), 0u);
        EXPECT_EQ(out.getInteger(), 7);
        ILinkPlugin* plugin = nullptr;
        EXPECT_EQ(accessor.getLinkPlugin(&plugin, "Mix", "Ch", 2), 0u);
        EXPECT_EQ(plugin, nullptr);
    }
    ASSERT_EQ(field.beginDefinition(), 0u);
    EXPECT_EQ(field.removeRoot("Mix"), 0u);
}

// Two tasks copying between the same two fields in opposite directions, many
// times: with both mutexes taken in one fixed order this always finishes.
TEST(FieldCopy, CopiesInOppositeDirectionsDoNotDeadlock)
{
    RecursiveMutex ma, mb;
    Field a(nullptr, &ma), b(nullptr, &mb);
    for (Field* f : {&a, &b}) {
        f->beginDefinition();
        defineMixing(*f, "Mix");
        f->endDefinition(true);
    }
    std::atomic<int> finished{0};
    std::mutex m;
    std::condition_variable cv;
    auto run = [&](Field& from, Field& to) {
        for (int i = 0; i < 300; ++i)
            from.copyPrm("Mix", &to, "Mix", 1, 1, 0, false, 0, 0);
        {
            std::lock_guard<std::mutex> g(m);
            ++finished;
        }
        cv.notify_all();
    };
    std::thread t1(run, std::ref(a), std::ref(b));
    std::thread t2(run, std::ref(b), std::ref(a));
    {
        std::unique_lock<std::mutex> lock(m);
        // Copies in opposite directions that deadlock never finish: the
        // test's own time-out ends them, however slow the machine.
        cv.wait(lock, [&] { return finished == 2; });
    }
    t1.join();
    t2.join();
    EXPECT_EQ(a.copyPrm("Mix", nullptr, "Mix", 1, 1, 0, false, 0, 0), 0x80000002u);
}

// A plug-in watching three paths of its collection, one of them missing.
class WatchingPlugin : public BasedPlugin {
public:
    WatchingPlugin()
    {
        table[0] = {"Level", {}, 0, 9};
        table[1] = {"Missing", {}, 0, 9};
        table[2] = {"EQ/Freq", {}, 0, 9};
    }
    Result getWatchedAddresses(WatchedAddress** t, uint32_t* count) override
    {
        *t = table;
        *count = 3;
        return 0;
    }
    int32_t changeHook(const OVariant&, const OVariant*, uint32_t, const uint32_t*, const uint32_t*, uint32_t,
                       ILinkReason*, MMS_PLUGIN_STRUCT*) override
    {
        ++changes;
        return 0;
    }
    WatchedAddress table[3];
    int changes = 0;
};

// Keeps the base's change hook, which answers every change with a failure.
class BaseHookPlugin : public BasedPlugin {
public:
    Result getWatchedAddresses(WatchedAddress** t, uint32_t* count) override
    {
        *t = table;
        *count = 1;
        return 0;
    }
    WatchedAddress table[1] = {{"Level", {}, 0, 0}};
};

class NothingWatched : public BasedPlugin {
public:
    Result getWatchedAddresses(WatchedAddress** t, uint32_t* count) override
    {
        static WatchedAddress none[1] = {{"Nowhere", {}, 0, 0}};
        *t = none;
        *count = 1;
        return 0;
    }
};

TEST(FieldLinkPlugins, AttachResolvesWatchedPaths)
{
    // The plug-ins outlive the field, which detaches them when it goes.
    BaseHookPlugin failing;
    WatchingPlugin plugin;
    NothingWatched lost;
    Field field(nullptr, nullptr);
    field.beginDefinition();
    defineMixing(field, "Mix");
    defineMixing(field, "Other");
    ASSERT_EQ(field.finishDefinition(true), 0u);
    ASSERT_FALSE(isFailure(field.attachLinkPlugin(&failing, "Other", "Ch", 2)));
    ASSERT_FALSE(isFailure(field.attachLinkPlugin(&plugin, "Mix", "Ch", 2)));
    EXPECT_EQ(plugin.table[0].resolved, 1);
    EXPECT_EQ(plugin.table[0].levels, 1u);
    EXPECT_EQ(plugin.table[1].resolved, 0);
    EXPECT_EQ(plugin.table[2].resolved, 1);
    EXPECT_EQ(plugin.table[2].levels, 2u);
    EXPECT_EQ(plugin.table[2].nodeIds[0], 2u);
    EXPECT_EQ(plugin.table[2].nodeIds[1], 0u);

    CollectionWrapper* wrapper = plugin.getCollection();
    ASSERT_NE(wrapper, nullptr);
    MMS_PLUGIN_STRUCT array;
    array.isArray = 1;
    MMS_PLUGIN_STRUCT single;
    uint32_t count = 0;
    EXPECT_EQ(wrapper->getArraySize(&count, nullptr, 0, &array), 0u);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(wrapper->getArraySize(&count, nullptr, 0, &single), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(wrapper->getArraySize(&count, nullptr, 0, nullptr), 0x80000002u);
    OVariant value;
    const uint32_t freq[] = {2, 0};
    EXPECT_EQ(wrapper->getPrmMin(&value, freq, 2, nullptr), 0u);
    EXPECT_EQ(static_cast<int32_t>(value.getInteger()), 20);
    char path[64] = {};
    EXPECT_EQ(wrapper->getPathText(path, sizeof path, freq, 2, &single), 0u);
    EXPECT_STREQ(path, "EQ/Freq");
    uint32_t found[5] = {}, foundLevels = 0;
    EXPECT_EQ(wrapper->getNodeIds(found, &foundLevels, 5, "Level/", 6), 0u);
    EXPECT_EQ(foundLevels, 1u);
    EXPECT_EQ(wrapper->getNodeIds(found, &foundLevels, 5, "Level/On", 8), 0x80000006u);  // below a parameter
    EXPECT_EQ(wrapper->setPrm(OVariant(1), 4, freq, nullptr, 2, &array), 0x80000002u);  // past the array
    EXPECT_EQ(wrapper->setPrm(OVariant(1), 1, freq, nullptr, 2, &single), 0x80000006u);

    EXPECT_EQ(plugin.attach(wrapper), 0x80000004u);  // attached already
    const uint32_t eq[] = {2, 2};
    EXPECT_EQ(field.attachLinkPluginById(&lost, "Mix", eq, 2), 0x80000009u);  // its plug-in fails: nothing found
    EXPECT_EQ(lost.getCollection(), nullptr);

    ASSERT_EQ(field.endDefinition(true), 0u);
    uint8_t has = 9;
    EXPECT_EQ(field.hasLinkPlugin(&has, "Mix", "Ch", 2), 0u);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(field.hasLinkPluginById(&has, "Mix", eq, 2), 0u);
    EXPECT_EQ(has, 0);
    const uint32_t idx[] = {1, 0};
    field.setPrmById(OVariant(5), "Mix", kLevel, idx, 2, false, 0, 1, 0, nullptr);
    EXPECT_EQ(plugin.changes, 1);
    EXPECT_EQ(field.setPrmById(OVariant(5), "Other", kLevel, idx, 2, false, 0, 1, 0, nullptr), 0x80000001u);
    EXPECT_EQ(BasedPlugin().detach(), 0u);
}

TEST(FieldLinkPlugins, APluginThatGoesFirstLeavesItsRoot)
{
    Field field(nullptr, nullptr);
    field.beginDefinition();
    defineMixing(field, "Mix");
    ASSERT_EQ(field.finishDefinition(true), 0u);
    {
        WatchingPlugin plugin;
        ASSERT_FALSE(isFailure(field.attachLinkPlugin(&plugin, "Mix", "Ch", 2)));
    }
    WatchingPlugin next;
    EXPECT_FALSE(isFailure(field.attachLinkPlugin(&next, "Mix", "Ch", 2))) << "the slot was emptied";
    ASSERT_EQ(field.endDefinition(true), 0u);
    const uint32_t idx[] = {1, 0};
    field.setPrmById(OVariant(5), "Mix", kLevel, idx, 2, false, 0, 1, 0, nullptr);
    EXPECT_EQ(next.changes, 1);
}

TEST(NodeSlots, MirrorsTheFieldAndFindsSlotsInOrder)
{
    Field field(nullptr, nullptr);
    field.beginDefinition();
    defineMixing(field, "Mix");
    defineMixing(field, "Scene");
    field.endDefinition(true);

    NodeSlotTable table;
    EXPECT_EQ(table.addRoots(field), 0u);
    EXPECT_EQ(table.addRoots(field), 0x80000009u);
    uint32_t count = 0;
    table.getRootCount(&count);
    EXPECT_EQ(count, 2u);
    char name[24] = {};
    EXPECT_EQ(table.getRootName(name, sizeof name, 1), 0u);
    EXPECT_STREQ(name, "Scene");
    EXPECT_EQ(table.getRootName(name, sizeof name, 2), 0x80000002u);

    NodeSlot old = 99;
    uint32_t kind = 9;
    EXPECT_EQ(table.assign(&old, &kind, 0x1111, "Mix", kLevel, 2), 0u);
    EXPECT_EQ(old, 0u);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(table.assign(&old, &kind, 0x2222, "Mix", kLevel, 2), 0u);
    EXPECT_EQ(old, 0x1111u);  // the first stays
    const uint32_t eq[] = {2, 2};
    EXPECT_EQ(table.assign(&old, &kind, 0x3333, "Mix", eq, 2), 0u);
    EXPECT_EQ(kind, 0u);
    const uint32_t name0[] = {1};
    const NodeSlot wide = static_cast<NodeSlot>(0x1234567890ull);  // pointer-sized values survive
    EXPECT_EQ(table.assign(&old, &kind, wide, "Mix", name0, 1), 0u);

    NodeSlot value = 0;
    uint32_t ids[5] = {}, levels = 0;
    std::vector<std::vector<uint32_t>> order;
    std::vector<NodeSlot> values;
    const uint32_t* start = nullptr;
    uint32_t startLevels = 0;
    uint32_t last[5];
    while (table.findNext(&value, &kind, ids, &levels, 5, "Mix", start, startLevels) == 0) {
        order.emplace_back(ids, ids + levels);
        values.push_back(value);
        std::memcpy(last, ids, sizeof last);
        start = last;
        startLevels = levels;
    }
    EXPECT_EQ(order, (std::vector<std::vector<uint32_t>>{{1}, {2, 0}, {2, 2}}));
    EXPECT_EQ(values, (std::vector<NodeSlot>{wide, 0x1111, 0x3333}));

    EXPECT_EQ(table.unset(&value, &kind, "Mix", kLevel, 2), 0u);
    EXPECT_EQ(value, 0x1111u);
    EXPECT_EQ(table.get(&value, &kind, "Mix", kLevel, 2), 0u);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(table.get(&value, &kind, "Mix", nullptr, 0), 0u);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(table.get(&value, &kind, "Nope", nullptr, 0), 0x80000006u);
    const uint32_t below[] = {0, 1};
    EXPECT_EQ(table.get(&value, &kind, "Mix", below, 2), 0x80000006u);
    const uint32_t past[] = {7};
    EXPECT_EQ(table.get(&value, &kind, "Mix", past, 1), 0x80000006u);
    EXPECT_EQ(table.findNext(&value, &kind, ids, &levels, 5, "Scene", nullptr, 0), 0x80000007u);
    mms_freeNodeChain(&table);
    table.getRootCount(&count);
    EXPECT_EQ(count, 0u);
}

TEST(FieldLoader, DescriptorTextDefinesARootThroughTheField)
{
    static const char descriptor[] =
        "<?xml version=\"1.0\"?>\n"
        "<function name=\"Mixing\" version=\"01.00.00\" stringsize=\"16\">\n"
        " <collections>\n"
        "  <parameter name=\"Gain\" type=\"int8_t\"><default>0</default></parameter>\n"
        "  <collection name=\"Ch\" arraysize=\"4\">\n"
        "   <parameter name=\"Level\" type=\"uint8_t\" arraysize=\"2\">\n"
        "    <maximum>255</maximum><default>0</default>\n"
        "   </parameter>\n"
        "  </collection>\n"
        " </collections>\n"
        "</function>\n";
    Field field(nullptr, nullptr);
    ASSERT_EQ(mms_loadDefinitionXmlText(&field, "Mixing", 6, "Mix", 3, descriptor, sizeof descriptor - 1, 3,
                                        nullptr, 0),
              0u);
    uint8_t state = 0;
    field.getState(&state);
    EXPECT_EQ(state, kFieldReady);
    const uint32_t level[] = {1, 0}, idx[] = {3, 1};
    EXPECT_EQ(field.setPrmById(OVariant(300), "Mix", level, idx, 2, false, 0, 1, 0, nullptr), 0x300u);
    uint32_t count = 0;
    EXPECT_EQ(field.getRootNum(&count), 0u);
    EXPECT_EQ(count, 1u);
}

} // namespace

// An element index past its array names no element, whether the array is
// a collection's or the parameter's own: reads and writes answer the
// argument code and nothing changes.
TEST(FieldElements, AnIndexPastItsArrayIsABadArgument)
{
    Field field(nullptr, nullptr);
    ASSERT_EQ(field.beginDefinition(), 0u);
    defineMixing(field, "Mix");
    ASSERT_EQ(field.endDefinition(true), 0u);
    uint32_t levelIds[5] = {}, freqIds[5] = {}, levels = 0;
    ASSERT_EQ(field.getNodeIds(levelIds, &levels, 5, "Mix", "Ch/Level", 8), 0u);
    ASSERT_EQ(field.getNodeIds(freqIds, &levels, 5, "Mix", "Ch/EQ/Freq", 10), 0u);
    const struct {
        const char* path;
        const uint32_t* ids;
        std::vector<uint32_t> indices;
        Result expected;
    } cases[] = {
        {"Ch/Level", levelIds, {3, 1}, kOk},           {"Ch/Level", levelIds, {4, 0}, kErrArgument},
        {"Ch/Level", levelIds, {0, 2}, kErrArgument},  {"Ch/EQ/Freq", freqIds, {3, 1, 0}, kOk},
        {"Ch/EQ/Freq", freqIds, {0, 2, 0}, kErrArgument}, {"Ch/EQ/Freq", freqIds, {0, 0, 1}, kErrArgument},
    };
    for (const auto& c : cases) {
        const uint32_t n = uint32_t(c.indices.size());
        OVariant value;
        EXPECT_EQ(field.getPrmById(&value, nullptr, "Mix", c.ids, c.indices.data(), n, false, 0) & 0x800000FFu,
                  c.expected)
            << c.path << " " << c.indices.back();
        const Result written =
            field.setPrmById(OVariant(int32_t(50)), "Mix", c.ids, c.indices.data(), n, false, 0, 3, 0, nullptr);
        EXPECT_EQ(written & 0x800000FFu, c.expected) << c.path << " " << c.indices.back();
        EXPECT_EQ(field.setPrm(OVariant(int32_t(50)), "Mix", c.path, uint32_t(std::strlen(c.path)), c.indices.data(),
                               n, false, 0, 3, 0, nullptr) &
                      0x800000FFu,
                  c.expected)
            << c.path << " " << c.indices.back();
    }
    // The refused writes touched no element of the first channel.
    OVariant first;
    const uint32_t origin[3] = {};
    ASSERT_EQ(field.getPrmById(&first, nullptr, "Mix", levelIds, origin, 2, false, 0), 0u);
    EXPECT_EQ(int32_t(first.getInteger()), 0);
    ASSERT_EQ(field.getPrmById(&first, nullptr, "Mix", freqIds, origin, 3, false, 0), 0u);
    EXPECT_EQ(int32_t(first.getInteger()), 100);
}

namespace {

// Records every lock call: A/a access, W/w write, R/r read.
class RecordingMutex : public IMutex {
public:
    Result lockRead() override { return note('R'); }
    Result unlockRead() override { return note('r'); }
    Result lockWrite() override { return note('W'); }
    Result unlockWrite() override { return note('w'); }
    Result lock() override { return note('A'); }
    Result unlock() override { return note('a'); }
    std::string take()
    {
        std::string t;
        t.swap(calls);
        return t;
    }
    std::string calls;

private:
    Result note(char c)
    {
        calls += c;
        return kOk;
    }
};

} // namespace

// Every operation runs under the lock kinds of its slot: access alone,
// access and read, or access and write, taken access, write, read and given
// back in the reverse order; a copy between fields takes all three on both.
TEST(FieldLocks, EachOperationTakesItsLockKinds)
{
    RecordingMutex mutex;
    Field field(nullptr, &mutex);
    ASSERT_EQ(field.beginDefinition(), 0u);
    defineMixing(field, "Mix");
    defineMixing(field, "Scene");
    ASSERT_EQ(field.endDefinition(true), 0u);
    mutex.take();
    const std::string access = "Aa", read = "ARra", write = "AWwa";
    const uint32_t idx[2] = {1, 0}, zero[2] = {};
    uint8_t byte = 0;
    uint32_t count = 0;
    OVariant value;
    std::vector<uint8_t> buffer(4096);
    uint32_t written = 0;
    uint32_t gainIds[5] = {}, levelIds[5] = {}, chIds[5] = {}, idLevels = 0;
    ASSERT_EQ(field.getNodeIds(gainIds, &idLevels, 5, "Mix", "Gain", 4), 0u);
    ASSERT_EQ(field.getNodeIds(levelIds, &idLevels, 5, "Mix", "Ch/Level", 8), 0u);
    ASSERT_EQ(field.getNodeIds(chIds, &idLevels, 5, "Mix", "Ch", 2), 0u);
    mutex.take();
    const uint32_t ones[2] = {1, 1}, oneChannel[2] = {1, 0xFFFFFFFFu};
    int16_t levelValues[4] = {1, 2, 3, 4};
    const OVariantArray levels(levelValues, OVariant::TYPE_INT, 2, 4);
    const OVariantArray channelLevels(levelValues, OVariant::TYPE_INT, 2, 2);
    const struct {
        const char* what;
        std::function<Result()> call;
        const std::string& locks;
    } cases[] = {
        {"getRootState", [&] { return field.getRootState("Mix", &byte); }, access},
        {"getDefinitionCount", [&] { return Result(field.getDefinitionCount() * 0); }, access},
        {"registerEventFlags", [&] { return field.registerEventFlags(0, 3, 1, false); }, write},
        {"setPrm", [&] { return field.setPrm(OVariant(5), "Mix", "Gain", 4, zero, 1, false, 0, 3, 0, nullptr); }, write},
        {"getPrm", [&] { return field.getPrm(&value, nullptr, "Mix", "Gain", 4, zero, 1, false, 0); }, read},
        {"checkPrmValue", [&] { return field.checkPrmValue(OVariant(5), "Mix", "Gain", 4, zero, 1, 0); }, access},
        {"isChanged", [&] { return field.isChanged(&byte, "Mix", "Gain", 4, zero, 1, false, 3); }, read},
        {"hasPendingChanges", [&] { return field.hasPendingChanges(&byte, "Mix", 3); }, read},
        {"getExportDataSize", [&] { return field.getExportDataSize(&count, "Mix", "Ch", 2, false); }, access},
        {"exportData",
         [&] {
             return field.exportData(buffer.data(), uint32_t(buffer.size()), &written, "Mix", "Ch", 2, idx, 1, false,
                                     0, false, false, 3, nullptr, 0);
         },
         read},
        {"importData",
         [&] {
             return field.importData(buffer.data(), written, nullptr, 0, "Scene", "Ch", 2, idx, 1, false, 0, 3, 0,
                                     nullptr);
         },
         write},
        // Every write by node ids holds the write lock: no other task reads
        // or exports the field while its elements change.
        {"setPrmById", [&] { return field.setPrmById(OVariant(4), "Mix", gainIds, zero, 1, false, 0, 3, 0, nullptr); },
         write},
        {"setPrmArrayById",
         [&] {
             return field.setPrmArrayById(channelLevels, "Mix", levelIds, oneChannel, 2, false, false, 0, 3, 0, nullptr,
                                          nullptr);
         },
         write},
        {"setPrmArrayRangeById",
         [&] {
             return field.setPrmArrayRangeById(levels, "Mix", levelIds, zero, ones, 2, false, false, 0, 3, 0, nullptr,
                                               nullptr);
         },
         write},
        {"setPrmArray",
         [&] {
             return field.setPrmArray(channelLevels, "Mix", "Ch/Level", 8, oneChannel, 2, false, false, 0, 3, 0, nullptr,
                                      nullptr);
         },
         write},
        {"setPrmArrayRange",
         [&] {
             return field.setPrmArrayRange(levels, "Mix", "Ch/Level", 8, zero, ones, 2, false, false, 0, 3, 0, nullptr,
                                           nullptr);
         },
         write},
        {"setDefaultPrmsById",
         [&] { return field.setDefaultPrmsById("Mix", chIds, 1, idx, true, 0, false, 3); }, write},
        {"setDefaultPrmsOfPath", [&] { return field.setDefaultPrmsOfPath("Mix", "Ch", 2, idx, true, 0, false, 3); },
         write},
        {"setDefaultPrms", [&] { return field.setDefaultPrms("Scene", 0, false, 3); }, write},
        {"importDataById",
         [&] {
             return field.importDataById(buffer.data(), written, nullptr, 0, "Scene", chIds, idx, 1, false, 0, 3, 0,
                                         nullptr);
         },
         write},
        {"importDataCopyById",
         [&] {
             return field.importDataCopyById(buffer.data(), written, nullptr, 0, "Scene", chIds, idx, 1, false, 0, 3,
                                             0, nullptr);
         },
         write},
        {"importDataCopy",
         [&] {
             return field.importDataCopy(buffer.data(), written, nullptr, 0, "Scene", "Ch", 2, idx, 1, false, 0, 3, 0,
                                         nullptr);
         },
         write},
        {"exportDataFast",
         [&] {
             return field.exportDataFast(buffer.data(), uint32_t(buffer.size()), &written, "Mix", chIds, idx, 1, false,
                                         0, false, false, 3, nullptr, 0);
         },
         read},
        {"getPrmById", [&] { return field.getPrmById(&value, nullptr, "Mix", gainIds, zero, 1, false, 0); }, read},
        {"getRootNum", [&] { return field.getRootNum(&count); }, access},
        {"getPrmMin", [&] { return field.getPrmMin(&value, "Mix", "Gain", 4); }, access},
        {"getDumpSizeFast", [&] { return field.getDumpSizeFast(&count); }, access},
        {"copyRoot", [&] { return field.copyRoot("Mix", "Scene", 1, 1, 0, false, 0, 0); }, read},
        {"unregisterEventFlags", [&] { return field.unregisterEventFlags(3); }, write},
        {"getState", [&] { return field.getState(&byte); }, std::string()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(isFailure(c.call())) << c.what;
        EXPECT_EQ(mutex.take(), c.locks) << c.what;
    }

    RecordingMutex other;
    Field target(nullptr, &other);
    ASSERT_EQ(target.beginDefinition(), 0u);
    defineMixing(target, "Mix");
    ASSERT_EQ(target.endDefinition(true), 0u);
    other.take();
    EXPECT_FALSE(isFailure(field.copyPrm("Mix", &target, "Mix", 1, 1, 0, false, 0, 0)));
    EXPECT_EQ(mutex.take(), "AWRrwa");
    EXPECT_EQ(other.take(), "AWRrwa");
}
