// CLibraryBase: one library of the console memory, a numbered list of stored
// entries of one or more record types (the scene list, the channel, EQ and
// effect libraries). It reuses the collection base's record machinery and
// keeps the entries: their storage, has-data bits, titles, protection,
// comments and time stamps, preset and read-only entries, store and recall,
// import and export for the file codec, value access inside entries, undo
// buffers and the editing of the reorderable scene list.
//
// Entry numbers are positions in the list; before touching a record, a
// has-data bit or an undo slot they are mapped to a storage index through the
// order table (libraries with an edit state) or taken as they are.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "CollectionBase.h"
#include "LibrarySettings.h"

namespace vega {

// Result codes of the library operations beyond those of the memory.
constexpr MemStatus kLibWrongSize = 0xFFFA;
constexpr MemStatus kLibNotCompatible = 0xFFF9;
constexpr MemStatus kLibEffectOddChannel = 0xFFF4;
constexpr MemStatus kLibEffectUnavailable = 0xFFF3;
constexpr MemStatus kLibRackFailed = 0xFFEF;
constexpr MemStatus kLibRefused = 0xFFE9;

constexpr uint16_t kEntryCurrent = 0xFFFF;  // the current memory in title, comment and time stamp calls
constexpr uint32_t kTitleBytes = 16;
constexpr uint32_t kCommentBytes = 32;
constexpr uint32_t kDateTimeBytes = 6;

// Library status parameters (one channel per library of the status element).
enum : uint32_t {
    kStatusLastEntry = 0,
    kStatusCurrentEntry = 1,
    kStatusEdited = 2,
    kStatusEdited2 = 3,
    kStatusUndoBits = 4,
    kStatusStoreUndoEntry = 5,
    kStatusRecallUndoEntry = 6,
    kStatusRecallChannel = 7,
    kStatusRecallType = 8,
    kStatusClearUndoEntry = 9,
    kStatusClipboard = 10,
    kStatusLastEdit = 11,
    kStatusEditEntry = 12,
};

constexpr uint32_t kUndoStore = 1, kUndoRecall = 2, kUndoClear = 4, kUndoEdit = 8;
enum : uint32_t { kEditNone = 0, kEditCut = 1, kEditDelete = 2, kEditInsert = 3, kEditPaste = 4 };

struct LibraryUndoSlot {
    uint8_t* buffers[2] = {nullptr, nullptr};
    uint8_t live = 0;
};

struct LibraryEditState {
    uint8_t* clipboard = nullptr;
    uint8_t* undo = nullptr;
    uint8_t* order = nullptr;  // entry count + 1 u16: big-endian storage indexes, then the boundary in host order
    bool Present() const { return clipboard && undo && order; }
};

class CLibraryBase : public CCollectionBase, public IMemLibrary {
public:
    CLibraryBase(CMixerMemory* memory, const LibraryRevisionSettings& settings = MainLibraryRevision(),
                 const RecordRevisionSettings& revision = MainRecordRevision());
    ~CLibraryBase() override;

    // ---- binding ----
    void Init(CMixerMemory* memory, const RecordTypeDesc* row, uint16_t typeWord) override;
    void InitLibrary(CMixerMemory* memory, const LibraryDescHead* desc, uint16_t number) override;
    void InitLibraryShared(CMixerMemory* memory, const LibraryDescHead* desc, uint16_t number,
                           IMemLibrary* shared) override;
    bool AllocateBuffers() override;
    uint32_t GetRecordTypeCount() const override;
    uint32_t GetDataSize() const override { return entrySize_; }
    MemStatus LoadInitialData(uint32_t rt, uint32_t c, uint32_t planes) override
    {
        return CCollectionBase::LoadInitialData(rt, c, planes);
    }
    void SetRecallExcludedPlanes(uint32_t planes) override { CCollectionBase::SetRecallExcludedPlanes(planes); }
    const uint8_t* GetInitialLoadRecord(uint32_t* bytes) const override
    {
        return CCollectionBase::GetInitialLoadRecord(bytes);
    }

