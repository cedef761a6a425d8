// The real KX40 console behind the model's seam, booted once for this
// binary: the boot and the working folder, show files saved and loaded
// through device control, the save's temporary name, refused files, the
// waits' end when the console stalls and the conversion's hold on the
// parameter links.
#include "console_fixture.h"

#include <gtest/gtest.h>

using namespace kx40_console_test;
using namespace std::chrono_literals;
using Kx40::ConsoleStatus;
using Kx40::WaitProcessing;

namespace {

class Environment : public ::testing::Environment {
public:
    void TearDown() override
    {
        g.console.reset();
        Kx40Host::shutdownConsole();
        delete g.app;
        g.app = nullptr;
        std::error_code ec;
        fs::remove_all(g.root, ec);
    }
};
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace


// Runs first: without the program's application object there is no boot.
TEST(ConsoleWithoutApplication, DoesNotBootAndSaysWhy)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    useTestSettings();
    std::string error;
    EXPECT_FALSE(Kx40Host::bootConsole(&error));
    EXPECT_NE(error.find("application object"), std::string::npos) << error;
    EXPECT_FALSE(Kx40Host::isConsoleBooted());
    RealKx40Console console;
    EXPECT_FALSE(console.hasPlatform());
    EXPECT_EQ(console.waitUntilReady().status, ConsoleStatus::NoPlatform);
    EXPECT_EQ(Kx40Host::loadShowFile(console, "/tmp/x.KX40ALL").status, ConsoleStatus::NoPlatform);
}


// The boot returns while the console still starts on its own threads: no
// request is served until the start was waited for, and a later object of
// the process finds the console ready at once.
TEST_F(RealConsole, NoRequestIsServedBeforeTheStartWasWaitedFor)
{
    if (Kx40Host::isConsoleReady())
        GTEST_SKIP() << "an earlier test waited for the console's start";
    ASSERT_EQ(console().startError(), "");
    EXPECT_TRUE(Kx40Host::isConsoleBooted());
    EXPECT_FALSE(console().hasPlatform());
    EXPECT_EQ(console().reset().status, ConsoleStatus::NoPlatform);
    EXPECT_EQ(console().waitForDeviceControl().status, ConsoleStatus::NoPlatform);
    // A source show file is checked while the console still starts: the
    // check's workers run beside the console's own tasks.
    const Kx40::ShowFileReport early =
        console().checkShowFile((fs::path(KX40_SHIPPED_DATA) / "initialLoadData.KX40ALL").string());
    EXPECT_EQ(early.verdict, Kx40::ShowFileReport::Verdict::Sound) << early.problem;

    ASSERT_TRUE(console().waitUntilReady().ok());
    EXPECT_TRUE(Kx40Host::isConsoleReady());
    EXPECT_TRUE(console().hasPlatform());
    EXPECT_TRUE(console().reset().ok());
    RealKx40Console second;
    EXPECT_EQ(second.startError(), "");
    EXPECT_TRUE(second.hasPlatform());
    EXPECT_TRUE(second.waitUntilReady().ok());
}

TEST_F(RealConsole, TheFirstObjectEmptiesTheWorkingFolderAndBootsOnce)
{
    ASSERT_EQ(console().startError(), "");
    ASSERT_TRUE(console().waitUntilReady().ok());
    EXPECT_TRUE(console().waitForDeviceControl().ok());
    const uint32_t category = unitId() >> 8;
    EXPECT_TRUE(category == 3 || category == 6) << "unit id 0x" << std::hex << unitId();

    // The first object emptied the folder, the initial scene file included;
    // the link went as a link and its target is untouched.
    const fs::path working = Kx40Host::consoleWorkingFolder();
    EXPECT_NE(contentsOf(working / "Snapshot" / "InitialSceneData.dms"), "stale");
    EXPECT_NE(contentsOf(working / "Backup" / "Mixing.bak"), "stale");
    EXPECT_FALSE(fs::exists(fs::symlink_status(working / "Preset" / "link-out")));
    EXPECT_EQ(contentsOf(g.outsideFile), "precious");

    // A later object uses the running console and keeps its initial scene file.
    UI::PAPlatformInterface* platform = UI::getGUIPlatformInterface();
    const fs::path initialScene = working / "Snapshot" / "InitialSceneData.dms";
    if (!fs::exists(initialScene))
        writeFile(initialScene, "in use");
    const std::string inUse = contentsOf(initialScene);
    writeFile(working / "Preset" / "left-over.dat", "old");
    RealKx40Console second;
    EXPECT_EQ(second.startError(), "");
    EXPECT_EQ(UI::getGUIPlatformInterface(), platform) << "booted again";
    EXPECT_EQ(contentsOf(initialScene), inUse);
    EXPECT_FALSE(fs::exists(working / "Preset" / "left-over.dat"));
}

