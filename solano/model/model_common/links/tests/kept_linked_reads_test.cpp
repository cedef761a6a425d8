// A reader that keeps its way through the links reads each linked address
// through the element the memory keeps for it, once for a chain of links
// that read the same row. Its answers must be the framework's walk's: the
// same result, value and type at every linked address, for other element
// indices, after a write to the memory, and for reads that take the writer
// byte or clear a change flag.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Field.h"
#include "Kx40Console.h"
#include "LinkFramework.h"
#include "LinkResult.h"
#include "olib_OVariant.h"

using namespace linktest;
using ParameterProc::KeptRoute;
using ParameterProc::LinkBase;
using ParameterProc::LinkEntry;
using ParameterProc::LinkFramework;
using ParameterProc::ReadArgs;

namespace {

// A linked address as the rows name it; the names live as long as the links.
struct Address {
    const char* unit;
    const char* fieldName;
    const char* rootId;
    uint32_t ids[5];
    uint32_t levels;
    uint32_t chain;  // links at the address
};

std::vector<Address> linkedAddresses(LinkFramework& framework)
{
    std::vector<Address> out;
    std::set<std::tuple<std::string, std::string, std::string, std::vector<uint32_t>>> seen;
    for (LinkBase* link : framework.links()) {
        if (!link)
            continue;
        for (uint32_t row = 0; row < link->getTriggerCount(); ++row) {
            if (!link->isRowBound(row))
                continue;
            Address a{};
            const uint32_t* ids = nullptr;
            link->getTriggerUnitName(&a.unit, row);
            link->getTriggerFieldName(&a.fieldName, row);
            link->getTriggerRootId(&a.rootId, row);
            link->getTriggerIds(&ids, &a.levels, row);
            if (a.levels > 5)
                continue;
            std::copy(ids, ids + a.levels, a.ids);
            const LinkEntry* head = framework.linksAt(a.unit, a.fieldName, a.rootId, a.ids, a.levels);
            for (const LinkEntry* e = head; e; e = e->next)
                ++a.chain;
            if (a.chain == 0)
                continue;
            const auto key = std::make_tuple(std::string(a.unit ? a.unit : ""), std::string(a.fieldName),
                                             std::string(a.rootId ? a.rootId : ""),
                                             std::vector<uint32_t>(a.ids, a.ids + a.levels));
            if (seen.insert(key).second)
                out.push_back(a);
        }
    }
    return out;
}

struct Answer {
    uint32_t result = 0;
    OVariant value;
    uint8_t writer = 0xEE;
};

Answer walked(LinkFramework& framework, const Address& a, const uint32_t* at, ReadArgs args = {})
{
    Answer r;
    if (args.writerByte)
        args.writerByte = &r.writer;
    r.result = framework.getPrm(&r.value, a.unit, a.fieldName, a.rootId, a.ids, at, a.levels, args);
    return r;
}

Answer kept(LinkFramework& framework, KeptRoute& route, const Address& a, const uint32_t* at, ReadArgs args = {})
{
    Answer r;
    if (args.writerByte)
        args.writerByte = &r.writer;
    r.result = framework.getPrmKept(&r.value, a.unit, a.fieldName, a.rootId, a.ids, at, a.levels, args, route);
    return r;
}

void expectSame(const Answer& walk, const Answer& keep, const Address& a, const char* step)
{
    EXPECT_EQ(walk.result, keep.result) << a.fieldName << " " << step;
    EXPECT_EQ(walk.value.getType(), keep.value.getType()) << a.fieldName << " " << step;
    // An empty value equals nothing, not even another empty one.
    if (walk.value.getType() != OVariant::TYPE_EMPTY)
        EXPECT_TRUE(walk.value.equals(keep.value)) << a.fieldName << " " << step;
    EXPECT_EQ(walk.writer, keep.writer) << a.fieldName << " " << step;
}

// A value the element did not hold.
bool writeOther(MMS::IField* field, const Address& a, const uint32_t* at)
{
    OVariant now;
    if (field->getPrmById(&now, nullptr, a.rootId, a.ids, at, a.levels, false, 0) != 0)
        return false;
    OVariant other;
    if (now.getType() == OVariant::TYPE_INT || now.getType() == OVariant::TYPE_UINT)
        other = OVariant(int32_t(now.getInteger() ^ 1));
    else if (now.getType() == OVariant::TYPE_STRING)
        other = OVariant("Kept", 4);
    else
        return false;
    return (field->setPrmById(other, a.rootId, a.ids, at, a.levels, false, 0, 0, 0, nullptr) & 0x80000000u) == 0;
}

} // namespace

