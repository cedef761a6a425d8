// The KX3B converter factories: which names convert under which options,
// their target names, remaps and position walks, and what the converter
// trees make of values.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JN8S.h"
#include "KX3BModel.h"
#include "KX3BTables.h"
#include "TQ.h"
#include "factories/Factories.h"
#include "factories/FactorySupport.h"
#include "mixport/OptionKeys.h"
#include "utilities/Exceptions.h"

namespace kx3b {
namespace {

struct Source : IConversionSource {
    std::string kind;
    std::wstring path() override { return L"show"; }
    std::string type() override { return kind; }
};

// A request with the given options; an option not in the map answers -1.
struct Request : IConversionDescription {
    std::map<QString, int> options;
    Source file;
    bool withSource = true;
    IConversionSource* source() override { return withSource ? &file : nullptr; }
    int targetCount() override { return 0; }
    IConversionTarget* target(int) override { return nullptr; }
    int fromScene() override { return 1; }
    int toScene() override { return 1; }
    int option(QString key) override {
        auto it = options.find(key);
        return it == options.end() ? -1 : it->second;
    }
    void setLibraryConvert(bool) override {}
    void setCategory(int) override {}
    Request& With(const char* key, int value) {
        options[QString::fromLatin1(key)] = value;
        return *this;
    }
};

struct Destroy {
    void operator()(IMixer* m) const { m->Destroy(); }
    void operator()(IParameterConverter* c) const { c->Destroy(); }
};

struct FactoryTest : ::testing::Test {
    KX3BModel kx3b;
    std::unique_ptr<IMixer, Destroy> tq{TQ::create()};
    std::unique_ptr<IMixer, Destroy> jn8s{JN8S::create()};
    TQParameterConverterFactory toTq;
    JN8SParameterConverterFactory toJn8s;

    // What a converter writes for a value, or nothing; dependencies get the
    // given values in the order the tree added them.
    std::optional<int> Run(IParameterConverterFactory& f, IMixer* target, const std::string& src, int value,
                           std::vector<int> deps = {}, int channel = 0, bool library = false) {
        const std::string dst = f.LookupParameterMapping(src, library).value_or(src);
        std::unique_ptr<IParameterConverter, Destroy> c;
        try {
            c.reset(f.CreateConverter(src, dst, &kx3b, target, library));
        } catch (ConverterException* e) {
            ADD_FAILURE() << src << ": " << e->what();
            delete e;
            return std::nullopt;
        }
        if (!c)
            return value;  // the model's plain copy
        EXPECT_EQ(c->GetDependentParameters().size(), deps.size()) << src;
        if (!c->CanConvert(value, deps))
            return std::nullopt;
        ConversionContext context{channel, 0, channel, 0, true};
        const int out = c->Convert(value, deps, context);
        return context.writeValue ? std::optional<int>(out) : std::nullopt;
    }
    std::string Tree(IParameterConverterFactory& f, IMixer* target, const std::string& src, bool library = false) {
        std::unique_ptr<IParameterConverter, Destroy> c(
            f.CreateConverter(src, f.LookupParameterMapping(src, library).value_or(src), &kx3b, target, library));
        return c ? c->Name() : "default";
    }

