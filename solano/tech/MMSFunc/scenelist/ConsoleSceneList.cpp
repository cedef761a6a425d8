#include "scenelist/ConsoleSceneList.h"
#include "PathLevels.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "FileAccessor.h"
#include "config/DataContainerForNimbus.h"
#include "scenelist/SceneNumber.h"
#include "sysinfo.h"
#include "systemlog.h"

namespace fs = std::filesystem;

namespace MMSFUNC {

namespace {

// The console's system-information level.
constexpr int32_t kLogLevel = 3;
// The console's setup memory, which holds the isolate settings.
constexpr uint32_t kIsolateSettingsField = 4;
// The scene information's place among the cached fields.
constexpr uint32_t kCachedSceneInfo = 11;

// 1 next, -1 previous, 0 current, 255 not a step.
int stepOf(const std::string& text)
{
    for (const char* s : {"inc", "INC", "increment", "INCREMENT"})
        if (text == s)
            return 1;
    for (const char* s : {"dec", "DEC", "decrement", "DECREMENT"})
        if (text == s)
            return -1;
    for (const char* s : {"current", "Current", "CURRENT"})
        if (text == s)
            return 0;
    return 255;
}

} // namespace

SceneListForNimbusConsole::SceneListForNimbusConsole(FieldCollection* collection, std::string folder,
                                                     ISceneListArrays* arrays, SceneList::InfoFieldMaker makeInfo,
                                                     uint32_t recallUndoKey)
    : collection_(collection), folder_(folder), makeInfo_(makeInfo), list_(collection, std::move(folder), arrays, makeInfo),
      undoKey_(recallUndoKey)
{
    uint32_t id = 0;
    if (sysif_getUnitId(&id, krnl_getSysInfo()) == 0)
        ownUnitId_ = id;
    static constexpr uint32_t kPrefetchLimits[] = {4, 5, 4, 0};
    prefetched_ = std::make_unique<PrefetchedSceneList>(kPrefetchLimits, 4);
}

SceneListForNimbusConsole::~SceneListForNimbusConsole()
{
    if (folderView_.isWatching())
        folderView_.stopWatching();
}

uint32_t SceneListForNimbusConsole::start()
{
    if (collection_ == nullptr || !makeInfo_)
        return 0x80000001u;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    initialInfo_ = makeInfo_();
    undoInfo_ = makeInfo_();
    if (!initialInfo_ || !undoInfo_)
        return 0x80000000u;
    // The initial scene is the console as it starts: a copy left from an
    // earlier run (or changed by hand) is made writable and written anew.
    const fs::path initialPath = fs::path(folder_) / kInitialFileName;
    if (fs::is_regular_file(fs::symlink_status(initialPath, ec)))
        fs::permissions(initialPath, fs::perms::owner_write, fs::perm_options::add, ec);
    initial_ = std::make_unique<SceneItemImplForNimbus>(initialInfo_.get(), nullptr);
    // Recalled before every scene and entry a conversion stores.
    initial_->keepDecodedFile(true);
    if (initial_->initialize(collection_, folder_) != 0 ||
        initial_->store(kInitialFileName, kInitialSceneNumber, "Initial Data", "", "") != 0) {
        initial_.reset();
        return 0x80000000u;
    }
    fs::permissions(initialPath, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
    undo_ = std::make_unique<SceneItemImplForNimbus>(undoInfo_.get(), nullptr);
    undo_->initialize(collection_, folder_);
    // A second start keeps following the console under the same key.
    undoCache_.attach(collection_, undoKey_);
    undoCache_.clear();
    if (!isolateReady_)
        if (MMS::IField* setup = collection_->getField(kIsolateSettingsField))
            isolateReady_ = isolate_.create(collection_, nullptr, setup) == 0;
    undoAvailable_ = false;
    undoSource_ = SceneSlot{};
    current_ = slotOf(0);
    return refresh();
}

uint32_t SceneListForNimbusConsole::refresh()
{
    clearRecallQueue();
    prefetched_->clear();
    const std::string currentNumber = numberOf(current_);
    const uint32_t r = list_.refresh();
    current_ = currentNumber.empty() ? SceneSlot{} : find(currentNumber);
    notify(kListReread);
    return r;
}

uint32_t SceneListForNimbusConsole::syncWithDirectory()
{
    const SceneSlot was = current_;
    const uint32_t r = list_.syncWithDirectory();
    if (r == 1)
        notify(kListChanged);
    else
        updateInfoSummary();  // a number may have changed
    if (was.index > 0 && !isValid(was)) {
        current_ = SceneSlot{};
        for (uint32_t slot = 1; slot < size(); ++slot)
            if (slotOf(slot).fileName == was.fileName)
                current_ = slotOf(slot);
    }
    return r;
}

SceneItemImplForNimbus* SceneListForNimbusConsole::itemOf(const SceneSlot& slot) const
{
    if (!slot.isValid())
        return nullptr;
    SceneItemImplForNimbus* item = slot.index == 0 ? initial_.get() : list_.itemAt(uint32_t(slot.index - 1));
    return item != nullptr && item->getFileName() == slot.fileName ? item : nullptr;
}

MMS::IField* SceneListForNimbusConsole::infoOf(const SceneSlot& slot) const
{
    if (itemOf(slot) == nullptr)
        return nullptr;
    return slot.index == 0 ? initialInfo_.get() : list_.infoAt(uint32_t(slot.index - 1));
}

bool SceneListForNimbusConsole::hasFile(const SceneSlot& slot) const
{
    const SceneItemImplForNimbus* item = itemOf(slot);
    // A file still with the writer thread is there for the conversion that
    // stored it (the only one that defers writes); a write that fails is
    // told to it before it can end well.
    if (item != nullptr && item->hasPendingWrites())
        return true;
    std::error_code ec;
    return item != nullptr && fs::is_regular_file(fs::symlink_status(fs::path(folder_) / item->getFileName(), ec));
}

SceneSlot SceneListForNimbusConsole::slotOf(uint32_t slot) const
{
    const SceneItemImplForNimbus* item =
        slot == 0 ? initial_.get() : slot < size() ? list_.itemAt(slot - 1) : nullptr;
    if (item == nullptr)
        return {};
    return {int32_t(slot), item->getFileName()};
}

SceneSlot SceneListForNimbusConsole::find(const std::string& number) const
{
    if (number == kInitialSceneNumber)
        return slotOf(0);
    const uint32_t position = list_.positionOf(number);
    return position < list_.capacity() ? slotOf(position + 1) : SceneSlot{};
}

std::string SceneListForNimbusConsole::numberOf(const SceneSlot& slot) const
{
    const SceneItemImplForNimbus* item = itemOf(slot);
    return item != nullptr ? item->getNumber() : std::string();
}

uint32_t SceneListForNimbusConsole::kindOf(const SceneSlot& slot) const
{
    return slot.isValid() && slot.fileName == kInitialFileName ? 1 : 0;
}

uint32_t SceneListForNimbusConsole::setCurrent(const SceneSlot& slot)
{
    if (itemOf(slot) == nullptr)
        return 0x80000000u;
    current_ = slot;
    return 0;
}

uint32_t SceneListForNimbusConsole::store(const std::string& number, const std::string& title,
                                          const std::string& comment, const std::string& owner, bool withOverlay)
{
    if (busy())
        return 0x80000006u;
    if (number == kInitialSceneNumber)
        return 0x80000000u;
    notify(kStoreBegins, find(number));
    stopReadingAhead(find(number).fileName);
    // The stored scene stays held as an edited one does: the edit of its
    // information that mostly follows a store reads nothing back. One
    // scene's data are held at a time.
    const uint32_t r = list_.store(number, title, comment, owner, withOverlay, true);
    const SceneSlot stored = find(number);
    if (SceneItemImplForNimbus* previous = itemOf(edited_); previous != nullptr && previous != itemOf(stored))
        previous->releaseData();
    edited_ = stored;
    // Inside a conversion the file may still be with the writer thread when
    // the store is told: what the list tells is in memory already, and every
    // reader of the file or the folder waits for it.
    if ((r & 0x80000000u) == 0) {
        current_ = find(number);
        lastSceneOperation_ = 2;
        eventBuf_putLog(kLogLevel, 0, r == 1 ? "Scene %s updated" : "Scene %s stored", number.c_str());
        notify(kStoreEnded, current_);
    }
    return r;
}

uint32_t SceneListForNimbusConsole::copy(const std::string& sourceNumber, const std::string& targetNumber)
{
    if (busy())
        return 0x80000006u;
    if (targetNumber == kInitialSceneNumber)
        return 0x80000000u;
    stopReadingAhead(find(targetNumber).fileName);
    const uint32_t r = list_.copy(sourceNumber, targetNumber);
    if (r == 0)
        lastListOperation_ = 2;
    if (r == 0) {
        eventBuf_putLog(kLogLevel, 0, "Scene copied from %s to %s", sourceNumber.c_str(), targetNumber.c_str());
        notify(kListChanged, find(targetNumber));
    }
    return r;
}

uint32_t SceneListForNimbusConsole::remove(const std::string& number)
{
    if (busy())
        return 0x80000006u;
    if (number == kInitialSceneNumber)
        return 0x80000000u;
    const bool wasCurrent = numberOf(current_) == number;
    const std::string fileName = find(number).fileName;
    stopReadingAhead(fileName);
    const uint32_t r = list_.remove(number);
    if (r == 0)
        prefetched_->removeByFileName(fileName.c_str());
    if (r == 0 && wasCurrent)
        current_ = SceneSlot{};
    if (r == 0) {
        lastListOperation_ = 1;
        eventBuf_putLog(kLogLevel, 0, "Scene %s deleted", number.c_str());
        notify(kListChanged);
    }
    return r;
}

uint32_t SceneListForNimbusConsole::changeNumber(const SceneSlot& slot, const std::string& newNumber)
{
    if (itemOf(slot) == nullptr)
        return 0x80000000u;
    if (slot.index == 0)
        return 0x80000014u;
    if (busy())
        return 0x80000006u;
    if (newNumber == kInitialSceneNumber)
        return 0x80000000u;
    const std::string old = numberOf(slot);
    const uint32_t r = list_.changeNumber(old, newNumber);
    if (r == 0) {
        eventBuf_putLog(kLogLevel, 0, "Scene number changed from %s to %s", old.c_str(), newNumber.c_str());
        notify(kInfoChanged, slot);
    }
    return r;
}

uint32_t SceneListForNimbusConsole::undoStore()
{
    const uint32_t r = busy() ? 0x80000006u : list_.undoStore();
    if (r == 0)
        notify(kListChanged);
    return r;
}

uint32_t SceneListForNimbusConsole::undoRemove()
{
    const uint32_t r = busy() ? 0x80000006u : list_.undoRemove();
    if (r == 0)
        notify(kListChanged);
    return r;
}

uint32_t SceneListForNimbusConsole::undoCopy()
{
    const uint32_t r = busy() ? 0x80000006u : list_.undoCopy();
    if (r == 0)
        notify(kListChanged);
    return r;
}

uint32_t SceneListForNimbusConsole::getInfo(const SceneSlot& slot, const char* path, const uint32_t* indices,
                                            uint32_t count, OVariant* value) const
{
    MMS::IField* info = infoOf(slot);
    if (info == nullptr || path == nullptr || value == nullptr)
        return 0x80000001u;
    uint32_t index[5] = {};
    for (uint32_t i = 0; indices != nullptr && i < count && i < 5; ++i)
        index[i] = indices[i];
    return MMS::isFailure(info->getPrm(value, nullptr, nullptr, path, uint32_t(std::strlen(path)), index,
                                       pathLevels(path), false, 0))
               ? 0x80000001u
               : 0;
}

uint32_t SceneListForNimbusConsole::setInfo(const SceneSlot& slot, const char* path, const uint32_t* indices,
                                            uint32_t count, const OVariant& value)
{
    if (itemOf(slot) == nullptr || infoOf(slot) == nullptr || path == nullptr)
        return 0x80000001u;
    uint32_t index[5] = {};
    for (uint32_t i = 0; indices != nullptr && i < count && i < 5; ++i)
        index[i] = indices[i];
    // The file holds the information with the scene: both are read, the
    // value set and the file written whole (replacing the old only once the
    // new one is complete).
    return editItem(slot, [&](SceneItemImplForNimbus* item) {
        return item->setInfo(path, index, pathLevels(path), value) != 0 ? 0x80000001u : 0u;
    });
}

uint32_t SceneListForNimbusConsole::setInfos(const SceneSlot& slot, std::vector<SceneInfoChange>& changes)
{
    constexpr uint32_t kNotTried = 0xFFFFFFFFu;
    if (changes.empty())
        return 0;
    for (SceneInfoChange& change : changes)
        change.result = kNotTried;
    uint32_t r = itemOf(slot) == nullptr || infoOf(slot) == nullptr ? 0x80000001u : 0u;
    if (r == 0)
        r = editItem(slot, [&](SceneItemImplForNimbus* item) {
            bool applied = false;
            for (SceneInfoChange& change : changes) {
                change.result = change.path != nullptr && item->setInfo(change.path, change.indices,
                                                                        pathLevels(change.path), change.value) == 0
                                    ? 0u
                                    : 0x80000001u;
                applied = applied || change.result == 0;
            }
            // Nothing to write when no value was taken: the file stays as it is.
            return applied ? 0u : 0x80000001u;
        });
    uint32_t answer = r;
    for (SceneInfoChange& change : changes) {
        // An edit that failed as a whole set nothing, not even the values
        // the information had taken.
        if (r != 0 && (change.result == 0 || change.result == kNotTried))
            change.result = r;
        if (answer == 0 && change.result != 0)
            answer = change.result;
    }
    return answer;
}

uint32_t SceneListForNimbusConsole::recall(const SceneSlot& slot, ISceneFilterImpl* recallSafe,
                                           const SceneRecallRecord* record)
{
    SceneItemImplForNimbus* item = itemOf(slot);
    if (item == nullptr)
        return 0x80000001u;
    const bool preview = record != nullptr && record->preview;
    notify(kRecallBegins, slot);
    if (!preview && (captureFlags_ & (kCaptureKeep | kCaptureRecompute)) != 0) {
        // The kept copy may have missed changes: no undo until it is taken
        // whole again.
        undoCache_.clear();
        undoAvailable_ = false;
    } else if (!preview) {
        // Without a whole copy of the present state the recall goes on, but
        // cannot be undone: an undo must never bring back an older state.
        undoAvailable_ = undoCache_.commit() == 0 && !undoCache_.isEmpty();
        if (!undoAvailable_)
            undoCache_.clear();
        undoSource_ = current_;
    }
    // Data read ahead are used as they are, and kept for the next recall. So
    // are the initial scene's, recalled before every scene and entry a
    // conversion stores, while its file is still the one they came from.
    const bool initial = item == initial_.get();
    const bool held =
        initial ? item->loadedFromCurrentFile() : item->isLoaded() && isPrefetched(item->getNumber());
    if (!held && !initial)
        item->offerDecoded(readAhead_.take(item->getFileName()));
    uint32_t r = held ? 0 : item->load(item->getNumber(), item->getFileName(), true);
    if (!held && !initial)
        item->offerDecoded(nullptr);  // what the read did not take
    if (r == 0)
        r = item->recall(recallSafe, record);
    if (!held && !(initial && r == 0))
        item->releaseData();
    if (r == 0 && slot.index != 0) {
        if (!preview)
            current_ = slot;
        lastSceneOperation_ = 1;
        readNextAhead(slot);
    }
    notify(kRecallEnded, slot);
    return r;
}

// Scenes are mostly recalled one after another in number order (a
// conversion reads every scene of a show so): the next scene's file is read
// while this one is in use. A guess that proves wrong costs a read, nothing
// else: a recall takes the result only for its own file as it still stands.
void SceneListForNimbusConsole::readNextAhead(const SceneSlot& recalled)
{
    const std::string number = numberOf(recalled);
    const std::vector<std::string> numbers = list_.numbersInOrder();
    const auto at = std::find(numbers.begin(), numbers.end(), number);
    SceneItemImplForNimbus* next = at != numbers.end() && at + 1 != numbers.end() ? itemOf(find(*(at + 1))) : nullptr;
    // Data read ahead by the console's own prefetch are used as they are.
    if (next == nullptr || (next->isLoaded() && isPrefetched(next->getNumber()))) {
        readAhead_.cancel();
        return;
    }
    readAhead_.start(folder_, next->getFileName());
}

void SceneListForNimbusConsole::stopReadingAhead(const std::string& fileName)
{
    if (!fileName.empty() && readAhead_.fileName() == fileName)
        readAhead_.cancel();
}

uint32_t SceneListForNimbusConsole::collectUnusedFiles()
{
    return list_.collectUnusedFiles({kInitialFileName, kRecallUndoFileName});
}

uint32_t SceneListForNimbusConsole::recallUndo()
{
    if (!undo_ || !undoAvailable_ || undoCache_.isEmpty())
        return 0x80000001u;
    // The isolate settings as they are now, then the ports the kept state
    // patches to isolated channels.
    ISceneFilterImpl* isolate = nullptr;
    if (isolateReady_) {
        // A rule that cannot be read leaves its channels to the undo; every
        // other isolated channel stays kept.
        isolate_.refresh();
        const std::vector<FieldData>& kept = undoCache_.data();
        DataContainerForNimbus_SceneFieldCache cache(&kept, kept.size() > kCachedSceneInfo ? &kept[kCachedSceneInfo] : nullptr);
        isolate_.impl()->refreshWithCache(&cache, nullptr, false);
        isolate = isolate_.impl();
    }
    const uint32_t r = undo_->recallFromCache(undoCache_.data(), isolate);
    if (r != 0)
        return r;  // the kept state stays for another try
    undoAvailable_ = false;
    undoCache_.clear();
    current_ = itemOf(undoSource_) != nullptr ? undoSource_ : SceneSlot{};
    undoSource_ = SceneSlot{};
    notify(kRecallUndoChanged);
    return 8;
}

uint32_t SceneListForNimbusConsole::clearRecallUndo()
{
    undoAvailable_ = false;
    undoCache_.clear();
    undoSource_ = SceneSlot{};
    std::error_code ec;
    fs::remove(fs::path(folder_) / kRecallUndoFileName, ec);
    notify(kRecallUndoChanged);
    return ec ? 0x80000000u : 0;
}

std::string SceneListForNimbusConsole::resolveStep(const std::string& step) const
{
    const int direction = stepOf(step);
    if (direction == 255)
        return {};
    int32_t from = -1;
    parseSceneNumber(numberOf(current_).c_str(), &from);
    std::string pick;
    for (const std::string& number : list_.numbersInOrder()) {
        int32_t n = 0;
        if (!parseSceneNumber(number.c_str(), &n) || n < 100)
            continue;
        if (direction == 0 && n == from)
            return number;
        if (direction > 0 && n > from)
            return number;
        if (direction < 0 && n < from)
            pick = number;
    }
    return direction < 0 ? pick : std::string();
}

uint32_t SceneListForNimbusConsole::queueRecall(const std::string& numberOrStep, const std::string& title,
                                                std::string* number)
{
    (void)title;
    const bool step = stepOf(numberOrStep) != 255;
    if (!pending_.empty() && step) {
        // A step waits as it is: it is resolved when its turn comes.
        if (queue_.size() >= kQueueLimit)
            return 0x80000007u;
        queue_.push_back(numberOrStep);
        if (number != nullptr)
            *number = numberOrStep;
        return 6;
    }
    const std::string target = step ? resolveStep(numberOrStep) : numberOrStep;
    if (target.empty() || itemOf(find(target)) == nullptr)
        return 0x80000001u;
    if (number != nullptr)
        *number = target;
    if (pending_.empty()) {
        pending_ = target;
        pendingMs_ = 0;
        return 0;
    }
    if (pending_ == target)
        return 6;
    for (const std::string& waiting : queue_)
        if (waiting == target)
            return 6;
    if (queue_.size() >= kQueueLimit)
        return 0x80000007u;
    queue_.push_back(target);
    return 6;
}

std::string SceneListForNimbusConsole::takeNextRequest()
{
    pendingMs_ = 0;
    if (queue_.empty()) {
        clearRecallQueue();
        return {};
    }
    pending_ = queue_.front();
    queue_.pop_front();
    return pending_;
}

uint32_t SceneListForNimbusConsole::clearRecallQueue()
{
    pending_.clear();
    queue_.clear();
    pendingMs_ = 0;
    return 0;
}

uint32_t SceneListForNimbusConsole::checkModification(uint32_t elapsedMs)
{
    if (pending_.empty())
        pendingMs_ = 0;
    else
        pendingMs_ = elapsedMs > UINT32_MAX - pendingMs_ ? UINT32_MAX : pendingMs_ + elapsedMs;
    if (!pending_.empty() && pendingMs_ > kRecallTimeoutMs) {
        const std::string dropped = stepOf(pending_) != 255 ? std::string() : pending_;
        clearRecallQueue();
        if (timeoutReport_)
            timeoutReport_(dropped);
    }
    if (folderView_.isWatching()) {
        // The folder is looked at as the stores left it, files whole.
        list_.finishPendingWrites();
        folderView_.checkModification();
        takeFolderChanges();
    }
    return 0;
}

uint32_t SceneListForNimbusConsole::editItem(const SceneSlot& slot,
                                             const std::function<uint32_t(SceneItemImplForNimbus*)>& change)
{
    SceneItemImplForNimbus* item = itemOf(slot);
    if (item == nullptr)
        return 0x80000000u;
    if (slot.index == 0)
        return 0x80000014u;
    if (busy())
        return 0x80000006u;
    // One scene's data are held between edits at a time: a conversion edits
    // each scene's parts one after another.
    if (SceneItemImplForNimbus* previous = itemOf(edited_); previous != nullptr && previous != item)
        previous->releaseData();
    edited_ = slot;
    stopReadingAhead(item->getFileName());
    uint32_t r = item->editInfo([&] { return change(item); });
    if (r != 0) {
        item->releaseData();
        item->load(item->getNumber(), item->getFileName(), false);  // the information as the file has it
    } else {
        // The file is the item's own write: the folder watch must not take
        // it for a change made elsewhere and read it back.
        list_.noteWritten(item->getNumber());
        notify(kInfoChanged, slot);
    }
    return r;
}

uint32_t SceneListForNimbusConsole::setInfoArray(const SceneSlot& slot, const char* path, const int32_t* indices,
                                                 uint32_t count, const std::vector<OVariant>& values)
{
    if (path == nullptr)
        return 0x80000000u;
    return editItem(slot, [&](SceneItemImplForNimbus* item) {
        int32_t index[5] = {};
        for (uint32_t i = 0; indices != nullptr && i < count && i < 5; ++i)
            index[i] = indices[i];
        return item->setInfoArray(path, index, pathLevels(path), values) != 0 ? 0x80000001u : 0u;
    });
}

uint32_t SceneListForNimbusConsole::setInfoString(const SceneSlot& slot, const char* path, const uint32_t* indices,
                                                  uint32_t count, const char* text)
{
    const char* value = text != nullptr ? text : "";
    return setInfo(slot, path, indices, count, OVariant(value, OVariant::MAX_STRING));
}

uint32_t SceneListForNimbusConsole::convertItem(const SceneSlot& slot, bool* converted, bool checkOnly)
{
    if (converted)
        *converted = false;
    SceneItemImplForNimbus* item = itemOf(slot);
    if (item == nullptr)
        return 0x80000000u;
    if (busy())
        return 0x80000006u;
    bool changed = false;
    if (!checkOnly)
        stopReadingAhead(item->getFileName());
    const uint32_t r = item->convertToCurrentFormat(&changed, checkOnly);
    if (r == 0 && changed && !checkOnly)
        notify(kInfoChanged, slot);
    if (converted)
        *converted = r == 0 && changed;
    return r;
}

uint32_t SceneListForNimbusConsole::cleanUpItem(const SceneSlot& slot, const std::string& part)
{
    SceneItemImplForNimbus* item = itemOf(slot);
    if (item == nullptr || part.empty())
        return 0x80000000u;
    if (slot.index == 0)
        return 0x80000014u;
    if (busy())
        return 0x80000006u;
    stopReadingAhead(item->getFileName());
    const uint32_t r = item->cleanUp(part);
    if (r == 0)
        notify(kInfoChanged, slot);
    return r;
}

uint32_t SceneListForNimbusConsole::readItemFieldData(const SceneSlot& slot, uint32_t n, uint32_t* size) const
{
    SceneItemImplForNimbus* item = itemOf(slot);
    if (size != nullptr)
        *size = 0;
    return item != nullptr ? item->readFieldData(n, size) : 0x80000000u;
}

uint32_t SceneListForNimbusConsole::exportItemField(const SceneSlot& slot, uint8_t* buffer, uint32_t capacity,
                                                    uint32_t* size) const
{
    const SceneItemImplForNimbus* item = itemOf(slot);
    return item != nullptr ? item->exportField(buffer, capacity, size) : 0x80000000u;
}

uint32_t SceneListForNimbusConsole::importItemField(const SceneSlot& slot, const uint8_t* data, uint32_t size)
{
    if (data == nullptr || size == 0)
        return 0x80000000u;
    return editItem(slot, [&](SceneItemImplForNimbus* item) { return item->importField(data, size); });
}

uint32_t SceneListForNimbusConsole::getItemHash(const SceneSlot& slot, DataHash* hash) const
{
    const SceneItemImplForNimbus* item = itemOf(slot);
    if (item == nullptr)
        return 0x8000000Cu;
    return item->getHash(hash);
}

} // namespace MMSFUNC
