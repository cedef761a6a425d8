#include "GlobalPaste.h"

#include "ChCopy.h"
#include "Element.h"
#include "LibraryBase.h"
#include "MixerMemory.h"

namespace kx3b {

namespace {

constexpr uint32_t M2 = CElement::kAutomatic;

int32_t G(ElementTable e, uint32_t element, uint32_t channel, uint32_t word)
{
    const CElement* x = e[element];
    return x && channel < x->ChannelCount() && word < x->ParamCount() ? x->GetValue(channel, word, M2) : 0;
}

bool S(ElementTable e, uint32_t selection, uint32_t n) { return G(e, selection, n, 0) != 0; }

void ClearBoth(ElementTable e, uint32_t element, uint32_t c)
{
    e[element]->SetValueAndMark(c, 0, 0, kAllPlanes, M2);
    e[element]->SetValueAndMark(c ^ 1u, 0, 0, kAllPlanes, M2);
}

// A value of the current data while the context points at a scene record.
int32_t Live(ElementTable e, uint32_t element, uint32_t channel, uint32_t word)
{
    CMixerMemory& m = *e[0]->Memory();
    uint8_t* const scene = m.GetContextData();
    m.SetContextData(m.PrimaryBase());
    const int32_t v = G(e, element, channel, word);
    m.SetContextData(scene);
    return v;
}

// Lets pan-type words reach their related procedures, which the collection
// write switched off for the scene block.
void EnableRelatedForPan(ElementTable e, uint32_t el, uint32_t w, bool inputSide)
{
    if ((inputSide && G(e, 152, 0, 0) == 1) || (!inputSide && G(e, 153, 15, 0) == 0))
        return;
    const CElement* x = e[el];
    bool pan = false;
    if (el == 38)
        pan = x->GetMax(w, 0) == x->GetMax(1, 0) && x->GetMin(w, 0) == x->GetMin(1, 0);
    else if (el == 54 || el == 55 || el == 71 || el == 104)
        pan = x->ParamCount() > 5 && x->GetMax(w, 0) == x->GetMax(5, 0);
    if (pan)
        e[0]->Memory()->Context().flags |= kCtxRelatedOn;
}

// Pan of a single selected input of a pair: the live and the scene's pan
// mode must agree on whether it is 3; when both are 3 and the selection
// allows the word, the partner channel first gets the live pan value.
bool PanModesAgree(ElementTable e, uint32_t el, uint32_t w, uint32_t c)
{
    const int32_t live = Live(e, 38, c, 0);
    const int32_t scene = G(e, 38, c, 0);
    if ((live == 3) != (scene == 3))
        return false;
    const bool allowed = memSelectionRules(e, 152, el, w, c);
    if (allowed && live == 3)
        e[el]->SetValueAndMark(c ^ 1u, w, Live(e, 38, c, 1), kAllPlanes, M2);
    return allowed;
}

bool InputFilter(ElementTable e, uint32_t el, uint32_t w, uint32_t c, uint32_t)
{
    if (el == 125)
        return S(e, 152, 17);
    if (el == 132)
        return S(e, 152, 14);
    if (el == 145)
        return S(e, 152, 16);
    if (el < 30 || el > 55 || !S(e, 154, c))
        return false;
    const bool linkedWord = el == 30 || el == 31 || el == 41 || el == 43 || ((el == 38 || el == 40) && w == 0) ||
                            (el == 49 && w == 1) || (el == 50 && (w == 1 || w == 2));
    if (linkedWord) {
        if (!S(e, 154, c ^ 1u))
            return false;
        if (el == 30)
            return S(e, 152, 0);
    }
    if (S(e, 154, c) && !S(e, 154, c ^ 1u)) {
        if (el == 38 && w != 0)
            return PanModesAgree(e, el, w, c);
        if (el == 55 && (G(e, 54, c, 2) == 1 || G(e, 54, c ^ 1u, 2) == 1))
            return PanModesAgree(e, el, w, c);
        if (el == 42 && (S(e, 152, 0) != S(e, 152, 3)))
            ClearBoth(e, 41, c);
        if (el == 45 && (S(e, 152, 0) != S(e, 152, 4)))
            ClearBoth(e, 43, c);
    }
    EnableRelatedForPan(e, el, w, true);
    return memSelectionRules(e, 152, el, w, c);
}

bool OutputFilter(ElementTable e, uint32_t el, uint32_t w, uint32_t c, uint32_t)
{
    uint32_t offset = 0;
    if (el == 24) {
        if (!S(e, 155, 34))
            return false;
    } else if (el == 28 || el == 29 || (el >= 56 && el <= 75)) {
        if (el == 54 || el == 55) {
        } else if (!S(e, 155, c) && el != 28 && el != 29 && el != 61) {
            return false;
        }
    } else if (el == 54) {
        if (!(S(e, 153, 15) && w > 2 && S(e, 155, (w - 3) / 3)))
            return false;
        EnableRelatedForPan(e, 54, w, false);
        return true;
    } else if (el == 55) {
        if (G(e, 54, c, 2) != 0)
            return false;
        return S(e, 153, 15) && S(e, 155, 2 * w) && S(e, 155, 2 * w + 1);
    } else if (el >= 76 && el <= 89) {
        offset = 24;
        if (!S(e, 155, c + 24) && el != 76 && el != 80)
            return false;
    } else if (el >= 90 && el <= 108) {
        offset = 32;
        if (!S(e, 155, c + 32) && el != 94)
            return false;
    } else {
        return false;
    }
    const bool pairWord = el == 28 || el == 29 || el == 63 || el == 76 || el == 82 || el == 90 || el == 96 ||
                          ((el == 68 || el == 87 || el == 101) && w == 1);
    if (pairWord) {
        if (!S(e, 155, offset + c) || !S(e, 155, offset + (c ^ 1u)))
            return false;
        if (el == 28 || el == 76 || el == 90)
            return S(e, 153, 0);
        if (el == 29)
            return S(e, 153, 15);
    }
    if ((el == 61 || el == 80 || el == 94) && !S(e, 155, offset + c) && !S(e, 155, offset + (c ^ 1u)))
        return false;
    if ((el == 65 || el == 84 || el == 98) && S(e, 155, offset + c) && !S(e, 155, offset + (c ^ 1u)) &&
        (S(e, 153, 0) || S(e, 153, 4)))
        ClearBoth(e, el == 65 ? 63 : el == 84 ? 82 : 96, c);
    EnableRelatedForPan(e, el, w, false);
    return memSelectionRules(e, 153, el, w, c);
}

bool Kind2Filter(ElementTable e, uint32_t el, uint32_t w, uint32_t c, uint32_t)
{
    if (el == 115 && w == 0)
        return S(e, 156, c + 8) && S(e, 156, (c ^ 1u) + 8);
    if (el == 114 || ((el == 115 || el == 116) && w != 0)) {
        const uint32_t base = c < 12 ? 8 : 16;
        if (!S(e, 156, base + c))
            return false;
        if (S(e, 156, base + (c ^ 1u)))
            return true;
        ClearBoth(e, 115, c);
        return true;
    }
    if (el == 118)
        return w != 5 && w != 7 && w != 8 && S(e, 156, c + 20);
    if (el >= 109 && el <= 113)
        return S(e, 156, c);
    return false;
}

} // namespace

void CGlobalPaste::Init(CMixerMemory* memory)
{
    m_memory = memory;
    const uint32_t size = memory->Library(0)->GetEntrySize();
    memory->AllocateInArea((size + 3) / 4, 4, AreaCode(16));
    memory->AllocateInArea(64 * 20 / 4, 4, AreaCode(16));
    m_capture.assign(size, 0);
    for (PortRow& row : m_ports)
        row = PortRow{PortUnit{}, false, 0x20202020u, 0};
    m_prepared = false;
}

Status CGlobalPaste::Prepare()
{
    CLibraryBase& scenes = *m_memory->Library(0);
    if (const Status s = scenes.GetCurrentImage(0, 0, m_capture.data(), uint32_t(m_capture.size())))
        return s;
    ElementTable e = m_memory->Elements();
    for (uint32_t i = 0; i < 64; ++i) {
        PortRow& row = m_ports[i];
        row.patch = G(e, 125, i, 0);
        row.name = uint32_t(G(e, 132, i, 0));
        memGetPortUnit(e, uint32_t(row.patch), &row.unit, &row.found);
    }
    m_prepared = true;
    if (m_memory->CallbacksOn())
        m_memory->Post(8183, 24, {0, 0, 1});
    return kOk;
}

bool CGlobalPaste::IsLinkedFrom(uint32_t library, uint32_t entry, bool protectedOnly) const
{
    ElementTable e = m_memory->Elements();
    if (G(e, 146, 14, 0) != 1 || !(library == 1 || library == 2 || library == 11))
        return false;
    CLibraryBase& scenes = *m_memory->Library(0);
    for (uint32_t i = 1; i <= scenes.GetLastEntry(); ++i) {
        uint32_t linked = 0;
        bool on = false;
        if (scenes.GetSceneLink(library, i, &linked, &on) == kOk && linked == entry &&
            (protectedOnly ? scenes.IsProtected(i) : scenes.IsReadOnly(i)))
            return true;
    }
    return false;
}

bool CGlobalPaste::IsLinkedFromProtectedScene(uint32_t library, uint32_t entry) const
{
    return IsLinkedFrom(library, entry, true);
}

bool CGlobalPaste::IsLinkedFromReadOnlyScene(uint32_t library, uint32_t entry) const
{
    return IsLinkedFrom(library, entry, false);
}

Status CGlobalPaste::Paste(uint32_t kind, uint32_t n, uint32_t planes)
{
    if (!m_prepared)
        return kNotAvailable;
    struct Running {
        bool& flag;
        const bool saved;
        explicit Running(bool& f) : flag(f), saved(f) { flag = true; }
        ~Running() { flag = saved; }
    } running(m_pasting);
    CLibraryBase& scenes = *m_memory->Library(0);
    if (kind >= 4)
        return kOutOfRange;
    if (n <= scenes.GetLastPresetEntry())
        return kReadOnly;
    if (n >= scenes.GetLastEntry() - scenes.GetFirstEntry() + 1)
        return kOutOfRange;
    ElementTable e = m_memory->Elements();
    const bool sceneProtected = scenes.IsProtected(n);
    if (sceneProtected && G(e, 146, 14, 0) != 0)
        return kProtected;
    Status status = kOk;
    if (!sceneProtected) {
        if (!scenes.HasData(n, false))
            return kNotAvailable;
        if (kind == 3)
            return kOutOfRange;
        static const RecallFilter filters[3] = {InputFilter, OutputFilter, Kind2Filter};
        if (const Status s = e[0]->RedirectToRecord(n))
            return s;
        const RecallFilter saved = scenes.GetValueFilter();
        scenes.SetValueFilter(filters[kind]);
        status = scenes.WriteRecord(0, 0, planes, m_capture.data());
        scenes.SetValueFilter(saved);
        if (uint32_t(G(e, 302, 0, 5)) == n)
            scenes.DropStoreUndo();
        if (uint32_t(G(e, 302, 0, 12)) == n)
            scenes.DropEditUndo();
        scenes.UpdateEntryChecksum(n);
        m_memory->SetContextData(m_memory->PrimaryBase());
        if (status != kOk)
            return status;
    }
    uint32_t patchEntry = 0, headAmpEntry = 0;
    bool patchWritten = false, headAmpWritten = false;
    if (kind == 0) {
        uint32_t p = 0;
        bool on = false;
        CLibraryBase& patches = *m_memory->Library(1);
        if (scenes.GetSceneLink(1, n, &p, &on) == kOk && p != 0 && !IsLinkedFromProtectedScene(1, p)) {
            patchEntry = p - 1;
            if (patches.HasData(patchEntry, false) && !patches.IsPresetEntry(patchEntry))
                for (uint32_t i = 0; i < 64; ++i) {
                    if (!S(e, 154, i))
                        continue;
                    if (S(e, 152, 17))
                        patchWritten |= patches.SetValueInEntry(patchEntry, 125, 0, i, m_ports[i].patch) == kOk;
                    if (S(e, 152, 14))
                        patchWritten |= patches.SetValueInEntry(patchEntry, 132, 0, i, int32_t(m_ports[i].name)) == kOk;
                }
        }
        CLibraryBase& headAmps = *m_memory->Library(11);
        if (scenes.GetSceneLink(11, n, &p, &on) == kOk && p != 0 && !IsLinkedFromProtectedScene(11, p)) {
            headAmpEntry = p - 1;
            if (headAmps.HasData(headAmpEntry, false) && !headAmps.IsPresetEntry(headAmpEntry))
                for (uint32_t i = 0; i < 64; ++i) {
                    const PortRow& row = m_ports[i];
                    if (!S(e, 154, i) || !S(e, 152, 16) || !row.found)
                        continue;
                    const uint32_t u = row.unit.unit, in = row.unit.input;
                    headAmpWritten |= headAmps.SetValueInEntry(headAmpEntry, 145, in + 5, u, row.unit.gain) == kOk;
                    headAmps.SetValueInEntry(headAmpEntry, 145, in + 13, u, row.unit.hpf);
                    headAmps.SetValueInEntry(headAmpEntry, 145, in + 21, u, row.unit.hpfFrequency);
                    headAmps.SetValueInEntry(headAmpEntry, 145, in + 29, u, row.unit.phantom);
                }
        }
    }
    if (m_memory->CallbacksOn()) {
        if (!sceneProtected)
            m_memory->Post(planes, 25, {kind, 0, 1, n});
        if (patchWritten)
            m_memory->Post(planes, 25, {kind, 0, 2, patchEntry});
        if (headAmpWritten)
            m_memory->Post(planes, 25, {kind, 0, 3, headAmpEntry});
    }
    return status;
}

} // namespace kx3b
