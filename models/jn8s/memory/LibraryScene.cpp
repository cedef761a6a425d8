// Scene-only metadata of the scene list (channel masks, byte values, value
// pair) in the current memory, in stored scenes and in free-standing
// records, and the scene items of free-standing records.
#include <cstring>

#include "Jn8sMemory.h"
#include "Jn8sSupport.h"
#include "LibraryContexts.h"
#include "RecordChecksum.h"

namespace jn8s {

namespace {
constexpr uint32_t kLinkElement[3] = {20, 21, 22}, kLinkTarget[3] = {1, 2, 10};
}

// Checks shared by the scene item setters (write) and getters of entry n.
MemStatus CLibraryBase::SceneItemTarget(uint32_t n, bool write) const
{
    if (!IsMirror()) return kNotPossible;
    if (write && n != 0xFFFF && IsPresetStorage(n)) return kPreset;
    if (n == 0xFFFF) return kOk;
    if (n > GetLastEntry()) return kBadRange;
    return HasData(n, false) ? kOk : kNotPossible;
}

MemStatus CLibraryBase::WriteEntryStoreTitle(const uint8_t* title, uint32_t planes)
{
    (void)planes;
    if (!store_) return kNotPossible;
    std::memcpy(store_, title, 16);
    PostLib(5, 0);
    return kOk;
}

MemStatus CLibraryBase::SetSceneChannelMasks(uint32_t n, const uint16_t* values, uint32_t flag, uint32_t planes)
{
    MemStatus s = SceneItemTarget(n, true);
    if (s != kOk) return s;
    CElement* masks = memory_->GetElement(25);
    if (n == 0xFFFF) {
        for (uint32_t c = 0; c < masks->GetChannelCount(); ++c) masks->SetValueForced(c, 0, values[c], planes, 0);
        memory_->GetElement(24)->SetValueForced(0, 0, int32_t(flag & 0xFF), planes, 0);
        return kOk;
    }
    for (uint32_t c = 0; c < masks->GetChannelCount(); ++c) {
        s = SetEntryValue(n, 25, c, 0, values[c], planes, false, 0);
        if (s != kOk && s != kUnchanged) return s;
    }
    s = SetEntryValue(n, 24, 0, 0, int32_t(flag & 0xFF), planes, false, 0);
    if (s == kUnchanged) s = kOk;
    if (s == kOk) PostLib(19, n, 2 * masks->GetChannelCount(), flag);
    return s;
}

MemStatus CLibraryBase::GetSceneChannelMasks(uint32_t n, uint16_t* values, uint8_t* flag)
{
    *flag = 0;
    CElement* masks = memory_->GetElement(25);
    std::memset(values, 0, 2 * masks->GetChannelCount());
    MemStatus s = SceneItemTarget(n, false);
    if (s != kOk) return s;
    for (uint32_t c = 0; c < masks->GetChannelCount(); ++c) {
        int32_t v = masks->GetRawValue(c, 0);
        if (n != 0xFFFF && (s = GetEntryValue(n, 25, c, 0, &v)) != kOk) return s;
        values[c] = uint16_t(v);
    }
    int32_t f = memory_->GetElement(24)->GetRawValue(0, 0);
    if (n != 0xFFFF && (s = GetEntryValue(n, 24, 0, 0, &f)) != kOk) return s;
    *flag = f != 0;
    return kOk;
}

MemStatus CLibraryBase::SetSceneByteValue(uint32_t n, uint32_t channel, uint32_t value, uint32_t planes)
{
    MemStatus s = SceneItemTarget(n, true);
    if (s != kOk) return s;
    CElement* bytes = memory_->GetElement(26);
    if (channel >= bytes->GetChannelCount() || int32_t(value) > bytes->GetMax(0, 0)) return kBadRange;
    if (n == 0xFFFF) return bytes->SetValueForced(channel, 0, int32_t(value), planes, 0) == kBadRange ? kBadRange : kOk;
    s = InSceneContext(n, [&] {
        bytes->SetValueForced(channel, 0, int32_t(value), planes, 0);
        return UpdateEntryChecksum(n);
    });
    if (s == kOk) PostLib(21, n, channel, value);
    return s;
}

MemStatus CLibraryBase::GetSceneByteValue(uint32_t n, uint32_t channel, uint8_t* value)
{
    *value = 0;
    const MemStatus s = SceneItemTarget(n, false);
    if (s != kOk) return s;
    CElement* bytes = memory_->GetElement(26);
    if (channel >= bytes->GetChannelCount()) return kBadRange;
    auto read = [&] {
        *value = uint8_t(bytes->GetRawValue(channel, 0));
        return kOk;
    };
    return n == 0xFFFF ? read() : InSceneContext(n, read);
}

MemStatus CLibraryBase::SetScenePairValues(uint32_t n, uint32_t first, uint32_t second, uint32_t planes)
{
    MemStatus s = SceneItemTarget(n, true);
    if (s != kOk) return s;
    CElement* pair = memory_->GetElement(27);
    if (int32_t(first) > pair->GetMax(0, 0) || int32_t(second) > pair->GetMax(1, 0)) return kBadRange;
    auto write = [&] {
        pair->SetValueForced(0, 0, int32_t(first), planes, 0);
        pair->SetValueForced(0, 1, int32_t(second), planes, 0);
        return n == 0xFFFF ? kOk : UpdateEntryChecksum(n);
    };
    if (n == 0xFFFF) return write();
    s = InSceneContext(n, write);
    if (s == kOk) PostLib(22, n, first, second);
    return s;
}

MemStatus CLibraryBase::GetScenePairValues(uint32_t n, uint8_t* first, uint8_t* second)
{
    *first = *second = 0;
    const MemStatus s = SceneItemTarget(n, false);
    if (s != kOk) return s;
    CElement* pair = memory_->GetElement(27);
    auto read = [&] {
        *first = uint8_t(pair->GetRawValue(0, 0));
        *second = uint8_t(pair->GetRawValue(0, 1));
        return kOk;
    };
    return n == 0xFFFF ? read() : InSceneContext(n, read);
}

// ---- free-standing records ----

MemStatus CLibraryBase::SetLinkInRecord(uint32_t kind, uint8_t* record, uint32_t entry, uint32_t on)
{
    if (kind > 2) return kNotPossible;
    CLibraryBase* target = memory_->GetLibrary(kLinkTarget[kind]);
    if (!target || entry > target->GetLastEntry() + 1) return kBadRange;
    CElement* e = memory_->GetElement(kLinkElement[kind]);
    return InRecordContext(record, true, [&] {
        e->SetValueForced(0, 0, int32_t(on & 0xFF), 0, 0);
        e->SetValueForced(0, 1, int32_t(entry), 0, 0);
        return kOk;
    });
}

MemStatus CLibraryBase::GetLinkInRecord(uint32_t kind, uint8_t* record, uint16_t* entry, uint8_t* on)
{
    *entry = 0;
    if (kind > 2) return kNotPossible;
    CElement* e = memory_->GetElement(kLinkElement[kind]);
    return InRecordContext(record, false, [&] {
        *on = e->GetRawValue(0, 0) != 0;
        *entry = uint16_t(e->GetRawValue(0, 1));
        return kOk;
    });
}

MemStatus CLibraryBase::SetCommentInRecord(uint8_t* record, const char* text, uint32_t length)
{
    if (uint8_t(length) > 32) return kBadRange;
    uint8_t buffer[32] = {};
    std::memcpy(buffer, text, uint8_t(length));
    return InRecordContext(record, true, [&] { return memory_->GetElement(1)->SetChannelParams(0, 0, 7, buffer, 0, 0); });
}

MemStatus CLibraryBase::GetCommentInRecord(uint8_t* record, char* out33)
{
    return InRecordContext(record, false, [&] {
        return memory_->GetElement(1)->GetChannelBytes(0, 0, 7, reinterpret_cast<uint8_t*>(out33));
    });
}

MemStatus CLibraryBase::SetDateTimeInRecord(uint8_t* record, const uint8_t* six)
{
    return InRecordContext(record, true, [&] {
        for (uint32_t c = 0; c < 6; ++c) memory_->GetElement(2)->SetValueForced(c, 0, six[c], 0, 0);
        return kOk;
    });
}

MemStatus CLibraryBase::GetDateTimeInRecord(uint8_t* record, uint8_t* six)
{
    return InRecordContext(record, false, [&] {
        for (uint32_t c = 0; c < 6; ++c) six[c] = uint8_t(memory_->GetElement(2)->GetRawValue(c, 0));
        return kOk;
    });
}

MemStatus CLibraryBase::SetSceneChannelMasksInRecord(uint8_t* record, const uint16_t* values, uint32_t flag)
{
    return InRecordContext(record, true, [&] {
        CElement* masks = memory_->GetElement(25);
        for (uint32_t c = 0; c < masks->GetChannelCount(); ++c) masks->SetValueForced(c, 0, values[c], 0, 0);
        memory_->GetElement(24)->SetValueForced(0, 0, int32_t(flag & 0xFF), 0, 0);
        return kOk;
    });
}

MemStatus CLibraryBase::GetSceneChannelMasksInRecord(uint8_t* record, uint16_t* values, uint8_t* flag)
{
    return InRecordContext(record, false, [&] {
        CElement* masks = memory_->GetElement(25);
        for (uint32_t c = 0; c < masks->GetChannelCount(); ++c) values[c] = uint16_t(masks->GetRawValue(c, 0));
        *flag = memory_->GetElement(24)->GetRawValue(0, 0) != 0;
        return kOk;
    });
}

MemStatus CLibraryBase::SetSceneByteValueInRecord(uint8_t* record, uint32_t channel, uint32_t value)
{
    CElement* bytes = memory_->GetElement(26);
    if (channel >= bytes->GetChannelCount() || int32_t(value) > bytes->GetMax(0, 0)) return kBadRange;
    return InRecordContext(record, true, [&] {
        bytes->SetValueForced(channel, 0, int32_t(value), 0, 0);
        return kOk;
    });
}

MemStatus CLibraryBase::GetSceneByteValueInRecord(uint8_t* record, uint32_t channel, uint8_t* value)
{
    CElement* bytes = memory_->GetElement(26);
    if (channel >= bytes->GetChannelCount()) return kBadRange;
    return InRecordContext(record, false, [&] {
        *value = uint8_t(bytes->GetRawValue(channel, 0));
        return kOk;
    });
}

MemStatus CLibraryBase::SetScenePairValuesInRecord(uint8_t* record, uint32_t first, uint32_t second)
{
    CElement* pair = memory_->GetElement(27);
    if (int32_t(first) > pair->GetMax(0, 0) || int32_t(second) > pair->GetMax(1, 0)) return kBadRange;
    return InRecordContext(record, true, [&] {
        pair->SetValueForced(0, 0, int32_t(first), 0, 0);
        pair->SetValueForced(0, 1, int32_t(second), 0, 0);
        return kOk;
    });
}

MemStatus CLibraryBase::GetScenePairValuesInRecord(uint8_t* record, uint8_t* first, uint8_t* second)
{
    return InRecordContext(record, false, [&] {
        *first = uint8_t(memory_->GetElement(27)->GetRawValue(0, 0));
        *second = uint8_t(memory_->GetElement(27)->GetRawValue(0, 1));
        return kOk;
    });
}

}  // namespace jn8s
