// Scenes through the scene list functions on a booted console: store 1.00,
// 2.00 and 5.00, recall them by number and by step (DEVCTRL carries the
// recall out), find neighbours, and read and write the information of a
// scene through the 26 keys.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include "DevCtrlConsoleTask.h"
#include "FieldImpl.h"
#include "FileCacheResult.h"
#include "ItemFiles.h"
#include "scenelist/SceneItem.h"
#include "ProxySceneListForNimbusConsole.h"
#include "SceneListFunc.h"
#include "console_harness.h"
#include "MixConsoleErrorPool.h"
#include "krnl.h"
#include "oswrap.h"
#include "snapshot_api.h"
#include "sysinfo.h"

using namespace devctrl_test;
namespace snap = UISnapshotAccessFunc;

namespace {

int32_t fader(ConsoleHarness& console)
{
    return console.readInt("Engine00/Mixing", "InputChannel/Fader/Level", {0});
}

std::string current()
{
    char text[8] = {};
    snap::getCurrentSceneNumber(text, sizeof text);
    return text;
}

// Recalls and waits until DEVCTRL made the scene current.
bool recallAndWait(const char* what, const char* expected)
{
    if (snap::recall(what, nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0) != 0)
        return false;
    return ConsoleHarness::eventually([&] { return current() == expected; });
}

// The scene number the supervisor keeps in the system information.
std::string systemSceneNumber()
{
    SysInfo copy;
    char text[16] = {};
    if (krnl_openSysInfo(&copy) != 0 || copy.getString("Snapshot", 0, "SceneNo", 0, text, sizeof text) != 0)
        return {};
    return text;
}

} // namespace

TEST(ConsoleScenes, StoredScenesRecallByNumberAndStep)
{
    ConsoleHarness console("scenes");
    ASSERT_TRUE(console.boot());
    const struct {
        uint32_t number;
        int32_t level;
    } stored[] = {{100, -100}, {200, -200}, {500, -500}};
    for (const auto& s : stored) {
        ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {0}, OVariant(int(s.level))), 0u);
        ASSERT_EQ(snap::store(s.number, "", "", 0, false, false), 0u);
    }
    uint32_t count = 0;
    ASSERT_EQ(snap::countScenes(&count), 0u);
    EXPECT_EQ(count, 4u);  // with the initial scene 0.00
    uint32_t numbers[8] = {}, positions[8] = {};
    EXPECT_EQ(snap::getSceneNumbers(numbers, positions, 2), 0u);
    EXPECT_EQ(numbers[0], 0u);
    EXPECT_EQ(numbers[1], 100u);
    EXPECT_EQ(numbers[2], 0u);  // capacity 2: nothing beyond

    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {0}, OVariant(int(-999))), 0u);
    ASSERT_TRUE(recallAndWait("1.00", "1.00")) << ConsoleHarness::log();
    EXPECT_EQ(fader(console), -100);
    // The last recalled scene is written after the recall itself.
    EXPECT_TRUE(ConsoleHarness::eventually(
        [&] { return console.readText("Engine00/Setup", "Scene/Last/SceneNumber", {}) == "1.00"; }));
    // The supervisor hears of it by number too.
    EXPECT_TRUE(ConsoleHarness::eventually([] { return systemSceneNumber() == "1.00"; })) << systemSceneNumber();
    ASSERT_TRUE(recallAndWait("inc", "2.00"));
    EXPECT_EQ(fader(console), -200);
    ASSERT_TRUE(recallAndWait("inc", "5.00"));
    EXPECT_EQ(fader(console), -500);
    ASSERT_TRUE(recallAndWait("dec", "2.00"));
    EXPECT_EQ(fader(console), -200);
    EXPECT_EQ(snap::recall("7.00", nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0), 0x80000003u);
    EXPECT_EQ(current(), "2.00");

    // Neighbours of 2.00, then of the last scene under the three modes.
    uint32_t previous = 0, next = 0;
    EXPECT_EQ(snap::findAdjacentScenes(&previous, &next, 0), 0u);
    EXPECT_EQ(previous, 100u);
    EXPECT_EQ(next, 500u);
    ASSERT_TRUE(recallAndWait("5.00", "5.00"));
    const struct {
        uint32_t mode, next, result;
    } modes[] = {{0, 500, 0}, {1, 100, 0}, {2, 500, 0x80000000}};
    for (const auto& m : modes) {
        next = 0;
        EXPECT_EQ(snap::findAdjacentScenes(nullptr, &next, m.mode), m.result) << "mode " << m.mode;
        EXPECT_EQ(next, m.next) << "mode " << m.mode;
    }
}

