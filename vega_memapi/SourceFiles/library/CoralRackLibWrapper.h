// CCoralRackLibWrapper: a library whose entries have two parts, the framework
// record and a rack entry kept by the rack store (the scene list: the state of
// all eight rack slots; a plug-in library: one side's settings). It keeps both
// parts together in store, recall, clear, undo and editing, and hands entries
// to the file codec as chunk lists ("MEMAPI" then "MMS").
#pragma once

#include <array>
#include <vector>

#include "CoralRackMmsStore.h"
#include "LibraryBase.h"

namespace vega {

class CCoralRackLibWrapper : public CLibraryBase {
public:
    CCoralRackLibWrapper(CMixerMemory* memory, CoralRackMmsStore* rackStore,
                         const LibraryRevisionSettings& settings = MainLibraryRevision(),
                         const RecordRevisionSettings& revision = MainRecordRevision());
    ~CCoralRackLibWrapper() override;

    void InitLibrary(CMixerMemory* memory, const LibraryDescHead* desc, uint16_t number) override;
    uint32_t GetDataSize() const override;
    uint32_t GetRackIndex() const { return rackIndex_; }
    uint32_t GetRackEntrySize() const { return rackEntrySize_; }
    bool HasRack() const { return rackStore_ && rackIndex_ < kRackLibraryCount; }

    MemStatus GetData(uint32_t rt, uint32_t c, uint8_t* buffer, uint32_t bytes) override;
    MemStatus SetData(uint32_t rt, uint32_t c, uint32_t planes, const uint8_t* record, uint32_t bytes,
                      uint32_t procArgument, uint32_t operation) override;
    MemStatus RecallFromData(uint32_t rt, uint32_t c, uint32_t planes, const uint8_t* data, uint32_t length,
                             uint32_t procArgument, uint32_t operation, uint32_t mode);
    MemStatus WriteRecord(uint32_t kind, uint32_t rt, uint32_t c, uint32_t planes, const uint8_t* record,
                          uint32_t procArgument) override;

    MemStatus StoreEntry(uint32_t rt, uint32_t c, uint32_t entryArg, uint32_t planes, uint32_t operation) override;
    MemStatus RecallEntry(uint32_t rt, uint32_t c, uint32_t entryArg, uint32_t planes, bool recordWrite,
                          uint32_t operation) override;
    MemStatus ClearEntry(uint32_t entry, uint32_t planes, uint32_t operation) override;
    MemStatus GetEntryData(uint32_t entry, uint8_t* dst, uint32_t* len) override;
    MemStatus SetEntryData(uint32_t entry, const uint8_t* src, uint32_t srcLen, uint32_t planes, bool ignoreProtect,
                           uint32_t operation, bool allowReadOnly) override;

    MemStatus UndoStore(uint32_t planes, uint32_t operation) override;
    MemStatus UndoRecall(uint32_t planes, bool recordWrite, uint32_t operation) override;
    MemStatus UndoClear(uint32_t planes, uint32_t operation) override;
    MemStatus GetUndoBuffer(uint32_t kind, uint8_t* dst, uint32_t dstLen) override;
    MemStatus SetUndoBuffer(uint32_t kind, const uint8_t* src, uint32_t len) override;

    MemStatus CopyEntry(uint32_t entry, uint32_t planes, uint32_t operation) override;
    MemStatus PasteEntry(uint32_t entry, uint32_t planes, uint32_t operation) override;
    MemStatus DeleteEntry(uint32_t entry, bool ignoreProtect, uint32_t planes, uint32_t operation) override;
    MemStatus CutEntry(uint32_t entry, bool ignoreProtect, uint32_t planes, uint32_t operation) override;
    MemStatus InsertEntry(uint32_t entry, uint32_t planes, uint32_t operation) override;
    MemStatus UndoEdit(uint32_t planes, uint32_t operation) override;