TEST_F(RealConsole, AShowSavedUnderANewNameLoadsBackEqual)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    const fs::path initial = console().initialLoadDataFile();
    ASSERT_EQ(initial, fs::path(KX40_SHIPPED_DATA) / "initialLoadData.KX40ALL");
    // A show made from the initial load data with other values.
    auto r = Kx40Host::loadShowFile(console(), initial);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(samplesHolding(console()), 0u);
    for (const Sample& s : kSamples)
        ASSERT_TRUE(console().setValue(s.address, s.expected()).ok()) << s.address;
    ASSERT_EQ(differences(console()), "");
    r = Kx40Host::saveShowFile(console(), shows(), "made.KX40ALL");
    ASSERT_TRUE(r.ok()) << r.message;

    // Loaded, saved under a new name, and that loaded again: every sample holds.
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), initial).ok());
    EXPECT_EQ(samplesHolding(console()), 0u);
    r = Kx40Host::loadShowFile(console(), shows() / "made.KX40ALL");
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(differences(console()), "");
    ASSERT_TRUE(Kx40Host::saveShowFile(console(), shows(), "renamed.KX40ALL").ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), initial).ok());
    r = Kx40Host::loadShowFile(console(), shows() / "renamed.KX40ALL");
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(differences(console()), "");
    OVariant safe;
    ASSERT_TRUE(console().getValue("/Setup/RackAllocation:0/RecallSafe:0/On:0", safe).ok());
    EXPECT_EQ(safe.getInteger(), 0u);
    // Only the two shows are left in the folder: no temporary name stays.
    EXPECT_EQ(filesIn(shows()), (std::vector<std::string>{"made.KX40ALL", "renamed.KX40ALL"}));
}

namespace {

// The console answers every save with a failure, after writing the file.
class FailingSaves : public RealKx40Console {
public:
    using RealKx40Console::RealKx40Console;
    Kx40::ConsoleResult waitFinished(WaitProcessing kind) override
    {
        Kx40::ConsoleResult r = RealKx40Console::waitFinished(kind);
        if (kind == WaitProcessing::Save && r.ok())
            return Kx40::ConsoleResult::failure(ConsoleStatus::Failed, 0x80000000u, "disk full");
        return r;
    }
};

} // namespace

TEST_F(RealConsole, AFailedSaveLeavesTheTargetAsItWas)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    const fs::path folder = g.root / "failing";
    writeFile(folder / "show.KX40ALL", "the engineer's previous show");
    FailingSaves failing;
    const Kx40::ConsoleResult r = Kx40Host::saveShowFile(failing, folder, "show.KX40ALL");
    EXPECT_EQ(r.status, ConsoleStatus::Failed);
    EXPECT_NE(r.message.find("show.KX40ALL"), std::string::npos) << r.message;
    EXPECT_EQ(contentsOf(folder / "show.KX40ALL"), "the engineer's previous show");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"show.KX40ALL"});

    // Requests that cannot be made are refused before anything is written.
    const struct {
        fs::path folder;
        std::string name;
    } refused[] = {{folder / "absent", "show.KX40ALL"},
                   {folder, "sub/show.KX40ALL"},
                   {folder, std::string(500, 'n') + ".KX40ALL"}};
    for (const auto& c : refused) {
        const Kx40::ConsoleResult f = Kx40Host::saveShowFile(console(), c.folder, c.name);
        EXPECT_FALSE(f.ok()) << c.name;
        EXPECT_NE(f.status, ConsoleStatus::Stalled) << c.name;
    }
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"show.KX40ALL"});
}

