// The TQ library's older revision of the operation tables.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>
#include <set>
#include <string>

#include "OperationTablesFixture.h"
#include "RegistryFixture.h"
#include "rack/HostBuilder.h"
#include "rack/HostOperations.h"
#include "rack/RackMemory.h"
#include "units/InterfaceLists.h"
#include "units/Registry.h"
#include "units/RegistryOperations.h"
#include "units/UnitHost.h"
#include "units/UnitOperations.h"

using namespace KestrelHost;
using Kestrel::compose;
using Kestrel::Word;
using plugintest::c;
using plugintest::detail::Host;
using plugintest::detail::at;
using plugintest::detail::kNotProvided;

// The TQ library's older revision: every slot once, the slots its rack
// binding names reach the operations it expects of them, with the same words
// as the newer revision's rows, and its own slots answer "not provided".
TEST(OperationTables, TheTqRevisionPlacesTheBindingsOperations)
{
    const auto& tq = tqRegistryOperations();
    std::set<std::string> names;
    for (uint32_t i = 0; i < kTqRegistryOperationCount; ++i) {
        ASSERT_NE(tq[i].name, nullptr) << i;
        EXPECT_EQ(tq[i].slot, int32_t(i));
        EXPECT_TRUE(names.insert(tq[i].name).second) << tq[i].name;
    }
    const struct {
        int32_t slot;
        const char* name;
    } named[] = {
        {1, "open"}, {3, "installPluginFolder"}, {7, "findClass"}, {8, "getInstanceClass"}, {10, "isClassDualMono"},
        {12, "getClassNameSize"}, {13, "getClassName"}, {19, "getClassPropertySize"}, {20, "getClassProperty"},
        {28, "getClassTableValue"}, {29, "getClassDefaultValueCount"}, {30, "getClassDefaultValues"},
        {31, "getInstanceCount"}, {32, "getInstanceIdAt"}, {33, "newInstanceId"}, {34, "createInstance"},
        {35, "deleteInstance"}, {36, "getPluginNameSize"}, {37, "getPluginName"}, {38, "getMountFigures"},
        {42, "getBypass"}, {43, "getParameterCount"}, {44, "getSubCount"}, {48, "getHeldValue"},
        {52, "getHeldValues"}, {57, "parameterInfoOp8"}, {78, "parameterInfoOp80"}, {83, "presetOp9"},
        {84, "presetOp9Range"}, {85, "measureEditor"}, {86, "newEditorId"}, {87, "openEditor"}, {88, "closeEditor"},
        {106, "setSampleRate"}, {107, "getSampleRate"}, {108, "preShellOp10"}, {110, "preShellOp3"},
        {111, "restoreInstances"}, {118, "preShellOp31"}, {120, "preShellOp33"}, {126, "setRouteA"},
        {129, "getRouteB"}, {135, "preShellOp36"}, {136, "preShellOp37"},
    };
    for (const auto& k : named) {
        EXPECT_STREQ(tq[k.slot].name, k.name) << k.slot;
        for (const auto& newer : kRegistryOperations)
            if (std::strcmp(newer.name, k.name) == 0) {
                EXPECT_EQ(tq[k.slot].words, newer.words) << k.name;
                EXPECT_EQ(tq[k.slot].call, newer.call) << k.name;
            }
    }
    // The words the TQ rack binding hands the slots it reaches by instance:
    // the instance, the absolute index where it has one, and what it passes on.
    const uint32_t words57to88[] = {5, 4, 3, 3, 4, 4, 3, 3, 3, 3, 3, 3, 4, 4, 3, 3, 3, 3, 4, 3,
                                    5, 5, 2, 3, 4, 2, 4, 5, 3, 2, 8, 2};
    for (int32_t slot = 57; slot <= 88; ++slot)
        EXPECT_EQ(tq[slot].words, words57to88[slot - 57]) << slot;
    for (const auto& row : tq)
        if (row.reach == RegistryReach::NotBuilt)
            EXPECT_EQ(row.call, nullptr) << row.name;
    EXPECT_EQ(std::count_if(std::begin(tq), std::end(tq), [](const auto& r) { return r.reach == RegistryReach::NotBuilt; }), 32);
    EXPECT_FALSE(names.count("getClassTableFlag")); // no definition-table byte query
}

TEST(OperationTables, TheTqRevisionRunsOnTheRegistryWithItsOwnChecks)
{
    Host h;
    auto tq = [&](int32_t slot, std::initializer_list<Word> w) {
        return tqRegistryOperation(h.registry(), slot, std::data(w), uint32_t(w.size()));
    };
    int32_t rate = 0;
    EXPECT_EQ(tq(106, {96000}), 0);
    EXPECT_EQ(tq(107, {at(&rate)}), 0);
    EXPECT_EQ(rate, 96000);
    EXPECT_EQ(h.reg(118, {at(&rate)}), 0); // the same registry, the newer slot
    EXPECT_EQ(rate, 96000);
    int32_t route = 0;
    EXPECT_EQ(tq(126, {3}), 0);
    EXPECT_EQ(tq(127, {at(&route)}), 0);
    EXPECT_EQ(route, 3);
    uint32_t span = 0, index = 0, count = 0;
    EXPECT_EQ(tq(7, {at("Sextant2610 Dual"), at(&index)}), 0);
    EXPECT_EQ(tq(28, {index, at(&span)}), 0);
    EXPECT_GE(span, 1u);
    EXPECT_EQ(tq(29, {index, at(&count)}), 0);
    EXPECT_EQ(count, 38u);
    std::vector<uint32_t> values(count);
    EXPECT_EQ(tq(30, {index, at(values.data()), count * 4}), 0);
    EXPECT_EQ(values[5], 305u);
    int32_t bypass = 7;
    EXPECT_EQ(tq(42, {Word(uint32_t(h.sextant)), 1, at(&bypass)}), 0);
    EXPECT_EQ(bypass, 0);

    const Word one = 0;
    for (int32_t slot : {-1, 137, 147})
        EXPECT_EQ(tqRegistryOperation(h.registry(), slot, &one, 1), c(0x80000002)) << slot;
    EXPECT_EQ(tq(30, {index, at(values.data())}), c(0x80000002)); // short of words
    for (int32_t slot : {39, 45, 94, 130})
        EXPECT_EQ(tq(slot, {0, 0, 0, 0, 0, 0}), kNotProvided) << slot;
    h.registry().close();
    EXPECT_EQ(tq(107, {at(&rate)}), c(0x80000001));
}
