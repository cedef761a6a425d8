// The real KX40 console behind the model's seam, booted once for this
// binary: the boot and the working folder, show files saved and loaded
// through device control, the save's temporary name, refused files, the
// waits' end when the console stalls and the conversion's hold on the
// parameter links.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>

#include "Broker.h"
#include "ConsoleBoot.h"
#include "ConsoleLinks.h"
#include "MMSStLinkInfo.h"
#include "ModelDataCollection.h"
#include "DevCtrlAbstractTask.h"
#include "BridgePlatform.h"
#include "PlatformInterface.h"
#include "RealKx40Console.h"
#include "ShowFiles.h"
#include "WorkingFolder.h"
#include "krnl.h"
#include "olib_log.h"
#include "plfu_paths.h"
#include "scenelist/SceneFileWriter.h"
#include "sysinfo.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kx40::ConsoleStatus;
using Kx40::RealKx40Console;
using Kx40::WaitProcessing;

namespace {

struct Process {
    fs::path root = fs::temp_directory_path() / ("kx40-console-" + std::to_string(getpid()));
    QCoreApplication* app = nullptr;
    std::unique_ptr<RealKx40Console> console;
    fs::path outsideFile;
};
Process g;

fs::path shows()
{
    return g.root / "shows";
}

std::string contentsOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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

struct Sample {
    const char* address;
    int32_t value;
    const char* text;  // or a text
    OVariant expected() const
    {
        if (!text)
            return OVariant(int(value));
        OVariant v;
        v.setString(text, uint32_t(std::strlen(text)));
        return v;
    }
};

// Twenty values over the memories a show carries, none of them a default
// or a value of the initial load data.
const Sample kSamples[] = {
    {"/Mixing/InputChannel:0/Fader:0/Level:0", -1200, nullptr},
    {"/Mixing/InputChannel:47/Fader:0/Level:0", -1247, nullptr},
    {"/Mixing/InputChannel:143/Fader:0/Level:0", -1343, nullptr},
    {"/Mixing/InputChannel:7/PEQ:0/Bank:1/Band:0/Gain:0", 300, nullptr},
    {"/Mixing/InputChannel:7/PEQ:0/Bank:1/Band:3/Gain:0", 450, nullptr},
    {"/Mixing/InputChannel:7/PEQ:0/Bank:0/Band:2/Frequency:0", 25000, nullptr},
    {"/Mixing/InputChannel:3/Label:0/Name:0", 0, "Kick In"},
    {"/Mixing/InputChannel:12/ToMix:71/Level:0", -600, nullptr},
    {"/Mixing/InputChannel:20/HPF:1/Frequency:0", 1200, nullptr},
    {"/Mixing/InputChannel:9/ToStereo:0/PanType:0", 0, "BALANCE"},
    {"/Mixing/Mix:35/Fader:0/Level:0", -335, nullptr},
    {"/Mixing/Mix:5/Label:0/Name:0", 0, "Wedge 6"},
    {"/Mixing/Matrix:35/Fader:0/Level:0", -450, nullptr},
    {"/Mixing/DCA:0/Label:0/Name:0", 0, "Drums"},
    {"/Mixing/GEQRack2:2/AB:1/GEQ:0/Band:30/Gain:0", -900, nullptr},
    {"/CoralRack/CoralRack2:4/PlugIn:0/PluginName:0", 0, "Comp538"},
    {"/CoralRack/CoralRack2:4/PlugIn:0/LR:0/Parameter:10/Value:0", 123456, nullptr},
    {"/Setup/InputChannel:9/MuteSafe:0/On:0", 1, nullptr},
    {"/Setup/Talkback:0/Level:0", -1800, nullptr},
    {"/Overlay/InputChannel:64/Fader:0/Level:0", -1000, nullptr},
};

std::string describe(const OVariant& v)
{
    if (!v.isValid())
        return "<none>";
    if (v.getType() == OVariant::TYPE_STRING)
        return std::string("\"") + (v.getString() ? v.getString() : "") + "\"";
    return std::to_string(int32_t(v.getInteger()));
}

// The samples that do not hold their value, one a line.
std::string differences(Kx40::Kx40Console& console)
{
    std::string wrong;
    for (const Sample& s : kSamples) {
        OVariant got;
        const Kx40::ConsoleResult r = console.getValue(s.address, got);
        if (!r.ok() || !got.equals(s.expected()))
            wrong += std::string(s.address) + " = " + (r.ok() ? describe(got) : r.message) + "\n";
    }
    return wrong;
}

size_t samplesHolding(Kx40::Kx40Console& console)
{
    size_t n = 0;
    for (const Sample& s : kSamples) {
        OVariant got;
        n += console.getValue(s.address, got).ok() && got.equals(s.expected());
    }
    return n;
}

// Every folder of the console's settings lies below the test's own root.
void useTestSettings()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(g.root.string()));
}

