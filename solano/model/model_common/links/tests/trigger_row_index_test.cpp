// A link finds the row a request names through its index of the rows' node
// ids; the answer must be the one a walk over every row gives, for the
// requests of its own rows and for requests that differ from them in one
// part. The index is made anew with every attachment, and making or clearing
// links moves the links' generation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Kx40Console.h"
#include "LinkFramework.h"
#include "LinkResult.h"
#include "olib_OVariant.h"
#include "Field.h"

using namespace linktest;
using ParameterProc::LinkBase;
using ParameterProc::LinkFramework;

namespace {

struct Request {
    const char* unit;
    const char* fieldName;
    const char* rootId;
    uint32_t ids[5];
    uint32_t levels;
};

// A row's own request, and requests that differ from it in one part each.
std::vector<Request> requestsAround(const LinkBase& link, uint32_t row, const char* ownUnit)
{
    Request own{};
    link.getTriggerUnitName(&own.unit, row);
    link.getTriggerFieldName(&own.fieldName, row);
    link.getTriggerRootId(&own.rootId, row);
    const uint32_t* ids = nullptr;
    link.getTriggerIds(&ids, &own.levels, row);
    for (uint32_t k = 0; k < own.levels && k < 5; ++k)
        own.ids[k] = ids[k];

    std::vector<Request> out{own};
    Request r = own;
    r.rootId = nullptr;  // any root
    out.push_back(r);
    r = own;
    r.rootId = "NoSuchRoot";
    out.push_back(r);
    r = own;
    r.fieldName = "NoSuchField";
    out.push_back(r);
    r = own;
    r.unit = own.unit && *own.unit ? nullptr : ownUnit;
    out.push_back(r);
    if (own.levels > 0) {
        r = own;
        r.ids[own.levels - 1] += 1;  // the neighbouring node
        out.push_back(r);
        r = own;
        r.levels = own.levels - 1;  // the node above
        out.push_back(r);
    }
    r = own;
    r.levels = 0;
    out.push_back(r);
    return out;
}

uint32_t countChecked(LinkFramework& framework, const char* ownUnit, std::vector<Request>* foreign)
{
    uint32_t checked = 0;
    for (LinkBase* link : framework.links()) {
        if (!link)
            continue;
        EXPECT_NE(link->rowIndexGeneration(), 0u);
        std::vector<Request> requests;
        for (uint32_t row = 0; row < link->getTriggerCount(); ++row)
            for (const Request& q : requestsAround(*link, row, ownUnit))
                requests.push_back(q);
        // The rows of the other links name other parameters, or the same
        // ones (links share rows) in another order.
        requests.insert(requests.end(), foreign->begin(), foreign->end());
        for (const Request& q : requests) {
            uint32_t byIndex = 0xFFFF, byScan = 0xFFFF;
            const uint32_t a = link->findTriggerRow(&byIndex, q.unit, q.fieldName, q.rootId, q.ids, q.levels);
            const uint32_t b = link->findTriggerRowByScan(&byScan, q.unit, q.fieldName, q.rootId, q.ids, q.levels);
            EXPECT_EQ(a, b) << q.fieldName << " levels " << q.levels;
            EXPECT_EQ(byIndex, byScan) << q.fieldName << " levels " << q.levels;
            ++checked;
        }
        const size_t own = requests.size() - foreign->size();
        foreign->insert(foreign->end(), requests.begin(), requests.begin() + long(own < 40 ? own : 40));
    }
    return checked;
}

} // namespace

TEST(TriggerRowIndex, FindsTheRowAWalkFindsOnEveryLinkOfTheKx40Console)
{
    Kx40Console console;
    std::vector<Request> foreign;
    uint32_t checked = 0;
    for (const char* unit : {"", "Engine00"}) {
        LinkFramework* framework = console.links().framework(unit);
        ASSERT_NE(framework, nullptr);
        checked += countChecked(*framework, unit, &foreign);
    }
    EXPECT_GT(checked, 555u);
}

