// The library lists of a booted console: every kind that keeps a list is
// attached to its folder below the console's "Preset" folder; an entry
// stored through a list is a file there, and a recall asked for through the
// list is handed to device control, which carries it out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "ChannelInfo.h"
#include "ConsoleLibraryLists.h"
#include "DevCtrlConsoleTask.h"
#include "EventListFacade.h"
#include "EventListInterfaces.h"
#include "GpiExec.h"
#include "SceneListFunc.h"
#include "krnl.h"
#include "LibraryKind.h"
#include "SceneExecutor.h"
#include "field_factories.h"
#include "console_harness.h"
#include "contents/ParameterSetTables.h"
#include "librarylist/LibraryList.h"
#include "plfu_paths.h"
#include "snapshot_api.h"

using namespace devctrl_test;

namespace {

MMSFUNC::LibraryChannelMap eqPlaceholders(uint32_t channel)
{
    MMSFUNC::LibraryChannelMap map;
    MMSFUNC::setChannelPlaceholder(&map, channel);
    MMSFUNC::setPlaceholder(&map, "#BankNo", "0");
    MMSFUNC::setPlaceholder(&map, "#_BankNoForOn", "INVALID");
    MMSFUNC::setPlaceholder(&map, "#AllBand", "4");
    return map;
}

int32_t gain(ConsoleHarness& console, uint32_t channel)
{
    return console.readInt("Engine00/Mixing", "InputChannel/PEQ/Bank/Band/Gain", {channel, 0, 0, 1});
}

} // namespace

TEST(ConsoleLibraries, EveryListIsAttachedAndItsEntriesAreFilesThatRecall)
{
    ConsoleHarness console("libraries");
    ASSERT_TRUE(console.boot());
    const char* folder = plfu_getFolderPath("Preset");
    ASSERT_NE(folder, nullptr);
    const fs::path preset = folder;

    uint32_t withFolder = 0;
    for (uint32_t kind = 0; kind < MMSFUNC::kLibraryKindCount; ++kind) {
        const MMSFUNC::LibraryKindInfo* info = MMSFUNC::getLibraryKindInfo(kind);
        auto* list =
            dynamic_cast<DeviceControl::LibraryListForNimbusConsoleWithCommunicator*>(snapshot_getLibraryList(kind));
        if (info == nullptr)
            continue;
        ASSERT_NE(list, nullptr) << kind;
        const bool builtIn = kind >= 81 && kind <= 90;
        const MMSFUNC::LibraryListForNimbus* entries = list->inner()->entries();
        EXPECT_EQ(entries != nullptr, info->shortName != nullptr || builtIn) << kind << " " << info->title;
        if (entries != nullptr && !builtIn) {
            EXPECT_EQ(fs::path(entries->getDirectoryPath()), preset / info->shortName) << kind;
            ++withFolder;
        }
    }
    EXPECT_GT(withFolder, 20u);

    // The engine's road: store through the list, recall onto another channel.
    MMSFUNC::ILibraryList* eq = snapshot_getLibraryList(0);
    ASSERT_NE(eq, nullptr);
    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 0, 1}, OVariant(450)), 0u);
    const MMSFUNC::LibraryChannelMap from3 = eqPlaceholders(3), onto7 = eqPlaceholders(7);
    ASSERT_EQ(eq->store("5", "InputChannel", 0, "Vocal", 0, &from3, "Precise [InputChannel]", "", 0, 0, 0, 0), 0u);
    const fs::path eqFolder = preset / MMSFUNC::getLibraryKindInfo(0)->shortName;
    ASSERT_TRUE(fs::is_directory(eqFolder));
    EXPECT_EQ(std::distance(fs::directory_iterator(eqFolder), {}), 1);
    OVariant title;
    MMSFUNC::ListItemHandle handle;
    ASSERT_EQ(eq->findItem(&handle, "5"), 0u);
    const uint32_t zero[5] = {};
    ASSERT_EQ(eq->getItemInfo(handle, "Info/Title", zero, 5, &title, nullptr), 0u);
    EXPECT_STREQ(title.getString(), "Vocal");

    ASSERT_NE(gain(console, 7), 450);
    // What the entry does not carry stays as the console has it: the recall
    // goes through the lists' recall filter.
    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 0, 1}, OVariant(-300)), 0u);
    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {7, 0, 0}, OVariant(-1200)), 0u);
    MMSFUNC::LibraryRecallRecord record;
    ASSERT_EQ(eq->recall(handle, "InputChannel", 0, 0, &onto7, "Precise", 0, 0, &record, nullptr), 0u);
    EXPECT_TRUE(ConsoleHarness::eventually([&] { return gain(console, 7) == 450; }))
        << ConsoleHarness::log();
    EXPECT_EQ(gain(console, 3), -300);
    EXPECT_EQ(console.readInt("Engine00/Mixing", "InputChannel/Fader/Level", {7, 0, 0}), -1200);
    auto* communicator = dynamic_cast<DeviceControl::LibraryListForNimbusConsoleWithCommunicator*>(eq);
    ASSERT_NE(communicator, nullptr);
    // Done on device control's side, the recall no longer holds stores back.
    EXPECT_TRUE(ConsoleHarness::eventually([&] { return !communicator->isPendingRecall("5"); }));
    EXPECT_EQ(eq->store("6", "InputChannel", 0, "Copy", 0, &onto7, "Precise [InputChannel]", "", 0, 0, 0, 0), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(eqFolder), {}), 2);
    // Nothing beside the lists' folders was written into the preset folder.
    for (const fs::directory_entry& e : fs::directory_iterator(preset))
        EXPECT_TRUE(e.is_directory()) << e.path();
}