uint32_t unitId()
{
    SysInfo info;
    uint32_t value = 0;
    if (krnl_openSysInfo(&info) != 0 || info.getInt("UnitInfo", 0, "ID", 0, &value) != 0)
        return 0;
    return value;
}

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

class RealConsole : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (g.console)
            return;
        fs::remove_all(g.root);
        fs::create_directories(shows());
        static int argc = 1;
        static char name[] = "kx40-console-tests";
        static char* argv[] = {name, nullptr};
        useTestSettings();
        g.app = new QCoreApplication(argc, argv);
        // The console's own data where the program ships it, named in the
        // program's settings file in the user's settings folder.
        char settings[PLFU_PATH_SIZE] = "";
        ASSERT_EQ(plfu_getSettingsFolder(settings, sizeof settings), 0u);
        fs::create_directories(settings);
        if (const char* category = std::getenv("KX40_UNIT_CATEGORY"))
            plfu_writeIniString("UNIT_CATEGORY", 14, category);
        const char* dd = std::getenv("KX40_DD") ? std::getenv("KX40_DD") : KX40_SHIPPED_DATA;
        plfu_writeIniString("DESCRIPTOR_RELATIVE_PATH_UNIT", 30, dd);
        plfu_writeIniString("DESCRIPTOR_RELATIVE_PATH_COMMON", 32, dd);
        // What an earlier conversion of this process left in its working
        // area, and a link out of it.
        ASSERT_EQ(plfu_openWorkingArea(), 0u);
        const fs::path working = Kx40Host::consoleWorkingFolder();
        ASSERT_FALSE(working.empty());
        writeFile(working / "Snapshot" / "InitialSceneData.dms", "stale");
        writeFile(working / "Backup" / "Mixing.bak", "stale");
        g.outsideFile = g.root / "outside" / "precious.txt";
        writeFile(g.outsideFile, "precious");
        fs::create_directories(working / "Preset");
        fs::create_symlink(g.outsideFile, working / "Preset" / "link-out");
        if (std::getenv("KX40_CONSOLE_LOG"))
            olib_setLogSink([](void*, const char* text) { std::fputs(text, stderr); }, nullptr);
        g.console = std::make_unique<RealKx40Console>();
    }
    static RealKx40Console& console() { return *g.console; }
};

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
        {"truncated.KX40ALL", good.substr(0, good.size() / 2), "its parts run past the end of the file"},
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

TEST_F(RealConsole, AddressesThatDoNotResolveGiveNoValue)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    for (const char* address : {"/Mixing/NoSuchChannel:0/Fader:0/Level:0", "/Nowhere/At:0/All:0", ""}) {
        OVariant v;
        EXPECT_EQ(console().getValue(address, v).status, ConsoleStatus::NotFound) << address;
        EXPECT_FALSE(v.isValid()) << address;
        EXPECT_EQ(console().getMaxValue(address, v).status, ConsoleStatus::NotFound) << address;
        EXPECT_EQ(console().setValue(address, OVariant(1)).status, ConsoleStatus::NotFound) << address;
    }
    OVariant min, max, def;
    const char* level = "/Mixing/InputChannel:0/Fader:0/Level:0";
    ASSERT_TRUE(console().getMinValue(level, min).ok());
    ASSERT_TRUE(console().getMaxValue(level, max).ok());
    ASSERT_TRUE(console().getDefaultValue(level, def).ok());
    EXPECT_LT(int32_t(min.getInteger()), int32_t(max.getInteger()));
}