    // ---- whole records of the current memory ----
    MemStatus GetData(uint32_t rt, uint32_t c, uint8_t* buffer, uint32_t bytes) override;
    // The last argument is the operation of the permission check.
    MemStatus SetData(uint32_t rt, uint32_t c, uint32_t planes, const uint8_t* record, uint32_t bytes,
                      uint32_t procArgument, uint32_t operation) override;
    void NotifyRecalled(uint32_t rt, uint32_t c, uint32_t planes) override;
    MemStatus ReadLayoutValue(uint32_t rt, uint32_t elementId, uint32_t prm, uint32_t ch, int32_t* out,
                              const uint8_t* record) override;

    // ---- entries ----
    virtual MemStatus StoreEntry(uint32_t rt, uint32_t c, uint32_t entryArg, uint32_t planes, uint32_t operation);
    virtual MemStatus RecallEntry(uint32_t rt, uint32_t c, uint32_t entryArg, uint32_t planes, bool recordWrite,
                                  uint32_t operation);
    // A recall for conversion: every cell of the record reaches the current
    // memory, whatever recall filter, focus or safe settings it holds, so a
    // converted entry never keeps values of the entry recalled before it.
    MemStatus RecallEntryAll(uint32_t rt, uint32_t c, uint32_t entry, uint32_t planes);
    // Set while RecallEntryAll runs; recall procedures that apply focus and
    // safe rules leave them off then.
    bool IsRecallAll() const { return recallAll_ != 0; }
    virtual MemStatus ClearEntry(uint32_t entry, uint32_t planes, uint32_t operation);
    virtual MemStatus SetTitle(uint32_t entry, const char* title16, uint32_t planes, uint32_t operation);
    virtual MemStatus GetTitle(uint32_t entry, char* out17);
    virtual MemStatus SetProtect(uint32_t entry, bool on, uint32_t planes, uint32_t operation);
    virtual bool IsProtected(uint32_t entry);
    bool IsPresetEntry(uint32_t entry) const { return entry <= LastPreset(); }
    bool IsPresetNumber(uint32_t n) const { return (n & 0xFFF) < uint32_t(LastPreset()) + 1; }
    virtual bool HasData(uint32_t entry);
    bool IsReadOnlyEntry(uint32_t entry) const { return entry <= GetReadOnlyBoundary(); }
    virtual MemStatus GetEntryRecord(uint32_t rt, uint32_t entry, uint8_t* dst, uint32_t* len, bool setLen);
    virtual MemStatus GetEntryData(uint32_t entry, uint8_t* dst, uint32_t* len);
    virtual MemStatus SetEntryData(uint32_t entry, const uint8_t* src, uint32_t srcLen, uint32_t planes,
                                   bool ignoreProtect, uint32_t operation, bool allowReadOnly);
    uint16_t GetFirstEntry() const override { return desc_ ? desc_->firstEntry : 0; }
    uint16_t GetLastEntry() const override { return desc_ ? desc_->lastEntry : 0; }
    uint16_t GetLastPresetEntry() const { return LastPreset(); }
    uint16_t GetPresetCount() const { return desc_ ? uint16_t(desc_->lastPresetEntry - desc_->firstEntry + 1) : 0; }
    uint16_t GetEntryCount() const { return desc_ ? uint16_t(desc_->lastEntry - desc_->firstEntry + 1) : 0; }
    MemStatus GetEntryRecordType(uint32_t entry, uint32_t* out);
    MemStatus GetEntryRecordTypeNoLock(uint32_t entry, uint32_t* out);
    uint16_t FindFreeEntry();