TEST(ConsoleScenes, InformationKeysReadAndWriteAScene)
{
    ConsoleHarness console("sceneinfo");
    ASSERT_TRUE(console.boot());
    ASSERT_EQ(snap::store(200, "", "", 0, false, false), 0u);
    const uint32_t two[2] = {0, 0};
    char text[80] = {};
    uint32_t integer = 0;

    // Title, comment and protection.
    EXPECT_EQ(snap::setSnapshotInfoParam(4, two, sizeof two, "2.00", 0, "Verse 2", 7, false), 0u);
    EXPECT_EQ(snap::setSnapshotInfoParam(5, two, sizeof two, "2.00", 0, "Band in, lights up", 18, false), 0u);
    EXPECT_EQ(snap::setSnapshotInfoParam(3, two, sizeof two, "2.00", 1, nullptr, 0, false), 0u);
    EXPECT_EQ(snap::getSnapshotInfoParam(4, two, sizeof two, "2.00", &integer, text, sizeof text), 0u);
    EXPECT_STREQ(text, "Verse 2");
    EXPECT_EQ(snap::getSnapshotInfoParam(5, two, sizeof two, "2.00", &integer, text, sizeof text), 0u);
    EXPECT_STREQ(text, "Band in, lights up");
    EXPECT_EQ(snap::getSnapshotInfoParam(3, two, sizeof two, "2.00", &integer, text, sizeof text), 0u);
    EXPECT_EQ(integer, 1u);
    // A title longer than the caller's buffer comes back cut and terminated.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(snap::getSnapshotInfoParam(4, two, sizeof two, "2.00", &integer, small, sizeof small), 0x80000005u);
    EXPECT_STREQ(small, "Ver");

    // The time stamp of the store (keys 20 to 25 take no indices).
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(snap::getSnapshotInfoParam(20, nullptr, 0, "2.00", &integer, text, sizeof text), 0u);
    EXPECT_EQ(integer, uint32_t(local.tm_year + 1900));
    EXPECT_EQ(snap::getSnapshotInfoParam(21, nullptr, 0, "2.00", &integer, text, sizeof text), 0u);
    EXPECT_EQ(integer, uint32_t(local.tm_mon + 1));
    for (uint32_t key = 22; key <= 25; ++key)
        EXPECT_EQ(snap::getSnapshotInfoParam(key, nullptr, 0, "2.00", &integer, text, sizeof text), 0u) << key;

    // Four indices need 16 bytes; keys beyond 25 and unknown scenes are refused.
    const uint32_t four[4] = {0, 3, 1, 0};
    EXPECT_NE(snap::getSnapshotInfoParam(12, four, 12, "2.00", &integer, text, sizeof text), 0u);
    EXPECT_EQ(snap::setSnapshotInfoParam(12, four, sizeof four, "2.00", 3, nullptr, 0, false), 0u);
    EXPECT_EQ(snap::getSnapshotInfoParam(12, four, sizeof four, "2.00", &integer, text, sizeof text), 0u);
    EXPECT_EQ(integer, 3u);
    EXPECT_NE(snap::getSnapshotInfoParam(26, two, sizeof two, "2.00", &integer, text, sizeof text), 0u);
    EXPECT_NE(snap::getSnapshotInfoParam(4, two, sizeof two, "3.00", &integer, text, sizeof text), 0u);

    // Several values in one write: a key refused on its own leaves the
    // others written, and the answer names the failure.
    const auto value = [&](uint32_t key, uint32_t number, const char* words) {
        snap::SnapshotInfoValue v;
        v.key = key;
        v.indices = two;
        v.indicesBytes = sizeof two;
        v.integer = number;
        v.text = words;
        v.textLength = words != nullptr ? uint32_t(std::strlen(words)) : 0;
        return v;
    };
    snap::SnapshotInfoValue several[] = {value(4, 0, "Outro"), value(20, 2031, nullptr), value(26, 1, nullptr),
                                         value(3, 0, nullptr), value(25, 42, nullptr)};
    EXPECT_NE(snap::setSnapshotInfoParams("2.00", several, 5), 0u);
    EXPECT_EQ(several[0].result, 0u);
    EXPECT_EQ(several[1].result, 0u);
    EXPECT_NE(several[2].result, 0u);
    EXPECT_EQ(several[3].result, 0u);
    EXPECT_EQ(several[4].result, 0u);
    EXPECT_EQ(snap::getSnapshotInfoParam(4, two, sizeof two, "2.00", &integer, text, sizeof text), 0u);
    EXPECT_STREQ(text, "Outro");
    EXPECT_EQ(snap::getSnapshotInfoParam(20, nullptr, 0, "2.00", &integer, text, sizeof text), 0u);
    EXPECT_EQ(integer, 2031u);
    EXPECT_EQ(snap::getSnapshotInfoParam(3, two, sizeof two, "2.00", &integer, text, sizeof text), 0u);
    EXPECT_EQ(integer, 0u);
    EXPECT_EQ(snap::getSnapshotInfoParam(25, nullptr, 0, "2.00", &integer, text, sizeof text), 0u);
    EXPECT_EQ(integer, 42u);
    // The initial scene and a scene that is not there take none of them.
    for (const char* number : {"0.00", "3.00"}) {
        snap::SnapshotInfoValue refused[] = {value(4, 0, "Never"), value(3, 1, nullptr)};
        EXPECT_NE(snap::setSnapshotInfoParams(number, refused, 2), 0u) << number;
        EXPECT_NE(refused[0].result, 0u) << number;
        EXPECT_NE(refused[1].result, 0u) << number;
    }
    EXPECT_EQ(snap::getSnapshotInfoParam(4, two, sizeof two, "0.00", &integer, text, sizeof text), 0u);
    EXPECT_STRNE(text, "Never");
}

