// Every TQ library entry reaches the target or is named: a TQ show with a
// titled entry at the first and the last entry number of every library kind
// goes through convert_driver to JN8S, DV5 and KX3B (with and without the
// options that move libraries), and each entry is either found under its
// title in the target file or named in the run's left-out lines.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "KX3B.h"
#include "TQ.h"
#include "TQKX40LibraryRun.h"
#include "TQShowIO.h"
#include "mixport/OptionKeys.h"
#include "support/EndToEnd.h"
#include "utilities/Exceptions.h"

namespace {

using namespace testing_support;

struct Entry {
    int library;
    int category;
    int number;
    int kind;  // the entry's kind as the store takes it (variant, or rack slot side)
    std::string title;
};

// The library kinds of a TQ file, each with the entries the test stores.
std::vector<Entry> Entries(IMixer& tq) {
    struct Kind {
        int library;
        int category;
        int kind;
    };
    const Kind kinds[] = {{1, 55, 0},   {2, 56, 0},   {3, 53, 0},   {4, 61, 1},   {5, 49, 0},   {6, 60, 0},
                          {7, 62, 3},   {8, 54, 0},   {9, 52, 0},   {10, 59, 0},  {22, 63, 0},  {11, 128, 2},
                          {12, 129, 3}, {13, 130, 4}, {14, 131, 5}, {15, 132, 6}, {16, 133, 7}, {23, 134, 8},
                          {24, 138, 9}, {25, 140, 10}};
    std::vector<Entry> entries;
    for (const Kind& k : kinds) {
        const int first = tq.GetLibraryPreset(k.category) + tq.GetLibraryMin(k.library);
        const int last = tq.GetLibraryMax(k.library);
        for (int number : {first, last}) {
            if (!entries.empty() && entries.back().library == k.library && entries.back().number == number)
                continue;
            entries.push_back({k.library, k.category, number, k.kind,
                               "L" + std::to_string(k.library) + "E" + std::to_string(number)});
        }
    }
    return entries;
}

std::vector<uint8_t> TQShowWithEveryLibraryKind(std::vector<Entry>* stored) {
    tq::testing::Model m(TQ::create());
    *stored = Entries(*m);
    for (const Entry& e : *stored) {
        m->ResetMixerMemory(nullptr);
        m->PreLibraryConversionSetup();
        m->StoreCurrentLibraryMemory("JN8S", e.category, e.number, e.kind);
        m->SetTitle(e.title, e.category, e.number);
        EXPECT_TRUE(m->LibraryHasValidData(e.library, e.number)) << e.title;
    }
    m->ResetMixerMemory(nullptr);
    m->StoreCurrentSceneMemory(1);
    // The file as the engine writes it, with the patch and head-amp
    // libraries too, which a console's file may hold and this program never
    // writes.
    std::unique_ptr<IDataEncoder, tq::testing::Destroy> encoder(m->CreateEncoder());
    encoder->Start();
    std::vector<uint8_t> buffer(m->GetCollectionDataSize());
    for (int c : m->GetCollectionsToSave()) {
        unsigned size = unsigned(buffer.size());
        EXPECT_TRUE(m->GetCollectionData(c, buffer.data(), &size));
        encoder->AddCollectionData(c, 0, buffer.data(), int(size));
    }
    buffer.resize(m->GetLibraryDataSize(0));
    unsigned size = unsigned(buffer.size());
    EXPECT_TRUE(m->GetCurrentData(0, CurrentCopyEntry, buffer.data(), &size));
    encoder->AddLibraryData(0, 0xFFFE, buffer.data(), int(size));
    std::vector<int> libraries = m->GetLibrariesToSave();
    libraries.insert(libraries.end(), {1, 2, 10});
    for (int library : libraries) {
        buffer.resize(m->GetLibraryDataSize(library));
        for (int e = m->GetLibraryMin(library); e <= m->GetLibraryMax(library); ++e) {
            size = unsigned(buffer.size());
            if (m->LibraryHasValidData(library, e) && !m->LibraryIsReadOnly(library, e) &&
                m->GetLibraryData(library, e, buffer.data(), &size))
                encoder->AddLibraryData(library, e, buffer.data(), int(size));
        }
    }
    int length = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(encoder->Finish(&length));
    return std::vector<uint8_t>(bytes, bytes + length);
}

// Where the entry's title is in the target, by any library of the target,
// at its own number or up to `shift` numbers away from it.
bool Arrived(IMixer& target, const Entry& e, int shift = 0) {
    // The Coral rack library kinds come back from a KX40.
    for (int category :
         {49, 50, 51, 52, 53, 54, 55, 56, 59, 60, 61, 62, 63, 128, 129, 130, 131, 132, 133, 134, 138, 140}) {
        for (int number = e.number - shift; number <= e.number + shift; ++number) {
            std::string title;
            try {
                title = target.GetTitle(category, number);
            } catch (ConverterException* raw) {  // a category or number the target has no entry of
                delete raw;
                continue;
            }
            title.erase(title.find_last_not_of(std::string(" \0", 2)) + 1);
            if (title == e.title)
                return true;
        }
    }
    return false;
}

bool Named(const std::string& output, const Entry& e) {
    size_t at = 0;
    while ((at = output.find("\nleft-out ", at)) != std::string::npos) {
        const size_t end = output.find('\n', at + 1);
        if (output.substr(at, end - at).find("\"" + e.title + "\"") != std::string::npos)
            return true;
        at = end;
    }
    return false;
}

class TQLibraryReachTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

TEST_F(TQLibraryReachTest, EveryEntryArrivesOrIsNamed) {
    std::vector<Entry> entries;
    WriteFile(Path("all.TQF"), TQShowWithEveryLibraryKind(&entries));
    struct Target {
        const char* file;
        IMixer* (*create)();
        QStringList options;
    };
    const QString eightBand = QString(OptionKeys::From8BandPEQLibrary) + "=1";
    const QString gate = QString(OptionKeys::ToGateLibrary) + "=1";
    const Target targets[] = {{"all.JN8", &JN8S::create, {}},
                              {"all.D5A", &DV5::create, {}},
                              {"all.KX3", &KX3B::create, {}},
                              {"peq.KX3", &KX3B::create, {eightBand, gate}}};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.file);
        const DriverResult r = Convert(Path("all.TQF"), {Path(t.file)}, t.options);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ModelPtr out = ReadBack(t.create(), Path(t.file), 1);
        int arrived = 0;
        for (const Entry& e : entries) {
            const bool here = Arrived(*out, e);
            const bool named = Named(r.output, e);
            EXPECT_TRUE(here || named) << e.title << " is neither in the target nor named";
            EXPECT_FALSE(here && named) << e.title << " arrived and is named as left out";
            arrived += here;
        }
        EXPECT_GT(arrived, 0) << r.output;
    }
}

}  // namespace

