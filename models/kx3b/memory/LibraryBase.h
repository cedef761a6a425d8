// A library of the KX3B memory: numbered entries holding whole record images
// of one kind, read-only presets from the initial images, and the store,
// recall, clear, title, protect, comment, time-stamp, import and export
// operations of the model.
#pragma once

#include <cstdint>
#include <string>

#include "CollectionBase.h"

namespace kx3b {

class CLibraryBase : public CCollectionBase {
public:
    static constexpr uint32_t kCurrentMemory = 0xFFFF;

    // header: the library's 8-byte header in the library descriptor table,
    // followed by its block records.
    void InitLibrary(CMixerMemory* memory, const uint32_t* header, uint32_t number);

    uint32_t GetEntrySize() const override { return m_recordSize; }
    uint32_t GetBlockCount() const override { return m_blockCount; }
    Status SelectBlock(uint32_t block) override;
    uint32_t GetSelectedBlock() const { return m_block; }
    uint32_t GetBlockRecordSize(uint32_t block) const { return block < m_blockCount ? m_recordSizes[block] : 0; }
    uint32_t GetFirstEntry() const { return m_first; }
    uint32_t GetLastEntry() const { return m_last; }
    uint32_t GetLastPresetEntry() const { return m_lastPreset; }
    uint32_t GetNumber() const { return m_number; }
    const data::RecordDescriptor& BlockDescriptor(uint32_t block) const { return m_blocks[block]; }

    bool IsPresetEntry(uint32_t n) const { return m_first <= n && n <= m_lastPreset; }
    bool IsReadOnly(uint32_t n) const { return n <= GetLastReadOnly(); }
    bool HasData(uint32_t n, bool checkRecord) const;
    bool GetValidFlag(uint32_t n) const;
    void SetValidFlag(uint32_t n, bool on);
    uint32_t MapEntryToStorage(uint32_t n) const;
    Status GetEntryPointer(uint32_t n, uint8_t** out) const;
    uint32_t FindFirstFreeEntry() const;

    Status StoreEntry(uint32_t block, uint32_t subIndex, uint32_t entryArgument, uint32_t planes, uint32_t spare,
                      bool force);
    Status RecallEntry(uint32_t block, uint32_t subIndex, uint32_t entryArgument, uint32_t planes, bool force);
    // A store that titles the entry, and the current memory's backup title,
    // once it succeeded.
    Status StoreEntryWithTitle(uint32_t block, uint32_t subIndex, uint32_t entryArgument, const char* title16,
                               uint32_t planes);
    // Store and recall by list position: position p names entry p - first + 1.
    Status StoreEntryAt(uint32_t block, uint32_t subIndex, uint32_t position);
    Status RecallEntryAt(uint32_t block, uint32_t subIndex, uint32_t position, uint32_t planes);
    Status ClearEntry(uint32_t n, uint32_t planes);
    // Erases every entry above the last read-only one; read-only entries keep
    // their data.
    Status ClearUserEntries();
    // Entry arguments: 0x1000 the next stored entry after the current one,
    // 0x2000 the previous one (scene and effect libraries); 0x8000 marks a
    // patch or head-amp entry.
    Status ResolveEntryNumber(uint32_t subIndex, uint32_t argument, uint32_t* out) const;
    Status UnpackEntryChecked(uint32_t subIndex, uint32_t entry, uint32_t planes, bool compare);

    // Export and import of stored records (the model's file codec).
    Status GetEntryData(uint32_t block, uint32_t n, uint8_t* buffer, uint32_t size);
    Status GetEntryDataAsStored(uint32_t n, uint8_t* buffer, uint32_t size) const;
    Status SetEntryData(uint32_t n, const uint8_t* data, uint32_t size, uint32_t planes, bool force, bool refresh);
    Status GetEntryBlock(uint32_t n, uint32_t* out) const;
    Status GetValueFromEntry(uint32_t n, uint32_t element, uint32_t parameter, uint32_t channel, int32_t* out);
    Status SetValueInEntry(uint32_t n, uint32_t element, uint32_t parameter, uint32_t channel, int32_t value);
    Status UpdateEntryChecksum(uint32_t n);

