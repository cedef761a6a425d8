// The source values a pass keeps: what a kept read answers must be what the
// model answers, whatever the parameter, position, model or pass.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mixport_test/NullMixer.h"
#include "utilities/Utilities.h"
#include "utilities/SourceReads.h"

namespace {

// Answers a value made of everything a read names, and of its generation
// (which a test changes as a recall would); counts reads and, where asked,
// notes them as a KX40 counts a value it could not read.
class CountingModel : public mixport_test::NullMixer {
public:
    CountingModel() : NullMixer("KX40") {}
    IParameter* CreateParameter(const std::string& label) override { return new Parameter(this, 1, label, 0, 7, 0, 3); }
    int GetValue(IParameter* p, int index, int subIndex) override {
        ++reads;
        if (p->GetIdString() == noted)
            ++notes;
        return static_cast<int>(p->GetIdString().size()) * 100000 + generation * 10000 + index * 10 + subIndex;
    }
    static unsigned long Notes(const void* model) { return static_cast<const CountingModel*>(model)->notes; }

    int reads = 0;
    unsigned long notes = 0;
    int generation = 0;
    std::string noted;  // the label whose reads are noted
};

struct Read {
    const char* label;
    int index, subIndex;
};

// Each read differs from the first in one thing the kept value depends on.
const Read kReads[] = {
    {"sel", 2, 0},   // the first
    {"sel", 2, 0},   // the same again: kept
    {"sel", 3, 0},   // another index
    {"sel", 2, 1},   // another sub-index
    {"type", 2, 0},  // another parameter (other label length)
    {"typ", 2, 0},   // another parameter (same length as the first)
};

TEST(SourceReadsTest, AKeptReadAnswersWhatTheModelAnswers) {
    CountingModel source, target;
    SourceReads reads;
    const std::unique_ptr<IParameter> sel(source.CreateParameter("sel")), type(source.CreateParameter("type")),
        typ(source.CreateParameter("typ"));
    const auto parameter = [&](const std::string& label) {
        return label == "sel" ? sel.get() : label == "type" ? type.get() : typ.get();
    };
    // Every read twice per pass, over two passes that see different values.
    for (int pass = 0; pass < 2; ++pass) {
        reads.StartPass();
        source.generation = pass;
        const SourceReads::Scope scope(reads, &source, &target);
        for (int round = 0; round < 2; ++round)
            for (const Read& r : kReads) {
                IParameter* p = parameter(r.label);
                const int direct = source.GetValue(p, r.index, r.subIndex);
                EXPECT_EQ(SourceReads::ReadCurrent(&source, p, r.index, r.subIndex), direct)
                    << r.label << " " << r.index << "/" << r.subIndex << " pass " << pass;
            }
    }
    // Five distinct positions a pass, each read once through the pass (the
    // direct reads of the test itself counted apart).
    const int direct = 2 * 2 * 6;
    EXPECT_EQ(source.reads - direct, 2 * 5);
    EXPECT_EQ(reads.KeptCount(), 5u);
}

TEST(SourceReadsTest, OnlyTheCurrentSourcesCleanReadsAreKept) {
    CountingModel source, other;
    SourceReads reads;
    const std::unique_ptr<IParameter> sel(source.CreateParameter("sel")), bad(source.CreateParameter("bad"));
    const std::unique_ptr<IParameter> otherSel(other.CreateParameter("sel"));
    struct Case {
        const char* what;
        IMixer* scopeSource;
        IMixer* scopeTarget;
        IMixer* model;
        IParameter* parameter;
        bool watched;
        int expectedReads;  // of two reads of the same position
    };
    const Case cases[] = {
        {"source", &source, &other, &source, sel.get(), true, 1},
        {"the target", &other, &source, &source, sel.get(), true, 2},
        {"a model that is source and target", &source, &source, &source, sel.get(), true, 2},
        {"another model than the source", &source, nullptr, &other, otherSel.get(), true, 2},
        {"a noted read", &source, &other, &source, bad.get(), true, 2},
        {"a noted read, unwatched", &source, &other, &source, bad.get(), false, 1},
    };
    source.noted = "bad";
    for (const Case& c : cases) {
        SourceReads pass;
        pass.StartPass();
        const SourceReads::Scope scope(pass, c.scopeSource, c.scopeTarget);
        if (c.watched)
            SourceReads::WatchCurrent(&CountingModel::Notes, &source);
        auto* counted = static_cast<CountingModel*>(c.model);
        const int before = counted->reads;
        const unsigned long notesBefore = source.notes;
        const int first = SourceReads::ReadCurrent(c.model, c.parameter, 4, 0);
        EXPECT_EQ(SourceReads::ReadCurrent(c.model, c.parameter, 4, 0), first) << c.what;
        EXPECT_EQ(counted->reads - before, c.expectedReads) << c.what;
        if (c.watched && c.parameter == bad.get())
            EXPECT_EQ(source.notes - notesBefore, 2u) << "every noted read is noted again";
    }
    // No pass current: every read is the model's.
    const int before = source.reads;
    SourceReads::ReadCurrent(&source, sel.get(), 1, 0);
    SourceReads::ReadCurrent(&source, sel.get(), 1, 0);
    EXPECT_EQ(source.reads - before, 2);
}

// A parameter object whose label a test changes: what a freed object's
// address holds when another parameter is made there.
class RelabelledParameter : public Parameter {
public:
    RelabelledParameter(IMixer* model, const std::string& label) : Parameter(model, 1, label, 0, 7, 0, 3), label_(label) {}
    const std::string& GetIdString() override { return label_; }
    std::string label_;
};

// However a position is found (by an object seen before, an object met late,
// an index beyond the indexed table, another sub-index at a kept index, an
// object now of another label), a kept read answers what the model answers,
// and each position is read from the model once a pass.
TEST(SourceReadsTest, EveryWayToAPositionAnswersWhatTheModelAnswers) {
    CountingModel source, target;
    RelabelledParameter sel(&source, "sel"), alsoSel(&source, "sel"), remade(&source, "sel");
    // Enough objects of two labels that some share a place in the table of
    // objects seen, met only after many reads.
    std::vector<std::unique_ptr<RelabelledParameter>> late;
    for (int i = 0; i < 600; ++i)
        late.push_back(std::make_unique<RelabelledParameter>(&source, i % 2 ? "sel" : "mode"));
    struct Step {
        const char* what;
        IParameter* parameter;
        const char* relabel;  // the object's label from this step on; null: as it is
        int index, subIndex;
        int modelReads;  // the model's reads this step makes
    };
    const Step steps[] = {
        {"first read", &sel, nullptr, 2, 0, 1},
        {"again", &sel, nullptr, 2, 0, 0},
        {"another object of the label", &alsoSel, nullptr, 2, 0, 0},
        {"another sub-index at a kept index", &sel, nullptr, 2, 1, 1},
        {"the first sub-index again", &alsoSel, nullptr, 2, 0, 0},
        {"the other sub-index again", &sel, nullptr, 2, 1, 0},
        {"an index beyond the table", &sel, nullptr, 5000, 0, 1},
        {"beyond the table again", &alsoSel, nullptr, 5000, 0, 0},
        {"a negative index", &sel, nullptr, -3, 0, 1},
        {"a negative index again", &sel, nullptr, -3, 0, 0},
        {"the object of the remade label, as it was", &remade, nullptr, 4, 0, 1},
        {"the object now of another label", &remade, "mode", 4, 0, 1},
        {"the object now of another label, again", &remade, nullptr, 4, 0, 0},
        {"the label it had, by another object", &sel, nullptr, 4, 0, 0},
        {"the object of its first label again", &remade, "sel", 4, 0, 0},
    };
    SourceReads reads;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        sel.label_ = alsoSel.label_ = remade.label_ = "sel";
        reads.StartPass();
        source.generation = pass;
        const SourceReads::Scope scope(reads, &source, &target);
        for (const Step& step : steps) {
            if (step.relabel)
                static_cast<RelabelledParameter*>(step.parameter)->label_ = step.relabel;
            const int expected = source.GetValue(step.parameter, step.index, step.subIndex);
            const int before = source.reads;
            EXPECT_EQ(SourceReads::ReadCurrent(&source, step.parameter, step.index, step.subIndex), expected)
                << step.what;
            EXPECT_EQ(source.reads - before, step.modelReads) << step.what;
        }
        // Met late, both labels' objects answer their own label's value, read
        // once for each of the two labels.
        const int before = source.reads;
        for (int round = 0; round < 2; ++round)
            for (const auto& p : late)
                EXPECT_EQ(SourceReads::ReadCurrent(&source, p.get(), 6, 0), source.GetValue(p.get(), 6, 0))
                    << p->label_;
        EXPECT_EQ(source.reads - before, 2 * 600 + 2) << "the late objects' positions are read once a label";
        EXPECT_EQ(reads.KeptCount(), 8u);
    }
}

