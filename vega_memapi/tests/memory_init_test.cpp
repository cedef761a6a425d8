// Building and clearing a memory: the order in which Init and ClearAll drive
// collections and libraries, fixed values, suites and shared memories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_fixture.h"

namespace vega::test {
namespace {

std::vector<std::string> g_log;

// Records what the memory asks of its collections and libraries; the real
// ones belong to the record layer.
class FakeLibrary : public IMemLibrary {
public:
    explicit FakeLibrary(uint32_t n) : n_(n) {}
    void Init(CMixerMemory*, const RecordTypeDesc*, uint16_t) override { Log("init"); }
    MemStatus LoadInitialData(uint32_t rt, uint32_t c, uint32_t planes) override
    {
        Log("load " + std::to_string(rt) + " " + std::to_string(c) + " " + std::to_string(planes));
        return 0;
    }
    void SetRecallExcludedPlanes(uint32_t) override {}
    void InitLibrary(CMixerMemory*, const LibraryDescHead* d, uint16_t) override
    {
        last_ = d->lastEntry;
        Log("initlib");
    }
    void InitLibraryShared(CMixerMemory*, const LibraryDescHead* d, uint16_t, IMemLibrary*) override
    {
        last_ = d->lastEntry;
        Log("initshared");
    }
    MemStatus InitOrderTable() override { Log("order"); return 0; }
    uint16_t ClearUserEntries() override { Log("clear"); return 0; }
    uint16_t ResetHasData() override { Log("reset"); return 0; }
    void RecheckHasData(uint32_t e) override { Log("recheck " + std::to_string(e)); }
    uint16_t GetFirstEntry() const override { return 0; }
    uint16_t GetLastEntry() const override { return last_; }
    uint32_t GetUndoCapabilities() const override { return 0; }
    MemStatus GetEntryValueAt(uint32_t, uint32_t, uint32_t, uint32_t, int32_t*) override { return kMemNotSupported; }
    MemStatus GetEntryRecordPointer(uint32_t, uint8_t**) override { return kMemNotSupported; }

private:
    void Log(const std::string& s) { g_log.push_back("L" + std::to_string(n_) + " " + s); }
    uint32_t n_;
    uint16_t last_ = 0;
};

class FakeCollection : public IMemCollection {
public:
    void Init(CMixerMemory*, const RecordTypeDesc*, uint16_t n) override
    {
        n_ = n;
        Log("init");
    }
    MemStatus LoadInitialData(uint32_t rt, uint32_t c, uint32_t planes) override
    {
        Log("load " + std::to_string(rt) + " " + std::to_string(c) + " " + std::to_string(planes));
        return 0;
    }
    void SetRecallExcludedPlanes(uint32_t planes) override { Log("exclude " + std::to_string(planes)); }

private:
    void Log(const std::string& s) { g_log.push_back("C" + std::to_string(n_) + " " + s); }
    uint32_t n_ = 0;
};

class FakeFactory : public CMemAPIFactory {
public:
    IMemLibrary* CreateLibrary(CMixerMemory*, uint32_t n, IMemLibrary*) override { return new FakeLibrary(n); }
    IMemCollection* CreateCollection(CMixerMemory*) override { return new FakeCollection; }
};

void RunInitialProcs(CMixerMemory& m)
{
    g_log.push_back("initial procs");
    m.GetElement(kAux)->SetValue(1, 0, 99, 0, 0);
}
void RunFactoryProcs(CMixerMemory&) { g_log.push_back("factory procs"); }
void InitGlobalPaste(CMixerMemory&) { g_log.push_back("global paste"); }
void BindPatchers(CMixerMemory&) { g_log.push_back("patchers"); }

struct InitTest : ::testing::Test {
    MemoryFixture f;
    FakeFactory factory;
    void SetUp() override
    {
        g_log.clear();
        RecordTypeDesc plain{}, loaded{};
        loaded.loadInitialOnClear = 1;
        f.model.builder.AddCollection(plain);
        f.model.builder.AddCollection(loaded);
        f.model.builder.AddLibrary({2, 0, 0, 0}, {loaded});
        f.model.builder.AddLibrary({1, 0, 0, 0}, {plain, plain});
        f.table = f.model.builder.Build();
        MemModelExtras extras;
        extras.runInitialProcs = &RunInitialProcs;
        extras.runFactoryProcs = &RunFactoryProcs;
        extras.initGlobalPaste = &InitGlobalPaste;
        extras.bindPatchers = &BindPatchers;
        f.memory->SetModelExtras(extras);
    }
};

TEST_F(InitTest, InitDrivesObjectsInOrderAndPutsTheMemoryInService)
{
    ASSERT_EQ(f.Init(&factory), 0) << f.memory->GetInitError();
    const std::vector<std::string> expected = {
        "L0 initlib",   "L1 initlib",   "C0 init",      "C1 init",      "global paste", "C0 exclude 6452",
        "initial procs", "L0 recheck 0", "L0 recheck 1", "L0 recheck 2", "L1 recheck 0", "L1 recheck 1",
        "patchers",
    };
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(f.memory->GetLibraryCount(), 2u);
    EXPECT_EQ(f.memory->GetCollectionCount(), 2u);
    EXPECT_TRUE(f.memory->IsActive());
    EXPECT_FALSE(f.memory->IsInitialising());
    EXPECT_NE(f.memory->GetLock(), nullptr);
    EXPECT_EQ(f.E(kAux)->GetRawValue(1, 0), 99);
    EXPECT_TRUE(f.E(kLevel)->GetProcsEnabled());
    EXPECT_FALSE(f.E(kLevel)->GetEditMarkSuppressed());
}

TEST_F(InitTest, WithoutRecordObjectsInitFailsLoudly)
{
    EXPECT_EQ(f.Init(nullptr), kMemInitObjectMissing);
    EXPECT_NE(f.memory->GetInitError().find("library 0"), std::string::npos);
    EXPECT_FALSE(f.memory->IsActive());
}

TEST_F(InitTest, ClearAllReturnsToDefaultsAndKeepsOrEmptiesEntries)
{
    ASSERT_EQ(f.Init(&factory), 0);
    f.memory->AddFixedValue(kSetup, 2, 0, 123);
    f.E(kLevel)->SetValue(3, 0, 555, 0x2, 0);
    f.E(kSetup)->SetValue(0, 0, 77, 0x2, 0);
    f.E(kLevel)->SetSafe(3, 0, true);
    f.E(kStatus)->WriteRawValue(10, 4, 9, 0);
    g_log.clear();

    f.memory->ClearAll(false);
    EXPECT_EQ(f.E(kLevel)->GetValue(3, 0, false), 100);
    EXPECT_EQ(f.E(kLevel)->GetValue(3, 2, false), 1);
    EXPECT_EQ(f.E(kSetup)->GetValue(0, 0, false), 5);
    EXPECT_EQ(f.E(kSetup)->GetValue(0, 2, false), 123);  // fixed value re-applied
    EXPECT_FALSE(f.E(kLevel)->IsSafe(3, 0));
    EXPECT_EQ(f.E(kStatus)->GetRawValue(10, 4), 0);
    EXPECT_EQ(f.E(kAux)->GetRawValue(1, 0), 99);  // the initial procs ran again
    const std::vector<std::string> expected = {"L1 order",      "L0 order",      "C1 load 0 32768 0",
                                               "L0 load 0 32768 3", "factory procs", "initial procs",
                                               "patchers"};
    EXPECT_EQ(g_log, expected);
    EXPECT_TRUE(f.memory->IsActive());
    EXPECT_TRUE(f.E(kLevel)->GetProcsEnabled());

    g_log.clear();
    f.memory->ClearAll(true);
    EXPECT_EQ(std::vector<std::string>(g_log.begin(), g_log.begin() + 6),
              (std::vector<std::string>{"L1 order", "L0 order", "L0 clear", "L0 reset", "L1 clear", "L1 reset"}));
}

TEST_F(InitTest, SharedInitNeedsAnotherMemoryAndTakesItsLock)
{
    // The buffers outlive the memory carved from them.
    MemAreaStorage second(GenerousSizes());
    CMixerMemory other(0, f.revision);
    EXPECT_EQ(other.InitShared(f.table, second.set, 1, nullptr, &factory, nullptr), kMemInitNoSharedMemory);
    EXPECT_EQ(other.GetElementCount(), 0u);

    ASSERT_EQ(f.Init(&factory), 0);
    // The second memory shares the entry stores' contents, so it keeps their cursors.
    f.memory->AllocateInArea(10, 1, kAreaSceneStore, nullptr);
    std::memcpy(second.set.buffers[2].data, f.areas.set.buffers[2].data, 4);
    g_log.clear();
    ASSERT_EQ(other.InitShared(f.table, second.set, 1, nullptr, &factory, f.memory.get()), 0);
    EXPECT_EQ(other.GetLock(), f.memory->GetLock());
    EXPECT_EQ(g_log[0], "L0 initshared");
    EXPECT_EQ(other.GetAreaUsed(kAreaSceneStore), f.memory->GetAreaUsed(kAreaSceneStore));
}

TEST(MemoryInit, TwoMemoriesShareNoArea)
{
    MemoryFixture a, b;
    ASSERT_EQ(a.Init(), 0);
    ASSERT_EQ(b.Init(), 0);
    a.E(kSetup)->SetValue(0, 2, 11, 0, 0);
    b.E(kSetup)->SetValue(0, 2, 22, 0, 0);
    EXPECT_EQ(a.E(kSetup)->GetRawValue(0, 2), 11);
    EXPECT_NE(a.memory->GetAreaData(kAreaSetup), b.memory->GetAreaData(kAreaSetup));
    EXPECT_NE(a.memory->GetAreaData(kAreaPlanesB), b.memory->GetAreaData(kAreaPlanesB));
    a.memory->ConsoleModel().SelectModel(4);
    EXPECT_EQ(b.memory->ConsoleModel().GetModelIndex(), -1);
}

TEST(MemoryInit, BadTablesAreRefused)
{
    MemoryFixture f;
    MemModelTableBuilder& b = f.model.builder;
    b.AddElement(kAreaCurrent, 1, 1, {{999, 0}});
    f.table = b.Build();
    EXPECT_EQ(f.Init(), kMemInitBadTable);

    MemoryFixture g;
    const ElementSuiteDesc onlySecondary[] = {{"Other", 0, 0xFF, 2}, {nullptr, 0, 0, 0}};
    g.table.elementSuiteTable = onlySecondary;
    EXPECT_EQ(g.Init(), kMemInitBadTable);

    MemoryFixture h;
    h.table.elementSuiteTable = nullptr;  // no suites: no elements, still in service
    EXPECT_EQ(h.Init(), 0);
    EXPECT_EQ(h.memory->GetElementCount(), 0u);
}

TEST(MemoryInit, SecondarySuiteCopiesValuesAndPlanesOfItsElements)
{
    MemoryFixture f;
    f.model.builder.AddSuite("MAPIMain", 0x00FFFFFF, 0);
    f.model.builder.AddSuite("Mirror", 0x8, 1);  // plane 3: kept by the flags and status elements
    f.table = f.model.builder.Build();
    ASSERT_EQ(f.Init(), 0) << f.memory->GetInitError();
    ASSERT_EQ(f.memory->GetSuiteCount(), 2u);
    TElementSuite* mirror = f.memory->GetSuite(1);
    ASSERT_EQ(mirror->ownIds, (std::vector<uint16_t>{kFlags, kStatus}));
    EXPECT_EQ(mirror->elements[kLevel], f.E(kLevel));
    CElement* copy = mirror->elements[kFlags];
    ASSERT_NE(copy, f.E(kFlags));

    f.E(kFlags)->SetValue(5, 0, 1, 0, 0);
    f.E(kFlags)->ClearAllChanged(kAllPlanes);
    f.E(kFlags)->MarkChanged(5, 0, 0x8, false);
    EXPECT_EQ(copy->GetRawValue(5, 0), 0);
    f.memory->RebindSuites();
    EXPECT_EQ(copy->GetRawValue(5, 0), 1);
    EXPECT_TRUE(copy->IsChanged(5, 0, 0x8));
    EXPECT_EQ(copy->GetPlanes(), 0x8u);
}

}  // namespace
}  // namespace vega::test

