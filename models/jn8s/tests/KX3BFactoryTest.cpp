// The JN8S to KX3B converter factory against fake models: names, refusals,
// option renames, range-limited iterators and the trees, effect parameter
// splits included.

#include <gtest/gtest.h>

#include <memory>

#include "FakeModel.h"
#include "KX3BParameterConverterFactory.h"
#include "mixport/OptionKeys.h"
#include "utilities/Utilities.h"

namespace {

constexpr const char* kMatrix = OptionKeys::JN8SMatrixToKX3BMix17To24;
constexpr const char* kStIn = OptionKeys::JN8SStInToKX3BFxRtn;
constexpr const char* kFxRtn = OptionKeys::KX3BFxRtnToJN8SStIn;
constexpr const char* kOutDefault = OptionKeys::OutputChannelEQDefault;

class KX3BFactoryTest : public ::testing::Test {
protected:
    KX3BParameterConverterFactory factory;
    FakeModel jn8s{"JN8S"}, kx3b{"KX3B"};
    FakeDescription request;

    void SetUp() override { request.options = {{kMatrix, 0}, {kStIn, 0}, {kFxRtn, 0}, {kOutDefault, 0}}; }
    std::string TargetOf(const std::string& name) { return RunFactory(factory, name, jn8s, kx3b, &request, 0).target; }
    bool Converts(const std::string& name) { return factory.CanConvertParameter(name, &request); }
    std::optional<int> Write(const std::string& name, int value, int index = 0, bool library = false) {
        return RunFactory(factory, name, jn8s, kx3b, &request, value, index, library).written;
    }
    std::optional<int> WriteEffect(const std::string& name, int type, int value) {
        jn8s.values[{"kEffect/kEffectType", 0, 0}] = type;
        return Write(name, value);
    }
    std::vector<int> Channels(const std::string& id, int first, int last) {
        Parameter parameter(nullptr, 0, id, first, last, 0, 0);
        std::unique_ptr<IConverterIterator> it(factory.CreateIterator(&parameter, &request));
        std::vector<int> channels;
        for (ParameterPosition p = it->First(); it->IsValid(); p = it->Next())
            channels.push_back(p.index);
        return channels;
    }
};

TEST_F(KX3BFactoryTest, NamesAndOptionRenames) {
    struct Case {
        const char* name;
        int matrix, stIn;
        const char* target;
    } cases[] = {
        {"kInputHA", 0, 0, "kHB623"},
        {"kInputDynamics2/kDynaThreshold", 0, 0, "kInputComp/kCompThreshold"},
        {"kInputDynamics1/kDynaAttack_kDynaRange", 0, 0, "kInputGate/kGateAttack_kGateRange"},
        {"kMatrixDynamics/kDynaKeyIn/2", 1, 0, "kMixComp/kCompKeyIn/17-24"},
        {"kMixToMatrix/kMatrix5Level", 0, 0, "kMixToMatrixLevel/kToMatrix5Level"},
        {"kInputHA/kHAPhantom7/Stin", 0, 0, "kHB632/kHB632Phantom7/Stin"},
        {"kEffect/kEffectParam8/4", 0, 0, "kEffect/kEffectParam12/0"},
        {"kEffect/kEffectParam1/0", 0, 0, "kEffect/kEffectParam1/0"},
        {"kMixLCR/kLCROn", 0, 0, "kMixToStereo/kMixToStereoOn"},
        {"kInputPan/Stin", 0, 1, "kInputPan/Fxrtn"},
        {"kInputToMixPan/Stin", 0, 1, "kInputToMixPan/Fxrtn"},
        {"kInputPan/Stin", 1, 1, "kInputPan/Stin"},  // the ST IN rename only without the matrix option
        {"kNameMatrixModule/kNameShort1", 1, 0, "kNameMixModule/kNameShort/17-24"},
        {"kNameMatrixModule/kNameShort2", 1, 0, "kNameMatrixModule/kNameShort2"},
        {"kMatrixDynamics/kDynaGain", 1, 0, "kMixComp/kCompGain/17-24"},
        {"kMatrixFader", 1, 0, "kMixFader/17-24"},
        {"kMuteSafeMatrix/kMuteSafeOn", 1, 0, "kMuteSafeMix/kMuteSafeOn/17-24"},
    };
    for (const Case& c : cases) {
        request.options[kMatrix] = c.matrix;
        request.options[kStIn] = c.stIn;
        EXPECT_EQ(TargetOf(c.name), c.target) << c.name;
    }
}

TEST_F(KX3BFactoryTest, Refusals) {
    EXPECT_TRUE(factory.CanConvertParameter("kEffect/kEffectParam7/4", nullptr));
    struct Case {
        const char* name;
        int matrix, stIn, outDefault;
        bool converts;
    } cases[] = {
        {"kEffect/kEffectParam7/4", 0, 0, 0, false},     {"kEffect/kEffectParam24/1", 1, 1, 1, false},
        {"kInputToMatrixPan/2", 1, 0, 0, false},         {"kInputToMatrixPan/1/1-48", 0, 0, 0, false},
        {"kInputToMatrixPan/1/1-48", 1, 0, 0, true},
        // The "/2" key-in (sources 0 and 1 only) serves the KX3B mixes 17-24,
        // the plain one the KX3B matrices.
        {"kMatrixDynamics/kDynaKeyIn/2", 0, 0, 0, false}, {"kMatrixDynamics/kDynaKeyIn/2", 1, 0, 0, true},
        {"kMatrixDynamics/kDynaKeyIn", 1, 0, 0, false},  {"kMatrixDynamics/kDynaKeyIn", 0, 0, 0, true},   {"kInputHA/kHAGain3/Stin", 0, 1, 0, false},
        {"kInputHA/kHAGain3/Stin", 0, 0, 0, true},       {"kMatrixBalance/1", 1, 0, 0, false},
        {"kMatrixBalance/2", 0, 0, 0, false},            {"kMixOn/17-24", 1, 0, 0, false},
        {"kMatrixEQ", 1, 0, 1, false},                   {"kMatrixEQ", 1, 0, 0, true},
        {"kMatrixDynamics/kDynaGain", 1, 0, 1, false},   {"kInputFader", 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        request.options[kMatrix] = c.matrix;
        request.options[kStIn] = c.stIn;
        request.options[kOutDefault] = c.outDefault;
        EXPECT_EQ(Converts(c.name), c.converts) << c.name;
    }
    request.options.erase(kMatrix);  // missing counts as set
    EXPECT_FALSE(Converts("kMatrixBalance/1"));
}

TEST_F(KX3BFactoryTest, IteratorsLimitTheRangeOnlyForTheSTInPairing) {
    const std::vector<int> ports = {0, 8, 16, 24, 32, 40};
    EXPECT_EQ(Channels("kInputHA/kHAGain/1", 0, 47), ports);
    EXPECT_EQ(Channels("kInputDynamics2/kDynaOn", 0, 55).size(), 56u);
    request.sourceType = "KX3";
    request.options[kFxRtn] = 1;
    EXPECT_EQ(Channels("kInputDynamics2/kDynaOn", 0, 55).back(), 47);
    EXPECT_EQ(Channels("kInputHA/kHAGain/1", 0, 55), ports);
    request.sourceType = "JN8";  // the JN8S option decides for a JN8S source
    EXPECT_EQ(Channels("kInputDynamics1/kDynaOn", 0, 55).size(), 56u);
    request.options[kStIn] = 1;
    EXPECT_EQ(Channels("kInputDynamics1/kDynaOn", 0, 55).back(), 47);
    request.hasSource = false;
    EXPECT_EQ(Channels("kInputDynamics1/kDynaOn", 0, 55).size(), 56u);
}

TEST_F(KX3BFactoryTest, DynamicsTrees) {
    auto type = [&](const char* element, int v) { jn8s.values[{element, 0, 0}] = v; };
    // Dynamics 2 type: 2, 4, 5 become 0, 2, 3; 3 and 6 are not written.
    for (auto [from, to] : {std::pair{2, 0}, {4, 2}, {5, 3}, {0, 0}})
        EXPECT_EQ(Write("kInputDynamics2/kDynaType", from), to) << from;
    for (int refused : {3, 6})
        EXPECT_EQ(Write("kInputDynamics2/kDynaType", refused), std::nullopt);
    // Other dynamics 2 parameters only while the type is 2, 4 or 5.
    type("kInputDynamics2/kDynaType", 4);
    EXPECT_EQ(Write("kInputDynamics2/kDynaGain", 9), 9);
    type("kInputDynamics2/kDynaType", 3);
    EXPECT_EQ(Write("kInputDynamics2/kDynaGain", 9), std::nullopt);
    // Dynamics 1 only while its type is 0 or 1, and its key-in never 2 to 5.
    type("kInputDynamics1/kDynaType", 1);
    EXPECT_EQ(Write("kInputDynamics1/kDynaHold", 9), 9);
    EXPECT_EQ(Write("kInputDynamics1/kDynaKeyIn", 3), std::nullopt);
    EXPECT_EQ(Write("kInputDynamics1/kDynaKeyIn", 6), 6);
    type("kInputDynamics1/kDynaType", 2);
    EXPECT_EQ(Write("kInputDynamics1/kDynaHold", 9), std::nullopt);
    // Output dynamics.
    EXPECT_EQ(Write("kMixDynamics/kDynaType", 5), 3);
    for (int v : {0, 1})
        EXPECT_EQ(Write("kMixDynamics/kDynaKeyIn", v), v);
    for (int v : {2, 7})
        EXPECT_EQ(Write("kMixDynamics/kDynaKeyIn", v), std::nullopt);
    EXPECT_EQ(Write("kStereoDynamics/kDynaKeyIn", 7), 15);
    EXPECT_EQ(Write("kStereoDynamics/kDynaKeyIn", 3), std::nullopt);
    EXPECT_EQ(Write("kStereoDynamics/kDynaKeyIn", 9), std::nullopt);
    request.options[kMatrix] = 1;
    EXPECT_EQ(Write("kMatrixDynamics/kDynaKeyIn/2", 1), 1);
    EXPECT_EQ(Write("kMatrixDynamics/kDynaKeyIn/2", 6), std::nullopt);
}

TEST_F(KX3BFactoryTest, ValueTrees) {
    EXPECT_EQ(Write("kEffect/kEffectType", 62), 62);
    EXPECT_EQ(Write("kEffect/kEffectType", 63), std::nullopt);
    EXPECT_EQ(Write("kInputInsert/kInsertLocation", 1), 2);
    EXPECT_EQ(Write("kInputInsert/kInsertLocation", 5), std::nullopt);
    EXPECT_EQ(Write("kMixBusType/kBusType", 2), 1);
    EXPECT_EQ(Write("kInputDirectOut/kDirectOutLocation/1", 0), -1);
    EXPECT_EQ(Write("kInputDirectOut/kDirectOutLocation/1", 2), 2);
    EXPECT_EQ(Write("kNameInputChannel/kNameShort1", 0x41420000), 0x41422020);
    EXPECT_EQ(Write("kEffect/kEffectParam30/0", 0xFFFF), -1);
    // ST IN pans also set the KX3B pan mode.
    EXPECT_EQ(Write("kInputPan/Stin", 10, 3), 10);
    EXPECT_EQ(kx3b.value("kInputPan/kPanMode", 3), 3);
    // Pairing: a paired mix takes the side's fixed pan, outside library conversion.
    jn8s.values[{"kMixPair", 5, 0}] = 1;
    EXPECT_EQ(Write("kMixToStereo", 10, 5), 63);
    EXPECT_EQ(Write("kMixToStereo", 10, 5, true), 10);
    EXPECT_EQ(Write("kMixToStereo", 10, 6), 10);
    EXPECT_EQ(Write("kStereoToMatrixPan", 10, 2), -63);
    // Stereo and LCR.
    jn8s.values[{"kMixStMonoLCR/kStMonoLCR", 0, 0}] = 1;
    EXPECT_EQ(Write("kInputToStereo/kToStereoOn", 1), std::nullopt);
    jn8s.values[{"kMixStMonoLCR/kStMonoLCR", 0, 0}] = 0;
    EXPECT_EQ(Write("kInputToStereo/kToStereoOn", 1), 1);
    EXPECT_EQ(Write("kMixLCR/kLCROn", 1), std::nullopt);
    jn8s.values[{"kInputStMonoLCR/kStMonoLCR/2", 0, 0}] = 1;
    EXPECT_EQ(Write("kMixLCR/kLCROn", 1), 1);
    EXPECT_EQ(Write("kInputStMonoLCR/kStMonoLCR/2", 1), 1);
    EXPECT_EQ(Write("kInputStMonoLCR/kStMonoLCR/2", 0), std::nullopt);
}

TEST_F(KX3BFactoryTest, AssignmentsGoIntoTheirBitOfTheTargetWord) {
    kx3b.values[{"kMixGroup/kMuteAssign/8", 0, 0}] = 0x15;
    EXPECT_EQ(Write("kMixGroup/kMuteAssign/8", 1), 0x95);
    kx3b.values[{"kInputDCA/kDCAAssign/3", 0, 0}] = 0xFF;
    EXPECT_EQ(Write("kInputDCA/kDCAAssign/3", 0), 0xFB);
    // A name without a trailing number writes nothing (no shift by -1).
    EXPECT_EQ(Write("kInputMute/kMuteAssign", 1), std::nullopt);
    EXPECT_EQ(Write("kStereoGroup/kMuteAssign/0", 1), std::nullopt);
}

TEST_F(KX3BFactoryTest, EffectParametersSplitAndWidenByEffectType) {
    const int wide = 0x12348765;
    const int high = 0x1234, low = 0x8765;
    struct Case {
        const char* name;
        int type;
        std::optional<int> written;
    } cases[] = {
        {"kEffect/kEffectParam1/0", 10, high}, {"kEffect/kEffectParam1/1", 10, low},
        {"kEffect/kEffectParam3/0", 10, std::nullopt},
        {"kEffect/kEffectParam3/0", 0, -30875},  // widened from the low 16 bits
        {"kEffect/kEffectParam3/1", 0, std::nullopt},
        {"kEffect/kEffectParam2/1", 21, low},  {"kEffect/kEffectParam2/0", 21, high},
        {"kEffect/kEffectParam2/1", 5, std::nullopt}, {"kEffect/kEffectParam2/1", 9, -30875},
        {"kEffect/kEffectParam2/0", 9, std::nullopt},
        {"kEffect/kEffectParam6/0", 39, high}, {"kEffect/kEffectParam6/1", 39, low},
        {"kEffect/kEffectParam6/0", 7, std::nullopt}, {"kEffect/kEffectParam6/0", 0, -30875},
        {"kEffect/kEffectParam7/1", 41, high}, {"kEffect/kEffectParam7/2", 41, low},
        {"kEffect/kEffectParam7/1", 39, -30875}, {"kEffect/kEffectParam7/1", 10, std::nullopt},
        {"kEffect/kEffectParam1/1", 0, -30875}, {"kEffect/kEffectParam2/0", 0, -30875},
        {"kEffect/kEffectParam12/1", 39, -30875}, {"kEffect/kEffectParam12/1", 9, std::nullopt},
        {"kEffect/kEffectParam16/1", 10, -30875}, {"kEffect/kEffectParam20/0", 41, std::nullopt},
        {"kEffect/kEffectParam20/0", 40, -30875},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteEffect(c.name, c.type, wide), c.written) << c.name << " type " << c.type;
    // The two halves together carry the whole value.
    const int h = *WriteEffect("kEffect/kEffectParam1/0", 7, wide);
    const int l = *WriteEffect("kEffect/kEffectParam1/1", 7, wide);
    EXPECT_EQ((h << 16) | l, wide);
}

}  // namespace