TEST(TriggerRowIndex, MakingAndClearingLinksMovesTheGenerationAndTheIndex)
{
    Kx40Console console;
    LinkFramework* framework = console.links().framework("");
    ASSERT_NE(framework, nullptr);
    ASSERT_FALSE(framework->links().empty());
    const std::string ownUnit = framework->ownUnitName();

    const uint64_t beforeClear = LinkFramework::generation();
    ASSERT_EQ(framework->clear(), 0u);
    EXPECT_GT(LinkFramework::generation(), beforeClear);
    EXPECT_TRUE(framework->links().empty());

    const uint64_t beforeMaking = LinkFramework::generation();
    ASSERT_EQ(framework->createLinks(ownUnit.c_str()), 0u);
    const uint64_t afterMaking = LinkFramework::generation();
    EXPECT_GT(afterMaking, beforeMaking);
    uint32_t made = 0;
    for (LinkBase* link : framework->links()) {
        if (!link)
            continue;
        ++made;
        // Made in this round of registrations, with the rows it found.
        EXPECT_GT(link->rowIndexGeneration(), beforeMaking);
        EXPECT_LE(link->rowIndexGeneration(), afterMaking);
        for (uint32_t row = 0; row < link->getTriggerCount(); ++row) {
            if (!link->isRowBound(row))
                continue;
            const char *unit = nullptr, *fieldName = nullptr, *rootId = nullptr;
            const uint32_t* ids = nullptr;
            uint32_t levels = 0, found = 0xFFFF, scanned = 0xFFFF;
            link->getTriggerUnitName(&unit, row);
            link->getTriggerFieldName(&fieldName, row);
            link->getTriggerRootId(&rootId, row);
            link->getTriggerIds(&ids, &levels, row);
            ASSERT_EQ(link->findTriggerRow(&found, unit, fieldName, rootId, ids, levels), 0u);
            link->findTriggerRowByScan(&scanned, unit, fieldName, rootId, ids, levels);
            EXPECT_EQ(found, scanned);
            EXPECT_LE(found, row);  // the first row of that name
        }
    }
    EXPECT_GT(made, 0u);
}

namespace {

// A read at a row through the kept way and through the framework's walk.
struct RowRead {
    uint32_t answer = 0;
    OVariant value;
};

RowRead walked(LinkFramework& framework, const char* unit, const char* fieldName, const char* rootId,
               const uint32_t* ids, uint32_t levels)
{
    static const uint32_t at[5] = {};
    RowRead r;
    r.answer = framework.getPrm(&r.value, unit, fieldName, rootId, ids, at, levels, {});
    return r;
}

RowRead kept(LinkFramework& framework, ParameterProc::KeptRoute& route, const char* unit, const char* fieldName,
             const char* rootId, const uint32_t* ids, uint32_t levels)
{
    static const uint32_t at[5] = {};
    RowRead r;
    r.answer = framework.getPrmKept(&r.value, unit, fieldName, rootId, ids, at, levels, {}, route);
    return r;
}

} // namespace