TEST_F(RealConsole, DamagedOrForeignFilesAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    ASSERT_TRUE(Kx40Host::saveShowFile(console(), shows(), "good.KX40ALL").ok());
    const std::string good = contentsOf(shows() / "good.KX40ALL");
    ASSERT_GT(good.size(), 64u);
    const char* fader = "/Mixing/InputChannel:0/Fader:0/Level:0";
    ASSERT_TRUE(console().setValue(fader, OVariant(-777)).ok());
    // The loader's reason names the check (and the block) at fault.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"truncated.KX40ALL", good.substr(0, good.size() / 2), "runs past the end of the file"},
        {"empty.KX40ALL", "", "it is empty"},
        {"foreign.KX40ALL", "This is a text file, not a show.\n",
         "it does not begin with a block container header (it begins with \"This is a te\")"},
    };
    const fs::path folder = g.root / "damaged";
    for (const auto& c : cases) {
        writeFile(folder / c.name, c.bytes);
        const Kx40::ConsoleResult r = Kx40Host::loadShowFile(console(), folder / c.name);
        EXPECT_EQ(r.status, ConsoleStatus::Failed) << c.name << ": " << r.message;
        EXPECT_NE(r.message.find(c.name), std::string::npos) << r.message;
        EXPECT_NE(console().lastLoadProblem().find(c.reason), std::string::npos) << console().lastLoadProblem();
        EXPECT_EQ(contentsOf(folder / c.name), c.bytes) << c.name;
        OVariant v;
        ASSERT_TRUE(console().getValue(fader, v).ok());
        EXPECT_EQ(int32_t(v.getInteger()), -777) << c.name;
    }
    EXPECT_EQ(Kx40Host::loadShowFile(console(), folder / "absent.KX40ALL").status, ConsoleStatus::Failed);
    EXPECT_EQ(filesIn(folder).size(), std::size(cases));
}

namespace {

// Records the files the console is asked to load.
class RecordingLoads : public RealKx40Console {
public:
    using RealKx40Console::RealKx40Console;
    std::vector<std::string> loaded;
    Kx40::ConsoleResult loadFile(const std::string& folder, const std::string& name) override
    {
        loaded.push_back(name);
        return RealKx40Console::loadFile(folder, name);
    }
};

} // namespace

TEST_F(RealConsole, EveryKindButKX40ALLCompletesTheInitialLoadData)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    for (const Sample& s : kSamples)
        ASSERT_TRUE(console().setValue(s.address, s.expected()).ok()) << s.address;
    ASSERT_TRUE(Kx40Host::saveShowFile(console(), shows(), "whole.KX40ALL").ok());
    const std::string whole = contentsOf(shows() / "whole.KX40ALL");
    const struct {
        const char* name;
        size_t requests;
    } cases[] = {{"b.kx40all", 1}, {"c.KX40PART", 2}, {"e.KX2ALL", 2},
                 {"f.KX2PART", 2},  {"g.HALDENKX", 2}, {"nodot", 2}};
    const fs::path folder = g.root / "kinds";
    for (const auto& c : cases) {
        writeFile(folder / c.name, whole);
        RecordingLoads recording;
        const Kx40::ConsoleResult r = Kx40Host::loadShowFile(recording, folder / c.name);
        EXPECT_NE(r.status, ConsoleStatus::Stalled) << c.name << ": " << r.message;
        EXPECT_TRUE(r.ok()) << c.name << ": " << r.message;
        EXPECT_EQ(differences(recording), "") << c.name;
        ASSERT_EQ(recording.loaded.size(), c.requests) << c.name;
        if (c.requests == 2)
            EXPECT_EQ(recording.loaded.front(), "initialLoadData.KX40ALL") << c.name;
        EXPECT_EQ(recording.loaded.back(), c.name);
    }
}

