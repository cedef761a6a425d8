// Every TQ value the converter into KX40 writes goes out and comes back.
// One TQ show of two scenes carries a value on every position of every TQ
// name the engine asks a TQ source for when converting to KX40 (values the
// TQ's own rules take, away from the defaults of both consoles, varied from
// channel to channel and scene to scene, the processors, filters, racks,
// plug-ins and pairs they depend on set to match). The show goes through
// convert_driver into a ".KX40ALL" file and from that file back into a TQ
// file, read with the TQ model: every value the show holds comes back, or
// the runs name why it cannot; a name the converter does not take is
// refused with its reason.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Converter.h"
#include "ConverterFactories.h"
#include "FactoryParts.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "TqKx40Tables.h"
#include "mixport/IParameterConverter.h"
#include "support/EndToEnd.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using Value = std::optional<int>;

constexpr int kScenes = 2;

// Picks one of the values by channel and scene, so that neighbours differ.
int Pick(std::initializer_list<int> values, int scene, int ch, int salt = 0) {
    return values.begin()[std::size_t(ch + 3 * scene + salt) % values.size()];
}

// What the show's channels, racks and plug-ins are, scene by scene: the
// values of other names depend on them.
int InputDynamics1Type(int s, int ch) { return Pick({0, 1, 2, 3}, s, ch); }  // gate, ducking, comp, expander
int InputDynamics2Type(int s, int ch) { return Pick({2, 6}, s, ch); }        // comp, de-esser
int OutputDynamicsType(int s, int ch) { return Pick({2, 3}, s, ch); }        // comp, expander
int EqBandType(int s, int ch) { return Pick({0, 1, 2}, s, ch, 1); }          // 2: the band holds the filter
bool Paired(int s, int ch) { return (ch / 2 + s) % 2 == 0; }
bool KeyInFilterOn(int s, int ch) { return Pick({0, 1}, s, ch / 3) == 1; }
// GEQ racks: 1 31-band, 2 Vario15, 4 eight-band PEQ, 5 an automixer (rack 0).
// Every rack pair is two 31-band racks in one of the scenes, so that every
// pair link is set.
const int kGeqTypes[kScenes][16] = {{1, 1, 1, 1, 2, 4, 1, 1, 4, 2, 1, 1, 2, 2, 1, 1},
                                    {5, 1, 2, 4, 1, 1, 2, 2, 1, 1, 4, 4, 1, 1, 2, 4}};
int GeqType(int s, int rack) { return kGeqTypes[s - 1][rack]; }
// Effect racks: between them every TQ effect name with a KX40 place.
const int kEffectTypes[kScenes][8] = {{10, 0, 25, 58, 12, 15, 17, 9}, {22, 8, 14, 23, 42, 5, 3, 59}};
int EffectType(int s, int rack) { return kEffectTypes[s - 1][rack]; }
// Coral racks 12 to 19: a Q58 spans two racks, from an even one.
const char* const kCoral[kScenes][8] = {
    {"Q58 Dual", "", "Lum-3C St", "PV-7C Dual", "DynamicEQ St", "Sextant2620 Dual", "GlueComp582 St", "TBK6 Dual"},
    {"Sextant2625 St", "Lum-3C Dual", "Q58 St", "", "PV-7C St", "DynamicEQ Dual", "Sextant2610 St", "TBK6 St"}};
bool CoralUsed(int s, int rack) { return kCoral[s - 1][rack - kFirstTqCoralChannel][0] != 0; }

// Whether an effect name carries a value of the rack's effect type.
bool Routed(const std::string& label, int s, int rack) {
    for (const tq::conv::Kx40EffectRoute& r : tq::conv::KX40EffectRoutes())
        if (label == r.tq && r.type == EffectType(s, rack))
            return true;
    return false;
}

int Level(int s, int ch) { return 100 + (7 * ch + 131 * s) % 900; }
int Pan(int s, int ch) {
    const int pan = (5 * ch + 23 * s) % 120 - 60;
    return pan != 0 ? pan : 17;
}
Value If(bool held, Value v) { return held ? v : std::nullopt; }

// The value of a name at a position, or none where the name means nothing
// there (the show leaves the TQ's own). Rows marked first are set before all
// others: what the others depend on. The first row whose pattern matches a
// name decides.
struct Fill {
    const char* pattern;
    Value (*value)(const std::smatch& m, int s, int ch);
    bool first = false;
};

