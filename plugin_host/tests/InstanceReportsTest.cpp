// Reports of a running instance travel registry -> callback -> host to the
// console, the rack memory and the slot table.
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

namespace {

// The console's side of the reports: what it heard, and a refusal on demand.
struct Console : EditorGuiTarget {
    int32_t viewMessage(int32_t a, int32_t, int32_t, int32_t, int32_t, int32_t f) override
    {
        views.push_back({a, f});
        return 0;
    }
    int32_t parameterChanged(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t value) override
    {
        heard.push_back({rack, slot, side, int32_t(number), int32_t(value)});
        return refuse;
    }
    int32_t parametersChanged(int32_t rack, int32_t slot, int32_t side, uint32_t first, const uint32_t* values,
                              uint32_t bytes, uint32_t) override
    {
        for (uint32_t i = 0; i < bytes / 4; ++i)
            heard.push_back({rack, slot, side, int32_t(first + i), int32_t(values[i])});
        return refuse;
    }
    std::vector<std::vector<int32_t>> heard;
    std::vector<std::pair<int32_t, int32_t>> views;
    int32_t refuse = 0;
};

uint32_t mirrorAt(Host& h, int32_t rack, int32_t slot, uint32_t flat)
{
    std::vector<uint32_t> values;
    EXPECT_EQ(h.builder.getHost()->getMirror(rack + 1, slot, &values, nullptr), 0);
    return flat < values.size() ? values[flat] : 0xFFFFFFFFu;
}

} // namespace

// A value or bypass written into a running instance with a report travels
// registry -> callback -> host: the console hears it by side and number,
// the rack memory holds it and the slot table's copy follows.
TEST(InstanceReports, AWriteWithReportReachesTheConsoleAndTheRackMemoryBySide)
{
    Host h;
    Console console;
    h.builder.setConsoleTarget(&console);

    // Sextant2610 Dual: flat 21 is side R's number 2.
    EXPECT_EQ(h.reg(45, {Word(h.sextant), 21, 0, 0, 777, 1, 0}), 0);
    EXPECT_EQ(h.memory.value(0, 0, 1, 2), 777u);
    EXPECT_EQ(h.memory.value(0, 0, 0, 21), 0u);
    EXPECT_EQ(mirrorAt(h, 0, 0, 21), 777u);
    ASSERT_EQ(console.heard.size(), 1u);
    EXPECT_EQ(console.heard[0], (std::vector<int32_t>{0, 0, 1, 2, 777}));

    // A run into the one-sided Echo, and the console's own side write.
    const uint32_t run[] = {41, 42};
    EXPECT_EQ(h.reg(48, {Word(h.echo), 3, 0, 0, at(run), 8, 6, 0}), 0);
    EXPECT_EQ(h.memory.value(1, 4, 0, 3), 41u);
    EXPECT_EQ(h.memory.value(1, 4, 0, 4), 42u);
    EXPECT_EQ(mirrorAt(h, 1, 4, 4), 42u);
    EXPECT_EQ(h.host(51, {0, 0, 0, 5, 0, 0, 515, 0}), 0);
    EXPECT_EQ(h.memory.value(0, 0, 0, 5), 515u);
    EXPECT_EQ(mirrorAt(h, 0, 0, 5), 515u);

    // A relayed bypass reaches the memory's side and the slot table.
    EXPECT_EQ(h.memory.bypass(1, 4, 0), 0u);
    EXPECT_EQ(h.host(43, {1, 4, 0, 0, 0, 1, 0}), 0);
    EXPECT_EQ(h.memory.bypass(1, 4, 0), 1u);
    int32_t bypass[2] = {7, 7};
    EXPECT_EQ(h.builder.getHost()->getMirror(2, 4, nullptr, bypass), 0);
    EXPECT_EQ(bypass[0], 1);

    // The reports by position: a single value of side R, and the flags the
    // dual-mono split refuses.
    const uint32_t one = 888;
    EXPECT_EQ(h.host(151, {0, 0, 20, 0, 0, at(&one), 38, 1, 0}), 0);
    EXPECT_EQ(h.memory.value(0, 0, 1, 1), 888u);
    EXPECT_EQ(h.host(151, {0, 0, 19, 0, 0, at(&one), 38, 1, 0}), 0); // side R's first
    EXPECT_EQ(h.memory.value(0, 0, 1, 0), 888u);
    EXPECT_EQ(h.memory.value(0, 0, 0, 19), 0u);
    EXPECT_EQ(h.host(151, {0, 0, 20, 0, 0, at(&one), 38, 2, 0}), c(0x8000000a));
    EXPECT_EQ(h.host(153, {0, 0, 20, 0, 0, at(run), 8, 38, 2, 1, 0}), c(0x80000008));

    // The console's view messages and the flag check go through the routes;
    // meters are not read.
    const Word view[4] = {5, 6, 7, 8};
    EXPECT_EQ(h.registry().toCallback(6, h.echo, view, 4), 0);
    ASSERT_EQ(console.views.size(), 1u);
    EXPECT_EQ(console.views[0], (std::pair<int32_t, int32_t>{1, 8})); // rack 1, then the last word
    EXPECT_EQ(h.registry().toCallback(6, h.echo, view, 3), c(0x80000002));
    EXPECT_EQ(h.reg(134, {Word(h.echo), 1, 1}), 0);
    EXPECT_EQ(h.reg(134, {Word(h.echo), 0, 1}), compose(compose(c(0x80000003), 0x80000003), 0x80000003));
    EXPECT_EQ(h.reg(135, {Word(h.echo), 0, 0}), compose(compose(kNotProvided, 0x80000003), 0x80000003));
    EXPECT_EQ(h.reg(144, {Word(h.echo)}), 0);
}

// A report the console refuses leaves the rack memory and the slot table's
// copy as they were; a callback missing a target answers 0x80000001.
TEST(InstanceReports, ARefusedReportLeavesMemoryAndSlotTableAlike)
{
    Host h;
    Console console;
    h.builder.setConsoleTarget(&console);
    console.refuse = c(0x80000001);
    const uint32_t before = mirrorAt(h, 0, 0, 21);
    // Console step 2, dual-mono step 7, the callback's step 3, the registry's step 8.
    EXPECT_EQ(h.reg(45, {Word(h.sextant), 21, 0, 0, 999, 1, 0}),
              compose(compose(compose(compose(c(0x80000001), 0x80000002), 0x80000007), 0x80000003), 0x80000008));
    EXPECT_EQ(mirrorAt(h, 0, 0, 21), before);
    EXPECT_EQ(h.memory.value(0, 0, 1, 2), 0u);
    // One-sided: step 5.
    EXPECT_EQ(h.host(153, {1, 4, 0, 0, 0, at(&before), 4, 12, 0, 1, 0}),
              compose(compose(c(0x80000001), 0x80000002), 0x80000005));
    EXPECT_EQ(mirrorAt(h, 1, 4, 0), 100u);

    HostBuilder other;
    ConsoleCallback quiet(nullptr);
    CKestrelHostLibCallback missing(&other, &quiet, nullptr);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.call(3, h.echo, nullptr, 0), c(0x80000001));
}
