// Pre-store procs of the TQ memory: copy the values that record layouts carry
// in carrier elements, note the record type being stored, hand library titles
// to the effect rack and snapshot the per-model values of a scene entry.
#include "DefaultProcs.h"
#include "TqAccess.h"

namespace vega::tq {
namespace {

uint32_t Empty(CElement* const*, RecordProcInfo&, uint32_t) { return 0; }

uint32_t SceneSnapshot(CElement* const* e, RecordProcInfo& info, uint32_t planes)
{
    Tq t(e);
    t.Copy(220, 174, planes);
    if (info.entry == 0xFFFF) return 0;
    CCollectionBase* lib = t.Library(0);
    if (!lib || !lib->GetExtraBuffer()) return 0;
    CCollectionBase* c39 = t.Collection(39);
    const uint32_t need = c39 ? c39->GetDataSize() : 0;
    uint8_t* area = lib->GetExtraBuffer();
    const uint32_t size = lib->GetExtraBufferSize();
    if (size < need) return 0;
    IMemLibrary* library = t.mem->GetLibrary(0);
    uint8_t* record = nullptr;
    const bool hasData = library && library->GetEntryRecordPointer(info.entry, &record) == kMemOk && record;
    uint32_t cursor = 0;
    ForEachSnapshotValue(t, [&](uint32_t, uint32_t id, uint32_t c, uint32_t p) {
        int32_t v = t.Raw(id, c, p);
        if (hasData) library->GetEntryValueAt(info.entry, id, p, c, &v);
        if (cursor < size) area[cursor++] = uint8_t(v);
        return cursor < size;  // bytes beyond the area are dropped
    });
    return 0;
}
uint32_t InputChannel(CElement* const* e, RecordProcInfo& info, uint32_t planes)
{
    Tq t(e);
    static const uint32_t kCopies[5][2] = {{33, 407}, {38, 408}, {39, 410}, {306, 411}, {307, 412}};
    for (auto& c : kCopies)
        for (uint32_t p = 0; p < t.Params(c[1]); ++p)
            for (uint32_t ch = 0; ch < t.Channels(c[1]); ++ch) t.SetPlain(c[1], ch, p, t.Raw(c[0], ch, p), planes);
    const bool stereo = info.channel >= 72 && info.channel <= 87;
    t.Put(837, 0, 0, stereo ? t.Raw(808, (info.channel - 72) / 2, 0) : 0, planes);
    return 0;
}
uint32_t OutputChannel(CElement* const* e, RecordProcInfo& info, uint32_t planes)
{
    Tq t(e);
    t.SetPlain(406, 4, 0, info.recordType, planes);
    for (uint32_t ch = 0; ch < t.Channels(413); ++ch) t.SetPlain(413, ch, 0, t.Raw(41, ch, 0), planes);
    return 0;
}
template <uint32_t Channel>
uint32_t NoteType(CElement* const* e, RecordProcInfo& info, uint32_t planes)
{
    Tq(e).SetPlain(406, Channel, 0, info.recordType, planes);
    return 0;
}
uint32_t EffectTitle(CElement* const* e, RecordProcInfo& info, uint32_t planes)
{
    if (info.entry == 0xFFFF) return 0xFFFF;
    Tq t(e);
    for (uint32_t w = 0; w < 4; ++w) t.SetPlain(136, info.channel, w, t.Raw(403, 9, w), planes);
    for (uint32_t w = 0; w < 4; ++w)
        if (CElement* fx = t.E(136)) fx->MarkChanged(info.channel, w, 2, true);
    return 0;
}
uint32_t HeadAmp(CElement* const* e, RecordProcInfo&, uint32_t planes)
{
    Tq t(e);
    for (uint32_t p = 0; p < t.Params(174); ++p)
        for (uint32_t c = 0; c < t.Channels(174); ++c) t.SetPlain(174, c, p, t.Raw(220, c, p), planes);
    return 0;
}
template <uint32_t Library>
uint32_t RackTitle(CElement* const* e, RecordProcInfo& info, uint32_t)
{
    if (info.entry == 0xFFFF) return 0;
    Tq t(e);
    TqRuleState* s = StateOf(e);
    char title[17] = {};
    for (uint32_t w = 0; w < 4; ++w) StoreBE32(reinterpret_cast<uint8_t*>(title + 4 * w), uint32_t(t.Raw(403, Library, w)));
    if (!s || !s->rack.setRackLibraryName) return 0x80000000u;
    s->rack.setRackLibraryName(s->rack.context, title, 17, info.channel / 2, info.channel & 1, t.Tag() == 1);
    return 0;
}

}  // namespace

const StoreProc kPreStoreProcs[kPreStoreProcCount] = {
    Empty,           SceneSnapshot,   InputChannel,    OutputChannel,   NoteType<6>,     NoteType<7>,
    NoteType<8>,     EffectTitle,     HeadAmp,         RackTitle<11>,   RackTitle<12>,   RackTitle<13>,
    RackTitle<14>,   RackTitle<15>,   RackTitle<16>,   RackTitle<17>,   RackTitle<18>,   RackTitle<19>,
    RackTitle<23>,   RackTitle<24>,   RackTitle<25>,   Empty,
};

}  // namespace vega::tq