    // The memory's plane filter: the planes a recall leaves alone are the
    // mask given here (the memory keeps its complement).
    uint32_t SetPlaneFilter(uint32_t mask);
    uint32_t GetPlaneFilter() const;
    // A byte the memory keeps for its libraries; nothing reads it.
    void SetLibraryFlagByte(bool flag);
    // A word only this operation writes.
    void ClearCounter() { m_counter = 0; }
    // Hooks a derived library may fill; here they do nothing.
    void ReservedHook1(uint32_t) {}
    void ReservedHook2(uint32_t) {}
    void ReservedHook3(uint32_t) {}
    bool ReservedTest1() const { return false; }
    bool ReservedTest2() const { return false; }
    // A table of 108 values a scene library keeps beside its entries; other
    // libraries have none (sets are ignored, reads give 0), as has an index
    // past the table.
    static constexpr uint32_t kSceneExtraCount = 108;
    void SetSceneExtra(uint32_t index, uint16_t value);
    uint16_t GetSceneExtra(uint32_t index) const;

    // Entry metadata
    Status SetTitle(uint32_t n, const char* title16, uint32_t planes);
    // SetTitle by list position: position p names entry p - first + 1.
    Status SetTitleAt(uint32_t position, const char* title16);
    Status GetTitle(uint32_t n, char* out17);
    // The title of the first slot of the entry buffer, where a store can
    // keep the title it will give.
    Status WriteEntryStoreTitle(const char* title16, uint32_t planes);
    Status SetProtect(uint32_t n, bool on, uint32_t planes);
    bool IsProtected(uint32_t n) const;
    // Layout version (bytes 16..17) and protect bit (byte 18) of the record
    // of physical entry p, or of a record image; a written record keeps a
    // checksum over the size of the block it names. Preset records are
    // never written.
    Status SetStorageVersion(uint32_t p, uint32_t value);
    Status WriteRecordVersion(uint32_t p, uint32_t value, uint8_t* record);
    Status GetStorageVersion(uint32_t p, uint32_t* out) const;
    Status ReadRecordVersion(const uint8_t* record, uint32_t* out) const;
    Status SetStorageProtect(uint32_t p, bool on);
    Status WriteRecordProtect(uint32_t p, bool on, uint8_t* record);
    Status GetStorageProtect(uint32_t p, bool* out) const;
    Status ReadRecordProtect(const uint8_t* record, bool* out) const;
    Status GetNumberText(uint32_t n, char* out5) const;
    Status SetBackupTitle(const char* title16, uint32_t planes);
    Status GetBackupTitle(char* out17) const;
    Status SetComment(uint32_t n, const char* text, uint32_t length, uint32_t planes);
    Status GetComment(uint32_t n, char* out33);
    Status SetDateTime(uint32_t n, const uint8_t* bytes6, uint32_t planes);
    Status GetDateTime(uint32_t n, uint8_t* out6);

    // Scene links to entries of the input patch (1), output patch (2) and
    // head-amp (11) libraries, kept in elements 15, 16 and 17 of a scene.
    Status SetSceneLink(uint32_t library, uint32_t n, uint32_t entry, bool on, uint32_t planes);
    Status GetSceneLink(uint32_t library, uint32_t n, uint32_t* entry, bool* on);

