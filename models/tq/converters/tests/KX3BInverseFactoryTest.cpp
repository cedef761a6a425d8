// The converter from TQ to KX3B against the KX3B to TQ converter's rules,
// with fake models (the KX3B model is not part of this program yet).

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FactoryParts.h"
#include "FakeModel.h"
#include "KX3BParameterConverterFactory.h"
#include "utilities/Utilities.h"

namespace {

std::string Target(IParameterConverterFactory& f, const std::string& tq, IConversionDescription* d) {
    std::string target = f.LookupParameterMapping(tq, false).value_or(tq);
    f.RemapDestParam(tq, target, d);
    return target;
}

// Rows of the KX3B to TQ name table (KX3B name, TQ name), one or more from
// each of its groups; the TQ name comes back to the KX3B one.
TEST(TQToKX3B, NamesOfTheKX3BConverterComeBack) {
    tq::KX3BParameterConverterFactory f;
    FakeDescription d;
    const std::pair<const char*, const char*> rows[] = {
        {"kSceneSurroundMode/kSurroundMode", "kSceneMixerMode/kMixerMode"},
        {"kInputComp/kCompThreshold", "kInputDynamics2/kDynaThreshold"},
        {"kInputGate/kGateAttack_kGateRange", "kInputDynamics1/kDynaAttack_kDynaRange"},
        {"kMatrixComp/kCompType", "kMatrixDynamics/kDynaType"},
        {"kStereoComp/kCompKeyIn", "kStereoDynamics/kDynaKeyIn"},
        {"kDCAName/kNameShort", "kDCAName/kNameShort1"},
        {"kMixType/kMixTypeFix", "kMixBusType/kBusType"},
        {"kInputLCR/kLCROn", "kInputStMonoLCR/kStMonoLCR/1"},
        {"kInputToStereo/kToStereoOn/3", "kInputLCR/kLCROn"},
        {"kMixToMatrixLevel/kMatrix8Level", "kMixToMatrix/kMatrix8Level"},
        {"kHB632/kHB632Phantom5/Stin", "kInputHA/kHAPhantom5/Stin"},
        {"kHB632/kHB632Gain2", "kStageBoxPort/kStageBoxGain2"},
        {"kInputPan/Fxrtn", "kInputPan/Stin5-8"},
        {"kPEQ/kEQ8Q", "kPEQ/kPEQQ8"},
        {"kPEQ/kEQ8LPFOn", "kPEQ/kPEQLPFOn"},
    };
    for (const auto& [kx3b, tq] : rows) {
        SCOPED_TRACE(tq);
        EXPECT_TRUE(f.CanConvertParameter(tq, &d));
        EXPECT_EQ(Target(f, tq, &d), kx3b);
    }
    // The table's KX3B names are not written from their TQ namesakes.
    EXPECT_FALSE(f.CanConvertParameter("kInputComp/kCompThreshold", &d));
    EXPECT_FALSE(f.CanConvertParameter("kEffect/kEffectParam4/3", &d));
    EXPECT_EQ(Target(f, "kEffect/kEffectParam9/0", &d), "kEffect/kEffectParam9/0");
    EXPECT_EQ(Target(f, "kInputFader", &d), "kInputFader");
}

// Every row of the KX3B to TQ name table: its TQ name comes back to the
// KX3B name, is refused with a reason, or is an effect parameter that goes
// back by effect type (EffectParametersGoBackByType).
TEST(TQToKX3B, EveryRowOfTheKX3BTableComesBackOrIsRefused) {
    tq::KX3BParameterConverterFactory f;
    FakeDescription d;
    for (const tq::conv::InverseName& row : tq::conv::KX3BForward()) {
        SCOPED_TRACE(std::string(row.other) + " -> " + row.tq);
        const std::string tq = row.tq;
        if (tq.rfind("kEffect/kEffectParam", 0) == 0) {
            EXPECT_EQ(Target(f, tq, &d), tq);
            EXPECT_FALSE(f.CanConvertParameter(row.other, &d));
            continue;
        }
        if (f.CanConvertParameter(tq, &d))
            EXPECT_EQ(Target(f, tq, &d), row.other);
        else
            EXPECT_NE(tq::conv::FindRefusal(tq::conv::KX3BRefused(), tq, false), nullptr);
    }
}

TEST(TQToKX3B, RefusedLabelsAreWhatTheFactoryRefuses) {
    tq::KX3BParameterConverterFactory f;
    FakeDescription d;
    for (const tq::conv::RefusedLabel& row : tq::conv::KX3BRefused()) {
        SCOPED_TRACE(std::string(row.label) + ": " + row.reason);
        EXPECT_EQ(row.when, tq::conv::RefuseWhen::Always);
        EXPECT_FALSE(f.CanConvertParameter(row.label, &d));
        EXPECT_TRUE(f.CanConvertParameter(row.label, nullptr));
        EXPECT_EQ(tq::conv::FindOther(tq::conv::KX3BNames(), row.label, false), nullptr);
    }
    EXPECT_FALSE(f.CanConvertParameter("kMixGroup/kMuteAssign/3/17-24", &d));
    EXPECT_TRUE(f.CanConvertParameter("kMixGroup/kMuteAssign/3", &d));
}

TEST(TQToKX3B, TreesUndoTheForwardValues) {
    tq::KX3BParameterConverterFactory f;
    FakeDescription d;
    struct Case {
        const char* tq;
        int value;
        int dependency;  // the TQ value a tree depends on, if any
        std::optional<int> written;
    } cases[] = {
        {"kInputDynamics2/kDynaType", 4, 0, 2},
        {"kInputDynamics2/kDynaType", 3, 0, std::nullopt},
        {"kInputDynamics2/kDynaGain", 30, 5, 30},
        {"kInputDynamics2/kDynaGain", 30, 6, std::nullopt},
        {"kMatrixDynamics/kDynaType", 4, 0, 2},
        {"kMixDynamics/kDynaType", 1, 0, std::nullopt},
        {"kMatrixDynamics/kDynaKeyIn", 15, 0, std::nullopt},
        {"kMatrixDynamics/kDynaKeyIn", 3, 0, 3},
        {"kMixDynamics/kDynaKeyIn", 6, 0, std::nullopt},
        {"kStereoDynamics/kDynaKeyIn", 7, 0, 15},
        {"kStereoDynamics/kDynaKeyIn", 8, 0, std::nullopt},
        {"kInputInsert/kInsertLocation", 1, 0, 2},
        {"kStereoInsert/kInsertLocation", 2, 0, 3},
        {"kMixInsert/kInsertLocation", 0, 0, std::nullopt},
        {"kMixBusType/kBusType", 3, 0, 2},
        {"kMixBusType/kBusType", 0, 0, std::nullopt},
        {"kSceneMixerMode/kMixerMode", 1, 0, 2},
        {"kSceneMixerMode/kMixerMode", 0, 0, std::nullopt},
        {"kInputDigitalGain/kDigiGain", 25, 0, 25},
        {"kInputDigitalGain/kDigiGain", -3, 0, std::nullopt},
        {"kEffect/kEffectType", 58, 0, 58},
        {"kEffect/kEffectType", 41, 0, std::nullopt},
        {"kEffect/kEffectType", 62, 0, std::nullopt},
    };
    const char* dependencies[] = {"kInputDynamics2/kDynaType"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tq) + " = " + std::to_string(c.value));
        FakeModel source("TQ"), target("KX3B");
        for (const char* name : dependencies)
            source.values[{name, 0, 0}] = c.dependency;
        const Outcome o = RunFactory(f, c.tq, source, target, &d, c.value);
        EXPECT_TRUE(o.converts);
        EXPECT_EQ(o.written, c.written);
    }
}

