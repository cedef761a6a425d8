// Show files through DEVCTRL's file service (message 0x605): a save carries
// the values of the memories into the file, a load into a fresh console puts
// them back; a damaged or foreign file is refused and leaves the working
// folder as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "DevCtrlCommon.h"
#include "FieldData.h"
#include "FileRequest.h"
#include "HistoryBackup.h"
#include "MBDF.h"
#include "MBDFMMSBlocks.h"
#include "ProjectFile.h"
#include "SceneListFunc.h"
#include "console_harness.h"
#include "field_support.h"
#include "krnl.h"
#include "snapshot_api.h"
#include "systemlog.h"

using namespace devctrl_test;

namespace {

struct Address {
    const char* memory;
    const char* path;
    std::vector<uint32_t> indices;
    int32_t value;  // integers
    const char* text;  // or a text
};

// Fifty parameters over the memories a show file carries, each set to a
// value that is neither its default nor the value of the initial show file.
// One index per level of the path.
std::vector<Address> fiftyAddresses()
{
    std::vector<Address> a;
    for (uint32_t ch : {0u, 1u, 47u, 95u, 143u})
        a.push_back({"Engine00/Mixing", "InputChannel/Fader/Level", {ch, 0, 0}, -1200 - int32_t(ch), nullptr});
    for (uint32_t band = 0; band < 4; ++band)
        a.push_back({"Engine00/Mixing", "InputChannel/PEQ/Bank/Band/Gain", {7, 0, 1, band, 0}, 300 + int32_t(band) * 50,
                     nullptr});
    a.push_back({"Engine00/Mixing", "InputChannel/PEQ/Bank/Band/Frequency", {7, 0, 0, 2, 0}, 25000, nullptr});
    a.push_back({"Engine00/Mixing", "InputChannel/Label/Name", {3, 0, 0}, 0, "Kick In"});
    a.push_back({"Engine00/Mixing", "InputChannel/Label/Name", {143, 0, 0}, 0, "Ambience R"});
    a.push_back({"Engine00/Mixing", "InputChannel/ToMix/Level", {12, 71, 0}, -600, nullptr});
    a.push_back({"Engine00/Mixing", "InputChannel/HPF/Frequency", {20, 1, 0}, 1200, nullptr});
    a.push_back({"Engine00/Mixing", "InputChannel/ToStereo/PanType", {9, 0, 0}, 0, "BALANCE"});
    for (uint32_t mix : {0u, 35u, 71u})
        a.push_back({"Engine00/Mixing", "Mix/Fader/Level", {mix, 0, 0}, -300 - int32_t(mix), nullptr});
    a.push_back({"Engine00/Mixing", "Mix/Label/Name", {5, 0, 0}, 0, "Wedge 6"});
    a.push_back({"Engine00/Mixing", "Matrix/Fader/Level", {35, 0, 0}, -450, nullptr});
    a.push_back({"Engine00/Mixing", "Stereo/Fader/Level", {1, 0, 0}, 0, nullptr});
    a.push_back({"Engine00/Mixing", "DCA/Fader/On", {23, 0, 0}, 0, nullptr});
    a.push_back({"Engine00/Mixing", "DCA/Label/Name", {0, 0, 0}, 0, "Drums"});
    a.push_back({"Engine00/Mixing", "GEQRack2/AB/GEQ/Band/Gain", {2, 1, 0, 30, 0}, -900, nullptr});
    a.push_back({"Engine00/CoralRack", "CoralRack2/PlugIn/PluginName", {4, 0, 0}, 0, "Comp538"});
    a.push_back({"Engine00/CoralRack", "CoralRack2/PlugIn/PluginName", {4, 1, 0}, 0, "Comp538S"});
    a.push_back({"Engine00/CoralRack", "CoralRack2/PlugIn/LR/Bypass", {23, 1, 1, 0}, 1, nullptr});
    a.push_back({"Engine00/CoralRack", "CoralRack2/PlugIn/LR/Parameter/Value", {4, 0, 0, 10, 0}, 123456, nullptr});
    a.push_back({"Engine00/Processing", "BuiltIn/InputPort/HeadAmp/Gain", {0, 15, 0, 0}, 4800, nullptr});
    a.push_back({"Engine00/Processing", "BuiltIn/InputPort/Phase", {0, 2, 0}, 1, nullptr});
    a.push_back({"Engine00/Processing", "PX/OutputPort/Patch/Source", {3, 15, 0, 0}, 0x02020006, nullptr});
    a.push_back({"Engine00/Overlay", "InputChannel/Fader/Level", {64, 0, 0}, -1000, nullptr});
    a.push_back({"Engine00/Overlay", "Mix/Fader/Exclude", {10, 0, 0}, 1, nullptr});
    a.push_back({"Engine00/Setup", "InputChannel/MuteSafe/On", {9, 0, 0}, 1, nullptr});
    a.push_back({"Engine00/Setup", "InputChannel/RecallSafe/On", {10, 0, 0}, 1, nullptr});
    a.push_back({"Engine00/Setup", "InputChannel/TheatreMode/PlayerLibraryName", {11, 0, 0}, 0, "Hamlet"});
    a.push_back({"Engine00/Setup", "Mix/RecallSafe/On", {70, 0, 0}, 1, nullptr});
    a.push_back({"Engine00/Setup", "Talkback/Level", {0, 0}, -1800, nullptr});
    a.push_back({"Engine00/Setup", "Cue/Mode", {1, 0}, 0, "LAST"});
    a.push_back({"ConsoleSetup", "Course/SelectedSend/StripID", {2, 0, 0}, 77, nullptr});
    a.push_back({"ConsoleSetup", "UserDefine/Bank/Keys/Setting", {0, 3, 11, 0}, 0, "TapTempo"});
    a.push_back({"ConsoleSetup", "Gpi/OutputPort/Polarity", {0, 3, 0}, 1, nullptr});
    a.push_back({"ConsoleSetup", "MIDI/Channel/Tx", {0, 0, 0}, 1, nullptr});
    a.push_back({"ConsoleSetup", "MIDI/ProgramChange/Bank/ProgramNumber/AssignedNumber", {0, 0, 2, 100, 0}, 250,
                 nullptr});
    a.push_back({"TARN000/Processing", "Trestle/InputPort/HeadAmp/Gain", {0, 0, 0, 0}, 4200, nullptr});
    a.push_back({"TARN000/Setup", "Unit/Name", {0, 0}, 0, "Stage Left"});
    a.push_back({"TARN111/Processing", "Trestle/InputPort/HeadAmp/48V", {5, 7, 0, 0}, 1, nullptr});
    a.push_back({"TARN105/Setup", "Unit/48VMaster", {0, 0}, 0, nullptr});
    a.push_back({"CSIO00/Processing", "Trestle/InputPort/HeadAmp/Gain", {0, 3, 0, 0}, -300, nullptr});
    a.push_back({"CSIO01/Setup", "Unit/Name", {0, 0}, 0, "Booth"});
    return a;
}

OVariant valueOf(const Address& a)
{
    if (a.text) {
        OVariant v;
        v.setString(a.text, uint32_t(std::strlen(a.text)));
        return v;
    }
    return OVariant(int(a.value));
}

std::string describe(const OVariant& v)
{
    if (v.getType() == OVariant::TYPE_STRING)
        return std::string("\"") + (v.getString() ? v.getString() : "") + "\"";
    if (v.getType() == OVariant::TYPE_FLOAT)
        return std::to_string(v.getFloat());
    return std::to_string(int32_t(v.getInteger()));
}

// The addresses whose value is not the one written.
std::vector<std::string> differences(ConsoleHarness& console, const std::vector<Address>& addresses)
{
    std::vector<std::string> wrong;
    for (const Address& a : addresses) {
        OVariant got;
        const uint32_t r = console.read(a.memory, a.path, a.indices, &got);
        if (r != 0 || !got.equals(valueOf(a)))
            wrong.push_back(std::string(a.memory) + " " + a.path + " = " + (r ? "unreadable" : describe(got)));
    }
    return wrong;
}

std::string join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

namespace snap = UISnapshotAccessFunc;

// Input 3's fader in the scenes the show stores: 1.00, 2.00 and 3.00.
constexpr int32_t kSceneFaders[] = {-210, -220, -230};

std::set<std::string> filesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file())
            names.insert(e.path().filename().string());
    return names;
}