    // Further scene attributes (scene library only): channel masks (elements
    // 19, 20), a value per row (21), a value pair (22), the scene flags (5)
    // and values (3); n = kCurrentMemory works on the current memory.
    Status SetSceneChannelMasks(uint32_t n, const uint16_t* values20, bool flag, uint32_t planes);
    Status GetSceneChannelMasks(uint32_t n, uint16_t* values20, bool* flag);
    Status SetSceneByteValue(uint32_t n, uint32_t row, int32_t value, uint32_t planes);
    Status GetSceneByteValue(uint32_t n, uint32_t row, int32_t* out);
    Status SetScenePairValues(uint32_t n, int32_t first, int32_t second, uint32_t planes);
    Status GetScenePairValues(uint32_t n, int32_t* first, int32_t* second);
    Status SetSceneFlag(uint32_t n, bool flag, uint32_t planes);
    Status GetSceneFlags(uint32_t n, bool* flag0, bool* flag1);
    Status GetSceneFlag(uint32_t n, bool* flag0);
    Status SetSceneValues(uint32_t n, int32_t first, int32_t second, uint32_t planes);
    Status GetSceneValues(uint32_t n, int32_t* first, bool* secondFlag);
    // One DCA's settings (109, 111, 113) or one mute master (27) of stored
    // scene n into the current memory, as far as the recall-safe rules let them.
    Status RecallDcaFromScene(uint32_t n, uint32_t dca, uint32_t planes);
    Status RecallMuteMasterFromScene(uint32_t n, uint32_t group, uint32_t planes);
    // The same on a record image (4-byte aligned) of this library.
    Status SetTitleInRecord(uint8_t* record, const char* title16);
    Status GetTitleInRecord(const uint8_t* record, char* out17) const;
    Status SetProtectInRecord(uint8_t* record, bool on);
    bool GetProtectInRecord(const uint8_t* record) const;
    Status SetSceneChannelMasksInRecord(uint8_t* record, const uint16_t* values20, bool flag, uint32_t planes);
    Status GetSceneChannelMasksInRecord(uint8_t* record, uint16_t* values20, bool* flag);
    Status SetSceneValuesInRecord(uint8_t* record, int32_t first, int32_t second);
    Status GetSceneValuesInRecord(uint8_t* record, int32_t* first, bool* secondFlag);
    Status SetInputPatchLinkInRecord(uint8_t* record, uint32_t entry, bool on)
    {
        return SetSceneLinkInRecord(1, record, entry, on);
    }
    Status GetInputPatchLinkInRecord(uint8_t* record, uint32_t* entry, bool* on)
    {
        return GetSceneLinkInRecord(1, record, entry, on);
    }
    Status SetOutputPatchLinkInRecord(uint8_t* record, uint32_t entry, bool on)
    {
        return SetSceneLinkInRecord(2, record, entry, on);
    }
    Status GetOutputPatchLinkInRecord(uint8_t* record, uint32_t* entry, bool* on)
    {
        return GetSceneLinkInRecord(2, record, entry, on);
    }
    Status SetHeadAmpLinkInRecord(uint8_t* record, uint32_t entry, bool on)
    {
        return SetSceneLinkInRecord(11, record, entry, on);
    }
    Status GetHeadAmpLinkInRecord(uint8_t* record, uint32_t* entry, bool* on)
    {
        return GetSceneLinkInRecord(11, record, entry, on);
    }
    Status SetCommentInRecord(uint8_t* record, const char* text, uint32_t length);
    Status GetCommentInRecord(uint8_t* record, char* out33);
    Status SetDateTimeInRecord(uint8_t* record, const uint8_t* bytes6);
    Status GetDateTimeInRecord(uint8_t* record, uint8_t* out6);
    Status SetSceneByteValueInRecord(uint8_t* record, uint32_t row, int32_t value);
    Status GetSceneByteValueInRecord(uint8_t* record, uint32_t row, int32_t* out);
    Status SetScenePairValuesInRecord(uint8_t* record, int32_t first, int32_t second);
    Status GetScenePairValuesInRecord(uint8_t* record, int32_t* first, int32_t* second);
    Status SetSceneFlagInRecord(uint8_t* record, bool flag);
    Status GetSceneFlagsInRecord(uint8_t* record, bool* flag0, bool* flag1);
    Status GetSceneFlagInRecord(uint8_t* record, bool* flag0);

    // The current memory as one record; the scene library's image can carry
    // the selected and current scene numbers in the last eight characters of
    // the backup title, which SetCurrentImage takes back into element 302.
    Status GetCurrentImage(uint32_t block, uint32_t entry, uint8_t* buffer, uint32_t length) override
    {
        return GetCurrentImage(block, entry, buffer, length, false);
    }
    Status GetCurrentImage(uint32_t block, uint32_t entry, uint8_t* buffer, uint32_t length, bool withEntryNumbers);
    Status SetCurrentImage(uint32_t entry, uint32_t planes, const uint8_t* record, uint32_t length,
                           uint32_t procArgument) override;

    Status UpdateEditedMark(uint32_t planes);
    // The library-event switch, one for all libraries of the memory: while it
    // is off no library posts its events.
    void SetLibraryEventsOn(bool on);
    bool AreLibraryEventsOn() const;
    bool ReadRecallState(uint32_t* entry) const
    {
        *entry = m_recallEntry;
        return m_inRecall;
    }
    // Three latches the library sets and never clears itself: a store
    // overwrote an entry that held data, a store was undone, an entry was
    // edited through the clipboard or the order table. The edit mode clears
    // the scene library's on entering and reads the first two on leaving.
    void SetStoredOverData(bool on) { m_storedOverData = on; }
    bool GetStoredOverData() const { return m_storedOverData; }
    void SetStoreUndone(bool on) { m_storeUndone = on; }
    bool GetStoreUndone() const { return m_storeUndone; }
    void SetEdited(bool on) { m_edited = on; }
    bool GetEdited() const { return m_edited; }