const Fill kFills[] = {
    {"^kSceneMixerMode/", [](const std::smatch&, int, int) -> Value { return 1; }, true},  // surround
    {"^k(Mix|Matrix)Pair/kPair$", [](const std::smatch&, int s, int ch) -> Value { return Paired(s, ch); }, true},
    {"^kInputDynamics1/kDynaType$", [](const std::smatch&, int s, int ch) -> Value { return InputDynamics1Type(s, ch); },
     true},
    {"^kInputDynamics2/kDynaType$", [](const std::smatch&, int s, int ch) -> Value { return InputDynamics2Type(s, ch); },
     true},
    {"^k(Mix|Matrix|Stereo)Dynamics/kDynaType$",
     [](const std::smatch&, int s, int ch) -> Value { return OutputDynamicsType(s, ch); }, true},
    {"^kRackMount/kRackMountType/0$", [](const std::smatch&, int s, int rack) -> Value { return GeqType(s, rack); },
     true},
    {"^kEffect/kEffectType(/[01])?$", [](const std::smatch&, int s, int rack) -> Value { return EffectType(s, rack); },
     true},
    {"^kInputEQ/kEQ1Type$", [](const std::smatch&, int s, int ch) -> Value { return Pick({0, 1}, s, ch, 1); }, true},
    {"EQ[14]Type$", [](const std::smatch&, int s, int ch) -> Value { return EqBandType(s, ch); }, true},
    {"^kInputDynamics1/kDynaFilterOn$", [](const std::smatch&, int s, int ch) -> Value { return KeyInFilterOn(s, ch); },
     true},

    // Links, before what they link: the TQ then keeps the linked values alike.
    // A rack pair links only two 31-band racks, its link held on the pair's
    // first rack; the sides of a Vario15 rack link; a PEQ pair links two
    // eight-band PEQ racks.
    {"^kGEQ/kGEQLink/(\\d+)$", [](const std::smatch& m, int s, int rack) -> Value {
         const int k = std::stoi(m[1]);
         return If(k % 2 == 1 && GeqType(s, rack) == 1 && GeqType(s, rack + 1) == 1, k + (s == 2));
     }, true},
    {"^kGEQ/kGEQLRLink$",
     [](const std::smatch&, int s, int rack) -> Value { return If(GeqType(s, rack) == 2, Pick({0, 1}, s, rack)); }, true},
    // A stereo input's mono select resets its pans: it comes before them.
    {"kLRMonoSelect", [](const std::smatch&, int s, int ch) -> Value { return Pick({1, 2, 3}, s, ch); }, true},
    // An input's pans towards a pan-linked mix or matrix pair follow its own.
    {"kVariPanLink$", [](const std::smatch&, int s, int ch) -> Value { return If(Paired(s, ch), Pick({0, 1}, s, ch / 4)); },
     true},
    {"^kScenePEQ/kPEQABLink$", [](const std::smatch&, int s, int rack) -> Value {
         return If(GeqType(s, rack) == 4 && GeqType(s, rack ^ 1) == 4, Pick({0, 1}, s, rack / 2));
     }, true},

    // Names whose values the TQ holds only at their defaults (below), and
    // refused names that share their TQ value with a name set here.
    {"^kInputPan/kPanMode$|^kStereoBalance/|/Q58$|^kInputDynamics2/kDynaFilter",
     [](const std::smatch&, int, int) -> Value { return std::nullopt; }},

    // Channels.
    {"EQ1HPFOn$|EQ4LPFOn$", [](const std::smatch&, int s, int ch) -> Value { return EqBandType(s, ch) == 2; }},
    {"kBalance$", [](const std::smatch&, int s, int ch) -> Value { return If(Paired(s, ch), Pan(s, ch)); }},
    {"kPanMode/72-87$", [](const std::smatch&, int s, int ch) -> Value { return Pick({0, 3}, s, ch / 2); }},  // PAN, BALANCE
    {"Fader/kFader$|Level$|kLFELevel$|Level(L|R|C|LFE|Ls|Rs)ToLR$", [](const std::smatch&, int s, int ch) -> Value { return Level(s, ch); }},
    {"Pan(/72-87)?$|Pan\\d{4}$|kLRPan$|kFRPan$", [](const std::smatch&, int s, int ch) -> Value { return Pan(s, ch); }},
    {"EQ\\dF$|kEQHPFFreq$", [](const std::smatch&, int s, int ch) -> Value { return 10 + (3 * ch + 17 * s) % 110; }},
    {"EQ\\dG$", [](const std::smatch&, int s, int ch) -> Value { return 5 * ((3 * ch + 7 * s) % 60 - 30); }},
    {"EQ\\dQ$", [](const std::smatch&, int s, int ch) -> Value { return (3 * ch + 7 * s) % 56 - 15; }},
    {"kShelvingQ\\d$", [](const std::smatch&, int s, int ch) -> Value { return (3 * ch + 7 * s) % 44 + 1; }},
    {"EQ/kType$", [](const std::smatch&, int s, int ch) -> Value { return Pick({0, 1, 2, 3}, s, ch); }},
    {"kEQHPFSlope$", [](const std::smatch&, int s, int ch) -> Value { return Pick({0, 1}, s, ch); }},
    {"kInsertLocation$", [](const std::smatch&, int s, int ch) -> Value { return Pick({1, 2}, s, ch); }},
    {"kDirectOutLocation/1$", [](const std::smatch&, int s, int ch) -> Value { return Pick({1, 2, 3}, s, ch); }},
    {"^kInputDigitalGain/kDigiGain$", [](const std::smatch&, int s, int ch) -> Value { return (7 * ch + 13 * s) % 180 - 90; }},
    {"^kInputDelay/kDelayTime$", [](const std::smatch&, int s, int ch) -> Value { return 2 * (7 * ch + 13 * s); }},
    {"Attenuator$|kAtt$", [](const std::smatch&, int s, int ch) -> Value { return -10 * ((ch + s) % 90 + 1); }},
    {"kIconID", [](const std::smatch&, int s, int ch) -> Value { return (7 * ch + s) % 40; }},
    {"kIconBgColor", [](const std::smatch&, int s, int ch) -> Value { return (ch + s) % 9; }},
    {"kBusType$", [](const std::smatch&, int s, int ch) -> Value { return Pick({1, 2}, s, ch); }},  // VARI, FIXED
    {"kLCRControl$", [](const std::smatch&, int s, int ch) -> Value { return (3 * ch + 7 * s) % 100 + 1; }},
    {"kDivergence", [](const std::smatch&, int s, int ch) -> Value { return (3 * ch + 7 * s) % 100; }},
    {"kLinkDelay$", [](const std::smatch&, int s, int) -> Value { return 100 * s; }},
    {"kSurroundBusAssign$", [](const std::smatch&, int s, int) -> Value {  // mixes of the six buses, 3 bits each
         return s == 1 ? (1 | 0 << 3 | 3 << 6 | 2 << 9 | 5 << 12 | 4 << 15) : (5 | 4 << 3 | 3 << 6 | 2 << 9 | 1 << 12);
     }},
    {"kSurroundOn", [](const std::smatch&, int s, int ch) -> Value { return Pick({0, 1}, s, ch); }},
    {"TollandAutomixerCh/k(Group|ChMode|ChModePreset)$",
     [](const std::smatch&, int s, int ch) -> Value { return Pick({0, 1, 2}, s, ch); }},
    {"TollandAutomixerCh/kWeight$", [](const std::smatch&, int s, int ch) -> Value { return (7 * ch + 3 * s) % 20; }},

    // Dynamics, by processor.
    {"^kInputDynamics1/kDynaAttack$", [](const std::smatch&, int s, int ch) -> Value { return 1 + (ch + s) % 100; }},
    {"^kInputDynamics1/kDynaDecay$", [](const std::smatch&, int s, int ch) -> Value { return Pick({5, 20, 50, 100, 150}, s, ch); }},
    {"^kInputDynamics1/kDynaHold$",
     [](const std::smatch&, int s, int ch) -> Value { return If(InputDynamics1Type(s, ch) <= 1, Pick({5, 40, 100, 200}, s, ch)); }},
    {"^kInputDynamics1/kDynaRange$",
     [](const std::smatch&, int s, int ch) -> Value { return If(InputDynamics1Type(s, ch) <= 1, Pick({10, 30, 50, 70}, s, ch)); }},
    {"^kInputDynamics1/kDyna(Gain|Knee|Ratio)$",
     [](const std::smatch&, int s, int ch) -> Value { return If(InputDynamics1Type(s, ch) >= 2, Pick({1, 3, 5}, s, ch)); }},
    {"kDynaThreshold$", [](const std::smatch&, int s, int ch) -> Value { return -10 * ((ch + 7 * s) % 50 + 1); }},
    // A switched-off key-in filter's type is heard nowhere: the KX40 keeps
    // such a filter as NONE, without a word.
    {"^kInputDynamics1/kDynaFilterType$",
     [](const std::smatch&, int s, int ch) -> Value { return If(KeyInFilterOn(s, ch), Pick({0, 1, 2}, s, ch)); }},
    {"^kInputDynamics1/kDynaFilterFreq$", [](const std::smatch&, int s, int ch) -> Value { return 10 + (3 * ch + s) % 100; }},
    {"^kInputDynamics1/kDynaFilterQ$", [](const std::smatch&, int s, int ch) -> Value { return (3 * ch + s) % 50 - 10; }},
    {"kDynaKeyIn$", [](const std::smatch&, int s, int ch) -> Value { return Pick({0, 1}, s, ch); }},
    // The TQ keeps a de-esser's frequency, Q and type in the second
    // dynamics' release, gain and ratio.
    {"^kInputDynamics2/kDynaAttack$",
     [](const std::smatch&, int s, int ch) -> Value { return If(InputDynamics2Type(s, ch) == 2, 1 + (ch + s) % 100); }},
    {"^kInputDynamics2/kDynaRelease$", [](const std::smatch&, int s, int ch) -> Value {
         return InputDynamics2Type(s, ch) == 2 ? Pick({5, 20, 50, 100, 150}, s, ch) : 10 + (ch + s) % 100;
     }},
    {"^kInputDynamics2/kDynaGain$", [](const std::smatch&, int s, int ch) -> Value {
         return InputDynamics2Type(s, ch) == 2 ? Pick({10, 30, 50}, s, ch) : (ch + s) % 40 + 1;
     }},
    {"^kInputDynamics2/kDynaRatio$", [](const std::smatch&, int s, int ch) -> Value {
         return InputDynamics2Type(s, ch) == 2 ? Pick({1, 3, 5}, s, ch) : Pick({0, 1}, s, ch);
     }},
    {"^kInputDynamics2/kDynaKnee$",
     [](const std::smatch&, int s, int ch) -> Value { return If(InputDynamics2Type(s, ch) == 2, Pick({1, 3, 5}, s, ch)); }},
    {"Dynamics/kDynaAttack$", [](const std::smatch&, int s, int ch) -> Value { return 1 + (ch + s) % 100; }},
    {"Dynamics/kDynaRelease$", [](const std::smatch&, int s, int ch) -> Value { return Pick({5, 20, 50, 100, 150}, s, ch); }},
    {"Dynamics/kDyna(Gain|Knee|Ratio)$", [](const std::smatch&, int s, int ch) -> Value { return Pick({1, 3, 5}, s, ch); }},

    // GEQ racks, by type.
    {"^kGEQ/kGEQGain([LR])(\\d+)$", [](const std::smatch& m, int s, int rack) -> Value {
         const int type = GeqType(s, rack);
         const int band = std::stoi(m[2]);
         const int first = Pick({1, 9, 17}, s, rack);
         if (type == 2 && (band < first || band > first + 14))
             return 0;  // a Vario15 side holds fifteen bands, a window of them here
         return If(type == 2 || (type == 1 && m[1] == "L"), 5 * ((7 * band + 3 * rack + s) % 60 - 30));
     }},
    {"^kGEQ/kGEQOnR$",
     [](const std::smatch&, int s, int rack) -> Value { return If(GeqType(s, rack) == 2, Pick({0, 1}, s, rack)); }},
    {"^kScenePEQ/kPEQGain", [](const std::smatch&, int s, int rack) -> Value {
         return If(GeqType(s, rack) == 4, 5 * ((3 * rack + s) % 30 - 15));
     }},
    {"^kScenePEQ/kPEQFreq", [](const std::smatch&, int s, int rack) -> Value {
         return If(GeqType(s, rack) == 4, 10 + (7 * rack + s) % 110);
     }},
    {"^kScenePEQ/kPEQ(Q|NotchQ)", [](const std::smatch&, int s, int rack) -> Value {
         return If(GeqType(s, rack) == 4, (3 * rack + s) % 50 - 10);
     }},
    {"^kScenePEQ/kPEQNotchFreq", [](const std::smatch&, int s, int rack) -> Value {
         return If(GeqType(s, rack) == 4, 16 + 2 * ((7 * rack + s) % 200));
     }},
    {"^kScenePEQV4/kType/",
     [](const std::smatch&, int s, int rack) -> Value { return If(GeqType(s, rack) == 4, Pick({0, 1, 2, 3}, s, rack)); }},
    {"^kScenePEQ/", [](const std::smatch&, int s, int rack) -> Value { return If(GeqType(s, rack) == 4, Pick({0, 1}, s, rack)); }},

    // Effect racks: the parameters of the rack's effect type.
    {"^kEffect/kEffect(BPM|Mix)/", [](const std::smatch& m, int s, int rack) -> Value {
         return If(Routed(m.str(0) + m.suffix().str(), s, rack), (m[1] == "BPM" ? 60 : 20) + 10 * rack + s);
     }},
    {"^kEffect/kEffectParam(\\d+)/", [](const std::smatch& m, int s, int rack) -> Value {
         if (!Routed(m.str(0) + m.suffix().str(), s, rack))
             return std::nullopt;
         const int type = EffectType(s, rack);
         if ((type == 5 || type == 6) && m[1] == "1")
             return Pick({0, 1}, s, rack);  // a gate reverb's variant
         return 100 + 3 * std::stoi(m[1]) + rack + s;
     }},

    // Coral racks: their plug-ins' values (the plug-ins are named apart).
    {"^kCoralEffect/kCoralEffName1", [](const std::smatch&, int, int) -> Value { return std::nullopt; }},
    {"^kCoralEffect/kCoralEffBypass",
     [](const std::smatch&, int s, int rack) -> Value { return If(CoralUsed(s, rack), Pick({0, 1}, s, rack)); }},
    {"^kCoralEffect/kCoralEffParam([LR])(\\d+)$", [](const std::smatch& m, int s, int rack) -> Value {
         return If(CoralUsed(s, rack), 10 + 3 * std::stoi(m[2]) + (m[1] == "R" ? 200 : 0) + rack + s);
     }},

    // Every other name is a switch.
    {"", [](const std::smatch&, int s, int ch) -> Value { return Pick({0, 1}, s, ch); }},
};