// DCA and mute assignments: each TQ 0 or 1 goes into its bit of the KX3B
// word, keeping the other bits.
TEST(TQToKX3B, AssignmentsArePackedIntoTheKX3BWord) {
    tq::KX3BParameterConverterFactory f;
    FakeDescription d;
    FakeModel source("TQ"), target("KX3B");
    target.values[{"kInputDCA/kDCAAssign/3", 0, 0}] = 0x81;
    Outcome o = RunFactory(f, "kInputDCA/kDCAAssign/3", source, target, &d, 1);
    EXPECT_EQ(o.target, "kInputDCA/kDCAAssign/3");
    EXPECT_EQ(o.written, 0x85);
    target.values[{"kMixGroup/kMuteAssign/1", 0, 0}] = 0x0F;
    o = RunFactory(f, "kMixGroup/kMuteAssign/1", source, target, &d, 0);
    EXPECT_EQ(o.written, 0x0E);
}

// Effect parameters by the TQ effect type: the ordinary layout keeps its
// number, types 49 and 61 go back to the KX3B variant they came from, and
// the merged types write nothing.
TEST(TQToKX3B, EffectParametersGoBackByType) {
    tq::KX3BParameterConverterFactory f;
    FakeDescription d;
    struct Case {
        int type;
        const char* tq;
        int value;
        const char* kx3b;  // null: nothing written
        int expected;
    } cases[] = {
        {5, "kEffect/kEffectParam9/0", 77, "kEffect/kEffectParam9/0", 77},
        {49, "kEffect/kEffectParam4/0", 60, "kEffect/kEffectParam1/1", 900},
        {61, "kEffect/kEffectParam5/0", 10, "kEffect/kEffectParam2/2", 850},
        {49, "kEffect/kEffectParam15/0", 33, "kEffect/kEffectParam4/4", 33},
        {61, "kEffect/kEffectParam9/0", 44, "kEffect/kEffectParam4/3", 44},
        {49, "kEffect/kEffectParam9/0", 45, "kEffect/kEffectParam9/0", 45},
        {49, "kEffect/kEffectParam7/0", 720, nullptr, 0},
        {61, "kEffect/kEffectParam28/0", 1, nullptr, 0},
        {10, "kEffect/kEffectParam1/0", 5, nullptr, 0},
        {39, "kEffect/kEffectParam6/0", 5, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tq) + " type " + std::to_string(c.type));
        FakeModel source("TQ"), target("KX3B");
        source.values[{"kEffect/kEffectType", 0, 0}] = c.type;
        const Outcome o = RunFactory(f, c.tq, source, target, &d, c.value);
        ASSERT_TRUE(o.converts);
        std::optional<int> got = o.written ? o.written : std::nullopt;
        if (!got && !target.writes.empty())
            got = c.kx3b ? std::optional<int>(target.value(c.kx3b)) : std::optional<int>(-1);
        if (!c.kx3b) {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(o.written ? o.target : std::string(c.kx3b), c.kx3b);
        EXPECT_EQ(*got, c.expected);
    }
}

}  // namespace