    // One effect converted as the engine walks the KX3B labels: the effect
    // type, the title words and every effect parameter name in label-table
    // order (every option set), each tree fed the effect type, the KX3B
    // values and what the earlier trees wrote; the last write of a target
    // stays. KX3B effect parameter a holds Kx(a), each title word kTitleWord.
    static int Kx(int a) { return 0x100 + a; }
    static constexpr int kTitleWord = 0x41424344;
    std::map<std::string, int> ConvertEffect(IParameterConverterFactory& f, IMixer* target, int type) {
        Request request;
        auto valueOf = [&](const std::string& label) {
            int a = 0, b = 0;
            if (label == "kEffect/kEffectType")
                return type;
            return tree::SplitEffectParam(label, a, b) ? Kx(a) : kTitleWord;
        };
        std::map<std::string, int> written;
        for (const ParameterRow& row : std::vector<ParameterRow>(kParameterTable, kParameterTable + kParameterCount)) {
            const std::string src = row.name;
            int a = 0, b = 0;
            if (!tree::SplitEffectParam(src, a, b) && src != "kEffect/kEffectType" &&
                !tree::StartsWith(src, "kEffect/kTitle/"))
                continue;
            if (!f.CanConvertParameter(src, &request))
                continue;
            std::string dst = f.LookupParameterMapping(src, false).value_or(src);
            f.RemapDestParam(src, dst, &request);
            std::unique_ptr<IParameterConverter, Destroy> c(f.CreateConverter(src, dst, &kx3b, target, false));
            const int value = valueOf(src);
            if (!c) {
                written[dst] = value;
                continue;
            }
            std::vector<int> deps;
            for (IParameter* p : c->GetDependentParameters()) {
                auto it = written.find(p->GetIdString());
                deps.push_back(p->GetMixer() != target ? valueOf(p->GetIdString())
                                                       : it == written.end() ? 0 : it->second);
            }
            if (!c->CanConvert(value, deps))
                continue;
            ConversionContext context{0, 0, 0, 0, true};
            const int out = c->Convert(value, deps, context);
            if (context.writeValue)
                written[dst] = out;
        }
        return written;
    }
};

TEST_F(FactoryTest, TQNamesRefusalsAndRemaps) {
    for (const NamePair& pair : std::vector<NamePair>(kTqNames, kTqNames + kTqNameCount))
        EXPECT_EQ(toTq.LookupParameterMapping(pair.source, false), std::optional<std::string>(pair.target));
    EXPECT_EQ(toTq.LookupParameterMapping("kEffect/kEffectParam4/3", false), "kEffect/kEffectParam9/0");
    EXPECT_EQ(toTq.LookupParameterMapping("kEffect/kEffectParam4/0", false), std::nullopt);

    Request request;
    EXPECT_TRUE(toTq.CanConvertParameter("kMixGroup/kMuteAssign/3/17-24", nullptr));
    EXPECT_FALSE(toTq.CanConvertParameter("kMixGroup/kMuteAssign/3/17-24", &request));
    EXPECT_FALSE(toTq.CanConvertParameter("kInputPan/kChannelPan/1", &request));
    EXPECT_TRUE(toTq.CanConvertParameter("kMixGroup/kMuteAssign/3", &request));

    // The attenuator option: set or missing moves the target, 0 keeps it.
    for (const auto& [value, remapped] : {std::pair{-1, true}, {1, true}, {0, false}}) {
        Request r;
        if (value >= 0)
            r.With(OptionKeys::KX3BAttenuatorTQDigitalGain, value);
        std::string target = "kInputAttenuator";
        EXPECT_EQ(toTq.RemapDestParam("kInputAttenuator", target, &r), remapped) << value;
        EXPECT_EQ(target, remapped ? "kInputDigitalGain/kDigiGain" : "kInputAttenuator");
    }
    std::unique_ptr<IParameter> center(kx3b.CreateParameter("kSceneCenterBusControl/kCenterBusControl"));
    std::unique_ptr<IConverterIterator> it(toTq.CreateIterator(center.get(), &request));
    EXPECT_EQ(it->First().index, 0);
    it->Next();
    EXPECT_FALSE(it->IsValid());
}

TEST_F(FactoryTest, JN8SRefusalsOverEveryOptionCombination) {
    struct Case {
        const char* name;
        // Converted for mix-to-matrix x output-EQ-default x FX RTN, each off then on.
        bool converts[2][2][2];
    };
    const Case cases[] = {
        {"kMatrixFader", {{{true, true}, {true, true}}, {{false, false}, {false, false}}}},
        {"kMixFader/17-24", {{{false, false}, {false, false}}, {{true, true}, {true, true}}}},
        {"kMixEQ/17-24", {{{false, false}, {false, false}}, {{true, true}, {false, false}}}},
        {"kMixComp/kCompOn/17-24", {{{false, false}, {false, false}}, {{true, true}, {false, false}}}},
        {"kInputToMixPan/2/Stin", {{{false, false}, {false, false}}, {{true, true}, {true, true}}}},
        {"kStereoToMatrix/Level3", {{{true, true}, {true, true}}, {{false, false}, {false, false}}}},
        {"kInputComp/kCompOn", {{{true, false}, {true, false}}, {{true, false}, {true, false}}}},
        {"kInputComp/kCompOn/1-48", {{{false, true}, {false, true}}, {{false, true}, {false, true}}}},
        {"kInputPan/Stin", {{{true, false}, {true, false}}, {{true, false}, {true, false}}}},
        {"kInputPan/Fxrtn", {{{false, true}, {false, true}}, {{false, true}, {false, true}}}},
        {"kHB632/kHB632Gain3/Stin", {{{true, false}, {true, false}}, {{true, false}, {true, false}}}},
        {"kEffect/kEffectParam11/7", {{{false, false}, {false, false}}, {{false, false}, {false, false}}}},
        {"kInputFader", {{{true, true}, {true, true}}, {{true, true}, {true, true}}}},
    };
    for (const Case& c : cases)
        for (int mix = 0; mix < 2; ++mix)
            for (int eq = 0; eq < 2; ++eq)
                for (int fx = 0; fx < 2; ++fx) {
                    Request r;
                    r.With(OptionKeys::KX3BMix17To24ToJN8SMatrix, mix)
                        .With(OptionKeys::OutputChannelEQDefault, eq)
                        .With(OptionKeys::KX3BFxRtnToJN8SStIn, fx);
                    EXPECT_EQ(toJn8s.CanConvertParameter(c.name, &r), c.converts[mix][eq][fx])
                        << c.name << " " << mix << eq << fx;
                }
    // Options missing from the request count as set.
    Request none;
    EXPECT_FALSE(toJn8s.CanConvertParameter("kMixEQ/17-24", &none));
    EXPECT_FALSE(toJn8s.CanConvertParameter("kMatrixFader", &none));
    EXPECT_FALSE(toJn8s.CanConvertParameter("kInputPan/Stin", &none));
    EXPECT_TRUE(toJn8s.CanConvertParameter("kInputPan/Fxrtn", &none));
    EXPECT_TRUE(toJn8s.CanConvertParameter("kEffect/kEffectParam11/7", nullptr));
}

TEST_F(FactoryTest, JN8SNamesRemapAndChannelWalks) {
    for (const NamePair& pair : std::vector<NamePair>(kJn8sNames, kJn8sNames + kJn8sNameCount))
        EXPECT_EQ(toJn8s.LookupParameterMapping(pair.source, false), std::optional<std::string>(pair.target));
    EXPECT_EQ(toJn8s.LookupParameterMapping("kInputDCA/kDCAAssign/1", false), std::nullopt);
    EXPECT_EQ(toJn8s.LookupParameterMapping("kInputDCA/kDCAAssign1", false), "kInputDCA/kDCAAssign");

    for (const auto& [value, remapped] : {std::pair{-1, true}, {1, true}, {0, false}}) {
        Request r;
        if (value >= 0)
            r.With(OptionKeys::KX3BFxRtnToJN8SStIn, value);
        std::string target = "kInputToMixPan/Fxrtn";
        EXPECT_EQ(toJn8s.RemapDestParam("kInputToMixPan/Fxrtn", target, &r), remapped);
        EXPECT_EQ(target, remapped ? "kInputToMixPan/Stin" : "kInputToMixPan/Fxrtn");
    }

    auto indexes = [&](const char* name, const char* type, bool withSource = true) {
        Request r;
        r.file.kind = type;
        r.withSource = withSource;
        std::unique_ptr<IParameter> p(kx3b.CreateParameter(name));
        std::unique_ptr<IConverterIterator> it(toJn8s.CreateIterator(p.get(), &r));
        std::vector<int> seen;
        for (ParameterPosition pos = it->First(); it->IsValid(); pos = it->Next())
            if (seen.empty() || seen.back() != pos.index)
                seen.push_back(pos.index);
        return seen;
    };
    const std::vector<int> skipped = indexes("kInputFader", "KX3");
    ASSERT_EQ(skipped.size(), 56u);
    EXPECT_EQ(skipped[47], 47);
    EXPECT_EQ(skipped[48], 56);
    EXPECT_EQ(indexes("kInputFader", "KX3B").size(), 64u);
    EXPECT_EQ(indexes("kInputFader", "KX3", false).size(), 64u);
    EXPECT_EQ(indexes("kInputToMix/1", "JN8").size(), 56u);
    EXPECT_EQ(indexes("kHB632/kHB632Gain1", "KX3").back(), 15);
    EXPECT_EQ(indexes("kSceneCenterBusControl/kCenterBusControl", "KX3").size(), 1u);
}

TEST_F(FactoryTest, ChannelTreesValues) {
    for (IParameterConverterFactory* f : {static_cast<IParameterConverterFactory*>(&toTq),
                                          static_cast<IParameterConverterFactory*>(&toJn8s)}) {
        IMixer* target = f == &toTq ? tq.get() : jn8s.get();
        EXPECT_EQ(Run(*f, target, "kInputComp/kCompType", 0), 2);
        EXPECT_EQ(Run(*f, target, "kInputComp/kCompType", 1), std::nullopt);
        EXPECT_EQ(Run(*f, target, "kInputComp/kCompType", 3), 5);
        EXPECT_EQ(Run(*f, target, "kMixComp/kCompType", 1), 3);
        EXPECT_EQ(Run(*f, target, "kInputComp/kCompRatio", 9, {1}), std::nullopt);
        EXPECT_EQ(Run(*f, target, "kInputComp/kCompRatio", 9, {2}), 9);
        EXPECT_EQ(Run(*f, target, "kMixType/kMixTypeFix", 0), 1);
        EXPECT_EQ(Run(*f, target, "kInputInsert/kInsertLocation", 3), 2);
        EXPECT_EQ(Run(*f, target, "kMixToStereo", 40, {1}), 0);
        EXPECT_EQ(Run(*f, target, "kMixToStereo", 40, {0}), 40);
        EXPECT_EQ(Tree(*f, target, "kMixToStereo", true), "default");
        // Mono pans alternate hard left and right in pan mode 3.
        EXPECT_EQ(Run(*f, target, "kInputPan/1-48", 10, {3}, 4), -63);
        EXPECT_EQ(Run(*f, target, "kInputPan/1-48", 10, {3}, 5), 63);
        EXPECT_EQ(Run(*f, target, "kInputPan/1-48", 10, {1}, 5), 10);
        EXPECT_EQ(Tree(*f, target, "kInputPan/1-48", true), "default");
        // One group's flag out of the mask.
        EXPECT_EQ(Run(*f, target, "kInputDCA/kDCAAssign/3", 0x04), 1);
        EXPECT_EQ(Run(*f, target, "kInputDCA/kDCAAssign/2", 0x04), 0);
        // Effect type: 18 and 41 and 62 become 58, up to 61 copied, above not.
        EXPECT_EQ(Run(*f, target, "kEffect/kEffectType", 18), 58);
        EXPECT_EQ(Run(*f, target, "kEffect/kEffectType", 62), 58);
        EXPECT_EQ(Run(*f, target, "kEffect/kEffectType", 5), 5);
        EXPECT_EQ(Run(*f, target, "kEffect/kEffectType", 63), std::nullopt);
        EXPECT_EQ(Run(*f, target, "kEffect/kTitle/1", 7, {62}), 0x00F5F6FC);
        EXPECT_EQ(Run(*f, target, "kEffect/kTitle/2", 7, {41}), 0x5652422D);  // "VRB-"
        EXPECT_EQ(Run(*f, target, "kEffect/kTitle/4", 7, {62}), 0x6C6C2020);  // "ll  "
        EXPECT_EQ(Run(*f, target, "kEffect/kTitle/4", 7, {5}), std::nullopt);
        EXPECT_EQ(Run(*f, target, "kEffect/kTitle", 7, {62}), std::nullopt);
    }
    // TQ only: the stereo key-in range filter and map; the mix group of
    // mixes 17 to 24 reads its number before the suffix on JN8S.
    EXPECT_EQ(Run(toTq, tq.get(), "kStereoComp/kCompKeyIn", 15), 7);
    EXPECT_EQ(Run(toTq, tq.get(), "kStereoComp/kCompKeyIn", 8), std::nullopt);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kStereoComp/kCompKeyIn", 15), 7);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kStereoComp/kCompKeyIn", 5), std::nullopt);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kStereoComp/kCompKeyIn", 20), std::nullopt);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kMixGroup/kMuteAssign/8/17-24", 0x80), 1);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kInputPan/Stin", 10, {3}), 10);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kInputPan/Stin", 10, {1}), 0);
    EXPECT_EQ(Run(toTq, tq.get(), "kSceneSurroundMode/kSurroundMode", 2, {2}), 1);
    EXPECT_EQ(Run(toTq, tq.get(), "kSceneSurroundMode/kSurroundMode", 1, {1}), 0);
    EXPECT_EQ(Tree(toTq, tq.get(), "kPEQ/kEQ1G"), "default");
    EXPECT_EQ(Run(toTq, tq.get(), "kPEQ/kEQ1G", 30, {2}, 0, true), 0);
    EXPECT_EQ(Run(toTq, tq.get(), "kPEQ/kEQ1G", 30, {1}, 0, true), 30);
}

