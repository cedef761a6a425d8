// The TQ rack bound to the plug-in host: the memory callback's slot records,
// the host binding's codes, mount lock and rollback, and the rack's start-up
// with our plug-ins from beside the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "CoralRack.h"
#include "RackNumbers.h"
#include "RackPlugins.h"
#include "TqRackStore.h"
#include "olib_OVariant.h"

#include <cstring>

namespace {

using namespace tq::rack;
using KestrelHost::CKestrelHostVega;

std::unique_ptr<CoralRack> StartHostedRack(const std::string& folder = TQ_PROGRAM_FOLDER)
{
    MMS::Result r = 1;
    auto rack = CoralRack::Start(&r, folder);
    EXPECT_EQ(r, 0u);
    return rack;
}

int32_t MemoryValue(CoralRack& rack, uint32_t slot, uint32_t side, uint32_t number)
{
    int32_t v = -1;
    rack.accessor().getRackParameter(&v, slot, side, number);
    return v;
}

std::string MemoryName(CoralRack& rack, uint32_t slot)
{
    std::string name;
    rack.accessor().getRackPluginName(&name, slot);
    return name;
}

TEST(RackMemoryCallback, LibraryNameIsTheTextBeforeTheLastSpace)
{
    const struct {
        const char* plugin;
        const char* library;
    } cases[] = {{"AB Dual", "AB"},       {"GlueComp582 Du", "GlueComp582"}, {"A B C", "A B"},
                 {"Q58", ""},             {" Q58", ""},                      {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(RackMemoryCallback::libraryNameOf(c.plugin), c.library) << c.plugin;
}

TEST(RackMemoryCallback, MountedRecordCoversItsSlotsAndRefusesBadArguments)
{
    auto rack = StartHostedRack();
    ASSERT_TRUE(rack);
    RackMemoryCallback memory(rack->accessor());
    rack->accessor().setRackPluginName(3, "Q58 St");
    rack->accessor().setRackParameter(3, 0, 5, 99);
    const uint32_t left[] = {11, 12, 13};
    const uint32_t right[] = {21, 22};
    ASSERT_EQ(memory.writeMountedPlugin(0, 2, 2, "AB Dual", left, sizeof left, right, sizeof right, 1, 0), 0u);
    EXPECT_EQ(MemoryName(*rack, 2), "AB Dual");
    EXPECT_EQ(MemoryValue(*rack, 2, 0, 2), 13);
    EXPECT_EQ(MemoryValue(*rack, 2, 0, 3), 0);
    EXPECT_EQ(MemoryValue(*rack, 2, 1, 1), 22);
    uint32_t bypass = 9;
    EXPECT_EQ(memory.getBypass(0, 2, 0, &bypass), 0u);
    EXPECT_EQ(bypass, 1u);
    std::string library;
    rack->accessor().getRackLibraryName(&library, 2, 1);
    EXPECT_EQ(library, "AB");
    // The slot the plug-in also covers is emptied.
    EXPECT_EQ(MemoryName(*rack, 3), "");
    EXPECT_EQ(MemoryValue(*rack, 3, 0, 5), 0);

    EXPECT_EQ(memory.writeMountedPlugin(0, 0, 1, std::string(16, 'x'), left, 4, nullptr, 0, 0, 0), 0u);
    EXPECT_EQ(memory.writeMountedPlugin(0, 1, 1, std::string(17, 'x'), left, 4, nullptr, 0, 0, 0), 0x80000004u);
    EXPECT_EQ(memory.writeMountedPlugin(0, 1, 1, "Q58 St", left, 4, nullptr, 0, 2, 0), 0x80000005u);
    EXPECT_EQ(memory.writeMountedPlugin(1, 1, 1, "Q58 St", left, 4, nullptr, 0, 0, 0), 0x80000002u);
    EXPECT_EQ(memory.writeMountedPlugin(0, 8, 1, "Q58 St", left, 4, nullptr, 0, 0, 0), 0x80000002u);
    EXPECT_EQ(memory.writeMountedPlugin(0, 1, 0, "Q58 St", left, 4, nullptr, 0, 0, 0), 0x80000002u);
    EXPECT_EQ(memory.setBypass(0, 1, 0, 2), 0x80000003u);
    EXPECT_EQ(MemoryName(*rack, 1), "");

    CKestrelParameterAccessor unbound;
    RackMemoryCallback closed(unbound);
    int32_t value = 7;
    EXPECT_EQ(closed.getParameter(0, 0, 0, 0, &value), 0x80000001u);
    EXPECT_EQ(value, 0);
    NullRackMemoryCallback null;
    EXPECT_EQ(null.writeMountedPlugin(0, 0, 1, "Q58 St", left, 4, nullptr, 0, 0, 0), 0u);
    EXPECT_EQ(null.getParameter(0, 0, 0, 0, &value), 0u);
    EXPECT_EQ(value, 0);
}

TEST(RackHostBinding, MountRunsTheInstanceAndWritesItsRecord)
{
    auto rack = StartHostedRack();
    ASSERT_TRUE(rack);
    ASSERT_EQ(rack->hostStatus(), 0);
    CKestrelHostVega& host = rack->host();
    ASSERT_TRUE(rack->mountRackPlugin(3, "Sextant2625 Dual", 1, 0));
    // Our Sextant2625 Dual has 32 values from 500 on, split into two sides of 16.
    EXPECT_EQ(MemoryName(*rack, 3), "Sextant2625 Dual");
    EXPECT_EQ(MemoryValue(*rack, 3, 0, 0), 500);
    EXPECT_EQ(MemoryValue(*rack, 3, 0, 15), 515);
    EXPECT_EQ(MemoryValue(*rack, 3, 1, 0), 516);
    EXPECT_EQ(MemoryValue(*rack, 3, 1, 16), 0);
    std::string library;
    rack->accessor().getRackLibraryName(&library, 3, 0);
    EXPECT_EQ(library, "Sextant2625");
    int32_t bypass = 0;
    EXPECT_EQ(host.getBypass(0, 3, 0, 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);

    // By side: the instance and the memory change together.
    ASSERT_EQ(rack->setSlotParameter(3, 1, 2, 742), 0u);
    int32_t value = 0;
    EXPECT_EQ(host.getParameter(0, 3, 1, 2, 0, &value), 0);
    EXPECT_EQ(value, 742);
    EXPECT_EQ(host.getParameter(0, 3, 1, 2, 1, &value), 0);
    EXPECT_EQ(value, 742);
    EXPECT_EQ(host.getParameter(0, 3, 1, 2, 2, &value), int32_t(0x80000002));
    ASSERT_EQ(rack->setSlotBypass(3, 1, 1), 0u);
    EXPECT_EQ(host.getBypass(0, 3, 1, 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);

    // A value past what the instance holds still lands in the memory.
    ASSERT_FALSE(rack->setSlotParameter(3, 0, 40, -3) & 0x80000000u);
    EXPECT_EQ(MemoryValue(*rack, 3, 0, 40), -3);

    // Unmounting stops the instance and empties the slot; an empty slot has
    // nothing to unmount.
    ASSERT_TRUE(rack->mountRackPlugin(3, ""));
    EXPECT_EQ(MemoryName(*rack, 3), "");
    std::string name;
    EXPECT_LT(host.getPluginName(0, 3, 0, &name), 0);
    EXPECT_FALSE(rack->mountRackPlugin(3, ""));
}

TEST(RackHostBinding, PlacementAndMountLockRefuseWithTheirCodes)
{
    auto rack = StartHostedRack();
    ASSERT_TRUE(rack);
    CKestrelHostVega& host = rack->host();
    int32_t span = 9;
    const struct {
        int32_t slot;
        int32_t answer;
        int32_t span;
    } fits[] = {{0, 0, 2}, {2, 0, 2}, {6, 0, 2}, {3, int32_t(0x80000006), 0}, {7, int32_t(0x80000005), 0}};
    for (const auto& f : fits) {
        EXPECT_EQ(host.checkPluginFits(0, f.slot, "Q58 St", &span), f.answer) << f.slot;
        EXPECT_EQ(span, f.span) << f.slot;
    }
    EXPECT_LT(host.checkPluginFits(0, 0, "No Such Plugin", &span), 0);
    EXPECT_FALSE(rack->mountRackPlugin(3, "Q58 St"));

    // A plug-in inside a wider one's span is refused, the wider one stays.
    ASSERT_TRUE(rack->mountRackPlugin(2, "Q58 St"));
    EXPECT_EQ(host.mountWithOrigin(0, 3, 1, "Sextant2625 St", 0, 0), int32_t((0x80000008u << 4) | 0x80000002u));
    EXPECT_EQ(MemoryName(*rack, 2), "Q58 St");
    EXPECT_EQ(MemoryValue(*rack, 2, 0, 63), 463);

    ASSERT_EQ(host.setMountLock(1), 0);
    EXPECT_EQ(host.mountWithOrigin(0, 5, 1, "Sextant2625 St", 0, 0), int32_t(0x80000002));
    EXPECT_EQ(host.umount(0, 2), int32_t(0x80000002));
    EXPECT_EQ(MemoryName(*rack, 5), "");
    ASSERT_EQ(host.setMountLock(2), 0);
    EXPECT_EQ(host.mountWithOrigin(0, 5, 1, "Sextant2625 St", 0, 0), 0);
    int32_t lock = 0;
    EXPECT_EQ(host.getMountLock(&lock), 0);
    EXPECT_EQ(lock, 2);
}

// Fails (or throws in) the record write of one plug-in name.
class RefusingMemory final : public IRackMemoryCallback {
public:
    RefusingMemory(CKestrelParameterAccessor& a, std::string refused, bool throws)
        : inner_(a), refused_(std::move(refused)), throws_(throws)
    {
    }
    bool isOpen() const override { return inner_.isOpen(); }
    MMS::Result writeMountedPlugin(uint32_t rack, uint32_t slot, uint32_t count, const std::string& name,
                                   const uint32_t* l, uint32_t lb, const uint32_t* r, uint32_t rb, uint32_t bl,
                                   uint32_t br) override
    {
        if (name == refused_) {
            if (throws_)
                throw std::runtime_error("memory gone");
            return 0x80000004u;
        }
        return inner_.writeMountedPlugin(rack, slot, count, name, l, lb, r, rb, bl, br);
    }
    MMS::Result updateMountedPlugin(uint32_t rack, uint32_t slot, uint32_t count, const std::string& name,
                                    const uint32_t* l, uint32_t lb, const uint32_t* r, uint32_t rb, uint32_t bl,
                                    uint32_t br) override
    {
        return inner_.updateMountedPlugin(rack, slot, count, name, l, lb, r, rb, bl, br);
    }
    MMS::Result clearSlot(uint32_t rack, uint32_t slot) override { return inner_.clearSlot(rack, slot); }
    MMS::Result getPluginName(uint32_t rack, uint32_t slot, std::string* n) override
    {
        return inner_.getPluginName(rack, slot, n);
    }
    MMS::Result setParameter(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int32_t v) override
    {
        return inner_.setParameter(a, b, c, d, v);
    }
    MMS::Result getParameter(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int32_t* v) override
    {
        return inner_.getParameter(a, b, c, d, v);
    }
    MMS::Result setBypass(uint32_t a, uint32_t b, uint32_t c, uint32_t v) override
    {
        return inner_.setBypass(a, b, c, v);
    }
    MMS::Result getBypass(uint32_t a, uint32_t b, uint32_t c, uint32_t* v) override
    {
        return inner_.getBypass(a, b, c, v);
    }
    MMS::Result setParameters(uint32_t a, uint32_t b, uint32_t c, uint32_t d, const int32_t* v, uint32_t n) override
    {
        return inner_.setParameters(a, b, c, d, v, n);
    }
    MMS::Result getParameters(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int32_t* v, uint32_t n) override
    {
        return inner_.getParameters(a, b, c, d, v, n);
    }
    MMS::Result getLibraryName(uint32_t a, uint32_t b, uint32_t c, std::string* n) override
    {
        return inner_.getLibraryName(a, b, c, n);
    }
    MMS::Result setLibraryName(uint32_t a, uint32_t b, uint32_t c, const std::string& n) override
    {
        return inner_.setLibraryName(a, b, c, n);
    }

private:
    RackMemoryCallback inner_;
    std::string refused_;
    bool throws_;
};

TEST(RackHostBinding, AMountTheMemoryRefusesPutsBackTheFormerPlugin)
{
    auto rack = StartHostedRack();
    ASSERT_TRUE(rack);
    for (const bool throws : {false, true}) {
        KestrelHost::ModelRack racks;
        ASSERT_EQ(KestrelHost::startTqRack(TQ_PROGRAM_FOLDER, 1,
                                           [](const std::string& n, int32_t* span) {
                                               bool dual = false;
                                               uint32_t s = 0;
                                               isDualMonoPluginName(&dual, &s, n);
                                               *span = int32_t(s);
                                               return 0;
                                           },
                                           &racks),
                  0);
        CKestrelHostVega host(&racks, std::make_shared<RefusingMemory>(rack->accessor(), "TBK6 St", throws));
        ASSERT_TRUE(host.isOpen());
        ASSERT_EQ(host.mountWithOrigin(0, 4, 1, "Q58 St", 0, 0), 0);
        ASSERT_EQ(host.setParameter(0, 4, 0, 1, 777), 0);
        const int32_t answer = host.mountWithOrigin(0, 4, 1, "TBK6 St", 0, 0);
        EXPECT_EQ(answer, throws ? int32_t(0x8000000A) : int32_t((0x80000004u << 4) | 0x80000007u));
        std::string name;
        EXPECT_EQ(host.getPluginName(0, 4, 0, &name), 0);
        EXPECT_EQ(name, "Q58 St");
        int32_t value = 0;
        EXPECT_EQ(host.getParameter(0, 4, 0, 1, 0, &value), 0);
        EXPECT_EQ(value, 777);
        EXPECT_EQ(MemoryName(*rack, 4), "Q58 St");
    }

    // A host without racks is closed; its mount lock still answers.
    CKestrelHostVega closed(nullptr, std::make_shared<NullRackMemoryCallback>());
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(closed.mountWithOrigin(0, 0, 1, "Q58 St", 0, 0), int32_t(0x80000001));
}

TEST(CoralRack, WithoutPluginsTheStartFailureIsReportedAndNamesStay)
{
    const auto empty = std::filesystem::temp_directory_path() / "tq-rack-no-plugins";
    std::filesystem::create_directories(empty);
    for (const std::string folder : {empty.string(), std::string()}) {
        auto rack = StartHostedRack(folder);
        ASSERT_TRUE(rack);
        EXPECT_LT(rack->hostStatus(), 0) << folder;
        EXPECT_FALSE(rack->mountRackPlugin(0, "Q58 St"));
        // The model's own writes keep the slot's name and values all the same.
        ASSERT_EQ(rack->setSlotPluginName(0, "Q58 St"), 0x100u);
        ASSERT_FALSE(rack->setSlotParameter(0, 0, 3, 33) & 0x80000000u);
        EXPECT_EQ(MemoryName(*rack, 0), "Q58 St");
        EXPECT_EQ(MemoryValue(*rack, 0, 0, 3), 33);
    }
}

TEST(CoralRack, ANameSpeltWordByWordMountsOnceComplete)
{
    auto rack = StartHostedRack();
    ASSERT_TRUE(rack);
    ASSERT_FALSE(rack->setSlotPluginName(6, "TBK6") & 0x80000000u);
    std::string name;
    EXPECT_LT(rack->host().getPluginName(0, 6, 0, &name), 0);
    rack->accessor().setRackBypass(6, 0, 1);
    ASSERT_EQ(rack->setSlotPluginName(6, "TBK6 St"), 0u);
    EXPECT_EQ(rack->host().getPluginName(0, 6, 0, &name), 0);
    EXPECT_EQ(name, "TBK6 St");
    EXPECT_EQ(MemoryValue(*rack, 6, 0, 31), 531);
    int32_t bypass = 0;
    EXPECT_EQ(rack->host().getBypass(0, 6, 0, 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);
    // The same name again keeps the instance and the values set since.
    ASSERT_EQ(rack->setSlotParameter(6, 0, 0, 1), 0u);
    ASSERT_EQ(rack->setSlotPluginName(6, "TBK6 St"), 0u);
    EXPECT_EQ(MemoryValue(*rack, 6, 0, 0), 1);
}

} // namespace

namespace {

// A hosted rack with plug-ins running, and the accessor through which a
// file or a recall writes the memory with no host behind it.
class RackControllerOnRunningRack : public ::testing::Test {
protected:
    void run(std::initializer_list<std::pair<uint32_t, const char*>> plugins)
    {
        rack = StartHostedRack();
        ASSERT_TRUE(rack);
        for (const auto& [slot, name] : plugins)
            ASSERT_TRUE(rack->mountRackPlugin(slot, name)) << name;
    }
    std::unique_ptr<CoralRack> rack;
};

TEST_F(RackControllerOnRunningRack, RunningPluginsFollowTheMemoryWithoutWritingIt)
{
    ASSERT_NO_FATAL_FAILURE(run({{0, "Q58 St"}}));
    CKestrelParameterAccessor& a = rack->accessor();
    a.setRackPluginName(0, "");
    a.setRackPluginName(2, "Q58 Dual");
    a.setRackParameter(2, 1, 15, 615);
    a.setRackBypass(2, 1, 1);
    a.setRackPluginName(5, "No Such Plugin");
    a.setRackParameter(5, 0, 0, 55);

    uint32_t failed = 0;
    EXPECT_EQ(rack->refreshFromMemory(&failed), 0x80000000u);
    EXPECT_EQ(failed, 1u);
    std::string name;
    EXPECT_LT(rack->host().getPluginName(0, 0, 0, &name), 0);
    ASSERT_EQ(rack->host().getPluginName(0, 2, 0, &name), 0);
    EXPECT_EQ(name, "Q58 Dual");
    int32_t value = 0;
    EXPECT_EQ(rack->host().getParameter(0, 2, 1, 15, 0, &value), 0);
    EXPECT_EQ(value, 615);
    EXPECT_EQ(rack->host().getBypass(0, 2, 1, 0, &value), 0);
    EXPECT_EQ(value, 1);
    // The memory keeps exactly what was there, the unknown slot included.
    EXPECT_EQ(MemoryValue(*rack, 2, 0, 0), 0);
    EXPECT_EQ(MemoryName(*rack, 5), "No Such Plugin");
    EXPECT_EQ(MemoryValue(*rack, 5, 0, 0), 55);
}

} // namespace

namespace {

TEST(CoralRackLibrary, EntryZeroRecallsTheRunningPluginsOwnInitialValues)
{
    auto rack = StartHostedRack();
    ASSERT_TRUE(rack);
    ASSERT_TRUE(rack->mountRackPlugin(3, "Sextant2625 Dual"));
    ASSERT_EQ(rack->setSlotParameter(3, 1, 4, 41), 0u);
    rack->accessor().setRackParameter(3, 1, 20, 9);
    rack->accessor().setRackParameter(1, 0, 4, 9);
    ASSERT_EQ(rack->store().recallEntry(3, 0, 3 * 2 + 1), 0u);
    // Side R of our Sextant2625 Dual starts at 516; past its 16 values, and in a
    // slot where nothing runs, a value is 0.
    EXPECT_EQ(MemoryValue(*rack, 3, 1, 4), 520);
    EXPECT_EQ(MemoryValue(*rack, 3, 1, 20), 0);
    int32_t value = 0;
    EXPECT_EQ(rack->host().getParameter(0, 3, 1, 4, 0, &value), 0);
    EXPECT_EQ(value, 520);
    ASSERT_EQ(rack->store().recallEntry(1, 0, 1 * 2 + 0), 0u);
    EXPECT_EQ(MemoryValue(*rack, 1, 0, 4), 0);
}

// Entry 0 of a slot's library is named after the plug-in running there, up
// to its first space; an empty slot has no name.
TEST(CoralRackLibrary, TheInitialLibraryIsNamedAfterTheRunningPluginUpToItsFirstSpace)
{
    auto rack = StartHostedRack();
    ASSERT_TRUE(rack);
    ASSERT_TRUE(rack->mountRackPlugin(3, "Sextant2625 Dual"));
    // A slot the host runs nothing in is named from the rack memory, cut at
    // its first space of several.
    ASSERT_EQ(rack->accessor().setRackPluginName(6, "Room B Wide") & 0x80000000u, 0u);
    TqRackStore store(*rack, nullptr);
    struct Case {
        uint32_t slot;
        uint32_t size;
        const char* expected;
    };
    for (const Case& c : {Case{3, 17, "Sextant2625"}, Case{3, 2, "Se"}, Case{1, 17, ""}, Case{6, 17, "Room"},
                          Case{6, 3, "Roo"}}) {
        SCOPED_TRACE(c.slot);
        char name[17];
        std::memset(name, 'x', sizeof name);
        name[16] = 0;
        ASSERT_EQ(store.getRackSlotDefaultName(name, c.size, c.slot, 0), 0u);
        EXPECT_EQ(std::string(name, std::strlen(c.expected)), c.expected);
        EXPECT_EQ(name[std::strlen(c.expected)], 'x'); // no terminator written
    }
    char name[17] = {};
    EXPECT_EQ(store.getRackSlotDefaultName(nullptr, 17, 3, 0), 0x80000000u);
    EXPECT_EQ(store.getRackSlotDefaultName(name, 17, 8, 0), 0x80000000u);
}

// The console memory's library operations set the mount lock through the
// store while they store or recall an entry: it is the host's lock, so a
// mount in the meantime is refused.
TEST(CoralRackLibrary, TheStoresMountLockIsTheHostsAndHoldsMountsOff)
{
    auto rack = StartHostedRack();
    ASSERT_TRUE(rack);
    TqRackStore store(*rack, nullptr);
    EXPECT_EQ(store.setMountLock(0x301, 0), 0u);
    int32_t lock = 0;
    EXPECT_EQ(rack->host().getMountLock(&lock), 0);
    EXPECT_EQ(lock, 1);
    EXPECT_EQ(store.getMountLock(0), 1u);
    EXPECT_FALSE(rack->mountRackPlugin(5, "Sextant2625 St"));
    EXPECT_EQ(MemoryName(*rack, 5), "");
    ASSERT_EQ(rack->host().setMountLock(2), 0);
    EXPECT_EQ(store.getMountLock(0), 2u);
    EXPECT_TRUE(rack->mountRackPlugin(5, "Sextant2625 St"));

    // Without a running host nothing is kept: the lock reads 0.
    auto bare = StartHostedRack(std::string());
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->store().setMountLock(1), 0u);
    EXPECT_EQ(bare->store().getMountLock(), 0u);
}

// Whether a plug-in is dual mono is the running host's answer from the
// plug-in's "$GuiType"; the span is the rack's own. In a plug-in folder
// without "Q58 Dual" the host does not know it, although the rack's table
// names it. The second registration pair has no host.
TEST(CoralRackLibrary, DualMonoIsTheHostsGuiTypeAndTheSecondPairHasNoHost)
{
    namespace fs = std::filesystem;
    const fs::path program = fs::temp_directory_path() / "tq-rack-no-q58-dual";
    fs::remove_all(program);
    fs::create_directories(program / "TQ" / "CoralRack");
    for (const auto& e : fs::directory_iterator(fs::path(TQ_PROGRAM_FOLDER) / "TQ" / "CoralRack"))
        if (e.path().filename() != "Q58Dual.dll")
            fs::copy_file(e.path(), program / "TQ" / "CoralRack" / e.path().filename());
    auto hosted = StartHostedRack(program.string());
    auto bare = StartHostedRack(std::string());
    ASSERT_TRUE(hosted && bare);
    ASSERT_GE(hosted->hostStatus(), 0);
    TqRackStore store(*hosted, nullptr);
    TqRackStore tableOnly(*bare, nullptr);
    struct Case {
        TqRackStore* store;
        const char* name;
        bool second;
        bool failed;
        uint8_t dual;
        uint32_t span;
    };
    const Case cases[] = {
        {&store, "Sextant2625 Dual", false, false, 1, 1}, {&store, "Q58 St", false, false, 0, 2},
        {&store, "TBK6 Dual", false, false, 1, 1},        {&store, "Q58 Dual", false, true, 0, 0},
        {&store, "Sextant2625 Dual", true, true, 0, 0},   {&store, "No Such Plugin", false, true, 0, 0},
        {&tableOnly, "Q58 Dual", false, false, 1, 2},
    };
    for (const Case& c : cases) {
        uint8_t dual = 7;
        uint32_t span = 9;
        const uint32_t r = c.store->isDualMonoPluginName(&dual, &span, c.name, c.second);
        EXPECT_EQ((r & 0x80000000u) != 0, c.failed) << c.name << c.second;
        EXPECT_EQ(dual, c.dual) << c.name << c.second;
        EXPECT_EQ(span, c.span) << c.name << c.second;
    }
    // The second pair answers no name, value or library name either.
    ASSERT_TRUE(hosted->mountRackPlugin(0, "Q58 St"));
    char name[17] = {};
    int32_t value = 0;
    EXPECT_EQ(store.getRackSlotName(name, sizeof name, 0, false), 0u);
    EXPECT_STREQ(name, "Q58 St");
    EXPECT_EQ(store.getRackSlotName(name, sizeof name, 0, true), 0x80000000u);
    EXPECT_EQ(store.getRackParameter(&value, 0, 0, 1, true), 0x80000000u);
    EXPECT_EQ(store.setRackParameter(5, 0, 0, 1, true), 0x80000000u);
    EXPECT_EQ(store.setRackLibraryName("Lib", 3, 0, 0, true), 0x80000000u);
    EXPECT_EQ(store.getRackParameter(&value, 0, 0, 1, false), 0u);
    EXPECT_EQ(value, MemoryValue(*hosted, 0, 0, 1));
    hosted.reset();
    fs::remove_all(program);
}

} // namespace

namespace {

int32_t Running(CoralRack& rack, uint32_t slot, int32_t side, uint32_t number)
{
    int32_t v = -1;
    EXPECT_EQ(rack.host().getParameter(0, int32_t(slot), side, number, 0, &v), 0) << slot << side << number;
    return v;
}

std::string RunningName(CoralRack& rack, uint32_t slot)
{
    std::string name;
    return rack.host().getPluginName(0, int32_t(slot), 0, &name) >= 0 ? name : "(none)";
}

// Our TBK6 St holds 32 values from 500 on; Q58 Dual 32 from 500 on, 16 a side.
TEST(RackHostBinding, MountWithValuesStartsTheInstanceAndLeavesTheMemoryAlone)
{
    auto rack = StartHostedRack();
    ASSERT_TRUE(rack);
    CKestrelHostVega& host = rack->host();
    const uint32_t left[] = {7, 8, 9};
    const uint32_t right[] = {3};
    struct Case {
        const char* what;
        uint32_t slot;
        const char* name;
        const uint32_t* l;
        uint32_t lb;
        const uint32_t* r;
        uint32_t rb;
        int32_t answer;
        const char* running;
    };
    const Case cases[] = {
        {"stereo", 1, "TBK6 St", left, 12, nullptr, 0, 0, "TBK6 St"},
        {"dual mono, side R after side L", 2, "Q58 Dual", left, 8, right, 4, 0, "Q58 Dual"},
        {"dual mono without side R", 4, "Q58 Dual", left, 8, nullptr, 0, int32_t(0x80000006), "(none)"},
        {"a length no multiple of 4", 6, "TBK6 St", left, 6, nullptr, 0,
         int32_t((((0x80000001u << 4) | 0x80000003u) << 4) | 0x80000004u), "(none)"},
        // A name the host does not carry takes nothing out.
        {"no such plug-in", 7, "No Such Plugin", left, 4, nullptr, 0, -1, "Lum-3C St"},
    };
    // What ran before in the slots the cases use is taken out first.
    for (const uint32_t slot : {4u, 6u, 7u})
        ASSERT_TRUE(rack->mountRackPlugin(slot, "Lum-3C St"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t r = host.mountWithValues(0, int32_t(c.slot), c.name, c.l, c.lb, c.r, c.rb, 1, 0);
        if (c.answer == -1)
            EXPECT_LT(r, 0);
        else
            EXPECT_EQ(r, c.answer);
        EXPECT_EQ(RunningName(*rack, c.slot), c.running);
    }
    EXPECT_EQ(Running(*rack, 1, 0, 0), 7);
    EXPECT_EQ(Running(*rack, 1, 0, 2), 9);
    EXPECT_EQ(Running(*rack, 1, 0, 3), 503);  // past the list: the plug-in's own
    EXPECT_EQ(Running(*rack, 2, 0, 1), 8);
    EXPECT_EQ(Running(*rack, 2, 1, 0), 3);
    EXPECT_EQ(Running(*rack, 2, 1, 1), 400 + 32 + 1);  // side R starts at the second half
    int32_t bypass = 0;
    EXPECT_EQ(host.getBypass(0, 1, 0, 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);
    // Instances only: the memory still names nothing there.
    EXPECT_EQ(MemoryName(*rack, 1), "");
    EXPECT_EQ(MemoryValue(*rack, 1, 0, 0), 0);

    // An empty name takes out the slot's instance and mounts nothing.
    EXPECT_EQ(host.mountWithValues(0, 1, "", left, 12, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(RunningName(*rack, 1), "(none)");
}

TEST(RackHostBinding, SyncWritesWhatTheInstancesHoldAndKeepsWhatNoneRuns)
{
    auto rack = StartHostedRack();
    ASSERT_TRUE(rack);
    CKestrelHostVega& host = rack->host();
    CKestrelParameterAccessor& a = rack->accessor();
    const uint32_t left[] = {7, 8, 9};
    const uint32_t right[] = {30, 31};
    ASSERT_EQ(host.mountWithValues(0, 1, "TBK6 St", left, 12, nullptr, 0, 1, 0), 0);
    ASSERT_EQ(host.mountWithValues(0, 4, "Q58 Dual", left, 8, right, 8, 0, 1), 0);
    a.setRackLibraryName(1, 0, "Kept");
    a.setRackPluginName(2, "No Such Plugin");
    a.setRackParameter(2, 0, 0, 55);
    a.setRackPluginName(6, "Lum-3C St");  // named, not running
    a.setRackParameter(6, 0, 1, 66);

    ASSERT_EQ(host.writeSlotToMemory(0, 1), 0);
    EXPECT_EQ(MemoryName(*rack, 1), "TBK6 St");
    EXPECT_EQ(MemoryValue(*rack, 1, 0, 2), 9);
    EXPECT_EQ(MemoryName(*rack, 4), "");  // one slot only
    ASSERT_EQ(host.syncAllSlots(0), 0);
    EXPECT_EQ(MemoryName(*rack, 4), "Q58 Dual");
    EXPECT_EQ(MemoryValue(*rack, 4, 0, 1), 8);
    EXPECT_EQ(MemoryValue(*rack, 4, 0, 2), 402);
    EXPECT_EQ(MemoryValue(*rack, 4, 1, 1), 31);
    EXPECT_EQ(MemoryValue(*rack, 4, 1, 15), 400 + 32 + 15);
    int32_t bypass = 0;
    a.getRackBypass(&bypass, 4, 1);
    EXPECT_EQ(bypass, 1);
    a.getRackBypass(&bypass, 1, 0);
    EXPECT_EQ(bypass, 1);
    EXPECT_EQ(MemoryValue(*rack, 1, 0, 31), 531);
    std::string library;
    a.getRackLibraryName(&library, 1, 0);
    EXPECT_EQ(library, "Kept");
    EXPECT_EQ(MemoryName(*rack, 2), "No Such Plugin");
    EXPECT_EQ(MemoryValue(*rack, 2, 0, 0), 55);
    EXPECT_EQ(MemoryName(*rack, 6), "Lum-3C St");
    EXPECT_EQ(MemoryValue(*rack, 6, 0, 1), 66);

    // A host that is not open touches nothing.
    CKestrelHostVega closed(nullptr, std::make_shared<NullRackMemoryCallback>());
    EXPECT_EQ(closed.syncAllSlots(0), int32_t(0x80000001));
    EXPECT_EQ(closed.mountWithValues(0, 0, "TBK6 St", left, 4, nullptr, 0, 0, 0), int32_t(0x80000001));
}

TEST(RackNumbers, TheBindingsConversionsShiftByOneAndRefuseRaggedLengths)
{
    const struct {
        std::vector<uint32_t> in;
        uint32_t bytes;
        bool oneBased;
        int32_t answer;
        std::vector<uint32_t> out;
    } cases[] = {
        {{0, 5}, 8, true, 0, {1, 6}},
        {{1, 6}, 8, false, 0, {0, 5}},
        {{0, 5}, 6, true, int32_t(0x80000001), {42}},
        {{}, 0, true, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> out{42};
        const int32_t r = c.oneBased ? copyListToOneBased(c.in.data(), c.bytes, &out)
                                     : copyListToZeroBased(c.in.data(), c.bytes, &out);
        EXPECT_EQ(r, c.answer) << c.bytes;
        EXPECT_EQ(out, c.out) << c.bytes;
    }
    int32_t n = 0;
    EXPECT_EQ(toOneBased(7, &n), 0);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(toZeroBased(1, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(toOneBased(7, nullptr), int32_t(0x80000001));
    EXPECT_EQ(toZeroBased(7, nullptr), int32_t(0x80000001));
    std::vector<uint32_t> units{9, 9};
    EXPECT_EQ(makeFirstUnitList(&units), 0);
    EXPECT_EQ(units, std::vector<uint32_t>{0});
    EXPECT_EQ(makeFirstUnitList(nullptr), int32_t((0x80000001u << 4) | 0x80000002u));
}

} // namespace

namespace {

TEST_F(RackControllerOnRunningRack, ChangesReachTheRunningPluginsOnceAndInRuns)
{
    ASSERT_NO_FATAL_FAILURE(run({{1, "TBK6 St"}, {6, "Lum-3C St"}}));
    std::vector<uint8_t> edits;
    auto edited = [&](uint8_t origin) { edits.push_back(origin); };
    // The mounts' own writes are taken up first.
    ASSERT_EQ(rack->synchronize(), 0u);

    CKestrelParameterAccessor& a = rack->accessor();
    for (const auto& [number, value] : {std::pair{3u, 33}, {4u, 44}, {5u, 55}, {9u, 99}, {40u, 4040}})
        a.setRackParameter(1, 0, number, value);
    a.setRackBypass(1, 0, 1);
    a.setRackPluginName(4, "Q58 St");
    a.setRackParameter(4, 0, 2, -2);
    a.setRackPluginName(6, "");
    // Written by an instance itself: never sent back to it.
    MMS::IField& field = rack->mixing();
    uint32_t ids[5] = {}, levels = 0;
    ASSERT_FALSE(field.getNodeIds(ids, &levels, 5, nullptr, "Slot/Plugin/LR/Parameter/Value", 30) & 0x80000000u);
    const uint32_t at[] = {1, 0, 0, 7, 0};
    ASSERT_FALSE(field.setPrmById(OVariant(int(77)), nullptr, ids, at, levels, false, 0, kInstanceOrigin, 0, nullptr) &
                 0x80000000u);

    ASSERT_EQ(rack->synchronize(edited), 0u);
    for (const auto& [number, value] : {std::pair{3u, 33}, {4u, 44}, {5u, 55}, {9u, 99}, {7u, 507}, {6u, 506}})
        EXPECT_EQ(Running(*rack, 1, 0, number), value) << number;
    int32_t bypass = 0;
    EXPECT_EQ(rack->host().getBypass(0, 1, 0, 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);
    EXPECT_EQ(RunningName(*rack, 4), "Q58 St");
    EXPECT_EQ(Running(*rack, 4, 0, 2), -2);
    EXPECT_EQ(RunningName(*rack, 6), "(none)");
    EXPECT_EQ(edits.size(), 9u);  // every change but the instance's own
    // Nothing twice; a library name reaches no plug-in and edits nothing.
    edits.clear();
    a.setRackLibraryName(1, 0, "Hall");
    ASSERT_EQ(rack->synchronize(edited), 0u);
    EXPECT_TRUE(edits.empty());
    EXPECT_EQ(Running(*rack, 1, 0, 3), 33);
}

TEST(RackController, RunsAndRateCodes)
{
    using Runs = std::vector<std::pair<uint32_t, std::vector<uint32_t>>>;
    const struct {
        std::vector<std::pair<uint32_t, uint32_t>> changed;
        Runs runs;
    } cases[] = {
        {{{3, 30}, {4, 40}, {5, 50}, {9, 90}}, {{3, {30, 40, 50}}, {9, {90}}}},
        {{{0, 1}}, {{0, {1}}}},
        {{{1, 1}, {3, 3}}, {{1, {1}}, {3, {3}}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        Runs got;
        for (const RackController::Run& r : RackController::runsOf(c.changed))
            got.push_back({r.first, r.values});
        EXPECT_EQ(got, c.runs);
    }
    for (const auto& [code, rate] : {std::pair{0u, 44100u}, {4u, 44100u}, {8u, 44100u}, {12u, 44100u}, {16u, 44100u},
                                     {1u, 48000u}, {2u, 48000u}, {20u, 48000u}, {0xFFFFFFFCu, 48000u}}) {
        uint32_t got = 0;
        EXPECT_EQ(RackController::sampleRateOfCode(code, &got), 0u);
        EXPECT_EQ(got, rate) << code;
    }
    EXPECT_EQ(RackController::sampleRateOfCode(0, nullptr), 0x80000000u);
}

} // namespace

namespace {

TEST(RackMemoryCallback, RunsAndLibraryNamesByRackSlotAndSide)
{
    auto rack = StartHostedRack(std::string());
    ASSERT_TRUE(rack);
    RackMemoryCallback memory(rack->accessor());
    const int32_t run[] = {-1, 2, -3};
    const struct {
        uint32_t slot, side, first, bytes;
        MMS::Result answer;
    } cases[] = {
        {1, 1, 61, 12, 0},           // the last three values of the side
        {1, 1, 62, 12, 0x80000002},  // one past the side: nothing written
        {1, 2, 0, 12, 0x80000002},   {8, 0, 0, 12, 0x80000002}, {1, 0, 0, 2, 0x80000003},
    };
    for (const auto& c : cases)
        EXPECT_EQ(memory.setParameters(0, c.slot, c.side, c.first, run, c.bytes), c.answer) << c.first << c.bytes;
    int32_t back[3] = {};
    ASSERT_EQ(memory.getParameters(0, 1, 1, 61, back, sizeof back), 0u);
    EXPECT_EQ(std::vector<int32_t>(back, back + 3), std::vector<int32_t>(run, run + 3));
    EXPECT_EQ(MemoryValue(*rack, 1, 1, 60), 0);
    EXPECT_EQ(memory.getParameters(0, 1, 1, 62, back, sizeof back), 0x80000002u);

    EXPECT_EQ(memory.setLibraryName(0, 2, 1, "Plate"), 0u);
    EXPECT_EQ(memory.setLibraryName(0, 2, 1, std::string(17, 'x')), 0x80000004u);
    std::string name;
    EXPECT_EQ(memory.getLibraryName(0, 2, 1, &name), 0u);
    EXPECT_EQ(name, "Plate");
    EXPECT_EQ(memory.getLibraryName(0, 2, 0, &name), 0u);
    EXPECT_EQ(name, "");
    EXPECT_EQ(memory.getLibraryName(1, 2, 1, &name), 0x80000002u);
}

} // namespace
