#include "CollectionBase.h"

#include <algorithm>
#include <cstring>

#include "Element.h"
#include "MixerMemory.h"
#include "RecordChecksum.h"

namespace kx3b {

namespace {

constexpr uint32_t kEveryChannel = 0x8000;
constexpr uint32_t kEventCollectionRecalled = 37;
constexpr uint16_t kRowReadCurrent = 0x8000;
constexpr uint16_t kRowRestore = 0x4000;

uint32_t RowMode(const vega::RecordLayoutItem& row) { return (row.flags >> 11) & 7u; }

// Bytes from the first that are alike in a and b, at most n.
uint32_t SameBytes(const uint8_t* a, const uint8_t* b, uint32_t n)
{
    uint32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y)
            break;
    }
    while (k < n && a[k] == b[k])
        ++k;
    return k;
}

// Whether each value of the type is stored in whole bytes of its own (a
// signed or unsigned integer of 8, 16 or 32 bits).
bool WholeBytesEach(uint8_t type)
{
    switch (type) {
    case vega::kTypeU8:
    case vega::kTypeS8:
    case vega::kTypeU16:
    case vega::kTypeS16:
    case vega::kTypeU32:
    case vega::kTypeS32:
        return true;
    default:
        return false;
    }
}

// Where a recall's compare goes on: the first index from i on (below end)
// whose value in the record run differs from the current value of channel
// start + index, or end. Values stored alike in bytes read alike, so runs of
// them are compared as bytes; a bit run only from a byte both sides start
// on. Answers i when the values cannot be compared so.
uint32_t NextDifference(const uint8_t* run, uint8_t runType, const uint8_t* current, uint8_t currentType,
                        uint32_t start, uint32_t i, uint32_t end)
{
    if (current == nullptr || runType != currentType || i >= end)
        return i;
    if (runType == vega::kTypeBit) {
        if (i % 8 != 0 || (start + i) % 8 != 0)
            return i;
        return i + 8 * SameBytes(run + i / 8, current + (start + i) / 8, (end - i) / 8);
    }
    if (!WholeBytesEach(runType))
        return i;
    const uint32_t width = vega::TypeWidth(runType);
    return i + SameBytes(run + i * width, current + (start + i) * width, (end - i) * width) / width;
}

// Packs the values of channels start .. start + end - 1 that are stored in
// the record's own form by copying their bytes (bits: whole bytes from a
// byte both sides start on); answers how many values from the first on it
// packed, the rest being left to the caller.
uint32_t CopySameValues(uint8_t* run, uint8_t runType, const uint8_t* values, uint8_t valuesType, uint32_t start,
                        uint32_t end)
{
    if (runType != valuesType)
        return 0;
    if (runType == vega::kTypeBit) {
        if (start % 8 != 0)
            return 0;
        std::memcpy(run, values + start / 8, end / 8);
        return end / 8 * 8;
    }
    if (!WholeBytesEach(runType))
        return 0;
    const uint32_t width = vega::TypeWidth(runType);
    std::memcpy(run, values + start * width, end * width);
    return end;
}

} // namespace

RecordShapes::RecordShapes(const CMixerMemory& memory, uint32_t recordType, uint32_t version)
    : m_memory(memory), m_type(recordType), m_version(version)
{
}

bool RecordShapes::GetShape(uint32_t elementId, uint32_t* channelCount, uint32_t* paramCount) const
{
    const CElement* e = m_memory.Element(elementId);
    if (e == nullptr)
        return false;
    *channelCount = e->ChannelCount();
    *paramCount = e->ParamCount();
    return true;
}

uint8_t RecordShapes::GetValueType(uint32_t elementId, uint32_t parameter) const
{
    for (uint32_t i = 0; i < data::kWidthOverrideCount; ++i) {
        const data::WidthOverride& o = data::kWidthOverrides[i];
        if (o.recordType == m_type && o.version == m_version && o.element == elementId && o.word == parameter)
            return o.valueType;
    }
    return m_memory.Element(elementId)->GetValueType(parameter);
}

const vega::RecordLayout* CCollectionBase::Layout(uint32_t recordType, uint32_t version) const
{
    const data::LayoutVersions* table = m_memory->Table().layouts;
    if (table == nullptr || recordType >= data::kRecordTypeCount || version >= table[recordType].versionCount ||
        version >= 3)
        return nullptr;
    return table[recordType].layouts[version];
}