struct Reason {
    const char* pattern;
    const char* text;
};

// Names the converter takes whose values the TQ's own rules hold only at
// their default, so that no value of a show goes out through them.
const Reason kNotHeld[] = {
    {"^kInputPan/kPanMode$", "the TQ takes only PAN (0) on a mono input"},
    {"^kStereoBalance/kBalance$",
     "the TQ takes a stereo balance only on paired stereo buses, and no name the engine converts pairs them"},
    {"^kEffect/kEffectParam(1[7-9]|2[0-7])/0$",
     "only effect types 52-57 carry it, which the TQ takes only where its engine offers their plug-ins"},
};

// Values the KX40 cannot keep as the TQ does: the run there names them.
const Reason kNamed[] = {
    {"^kMuteSafeInput/kMuteSafeOn$", "KX40 has no mute safe of its own for a stereo input's second channel"},
    {"^kSceneInputEQ/kBypass4$", "KX40 has no bypass of an input EQ band that holds the LPF"},
    {"^kSceneMixEQ/kBypass[14]$", "KX40 has no bypass of a mix EQ band that holds the HPF or LPF"},
    {"^kSceneMatrixEQ/kBypass[14]$", "KX40 has no bypass of a matrix EQ band that holds the HPF or LPF"},
    {"^kSceneStereoEQ/kBypass[14]$", "KX40 has no bypass of a stereo EQ band that holds the HPF or LPF"},
};