// The executors make the console's real lists: the scene list over the
// console's fields and its scene folder, the library list of a kind in the
// folder the request names, behind the communicator decorator.
TEST(ConsoleLibraries, TheExecutorsMakeTheConsolesRealLists)
{
    ConsoleHarness console("executors");
    ASSERT_TRUE(console.boot());
    auto* fields = static_cast<MMSFUNC::FieldCollection*>(snapshot_getFieldCollection());
    ASSERT_NE(fields, nullptr);
    int engine = 0;

    SceneExecutor scenes;
    SCENE_EXECUTOR_REQUEST request{nullptr, &engine, {}};
    EXPECT_EQ(scenes.initialize(&request), 0x80000001u);
    request.field = fields;
    ASSERT_EQ(scenes.initialize(&request), 0u);
    EXPECT_EQ(scenes.initialize(&request), 0x80000002u);
    MMSFUNC::ListItemHandle initial;
    ASSERT_EQ(scenes.proxy()->findItem(&initial, "0.00"), 0u);
    EXPECT_TRUE(initial.isValid());
    EXPECT_EQ(scenes.callProxySlot51(0), 0u);
    EXPECT_EQ(scenes.proxy()->paste(initial, nullptr, 0), 0x80000014u);  // the initial scene takes no paste
    scenes.finalize();
    EXPECT_EQ(scenes.callProxySlot51(0), 0x80000000u);

    MMSFUNC::RecursiveMutex mutex;
    LIBRARY_LIST_SETTINGS settings{0, &PlatformConstants::presetInfoFieldFactory(), nullptr};
    LIBRARY_LIST_REQUEST libraryRequest{};
    libraryRequest.owner = fields;
    libraryRequest.communicator = &mutex;
    libraryRequest.presetSubfolder = "ExecutorEQ";
    LibraryListPair pair;
    EXPECT_EQ(pair.initialize(&libraryRequest), 0x80000001u);  // no settings
    LIBRARY_LIST_SETTINGS noList{5, nullptr, nullptr};  // a kind without a list of its own
    libraryRequest.librarySettings = &noList;
    EXPECT_EQ(pair.initialize(&libraryRequest), 0x80000000u);
    EXPECT_EQ(pair.list(), nullptr);
    libraryRequest.librarySettings = &settings;
    ASSERT_EQ(pair.initialize(&libraryRequest), 0u);
    EXPECT_TRUE(pair.contains(pair.communicator()));

    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/PEQ/Bank/Band/Gain", {2, 0, 0, 1}, OVariant(-450)), 0u);
    const MMSFUNC::LibraryChannelMap from2 = eqPlaceholders(2);
    ASSERT_EQ(pair.communicator()->store("3", "InputChannel", 0, "Executor", 0, &from2, "Precise [InputChannel]", "",
                                         0, 0, 0, 0),
              0u);
    EXPECT_EQ(pair.communicator()->getStoredItemCount(), 1u);
    const fs::path folder = fs::path(plfu_getFolderPath("Preset")) / "ExecutorEQ";
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
    pair.release();
    EXPECT_EQ(pair.list(), nullptr);
}

