// The unit's editor operations 59-92: each position reaches its editor-host
// operation and, through it, the editor operation with the words in the
// order the editor takes them; single operations find their editor by key,
// every-editor operations reach all and combine the results.
#include <map>
#include <vector>

#include "RegistryFixture.h"
#include "editors/ByHostDecorators.h"
#include "editors/EditorHost.h"
#include "units/Registry.h"
#include "units/UnitHost.h"

using namespace KestrelHost;
using Kestrel::compose;
using Kestrel::Word;
using plugintest::c;

namespace {

struct Call {
    int32_t op;
    std::vector<Word> args;
};

// An editor that keeps every call; `answer` is what each call returns.
class RecordingEditor final : public KestrelPlugin::IKestrelPluginGui_224 {
public:
    std::vector<Call> calls;
    int32_t answer = 0;

    void destroy(uint32_t) override {}
    void* QueryInterface(const Foundation::Guid*) override { return nullptr; }
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }

#define REC(n, ...) { calls.push_back({n, {__VA_ARGS__}}); return answer; }
    int32_t guiOp4(Word a) override REC(4, a)
    int32_t detach() override REC(5)
    int32_t guiOp6(Word a, Word b) override REC(6, a, b)
    int32_t guiOp7(Word a) override REC(7, a)
    int32_t guiOp8(float f) override REC(8, Word(f))
    int32_t guiOp9() override REC(9)
    int32_t guiOp10() override REC(10)
    int32_t guiOp11() override REC(11)
    int32_t guiOp12(Word a, Word b, Word c, Word d) override REC(12, a, b, c, d)
    int32_t guiOp13(Word a) override REC(13, a)
    int32_t guiOp14(Word a, Word b, Word c, Word d) override REC(14, a, b, c, d)
    int32_t guiOp15(Word a, Word b, Word c) override REC(15, a, b, c)
    int32_t guiOp16(Word a, Word b, Word c) override REC(16, a, b, c)
    int32_t guiOp17(Word a, Word b, Word c) override REC(17, a, b, c)
    int32_t attach(Word a, Word b, Word c, Word d) override REC(18, a, b, c, d)
    int32_t guiOp19(Word a, Word b, Word c) override REC(19, a, b, c)
    int32_t guiOp20(Word a) override REC(20, a)
    int32_t guiOp21(Word a, Word b, Word c) override REC(21, a, b, c)
    int32_t guiOp22(Word a, Word b, Word c) override REC(22, a, b, c)
    int32_t guiOp23(Word a, Word b, Word c) override REC(23, a, b, c)
    int32_t guiOp24(Word a, Word b, Word c) override REC(24, a, b, c)
    int32_t guiOp25(Word a) override REC(25, a)
    int32_t guiOp26() override REC(26)
    int32_t guiOp27(Word a, Word b, Word c) override REC(27, a, b, c)
    int32_t guiOp28(Word a, Word b, Word c) override REC(28, a, b, c)
    int32_t guiOp29(Word a, Word b, Word c) override REC(29, a, b, c)
    int32_t guiOp30(float a, float b) override REC(30, Word(a), Word(b))
#undef REC
};

class RecordingFactory final : public IKestrelPluginGuiFactory {
public:
    std::map<int32_t, RecordingEditor> editors;
    KestrelPlugin::IKestrelPluginGui_224* createKestrelPluginGui(int32_t key, const std::string&, Foundation::IUnknown*,
                                                                 Foundation::IUnknown*, int32_t) override
    {
        return &editors[key];
    }
    int32_t deleteKestrelPluginGui(int32_t) override { return 0; }
    int32_t deleteAllKestrelPluginGui() override { return 0; }
};

struct Unit : plugintest::RunningEcho {
    Unit() { unit = registry->unit(id); }
    void open(int32_t key)
    {
        const std::weak_ptr<CKestrelHostLib> weak = registry;
        const auto provider = [weak](int32_t k, int32_t e) { return createKestrelSystemGui(weak, k, e); };
        ASSERT_EQ(unit->openEditor(key, 0x77, 0, 0, 0, factory, provider, true), 0);
        factory->editors[key].calls.clear();
    }
    CKestrelUnitHostImpl* unit = nullptr;
    std::shared_ptr<RecordingFactory> factory = std::make_shared<RecordingFactory>();
};

} // namespace

