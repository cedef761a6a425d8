// TQ Coral rack library entries keep the values of one side of a rack slot;
// the plug-in is the library's own. Recalled for a conversion, an entry
// goes into a slot running that plug-in, so the target learns which plug-in
// the values belong to. Through convert_driver to ".KX40ALL" and back to TQ,
// every entry comes back under its title with its plug-in and its values.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

#include "TQ.h"
#include "TQKX40LibraryRun.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"
#include "utilities/Exceptions.h"

namespace {

using namespace testing_support;

struct CoralEntry {
    int library;
    int category;
    const char* stored;   // the plug-in on the slot the entry is stored from
    int slot, side;       // that slot and side
    const char* recalled;  // the plug-in a recall of the entry runs
    int values[3];        // parameters 1, 2 and 6 of the side
};

// Every Coral library kind, stereo and dual-mono forms, stored from side L
// of slot 0 and from other slots and sides. Our plug-ins' defaults run
// from 300 on and a Q58's first value tops out at 480; these values stay
// below, apart from 0 and apart from each other.
const CoralEntry kEntries[] = {
    {11, 128, "Q58 St", 0, 0, "Q58 St", {111, -23, 57}},
    {12, 129, "Lum-3C Dual", 0, 0, "Lum-3C St", {112, 44, -9}},
    {13, 130, "PV-7C St", 2, 0, "PV-7C St", {113, 71, 205}},
    {14, 131, "DynamicEQ St", 0, 0, "DynamicEQ St", {114, -66, 31}},
    {15, 132, "Sextant2620 St", 0, 0, "Sextant2620 St", {115, 19, -140}},
    {16, 133, "Sextant2610 Dual", 0, 1, "Sextant2610 St", {116, 88, 2}},
    {23, 134, "GlueComp582 St", 0, 0, "GlueComp582 St", {117, 1, 1}},
    {24, 138, "TBK6 Dual", 5, 1, "TBK6 St", {118, -77, 250}},
    {25, 140, "Sextant2625 St", 0, 0, "Sextant2625 St", {119, 64, -201}},
};
constexpr int kParameters[3] = {1, 2, 6};

int Sub(int side, int number) { return side ? Right(number) : Left(number); }
int Channel(int slot) { return kFirstTqCoralChannel + slot; }

std::string Title(const CoralEntry& e) { return "CORAL" + std::to_string(e.category); }

int FirstUserEntry(IMixer& m, const CoralEntry& e) { return m.GetLibraryPreset(e.category) + m.GetLibraryMin(e.library); }

void StoreCoralEntries(IMixer& m) {
    for (const CoralEntry& e : kEntries) {
        const int number = FirstUserEntry(m, e);
        m.ResetMixerMemory(nullptr);
        m.PreLibraryConversionSetup();
        SetTqCoralPluginName(m, e.slot, e.stored);
        for (int i = 0; i < 3; ++i) {
            Set(m, "kCoralEffect", Channel(e.slot), Sub(e.side, kParameters[i]), e.values[i]);
            EXPECT_EQ(Get(m, "kCoralEffect", Channel(e.slot), Sub(e.side, kParameters[i])), e.values[i]) << e.stored;
        }
        m.StoreCurrentLibraryMemory("KX40", e.category, number, e.slot * 2 + e.side);
        m.SetTitle(Title(e), e.category, number);
        EXPECT_TRUE(m.LibraryHasValidData(e.library, number)) << e.stored;
        m.PostLibraryConversionSetup();
    }
}

std::vector<uint8_t> TQShowWithCoralEntries() {
    tq::testing::Model m(TQ::create());
    StoreCoralEntries(*m);
    m->ResetMixerMemory(nullptr);
    m->StoreCurrentSceneMemory(1);
    return tq::testing::EncodeShow(*m);
}

const TQKX40LibraryEntries kCoralEntries("coral", &StoreCoralEntries);

// The entry of the category holding the title, or -1.
int NumberOf(IMixer& m, const CoralEntry& e) {
    for (int number = m.GetLibraryMin(e.library); number <= m.GetLibraryMax(e.library); ++number) {
        std::string title;
        try {
            title = m.GetTitle(e.category, number);
        } catch (ConverterException* raw) {
            delete raw;
            continue;
        }
        if (title == Title(e))
            return number;
    }
    return -1;
}

// Recalls the entry as a conversion does and expects slot 0 to run the
// library's plug-in with the entry's values on side L.
void ExpectRecalled(IMixer& m, const CoralEntry& e, int number) {
    SCOPED_TRACE(Title(e));
    m.ResetMixerMemory(nullptr);
    m.PreLibraryConversionSetup();
    int result = -1;
    m.SetCurrentLibraryMemory("KX40", e.category, number, e.category, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TqCoralPluginName(m, 0), e.recalled);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Get(m, "kCoralEffect", Channel(0), Left(kParameters[i])), e.values[i]) << "parameter " << kParameters[i];
    m.PostLibraryConversionSetup();
}

bool NamedAsLeftOut(const std::string& output, const CoralEntry& e) {
    size_t at = 0;
    while ((at = output.find("\nleft-out ", at)) != std::string::npos) {
        const size_t end = output.find('\n', at + 1);
        if (output.substr(at, end - at).find(Title(e)) != std::string::npos)
            return true;
        at = end;
    }
    return false;
}

// Read back from the TQ file, each entry recalls into a slot running its
// plug-in, even after an entry of another plug-in held that slot.
TEST(TQCoralLibraryTest, AnEntryFromTheFileRecallsWithItsPlugin) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteFile(dir.filePath("coral.TQF"), TQShowWithCoralEntries());
    ModelPtr m = ReadBack(TQ::create(), dir.filePath("coral.TQF"), 1);
    for (const CoralEntry& e : kEntries) {
        const int number = NumberOf(*m, e);
        ASSERT_EQ(number, FirstUserEntry(*m, e)) << Title(e);
        ExpectRecalled(*m, e, number);
    }
    // The fresh model's slot 0 runs none of them: the names came from the
    // recall.
    ModelPtr fresh(TQ::create());
    EXPECT_EQ(TqCoralPluginName(*fresh, 0), "");
}

class TQCoralLibraryThroughKX40Test : public ::testing::Test {};

// Through a KX40 and back, each entry comes back under its title and
// recalls with its plug-in and its values; neither run names it as left out.
// (The show also holds the entries of TQLibraryValuesThroughKX40Test, in
// other libraries.)
TEST_F(TQCoralLibraryThroughKX40Test, EachEntryComesBackWithItsPluginAndValues) {
    const TQKX40LibraryRun& run = SharedTQKX40LibraryRun();
    const DriverResult& there = run.there;
    ASSERT_EQ(there.exitCode, 0) << there.output;
    const DriverResult& back = run.back;
    ASSERT_EQ(back.exitCode, 0) << back.output;
    ModelPtr out = ReadBack(TQ::create(), run.backFile, 1);
    for (const CoralEntry& e : kEntries) {
        EXPECT_FALSE(NamedAsLeftOut(there.output, e)) << Title(e) << " did not reach the KX40\n" << there.output;
        EXPECT_FALSE(NamedAsLeftOut(back.output, e)) << Title(e) << " did not come back from the KX40\n"
                                                     << back.output;
        const int number = NumberOf(*out, e);
        if (number < 0) {
            ADD_FAILURE() << Title(e) << " is not back in TQ";
            continue;
        }
        ExpectRecalled(*out, e, number);
    }
}

}  // namespace
