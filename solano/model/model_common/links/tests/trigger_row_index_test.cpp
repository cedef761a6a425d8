// A link finds the row a request names through its index of the rows' node
// ids; the answer must be the one a walk over every row gives, for the
// requests of its own rows and for requests that differ from them in one
// part. The index is made anew with every attachment, and making or clearing
// links moves the links' generation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kx40Console.h"
#include "LinkFramework.h"
#include "LinkResult.h"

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
