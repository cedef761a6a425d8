// The console scene list's watch over its folder and the pending captures of
// the recall undo.
#include <filesystem>
#include <set>
#include <system_error>

#include "scenelist/ConsoleSceneList.h"
#include "scenelist/SceneNumber.h"

namespace fs = std::filesystem;

namespace MMSFUNC {

uint32_t SceneListForNimbusConsole::startWatching()
{
    if (collection_ == nullptr)
        return 0x80000001u;
    if (!folderOpen_) {
        // Room for every listed file, its undo copy and the two fixed files.
        if (folderView_.open(folder_.c_str(), 2 * list_.capacity() + 1, true) != FILECACHE::kOk)
            return 0x80000000u;
        folderOpen_ = true;
    }
    if (folderView_.isWatching())
        return 0;
    if (folderView_.startWatching(this, true) != FILECACHE::kOk)
        return 0x80000000u;
    // What changed before the watch began is taken over now.
    syncWithDirectory();
    return 0;
}

uint32_t SceneListForNimbusConsole::stopWatching()
{
    folderChanges_.clear();
    return folderView_.stopWatching() == FILECACHE::kOk ? 0 : 0x80000000u;
}

FILECACHE::Result SceneListForNimbusConsole::onTreeChanged(int code, const char* fileName)
{
    const std::string name = fileName != nullptr ? fileName : "";
    if (name == kRecallUndoFileName) {
        if ((captureFlags_ & kCaptureKeep) != 0) {
            // Read once the pending capture is done, or the capture would
            // overwrite what the file brought.
            captureFlags_ |= kUndoFileChanged;
        } else if (code == 1 || code == 3) {
            readRecallUndoFile();
            undoAvailable_ = !undoCache_.isEmpty();
        } else if (code == 2) {
            undoCache_.clear();
            undoAvailable_ = false;
        }
        notify(kRecallUndoChanged);
        return FILECACHE::kOk;
    }
    folderChanges_.emplace_back(code, name);
    return FILECACHE::kOk;
}

uint32_t SceneListForNimbusConsole::takeFolderChanges()
{
    if (folderChanges_.empty())
        return 0;
    const auto changes = std::move(folderChanges_);
    folderChanges_.clear();
    // One pass over the positions and files for everything seen in the poll
    // (a single store shows as several changes). The pass brings the summary
    // of the scenes' information up to date; the notices below change
    // nothing it shows (the initial scene is not summarised), so they do not
    // build it again.
    syncWithDirectory();
    std::set<std::pair<uint32_t, int32_t>> told;
    auto tell = [&](uint32_t action, const SceneSlot& slot) {
        if (told.emplace(action, slot.index).second && observer_)
            observer_(action, slot);
    };
    for (const auto& [code, name] : changes) {
        if (code == 4 || code == 5) {
            tell(kListReread, {});
            continue;
        }
        if (code != 1 && code != 3)
            continue;
        SceneSlot slot;
        for (uint32_t s = 0; s < size() && !slot.isValid(); ++s)
            if (slotOf(s).fileName == name)
                slot = slotOf(s);
        if (!slot.isValid())
            continue;
        if (slot.index == 0 && initial_)
            initial_->load(kInitialSceneNumber, kInitialFileName, false);
        tell(code == 1 ? kListChanged : kInfoChanged, slot);
    }
    return 0;
}

uint32_t SceneListForNimbusConsole::readRecallUndoFile()
{
    undoCache_.clear();
    const fs::path path = fs::path(folder_) / kRecallUndoFileName;
    std::error_code ec;
    // A link in its place is not followed out of the folder.
    if (!fs::is_regular_file(fs::symlink_status(path, ec)))
        return 0x80000000u;
    std::vector<FieldData> data;
    const uint32_t r = SceneItemImplForNimbus::readCache(path.string(), &data, collection_);
    if (r == 0)
        undoCache_.setData(std::move(data));
    return r;
}

uint32_t SceneListForNimbusConsole::requestRecallUndoCapture(bool recompute)
{
    captureFlags_ &= ~(kCaptureKeep | kCaptureRecompute);
    captureFlags_ |= recompute ? kCaptureRecompute : kCaptureKeep;
    return 0;
}

uint32_t SceneListForNimbusConsole::processRecallUndo()
{
    uint32_t r = 0;
    if ((captureFlags_ & (kCaptureKeep | kCaptureRecompute)) != 0) {
        r = undoCache_.capture(true);
        // Offered again only with data to bring back: a recall made while the
        // capture was pending kept none.
        undoAvailable_ = !undoCache_.isEmpty();
        if (r == 0)
            captureFlags_ &= ~(kCaptureKeep | kCaptureRecompute);
        notify(kRecallUndoChanged);
    } else {
        r = undoCache_.capture(false);
    }
    if ((captureFlags_ & kUndoFileChanged) != 0) {
        readRecallUndoFile();
        undoAvailable_ = !undoCache_.isEmpty();
        captureFlags_ &= ~kUndoFileChanged;
        notify(kRecallUndoChanged);
    }
    return r;
}

uint32_t SceneListForNimbusConsole::testRecallUndo() const
{
    if (captureFlags_ != 0 || !undoAvailable_ || undoCache_.isEmpty())
        return 0x80000000u;
    return 0;
}

} // namespace MMSFUNC