uint32_t CCollectionBase::CalcLayoutSize(uint32_t recordType, uint32_t version) const
{
    // As vega::CalcLayoutSize answers, from the layout's walk plan.
    const vega::RecordLayout* layout = Layout(recordType, version);
    if (layout == nullptr || (layout->itemCount != 0 && layout->items == nullptr))
        return 0;
    const uint32_t length = Plan(*layout, recordType, version).length;
    return length == vega::kLayoutInvalid ? 0 : (length + 1) & ~1u;
}

uint32_t CCollectionBase::CalcMaxRecordSize() const
{
    uint32_t size = GetEntrySize();
    for (uint32_t v = 0; v <= m_desc->highestVersion; ++v)
        size = std::max(size, CalcLayoutSize(m_desc->recordType, v));
    return size;
}

void CCollectionBase::Init(CMixerMemory* memory, const data::RecordDescriptor* descriptor, uint32_t index)
{
    m_memory = memory;
    std::memcpy(&m_descCopy, descriptor, sizeof m_descCopy);
    m_desc = &m_descCopy;
    m_index = index;
    m_block = 0;
    m_runIndexes.clear();
    m_walkPlans.clear();
    m_filter = m_desc->recallFilter >= 1 && m_desc->recallFilter <= 6 ? memory->Table().filters.At(m_desc->recallFilter)
                                                                       : nullptr;
    m_recordSizes.assign(1, CalcLayoutSize(m_desc->recordType, m_desc->currentVersion));
    const uint32_t scratch = CalcMaxRecordSize();
    // Storage is counted in the areas as the console takes it; the buffers
    // are kept here.
    m_memory->AllocateInArea((scratch + 3) / 4, 4, AreaCode(10));
    m_scratch.assign((scratch + 3) & ~3u, 0);
    if (m_desc->sideBufferBytes != 0)
        m_sideBuffer = m_memory->AllocateInArea((m_desc->sideBufferBytes + 3) / 4, 4, AreaCode(16));
    WriteHeaderValues();
    m_initialised = true;
}

// The version and block-index header elements of this record's fixed
// channel say what the packer writes into bytes 16-17 and 19.
void CCollectionBase::WriteHeaderValues()
{
    if (CElement* version = m_memory->Element(292); version && m_desc->fixedChannel < version->ChannelCount())
        version->WriteRawValue(m_desc->fixedChannel, 0, int32_t(m_desc->currentVersion), CElement::kPrimary);
    if (CElement* block = m_memory->Element(294); block && m_desc->fixedChannel < block->ChannelCount())
        block->WriteRawValue(m_desc->fixedChannel, 0, int32_t(m_block), CElement::kPrimary);
}

Status CCollectionBase::SelectBlock(uint32_t)
{
    return kOk;
}

uint32_t CCollectionBase::RowStart(const vega::RecordLayoutItem& row, uint32_t entry, uint32_t elementChannels) const
{
    switch (RowMode(row)) {
    case 2:
        return entry;
    case 3:
        return m_desc->fixedChannel;
    case 4: {
        const uint32_t entries = m_desc->entryCount == 0 ? 1 : m_desc->entryCount;
        return entry == kEveryChannel ? 0 : entry * (elementChannels / entries);
    }
    default:
        return 0;
    }
}

EntryFrame CCollectionBase::Frame(uint32_t block, uint32_t entry, const uint8_t* record) const
{
    return EntryFrame{uint16_t(block), uint16_t(entry), 0xFFFF, 0, record};
}