// A recall request for a scene that does not exist reaches DEVCTRL (a peer
// console or a stale list may send one): it is reported at once, as an
// error record and a finished recall, instead of leaving the requester waiting.
TEST(ConsoleScenes, ARecallOfAnUnknownSceneIsReportedAtOnce)
{
    ConsoleHarness console("unknownscene");
    ASSERT_TRUE(console.boot());
    MIXERROR_ERROR_RECORD drained{};
    for (uint32_t kind = 1; kind <= 4; ++kind)
        while (mixerror_takeError(kind, &drained) == 0) {
        }
    const int before = ConsoleHarness::sceneRecalledNotices();
    uint8_t payload[KRNL_COMMAND_PAYLOAD] = {};
    payload[4] = 1;  // mode 1: recall
    std::memcpy(payload + 8, "9.00", 5);
    EXPECT_EQ(console.sendCommand(0x0601, payload, sizeof payload), 1u);
    EXPECT_TRUE(ConsoleHarness::eventually([&] { return ConsoleHarness::sceneRecalledNotices() > before; }));
    bool reported = false;
    MIXERROR_ERROR_RECORD record{};
    for (uint32_t kind = 1; kind <= 4; ++kind)
        while (mixerror_takeError(kind, &record) == 0)
            reported = reported || (record.parameterCount == 1 && std::strcmp(record.parameters[0], "9.00") == 0);
    EXPECT_TRUE(reported);
    EXPECT_EQ(current(), "0.00");
}

