// Plug-ins in Coral rack slots: mounting with fit checks and rollback,
// parameters and bypass by slot and side, rack library store and recall,
// and the registry's instance codes.
#include <dlfcn.h>

#include <map>

#include "Fixture.h"
#include "rack/ModelRack.h"
#include "rack/RackHost.h"

using namespace KestrelHost;
using plugintest::c;
using plugintest::PluginFolder;

namespace {


const std::vector<std::string> kFolder = {"Echo.dll", "DualPhaser.dll", "Sextant2610Dual.dll", "ACR7QS.dll",
                                          "Unlisted.dll"};

struct Rack {
    explicit Rack(RackTableVariant variant = RackTableVariant::Full)
        : folder(kFolder), registry(EditorRule::Kx40, variant), host(registry)
    {
        EXPECT_EQ(registry.open(folder.path(), 48000), 0);
    }
    std::string nameAt(int32_t rack, int32_t slot)
    {
        std::string name;
        return host.getPluginName(rack, slot, &name) < 0 ? std::string("-") : name;
    }
    PluginFolder folder;
    CKestrelHostLib registry;
    RackHost host;
};

UnitState valuesFrom(uint32_t first, size_t count, int32_t bypassL = 0, int32_t bypassR = 0)
{
    UnitState s;
    for (size_t i = 0; i < count; ++i)
        s.values.push_back(first + uint32_t(i));
    s.bypass[0] = bypassL;
    s.bypass[1] = bypassR;
    return s;
}

} // namespace