// A scene file whose mixing memory no layout step can bring up to date: its
// data carry no layout digest and a header that announces more layout
// records than they hold. The file itself stays a sound scene container.
bool spoilMixingLayout(const fs::path& scene)
{
    MMSFUNC::MBDFMMSFieldBlock::registerFactory();
    MMSFUNC::MBDFMMSFilterBlock::registerFactory();
    FILECACHE::MBDF container;
    if (container.readFile(scene.c_str(), true, nullptr, nullptr, 0) != 0)
        return false;
    const auto it = MMSFUNC::findMMSFieldBlock(container, container.begin(), "BAM");
    if (it == container.end() || (*it)->getDataLength() < 88)
        return false;
    std::vector<uint8_t> bytes((*it)->getData(), (*it)->getData() + (*it)->getDataLength());
    std::fill(bytes.begin() + 44, bytes.begin() + 80, 0);
    std::fill(bytes.begin() + 80, bytes.begin() + 84, 0xFF);
    MMSFUNC::FieldData data;
    return data.setData("Mixing", bytes.data(), uint32_t(bytes.size())) == 0 &&
           static_cast<MMSFUNC::MBDFMMSFieldBlock*>(it->get())->setFieldData("BAM", data, 6) == 0 &&
           container.writeFile(scene.c_str(), nullptr, nullptr) == 0;
}

