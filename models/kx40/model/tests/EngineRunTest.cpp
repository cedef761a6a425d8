// Whole engine runs with the KX40 model over the fake console on one side
// and the real TQ model on the other: the model's answers are what the
// engine's KX40 road expects, and nothing throws out of a run.
#include <fstream>
#include <set>

#include <QTemporaryDir>

#include "Converter.h"
#include "support/EndToEnd.h"
#include "ModelFiles.h"
#include "ModelTestSupport.h"
#include "support/Request.h"
#include "TQ.h"

using namespace kx40_test;
using testing_support::Reporter;
using testing_support::Request;

namespace {

constexpr int kChannels = 24;

// A KX40 show in the fake console: scenes 1.00 and 2.50 with titles,
// comments, stamps and protection, 24 named input channels switched off
// (on is the default) in both scenes, and the loaded current memory.
void fillShow(FakeKx40Console& console) {
    for (int ch = 0; ch < kChannels; ++ch) {
        const std::string at = "/Mixing/InputChannel:" + std::to_string(ch);
        console.define(at + "/Fader/On", OVariant(1));
        console.put(at + "/Fader/On", OVariant(0));
        console.put(at + "/Label:0/Name:0", OVariant(("In " + std::to_string(ch + 1)).c_str(), 16));
    }
    for (uint32_t number : {100u, 250u}) {
        FakeKx40Console::Scene scene;
        for (const auto& [address, value] : console.memory)
            scene.memory[address] = value.current;
        scene.title = "Scene " + std::to_string(number);
        scene.comment = "comment " + std::to_string(number);
        scene.protect = number == 250;
        const int stamp[6] = {2019, 3, 5, 10, 20, static_cast<int>(number % 60)};
        std::copy(std::begin(stamp), std::end(stamp), scene.stamp);
        console.scenes[number] = scene;
    }
}

// A TQ show of three scenes, each with 24 input channels switched off at
// levels of their own.
std::vector<uint8_t> tqShow() {
    testing_support::ModelPtr tq(TQ::create());
    for (int scene = 1; scene <= 3; ++scene) {
        for (int ch = 0; ch < kChannels; ++ch) {
            testing_support::Set(*tq, "kInputFader/kFader", ch, 300 + 20 * ch + scene);
            testing_support::Set(*tq, "kInputOn/kChannelOn", ch, 0);
        }
        tq->StoreCurrentSceneMemory(scene);
        tq->SetTitle("TQ " + std::to_string(scene), scene);
    }
    return model_files::Encode(*tq);
}

}  // namespace

TEST(Kx40EngineRun, AKx40ShowConvertsToTqAndReadsBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeKx40Console console;
    fillShow(console);
    const QString source = dir.filePath("show.KX40ALL");
    std::ofstream(source.toStdString()) << "kx40";
    const QString target = dir.filePath("show.TQF");

    Converter converter;
    converter.setMixerFactory([&](const std::string& type) -> IMixer* {
        if (type == "KX40ALL")
            return kx40::CreateKx40Model(console);
        return createMixer(type);
    });
    Request request(source, {target}, 1, 300);
    Reporter reporter;
    const std::string error = thrownText([&] { converter.Convert(&request, &reporter, &reporter.cancel); });
    ASSERT_EQ(error, "<none>");
    EXPECT_EQ(console.requests.front(), "load " + source.toStdString());
    // The source was looked at once, while the console came up.
    ASSERT_GE(console.looks.size(), 2u);
    EXPECT_EQ(console.looks[0], "check " + source.toStdString());
    EXPECT_EQ(console.looks[1], "ready");
    EXPECT_EQ(std::count(console.looks.begin(), console.looks.end(), "check " + source.toStdString()), 1);

    // The engine stores the KX40's scenes 1.00 and 2.50 as TQ scenes 1 and 2.
    for (int scene : {1, 2}) {
        SCOPED_TRACE("TQ scene " + std::to_string(scene));
        testing_support::ModelPtr tq = testing_support::ReadBack(TQ::create(), target, scene);
        const int kx40Number = scene == 1 ? 100 : 250;
        EXPECT_EQ(tq->GetTitle(scene), "Scene " + std::to_string(kx40Number));
        EXPECT_EQ(tq->GetComment(scene), "comment " + std::to_string(kx40Number));
        EXPECT_EQ(tq->GetProtect(scene), scene == 2);
        const DateTime stamp = tq->GetDateTime(scene);
        EXPECT_EQ(stamp.year, 19);
        EXPECT_EQ(stamp.month, 2);
        EXPECT_EQ(stamp.day, 4);
        for (int ch = 0; ch < kChannels; ++ch)
            EXPECT_EQ(testing_support::Get(*tq, "kInputOn/kChannelOn", ch), 0) << "channel " << ch;
        QStringList names;
        tq->GetNameParameterList(0, names);
        ASSERT_GT(names.size(), kChannels);
        for (int ch = 0; ch < kChannels; ++ch)
            EXPECT_EQ(names[1 + ch].trimmed().toStdString(), "In " + std::to_string(ch + 1));
    }
}