// Words 101, 102, ... after the key; what the editor receives, per position.
// The overlay operations (72-80) reach the overlay, not the editor.
TEST(UnitEditorOperations, EachPositionReachesItsEditorOperationWithItsWords)
{
    Unit u;
    u.open(5);
    u.open(6);
    ASSERT_EQ(kUnitEditorRows[0].position, 59);
    const struct {
        int32_t position;
        int32_t op;
        std::vector<Word> args;
    } expected[] = {
        {59, 25, {101}},
        {62, 12, {101, 102, 103, 104}},
        {63, 6, {0, 0}}, // kind 101 is no kind the editor knows
        {65, 11, {}},
        {67, 13, {101}},
        {69, 19, {101, 102, 103}},
        {70, 17, {0, 3, 0}}, // a parameter of the editor's numbering
        {81, 20, {101}},
        {82, 21, {101, 102, (103 & 7) << 1 | (104 & 7) << 4}},
        {83, 22, {101, 102, (103 & 7) << 1 | (104 & 7) << 4}},
        {84, 23, {101, 102, (103 & 7) << 1 | (104 & 7) << 4}},
        {85, 24, {101, 102, (103 & 7) << 1 | (104 & 7) << 4}},
        {86, 15, {101, 0, (103 & 1) | ((103 & 2) << 2) | ((103 & 4) >> 1)}},
        {87, 16, {101, 0, (103 & 1) | ((103 & 2) << 2) | ((103 & 4) >> 1)}},
        {88, 14, {101, 103, 104, 102}},
        {89, 17, {101, 102, 103}},
        {90, 27, {101, 102, 103}},
        {91, 28, {101, 102, 103}},
        {92, 29, {101, 102, 103}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.position);
        // 69's third word is where the answer goes; the editor answers into
        // a word of the host's, which turns it into the plug-in's number.
        int32_t answer = -1;
        Word words[] = {6, 101, 102, 103, 104, 105, 106};
        if (e.position == 69)
            words[3] = Word(&answer);
        if (e.position == 70)
            words[1] = 3;
        EXPECT_EQ(u.unit->editorOperation(e.position, words, 7), 0);
        auto& calls = u.factory->editors[6].calls;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, e.op);
        std::vector<Word> args = calls[0].args;
        if (e.position == 69) {
            EXPECT_EQ(answer, 0);
            args.back() = 103;
        }
        EXPECT_EQ(args, e.args);
        calls.clear();
        EXPECT_TRUE(u.factory->editors[5].calls.empty());
    }
    // A kind the editor knows is translated, and the editor number of 63 is the key's.
    const Word kind[] = {5, 6};
    EXPECT_EQ(u.unit->editorOperation(63, kind, 2), 0);
    ASSERT_EQ(u.factory->editors[5].calls.size(), 1u);
    EXPECT_EQ(u.factory->editors[5].calls[0].args, (std::vector<Word>{2, 0}));
    u.factory->editors[5].calls.clear();

    // Every-editor operations reach both editors in the order they were opened.
    for (const auto& [position, op] : std::vector<std::pair<int32_t, int32_t>>{{60, 25}, {66, 11}, {68, 13}, {71, 17}, {64, 6}}) {
        SCOPED_TRACE(position);
        const Word word[] = {7};
        EXPECT_EQ(u.unit->editorOperation(position, word, 1), 0);
        for (int32_t key : {5, 6}) {
            auto& calls = u.factory->editors[key].calls;
            ASSERT_EQ(calls.size(), 1u) << key;
            EXPECT_EQ(calls[0].op, op);
            calls.clear();
        }
    }
    // The overlay operations reach the editor's overlay, not the editor:
    // a slot of page 0 assigned (76 clears the entries first), then read back.
    int32_t control = 0, page = 0, slot = 0, firstKey = 0;
    uint8_t assigned = 0;
    const Word filter[] = {6, Word(-1), 7};
    const Word assign[] = {6, 0, Word(-1), 3, 1, 7};
    const Word selection[] = {6, Word(&control), Word(&page), Word(&slot)};
    const Word entry[] = {6, Word(-1), 3, Word(&control), Word(&assigned)};
    const Word group[] = {6, 0, 1001, Word(&firstKey)};
    EXPECT_EQ(u.unit->editorOperation(76, filter, 3), 0);
    EXPECT_EQ(u.unit->editorOperation(75, assign, 6), 0);
    EXPECT_EQ(u.unit->editorOperation(78, selection, 4), 0);
    EXPECT_EQ(std::vector<int32_t>({control, page, slot}), std::vector<int32_t>({-1, -1, -1}));
    EXPECT_EQ(u.unit->editorOperation(79, entry, 5), 0);
    EXPECT_EQ(control, -1);
    EXPECT_EQ(assigned, 0);
    // No set-up gave the overlay a plug-in: no control group is found.
    EXPECT_LT(u.unit->editorOperation(80, group, 4), 0);
    EXPECT_EQ(firstKey, -1);
    EXPECT_TRUE(u.factory->editors[6].calls.empty());
}