    // ---- values inside entries ----
    virtual MemStatus SetEntryValue(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value,
                                    uint32_t planes, bool ignoreProtect, uint32_t kind);
    virtual MemStatus GetEntryValue(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t* out);
    MemStatus GetEntryValueAt(uint32_t entry, uint32_t elementId, uint32_t prm, uint32_t ch, int32_t* out) override
    {
        return GetEntryValue(entry, elementId, ch, prm, out);
    }
    // GetEntryValue of each parameter, the entry's record, the element and the
    // record's type and layout version found once for all of them.
    void GetEntryValuesAt(uint32_t entry, uint32_t elementId, uint32_t first, uint32_t count, uint32_t ch,
                          int32_t* out, MemStatus* status) override;
    MemStatus SetEntryValueAt(uint32_t entry, uint32_t elementId, uint32_t prm, uint32_t ch, int32_t value,
                              uint32_t kind)
    {
        return SetEntryValue(entry, elementId, ch, prm, value, 0, true, kind);
    }
    virtual MemStatus SetEntryChannelValues(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t first,
                                            uint32_t last, const uint8_t* values, uint32_t planes, bool ignoreProtect,
                                            uint32_t kind);
    virtual MemStatus GetEntryChannelValues(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t first,
                                            uint32_t last, uint8_t* out);
    MemStatus SetEntryParamValues(uint32_t entry, uint32_t elementId, uint32_t prm, uint32_t bytes,
                                  const void* values, uint32_t planes, bool ignoreProtect);
    MemStatus GetEntryParamValues(uint32_t entry, uint32_t elementId, uint32_t prm, uint32_t bytes, void* out);

    // ---- scene comment and time stamp ----
    MemStatus SetComment(uint32_t entry, const char* text, uint32_t length, uint32_t planes, uint32_t kind);
    MemStatus GetComment(uint32_t entry, char* out32);
    MemStatus SetDateTime(uint32_t entry, const uint8_t* six, uint32_t planes);
    MemStatus GetDateTime(uint32_t entry, uint8_t* six);
    virtual MemStatus SetCommentInRecord(uint8_t* record, const char* text, uint32_t length);
    virtual MemStatus GetCommentFromRecord(uint8_t* record, char* out33);
    virtual MemStatus SetDateTimeInRecord(uint8_t* record, const uint8_t* six);
    virtual MemStatus GetDateTimeFromRecord(uint8_t* record, uint8_t* six);
    virtual MemStatus SetTitleInRecord(uint8_t* record, const char* title16);
    virtual MemStatus GetTitleFromRecord(const uint8_t* record, char* out17);
    virtual MemStatus SetProtectInRecord(uint8_t* record, bool on);
    virtual bool IsProtectedRecord(const uint8_t* record);
    MemStatus GetCurrentTitle(char* out16);
    MemStatus SetCurrentTitle(const char* title16, uint32_t planes, uint32_t kind);

    // ---- storage ----
    uint16_t MapEntry(uint32_t entry) const;
    MemStatus GetRecordPointer(uint32_t index, uint8_t** out, uint32_t rt = 0) const;
    MemStatus GetEntryPointer(uint32_t entry, uint8_t** out) const;
    MemStatus GetEntryRecordPointer(uint32_t entry, uint8_t** record) override;
    bool HasDataAt(uint32_t entry) const;
    void SetHasData(uint32_t entry, bool on);
    MemStatus ResetEntry(uint32_t entry);
    MemStatus ZeroEntry(uint32_t index);
    MemStatus UpdateEntryChecksum(uint32_t entry);
    uint16_t ResetHasData() override;
    void RecheckHasData(uint32_t entry) override;
    uint16_t ClearUserEntries() override;
    uint32_t GetEntrySize() const { return entrySize_; }
    MemStatus CopyEntryRecord(uint32_t sourceEntry, uint32_t destinationEntry);
    MemStatus SetTitleOfFirstUser(const char* title16, uint32_t planes);
    uint32_t GetEntryChecksum(uint32_t entry, uint32_t rt);
    bool IsChecksumValidAt(uint32_t index, uint32_t size);
    MemStatus SetEntryVersion(uint32_t entry, uint16_t version);
    MemStatus GetEntryVersion(uint32_t entry, uint16_t* out);
    MemStatus SetEntryProtectBit(uint32_t index, bool on);
    MemStatus GetEntryProtectBit(uint32_t index, uint8_t* out);
    MemStatus LocateEntryValue(uint32_t entry, uint32_t elementId, uint32_t prm, uint8_t** at, uint32_t* count);
    MemStatus MarkRecordTypeChanged(uint32_t rt, uint32_t c, uint32_t planes);
    uint16_t GetNumber() const { return GetTypeWord(); }
    uint16_t StatusChannel() const;