TEST(Kx40EngineRun, ATqShowConvertsIntoTheKx40Console) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeKx40Console console;
    const QString initial = dir.filePath("initialLoadData.KX40ALL");
    std::ofstream(initial.toStdString()) << "initial";
    console.initialLoadData = initial.toStdString();
    for (int ch = 0; ch < kChannels; ++ch) {
        const std::string at = "/Mixing/InputChannel:" + std::to_string(ch);
        console.define(at + "/Fader/Level", OVariant(-32768));
        console.define(at + "/Fader/On", OVariant(1));
    }
    const QString source = dir.filePath("show.TQF");
    testing_support::WriteFile(source, tqShow());
    const QString target = dir.filePath("show.KX40ALL");

    Converter converter;
    converter.setMixerFactory([&](const std::string& type) -> IMixer* {
        if (type == "KX40ALL")
            return kx40::CreateKx40Model(console);
        return createMixer(type);
    });
    Request request(source, {target}, 1, 3);
    Reporter reporter;
    const std::string error = thrownText([&] { converter.Convert(&request, &reporter, &reporter.cancel); });
    ASSERT_EQ(error, "<none>");

    // A target file is never looked at as a source.
    EXPECT_EQ(std::count(console.looks.begin(), console.looks.end(), "check " + target.toStdString()), 0);
    // The initial data went in first, the scenes were stored as whole
    // numbers, and the file was written under its own name.
    EXPECT_EQ(console.requests.front(), "load " + initial.toStdString());
    for (const char* stored : {"store 1.00", "store 2.00", "store 3.00"})
        EXPECT_NE(std::find(console.requests.begin(), console.requests.end(), stored), console.requests.end())
            << stored;
    EXPECT_TRUE(QFileInfo(target).isFile());
    for (int scene = 1; scene <= 3; ++scene) {
        FakeKx40Console::Scene& stored = console.scenes[static_cast<uint32_t>(scene * 100)];
        EXPECT_EQ(stored.title, "TQ " + std::to_string(scene));
        std::set<int> levels;
        for (int ch = 0; ch < kChannels; ++ch) {
            const std::string at = "/Mixing/InputChannel:" + std::to_string(ch);
            levels.insert(static_cast<int32_t>(stored.memory[FakeKx40Console::normalise(at + "/Fader/Level")].getInteger()));
            EXPECT_EQ(stored.memory[FakeKx40Console::normalise(at + "/Fader/On")].getInteger(), 0u) << ch;
        }
        // Every channel carried a level of its own, none the default.
        EXPECT_EQ(levels.size(), static_cast<std::size_t>(kChannels)) << "scene " << scene;
        EXPECT_EQ(levels.count(-32768), 0u) << "scene " << scene;
    }
    // What the fake console has no address for is named, not lost silently.
    EXPECT_FALSE(converter.Summary().leftOut.empty());
}

// A KX40 file that brings no scene of the requested range is named as such:
// the run never reads as complete over nothing converted.
TEST(Kx40EngineRun, AShowWithoutASceneInTheRangeIsNamed) {
    struct Case {
        const char* what;
        std::vector<uint32_t> scenes;
        bool named;
    };
    const Case cases[] = {
        {"no stored scene", {}, true},
        {"only scenes beyond the range", {500u, 720u}, true},
        {"a scene in the range", {250u, 720u}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        FakeKx40Console console;
        for (uint32_t number : c.scenes) {
            FakeKx40Console::Scene scene;
            scene.title = "Scene " + std::to_string(number);
            console.scenes[number] = scene;
        }
        const QString source = dir.filePath("show.KX40ALL");
        std::ofstream(source.toStdString()) << "kx40";
        Converter converter;
        converter.setMixerFactory([&](const std::string& type) -> IMixer* {
            if (type == "KX40ALL")
                return kx40::CreateKx40Model(console);
            return createMixer(type);
        });
        Request request(source, {dir.filePath("show.TQF")}, 1, 3);
        Reporter reporter;
        ASSERT_EQ(thrownText([&] { converter.Convert(&request, &reporter, &reporter.cancel); }), "<none>");
        int named = 0;
        for (const LeftOut& left : converter.Summary().leftOut)
            if (left.kind == LeftOut::Kind::Scene && left.text.find("No scene") != std::string::npos) {
                ++named;
                EXPECT_NE(left.text.find("1.00 to 3.99"), std::string::npos) << left.text;
            }
        EXPECT_EQ(named, c.named ? 1 : 0);
    }
}

// A console that does not come up is the first thing a run reports, on
// either side, in the words it always had; nothing is loaded or written.
TEST(Kx40EngineRun, AConsoleThatDoesNotStartIsReportedFirst) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString kx40 = dir.filePath("show.KX40ALL");
    std::ofstream(kx40.toStdString()) << "kx40";
    const QString tq = dir.filePath("show.TQF");
    testing_support::WriteFile(tq, tqShow());
    const struct {
        const char* what;
        QString source;
        QString target;
    } cases[] = {
        // The target's missing folder would be refused next.
        {"from the KX40", kx40, dir.filePath("missing/show.TQF")},
        {"to the KX40", tq, dir.filePath("out.KX40ALL")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeKx40Console console;
        console.ready = false;
        Converter converter;
        converter.setMixerFactory([&](const std::string& type) -> IMixer* {
            if (type == "KX40ALL")
                return kx40::CreateKx40Model(console);
            return createMixer(type);
        });
        Request request(c.source, {c.target}, 1, 3);
        Reporter reporter;
        EXPECT_EQ(thrownText([&] { converter.Convert(&request, &reporter, &reporter.cancel); }),
                  "The KX40 console software did not start: Create SceneListReady stalled");
        EXPECT_TRUE(console.requests.empty());
        EXPECT_FALSE(QFileInfo::exists(c.target));
    }
}