TEST(UnitEditorOperations, ResultsKeysAndMissingWords)
{
    Unit u;
    u.open(5);
    u.open(6);
    RecordingEditor& five = u.factory->editors[5];
    RecordingEditor& six = u.factory->editors[6];
    five.answer = c(0x80000007);
    const Word key5[] = {5, 1, 2, 3, 4};
    const Word key9[] = {9, 1, 2, 3, 4};
    // Single: the code of the editor (wrapped by its numbering decorator) and
    // of the editor host shifted once more; unchanged where the row says so.
    const int32_t fromFive = compose(compose(c(0x80000007), 0x80000002), 0x80000002);
    EXPECT_EQ(u.unit->editorOperation(59, key5, 2), compose(fromFive, 0x80000002));
    EXPECT_EQ(u.unit->editorOperation(59, key9, 2), c(0x80000001));
    // 72 passes the overlay's answer on unchanged; 78 and 79 refuse null pointers first, then an unknown key with 2.
    const Word nullPointer[] = {9, 1, 0, 3};
    EXPECT_EQ(u.unit->editorOperation(78, nullPointer, 4), c(0x80000001));
    EXPECT_EQ(u.unit->editorOperation(78, key9, 4), c(0x80000002));
    const Word op23[] = {9, 0, 0, 3, 4}; // its two words may be 0, the pointers may not
    EXPECT_EQ(u.unit->editorOperation(79, op23, 5), c(0x80000002));
    const Word op23null[] = {6, 1, 2, 3, 0};
    EXPECT_EQ(u.unit->editorOperation(79, op23null, 5), c(0x80000001));
    EXPECT_EQ(u.unit->editorOperation(72, key9, 4), c(0x80000001));

    // Every editor: the results OR-ed, then shifted; 71 ignores them.
    six.answer = c(0x80000010);
    const Word word[] = {1};
    const int32_t both = fromFive | compose(compose(c(0x80000010), 0x80000002), 0x80000002);
    EXPECT_EQ(u.unit->editorOperation(60, word, 1), compose(both, 0x80000003));
    EXPECT_EQ(u.unit->editorOperation(71, word, 1), 0);
    EXPECT_EQ(u.unit->editorOperation(64, word, 1), compose(both, 0x80000004));
    six.answer = 0;
    five.answer = 0;

    // Too few words, or a position outside 59-92: nothing is called.
    five.calls.clear();
    EXPECT_EQ(u.unit->editorOperation(62, key5, 4), c(0x80000004));
    EXPECT_EQ(u.unit->editorOperation(58, key5, 5), c(0x80000004));
    EXPECT_EQ(u.unit->editorOperation(93, key5, 5), c(0x80000004));
    EXPECT_EQ(u.unit->editorOperation(59, nullptr, 2), c(0x80000004));
    EXPECT_TRUE(five.calls.empty());

    // 61 hands the plug-in's name to the overlay set-up, with the words the
    // editor's #12 gives for the panel's offsets.
    const Word seven[] = {5, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(u.unit->editorOperation(61, seven, 7), 0);
    EXPECT_EQ(u.unit->editorOperation(61, key9, 5), c(0x80000004));
    const Word seven9[] = {9, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(u.unit->editorOperation(61, seven9, 7), c(0x80000001));
    // With no editors, the every-editor operations answer 0.
    EXPECT_EQ(u.unit->closeAllEditors(), 0);
    EXPECT_EQ(u.unit->editorOperation(71, word, 1), 0);
    EXPECT_EQ(u.unit->editorOperation(60, word, 1), 0);
}

// The registry's editor operations reach the unit's by instance id, or by
// key for the ones every instance with that id receives.
TEST(RegistryEditorOperations, EachSlotReachesItsUnitOperation)
{
    Unit u;
    u.open(5);
    RecordingEditor& editor = u.factory->editors[5];
    // The editor operation each unit position ends in (see the unit's table above).
    const std::map<int32_t, int32_t> editorOpOfUnit = {
        {61, 12}, {62, 12}, {63, 6}, {65, 11}, {67, 13}, {69, 19}, {70, 17}, {71, 17}, {72, -1}, {73, -1},
        {74, -1}, {75, -1}, {76, -1}, {77, -1}, {78, -1}, {79, -1}, {80, -1}, {81, 20}, {82, 21}, {83, 22},
        {84, 23}, {85, 24}, {86, 15}, {87, 16}, {88, 14}, {90, 27}, {91, 28}, {92, 29},
    };
    ASSERT_EQ(kRegistryEditorRows[0].slot, 87);
    const struct {
        int32_t slot;
        int32_t unitPosition;
    } expected[] = {
        {87, 61}, {88, 67}, {89, 62}, {90, 63}, {91, 65}, {94, 69}, {95, 70}, {96, 71}, {106, 81}, {107, 82},
        {108, 83}, {109, 84}, {110, 85}, {111, 86}, {112, 87}, {113, 88}, {114, 90}, {115, 91}, {116, 92},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.slot);
        const RegistryEditorRow* row = nullptr;
        for (const auto& r : kRegistryEditorRows)
            if (r.slot == e.slot)
                row = &r;
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->unitPosition, e.unitPosition);
        EXPECT_FALSE(row->byKey);
        int32_t answer = -1; // 94's third value is where the answer goes
        Word values[] = {5, 1, 2, 3, 4, 5, 6};
        if (e.slot == 94)
            values[3] = Word(&answer);
        EXPECT_EQ(u.registry->editorForward(e.slot, u.id, values, 7), 0);
        const int32_t op = editorOpOfUnit.at(e.unitPosition);
        if (e.slot == 96) { // every editor of the instance
            ASSERT_EQ(editor.calls.size(), 1u);
            EXPECT_EQ(editor.calls[0].op, op);
        } else if (op < 0) {
            EXPECT_TRUE(editor.calls.empty());
        } else {
            ASSERT_EQ(editor.calls.size(), 1u);
            EXPECT_EQ(editor.calls[0].op, op);
        }
        editor.calls.clear();
        // An unknown instance: nothing is called.
        EXPECT_EQ(u.registry->editorForward(e.slot, u.id + 1, values, 7), c(0x80000002));
        EXPECT_TRUE(editor.calls.empty());
    }
    for (int32_t slot = 97; slot <= 105; ++slot) {
        SCOPED_TRACE(slot);
        const RegistryEditorRow* row = nullptr;
        for (const auto& r : kRegistryEditorRows)
            if (r.slot == slot)
                row = &r;
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->byKey);
        EXPECT_EQ(row->unitPosition, slot - 25);
        // 103-105 answer through pointers; 104 reads page 2, the one 98 chose.
        int32_t outs[3] = {7, 7, 7};
        uint8_t flag = 7;
        std::vector<Word> values = {5, 1, 2, 3, 4, 5};
        if (slot == 103)
            values = {5, Word(&outs[0]), Word(&outs[1]), Word(&outs[2]), 0, 0};
        if (slot == 104)
            values = {5, 2, 1, Word(&outs[0]), Word(&flag), 0};
        if (slot == 105)
            values = {5, 0, 2, Word(&outs[0]), 0, 0};
        const int32_t r = u.registry->editorForward(slot, u.id, values.data(), 6);
        if (slot == 105) { // Echo's layout has no control groups
            EXPECT_LT(r, 0);
            EXPECT_EQ(outs[0], -1);
        } else {
            EXPECT_EQ(r, 0);
        }
        if (slot == 104)
            EXPECT_EQ(flag, 0);
        EXPECT_TRUE(editor.calls.empty());
        // A key no instance has answers 0; an editor key the unit lacks is the unit's refusal.
        EXPECT_EQ(u.registry->editorForward(slot, u.id + 1, values.data(), 6), 0);
        const Word noEditor[] = {9, 1, 2, 3, 4, 5};
        const int32_t refused = slot == 103 || slot == 104 ? c(0x80000002) : c(0x80000001);
        EXPECT_EQ(u.registry->editorForward(slot, u.id, noEditor, 6), compose(refused, 0x80000003));
    }
    // 103 and 104 refuse null output pointers before any instance is asked.
    const Word null103[] = {5, 1, 0, 3};
    EXPECT_EQ(u.registry->editorForward(103, u.id + 1, null103, 4), c(0x80000002));
    const Word null104[] = {5, 0, 0, 3, 0};
    EXPECT_EQ(u.registry->editorForward(104, u.id + 1, null104, 5), c(0x80000002));

    // A unit's failure is shifted once; too few values or an unknown slot call nothing.
    editor.answer = c(0x80000007);
    const Word values[] = {5, 1, 2, 3, 4};
    EXPECT_EQ(u.registry->editorForward(106, u.id, values, 2),
              compose(compose(compose(compose(c(0x80000007), 0x80000002), 0x80000002), 0x80000002), 0x80000003));
    editor.calls.clear();
    EXPECT_EQ(u.registry->editorForward(107, u.id, values, 4), c(0x80000002));
    EXPECT_EQ(u.registry->editorForward(92, u.id, values, 5), c(0x80000002));
    EXPECT_TRUE(editor.calls.empty());
    editor.answer = 0;
}