Status CCollectionBase::PackRecord(uint32_t entry, uint8_t* buffer, bool readCurrent)
{
    const uint32_t type = m_desc->recordType;
    const uint32_t version = m_desc->currentVersion;
    const vega::RecordLayout* layout = Layout(type, version);
    if (layout == nullptr)
        return kOutOfRange;
    const uint32_t size = CalcLayoutSize(type, version);
    std::memset(buffer, 0, size);
    const uint32_t mode = m_memory->RawMode() ? CElement::kPrimary : CElement::kAutomatic;
    const auto pack = [&](const vega::LayoutRun& run) {
        CElement* e = m_memory->Element(run.item->element);
        const bool current = readCurrent || (run.item->flags & kRowReadCurrent);
        const uint32_t start = RowStart(*run.item, entry, e->ChannelCount());
        // Packing writes nothing, so the value set the switch selects holds
        // for the whole run: it is resolved once, not for every value.
        const uint32_t set = current && mode == CElement::kAutomatic && e->IsAlternateActive() ? CElement::kAlternate
                                                                                                : CElement::kPrimary;
        e->SetUnchecked(true);
        uint32_t i = 0;
        // Values the element keeps in the record's own stored form are
        // copied as they lie; the rest are read one by one.
        const uint8_t* values = current ? e->ValuesReadBy(run.parameter, set) : nullptr;
        if (values != nullptr && start < e->ChannelCount())
            i = CopySameValues(buffer + run.offset, run.valueType, values, e->GetValueType(run.parameter), start,
                               std::min(run.values, e->ChannelCount() - start));
        for (; i < run.values; ++i) {
            const uint32_t c = start + i;
            int32_t v = 0;
            if (c < e->ChannelCount()) {
                if (values != nullptr)
                    v = vega::ReadStoredValue(values, e->GetValueType(run.parameter), c);
                else
                    v = current ? e->GetValue(c, run.parameter, set) : e->GetDefaultValue(c, run.parameter);
            }
            vega::WriteStoredValue(buffer + run.offset, run.valueType, i, v);
        }
        e->SetUnchecked(false);
        return true;
    };
    for (const vega::LayoutRun& run : Plan(*layout, type, version).runs)
        if (!pack(run))
            break;
    return kOk;
}

Status CCollectionBase::ReadRecord(uint32_t block, uint32_t entry, uint8_t* buffer, bool readCurrent, bool pack)
{
    if (!m_initialised)
        return kNotAvailable;
    SelectBlock(block);
    const EntryFrame frame = Frame(block, entry, buffer);
    if (StoreProc pre = m_memory->Table().preStore.At(m_desc->preStore))
        pre(m_memory->Elements(), &frame, kAllPlanes);
    StoreProc post = nullptr;
    if (m_index == 1 || m_index == 2)
        post = m_memory->Table().postStore.At(m_desc->postStore);
    // The post-store procedure reads the packed record.
    if (!pack && !post)
        return kOk;
    const Status s = PackRecord(entry, buffer, readCurrent);
    if (post)
        post(m_memory->Elements(), &frame, kAllPlanes);
    const uint32_t recordBlock = buffer[19] < m_recordSizes.size() ? buffer[19] : 0;
    vega::WriteRecordChecksum(buffer, m_recordSizes[recordBlock]);
    return s;
}

const uint8_t* CCollectionBase::GetCurrentAsRecord(uint32_t entry)
{
    ReadRecord(0, entry, m_scratch.data(), true);
    return m_scratch.data();
}

Status CCollectionBase::GetCurrentImage(uint32_t block, uint32_t entry, uint8_t* buffer, uint32_t length)
{
    if (!m_initialised)
        return kNotAvailable;
    if (length < GetEntrySize())
        return kOutOfRange;
    return ReadRecord(block, entry, buffer, true);
}

Status CCollectionBase::PackToEntry(uint32_t entry)
{
    if (entry >= m_desc->entryCount)
        return kOutOfRange;
    const Status s = PackRecord(entry, m_scratch.data(), false);
    vega::WriteRecordChecksum(m_scratch.data(), GetEntrySize());
    return s;
}

Status CCollectionBase::ImportStoredRecord(const uint8_t* record, uint32_t length, uint8_t* destination,
                                           uint32_t destinationLength)
{
    if (record == nullptr || length < 24)
        return m_memory->CountRefused(kSizeMismatch);
    const uint32_t version = vega::GetRecordLayoutVersion(record);
    const uint32_t type = m_desc->recordType;
    if (Layout(type, version) == nullptr)
        return kNoLayout;
    if (!vega::IsRecordChecksumValid(record, length))
        return kNoData;
    m_upgraded = false;
    // A record must have exactly the size its version's layout gives: one
    // that differs was laid out otherwise and its values cannot be placed.
    if (length != CalcLayoutSize(type, version))
        return m_memory->CountRefused(kSizeMismatch);
    if (version == m_desc->currentVersion) {
        if (destinationLength < length)
            return kBufferTooSmall;
        std::memcpy(destination, record, length);
        return kOk;
    }
    Upgrader upgrade = FindUpgrader(type, version);
    if (upgrade == nullptr)
        return kNoLayout;
    const uint32_t size = GetEntrySize();
    if (destinationLength < size)
        return kBufferTooSmall;
    std::memset(destination, 0, destinationLength);
    const Status s = upgrade(*this, record, length, destination, size);
    if (s == kOk)
        m_upgraded = true;
    return s;
}