TEST(GroupBitTest, ANameWithoutItsNumberWritesNothing) {
    EXPECT_EQ(tree::GroupBit("kInputDCA/kDCAAssign/3"), 2);
    EXPECT_EQ(tree::GroupBit("kInputDCA/kDCAAssign"), -1);
    BitOfValueConverter step(tree::GroupBit("kInputDCA/kDCAAssign"));
    ConversionContext context;
    step.Convert(0xFF, {}, context);
    EXPECT_FALSE(context.writeValue);
}

TEST_F(FactoryTest, EffectParameterTreesAndMerges) {
    // Type 10: JN8S parameter 1 takes KX3B 1 (high half) and 2 (low half).
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kEffect/kEffectParam1/0", 0x1234, {10, 0}), 0x12340000);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kEffect/kEffectParam2/1", 0x5678, {10, 0x12340000}), 0x12345678);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kEffect/kEffectParam1/0", 0x11234, {5, 0}), 0x1234);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kEffect/kEffectParam2/1", 0x5678, {5, 0}), std::nullopt);
    // Type 9: JN8S 2 to 11 take KX3B 3 to 12; JN8S 21 and above not written.
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kEffect/kEffectParam3/2", 7, {9, 0}), 7);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kEffect/kEffectParam12/3", 7, {9}), 7);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kEffect/kEffectParam21/0", 7, {9}), std::nullopt);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kEffect/kEffectParam21/0", 7, {5}), 7);
    // The prefix rule converts 5/0 and 12/0 for every type.
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kEffect/kEffectParam5/0", 7), 7);
    EXPECT_EQ(Run(toJn8s, jn8s.get(), "kEffect/kEffectParam12/0", 0x18000), -32768);
    // TQ: 1/1 for types 49 and 61 offsets by -840 and clamps to TQ parameter 4.
    EXPECT_EQ(Run(toTq, tq.get(), "kEffect/kEffectParam1/1", 900, {49}), 60);
    EXPECT_EQ(Run(toTq, tq.get(), "kEffect/kEffectParam1/1", 900, {7}), std::nullopt);
    EXPECT_EQ(Run(toTq, tq.get(), "kEffect/kEffectParam3/3", 900, {61}), 60);
    EXPECT_EQ(Run(toTq, tq.get(), "kEffect/kEffectParam3/2", 0x5678, {21, 0x12340000}), 0x12345678);
    EXPECT_EQ(Run(toTq, tq.get(), "kEffect/kEffectParam3/2", 0x15678, {7, 0}), 0x5678);
    EXPECT_EQ(Run(toTq, tq.get(), "kEffect/kEffectParam7/0", 3, {49}), 720);
    EXPECT_EQ(Run(toTq, tq.get(), "kEffect/kEffectParam28/0", 3, {61}), 1);
    EXPECT_EQ(Run(toTq, tq.get(), "kEffect/kEffectParam28/0", 3, {5}), 3);
    EXPECT_EQ(Run(toTq, tq.get(), "kEffect/kEffectParam3/1", 0x10005), 5);
    EXPECT_EQ(Run(toTq, tq.get(), "kEffect/kEffectParam20/2", 6), 6);
    EXPECT_EQ(Run(toTq, tq.get(), "kEffect/kEffectParam13/4", 6, {39}), 6);
    EXPECT_EQ(Run(toTq, tq.get(), "kEffect/kEffectParam13/4", 6, {41}), std::nullopt);
}