    MemStatus SetEntryValue(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value,
                            uint32_t planes, bool ignoreProtect, uint32_t kind) override;
    MemStatus GetEntryValue(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t* out) override;
    MemStatus GetEntryChannelValues(uint32_t entry, uint32_t elementId, uint32_t ch, uint32_t first, uint32_t last,
                                    uint8_t* out) override;
    // A chunk list is checked whole and its framework record validated.
    MemStatus ValidateRecord(const uint8_t* record, uint32_t bytes) override;
    MemStatus SetValueInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t value,
                               uint32_t planes, uint32_t kind) override;
    MemStatus GetValueInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t prm, int32_t* out) override;
    void SetValuesInRecord(uint8_t* record, const RecordValue* values, size_t count, uint32_t planes,
                           uint32_t kind) override;
    MemStatus GetChannelValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t ch, uint32_t first,
                                       uint32_t last, uint8_t* out) override;
    MemStatus SetParamValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t bytes,
                                     const void* buffer, uint32_t planes) override;
    MemStatus GetParamValuesInRecord(uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t bytes,
                                     void* buffer) override;
    MemStatus GetLayoutValue(const uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t ch,
                             int32_t* out) override;
    MemStatus SetLayoutValue(uint8_t* record, uint32_t elementId, uint32_t prm, uint32_t ch, int32_t value) override;
    uint16_t GetRecordVersion(const uint8_t* record) const override;
    MemStatus SetCommentInRecord(uint8_t* record, const char* text, uint32_t length) override;
    MemStatus GetCommentFromRecord(uint8_t* record, char* out33) override;
    MemStatus SetDateTimeInRecord(uint8_t* record, const uint8_t* six) override;
    MemStatus GetDateTimeFromRecord(uint8_t* record, uint8_t* six) override;
    MemStatus SetTitleInRecord(uint8_t* record, const char* title16) override;
    MemStatus GetTitleFromRecord(const uint8_t* record, char* out17) override;
    MemStatus SetProtectInRecord(uint8_t* record, bool on) override;
    bool IsProtectedRecord(const uint8_t* record) override;
    // A chunked source becomes a chunked target: its framework record
    // imported into a "MEMAPI" chunk, its "MMS" chunk appended unchanged.
    MemStatus ImportRecord(const uint8_t* source, uint32_t sourceBytes, uint8_t* target,
                           uint32_t targetBytes) override;
    // Rack entries are handed out only with their framework record
    // (GetEntryData): a record alone is refused.
    MemStatus GetEntryRecord(uint32_t rt, uint32_t entry, uint8_t* dst, uint32_t* len, bool setLen) override;

    // Empties a rack mount: its mount values and the insert patches to its ports.
    // element: one of the three rack-mount elements; rack: the rack number.
    MemStatus ReleaseRack(uint32_t elementId, uint32_t rack, uint32_t planes);
    // The same with the rack host looked up by index: 0 the rack's own host,
    // 1 the second host; any other index has no host to ask.
    MemStatus ReleaseRackOfHost(uint32_t hostIndex, uint32_t elementId, uint32_t rack, uint32_t planes);

    // The recall mask of a scene recall (rack data layout, nonzero: keep);
    // exposed for tests. False when it cannot be built.
    bool BuildSceneRecallMask(uint32_t storageIndex, uint32_t channel, std::vector<uint8_t>& mask);

private:
    class MountLock;
    // The framework record of a record handed in: the first chunk when it is
    // "MEMAPI" and long enough, the whole buffer for a plain record; null otherwise.
    uint8_t* FrameworkPart(const uint8_t* record) const;
    uint8_t* Part(const uint8_t* record) const;  // FrameworkPart for rack libraries, else the record
    MemStatus ReleaseRackWith(int hostIndex, uint32_t elementId, uint32_t rack, uint32_t planes);
    bool Second() const;
    void PostRecallRackStep(uint32_t storageIndex, uint32_t channel);
    MemStatus PasteMerge(const uint8_t* pasted, uint32_t length);
    MemStatus ReadRackEntry(uint32_t entry, std::vector<uint8_t>& data);
    MemStatus ReadRackValue(const uint8_t* data, uint32_t length, uint32_t prm, uint32_t ch, int32_t* value,
                            char* text);
    std::vector<uint8_t>& RackBuffer(std::array<std::vector<uint8_t>, kRackLibraryCount>& set);

    CoralRackMmsStore* rackStore_;
    uint32_t rackIndex_ = kRackLibraryCount;
    uint32_t rackEntrySize_ = 0;
    std::array<std::vector<uint8_t>, kRackLibraryCount> rackClipboard_;
    std::array<std::vector<uint8_t>, kRackLibraryCount> rackEditUndo_;
};

}  // namespace vega