    // ---- undo and editing ----
    virtual MemStatus UndoStore(uint32_t planes, uint32_t operation);
    virtual MemStatus UndoRecall(uint32_t planes, bool recordWrite, uint32_t operation);
    virtual MemStatus UndoClear(uint32_t planes, uint32_t operation);
    uint32_t GetUndoCapabilities() const override;
    uint16_t GetUndoState();
    MemStatus SetReadOnlyBoundary(uint32_t last, uint32_t planes);
    uint16_t GetReadOnlyBoundary() const;
    virtual MemStatus GetUndoBuffer(uint32_t kind, uint8_t* dst, uint32_t dstLen);
    virtual MemStatus SetUndoBuffer(uint32_t kind, const uint8_t* src, uint32_t len);
    MemStatus GetOrderTable(uint8_t* dst, uint32_t dstLen);
    uint32_t GetOrderTableSize() const;
    uint16_t GetOrderSlot(uint32_t entry);
    MemStatus SetOrderTable(const uint8_t* src, uint32_t len);
    virtual MemStatus CopyEntry(uint32_t entry, uint32_t planes, uint32_t operation);
    virtual MemStatus PasteEntry(uint32_t entry, uint32_t planes, uint32_t operation);
    virtual MemStatus DeleteEntry(uint32_t entry, bool ignoreProtect, uint32_t planes, uint32_t operation);
    virtual MemStatus CutEntry(uint32_t entry, bool ignoreProtect, uint32_t planes, uint32_t operation);
    virtual MemStatus InsertEntry(uint32_t entry, uint32_t planes, uint32_t operation);
    virtual MemStatus UndoEdit(uint32_t planes, uint32_t operation);
    void ClearEditUndo();
    uint32_t ResetUndo();
    void ClearStoreUndo();
    void ClearRecallUndo();
    MemStatus InitOrderTable() override;
    void DropStoreUndoOf(uint32_t entry);
    void DropEditUndoOf(uint32_t entry);
    virtual void EditHook(uint32_t, uint32_t, uint32_t) {}

    // ---- recall state ----
    uint8_t GetRecallState(uint16_t* argument) const
    {
        if (argument) *argument = recallArgument_;
        return recallActive_;
    }
    bool IsCrossTypeRecall() const { return crossTypeRecall_ != 0; }
    void SetGlobalPasteScene(uint16_t scene) { globalPasteScene_ = scene; }
    uint16_t GetGlobalPasteScene() const { return globalPasteScene_; }

    const LibraryRevisionSettings& Settings() const { return settings_; }

protected:
    // Status word p of the library's status channel.
    int32_t Status(uint32_t p) const;
    void SetStatus(uint32_t p, int32_t value, uint32_t planes);
    // Posts event code with up to three operation fields; planes 0 posts nothing.
    void Post(uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t planes);
    CElement* Context() const;
    uint16_t LastPreset() const { return desc_ ? desc_->lastPresetEntry : 0; }
    bool IsScene() const { return (Flags() & kRecordFlagSceneStore) != 0; }
    uint8_t Flags() const;
    uint32_t Code(const uint16_t codes[2]) const { return GetNumber() == settings_.sceneLibrary ? codes[0] : codes[1]; }
    bool Refused(uint32_t operation, const uint16_t codes[2]);
    bool RefusedStoreLike(uint32_t operation);
    MemStatus ResolveRecallEntry(uint32_t entryArg, uint32_t c, uint32_t* entry);
    MemStatus RecallFromRecord(uint32_t kind, uint32_t rt, uint32_t c, uint32_t index, uint32_t planes);
    MemStatus CheckEntryWrite(uint32_t entry, bool ignoreProtect, uint32_t elementId, uint32_t prm);
    MemStatus EditPosition(uint32_t entry) const;
    // The checks store, clear and the undo of kind run before they change anything.
    MemStatus CheckStore(uint32_t entryArg, uint32_t operation);
    MemStatus CheckClear(uint32_t entry, uint32_t operation);
    MemStatus CheckUndo(uint32_t kind, uint32_t operation);
    template <typename Write>
    void WriteClearedUndo(Write&& write);
    enum class EditCheck { Copy, Paste, Delete, Cut, Insert, Undo };
    // The checks an edit operation makes before it changes anything.
    MemStatus CheckEdit(EditCheck kind, uint32_t entry, bool ignoreProtect, uint32_t operation);
    MemStatus CompleteSceneCopy(uint8_t* record);