// A channel made recall safe for its fader keeps the fader it has when a
// scene is recalled; the others take the scene's.
TEST(ConsoleScenes, RecallSafeChannelsKeepWhatTheyHave)
{
    ConsoleHarness console("recallsafe");
    ASSERT_TRUE(console.boot());
    for (uint32_t ch : {0u, 1u})
        ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {ch}, OVariant(int(-100))), 0u);
    ASSERT_EQ(snap::store(100, "", "", 0, false, false), 0u);
    for (uint32_t ch : {0u, 1u})
        ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {ch}, OVariant(int(-200))), 0u);
    ASSERT_EQ(snap::store(200, "", "", 0, false, false), 0u);
    for (uint32_t ch : {0u, 1u})
        ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {ch}, OVariant(int(-999))), 0u);
    ASSERT_EQ(console.write("Engine00/Setup", "InputChannel/RecallSafe/On", {1}, OVariant(1u)), 0u);
    ASSERT_EQ(console.write("Engine00/Setup", "RecallSafe/InputChannel/Fader", {0, 1}, OVariant(1u)), 0u);

    ASSERT_TRUE(recallAndWait("1.00", "1.00")) << ConsoleHarness::log();
    EXPECT_EQ(fader(console), -100);
    EXPECT_EQ(console.readInt("Engine00/Mixing", "InputChannel/Fader/Level", {1}), -999);

    // Safe no longer: the next recall carries the channel too.
    ASSERT_EQ(console.write("Engine00/Setup", "InputChannel/RecallSafe/On", {1}, OVariant(0u)), 0u);
    ASSERT_TRUE(recallAndWait("2.00", "2.00"));
    EXPECT_EQ(fader(console), -200);
    EXPECT_EQ(console.readInt("Engine00/Mixing", "InputChannel/Fader/Level", {1}), -200);
}

namespace {

std::string titleOf(DeviceControl::ProxySceneListForNimbusConsole& list, const char* number)
{
    MMSFUNC::ListItemHandle handle;
    OVariant value;
    const uint32_t zeros[2] = {};
    if (list.findItem(&handle, number) != 0 || list.getItemInfo(handle, "Info/Title", zeros, 2, &value) != 0 ||
        value.getString() == nullptr)
        return "?";
    return value.getString();
}

DeviceControl::ProxySceneListForNimbusConsole* sceneList()
{
    return dynamic_cast<DeviceControl::ProxySceneListForNimbusConsole*>(snapshot_getSceneList());
}

fs::path sceneFile(const char* number)
{
    MMSFUNC::ListItemHandle item;
    DeviceControl::ProxySceneListForNimbusConsole* list = sceneList();
    if (list == nullptr || list->findItem(&item, number) != 0 || !item.isValid())
        return {};
    return fs::path(list->folder()) / item.fileName;
}

std::string bytesOf(const fs::path& file)
{
    return fileBytes(file);
}

// One integer of a scene's field as the scene's file holds it, read with
// the console's own field layout; INT32_MIN when it cannot be read.
int32_t storedInt(const char* number, uint32_t fieldIndex, const char* path, std::vector<uint32_t> indices)
{
    auto* fields = static_cast<MMSFUNC::FieldCollection*>(snapshot_getFieldCollection());
    const fs::path file = sceneFile(number);
    std::vector<MMSFUNC::FieldData> data;
    if (fields == nullptr || file.empty()
        || MMSFUNC::SceneItemImplForNimbus::readCache(file.string(), &data, fields) != 0
        || data.size() <= fieldIndex)
        return INT32_MIN;
    MMS::Field scratch(nullptr, nullptr);
    if (MMS::isFailure(MMSFUNC::defineSameRoots(&scratch, fields->getField(fieldIndex)))
        || MMS::isFailure(scratch.importDataCopyById(data[fieldIndex].getData(), data[fieldIndex].getSize(),
                                                     nullptr, 0, nullptr, nullptr, nullptr, 0, false, 0, 0, 0,
                                                     nullptr)))
        return INT32_MIN;
    uint32_t levels = 1;
    for (const char* c = path; *c; ++c)
        levels += *c == '/';
    indices.resize(8, 0);
    OVariant v;
    if (MMS::isFailure(scratch.getPrm(&v, nullptr, nullptr, path, uint32_t(std::strlen(path)), indices.data(), levels,
                                      false, 0)))
        return INT32_MIN;
    return int32_t(v.getInteger());
}

constexpr const char* kFader = "InputChannel/Fader/Level";

} // namespace