std::string currentScene()
{
    char text[8] = {};
    snap::getCurrentSceneNumber(text, sizeof text);
    return text;
}

} // namespace

// Scenes travel too: a scene file the older-data steps cannot bring up to
// date is left out of the load by name, and its scene is refused at a recall;
// the other scenes load and recall their values. The console's own initial
// load data need no step.
TEST(ConsoleFile, SavedValuesReachAFreshConsoleThroughTheFile)
{
    const std::vector<Address> addresses = fiftyAddresses();
    ASSERT_EQ(addresses.size(), 50u);
    fs::path show;
    uint32_t spoilt = 0;
    {
        ConsoleHarness first("save");
        ASSERT_TRUE(first.boot());
        // The show file of a fresh console loads first; none of the values is
        // already the one written below.
        fs::copy_file(kx40InitialData(), first.showFolder() / "initialLoadData.KX40ALL");
        eventBuf_reset();
        ASSERT_EQ(first.loadFile(first.showFolder(), "initialLoadData.KX40ALL"), 0u) << ConsoleHarness::log();
        EXPECT_EQ(ConsoleHarness::log().find("brought up to date"), std::string::npos) << ConsoleHarness::log();
        const fs::path scenes = first.workingFolder() / "Snapshot";
        EXPECT_TRUE(fs::exists(scenes / "InitialSceneData.dms"));
        EXPECT_EQ(differences(first, addresses).size(), addresses.size());
        for (const Address& a : addresses)
            ASSERT_EQ(first.write(a.memory, a.path, a.indices, valueOf(a)), 0u) << a.memory << " " << a.path;
        ASSERT_EQ(join(differences(first, addresses)), "");
        // The scene whose file name comes first is spoilt: a load examines
        // the scene files in name order until two are current.
        std::map<std::string, uint32_t> sceneOfFile;
        for (uint32_t n = 1; n <= 3; ++n) {
            ASSERT_EQ(first.write("Engine00/Mixing", "InputChannel/Fader/Level", {2, 0, 0},
                                  OVariant(int(kSceneFaders[n - 1]))),
                      0u);
            const std::set<std::string> before = filesIn(scenes);
            ASSERT_EQ(snap::store(n * 100, "", "", 0, false, false), 0u);
            for (const std::string& name : filesIn(scenes))
                if (!before.count(name))
                    sceneOfFile[name] = n;
        }
        ASSERT_EQ(sceneOfFile.size(), 3u);
        spoilt = sceneOfFile.begin()->second;
        ASSERT_TRUE(spoilMixingLayout(scenes / sceneOfFile.begin()->first));
        ASSERT_EQ(first.saveFile(first.showFolder(), "tour.KX40ALL"), 0u) << ConsoleHarness::log();
        show = fs::temp_directory_path() / ("devctrl-tour-" + std::to_string(getpid()) + ".KX40ALL");
        fs::copy_file(first.showFolder() / "tour.KX40ALL", show, fs::copy_options::overwrite_existing);
    }
    ConsoleHarness second("load");
    ASSERT_TRUE(second.boot());
    EXPECT_EQ(differences(second, addresses).size(), addresses.size());
    fs::copy_file(show, second.showFolder() / "tour.KX40ALL");
    fs::remove(show);
    eventBuf_reset();
    ASSERT_EQ(second.loadFile(second.showFolder(), "tour.KX40ALL"), 0u) << ConsoleHarness::log();
    EXPECT_EQ(join(differences(second, addresses)), "");

    const std::string log = ConsoleHarness::log();
    for (uint32_t n = 1; n <= 3; ++n) {
        const std::string number = std::to_string(n) + ".00";
        const bool named = log.find("Scene " + number + " is left out: its file [") != std::string::npos;
        EXPECT_EQ(named, n == spoilt) << number << "\n" << log;
        if (n == spoilt) {
            EXPECT_EQ(snap::recall(number.c_str(), nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0),
                      0x80000000u);
            continue;
        }
        ASSERT_EQ(snap::recall(number.c_str(), nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0), 0u)
            << number;
        ASSERT_TRUE(ConsoleHarness::eventually([&] { return currentScene() == number; })) << number;
        EXPECT_EQ(second.readInt("Engine00/Mixing", "InputChannel/Fader/Level", {2, 0, 0}), kSceneFaders[n - 1])
            << number;
    }
}

