// The converter framework: iterators, the converter lookup every model runs,
// parameters and the exceptions that cross library boundaries.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mixport_test/NullMixer.h"
#include "utilities/Utilities.h"

namespace {

std::vector<ParameterPosition> walk(IConverterIterator& it) {
    std::vector<ParameterPosition> positions;
    for (ParameterPosition p = it.First(); it.IsValid(); p = it.Next())
        positions.push_back(p);
    return positions;
}

using Positions = std::vector<ParameterPosition>;

}  // namespace

TEST(ParameterIteratorTest, WalksIndexesAndSubIndexesWithStepsSkipsAndALastIndex) {
    struct Case {
        const char* name;
        int first, last, subFirst, subLast, step;
        std::vector<ParameterRange> skips;
        int lastIndex;  // -1: keep
        Positions expected;
    };
    const Case cases[] = {
        {"indexes and sub-indexes", 0, 1, 0, 1, 1, {}, -1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"every eighth channel", 2, 47, 0, 0, 8, {}, -1, {{2, 0}, {10, 0}, {18, 0}, {26, 0}, {34, 0}, {42, 0}}},
        {"skipped channels", 46, 57, 0, 0, 1, {{48, 55}}, -1, {{46, 0}, {47, 0}, {56, 0}, {57, 0}}},
        {"lowered last index", 0, 63, 0, 0, 1, {}, 2, {{0, 0}, {1, 0}, {2, 0}}},
        {"skip to the end", 0, 3, 0, 0, 1, {{2, 9}}, -1, {{0, 0}, {1, 0}}},
        {"no sub-index", 0, 3, 1, 0, 1, {}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterIterator it(c.first, c.last, c.subFirst, c.subLast, c.step);
        for (const ParameterRange& r : c.skips)
            it.AddChannelSkip(r);
        if (c.lastIndex >= 0)
            it.SetLastIndex(c.lastIndex);
        EXPECT_EQ(walk(it), c.expected);
    }
}

TEST(ParameterIteratorTest, NextIndexStaysOnAJustEnteredIndexSoTwoWalksStayAligned) {
    ParameterIterator it(0, 2, 0, 2);
    it.First();
    EXPECT_FALSE(it.IsNewIndex());
    EXPECT_EQ(it.NextIndex(), (ParameterPosition{1, 0}));
    EXPECT_TRUE(it.IsNewIndex());
    EXPECT_EQ(it.NextIndex(), (ParameterPosition{1, 0})) << "already at the first position of a new index";
    EXPECT_EQ(it.Next(), (ParameterPosition{1, 1}));
    EXPECT_FALSE(it.IsNewIndex());
    EXPECT_EQ(it.NextIndex(), (ParameterPosition{2, 0}));
    it.Next();
    it.Next();
    EXPECT_EQ(it.Next(), (ParameterPosition{3, 0}));
    EXPECT_FALSE(it.IsValid());
}

// Two iterators walked in step through the interface, one position at a time.
std::vector<std::pair<ParameterPosition, ParameterPosition>> stepByStep(IConverterIterator& s, IConverterIterator& t) {
    std::vector<std::pair<ParameterPosition, ParameterPosition>> positions;
    ParameterPosition sp = s.First();
    ParameterPosition tp = t.First();
    while (s.IsValid() && t.IsValid()) {
        positions.push_back({sp, tp});
        sp = s.Next();
        tp = t.Next();
        if (s.IsNewIndex())
            tp = t.NextIndex();
        if (t.IsNewIndex())
            sp = s.NextIndex();
    }
    return positions;
}

TEST(ParameterIteratorTest, WalkingTwoInStepMeetsTheStepByStepWalk) {
    struct Shape {
        int first, last, subFirst, subLast, step;
        std::vector<ParameterRange> skips;
        int lastIndex;  // -1: keep
    };
    const auto make = [](const Shape& shape) {
        auto it = std::make_unique<ParameterIterator>(shape.first, shape.last, shape.subFirst, shape.subLast,
                                                      shape.step);
        for (const ParameterRange& r : shape.skips)
            it->AddChannelSkip(r);
        if (shape.lastIndex >= 0)
            it->SetLastIndex(shape.lastIndex);
        return it;
    };
    const Shape shapes[] = {
        {0, 3, 0, 0, 1, {}, -1},       {0, 2, 0, 3, 1, {}, -1},  {1, 4, 2, 5, 1, {}, -1},
        {2, 47, 0, 1, 8, {}, -1},      {46, 57, 0, 2, 1, {{48, 55}}, -1},
        {0, 9, 0, 1, 1, {{0, 1}, {5, 5}}, -1}, {0, 63, 0, 0, 1, {}, 2},  {0, 3, 0, 0, 1, {{2, 9}}, -1},
        {0, 3, 1, 0, 1, {}, -1},       {5, 2, 0, 0, 1, {}, -1},  {0, 0, -1, 1, 1, {}, -1},
    };
    for (const Shape& source : shapes)
        for (const Shape& target : shapes) {
            SCOPED_TRACE(testing::Message() << "source " << source.first << ".." << source.last << " sub "
                                            << source.subFirst << ".." << source.subLast << ", target "
                                            << target.first << ".." << target.last << " sub " << target.subFirst
                                            << ".." << target.subLast);
            const auto expected = stepByStep(*make(source), *make(target));
            std::vector<std::pair<ParameterPosition, ParameterPosition>> walked;
            ParameterIterator::WalkInStep(*make(source), *make(target), [&](ParameterPosition s, ParameterPosition t) {
                walked.push_back({s, t});
                return true;
            });
            EXPECT_EQ(walked, expected);
        }
}

TEST(ParameterIteratorTest, WalkingInStepStopsAfterThePositionThatSaysSo) {
    ParameterIterator source(0, 3, 0, 1), target(0, 3, 0, 0);
    std::vector<ParameterPosition> walked;
    ParameterIterator::WalkInStep(source, target, [&](ParameterPosition s, ParameterPosition) {
        walked.push_back(s);
        return walked.size() < 3;
    });
    EXPECT_EQ(walked, (Positions{{0, 0}, {1, 0}, {2, 0}}));
}

TEST(ParameterIteratorTest, ConstantIteratorYieldsOnePosition) {
    ConstantIterator it(0, 0);
    EXPECT_EQ(walk(it), (Positions{{0, 0}}));
    // Deleting through the interface runs the iterator's own destructor.
    std::unique_ptr<IConverterIterator> owned(new ConstantIterator(3, 4));
    EXPECT_EQ(owned->First(), (ParameterPosition{3, 4}));
}

TEST(GetDigitsAtEndTest, ReadsTheTrailingNumber) {
    const std::pair<const char*, int> cases[] = {
        {"kInputHA/kHAGain/3", 3}, {"kInputHA/kHAGain/47", 47}, {"kInputFader", -1},
        {"", -1},                  {"12", 12},                  {"a/99999999999", -1},
    };
    for (const auto& [label, expected] : cases)
        EXPECT_EQ(GetDigitsAtEnd(label), expected) << label;
}

namespace {

// A model that knows a fixed set of labels; everything else is unknown.
class LabelModel : public mixport_test::NullMixer {
public:
    LabelModel(std::string id, std::map<std::string, int> labels) : NullMixer(std::move(id)), labels_(std::move(labels)) {}
    IParameter* CreateParameter(const std::string& label) override {
        const auto it = labels_.find(label);
        if (it == labels_.end())
            throw new ParameterNotFoundException("Parameter Id not found", label, GetMixerId());
        return new Parameter(this, it->second, label, 0, it->second, 0, 0);
    }
    void LookupParameterRanges(const std::string& label, int& a, int& b, int& c, int& d) override {
        a = 0;
        b = labels_.at(label);
        c = 1;
        d = 2;
    }

private:
    std::map<std::string, int> labels_;
};

// Renames "kOld" to "kNew", remaps "kNew" to "kOption", refuses "kNever" and
// makes its own converter for "kSpecial".
class RenamingFactory : public ParameterConverterFactory {
public:
    bool CanConvertParameter(const std::string& label, IConversionDescription*) override { return label != "kNever"; }
    std::optional<std::string> LookupParameterMapping(const std::string& label, bool) override {
        if (label == "kOld")
            return "kNew";
        return std::nullopt;
    }
    bool RemapDestParam(const std::string&, std::string& target, IConversionDescription*) override {
        if (target != "kRemapMe")
            return false;
        target = "kOption";
        return true;
    }
    IParameterConverter* CreateConverter(const std::string& s, const std::string& t, IMixer* a, IMixer* b,
                                         bool) override {
        if (s != "kSpecial")
            return nullptr;
        struct Special : CopyPasteParamConverter {
            using CopyPasteParamConverter::CopyPasteParamConverter;
            std::string Name() override { return "Special"; }
        };
        return new Special(s, t, a, b);
    }
};

}  // namespace

TEST(GetConverterFromFactoryTest, FactoryDecidesLabelsAndAPlainCopyIsTheFallback) {
    LabelModel source("JN8S", {{"kOld", 1}, {"kSame", 2}, {"kRemapMe", 1}, {"kSpecial", 1}, {"kNever", 1}});
    LabelModel target("TQ", {{"kNew", 5}, {"kSame", 2}, {"kOption", 1}, {"kSpecial", 1}});
    RenamingFactory factory;
    struct Case {
        const char* label;
        const char* name;    // converter name, null: no converter
        const char* target;  // target label
    };
    const Case cases[] = {
        {"kOld", "CopyPasteParamConverter", "kNew"},
        {"kSame", "CopyPasteParamConverter", "kSame"},
        {"kRemapMe", "CopyPasteParamConverter", "kOption"},
        {"kSpecial", "Special", "kSpecial"},
        {"kNever", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<IParameterConverter> converter(
            GetConverterFromFactory(&factory, c.label, &source, &target, nullptr, false));
        if (!c.name) {
            EXPECT_EQ(converter, nullptr);
            continue;
        }
        ASSERT_NE(converter, nullptr);
        EXPECT_EQ(converter->Name(), c.name);
        EXPECT_EQ(converter->GetSourceParameter()->GetIdString(), c.label);
        EXPECT_EQ(converter->GetTargetParameter()->GetIdString(), c.target);
        EXPECT_EQ(converter->GetTargetParameter()->GetMixerId(), "TQ");
        // Without a factory iterator the walk covers the parameter's ranges.
        std::unique_ptr<IConverterIterator> it(converter->GetTargetIterator(nullptr));
        EXPECT_EQ(walk(*it).size(), static_cast<std::size_t>(converter->GetTargetParameter()->GetEnd() + 1));
    }
    EXPECT_EQ(GetConverterFromFactory(nullptr, "kSame", &source, &target, nullptr, false), nullptr);
}

TEST(GetConverterFromFactoryTest, AnUnknownTargetLabelThrowsFromTheLookupAndLeaksNothing) {
    LabelModel source("JN8S", {{"kOnlyHere", 1}});
    LabelModel target("TQ", {});
    ParameterConverterFactory factory;
    try {
        delete GetConverterFromFactory(&factory, "kOnlyHere", &source, &target, nullptr, false);
        FAIL() << "expected ParameterNotFoundException";
    } catch (ParameterNotFoundException* raw) {
        std::unique_ptr<ParameterNotFoundException> e(raw);
        EXPECT_STREQ(e->what(), "Parameter Id not found");
        EXPECT_EQ(e->parameter(), "kOnlyHere");
        EXPECT_EQ(e->mixer(), "TQ");
    }
}

TEST(ParameterTest, RangesComeFromTheModelOrTheCaller) {
    LabelModel model("KX3B", {{"kInputFader", 63}});
    Parameter asked(&model, 55, "kInputFader", ParameterTraits{true, false});
    EXPECT_EQ(asked.GetStart(), 0);
    EXPECT_EQ(asked.GetEnd(), 63);
    EXPECT_EQ(asked.SubIndexStart(), 1);
    EXPECT_EQ(asked.SubIndexEnd(), 2);
    EXPECT_EQ(asked.GetId(), 55);
    EXPECT_EQ(asked.GetMixerId(), "KX3B");
    EXPECT_EQ(asked.GetMixer(), &model);
    EXPECT_TRUE(asked.IsOutputParameter());
    EXPECT_FALSE(asked.IsStereoParameter());
}

TEST(ParameterTest, AnOptionalParameterIsNullWhereTheModelDoesNotServeIt) {
    LabelModel model("TQ", {{"kEffect/kEffectBypass", 7}});
    std::unique_ptr<IParameter> served(OptionalParameter(&model, "kEffect/kEffectBypass"));
    ASSERT_NE(served, nullptr);
    EXPECT_EQ(served->GetIdString(), "kEffect/kEffectBypass");
    EXPECT_EQ(OptionalParameter(&model, "kEffect/kNoSuchThing"), nullptr);
    EXPECT_EQ(OptionalParameter(nullptr, "kEffect/kEffectBypass"), nullptr);
}

TEST(ExceptionTest, KindsAreCaughtByTheirBaseAndKeepTheirDetails) {
    const auto throwing = [](int kind) {
        switch (kind) {
        case 0: throw new IOException("Cannot read data");
        case 1: throw new ParameterException("start must be less than end", "start");
        case 2: throw new MixerException("Setting value error", "TQ", -3);
        case 3: throw new DecodeException("Start returned false", "JN8S");
        case 4: throw new EncodeException("Start returned false", "DV5");
        default: throw new VersionException("File format is an unsupported version", "KX3B");
        }
    };
    const char* texts[] = {"Cannot read data", "start must be less than end", "Setting value error",
                           "Start returned false", "Start returned false", "File format is an unsupported version"};
    for (int kind = 0; kind < 6; ++kind) {
        try {
            throwing(kind);
        } catch (ConverterException* raw) {
            std::unique_ptr<ConverterException> e(raw);
            EXPECT_STREQ(e->what(), texts[kind]);
            if (auto* m = dynamic_cast<MixerException*>(e.get())) {
                EXPECT_EQ(m->code(), -3);
                EXPECT_EQ(m->mixer(), "TQ");
            }
            if (auto* p = dynamic_cast<ParameterException*>(e.get())) {
                EXPECT_EQ(p->parameter(), "start");
            }
        }
    }
}