// A scene stored with the overlay switch keeps "Mixing" as the overlay
// makes it sound while the console's own "Mixing" stays as it is; without
// the switch, or with the overlay off, the scene keeps the console's levels.
TEST(ConsoleScenes, AStoreWithTheOverlaySwitchKeepsTheLevelsTheOverlayMakes)
{
    ConsoleHarness console("overlaystore");
    ASSERT_TRUE(console.boot());
    ASSERT_EQ(console.write("Engine00/Mixing", kFader, {3, 0, 0}, OVariant(int32_t(-1000))), 0u);
    ASSERT_EQ(console.write("Engine00/Overlay", kFader, {3, 0, 0}, OVariant(int32_t(450))), 0u);
    ASSERT_EQ(snap::store(100, "", "", 1, false, false), 0u);  // overlay off: nothing to apply
    ASSERT_EQ(console.write("Engine00/Overlay", "Overlay/On", {0, 0}, OVariant(1)), 0u);
    const int32_t live = console.readInt("Engine00/Mixing", kFader, {3, 0, 0});
    ASSERT_EQ(snap::store(200, "", "", 1, false, false), 0u);
    ASSERT_EQ(snap::store(300, "", "", 0, false, false), 0u);

    EXPECT_EQ(storedInt("1.00", 0, kFader, {3, 0, 0}), -1000);
    EXPECT_EQ(storedInt("2.00", 0, kFader, {3, 0, 0}), std::min(live + 450, 1000));
    EXPECT_EQ(storedInt("3.00", 0, kFader, {3, 0, 0}), live);
    EXPECT_EQ(console.readInt("Engine00/Mixing", kFader, {3, 0, 0}), live);
    EXPECT_TRUE(console.shutdown());
}

// A global paste captures the present state and DEVCTRL pastes what the
// console setup chooses (channel 7's fader) into the requested scenes, one
// scene per step; the values not chosen and the other scenes stay as they
// were stored.
TEST(ConsoleScenes, AGlobalPastePastesTheChosenValuesIntoTheRequestedScenesAlone)
{
    ConsoleHarness console("globalpaste");
    ASSERT_TRUE(console.boot());
    EXPECT_EQ(DeviceControl::DevCtrlConsoleTask::requestGlobalPaste({}, false, false), 0x80000000u);
    for (uint32_t n = 1; n <= 4; ++n) {
        ASSERT_EQ(console.write("Engine00/Mixing", kFader, {7, 0, 0}, OVariant(int32_t(-1000 - int32_t(n)))), 0u);
        ASSERT_EQ(console.write("Engine00/Mixing", kFader, {8, 0, 0}, OVariant(int32_t(-2000 - int32_t(n)))), 0u);
        ASSERT_EQ(console.write("Engine00/Mixing", "Mix/Fader/Level", {3, 0, 0}, OVariant(int32_t(-3000 - int32_t(n)))),
                  0u);
        ASSERT_EQ(snap::store(n * 100, "", "", 0, false, false), 0u);
    }
    const std::string first = bytesOf(sceneFile("1.00")), last = bytesOf(sceneFile("4.00"));
    ASSERT_FALSE(first.empty());

    ASSERT_EQ(console.write("Engine00/Mixing", kFader, {7, 0, 0}, OVariant(int32_t(-250))), 0u);
    ASSERT_EQ(console.write("Engine00/Mixing", kFader, {8, 0, 0}, OVariant(int32_t(-333))), 0u);
    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/On", {7, 0, 0}, OVariant(0)), 0u);
    ASSERT_EQ(console.write("Engine00/Mixing", "Mix/Fader/Level", {3, 0, 0}, OVariant(-555)), 0u);
    ASSERT_EQ(console.write("ConsoleSetup", "InputChannel/GlobalPaste/On", {7, 0, 0}, OVariant(1)), 0u);
    ASSERT_EQ(console.write("ConsoleSetup", "GlobalPaste/InputChannel/Fader", {0, 7, 0}, OVariant(1)), 0u);

    ASSERT_EQ(DeviceControl::DevCtrlConsoleTask::requestGlobalPaste({200, 300}, false, false), 0u);
    EXPECT_TRUE(ConsoleHarness::eventually([] {
        return storedInt("2.00", 0, kFader, {7, 0, 0}) == -250 && storedInt("3.00", 0, kFader, {7, 0, 0}) == -250;
    })) << ConsoleHarness::log();
    // The run ends idle: a new one is taken.
    EXPECT_TRUE(ConsoleHarness::eventually(
        [] { return DeviceControl::DevCtrlConsoleTask::requestGlobalPaste({900}, false, false) == 0; }));
    for (const char* number : {"2.00", "3.00"}) {
        const int32_t n = number[0] - '0';
        EXPECT_EQ(storedInt(number, 0, kFader, {8, 0, 0}), -2000 - n) << number;
        EXPECT_EQ(storedInt(number, 0, "Mix/Fader/Level", {3, 0, 0}), -3000 - n) << number;
        EXPECT_EQ(storedInt(number, 0, "InputChannel/Fader/On", {7, 0, 0}), 1) << number;
    }
    EXPECT_EQ(bytesOf(sceneFile("1.00")), first);
    EXPECT_EQ(bytesOf(sceneFile("4.00")), last);
    EXPECT_TRUE(console.shutdown());
}