namespace {

// Half a scene file: the container no longer reads.
bool cutShort(const fs::path& scene)
{
    std::error_code error;
    const auto size = fs::file_size(scene, error);
    if (error || size < 2)
        return false;
    fs::resize_file(scene, size / 2, error);
    return !error;
}

} // namespace

// A load checks the scene files in name order only until two are current (a
// show is written by one software version); a damaged scene past those is
// found once the load is in place. Either way the scene is left out and
// named, with what is wrong with its file, and its recall is refused.
TEST(ConsoleFile, EveryDamagedSceneIsNamedWhereverTheLoadFindsIt)
{
    const struct {
        const char* name;
        bool (*firstDamage)(const fs::path&);  // the first file a load reads
        const char* firstWhy;
        bool (*newestDamage)(const fs::path&);  // a file past the first current ones, or none
        const char* newestWhy;
    } cases[] = {
        {"cut first", cutShort, "could not be read", spoilMixingLayout, "is of an older layout"},
        {"older first", spoilMixingLayout, "is of an older layout", cutShort, "could not be read"},
        // The newest scene sound: the load's quick check finds nothing to do.
        {"cut first, newest sound", cutShort, "could not be read", nullptr, nullptr},
    };
    // One console stores the scenes; each case damages its files, saves its
    // own show and puts the sound files back for the next case.
    uint32_t scenesStored = 0;
    std::map<std::string, uint32_t> sceneOfFile;
    std::string firstFile, newestFile;
    // The saved shows wait in the temporary folder for their loads; they go
    // with the test, also when it stops early.
    struct Shows : std::vector<fs::path> {
        ~Shows()
        {
            std::error_code ignored;
            for (const fs::path& show : *this)
                fs::remove(show, ignored);
        }
    } shows;
    {
        ConsoleHarness first("walk-save");
        ASSERT_TRUE(first.boot());
        fs::copy_file(kx40InitialData(), first.showFolder() / "initialLoadData.KX40ALL");
        ASSERT_EQ(first.loadFile(first.showFolder(), "initialLoadData.KX40ALL"), 0u) << ConsoleHarness::log();
        const fs::path scenes = first.workingFolder() / "Snapshot";
        // Scenes are stored until the newest one's file has at least
        // three sound files and the first damaged one before it in name
        // order: the load's walk stops before it, and the load's own
        // quick check looks at that newest scene.
        for (size_t place = 0; place < 4 || newestFile == firstFile;) {
            ASSERT_LT(scenesStored, 16u);
            ++scenesStored;
            ASSERT_EQ(first.write("Engine00/Mixing", "InputChannel/Fader/Level", {2, 0, 0},
                                  OVariant(int(-200 - 10 * int(scenesStored)))),
                      0u);
            const std::set<std::string> before = filesIn(scenes);
            ASSERT_EQ(snap::store(scenesStored * 100, "", "", 0, false, false), 0u);
            for (const std::string& name : filesIn(scenes))
                if (!before.count(name))
                    sceneOfFile[name] = scenesStored, newestFile = name;
            MMSFUNC::FileItemList order;
            MMSFUNC::ProjectFile::addItem(order, scenes.c_str());
            firstFile.clear();
            for (place = 0; place < order.size() && order[place].second != newestFile; ++place)
                if (firstFile.empty() && sceneOfFile.count(order[place].second))
                    firstFile = order[place].second;
            ASSERT_LT(place, order.size());
        }
        const std::string soundFirst = fileBytes(scenes / firstFile), soundNewest = fileBytes(scenes / newestFile);
        ASSERT_FALSE(soundFirst.empty());
        ASSERT_FALSE(soundNewest.empty());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string name = "mixed-" + std::to_string(&c - cases) + ".KX40ALL";
            ASSERT_TRUE(c.firstDamage(scenes / firstFile));
            ASSERT_TRUE(!c.newestDamage || c.newestDamage(scenes / newestFile));
            ASSERT_EQ(first.saveFile(first.showFolder(), name), 0u) << ConsoleHarness::log();
            shows.push_back(fs::temp_directory_path() / ("devctrl-" + std::to_string(getpid()) + "-" + name));
            fs::copy_file(first.showFolder() / name, shows.back(), fs::copy_options::overwrite_existing);
            std::ofstream(scenes / firstFile, std::ios::binary | std::ios::trunc) << soundFirst;
            std::ofstream(scenes / newestFile, std::ios::binary | std::ios::trunc) << soundNewest;
            ASSERT_EQ(fileBytes(scenes / firstFile), soundFirst);
            ASSERT_EQ(fileBytes(scenes / newestFile), soundNewest);
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path show = shows[size_t(&c - cases)];
        ConsoleHarness second(std::string("walk-load-") + std::to_string(&c - cases));
        ASSERT_TRUE(second.boot());
        fs::copy_file(show, second.showFolder() / "mixed.KX40ALL");
        eventBuf_reset();
        ASSERT_EQ(second.loadFile(second.showFolder(), "mixed.KX40ALL"), 0u) << ConsoleHarness::log();
        const std::string log = ConsoleHarness::log();
        // A log line holds 78 characters: the reason is cut after its first words.
        std::map<std::string, std::string> damaged = {{firstFile, c.firstWhy}};
        if (c.newestDamage)
            damaged[newestFile] = c.newestWhy;
        for (const auto& [file, why] : damaged) {
            const std::string number = std::to_string(sceneOfFile[file]) + ".00";
            const std::string line = "Scene " + number + " is left out: its file [" + file + "] " + why;
            EXPECT_NE(log.find(line.substr(0, 78)), std::string::npos) << line << "\n" << log;
            EXPECT_FALSE(fs::exists(second.workingFolder() / "Snapshot" / file)) << number;
            EXPECT_EQ(snap::recall(number.c_str(), nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0),
                      0x80000000u)
                << number;
        }
        EXPECT_EQ(log.find("could not all be brought up to date"), std::string::npos) << log;
        EXPECT_EQ(log.find("could not be left out"), std::string::npos) << log;
        for (const auto& [file, n] : sceneOfFile) {
            if (damaged.count(file))
                continue;
            const std::string number = std::to_string(n) + ".00";
            EXPECT_EQ(log.find("Scene " + number + " is left out"), std::string::npos) << log;
            ASSERT_EQ(snap::recall(number.c_str(), nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0), 0u)
                << number;
            ASSERT_TRUE(ConsoleHarness::eventually([&] { return currentScene() == number; })) << number;
            EXPECT_EQ(second.readInt("Engine00/Mixing", "InputChannel/Fader/Level", {2, 0, 0}), -200 - 10 * int(n))
                << number;
        }
    }
}

