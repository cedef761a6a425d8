// The console's recall filters while the KX40 model reads a show: off for the
// scene and library recalls it reads through, back as the show had them
// before the console writes a file, and a clear error where either fails.
#include <algorithm>
#include <fstream>
#include <iterator>

#include <QTemporaryDir>

#include "ModelTestSupport.h"

using namespace kx40_test;

namespace {

// One switch of each kind the model turns off.
const char* const kSwitches[] = {
    "/Setup/Isolate:0/InputChannel:0",
    "/Setup/Isolate:0/InputChannel:143",
    "/Setup/Isolate:0/Mix:71",
    "/Setup/Isolate:0/Matrix:35",
    "/Setup/Isolate:0/Stereo:3",
    "/Setup/Isolate:0/DCA:23",
    "/Setup/InputChannel:5/RecallSafe:0/On:0",
    "/Setup/Mix:0/RecallSafe:0/On:0",
    "/Setup/Matrix:35/RecallSafe:0/On:0",
    "/Setup/Stereo:1/RecallSafe:0/On:0",
    "/Setup/DCA:23/RecallSafe:0/On:0",
    "/Setup/RecallSafe:0/Rack:23/Slot:15/EffectParameters:0",
};

class Kx40ModelRecallFilters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const std::string initial = dir.filePath("initialLoadData.KX40ALL").toStdString();
        std::ofstream(initial) << "initial";
        console.initialLoadData = initial;
        console.scenes[100] = FakeKx40Console::Scene{};
        console.libraries[{6, 3}] = FakeKx40Console::Item{"MONO [InputChannel]", "t", true};
        // Values of their own: a switch the model puts back must carry the
        // show's value, not merely "on".
        for (std::size_t i = 0; i < std::size(kSwitches); ++i)
            console.put(kSwitches[i], OVariant(1 + static_cast<int>(i % 2)));
        // A category switch of a channel that is not recall-safe keeps
        // nothing out: it is left as it is.
        console.put("/Setup/RecallSafe:0/InputChannel:2/Fader:0", OVariant(1));
    }
    int expected(std::size_t i) const { return 1 + static_cast<int>(i % 2); }

    QTemporaryDir dir;
    FakeKx40Console console;
};

}  // namespace

TEST_F(Kx40ModelRecallFilters, ReadingSwitchesEveryFilterOffAndASavePutsTheShowsSettingsBack) {
    const struct {
        const char* name;
        void (*read)(kx40::KX40Mixer&);
    } readers[] = {
        {"scene", [](kx40::KX40Mixer& m) { m.SetCurrentSceneMemory(100); }},
        {"current memory", [](kx40::KX40Mixer& m) { m.SetCurrentSceneMemory(); }},
        {"library entry", [](kx40::KX40Mixer& m) {
             int result = 0;
             m.SetCurrentLibraryMemory("TQ", 53, 3, 53, &result);
         }},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        for (std::size_t i = 0; i < std::size(kSwitches); ++i)
            console.put(kSwitches[i], OVariant(expected(i)));
        ModelPtr model = makeModel(console);
        reader.read(*model);
        for (const char* address : kSwitches)
            EXPECT_EQ(console.integer(address), 0) << address;
        EXPECT_EQ(console.integer("/Setup/RecallSafe:0/InputChannel:2/Fader:0"), 1);

        model->SaveData(dir.path(), "show.KX40ALL");
        for (std::size_t i = 0; i < std::size(kSwitches); ++i)
            EXPECT_EQ(console.integer(kSwitches[i]), expected(i)) << kSwitches[i];
        // Reading goes on after a save: the filters are off again.
        model->SetCurrentSceneMemory(100);
        for (const char* address : kSwitches)
            EXPECT_EQ(console.integer(address), 0) << address;
    }
}

TEST_F(Kx40ModelRecallFilters, AShowLoadedAfterReadingKeepsItsOwnSettings) {
    ModelPtr model = makeModel(console);
    model->SetCurrentSceneMemory(100);
    // The newly loaded show has the filters off itself: nothing of the
    // earlier show is put back into it.
    model->LoadData(dir.filePath("other.KX40ALL"));
    model->SaveData(dir.path(), "other.KX40ALL");
    for (const char* address : kSwitches)
        EXPECT_EQ(console.integer(address), 0) << address;
}

TEST_F(Kx40ModelRecallFilters, AFilterThatCannotBeSwitchedOffOrPutBackIsAnError) {
    const std::string isolated = "/Setup/Isolate:0/Mix:71";
    {
        ModelPtr model = makeModel(console);
        console.unwritable.insert(FakeKx40Console::normalise(isolated));
        const std::string text = thrownText([&] { model->SetCurrentSceneMemory(100); });
        EXPECT_NE(text.find(isolated), std::string::npos) << text;
        EXPECT_EQ(std::count(console.requests.begin(), console.requests.end(), "recall 1.00"), 0);
        console.unwritable.clear();
    }
    console.requests.clear();
    ModelPtr model = makeModel(console);
    model->SetCurrentSceneMemory(100);
    console.unwritable.insert(FakeKx40Console::normalise(isolated));
    const std::string text = thrownText([&] { model->SaveData(dir.path(), "show.KX40ALL"); });
    EXPECT_NE(text.find(isolated), std::string::npos) << text;
    for (const std::string& r : console.requests)
        EXPECT_NE(r.rfind("save ", 0), 0u) << "the console was asked to write: " << r;
    // Once the console takes the value again, the next save puts it back.
    console.unwritable.clear();
    model->SaveData(dir.path(), "show.KX40ALL");
    EXPECT_EQ(console.integer(isolated), expected(2));
}