// The console's scene list as device control reaches it: scene files a
// peer's folder sync replaces reach it once it watches its folder, scenes
// are read ahead of their recall (a stopped read keeps nothing), pastes
// into stored scenes reach the scenes, and the periodic pass takes the
// console whole when a capture was asked for.
TEST(ConsoleScenes, TheListFollowsItsFolderReadsAheadAndTakesPastes)
{
    ConsoleHarness console("scenelistcalls");
    ASSERT_TRUE(console.boot());
    auto* list = dynamic_cast<DeviceControl::ProxySceneListForNimbusConsole*>(snapshot_getSceneList());
    ASSERT_NE(list, nullptr);
    const uint32_t two[2] = {0, 0};
    ASSERT_EQ(snap::store(100, "", "", 0, false, false), 0u);
    ASSERT_EQ(snap::setSnapshotInfoParam(4, two, sizeof two, "1.00", 0, "One", 3, false), 0u);
    ASSERT_EQ(snap::store(200, "", "", 0, false, false), 0u);
    ASSERT_EQ(snap::setSnapshotInfoParam(4, two, sizeof two, "2.00", 0, "Two", 3, false), 0u);

    EXPECT_EQ(list->prefetch(false, 1, "2.00", 1, 0, 0, nullptr), 0u);
    EXPECT_TRUE(list->isPrefetched("2.00"));
    EXPECT_FALSE(list->isPrefetched("1.00"));
    FILECACHE::AbortFlag stop{1};
    EXPECT_EQ(list->prefetch(false, 1, "1.00", 1, 0, reinterpret_cast<uintptr_t>(&stop), nullptr), 0x80000013u);
    EXPECT_FALSE(list->isPrefetched("1.00"));
    EXPECT_EQ(list->prefetch(false, 1, nullptr, 1, 0, 0, nullptr), 0x80000001u);

    // A paste reaches the list's own checks: the initial scene and an empty
    // slot take none.
    MMSFUNC::ListItemHandle initial, none;
    ASSERT_EQ(list->findItem(&initial, "0.00"), 0u);
    EXPECT_EQ(list->paste(initial, nullptr, 0), 0x80000014u);
    EXPECT_EQ(list->paste(none, nullptr, 0), 0x8000000Fu);

    MMSFUNC::ListItemHandle one, second;
    ASSERT_EQ(list->findItem(&one, "1.00"), 0u);
    ASSERT_EQ(list->findItem(&second, "2.00"), 0u);
    const fs::path folder = list->folder();
    ASSERT_EQ(list->startWatching(), 0u);
    const fs::path temp = folder.parent_path() / "peer-scene.tmp";
    fs::copy_file(folder / one.fileName, temp, fs::copy_options::overwrite_existing);
    fs::rename(temp, folder / second.fileName);
    EXPECT_TRUE(ConsoleHarness::eventually([&] {
        list->checkModificationAfter(10);
        return titleOf(*list, "2.00") == "One";
    }));
    EXPECT_EQ(titleOf(*list, "1.00"), "One");
    EXPECT_TRUE(fs::exists(folder / one.fileName));
    EXPECT_EQ(list->stopWatching(), 0u);

    // A recall keeps an undo; a capture asked for withholds it until the
    // periodic pass has taken the console whole.
    const DeviceControl::SceneRecallParameters parameters;
    ASSERT_EQ(list->recallItem(one, 0, parameters, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(list->exclusive().testRecallUndo(), 0u);
    EXPECT_EQ(list->requestRecallUndoCapture(false), 0u);
    EXPECT_EQ(list->exclusive().testRecallUndo(), 0x80000000u);
    EXPECT_EQ(list->doDeferredWork(), 0u);
    EXPECT_EQ(list->exclusive().testRecallUndo(), 0u);
}

// A recall request travels to device control as one task message with the
// number, the title, the flags and the request's parameter in their places,
// and it is sent with the list let go: while the message waits for device
// control, another task takes the list at once and finds the recall pending.
TEST(ConsoleScenes, ARecallRequestIsSentWithItsTitleAndParameterAndTheListFree)
{
    ConsoleHarness console("scenemessage");
    ASSERT_TRUE(console.boot());
    auto* list = dynamic_cast<DeviceControl::ProxySceneListForNimbusConsole*>(snapshot_getSceneList());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(snap::store(100, "", "", 0, false, false), 0u);
    MMSFUNC::ListItemHandle one;
    ASSERT_EQ(list->findItem(&one, "1.00"), 0u);

    // A mailbox of the test's own stands in for the kernel.
    constexpr int32_t kStandIn = 90;
    const OSWRAP_MBX_DEF definition{1, 0, "STANDIN"};
    oswrap_createMailbox(kStandIn, &definition);
    list->setKernelMailbox(kStandIn);
    const char title[] = "Walk-in music, house lights at half, doors open at seven thirty sharp please!!";
    DeviceControl::SceneRecallRequest request;
    request.first = title;
    request.replyMailbox = uint16_t(KRNL_MBX_HOST_REPLY);
    request.option = 1;
    request.zeros[0] = 0x01020304;
    uint32_t sent = 0xFFFFFFFF;
    std::atomic<bool> returned{false};
    std::thread requester([&] {
        sent = list->requestRecall(one, request);
        returned = true;
    });

    // The message is awaited until it comes, the request returns without
    // it, or the console stands still.
    void* received = nullptr;
    uint32_t r = 0;
    KrnlStallWatch watch;
    do
        r = oswrap_receiveMailboxTimeout(&received, kStandIn, 100);
    while (r != 0 && !returned && !watch.stalled());
    if (r != 0)
        r = oswrap_receiveMailboxTimeout(&received, kStandIn, 0);
    EXPECT_EQ(r, 0u);
    KRNL_COMMAND command{};
    if (r == 0 && received != nullptr) {
        auto* message = static_cast<KRNL_MESSAGE*>(received);
        command = *message->commandRecord;
        // The list is free while the message is in flight.
        auto other = std::async(std::launch::async, [&] {
            char pending[8] = {};
            return list->getQueuedNumber(pending) == 0 ? std::string(pending) : std::string();
        });
        // It answers before the message is answered; were it kept waiting
        // for the list, the console would stand still.
        KrnlStallWatch still;
        while (other.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready && !still.stalled()) {
        }
        EXPECT_EQ(other.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        message->result = KRNL_DELIVERED;
        oswrap_sendMailbox(message->replyMailbox, message);
        EXPECT_EQ(other.get(), "1.00");
    }
    requester.join();
    list->setKernelMailbox(KRNL_MBX_KERNEL);
    list->clearRecallQueue();
    EXPECT_EQ(sent, 0u);

    const uint8_t* p = command.payload;  // message offset n is payload offset n - 12
    EXPECT_EQ(command.commandWord & 0x7F, 1);
    EXPECT_EQ(p[4], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 8), "1.00");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 136), 73), std::string(title, 72) + '\0');
    EXPECT_EQ(p[209], 0);  // not a preview
    EXPECT_EQ(p[210], 1);
    uint32_t parameter = 0;
    std::memcpy(&parameter, p + 212, 4);
    EXPECT_EQ(parameter, 0x01020304u);
}