// Every scene reads the same addresses: read by the node ids an address
// resolved to, a value is the one read by the address, whatever its kind,
// and it is the memory's value at the read, not at the resolution.
TEST_F(RealConsole, AValueReadByKeptIdsIsTheValueReadByItsAddress)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    std::vector<Kx40::ValueIds> kept;
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.address);
        ASSERT_TRUE(console().setValue(s.address, s.expected()).ok());
        Kx40::ValueIds ids;
        ASSERT_TRUE(console().findValueIds(s.address, ids).ok());
        OVariant byPath, byIds;
        ASSERT_TRUE(console().getValue(s.address, byPath).ok());
        ASSERT_TRUE(console().getValueByIds(ids, byIds).ok());
        EXPECT_EQ(byIds.getType(), byPath.getType());
        EXPECT_TRUE(byIds.equals(s.expected())) << describe(byIds);
        kept.push_back(std::move(ids));
    }
    // The numbers change, the kept ids read the change.
    for (size_t i = 0; i < std::size(kSamples); ++i) {
        const Sample& s = kSamples[i];
        if (s.text)
            continue;
        SCOPED_TRACE(s.address);
        ASSERT_TRUE(console().setValue(s.address, OVariant(int(s.value - 1))).ok());
        OVariant byPath, byIds;
        ASSERT_TRUE(console().getValue(s.address, byPath).ok());
        ASSERT_TRUE(console().getValueByIds(kept[i], byIds).ok());
        EXPECT_EQ(int32_t(byIds.getInteger()), s.value - 1);
        EXPECT_TRUE(byIds.equals(byPath)) << describe(byIds) << " by the address " << describe(byPath);
    }
}

