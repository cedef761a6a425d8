// A clear that keeps the setup, written again from what full clears wrote,
// on a full TQ memory: from memories left in other states than the ones
// learnt from, the patch leaves every byte of every area and every word
// beside them as a full clear does; and bytes two clears wrote differently
// leave no patch to stand for a clear.
#include "tq_full_memory.h"

namespace vega::tq::test {
namespace {

class TqClearPatch : public TqFullMemory {
protected:
    // The memory as a conversion leaves it: values written and marked on
    // every element, a scene stored, another recalled (through the scene
    // library's work record) and values written after it.
    void Dirty(int32_t seed)
    {
        for (uint32_t id = 0; id < memory.GetElementCount(); ++id) {
            CElement* e = E(id);
            if (!e->HasStorage() || e->GetChannelCount() == 0 || e->GetParamCount() == 0) continue;
            const uint32_t ch = uint32_t(seed + int32_t(id)) % e->GetChannelCount();
            e->SetValueAndMark(ch, 0, e->GetMin(0, ch) + seed % 3, kAll, 0);
        }
        CLibraryBase* scenes = Library(kSceneLibrary);
        ASSERT_EQ(scenes->StoreEntry(0, 0, uint32_t(1 + seed % 5), kAll, 0), kMemOk);
        E(0)->SetValueAndMark(uint32_t(seed) % E(0)->GetChannelCount(), 0, 700 + seed, kAll, 0);
        ASSERT_EQ(scenes->StoreEntry(0, 0, uint32_t(7 + seed % 5), kAll, 0), kMemOk);
        {
            RecallAllScope all(memory);
            ASSERT_EQ(scenes->RecallEntry(0, 0, uint32_t(1 + seed % 5), kAll, false, 0), kMemOk);
        }
        E(55)->SetValueAndMark(uint32_t(seed) % E(55)->GetChannelCount(), 0, 300 + seed, kAll, 0);
    }

    void LearnFullClear(MemClearLearning& learning)
    {
        memory.CaptureImage(before);
        memory.ClearAll(false);
        memory.CaptureImage(after);
        memory.LearnClear(learning, before, after);
    }

