// The link slots of one field: a chain is stored only at a parameter, and
// found again by root and node ids, the root named or taken as the field's
// first.
#include <gtest/gtest.h>

#include <vector>

#include "FieldImpl.h"
#include "LinkResult.h"
#include "LinkTagTable.h"
#include "olib_OVariant.h"

using ParameterProc::LinkEntry;
using ParameterProc::LinkTagTable;

namespace {

// Roots "Mix" (first) and "Mixing" of one layout: Gain {0}, Ch[2] {1} with
// Level {1,0} and EQ {1,1} holding Freq {1,1,0}.
void defineRoot(MMS::IField& f, const char* rootId)
{
    ASSERT_EQ(f.defineRoot(rootId, "Mixing", 0, 0, 0), 0u);
    uint32_t id = 0;
    const OVariant zero(0);
    ASSERT_EQ(f.defineParameterById(&id, rootId, nullptr, 0, "Gain", 1, 1, nullptr, nullptr, &zero, nullptr,
                                    nullptr, nullptr, 0, 1, 0, nullptr, 0),
              0u);
    uint32_t ch = 0;
    ASSERT_EQ(f.defineCollectionById(&ch, rootId, nullptr, 0, "Ch", 2), 0u);
    ASSERT_EQ(ch, 1u);
    const uint32_t chIds[] = {1};
    ASSERT_EQ(f.defineParameterById(&id, rootId, chIds, 1, "Level", 1, 1, nullptr, nullptr, &zero, nullptr,
                                    nullptr, nullptr, 0, 1, 0, nullptr, 0),
              0u);
    uint32_t eq = 0;
    ASSERT_EQ(f.defineCollectionById(&eq, rootId, chIds, 1, "EQ", 2), 0u);
    const uint32_t eqIds[] = {1, eq};
    ASSERT_EQ(f.defineParameterById(&id, rootId, eqIds, 2, "Freq", 1, 1, nullptr, nullptr, &zero, nullptr,
                                    nullptr, nullptr, 0, 1, 0, nullptr, 0),
              0u);
}

} // namespace

TEST(LinkTagTable, ChainsAreFoundByRootAndNodeIds)
{
    MMS::Field field(nullptr, nullptr);
    ASSERT_EQ(field.beginDefinition(), 0u);
    defineRoot(field, "Mix");
    defineRoot(field, "Mixing");
    ASSERT_EQ(field.endDefinition(true), 0u);

    LinkTagTable table(&field);
    const uint32_t gain[] = {0}, ch[] = {1}, level[] = {1, 0}, freq[] = {1, 1, 0};
    LinkEntry mixLevel{nullptr, nullptr}, mixingLevel{nullptr, nullptr}, mixFreq{nullptr, nullptr},
        mixGain{nullptr, nullptr}, second{nullptr, nullptr};
    LinkEntry* current = nullptr;
    ASSERT_EQ(table.storeIfEmpty("Mix", level, 2, &mixLevel, &current), ParameterLink::kLinkOk);
    EXPECT_EQ(current, &mixLevel);
    ASSERT_EQ(table.storeIfEmpty("Mixing", level, 2, &mixingLevel, &current), ParameterLink::kLinkOk);
    ASSERT_EQ(table.storeIfEmpty(nullptr, freq, 3, &mixFreq, &current), ParameterLink::kLinkOk);
    ASSERT_EQ(table.storeIfEmpty("Mix", gain, 1, &mixGain, &current), ParameterLink::kLinkOk);
    // A full slot keeps its chain; a collection takes none.
    EXPECT_EQ(table.storeIfEmpty("Mix", level, 2, &second, &current), ParameterLink::kLinkOk);
    EXPECT_EQ(current, &mixLevel);
    EXPECT_EQ(table.storeIfEmpty("Mix", ch, 1, &second, &current), ParameterLink::kLinkNotFound);

    const struct {
        const char* root;  // null: the field's first root
        const uint32_t* ids;
        uint32_t levels;
        const LinkEntry* found;
    } cases[] = {
        {"Mix", level, 2, &mixLevel},
        {nullptr, level, 2, &mixLevel},
        {"Mixing", level, 2, &mixingLevel},
        {"Mix", freq, 3, &mixFreq},
        {"Mixing", freq, 3, nullptr},
        {"Mix", gain, 1, &mixGain},
        {"Mixing", gain, 1, nullptr},
        {"Mi", level, 2, nullptr},       // a root's beginning names no root
        {"Mixin", level, 2, nullptr},
        {"MixingX", level, 2, nullptr},
        {"", level, 2, nullptr},
        {"Mix", ch, 1, nullptr},         // the collection above a parameter
        {"Mix", level, 1, nullptr},
        {"Mix", freq, 2, nullptr},
        {"Mix", level, 0, nullptr},
        {"Mix", nullptr, 2, nullptr},
    };
    for (const auto& c : cases) {
        bool exact = !c.found;
        EXPECT_EQ(table.lookup(c.root, c.ids, c.levels, &exact), c.found)
            << (c.root ? c.root : "(first)") << " " << c.levels;
        EXPECT_EQ(exact, c.found != nullptr) << (c.root ? c.root : "(first)") << " " << c.levels;
    }
    const uint32_t six[] = {1, 1, 0, 0, 0, 0};
    EXPECT_EQ(table.lookup("Mix", six, 6, nullptr), nullptr);

    // Emptying a root gives back its chains only.
    std::vector<LinkEntry*> released;
    table.clearRoot("Mix", [&](LinkEntry* head) { released.push_back(head); });
    EXPECT_EQ(released.size(), 3u);
    EXPECT_EQ(table.lookup("Mix", level, 2, nullptr), nullptr);
    EXPECT_EQ(table.lookup("Mixing", level, 2, nullptr), &mixingLevel);
    EXPECT_EQ(table.lookup("Mix", freq, 3, nullptr), nullptr);

    // Ids whose every slot went are found again once stored anew; those
    // another root still holds stay found there through any number of
    // clears of the first.
    LinkEntry again{nullptr, nullptr};
    ASSERT_EQ(table.storeIfEmpty("Mix", freq, 3, &again, &current), ParameterLink::kLinkOk);
    EXPECT_EQ(table.lookup("Mix", freq, 3, nullptr), &again);
    table.clearRoot("Mix", [](LinkEntry*) {});
    table.clearRoot("Mix", [](LinkEntry*) {});
    EXPECT_EQ(table.lookup("Mix", freq, 3, nullptr), nullptr);
    EXPECT_EQ(table.lookup("Mixing", level, 2, nullptr), &mixingLevel);
}