// A table's rows with their patterns compiled.
using Compiled = std::vector<std::pair<std::regex, const char*>>;

template <std::size_t N>
Compiled Compile(const Reason (&rows)[N]) {
    Compiled compiled;
    for (const Reason& row : rows)
        compiled.emplace_back(std::regex(row.pattern), row.text);
    return compiled;
}

// The text of the first row whose pattern matches the label.
const char* Matching(const Compiled& rows, const std::string& label) {
    for (const auto& [pattern, text] : rows)
        if (std::regex_search(label, pattern))
            return text;
    return nullptr;
}

struct Position {
    int first = 0, last = 0;
};

Position PositionsOf(IMixer& m, const std::string& label) {
    std::unique_ptr<IParameter> p(m.CreateParameter(label));
    return {p->GetStart(), p->GetEnd()};
}

// label -> (scene, channel) -> the value the show was given.
using Given = std::map<std::string, std::map<std::pair<int, int>, int>>;

const DateTime kStamp{23, 6, 14, 9, 41, 7};
// The TQ keeps months from 0 in a byte: 255 is a month 0, which no KX40 scene
// stores.
const DateTime kNoMonth{23, 255, 14, 9, 41, 7};

std::vector<uint8_t> TQShow(const std::vector<std::string>& labels, Given& given) {
    // Each name's fill, found once.
    struct Planned {
        const std::string* label;
        const Fill* fill;
        std::smatch match;
    };
    std::vector<Planned> plan;
    // The first fill that matches is found by its pattern without groups;
    // only that one is matched again for the groups its value reads.
    std::vector<std::regex> patterns, finders;
    for (const Fill& fill : kFills) {
        patterns.emplace_back(fill.pattern);
        finders.emplace_back(fill.pattern, std::regex::ECMAScript | std::regex::nosubs);
    }
    for (const std::string& label : labels)
        for (std::size_t f = 0; f < patterns.size(); ++f)
            if (std::regex_search(label, finders[f])) {
                Planned p{&label, &kFills[f], {}};
                EXPECT_TRUE(std::regex_search(label, p.match, patterns[f])) << label;
                plan.push_back(std::move(p));
                break;
            }
    ModelPtr m(TQ::create());
    for (int scene = 1; scene <= kScenes; ++scene) {
        m->ResetMixerMemory(nullptr);
        for (int rack = 0; rack < 8; ++rack)
            SetTqCoralPluginName(*m, rack, kCoral[scene - 1][rack]);
        for (const bool first : {true, false})
            for (const Planned& p : plan) {
                if (p.fill->first != first)
                    continue;
                const Position at = PositionsOf(*m, *p.label);
                for (int ch = at.first; ch <= at.last; ++ch)
                    if (const Value v = p.fill->value(p.match, scene, ch)) {
                        Set(*m, p.label->c_str(), ch, *v);
                        given[*p.label][{scene, ch}] = *v;
                    }
            }
        m->StoreCurrentSceneMemory(scene);
        m->SetTitle("Table " + std::to_string(scene), scene);
    }
    m->SetDateTime(kStamp, 1);
    m->SetDateTime(kNoMonth, 2);
    m->ResetMixerMemory(nullptr);
    return tq::testing::EncodeShow(*m);
}