    // Images taken again and again into the same vectors.
    MemImage before, after;
};

TEST_F(TqClearPatch, WritesWhatAFullClearWritesFromStatesItDidNotLearnFrom)
{
    MemClearLearning learning;
    for (int32_t seed : {1, 2, 3}) {
        Dirty(seed);
        LearnFullClear(learning);
    }
    ASSERT_TRUE(learning.consistent);
    const MemPatch patch = memory.PatchFromLearning(learning);
    MemImage patched, full;
    for (int32_t seed : {14, 25, 36}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Dirty(seed);
        memory.CaptureImage(before);
        memory.ApplyPatch(patch);
        memory.CaptureImage(patched);
        memory.RestoreImage(before);
        memory.ClearAll(false);
        memory.CaptureImage(full);
        EXPECT_EQ(memory.DescribeDifferences(full, patched), "");
    }
    EXPECT_TRUE(misses.cells.empty()) << Report();
}

// Learning with the memory itself as the image after each clear, and only
// the blocks that differ from the first clear's image kept before the later
// ones, learns what learning from captured images does: the same bytes
// taken, the same first image and the same verdict. A byte of the scene store
// changed beside the first clear looks written by it (and left alike by the
// later ones); changed beside the last, it was written otherwise than before;
// changed just before a later clear (in a block the clear leaves alone) it
// was not written by that clear, though the first clear's image holds it
// otherwise.
TEST_F(TqClearPatch, LearningFromTheMemoryLearnsWhatItsImagesDo)
{
    struct Case {
        const char* what;
        int32_t clear;  // the seed of the clear the byte is changed at
        bool before;    // just before that clear, or just after it
        bool consistent;
    };
    const Case cases[] = {
        {"never changed", 0, false, true},
        {"changed after the first clear", 1, false, true},
        {"changed after the last clear", 3, false, false},
        {"changed before the second clear", 2, true, true},
        {"changed before the last clear", 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemClearLearning images, live;
        MemClearBefore kept;
        const MemAreaSet::Buffer& store = storage->set.buffers[2];
        for (int32_t seed : {1, 2, 3}) {
            Dirty(seed);
            if (seed == c.clear && c.before) store.data[store.bytes - 1] ^= 0x5A;
            memory.CaptureImage(before);
            memory.CaptureBeforeClear(live, kept);
            memory.ClearAll(false);
            if (seed == c.clear && !c.before) store.data[store.bytes - 1] ^= 0x5A;
            memory.CaptureImage(after);
            memory.LearnClear(images, before, after);
            memory.LearnClearFromMemory(live, kept);
        }
        EXPECT_EQ(images.consistent, c.consistent);
        EXPECT_EQ(live.consistent, images.consistent);
        EXPECT_EQ(live.clears, images.clears);
        for (size_t b = 0; b < live.taken.size(); ++b)
            EXPECT_EQ(live.taken[b], images.taken[b]) << "buffer " << b;
        EXPECT_EQ(memory.DescribeDifferences(live.first, images.first), "");
        EXPECT_EQ(live.first.words, images.first.words);
        if (live.consistent && images.consistent) {
            const MemPatch a = memory.PatchFromLearning(live), b = memory.PatchFromLearning(images);
            ASSERT_EQ(a.runs.size(), b.runs.size());
            for (size_t r = 0; r < a.runs.size(); ++r) {
                EXPECT_EQ(a.runs[r].buffer, b.runs[r].buffer);
                EXPECT_EQ(a.runs[r].offset, b.runs[r].offset);
                EXPECT_EQ(a.runs[r].size, b.runs[r].size);
            }
            EXPECT_EQ(a.bytes, b.bytes);
        }
    }
}

// Images made up from one real one: the scene store's first byte (no area
// a clear empties) as each learnt clear found and left it.
TEST_F(TqClearPatch, BytesClearsWroteDifferentlyLeaveNoPatch)
{
    constexpr size_t kStore = 2;  // buffer of the scene store
    constexpr size_t kByte = 8;
    struct Clear {
        uint8_t before, after;
    };
    struct Case {
        const char* what;
        std::vector<Clear> clears;
        bool consistent;
    };
    const Case cases[] = {
        {"written alike each time", {{1, 9}, {2, 9}, {9, 9}}, true},
        {"never written", {{1, 1}, {2, 2}, {3, 3}}, true},
        {"written differently", {{1, 9}, {2, 8}}, false},
        {"left once, written later", {{1, 1}, {2, 9}}, false},
        {"written once, left later", {{1, 9}, {2, 2}}, false},
    };
    // Both taken once: each clear sets the one byte its images differ from the real one in.
    memory.CaptureImage(before);
    memory.CaptureImage(after);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemClearLearning learning;
        for (const Clear& clear : c.clears) {
            before.buffers[kStore][kByte] = clear.before;
            after.buffers[kStore][kByte] = clear.after;
            memory.LearnClear(learning, before, after);
        }
        EXPECT_EQ(learning.consistent, c.consistent);
    }
}

// The patch writes back the taken bytes of a buffer as maximal runs, at
// the bytes' own offsets: runs of one byte, runs meeting at or crossing the
// boundaries of the words the taken bits are held in, and the buffer's last
// byte. The scene store has nothing a clear writes whole.
TEST_F(TqClearPatch, PatchRunsAreTheRunsOfBytesAClearChanged)
{
    memory.CaptureImage(before);
    memory.CaptureImage(after);
    constexpr uint32_t kStore = 2;
    const size_t last = before.buffers[kStore].size() - 1;
    struct Run {
        size_t offset, bytes;
    };
    const std::vector<Run> changed = {{0, 1}, {62, 3}, {127, 2}, {200, 131}, {448, 64}, {last, 1}};
    for (const Run& run : changed)
        for (size_t i = run.offset; i < run.offset + run.bytes; ++i) after.buffers[kStore][i] ^= 0xFF;
    MemClearLearning learning;
    memory.LearnClear(learning, before, after);
    ASSERT_TRUE(learning.consistent);
    std::vector<std::pair<size_t, size_t>> runs;
    const MemPatch patch = memory.PatchFromLearning(learning);
    for (const MemPatch::Run& run : patch.runs)
        if (run.buffer == kStore) {
            runs.push_back({run.offset, run.size});
            EXPECT_TRUE(std::equal(patch.BytesOf(run), patch.BytesOf(run) + run.size,
                                   after.buffers[kStore].begin() + ptrdiff_t(run.offset)));
        }
    std::vector<std::pair<size_t, size_t>> expected;
    for (const Run& run : changed) expected.push_back({run.offset, run.bytes});
    EXPECT_EQ(runs, expected);
    // Told apart, every changed byte counted, the last one far past the first.
    EXPECT_EQ(memory.DescribeDifferences(before, after), "area 0x80000000: 202 bytes from offset 0\n");
}

}  // namespace
}  // namespace vega::tq::test