// Read again and again by kept ids (the later reads straight from the
// memory where no link serves the address), a value is what its address
// reads after everything that may change it: writes, a load that rewrites
// every memory, and a link made and removed at the address.
TEST_F(RealConsole, KeptIdsReadWhatTheAddressReadsAfterWritesLoadsAndLinks)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    const char* const levelL = "/Mixing/InputChannel:20/Fader:0/Level:0";
    const char* const levelR = "/Mixing/InputChannel:21/Fader:0/Level:0";
    std::vector<std::string> addresses;
    for (const Sample& s : kSamples)
        addresses.push_back(s.address);
    addresses.push_back(levelL);
    addresses.push_back(levelR);
    std::vector<Kx40::ValueIds> kept(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i)
        ASSERT_TRUE(console().findValueIds(addresses[i], kept[i]).ok()) << addresses[i];
    auto agree = [&](const char* when) {
        SCOPED_TRACE(when);
        for (size_t i = 0; i < addresses.size(); ++i)
            for (int read = 0; read < 3; ++read) {
                OVariant byPath, byIds;
                ASSERT_TRUE(console().getValue(addresses[i], byPath).ok()) << addresses[i];
                ASSERT_TRUE(console().getValueByIds(kept[i], byIds).ok()) << addresses[i];
                EXPECT_EQ(byIds.getType(), byPath.getType()) << addresses[i];
                EXPECT_TRUE(byIds.equals(byPath))
                    << addresses[i] << ": " << describe(byIds) << " by the address " << describe(byPath);
            }
    };
    agree("as loaded");
    for (const Sample& s : kSamples)
        ASSERT_TRUE(console().setValue(s.address, s.expected()).ok()) << s.address;
    ASSERT_TRUE(console().setValue(levelL, OVariant(-700)).ok());
    ASSERT_TRUE(console().setValue(levelR, OVariant(-800)).ok());
    agree("after the writes");
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    agree("after a load");
    for (const Sample& s : kSamples)
        if (!s.text)
            ASSERT_TRUE(console().setValue(s.address, OVariant(int(s.value - 7))).ok()) << s.address;
    agree("after writes again");
    // Ids rewritten in place to name another address, with what their reads
    // kept still shared: read, they give the other address's value.
    const std::pair<const char*, const char*> renamed[] = {
        {"/Mixing/InputChannel:0/Fader:0/Level:0", "/Mixing/InputChannel:47/Fader:0/Level:0"},
        {"/Mixing/InputChannel:7/PEQ:0/Bank:1/Band:0/Gain:0", "/Mixing/InputChannel:7/PEQ:0/Bank:1/Band:3/Gain:0"},
        {"/Mixing/GEQRack2:2/AB:1/GEQ:0/Band:30/Gain:0", "/Mixing/GEQRack2:2/AB:1/GEQ:0/Band:29/Gain:0"},
        {"/Mixing/Mix:35/Fader:0/Level:0", "/Mixing/Matrix:35/Fader:0/Level:0"},
        {"/Setup/Talkback:0/Level:0", "/Setup/InputChannel:9/MuteSafe:0/On:0"},
        {"/Mixing/InputChannel:9/ToStereo:0/PanType:0", "/Mixing/InputChannel:10/ToStereo:0/PanType:0"},
    };
    for (const auto& [from, to] : renamed) {
        SCOPED_TRACE(std::string(from) + " renamed " + to);
        Kx40::ValueIds ids, target;
        ASSERT_TRUE(console().findValueIds(from, ids).ok());
        ASSERT_TRUE(console().findValueIds(to, target).ok());
        OVariant v;
        for (int read = 0; read < 2; ++read)
            ASSERT_TRUE(console().getValueByIds(ids, v).ok());
        Kx40::ValueIds moved = ids;
        ASSERT_EQ(moved.words.size(), target.words.size());
        std::copy(target.words.begin(), target.words.end(), moved.words.begin());
        for (int read = 0; read < 2; ++read) {
            OVariant byPath, byIds;
            ASSERT_TRUE(console().getValue(to, byPath).ok());
            ASSERT_TRUE(console().getValueByIds(moved, byIds).ok());
            EXPECT_TRUE(byIds.equals(byPath)) << describe(byIds) << " by the address " << describe(byPath);
        }
    }
    // Channels 20 and 21 paired: their levels are linked, then unpaired.
    ASSERT_TRUE(console().setValue("/Mixing/InputChannel:20/Signal:0/Relation:0", OVariant(128)).ok());
    ASSERT_TRUE(console().setValue("/Mixing/InputChannel:21/Signal:0/Relation:0", OVariant(1)).ok());
    ASSERT_TRUE(console().setValue(levelL, OVariant(-1100)).ok());
    agree("with the levels linked");
    ASSERT_TRUE(console().setValue("/Mixing/InputChannel:20/Signal:0/Relation:0", OVariant(0)).ok());
    ASSERT_TRUE(console().setValue("/Mixing/InputChannel:21/Signal:0/Relation:0", OVariant(0)).ok());
    ASSERT_TRUE(console().setValue(levelR, OVariant(-300)).ok());
    agree("with the link removed");
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    agree("loaded again");
}

