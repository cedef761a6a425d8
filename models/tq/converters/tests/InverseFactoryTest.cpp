// The converters from TQ to JN8S and DV5 against the JN8S converter into TQ
// that they undo: every name and effect layout that converter maps comes
// back, and the refused labels are what the factory refuses.

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

#include "DV5ParameterConverterFactory.h"
#include "FactoryParts.h"
#include "FakeModel.h"
#include "JN8SParameterConverterFactory.h"
#include "JN8STables.h"
#include "TQParameterConverterFactory.h"
#include "mixport/OptionKeys.h"
#include "utilities/Utilities.h"

namespace {

using tq::conv::RefuseWhen;

constexpr char kMatrix[] = "Convert between TQ Mix17-24 and JN8S Matrix1-8";

FakeDescription WithMatrix(int value) {
    FakeDescription d;
    if (value >= 0)
        d.options[kMatrix] = value;
    return d;
}

std::string InverseTarget(IParameterConverterFactory& f, const std::string& tq, IConversionDescription* d,
                          bool library = false) {
    std::string target = f.LookupParameterMapping(tq, library).value_or(tq);
    f.RemapDestParam(tq, target, d);
    return target;
}

TEST(TQToJN8S, EveryNameTheJN8SConverterMapsComesBack) {
    ::TQParameterConverterFactory forward;  // JN8S to TQ
    tq::JN8SParameterConverterFactory inverse;
    for (int matrix : {0, 1}) {
        FakeDescription forwardOptions;
        forwardOptions.options[OptionKeys::JN8SMatrixToTQMix17To24] = matrix;
        forwardOptions.options[OptionKeys::JN8SAttenuatorTQDigitalGain] = 0;
        FakeDescription inverseOptions = WithMatrix(matrix);
        for (std::size_t i = 0; i < jn8s::kParameterTableSize; ++i) {
            const std::string jn8s = jn8s::kParameterTable[i].name;
            if (!forward.CanConvertParameter(jn8s, &forwardOptions))
                continue;
            std::string tq = forward.LookupParameterMapping(jn8s, false).value_or(jn8s);
            forward.RemapDestParam(jn8s, tq, &forwardOptions);
            int n = 0, variant = 0;
            if (tq == jn8s || (jn8s::SplitEffectParam(jn8s, n, variant) && variant != 0))
                continue;  // kept names; effect layouts: see below
            SCOPED_TRACE(jn8s + " -> " + tq + (matrix ? " (matrix option)" : ""));
            EXPECT_TRUE(inverse.CanConvertParameter(tq, &inverseOptions));
            EXPECT_EQ(InverseTarget(inverse, tq, &inverseOptions), jn8s);
            // The TQ namesake of that JN8S name does not write it too.
            FakeModel source("TQ"), target("JN8S");
            const Outcome namesake = RunFactory(inverse, jn8s, source, target, &inverseOptions, 1);
            EXPECT_FALSE(namesake.written && namesake.target == jn8s);
        }
    }
}

// The JN8S rack effects take TQ's second effect set only: no TQ label of a
// JN8S effect name (TQ's first set) writes it.
TEST(TQToJN8S, JN8SEffectsComeFromTheSecondSetOnly) {
    tq::JN8SParameterConverterFactory inverse;
    FakeDescription options = WithMatrix(0);
    for (std::size_t i = 0; i < jn8s::kParameterTableSize; ++i) {
        const std::string jn8s = jn8s::kParameterTable[i].name;
        if (jn8s.rfind("kEffect", 0) != 0 || jn8s == "kEffect/kEffectBypass")
            continue;
        SCOPED_TRACE(jn8s);
        FakeModel source("TQ"), target("JN8S");
        const Outcome o = RunFactory(inverse, jn8s, source, target, &options, 1);
        EXPECT_FALSE(o.written && o.target == jn8s);
    }
}

// The rack effects go to TQ's second set with the layouts of types 49 and
// 61; what the forward converter writes for a type comes back to the JN8S
// parameter it came from.
TEST(TQToJN8S, EffectLayoutsComeBackByType) {
    ::TQParameterConverterFactory forward;
    tq::JN8SParameterConverterFactory inverse;
    FakeDescription options;
    for (int type : {5, 49, 61}) {
        for (std::size_t i = 0; i < jn8s::kTQNameTableSize; ++i) {
            const std::string jn8s = jn8s::kTQNameTable[i].source;
            int n = 0, variant = 0;
            if (!jn8s::SplitEffectParam(jn8s, n, variant))
                continue;
            FakeModel source("JN8S"), tq("TQ");
            source.values[{"kEffect/kEffectType", 0, 0}] = type;
            const Outcome first = RunFactory(forward, jn8s, source, tq, &options, 900 + n);
            const Outcome second = RunFactory(forward, jn8s, source, tq, &options, 950 + n);
            if (!first.written || first.written == second.written)
                continue;  // nothing, or a constant, reaches TQ for this type
            SCOPED_TRACE(jn8s + " type " + std::to_string(type) + " -> " + first.target);
            FakeModel tqSource("TQ"), back("JN8S");
            tqSource.values[{"kEffect/kEffectType2", 0, 0}] = type;
            const Outcome inv = RunFactory(inverse, first.target, tqSource, back, &options, *first.written);
            const std::string place = jn8s::EffectParamName(n, 0);
            const int got = inv.written && inv.target == place ? *inv.written : back.value(place);
            EXPECT_EQ(got, 900 + n);
            EXPECT_EQ(back.writes.size() + (inv.written ? 1u : 0u), 1u) << "one JN8S value written";
        }
    }
}

TEST(TQToJN8S, RefusedLabelsAreWhatTheFactoryRefuses) {
    tq::JN8SParameterConverterFactory f;
    FakeDescription set = WithMatrix(1), unset = WithMatrix(0), absent = WithMatrix(-1);
    for (const tq::conv::RefusedLabel& row : tq::conv::JN8SRefused()) {
        std::string label = row.label;
        if (label.back() == '*')
            label.back() = 'X';
        SCOPED_TRACE(label + ": " + row.reason);
        EXPECT_FALSE(label.empty() || std::string(row.reason).empty());
        EXPECT_TRUE(f.CanConvertParameter(label, nullptr));
        switch (row.when) {
        case RefuseWhen::Always:
            EXPECT_FALSE(f.CanConvertParameter(label, &set));
            EXPECT_FALSE(f.CanConvertParameter(label, &unset));
            break;
        case RefuseWhen::MatrixOption:
            EXPECT_FALSE(f.CanConvertParameter(label, &set));
            EXPECT_TRUE(f.CanConvertParameter(label, &unset));
            EXPECT_TRUE(f.CanConvertParameter(label, &absent));  // only 1 sets an option
            break;
        case RefuseWhen::NoMatrixOption:
            EXPECT_TRUE(f.CanConvertParameter(label, &set));
            EXPECT_FALSE(f.CanConvertParameter(label, &unset));
            EXPECT_FALSE(f.CanConvertParameter(label, &absent));
            break;
        }
    }
    EXPECT_FALSE(f.CanConvertParameter("kEffect/kEffectParam/2nd/4/1", &unset));
    EXPECT_TRUE(f.CanConvertParameter("kEffect/kEffectParam/2nd/4/0", &unset));
    EXPECT_TRUE(f.CanConvertParameter("kInputFader", &unset));
}

TEST(TQToJN8S, MatrixOptionCountsOnlyWhenOne) {
    tq::JN8SParameterConverterFactory f;
    for (int value : {-1, 0, 2}) {
        FakeDescription d = WithMatrix(value);
        EXPECT_EQ(InverseTarget(f, "kMixFader/17-24", &d), "kMixFader/17-24") << value;
    }
    FakeDescription on = WithMatrix(1);
    EXPECT_EQ(InverseTarget(f, "kMixFader/17-24", &on), "kMatrixFader");
    EXPECT_EQ(InverseTarget(f, "kMixDynamics/kDynaGain/17-24", &on), "kMatrixDynamics/kDynaGain");
    EXPECT_EQ(InverseTarget(f, "kMuteSafeMix/kMuteSafeOn/17-24", &on), "kMuteSafeMatrix/kMuteSafeOn");
    EXPECT_EQ(InverseTarget(f, "kMixBalance/2", &on), "kMatrixBalance/2");
    EXPECT_FALSE(f.CanConvertParameter("kMatrixFader", &on));
    FakeDescription off = WithMatrix(0);
    EXPECT_TRUE(f.CanConvertParameter("kMatrixFader", &off));
}

TEST(TQToJN8S, TreesUndoTheForwardValues) {
    tq::JN8SParameterConverterFactory f;
    FakeDescription d = WithMatrix(1);
    struct Case {
        const char* tq;
        int value;
        bool library;
        const char* target;
        std::optional<int> written;
    } cases[] = {
        {"kInputDigitalGain/kDigiGain", 10, false, "kInputAttenuator", 10},
        {"kInputDigitalGain/kDigiGain", 0, false, "kInputAttenuator", std::nullopt},
        {"kInputDigitalGain/kDigiGain", -5, false, "kInputAttenuator", std::nullopt},
        {"kInputAttenuator", -5, false, "kInputAttenuator", -5},
        {"kInputDynamics1/kDynaKeyIn", 3, false, "kInputDynamics1/kDynaKeyIn", std::nullopt},
        {"kInputDynamics2/kDynaKeyIn", 6, false, "kInputDynamics2/kDynaKeyIn", 6},
        {"kStereoDynamics/kDynaKeyIn", 2, false, "kStereoDynamics/kDynaKeyIn", std::nullopt},
        {"kMixDynamics/kDynaKeyIn/17-24", 5, false, "kMatrixDynamics/kDynaKeyIn", std::nullopt},
        {"kMixDynamics/kDynaKeyIn/17-24", 1, false, "kMatrixDynamics/kDynaKeyIn", 1},
        {"kEffectGEQ/Gain", 7, false, "kGEQ/Gain", 7},
        {"kGEQ/Gain", 7, false, "kGEQ/Gain", std::nullopt},
        {"kGEQ/Gain", 7, true, "kGEQ/Gain", 7},
        {"kStageBoxPort/kStageBoxGain3", 44, false, "kInputHA/kHAGain/3", 44},
        {"kEffect2", 12, false, "kEffect", 12},
        {"kEffect/kEffectType2", 57, false, "kEffect/kEffectType", 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tq) + " = " + std::to_string(c.value));
        FakeModel source("TQ"), target("JN8S");
        const Outcome o = RunFactory(f, c.tq, source, target, &d, c.value, 0, c.library);
        EXPECT_TRUE(o.converts);
        EXPECT_EQ(o.target, c.target);
        EXPECT_EQ(o.written, c.written);
    }
}

