// A stored record type laid over element values: packs the rows of its
// layout into a big-endian record with a 20-byte header and a trailing
// checksum, and unpacks, upgrades, validates and edits such records.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "Kx3bTypes.h"
#include "RecordLayout.h"

namespace kx3b {

// Element shapes for a layout walk of one record type and version: the
// widths an older version stored are applied where they differ.
class RecordShapes : public vega::IRecordShapes {
public:
    RecordShapes(const CMixerMemory& memory, uint32_t recordType, uint32_t version);
    bool GetShape(uint32_t elementId, uint32_t* channelCount, uint32_t* paramCount) const override;
    uint8_t GetValueType(uint32_t elementId, uint32_t parameter) const override;

private:
    const CMixerMemory& m_memory;
    uint32_t m_type;
    uint32_t m_version;
};

class CCollectionBase {
public:
    CCollectionBase() = default;
    virtual ~CCollectionBase() = default;
    CCollectionBase(const CCollectionBase&) = delete;
    CCollectionBase& operator=(const CCollectionBase&) = delete;

    virtual void Init(CMixerMemory* memory, const data::RecordDescriptor* descriptor, uint32_t index);
    uint32_t CalcLayoutSize(uint32_t recordType, uint32_t version) const;
    uint32_t CalcMaxRecordSize() const;
    uint32_t GetEntryCount() const { return m_desc->entryCount; }
    virtual uint32_t GetEntrySize() const { return m_recordSizes.empty() ? 0 : m_recordSizes[0]; }
    const uint8_t* GetCurrentAsRecord(uint32_t entry);
    virtual Status GetCurrentImage(uint32_t block, uint32_t entry, uint8_t* buffer, uint32_t length);
    virtual Status SetCurrentImage(uint32_t entry, uint32_t planes, const uint8_t* record, uint32_t length,
                                   uint32_t procArgument);
    // Without pack, the store procedures still run (they may change the
    // memory) but the record is not packed unless a procedure reads it.
    Status ReadRecord(uint32_t block, uint32_t entry, uint8_t* buffer, bool readCurrent, bool pack = true);
    Status WriteRecord(uint32_t block, uint32_t entry, uint32_t planes, const uint8_t* record);
    void SetValueFilter(RecallFilter f) { m_filter = f; }
    RecallFilter GetValueFilter() const { return m_filter; }
    bool IsRecalling() const { return m_recalling; }
    virtual Status SelectBlock(uint32_t block);
    virtual uint32_t GetBlockCount() const { return 1; }
    Status ValidateRecord(uint8_t* record, uint32_t length);
    Status SetValueInRecord(uint32_t element, uint32_t word, uint32_t channel, int32_t value, uint8_t* record) const;
    Status GetValueInRecord(uint32_t element, uint32_t word, uint32_t channel, int32_t* value, const uint8_t* record) const;
    // Checks a stored record (checksum, version, size) and copies or
    // upgrades it into destination in the current layout.
    Status ImportStoredRecord(const uint8_t* record, uint32_t length, uint8_t* destination, uint32_t destinationLength);
    Status PackToEntry(uint32_t entry);
    Status PackRecord(uint32_t entry, uint8_t* buffer, bool readCurrent);
    Status UnpackEntry(uint32_t entry, uint32_t planes) { return UnpackRecord(entry, planes, true, m_scratch.data()); }
    Status UnpackRecord(uint32_t entry, uint32_t planes, bool compare, const uint8_t* record);
    Status MarkRowsChanged(uint32_t entry, uint32_t planes);
    Status LocateValue(const vega::RecordLayout* layout, uint32_t recordType, uint32_t version, uint32_t element,
                       uint32_t word, uint32_t channel, uint32_t* offset, uint32_t* bit, uint32_t* count,
                       uint8_t* valueType = nullptr) const;
    Status RecallInitialImage(uint32_t planes);
    uint32_t GetCurrentVersion() const { return m_desc->currentVersion; }
    uint32_t GetRecordType() const { return m_desc->recordType; }
    uint32_t GetIndex() const { return m_index; }
    uint32_t GetScratchSize() const { return uint32_t(m_scratch.size()); }
    bool WasUpgraded() const { return m_upgraded; }
    const data::RecordDescriptor& Descriptor() const { return *m_desc; }
    CMixerMemory* Memory() const { return m_memory; }

    // Writes the record's version and block index into its header elements,
    // from which packing takes them.
    void WriteHeaderValues();

    // Where a current-layout row's channels start for an entry.
    uint32_t RowStart(const vega::RecordLayoutItem& row, uint32_t entry, uint32_t elementChannels) const;

protected:
    const vega::RecordLayout* Layout(uint32_t recordType, uint32_t version) const;
    EntryFrame Frame(uint32_t block, uint32_t entry, const uint8_t* record) const;

    CMixerMemory* m_memory = nullptr;
    const data::RecordDescriptor* m_desc = nullptr;
    data::RecordDescriptor m_descCopy{};
    uint32_t m_index = 0;
    uint32_t m_block = 0;
    bool m_upgraded = false;
    bool m_initialised = false;
    bool m_recalling = false;
    RecallFilter m_filter = nullptr;
    std::vector<uint32_t> m_recordSizes;  // per block
    std::vector<uint8_t> m_scratch;
    uint8_t* m_sideBuffer = nullptr;

    // The runs of each (element, word) of a layout in walk order, built on
    // the first lookup: a recall reads values one by one, and walking the
    // whole layout for each of them cost more than the recall itself.
    struct ValueRun {
        uint32_t offset;
        uint32_t values;
        uint8_t valueType;
    };
    struct RunIndex {
        const vega::RecordLayout* layout;
        uint32_t recordType;
        uint32_t version;
        std::unordered_map<uint64_t, std::vector<ValueRun>> runs;
    };
    const RunIndex& RunsOf(const vega::RecordLayout* layout, uint32_t recordType, uint32_t version) const;
    mutable std::vector<RunIndex> m_runIndexes;

    // The runs of a layout in the order a walk of it meets them (up to an
    // item it cannot lay out), taken on the first use of the layout: a
    // walk asks the shape of every element and the type of every value
    // again. What a walk depends on is fixed once the memory is built: the
    // layouts and the stored widths are built-in tables, an element's shape
    // and value types come from its descriptor. A plan is kept per layout
    // (its items), record type, version and channel divisor; the plans stay
    // where they are while more are added (a rule run by a recall may pack).
    struct WalkPlan {
        const vega::RecordLayout* layout;
        const vega::RecordLayoutItem* items;
        uint32_t itemCount;
        uint32_t recordType;
        uint32_t version;
        uint32_t divisor;
        std::vector<vega::LayoutRun> runs;
        uint32_t length;  // what the walk answers: the packed length, or vega::kLayoutInvalid
    };
    const WalkPlan& Plan(const vega::RecordLayout& layout, uint32_t recordType, uint32_t version) const;
    mutable std::deque<WalkPlan> m_walkPlans;
};

// The upgrader of an older stored version: (source, its length, destination,
// destination length) -> status. Null for the current version and for
// record types without older versions.
using Upgrader = Status (*)(const CCollectionBase&, const uint8_t*, uint32_t, uint8_t*, uint32_t);
Upgrader FindUpgrader(uint32_t recordType, uint32_t version);

} // namespace kx3b
