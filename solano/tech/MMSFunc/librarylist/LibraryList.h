// The library lists of the KX40 engine: one list per library kind, each a
// folder of preset files ("Preset/<kind short name>/") whose entries are
// numbered through the kind's name list in the parameter memory (entry i
// holds the file name of item number "i"). The built-in kinds (81 to 90)
// list the read-only factory presets and have no folder.
//
// The lists manage the user's files: nothing is deleted by a refresh or at
// start-up, an entry that cannot be read stays listed as invalid, a name that
// is not a bare file name is never followed, and a store writes the new file
// before anything old goes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VDir.h"
#include "address/MMSAddress.h"
#include "librarylist/LibraryItem.h"
#include "scene_lists.h"

namespace MMSFUNC {

class ISceneFilterImpl;

// What a list tells its observer it did.
enum LibraryAction : uint32_t {
    kLibraryItemModified = 0,
    kLibraryRecallBegins = 1,
    kLibraryRecallEnded = 2,
    kLibraryStoreBegins = 3,
    kLibraryStoreEnded = 4,
    kLibraryListChanged = 5,
    kLibraryFolderReloaded = 7,
};

// Handle helpers: a handle names the item at an index by its file name and
// goes stale when the slot is reused for another file.
uint32_t setHandle(ListItemHandle* handle, int32_t index, const std::string& fileName);
void clearHandle(ListItemHandle* handle);
bool isSameItem(const ListItemHandle& a, const ListItemHandle& b);

// "<32 upper-case hex digits>.<extension>" from a fresh id; empty and
// kLibFailed when no valid name results.
uint32_t makeItemFileName(std::string* name, const std::string& extension);
// The name with " (2)", " (3)" ... before its extension while taken() holds.
template <class Taken>
std::string makeUniqueName(std::string name, Taken taken);

class LibraryListForNimbus : public ILibraryList, public FILECACHE::IVDirTreeCallback {
public:
    LibraryListForNimbus();
    ~LibraryListForNimbus() override;
    LibraryListForNimbus(const LibraryListForNimbus&) = delete;
    LibraryListForNimbus& operator=(const LibraryListForNimbus&) = delete;

    // kind 0..90; directory: the kind's preset folder (created when absent;
    // empty for the built-in kinds). Entries whose file the file system says
    // is gone are blanked; nothing is deleted.
    uint32_t initialize(int32_t kind, FieldCollection* collection, ISceneFilterImpl* recallFilter,
                        FieldFactory* infoFactory, const std::string& directory, uint32_t capacity,
                        ILibraryListObserver* observer);

    // ILibraryList
    uint32_t getStoredItemCount() override;
    // Answers what the entry's store answered; a new entry whose store failed
    // is not listed and leaves no file.
    uint32_t store(const char* number, const char* channelType, uint32_t, const char* title, uint32_t,
                   const LibraryChannelMap* map, const char* presetType, const char* presetOption, uint32_t, uint32_t,
                   uint32_t sender, uint32_t) override;
    uint32_t recall(const ListItemHandle& handle, const char* firstName, uint32_t, uint32_t,
                    const LibraryChannelMap* map, const char* secondName, uint32_t sender, uint32_t,
                    const LibraryRecallRecord* record, void* alternativeFields) override;
    uint32_t findItem(ListItemHandle* handle, const char* number) override;
    uint32_t loadItem(const ListItemHandle& handle) override;
    uint32_t writeItem(const ListItemHandle& handle) override;
    uint32_t setItemInfo(const ListItemHandle& handle, const char* key, const uint32_t* indices, uint32_t count,
                         const OVariant& value, uint32_t sender) override;
    uint32_t getItemInfo(const ListItemHandle& handle, const char* key, const uint32_t* indices, uint32_t count,
                         OVariant* value, uint32_t* result) override;
    uint32_t getItemFileName(const ListItemHandle& handle, std::string* name) override;

