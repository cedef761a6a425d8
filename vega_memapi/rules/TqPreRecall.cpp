// Pre-recall procs of the TQ memory: the table of the procs, with the input
// and output channel, GEQ, head-amp and network library recalls and the
// collection procs. The scene recall is in TqSceneRecall.cpp.
#include <vector>

#include "DefaultProcs.h"
#include "TqAccess.h"
#include "TqRecallRules.h"
#include "TqSoloCue.h"

namespace vega::tq {
using namespace detail;
namespace {

// Library filter used while an input or output channel library recalls.
bool ChannelLibraryFilter(CElement* const* e, uint32_t id, uint32_t prm, uint32_t ch, uint32_t reserved)
{
    TqRuleState* s = StateOf(e);
    if (s && s->previousFilter && !s->previousFilter(e, id, prm, ch, reserved)) return false;
    if (!s) return true;
    if (s->recallSource == 0) {
        return !(id == 46 || id == 157 || id == 158 || (id >= 167 && id <= 172));
    }
    for (uint32_t k = 0; k < 12; ++k) {
        if (!(s->mixPairMask & (1u << k))) continue;
        if (id == 73 && prm >= 6 * k + 6 && prm <= 6 * k + 8) return false;
        if (id == 74 && prm == k && (s->mixPanMask & (1u << k))) return false;
    }
    for (uint32_t k = 0; k < 4; ++k) {
        if (!(s->matrixPairMask & (1u << k))) continue;
        if (id == 75 && prm >= 6 * k + 6 && prm <= 6 * k + 8) return false;
        if (id == 76 && prm == k && (s->matrixPanMask & (1u << k))) return false;
    }
    return id != 46 || s->channelFilterInstalled;
}

// Writes v into the stored entry (channel 0) of a library, or into the record handed in.
void WriteSource(const Tq& t, uint32_t library, const RecordProcInfo& info, uint32_t element, uint32_t p, int32_t v)
{
    CCollectionBase* lib = t.Library(library);
    if (!lib) return;
    uint8_t* record = info.record;
    if (info.entry != 0xFFFF) {
        record = nullptr;
        if (IMemLibrary* l = t.mem->GetLibrary(library)) l->GetEntryRecordPointer(info.entry, &record);
    }
    if (record) lib->SetValueInRecord(record, element, 0, p, v, 0, 0);
}
// Reads a value of the source of a library recall: the stored entry, or the
// record handed in (channel ch of the element as the record holds it).
int32_t ReadSource(const Tq& t, uint32_t library, const RecordProcInfo& info, uint32_t element, uint32_t p,
                   uint32_t ch = 0)
{
    int32_t v = 0;
    if (info.entry != 0xFFFF) {
        if (IMemLibrary* l = t.mem->GetLibrary(library)) l->GetEntryValueAt(info.entry, element, p, ch, &v);
    } else if (CCollectionBase* lib = t.Library(library); lib && info.record) {
        lib->GetValueInRecord(info.record, element, ch, p, &v);
    }
    return v;
}

// The input channel library's extra buffer (16 bytes): block 0 words pan,
// attenuator, elements 63 and 65 (bytes 0-15 kept by this proc for the
// post-recall); the saved fader is kept in the rule state, apart from the
// attenuator word that the block table's second block would overlap.
uint32_t InputChannelRecall(CElement* const* e, RecordProcInfo& info, uint32_t planes, uint32_t, uint32_t)
{
    Tq t(e);
    TqRuleState* state = StateOf(e);
    CCollectionBase* lib = t.Library(3);
    const uint32_t ch = info.channel;
    uint8_t* b0 = nullptr;
    uint32_t s0 = 0;
    GetExtraPart(&b0, &s0, lib, ExtraTable::ChannelParts, 0);
    if (!b0 || s0 < 16) {
        if (lib && lib->GetExtraBuffer() && lib->GetExtraBufferSize() >= 16) b0 = lib->GetExtraBuffer(), s0 = 16;
    }
    int32_t deferred[2] = {0, 0};
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t id = i == 0 ? 63 : 65;
        const int32_t recalled = ReadSource(t, 3, info, id, 0);
        const int32_t current = t.Raw(id, ch, 0);
        deferred[i] = recalled;
        if (current == 0 || current != recalled) {
            t.Put(id, ch, 0, 0, planes);
            WriteSource(t, 3, info, id, 0, 0);
        }
    }
    if (b0 && s0 >= 16) {
        StoreBE32(b0, uint32_t(t.Raw(54, ch, 0)));
        StoreBE32(b0 + 4, uint32_t(t.Raw(58, ch, 0)));
        StoreBE32(b0 + 8, uint32_t(deferred[0]));
        StoreBE32(b0 + 12, uint32_t(deferred[1]));
    } else {
        memErrorHook(kPreRecallSource);
    }
    if (ch < 72) {
        t.Put(54, ch, 0, 0, planes);
        t.Put(58, ch, 0, 0, planes);
    }
    if (state && lib) {
        state->previousFilter = lib->GetRecallFilter() == &ChannelLibraryFilter ? nullptr : lib->GetRecallFilter();
        state->mixPairMask = state->matrixPairMask = state->mixPanMask = state->matrixPanMask = 0;
        for (uint32_t k = 0; k < 12; ++k)
            if (t.Raw(38, 2 * k, 0)) {
                state->mixPairMask |= 1u << k;
                if (t.Raw(40, 2 * k, 0)) state->mixPanMask |= 1u << k;
            }
        for (uint32_t k = 0; k < 4; ++k)
            if (t.Raw(41, 2 * k, 0)) {
                state->matrixPairMask |= 1u << k;
                if (t.Raw(43, 2 * k, 0)) state->matrixPanMask |= 1u << k;
            }
        state->recallSource = info.entry;
        state->channelFilterInstalled = info.entry == 0 || state->mixPairMask || state->matrixPairMask;
        lib->SetRecallFilter(&ChannelLibraryFilter);
        state->savedFader = t.Raw(55, ch, 0);
    }
    return 0;
}
uint32_t OutputChannelRecall(CElement* const* e, RecordProcInfo& info, uint32_t planes, uint32_t, uint32_t)
{
    Tq t(e);
    const uint32_t kind = info.entry != 0 ? info.storedRecordType : info.recordType;
    if (kind > 2) return 0;
    static const uint32_t kDeferred[3][2] = {{87, 89}, {104, 106}, {118, 120}};
    static const uint32_t kFader[3] = {84, 101, 115};
    CCollectionBase* lib = t.Library(4);
    uint8_t* b = lib ? lib->GetExtraBuffer() : nullptr;
    const uint32_t size = lib ? lib->GetExtraBufferSize() : 0;
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t id = kDeferred[kind][i];
        const int32_t recalled = ReadSource(t, 4, info, id, 0);
        if (b && size >= 8) StoreBE32(b + 4 * i, uint32_t(recalled));
        if (t.Raw(id, info.channel, 0) == 0 || t.Raw(id, info.channel, 0) != recalled) {
            t.Put(id, info.channel, 0, 0, planes);
            WriteSource(t, 4, info, id, 0, 0);
        }
    }
    TqRuleState* state = StateOf(e);
    if (state && lib && info.entry == 0) {
        state->previousFilter = lib->GetRecallFilter() == &ChannelLibraryFilter ? nullptr : lib->GetRecallFilter();
        state->recallSource = 0;
        lib->SetRecallFilter(&ChannelLibraryFilter);
    }
    uint8_t* b2 = nullptr;
    uint32_t s2 = 0;
    GetExtraPart(&b2, &s2, lib, ExtraTable::ThreeParts, 2);
    if (b2 && s2 >= 2) StoreBE16(b2, uint16_t(t.Raw(kFader[kind], info.channel, 0)));
    return 0;
}
uint32_t GeqRecall(CElement* const* e, RecordProcInfo& info, uint32_t planes, uint32_t, uint32_t)
{
    Tq t(e);
    if (t.Initialising()) return 0;
    uint32_t geq, rack, targetFirst;
    switch (info.recordType) {
    case 0: case 1: geq = 134, rack = 132; break;
    case 3: case 4: geq = 135, rack = 133; break;
    default: geq = 0, rack = 0; break;
    }
    if (geq) {
        const uint32_t ch = info.channel;
        const int32_t type = t.Raw(rack, ch, 0);
        if (type == 1) targetFirst = 9;
        else if (type == 2) targetFirst = (info.recordType == 0 || info.recordType == 3) ? 9 : 40;
        else targetFirst = 0;
        if (targetFirst) {
            const uint32_t sourceFirst = ReadSource(t, 8, info, geq, 0) == 1 && info.storedRecordType % 3 == 1 ? 40 : 9;
            int32_t bands[31];
            uint32_t count = 0;
            for (uint32_t i = 0; i < 31; ++i) {
                bands[i] = ReadSource(t, 8, info, geq, sourceFirst + i);
                count += bands[i] != 0;
            }
            if (!(type == 2 && count > 15)) {
                auto write = [&](uint32_t slot, uint32_t first) {
                    for (uint32_t i = 0; i < 31; ++i) t.Put(geq, slot, first + i, bands[i], planes);
                    if (type == 2) t.Put(geq, slot, first == 9 ? 7 : 8, 15 - int32_t(std::min<uint32_t>(count, 15)), planes);
                };
                write(ch, targetFirst);
                if (type == 1 && t.Raw(geq, ch, 1) != 0) write(ch ^ 1u, targetFirst);
                if (type == 2 && t.Raw(geq, ch, 2) != 0) write(ch, targetFirst == 9 ? 40 : 9);
            }
        }
    }
    ApplyRow(t, {134, -1, -1}, -1, true);
    ApplyRow(t, {135, -1, -1}, -1, true);
    return 0;
}
uint32_t HeadAmpRecall(CElement* const* e, RecordProcInfo& info, uint32_t, uint32_t, uint32_t withData)
{
    Tq t(e);
    if (info.entry == 0xFFFF && withData == 0) return 0xFFFF;
    CCollectionBase* lib = t.Library(10);
    if (lib && lib->GetExtraBuffer())
        for (uint32_t c = 0; c < t.Channels(175) && c < lib->GetExtraBufferSize(); ++c)
            lib->GetExtraBuffer()[c] = uint8_t(t.Raw(175, c, 0));
    ApplyRow(t, {173, 0, 2}, -1, true);
    ApplyRow(t, {174, 2, 2}, -1, true);
    ApplyRow(t, {173, 3, 4}, 0, true);
    return 0;
}
bool SameName(const char* a, const char* b, uint32_t n) { return std::memcmp(a, b, n) == 0; }
uint32_t NetworkRecall(CElement* const* e, RecordProcInfo& info, uint32_t planes, uint32_t, uint32_t)
{
    Tq t(e);
    if (info.entry == 0) {
        for (uint32_t p = 0; p < 64; ++p) t.Set(218, 0, p, 0xFFFF, planes);
    } else if (info.entry != 0xFFFF) {
        static const char* kRacks[4] = {"Trn4832E", "Trn2416E", "Ti6E    ", "To6E    "};
        auto isRack = [&](const char* n) {
            for (const char* r : kRacks)
                if (SameName(n, r, 8)) return true;
            return false;
        };
        for (uint32_t n = 0; n < 64; ++n) {
            const int32_t value = ReadSource(t, 20, info, 218, n);
            const uint32_t device = (uint32_t(value) >> 8) & 0xFF, port = uint32_t(value) & 0xFF;
            if (device == 255) {
                t.Set(218, 0, n, value, planes);
                continue;
            }
            if (!((device >= 33 && device <= 56) || (device >= 193 && device <= 196))) continue;
            // The entry's own record of the device: its model and unit names.
            int32_t entryDevice = -1;
            for (uint32_t d = 0; d < 24 && entryDevice < 0; ++d)
                if (uint32_t(ReadSource(t, 20, info, 216, 0, d)) == device) entryDevice = int32_t(d);
            if (entryDevice < 0) continue;
            char model[9] = {}, unit[33] = {};
            for (uint32_t w = 0; w < 2; ++w)
                StoreBE32(reinterpret_cast<uint8_t*>(model + 4 * w), uint32_t(ReadSource(t, 20, info, 216, 1 + w, uint32_t(entryDevice))));
            for (uint32_t w = 0; w < 8; ++w)
                StoreBE32(reinterpret_cast<uint8_t*>(unit + 4 * w), uint32_t(ReadSource(t, 20, info, 216, 3 + w, uint32_t(entryDevice))));
            const bool blank = SameName(model, "        ", 8) || SameName(model, "DVS     ", 8);
            int32_t taken = -1, remembered = -1;
            for (uint32_t d = 0; d < t.Channels(216) && taken < 0; ++d) {
                char m[9];
                memReadName8(t.mem, 216, d, 1, m);
                char u[33] = {};
                for (uint32_t w = 0; w < 8; ++w) StoreBE32(reinterpret_cast<uint8_t*>(u + 4 * w), uint32_t(t.Raw(216, d, 3 + w)));
                if (!SameName(u, unit, blank ? 32 : 4)) continue;
                if (SameName(m, model, 8)) taken = int32_t(d);
                else if (isRack(model) && isRack(m) && remembered < 0) remembered = int32_t(d);
            }
            const int32_t d = taken >= 0 ? taken : remembered;
            if (d >= 0) t.Set(218, 0, n, (t.Raw(216, uint32_t(d), 0) << 8) | int32_t(port), planes);
        }
    }
    CCollectionBase* lib = t.Library(20);
    uint8_t* b = nullptr;
    uint32_t size = 0;
    GetExtraPart(&b, &size, lib, ExtraTable::OnePart, 0);
    if (!b || size < 128) {
        memErrorHook(kPreRecallSource);
        return 0;
    }
    for (uint32_t p = 0; p < 64; ++p) StoreBE16(b + 2 * p, uint16_t(t.Raw(218, 0, p)));
    return 0;
}
uint32_t Collection0(CElement* const* e, RecordProcInfo&, uint32_t, uint32_t, uint32_t)
{
    Tq t(e);
    t.SetPlain(336, 0, 1, 0, kAllPlanes);
    for (uint32_t c = 0; c < 6; ++c) t.Set(220, c, 0, 0, kAllPlanes);
    for (uint32_t c = 0; c < t.Channels(173); ++c) {
        ApplyRow(t, {173, 0, 0}, int32_t(c), true);
        ApplyRow(t, {173, 1, 2}, int32_t(c), false);
    }
    ApplyRow(t, {173, 3, 4}, 0, true);
    return 0;
}
template <uint32_t Geq, uint32_t Rack, uint32_t Side>
uint32_t GeqCollection(CElement* const* e, RecordProcInfo& info, uint32_t planes, uint32_t, uint32_t)
{
    Tq t(e);
    const uint32_t s = info.channel;
    const uint32_t counter = Side == 0 ? 7 : 8, other = Side == 0 ? 8 : 7;
    t.Put(Geq, s, counter, t.Max(Geq, s, counter), planes);
    auto zero = [&](uint32_t first) {
        for (uint32_t p = first; p < first + 31; ++p) t.Put(Geq, s, p, 0, planes & ~0x14u);
    };
    if (t.Raw(Rack, s, 0) == 2) zero(Side == 0 ? 9 : 40);
    if (t.Raw(Geq, s, 2) != 0) {
        t.Put(Geq, s, other, t.Max(Geq, s, other), planes);
        zero(Side == 0 ? 40 : 9);
    }
    return 0;
}
uint32_t Collection25(CElement* const* e, RecordProcInfo&, uint32_t, uint32_t, uint32_t)
{
    Tq t(e);
    const ExtraParts parts = GetFirstTwoParts(t.Collection(25), ExtraTable::ChannelParts);
    uint8_t *b0 = parts.data[0], *b1 = parts.data[1];
    const uint32_t s0 = parts.size[0], s1 = parts.size[1];
    if (!b0 || s0 < 128) memErrorHook(kPreRecallSource);
    else
        for (uint32_t p = 0; p < 64; ++p) StoreBE16(b0 + 2 * p, uint16_t(t.Raw(218, 0, p)));
    if (!b1 || s1 < 24 * 64 * 2) memErrorHook(kPreRecallSource);
    else
        for (uint32_t ch = 0; ch < 24; ++ch)
            for (uint32_t p = 0; p < 64; ++p) StoreBE16(b1 + 2 * (64 * ch + p), uint16_t(t.Raw(219, ch, p)));
    return 0;
}
uint32_t Empty(CElement* const*, RecordProcInfo&, uint32_t, uint32_t, uint32_t) { return 0; }

}  // namespace

const RecallProc kPreRecallProcs[kPreRecallProcCount] = {
    Empty,        SceneRecall, InputChannelRecall, OutputChannelRecall, GeqRecall, HeadAmpRecall, NetworkRecall,
    Collection0,  GeqCollection<134, 132, 0>, GeqCollection<134, 132, 1>, GeqCollection<135, 133, 0>,
    GeqCollection<135, 133, 1>, Collection25,
};

bool IsChannelLibraryFilter(RecallFilter f) { return f == &ChannelLibraryFilter; }

}  // namespace vega::tq