    const LibraryRevisionSettings& settings_;
    const LibraryDescHead* desc_ = nullptr;
    uint32_t entrySize_ = 0;
    uint8_t* entryStore_ = nullptr;
    LibraryUndoSlot* storeUndo_ = nullptr;
    LibraryUndoSlot* recallUndo_ = nullptr;
    LibraryUndoSlot* clearUndo_ = nullptr;
    LibraryEditState* edit_ = nullptr;
    uint8_t* dataBits_ = nullptr;
    uint8_t recallActive_ = 0;
    uint8_t crossTypeRecall_ = 0;
    uint16_t recallArgument_ = 0;
    uint16_t globalPasteScene_ = 0;
    uint8_t recallAll_ = 0;
    bool sharedBuffers_ = false;
    bool libraryReady_ = false;

private:
    // Where a value of a record lies, as ReadLayoutValue finds it over the
    // record types: it follows from the type asked first, the record's layout
    // version and the value's address alone (the layouts are the model's and
    // never change), so it is kept; the value itself is read from the record
    // each time.
    struct LayoutPlace {
        bool known = false;
        uint16_t version = 0;
        uint8_t valueType = 0;
        uint32_t rt = 0, elementId = 0, prm = 0, ch = 0;
        MemStatus status = kMemOk;
        uint32_t offset = 0, index = 0;
    };
    static constexpr uint32_t kLayoutPlaces = 256;
    bool FindLayoutPlace(uint32_t rt, uint16_t version, uint32_t elementId, uint32_t prm, uint32_t ch,
                         LayoutPlace* place);
    // With placesLock_ held: forgets the kept places where the record types
    // or the model they were found with changed.
    void CheckKeptPlaces(CMixerMemory* memory);
    // The same with placesLock_ held by the caller.
    bool FindLayoutPlaceHeld(uint32_t rt, uint16_t version, uint32_t elementId, uint32_t prm, uint32_t ch,
                             LayoutPlace* place);
    // GetValueInRecord of each parameter of GetEntryValuesAt in a record:
    // out[i] is written only where status[i] is kMemOk.
    void ReadValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t first, uint32_t count,
                            int32_t* out, MemStatus* status);

    LibraryUndoSlot slots_[3];
    LibraryEditState editState_;
    std::mutex placesLock_;
    // The record types and model the kept places were found with.
    const RecordTypeDesc* placesRows_ = nullptr;
    uint32_t placesRowCount_ = 0;
    const MemModelTable* placesModel_ = nullptr;
    std::array<LayoutPlace, kLayoutPlaces> places_{};
    // The places of the values of the last rows GetEntryValuesAt read, each
    // as FindLayoutPlaceHeld found it: a row follows from the same things as
    // its places. Only rows of which every place was found are kept.
    static constexpr uint32_t kRowPlaceValues = 8, kRowPlaces = 8;
    struct RowPlaces {
        bool known = false;
        uint16_t version = 0;
        uint32_t rt = 0, elementId = 0, first = 0, count = 0, ch = 0;
        std::array<LayoutPlace, kRowPlaceValues> places{};
    };
    std::array<RowPlaces, kRowPlaces> rowPlaces_{};
    uint32_t nextRowPlaces_ = 0;
};

// Whether a recall-all runs in any library of the memory.
bool IsRecallAllActive(const CMixerMemory& memory);

}  // namespace vega
