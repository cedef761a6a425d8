// The JN8S converter factories towards TQ and DV5, against fake models: names,
// refusals, option renames and the values their trees write.

#include <gtest/gtest.h>

#include <memory>

#include "DV5ParameterConverterFactory.h"
#include "FakeModel.h"
#include "TQParameterConverterFactory.h"
#include "mixport/OptionKeys.h"
#include "utilities/Utilities.h"

namespace {

constexpr const char* kMatrix = OptionKeys::JN8SMatrixToTQMix17To24;
constexpr const char* kAtt = OptionKeys::JN8SAttenuatorTQDigitalGain;
constexpr const char* kOutDefault = OptionKeys::OutputChannelEQDefault;

class TQFactoryTest : public ::testing::Test {
protected:
    TQParameterConverterFactory factory;
    FakeModel jn8s{"JN8S"}, tq{"TQ"};
    FakeDescription request;

    void SetUp() override { request.options = {{kMatrix, 0}, {kAtt, 0}, {kOutDefault, 0}}; }
    std::string TargetOf(const std::string& name, bool library = false) {
        return RunFactory(factory, name, jn8s, tq, &request, 0, 0, library).target;
    }
    bool Converts(const std::string& name) { return factory.CanConvertParameter(name, &request); }
    std::optional<int> Write(const std::string& name, int value, int effectType = 0, int index = 0) {
        jn8s.values[{"kEffect/kEffectType", index, 0}] = effectType;
        return RunFactory(factory, name, jn8s, tq, &request, value, index).written;
    }
};

TEST_F(TQFactoryTest, NamesFollowTheTableAndGraphicEQDependsOnLibraryConversion) {
    struct Case {
        const char* name;
        const char* target;
        bool library;
    } cases[] = {
        {"kInputHA/kHAGain/3", "kStageBoxPort/kStageBoxGain3", false},
        {"kInputHA/kESHPFFreq/8", "kStageBoxPort/kStageBoxHPFFreq8", false},
        {"kEffect", "kEffect2", false},
        {"kEffect/kTitle", "kEffect/kTitle2", false},
        {"kEffect/kEffectParam4/2", "kEffect/kEffectParam/2nd/15/0", false},
        {"kEffect/kEffectParam32/0", "kEffect/kEffectParam/2nd/32/0", false},
        {"kRackMount/kRackMountType", "kRackMountEffect/kRackMountType", false},
        {"kGEQ/Gain", "kEffectGEQ/Gain", false},
        {"kGEQ/Gain", "kGEQ/Gain", true},
        {"kGEQ/Type-OnR", "kEffectGEQ/Type-OnR", false},
        {"kGEQ/Type-OnR", "kGEQ/Type-OnR", true},
        {"kInputFader", "kInputFader", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TargetOf(c.name, c.library), c.target) << c.name;
}

TEST_F(TQFactoryTest, RefusalsFollowTheOptions) {
    // A null description converts everything.
    for (const char* name : {"kEffect/kTitle/1", "kEffect/kTitle/4", "kMatrixBalance/2", "kInputToMatrixPan/1/Stin"})
        EXPECT_TRUE(factory.CanConvertParameter(name, nullptr)) << name;

    struct Case {
        const char* name;
        int matrix, outDefault;
        bool converts;
    } cases[] = {
        {"kEffect/kTitle/1", 0, 0, false},        {"kEffect/kTitle/1", 1, 1, false},
        {"kEffect/kTitle", 1, 1, true},           {"kInputToMatrixPan/1/1-48", 0, 0, false},
        {"kMatrixBalance/2", 0, 0, false},        {"kMatrixBalance/2", 1, 0, true},
        {"kMatrixBalance/1", 1, 0, false},        {"kMatrixBalance/1", 0, 0, true},
        {"kMixToMatrix/kMatrix3On", 1, 0, false}, {"kStereoToMatrix/Level2", 1, 0, false},
        {"kMatrixEQ", 1, 0, true},                {"kMatrixEQ", 1, 1, false},
        {"kMatrixEQ", 0, 1, true},                {"kMatrixDynamics/kDynaGain", 1, 1, false},
        {"kMixDynamics/kDynaType", 1, 1, false},  {"kStereoToMatrixPan", 1, 1, false},
        {"kInputFader", 1, 1, true},
    };
    for (const Case& c : cases) {
        request.options[kMatrix] = c.matrix;
        request.options[kOutDefault] = c.outDefault;
        EXPECT_EQ(Converts(c.name), c.converts) << c.name << " matrix " << c.matrix << " default " << c.outDefault;
    }
}

TEST_F(TQFactoryTest, MatrixAndAttenuatorOptionsRenameTargets) {
    request.options[kMatrix] = 1;
    struct Case {
        const char* name;
        const char* target;
    } cases[] = {
        {"kMatrixFader", "kMixFader/17-24"},
        {"kMatrixDynamics/kDynaGain", "kMixDynamics/kDynaGain/17-24"},
        {"kMatrixGroup/kMuteAssign/3", "kMixGroup/kMuteAssign/3/17-24"},
        {"kMatrixAttenuator/kAtt", "kMixAttenuator/kAtt/17-24"},
        {"kMuteSafeMatrix/kMuteSafeOn", "kMuteSafeMix/kMuteSafeOn/17-24"},
        {"kIconMatrixChannel/kIconID", "kIconMixChannel/kIconID/17-24"},
        {"kNameMatrixModule/kNameShort2", "kNameMixModule/kNameShort2/17-24"},
        {"kInputAttenuator", "kInputAttenuator"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TargetOf(c.name), c.target) << c.name;
    // The attenuator option applies with or without the matrix option.
    request.options[kAtt] = 1;
    EXPECT_EQ(TargetOf("kInputAttenuator"), "kInputDigitalGain/kDigiGain");
    request.options[kMatrix] = 0;
    EXPECT_EQ(TargetOf("kInputAttenuator"), "kInputDigitalGain/kDigiGain");
    EXPECT_EQ(TargetOf("kMatrixFader"), "kMatrixFader");
}

TEST_F(TQFactoryTest, AnOptionMissingFromTheMapCountsAsSet) {
    request.options.erase(kMatrix);
    EXPECT_EQ(TargetOf("kMatrixFader"), "kMixFader/17-24");
    EXPECT_FALSE(Converts("kMatrixBalance/1"));
    request.options.erase(kAtt);
    EXPECT_EQ(TargetOf("kInputAttenuator"), "kInputDigitalGain/kDigiGain");
}

TEST_F(TQFactoryTest, EffectTreesFollowTheEffectType) {
    tq.limits["kEffect/kEffectParam/2nd/4/0"] = {0, 100};
    tq.limits["kEffect/kEffectParam/2nd/5/0"] = {0, 50};
    struct Case {
        const char* name;
        int type, value;
        std::optional<int> written;
    } cases[] = {
        {"kEffect/kEffectParam1/1", 49, 900, 60},     {"kEffect/kEffectParam1/1", 61, 2000, 100},
        {"kEffect/kEffectParam2/1", 49, 900, 50},     {"kEffect/kEffectParam1/1", 5, 900, std::nullopt},
        {"kEffect/kEffectParam4/2", 49, 7, 7},        {"kEffect/kEffectParam4/2", 61, 7, std::nullopt},
        {"kEffect/kEffectParam4/1", 61, 7, 7},        {"kEffect/kEffectParam4/1", 49, 7, std::nullopt},
        {"kEffect/kEffectParam9/0", 61, 7, std::nullopt}, {"kEffect/kEffectParam9/0", 49, 7, 7},
        {"kEffect/kEffectParam1/0", 49, 7, std::nullopt}, {"kEffect/kEffectParam1/0", 3, 7, 7},
        {"kEffect/kEffectParam7/0", 49, 7, 720},      {"kEffect/kEffectParam7/0", 61, 7, 720},
        {"kEffect/kEffectParam7/0", 5, 7, 7},         {"kEffect/kEffectParam26/0", 49, 7, 1},
        {"kEffect/kEffectParam26/0", 61, 7, std::nullopt}, {"kEffect/kEffectParam26/0", 5, 7, 7},
        {"kEffect/kEffectParam28/0", 61, 7, 1},       {"kEffect/kEffectParam28/0", 49, 7, std::nullopt},
        {"kEffect/kEffectParam30/0", 49, 7, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Write(c.name, c.value, c.type), c.written) << c.name << " type " << c.type;
}

TEST_F(TQFactoryTest, KeyInSourcesTwoToFiveNeverConvert) {
    for (const char* name : {"kInputDynamics1/kDynaKeyIn", "kInputDynamics2/kDynaKeyIn", "kMatrixDynamics/kDynaKeyIn",
                             "kMixDynamics/kDynaKeyIn", "kStereoDynamics/kDynaKeyIn"})
        for (int value : {0, 1, 2, 3, 5, 6}) {
            // The input dynamics test their own value through a dependency.
            jn8s.values[{name, 0, 0}] = value;
            const bool expected = value < 2 || value > 5;
            EXPECT_EQ(Write(name, value).has_value(), expected) << name << " " << value;
        }
}

TEST_F(TQFactoryTest, AttenuatorAboveZeroAlsoGoesToTheDigitalGain) {
    EXPECT_EQ(Write("kInputAttenuator", 0, 0, 4), 0);
    EXPECT_EQ(tq.values.count({"kInputDigitalGain/kDigiGain", 4, 0}), 0u);
    EXPECT_EQ(Write("kInputAttenuator", -30, 0, 4), -30);
    EXPECT_EQ(tq.values.count({"kInputDigitalGain/kDigiGain", 4, 0}), 0u);
    EXPECT_EQ(Write("kInputAttenuator", 10, 0, 4), 10);
    EXPECT_EQ(tq.value("kInputDigitalGain/kDigiGain", 4), 10);
    // A target without a digital gain still takes the attenuator.
    tq.unknown.insert("kInputDigitalGain/kDigiGain");
    EXPECT_EQ(Write("kInputAttenuator", 12, 0, 5), 12);
}

TEST_F(TQFactoryTest, HeadAmpIteratorVisitsOnePortOfEveryStageBox) {
    Parameter gain(nullptr, 41, "kInputHA/kHAGain/3", 2, 47, 1, 1);
    std::unique_ptr<IConverterIterator> it(factory.CreateIterator(&gain, &request));
    std::vector<int> channels;
    for (ParameterPosition p = it->First(); it->IsValid(); p = it->Next())
        channels.push_back(p.index);
    EXPECT_EQ(channels, (std::vector<int>{2, 10, 18, 26, 34, 42}));
    Parameter fader(nullptr, 50, "kInputFader", 0, 55, 0, 0);
    std::unique_ptr<IConverterIterator> plain(factory.CreateIterator(&fader, &request));
    int count = 0;
    for (plain->First(); plain->IsValid(); plain->Next())
        ++count;
    EXPECT_EQ(count, 56);
}

TEST(DV5TQFactoryTest, DesignedOptionsCountOnlyOneAsSetAndOfferNoMatrixOption) {
    TQParameterConverterFactory factory({nullptr, OptionKeys::DV5AttenuatorTQDigitalGain,
                                         jn8s::OptionPolicy::OnlyOneCountsAsSet});
    FakeModel dv5{"DV5"}, tq{"TQ"};
    FakeDescription request;  // an empty option map: every option missing
    EXPECT_EQ(RunFactory(factory, "kMatrixFader", dv5, tq, &request, 0).target, "kMatrixFader");
    EXPECT_EQ(RunFactory(factory, "kInputAttenuator", dv5, tq, &request, 0).target, "kInputAttenuator");
    EXPECT_FALSE(factory.CanConvertParameter("kMatrixBalance/2", &request));
    request.options[OptionKeys::DV5AttenuatorTQDigitalGain] = 1;
    EXPECT_EQ(RunFactory(factory, "kInputAttenuator", dv5, tq, &request, 0).target, "kInputDigitalGain/kDigiGain");
    request.options[OptionKeys::JN8SMatrixToTQMix17To24] = 1;
    EXPECT_EQ(RunFactory(factory, "kMatrixFader", dv5, tq, &request, 0).target, "kMatrixFader");
}

class DV5FactoryTest : public ::testing::Test {
protected:
    DV5ParameterConverterFactory factory;
    FakeModel jn8s{"JN8S"}, dv5{"DV5"};
    FakeDescription request;
    std::optional<int> Write(const std::string& name, int value, int effectType = 0) {
        jn8s.values[{"kEffect/kEffectType", 0, 0}] = effectType;
        return RunFactory(factory, name, jn8s, dv5, &request, value).written;
    }
};

TEST_F(DV5FactoryTest, RenamesAndRefusesNothing) {
    for (const char* name : {"kEffect/kTitle/1", "kMatrixBalance/2", "kInputFader", "kEffect/kEffectType"}) {
        EXPECT_TRUE(factory.CanConvertParameter(name, nullptr));
        EXPECT_TRUE(factory.CanConvertParameter(name, &request));
        EXPECT_EQ(RunFactory(factory, name, jn8s, dv5, &request, 0).target, name);
    }
    // A name without a tree of its own is a plain copy.
    std::unique_ptr<IParameterConverter> plain(
        GetConverterFromFactory(&factory, "kInputFader", &jn8s, &dv5, &request, false));
    EXPECT_EQ(plain->Name(), "CopyPasteParamConverter");
}

TEST_F(DV5FactoryTest, EffectTypesDV5LacksArriveBypassedAsType58) {
    for (int type : {52, 55, 57}) {
        dv5.values.clear();
        EXPECT_EQ(Write("kEffect/kEffectType", type), 58) << type;
        EXPECT_EQ(dv5.value("kEffect/kEffectBypass"), 1) << type;
    }
    for (int type : {51, 58, 3}) {
        dv5.values.clear();
        EXPECT_EQ(Write("kEffect/kEffectType", type), type);
        EXPECT_EQ(dv5.values.count({"kEffect/kEffectBypass", 0, 0}), 0u);
    }
    for (const char* title : {"kEffect/kTitle", "kEffect/kTitle/1", "kEffect/kTitle/4"}) {
        EXPECT_EQ(Write(title, 0x52657665, 55), std::nullopt) << title;
        EXPECT_EQ(Write(title, 0x52657665, 3), 0x52657665) << title;
    }
}

TEST_F(DV5FactoryTest, GroupIdsAndSelectorMasks) {
    struct Case {
        const char* name;
        int value, written;
    } cases[] = {
        {"kGroupID_Input/kGroupID/0-55", 0, 0},       {"kGroupID_Input/kGroupID/0-55", 26, 26},
        {"kGroupID_Input/kGroupID/0-55", 27, 0},      {"kGroupID_Input/kGroupID/0-55", 40, 0},
        {"kGroupSelectorMask/kSelectorMask", 0x1234, 0x34},
        {"kGroupSelectorMask/kMixMatrixSelectorMask", 0x123456, 0x23456},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Write(c.name, c.value), c.written) << c.name << " " << c.value;
}

}  // namespace