// A scope left restores the pass around it; a scope for another source
// forgets what the pass kept of the first one.
TEST(SourceReadsTest, ScopesNestAndASourceChangeForgets) {
    CountingModel a, b;
    const std::unique_ptr<IParameter> sel(a.CreateParameter("sel"));
    SourceReads reads;
    reads.StartPass();
    {
        const SourceReads::Scope outer(reads, &a, &b);
        SourceReads::ReadCurrent(&a, sel.get(), 0, 0);
        {
            SourceReads inner;
            const SourceReads::Scope nested(inner, &b, &a);
            EXPECT_EQ(inner.KeptCount(), 0u);
            SourceReads::ReadCurrent(&a, sel.get(), 0, 0);  // a is not the inner source
            EXPECT_EQ(inner.KeptCount(), 0u);
        }
        const int before = a.reads;
        SourceReads::ReadCurrent(&a, sel.get(), 0, 0);
        EXPECT_EQ(a.reads, before) << "the outer pass is current again";
    }
    {
        const SourceReads::Scope swapped(reads, &b, &a);
        EXPECT_EQ(reads.KeptCount(), 0u);
    }
}

// A judgement reads its selector through the current pass.
TEST(SourceReadsTest, JudgementsOfAPassReadTheSelectorOnce) {
    CountingModel source, target;
    const int selected = source.GetValue(std::unique_ptr<IParameter>(source.CreateParameter("sel")).get(), 5, 0);
    JudgeBankValueConverter bank(&source, source.CreateParameter("sel"), selected);
    JudgeBankValueConverter otherBank(&source, source.CreateParameter("sel"), selected + 1);
    SourceReads reads;
    reads.StartPass();
    const SourceReads::Scope scope(reads, &source, &target);
    const int before = source.reads;
    for (int i = 0; i < 3; ++i) {
        ConversionContext context{5, 0, 5, 0, true};
        bank.Convert(1, {}, context);
        EXPECT_TRUE(context.writeValue);
        ConversionContext other{5, 0, 5, 0, true};
        otherBank.Convert(1, {}, other);
        EXPECT_FALSE(other.writeValue);
    }
    EXPECT_EQ(source.reads - before, 1);
}

}  // namespace