// What a read learns is kept with each ids apart: no two ids share it, and
// it lasts while its ids (or a copy of them) hold it, however many ids learn
// after them, on this thread or another.
TEST_F(RealConsole, EachKeptIdsKeepWhatTheirReadsLearnWhileHeld)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    std::vector<std::string> addresses;
    for (int ch = 0; ch < 48; ++ch)
        addresses.push_back("/Mixing/InputChannel:" + std::to_string(ch) + "/Fader:0/Level:0");
    for (int ab = 0; ab < 2; ++ab)
        for (int band = 0; band < 31; ++band)
            addresses.push_back("/Mixing/GEQRack2:2/AB:" + std::to_string(ab) + "/GEQ:0/Band:" +
                                std::to_string(band) + "/Gain:0");
    for (int mix = 0; mix < 36; ++mix)
        addresses.push_back("/Mixing/Mix:" + std::to_string(mix) + "/Fader:0/Level:0");
    auto readAll = [&](std::vector<Kx40::ValueIds>& kept) {
        kept.assign(addresses.size(), {});
        for (size_t i = 0; i < addresses.size(); ++i) {
            ASSERT_TRUE(console().findValueIds(addresses[i], kept[i]).ok()) << addresses[i];
            for (int read = 0; read < 2; ++read) {
                OVariant byPath, byIds;
                ASSERT_TRUE(console().getValue(addresses[i], byPath).ok()) << addresses[i];
                ASSERT_TRUE(console().getValueByIds(kept[i], byIds).ok()) << addresses[i];
                EXPECT_TRUE(byIds.equals(byPath)) << addresses[i];
            }
        }
    };
    std::vector<Kx40::ValueIds> first, again, other;
    readAll(first);
    std::set<const void*> states;
    std::vector<std::weak_ptr<void>> held;
    for (const Kx40::ValueIds& ids : first) {
        ASSERT_TRUE(ids.learned);
        EXPECT_TRUE(states.insert(ids.learned.get()).second) << "two ids share what they learned";
        held.push_back(ids.learned);
    }
    // Copies of every other ids outlive them; the rest are read again.
    std::vector<Kx40::ValueIds> copies;
    for (size_t i = 0; i < first.size(); i += 2)
        copies.push_back(first[i]);
    first.clear();
    readAll(again);
    std::thread([&] { readAll(other); }).join();
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_FALSE(held[2 * i].expired()) << addresses[2 * i];
        EXPECT_EQ(copies[i].learned.get(), held[2 * i].lock().get());
        OVariant byPath, byIds;
        ASSERT_TRUE(console().getValue(addresses[2 * i], byPath).ok());
        ASSERT_TRUE(console().getValueByIds(copies[i], byIds).ok());
        EXPECT_TRUE(byIds.equals(byPath)) << addresses[2 * i];
    }
    for (const auto* set : {&again, &other})
        for (const Kx40::ValueIds& ids : *set)
            EXPECT_TRUE(states.insert(ids.learned.get()).second) << "a state still held was handed out again";
}

// Addresses the console's parameter links serve, and Coral rack plug-in
// values: read by kept ids they give what the address gives, before and
// after their value moves to either end of its range, read after read.
TEST_F(RealConsole, LinkedAndPluginValuesReadByKeptIdsAreTheValuesReadByAddress)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    ASSERT_TRUE(console().setValue("/CoralRack/CoralRack2:4/PlugIn:0/PluginName:0", OVariant("Comp538", OVariant::MAX_STRING)).ok());
    const char* const addresses[] = {
        "/Mixing/InputChannel:5/Delay:0/Time:0",      "/Mixing/InputChannel:4/Input:0/Gain:0",
        "/Mixing/InputChannel:2/Fader:0/On:0",        "/Mixing/InputChannel:6/Signal:0/Relation:0",
        "/Mixing/Mix:3/Signal:0/Relation:0",          "/Mixing/Matrix:1/Delay:0/Time:0",
        "/Mixing/Stereo:0/Signal:0/Relation:0",       "/CoralRack/CoralRack2:4/PlugIn:0/LR:0/Parameter:3/Value:0",
        "/CoralRack/CoralRack2:4/PlugIn:0/PluginName:0",
    };
    uint32_t moved = 0;
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        Kx40::ValueIds ids;
        ASSERT_TRUE(console().findValueIds(address, ids).ok());
        OVariant low, high;
        const bool ranged = console().getMinValue(address, low).ok() && console().getMaxValue(address, high).ok() &&
                            low.getType() != OVariant::TYPE_STRING;
        for (int step = 0; step < 3; ++step) {
            if (step > 0 && ranged)
                moved += console().setValue(address, step == 1 ? high : low).ok();
            for (int read = 0; read < 2; ++read) {
                OVariant byPath, byIds;
                ASSERT_TRUE(console().getValue(address, byPath).ok());
                ASSERT_TRUE(console().getValueByIds(ids, byIds).ok());
                EXPECT_TRUE(byIds.equals(byPath)) << describe(byIds) << " by the address " << describe(byPath)
                                                  << " step " << step;
            }
        }
    }
    EXPECT_GT(moved, 8u);
}