    // Whether a protection rule has refused a value during the recall in
    // progress; the rules note it once per recall.
    bool WasRecallRefused() const { return m_recallRefused; }
    void MarkRecallRefused() { m_recallRefused = true; }

    // Undo of store, recall and clear (library flags 0x08, 0x10, 0x20).
    uint32_t GetUndoKinds() const { return (m_blocks[0].flags >> 3) & 0xF; }
    uint32_t GetUndoAvailable() const;
    Status UndoStore(uint32_t planes);
    Status UndoRecall(uint32_t planes, bool force);
    Status UndoClear(uint32_t planes);
    void DropStoreUndo();
    void DropRecallUndo();
    void DropEditUndo();
    // The store undo when it saved entry n, the edit undo when it is of entry n.
    void DropStoreUndoFor(uint32_t n);
    void DropEditUndoFor(uint32_t n);
    // Packs the current memory into the recall undo buffer as the entry to
    // return to the current one, or with undoInstead undoes the last recall.
    Status SaveRecallUndo(uint32_t block, uint32_t subIndex, bool undoInstead, uint32_t planes);
    // A memory that only converts never undoes a recall: packing the current
    // memory into the recall undo buffer on every recall is then work nobody
    // reads, and leaving it out makes recall undo unavailable.
    void SetRecallUndoKept(bool kept) { m_keepRecallUndo = kept; }
    Status GetUndoBuffer(uint32_t kind, uint8_t* destination, uint32_t size) const;
    Status SetUndoBuffer(uint32_t kind, const uint8_t* source, uint32_t size);

    // Entry order table, clipboard and edit undo (flag 0x40).
    bool HasOrderTable() const { return m_order != nullptr; }
    void InitOrderTable();
    // The table as the byte image a saved memory keeps: the big-endian
    // physical numbers by entry, then the last read-only entry.
    uint32_t GetOrderTableSize() const { return m_order ? (m_last - m_first) * 2 + 4 : 0; }
    const uint8_t* GetOrderTable() const { return m_order; }
    Status CopyOrderTable(uint8_t* destination, uint32_t size) const;
    Status SetOrderTable(const uint8_t* source, uint32_t size);
    uint32_t GetOrderedEntry(uint32_t n) const;
    uint32_t GetLastReadOnly() const;
    Status SetLastReadOnly(uint32_t n, uint32_t planes, bool flag);
    // The same without the range check and the event.
    Status SetLastReadOnlyRaw(uint32_t n);
    Status CopyToClipboard(uint32_t n, uint32_t planes);
    Status PasteFromClipboard(uint32_t n, uint32_t planes);
    Status DeleteEntry(uint32_t n, bool force, uint32_t planes);
    Status CutEntry(uint32_t n, bool force, uint32_t planes);
    Status InsertFromClipboard(uint32_t n, uint32_t planes);
    Status UndoEdit(uint32_t planes);

    // The side record: a few bytes per library, kept in memory only, where a
    // channel or head-amp recall puts aside the channel's own settings
    // before the entry is unpacked and takes them back after it. Null for a
    // library without one.
    uint8_t* GetSideRecord() const { return m_sideBuffer; }
    uint32_t GetSideRecordSize() const { return m_sideBuffer ? m_blocks[0].sideBufferBytes : 0; }

    // One value of the record a recall in progress unpacks: stored entry n,
    // or with n = kCurrentMemory this library's own copy of a record handed
    // to SetCurrentImage (the caller's buffer is never written). Preset and
    // read-only entries are not written; a written entry keeps a valid checksum.
    Status GetRecalledValue(uint32_t n, uint32_t element, uint32_t parameter, uint32_t channel, int32_t* out);
    Status SetRecalledValue(uint32_t n, uint32_t element, uint32_t parameter, uint32_t channel, int32_t value);