// A recall asked for while another is pending waits in the queue, and device
// control carries it out as soon as the pending one is done.
TEST(ConsoleScenes, AQueuedRecallFollowsThePendingOne)
{
    ConsoleHarness console("scenequeue");
    ASSERT_TRUE(console.boot());
    auto* list = dynamic_cast<DeviceControl::ProxySceneListForNimbusConsole*>(snapshot_getSceneList());
    ASSERT_NE(list, nullptr);
    for (const auto& [number, level] : {std::pair{100u, -100}, std::pair{200u, -200}}) {
        ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {0}, OVariant(int(level))), 0u);
        ASSERT_EQ(snap::store(number, "", "", 0, false, false), 0u);
    }
    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {0}, OVariant(int(-999))), 0u);

    // Device control waits for the list while both requests are made.
    ASSERT_EQ(list->exclusive().lock(), 0u);
    const uint32_t first = snap::recall("1.00", nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0);
    const uint32_t second = snap::recall("2.00", nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0);
    char pending[8] = {};
    const uint32_t queued = list->getQueuedNumber(pending);
    list->exclusive().unlock();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(queued, 0u);
    EXPECT_STREQ(pending, "1.00");
    EXPECT_TRUE(ConsoleHarness::eventually([&] { return fader(console) == -200; }))
        << fader(console) << "\n" << ConsoleHarness::log();
    EXPECT_EQ(current(), "2.00");
}