// A reader that keeps the way of its reads gets what the framework's walk
// gives, at every linked row and with values the rows did not start with,
// and at an address no link serves; a kept way is found again once the
// links change.
TEST(KeptLinkRoute, ReadsGiveWhatTheWalkGives)
{
    Kx40Console console;
    const uint32_t at[5] = {};
    uint32_t served = 0, changed = 0;
    for (const char* unit : {"", "Engine00"}) {
        LinkFramework* framework = console.links().framework(unit);
        ASSERT_NE(framework, nullptr);
        for (LinkBase* link : framework->links()) {
            if (!link)
                continue;
            for (uint32_t row = 0; row < link->getTriggerCount(); ++row) {
                if (!link->isRowBound(row))
                    continue;
                const char *rowUnit = nullptr, *fieldName = nullptr, *rootId = nullptr;
                const uint32_t* ids = nullptr;
                uint32_t levels = 0;
                link->getTriggerUnitName(&rowUnit, row);
                link->getTriggerFieldName(&fieldName, row);
                link->getTriggerRootId(&rootId, row);
                link->getTriggerIds(&ids, &levels, row);
                MMS::IField* field = framework->findField(rowUnit, fieldName);
                ASSERT_NE(field, nullptr);
                ParameterProc::KeptRoute route;
                for (int pass = 0; pass < 3; ++pass) {
                    if (pass == 1) {
                        // A value the row did not start with.
                        OVariant now;
                        if (field->getPrmById(&now, nullptr, rootId, ids, at, levels, false, 0) == 0 &&
                            (now.getType() == OVariant::TYPE_INT || now.getType() == OVariant::TYPE_UINT)) {
                            const OVariant other(int32_t(now.getInteger()) == 0 ? 1 : 0);
                            const uint32_t r = field->setPrmById(other, rootId, ids, at, levels, false, 0, 0, 0, nullptr);
                            changed += (r & 0x80000000u) == 0;
                        }
                    }
                    const RowRead a = walked(*framework, rowUnit, fieldName, rootId, ids, levels);
                    const RowRead b = kept(*framework, route, rowUnit, fieldName, rootId, ids, levels);
                    EXPECT_EQ(a.answer, b.answer) << fieldName << " row " << row << " pass " << pass;
                    // A request no link took is read by the facade itself.
                    if (a.answer == 0)
                        EXPECT_TRUE(a.value.equals(b.value)) << fieldName << " row " << row << " pass " << pass;
                    served += pass == 0 && a.answer == 0;
                }
            }
        }
    }
    EXPECT_GT(served, 100u);
    EXPECT_GT(changed, 50u);

    uint32_t ids[5] = {}, levels = 0;
    ASSERT_TRUE(console.ids("Mixing", "InputChannel/Fader/Level", ids, &levels));
    LinkFramework* own = console.links().framework("");
    ParameterProc::KeptRoute route;
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(kept(*own, route, "", "Mixing", "Mixing", ids, levels).answer, 4u);
}

TEST(KeptLinkRoute, AWayKeptBeforeTheLinksChangedIsFoundAgain)
{
    Kx40Console console;
    LinkFramework* own = console.links().framework("");
    ASSERT_NE(own, nullptr);
    // The first row of the first link that serves a read.
    const char *unit = nullptr, *fieldName = nullptr, *rootId = nullptr;
    const uint32_t* rowIds = nullptr;
    uint32_t levels = 0;
    for (LinkBase* link : own->links()) {
        if (!link || unit)
            continue;
        for (uint32_t row = 0; row < link->getTriggerCount() && !unit; ++row) {
            link->getTriggerUnitName(&unit, row);
            link->getTriggerFieldName(&fieldName, row);
            link->getTriggerRootId(&rootId, row);
            link->getTriggerIds(&rowIds, &levels, row);
            if (!link->isRowBound(row) || walked(*own, unit, fieldName, rootId, rowIds, levels).answer != 0)
                unit = nullptr;
        }
    }
    ASSERT_NE(unit, nullptr);
    // The row's names and ids outlive its link.
    const std::string unitText = unit ? unit : "", fieldText = fieldName, rootText = rootId ? rootId : "";
    uint32_t ids[5] = {};
    std::copy(rowIds, rowIds + levels, ids);
    const char* root = rootId ? rootText.c_str() : nullptr;

    ParameterProc::KeptRoute route;
    EXPECT_EQ(kept(*own, route, unitText.c_str(), fieldText.c_str(), root, ids, levels).answer, 0u);
    const std::string ownUnit = own->ownUnitName();
    ASSERT_EQ(own->clear(), 0u);
    // The links it kept are gone: it reads as the walk does now.
    EXPECT_EQ(kept(*own, route, unitText.c_str(), fieldText.c_str(), root, ids, levels).answer,
              walked(*own, unitText.c_str(), fieldText.c_str(), root, ids, levels).answer);
    EXPECT_EQ(kept(*own, route, unitText.c_str(), fieldText.c_str(), root, ids, levels).answer, 4u);
    ASSERT_EQ(own->createLinks(ownUnit.c_str()), 0u);
    EXPECT_EQ(kept(*own, route, unitText.c_str(), fieldText.c_str(), root, ids, levels).answer, 0u);
}
