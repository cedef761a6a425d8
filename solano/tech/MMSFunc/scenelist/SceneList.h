// The scene list: scene numbers mapped to scene files in one folder, with
// store, recall, copy, remove and a one-step undo of each.
//
// The positions (one file name and one number each) live where the console
// keeps them; ISceneListArrays is that place. The list never deletes a file
// it did not remove on request: entries it cannot use are skipped and
// counted, and unreadable scenes stay listed as they are.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Field.h"
#include "scenelist/SceneItem.h"

namespace MMSFUNC {

class ISceneListArrays {
public:
    virtual ~ISceneListArrays() = default;
    virtual uint32_t capacity() = 0;
    // An empty file name is a free position.
    virtual uint32_t read(uint32_t position, std::string* fileName, std::string* number) = 0;
    virtual uint32_t write(uint32_t position, const std::string& fileName, const std::string& number) = 0;
};

class MemorySceneListArrays : public ISceneListArrays {
public:
    explicit MemorySceneListArrays(uint32_t capacity) : entries_(capacity) {}
    uint32_t capacity() override { return uint32_t(entries_.size()); }
    uint32_t read(uint32_t position, std::string* fileName, std::string* number) override;
    uint32_t write(uint32_t position, const std::string& fileName, const std::string& number) override;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// The positions in the scene-list memory ("Bank/Info/FileName" and
// "Bank/Info/SceneNumber", the number in hundredths, or as a text where the
// memory keeps texts), so that they travel
// with the console's memories into show files.
class FieldSceneListArrays : public ISceneListArrays {
public:
    explicit FieldSceneListArrays(MMS::IField* field);
    // False when the memory has no such arrays.
    bool isUsable() const { return capacity_ != 0; }
    uint32_t capacity() override { return capacity_; }
    uint32_t read(uint32_t position, std::string* fileName, std::string* number) override;
    uint32_t write(uint32_t position, const std::string& fileName, const std::string& number) override;

private:
    MMS::IField* field_;
    uint32_t capacity_ = 0;
};

class SceneList {
public:
    using InfoFieldMaker = std::function<std::unique_ptr<MMS::IField>()>;
    enum UndoKind { kStoreUndo = 0, kRemoveUndo = 1, kCopyUndo = 2 };

    SceneList(FieldCollection* collection, std::string folder, ISceneListArrays* arrays, InfoFieldMaker makeInfo);
    ~SceneList();

    // Waits for the scene files handed to the writer thread (see
    // SceneItemImplForNimbus::finishWrites) and notes them as the list's
    // own; a new scene whose file could not be written leaves the list.
    // Every call below that reads or changes the folder calls it first.
    // 0 or 0x80000000 when a write failed.
    uint32_t finishPendingWrites();
    // Rebuilds the items from the positions; never deletes a file.
    uint32_t refresh();
    // Brings the items in line with positions another task changed (a show
    // load, a peer): a scene whose position is gone leaves the list (its
    // file stays), a new position becomes a scene, a changed number is
    // taken, and a scene whose file appeared, vanished or changed is read
    // again. The undo steps of a scene that left are dropped. 1 when a scene
    // left or joined, else 0; positions it cannot use are skipped and
    // counted as refresh does.
    uint32_t syncWithDirectory();
    // 0 a new scene, 1 a scene stored over; 0x80000015 when the list is full,
    // 0x80000002 for a number that is not "W.HH" in 0.01..999.99. withOverlay
    // and hold: as SceneItemImplForNimbus::store.
    uint32_t store(const std::string& number, const std::string& title, const std::string& comment,
                   const std::string& owner, bool withOverlay = false, bool hold = false);
    uint32_t recall(const std::string& number, ISceneFilterImpl* recallSafe, const SceneRecallRecord* record);
    uint32_t copy(const std::string& sourceNumber, const std::string& targetNumber);
    // A copy from another list (or this one); move removes the source there
    // once the copy succeeded.
    uint32_t copyFrom(SceneList& sourceList, const std::string& sourceNumber, const std::string& targetNumber,
                      bool move);
    // 0x80000000, the scene staying listed, when its file cannot be deleted.
    uint32_t remove(const std::string& number);
    // Gives a scene another number; 0x80000002 for a number that is not
    // "W.HH" in 0.01..999.99, 0x80000000 when it is taken or the scene is
    // not listed. The undo steps stay as they are.
    uint32_t changeNumber(const std::string& number, const std::string& newNumber);
    uint32_t undoStore();
    uint32_t undoRemove();
    uint32_t undoCopy();
    // Clears the list: every position freed, the scene files it names and
    // the undo copies deleted. Other files of the folder are not the list's
    // and stay. A file that cannot be deleted stays listed and fails the
    // call.
    uint32_t removeAllItems();