TEST(RackHost, MountSetReadBypassStoreAndRecall)
{
    Rack rack;
    ASSERT_EQ(rack.host.mount(2, 4, "Echo", {}), 0);
    uint32_t value = 0;
    EXPECT_EQ(rack.host.getParameterValue(2, 4, 0, 5, &value), 0);
    EXPECT_EQ(value, 105u); // the class default
    EXPECT_EQ(rack.host.setParameterValue(2, 4, 0, 5, 640), 0);
    EXPECT_EQ(rack.host.setParameterValue(2, 4, 0, 6, 5000), 0); // clamped by the plug-in
    EXPECT_EQ(rack.host.getParameterValue(2, 4, 0, 6, &value), 0);
    EXPECT_EQ(value, 1000u);
    EXPECT_EQ(rack.host.setBypass(2, 4, 0, 1), 1);
    EXPECT_EQ(rack.host.setBypass(2, 4, 0, 1), 0);
    EXPECT_EQ(rack.host.setParameterValue(2, 4, 1, 0, 1), c(0x80000632)); // one-sided: no side R
    EXPECT_EQ(rack.host.setParameterValue(2, 4, 0, 12, 1), c(0x80000632));

    RackSlotState entry;
    ASSERT_EQ(rack.host.store(2, 4, &entry), 0);
    EXPECT_EQ(entry.name, "Echo");
    EXPECT_EQ(rack.host.mount(2, 4, "", {}), 0);
    EXPECT_EQ(rack.nameAt(2, 4), "-");
    int32_t count = -1;
    EXPECT_EQ(rack.registry.getInstanceCount(&count), 0);
    EXPECT_EQ(count, 0);

    ASSERT_EQ(rack.host.recall(5, 8, entry), 0);
    EXPECT_EQ(rack.host.getParameterValue(5, 8, 0, 5, &value), 0);
    EXPECT_EQ(value, 640u);
    EXPECT_EQ(rack.host.getParameterValue(5, 8, 0, 6, &value), 0);
    EXPECT_EQ(value, 1000u);
    EXPECT_EQ(rack.host.getParameterValue(5, 8, 0, 0, &value), 0);
    EXPECT_EQ(value, 100u);
    int32_t bypass = 0;
    EXPECT_EQ(rack.host.getBypass(5, 8, 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);
}

TEST(RackHost, DualMonoSidesMapOntoOneFlatRange)
{
    Rack rack;
    ASSERT_EQ(rack.host.mount(0, 0, "Sextant2610 Dual", {}), 0);
    uint32_t count = 0;
    EXPECT_EQ(rack.host.getSideParameterCount(0, 0, 1, &count), 0);
    EXPECT_EQ(count, 19u);
    uint32_t value = 0;
    EXPECT_EQ(rack.host.getParameterValue(0, 0, 1, 2, &value), 0);
    EXPECT_EQ(value, 300u + 19 + 2);
    EXPECT_EQ(rack.host.setParameterValue(0, 0, 1, 2, 7), 0);
    EXPECT_EQ(rack.host.setParameterValue(0, 0, 0, 2, 9), 0);
    EXPECT_EQ(rack.host.setBypass(0, 0, 1, 1), 1);
    RackSlotState entry;
    ASSERT_EQ(rack.host.store(0, 0, &entry), 0);
    ASSERT_EQ(entry.state.values.size(), 38u);
    EXPECT_EQ(entry.state.values[21], 7u);
    EXPECT_EQ(entry.state.values[2], 9u);
    EXPECT_EQ(entry.state.bypass[0], 0);
    EXPECT_EQ(entry.state.bypass[1], 1);
    EXPECT_EQ(rack.host.setParameterValue(0, 0, 1, 19, 1), c(0x80000632));
}

TEST(RackHost, FitChecks)
{
    Rack rack;
    int32_t slots = 0;
    EXPECT_EQ(rack.host.checkFit(0, 13, "Echo", &slots), c(0x80000005)); // 4 slots from 13
    EXPECT_EQ(rack.host.checkFit(0, 12, "Echo", &slots), 0);
    EXPECT_EQ(slots, 4);
    ASSERT_EQ(rack.host.mount(0, 4, "Sextant2610 Dual", {}), 0); // slots 4 and 5
    EXPECT_EQ(rack.host.checkFit(0, 5, "Dual Phaser", &slots), c(0x80000008));
    EXPECT_EQ(rack.host.checkFit(0, 2, "Echo", &slots), c(0x80000007));
    // Replacing a 2-slot plug-in by a 1-slot one does not look past it.
    EXPECT_EQ(rack.host.checkFit(0, 4, "Dual Phaser", &slots), 0);

    // Catalogued but not in the rack table: never mounted.
    EXPECT_EQ(rack.host.checkFit(0, 0, "Unlisted Effect", &slots), c(0x80001334));
    EXPECT_EQ(rack.host.mount(0, 0, "Unlisted Effect", {}), Kestrel::compose(c(0x80001334), 0x80000002));
    EXPECT_EQ(rack.nameAt(0, 0), "-");

    Rack reduced(RackTableVariant::Reduced);
    EXPECT_LT(reduced.host.mount(0, 0, "ACR7QS", {}), 0);
    EXPECT_EQ(rack.host.mount(1, 0, "ACR7QS", {}), 0);
}

// The console's own table never lets two non-zero placement kinds meet (its
// other kinds fill a whole rack), so a table of our own puts them side by side.
TEST(RackHost, PlacementKindsOtherThanZeroDoNotShareARack)
{
    struct Row {
        int32_t span;
        uint8_t kind;
    };
    const std::map<std::string, Row> table = {
        {"Echo", {4, 0x10}}, {"Dual Phaser", {1, 0x20}}, {"Sextant2610 Dual", {2, 0x00}}, {"ACR7QS", {2, 0x10}}};
    RackGeometry geometry;
    geometry.span = [&](const std::string& name, int32_t* span) {
        *span = table.at(name).span;
        return 0;
    };
    geometry.kind = [&](const std::string& name, uint8_t* kind) {
        *kind = table.at(name).kind;
        return 0;
    };
    PluginFolder folder(kFolder);
    CKestrelHostLib registry(EditorRule::Kx40, RackTableVariant::Full);
    ASSERT_EQ(registry.open(folder.path(), 48000), 0);
    RackHost host(registry, 32, geometry);
    const int32_t mixed = Kestrel::compose(c(0x80000005), 0x80000009);

    ASSERT_EQ(host.mount(0, 0, "Echo", {}), 0);
    int32_t slots = 7;
    EXPECT_EQ(host.checkFit(0, 8, "Dual Phaser", &slots), mixed);
    EXPECT_EQ(slots, 0);
    EXPECT_EQ(host.mount(0, 8, "Dual Phaser", {}), Kestrel::compose(mixed, 0x80000002));
    // Kind 0 goes anywhere, the same kind beside its own, and another rack is not asked.
    EXPECT_EQ(host.checkFit(0, 8, "Sextant2610 Dual", &slots), 0);
    EXPECT_EQ(host.checkFit(0, 8, "ACR7QS", &slots), 0);
    EXPECT_EQ(host.checkFit(1, 8, "Dual Phaser", &slots), 0);
    EXPECT_EQ(slots, 1);
    // The plug-in being replaced does not count against its successor.
    EXPECT_EQ(host.checkFit(0, 0, "Dual Phaser", &slots), 0);
    ASSERT_EQ(host.mount(0, 8, "Sextant2610 Dual", {}), 0);
    EXPECT_EQ(host.checkFit(0, 12, "Dual Phaser", &slots), mixed);

    // With the console's own table the kinds never clash: Echo (0x10) and
    // Dual Phaser (0) share a rack.
    Rack real;
    ASSERT_EQ(real.host.mount(0, 0, "Echo", {}), 0);
    EXPECT_EQ(real.host.mount(0, 4, "Dual Phaser", {}), 0);
}

TEST(RackHost, AFailedMountPutsBackWhatWasThere)
{
    Rack rack;
    ASSERT_EQ(rack.host.mount(0, 0, "Dual Phaser", valuesFrom(10, 8, 1)), 0);
    ASSERT_EQ(rack.host.mount(0, 4, "Dual Phaser", valuesFrom(30, 8)), 0);
    // The Echo library is gone after cataloguing: its creation fails after
    // the Dual Phaser in slot 0 was taken out for it.
    std::filesystem::remove(rack.folder.file("Echo.dll"));
    EXPECT_EQ(rack.host.mount(0, 0, "Echo", {}) & 0xF, 0x7);
    EXPECT_EQ(rack.nameAt(0, 0), "Dual Phaser");
    EXPECT_EQ(rack.nameAt(0, 4), "Dual Phaser");
    uint32_t value = 0;
    EXPECT_EQ(rack.host.getParameterValue(0, 0, 0, 7, &value), 0);
    EXPECT_EQ(value, 17u);
    EXPECT_EQ(rack.host.getParameterValue(0, 4, 0, 7, &value), 0);
    EXPECT_EQ(value, 37u);
    int32_t bypass = 0;
    EXPECT_EQ(rack.host.getBypass(0, 0, 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);

    // A dual-mono state of one side only is refused before anything moves.
    EXPECT_EQ(rack.host.mount(0, 0, "Sextant2610 Dual", valuesFrom(0, 19)), c(0x80000006));
    EXPECT_EQ(rack.nameAt(0, 0), "Dual Phaser");
}

TEST(RackHost, RegistryCodes)
{
    Rack rack;
    int32_t id = 0;
    EXPECT_EQ(rack.registry.newInstanceId(&id), 0);
    EXPECT_EQ(id, 10000);
    EXPECT_EQ(rack.registry.newInstanceId(&id), 0);
    EXPECT_EQ(id, 10001);
    int32_t f1 = 0, f2 = 0;
    EXPECT_EQ(rack.registry.createInstance(1, 20000, "Reverb", {}, &f1, &f2), c(0x80000345));
    EXPECT_EQ(rack.registry.createInstance(1, 20000, "echo", {}, &f1, &f2), c(0x80000345));
    EXPECT_EQ(rack.registry.deleteInstance(1, 424242), c(0x80000026));
    int32_t count = -1;
    EXPECT_EQ(rack.registry.getInstanceCount(&count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rack.registry.newEditorId(424242, &id), c(0x80000002));

    // Empty slots: another plug-in in the rack, or none.
    ASSERT_EQ(rack.host.mount(3, 0, "Dual Phaser", {}), 0);
    EXPECT_EQ(rack.host.unmountInstance(3, 1), c(0x80000333));
    EXPECT_EQ(rack.host.unmountInstance(4, 1), c(0x80000233));

    // The instance list by position, the dual-mono question by instance,
    // and a restore that the console's bridge would serve.
    ASSERT_EQ(rack.host.mount(3, 4, "Sextant2610 Dual", {}), 0);
    int32_t first = 0, second = 0, dual = -1;
    ASSERT_EQ(rack.registry.getInstanceIdAt(1, &second), 0);
    ASSERT_EQ(rack.registry.getInstanceIdAt(0, &first), 0);
    EXPECT_LT(first, second);
    EXPECT_EQ(rack.registry.getInstanceIdAt(2, &first), c(0x80000002));
    EXPECT_EQ(rack.registry.isDualMonoInstance(second, &dual), 0);
    EXPECT_EQ(dual, 1);
    EXPECT_EQ(rack.registry.isDualMonoInstance(424242, &dual), c(0x80000002));
    EXPECT_EQ(rack.registry.restoreInstances(4, {}), c(0x80000002));
    EXPECT_EQ(rack.registry.getInstanceCount(&count), 0);
    EXPECT_EQ(count, 2);
}

// The slot table's entries by hand, as a restore or a start by slot makes
// them, and a slot whose instance the registry no longer has: reading it
// answers a code instead of reaching through a dropped instance.
TEST(RackHost, SlotEntriesOfInstancesStartedElsewhere)
{
    Rack rack;
    int32_t f1 = 0, f2 = 0, id = 0;
    ASSERT_EQ(rack.registry.createInstance(3, 30001, "Echo", {}, &f1, &f2), 0);
    UnitState state = valuesFrom(40, 2, 1, 0);
    ASSERT_EQ(rack.host.addSlotEntry(3, 5, 30001, state), 0);
    EXPECT_EQ(rack.host.addSlotEntry(3, 5, 30001, state), c(0x80000006));
    for (auto [key, slot] : {std::pair{0, 0}, {33, 0}, {3, -1}, {3, 16}})
        EXPECT_EQ(rack.host.addSlotEntry(key, slot, 30001, state), c(0x80000003)) << key << " " << slot;
    ASSERT_EQ(rack.host.getInstanceId(2, 5, &id), 0);
    EXPECT_EQ(id, 30001);
    RackSet set;
    set.entries = {RackSetEntry{30001, {}, 0, 0}, RackSetEntry{7, {1}, 0, 0}};
    rack.host.exportSlotTable(&set);
    ASSERT_EQ(set.entries.size(), 2u);
    EXPECT_EQ(set.entries[0].values, state.values);
    EXPECT_EQ(set.entries[0].firstOption, 1u);

    ASSERT_EQ(rack.registry.deleteInstance(3, 30001), 0);
    RackSlotState stored;
    EXPECT_EQ(rack.host.store(2, 5, &stored), Kestrel::compose(c(0x80000002), 0x80000004));
    EXPECT_EQ(rack.host.removeSlotEntry(3, 5), 0);
    EXPECT_EQ(rack.host.removeSlotEntry(3, 5), c(0x80000005));
    EXPECT_LT(rack.host.getInstanceId(2, 5, &id), 0);
}

TEST(RackHost, ASampleRateChangeKeepsEveryInstancesState)
{
    Rack rack;
    PluginFolder probe({}, "probe");
    void* lib = dlopen(rack.folder.file("Echo.dll").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_EQ(lib, nullptr);
    ASSERT_EQ(rack.host.mount(0, 0, "Echo", valuesFrom(50, 12, 0, 0)), 0);
    ASSERT_EQ(rack.host.setBypass(0, 0, 0, 1), 1);
    ASSERT_EQ(rack.registry.setSampleRate(96000), 0);
    lib = dlopen(rack.folder.file("Echo.dll").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    auto rate = reinterpret_cast<int32_t (*)()>(dlsym(lib, "standInLastSamplingRate"));
    EXPECT_EQ(rate(), 96000);
    dlclose(lib);
    uint32_t value = 0;
    EXPECT_EQ(rack.host.getParameterValue(0, 0, 0, 11, &value), 0);
    EXPECT_EQ(value, 61u);
    int32_t bypass = 0;
    EXPECT_EQ(rack.host.getBypass(0, 0, 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);

    // A rate the plug-in refuses: the instance stays, at its old rate, with
    // its state.
    EXPECT_LT(rack.registry.setSampleRate(384000), 0);
    EXPECT_EQ(rack.nameAt(0, 0), "Echo");
    EXPECT_EQ(rack.host.getParameterValue(0, 0, 0, 11, &value), 0);
    EXPECT_EQ(value, 61u);
    EXPECT_EQ(rack.host.getBypass(0, 0, 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);
    int32_t id = 0;
    ASSERT_EQ(rack.host.getInstanceId(0, 0, &id), 0);
    EXPECT_EQ(rack.registry.unit(id)->samplingRate(), 96000);
    EXPECT_EQ(rack.registry.samplingRate(), 96000);
}

TEST(RackHost, TwoRegistriesShareNothing)
{
    Rack a;
    Rack b;
    ASSERT_EQ(a.host.mount(0, 0, "Echo", valuesFrom(1, 12)), 0);
    ASSERT_EQ(b.host.mount(0, 0, "Echo", valuesFrom(2, 12)), 0);
    int32_t idA = 0, idB = 0;
    EXPECT_EQ(a.host.getInstanceId(0, 0, &idA), 0);
    EXPECT_EQ(b.host.getInstanceId(0, 0, &idB), 0);
    EXPECT_EQ(idA, idB); // each counts from 10000 on its own
    uint32_t va = 0, vb = 0;
    a.host.getParameterValue(0, 0, 0, 3, &va);
    b.host.getParameterValue(0, 0, 0, 3, &vb);
    EXPECT_EQ(va, 4u);
    EXPECT_EQ(vb, 5u);
}

TEST(RackHost, TqRacksPlaceByTheirOwnSpansAtAlignedSlots)
{
    PluginFolder folder({"Sextant2625Dual.dll", "Q58St.dll", "Sextant2610Dual.dll"});
    CKestrelHostLib registry(EditorRule::Tq, RackTableVariant::Full);
    ASSERT_EQ(registry.open(folder.path(), 48000), 0);
    RackGeometry tq;
    tq.slots = 8;
    tq.aligned = true;
    tq.span = [](const std::string& name, int32_t* span) {
        *span = name == "Sextant2625 Dual" ? 1 : name == "Q58 St" ? 2 : 0;
        return 0;
    };
    RackHost host(registry, 2, tq);
    struct Case {
        int32_t slot;
        int32_t result;
        int32_t span;
    };
    for (const Case k : {Case{0, 0, 2}, Case{2, 0, 2}, Case{6, 0, 2}, Case{3, c(0x80000006), 0},
                         Case{7, c(0x80000005), 0}}) {
        int32_t span = -1;
        EXPECT_EQ(host.checkPluginFits(0, k.slot, "Q58 St", &span), k.result) << k.slot;
        EXPECT_EQ(span, k.span) << k.slot;
    }
    int32_t span = -1;
    // A plug-in the TQ table gives no span is never placed.
    EXPECT_EQ(host.checkPluginFits(0, 0, "Sextant2610 Dual", &span), c(0x80000134));
    EXPECT_LT(host.mount(0, 0, "Sextant2610 Dual", {}), 0);
    EXPECT_EQ(host.checkPluginFits(0, 0, "Reverb", &span), c(0x80000033));

    EXPECT_LT(host.mount(1, 3, "Q58 St", {}), 0);
    ASSERT_EQ(host.mount(1, 3, "Sextant2625 Dual", {}), 0);
    ASSERT_EQ(host.setParameterValue(1, 3, 1, 4, 321), 0);
    ASSERT_EQ(host.setBypass(1, 3, 1, 1), 1);
    RackSlotState entry;
    ASSERT_EQ(host.store(1, 3, &entry), 0);
    EXPECT_EQ(entry.name, "Sextant2625 Dual");
    EXPECT_EQ(entry.state.values.at(16 + 4), 321u);
    ASSERT_EQ(host.recall(0, 5, entry), 0);
    uint32_t value = 0;
    EXPECT_EQ(host.getParameterValue(0, 5, 1, 4, &value), 0);
    EXPECT_EQ(value, 321u);
    int32_t bypass = 0;
    EXPECT_EQ(host.getBypass(0, 5, 1, &bypass), 0);
    EXPECT_EQ(bypass, 1);
}

TEST(ModelRack, EachModelObjectStartsItsOwnRacksBesideTheProgram)
{
    PluginFolder program({}, "program");
    const auto tqFolder = program.root() / "program" / "TQ" / "CoralRack";
    std::filesystem::create_directories(tqFolder);
    std::filesystem::copy_file(plugintest::fixture("Q58Dual.dll"), tqFolder / "Q58Dual.dll");
    auto spans = [](const std::string&, int32_t* span) {
        *span = 1;
        return 0;
    };
    ModelRack first, second;
    ASSERT_EQ(startTqRack(program.path() + "/./sub/..", 8, spans, &first), 0);
    ASSERT_EQ(startTqRack(program.path(), 8, spans, &second), 0);
    EXPECT_EQ(first.registry->catalogue().size(), 1u);
    ASSERT_EQ(first.host->mount(0, 7, "Q58 Dual", {}), 0);
    std::string name;
    EXPECT_LT(second.host->getPluginName(0, 7, &name), 0);

    // No plug-in folder: the failure reaches the model, which still gets
    // empty racks.
    ModelRack kx40;
    EXPECT_LT(startKx40Rack(program.path(), 32, RackTableVariant::Full, &kx40), 0);
    ASSERT_NE(kx40.host, nullptr);
    EXPECT_LT(kx40.host->mount(0, 0, "Echo", {}), 0);
}