namespace {

using testing_support::KX40RunTest;

class TQLibraryThroughKX40Test : public KX40RunTest {};

// Through a KX40 and back: the KX40 stores each entry it has a library for
// (its store takes no title; the title follows), and every entry comes back
// to TQ or is named by one of the two runs. None is lost to a refused store.
TEST_F(TQLibraryThroughKX40Test, EveryEntryIsStoredOnTheKX40AndComesBackOrIsNamed) {
    std::vector<Entry> entries;
    WriteFile(Path("all.TQF"), TQShowWithEveryLibraryKind(&entries));
    const DriverResult there = Convert(Path("all.TQF"), {Path("all.KX40ALL")});
    ASSERT_EQ(there.exitCode, 0) << there.output;
    // (An entry whose Coral rack slot holds no plug-in has nothing the KX40
    // can store; it is named.)
    EXPECT_EQ(there.output.find("store failed"), std::string::npos) << there.output;
    const DriverResult back = Convert(Path("all.KX40ALL"), {Path("back.TQF")});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    ModelPtr out = ReadBack(TQ::create(), Path("back.TQF"), 1);
    int arrived = 0;
    for (const Entry& e : entries) {
        // A KX40 source hands its entry i on as entry i + 1.
        const bool here = Arrived(*out, e, 1);
        EXPECT_TRUE(here || Named(there.output, e) || Named(back.output, e))
            << e.title << " is neither back in TQ nor named";
        arrived += here;
    }
    // The EQ, dynamics, channel and GEQ libraries at least.
    EXPECT_GE(arrived, 10) << there.output << back.output;
}

}  // namespace