// Ids that name no value, were made by another console object or in model
// data since rebuilt, or were changed, are refused with an error and leave
// no value: never the value of another address.
TEST_F(RealConsole, IdsOfNoValueOrOfAnotherConsoleAreRefused)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    for (const char* address : {"/Mixing/NoSuchChannel:0/Fader:0/Level:0", "/Nowhere/At:0/All:0", "", "/", "/Mixing"}) {
        SCOPED_TRACE(address);
        Kx40::ValueIds ids;
        EXPECT_EQ(console().findValueIds(address, ids).status, ConsoleStatus::NotFound);
        EXPECT_TRUE(ids.empty());
        OVariant v(5);
        EXPECT_EQ(console().getValueByIds(ids, v).status, ConsoleStatus::Refused);
        EXPECT_FALSE(v.isValid());
    }
    const char* level = kSamples[0].address;
    Kx40::ValueIds good;
    ASSERT_TRUE(console().findValueIds(level, good).ok());
    OVariant v;
    ASSERT_TRUE(console().getValueByIds(good, v).ok());
    const size_t depth = (good.words.size() - 2) / 2;
    const struct {
        const char* what;
        std::function<void(Kx40::ValueIds&)> change;
        ConsoleStatus status;
    } cases[] = {
        {"another console's", [](Kx40::ValueIds& ids) { ids.owner = &ids; }, ConsoleStatus::Refused},
        {"of other model data", [](Kx40::ValueIds& ids) { ids.data ^= 0x40; }, ConsoleStatus::Refused},
        {"an unknown root", [](Kx40::ValueIds& ids) { ids.words[0] = ModelFramework::kNothingMatched; },
         ConsoleStatus::NotFound},
        {"a root of no core", [](Kx40::ValueIds& ids) { ids.words[0] = 0xFF7F0000u; }, ConsoleStatus::NotFound},
        {"an unknown node", [](Kx40::ValueIds& ids) { ids.words[2] = 0x00FFFFFFu; }, ConsoleStatus::NotFound},
        {"too short", [](Kx40::ValueIds& ids) { ids.words.resize(3); }, ConsoleStatus::NotFound},
        {"a channel beyond the console's", [depth](Kx40::ValueIds& ids) { ids.words[2 + depth] = 100000; },
         ConsoleStatus::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Kx40::ValueIds ids = good;
        c.change(ids);
        OVariant out(5);
        EXPECT_EQ(console().getValueByIds(ids, out).status, c.status);
        EXPECT_FALSE(out.isValid());
    }
    // The path of a channel beyond the console's is refused the same way.
    OVariant beyond;
    EXPECT_EQ(console().getValue("/Mixing/InputChannel:100000/Fader:0/Level:0", beyond).status,
              ConsoleStatus::NotFound);
}

