#include "RealKx40Console.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "BridgePlatform.h"
#include "Broker.h"
#include "CollectionBuilder.h"
#include "ConsoleBoot.h"
#include "ConsoleLibraryLists.h"
#include "ConsoleLinks.h"
#include "DevCtrlAbstractTask.h"
#include "DevCtrlCommon.h"
#include "DevCtrlConsoleTask.h"
#include "Facade.h"
#include "FieldImpl.h"
#include "FieldWrapper.h"
#include "LibraryFunctions.h"
#include "ModelAccess.h"
#include "ModelDataCollection.h"
#include "ModelResults.h"
#include "PlatformInterface.h"
#include "PrmSemaphore.h"
#include "ProjectFile.h"
#include "RealKx40ConsoleDetail.h"
#include "RackTypes.h"
#include "Root.h"
#include "SceneListFunc.h"
#include "ShowFileCheck.h"
#include "WorkingFolder.h"
#include "krnl.h"
#include "olib_log.h"
#include "plfu_paths.h"
#include "scenelist/SceneFileWriter.h"
#include "snapshot_api.h"

namespace Kx40 {

namespace {

namespace snap = UISnapshotAccessFunc;

// How often a wait woken by the console's notices looks whether the console
// still moves.
constexpr std::chrono::milliseconds kLookAtTheConsole{1000};

// Library items of the console's own lists, not its preset lists.
constexpr int32_t kUserList = 0;

using console_detail::failedWith;
using console_detail::isFailure;
using console_detail::noPlatform;

ConsoleResult stalled(const std::string& what, const KrnlStallWatch& watch)
{
    return ConsoleResult::failure(ConsoleStatus::Stalled, 0, Kx40Host::stalledText(what, watch));
}

using console_detail::gui;

ModelFramework::IModelDataCollection* collection()
{
    UI::PAPlatformInterface* platform = gui();
    return platform ? platform->getModelDataCollection() : nullptr;
}

bool deviceControlRuns()
{
    std::lock_guard<std::mutex> lock(krnl_taskTableLock());
    int32_t index = -1;
    const KRNL_TASK_ENTRY* table = krnl_getTaskTable();
    return table && krnl_findTaskEntry(&index, DeviceControl::kTaskDevctrl, table) == 0 && index >= 0 &&
           table[index].state == 3;
}

ConsoleResult libraryResult(uint32_t r, const char* what)
{
    if (!isFailure(r))
        return ConsoleResult::success();
    if (r == UI::kLibraryItemMissing)
        return failedWith(ConsoleStatus::NotFound, r, std::string(what) + ": no such library item");
    return failedWith(ConsoleStatus::Failed, r, std::string(what) + " failed");
}

// A library recall is handed to device control, which carries it out on
// its own task: the recall is done when no list has one in flight any more.
ConsoleResult recallResult(uint32_t r, const char* what)
{
    ConsoleResult result = libraryResult(r, what);
    if (!result.ok())
        return result;
    KrnlStallWatch watch;
    constexpr uint32_t kLookMs = 250;
    while (isFailure(UI::waitForLibraryRecalls(kLookMs)))
        if (watch.stalled())
            return stalled(std::string(what) + ": device control did not carry the recall out", watch);
    return result;
}

// A library store is done when its function returns; the model waits for
// the store-finished flag as it does after a scene store.
ConsoleResult storeResult(uint32_t r, const char* what)
{
    ConsoleResult result = libraryResult(r, what);
    if (result.ok())
        if (UI::PAPlatformInterface* platform = gui())
            platform->setIsStoreFinished(1);
    return result;
}

// Reads a text of at most capacity bytes through a function that answers
// kLibraryTooSmall (and the length it needs) when the buffer is short.
template <class Read>
uint32_t readText(Read read, std::string* text, std::size_t capacity)
{
    std::vector<char> buffer(256, '\0');
    uint32_t length = 0;
    uint32_t r = read(buffer.data(), uint32_t(buffer.size()), &length);
    if (r == UI::kLibraryTooSmall && length > buffer.size()) {
        buffer.assign(length, '\0');
        r = read(buffer.data(), uint32_t(buffer.size()), &length);
    }
    if (!isFailure(r)) {
        *text = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
        if (text->size() > capacity)
            text->resize(capacity);
    }
    return r;
}

} // namespace

// The links of device control's published "ParameterLinks" item, held while
// a conversion writes. The console's tasks are told of the written values
// once the writes end, or before the conversion waits for the console, not
// at each value: a conversion writes a whole memory value by value, and
// tasks woken for each would scan the memory's change marks as often, each
// wake-up contending for the memory's lock with the next write. This is a
// shortcut of the conversion alone (the console tells its tasks of every
// change, and they go on telling one another so): the marks are all set
// when the tasks look, and the writes end before a scene or an entry is
// stored or the show is saved.
class RealKx40Console::LinksScope {
public:
    LinksScope()
    {
        void* object = nullptr;
        if (DeviceControl::Broker::getInstance().acquireObject(&object, DeviceControl::kParameterLinksItem) == 0 &&
            object != nullptr) {
            links_ = static_cast<ParameterLink::ConsoleLinks*>(object);
            links_->beginConversionWrites();
        }
    }
    ~LinksScope()
    {
        if (links_)
            release();
    }
    bool held() const { return links_ != nullptr; }
    // Tells the tasks what was written so far; later writes are held again.
    void tellTasks()
    {
        notices_.reset();
        notices_.emplace();
    }
    uint32_t release()
    {
        notices_.reset();
        const uint32_t r = links_->endConversionWrites();
        void* object = links_;
        DeviceControl::Broker::getInstance().releaseObject(&object, DeviceControl::kParameterLinksItem);
        links_ = nullptr;
        return r;
    }

private:
    ParameterLink::ConsoleLinks* links_ = nullptr;
    // Ended first, so that the tasks are told before the links catch up
    // with the written values.
    std::optional<DeviceControl::PrmNoticeHold> notices_{std::in_place};
};

RealKx40Console::RealKx40Console(const std::function<void()>& onWaitForTurn) : turn_(onWaitForTurn)
{
    // The console works in this process's own area; each object starts from
    // it emptied. A running console goes on using its initial scene file;
    // everything else of an earlier conversion goes.
    const bool running = Kx40Host::isConsoleBooted();
    // An earlier conversion's scene files still being written land first.
    MMSFUNC::waitForSceneWritesToDrain();
    if (!Kx40Host::openConsoleArea(&startError_))
        return;
    std::string why;
    const std::filesystem::path working = Kx40Host::consoleWorkingFolder(&why);
    if (working.empty())
        olib_log("workingDir left alone: %s\n", why.c_str());
    else
        Kx40Host::wipeWorkingFolder(working, running);
    // Nor does the count of the loads of an earlier conversion reach this
    // one's setup: every conversion saves what a lone run saves.
    DeviceControl::restartLoadCount();
    Kx40Host::bootConsole(&startError_);
}

RealKx40Console::~RealKx40Console()
{
    // Nothing of this conversion is written into the area once it is gone.
    MMSFUNC::waitForSceneWritesToDrain();
}

void RealKx40Console::tellTasksOfWrites()
{
    if (links_)
        links_->tellTasks();
}

bool RealKx40Console::hasPlatform() const
{
    // A console still starting has no platform for a request yet: only
    // waitUntilReady waits for it.
    return Kx40Host::isConsoleReady() && gui() != nullptr;
}

ConsoleResult RealKx40Console::waitUntilReady()
{
    if (!startError_.empty())
        return ConsoleResult::failure(ConsoleStatus::NoPlatform, 0x80000000u, startError_);
    // The rest of the boot, which went on while the caller did work of its
    // own; a console that stalls in it is ended, and this object keeps the
    // reason as though its boot had failed.
    if (!Kx40Host::finishBoot(&startError_))
        return ConsoleResult::failure(ConsoleStatus::NoPlatform, 0x80000000u, startError_);
    KrnlStallWatch watch;
    if (!Kx40Host::waitWhileMoving([] { return collection() != nullptr; }, watch))
        return stalled("Create ModelCoreCollection", watch);
    if (!Kx40Host::waitWhileMoving([] { return gui() != nullptr; }, watch))
        return stalled("Create PAPlatformInterface", watch);
    if (!Kx40Host::waitWhileMoving(Kx40Host::sceneListReady, watch))
        return stalled("Create SceneListReady", watch);
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::waitForDeviceControl()
{
    if (!hasPlatform())
        return noPlatform();
    KrnlStallWatch watch;
    if (!Kx40Host::waitWhileMoving(deviceControlRuns, watch))
        return stalled("the console's device control does not run", watch);
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::setFinished(WaitProcessing kind, bool value)
{
    UI::PAPlatformInterface* platform = gui();
    if (!platform)
        return noPlatform();
    switch (kind) {
    case WaitProcessing::Load: platform->setIsLoadFinished(value); break;
    case WaitProcessing::Save: platform->setIsSaveFinished(value); break;
    case WaitProcessing::Recall:
        platform->setIsRecallFinished(value);
        platform->setIsLoadFinished(value);
        break;
    case WaitProcessing::Store: platform->setIsStoreFinished(value); break;
    }
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::waitFinished(WaitProcessing kind)
{
    UI::PAPlatformInterface* platform = gui();
    if (!platform)
        return noPlatform();
    tellTasksOfWrites();
    auto seen = [&] {
        switch (kind) {
        case WaitProcessing::Load: return platform->getIsLoadFinished() != 0;
        case WaitProcessing::Save: return platform->getIsSaveFinished() != 0;
        case WaitProcessing::Recall: return platform->getIsRecallFinished() != 0 || platform->getIsLoadFinished() != 0;
        case WaitProcessing::Store: return platform->getIsStoreFinished() != 0;
        }
        return false;
    };
    static const char* const kNames[] = {"load", "save", "scene recall", "store"};
    const char* name = kNames[int(kind)];
    // The UI task sets the flag when device control reports the end; its
    // notice wakes this wait. The console is looked at in between only to
    // tell whether it still moves: however long a request takes, the wait
    // goes on while it does.
    KrnlStallWatch watch;
    while (!platform->waitForFlags(seen, std::min(watch.left(), kLookAtTheConsole)))
        if (watch.stalled())
            return stalled(std::string("the console did not report the end of the ") + name, watch);
    setFinished(kind, false);
    // The task sets the result before the flag.
    uint32_t result = 0;
    if (kind == WaitProcessing::Load)
        result = platform->getLastLoadResult();
    else if (kind == WaitProcessing::Save)
        result = platform->getLastSaveResult();
    if (kind == WaitProcessing::Save && result == MMSFUNC::kShowFileDiskFull)
        return failedWith(ConsoleStatus::DiskFull, result, "the console's save found the disk full");
    if (isFailure(result))
        return failedWith(ConsoleStatus::Failed, result, std::string("the console's ") + name + " failed");
    return ConsoleResult::success();
}

namespace {

// Device control refuses a request while it still finishes the one before:
// its end is reported to the interface a moment before the kernel frees the
// task for the next request, and the kernel refuses every request while it
// changes the system's mode. A refused request did nothing, so it is sent
// again for as long as the console moves; only a console that stood still
// for the stall limit makes the refusal count.
template <typename Send>
uint32_t deliverWhileRefused(Send send)
{
    constexpr auto kPause = std::chrono::milliseconds(5);
    KrnlStallWatch watch;
    uint32_t r = send();
    while (r == KRNL_E_REFUSED && !watch.stalled()) {
        std::this_thread::sleep_for(kPause);
        r = send();
    }
    return r;
}

}  // namespace

ConsoleResult RealKx40Console::loadFile(const std::string& folderUtf8, const std::string& nameUtf8)
{
    UI::PAPlatformInterface* platform = gui();
    if (!platform)
        return noPlatform();
    // A load replaces the scene files: none still being written may land
    // over the loaded ones.
    MMSFUNC::waitForSceneWritesToDrain();
    tellTasksOfWrites();
    const uint32_t r =
        deliverWhileRefused([&] { return platform->loadFile(folderUtf8.c_str(), nameUtf8.c_str(), 0, {}, 0); });
    if (r != KRNL_DELIVERED)
        return failedWith(ConsoleStatus::Refused, r, "the console did not take the load request for " + nameUtf8);
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::saveFile(const std::string& folderUtf8, const std::string& nameUtf8)
{
    UI::PAPlatformInterface* platform = gui();
    if (!platform)
        return noPlatform();
    // The show packs the scene files: every one handed to the writer thread
    // is whole first, and a scene whose file could not be written fails the
    // save, named as its store would have named it.
    MMSFUNC::DeferredSceneWrites::keepOnThisThread(false);
    const auto failedWrites = MMSFUNC::finishDeferredSceneWrites();
    if (!failedWrites.empty()) {
        const MMSFUNC::PendingSceneWrite& first = *failedWrites.front();
        std::string message = first.kind() == MMSFUNC::PendingSceneWrite::Kind::Store
                                  ? "Failed to store library " + first.number() +
                                        ": the console did not store scene " + first.number()
                                  : "The information of scene " + first.number() + " could not be written";
        message += " (its file could not be written)";
        if (failedWrites.size() > 1)
            message += ", and " + std::to_string(failedWrites.size() - 1) + " more scene files";
        return failedWith(ConsoleStatus::Failed, failedWrites.front()->wait(), message);
    }
    // Writes handed over by another thread are whole too.
    MMSFUNC::waitForSceneWritesToDrain();
    tellTasksOfWrites();
    const uint32_t r =
        deliverWhileRefused([&] { return platform->saveFile(folderUtf8.c_str(), nameUtf8.c_str(), "", 0, {}, 0); });
    if (r != KRNL_DELIVERED)
        return failedWith(ConsoleStatus::Refused, r, "the console did not take the save request for " + nameUtf8);
    return ConsoleResult::success();
}

std::filesystem::path RealKx40Console::initialLoadDataFile() const
{
    static const char kName[] = "initialLoadData.KX40ALL";
    char folder[PLFU_PATH_SIZE] = "";
    if (plfu_findDescriptorFile(folder, sizeof folder, kName) != 0)
        return {};
    return std::filesystem::path(folder) / kName;
}

ShowFileReport RealKx40Console::checkShowFile(const std::string& pathUtf8)
{
    const MMSFUNC::ShowFileCheck check = MMSFUNC::checkShowFile(pathUtf8);
    ShowFileReport report;
    switch (check.verdict) {
    case MMSFUNC::ShowFileCheck::Verdict::Sound: report.verdict = ShowFileReport::Verdict::Sound; break;
    case MMSFUNC::ShowFileCheck::Verdict::NotAShow: report.verdict = ShowFileReport::Verdict::NotAShow; break;
    case MMSFUNC::ShowFileCheck::Verdict::Damaged: report.verdict = ShowFileReport::Verdict::Damaged; break;
    case MMSFUNC::ShowFileCheck::Verdict::LaterVersion: report.verdict = ShowFileReport::Verdict::LaterVersion; break;
    case MMSFUNC::ShowFileCheck::Verdict::EarlierVersion:
        report.verdict = ShowFileReport::Verdict::EarlierVersion;
        break;
    case MMSFUNC::ShowFileCheck::Verdict::Unreadable: report.verdict = ShowFileReport::Verdict::Unreadable; break;
    }
    report.problem = check.problem;
    report.whole = check.whole;
    report.losses = check.losses;
    report.unreadableScenes = check.unreadableScenes;
    for (const auto& [kind, entries] : check.unreadableEntries)
        for (const auto& entry : entries)
            report.unreadableEntries[int(kind)].insert(int(entry.first));
    return report;
}

std::string RealKx40Console::lastLoadProblem()
{
    return MMSFUNC::lastLoadProblem();
}

ConsoleResult RealKx40Console::valueQuery(const std::string& address, OVariant& out, int which)
{
    ModelFramework::IModelDataCollection* c = collection();
    if (!c)
        return noPlatform();
    const uint32_t size = uint32_t(address.size() + 1);
    switch (which) {
    case 0: out = c->getValue(address.c_str(), size, false); break;
    case 1: out = c->getMinValue(address.c_str(), size); break;
    case 2: out = c->getMaxValue(address.c_str(), size); break;
    default: out = c->getDefaultValue(address.c_str(), size); break;
    }
    if (!out.isValid())
        return ConsoleResult::failure(ConsoleStatus::NotFound, ModelFramework::kNoMatch,
                                      "no console parameter at " + address);
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::getValue(const std::string& address, OVariant& out)
{
    return valueQuery(address, out, 0);
}

ConsoleResult RealKx40Console::findValueIds(const std::string& address, ValueIds& ids)
{
    ids = ValueIds{};
    ModelFramework::IModelDataCollection* c = collection();
    if (!c)
        return noPlatform();
    // A card's root comes and goes with the card: its addresses are read by
    // their text, as the collection itself resolves them every time.
    if (address.find('@') != std::string::npos)
        return ConsoleResult::failure(ConsoleStatus::Refused, 0, "a card address is read by its text: " + address);
    std::vector<uint32_t> words(c->getIdArraySize(nullptr), 0);
    const uint32_t r = words.size() < 2 ? ModelFramework::kTooShort
                                        : c->getNodeIds(words.data(), uint32_t(words.size()), nullptr,
                                                        address.c_str(), uint32_t(address.size() + 1), nullptr);
    // The whole collection ("" or "/") and a bare root are no value.
    if (isFailure(r) || words[0] == ModelFramework::kWholeCollection || words[0] == ModelFramework::kNothingMatched
        || words[1] == 0)
        return ConsoleResult::failure(ConsoleStatus::NotFound, isFailure(r) ? r : ModelFramework::kNoMatch,
                                      "no console parameter at " + address);
    ids.words = std::move(words);
    ids.owner = this;
    ids.data = reinterpret_cast<std::uintptr_t>(c);
    return ConsoleResult::success();
}

namespace {
// What a reader keeps with its node ids: the links' answer at the address
// and the model core of the ids. Each starts a cache line, so that the
// checks a read makes first (the core's collection, serial and key, the
// links' facade, serial and generation) lie in that one line.
struct alignas(64) LearnedRead {
    // The core first: a read checks it first, then the head of links.
    ModelFramework::KeptCore core;
    DeviceControl::KeptLinkAnswer links;
};
static_assert(offsetof(LearnedRead, links) + offsetof(DeviceControl::KeptLinkAnswer, generation) +
                      sizeof(uint64_t) <= 64,
              "the first checks of a read share the state's first cache line");

// A new, empty learned state. The states are made side by side in blocks,
// one block at a time for each reading thread, in the order of the thread's
// first reads: a reader that reads the same addresses in the same order
// again and again (the way back reads every scene so) then walks them in
// memory order instead of finding each in a heap block of its own. Each
// state holds its block: a block lives while any of its states is held,
// and a state is never handed out twice. The blocks are the thread's own
// until handed out, so no lock is needed.
std::shared_ptr<void> newLearnedRead()
{
    struct Block {
        std::array<LearnedRead, 128> reads;
    };
    thread_local std::shared_ptr<Block> block;
    thread_local std::size_t used = 0;
    if (!block || used == block->reads.size()) {
        block = std::make_shared<Block>();
        used = 0;
    }
    return std::shared_ptr<void>(block, &block->reads[used++]);
}
} // namespace

ConsoleResult RealKx40Console::getValueByIds(const ValueIds& ids, OVariant& out)
{
    ModelFramework::IModelDataCollection* c = collection();
    if (!c) {
        out = OVariant();
        return noPlatform();
    }
    if (ids.empty() || ids.owner != this || ids.data != reinterpret_cast<std::uintptr_t>(c)) {
        out = OVariant();
        return ConsoleResult::failure(ConsoleStatus::Refused, 0,
                                      ids.empty() ? "no node ids to read by"
                                                  : "node ids resolved by another console or in model data since rebuilt");
    }
    // What the facade learns of the address's links is kept with the ids:
    // the facade relies on it only while it and the links are unchanged.
    if (!ids.learned)
        ids.learned = newLearnedRead();
    auto& learned = *static_cast<LearnedRead*>(ids.learned.get());
    // The collection only reads the array, and reads straight into out.
    const uint32_t error = c->readValueByIdsKept(const_cast<uint32_t*>(ids.words.data()), uint32_t(ids.words.size()),
                                                 learned.links, learned.core, out);
    if (isFailure(error) || !out.isValid()) {
        out = OVariant();
        return ConsoleResult::failure(ConsoleStatus::NotFound, isFailure(error) ? error : ModelFramework::kNoMatch,
                                      "no console parameter at the kept node ids");
    }
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::getMinValue(const std::string& address, OVariant& out)
{
    return valueQuery(address, out, 1);
}

ConsoleResult RealKx40Console::getMaxValue(const std::string& address, OVariant& out)
{
    return valueQuery(address, out, 2);
}

ConsoleResult RealKx40Console::getDefaultValue(const std::string& address, OVariant& out)
{
    return valueQuery(address, out, 3);
}

ConsoleResult RealKx40Console::setValue(const std::string& address, const OVariant& value)
{
    ModelFramework::IModelDataCollection* c = collection();
    if (!c)
        return noPlatform();
    const uint32_t r = c->setValue(address.c_str(), uint32_t(address.size() + 1), value, false, 0);
    if (!isFailure(r))
        return ConsoleResult::success();
    if (r == ModelFramework::kNoMatch || r == ModelFramework::kUnregistered || r == ModelFramework::kNoCore)
        return failedWith(ConsoleStatus::NotFound, r, "no console parameter at " + address);
    return failedWith(ConsoleStatus::Failed, r, "the console refused the value at " + address);
}

ConsoleResult RealKx40Console::setValueByIds(const ValueIds& ids, const OVariant& value)
{
    ModelFramework::IModelDataCollection* c = collection();
    if (!c)
        return noPlatform();
    if (ids.empty() || ids.owner != this || ids.data != reinterpret_cast<std::uintptr_t>(c))
        return ConsoleResult::failure(ConsoleStatus::Refused, 0,
                                      ids.empty() ? "no node ids to write by"
                                                  : "node ids resolved by another console or in model data since rebuilt");
    // The same write as setValue's after its look-up, with the same results.
    const uint32_t r = c->setValueByIdsAsAddressed(ids.words.data(), uint32_t(ids.words.size()), value);
    if (!isFailure(r))
        return ConsoleResult::success();
    if (r == ModelFramework::kNoMatch || r == ModelFramework::kUnregistered || r == ModelFramework::kNoCore)
        return failedWith(ConsoleStatus::NotFound, r, "no console parameter at the kept node ids");
    return failedWith(ConsoleStatus::Failed, r, "the console refused the value at the kept node ids");
}

ConsoleResult RealKx40Console::sceneNumbers(std::vector<uint32_t>& numbers)
{
    numbers.clear();
    if (!hasPlatform())
        return noPlatform();
    uint32_t count = 0;
    if (const uint32_t r = snap::countScenes(&count); isFailure(r))
        return failedWith(ConsoleStatus::Failed, r, "the console's scene list cannot be counted");
    constexpr uint32_t kUnset = 0xFFFFFFFFu;
    std::vector<uint32_t> found(count, kUnset), positions(count, 0);
    if (const uint32_t r = snap::getSceneNumbers(found.data(), positions.data(), count); isFailure(r))
        return failedWith(ConsoleStatus::Failed, r, "the console's scene numbers cannot be read");
    for (uint32_t n : found)
        if (n != kUnset)
            numbers.push_back(n);
    return ConsoleResult::success();
}

bool RealKx40Console::sceneHasValidData(const std::string& sceneName)
{
    return hasPlatform() && snap::sceneHasValidData(sceneName.c_str());
}

ConsoleResult RealKx40Console::recallScene(const std::string& sceneName)
{
    UI::PAPlatformInterface* platform = gui();
    if (!platform)
        return noPlatform();
    tellTasksOfWrites();
    const uint32_t r = snap::recall(sceneName.c_str(), nullptr, nullptr, false, 0, platform->getCurrentTaskId(),
                                    uint16_t(KRNL_MBX_KERNEL_REPLY), uint16_t(DeviceControl::kTaskDevctrl));
    if (!isFailure(r))
        return ConsoleResult::success();
    if (r == 0x80000003u)
        return failedWith(ConsoleStatus::NotFound, r, "no scene " + sceneName);
    return failedWith(ConsoleStatus::Refused, r, "the console did not recall scene " + sceneName);
}

ConsoleResult RealKx40Console::storeScene(uint32_t number)
{
    if (!hasPlatform())
        return noPlatform();
    // From the first store on, this conversion's stores (and the edits of
    // their information that follow) leave the compression and writing of
    // each scene file to the writer thread, while the next scene's values
    // are written: the scene's content is taken here all the same. Whatever
    // reads a file or the folder waits for its write; the save waits for
    // them all and tells any that failed (saveFile).
    MMSFUNC::DeferredSceneWrites::keepOnThisThread(true);
    const uint32_t r = snap::store(number, "", "", 0, false, false);
    if (isFailure(r))
        return failedWith(ConsoleStatus::Refused, r, "the console did not store scene " + std::to_string(number));
    // The scene list stores under its lock before it answers, and no task
    // announces a store made from here: the store is done, as a library
    // store is, and the model must not wait for a notice that never comes.
    if (UI::PAPlatformInterface* platform = gui())
        platform->setIsStoreFinished(1);
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::getSceneInfo(int key, const std::string& sceneName, int32_t& number, std::string& text,
                                            std::size_t capacity)
{
    number = 0;
    text.clear();
    if (!hasPlatform())
        return noPlatform();
    uint32_t indices[5] = {};
    uint32_t integer = 0;
    std::vector<char> buffer(capacity + 1, '\0');
    const uint32_t r = snap::getSnapshotInfoParam(uint32_t(key), indices, sizeof indices, sceneName.c_str(),
                                                  &integer, buffer.data(), uint32_t(buffer.size()));
    // A text cut to the capacity is what was asked for.
    if (isFailure(r) && r != 0x80000005u)
        return failedWith(ConsoleStatus::NotFound, r,
                          "scene " + sceneName + " has no information " + std::to_string(key));
    number = int32_t(integer);
    text.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::setSceneInfoNumber(int key, const std::string& sceneName, int32_t number)
{
    if (!hasPlatform())
        return noPlatform();
    uint32_t indices[5] = {};
    const uint32_t r = snap::setSnapshotInfoParam(uint32_t(key), indices, sizeof indices, sceneName.c_str(),
                                                  uint32_t(number), nullptr, 0, false);
    if (isFailure(r))
        return failedWith(ConsoleStatus::NotFound, r,
                          "scene " + sceneName + " information " + std::to_string(key) + " not written");
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::setSceneInfoText(int key, const std::string& sceneName, const std::string& text)
{
    if (!hasPlatform())
        return noPlatform();
    uint32_t indices[5] = {};
    const uint32_t r = snap::setSnapshotInfoParam(uint32_t(key), indices, sizeof indices, sceneName.c_str(), 0,
                                                  text.c_str(), uint32_t(text.size()), false);
    if (isFailure(r))
        return failedWith(ConsoleStatus::NotFound, r,
                          "scene " + sceneName + " information " + std::to_string(key) + " not written");
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::setSceneInfoValues(const std::string& sceneName,
                                                 const std::vector<SceneInfoWrite>& writes,
                                                 std::vector<std::size_t>& failed)
{
    failed.clear();
    if (writes.empty())
        return ConsoleResult::success();
    if (!hasPlatform()) {
        for (std::size_t i = 0; i < writes.size(); ++i)
            failed.push_back(i);
        return noPlatform();
    }
    const uint32_t indices[5] = {};
    std::vector<snap::SnapshotInfoValue> values(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        snap::SnapshotInfoValue& v = values[i];
        v.key = uint32_t(writes[i].key);
        v.indices = indices;
        v.indicesBytes = sizeof indices;
        if (writes[i].isText) {
            v.text = writes[i].text.c_str();
            v.textLength = uint32_t(writes[i].text.size());
        } else {
            v.integer = uint32_t(writes[i].number);
        }
    }
    const uint32_t r = snap::setSnapshotInfoParams(sceneName.c_str(), values.data(), uint32_t(values.size()));
    std::string keys;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (isFailure(values[i].result)) {
            failed.push_back(i);
            keys += (keys.empty() ? "" : ", ") + std::to_string(writes[i].key);
        }
    if (isFailure(r) && failed.empty())
        for (std::size_t i = 0; i < writes.size(); ++i)
            failed.push_back(i);
    if (isFailure(r) || !failed.empty())
        return failedWith(ConsoleStatus::NotFound, r, "scene " + sceneName + " information " + keys + " not written");
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::libraryTitle(int libraryType, int item, std::string& title, std::size_t capacity)
{
    title.clear();
    if (!hasPlatform())
        return noPlatform();
    const uint32_t r = readText(
        [&](char* b, uint32_t size, uint32_t* length) { return UI::getLibraryTitle(libraryType, item, b, size, length); },
        &title, capacity);
    return libraryResult(r, "library title");
}

ConsoleResult RealKx40Console::setLibraryTitle(int libraryType, int item, const std::string& title)
{
    if (!hasPlatform())
        return noPlatform();
    return libraryResult(UI::setLibraryTitle(libraryType, item, title.c_str()), "library title");
}

ConsoleResult RealKx40Console::libraryPresetType(int libraryType, int item, std::string& presetType)
{
    presetType.clear();
    if (!hasPlatform())
        return noPlatform();
    const uint32_t r = readText(
        [&](char* b, uint32_t size, uint32_t* length) {
            return UI::getLibraryPresetType(libraryType, item, b, size, length);
        },
        &presetType, 255);
    return libraryResult(r, "library preset type");
}

ConsoleResult RealKx40Console::libraryItemHasData(int libraryType, int item, bool& hasData)
{
    hasData = false;
    if (!hasPlatform())
        return noPlatform();
    uint8_t has = 0;
    const uint32_t r = UI::libraryItemHasData(libraryType, item, &has);
    if (r == UI::kLibraryItemMissing)
        return ConsoleResult::success();
    if (isFailure(r))
        return failedWith(ConsoleStatus::NotFound, r, "no library " + std::to_string(libraryType));
    hasData = has != 0;
    return ConsoleResult::success();
}

ConsoleResult RealKx40Console::recallEQ(int eqKind, int item, const std::string& channelKind,
                                        const std::string& presetType)
{
    if (!hasPlatform())
        return noPlatform();
    tellTasksOfWrites();
    return recallResult(UI::recall_EQ(eqKind, kUserList, item, channelKind.c_str(), 0, 0, presetType.c_str(), false,
                                       0, 0),
                         "EQ recall");
}

ConsoleResult RealKx40Console::storeEQ(int eqKind, int item, const std::string& channelKind, const std::string& title,
                                       const std::string& typeText)
{
    if (!hasPlatform())
        return noPlatform();
    return storeResult(UI::store_EQ(eqKind, kUserList, item, title.c_str(), channelKind.c_str(), 0, 0,
                                    typeText.c_str(), false),
                       "EQ store");
}

ConsoleResult RealKx40Console::recallPEQonGEQ(int item, const std::string& presetType)
{
    if (!hasPlatform())
        return noPlatform();
    tellTasksOfWrites();
    return recallResult(UI::recall_PEQonGEQ(kUserList, item, 0, 0, presetType.c_str(), false, 0, 0),
                         "PEQ recall");
}

ConsoleResult RealKx40Console::storePEQonGEQ(int item, const std::string& title, const std::string& typeText)
{
    if (!hasPlatform())
        return noPlatform();
    return storeResult(UI::store_PEQonGEQ(kUserList, item, title.c_str(), 0, 0, typeText.c_str(), false),
                       "PEQ store");
}

ConsoleResult RealKx40Console::recallDynamics(int item, const std::string& channelKind, bool deEsser,
                                              const std::string& presetType)
{
    if (!hasPlatform())
        return noPlatform();
    tellTasksOfWrites();
    return recallResult(UI::recall_DYNAMICS(kUserList, item, channelKind.c_str(), 0, deEsser ? 1 : 0, 0,
                                             presetType.c_str(), false, 0, 0),
                         "dynamics recall");
}

ConsoleResult RealKx40Console::storeDynamics(int item, const std::string& channelKind, bool deEsser,
                                             const std::string& title, const std::string& typeText)
{
    if (!hasPlatform())
        return noPlatform();
    return storeResult(UI::store_DYNAMICS(kUserList, item, title.c_str(), channelKind.c_str(), 0, deEsser ? 1 : 0, 0,
                                          typeText.c_str(), false),
                       "dynamics store");
}

ConsoleResult RealKx40Console::recallGEQ(int item, const std::string& presetType)
{
    if (!hasPlatform())
        return noPlatform();
    tellTasksOfWrites();
    return recallResult(UI::recall_GEQ(kUserList, item, 0, 0, presetType.c_str(), false, 0, 0), "GEQ recall");
}

ConsoleResult RealKx40Console::storeGEQ(int item, const std::string& title, const std::string& typeText,
                                        int nonZeroBands)
{
    if (!hasPlatform())
        return noPlatform();
    return storeResult(UI::store_GEQ(kUserList, item, title.c_str(), 0, 0, typeText.c_str(), nonZeroBands, false),
                       "GEQ store");
}

ConsoleResult RealKx40Console::recallChannel(int chKind, int item, const std::string& channelKind)
{
    if (!hasPlatform())
        return noPlatform();
    tellTasksOfWrites();
    return recallResult(UI::recall_Ch(chKind, kUserList, item, channelKind.c_str(), 0, 0, false, false, false, 0, 0),
                         "channel recall");
}

ConsoleResult RealKx40Console::storeChannel(int chKind, int item, const std::string& channelKind,
                                            const std::string& title)
{
    if (!hasPlatform())
        return noPlatform();
    return storeResult(UI::store_Ch(chKind, kUserList, item, title.c_str(), channelKind.c_str(), 0, 0, false, false,
                                    false, false),
                       "channel store");
}

ConsoleResult RealKx40Console::recallEffect(int libraryType, int item, int coralRack)
{
    if (!hasPlatform())
        return noPlatform();
    tellTasksOfWrites();
    return recallResult(UI::recall_Effect(libraryType, kUserList, item, coralRack, 0, 0, false, 0, 0),
                         "effect recall");
}

ConsoleResult RealKx40Console::storeEffect(int libraryType, int item, int coralRack, const std::string& title)
{
    if (!hasPlatform())
        return noPlatform();
    return storeResult(UI::store_Effect(libraryType, kUserList, item, title.c_str(), coralRack, 0, 0, false),
                       "effect store");
}

std::optional<PluginTypeInfo> RealKx40Console::pluginType(const std::string& name) const
{
    const DeviceControl::RackTypeInfo* info = DeviceControl::findPluginTypeInfo(name.c_str());
    if (!info)
        return std::nullopt;
    return PluginTypeInfo{info->name, int(info->inputs), int(info->outputs), int(info->instances),
                          int(info->slotCount)};
}

void RealKx40Console::openConversionWrites()
{
    if (openWrites_++ == 0)
        links_ = std::make_unique<LinksScope>();
}

ConsoleResult RealKx40Console::closeConversionWrites()
{
    if (openWrites_ == 0)
        return ConsoleResult::success();
    if (--openWrites_ > 0)
        return ConsoleResult::success();
    std::unique_ptr<LinksScope> scope = std::move(links_);
    if (!scope || !scope->held())
        return ConsoleResult::failure(ConsoleStatus::Failed, 0x80000000u,
                                      "the console's parameter links could not be held still");
    const uint32_t r = scope->release();
    if (isFailure(r))
        return failedWith(ConsoleStatus::Failed, r, "the console's parameter links did not catch up");
    return ConsoleResult::success();
}

} // namespace Kx40