// The KX40's own values, as TQ values: its initial load data (beside the
// conversion tools) converted to TQ.
ModelPtr KX40DefaultsAsTQ(const QString& folder) {
    const fs::path tools = fs::read_symlink("/proc/self/exe").parent_path();
    const QString initial = QString::fromStdString((tools / "KX40/Descriptor/initialLoadData.KX40ALL").string());
    const QString copy = QDir(folder).filePath("initial.KX40ALL");
    const QString made = QDir(folder).filePath("initial.TQF");
    EXPECT_TRUE(QFile::copy(initial, copy)) << initial.toStdString();
    const DriverResult run = RunDriver({"--source", copy, "--target", made});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ModelPtr m(TQ::create());
    model_files::Read(*m, ReadFile(made));
    return m;
}

using KX40RoundTripEndToEndTest = KX40RunTest;

TEST_F(KX40RoundTripEndToEndTest, EveryTqValueWithAKX40PlaceComesBackOrIsNamed) {
    const auto factory = tq::MakeConverterFactory("KX40");
    ASSERT_NE(factory, nullptr);
    std::vector<std::string> labels;  // every name the show sets, converted or not
    std::vector<std::string> converted;
    for (const char* label : Converter::KX40TargetConversionLabels) {
        labels.push_back(label);
        if (factory->CanConvertParameter(label, nullptr)) {
            converted.push_back(label);
            continue;
        }
        // A name the converter does not take is refused with its reason.
        const tq::conv::RefusedLabel* refusal = tq::conv::FindRefusal(tq::conv::KX40Refused(), label, false);
        ASSERT_NE(refusal, nullptr) << label;
        EXPECT_GT(std::string(refusal->reason).size(), 10u) << label;
    }

    Given given;
    WriteFile(Path("show.TQF"), TQShow(labels, given));
    const DriverResult there =
        RunDriver({"--source", Path("show.TQF"), "--target", Path("show.KX40ALL"), "--from", "1", "--to", "2"});
    ExpectDone(there, 0);
    const DriverResult back = RunDriver({"--source", Path("show.KX40ALL"), "--target", Path("back.TQF")});
    ExpectDone(back, 0);
    const ModelPtr fresh(TQ::create());
    const ModelPtr kx40 = KX40DefaultsAsTQ(dir.path());

    std::vector<ModelPtr> sent, came;
    for (int scene = 1; scene <= kScenes; ++scene) {
        sent.push_back(ReadBack(TQ::create(), Path("show.TQF"), scene));
        came.push_back(ReadBack(TQ::create(), Path("back.TQF"), scene));
    }
    const Compiled notHeldRows = Compile(kNotHeld), namedRows = Compile(kNamed);
    for (const std::string& label : converted) {
        SCOPED_TRACE(label);
        const char* notHeld = Matching(notHeldRows, label);
        const char* named = Matching(namedRows, label);
        if (named)
            EXPECT_NE(there.output.find("\nleft-out " + std::string(named) + ": "), std::string::npos)
                << there.output;
        // Somewhere away from the TQ's default and somewhere away from the
        // KX40's: a value that fell back to either would show.
        bool awayFromTq = false, awayFromKx40 = false;
        std::set<int> heldValues;
        for (const auto& [at, value] : given[label]) {
            const auto [scene, ch] = at;
            const int held = Get(*sent[scene - 1], label.c_str(), ch);
            heldValues.insert(held);
            awayFromTq = awayFromTq || held != Get(*fresh, label.c_str(), ch);
            awayFromKx40 = awayFromKx40 || held != Get(*kx40, label.c_str(), ch);
            if (!named)
                EXPECT_EQ(Get(*came[scene - 1], label.c_str(), ch), held) << "scene " << scene << " position " << ch;
        }
        if (label.rfind("kCoralEffect/kCoralEffName1", 0) == 0)
            continue;  // the plug-in's name, compared whole below
        EXPECT_TRUE((awayFromTq && awayFromKx40) || notHeld)
            << "the show holds only defaults: " << ::testing::PrintToString(heldValues);
        EXPECT_FALSE(awayFromTq && notHeld) << "a value the table says the TQ does not hold: " << notHeld;
    }

    // What the KX40 keeps instead is said where it is not its own default.
    EXPECT_TRUE(std::regex_search(there.output,
                                  std::regex("\nleft-out KX40 has no mute safe of its own for a stereo input's second "
                                             "channel: inputs (7[4-9]|8[0-8])(, (7[4-9]|8[0-8]))* keep the first "
                                             "channel's\n")))
        << there.output;

    for (int scene = 1; scene <= kScenes; ++scene) {
        for (int rack = 0; rack < 8; ++rack)
            EXPECT_EQ(TqCoralPluginName(*came[scene - 1], rack), kCoral[scene - 1][rack]) << scene << " " << rack;
        EXPECT_EQ(came[scene - 1]->GetTitle(scene).substr(0, 7), "Table " + std::to_string(scene));
    }

    // A time stamp the KX40 stores comes back; one with a month 0 is named
    // for its scene, never wrapped into another date.
    EXPECT_EQ(came[0]->GetDateTime(1), kStamp);
    EXPECT_NE(there.output.find("\nleft-out Scene 2 \"Table 2\": its time stamp could not be copied ("), std::string::npos)
        << there.output;
    EXPECT_EQ(there.output.find("Scene 1 \"Table 1\": its time stamp"), std::string::npos) << there.output;
}

}  // namespace