    // What the last recall could not carry, one text each; a recall that
    // left something out answers kEntriesLeftOut.
    const std::vector<std::string>& lastRecallLeftOut() const { return lastLeftOut_; }
    // The recall with the digest the caller expects of the entry.
    uint32_t recallExpecting(const ListItemHandle& handle, const char* firstName, const LibraryChannelMap* map,
                             const char* secondName, const DataHash* expected, FieldCollection* alternative);
    uint32_t remove(const ListItemHandle& handle) override;
    // Copies an entry of another list of the same kind (or of this one) to
    // targetNumber; a source that is not such a list is refused.
    uint32_t importItem(ILibraryList* source, const char* sourceNumber, const char* targetNumber,
                        bool move) override;
    // Entries of this list are made by store or importItem under a number:
    // a new entry without number, copied in or stored, is refused
    // (kLibFailed, the out handle empty) and nothing is written.
    uint32_t storeNew(ListItemHandle* handle, const ListItemHandle& replace) override;
    uint32_t importItemAsNew(ILibraryList* source, const ListItemHandle& sourceHandle, ListItemHandle* handle,
                             bool move) override;
    // The entries of this list have no simple recall and take no requests:
    // kLibFailed (recallSimple still tells its observer that a recall began
    // and ended).
    uint32_t recallSimple(const ListItemHandle& handle) override;
    uint32_t requestItem(const ListItemHandle& handle) override;
    // True for a built-in entry and a protected one; false without entry.
    bool isItemReadOnly(const ListItemHandle& handle) override;
    // setItemInfo with a text (an empty one for none).
    uint32_t setItemInfoString(const ListItemHandle& handle, const char* key, const uint32_t* indices,
                               uint32_t count, const char* text, uint32_t sender) override;
    // Removes every entry and its file and frees every number. Other files
    // of the folder are not the list's and stay; an entry whose file cannot
    // be deleted stays listed and fails the call.
    uint32_t removeAll() override;
    // The folder is read afresh whatever the flag: a listing that missed a
    // file would make its entry look gone.
    uint32_t refresh(bool reload);
    uint32_t refresh() override { return refresh(true); }
    uint32_t reloadFromList() override;
    uint32_t startWatching() override;
    uint32_t stopWatching() override;
    uint32_t checkModification() override;

    ListItemHandle getItemHandle(int32_t index) const override;
    uint32_t size() const override { return uint32_t(items_.size()); }
    ListItemHandle getCurrentItem() const override { return current_; }
    std::string getCurrentItemTitle() const override { return currentTitle_; }
    std::string getItemNumber(const ListItemHandle& handle);
    uint32_t getItemNumber(const ListItemHandle& handle, char* text, uint32_t size) override;
    bool isItemValid(const ListItemHandle& handle) override;
    const DataHash* itemDigest(const ListItemHandle& handle);
    std::string getDirectoryPath() const override { return folder_.getPath(); }
    int32_t getKind() const { return kind_; }
    uint32_t capacity() const { return capacity_; }

    // Files of the folder that no entry names. They are only ever removed
    // when asked for.
    uint32_t collectUnusedFiles() override;
    bool hasUnusedFiles() const override { return !unused_.empty(); }
    const std::vector<std::string>& unusedFiles() const { return unused_; }
    uint32_t removeFirstUnusedFile() override;
    uint32_t removeUnusedFiles() override;

    // What the last refresh left out of the list: name-list entries that
    // were not bare file names or named a link.
    uint32_t skippedEntries() const { return skipped_; }

    FILECACHE::Result onTreeChanged(int code, const char* fileName) override;

private:
    using ItemPtr = std::unique_ptr<LibraryItemImplForNimbus>;
    LibraryItemImplForNimbus* lookup(const ListItemHandle& handle) const;
    int32_t addItem(ItemPtr item);
    ItemPtr makeItem();
    bool isBuiltIn() const { return kind_ >= 81 && kind_ <= 90; }
    uint32_t readNames(std::vector<std::string>* names) const;
    uint32_t rewriteNameList();
    uint32_t notify(const std::string& fileName, uint32_t code, uint32_t argument, const void* record);
    int32_t numberToIndex(const std::string& number) const;
    uint32_t refreshBuiltIn();

    int32_t kind_ = -1;
    FieldCollection* collection_ = nullptr;
    ISceneFilterImpl* recallFilter_ = nullptr;
    FieldFactory* infoFactory_ = nullptr;
    ILibraryListObserver* observer_ = nullptr;
    FILECACHE::VDir folder_;
    bool hasFolder_ = false;
    MMSAddress nameList_;
    std::vector<ItemPtr> items_;
    ListItemHandle current_;
    std::string currentTitle_;
    uint32_t capacity_ = 0;
    std::vector<std::string> unused_;
    uint32_t skipped_ = 0;
    std::vector<std::string> lastLeftOut_;
};

template <class Taken>
std::string makeUniqueName(std::string name, Taken taken)
{
    while (taken(name)) {
        const size_t dot = name.rfind('.');
        const bool split = dot != std::string::npos && dot != 0;
        std::string stem = split ? name.substr(0, dot) : name;
        const std::string ext = split ? name.substr(dot) : std::string();
        const size_t open = stem.rfind(" (");
        bool renumbered = false;
        if (!stem.empty() && stem.back() == ')' && open != std::string::npos && open + 3 < stem.size() + 1) {
            const std::string digits = stem.substr(open + 2, stem.size() - open - 3);
            if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
                digits.size() < 9) {
                stem = stem.substr(0, open) + " (" + std::to_string(std::stoul(digits) + 1) + ")";
                renumbered = true;
            }
        }
        if (!renumbered)
            stem += " (2)";
        name = stem + ext;
    }
    return name;
}

} // namespace MMSFUNC