// Whole effects of each special type (and some others) converted name by name
// in label-table order: the merges come out whole only because the first
// half's name precedes the second's, and where two names write one target
// the later one stays.
TEST_F(FactoryTest, EffectsOfEachTypeConvertInLabelTableOrder) {
    auto K = [](int a) { return Kx(a); };
    auto M = [](int a, int b) { return static_cast<int>((unsigned(Kx(a)) << 16) | unsigned(Kx(b))); };
    constexpr int kTitle1 = 0x00F5F6FC;
    const std::optional<int> none;
    struct Want {
        const char* factory;
        int type;
        // Target effect parameter number (0: the effect type, -1: the first
        // title word) and what it must hold, or nothing written.
        std::vector<std::pair<int, std::optional<int>>> values;
    };
    const Want wants[] = {
        // Other types keep their title through the whole-title name, not the words.
        {"jn8s", 5, {{0, 5}, {-1, none}, {1, K(1)}, {2, K(2)}, {3, K(3)}, {6, K(6)}, {12, K(12)}, {21, K(21)},
                     {32, K(32)}}},
        {"jn8s", 7, {{1, M(1, 2)}, {2, K(3)}, {3, K(4)}, {4, K(5)}, {5, K(6)}, {6, K(7)}, {7, K(8)}, {8, none},
                     {9, K(9)}, {12, K(12)}, {21, none}}},
        {"jn8s", 9, {{1, M(1, 2)}, {2, K(3)}, {6, K(7)}, {8, K(9)}, {11, K(12)}, {12, K(12)}, {21, none}}},
        {"jn8s", 10, {{1, M(1, 2)}, {2, M(3, 4)}, {3, M(5, 6)}, {4, M(7, 8)}, {5, K(9)}, {6, K(10)}, {12, K(16)},
                      {16, K(20)}, {17, K(17)}, {21, none}}},
        {"jn8s", 18, {{0, 58}, {-1, kTitle1}, {1, K(1)}, {6, K(6)}}},
        {"jn8s", 21, {{1, K(1)}, {2, M(2, 3)}, {3, K(4)}, {6, K(7)}, {7, none}, {8, K(8)}, {21, none}}},
        {"jn8s", 39, {{6, M(6, 7)}, {7, K(8)}, {8, K(9)}, {12, K(13)}, {21, none}}},
        {"jn8s", 41, {{0, 58}, {-1, kTitle1}, {6, M(6, 7)}, {7, M(8, 9)}, {8, M(10, 11)}, {9, K(12)}, {21, none}}},
        {"jn8s", 49, {{1, K(1)}, {7, K(7)}, {28, K(28)}}},
        {"jn8s", 61, {{0, 61}, {1, K(1)}, {32, K(32)}}},
        {"jn8s", 62, {{0, 58}, {-1, kTitle1}, {1, K(1)}}},
        {"jn8s", 70, {{0, none}, {-1, none}, {1, K(1)}}},
        {"tq", 5, {{0, 5}, {1, K(1)}, {3, K(3)}, {6, K(6)}, {12, K(12)}}},
        {"tq", 7, {{1, M(1, 2)}, {6, K(7)}, {7, K(8)}, {21, none}}},
        {"tq", 9, {{1, M(1, 2)}, {2, K(3)}, {21, none}}},
        {"tq", 10, {{1, M(1, 2)}, {2, M(3, 4)}, {3, M(5, 6)}, {4, M(7, 8)}}},
        {"tq", 18, {{0, 58}, {-1, kTitle1}, {1, K(1)}}},
        {"tq", 21, {{2, M(2, 3)}}},
        {"tq", 39, {{6, M(6, 7)}}},
        {"tq", 41, {{0, 58}, {6, M(6, 7)}, {7, M(8, 9)}, {8, M(10, 11)}}},
        {"tq", 49, {{1, K(21)}, {7, 720}, {28, none}}},
        {"tq", 61, {{1, K(12)}, {7, 720}, {28, 1}}},
        {"tq", 62, {{0, 58}, {-1, kTitle1}, {1, K(1)}}},
        {"tq", 70, {{0, none}, {1, K(1)}}},
    };
    for (const Want& want : wants) {
        const bool toJN8S = std::string(want.factory) == "jn8s";
        const std::map<std::string, int> written =
            toJN8S ? ConvertEffect(toJn8s, jn8s.get(), want.type) : ConvertEffect(toTq, tq.get(), want.type);
        for (const auto& [number, value] : want.values) {
            const std::string label = number == 0    ? "kEffect/kEffectType"
                                      : number == -1 ? "kEffect/kTitle/1"
                                                     : "kEffect/kEffectParam" + std::to_string(number) + "/0";
            auto it = written.find(label);
            EXPECT_EQ(it == written.end() ? std::nullopt : std::optional<int>(it->second), value)
                << want.factory << " type " << want.type << " " << label;
        }
    }
}

// The lookup answers as a search in table order would: the first pair of a
// name, nothing past the given count, nothing for an unknown name.
TEST(FindPairTest, AnswersTheFirstPairWithinTheGivenCount) {
    static const NamePair pairs[] = {{"a", "1"}, {"b", "2"}, {"a", "3"}, {"c", "4"}};
    EXPECT_STREQ(FindPair(pairs, 4, "a"), "1");
    EXPECT_STREQ(FindPair(pairs, 4, "c"), "4");
    EXPECT_EQ(FindPair(pairs, 3, "c"), nullptr);
    EXPECT_EQ(FindPair(pairs, 4, "d"), nullptr);
    EXPECT_STREQ(FindPair(pairs, 3, "b"), "2");
}

}  // namespace
}  // namespace kx3b