// Every linked address of the console's and an engine's links, each link
// kind they have and chains of several links among them: element 0, another
// element (an answer of its own, or a refusal beyond the array), element 0
// again, then after a write of a value the element did not hold; and the
// reads that take the writer byte or clear the change flag.
TEST(KeptLinkedReads, AnswerAsTheWalkAtEveryLinkedAddress)
{
    Kx40Console console;
    const uint32_t first[5] = {};
    const uint32_t second[5] = {1, 1, 1, 1, 1};
    uint32_t addresses = 0, chains = 0, served = 0, written = 0, changedValues = 0, refused = 0;
    for (const char* unit : {"", "Engine00"}) {
        LinkFramework* framework = console.links().framework(unit);
        ASSERT_NE(framework, nullptr);
        for (const Address& a : linkedAddresses(*framework)) {
            MMS::IField* field = framework->findField(a.unit, a.fieldName);
            ASSERT_NE(field, nullptr) << a.fieldName;
            ++addresses;
            chains += a.chain > 1;
            KeptRoute route;
            const Answer start = walked(*framework, a, first);
            served += start.result == 0;
            expectSame(start, kept(*framework, route, a, first), a, "first");
            const Answer other = walked(*framework, a, second);
            refused += ParameterLink::isLinkFailure(other.result) || other.result == ParameterLink::kLinkNotTaken;
            expectSame(other, kept(*framework, route, a, second), a, "second element");
            expectSame(walked(*framework, a, first), kept(*framework, route, a, first), a, "first again");
            if (writeOther(field, a, first)) {
                ++written;
                const Answer after = walked(*framework, a, first);
                // Some memories keep a value in its range or tied to another.
                changedValues += !after.value.equals(start.value);
                expectSame(after, kept(*framework, route, a, first), a, "after a write");
            }
            ReadArgs writer;
            uint8_t unused = 0;
            writer.writerByte = &unused;
            expectSame(walked(*framework, a, first, writer), kept(*framework, route, a, first, writer), a,
                       "writer byte");
            ReadArgs clear;
            clear.clear = true;
            expectSame(walked(*framework, a, first, clear), kept(*framework, route, a, first, clear), a, "clear");
        }
    }
    EXPECT_GT(addresses, 200u);
    EXPECT_GT(chains, 20u);
    EXPECT_GT(served, 100u);
    EXPECT_GT(written, 100u);
    EXPECT_GT(changedValues, 100u);
    EXPECT_GT(refused, 0u);
}

// A way kept through a chain holds while the links stay as they are, and a
// change of the links (a new registration, the links cleared and made
// again) makes the next read find it anew with the same answers.
TEST(KeptLinkedReads, AChainKeptBeforeTheLinksMovedReadsAsTheWalk)
{
    Kx40Console console;
    LinkFramework* own = console.links().framework("");
    ASSERT_NE(own, nullptr);
    const uint32_t at[5] = {};
    std::vector<Address> chains;
    for (const Address& a : linkedAddresses(*own))
        if (a.chain > 1 && walked(*own, a, at).result == 0)
            chains.push_back(a);
    ASSERT_FALSE(chains.empty());
    // The names outlive the links they came from.
    std::vector<std::string> names;
    names.reserve(chains.size() * 3);
    for (Address& a : chains) {
        names.push_back(a.unit ? a.unit : "");
        a.unit = a.unit ? names.back().c_str() : nullptr;
        names.push_back(a.fieldName);
        a.fieldName = names.back().c_str();
        names.push_back(a.rootId ? a.rootId : "");
        a.rootId = a.rootId ? names.back().c_str() : nullptr;
    }
    std::vector<KeptRoute> routes(chains.size());
    for (size_t i = 0; i < chains.size(); ++i)
        expectSame(walked(*own, chains[i], at), kept(*own, routes[i], chains[i], at), chains[i], "kept");

    const uint64_t before = LinkFramework::generation();
    const std::string ownUnit = own->ownUnitName();
    ASSERT_EQ(own->clear(), 0u);
    EXPECT_NE(LinkFramework::generation(), before);
    for (size_t i = 0; i < chains.size(); ++i) {
        const Answer now = kept(*own, routes[i], chains[i], at);
        EXPECT_EQ(now.result, ParameterLink::kLinkNotTaken) << chains[i].fieldName;
        expectSame(walked(*own, chains[i], at), now, chains[i], "links cleared");
    }
    ASSERT_EQ(own->createLinks(ownUnit.c_str()), 0u);
    for (size_t i = 0; i < chains.size(); ++i) {
        MMS::IField* field = own->findField(chains[i].unit, chains[i].fieldName);
        ASSERT_NE(field, nullptr);
        writeOther(field, chains[i], at);
        const Answer now = kept(*own, routes[i], chains[i], at);
        EXPECT_EQ(now.result, 0u) << chains[i].fieldName;
        expectSame(walked(*own, chains[i], at), now, chains[i], "links made again");
    }
}