namespace {

void writeBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every file below the folder with its contents.
std::map<std::string, std::string> snapshotOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        files[e.path().string()] = e.is_regular_file() ? fileBytes(e.path()) : std::string("<dir>");
    return files;
}

} // namespace

// Damaged and foreign files are refused: the reply is an error, the working
// folder and the memories stay as they were, the file itself is not touched.
TEST(ConsoleFile, DamagedOrForeignFilesAreRefusedAndChangeNothing)
{
    ConsoleHarness console("damaged");
    ASSERT_TRUE(console.boot());
    const std::vector<Address> addresses = fiftyAddresses();
    for (const Address& a : addresses)
        ASSERT_EQ(console.write(a.memory, a.path, a.indices, valueOf(a)), 0u);
    ASSERT_EQ(console.saveFile(console.showFolder(), "good.KX40ALL"), 0u);
    const std::string good = fileBytes(console.showFolder() / "good.KX40ALL");
    ASSERT_GT(good.size(), 64u);
    std::string flipped = good;
    for (size_t i = good.size() / 3; i < good.size() / 3 + 16; ++i)
        flipped[i] = char(flipped[i] ^ 0x5A);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated.KX40ALL", good.substr(0, good.size() / 2)},
        {"header.KX40ALL", good.substr(0, 16)},
        {"flipped.KX40ALL", flipped},
        {"empty.KX40ALL", ""},
        {"foreign.KX40ALL", "This is a text file, not a show.\n"},
    };
    // The console's values are now other than the file's.
    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {0}, OVariant(int(-500))), 0u);
    // The history backup writes changed memories on its own ten-second
    // clock; paused, it leaves the working folder to the loads under test.
    // The test goes on once the task has taken the pause.
    krnl_postEvent(DeviceControl::kTaskHistbck, HistoryBackup::kEventPause);
    ASSERT_TRUE(ConsoleHarness::eventually([] { return HistoryBackup::isPaused(); })) << ConsoleHarness::log();
    for (const auto& c : cases) {
        writeBytes(console.showFolder() / c.name, c.bytes);
        const auto before = snapshotOf(console.workingFolder());
        EXPECT_EQ(console.loadFile(console.showFolder(), c.name), 0x80000000u) << c.name;
        EXPECT_TRUE(snapshotOf(console.workingFolder()) == before) << c.name << " changed the working folder";
        EXPECT_EQ(fileBytes(console.showFolder() / c.name), c.bytes) << c.name;
        EXPECT_EQ(console.readInt("Engine00/Mixing", "InputChannel/Fader/Level", {0}), -500) << c.name;
        EXPECT_NE(ConsoleHarness::log().find(std::string("Loading file [") + c.name + "] failed"), std::string::npos)
            << c.name;
    }
    // A file that is not there at all.
    EXPECT_EQ(console.loadFile(console.showFolder(), "absent.KX40ALL"), 0x80000000u);
    // A named pipe in the show's place (nothing ever writes to it): refused
    // as it is opened, not waited on.
    ASSERT_EQ(::mkfifo((console.showFolder() / "pipe.KX40ALL").c_str(), 0600), 0);
    EXPECT_EQ(console.loadFile(console.showFolder(), "pipe.KX40ALL"), 0x80000000u);
    // The console still serves: the good file loads.
    EXPECT_EQ(console.loadFile(console.showFolder(), "good.KX40ALL"), 0u);
    EXPECT_EQ(console.readInt("Engine00/Mixing", "InputChannel/Fader/Level", {0}), -1200);
}

