// Patch and insert rules: an insert slot serves one destination, a
// destination's insert follows its return patch, the slot map and merged
// lists follow, and the patch-usage counters are rebuilt once per change.
#include "PairLink.h"
#include "Rules.h"

namespace kx3b::rules {

namespace {

// Nested patch rules recount the usage once, when the outermost one ends.
thread_local int g_patchNesting = 0;

struct Nesting {
    Nesting() { ++g_patchNesting; }
    ~Nesting() { --g_patchNesting; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
};

bool LibraryBusy(ElementTable e, uint32_t library)
{
    const CLibraryBase* lib = e[0]->Memory()->Library(library);
    uint32_t entry = 0;
    return lib != nullptr && lib->ReadRecallState(&entry);
}

// A patch library recalling an entry: its inserts are left as the entry
// brings them.
bool PatchBusy(ElementTable e) { return LibraryBusy(e, 1) || LibraryBusy(e, 2); }

// A patch library recalling an entry or writing a record into the memory:
// its own recall rule recounts the usage once it is done.
bool PatchLibraryActive(ElementTable e)
{
    if (PatchBusy(e))
        return true;
    for (uint32_t library : {1u, 2u})
        if (const CLibraryBase* lib = e[0]->Memory()->Library(library); lib && lib->IsRecalling())
            return true;
    return false;
}

bool IsPatchLinked(ElementTable e)
{
    return LibraryBusy(e, 0) && G(e, 15, 0, 0) == 1 && G(e, 16, 0, 0) == 1;
}

// Where an insert destination lives: its patch element and channel, its
// insert element and channel, its own slot list and the other, and its code.
struct InsertPlace {
    uint32_t patch, patchChannel, insert, insertChannel, ownList, otherList;
    int32_t code;
};

bool FromCode(int32_t code, InsertPlace* out)
{
    if (code >= 1 && code <= 56)
        *out = {126, uint32_t(code - 1), 34, uint32_t(code - 1), 130, 138, code};
    else if (code >= 57 && code <= 80)
        *out = {133, uint32_t(code - 57), 59, uint32_t(code - 57), 138, 130, code};
    else if (code >= 81 && code <= 88)
        *out = {133, uint32_t(code - 57), 78, uint32_t(code - 81), 138, 130, code};
    else if (code >= 89 && code <= 92)
        *out = {133, uint32_t(code - 57), 92, uint32_t(code - 89), 138, 130, code};
    else if (code >= 93)
        *out = {134, uint32_t(code - 93), 269, uint32_t(code - 93), 138, 130, code};
    else
        return false;
    return true;
}

bool FromPatch(uint32_t element, uint32_t channel, InsertPlace* out)
{
    switch (element) {
    case 126: return FromCode(int32_t(channel) + 1, out);
    case 133: return FromCode(int32_t(channel) + 57, out);
    case 134: return FromCode(int32_t(channel) + 93, out);
    default: return false;
    }
}

int32_t DestinationCode(uint32_t element, uint32_t channel)
{
    switch (element) {
    case 125: return int32_t(channel) + 1;
    case 126: return int32_t(channel) + 65;
    case 133: return int32_t(channel) + 121;
    default: return int32_t(channel) + 157;
    }
}

bool IsReturnPort(int32_t port) { return (port >= 137 && port <= 148) || (port >= 159 && port <= 166); }
uint32_t ReturnSlot(int32_t port) { return uint32_t(port <= 148 ? port - 137 : port - 147); }
bool IsSendPort(int32_t port) { return port >= 121 && port <= 136; }
uint32_t SendSlot(int32_t port) { return uint32_t((port - 121) / 2); }
uint32_t SendSide(int32_t port) { return (port & 1) ? 0 : 1; }

void SwitchInsert(ElementTable e, const InsertPlace& place, int32_t on, uint32_t planes)
{
    if (PatchBusy(e))
        return;
    RunRelated(e, place.insert, place.insertChannel, 0, on, planes);
    W(e, place.insert, place.insertChannel, 0, on, planes);
}

constexpr uint32_t kPatchElements[4] = {125, 126, 133, 134};

} // namespace

void RecountPatchUsage(ElementTable e)
{
    CMixerMemory& m = *e[0]->Memory();
    if (g_patchNesting > 0 || m.RawMode() || G(e, 197, 0, 10) != 0 || PatchLibraryActive(e) ||
        m.GlobalPaste().IsPasting())
        return;
    CountValueUsage(e);
    CountVscValueUsage(e);
}

namespace {

// The code of the first destination whose source is the port, 0 for none.
int32_t FirstDestinationOf(ElementTable e, int32_t port)
{
    for (uint32_t el : kPatchElements)
        for (uint32_t ch = 0; ch < Channels(e, el); ++ch)
            if (G(e, el, ch, 0) == port)
                return DestinationCode(el, ch);
    return 0;
}

} // namespace

void RebuildInsertSlotMap(ElementTable e, uint32_t planes)
{
    for (int32_t port = 121; port <= 136; ++port)
        W(e, 368, SendSlot(port), SendSide(port), FirstDestinationOf(e, port), planes & ~0x08u);
}

// 95: a patch port changes.
bool PatchPortProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    {
        Nesting nested;
        const int32_t old = G(e, r->elementId, r->channel, r->parameter);
        InsertPlace place{};
        const bool hasInsert = FromPatch(r->elementId, r->channel, &place);
        if (IsReturnPort(old) && hasInsert) {
            SwitchInsert(e, place, 0, planes);
            W(e, place.ownList, ReturnSlot(old), 0, 0, planes);
            W(e, 370, ReturnSlot(old), 0, 0, planes);
        }
        if (IsSendPort(old)) {
            W(e, r->elementId, r->channel, r->parameter, r->value, planes);
            W(e, 368, SendSlot(old), SendSide(old), FirstDestinationOf(e, old), planes & ~0x08u);
        }
        if (IsSendPort(r->value))
            W(e, 368, SendSlot(r->value), SendSide(r->value), DestinationCode(r->elementId, r->channel),
              planes & ~0x08u);
        if (IsReturnPort(r->value) && hasInsert) {
            const uint32_t slot = ReturnSlot(r->value);
            for (uint32_t ch = 0; ch < Channels(e, 370); ++ch)
                if (G(e, 370, ch, 0) == place.code) {
                    W(e, 370, ch, 0, 0, planes);
                    break;
                }
            SwitchInsert(e, place, 1, planes);
            for (uint32_t list : {130u, 138u})
                for (uint32_t ch = 0; ch < Channels(e, list); ++ch)
                    if (G(e, list, ch, 0) == place.code)
                        W(e, list, ch, 0, 0, planes);
            if (!IsPatchLinked(e))
                W(e, place.otherList, slot, 0, 0, planes);
            W(e, place.ownList, slot, 0, place.code, planes);
            W(e, 370, slot, 0, place.code, planes);
            for (uint32_t el : {126u, 133u, 134u})
                for (uint32_t ch = 0; ch < Channels(e, el); ++ch) {
                    if ((el == r->elementId && ch == r->channel) || G(e, el, ch, 0) != r->value)
                        continue;
                    W(e, el, ch, 0, 0, planes);
                    InsertPlace other{};
                    if (FromPatch(el, ch, &other))
                        SwitchInsert(e, other, 0, planes);
                }
        }
    }
    RecountPatchUsage(e);
    W(e, r->elementId, r->channel, r->parameter, r->value, planes);
    RecountPatchUsage(e);
    return true;
}

namespace {

// The patch element and channel of a destination code (1 and up).
void FromDestinationCode(int32_t code, uint32_t* element, uint32_t* channel)
{
    *element = code <= 64 ? 125 : code <= 120 ? 126 : code <= 156 ? 133 : 134;
    *channel = uint32_t(code - (*element == 125 ? 1 : *element == 126 ? 65 : *element == 133 ? 121 : 157));
}

// Whether the slot map may take a destination of 126 or 134 off its port.
// These writes are raw, so the value rule the element's word names (none in
// our tables) is asked here as the set path would ask it for the same
// write: a destination it refuses keeps its port.
bool MayDisconnect(ElementTable e, uint32_t element, uint32_t channel, uint32_t planes)
{
    if (element != 126 && element != 134)
        return true;
    return e[element]->CheckException(channel, 0, 0, planes) != kRefused;
}

} // namespace

// 2: the insert-slot map.
bool InsertSlotMapProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    {
        Nesting nested;
        if (const int32_t held = G(e, 368, r->channel, r->parameter); held != 0) {
            uint32_t el = 0, ch = 0;
            FromDestinationCode(held, &el, &ch);
            if (const int32_t port = G(e, el, ch, 0); port != 0)
                for (uint32_t pe : kPatchElements)
                    for (uint32_t c = 0; c < Channels(e, pe); ++c)
                        if (G(e, pe, c, 0) == port && MayDisconnect(e, pe, c, planes)) {
                            RunRelated(e, pe, c, 0, 0, planes);
                            W(e, pe, c, 0, 0, planes);
                        }
        }
        if (r->value != 0) {
            for (uint32_t s = 0; s < Channels(e, 368); ++s)
                for (uint32_t side = 0; side < 2; ++side)
                    if (!(s == r->channel && side == r->parameter) && G(e, 368, s, side) == r->value)
                        W(e, 368, s, side, 0, planes);
            uint32_t el = 0, ch = 0;
            FromDestinationCode(r->value, &el, &ch);
            const int32_t port = 121 + 2 * int32_t(r->channel) + int32_t(r->parameter);
            RunRelated(e, el, ch, 0, port, planes);
            W(e, el, ch, 0, port, planes);
        }
    }
    W(e, 368, r->channel, r->parameter, r->value, planes);
    RecountPatchUsage(e);
    return true;
}