// A queued step that has no scene to go to fails by its own name: the scene
// recalled before it stays recalled and is not reported as failed.
TEST(ConsoleScenes, AQueuedStepPastTheLastSceneIsTheOneReportedFailed)
{
    ConsoleHarness console("scenestep");
    ASSERT_TRUE(console.boot());
    auto* list = dynamic_cast<DeviceControl::ProxySceneListForNimbusConsole*>(snapshot_getSceneList());
    ASSERT_NE(list, nullptr);
    for (const auto& [number, level] : {std::pair{100u, -100}, std::pair{200u, -200}}) {
        ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {0}, OVariant(int(level))), 0u);
        ASSERT_EQ(snap::store(number, "", "", 0, false, false), 0u);
    }
    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {0}, OVariant(int(-999))), 0u);
    MIXERROR_ERROR_RECORD record{};
    for (uint32_t kind = 1; kind <= 4; ++kind)
        while (mixerror_takeError(kind, &record) == 0) {
        }

    // Device control waits for the list while both requests are made.
    ASSERT_EQ(list->exclusive().lock(), 0u);
    const uint32_t first = snap::recall("2.00", nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0);
    const uint32_t second = snap::recall("inc", nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0);
    list->exclusive().unlock();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    std::vector<std::string> named;
    EXPECT_TRUE(ConsoleHarness::eventually([&] {
        for (uint32_t kind = 1; kind <= 4; ++kind)
            while (mixerror_takeError(kind, &record) == 0)
                named.push_back(record.parameterCount == 1 ? record.parameters[0] : "");
        return !named.empty();
    })) << ConsoleHarness::log();
    EXPECT_EQ(named, std::vector<std::string>{"inc"});
    EXPECT_EQ(current(), "2.00");
    EXPECT_EQ(fader(console), -200);
}