Status CCollectionBase::SetCurrentImage(uint32_t entry, uint32_t planes, const uint8_t* record, uint32_t length,
                                        uint32_t procArgument)
{
    if (!m_initialised)
        return kNotAvailable;
    if (length > m_scratch.size())
        return kOutOfRange;
    if (const Status s = ImportStoredRecord(record, length, m_scratch.data(), uint32_t(m_scratch.size())))
        return s;
    m_recalling = true;
    const bool quiet = m_memory->IsQuiet();
    m_memory->SetQuiet(true);
    const EntryFrame frame = Frame(0, entry, record);
    if (RecallProc pre = m_memory->Table().preRecall.At(m_desc->preRecall))
        pre(m_memory->Elements(), &frame, planes, 0, procArgument);
    const Status s = UnpackEntry(entry, planes & m_memory->StorePlaneMask());
    if (RecallProc post = m_memory->Table().postRecall.At(m_desc->postRecall))
        post(m_memory->Elements(), &frame, planes, 0, procArgument);
    m_memory->SetQuiet(quiet);
    if (m_memory->RecallEvent())
        m_memory->Post(planes, kEventCollectionRecalled, {m_index, 0, 0xFFFF, entry});
    m_recalling = false;
    return s;
}

Status CCollectionBase::WriteRecord(uint32_t block, uint32_t entry, uint32_t planes, const uint8_t* record)
{
    if (!m_initialised)
        return kNotAvailable;
    SelectBlock(block);
    const bool quiet = m_memory->IsQuiet();
    m_memory->SetQuiet(true);
    const Status s = UnpackRecord(entry, planes, true, record);
    m_memory->SetQuiet(quiet);
    return s;
}

Status CCollectionBase::UnpackRecord(uint32_t entry, uint32_t planes, bool compare, const uint8_t* record)
{
    const bool every = entry == kEveryChannel;
    if (every)
        entry = 0;
    if (!compare)
        return MarkRowsChanged(entry, planes);
    const uint32_t type = m_desc->recordType;
    const uint32_t version = vega::GetRecordLayoutVersion(record);
    const vega::RecordLayout* layout = Layout(type, version);
    if (layout == nullptr)
        return kNoLayout;
    ContextRecord& ctx = m_memory->Context();
    const uint32_t relatedSaved = ctx.flags & kCtxRelatedOn;
    const bool scene = m_desc->flags & 0x04;
    const auto unpack = [&](const vega::LayoutRun& run) {
        if (!(run.item->flags & kRowRestore))
            return true;
        CElement* e = m_memory->Element(run.item->element);
        const uint32_t mode4 = RowMode(*run.item) == 4;
        const uint32_t start = RowStart(*run.item, every ? kEveryChannel : entry, e->ChannelCount());
        const uint32_t count = every && mode4 ? e->ChannelCount() : run.values;
        if (scene && e->GetAreaCode() == 0)
            ctx.flags &= ~kCtxRelatedOn;
        e->SetUnchecked(true);
        // Most values are as recalled already: they are read straight from
        // where the element keeps them, found again after anything that may
        // have written the memory.
        const uint8_t currentType = e->GetValueType(run.parameter);
        const uint8_t* current = e->ValuesReadBy(run.parameter, CElement::kAutomatic);
        const bool swap = m_memory->SwapPairs() && run.valueType == 0x82 && (e->Id() == 80 || e->Id() == 94);
        // Values below `alike` are read from the record without wrapping
        // and land on their own channel of the element.
        const uint32_t channels = e->ChannelCount();
        const uint32_t alike = swap || start >= channels ? 0 : std::min({count, run.values, channels - start});
        for (uint32_t i = 0; i < count; ++i) {
            i = NextDifference(record + run.offset, run.valueType, current, currentType, start, i, alike);
            if (i >= count)
                break;
            uint32_t c = start + i;
            const uint32_t at = i < run.values ? i : i % run.values;
            const int32_t v = vega::ReadStoredValue(record + run.offset, run.valueType, at);
            if (swap)
                c ^= 1u;
            if (c >= e->ChannelCount())
                continue;
            const int32_t now = current ? vega::ReadStoredValue(current, currentType, c)
                                        : e->GetValue(c, run.parameter, CElement::kAutomatic);
            if (v == now)
                continue;
            const bool pass = !m_filter || m_filter(m_memory->Elements(), e->Id(), run.parameter, c, 0);
            if (pass)
                e->SetValueAndMark(c, run.parameter, v, planes, CElement::kAutomatic);
            current = e->ValuesReadBy(run.parameter, CElement::kAutomatic);
        }
        e->SetUnchecked(false);
        ctx.flags = (ctx.flags & ~kCtxRelatedOn) | relatedSaved;
        return true;
    };
    for (const vega::LayoutRun& run : Plan(*layout, type, version).runs)
        if (!unpack(run))
            break;
    return kOk;
}