// One request at a time: a second one while a load runs is answered with an
// error at once and the load completes; the load ends at progress 100 and
// tells the other tasks once.
TEST(ConsoleFile, ASecondRequestWhileALoadRunsIsRefused)
{
    ConsoleHarness console("busy");
    ASSERT_TRUE(console.boot());
    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {4}, OVariant(-700)), 0u);
    ASSERT_EQ(console.saveFile(console.showFolder(), "first.KX40ALL"), 0u);
    const int noticesBefore = ConsoleHarness::loadFinishedNotices();
    ASSERT_EQ(console.sendFileRequest(true, console.showFolder(), "first.KX40ALL"), 1u);
    ASSERT_EQ(console.sendFileRequest(false, console.showFolder(), "second.KX40ALL"), 1u);
    // A refused load must not tell the tasks that a load finished while the
    // first one still runs: only the first load's end does.
    ASSERT_EQ(console.sendFileRequest(true, console.showFolder(), "first.KX40ALL"), 1u);
    FileReply replies[3];
    for (FileReply& reply : replies)
        ASSERT_TRUE(console.waitReply(&reply));
    EXPECT_EQ(replies[0].result, 0x80000000u);  // the busy answers come first
    EXPECT_EQ(replies[1].result, 0x80000000u);
    EXPECT_EQ(replies[2].result, 0u);
    EXPECT_FALSE(fs::exists(console.showFolder() / "second.KX40ALL"));
    EXPECT_EQ(console.sysInfoInt("Load", "Progress"), 100u);
    ASSERT_TRUE(ConsoleHarness::eventually([&] { return ConsoleHarness::loadFinishedNotices() > noticesBefore; }));
    EXPECT_EQ(ConsoleHarness::loadFinishedNotices(), noticesBefore + 1);
    EXPECT_EQ(console.readInt("Engine00/Mixing", "InputChannel/Fader/Level", {4}), -700);
}