// 24: insert slot assignments of the input and output patch.
bool InsertSlotAssignProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t other = r->elementId == 129 ? 137 : 129;
    if (!(r->value == 0 && G(e, other, r->channel, r->parameter) != 0))
        W(e, 369, r->channel, r->parameter, r->value, planes);
    W(e, r->elementId, r->channel, r->parameter, r->value, planes);
    if (!IsPatchLinked(e))
        W(e, other, r->channel, r->parameter, 0, planes);
    RecountPatchUsage(e);
    return true;
}

// 29: insert slot destinations.
bool InsertSlotDestinationProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t slot = r->channel;
    const uint32_t otherList = r->elementId == 130 ? 138 : 130;
    {
        Nesting nested;
        const int32_t held = G(e, r->elementId, slot, 0);
        InsertPlace b{};
        if (held != 0 && FromCode(held, &b)) {
            RunRelated(e, b.patch, b.patchChannel, 0, 0, planes);
            W(e, b.patch, b.patchChannel, 0, 0, planes);
            SwitchInsert(e, b, 0, planes);
        }
        auto clearOther = [&] {
            if (IsPatchLinked(e))
                return;
            if (W(e, otherList, slot, 0, 0, planes) == kUnchanged)
                if (CElement* x = e[0]->Memory()->Element(otherList))
                    x->MarkChanged(slot, 0, planes);
        };
        InsertPlace c{};
        if (r->value != 0 && FromCode(r->value, &c)) {
            for (uint32_t ch = 0; ch < Channels(e, 370); ++ch)
                if (G(e, 370, ch, 0) == r->value) {
                    W(e, 370, ch, 0, 0, planes);
                    break;
                }
            clearOther();
            const int32_t port = int32_t(slot) + (slot <= 11 ? 137 : 147);
            RunRelated(e, c.patch, c.patchChannel, 0, port, planes);
            W(e, c.patch, c.patchChannel, 0, port, planes);
            SwitchInsert(e, c, 1, planes);
        } else if (r->value == 0) {
            clearOther();
        }
        if (!(r->value == 0 && G(e, otherList, slot, 0) != 0))
            W(e, 370, slot, 0, r->value, planes);
    }
    RecountPatchUsage(e);
    W(e, r->elementId, slot, 0, r->value, planes);
    return true;
}

// 85, 133, 13: paired patch assignments are held by one patch only.
bool PairedPatchProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    static constexpr uint32_t kPairs[3][2] = {{127, 135}, {128, 136}, {131, 139}};
    W(e, r->elementId, r->channel, r->parameter, r->value, planes);
    for (const auto& pair : kPairs) {
        if (pair[0] != r->elementId && pair[1] != r->elementId)
            continue;
        if (!IsPatchLinked(e))
            W(e, pair[0] == r->elementId ? pair[1] : pair[0], r->channel, r->parameter, 0, planes);
    }
    if (!ProtectOverrideOn(e))
        RecountPatchUsage(e);
    return true;
}

// 152: the word clock source refreshes the VSC patch elements.
bool WordClockProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    W(e, 271, r->channel, r->parameter, r->value, planes);
    for (uint32_t el : kPatchElements)
        if (auto* vsc = dynamic_cast<CElementVSC*>(e[0]->Memory()->Element(el)))
            vsc->SyncShadow(planes);
    RecountPatchUsage(e);
    return true;
}

} // namespace kx3b::rules