TEST(TQToDV5, EffectTypesDV5LacksArriveAs58BypassedWithTheTitleKept) {
    tq::DV5ParameterConverterFactory f;
    FakeDescription d;
    for (int type : {51, 52, 55, 57, 58}) {
        SCOPED_TRACE(type);
        FakeModel source("TQ"), target("DV5");
        const Outcome o = RunFactory(f, "kEffect/kEffectType2", source, target, &d, type);
        EXPECT_EQ(o.target, "kEffect/kEffectType");
        const bool lacking = type >= 52 && type <= 57;
        EXPECT_EQ(o.written, lacking ? 58 : type);
        EXPECT_EQ(target.value("kEffect/kEffectBypass"), lacking ? 1 : 0);

        source.values[{"kEffect/kEffectType2", 0, 0}] = type;
        const Outcome title = RunFactory(f, "kEffect/kTitle2", source, target, &d, 0x52657665);
        EXPECT_EQ(title.target, "kEffect/kTitle");
        EXPECT_EQ(title.written.has_value(), !lacking);
    }
}

TEST(TQToDV5, OffersNoMatrixOption) {
    tq::DV5ParameterConverterFactory f;
    FakeDescription d = WithMatrix(1);
    EXPECT_EQ(InverseTarget(f, "kMixFader/17-24", &d), "kMixFader/17-24");
    EXPECT_FALSE(f.CanConvertParameter("kMixBalance/2", &d));
    EXPECT_TRUE(f.CanConvertParameter("kMatrixFader", &d));
    // The TQ to JN8S rules hold below the DV5 ones.
    EXPECT_EQ(InverseTarget(f, "kEffect/kEffectParam/2nd/9/0", &d), "kEffect/kEffectParam9/0");
    EXPECT_FALSE(f.CanConvertParameter("kEffect", &d));
}

}  // namespace

