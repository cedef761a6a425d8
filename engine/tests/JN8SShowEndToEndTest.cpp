// Whole JN8S and DV5 shows through convert_driver: two scenes with values of
// their own (names among them), setup values, racks holding a two-side
// graphic EQ and effects of real types, and a titled entry in every library
// kind. Every value checked differs from the defaults of both models of the
// pair. The written file is read back with the target model's own decoder,
// scenes recalled one by one and library entries recalled into the target's
// current memory. Fresh memories of both models convert without a refusal,
// into values inside the target's ranges.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "JN8STables.h"
#include "KX3B.h"
#include "KX3BTables.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "TqParamTable.h"
#include "support/EndToEnd.h"
#include "utilities/Utilities.h"

namespace jn8s_show_e2e {

using namespace testing_support;

constexpr int Code(const char (&text)[5]) {
    return int((uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
               (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3])));
}

enum class Target { JN8S, DV5, TQ, KX3B };

IMixer* Make(Target t) {
    switch (t) {
    case Target::JN8S:
        return JN8S::create();
    case Target::DV5:
        return DV5::create();
    case Target::TQ:
        return TQ::create();
    case Target::KX3B:
        return KX3B::create();
    }
    return nullptr;
}

const char* Extension(Target t) {
    switch (t) {
    case Target::JN8S:
        return "JN8";
    case Target::DV5:
        return "D5A";
    case Target::TQ:
        return "TQF";
    case Target::KX3B:
        return "KX3";
    }
    return "";
}

// ---- the show ----

// A value of a scene under the source's name, and where each target keeps it.
struct SceneValue {
    const char* name;  // the JN8S and DV5 name
    int index, sub;
    int values[2];      // scenes 1 and 2
    const char* tqName; // null: the same name
    int tqIndex;        // the index on TQ (-1: the same)
    bool onKX3B;        // carried per scene into KX3B
};
const SceneValue kSceneValues[] = {
    {"kInputFader", 0, 0, {691, 692}, nullptr, -1, true},
    {"kNameInputChannel/kNameShort1", 2, 0, {Code("Kick"), Code("Snar")}, nullptr, -1, false},
    {"kInputEQ", 1, 10, {25, 30}, nullptr, -1, true},
    {"kInputToMix/1", 1, 5, {601, 602}, nullptr, -1, true},
    {"kDCAFader", 1, 0, {501, 502}, nullptr, -1, true},
    {"kMatrixFader", 0, 0, {651, 652}, nullptr, -1, true},
    // The effect of rack 6: its bypass and type, then its title.
    {"kEffect", 1, 6, {1, 1}, "kEffect2", 5, true},
    {"kEffect/kEffectType", 1, 10, {5, 7}, "kEffect/kEffectType2", 5, true},
    {"kEffect/kTitle", 1, 0, {Code("Slap"), Code("Hall")}, "kEffect/kTitle2", 5, true},
    {"kRackMount/kRackMountType", 1, 0, {2, 2}, "kRackMountEffect/kRackMountType", -1, false},
    {"kGEQ/Gain", 1, 20, {10, 20}, "kEffectGEQ/Gain", -1, false},
};
// The racks as a console holds them: graphic equalizers in racks 1 to 4
// (rack 2 two-sided, set by the scene values), effects in racks 5 to 8.
constexpr int kRackTypes[8] = {1, 1, 1, 1, 3, 3, 3, 3};

// Setup values, kept once for the whole show.
struct SetupValue {
    const char* name;
    int index;
};
const SetupValue kSetupValues[] = {{"kMuteSafeInput/kMuteSafeOn", 3}, {"kMuteSafeMix/kMuteSafeOn", 6}};