Status CCollectionBase::MarkRowsChanged(uint32_t entry, uint32_t planes)
{
    if (planes == 0)
        return kOk;
    const vega::RecordLayout* layout = Layout(m_desc->recordType, m_desc->currentVersion);
    if (layout == nullptr)
        return kNoLayout;
    for (uint32_t r = 0; r < layout->itemCount; ++r) {
        const vega::RecordLayoutItem& row = layout->items[r];
        if (!(row.flags & kRowRestore))
            continue;
        CElement* e = m_memory->Element(row.element);
        const uint32_t mode = RowMode(row);
        const uint32_t start = mode == 2 ? entry : mode == 3 ? m_desc->fixedChannel : 0;
        for (uint32_t w = row.first; w <= row.last; ++w)
            for (uint32_t c = start; c < start + row.count && c < e->ChannelCount(); ++c)
                e->MarkPlanes(c, w, planes, CElement::kAutomatic);
    }
    return kOk;
}

Status CCollectionBase::LocateValue(const vega::RecordLayout* layout, uint32_t recordType, uint32_t version,
                                    uint32_t element, uint32_t word, uint32_t channel, uint32_t* offset,
                                    uint32_t* bit, uint32_t* count, uint8_t* valueType) const
{
    *offset = *bit = *count = 0;
    if (layout == nullptr)
        return kOutOfRange;
    const RunIndex& index = RunsOf(layout, recordType, version);
    const auto runs = index.runs.find((uint64_t(element) << 32) | word);
    if (runs == index.runs.end())
        return kOutOfRange;
    for (const ValueRun& run : runs->second) {
        if (channel >= run.values)
            continue;
        const uint32_t width = run.valueType & 0x7F;
        *offset = run.offset + (width == 0 ? channel / 8 : channel * width);
        *bit = width == 0 ? channel % 8 : 0;
        *count = run.values;
        if (valueType != nullptr)
            *valueType = run.valueType;
        return kOk;
    }
    return kOutOfRange;
}

const CCollectionBase::RunIndex& CCollectionBase::RunsOf(const vega::RecordLayout* layout, uint32_t recordType,
                                                         uint32_t version) const
{
    for (const RunIndex& index : m_runIndexes)
        if (index.layout == layout && index.recordType == recordType && index.version == version)
            return index;
    RunIndex index{layout, recordType, version, {}};
    vega::WalkRecordLayout(*layout, RecordShapes(*m_memory, recordType, version), m_desc->entryCount,
                           [&](const vega::LayoutRun& run) {
                               index.runs[(uint64_t(run.item->element) << 32) | run.parameter].push_back(
                                   ValueRun{run.offset, run.values, run.valueType});
                               return true;
                           });
    m_runIndexes.push_back(std::move(index));
    return m_runIndexes.back();
}

const CCollectionBase::WalkPlan& CCollectionBase::Plan(const vega::RecordLayout& layout, uint32_t recordType,
                                                        uint32_t version) const
{
    const uint32_t divisor = m_desc->entryCount;
    for (const WalkPlan& plan : m_walkPlans)
        if (plan.layout == &layout && plan.items == layout.items && plan.itemCount == layout.itemCount &&
            plan.recordType == recordType && plan.version == version && plan.divisor == divisor)
            return plan;
    WalkPlan& plan = m_walkPlans.emplace_back(
        WalkPlan{&layout, layout.items, layout.itemCount, recordType, version, divisor, {}, 0});
    plan.length = vega::WalkRecordLayout(layout, RecordShapes(*m_memory, recordType, version), divisor,
                                         [&](const vega::LayoutRun& run) {
                                             plan.runs.push_back(run);
                                             return true;
                                         });
    return plan;
}