// A request's end is waited for as long as the console moves; one that never
// comes ends the wait once the console stood still for the stall limit,
// with the step named (the limit is cut short here: the console is idle).
TEST_F(RealConsole, AWaitForAnEndThatNeverComesEndsWhenTheConsoleStalls)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    const uint32_t limit = krnl_getStallLimitMs();
    krnl_setStallLimitMs(200);
    const struct {
        WaitProcessing kind;
        const char* step;
    } cases[] = {{WaitProcessing::Load, "end of the load"},
                 {WaitProcessing::Save, "end of the save"},
                 {WaitProcessing::Recall, "end of the scene recall"},
                 {WaitProcessing::Store, "end of the store"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(console().setFinished(c.kind, false).ok());
        const auto since = std::chrono::steady_clock::now();
        const Kx40::ConsoleResult r = console().waitFinished(c.kind);
        EXPECT_GE(std::chrono::steady_clock::now() - since, 200ms) << c.step;
        EXPECT_EQ(r.status, ConsoleStatus::Stalled) << c.step;
        EXPECT_NE(r.message.find(c.step), std::string::npos) << r.message;
    }
    krnl_setStallLimitMs(limit);
    // A scene that is not there is not recalled.
    EXPECT_EQ(console().recallScene("321.00").status, ConsoleStatus::NotFound);
}

TEST_F(RealConsole, AConversionsWritesLandAsWrittenAndTheLinksFollowAfterwards)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    void* object = nullptr;
    DeviceControl::Broker& broker = DeviceControl::Broker::getInstance();
    ASSERT_EQ(broker.acquireObject(&object, DeviceControl::kParameterLinksItem), 0u);
    auto* links = static_cast<ParameterLink::ConsoleLinks*>(object);
    ParameterLink::MMSStLinkInfo* info = links->manager().mainInfo();
    ASSERT_NE(info, nullptr);
    const char* gainL = "/Mixing/InputChannel:20/Fader:0/Level:0";
    const char* gainR = "/Mixing/InputChannel:21/Fader:0/Level:0";
    console().openConversionWrites();
    console().openConversionWrites();
    EXPECT_TRUE(links->inConversionWrites());
    ASSERT_TRUE(console().setValue("/Mixing/InputChannel:20/Signal:0/Relation:0", OVariant(128)).ok());
    ASSERT_TRUE(console().setValue("/Mixing/InputChannel:21/Signal:0/Relation:0", OVariant(1)).ok());
    ASSERT_TRUE(console().setValue(gainL, OVariant(-1100)).ok());
    ASSERT_TRUE(console().setValue(gainR, OVariant(-400)).ok());
    EXPECT_EQ(info->getState(0, 20), 0u) << "no link acts while a conversion writes";
    EXPECT_TRUE(console().closeConversionWrites().ok());
    EXPECT_TRUE(links->inConversionWrites()) << "opens nest";
    EXPECT_TRUE(console().closeConversionWrites().ok());
    EXPECT_FALSE(links->inConversionWrites());
    EXPECT_TRUE(console().closeConversionWrites().ok()) << "a close without an open is harmless";
    EXPECT_EQ(info->getState(0, 20), 1u);
    EXPECT_EQ(info->getState(0, 21), 2u);
    OVariant l, r;
    ASSERT_TRUE(console().getValue(gainL, l).ok());
    ASSERT_TRUE(console().getValue(gainR, r).ok());
    EXPECT_EQ(int32_t(l.getInteger()), -1100);
    EXPECT_EQ(int32_t(r.getInteger()), -400);
    // A reset leaves no scope open.
    console().openConversionWrites();
    EXPECT_TRUE(console().reset().ok());
    EXPECT_FALSE(links->inConversionWrites());
    ASSERT_EQ(broker.releaseObject(&object, DeviceControl::kParameterLinksItem), 0u);
}