// With "SaveLoad/LoadContents/DanteSetup" of "Console" at 0 a load keeps the
// console's network and clock set-up; at 1 the file's comes in.
TEST(ConsoleFile, TheNetworkSetUpIsKeptWhenTheLoadLeavesItOut)
{
    ConsoleHarness console("kept");
    ASSERT_TRUE(console.boot());
    ASSERT_EQ(console.write("Engine00/Setup", "WordClock/Source", {0, 0}, OVariant(3)), 0u);
    ASSERT_EQ(console.write("Engine00/Setup", "Unit/48VMaster", {0, 2}, OVariant(0)), 0u);
    ASSERT_EQ(console.write("Engine00/Setup", "Talkback/Level", {0, 0}, OVariant(-1000)), 0u);
    ASSERT_EQ(console.saveFile(console.showFolder(), "net.KX40ALL"), 0u);

    for (int dante : {0, 1}) {
        ASSERT_EQ(console.write("Console", "SaveLoad/LoadContents/DanteSetup", {}, OVariant(dante)), 0u);
        ASSERT_EQ(console.write("Engine00/Setup", "WordClock/Source", {0, 0}, OVariant(7)), 0u);
        ASSERT_EQ(console.write("Engine00/Setup", "Unit/48VMaster", {0, 2}, OVariant(1)), 0u);
        ASSERT_EQ(console.write("Engine00/Setup", "Talkback/Level", {0, 0}, OVariant(-3000)), 0u);
        ASSERT_EQ(console.loadFile(console.showFolder(), "net.KX40ALL"), 0u) << ConsoleHarness::log();
        EXPECT_EQ(console.readInt("Engine00/Setup", "WordClock/Source", {0, 0}), dante ? 3 : 7);
        EXPECT_EQ(console.readInt("Engine00/Setup", "Unit/48VMaster", {0, 2}), dante ? 0 : 1);
        EXPECT_EQ(console.readInt("Engine00/Setup", "Talkback/Level", {0, 0}), -1000) << "not a kept path";
    }
}

