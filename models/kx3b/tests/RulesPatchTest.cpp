// The KX3B memory rules of patches and inserts: insert sends and returns,
// the slot map, paired patch assignments and the patch usage counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../memory/tests/memory_fixture.h"
#include "FaderLaw.h"
#include "KX3BCodec.h"
#include "PairLink.h"
#include "KX3BModel.h"
#include "RuleSupport.h"
#include "Rules.h"
#include "RulesTestFixture.h"

namespace kx3b {
namespace {

using detail::RulesTest;

// Moving a destination from one insert send to another leaves the old slot
// side with the next destination still using it, or 0.
TEST_F(RulesTest, AnInsertSendKeepsTheDestinationsThatStillUseIt)
{
    Set(125, 0, 0, 121);  // slot 0, side 0
    Set(125, 3, 0, 121);
    EXPECT_EQ(Get(368, 0, 0), 4);
    Set(125, 3, 0, 123);  // to slot 1, side 0
    EXPECT_EQ(Get(368, 0, 0), 1);
    EXPECT_EQ(Get(368, 1, 0), 4);
    Set(125, 0, 0, 125);  // to slot 2
    EXPECT_EQ(Get(368, 0, 0), 0);
    EXPECT_EQ(Get(368, 2, 0), 1);
}

TEST_F(RulesTest, AReturnPortServesOneDestinationAndSwitchesInserts)
{
    Set(126, 0, 0, 137);  // insert return of slot 0 to input 0
    EXPECT_EQ(Get(34, 0, 0), 1);
    Set(126, 1, 0, 137);  // and then to input 1: input 0 is disconnected
    EXPECT_EQ(Get(126, 0, 0), 0);
    EXPECT_EQ(Get(34, 0, 0), 0);
    EXPECT_EQ(Get(34, 1, 0), 1);
    Set(126, 1, 0, 5);  // a plain port: the insert goes off
    EXPECT_EQ(Get(34, 1, 0), 0);
}

// The slot map (368) and the merged return list (370) follow the patch; the
// reserve bytes of the records that hold no value stay untouched.
TEST_F(RulesTest, InsertPortsAreKeptInTheSlotMapAndTheMergedList)
{
    Set(126, 0, 0, 137);  // return of slot 0 to input 1
    EXPECT_EQ(Get(370, 0, 0), 1);  // input 1's insert
    Set(125, 0, 0, 121);  // slot 0's odd send port from input patch channel 0
    EXPECT_EQ(Get(368, 0, 0), 1);
    EXPECT_EQ(Get(368, 0, 1), 0);
    Set(125, 1, 0, 122);  // and its even side from channel 1
    EXPECT_EQ(Get(368, 0, 1), 2);
    EXPECT_EQ(Get(378, 0, 0), 0);
    EXPECT_EQ(Get(371, 0, 0), 0);
}

TEST_F(RulesTest, PairedPatchAssignmentsLiveInOnePatchWhileNotLinked)
{
    Set(127, 2, 0, 5);
    Set(135, 2, 0, 7);
    EXPECT_EQ(Get(127, 2, 0), 0);
    EXPECT_EQ(Get(135, 2, 0), 7);
}

// The patch usage counters are not rebuilt while a patch library recalls an
// entry or writes a record into the memory, nor while the global paste runs:
// each leaves them to its own recount, or to the next patch change. A probe
// changes a source behind the rules' back and asks for a recount from the
// event each of them posts while at work.
TEST(PatchUsage, NotRecountedWhileAPatchLibraryOrTheGlobalPasteIsAtWork)
{
    constexpr int32_t kPort = 150;
    struct Case {
        const char* what;
        uint32_t event;  // 0: none, the probe runs on its own
        void (*run)(CMixerMemory&);
        int32_t counted;
    };
    const Case cases[] = {
        {"nothing at work", 0, [](CMixerMemory&) {}, 1},
        {"output patch recalling an entry", 1,
         [](CMixerMemory& m) { ASSERT_EQ(m.Library(2)->RecallEntry(0, 0, 0, kAllPlanes, false), kOk); }, 0},
        {"input patch writing a record", 37,
         [](CMixerMemory& m) {
             CLibraryBase& patches = *m.Library(1);
             std::vector<uint8_t> record(patches.GetEntrySize());
             ASSERT_EQ(patches.GetCurrentImage(0, 0, record.data(), uint32_t(record.size())), kOk);
             ASSERT_EQ(patches.SetCurrentImage(0, kAllPlanes, record.data(), uint32_t(record.size()), 0), kOk);
         },
         0},
        {"global paste", 25,
         [](CMixerMemory& m) {
             ASSERT_EQ(m.Library(0)->StoreEntry(0, 0, 5, kAllPlanes, 0, false), kOk);
             ASSERT_EQ(m.GlobalPaste().Prepare(), kOk);
             ASSERT_EQ(m.GlobalPaste().Paste(1, 5, kAllPlanes), kOk);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KX3BModel model;
        CMixerMemory& m = model.Memory();
        ElementTable e = m.Elements();
        ASSERT_EQ(rules::G(e, 343, kPort, 0), 0);
        int32_t seen = -1;
        auto probe = [&] {
            rules::W(e, 125, 0, 0, kPort, kAllPlanes);
            rules::RecountPatchUsage(e);
            seen = rules::G(e, 343, kPort, 0);
        };
        m.SetCallbacksOn(true);
        m.SetRecallEvent(true);
        m.Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) {
            if (ev.event == c.event && seen < 0)
                probe();
        });
        c.run(m);
        if (c.event == 0)
            probe();
        EXPECT_EQ(seen, c.counted);
    }
}

// The model's own table, with a value rule of the test's own in the row
// that no word names (21) given to the listed words.
struct RulesTableWithValueRule {
    static constexpr uint8_t kRow = 21;
    std::vector<uint32_t> elements;
    std::vector<data::ParamInfoRow> info;
    std::vector<ExceptionProc> exceptions;
    ModelTable table = rules::Kx3bModelTable();