// Recalls the operator makes are captured in the event list when it captures
// them: a scene recall as a scene-recall event of the scene's number, a
// library recall as a library-recall event of its kind, bank and number.
// A recall while capture is off adds nothing; every scene recall is logged
// and sets the general-purpose outputs the scene asks for; an actor entry
// selects its channel.
TEST(ConsoleLibraries, RecallsAreCapturedAnnouncedAndSelectTheirChannels)
{
    // The console keeps its capture switch beside the event list's backup.
    const EditedDescriptors descriptors(
        "Backup.xml", "collections=\"6\" parameters=\"2\" stringsize=\"0\" version=\"01.00.00 a\">\n  <collections>",
        "collections=\"8\" parameters=\"3\" stringsize=\"0\" version=\"01.00.00 a\">\n  <collections>\n    <collection name=\"EventList\"><collection "
        "name=\"AutoCapture\"><parameter name=\"Enable\" type=\"uint8_t\"><minimum>0</minimum><maximum>1</maximum>"
        "<default>0</default></parameter></collection></collection>");
    ASSERT_FALSE(descriptors.folder.empty());
    ConsoleHarness console("captures", descriptors.folder);
    ASSERT_TRUE(console.boot());
    auto* events = static_cast<EventList::IEventListFacade*>(snapshot_getEventListFacade());
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(UISnapshotAccessFunc::store(100, "", "", 0, false, false), 0u);
    MMSFUNC::ILibraryList* eq = snapshot_getLibraryList(0);
    ASSERT_NE(eq, nullptr);
    const MMSFUNC::LibraryChannelMap from3 = eqPlaceholders(3), onto7 = eqPlaceholders(7);
    ASSERT_EQ(eq->store("5", "InputChannel", 0, "Vocal", 0, &from3, "Precise [InputChannel]", "", 0, 0, 0, 0), 0u);
    MMSFUNC::ListItemHandle handle;
    ASSERT_EQ(eq->findItem(&handle, "5"), 0u);
    auto* communicator = dynamic_cast<DeviceControl::LibraryListForNimbusConsoleWithCommunicator*>(eq);
    ASSERT_NE(communicator, nullptr);
    auto recallScene = [&] {
        return UISnapshotAccessFunc::recall("1.00", nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0);
    };
    auto recallEntry = [&] {
        MMSFUNC::LibraryRecallRecord record;
        if (eq->recall(handle, "InputChannel", 0, 0, &onto7, "Precise", 0, 0, &record, nullptr) != 0)
            return false;
        return ConsoleHarness::eventually([&] { return !communicator->isPendingRecall("5"); });
    };
    auto param = [&](uint32_t index, uint32_t id) {
        OVariant v;
        return events->getEventParam(v, index, id) == 0 ? int64_t(v.getInteger()) : int64_t(-1);
    };
    ASSERT_EQ(events->removeAllEvents() & 0x80000000u, 0u);

    ASSERT_EQ(events->setAutoCaptureEnabled(0) & 0x80000000u, 0u);
    ASSERT_EQ(recallScene(), 0u);
    ASSERT_TRUE(ConsoleHarness::eventually(
        [] { return ConsoleHarness::log().find("Scene 1.00 recalled") != std::string::npos; }))
        << ConsoleHarness::log();
    ASSERT_TRUE(recallEntry());
    EXPECT_EQ(events->getCount(), 0u) << "captured while capture is off";

    // The recall also sets the general-purpose outputs the scene asks for
    // on this unit: port 3 on, the others off.
    // The device is written on device control's thread while the test reads it.
    struct Outputs : GPI::IOutputDevice {
        uint32_t pulse(uint32_t, uint32_t) override { return 0; }
        uint32_t setLevel(uint32_t port, uint32_t level, uint32_t index) override
        {
            if (port < 9 && index == 2)
                levels[port] = int(level);
            return 0;
        }
        std::atomic<int> levels[9] = {};
    } device;
    GPI::PortRecord ports[9];
    for (uint8_t p = 0; p < 8; ++p)
        ports[p].port = p;
    GPI::Exec& gpi = GPI::Exec::instance();
    gpi.setOutputDevice(&device);
    gpi.setPorts(ports);
    gpi.setSceneReader(
        [](void*, const char* scene, const char* path, uint32_t index, uint32_t* value) -> uint32_t {
            if (std::strcmp(scene, "1.00") != 0)
                return 0x80000000;
            *value = std::strstr(path, "/On") ? 1 : (index == 3 ? GPI::kStateOn : GPI::kStateOff);
            return 0;
        },
        nullptr);
    gpi.setEnabled(true, true);

    ASSERT_EQ(events->setAutoCaptureEnabled(1) & 0x80000000u, 0u);
    ASSERT_EQ(recallScene(), 0u);
    ASSERT_TRUE(ConsoleHarness::eventually([&] { return events->getCount() == 1; })) << ConsoleHarness::log();
    EXPECT_EQ(param(0, EventList::kParamNumber), 100);
    EXPECT_TRUE(ConsoleHarness::eventually([&] { return device.levels[3] == 1; })) << "the scene's output was not set";
    EXPECT_EQ(device.levels[2], 0);
    gpi.setEnabled(false, false);
    gpi.setSceneReader(nullptr, nullptr);
    gpi.setPorts(nullptr);
    gpi.setOutputDevice(nullptr);
    // Both captures stand at the same time code, where the list keeps one
    // event: the library capture is looked at in a list of its own.
    ASSERT_EQ(events->removeAllEvents() & 0x80000000u, 0u);
    ASSERT_TRUE(recallEntry());
    ASSERT_TRUE(ConsoleHarness::eventually([&] { return events->getCount() == 1; })) << ConsoleHarness::log();
    EXPECT_EQ(param(0, EventList::kParamLibraryKind), 2);  // the input EQ's event-list kind
    EXPECT_EQ(param(0, EventList::kParamNumber), 5);
    EXPECT_EQ(param(0, EventList::kParamBank), 0);

    // A recalled actor library entry selects its channel, and its stereo
    // partner with it, where the console has a channel selection.
    struct Recorder : DeviceControl::IChannelSelectionTarget {
        uint32_t selectInputChannel(uint32_t channel) override
        {
            selected.push_back(channel);
            return 0;
        }
        std::vector<uint32_t> selected;
    };
    auto* task = DeviceControl::DevCtrlConsoleTask::running();
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Signal/Relation", {10, 0, 0}, OVariant(128)), 0u);
    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Signal/Relation", {11, 0, 0}, OVariant(1)), 0u);
    const uint32_t inputs = ParameterUtil::getChInfo().getInputChannelMax();
    const struct {
        int32_t kind, channel;
        std::vector<uint32_t> selected;
    } cases[] = {
        {28, 10, {10, 11}},  // heads a pair: the next one too
        {28, 11, {11, 10}},  // second of a pair: the previous one too
        {28, 12, {12}},
        {28, int32_t(inputs) - 1, {inputs - 1}},
        {28, int32_t(inputs), {}},  // past the inputs
        {28, -1, {}},
        {0, 10, {}},  // not the actor library
    };
    Recorder recorder;
    for (const auto& c : cases) {
        recorder.selected.clear();
        task->setSelectionTarget(&recorder);
        EXPECT_EQ(task->selectRecalledChannel(c.kind, c.channel), c.selected.empty() ? -1 : c.channel)
            << c.kind << "/" << c.channel;
        task->setSelectionTarget(nullptr);
        EXPECT_EQ(recorder.selected, c.selected) << c.kind << "/" << c.channel;
    }
    EXPECT_EQ(task->selectRecalledChannel(28, 10), -1) << "selected with no selection target";
}