// A scene stored from here is done when the store answers (no task announces
// it), is listed, and travels with the show file.
TEST_F(RealConsole, AStoredSceneIsListedAndTravelsWithTheShow)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    // Two scenes of values of their own, and a current memory of a third.
    const char* fader = kSamples[0].address;
    const struct {
        uint32_t number;
        const char* name;
        int32_t level;
    } stored[] = {{312, "3.12", -1312}, {420, "4.20", -1420}};
    for (const auto& scene : stored) {
        ASSERT_TRUE(console().setValue(fader, OVariant(int(scene.level))).ok());
        ASSERT_TRUE(console().setFinished(WaitProcessing::Store, false).ok());
        ASSERT_TRUE(console().storeScene(scene.number).ok());
        EXPECT_TRUE(console().waitFinished(WaitProcessing::Store).ok());
    }
    ASSERT_TRUE(console().setValue(fader, OVariant(-1999)).ok());
    // A library entry travels the same way.
    constexpr int kInputEq = 0, kEntry = 7;
    OVariant eqType;
    ASSERT_TRUE(console().getValue("/Mixing/InputChannel:0/PEQ:0/Bank:0/Type:0", eqType).ok());
    ASSERT_TRUE(console().setFinished(WaitProcessing::Store, false).ok());
    auto eqStore = console().storeEQ(kInputEq, kEntry, "InputChannel", "Vox EQ",
                                    eqType.getString() ? eqType.getString() : "");
    ASSERT_TRUE(eqStore.ok()) << eqStore.message;
    ASSERT_TRUE(console().setLibraryTitle(kInputEq, kEntry, "Vox EQ").ok());
    std::vector<uint32_t> numbers;
    ASSERT_TRUE(console().sceneNumbers(numbers).ok());
    for (const auto& scene : stored) {
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), scene.number), numbers.end()) << scene.name;
        EXPECT_TRUE(console().sceneHasValidData(scene.name)) << scene.name;
    }
    ASSERT_TRUE(Kx40Host::saveShowFile(console(), shows(), "scenes.KX40ALL").ok());

    // Another show loaded lists its own scenes only; a new object then
    // starts from an emptied working folder, as a new process does: the
    // scenes come back from the show file alone.
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    ASSERT_TRUE(console().sceneNumbers(numbers).ok());
    for (const auto& scene : stored)
        EXPECT_EQ(std::find(numbers.begin(), numbers.end(), scene.number), numbers.end()) << scene.name;
    RealKx40Console fresh;
    ASSERT_EQ(fresh.startError(), "");
    const fs::path snapshot = Kx40Host::consoleWorkingFolder() / "Snapshot";
    std::vector<std::string> left;
    for (const std::string& name : filesIn(snapshot))
        if (name != "InitialSceneData.dms" && fs::is_regular_file(snapshot / name))
            left.push_back(name);
    ASSERT_EQ(left, std::vector<std::string>{}) << "the working folder was not emptied";
    auto r = Kx40Host::loadShowFile(fresh, shows() / "scenes.KX40ALL");
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_TRUE(fresh.sceneNumbers(numbers).ok());
    for (const auto& scene : stored) {
        SCOPED_TRACE(scene.name);
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), scene.number), numbers.end())
            << numbers.size() << " scenes after the load";
        ASSERT_TRUE(fresh.sceneHasValidData(scene.name));
        ASSERT_TRUE(fresh.setFinished(WaitProcessing::Recall, false).ok());
        ASSERT_TRUE(fresh.recallScene(scene.name).ok());
        ASSERT_TRUE(fresh.waitFinished(WaitProcessing::Recall).ok());
        OVariant level;
        ASSERT_TRUE(fresh.getValue(fader, level).ok());
        EXPECT_EQ(int32_t(level.getInteger()), scene.level);
    }
    bool hasData = false;
    ASSERT_TRUE(fresh.libraryItemHasData(kInputEq, kEntry, hasData).ok());
    EXPECT_TRUE(hasData);
    std::string title;
    ASSERT_TRUE(fresh.libraryTitle(kInputEq, kEntry, title, 16).ok());
    EXPECT_EQ(title, "Vox EQ");
}