    RulesTableWithValueRule(ExceptionProc rule, std::initializer_list<std::pair<uint32_t, uint32_t>> words)
    {
        const uint32_t count = table.elements[0];
        std::vector<size_t> start(count);
        size_t at = 1;
        uint32_t infoCount = 0;
        for (uint32_t id = 0; id < count; ++id) {
            start[id] = at;
            const uint32_t params = table.elements[at + 2] & 0xFFFF;
            for (uint32_t p = 0; p < params; ++p)
                infoCount = std::max(infoCount, (table.elements[at + 3 + p] & 0xFFFF) + 1);
            at += 3 + params;
        }
        elements.assign(table.elements, table.elements + at);
        info.assign(table.paramInfo, table.paramInfo + infoCount);
        exceptions.assign(table.exceptions.procs, table.exceptions.procs + table.exceptions.count);
        EXPECT_EQ(exceptions.at(kRow), nullptr);
        exceptions[kRow] = rule;
        for (auto [element, word] : words) {
            uint32_t& w = elements[start[element] + 3 + word];
            data::ParamInfoRow row = info[w & 0xFFFF];
            row.exceptionProc = kRow;
            w = (w & 0xFFFF0000u) | uint32_t(info.size());
            info.push_back(row);
        }
        table.elements = elements.data();
        table.paramInfo = info.data();
        table.exceptions = {exceptions.data(), uint32_t(exceptions.size())};
    }
};

// When a slot side gives up its destination, every destination on the same
// port is taken off it, except one of 126 or 134 whose value rule refuses
// the change: the rule the set path would ask is asked for these raw writes.
TEST(InsertSlotMap, ADestinationWhoseValueRuleRefusesKeepsItsPort)
{
    auto keepOwnPort = [](ElementTable, ValueRecord* r, uint32_t) -> Status {
        const bool kept = (r->elementId == 126 && r->channel == 2) || (r->elementId == 134 && r->channel == 1);
        return kept && r->value == 0 ? kRefused : kOk;
    };
    RulesTableWithValueRule t(keepOwnPort, {{126, 0}, {134, 0}});
    MemoryStore store(&t.table);
    ASSERT_EQ(store.InitStatus(), 0);
    ElementTable e = store.Memory().Elements();
    struct Place {
        uint32_t element, channel;
        int32_t after;
    };
    const Place places[] = {{125, 0, 0}, {126, 2, 121}, {126, 3, 0}, {133, 5, 0}, {134, 0, 0}, {134, 1, 121}};
    for (const Place& p : places)
        rules::W(e, p.element, p.channel, 0, 121, kAllPlanes);  // slot 0's odd send
    rules::W(e, 368, 0, 0, 1, kAllPlanes);  // held by input patch channel 0
    ASSERT_EQ(e[368]->SetValueAndMark(0, 0, 0, kAllPlanes, CElement::kAutomatic), kOk);
    for (const Place& p : places)
        EXPECT_EQ(rules::G(e, p.element, p.channel, 0), p.after) << p.element << "/" << p.channel;
}

} // namespace
} // namespace kx3b
