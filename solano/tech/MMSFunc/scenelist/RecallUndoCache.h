// The console's scene data as it was before the last recall, so that the
// recall can be undone. One exported copy per scene field (and the scene
// information) is kept current cheaply: the cache registers a change key at
// those fields and, before each recall, re-exports only the fields changed
// since the last time.
#pragma once
#include <cstdint>
#include <vector>

#include "FieldCollection.h"
#include "FieldData.h"

namespace MMSFUNC {

class RecallUndoCache {
public:
    RecallUndoCache() = default;
    ~RecallUndoCache();
    RecallUndoCache(const RecallUndoCache&) = delete;
    RecallUndoCache& operator=(const RecallUndoCache&) = delete;

    // Registers key at every scene field and the scene information and
    // takes the whole console state. 0x80000000 without collection or key,
    // or when a collection is attached already (that one stays).
    uint32_t attach(FieldCollection* collection, uint32_t key);
    // Unregisters the key; the fields must still be there.
    uint32_t detach();
    // Exports into the working copy every taking-part field (full) or only
    // those changed since the last capture; failures of single fields are
    // ORed into the answer while the other fields are still taken.
    uint32_t capture(bool full);
    // Brings the working copy up to date and makes it the undo data; on a
    // failure the undo data stay as they were.
    uint32_t commit();
    void clear()
    {
        takeBackHandedOver();
        undo_.clear();
        undoMatchesWorking_ = false;
    }
    bool isEmpty() const { return undo_.empty(); }
    const std::vector<FieldData>& data() const { return undo_; }
    // Replaces the undo data (a recall-undo file read back).
    void setData(std::vector<FieldData> data)
    {
        takeBackHandedOver();
        undo_ = std::move(data);
        undoMatchesWorking_ = false;
    }

    static bool takesPart(FieldCollection* collection, uint32_t n);

private:
    FieldCollection* collection_ = nullptr;
    uint32_t key_ = 0;
    std::vector<bool> tracked_;  // the fields whose changes the key follows
    std::vector<FieldData> undo_;
    std::vector<FieldData> working_;
    // The fields taken into the working copy since the last commit, and
    // whether the undo data equal the working copy as of that commit: then a
    // commit copies only those fields instead of every field.
    std::vector<bool> takenSinceCommit_;
    bool undoMatchesWorking_ = false;
    // The fields whose working copy a commit handed over to the undo data
    // instead of copying it: their state as last taken is the undo data's
    // entry, until the field is taken anew.
    std::vector<bool> handedOver_;
    // Gives the working copy back the entries handed over, before the undo
    // data are replaced or dropped.
    void takeBackHandedOver();
};

} // namespace MMSFUNC
