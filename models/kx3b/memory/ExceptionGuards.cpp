// The checks the exception procedures share: recall and write activity of
// the libraries, the recall-safe and edit-protect switches, the recall-safe
// patch scans, follow links, quantising and patch moves.
#include "ExceptionGuards.h"

#include "ChCopy.h"
#include "Element.h"
#include "LibraryBase.h"
#include "MixerMemory.h"

namespace kx3b::detail {

bool Recalling(const Rule& x, uint32_t library)
{
    uint32_t entry = 0;
    const CLibraryBase* l = x.m.Library(library);
    return l != nullptr && l->ReadRecallState(&entry);
}

bool Writing(const Rule& x, uint32_t library)
{
    const CLibraryBase* l = x.m.Library(library);
    return l != nullptr && l->IsRecalling();
}

// A scene, input patch or output patch library recalls or writes a record.
bool PatchActivity(const Rule& x)
{
    for (uint32_t l = 0; l < 3; ++l)
        if (Recalling(x, l) || Writing(x, l))
            return true;
    return false;
}


// Whether recall-safe entry i of element s (275-277) is on with a kind in mask.
bool Safe(const Rule& x, uint32_t s, uint32_t i, uint32_t mask)
{
    return G(x.e, s, i, 0) == 1 && (uint32_t(G(x.e, s, i, 1)) & mask) != 0;
}

Status RecallSafeCheck(const Rule& x, uint32_t kind)
{
    if (G(x.e, 274, 0, 0) != 1 || !PatchActivity(x))
        return kOk;
    const uint32_t el = x.r->elementId, ch = x.r->channel, p = x.r->parameter;
    uint32_t s = 0, i = 0;
    bool pair = false;
    if (el == 24)
        s = 277, i = 2;
    else if (el == 28)
        s = 275, i = ch & ~1u, pair = true;
    else if (el == 29 || In(el, 56, 75) || el == 334)
        s = 275, i = ch;
    else if (el == 54)
        s = 275, i = (p - 3) / 3;
    else if (el == 55)
        s = 275, i = 2 * p, pair = true;
    else if (el == 76)
        s = 276, i = ch & ~1u, pair = true;
    else if (In(el, 77, 89) || el == 335)
        s = 276, i = ch;
    else if (el == 90)
        s = 277, i = ch & ~1u, pair = true;
    else if (In(el, 91, 108) || el == 336)
        s = 277, i = ch;
    else if (el == 133)
        s = ch < 24 ? 275 : ch < 32 ? 276 : 277, i = ch < 24 ? ch : ch < 32 ? ch - 24 : ch - 32;
    else
        return kOk;
    const uint32_t k = kind | 1;
    if (Safe(x, s, i, k) || (pair && Safe(x, s, i + 1, k)))
        return kRefused;
    return kOk;
}

Status OnSafeCheck(const Rule& x, uint32_t n, uint32_t m)
{
    if (x.r->value != 1 || G(x.e, 206, 0, 13) == 0)
        return kOk;
    auto on = [&](uint32_t id) {
        const CElement* el = x.e[id];
        return el != nullptr && x.r->channel < el->ChannelCount() && el->GetPrimaryValue(x.r->channel, 0, false) != 0;
    };
    return on(n) || on(m) ? kNotAvailable : kOk;
}

void NoteRefusal(const Rule& x, uint32_t library)
{
    CLibraryBase* l = x.m.Library(library);
    if (l != nullptr && !l->WasRecallRefused())
        l->MarkRecallRefused();
}

// The protection switches of element 328 against edits while library l
// recalls: word 17 lets a recall through, word 4 with word k refuses.
Status EditProtect(const Rule& x, uint32_t library, uint32_t k, bool copyPreCheck)
{
    if (copyPreCheck && x.m.ChannelCopy().IsMoving())
        return kOk;
    const bool recalling = Recalling(x, library);
    if (recalling && G(x.e, 328, 0, 17) == 0)
        return kOk;
    if (!(Lock(x, 4) && Lock(x, k)))
        return kOk;
    const CLibraryBase* l = x.m.Library(library);
    if (l != nullptr && !l->WasRecallRefused() && recalling && Lock(x, 17)) {
        NoteRefusal(x, library);
        if ((library == 1 || library == 2) && Recalling(x, 0))
            NoteRefusal(x, 0);
    }
    return kRefused;
}

Status CollectionProtect(const Rule& x, uint32_t k) { return Lock(x, 4) && Lock(x, k) ? kRefused : kOk; }

Status SceneEditGuard(const Rule& x)
{
    const uint32_t el = x.r->elementId;
    if (el == 24)
        if (const Status s = RecallSafeCheck(x, 1))
            return s;
    const bool scene = Recalling(x, 0);
    if ((el == 23 || el == 24 || el == 29) && scene && Lock(x, 17) && Lock(x, 4) && Lock(x, 5)) {
        NoteRefusal(x, 0);
        return kRefused;
    }
    const CElement* e = x.e[el];
    const bool area0 = e != nullptr && e->HasStorage() && e->GetAreaCode() == AreaCode(0);
    if ((!area0 || !scene) && Lock(x, 4) && Lock(x, 5))
        return kRefused;
    return kOk;
}

bool SourceSafe(const Rule& x, int32_t v, const Ranges& t, uint32_t mask)
{
    for (uint32_t k = 0; k < t.count; ++k)
        if (In(v, t.lo[k], t.hi[k]))
            return Safe(x, 275 + k, uint32_t(v - t.lo[k]), mask);
    return false;
}

Status BusSafeCheck(const Rule& x, uint32_t n)
{
    const uint32_t s = n <= 23 ? 275 : n >= 32 ? 277 : 276;
    const uint32_t i = n <= 23 ? n : n >= 32 ? n - 32 : n - 24;
    return Safe(x, s, i, 0x201) ? kRefused : kOk;
}

bool SafeActive(const Rule& x) { return G(x.e, 274, 0, 0) == 1 && PatchActivity(x); }

Status PatchSafeScan(const Rule& x, const ScanList& list, uint32_t channel)
{
    if (!SafeActive(x))
        return kOk;
    for (uint32_t k = 0; k < list.count; ++k)
        if (SourceSafe(x, G(x.e, list.element, channel, list.params[k]), *list.ranges, 0x201))
            return kRefused;
    return kOk;
}
Status PatchSafeScan(const Rule& x, const ScanList& list) { return PatchSafeScan(x, list, x.r->channel); }

bool PatchSafeActive(const Rule& x)
{
    return In(x.r->elementId, 127, 139) && G(x.e, 274, 0, 0) != 0 && PatchActivity(x);
}

// PatchSafeA (inputFirst) and PatchSafeB: the current source must not be a
// recall-safe one; a new source that is clears the patch instead.
Status PatchSafe(const Rule& x, bool inputFirst)
{
    if (!PatchSafeActive(x))
        return kOk;
    const uint32_t el = x.r->elementId;
    const Ranges* a = &kA2;
    const Ranges* b = &kB2;
    if (el == 132 || el == 134)
        return kOk;
    if (el == 129 || el == 137) {
        a = &kA1;
        b = &kB1;
    } else if (el == 130 || el == 138) {
        if (inputFirst)
            return kOk;
        a = &kNone;
        b = &kB3;
    } else if (el == 133) {
        if (inputFirst)
            return kOk;
        const int32_t v = x.r->value;
        if (In(v, 137, 148) || In(v, 159, 166)) {
            const CElement* e = x.e[133];
            for (uint32_t i = 0; e && i < e->ChannelCount(); ++i)
                if (G(x.e, 133, i, x.r->parameter) == v)
                    if (const Status s = BusSafeCheck(x, i))
                        return s;
        }
        return BusSafeCheck(x, x.r->channel);
    }
    const Ranges& first = inputFirst ? *a : *b;
    const Ranges& second = inputFirst ? *b : *a;
    const uint32_t firstMask = inputFirst ? 0x101 : 0x201;
    const uint32_t secondMask = inputFirst ? 0x201 : 0x101;
    const int32_t cur = Current(x);
    if (SourceSafe(x, cur, first, firstMask))
        return kRefused;
    if (!SourceSafe(x, x.r->value, first, firstMask))
        return kOk;
    if (SourceSafe(x, cur, second, secondMask))
        return kRefused;
    x.r->value = 0;
    return kOk;
}
Status PatchSafeA(const Rule& x) { return PatchSafe(x, true); }
Status PatchSafeB(const Rule& x) { return PatchSafe(x, false); }

struct PatchPair {
    uint32_t element, partner;
    int32_t lo, hi;
};
constexpr PatchPair kPatchPairs[] = {
    {127, 135, 37, 148}, {128, 136, 37, 148}, {131, 139, 37, 148}, {129, 137, 25, 80}, {130, 138, 1, 56}};

Status PatchSafeC(const Rule& x)
{
    if (!PatchSafeActive(x))
        return kOk;
    for (const PatchPair& row : kPatchPairs) {
        if (row.element != x.r->elementId || !In(x.r->value, row.lo, row.hi))
            continue;
        int32_t n = Current(x);
        if (n == 0)
            n = G(x.e, row.partner, x.r->channel, x.r->parameter);
        if (n == 0)
            continue;
        uint32_t mask = 0x101;
        if (n > row.hi) {
            mask = 0x201;
            n = n - row.hi - 1;
        } else {
            n = n - 1;
        }
        if (n < 0 || n > 35)
            continue;
        const uint32_t s = n <= 23 ? 275 : n <= 31 ? 276 : 277;
        const uint32_t i = uint32_t(n <= 23 ? n : n <= 31 ? n - 24 : n - 32);
        if (Safe(x, s, i, mask))
            return kRefused;
    }
    return kOk;
}

// Moves the write to the first linked channel of a follow group.
void FollowLink(const Rule& x, const LinkSet& set)
{
    if (x.m.IsQuiet() || G(x.e, 197, 0, 6) != 1 || G(x.e, 197, 0, 7) <= 1)
        return;
    uint32_t a = 0;
    for (const Link& l : set.links)
        if (l.element == x.r->elementId)
            a = l.link;
    if (a == 0)
        return;
    const int32_t g = G(x.e, a, x.r->channel, 0);
    if (g == 0)
        return;
    for (const LinkRow& row : set.rows) {
        const CElement* source = x.e[row.source];
        for (uint32_t j = 0; source && j < source->ChannelCount(); ++j) {
            if (x.r->elementId == row.target && j == x.r->channel)
                continue;
            if (G(x.e, row.source, j, 0) == g && G(x.e, row.on, j, 0) == 1) {
                x.r->elementId = row.target;
                x.r->channel = j;
                return;
            }
        }
    }
}

// Rounds the new value away from the current one to a step of n.
Status Quantise(const Rule& x, int32_t n)
{
    const int64_t c = Current(x), v = x.r->value;
    if (v > c)
        x.r->value = int32_t(c + n * ((v - c + n - 1) / n));
    else if (v < c)
        x.r->value = int32_t(c - n * ((c - v + n - 1) / n));
    return kOk;
}

// The input-patch (library 1) and output-patch (library 2) protections a
// patch move touches, by where the old and new sources lie.
Status PatchMoveGuard(const Rule& x, int32_t old, int32_t lo, int32_t hi)
{
    const int32_t v = x.r->value;
    const bool oldIn = In(old, lo, hi), newIn = In(v, lo, hi);
    bool input = false, output = false;
    if (old == 0 && v == 0)
        return kOk;
    if (old == 0)
        (newIn ? input : output) = true;
    else if (!oldIn)
        output = true, input = newIn;
    else if (!newIn && v != 0)
        input = output = true;
    else
        input = true;
    if (input)
        if (const Status s = EditProtect(x, 1, 8))
            return s;
    if (output) {
        if (const Status s = EditProtect(x, 2, 9))
            return s;
        if (lo == 25)
            return PatchSafeScan(x, kS137);
    }
    return kOk;
}

// The old source of a patch pair: the element's own value, or its partner's.
int32_t OldSource(const Rule& x, uint32_t partner)
{
    const int32_t cur = Current(x);
    return cur != 0 ? cur : G(x.e, partner, x.r->channel, x.r->parameter);
}

// Clears the aimed-at entry and lets the set path write the partner instead.
Status PatchMove(const Rule& x, uint32_t partner)
{
    CElement* e = x.e[x.r->elementId];
    e->CallRelatedProc(x.r->elementId, x.r->channel, x.r->parameter, 0, x.planes);
    e->SetElementValue(x.r->elementId, x.r->channel, x.r->parameter, 0, x.planes);
    x.r->elementId = partner;
    return kOk;
}
} // namespace kx3b::detail
