// A TQ show with Coral rack plug-ins: the model mounts each through its
// plug-in host as the name is written, the file written from it keeps every
// slot's plug-in, bypass and values, and the show converts on to KX3B and
// JN8S, which have no Coral rack: the run names each plug-in left behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/EndToEnd.h"
#include "JN8S.h"
#include "KX3B.h"
#include "ModelFiles.h"
#include "TQ.h"

namespace {

using namespace testing_support;

constexpr int kScene = 1;

struct SlotCase {
    int slot;
    const char* name;
    int bypassL, bypassR;
    int side, number, value;  // one value the show sets
    int defaultSide, defaultNumber, defaultValue;  // one the plug-in's own default fills
};

// Our plug-ins' defaults run from 500 on (400 for the two-slot Q58, 300 for
// Sextant2610 Dual); a dual-mono plug-in's side R holds the second half of
// its values.
const SlotCase kSlots[] = {
    {2, "Q58 Dual", 1, 0, 1, 5, -12, 1, 31, 463},
    {4, "Sextant2625 St", 0, 0, 0, 20, 900, 0, 31, 531},
    {0, "Sextant2610 Dual", 0, 1, 0, 2, 77, 1, 0, 319},
    {7, "TBK6 St", 1, 0, 0, 0, 12345, 0, 31, 531},
};

TEST(TQRackEndToEnd, PluginsMountedThroughTheHostReachTheFileAndConvertOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("rack.TQF");
    {
        ModelPtr m(TQ::create());
        Set(*m, "kInputFader", 0, 0, 700);
        for (const SlotCase& s : kSlots) {
            SetTqCoralPluginName(*m, s.slot, s.name);
            Set(*m, "kCoralEffect", kFirstTqCoralChannel + s.slot, kBypassL, s.bypassL);
            Set(*m, "kCoralEffect", kFirstTqCoralChannel + s.slot, 5, s.bypassR);
            Set(*m, "kCoralEffect", kFirstTqCoralChannel + s.slot, s.side ? Right(s.number) : Left(s.number), s.value);
        }
        m->StoreCurrentSceneMemory(kScene);
        m->SetTitle("Rack scene", kScene);
        WriteFile(source, model_files::Encode(*m));
    }

    ModelPtr fresh(TQ::create());
    ModelPtr tq = ReadBack(TQ::create(), source, kScene);
    for (const SlotCase& s : kSlots) {
        const int channel = kFirstTqCoralChannel + s.slot;
        EXPECT_EQ(TqCoralPluginName(*tq, s.slot), s.name);
        EXPECT_NE(TqCoralPluginName(*fresh, s.slot), s.name);
        EXPECT_EQ(Get(*tq, "kCoralEffect", channel, kBypassL), s.bypassL) << s.name;
        EXPECT_EQ(Get(*tq, "kCoralEffect", channel, 5), s.bypassR) << s.name;
        const int set = s.side ? Right(s.number) : Left(s.number);
        EXPECT_EQ(Get(*tq, "kCoralEffect", channel, set), s.value) << s.name;
        EXPECT_NE(Get(*fresh, "kCoralEffect", channel, set), s.value) << s.name;
        const int filled = s.defaultSide ? Right(s.defaultNumber) : Left(s.defaultNumber);
        EXPECT_EQ(Get(*tq, "kCoralEffect", channel, filled), s.defaultValue) << s.name;
        EXPECT_NE(Get(*fresh, "kCoralEffect", channel, filled), s.defaultValue) << s.name;
    }
    // The slot the two-slot plug-in also covers stays empty.
    EXPECT_EQ(TqCoralPluginName(*tq, 3), "");
    EXPECT_EQ(tq->GetTitle(kScene), "Rack scene");

    // The rest of the show converts on as before; the rack, in the scene and
    // in the current memory, is named as left behind.
    const std::string named = "the Coral rack plug-ins \"Sextant2610 Dual\" of Coral rack 1, \"Q58 Dual\" of "
                              "Coral rack 3, \"Sextant2625 St\" of Coral rack 5, \"TBK6 St\" of Coral rack 8 "
                              "(name, bypass and values) have no place in ";
    struct Target {
        const char* file;
        IMixer* (*create)();
        const char* model;
    };
    for (const Target& t : {Target{"out.KX3", &KX3B::create, "KX3B"}, Target{"out.JN8", &JN8S::create, "JN8S"}}) {
        const QString target = dir.filePath(t.file);
        const DriverResult r = Convert(source, {target});
        ExpectDone(r);
        for (const char* memory : {"Scene 1 \"Rack scene\"", "Current memory"})
            EXPECT_NE(r.output.find(std::string("left-out ") + memory + ": " + named + t.model), std::string::npos)
                << memory << "\n" << r.output;
        ModelPtr other = ReadBack(t.create(), target, kScene);
        EXPECT_EQ(Get(*other, "kInputFader", 0), 700) << t.model;
        EXPECT_EQ(other->GetTitle(kScene).rfind("Rack scene", 0), 0u) << other->GetTitle(kScene);
    }
}

} // namespace