// Every scene writes the same addresses: written by the node ids an address
// resolved to, the memory ends as written by the address, the values the
// links carry to a stereo partner included; and ids the console does not
// take write nothing.
TEST_F(RealConsole, AValueWrittenByKeptIdsIsTheValueWrittenByItsAddress)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    const char* relationL = "/Mixing/InputChannel:20/Signal:0/Relation:0";
    const char* relationR = "/Mixing/InputChannel:21/Signal:0/Relation:0";
    struct Write {
        std::string address;
        OVariant value;
    };
    std::vector<Write> writes;
    for (const Sample& s : kSamples)
        writes.push_back({s.address, s.expected()});
    // Linked: the pair's partner follows its fader, mute and name.
    writes.push_back({"/Mixing/InputChannel:20/Fader:0/Level:0", OVariant(-1100)});
    writes.push_back({"/Mixing/InputChannel:21/Fader:0/On:0", OVariant(0)});
    writes.push_back({"/Mixing/InputChannel:20/PEQ:0/Bank:1/Band:2/Gain:0", OVariant(-350)});
    std::vector<std::string> watched;
    for (const Write& w : writes)
        watched.push_back(w.address);
    for (int ch : {20, 21})
        for (const char* rest : {"/Fader:0/Level:0", "/Fader:0/On:0", "/PEQ:0/Bank:1/Band:2/Gain:0"})
            watched.push_back("/Mixing/InputChannel:" + std::to_string(ch) + rest);

    const auto run = [&](bool byIds) {
        EXPECT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
        EXPECT_TRUE(console().setValue(relationL, OVariant(128)).ok());
        EXPECT_TRUE(console().setValue(relationR, OVariant(1)).ok());
        for (const Write& w : writes) {
            SCOPED_TRACE(w.address);
            if (!byIds) {
                EXPECT_TRUE(console().setValue(w.address, w.value).ok());
                continue;
            }
            Kx40::ValueIds ids;
            EXPECT_TRUE(console().findValueIds(w.address, ids).ok());
            EXPECT_TRUE(console().setValueByIds(ids, w.value).ok());
        }
        std::vector<std::string> seen;
        for (const std::string& address : watched) {
            OVariant v;
            seen.push_back(address + " = " + (console().getValue(address, v).ok() ? describe(v) : "<none>"));
        }
        return seen;
    };
    const std::vector<std::string> byText = run(false);
    const std::vector<std::string> byIds = run(true);
    EXPECT_EQ(byIds, byText);
    EXPECT_EQ(differences(console()), "");
    OVariant partner;
    ASSERT_TRUE(console().getValue("/Mixing/InputChannel:21/Fader:0/Level:0", partner).ok());
    EXPECT_EQ(int32_t(partner.getInteger()), -1100) << "the link carried the fader";

    // Ids the console does not take are refused and leave the memory as it was.
    const char* level = kSamples[0].address;
    Kx40::ValueIds good;
    ASSERT_TRUE(console().findValueIds(level, good).ok());
    const size_t depth = (good.words.size() - 2) / 2;
    const struct {
        const char* what;
        std::function<void(Kx40::ValueIds&)> change;
        ConsoleStatus status;
    } cases[] = {
        {"none", [](Kx40::ValueIds& ids) { ids = Kx40::ValueIds{}; }, ConsoleStatus::Refused},
        {"another console's", [](Kx40::ValueIds& ids) { ids.owner = &ids; }, ConsoleStatus::Refused},
        {"of other model data", [](Kx40::ValueIds& ids) { ids.data ^= 0x40; }, ConsoleStatus::Refused},
        {"an unknown root", [](Kx40::ValueIds& ids) { ids.words[0] = ModelFramework::kNothingMatched; },
         ConsoleStatus::NotFound},
        {"too short", [](Kx40::ValueIds& ids) { ids.words.resize(3); }, ConsoleStatus::NotFound},
        {"a channel beyond the console's", [depth](Kx40::ValueIds& ids) { ids.words[2 + depth] = 100000; },
         ConsoleStatus::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Kx40::ValueIds ids = good;
        c.change(ids);
        EXPECT_EQ(console().setValueByIds(ids, OVariant(-77)).status, c.status);
        EXPECT_EQ(differences(console()), "");
    }
    // A value the memory refuses is refused by ids as by the address.
    EXPECT_EQ(console().setValueByIds(good, OVariant("not a level", 16)).status,
              console().setValue(level, OVariant("not a level", 16)).status);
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