    // Values a recall puts aside before it and takes back after it, by a
    // running index; an index never set reads 0.
    void SetSaveListValue(uint32_t index, int32_t value)
    {
        if (index >= m_saveList.size())
            m_saveList.resize(index + 1, 0);
        m_saveList[index] = value;
    }
    int32_t GetSaveListValue(uint32_t index) const { return index < m_saveList.size() ? m_saveList[index] : 0; }

private:
    std::vector<int32_t> m_saveList;
    uint32_t EntryAtPosition(uint32_t position) const;
    uint8_t* StoragePointer(uint32_t p) const;
    // The record GetRecalledValue and SetRecalledValue work on; null when there is none.
    uint8_t* RecalledRecord(uint32_t n);
    // kNotAvailable before Init, kOutOfRange beyond the last entry, kNoData without data.
    Status CheckStoredEntry(uint32_t n) const;
    void AllocateUndo();
    uint8_t* UndoBuffer(uint32_t kind) const;
    void FaderFollowUp();
    void KeepRecallUndo(uint32_t block, uint32_t subIndex);
    // Runs fn, and once more with the primary-only flag set while the
    // alternate switch is on, so that both value sets take the write.
    template <typename Fn>
    void OnBothSets(Fn&& fn);
    Status WriteTitleAt(uint32_t n, const char* title16, uint8_t* record, uint32_t planes);
    // The record of physical entry p for a header write (the write refuses
    // a preset); kOutOfRange past the last entry.
    Status WritableStorage(uint32_t p, uint8_t** out) const;
    void SetOrder(uint32_t position, uint32_t physical);
    void MoveOrder(uint32_t from, uint32_t to);
    void Post(uint32_t planes, uint32_t event, std::initializer_list<uint32_t> args) const;
    const data::RecordDescriptor* Block(uint32_t i) const;
    Status SetStatus(uint32_t parameter, int32_t value, uint32_t planes);
    int32_t StatusValue(uint32_t parameter) const;
    // Runs fn with the context pointed at the stored scene n (or the current
    // memory for kCurrentMemory); the scene attributes live in the record.
    template <typename Fn>
    Status InScene(uint32_t n, bool forWrite, Fn&& fn);
    template <typename Fn>
    Status WriteScene(uint32_t n, Fn&& fn);
    template <typename Fn>
    Status InRecordImage(uint8_t* record, bool forWrite, Fn&& fn);
    Status SetSceneLinkInRecord(uint32_t library, uint8_t* record, uint32_t entry, bool on);
    Status GetSceneLinkInRecord(uint32_t library, uint8_t* record, uint32_t* entry, bool* on);
    // The checksum of a record image covers the size of the block it names.
    uint32_t RecordImageSize(const uint8_t* record) const
    {
        return record[19] < m_blockCount ? m_recordSizes[record[19]] : m_recordSize;
    }
    void PostScene(uint32_t n, uint32_t planes, uint32_t event, uint32_t a, uint32_t b) const;
    Status ReadSceneWords(uint32_t n, uint32_t element, int32_t* first, int32_t* second);
    Status RecallFromScene(uint32_t n, uint32_t element, uint32_t channel, bool write, uint32_t planes);
    uint32_t PresetCount() const { return m_lastPreset - m_first + 1; }
    void SetRackEntry(uint32_t rack, uint32_t entry);
    bool IsEffectUsable(uint32_t entry);
    static constexpr uint32_t kEffectLibrary = 10;
    static constexpr uint32_t kRackEntryElement = 303;

    const uint32_t* m_header = nullptr;
    uint32_t m_number = 0;
    uint32_t m_first = 0;
    uint32_t m_last = 0;
    uint32_t m_lastPreset = 0;
    uint32_t m_blockCount = 0;
    uint32_t m_recordSize = 0;
    uint8_t* m_entries = nullptr;
    // The user entries are all zero: set when they are handed over zeroed,
    // cleared as soon as one is asked for (StoragePointer).
    mutable bool m_entriesZero = false;
    uint8_t* m_validBits = nullptr;
    std::vector<data::RecordDescriptor> m_blocks;
    std::vector<uint8_t> m_work;  // a record being packed before it is committed
    bool m_inRecall = false;
    uint32_t m_recallEntry = 0;
    bool m_skipTypeCheck = false;
    bool m_recallRefused = false;
    bool m_storedOverData = false;
    bool m_storeUndone = false;
    bool m_edited = false;
    uint16_t m_counter = 0;
    uint16_t* m_sceneExtra = nullptr;
    uint8_t* m_storeUndo = nullptr;
    uint8_t* m_recallUndo[2] = {};
    uint32_t m_recallActive = 0;
    bool m_keepRecallUndo = true;
    uint8_t* m_clearUndo = nullptr;
    uint8_t* m_clipboard = nullptr;
    uint8_t* m_editUndo = nullptr;
    uint8_t* m_order = nullptr;  // big-endian physical numbers by entry, then the last read-only entry
};

} // namespace kx3b
