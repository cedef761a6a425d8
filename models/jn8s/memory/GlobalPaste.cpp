// Global paste: Prepare takes the current memory as a scene record; Paste
// writes the values its kind's filter allows into one stored scene.
#include <cstring>

#include "Jn8sPatch.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"

namespace jn8s {

namespace {

constexpr uint32_t kInputItems = 168, kOutputItems = 169, kInputs = 170, kOutputs = 171, kRacks = 172;

CGlobalPaste& Paste(CElement* const* el) { return *MemoryOf(el).GetGlobalPaste(); }
bool On(CElement* const* el, uint32_t element, uint32_t ch) { return Raw(el, element, ch, 0) != 0; }

// The bus type of a mix (34) or matrix (37) as the current context reads it.
int32_t BusType(CElement* const* el, uint32_t element, uint32_t bus)
{
    return el[element]->GetValueNoLock(bus, 0, false);
}

bool PairSend(CElement* const* el, uint32_t pairElement, uint32_t e, uint32_t a, uint32_t b)
{
    const uint32_t m = (a - 3) / 3;
    if (Raw(el, pairElement, m, 0) != 1) return true;
    if (m % 2 == 1) {
        el[e]->SetValue(b, a, Raw(el, e, b, a - 3), kAllPlanes, 0);
        return false;
    }
    el[e]->SetValue(b, a + 3, Paste(el).SourceValue(e, a, b), kAllPlanes, 0);
    return true;
}

void EnablePasteProcs(CElement* const* el, uint32_t x, uint32_t p, bool inputSide)
{
    if (inputSide ? Raw(el, kInputItems, 0, 0) == 1 : Raw(el, kOutputItems, 15, 0) == 0) return;
    CElement* e = el[x];
    bool enable = false;
    if (x == 49 || x == 67) enable = e->GetMax(p, 0) == e->GetMax(1, 0) && e->GetMin(p, 0) == e->GetMin(1, 0);
    else if (x == 66 || x == 84 || x == 115) enable = e->GetMax(p, 0) == e->GetMax(5, 0);
    if (enable) el[0]->SetProcsEnabled(true, false);
}

// Pan mode 3 (stereo pan) must agree between the current channel and the scene.
bool PanModesAgree(int32_t current, int32_t scene) { return (current == 3) == (scene == 3); }

bool InputFilter(CElement* const* el, uint32_t x, uint32_t p, uint32_t a, uint32_t)
{
    CGlobalPaste& gp = Paste(el);
    const uint32_t b = a ^ 1u;
    if (x < 39 || x > 69 || !On(el, kInputs, a) || (x == 44 && p != 0)) return false;
    const bool pairChecked = x == 39 || x == 40 || x == 52 || x == 55 || ((x == 49 || x == 51) && p == 0) ||
                             (x == 61 && (p == 1 || p == 2));
    if (pairChecked) {
        if (!On(el, kInputs, a) || !On(el, kInputs, b)) return false;
        if (x == 39) return On(el, kInputItems, 0);
    }
    if (On(el, kInputs, b)) {
        EnablePasteProcs(el, x, p, true);
    } else if (x == 49 && p != 0) {
        const int32_t m = gp.CurrentValue(49, 0, a), v = gp.CurrentValue(49, 1, a), scene = Raw(el, 49, a, 0);
        if (!PanModesAgree(m, scene)) return false;
        if (m == 3 && scene == 3 && memIsPasteSelected(el, 49, p, kInputItems, a)) Forced(el, 49, b, p, v, kAllPlanes);
    } else if (x == 54 || x == 57) {
        if (Raw(el, kInputItems, 0, 0) == 1 || Raw(el, kInputItems, x == 54 ? 3 : 4, 0) == 1)
            for (uint32_t c : {a, b}) Forced(el, x == 54 ? 52 : 55, c, 0, 0, kAllPlanes);
        EnablePasteProcs(el, x, p, true);
    } else if (x == 67) {
        if (Raw(el, 66, a, 2) == 1 || Raw(el, 66, b, 2) == 1) {
            const int32_t m = gp.CurrentValue(49, 0, a), v = gp.CurrentValue(49, 1, a), scene = Raw(el, 49, a, 0);
            if (!PanModesAgree(m, scene)) return false;
            if (m == 3 && scene == 3 && memIsPasteSelected(el, 67, p, kInputItems, a)) Forced(el, 67, b, p, v, kAllPlanes);
        }
        EnablePasteProcs(el, x, p, true);
    } else {
        EnablePasteProcs(el, x, p, true);
    }
    if (x == 41) return false;
    if (x == 47 && (Raw(el, kInputItems, 0, 0) == 1 || Raw(el, kInputItems, 16, 0) == 1)) return true;
    return memIsPasteSelected(el, x, p, kInputItems, a);
}

bool Selected(CElement* const* el, uint32_t ch) { return On(el, kOutputs, ch); }

// Matrix, mix or stereo strip rules of the output filter; false refuses.
struct Strip {
    uint32_t offset, pairElement, refusedIfParam, pairRead, sendException, partnerElement, unselectedA, unselectedB;
};

bool OutputFilter(CElement* const* el, uint32_t x, uint32_t p, uint32_t a, uint32_t)
{
    CGlobalPaste& gp = Paste(el);
    const uint32_t b = a ^ 1u, d = a & ~1u, g = p >= 3 ? (p - 3) / 3 : 0;
    bool f = false;
    auto stripRules = [&](const Strip& s, bool* refused) {
        if (Selected(el, s.offset + a)) {
            if (x == s.refusedIfParam && p != 0) return *refused = true, false;
            if (On(el, s.pairElement, a)) {
                if (s.pairRead && x == s.pairRead && p == 0) return true;
                if (!(x == s.sendException && p == 4)) f = true;
            } else if (s.partnerElement && x == s.partnerElement && !Selected(el, s.offset + b)) {
                return *refused = true, false;
            }
        } else if (x != s.unselectedA && x != s.unselectedB) {
            return *refused = true, false;
        }
        return false;
    };
    bool refused = false;
    bool continues = false;
    if (x == 29) {
        if (!Selected(el, 26)) return false;
        continues = true;
    } else if (x == 36 || x == 37 || x == 38 || (x >= 90 && x <= 102)) {
        if (stripRules({16, 36, 90, 95, 98, 37, 36, 93}, &refused)) return gp.SourceValue(95, 0, a) == 1;
        if (refused) return false;
        if (x == 36 && gp.SourceValue(36, 0, a) == 1)
            for (uint32_t e : {68u, 84u, 115u})
                for (uint32_t c = 0; c < el[e]->GetChannelCount(); ++c)
                    SetEl(el, e, c, 3 * d + 8, Raw(el, e, c, 3 * d + 5), 0);
        continues = true;
    } else if ((x >= 33 && x <= 35) || (x >= 70 && x <= 83) || (x >= 86 && x <= 89) ||
               (x == 85 && Raw(el, 84, a, 2) != 0)) {
        if (stripRules({0, 33, 73, 78, 81, 34, 33, 76}, &refused)) return gp.SourceValue(78, 0, a) == 1;
        if (refused) return false;
        if (x == 33 && gp.SourceValue(33, 0, a) == 1)
            for (uint32_t c = 0; c < el[66]->GetChannelCount(); ++c) SetEl(el, 66, c, 3 * d + 8, Raw(el, 66, c, 3 * d + 5), 0);
        continues = true;
    } else if ((x >= 103 && x <= 114) || x == 117 || x == 118 || (x == 116 && Raw(el, 115, a, 2) != 0)) {
        if (Selected(el, 24 + a)) {
            if (x == 104 && p != 0) return false;
            if (On(el, 103, a) && !(x == 112 && p == 4)) f = true;
        } else if (x != 107) {
            return false;
        }
        continues = true;
    } else if (x == 66) {
        if (On(el, kOutputItems, 15) && p > 2 && (Selected(el, g) || (On(el, 33, g) && Selected(el, g ^ 1u))))
            return memIsPasteSelected(el, 66, p, kOutputItems, a);
        return false;
    } else if (x == 67) {
        if (Raw(el, 66, a, 2) != 0 || !On(el, kOutputItems, 15) || !Selected(el, 2 * p)) return false;
        return Selected(el, 2 * p + 1);
    } else if (x == 68 || x == 84 || x == 115) {
        if (On(el, kOutputItems, 15)) {
            if (p < 3) return false;
            if (Selected(el, 16 + g) || (On(el, 36, g) && Selected(el, 16 + (g ^ 1u))))
                return memIsPasteSelected(el, x, p, kOutputItems, a);
        }
        if (x == 68) return false;
        if (!Selected(el, x == 84 ? a : 24 + a)) return false;
        if (!On(el, kOutputItems, 0) &&
            (!On(el, kOutputItems, p == 3 * g + 3 ? 13 : 12) || !On(el, kOutputItems, g + 34)))
            return false;
        const int32_t s = gp.SourceValue(36, 0, g);
        if (!On(el, kOutputItems, 15) && Selected(el, 16 + g)) {
            if (s != 1) return true;
            if (g % 2 == 1) el[x]->SetValue(a, p, Raw(el, x, a, p - 3), kAllPlanes, 0);
            return false;
        }
        if (el[x]->GetMax(p, 0) == el[x]->GetMax(5, 0) || a % 2 == 1) return true;
        if (Raw(el, x == 84 ? 33 : 103, a, 0) == 1) el[x]->SetValue(a + 1, p, gp.SourceValue(x, p, a), kAllPlanes, 0);
        return true;
    } else if (x == 69 || x == 85 || x == 116) {
        if (x == 69 && Raw(el, 68, a, 2) != 0) return false;
        if (x == 85 && Raw(el, 84, a, 2) == 0) return false;
        if (x == 116 && Raw(el, 115, a, 2) == 0) return false;
        if (On(el, kOutputItems, 15) && Selected(el, 16 + 2 * p) && Selected(el, 16 + 2 * p + 1)) return true;
        if (x == 69 || !Selected(el, x == 85 ? a : 24 + a)) return false;
        if (On(el, kOutputItems, 0)) return true;
        return On(el, kOutputItems, 12) && On(el, kOutputItems, 2 * p + 34) && On(el, kOutputItems, 2 * p + 35);
    }
    if (!continues) return false;
    // Pairs are pasted whole.
    struct PairRow {
        uint32_t a, b, offset;
    };
    for (const PairRow& row : {PairRow{33, 79, 0}, PairRow{36, 96, 16}, PairRow{103, 110, 24}}) {
        if (x != row.a && x != row.b) continue;
        const uint32_t i = a + row.offset;
        if (!Selected(el, i) || !Selected(el, i ^ 1u)) return false;
        if (x == row.a) return On(el, kOutputItems, 0);
    }
    if (x == 76 && !Selected(el, a) && !Selected(el, b)) return false;
    if (x == 93 && !Selected(el, 16 + a) && !Selected(el, 16 + b)) return false;
    const uint32_t offset = x == 98 ? 16 : x == 112 ? 24 : 0;
    if ((x == 81 || x == 98 || x == 112) && Selected(el, a + offset) && !Selected(el, (a + offset) ^ 1u) &&
        (Raw(el, kOutputItems, 0, 0) == 1 || Raw(el, kOutputItems, 4, 0) == 1)) {
        const uint32_t off = x == 81 ? 79 : x == 98 ? 96 : 110;
        for (uint32_t c : {a, b}) Forced(el, off, c, 0, 0, kAllPlanes);
    }
    EnablePasteProcs(el, x, p, false);
    const bool r = memIsPasteSelected(el, x, p, kOutputItems, a);
    if (!r || (!f && x != 34 && x != 37)) return r;
    const int32_t v = gp.SourceValue(x, p, a);
    if (f) SetEl(el, x, b, p, v, 0);
    if (v == 2 && ((x == 34 && Selected(el, a) && Selected(el, b)) || (x == 37 && Selected(el, 16 + a) && Selected(el, 16 + b)))) {
        const uint32_t sends = x == 34 ? 66 : 68;
        const uint32_t e = f ? d : a;
        for (uint32_t c = 0; c < 56; ++c) {
            SetEl(el, sends, c, 3 * e + 4, 0, 0);
            if (f) SetEl(el, sends, c, 3 * e + 7, 0, 0);
        }
    }
    return r;
}

bool RackFilter(CElement* const* el, uint32_t x, uint32_t p, uint32_t a, uint32_t)
{
    auto rack = [&](uint32_t r) { return On(el, kRacks, r + 8); };
    if (x == 126 && p == 1) return rack(a) && rack(a ^ 1u);
    if (x >= 119 && x <= 123) return On(el, kRacks, a);
    if (x == 126) {
        const int32_t type = Raw(el, 125, a, 0);
        if (p == 0 || (type != 1 && type != 2) || !rack(a)) return false;
        if (!rack(a ^ 1u))
            for (uint32_t c : {a, a ^ 1u}) Forced(el, 126, c, 1, 0, kAllPlanes);
        return true;
    }
    if (x == 127) {
        if (Raw(el, 125, a + 4, 0) != 3 || p == 5 || p == 7 || p == 8) return false;
        return On(el, kRacks, a + 12);
    }
    if (x == 128) return Raw(el, 125, a, 0) == 4 && rack(a);
    if (x == 125) return rack(a);
    return false;
}

bool PasteInsertPatch(CElement* const* el, uint32_t e, uint32_t w, uint32_t a)
{
    if (!On(el, kInputItems, 17)) return false;
    static constexpr uint32_t kChannelBase[4] = {79, 127, 143, 151};
    auto rackType = [&](int32_t f) { return Raw(el, 125, uint32_t(f), 0); };
    const int32_t q = Paste(el).SourceValue(e, 0, a);
    if (q < 105) {
        const int32_t u = Raw(el, e, a, 0);
        if (u < 105) return true;
        const int32_t f = (u - 105) / 2;
        if (f > 7 || (rackType(f) != 1 && rackType(f) != 2)) return true;
        SetEl(el, w, a, 0, 0, 0);
        SetEl(el, 151, uint32_t(f), uint32_t(~u & 1), 0, 0);
        return true;
    }
    const int32_t f = (q - 105) / 2;
    if (f > 7 || (rackType(f) != 1 && rackType(f) != 2)) return true;
    SetEl(el, w, a, 0, 1, 0);
    SetEl(el, 151, uint32_t(f), uint32_t(~q & 1), int32_t(a + kChannelBase[e - 139]), 0);
    return true;
}

bool PatchFilter(CElement* const* el, uint32_t x, uint32_t p, uint32_t a, uint32_t)
{
    if (x == 138) return On(el, kInputItems, 17);
    if (x == 147 || x == 148) return On(el, kInputItems, 14);
    if (x == 149 || x == 150 || x == 152) return On(el, kOutputItems, 17);
    if (x >= 153 && x <= 158) return On(el, kOutputItems, 14);
    static constexpr uint32_t kSwitch[4] = {45, 74, 91, 105};
    if (x >= 139 && x <= 142) return PasteInsertPatch(el, x, kSwitch[x - 139], a);
    if (x != 151) return false;
    if (!On(el, kOutputItems, 17)) return false;
    const int32_t type = Raw(el, 125, a, 0);
    if (type != 1 && type != 2) return true;
    struct Kind {
        int32_t first, last;
        uint32_t patch, insertSwitch;
    };
    static constexpr Kind kKinds[4] = {{79, 126, 139, 45}, {127, 142, 140, 74}, {143, 150, 141, 91}, {151, 153, 142, 105}};
    auto apply = [&](int32_t code, int32_t patch, int32_t on) {
        for (const Kind& k : kKinds)
            if (code >= k.first && code <= k.last) {
                SetEl(el, k.patch, uint32_t(code - k.first), 0, patch, 0);
                SetEl(el, k.insertSwitch, uint32_t(code - k.first), 0, on, 0);
            }
    };
    const int32_t q = Paste(el).SourceValue(151, p, a);
    if (q >= 79 && q <= 153) apply(q, int32_t(105 + 2 * a + p), 1);
    else if (q == 0) apply(Raw(el, 151, a, p), 0, 0);
    return true;
}

constexpr WriteFilter kPasteFilters[4] = {InputFilter, OutputFilter, RackFilter, PatchFilter};

}  // namespace

bool memIsPasteSelected(CElement* const* el, uint32_t e, uint32_t a, uint32_t s, uint32_t b)
{
    auto item = [&](uint32_t k) { return k < el[s]->GetChannelCount() && Raw(el, s, k, 0) != 0; };
    switch (e) {
    case 33: case 36: case 39: case 56: case 58: case 80: case 82: case 97: case 99: case 103: case 111: case 113:
        return false;
    default: break;
    }
    const uint32_t m = a >= 3 ? (a - 3) / 3 : 0;
    const bool firstOfBus = a >= 3 && a == 3 * m + 3;
    if (e == 66 && a >= 3 && !firstOfBus && BusType(el, 34, m) == 2) return false;
    if ((e == 68 || e == 84 || e == 115) && a >= 3 && !firstOfBus && BusType(el, 37, m) == 2) return false;
    if (e == 67 && BusType(el, 34, 2 * a) == 2) return false;
    if ((e == 69 || e == 85 || e == 116) && BusType(el, 37, 2 * a) == 2) return false;
    if (item(0)) {
        if (s == 168 && e == 66 && a >= 3) return PairSend(el, 33, e, a, b);
        if (s == 168 && e == 68 && a >= 3) return PairSend(el, 36, e, a, b);
        return true;
    }
    if (s == 169 && item(15)) {
        if (e == 66 && a >= 3) return PairSend(el, 33, e, a, b);
        if ((e == 68 || e == 84 || e == 115) && a >= 3) return PairSend(el, 36, e, a, b);
    }
    auto sends = [&](uint32_t first, uint32_t other, uint32_t bus, uint32_t pair) {
        if (a < 3 || !item(firstOfBus ? first : other) || !item(bus + m)) return false;
        if (m % 2 == 1 && Raw(el, pair, m, 0) == 1) return el[e]->GetMax(a, 0) != el[e]->GetMax(5, 0);
        return true;
    };
    switch (e) {
    case 51: case 78: case 95: case 109: return item(1);
    case 59: case 60: case 83: case 100: case 114: return item(2);
    case 52: case 54: return item(3);
    case 55: case 57: case 79: case 81: case 96: case 98: case 110: case 112: return item(4);
    case 50: case 77: case 94: case 108: return item(6);
    case 48: case 75: case 92: case 106: return item(7);
    case 49: case 76: case 93: case 107: return item(8);
    case 45: case 74: case 91: case 105: return item(9);
    case 66: return sends(11, 10, 18, 33);
    case 68: case 84: case 115: return sends(13, 12, 34, 36);
    case 67: return item(10) && (item(8) || Raw(el, 66, b, 2) == 0) && (item(18 + 2 * a) || item(19 + 2 * a));
    case 69: case 85: case 116: return item(12) && (item(34 + 2 * a) || item(35 + 2 * a));
    default: return false;
    }
}

CGlobalPaste::CGlobalPaste(CMixerMemory* memory) : memory_(memory)
{
    CLibraryBase* scenes = memory->GetLibrary(0);
    sceneSize_ = scenes ? scenes->GetEntrySize() : 0;
    scene_ = static_cast<uint8_t*>(memory->AllocateInArea((sceneSize_ + 3) / 4, 2, kAreaWork));
    ports_ = static_cast<uint8_t*>(memory->AllocateInArea(336, 2, kAreaWork));
    if (scene_) std::memset(scene_, 0, sceneSize_);
    if (ports_)
        for (uint32_t i = 0; i < 56; ++i) {
            std::memset(ports_ + 24 * i, 0, 24);
            std::memset(ports_ + 24 * i + 12, ' ', 8);
        }
}

bool CGlobalPaste::AddPasteCallback(uint32_t planes, Callback callback)
{
    vega::CStackedCallback* stack = memory_->GetCallbackStack(25);
    return stack && stack->Add(planes, callback);
}

int32_t CGlobalPaste::SourceValue(uint32_t element, uint32_t parameter, uint32_t channel) const
{
    int32_t v = 0;
    memory_->GetLibrary(0)->GetValueInRecord(element, parameter, channel, &v, scene_);
    return v;
}

int32_t CGlobalPaste::CurrentValue(uint32_t element, uint32_t parameter, uint32_t channel) const
{
    CElement* e0 = memory_->GetElement(0);
    uint8_t* scene = e0->GetContextData();
    e0->SetContextData(e0->GetBase(), false);
    const int32_t v = memory_->GetElement(element)->GetRawValue(channel, parameter);
    e0->SetContextData(scene, false);
    return v;
}

MemStatus CGlobalPaste::Prepare(uint32_t planes, uint32_t access)
{
    CLibraryBase* scenes = memory_->GetLibrary(0);
    if (scenes->CheckGuard(access, 9, 12)) return kGuardRefused;
    const MemStatus s = scenes->GetCurrentData(0, 0, scene_, sceneSize_);
    if (s != kOk) return s;
    CElement* const* el = memory_->GetElements();
    for (uint32_t i = 0; i < 56; ++i) {
        uint8_t* row = ports_ + 24 * i;
        PortUnit unit;
        uint8_t found = 0;
        const int32_t port = Raw(el, 138, i, 0);
        memGetPortUnit(el, uint32_t(port), &unit, &found);
        vega::StoreBE16(row, unit.unit);
        vega::StoreBE16(row + 2, unit.input);
        vega::StoreBE16(row + 4, uint16_t(unit.gain));
        row[6] = unit.unitType;
        row[7] = unit.hpfFrequency;
        row[8] = unit.hpfOn;
        row[9] = unit.phantom;
        row[10] = found;
        row[11] = 0;
        vega::StoreBE32(row + 12, uint32_t(Raw(el, 147, i, 0)));
        vega::StoreBE32(row + 16, uint32_t(Raw(el, 147, i, 1)));
        vega::StoreBE16(row + 20, uint16_t(port));
        row[22] = row[23] = 0;
    }
    prepared_ = true;
    el[0]->Post(24, planes, 0, 0, 1, 0);
    return kOk;
}

void CGlobalPaste::PasteHeadAmps(uint32_t scene, const HeadAmpRow& row, uint32_t planes)
{
    CElement* const* el = memory_->GetElements();
    CElement* e0 = el[0];
    const uint32_t n = el[row.patchElement]->GetChannelCount();
    std::vector<int32_t> kept(4 * n, 0);
    e0->SetContextData(e0->GetBase(), false);
    for (uint32_t i = 0; i < n; ++i) {
        ParamAddress gain, phantom, filter, frequency;
        if (!memGetHeadAmpAddresses(el, uint8_t(Raw(el, row.patchElement, i, 0)), &gain, &phantom, &filter, &frequency))
            continue;
        const ParamAddress* addresses[4] = {&phantom, &gain, &filter, &frequency};
        for (uint32_t k = 0; k < 4; ++k) kept[4 * i + k] = Raw(el, addresses[k]->element, addresses[k]->channel, addresses[k]->parameter);
    }
    e0->RedirectToSceneEntry(scene);
    for (uint32_t i = 0; i < n; ++i) {
        if (Raw(el, row.selectionElement, i + row.offset, 0) == 0) continue;
        ParamAddress gain, phantom, filter, frequency;
        if (!memGetHeadAmpAddresses(el, uint8_t(Raw(el, row.patchElement, i, 0)), &gain, &phantom, &filter, &frequency))
            continue;
        const ParamAddress* addresses[4] = {&phantom, &gain, &filter, &frequency};
        for (uint32_t k = 0; k < 4; ++k)
            Forced(el, addresses[k]->element, addresses[k]->channel, addresses[k]->parameter, kept[4 * i + k], planes);
    }
}

MemStatus CGlobalPaste::Paste(uint32_t kind, uint32_t scene, uint32_t planes, uint32_t access)
{
    CLibraryBase* scenes = memory_->GetLibrary(0);
    if (!prepared_) return kNotPossible;
    if (kind > 4) return kBadRange;
    if (scene <= scenes->GetLastPresetEntry()) return kPreset;
    if (scene >= scenes->GetEntryCount()) return kBadRange;
    if (scenes->IsProtected(scene)) return kProtected;
    if (!scenes->HasData(scene, false)) return kNotPossible;
    if (scenes->IsPresetEntry(scene)) return kPreset;
    if (scenes->CheckGuard(access, 9, 12)) return kGuardRefused;
    if (kind == 4) return kBadRange;
    CElement* const* el = memory_->GetElements();
    CElement* e0 = el[0];
    MemStatus s = e0->RedirectToSceneEntry(scene);
    if (s != kOk) return s;
    const WriteFilter saved = scenes->GetWriteFilter();
    scenes->SetWriteFilter(kPasteFilters[kind]);
    s = scenes->WriteRecord(1, 0, 0, planes, scene_);
    if (kind == 0) {
        if (On(el, kInputItems, 0) || On(el, kInputItems, 16)) PasteHeadAmps(scene, {138, kInputs, 0}, planes);
        if (On(el, kInputItems, 0)) PasteHeadAmps(scene, {139, kInputs, 0}, planes);
    } else if (kind == 1 && On(el, kOutputItems, 0)) {
        PasteHeadAmps(scene, {140, kOutputs, 0}, planes);
        PasteHeadAmps(scene, {141, kOutputs, 16}, planes);
        PasteHeadAmps(scene, {142, kOutputs, 24}, planes);
    }
    scenes->SetWriteFilter(saved);
    scenes->DropStoreUndoFor(scene);
    scenes->DropEditUndoFor(scene);
    scenes->UpdateEntryChecksum(scene);
    e0->SetContextData(e0->GetBase(), false);
    if (s == kOk) e0->Post(25, planes, kind, 0, 1, scene);
    return s;
}

}  // namespace jn8s
