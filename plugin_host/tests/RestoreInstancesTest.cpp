// A rack restore: the registry brings its instances in line with the rack
// set a console shell's bridge keeps. This program has no such shell, so the
// tests hand the registry a bridge that answers.
#include <string>
#include <vector>

#include "RegistryFixture.h"
#include "rack/HostBuilder.h"
#include "rack/HostOperations.h"
#include "rack/RackMemory.h"
#include "units/Registry.h"
#include "units/RegistryOperations.h"
#include "units/UnitHost.h"

using namespace KestrelHost;
using Kestrel::compose;
using Kestrel::Word;
using plugintest::c;
using plugintest::PluginFolder;

namespace {

// A shell that lists what should run and answers each step as set.
struct ScriptedBridge : IPreShellBridge {
    int32_t prepareRestore(int32_t key) override
    {
        calls.push_back("prepare " + std::to_string(key));
        return answers[0];
    }
    int32_t applyRackSet(const RackSet& set, int32_t mode) override
    {
        calls.push_back("apply " + std::to_string(set.leadValue) + " " + std::to_string(mode));
        applied = set;
        return answers[1];
    }
    int32_t getInstanceList(std::vector<InstanceDescriptor>* list) override
    {
        calls.push_back("list " + std::to_string(list->size()));
        *list = descriptors;
        return answers[2];
    }
    int32_t getSampleRate(float* value) override
    {
        calls.push_back("rate");
        *value = rate;
        return answers[3];
    }
    int32_t reportParameterBlock(int32_t id, int32_t, uint32_t, int32_t, const uint32_t*, uint32_t, uint32_t,
                                 int32_t) override
    {
        reported.push_back(id);
        return 0;
    }
    int32_t answers[4] = {0, 0, 0, 0};
    std::vector<InstanceDescriptor> descriptors;
    float rate = 96000.7f;
    RackSet applied;
    std::vector<std::string> calls;
    std::vector<int32_t> reported;
};

struct Registry : plugintest::OpenRegistry {
    Registry() : OpenRegistry({"Echo.dll", "DualPhaser.dll", "Sextant2610Dual.dll"}) { registry->setBridge(bridge); }
    int32_t create(int32_t id, const std::string& name)
    {
        int32_t f1 = 0, f2 = 0;
        return registry->createInstance(1, id, name, UnitState{}, &f1, &f2);
    }
    // Name, rate and whole state of a running instance; "-" for none.
    std::string nameOf(int32_t id)
    {
        CKestrelUnitHostImpl* u = registry->unit(id);
        return u ? u->pluginName() : "-";
    }
    UnitState stateOf(int32_t id)
    {
        UnitState s;
        EXPECT_EQ(registry->unit(id)->getUnitState(&s), 0);
        return s;
    }
    std::shared_ptr<ScriptedBridge> bridge = std::make_shared<ScriptedBridge>();
};

RackSetEntry entry(uint32_t id, std::vector<uint32_t> values, uint32_t l, uint32_t r)
{
    return RackSetEntry{id, std::move(values), l, r};
}

} // namespace

