// Every element and parameter the TQ rules reach has storage of the size they
// reach it at. The memory tells of each read or write that finds no storage;
// this test builds a full TQ memory with the rule library and walks what the
// rules do (every related row on every parameter, the access modes, store and
// recall of every library and collection with focus and recall-safe on, the
// global paste of every kind, the factory and initial values), and fails on
// each cell a rule reached that the model table does not hold.
#include "tq_full_memory.h"

namespace vega::tq::test {
namespace {

TEST_F(TqFullMemory, EveryCellTheRulesReachHasStorage)
{
    // The access modes, each of which copies its settings in and out.
    misses.phase = "modes";
    for (int32_t mode : {1, 0, 2, 3, 1, 0}) {
        E(462)->WriteRawValue(0, 0, mode == 1 ? 0x10 : 0, 0);
        E(446)->SetValueAndMark(0, 0, mode, kAll, 0);
    }

    // Every related row and write constraint, on every parameter of a sample
    // of channels, with the extremes and a few codes the rules branch on.
    for (uint32_t id = 0; id < memory.GetElementCount(); ++id) {
        CElement* e = E(id);
        if (!e) continue;
        bool guarded = RelatedRowOf(id) != 0;
        for (uint32_t p = 0; p < e->GetParamCount() && !guarded; ++p) guarded = ExceptionProcOf(id, p) != 0;
        if (!guarded) continue;
        if (!e->HasStorage()) {
            // A rule is bound to it: its element has nowhere to keep a value.
            misses.phase = "related " + std::to_string(id);
            e->SetValueAndMark(0, 0, 1, kAll, 0);
            continue;
        }
        for (uint32_t c : SampleChannels(e->GetChannelCount()))
            for (uint32_t p = 0; p < e->GetParamCount(); ++p) {
                const int32_t before = e->GetRawValue(c, p);
                misses.phase = "related " + std::to_string(id) + "/" + std::to_string(c) + "/" + std::to_string(p);
                for (int32_t v : {e->GetMax(p, c), e->GetMin(p, c), 1, 2, 3, 5, 6})
                    e->SetValueAndMark(c, p, v, kAll, 0);
                e->SetValueAndMark(c, p, before, kAll, 0);
            }
    }

    // Scene store and recall with focus, recall-safe, fader offsets, the
    // fader-start cue and the solo options on.
    for (uint32_t id : {4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u})
        Fill(id, -1);
    for (uint32_t id = 314; id <= 330; ++id) Fill(id, -1);
    for (uint32_t id = 331; id <= 336; ++id) Fill(id, 1);
    for (uint32_t id : {728u, 729u, 760u, 765u, 766u, 768u, 803u, 804u, 805u, 806u, 807u, 820u, 821u, 822u, 823u,
                        824u, 848u, 849u, 850u, 851u, 867u, 868u, 869u, 870u, 871u, 872u, 875u, 876u, 877u, 878u})
        Fill(id, -1);
    Fill(828, 1);
    Fill(264, 1);
    misses.phase = "scenes";
    CLibraryBase* scenes = Library(kSceneLibrary);
    ASSERT_NE(scenes, nullptr);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 1, kAll, 0), kMemOk);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 2, kAll, 0), kMemOk);
    scenes->RecallEntry(0, 0, 1, kAll, false, 0);
    scenes->RecallEntry(0, 0, 0, kAll, false, 0);
    scenes->UndoRecall(kAll, false, 0);
    std::vector<uint8_t> sceneData(scenes->GetDataSize());
    ASSERT_EQ(scenes->GetData(0, 0, sceneData.data(), uint32_t(sceneData.size())), kMemOk);
    scenes->SetData(0, 0, kAll, sceneData.data(), uint32_t(sceneData.size()), 0, 0);

    // Every other library: each record type stored from and recalled into a
    // few channels (mono and stereo inputs among them), its presets recalled.
    for (uint32_t n = 1; n < memory.GetLibraryCount(); ++n) {
        CLibraryBase* lib = Library(n);
        if (!lib || !lib->IsInitialised()) continue;
        const uint32_t user = lib->GetLastPresetEntry() + 1;
        for (uint32_t rt = 0; rt < lib->GetRecordTypeCount(); ++rt) {
            for (uint32_t c : LibraryChannels(n)) {
                misses.phase = "library " + std::to_string(n) + " rt " + std::to_string(rt) + " ch " + std::to_string(c);
                if (lib->StoreEntry(rt, c, user, kAll, 0) == kMemOk) lib->RecallEntry(rt, c, user, kAll, false, 0);
                for (uint32_t preset = lib->GetFirstEntry(); preset < user; ++preset)
                    lib->RecallEntry(rt, c, preset, kAll, false, 0);
            }
        }
    }

    // Every collection's record read and written back (its store and recall procs).
    for (uint32_t n = 0; n < memory.GetCollectionCount(); ++n) {
        CCollectionBase* col = Collection(n);
        if (!col || !col->IsInitialised()) continue;
        for (uint32_t rt = 0; rt < col->GetRecordTypeCount(); ++rt) {
            std::vector<uint8_t> record(col->GetDataSize());
            for (uint32_t c : {0u, 1u}) {
                misses.phase = "collection " + std::to_string(n) + " ch " + std::to_string(c);
                if (col->GetData(rt, c, record.data(), uint32_t(record.size())) == kMemOk)
                    col->SetData(rt, c, kAll, record.data(), uint32_t(record.size()), 1, 0);
            }
        }
    }

    // The global paste of every kind, everything selected.
    misses.phase = "paste";
    for (uint32_t id = 186; id <= 194; ++id) Fill(id, -1);
    for (uint32_t id : {825u, 826u, 827u, 852u, 853u, 879u, 880u, 881u, 882u, 954u, 955u}) Fill(id, -1);
    if (CGlobalPaste* paste = CGlobalPaste::Of(memory); paste && paste->Prepare(kAll, 0) == 0)
        for (uint32_t kind = 0; kind < 8; ++kind) paste->Paste(kind, 2, kAll, 0);

    // The factory settings and initial values once more, over all this.
    misses.phase = "clear";
    memory.ClearAll(true);

    EXPECT_TRUE(misses.cells.empty()) << Report();
}


