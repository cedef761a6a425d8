// Encoders of the event texts the console sends: one function per kind of event.
#include "ConsoleEvents.h"

#include "comctrl_Result.h"
#include <cstdio>
#include <cstring>

#include "CommandRepository.h"
#include "ItemBroker.h"
#include "olib_string.h"
#include "plfu_utilities.h"

namespace ComControl {

namespace {

// Encoder helper: items separated by one space, after a zeroed buffer.
class TextWriter {
public:
    TextWriter(char* buffer, uint32_t size) : buffer_(buffer), size_(size)
    {
        if (buffer && size)
            std::memset(buffer, 0, size);
    }
    bool ok() const { return result_ == 0 && buffer_ && size_; }
    uint32_t position() const { return position_; }
    uint32_t result() const { return result_; }
    TextWriter& space()
    {
        if (ok()) {
            if (position_ + 1 >= size_)
                result_ = EVENT_E_FULL;
            else
                buffer_[position_++] = ' ';
        }
        return *this;
    }
    template <class F>
    TextWriter& item(F f)
    {
        if (ok()) {
            uint32_t n = 0;
            result_ = f(buffer_ + position_, size_ - position_, &n);
            if (result_ == 0)
                position_ += n;
        }
        if (!ok() && result_ == 0)
            result_ = EVENT_E_ARGUMENT;
        return *this;
    }
    TextWriter& u32(const char* name, uint32_t v)
    {
        return item([&](char* b, uint32_t s, uint32_t* n) { return appendNamedUInt(b, s, name, v, n); });
    }
    TextWriter& u16(const char* name, uint32_t v)
    {
        return item([&](char* b, uint32_t s, uint32_t* n) { return appendNamedUShort(b, s, name, v, n); });
    }
    TextWriter& u8(const char* name, uint32_t v)
    {
        return item([&](char* b, uint32_t s, uint32_t* n) { return event_putParamUInt8(b, s, name, v, n); });
    }
    TextWriter& i32(const char* name, int32_t v)
    {
        return item([&](char* b, uint32_t s, uint32_t* n) { return event_putParamInt(b, s, name, v, n); });
    }
    TextWriter& str(const char* name, const char* v)
    {
        return item([&](char* b, uint32_t s, uint32_t* n) { return event_putParamString(b, s, name, v, n); });
    }
    TextWriter& hex(const char* name, const uint8_t* bytes, uint32_t count)
    {
        return item([&](char* b, uint32_t s, uint32_t* n) { return event_putParamHex(b, s, name, bytes, count, n); });
    }

private:
    char* buffer_;
    uint32_t size_;
    uint32_t position_ = 0;
    uint32_t result_ = 0;
};

uint32_t finishWith(const TextWriter& w, uint32_t* length, uint32_t reported, uint32_t failure = EVENT_E_GENERAL)
{
    if (!w.ok())
        return failure == 0 ? w.result() : failure;
    if (length)
        *length = reported;
    return 0;
}

} // namespace

// ---- encoders --------------------------------------------------------------------------------

uint32_t event_putChangeVCardParams(char* buffer, uint32_t size, uint32_t* length, uint32_t unitType,
                                    uint32_t unitNumber, uint32_t slotType, uint32_t slotNumber,
                                    const char* cardName, uint32_t factor)
{
    TextWriter w(buffer, size);
    w.u32("UCAT", unitType).space().u32("UNO", unitNumber).space().u32("STYPE", slotType).space();
    w.u32("SNO", slotNumber).space().str("CNAME", cardName).space().u32("FACTOR", factor);
    return finishWith(w, length, w.position() + 1);
}

namespace {

// One or two plug-in records, the second one's names ending in "2"; a delete
// carries only where the plug-in stands and what became of it.
uint32_t encodePlugins(char* buffer, uint32_t size, uint32_t* length, uint32_t rackType,
                       const PluginRequest* records, uint32_t count, bool create)
{
    if (count > 2 || (records == nullptr && count))
        return EVENT_E_GENERAL;
    TextWriter w(buffer, size);
    w.u32("RACKTYPE", rackType).space();
    for (uint32_t i = 0; i < count; ++i) {
        const PluginRequest& p = records[i];
        if (create ? !p.isValidForCreate() : !p.isValidForDelete())
            continue;
        const bool second = i == 1;
        w.u32(second ? "RACKNO2" : "RACKNO", uint32_t(p.rack)).space();
        w.u32(second ? "SLOTNO2" : "SLOTNO", uint32_t(p.slot)).space();
        if (create) {
            w.u32(second ? "LRNO2" : "LRNO", uint32_t(p.lr)).space();
            w.str(second ? "NAME2" : "NAME", p.name).space();
            w.u8(second ? "BYPASSL2" : "BYPASSL", p.bypassL).space();
            w.u8(second ? "BYPASSR2" : "BYPASSR", p.bypassR).space();
        }
        w.u32(second ? "RESULT2" : "RESULT", p.result).space();
        if (create)
            w.u8(second ? "REUSE2" : "REUSE", p.reuse).space();
    }
    return finishWith(w, length, w.position());
}

} // namespace

uint32_t event_putCreatePluginParams(char* buffer, uint32_t size, uint32_t* length, uint32_t rackType,
                                     const PluginRequest* records, uint32_t count)
{
    return encodePlugins(buffer, size, length, rackType, records, count, true);
}

uint32_t event_putDeletePluginParams(char* buffer, uint32_t size, uint32_t* length, uint32_t rackType,
                                     const PluginRequest* records, uint32_t count)
{
    return encodePlugins(buffer, size, length, rackType, records, count, false);
}

uint32_t event_putDateTime(char* buffer, uint32_t size, uint32_t* length, const EventDateTime& r)
{
    if (buffer == nullptr || size == 0)
        return EVENT_E_GENERAL;
    std::memset(buffer, 0, size);
    const int n = std::snprintf(buffer, size, "DAT:%d/%d/%d TIM:%d'%d'%d", r.year % 100, r.month, r.day, r.hour,
                                r.minute, r.second);
    if (n < 0 || uint32_t(n) >= size) {
        return EVENT_E_GENERAL;
    }
    if (length)
        *length = uint32_t(n);
    return 0;
}

uint32_t event_putUiEventParams(char* buffer, uint32_t size, uint32_t* length, uint32_t frm, const char* prm)
{
    TextWriter w(buffer, size);
    w.u32("FRM", frm).space().str("PRM", prm);
    return finishWith(w, length, w.position() + 1);
}

uint32_t event_putKindSourceParams(char* buffer, uint32_t size, uint32_t* length, uint32_t kind, uint32_t source)
{
    if (kind > 1)
        return EVENT_E_GENERAL;
    TextWriter w(buffer, size);
    w.str("KND", kind == 0 ? "Scene" : "Plugin").space().u16("SRC", source).space();
    return finishWith(w, length, w.position() + 1);
}

uint32_t event_putMirroringEventType(char* buffer, uint32_t size, uint32_t* length, int32_t type)
{
    TextWriter w(buffer, size);
    w.i32("TYP", type).space();
    return finishWith(w, length, w.position() + 1);
}

uint32_t event_putEvtListLibRecallParams(char* buffer, uint32_t size, uint32_t* length,
                                         const LibraryRecallEventParams& p)
{
    TextWriter w(buffer, size);
    w.u32("Kind", p.kind).space().u8("Bank", p.bank).space().u16("No", p.number).space();
    w.u32("Dest", p.destination).space().u8("Dyn", p.dynamics).space().u32("TC", p.timeCode);
    return finishWith(w, length, w.position() + 1, 0);
}

uint32_t event_putSsRecallParams(char* buffer, uint32_t size, uint32_t* length, uint32_t category,
                                 const char* list, const char* name, const char* comment, const uint8_t* hash,
                                 uint32_t hashCount, const char* transition, uint32_t eventFlag, uint32_t source)
{
    if (category > 1 || list == nullptr)
        return EVENT_E_GENERAL;
    TextWriter w(buffer, size);
    w.str("CAT", category == 0 ? "scene" : "preset").space().str("LST", list).space();
    if (name)
        w.str("NAM", name);
    if (hash && hashCount)
        w.space().hex("HAS", hash, hashCount);
    if (comment)
        w.space().str("COM", comment);
    if (transition)
        w.space().str("TRS", transition);
    w.space().u8("EVT", eventFlag).space().u32("SRC", source);
    return finishWith(w, length, w.position() + 1);
}

uint32_t event_putSourceParam(char* buffer, uint32_t size, uint32_t* length, uint32_t source)
{
    TextWriter w(buffer, size);
    w.u32("SRC", source);
    return finishWith(w, length, w.position() + 1);
}

uint32_t event_putActionParam(char* buffer, uint32_t size, uint32_t* length, int32_t action)
{
    TextWriter w(buffer, size);
    w.i32("ACT", action).space();
    return finishWith(w, length, w.position() + 1);
}

} // namespace ComControl