// Instances the shell does not list, or lists with another plug-in, go;
// the missing ones start at the shell's rate with its flags; every entry's
// values and bypass options land in its instance.
TEST(RestoreInstances, TheInstanceListFollowsTheShellsRackSet)
{
    Registry r;
    ASSERT_EQ(r.create(20001, "Echo"), 0);          // listed as it is: kept
    ASSERT_EQ(r.create(20002, "Echo"), 0);          // listed with another plug-in: replaced
    ASSERT_EQ(r.create(20003, "Dual Phaser"), 0);   // not listed: removed
    CKestrelUnitHostImpl* kept = r.registry->unit(20001);
    r.bridge->descriptors = {{20002, "Dual Phaser", 0, 1}, {20001, "Echo", 0, 0}, {20004, "Sextant2610 Dual", 1, 0}};

    RackSet set;
    set.leadValue = 96000;
    set.rackKeys = {1};
    set.entries = {entry(20001, {7, 8, 9}, 1, 0), entry(20004, {31, 32}, 0, 1), entry(20002, {}, 1, 1)};
    ASSERT_EQ(r.registry->restoreInstances(5, set), 0);

    EXPECT_EQ(r.bridge->calls, (std::vector<std::string>{"prepare 5", "apply 96000 4", "list 0", "rate"}));
    EXPECT_EQ(r.bridge->applied.entries.size(), 3u);
    int32_t count = 0;
    ASSERT_EQ(r.registry->getInstanceCount(&count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(r.registry->unit(20001), kept);
    EXPECT_EQ(r.nameOf(20002), "Dual Phaser");
    EXPECT_EQ(r.nameOf(20003), "-");
    EXPECT_EQ(r.nameOf(20004), "Sextant2610 Dual");
    EXPECT_EQ(r.registry->unit(20004)->samplingRate(), 96000); // the shell's rate, truncated
    EXPECT_EQ(r.registry->unit(20001)->samplingRate(), 48000);

    const UnitState echo = r.stateOf(20001);
    ASSERT_GE(echo.values.size(), 3u);
    EXPECT_EQ(std::vector<uint32_t>(echo.values.begin(), echo.values.begin() + 3), (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_EQ(echo.bypass[0], 1);
    const UnitState sextant = r.stateOf(20004);
    EXPECT_EQ(sextant.values[0], 31u);
    EXPECT_EQ(sextant.values[1], 32u);
    EXPECT_EQ(sextant.bypass[1], 1);
    const UnitState phaser = r.stateOf(20002);
    EXPECT_EQ(phaser.bypass[0], 1);
    EXPECT_EQ(phaser.bypass[1], 1);
    // A value block goes to the shell for each instance whose mount figure
    // at its rate is set: the first flag at 48000 Hz, the second above
    // (20004 runs at 96000 Hz with a second flag of 0).
    EXPECT_EQ(r.bridge->reported, (std::vector<int32_t>{20001, 20002}));
}

// The first failing step ends the restore with its code; what the steps
// before it removed or created stays so.
TEST(RestoreInstances, TheFirstFailingStepEndsTheRestore)
{
    const int32_t refused = c(0x80000000);
    for (int step = 0; step < 4; ++step) {
        Registry r;
        ASSERT_EQ(r.create(20001, "Echo"), 0);
        r.bridge->answers[step] = refused;
        EXPECT_EQ(r.registry->restoreInstances(1, {}), compose(refused, 0x80000002 + uint32_t(step))) << step;
        EXPECT_EQ(r.nameOf(20001), "Echo") << step; // nothing dropped before the drop step
    }

    // A plug-in the catalogue lacks: the instance not listed is gone, the
    // one created before the failing descriptor stays.
    Registry r;
    ASSERT_EQ(r.create(20001, "Echo"), 0);
    r.bridge->descriptors = {{20005, "Echo", 0, 0}, {20006, "Nowhere", 0, 0}, {20007, "Echo", 0, 0}};
    const int32_t notFound = compose(c(0x80000003), 0x80000004);
    EXPECT_EQ(r.registry->restoreInstances(1, {}), compose(compose(notFound, 0x80000002), 0x80000007));
    EXPECT_EQ(r.nameOf(20001), "-");
    EXPECT_EQ(r.nameOf(20005), "Echo");
    EXPECT_EQ(r.nameOf(20007), "-");

    // An entry for an instance that does not run: the entries before it are written.
    Registry e;
    e.bridge->descriptors = {{20008, "Echo", 0, 0}};
    RackSet set;
    set.entries = {entry(20008, {}, 1, 0), entry(424242, {1}, 0, 0)};
    EXPECT_EQ(e.registry->restoreInstances(1, set), compose(c(0x80000002), 0x80000008));
    EXPECT_EQ(e.stateOf(20008).bypass[0], 1);

    // A closed registry restores nothing; the do-nothing bridge refuses to prepare.
    Registry closed;
    closed.registry->close();
    EXPECT_EQ(closed.registry->restoreInstances(1, {}), c(0x80000001));
    EXPECT_TRUE(closed.bridge->calls.empty());
    Registry plain;
    ASSERT_EQ(plain.create(20001, "Echo"), 0);
    plain.registry->setBridge(nullptr);
    EXPECT_EQ(plain.registry->restoreInstances(1, set), c(0x80000002));
    EXPECT_EQ(plain.stateOf(20001).bypass[0], 0);
}

// By slot: the registry's row takes the rack set by address (none: an empty
// one); the console-side host's rack restore hands the shell its lead
// value, rack keys and what its slot table holds of each running instance.
TEST(RestoreInstances, TheRowsHandTheRackSetOn)
{
    PluginFolder folder({"Echo.dll", "Sextant2610Dual.dll"});
    MemoryRack memory(2);
    HostBuilder builder;
    ASSERT_EQ(builder.build(folder.path(), 2, RackTableVariant::Full, &memory), 0);
    auto bridge = std::make_shared<ScriptedBridge>();
    builder.getRegistry()->setBridge(bridge);
    UnitState state;
    ASSERT_EQ(builder.getRegistry()->getClassDefaultValues("Echo", &state.values), 0);
    ASSERT_GE(state.values.size(), 2u);
    state.values[1] = 12;
    state.bypass[0] = 1;
    ASSERT_EQ(builder.getHost()->mount(1, 4, "Echo", state), 0);
    int32_t echo = 0;
    ASSERT_EQ(builder.getHost()->getInstanceId(1, 4, &echo), 0);
    bridge->descriptors = {{echo, "Echo", 0, 0}};

    const uint32_t racks[] = {1};
    const char* names[] = {"second"};
    const Word words[] = {44100, Word(racks), Word(names), 1, Word("text")};
    ASSERT_EQ(hostOperation(builder, 135, words, 5), 0);
    EXPECT_EQ(bridge->calls.front(), "prepare 2");
    EXPECT_EQ(bridge->applied.leadValue, 44100u);
    EXPECT_EQ(bridge->applied.rackKeys, (std::vector<uint32_t>{2}));
    ASSERT_EQ(bridge->applied.entries.size(), 1u);
    EXPECT_EQ(bridge->applied.entries[0].id, uint32_t(echo));
    EXPECT_EQ(bridge->applied.entries[0].firstOption, 1u);
    EXPECT_EQ(bridge->applied.entries[0].values[1], 12u);

    RackSet set;
    set.entries = {entry(uint32_t(echo), {}, 0, 1)};
    const Word direct[] = {1, Word(&set)};
    EXPECT_EQ(registryOperation(*builder.getRegistry(), 122, direct, 2), 0);
    UnitState back;
    ASSERT_EQ(builder.getRegistry()->unit(echo)->getUnitState(&back), 0);
    EXPECT_EQ(back.bypass[0], 0);
    const Word none[] = {1, 0};
    EXPECT_EQ(registryOperation(*builder.getRegistry(), 122, none, 2), 0);
    EXPECT_TRUE(bridge->applied.entries.empty());
}
