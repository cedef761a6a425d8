// Collections of the JN8S memory: packing the current memory into stored
// records and unpacking them back, with the record layouts of the model
// table walked by the core's layout walker.
#include <algorithm>
#include <cstring>

#include "Jn8sMemory.h"
#include "Jn8sSupport.h"
#include "RecordChecksum.h"

namespace jn8s {

using vega::RecordLayout;
using vega::RecordLayoutItem;

// The element shapes the core's layout walker asks for.
struct CCollectionBase::Shapes : vega::IRecordShapes {
    explicit Shapes(const CMixerMemory* m) : memory(m) {}
    bool GetShape(uint32_t id, uint32_t* channels, uint32_t* params) const override
    {
        CElement* e = memory->GetElement(id);
        if (!e) return false;
        *channels = e->GetChannelCount();
        *params = e->GetParamCount();
        return true;
    }
    uint8_t GetValueType(uint32_t id, uint32_t prm) const override
    {
        return memory->GetElement(id)->GetValueType(prm);
    }
    const CMixerMemory* memory;
};

namespace {

uint32_t FirstChannel(uint16_t itemFlags, uint32_t entry, uint32_t tag, uint32_t values)
{
    switch (vega::ItemChannelMode(itemFlags)) {
    case 2: return entry;
    case 3: return tag;
    case 4: return entry * values;
    default: return 0;
    }
}

// Copies the stored form of a run's channels first.. from the element's
// array into a zeroed record: the bytes a value-by-value read and write would
// leave. False where the run cannot be copied whole (bits that do not start
// on a byte).
bool CopyRunBytes(uint8_t* to, const uint8_t* array, uint8_t type, uint32_t first, uint32_t held)
{
    const uint32_t width = vega::TypeWidth(type);
    if (width != 0) {
        std::memcpy(to, array + first * width, held * width);
        return true;
    }
    if (first % 8 != 0) return false;
    const uint8_t* from = array + first / 8;
    std::memcpy(to, from, held / 8);
    if (const uint32_t rest = held % 8) to[held / 8] = uint8_t(from[held / 8] & ((1u << rest) - 1));
    return true;
}

}  // namespace

MemStatus CCollectionBase::Init(CMixerMemory* memory, const RecordTypeDesc* desc, uint32_t number)
{
    memory_ = memory;
    variantDesc_ = desc;
    number_ = number;
    writeFilter_ = memory->Model().writeFilters.At(desc->recallFilter);
    recordSize_ = CalcLayoutSize(CurrentLayout());
    largestSize_ = MaxRecordSize();
    const MemStatus s = AllocateBuffers();
    initialised_ = 1;
    return s;
}

MemStatus CCollectionBase::AllocateBuffers()
{
    recordBuffer_ = static_cast<uint8_t*>(memory_->AllocateInArea((largestSize_ + 3) / 4, 2, kAreaRecords));
    workLength_ = uint32_t(variantDesc_->extraBufferSize) | (uint32_t(variantDesc_->loadInitialOnClear) << 16);
    if (workLength_) {
        workBuffer_ = static_cast<uint8_t*>(memory_->AllocateInArea((workLength_ + 3) / 4, 2, kAreaWork));
        if (workBuffer_) std::memset(workBuffer_, 0, workLength_);
    }
    return recordBuffer_ ? kOk : kNotPossible;
}

const RecordLayout* CCollectionBase::LayoutOf(uint32_t version) const
{
    const MemModelTable& m = memory_->Model();
    const uint32_t type = variantDesc_->recordType;
    if (!m.recordVersions || type >= m.recordTypeCount || version > variantDesc_->lastVersion) return nullptr;
    const vega::RecordVersion* versions = m.recordVersions[type];
    return versions ? versions[version].layout : nullptr;
}

const RecordLayout* CCollectionBase::CurrentLayout() const { return LayoutOf(variantDesc_->currentVersion); }

uint32_t CCollectionBase::CalcLayoutSize(const RecordLayout* layout) const
{
    Shapes shapes(memory_);
    return vega::CalcLayoutSize(layout, shapes, GetUnitCount());
}

uint32_t CCollectionBase::MaxRecordSize() const
{
    uint32_t largest = recordSize_;
    for (uint32_t v = 0; v <= variantDesc_->lastVersion; ++v)
        largest = std::max(largest, CalcLayoutSize(LayoutOf(v)));
    return largest;
}

MemStatus CCollectionBase::Pack(uint32_t entry, uint8_t* buffer, bool raw)
{
    const RecordLayout* layout = CurrentLayout();
    if (!layout) return kBadRange;
    std::memset(buffer, 0, recordSize_);
    CElement* const* el = memory_->GetElements();
    const RunList& list = RunListOf(*layout);
    auto span = list.packSpans.begin();
    const bool spans = raw && el[0]->IsContextAtBase();
    for (uint32_t k = 0; k < list.runs.size(); ++k) {
        if (spans && span != list.packSpans.end() && span->firstRun == k) {
            std::memcpy(buffer + span->offset, span->memory, span->bytes);
            for (uint32_t j = k; j < k + span->runCount; ++j) el[list.runs[j].element]->SetUnboundedMode(false);
            k += span->runCount - 1;
            ++span;
            continue;
        }
        const Run& run = list.runs[k];
        CElement* e = el[run.element];
        const uint32_t first = FirstChannel(run.itemFlags, entry, RecordTag(), run.values);
        const bool fromMemory = raw || (run.itemFlags & vega::kItemFromMemory);
        // Packing writes nothing: the run's values are read from one array.
        const uint8_t* array = fromMemory ? e->RawArray(run.parameter) : nullptr;
        const uint8_t type = array ? e->GetValueType(run.parameter) : 0;
        const uint32_t channels = e->GetChannelCount();
        const uint32_t held = first < channels ? std::min(run.values, channels - first) : 0;
        e->SetUnboundedMode(true);
        if (!array || type != run.valueType || !CopyRunBytes(buffer + run.offset, array, type, first, held)) {
            for (uint32_t i = 0; i < run.values; ++i) {
                const uint32_t ch = first + i;
                if (ch >= channels) continue;
                const int32_t v = !fromMemory ? e->GetDefaultValue(ch, run.parameter)
                                  : array     ? vega::ReadStoredValue(array, type, ch)
                                              : 0;
                vega::WriteStoredValue(buffer + run.offset, run.valueType, i, v);
            }
        }
        e->SetUnboundedMode(false);
    }
    return kOk;
}

uint32_t CCollectionBase::EqualPrefix(const Run& run, CElement* e, uint32_t first, const uint8_t* record) const
{
    // A swapped pair compares crosswise: value by value.
    if (memory_->GetSwapFlag() && run.valueType == vega::kTypeS16 && (run.element == 93 || run.element == 107))
        return 0;
    const uint8_t* current = e->RawArray(run.parameter);
    if (!current || e->GetValueType(run.parameter) != run.valueType) return 0;
    const uint32_t channels = e->GetChannelCount();
    // Values past the element's channels are never written.
    if (first >= channels) return run.values;
    const uint32_t held = std::min(run.values, channels - first);
    const uint8_t* in = record + run.offset;
    // A type's stored form is one to one with its values: equal bytes are
    // equal values.
    const uint32_t width = vega::TypeWidth(run.valueType);
    if (width == 0) {
        if (first % 8 != 0) return 0;
        const uint8_t* now = current + first / 8;
        const uint32_t bytes = held / 8;
        uint32_t b = 0;
        while (b < bytes && in[b] == now[b]) ++b;
        if (b < bytes) return b * 8;
        const uint32_t rest = held % 8;
        if (rest && ((in[b] ^ now[b]) & ((1u << rest) - 1))) return b * 8;
        return run.values;
    }
    const uint8_t* now = current + first * width;
    const uint32_t bytes = held * width;
    if (std::memcmp(in, now, bytes) == 0) return run.values;
    return uint32_t(std::mismatch(in, in + bytes, now).first - in) / width;
}

MemStatus CCollectionBase::Unpack(uint32_t source, uint32_t entry, uint32_t planes, bool write, const uint8_t* record)
{
    const bool all = entry == 0x8000;
    if (all) entry = 0;
    if (!write) return MarkRecordChanged(entry, planes);
    const RecordLayout* layout = LayoutOf(vega::GetRecordLayoutVersion(record));
    if (!layout) return kNoLayout;
    CElement* const* el = memory_->GetElements();
    const bool savedProcs = el[0]->GetProcsEnabled();
    const bool direct = memory_->IsRestoring() || (variantDesc_->flags & 0x04);
    const RunList& list = RunListOf(*layout);
    auto span = list.recallSpans.begin();
    for (uint32_t k = 0; k < list.runs.size(); ++k) {
        const Run& run = list.runs[k];
        if (!(run.itemFlags & vega::kItemRecalled)) continue;
        // A span the memory holds alike is passed over whole; otherwise its
        // runs are unpacked one by one.
        if (span != list.recallSpans.end() && span->firstRun == k) {
            const Span& alike = *span++;
            if (el[0]->IsContextAtBase() && std::memcmp(record + alike.offset, alike.memory, alike.bytes) == 0) {
                for (uint32_t j = k; j < k + alike.runCount; ++j) el[list.runs[j].element]->SetUnboundedMode(false);
                k += alike.runCount - 1;
                continue;
            }
        }
        CElement* e = el[run.element];
        uint32_t first = FirstChannel(run.itemFlags, entry, RecordTag(), run.values);
        uint32_t count = run.values;
        // For all units a split row covers every channel; the record holds one
        // unit's share, which every unit takes.
        const bool everyUnit = all && vega::ItemChannelMode(run.itemFlags) == 4 && run.values != 0;
        if (everyUnit) {
            first = 0;
            count = e->GetChannelCount();
        }
        e->SetUnboundedMode(true);
        // Most values are as recalled already: the leading ones the record
        // and the memory hold alike are passed over at once, the rest read
        // straight from the element's array, found again after anything that
        // may have written the memory.
        const uint8_t currentType = e->GetValueType(run.parameter);
        const uint8_t* current = e->RawArray(run.parameter);
        for (uint32_t i = everyUnit ? 0 : EqualPrefix(run, e, first, record); i < count; ++i) {
            const uint32_t ch = first + i;
            if (ch >= e->GetChannelCount()) continue;
            const int32_t v = vega::ReadStoredValue(record + run.offset, run.valueType, everyUnit ? i % run.values : i);
            const bool swapped = memory_->GetSwapFlag() && run.valueType == vega::kTypeS16 &&
                                 (e->GetId() == 93 || e->GetId() == 107);
            const uint32_t to = swapped ? ch ^ 1u : ch;
            if (to >= e->GetChannelCount()) continue;
            const int32_t now = current ? vega::ReadStoredValue(current, currentType, to) : 0;
            if (v == now) continue;
            const bool pass = !writeFilter_ || writeFilter_(el, e->GetId(), run.parameter, to, 0);
            if (pass && direct) {
                if (e->WriteRawValue(to, run.parameter, v, planes) == kOk) e->MarkChanged(to, run.parameter, planes);
            } else if (pass) {
                e->SetValueForced(to, run.parameter, v, planes, source);
            }
            current = e->RawArray(run.parameter);
        }
        e->SetUnboundedMode(false);
    }
    el[0]->SetProcsEnabled(savedProcs, false);
    return kOk;
}

MemStatus CCollectionBase::MarkRecordChanged(uint32_t entry, uint32_t planes)
{
    const RecordLayout* layout = CurrentLayout();
    if (planes == 0 || !layout) return kOk;
    Shapes shapes(memory_);
    CElement* const* el = memory_->GetElements();
    vega::WalkRecordLayout(*layout, shapes, GetUnitCount(), [&](const vega::LayoutRun& run) {
        if (!(run.item->flags & vega::kItemRecalled)) return true;
        const uint32_t first = FirstChannel(run.item->flags, entry, RecordTag(), run.values);
        for (uint32_t i = 0; i < run.values; ++i) el[run.item->element]->MarkChangedChecked(first + i, run.parameter, planes);
        return true;
    });
    return kOk;
}

MemStatus CCollectionBase::PackWithChecksum(uint32_t entry)
{
    if (entry >= GetUnitCount()) return kBadRange;
    const MemStatus s = Pack(entry, recordBuffer_, false);
    vega::WriteRecordChecksum(recordBuffer_, recordSize_);
    return s;
}

MemStatus CCollectionBase::RecallBuffer(uint32_t source, uint32_t entry, uint32_t planes)
{
    return Unpack(source, entry, planes, true, recordBuffer_);
}

MemStatus CCollectionBase::UnpackBuffer(uint32_t source, uint32_t entry, uint32_t planes, bool write)
{
    return Unpack(source, entry, planes, write, recordBuffer_);
}

MemStatus CCollectionBase::CopyIntoCurrent(uint32_t elementId, uint32_t prm, uint32_t n, uint32_t planes,
                                           const uint8_t* image)
{
    CElement* e = memory_->GetElement(elementId);
    if (!e || prm >= e->GetParamCount() || e->GetKind() != kArea0) return kBadRange;
    uint32_t offset = 0, size = 0, bit = 0;
    if (e->GetValueLocation(0, prm, &offset, &size, &bit) != kOk) return kBadRange;
    CElement* const* el = memory_->GetElements();
    const uint8_t type = e->GetValueType(prm);
    for (uint32_t c = 0; c < n && c < e->GetChannelCount(); ++c) {
        const int32_t v = vega::ReadStoredValue(image + offset, type, c);
        if (v == e->GetRawValue(c, prm)) continue;
        if (writeFilter_ && !writeFilter_(el, elementId, prm, c, 0)) continue;
        if (e->WriteRawValue(c, prm, v, planes) == kOk) e->MarkChanged(c, prm, planes);
    }
    return kOk;
}

void CCollectionBase::ExcludeRecallPlanes(uint32_t planes) { memory_->RecallPlanes() = ~planes; }

const vega::LayoutRunIndex& CCollectionBase::RunsOf(const RecordLayout& layout) const
{
    for (const auto& known : layoutRuns_)
        if (known->Indexes(layout, 1))
            return *known;
    layoutRuns_.push_back(std::make_unique<vega::LayoutRunIndex>(vega::IndexLayoutRuns(layout, Shapes(memory_), 1)));
    return *layoutRuns_.back();
}

const CCollectionBase::RunList& CCollectionBase::RunListOf(const RecordLayout& layout) const
{
    const uint32_t divisor = GetUnitCount();
    const std::lock_guard<std::mutex> guard(runsLock_);
    for (const auto& known : runLists_)
        if (known->layout == &layout && known->items == layout.items && known->itemCount == layout.itemCount &&
            known->channelDivisor == divisor)
            return *known;
    auto list = std::make_unique<RunList>(RunList{&layout, layout.items, layout.itemCount, divisor, {}, {}, {}});
    vega::WalkRecordLayout(layout, Shapes(memory_), divisor, [&](const vega::LayoutRun& run) {
        list->runs.push_back({run.item->element, run.parameter, run.offset, run.values, run.item->flags, run.valueType});
        return true;
    });
    AddSpans(*list);
    runLists_.push_back(std::move(list));
    return *runLists_.back();
}

void CCollectionBase::AddSpans(RunList& list) const
{
    CElement* const* el = memory_->GetElements();
    // The bytes of a run of channels 0.. that the element has whole, and
    // where they lie in memory; false where the run does not qualify.
    auto whole = [&](const Run& run, uint32_t* bytes, const uint8_t** at) {
        const uint32_t mode = vega::ItemChannelMode(run.itemFlags);
        const CElement* e = el[run.element];
        const uint32_t width = vega::TypeWidth(run.valueType);
        if (mode == 2 || mode == 3 || mode == 4 || run.values == 0 || run.values > e->GetChannelCount() ||
            e->GetValueType(run.parameter) != run.valueType || (width == 0 && run.values % 8 != 0))
            return false;
        *at = e->BaseArray(run.parameter);
        *bytes = width == 0 ? run.values / 8 : run.values * width;
        return *at != nullptr;
    };
    auto add = [&](std::vector<Span>& spans, auto&& qualifies) {
        for (uint32_t k = 0; k < list.runs.size(); ++k) {
            const Run& run = list.runs[k];
            uint32_t bytes = 0;
            const uint8_t* at = nullptr;
            if (!qualifies(run) || !whole(run, &bytes, &at)) continue;
            Span* last = spans.empty() ? nullptr : &spans.back();
            if (last && last->firstRun + last->runCount == k && last->offset + last->bytes == run.offset &&
                last->memory + last->bytes == at) {
                ++last->runCount;
                last->bytes += bytes;
            } else {
                spans.push_back({k, 1, run.offset, bytes, at});
            }
        }
    };
    add(list.packSpans, [](const Run&) { return true; });
    add(list.recallSpans, [](const Run& run) {
        return (run.itemFlags & vega::kItemRecalled) &&
               !(run.valueType == vega::kTypeS16 && (run.element == 93 || run.element == 107));
    });
}

MemStatus CCollectionBase::LocateValue(const RecordLayout* layout, uint32_t elementId, uint32_t prm, uint32_t ch,
                                       uint32_t* offset, uint32_t* bit, uint32_t* rowChannels) const
{
    if (!layout) return kNoLayout;
    // The first run of (element, prm) that holds channel ch, as a walk of the
    // layout meets it.
    const std::lock_guard<std::mutex> guard(runsLock_);
    const auto* runs = RunsOf(*layout).Find(elementId, prm);
    if (!runs) return kBadRange;
    for (const vega::LayoutRunIndex::Run& run : *runs) {
        const uint32_t mode = vega::ItemChannelMode(run.itemFlags);
        const uint32_t first = mode == 3 ? RecordTag() : 0;
        if (mode == 3 ? ch != first : ch >= run.values) continue;
        const uint32_t i = ch - first;
        const uint32_t w = vega::TypeWidth(run.valueType);
        *offset = run.offset + (w == 0 ? i / 8 : i * w);
        *bit = w == 0 ? i % 8 : 0;
        if (rowChannels) *rowChannels = run.values;
        return kOk;
    }
    return kBadRange;
}

MemStatus CCollectionBase::GetValueInRecord(uint32_t elementId, uint32_t prm, uint32_t ch, int32_t* value,
                                            const uint8_t* record)
{
    *value = 0;
    if (!record) return kNotPossible;
    const RecordLayout* layout = LayoutOf(vega::GetRecordLayoutVersion(record));
    if (!layout) return kNoLayout;
    uint32_t offset = 0, bit = 0;
    const MemStatus s = LocateValue(layout, elementId, prm, ch, &offset, &bit, nullptr);
    if (s != kOk) return s;
    const uint8_t type = memory_->GetElement(elementId)->GetValueType(prm);
    *value = type == vega::kTypeBit ? (record[offset] >> bit) & 1 : vega::ReadStoredValue(record + offset, type, 0);
    return kOk;
}

MemStatus CCollectionBase::SetValueInRecord(uint32_t elementId, uint32_t prm, uint32_t ch, int32_t value,
                                            uint8_t* record)
{
    int32_t old = 0;
    const MemStatus s = GetValueInRecord(elementId, prm, ch, &old, record);
    if (s != kOk) return s;
    const uint8_t type = memory_->GetElement(elementId)->GetValueType(prm);
    if (NormalizeToType(type, value) == old) return kUnchanged;
    uint32_t offset = 0, bit = 0;
    LocateValue(LayoutOf(vega::GetRecordLayoutVersion(record)), elementId, prm, ch, &offset, &bit, nullptr);
    if (type == vega::kTypeBit) {
        record[offset] = uint8_t((record[offset] & ~(1u << bit)) | ((value & 1u) << bit));
    } else {
        vega::WriteStoredValue(record + offset, type, 0, value);
    }
    return kOk;
}

MemStatus CCollectionBase::ImportStoredRecord(const uint8_t* record, uint32_t length, uint8_t* dest,
                                              uint32_t destLength)
{
    if (length < kRecordHeaderBytes + 4) return kBadLength;
    const uint32_t version = vega::GetRecordLayoutVersion(record);
    const RecordLayout* layout = LayoutOf(version);
    if (!layout) return kNoLayout;
    upgraded_ = 0;
    const bool current = version == variantDesc_->currentVersion;
    // The length is checked before the checksum: a record cut short is
    // refused as such, whatever its last word holds.
    if (current && length != recordSize_) return kBadLength;
    if (!current && length != CalcLayoutSize(layout)) return kBadLength;
    if (!vega::IsRecordChecksumValid(record, length)) return kNoData;
    if (current) {
        if (destLength < length) return kTooSmall;
        std::memmove(dest, record, length);
        return kOk;
    }
    const vega::RecordVersion* versions = memory_->Model().recordVersions[variantDesc_->recordType];
    if (!versions[version].upgrade) return kNoLayout;
    if (destLength < recordSize_) return kTooSmall;
    std::memset(dest, 0, destLength);
    const MemStatus s = versions[version].upgrade(record, length, dest, destLength) & 0xFFFF;
    if (s == kOk) upgraded_ = 1;
    return s;
}

MemStatus CCollectionBase::ValidateRecord(uint8_t* record, uint32_t length)
{
    if (!initialised_) return kNotPossible;
    if (length < kRecordHeaderBytes + 4) return kBadLength;
    if (length > largestSize_ || record[19] >= GetVariantCount()) return kBadRange;
    const MemStatus s = ImportStoredRecord(record, length, recordBuffer_, largestSize_);
    if (s != kOk) return s;
    const RecordLayout* layout = CurrentLayout();
    Shapes shapes(memory_);
    CElement* const* el = memory_->GetElements();
    MemStatus result = kOk;
    vega::WalkRecordLayout(*layout, shapes, GetUnitCount(), [&](const vega::LayoutRun& run) {
        CElement* e = el[run.item->element];
        if (e->GetId() == 181 || run.valueType == vega::kTypeBit || run.valueType == vega::kTypeS32) return true;
        for (uint32_t i = 0; i < run.values; ++i) {
            const int32_t v = vega::ReadStoredValue(recordBuffer_ + run.offset, run.valueType, i);
            bool above = false;
            if (vega::StoredValueInRange(run.valueType, v, e->GetStaticMin(run.parameter),
                                         e->GetStaticMax(run.parameter), &above))
                continue;
            if (e->GetId() == 0 && run.parameter == 0 && run.valueType == vega::kTypeU16) {
                // Callers rely on this repair of the caller's record.
                const int32_t max = e->GetStaticMax(0);
                vega::WriteStoredValue(recordBuffer_ + run.offset, run.valueType, i, max);
                vega::WriteStoredValue(record + run.offset, run.valueType, i, max);
                vega::WriteRecordChecksum(record, length);
                continue;
            }
            result = kBadRange;
            return false;
        }
        return true;
    });
    return result;
}

MemStatus CCollectionBase::ReadRecord(uint32_t source, uint32_t entry, uint8_t* buffer, bool raw, bool pack)
{
    if (!initialised_) return kNotPossible;
    SelectVariant(source & 0xFFFF);
    CElement* const* el = memory_->GetElements();
    ProcRecord pr{uint16_t(source), uint16_t(entry), 0xFFFF, 0, buffer};
    if (StoreProc pre = memory_->Model().preStoreProcs.At(variantDesc_->preStore)) pre(el, pr, kAllPlanes);
    StoreProc post = memory_->Model().postStoreProcs.At(variantDesc_->postStore);
    // The post-store procedure reads the packed record.
    if (!pack && !post) return kOk;
    const MemStatus s = Pack(entry, buffer, raw);
    if (post) post(el, pr, kAllPlanes);
    vega::WriteRecordChecksum(buffer, recordSize_);
    return s;
}

uint8_t* CCollectionBase::ReadCurrent(uint32_t entry)
{
    ReadRecord(0, entry, recordBuffer_, true);
    return recordBuffer_;
}

MemStatus CCollectionBase::GetData(uint32_t source, uint32_t entry, uint8_t* buffer, uint32_t length)
{
    if (!initialised_) return kNotPossible;
    if (length < recordSize_) return kBadRange;
    return ReadRecord(source, entry, buffer, true);
}

uint32_t CCollectionBase::RecallPlaneWord() const { return memory_->RecallPlanes(); }

MemStatus CCollectionBase::SetData(uint32_t source, uint32_t entry, uint32_t planes, const uint8_t* record,
                                   uint32_t length, uint32_t procArgument, uint32_t unpackSource)
{
    (void)source;
    if (!initialised_) return kNotPossible;
    if (length > largestSize_) return kBadRange;
    MemStatus s = ImportStoredRecord(record, length, recordBuffer_, largestSize_);
    if (s != kOk) return s;
    busy_ = 1;
    ProcRecord pr{0, uint16_t(entry), 0xFFFF, 0, recordBuffer_};
    s = RunRecall(pr, planes, procArgument, unpackSource, entry, recordBuffer_);
    NotifyRecalled(source, entry, planes);
    busy_ = 0;
    return s;
}

MemStatus CCollectionBase::RunRecall(ProcRecord& pr, uint32_t planes, uint32_t procArgument, uint32_t source,
                                     uint32_t entry, const uint8_t* record)
{
    CElement* e0 = memory_->GetElement(0);
    const bool bulk = e0->GetBulkWriteFlag();
    const bool guard = e0->GetGuardInBulkFlag();
    e0->SetBulkWriteFlag(true);
    e0->SetGuardInBulkFlag(true);
    CElement* const* el = memory_->GetElements();
    if (RecallProc pre = memory_->Model().preRecallProcs.At(variantDesc_->preRecall))
        pre(el, pr, planes, 0, procArgument);
    const MemStatus s = Unpack(source, entry, planes & RecallPlaneWord(), true, record);
    if (RecallProc post = memory_->Model().postRecallProcs.At(variantDesc_->postRecall))
        post(el, pr, planes, 0, procArgument);
    e0->SetBulkWriteFlag(bulk);
    e0->SetGuardInBulkFlag(guard);
    return s;
}

void CCollectionBase::NotifyRecalled(uint32_t, uint32_t entry, uint32_t planes)
{
    memory_->GetElement(0)->Post(37, planes ? planes : kAllPlanes, number_, 0, 0xFFFF, entry);
}

MemStatus CCollectionBase::WriteRecord(uint32_t source, uint32_t, uint32_t entry, uint32_t planes,
                                       const uint8_t* record)
{
    CElement* e0 = memory_->GetElement(0);
    const bool bulk = e0->GetBulkWriteFlag();
    e0->SetBulkWriteFlag(true);
    const MemStatus s = Unpack(source, entry, planes, true, record);
    e0->SetBulkWriteFlag(bulk);
    return s;
}

MemStatus CCollectionBase::LoadInitialImage(uint32_t entry, uint32_t planes)
{
    const MemModelTable& m = memory_->Model();
    const uint32_t image = variantDesc_->initialData;
    if (image == 0 || !m.initialImages || image >= m.initialImageCount || !m.initialImages[image]) return kNotPossible;
    loadingImage_ = 1;
    const MemStatus s = Unpack(1, entry, planes, true, m.initialImages[image]);
    loadingImage_ = 0;
    return s;
}

bool CCollectionBase::IsGuardRefusing(uint32_t kind) const
{
    IEditGuard* guard = memory_->GetEditGuard();
    if (kind == 0 || !guard) return false;
    const int32_t mode = memory_->GetElement(362)->GetRawValue(0, 0);
    if (mode < 1 || mode > 3) return false;
    return !guard->Allow(uint32_t(mode), kind, 0, 0, 0);
}

bool CCollectionBase::CheckGuard(uint32_t kind, uint32_t forCollection0, uint32_t otherwise) const
{
    if (kind == 1) kind = number_ == 0 ? forCollection0 : otherwise;
    if (kind != 0 && kind != forCollection0 && kind != otherwise) kind = 9;
    if (!IsGuardRefusing(kind)) return false;
    memory_->GetElement(0)->Post(55, kAllPlanes, kind);
    return true;
}

bool CCollectionBase::AddCallback(uint32_t event, uint32_t planes, Callback callback)
{
    vega::CStackedCallback* s = memory_->GetCallbackStack(event);
    return s && s->Add(planes, callback);
}

bool CCollectionBase::RemoveCallback(uint32_t event, Callback callback)
{
    vega::CStackedCallback* s = memory_->GetCallbackStack(event);
    return s && s->Remove(callback);
}

}  // namespace jn8s
