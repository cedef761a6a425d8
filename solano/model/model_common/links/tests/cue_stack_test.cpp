// The cue stack on a KX40 console: which cues a pressed cue key turns off,
// suspends or brings back, by the priorities of the cue kinds (outputs below
// DCAs below inputs below the others), per bus and cue mode; and the stack
// the node rebuilds from the memory after a load.
#include <string>
#include <vector>

#include "MMSLinkPluginManager.h"
#include "shared_console.h"

using namespace linktest;

namespace {

const char* kInput = "InputChannel/Cue/On";
const char* kInputKeyIn = "InputChannel/Dynamics/KeyIn/Cue/On";
const char* kMix = "Mix/Cue/On";
const char* kMixKeyIn = "Mix/Dynamics/KeyIn/Cue/On";
const char* kMatrix = "Matrix/Cue/On";
const char* kDca = "DCA/Cue/On";

struct Cell {
    const char* path;
    std::vector<uint32_t> at;
    int32_t value;
};

class CueStackTest : public SharedConsoleTest {
protected:
    void SetUp() override { clearBoth(); }
    void TearDown() override { clearBoth(); }

    void clearBoth()
    {
        set("Volatile", "Cue/Clear", {0}, 1);
        set("Volatile", "Cue/Clear", {1}, 1);
    }
    void press(const Cell& c)
    {
        std::vector<uint32_t> at = c.at;
        at.resize(5, 0);
        ASSERT_FALSE(MMS::isFailure(console.set("Volatile", c.path, {at[0], at[1], at[2], at[3], at[4]}, c.value)))
            << c.path;
    }
    int32_t read(const char* path, const std::vector<uint32_t>& indices)
    {
        std::vector<uint32_t> at = indices;
        at.resize(5, 0);
        return get("Volatile", path, {at[0], at[1], at[2], at[3], at[4]});
    }
    // The Cue/Stack mark beside a Cue/On switch.
    int32_t stacked(const char* onPath, const std::vector<uint32_t>& at)
    {
        std::string path = onPath;
        path.replace(path.rfind("/On"), 3, "/Stack");
        return read(path.c_str(), at);
    }
    std::string active(uint32_t bus) { return getText("Volatile", "Cue/Active", {bus}); }
};

// Presses in turn, then what the switches, the stack marks and the bus's
// active cue kind read.
TEST_F(CueStackTest, PrioritiesDecideWhatGoesOffWhatWaitsAndWhatComesBack)
{
    struct Case {
        const char* what;
        std::vector<Cell> presses;
        std::vector<Cell> on;       // Cue/On afterwards
        std::vector<Cell> stack;    // Cue/Stack afterwards
        const char* active;         // of bus 0
    };
    const Case cases[] = {
        {"a mix cue and a matrix cue are one output group",
         {{kMix, {3, 0}, 1}, {kMatrix, {2, 0}, 1}},
         {{kMix, {3, 0}, 1}, {kMatrix, {2, 0}, 1}},
         {{kMix, {3, 0}, 1}, {kMatrix, {2, 0}, 1}},
         "OUTPUT"},
        {"an input cue suspends the outputs",
         {{kMix, {3, 0}, 1}, {kInput, {5, 0}, 1}},
         {{kMix, {3, 0}, 0}, {kInput, {5, 0}, 1}},
         {{kMix, {3, 0}, 1}, {kInput, {5, 0}, 1}},
         "INPUT"},
        {"releasing the input cue brings the outputs back",
         {{kMix, {3, 0}, 1}, {kInput, {5, 0}, 1}, {kInput, {5, 0}, 0}},
         {{kMix, {3, 0}, 1}, {kInput, {5, 0}, 0}},
         {{kMix, {3, 0}, 1}, {kInput, {5, 0}, 0}},
         "OUTPUT"},
        {"a DCA cue discards the input cue and leaves the outputs suspended",
         {{kMix, {3, 0}, 1}, {kInput, {5, 0}, 1}, {kDca, {1, 0}, 1}},
         {{kMix, {3, 0}, 0}, {kInput, {5, 0}, 0}, {kDca, {1, 0}, 1}},
         {{kMix, {3, 0}, 1}, {kInput, {5, 0}, 0}, {kDca, {1, 0}, 1}},
         "DCA"},
        {"releasing the DCA cue then brings the outputs back",
         {{kMix, {3, 0}, 1}, {kInput, {5, 0}, 1}, {kDca, {1, 0}, 1}, {kDca, {1, 0}, 0}},
         {{kMix, {3, 0}, 1}, {kInput, {5, 0}, 0}, {kDca, {1, 0}, 0}},
         {{kMix, {3, 0}, 1}, {kDca, {1, 0}, 0}},
         "OUTPUT"},
        {"a DCA cue under a key-in cue drops it and the suspended input, not the suspended outputs",
         {{kMix, {3, 0}, 1}, {kInput, {5, 0}, 1}, {kInputKeyIn, {2, 0, 0, 0}, 1}, {kDca, {1, 0}, 1}},
         {{kMix, {3, 0}, 0}, {kInput, {5, 0}, 0}, {kInputKeyIn, {2, 0, 0, 0}, 0}, {kDca, {1, 0}, 1}},
         {{kMix, {3, 0}, 1}, {kInput, {5, 0}, 0}, {kInputKeyIn, {2, 0, 0, 0}, 0}, {kDca, {1, 0}, 1}},
         "DCA"},
        {"an output cue below a DCA cue discards it",
         {{kDca, {1, 0}, 1}, {kMix, {3, 0}, 1}},
         {{kMix, {3, 0}, 1}, {kDca, {1, 0}, 0}},
         {{kMix, {3, 0}, 1}, {kDca, {1, 0}, 0}},
         "OUTPUT"},
        {"a second key-in cue replaces the first",
         {{kInputKeyIn, {2, 0, 0, 0}, 1}, {kMixKeyIn, {4, 0, 1, 0}, 1}},
         {{kInputKeyIn, {2, 0, 0, 0}, 0}, {kMixKeyIn, {4, 0, 1, 0}, 1}},
         {{kInputKeyIn, {2, 0, 0, 0}, 0}, {kMixKeyIn, {4, 0, 1, 0}, 1}},
         "OTHERS"},
        {"a cue of bus 1 leaves bus 0 alone",
         {{kInput, {7, 0}, 1}, {kMix, {9, 1}, 1}},
         {{kInput, {7, 0}, 1}, {kMix, {9, 1}, 1}},
         {{kInput, {7, 0}, 1}, {kMix, {9, 1}, 1}},
         "INPUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearBoth();
        for (const Cell& p : c.presses)
            press(p);
        for (const Cell& e : c.on)
            EXPECT_EQ(read(e.path, e.at), e.value) << e.path << " " << e.at[0];
        for (const Cell& e : c.stack)
            EXPECT_EQ(stacked(e.path, e.at), e.value) << e.path << " stack " << e.at[0];
        EXPECT_EQ(active(0), c.active);
    }
}

// A linked input pair is cued together and released together.
TEST_F(CueStackTest, ALinkedInputPairCuesTogether)
{
    set("Mixing", "InputChannel/Signal/Relation", {10}, 128);
    press({kInput, {10, 0}, 1});
    EXPECT_EQ(read(kInput, {11, 0}), 1);
    EXPECT_EQ(stacked(kInput, {11, 0}), 1);
    press({kInput, {11, 0}, 0});
    EXPECT_EQ(read(kInput, {10, 0}), 0);
    EXPECT_EQ(read(kInput, {11, 0}), 0);
    set("Mixing", "InputChannel/Signal/Relation", {10}, 0);
    set("Mixing", "InputChannel/Signal/Relation", {11}, 0);
}

// "Cue/Clear" of a bus turns that bus's cues off, whatever value is
// written; "Solo/On" turns off both buses'.
TEST_F(CueStackTest, ClearAndSoloTurnTheBusesOff)
{
    press({kInput, {20, 1}, 1});
    press({kInput, {21, 0}, 1});
    set("Volatile", "Cue/Clear", {1}, 0);
    EXPECT_EQ(read(kInput, {20, 1}), 0);
    EXPECT_EQ(stacked(kInput, {20, 1}), 0);
    EXPECT_EQ(active(1), "NONE");
    EXPECT_EQ(read(kInput, {21, 0}), 1);
    EXPECT_EQ(active(0), "INPUT");
    press({kMix, {6, 1}, 1});
    set("Volatile", "Solo/On", {}, 1);
    EXPECT_EQ(read(kInput, {21, 0}), 0);
    EXPECT_EQ(read(kMix, {6, 1}), 0);
    EXPECT_EQ(active(0), "NONE");
    EXPECT_EQ(active(1), "NONE");
    set("Volatile", "Solo/On", {}, 0);
}

// With the buses coupled (cue target mode 0) both cue modes move together;
// in last-cue mode a source that bus 0 already holds becomes bus 1's last
// cue as well and bus 0 keeps it on.
TEST_F(CueStackTest, CoupledBusesShareTheirModeAndTheirLastCue)
{
    set("Setup", "Preference/CueTargetMode", {}, 0);
    EXPECT_EQ(getText("Setup", "Cue/Mode", {0}), "MIX");
    EXPECT_EQ(getText("Setup", "Cue/Mode", {1}), "MIX");
    setText("Setup", "Cue/Mode", {0}, "LAS");
    EXPECT_EQ(getText("Setup", "Cue/Mode", {1}), "LAS");

    press({kInput, {30, 0}, 1});
    press({kInput, {31, 0}, 1});  // last cue: the earlier input goes off
    EXPECT_EQ(read(kInput, {30, 0}), 0);
    EXPECT_EQ(read(kInput, {31, 0}), 1);
    press({kInput, {31, 1}, 1});  // the same source on bus 1
    EXPECT_EQ(read(kInput, {31, 0}), 1);
    EXPECT_EQ(read(kInput, {31, 1}), 1);
    EXPECT_EQ(active(1), "INPUT");

    setText("Setup", "Cue/Mode", {0}, "MIX");
    set("Setup", "Preference/CueTargetMode", {}, 1);
    EXPECT_EQ(getText("Setup", "Cue/Mode", {1}), "MIX");
}

// After a load the node takes its stacks from the memory: in mix-cue mode a
// stacked output below a stacked input makes the input the current group
// and the output the suspended one, so releasing the input brings the
// output back.
TEST_F(CueStackTest, ALoadedStackIsRebuiltFromItsMarks)
{
    {
        ParameterLink::ConversionWrites load(console.links());
        set("Volatile", "Mix/Cue/Stack", {3, 0}, 1);
        set("Volatile", "InputChannel/Cue/Stack", {5, 0}, 1);
        set("Volatile", kInput, {5, 0}, 1);
        setText("Volatile", "Cue/Active", {0}, "INPUT");
    }  // the links are refreshed from what the memory holds
    EXPECT_EQ(read(kMix, {3, 0}), 0);
    press({kInput, {5, 0}, 0});
    EXPECT_EQ(read(kMix, {3, 0}), 1);
    EXPECT_EQ(active(0), "OUTPUT");
}

} // namespace