Status CCollectionBase::GetValueInRecord(uint32_t element, uint32_t word, uint32_t channel, int32_t* value,
                                         const uint8_t* record) const
{
    const uint32_t type = m_desc->recordType;
    const uint32_t version = vega::GetRecordLayoutVersion(record);
    const vega::RecordLayout* layout = Layout(type, version);
    if (layout == nullptr)
        return kNoLayout;
    uint32_t offset, bit, count;
    uint8_t t = 0;  // the walk's type of the value's run: as RecordShapes answers for (element, word)
    if (const Status s = LocateValue(layout, type, version, element, word, channel, &offset, &bit, &count, &t))
        return s;
    *value = (t & 0x7F) == 0 ? (record[offset] >> bit) & 1 : vega::ReadStoredValue(record + offset, t, 0);
    return kOk;
}

Status CCollectionBase::SetValueInRecord(uint32_t element, uint32_t word, uint32_t channel, int32_t value,
                                         uint8_t* record) const
{
    int32_t old = 0;
    if (const Status s = GetValueInRecord(element, word, channel, &old, record))
        return s;
    const uint32_t type = m_desc->recordType;
    const uint32_t version = vega::GetRecordLayoutVersion(record);
    uint32_t offset, bit, count;
    LocateValue(Layout(type, version), type, version, element, word, channel, &offset, &bit, &count);
    const uint8_t t = RecordShapes(*m_memory, type, version).GetValueType(element, word);
    uint8_t before[4];
    std::memcpy(before, record + offset, std::min<uint32_t>(4, std::max<uint32_t>(1, t & 0x7F)));
    if ((t & 0x7F) == 0)
        vega::WriteStoredValue(record + offset, t, bit, value);
    else
        vega::WriteStoredValue(record + offset, t, 0, value);
    return std::memcmp(before, record + offset, std::max<uint32_t>(1, t & 0x7F)) == 0 ? kUnchanged : kOk;
}

Status CCollectionBase::ValidateRecord(uint8_t* record, uint32_t length)
{
    if (!m_initialised)
        return kNotAvailable;
    if (length > m_scratch.size() || length < 20 || record[19] >= GetBlockCount())
        return kOutOfRange;
    if (const Status s = ImportStoredRecord(record, length, m_scratch.data(), uint32_t(m_scratch.size())))
        return s;
    SelectBlock(record[19]);
    const uint32_t type = m_desc->recordType;
    const uint32_t version = m_desc->currentVersion;
    Status result = kOk;
    bool repaired = false;
    vega::WalkRecordLayout(*Layout(type, version), RecordShapes(*m_memory, type, version), m_desc->entryCount,
                           [&](const vega::LayoutRun& run) {
        const uint32_t id = run.item->element;
        if (id == 166 || run.valueType == 0 || run.valueType == 0x84)
            return true;
        if ((run.valueType & 0x7F) > 4 || (run.valueType & 0x7F) == 3) {
            result = kOutOfRange;
            return false;
        }
        const CElement* e = m_memory->Element(id);
        const int32_t lo = e->GetStaticMin(run.parameter);
        const int32_t hi = e->GetStaticMax(run.parameter);
        for (uint32_t i = 0; i < run.values; ++i) {
            const int32_t v = vega::ReadStoredValue(m_scratch.data() + run.offset, run.valueType, i);
            if (id == 291 && (run.parameter == 2 || run.parameter == 3) && uint32_t(v) < 501)
                continue;
            if (vega::StoredValueInRange(run.valueType, v, lo, hi, nullptr))
                continue;
            if (id == 0 && run.parameter == 0 && run.valueType == 2) {
                vega::WriteStoredValue(m_scratch.data() + run.offset, run.valueType, i, hi);
                vega::WriteStoredValue(record + run.offset, run.valueType, i, hi);
                repaired = true;
                continue;
            }
            result = kOutOfRange;
            return false;
        }
        return true;
    });
    if (repaired)
        vega::WriteRecordChecksum(record, length);
    return result;
}

Status CCollectionBase::RecallInitialImage(uint32_t planes)
{
    const uint8_t* image = m_memory->Image(m_desc->initialImage);
    if (m_desc->initialImage == 0 || image == nullptr)
        return kNotAvailable;
    return UnpackRecord(kEveryChannel, planes, true, image);
}

} // namespace kx3b
