// Scene recalls on a full TQ memory: what the pre-recall keeps aside for the
// post-recall, and the rules whose sections the model table's elements make.
#include "tq_full_memory.h"

#include "RecordChecksum.h"

namespace vega::tq::test {
namespace {

// The fader-start cue clears the solo flag of a channel whose fader the
// recall raised across the threshold, and only of such a channel: one that
// was at or above the threshold before the recall keeps its flag, in a
// console recall and in a recall for conversion alike.
TEST_F(TqFullMemory, FaderStartCueClearsOnlyTheFlagsOfFadersRaisedAcrossTheThreshold)
{
    struct Kind {
        const char* name;
        uint32_t fader, flag;
    };
    const Kind kinds[] = {{"input", 55, 265}, {"mix", 84, 266}, {"matrix", 101, 267}, {"stereo", 115, 268},
                          {"DCA", 128, 269}};
    constexpr int32_t kThreshold = 600;
    struct Channel {
        uint32_t ch;
        int32_t before, recalled;
        int32_t flagAfter;
    };
    const Channel channels[] = {
        {0, 700, 800, 1},  // already up: kept
        {1, 100, 800, 0},  // raised across the threshold: cleared
        {2, 100, 500, 1},  // raised but not across: kept
    };
    for (const Kind& k : kinds)
        for (const Channel& c : channels) E(k.fader)->WriteRawValue(c.ch, 0, c.recalled, 0);
    CLibraryBase* scenes = Library(kSceneLibrary);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 1, kAll, 0), kMemOk);
    E(828)->WriteRawValue(0, 0, 1, 0);
    E(828)->WriteRawValue(0, 1, kThreshold, 0);
    E(3)->WriteRawValue(0, 0, 0, 0);  // no fade time

    for (bool conversion : {false, true}) {
        SCOPED_TRACE(conversion ? "recall for conversion" : "console recall");
        for (const Kind& k : kinds)
            for (const Channel& c : channels) {
                E(k.fader)->WriteRawValue(c.ch, 0, c.before, 0);
                E(k.flag)->WriteRawValue(c.ch, 0, 1, 0);
            }
        {
            std::unique_ptr<RecallAllScope> all(conversion ? new RecallAllScope(memory) : nullptr);
            ASSERT_EQ(scenes->RecallEntry(0, 0, 1, kAll, false, 0), kMemOk);
        }
        for (const Kind& k : kinds)
            for (const Channel& c : channels) {
                EXPECT_EQ(E(k.fader)->GetRawValue(c.ch, 0), c.recalled) << k.name << " " << c.ch;
                EXPECT_EQ(E(k.flag)->GetRawValue(c.ch, 0), c.flagAfter) << k.name << " " << c.ch;
            }
    }
    EXPECT_TRUE(misses.cells.empty()) << Report();
}

}  // namespace
}  // namespace vega::tq::test