// A load step whose failure would lose data fails the load. The card roots
// a loaded setup names: here the setup tree has room for three engine cards
// where the console asks for four, so the fourth card's name cannot be read.
TEST(ConsoleFile, CardSettingsThatCannotBeRebuiltFailTheLoad)
{
    const EditedDescriptors descriptors("Setup.xml",
                                        "<collection name=\"DSPUnit\">\n      <collection name=\"HC\" arraysize=\"4\">",
                                        "<collection name=\"DSPUnit\">\n      <collection name=\"HC\" arraysize=\"3\">");
    ASSERT_FALSE(descriptors.folder.empty());
    ConsoleHarness console("cards", descriptors.folder);
    ASSERT_TRUE(console.boot());
    ASSERT_EQ(console.saveFile(console.showFolder(), "cards.KX40ALL"), 0u);
    EXPECT_TRUE(console.loadFile(console.showFolder(), "cards.KX40ALL") & 0x80000000u) << ConsoleHarness::log();
    EXPECT_NE(ConsoleHarness::log().find("Card roots of the loaded setup could not be rebuilt"), std::string::npos);
}

// The current-parameter files a show carries are the working folder's record
// of the current values: one that cannot be imported fails the load, and
// none of them is removed, not even one that was imported.
TEST(ConsoleFile, ACurrentParameterFileThatCannotBeImportedFailsTheLoadAndTheFilesStay)
{
    ConsoleHarness console("current");
    ASSERT_TRUE(console.boot());
    ASSERT_EQ(console.write("ConsoleSetup", "MIDI/Channel/Tx", {0, 0, 0}, OVariant(1)), 0u);
    DeviceControl::IFacade* setupFacade = console.facade("ConsoleSetup");
    ASSERT_NE(setupFacade, nullptr);
    uint32_t size = 0, written = 0;
    ASSERT_EQ(setupFacade->getExportDataSizeFast(&size, nullptr, nullptr, 0, false), 0u);
    std::vector<uint8_t> whole(size);
    ASSERT_EQ(setupFacade->exportDataFast(whole.data(), size, &written, nullptr, nullptr, nullptr, 0, false, 0, false,
                                          false),
              0u);
    whole.resize(written);
    const fs::path current = console.workingFolder() / "Backup" / "CurrentParam";
    fs::create_directories(current);
    writeBytes(current / "ConsoleSetup", std::string(whole.begin(), whole.end()));
    writeBytes(current / "Cache", "not the export data of a memory");
    ASSERT_EQ(console.saveFile(console.showFolder(), "current.KX40ALL"), 0u);

    EXPECT_TRUE(console.loadFile(console.showFolder(), "current.KX40ALL") & 0x80000000u) << ConsoleHarness::log();
    EXPECT_TRUE(fs::exists(current / "Cache"));
    EXPECT_TRUE(fs::exists(current / "ConsoleSetup")) << "removed while the load failed";
}

// GUIB takes one command at a time: a reply that finds it busy is refused by
// the kernel at first, and must still reach it once it is free. The log says
// when a reply was refused; only then is GUIB let go.
TEST(ConsoleFile, ARefusalThatFindsTheGuiTaskBusyIsStillAnswered)
{
    ConsoleHarness console("held");
    ASSERT_TRUE(console.boot());
    const struct {
        bool load;
        const char* name;
        uint32_t result;
    } cases[] = {
        {false, "held.KX40ALL", 0},
        {true, "held.KX40ALL", 0},
        {true, "held-absent.KX40ALL", 0x80000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.load ? "load " : "save ") + c.name);
        const std::string refused = std::string("The file reply [") + c.name + "] waits";
        eventBuf_reset();
        ASSERT_TRUE(console.holdGui());
        ASSERT_EQ(console.sendFileRequest(c.load, console.showFolder(), c.name), 1u);
        ASSERT_TRUE(ConsoleHarness::eventually([&] { return ConsoleHarness::log().find(refused) != std::string::npos; }))
            << ConsoleHarness::log();
        ConsoleHarness::releaseGui();
        FileReply reply;
        ASSERT_TRUE(console.waitReply(&reply));
        EXPECT_EQ(reply.command, DeviceControl::kCommandFileReply & 0xFF);
        EXPECT_EQ(reply.result, c.result) << ConsoleHarness::log();
    }
    EXPECT_TRUE(fs::exists(console.showFolder() / "held.KX40ALL"));
}