struct EntryValue {
    const char* name;  // JN8S and DV5 name
    int sub, value;
    const char* kx3bName;  // null: not kept by KX3B
    int kx3bSub;           // -1: the name's first
    int kx3bValue;
};
struct Entry {
    int category, entry, variant;
    const char* title;
    std::vector<EntryValue> values;
    int kx3bCategory;  // 0: KX3B does not take the entry
};
const Entry kEntries[] = {
    {53, 11, 0, "Lead Vox", {{"kInputFader", 0, 611, "kInputFader", -1, 611}, {"kInputEQ", 10, 25, "kInputEQ", 10, 25}}, 53},
    {61, 12, 0, "Monitor Mix", {{"kMixFader", 0, 555, "kMixFader", -1, 555}}, 61},
    {49, 41, 0, "Warm Vocal", {{"kInputEQ", 14, 35, "kInputEQ", 14, 35}}, 49},
    {60, 4, 0, "Wedge EQ", {{"kMixEQ", 18, 45, "kMixEQ", 18, 45}}, 60},
    // A mix compander: KX3B takes it into its compressor library, type 4 as 2.
    {62, 42, 2, "Bus Squeeze",
     {{"kMixDynamics/kDynaType", 1, 4, "kMixComp/kCompType", -1, 2},
      {"kMixDynamics/kDynaRatio", 13, 6, "kMixComp/kCompRatio", -1, 6}},
     51},
    {54, 5, 0, "Room Notch", {{"kGEQ/Gain", 12, 30, nullptr, -1, 0}}, 0},
    {52, 60, 0, "Slap Back",
     {{"kEffect/kEffectType", 10, 12, "kEffect/kEffectType", -1, 12},
      {"kEffect/kEffectParam2/0", 12, 40, "kEffect/kEffectParam2/0", -1, 40}},
     52},
};

std::vector<uint8_t> Show(IMixer* source) {
    ModelPtr m(source);
    for (const SetupValue& s : kSetupValues)
        Set(*m, s.name, s.index, 0, 1);
    for (const Entry& e : kEntries) {
        m->ResetMixerMemory(nullptr);
        for (const EntryValue& v : e.values)
            Set(*m, v.name, 0, v.sub, v.value);
        m->StoreCurrentLibraryMemory(m->GetMixerId(), e.category, e.entry, e.variant);
        m->SetTitle(e.title, e.category, e.entry);
    }
    for (int scene = 1; scene <= 2; ++scene) {
        m->ResetMixerMemory(nullptr);
        for (int rack = 0; rack < 8; ++rack)
            Set(*m, "kRackMount/kRackMountType", rack, 0, kRackTypes[rack]);
        for (const SceneValue& v : kSceneValues)
            Set(*m, v.name, v.index, v.sub, v.values[scene - 1]);
        m->StoreCurrentSceneMemory(scene);
        m->SetTitle(scene == 1 ? "Verse" : "Chorus", scene);
        m->SetComment(scene == 1 ? "Band on stage" : "All in", scene);
        m->SetDateTime({26, 3, 14, 20, 15, uint16_t(10 * scene)}, scene);
    }
    m->SetProtect(true, 2);
    m->SetCurrentSceneMemory(2);
    return model_files::Encode(*m);
}

// ---- reading back ----

class ShowEndToEndTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)); }

    // Converts scenes 1 and 2 of the show the source model writes into the
    // target file; the run refuses `refused` values and no record.
    QString Convert(IMixer* source, Target target, int refused = 0) {
        const std::string sourceName = "show." + std::string(source->GetMixerId() == "JN8S" ? "JN8" : "D5A");
        WriteFile(Path(sourceName), Show(source));
        const QString out = Path(std::string("out.") + Extension(target));
        ExpectDone(RunDriver({"--source", Path(sourceName), "--target", out, "--from", "1", "--to", "2"}), refused);
        return out;
    }
};