    bool contains(const std::string& number) const { return find(number) >= 0; }
    // The item and its own information field at a list position; null for a
    // free position.
    SceneItemImplForNimbus* itemAt(uint32_t position) const;
    MMS::IField* infoAt(uint32_t position) const;
    // The list position of a number; the capacity when it is not listed.
    uint32_t positionOf(const std::string& number) const;
    uint32_t capacity() const { return arrays_ != nullptr ? arrays_->capacity() : 0; }
    // The numbers in use, lowest first.
    std::vector<std::string> numbersInOrder() const;
    std::string fileNameOf(const std::string& number) const;
    uint32_t itemCount() const;
    // Notes the scene's file as it stands after the list's owner wrote it
    // through the item (an edit of its information): the next sync then sees
    // its own write, not a change made elsewhere, and reads nothing again.
    void noteWritten(const std::string& number);
    uint32_t skippedEntries() const { return skipped_; }
    std::string undoPath(UndoKind kind) const;

    // The plain files of the folder that no list position names (keep: names
    // the owner uses itself). Nothing is deleted unless asked for by the
    // calls below, which never reach beyond the folder.
    uint32_t collectUnusedFiles(const std::vector<std::string>& keep);
    bool hasUnusedFiles() const { return !unused_.empty(); }
    const std::vector<std::string>& unusedFiles() const { return unused_; }
    uint32_t removeFirstUnusedFile();
    uint32_t removeUnusedFiles();

    static const char* undoFolderName(UndoKind kind);

private:
    struct Entry {
        std::unique_ptr<MMS::IField> info;
        std::unique_ptr<SceneItemImplForNimbus> item;
        uint32_t position = 0;
        // What the folder showed of the file when it was last read, so that
        // a file changed outside is read again.
        std::filesystem::file_time_type stamp{};
        bool present = false;
    };
    void noteFileState(Entry& entry) const;

    int find(const std::string& number) const;
    uint32_t freePosition() const;
    uint32_t newFileName(std::string* name) const;
    // readAhead: the file's information as read ahead, if it was.
    uint32_t addEntry(const std::string& number, const std::string& fileName, uint32_t position,
                      std::unique_ptr<SceneItemImplForNimbus::DecodedInformation> readAhead = nullptr);
    uint32_t copyFile(const std::filesystem::path& sourcePath, const std::string& targetNumber);
    uint32_t saveUndo(UndoKind kind, const std::string& fileName);
    // Forgets the undo step of a kind and its copy.
    uint32_t dropUndo(UndoKind kind);
    // Reads a scene's information again after its file was replaced.
    void reloadInfo(const std::string& number);

    FieldCollection* collection_;
    std::string folder_;
    ISceneListArrays* arrays_;
    InfoFieldMaker makeInfo_;
    std::vector<Entry> entries_;
    uint32_t skipped_ = 0;
    std::vector<std::string> unused_;
    // The last change of each kind that can be undone.
    std::string storedNumber_, removedNumber_, removedFile_, copiedNumber_;
};

} // namespace MMSFUNC