namespace {

uint32_t failSceneWrite(const std::string&) { return 0x8000000Eu; }

} // namespace

// A scene whose file the writer thread could not write is named by the save
// that follows, which writes nothing: the conversion never ends well over a
// lost scene. The console goes on, and a later store and save are whole.
TEST_F(RealConsole, AStoreWhoseFileCouldNotBeWrittenFailsTheSave)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    const char* fader = kSamples[0].address;
    ASSERT_TRUE(console().setValue(fader, OVariant(-1500)).ok());
    MMSFUNC::setSceneWriteCheckForTest(failSceneWrite);
    ASSERT_TRUE(console().setFinished(WaitProcessing::Store, false).ok());
    const Kx40::ConsoleResult stored = console().storeScene(500);
    ASSERT_TRUE(console().waitFinished(WaitProcessing::Store).ok());
    // The writer thread may not have reached the file yet: the check stays
    // until it has.
    MMSFUNC::waitForSceneWritesToDrain();
    MMSFUNC::setSceneWriteCheckForTest(nullptr);
    ASSERT_TRUE(stored.ok()) << stored.message;  // handed to the writer thread
    const fs::path folder = g.root / "lost-scene";
    fs::create_directories(folder);
    const Kx40::ConsoleResult saved = Kx40Host::saveShowFile(console(), folder, "lost.KX40ALL");
    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.message.find("Failed to store library 5.00: the console did not store scene 5.00"),
              std::string::npos)
        << saved.message;
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{});

    ASSERT_TRUE(console().setFinished(WaitProcessing::Store, false).ok());
    ASSERT_TRUE(console().storeScene(500).ok());
    ASSERT_TRUE(console().waitFinished(WaitProcessing::Store).ok());
    ASSERT_TRUE(Kx40Host::saveShowFile(console(), folder, "kept.KX40ALL").ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), folder / "kept.KX40ALL").ok());
    ASSERT_TRUE(console().sceneHasValidData("5.00"));
    ASSERT_TRUE(console().setValue(fader, OVariant(-1999)).ok());
    ASSERT_TRUE(console().setFinished(WaitProcessing::Recall, false).ok());
    ASSERT_TRUE(console().recallScene("5.00").ok());
    ASSERT_TRUE(console().waitFinished(WaitProcessing::Recall).ok());
    OVariant level;
    ASSERT_TRUE(console().getValue(fader, level).ok());
    EXPECT_EQ(int32_t(level.getInteger()), -1500);
}

TEST_F(RealConsole, TheMemoryImageSeesAWriteToACurrentMemoryUntilItIsUndone)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    // A mixing fader of each kind and a Coral rack plug-in parameter.
    for (const Sample& s : {kSamples[0], kSamples[12], kSamples[16]}) {
        SCOPED_TRACE(s.address);
        OVariant before;
        ASSERT_TRUE(console().getValue(s.address, before).ok());
        const OVariant other = before.equals(s.expected()) ? OVariant(int(s.value + 1)) : s.expected();
        Kx40::MemoryImage image;
        ASSERT_TRUE(console().keepMemoryImage(image).ok());
        bool same = false;
        ASSERT_TRUE(console().compareMemoryImage(image, same).ok());
        EXPECT_TRUE(same);
        ASSERT_TRUE(console().setValue(s.address, other).ok());
        ASSERT_TRUE(console().compareMemoryImage(image, same).ok());
        EXPECT_FALSE(same);
        ASSERT_TRUE(console().setValue(s.address, before).ok());
        ASSERT_TRUE(console().compareMemoryImage(image, same).ok());
        EXPECT_TRUE(same);
        // Another console's image is no image to compare with.
        Kx40::MemoryImage foreign = image;
        foreign.owner = &foreign;
        EXPECT_EQ(console().compareMemoryImage(foreign, same).status, ConsoleStatus::Refused);
        EXPECT_FALSE(same);
    }
}