void ExpectScenes(Target target, const QString& file) {
    const bool tq = target == Target::TQ, kx3b = target == Target::KX3B;
    for (int scene = 1; scene <= 2; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        ModelPtr m = ReadBack(Make(target), file, scene);
        std::string title = m->GetTitle(scene);
        EXPECT_EQ(title.substr(0, title.find_first_of(std::string(" \0", 2))), scene == 1 ? "Verse" : "Chorus");
        EXPECT_EQ(m->GetComment(scene).substr(0, scene == 1 ? 13 : 6), scene == 1 ? "Band on stage" : "All in");
        EXPECT_EQ(m->GetDateTime(scene), (DateTime{26, 3, 14, 20, 15, uint16_t(10 * scene)}));
        EXPECT_EQ(m->GetProtect(scene), scene == 2);
        for (const SceneValue& v : kSceneValues) {
            if (kx3b && !v.onKX3B)
                continue;
            const char* name = tq && v.tqName ? v.tqName : v.name;
            const int index = tq && v.tqIndex >= 0 ? v.tqIndex : v.index;
            EXPECT_EQ(Get(*m, name, index, v.sub), v.values[scene - 1]) << name << " " << index << "/" << v.sub;
        }
    }
}

void ExpectSetupAndCurrent(Target target, const QString& file) {
    // The file's current memory without a scene recalled: the setup and,
    // for KX3B, the names (kept with its input patch, not with each scene).
    ModelPtr m(Make(target));
    EXPECT_EQ(model_files::Read(*m, ReadFile(file)), 0);
    m->SetCurrentSceneMemory();
    for (const SetupValue& s : kSetupValues)
        EXPECT_EQ(Get(*m, s.name, s.index, 0), 1) << s.name;
    if (target == Target::KX3B)
        EXPECT_EQ(Get(*m, "kNameInputChannel/kNameShort", 2, 0), Code("Snar")) << "the current memory's name";
}

// Every entry under its title; its values, recalled into the target's
// current memory.
void ExpectLibraries(Target target, const QString& file) {
    ModelPtr m = ReadBack(Make(target), file, 1);
    for (const Entry& e : kEntries) {
        const int category = target == Target::KX3B ? e.kx3bCategory : e.category;
        if (category == 0)
            continue;
        SCOPED_TRACE(e.title);
        std::string title = m->GetTitle(category, e.entry);
        EXPECT_EQ(title.substr(0, std::string(e.title).size()), e.title);
        m->ResetMixerMemory(nullptr);
        int result = 0;
        m->SetCurrentLibraryMemory(m->GetMixerId(), category, e.entry, category, &result);
        ASSERT_NE(result, -1);
        for (const EntryValue& v : e.values) {
            if (target == Target::KX3B)
                EXPECT_EQ(v.kx3bSub < 0 ? Get(*m, v.kx3bName, 0) : Get(*m, v.kx3bName, 0, v.kx3bSub), v.kx3bValue)
                    << v.kx3bName;
            else
                EXPECT_EQ(Get(*m, v.name, 0, v.sub), v.value) << v.name;
        }
    }
}

void ExpectShow(Target target, const QString& file) {
    ExpectScenes(target, file);
    ExpectSetupAndCurrent(target, file);
    ExpectLibraries(target, file);
}

TEST_F(ShowEndToEndTest, JN8SToDV5) { ExpectShow(Target::DV5, Convert(JN8S::create(), Target::DV5)); }

TEST_F(ShowEndToEndTest, DV5ToJN8S) { ExpectShow(Target::JN8S, Convert(DV5::create(), Target::JN8S)); }

TEST_F(ShowEndToEndTest, JN8SToTQ) {
    ExpectShow(Target::TQ, Convert(JN8S::create(), Target::TQ));
}

TEST_F(ShowEndToEndTest, DV5ToTQ) {
    ExpectShow(Target::TQ, Convert(DV5::create(), Target::TQ));
}

TEST_F(ShowEndToEndTest, JN8SToKX3B) { ExpectShow(Target::KX3B, Convert(JN8S::create(), Target::KX3B)); }

// ---- fresh memories ----

struct Row {
    std::string name;
    int first, last, subFirst, subLast;
};

