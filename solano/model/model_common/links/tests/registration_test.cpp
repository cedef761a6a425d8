// Device control's registration of the links on a KX40 console: every
// framework finds the fields its links name, and every trigger row of every
// link binds to a parameter of the console's memories.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "Field.h"
#include "Kx40Console.h"
#include "LinkFramework.h"
#include "MMSLinkPlugin.h"
#include "olib_OVariant.h"

using namespace linktest;
using ParameterProc::LinkBase;
using ParameterProc::LinkEntry;
using ParameterProc::LinkFramework;

namespace {

bool chainHolds(const LinkEntry* head, const LinkBase* link)
{
    for (; head; head = head->next)
        if (head->link == link)
            return true;
    return false;
}

// Whether a link's row is bound and its framework sends the row's requests to it.
bool rowTaken(const LinkFramework& framework, const LinkBase& link, uint32_t row)
{
    const char *unit = nullptr, *fieldName = nullptr, *rootId = nullptr;
    const uint32_t* ids = nullptr;
    uint32_t levels = 0;
    link.getTriggerUnitName(&unit, row);
    link.getTriggerFieldName(&fieldName, row);
    link.getTriggerRootId(&rootId, row);
    link.getTriggerIds(&ids, &levels, row);
    return link.isRowBound(row) && chainHolds(framework.linksAt(unit, fieldName, rootId, ids, levels), &link);
}

} // namespace

// A link table's rows are spread over the frameworks and the copies of a
// link (the console's pair links bind the mixing relations and their scene
// memories, the engine's the rest): every row binds in one of them.
TEST(LinkRegistration, EveryTriggerRowBindsOnTheKx40Console)
{
    Kx40Console console;
    auto& links = console.links();
    LinkFramework* own = links.framework("");
    LinkFramework* engine = links.framework("Engine00");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(own->isStarted());
    EXPECT_EQ(own->links().size(), 54u);
    EXPECT_EQ(engine->links().size(), 30u);
    EXPECT_EQ(links.framework("TARN000")->links().size(), 0u);

    std::map<const ParameterProc::TriggerRow*, bool> rows;
    for (LinkFramework* framework : {own, engine})
        for (LinkBase* link : framework->links()) {
            if (!link)
                continue;
            for (uint32_t row = 0; row < link->getTriggerCount(); ++row)
                rows[&link->getTriggerTable()[row]] |= rowTaken(*framework, *link, row);
        }
    EXPECT_EQ(rows.size(), 555u);
    // Placeholder rows of the link tables, and one row whose path the
    // console's scene information spells otherwise: they bind nowhere on
    // the console either.
    const std::set<std::string> expected = {"Mixing Dummy", "SceneInfo Dummy", "ConsoleSceneInfo Dummy",
                                            "SceneInfo Focus/Stereo/EQTheaterSelect"};
    std::set<std::string> unbound;
    for (const auto& [row, bound] : rows)
        if (!bound)
            unbound.insert(std::string(row->field) + " " + row->path);
    EXPECT_EQ(unbound, expected);
}

TEST(LinkRegistration, PreviewCopiesBindOnlyTheAliasedFields)
{
    Kx40Console console;
    LinkFramework* own = console.links().framework("");
    // The simple-sample link names only the console memory: its preview copy
    // binds nothing and is dropped; so are the copies of the links of the
    // console's scene memories.
    EXPECT_EQ(own->links()[27], nullptr);
    const std::set<std::string> previewNames = {"PreviewMixing", "PreviewSceneInfo", "PreviewProcessing", "Setup"};
    uint32_t kept = 0;
    for (LinkFramework* framework : {own, console.links().framework("Engine00")}) {
        const uint32_t base = framework == own ? 27 : 15;
        for (uint32_t i = base; i < framework->links().size(); ++i) {
            LinkBase* link = framework->links()[i];
            if (!link)
                continue;
            ++kept;
            bool any = false;
            for (uint32_t row = 0; row < link->getTriggerCount(); ++row) {
                const char* fieldName = nullptr;
                link->getTriggerFieldName(&fieldName, row);
                if (!rowTaken(*framework, *link, row))
                    continue;
                any = true;
                EXPECT_TRUE(previewNames.count(fieldName)) << i << " " << fieldName;
            }
            EXPECT_TRUE(any) << "preview copy " << i << " kept without a row";
        }
    }
    EXPECT_GT(kept, 0u);
    // The pair link of the input channels' preview copy takes the preview
    // mixing memory's relations.
    LinkBase* pair = own->links()[27 + 7];
    ASSERT_NE(pair, nullptr);
    uint32_t row = 0;
    uint32_t ids[5] = {}, levels = 0;
    ASSERT_TRUE(console.ids("PreviewMixing", "InputChannel/Signal/Relation", ids, &levels));
    EXPECT_EQ(pair->findTriggerRow(&row, "Engine00", "PreviewMixing", "Mixing", ids, levels), 0u);
    EXPECT_EQ(row, 0u);
}

TEST(LinkRegistration, PluginsOfEveryRootAreAppended)
{
    Kx40Console console(Kx40Console::Options{false, false});
    auto& manager = console.links().manager();
    for (const char* root : {"Mixing", "PreviewMixing", "Volatile", "Setup", "Processing", "PreviewProcessing",
                             "Overlay", "ConsoleSetup", "Console", "Property", "ConsoleProperty"})
        EXPECT_NE(manager.findLinkPlugin(root), nullptr) << root;
    EXPECT_NE(manager.mainStereoLink(), nullptr);
    EXPECT_NE(manager.previewStereoLink(), nullptr);
    EXPECT_NE(manager.cueStack(), nullptr);
    EXPECT_NE(manager.surroundCue(), nullptr);
}