namespace {

using namespace testing_support;

// One library kind of a TQ show and the value that tells its entries apart:
// the entries of a kind are stored one after the other, each with its own
// value of `label` on `channel`, so an entry that comes back with its
// neighbour's values (read before the console had recalled it) shows. The
// three values of a kind differ from each other and from TQ's default, and
// none is the KX40's default (0 dB, no level, no effect mix).
struct ValueKind {
    int library;
    int category;
    int kind;  // the store's kind (variant)
    const char* label;
    int channel;
    int values[3];
    int step;  // the KX40's step in TQ units: a value comes back within it
    const char* typeLabel = nullptr;  // a type the entry holds first, on `channel`
    int type = 0;
};
const ValueKind kValueKinds[] = {
    {3, 53, 0, "kInputFader", 0, {512, 577, 641}, 0},
    {4, 61, 0, "kMixFader", 0, {603, 560, 480}, 0},
    {5, 49, 0, "kInputEQ/kEQ2G", 0, {95, -60, 120}, 5},
    {6, 60, 0, "kMixEQ/kEQ2G", 0, {-115, 70, -30}, 5},
    {7, 62, 0, "kInputDynamics1/kDynaThreshold", 0, {-200, -350, -120}, 10},
    {8, 54, 0, "kGEQ/kGEQGainL5", 0, {30, -45, 60}, 5},
    {9, 52, 0, "kEffect/kEffectMix", 0, {30, 55, 80}, 0, "kEffect/kEffectType", 5},
};

struct ValueEntry {
    const ValueKind* kind;
    int number;
    int value;
    std::string title;
};

// The entries of every kind, stored one after the other into the model.
void StoreDistinctEntries(IMixer& m, std::vector<ValueEntry>* stored) {
    tq::testing::Model fresh(TQ::create());
    for (const ValueKind& k : kValueKinds) {
        const int first = m.GetLibraryPreset(k.category) + m.GetLibraryMin(k.library);
        for (int i = 0; i < 3; ++i) {
            const int number = first + i;
            stored->push_back({&k, number, k.values[i], "V" + std::to_string(k.category) + "N" + std::to_string(number)});
            EXPECT_NE(Get(*fresh, k.label, k.channel), k.values[i]) << k.label << " is TQ's default";
            m.ResetMixerMemory(nullptr);
            m.PreLibraryConversionSetup();
            if (k.typeLabel) {
                EXPECT_NE(Get(*fresh, k.typeLabel, k.channel), k.type) << k.typeLabel << " is TQ's default";
                Set(m, k.typeLabel, k.channel, k.type);
            }
            Set(m, k.label, k.channel, k.values[i]);
            EXPECT_EQ(Get(m, k.label, k.channel), k.values[i]) << k.label << " is out of its range";
            m.StoreCurrentLibraryMemory("KX40", k.category, number, k.kind);
            m.SetTitle(stored->back().title, k.category, number);
            EXPECT_TRUE(m.LibraryHasValidData(k.library, number)) << stored->back().title;
        }
    }
}

// What the shared run through a KX40 stored of them.
std::vector<ValueEntry> distinctEntries;
const TQKX40LibraryEntries kDistinctEntries("distinct values",
                                            [](IMixer& m) { StoreDistinctEntries(m, &distinctEntries); });

// The entry number that holds the title in the model's library, or -1.
int NumberOf(IMixer& m, const ValueEntry& e) {
    for (int number = m.GetLibraryMin(e.kind->library); number <= m.GetLibraryMax(e.kind->library); ++number) {
        std::string title;
        try {
            title = m.GetTitle(e.kind->category, number);
        } catch (ConverterException* raw) {
            delete raw;
            continue;
        }
        title.erase(title.find_last_not_of(std::string(" \0", 2)) + 1);
        if (title == e.title)
            return number;
    }
    return -1;
}

class TQLibraryValuesThroughKX40Test : public ::testing::Test {};

// Through a KX40 and back, every entry that comes back holds its own value,
// not the one of the entry read before it; one that does not come back is
// named by one of the two runs. (The show also holds the Coral entries of
// TQCoralLibraryThroughKX40Test, in other libraries.)
TEST_F(TQLibraryValuesThroughKX40Test, EveryEntryComesBackWithItsOwnValues) {
    const TQKX40LibraryRun& run = SharedTQKX40LibraryRun();
    const std::vector<ValueEntry>& entries = distinctEntries;
    ASSERT_FALSE(entries.empty());
    const DriverResult& there = run.there;
    ASSERT_EQ(there.exitCode, 0) << there.output;
    const DriverResult& back = run.back;
    ASSERT_EQ(back.exitCode, 0) << back.output;
    ModelPtr out = ReadBack(TQ::create(), run.backFile, 1);
    int arrived = 0;
    for (const ValueEntry& e : entries) {
        const int number = NumberOf(*out, e);
        if (number < 0) {
            EXPECT_TRUE(Named(there.output, {0, 0, 0, 0, e.title}) || Named(back.output, {0, 0, 0, 0, e.title}))
                << e.title << " is neither back in TQ nor named";
            continue;
        }
        ++arrived;
        out->ResetMixerMemory(nullptr);
        int result = 0;
        out->SetCurrentLibraryMemory("KX40", e.kind->category, number, e.kind->category, &result);
        ASSERT_GE(result, 0) << e.title;
        if (e.kind->typeLabel)
            EXPECT_EQ(Get(*out, e.kind->typeLabel, e.kind->channel), e.kind->type) << e.title;
        const int value = Get(*out, e.kind->label, e.kind->channel);
        std::string whose;
        for (const ValueEntry& other : entries)
            if (other.kind == e.kind && &other != &e && std::abs(value - other.value) <= e.kind->step)
                whose = ", the value of " + other.title;
        EXPECT_NEAR(value, e.value, e.kind->step) << e.title << " (" << e.kind->label << ") came back as entry "
                                                  << number << " with " << value << whose;
    }
    // Every kind here is one the KX40 keeps: all of them come back.
    EXPECT_EQ(arrived, int(entries.size())) << there.output << back.output;
}

}  // namespace