std::vector<Row> RowsOf(Target t) {
    std::vector<Row> rows;
    if (t == Target::TQ) {
        for (const tq::TqParamRow& r : tq::TqParameterRows())
            rows.push_back({r.name, r.firstInstance, r.lastInstance, r.firstParameter, r.lastParameter});
    } else if (t == Target::KX3B) {
        for (const kx3b::ParameterRow& r : kx3b::kParameterTable)
            rows.push_back({r.name, r.first, r.last, r.subFirst, r.subLast});
    } else {
        for (std::size_t i = 0; i < jn8s::kParameterTableSize; ++i) {
            const jn8s::JN8SParameterRow& r = jn8s::kParameterTable[i];
            rows.push_back({r.name, r.firstIndex, r.lastIndex, r.firstSubIndex, r.lastSubIndex});
        }
    }
    return rows;
}

// Every value of every parameter the target names lies inside the target's
// limits; on a target of the same geometry every value is the target's own
// default.
void ExpectDefaultsInRange(Target target, const QString& file, bool sameGeometry) {
    ModelPtr fresh(Make(target));
    ModelPtr m = ReadBack(Make(target), file, 1);
    int outside = 0, differing = 0;
    for (const Row& r : RowsOf(target)) {
        std::unique_ptr<IParameter> p;
        try {
            p.reset(m->CreateParameter(r.name));
        } catch (ConverterException* e) {
            delete e;  // a row the model cuts away whole
            continue;
        }
        for (int i = p->GetStart(); i <= p->GetEnd(); ++i)
            for (int s = p->SubIndexStart(); s <= p->SubIndexEnd(); ++s) {
                const int v = m->GetValue(p.get(), i, s), lo = m->GetMinValue(p.get(), i, s),
                          hi = m->GetMaxValue(p.get(), i, s);
                const bool inside = hi < lo ? uint32_t(v) >= uint32_t(lo) && uint32_t(v) <= uint32_t(hi)
                                            : v >= lo && v <= hi;
                if (!inside && ++outside <= 5)
                    ADD_FAILURE() << r.name << " " << i << "/" << s << ": " << v << " outside " << lo << ".." << hi;
                // The record title words follow the copied scene title.
                if (sameGeometry && r.name != "kBackupLibraryTitle" && v != fresh->GetValue(p.get(), i, s) &&
                    ++differing <= 5)
                    ADD_FAILURE() << r.name << " " << i << "/" << s << ": " << v << ", the default is "
                                  << fresh->GetValue(p.get(), i, s);
            }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(differing, 0);
}

class FreshShowTest : public ShowEndToEndTest, public ::testing::WithParamInterface<std::pair<Target, Target>> {};

TEST_P(FreshShowTest, ConvertsWithoutARefusalIntoTheTargetsRanges) {
    const auto [source, target] = GetParam();
    ModelPtr m(Make(source));
    m->StoreCurrentSceneMemory(1);
    const QString in = Path(std::string("fresh.") + Extension(source));
    const QString out = Path(std::string("out.") + Extension(target));
    WriteFile(in, model_files::Encode(*m));
    ExpectDone(testing_support::Convert(in, {out}));
    const bool sameGeometry = (source == Target::JN8S || source == Target::DV5) &&
                              (target == Target::JN8S || target == Target::DV5);
    ExpectDefaultsInRange(target, out, sameGeometry);
    if (target == Target::TQ) {
        // The equalizer band frequencies, designed on TQ's scale, are TQ's own.
        ModelPtr tq = ReadBack(TQ::create(), out, 1);
        for (const char* eq : {"kInputEQ", "kMixEQ", "kMatrixEQ", "kStereoEQ"})
            for (int band : {9, 13, 17, 21})
                EXPECT_EQ(Get(*tq, eq, 0, band), 4) << eq << " " << band;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDirection, FreshShowTest,
                         ::testing::Values(std::pair{Target::JN8S, Target::DV5}, std::pair{Target::JN8S, Target::TQ},
                                           std::pair{Target::JN8S, Target::KX3B}, std::pair{Target::DV5, Target::JN8S},
                                           std::pair{Target::DV5, Target::TQ}),
                         [](const ::testing::TestParamInfo<std::pair<Target, Target>>& info) {
                             auto id = [](Target t) { return std::string(t == Target::DV5 ? "DV5" : Extension(t)); };
                             return id(info.param.first) + "To" + id(info.param.second);
                         });

}  // namespace jn8s_show_e2e