// A read at a linked parameter goes to its links, which answer with what
// the memory their row names holds there, read after read; a read at a
// parameter no link is tied to is left to the memory itself.
TEST(LinkRegistration, ReadsAtLinkedRowsGiveWhatTheMemoryHolds)
{
    Kx40Console console;
    const uint32_t at[5] = {};
    uint32_t served = 0;
    for (const char* unit : {"", "Engine00"}) {
        LinkFramework* framework = console.links().framework(unit);
        ASSERT_NE(framework, nullptr);
        for (LinkBase* link : framework->links()) {
            if (!link)
                continue;
            for (uint32_t row = 0; row < link->getTriggerCount(); ++row) {
                if (!rowTaken(*framework, *link, row))
                    continue;
                const char *rowUnit = nullptr, *fieldName = nullptr, *rootId = nullptr;
                const uint32_t* ids = nullptr;
                uint32_t levels = 0;
                link->getTriggerUnitName(&rowUnit, row);
                link->getTriggerFieldName(&fieldName, row);
                link->getTriggerRootId(&rootId, row);
                link->getTriggerIds(&ids, &levels, row);
                MMS::IField* field = framework->findField(rowUnit, fieldName);
                ASSERT_NE(field, nullptr) << fieldName;
                OVariant direct;
                if (field->getPrmById(&direct, nullptr, rootId, ids, at, levels, false, 0) != 0)
                    continue;
                // A chain whose link does not recognise the request as its
                // row leaves it to the memory (one row of the Volatile
                // memory's): the same answer every time.
                uint32_t first = 0;
                for (int pass = 0; pass < 2; ++pass) {
                    OVariant linked;
                    const uint32_t answer = framework->getPrm(&linked, rowUnit, fieldName, rootId, ids, at, levels, {});
                    if (pass == 0)
                        first = answer;
                    EXPECT_EQ(answer, first) << fieldName << " row " << row;
                    if (answer == 0)
                        EXPECT_TRUE(linked.equals(direct)) << fieldName << " row " << row << " pass " << pass;
                    else
                        EXPECT_EQ(answer, 4u) << fieldName << " row " << row;
                }
                served += first == 0;
            }
        }
    }
    EXPECT_GT(served, 100u);

    uint32_t ids[5] = {}, levels = 0;
    ASSERT_TRUE(console.ids("Mixing", "InputChannel/Fader/Level", ids, &levels));
    ASSERT_EQ(console.links().framework("")->linksAt("", "Mixing", "Mixing", ids, levels), nullptr);
    OVariant none;
    EXPECT_EQ(console.links().framework("")->getPrm(&none, "", "Mixing", "Mixing", ids, at, levels, {}), 4u);
}

// A reader may rely on "no link serves this address" only until the links
// change: each change moves the generation, and the answer follows the
// links of the moment.
TEST(LinkRegistration, TheServedAddressesChangeOnlyWithTheGeneration)
{
    const uint64_t before = LinkFramework::generation();
    Kx40Console console;
    LinkFramework* own = console.links().framework("");
    ASSERT_NE(own, nullptr);
    const uint64_t started = LinkFramework::generation();
    EXPECT_GT(started, before);

    uint32_t ids[5] = {}, levels = 0;
    ASSERT_TRUE(console.ids("Mixing", "InputChannel/Fader/Level", ids, &levels));
    EXPECT_FALSE(own->mayServeRead("", "Mixing", "Mixing", ids, levels));
    LinkBase* link = nullptr;
    uint32_t row = 0;
    for (LinkBase* l : own->links())
        for (uint32_t r = 0; l && !link && r < l->getTriggerCount(); ++r)
            if (rowTaken(*own, *l, r)) {
                link = l;
                row = r;
            }
    ASSERT_NE(link, nullptr);
    const char *unit = nullptr, *fieldName = nullptr, *rootId = nullptr;
    const uint32_t* rowIds = nullptr;
    uint32_t rowLevels = 0;
    link->getTriggerUnitName(&unit, row);
    link->getTriggerFieldName(&fieldName, row);
    link->getTriggerRootId(&rootId, row);
    link->getTriggerIds(&rowIds, &rowLevels, row);
    EXPECT_TRUE(own->mayServeRead(unit, fieldName, rootId, rowIds, rowLevels));
    EXPECT_FALSE(own->mayServeRead(unit, "NoSuchMemory", rootId, rowIds, rowLevels));
    EXPECT_EQ(LinkFramework::generation(), started) << "reads change nothing";


    // A framework's start and clearing move the generation as well; before
    // its start it serves nothing.
    ParameterProc::LinkFrameworkTARN rack;
    EXPECT_FALSE(rack.mayServeRead(unit, fieldName, rootId, rowIds, rowLevels));
    uint64_t at = LinkFramework::generation();
    ASSERT_EQ(rack.start(), 0u);
    EXPECT_GT(LinkFramework::generation(), at);
    at = LinkFramework::generation();
    rack.clear();
    EXPECT_GT(LinkFramework::generation(), at);
}