namespace vega::test {
namespace {

uint32_t g_relatedPlanes = 0;
bool RelatedWritesSetup(CElement* const* elements, ChangeRecord& record, uint32_t planes)
{
    g_relatedPlanes = planes;
    // A related proc writes another element through its locked path while the set holds the lock.
    elements[kSetup]->SetValueAndMark(0, 2, record.value, planes, 0);
    return true;
}
const RelatedProc kRelated[2] = {nullptr, RelatedWritesSetup};

class RecursiveLockFactory : public CMemAPIFactory {
public:
    TLock* CreateLock() override { return new TLockRecursive(7); }
};

TEST(MemoryRevision, SettingsOfAnEarlierRevisionTakeEffect)
{
    MemoryFixture f;
    MemModelTableBuilder& b = f.model.builder;
    b.AddElement(kAreaCurrent, 0x7FF, 2, {{f.model.u8Byte, 0}}, 1, /*relatedProc*/ 1);
    f.table = b.Build();
    f.table.relatedProcs = {kRelated, 2};
    MemRevisionSettings jn = TestRevision();
    jn.allPlanes = 2047;
    jn.relatedPlaneMask = 2031;
    jn.callbackStackCount = 57;
    CMixerMemory memory(0, jn);
    RecursiveLockFactory factory;
    ASSERT_EQ(memory.Init(f.table, f.areas.set, 1, nullptr, &factory), 0) << memory.GetInitError();
    EXPECT_NE(memory.GetCallbackStack(56), nullptr);
    EXPECT_EQ(memory.GetCallbackStack(57), nullptr);
    EXPECT_EQ(memory.GetLock()->GetId(), 7);

    CElement* e = memory.GetElement(8);
    ASSERT_EQ(e->SetValueAndMark(1, 0, 33, 0x7FF, 0), kMemOk);
    EXPECT_EQ(g_relatedPlanes, 0x7FFu & 2031u);
    EXPECT_EQ(memory.GetElement(kSetup)->GetRawValue(0, 2), 33);
    EXPECT_EQ(e->GetRawValue(1, 0), 33);
}

}  // namespace
}  // namespace vega::test