// Each access mode keeps its own setup options (180) and cue options (181):
// switching from mode 1 back to mode 0 brings mode 0's values back instead
// of wiping them, and the way back to mode 1 brings mode 1's.
TEST_F(TqFullMemory, AccessModesKeepTheirOwnOptions)
{
    auto setMode = [&](int32_t mode) {
        E(462)->WriteRawValue(0, 0, 0x10, 0);  // mode 1 keeps a copy of its own
        ASSERT_EQ(E(446)->SetValueAndMark(0, 0, mode, kAll, 0), kMemOk);
        ASSERT_EQ(E(446)->GetRawValue(0, 0), mode);
    };
    auto fill = [&](int32_t base) {
        for (uint32_t c = 0; c < E(180)->GetChannelCount(); ++c)
            E(180)->SetValueAndMark(c, 0, (base + int32_t(c)) % 2, kAll, 0);
        for (uint32_t c = 0; c < E(181)->GetChannelCount(); ++c)
            E(181)->SetValueAndMark(c, 0, base % 2 ? 0 : 1, kAll, 0);
    };
    auto values = [&](uint32_t id) {
        std::vector<int32_t> v;
        for (uint32_t c = 0; c < E(id)->GetChannelCount(); ++c) v.push_back(E(id)->GetRawValue(c, 0));
        return v;
    };
    ASSERT_EQ(E(180)->GetChannelCount(), 54u);
    ASSERT_EQ(E(181)->GetChannelCount(), 8u);
    fill(0);
    const std::vector<int32_t> mode0[2] = {values(180), values(181)};
    setMode(1);
    fill(1);
    const std::vector<int32_t> mode1[2] = {values(180), values(181)};
    ASSERT_NE(mode0[0], mode1[0]);
    setMode(0);
    EXPECT_EQ(values(180), mode0[0]);
    EXPECT_EQ(values(181), mode0[1]);
    setMode(1);
    EXPECT_EQ(values(180), mode1[0]);
    EXPECT_EQ(values(181), mode1[1]);
    EXPECT_TRUE(misses.cells.empty()) << Report();
}

// A mute-safe output stays on when its mute group mutes: the safe of each
// output kind is read from the element of its own name.
TEST_F(TqFullMemory, MuteSafeKeepsEachOutputKindOnThroughItsMuteGroup)
{
    struct Kind {
        const char* name;
        uint32_t on, group, safe, effective, channel;
    };
    const Kind kinds[] = {
        {"mix", 82, 95, 287, 487, 17},       // kMixOn, kMixGroup, kMuteSafeMix
        {"matrix", 99, 108, 286, 488, 6},    // kMatrixOn, kMatrixGroup, kMuteSafeMatrix
        {"stereo", 113, 124, 288, 489, 2},   // kStereoOn, kStereoGroup, kMuteSafeStereo
        {"input", 53, 69, 285, 486, 90},     // kInputOn, kInputMute, kMuteSafeInput
    };
    E(37)->SetValueAndMark(3, 0, 1, kAll, 0);  // mute group 4 muting
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        ASSERT_LT(k.channel, E(k.on)->GetChannelCount());
        E(k.on)->SetValueAndMark(k.channel, 0, 1, kAll, 0);
        E(k.group)->SetValueAndMark(k.channel, 3, 1, kAll, 0);
        EXPECT_EQ(E(k.effective)->GetRawValue(k.channel, 0), 0) << "muted by its group";
        E(k.safe)->SetValueAndMark(k.channel, 0, 1, kAll, 0);
        EXPECT_EQ(E(k.effective)->GetRawValue(k.channel, 0), 1) << "kept on by its mute safe";
    }
    EXPECT_TRUE(misses.cells.empty()) << Report();
}

}  // namespace
}  // namespace vega::tq::test
