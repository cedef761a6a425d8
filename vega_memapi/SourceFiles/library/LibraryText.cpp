// Titles, scene comments and time stamps: in the current memory and inside
// stored records.
#include <cstring>

#include "LibraryBase.h"
#include "RecordChecksum.h"

namespace vega {

namespace {
constexpr uint32_t kTitleOffset = 0;
constexpr uint32_t kAttributeOffset = 18;
}  // namespace

MemStatus CLibraryBase::GetCurrentTitle(char* out16)
{
    CElement* title = GetMemory()->GetElement(settings_.titleElement);
    if (!title) return kMemNotSupported;
    uint8_t buffer[kTitleBytes + 1] = {};
    const MemStatus s = title->GetChannelValues(StatusChannel(), 0, 3, buffer);
    std::memcpy(out16, buffer, kTitleBytes);
    return s;
}

MemStatus CLibraryBase::SetCurrentTitle(const char* title16, uint32_t planes, uint32_t kind)
{
    CElement* title = GetMemory()->GetElement(settings_.titleElement);
    if (!title) return kMemNotSupported;
    return title->SetChannelValues(StatusChannel(), 0, 3, reinterpret_cast<const uint8_t*>(title16), planes, kind);
}

MemStatus CLibraryBase::SetComment(uint32_t entry, const char* text, uint32_t length, uint32_t planes, uint32_t kind)
{
    if (!IsScene()) return kMemNotSupported;
    if (entry != kEntryCurrent && IsPresetNumber(entry)) return kMemReadOnly;
    if (length > kCommentBytes || (!text && length)) return kMemOutOfRange;
    uint8_t buffer[kCommentBytes] = {};
    if (length) std::memcpy(buffer, text, length);
    if (entry == kEntryCurrent) {
        CElement* comment = GetMemory()->GetElement(settings_.commentElement);
        if (!comment) return kMemNotSupported;
        return comment->SetChannelValues(0, 0, 7, buffer, planes, kind);
    }
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (!HasDataAt(entry)) return kMemNotSupported;
    return SetEntryChannelValues(entry, settings_.commentElement, 0, 0, 7, buffer, planes, false, kind);
}

MemStatus CLibraryBase::GetComment(uint32_t entry, char* out32)
{
    if (!IsScene() || !out32) return kMemNotSupported;
    uint8_t buffer[kCommentBytes + 1] = {};
    MemStatus s;
    if (entry == kEntryCurrent) {
        CElement* comment = GetMemory()->GetElement(settings_.commentElement);
        if (!comment) return kMemNotSupported;
        s = comment->GetChannelValues(0, 0, 7, buffer);
    } else {
        if (entry > GetLastEntry()) return kMemOutOfRange;
        if (!HasDataAt(entry)) return kMemNotSupported;
        s = GetEntryChannelValues(entry, settings_.commentElement, 0, 0, 7, buffer);
    }
    std::memcpy(out32, buffer, kCommentBytes);
    return s;
}

MemStatus CLibraryBase::SetCommentInRecord(uint8_t* record, const char* text, uint32_t length)
{
    if (!IsScene() || !record) return kMemNotSupported;
    if (length > kCommentBytes || (!text && length)) return kMemOutOfRange;
    uint8_t buffer[kCommentBytes] = {};
    if (length) std::memcpy(buffer, text, length);
    const MemStatus s = SetChannelValuesInRecord(record, settings_.commentElement, 0, 0, 7, buffer, 0, 0);
    UpdateChecksum(record);
    return s;
}

MemStatus CLibraryBase::GetCommentFromRecord(uint8_t* record, char* out33)
{
    if (!IsScene() || !record || !out33) return kMemNotSupported;
    uint8_t buffer[kCommentBytes + 1] = {};
    const MemStatus s = GetChannelValuesInRecord(record, settings_.commentElement, 0, 0, 7, buffer);
    std::memcpy(out33, buffer, kCommentBytes);
    out33[kCommentBytes] = 0;
    return s;
}

MemStatus CLibraryBase::SetDateTime(uint32_t entry, const uint8_t* six, uint32_t planes)
{
    if (!IsScene() || !six) return kMemNotSupported;
    if (entry == kEntryCurrent) {
        CElement* stamp = GetMemory()->GetElement(settings_.dateTimeElement);
        if (!stamp) return kMemNotSupported;
        for (uint32_t ch = 0; ch < kDateTimeBytes; ++ch)
            if (MemStatus s = stamp->SetValue(ch, 0, six[ch], planes, 0); s != kMemOk && s != kMemUnchanged) return s;
        return kMemOk;
    }
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (!HasDataAt(entry)) return kMemNotSupported;
    // The first refused value is reported, not hidden behind a success.
    for (uint32_t ch = 0; ch < kDateTimeBytes; ++ch)
        if (MemStatus s = SetEntryValue(entry, settings_.dateTimeElement, ch, 0, six[ch], planes, false, 0);
            s != kMemOk && s != kMemUnchanged)
            return s;
    return kMemOk;
}

MemStatus CLibraryBase::GetDateTime(uint32_t entry, uint8_t* six)
{
    if (!six) return kMemNotSupported;
    std::memset(six, 0, kDateTimeBytes);
    if (!IsScene()) return kMemNotSupported;
    if (entry == kEntryCurrent) {
        CElement* stamp = GetMemory()->GetElement(settings_.dateTimeElement);
        if (!stamp) return kMemNotSupported;
        for (uint32_t ch = 0; ch < kDateTimeBytes; ++ch) six[ch] = uint8_t(stamp->GetRawValue(ch, 0));
        return kMemOk;
    }
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (!HasDataAt(entry)) return kMemNotSupported;
    for (uint32_t ch = 0; ch < kDateTimeBytes; ++ch) {
        int32_t v = 0;
        if (MemStatus s = GetEntryValue(entry, settings_.dateTimeElement, ch, 0, &v); s != kMemOk) return s;
        six[ch] = uint8_t(v);
    }
    return kMemOk;
}

MemStatus CLibraryBase::SetDateTimeInRecord(uint8_t* record, const uint8_t* six)
{
    if (!IsScene() || !record || !six) return kMemNotSupported;
    for (uint32_t ch = 0; ch < kDateTimeBytes; ++ch)
        if (MemStatus s = SetValueInRecord(record, settings_.dateTimeElement, ch, 0, six[ch], 0, 0);
            s != kMemOk && s != kMemUnchanged)
            return s;
    UpdateChecksum(record);
    return kMemOk;
}

MemStatus CLibraryBase::GetDateTimeFromRecord(uint8_t* record, uint8_t* six)
{
    if (!IsScene() || !record || !six) return kMemNotSupported;
    for (uint32_t ch = 0; ch < kDateTimeBytes; ++ch) {
        int32_t v = 0;
        if (MemStatus s = GetValueInRecord(record, settings_.dateTimeElement, ch, 0, &v); s != kMemOk) return s;
        six[ch] = uint8_t(v);
    }
    return kMemOk;
}

MemStatus CLibraryBase::SetTitleInRecord(uint8_t* record, const char* title16)
{
    if (!record || !title16) return kMemNotSupported;
    if (reinterpret_cast<uintptr_t>(record) % 4 != 0) return kMemNotSupported;
    std::memcpy(record + kTitleOffset, title16, kTitleBytes);
    UpdateChecksum(record);
    return kMemOk;
}

MemStatus CLibraryBase::GetTitleFromRecord(const uint8_t* record, char* out17)
{
    if (!record || !out17) return kMemNotSupported;
    if (!VerifyChecksum(record)) return kMemNoData;
    std::memcpy(out17, record + kTitleOffset, kTitleBytes);
    out17[kTitleBytes] = 0;
    return kMemOk;
}

MemStatus CLibraryBase::SetProtectInRecord(uint8_t* record, bool on)
{
    if (!record) return kMemNotSupported;
    record[kAttributeOffset] = uint8_t((record[kAttributeOffset] & ~1u) | (on ? 1 : 0));
    UpdateChecksum(record);
    return kMemOk;
}

bool CLibraryBase::IsProtectedRecord(const uint8_t* record)
{
    return record && VerifyChecksum(record) && (record[kAttributeOffset] & 1);
}

// ---------------------------------------------------------------- record marks of entries

MemStatus CLibraryBase::CopyEntryRecord(uint32_t sourceEntry, uint32_t destinationEntry)
{
    if (sourceEntry > GetLastEntry() || destinationEntry > GetLastEntry() || IsPresetEntry(destinationEntry))
        return kMemOutOfRange;
    uint8_t *from = nullptr, *to = nullptr;
    if (MemStatus s = GetEntryPointer(sourceEntry, &from); s != kMemOk) return s;
    if (MemStatus s = GetEntryPointer(destinationEntry, &to); s != kMemOk) return s;
    std::memmove(to, from, sourceEntry <= LastPreset() ? GetDataSizeOf(0) : entrySize_);
    return kMemOk;
}

MemStatus CLibraryBase::SetTitleOfFirstUser(const char* title16, uint32_t planes)
{
    if (!entryStore_ || !title16) return kMemNotSupported;
    std::memcpy(entryStore_ + kTitleOffset, title16, kTitleBytes);
    UpdateChecksum(entryStore_);
    Post(kEventTitleSet, uint32_t(LastPreset()) + 1, 0, 0, planes);
    return kMemOk;
}

uint32_t CLibraryBase::GetEntryChecksum(uint32_t entry, uint32_t rt)
{
    uint8_t* record = nullptr;
    const uint32_t size = GetDataSizeOf(rt);
    if (GetEntryPointer(entry, &record) != kMemOk || size < 4) return 0xFFFFFFFFu;
    return LoadBE32(record + RecordChecksumOffset(size));
}

bool CLibraryBase::IsChecksumValidAt(uint32_t index, uint32_t size)
{
    uint8_t* record = nullptr;
    return size <= entrySize_ && GetRecordPointer(index, &record) == kMemOk && IsChecksumValid(record, size);
}

MemStatus CLibraryBase::SetEntryVersion(uint32_t entry, uint16_t version)
{
    uint8_t* record = nullptr;
    if (IsPresetEntry(entry)) return kMemReadOnly;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    SetRecordLayoutVersion(record, version);
    return UpdateEntryChecksum(entry);
}

MemStatus CLibraryBase::GetEntryVersion(uint32_t entry, uint16_t* out)
{
    uint8_t* record = nullptr;
    if (!out) return kMemNotSupported;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    *out = GetRecordVersion(record);
    return kMemOk;
}

MemStatus CLibraryBase::SetEntryProtectBit(uint32_t index, bool on)
{
    uint8_t* record = nullptr;
    if (index <= LastPreset()) return kMemReadOnly;
    if (MemStatus s = GetRecordPointer(index, &record); s != kMemOk) return s;
    return SetProtectInRecord(record, on);
}

MemStatus CLibraryBase::GetEntryProtectBit(uint32_t index, uint8_t* out)
{
    uint8_t* record = nullptr;
    if (!out) return kMemNotSupported;
    if (MemStatus s = GetRecordPointer(index, &record); s != kMemOk) return s;
    *out = record[kAttributeOffset] & 1;
    return kMemOk;
}

MemStatus CLibraryBase::LocateEntryValue(uint32_t entry, uint32_t elementId, uint32_t prm, uint8_t** at,
                                         uint32_t* count)
{
    if (!libraryReady_ || !at || !count) return kMemNotSupported;
    if (entry > GetLastEntry()) return kMemOutOfRange;
    if (!HasDataAt(entry)) return kMemNoData;
    uint8_t* record = nullptr;
    if (MemStatus s = GetEntryPointer(entry, &record); s != kMemOk) return s;
    uint32_t offset = 0;
    if (MemStatus s = LocateParamInRecord(record, elementId, prm, &offset, count); s != kMemOk) return s;
    *at = record + offset;
    return kMemOk;
}

MemStatus CLibraryBase::MarkRecordTypeChanged(uint32_t rt, uint32_t c, uint32_t planes)
{
    MemLockGuard lock(GetMemory()->GetLock());
    return MarkRecordItems(rt, c, planes);
}

}  // namespace vega