namespace {

// The lookups answer with the first row in table order that applies, whether
// a row names the label exactly or by a pattern, and skip rows whose option
// or mode is not in force.
const tq::conv::RefusedLabel kOrderedRefusals[] = {
    {"kA/kOne", RefuseWhen::MatrixOption, "exact, matrix only"},
    {"kA/*", RefuseWhen::Always, "pattern"},
    {"kA/kOne", RefuseWhen::Always, "exact, always"},
    {"kB/kTwo", RefuseWhen::NoMatrixOption, "exact, no matrix"},
    {"kB/*", RefuseWhen::MatrixOption, "pattern, matrix only"},
};
const tq::conv::InverseName kOrderedNames[] = {
    {"kX", "scene only", tq::conv::NameMode::SceneOnly},
    {"kX", "library only", tq::conv::NameMode::LibraryOnly},
    {"kX", "all", tq::conv::NameMode::All},
    {"kY*", "literal star", tq::conv::NameMode::All},
};

TEST(FactoryTableLookup, FirstApplicableRowInTableOrder) {
    const tq::conv::Table<tq::conv::RefusedLabel> refusals{kOrderedRefusals, std::size(kOrderedRefusals)};
    struct Case {
        const char* label;
        bool matrix;
        const char* reason;  // null: not refused
    };
    const Case cases[] = {
        {"kA/kOne", true, "exact, matrix only"}, {"kA/kOne", false, "pattern"},
        {"kA/kOther", false, "pattern"},         {"kB/kTwo", false, "exact, no matrix"},
        {"kB/kTwo", true, "pattern, matrix only"}, {"kB/kThree", false, nullptr},
        {"kC", true, nullptr},
    };
    for (const Case& c : cases) {
        const tq::conv::RefusedLabel* row = tq::conv::FindRefusal(refusals, c.label, c.matrix);
        EXPECT_EQ(row ? std::string(row->reason) : std::string(), c.reason ? std::string(c.reason) : std::string())
            << c.label << " matrix " << c.matrix;
    }

    const tq::conv::Table<tq::conv::InverseName> names{kOrderedNames, std::size(kOrderedNames)};
    EXPECT_STREQ(tq::conv::FindOther(names, "kX", false), "scene only");
    EXPECT_STREQ(tq::conv::FindOther(names, "kX", true), "library only");
    // A name table has no patterns: "*" is part of the name.
    EXPECT_EQ(tq::conv::FindOther(names, "kYes", false), nullptr);
    EXPECT_STREQ(tq::conv::FindOther(names, "kY*", false), "literal star");
}

}  // namespace
