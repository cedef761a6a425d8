// A TQ show's Coral rack through a KX40 and back. The TQ model mounts each
// named plug-in through its plug-in host, which fills the values the show
// does not set with the plug-in's own defaults. The show goes through
// convert_driver to ".KX40ALL" and from that file back to TQ; the TQ file
// read with the TQ decoder holds, in the scene and in the current memory,
// every slot's plug-in name, bypass and values as the source file held them.
// The KX40 keeps no empty rack between plug-ins: a plug-in after an empty
// slot comes back in the slot before it, and the run names that move.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelFiles.h"
#include "TQ.h"
#include "support/EndToEnd.h"

namespace {

using namespace testing_support;

constexpr int kScene = 1;
struct SlotCase {
    int slot;
    const char* name;
    // Bypass L and R and a value the show sets, in the scene and in the
    // current memory (the two differ, so that a memory read in place of the
    // other shows).
    int bypassL, bypassR;
    int side, number;
    int sceneValue, currentValue;
    // The slot it comes back in.
    int backSlot;
};

// A plug-in of each slot size the KX40 packs (3, 2 and 4), stereo and
// dual-mono ones; a dual-mono plug-in's side R holds the second half of its
// values. Our plug-ins' defaults run from 500 on (400 for the Q58, 300 for
// Sextant2610 Dual). The Q58 takes two slots here and two engine racks on
// the KX40, so what follows it keeps its slot; only the plug-in after the
// empty slot 6 moves up.
const SlotCase kSlots[] = {
    {0, "Sextant2610 Dual", 0, 1, 1, 2, 77, -41, 0},
    // The Q58's first value on either side: in its range in the scene,
    // beyond its top in the current memory.
    {2, "Q58 Dual", 1, 0, 0, 0, 300, 700, 2},
    {2, "Q58 Dual", 1, 0, 1, 0, 120, 481, 2},
    {4, "Sextant2625 St", 0, 0, 0, 20, 900, 901, 4},
    {5, "Lum-3C St", 1, 0, 0, 7, 4242, -4242, 5},
    {7, "TBK6 St", 0, 1, 0, 30, -7, 1234, 6},
};

int Sub(const SlotCase& s) { return s.side ? Right(s.number) : Left(s.number); }

// What a TQ Coral rack value comes back as: a Q58's first value at most
// the top of its range, 480.
int Carried(const std::string& name, int sub, int sent) {
    const bool q58First = name.rfind("Q58", 0) == 0 && (sub == Left(0) || sub == Right(0));
    return q58First && sent > 480 ? 480 : sent;
}

void SetSlot(IMixer& m, const SlotCase& s, bool current) {
    const int channel = kFirstTqCoralChannel + s.slot;
    Set(m, "kCoralEffect", channel, kBypassL, current ? 1 - s.bypassL : s.bypassL);
    Set(m, "kCoralEffect", channel, kBypassR, s.bypassR);
    Set(m, "kCoralEffect", channel, Sub(s), current ? s.currentValue : s.sceneValue);
}

std::vector<uint8_t> TQShow() {
    ModelPtr m(TQ::create());
    Set(*m, "kInputFader", 0, 0, 700);
    for (const SlotCase& s : kSlots) {
        if (TqCoralPluginName(*m, s.slot) != s.name)
            SetTqCoralPluginName(*m, s.slot, s.name);
        SetSlot(*m, s, false);
    }
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Coral", kScene);
    for (const SlotCase& s : kSlots)
        SetSlot(*m, s, true);
    return model_files::Encode(*m);
}

// The file read through the TQ decoder, its current memory left as read.
ModelPtr ReadCurrent(const QString& path) {
    ModelPtr m(TQ::create());
    model_files::Read(*m, ReadFile(path));
    return m;
}

int LastSub(IMixer& m) {
    std::unique_ptr<IParameter> p(m.CreateParameter("kCoralEffect"));
    return p->SubIndexEnd();
}

// Every slot of `got` as `sent` holds it: the plug-in's name, bypass and
// every value, the plug-in's own defaults among them.
void ExpectTheRack(IMixer& got, IMixer& sent, const char* memory) {
    const int last = LastSub(sent);
    int previous = -1;
    for (const SlotCase& s : kSlots) {
        if (s.slot == previous)
            continue;
        previous = s.slot;
        const int channel = kFirstTqCoralChannel + s.slot;
        const int back = kFirstTqCoralChannel + s.backSlot;
        EXPECT_EQ(TqCoralPluginName(got, s.backSlot), s.name) << memory;
        for (int sub = kBypassL; sub <= last; ++sub)
            EXPECT_EQ(Get(got, "kCoralEffect", back, sub),
                      Carried(s.name, sub, Get(sent, "kCoralEffect", channel, sub)))
                << memory << " " << s.name << " value " << sub;
    }
    // The slots the moves and the Q58 leave: nothing comes back there.
    for (int slot : {1, 3, 7})
        EXPECT_EQ(TqCoralPluginName(got, slot), "") << memory << " slot " << slot;
}

using KX40RackEndToEndTest = KX40RunTest;

TEST_F(KX40RackEndToEndTest, EachCoralSlotKeepsItsPluginBypassAndValuesThroughAKX40) {
    WriteFile(Path("rack.TQF"), TQShow());

    // The source holds what the test set, off the TQ's defaults, and each
    // plug-in's own defaults where it set nothing.
    ModelPtr fresh(TQ::create());
    ModelPtr scene = ReadBack(TQ::create(), Path("rack.TQF"), kScene);
    ModelPtr current = ReadCurrent(Path("rack.TQF"));
    for (const SlotCase& s : kSlots) {
        const int channel = kFirstTqCoralChannel + s.slot;
        ASSERT_EQ(TqCoralPluginName(*scene, s.slot), s.name);
        ASSERT_EQ(TqCoralPluginName(*current, s.slot), s.name);
        ASSERT_NE(TqCoralPluginName(*fresh, s.slot), s.name);
        ASSERT_EQ(Get(*scene, "kCoralEffect", channel, Sub(s)), s.sceneValue) << s.name;
        ASSERT_EQ(Get(*current, "kCoralEffect", channel, Sub(s)), s.currentValue) << s.name;
        ASSERT_NE(Get(*fresh, "kCoralEffect", channel, Sub(s)), s.sceneValue) << s.name;
        ASSERT_NE(Get(*fresh, "kCoralEffect", channel, Sub(s)), s.currentValue) << s.name;
        ASSERT_NE(Get(*current, "kCoralEffect", channel, kBypassL), Get(*scene, "kCoralEffect", channel, kBypassL));
        ASSERT_GE(Get(*scene, "kCoralEffect", channel, Left(1)), 300) << s.name << " holds no plug-in defaults";
    }

    const DriverResult there = Convert(Path("rack.TQF"), {Path("rack.KX40ALL")});
    ASSERT_EQ(there.exitCode, 0) << there.output;
    ASSERT_NE(there.output.find("\ndone\n"), std::string::npos) << there.output;
    // The one move is named, once, and nothing else moves.
    const std::string moved = "\"TBK6 St\" of Coral rack 8 comes back from the KX40 in Coral rack 7";
    EXPECT_NE(there.output.find(moved), std::string::npos) << there.output;
    const std::string anyMove = "comes back from the KX40 in";
    EXPECT_EQ(there.output.find(anyMove), there.output.rfind(anyMove)) << there.output;
    const DriverResult back = Convert(Path("rack.KX40ALL"), {Path("back.TQF")});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    ASSERT_NE(back.output.find("\ndone\n"), std::string::npos) << back.output;

    ExpectTheRack(*ReadBack(TQ::create(), Path("back.TQF"), kScene), *scene, "scene");
    ExpectTheRack(*ReadCurrent(Path("back.TQF")), *current, "current memory");
    EXPECT_EQ(Get(*ReadBack(TQ::create(), Path("back.TQF"), kScene), "kInputFader", 0), 700);
}

}  // namespace
