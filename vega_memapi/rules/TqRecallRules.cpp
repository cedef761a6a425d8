// The safe and focus rules of the TQ scene recall: each rule sets or clears
// the safe bits of its sections, channel by channel, as the recall-safe setup
// and the scene's focus select them.
#include <vector>

#include "DefaultProcs.h"
#include "TqAccess.h"
#include "TqRecallRules.h"
#include "TqSoloCue.h"

namespace vega::tq {
using namespace detail;
namespace detail {

// Sets or clears the safe bits of one row for one channel (all channels when ch < 0).
void ApplyRow(const Tq& t, const Section& s, int32_t ch, bool protect)
{
    CElement* e = t.E(uint32_t(s.element));
    if (!e || e->GetArea() != kAreaCurrent || !e->HasStorage()) return;
    const uint32_t first = s.first < 0 ? 0 : uint32_t(s.first);
    const uint32_t last = s.last < 0 ? e->GetParamCount() - 1 : std::min<uint32_t>(uint32_t(s.last), e->GetParamCount() - 1);
    if (ch < 0) {
        for (uint32_t c = 0; c < e->GetChannelCount(); ++c)
            for (uint32_t p = first; p <= last; ++p) e->SetSafe(c, p, protect);
    } else if (uint32_t(ch) < e->GetChannelCount()) {
        for (uint32_t p = first; p <= last; ++p) e->SetSafe(uint32_t(ch), p, protect);
    }
}

}  // namespace detail

namespace {

void ApplyList(const Tq& t, const List& l, int32_t ch, bool protect)
{
    for (const Section& s : l) ApplyRow(t, s, ch, protect);
}
uint32_t StripChannels(const Rule& r, const Tq& t)
{
    const uint32_t pass = r.safe ? r.safe : r.focus;
    return t.Channels(pass);
}
// Channels of the strip element are counted over all kinds in one element:
// 393 inputs, 394 mixes, 395 matrices, 396 stereo, 397 DCAs (one bit per channel).
bool StripBit(const Tq& t, uint32_t strip, uint32_t ch) { return strip && t.Raw(strip, ch, 0) != 0; }

// Port-group table of the output patch rule: codes first..last belong to a
// channel (code - first) of a kind, judged by that kind's safe and focus settings.
struct PortGroup {
    int32_t first, last;
    uint16_t safe, focus;
    uint32_t mask;
    uint16_t strip;
    uint8_t kind;
};
const PortGroup kPortGroups[16] = {
    {1, 24, 315, 7, 0x20000, 394, 1},     {25, 32, 316, 8, 0x20000, 395, 1},   {33, 35, 317, 9, 0x20000, 396, 1},
    {45, 116, 314, 6, 0x8000, 393, 0},    {117, 140, 315, 7, 0x8000, 394, 1},  {141, 148, 316, 8, 0x8000, 395, 1},
    {149, 151, 317, 9, 0x8000, 396, 1},   {441, 512, 314, 6, 0x8000, 393, 0},  {529, 552, 315, 7, 0x8000, 394, 1},
    {553, 560, 316, 8, 0x8000, 395, 1},   {561, 563, 317, 9, 0x8000, 396, 1},  {152, 223, 314, 6, 0x10000, 393, 0},
    {224, 247, 315, 7, 0x20000, 394, 1},  {248, 255, 316, 8, 0x20000, 395, 1}, {256, 258, 317, 9, 0x20000, 396, 1},
    {38, 44, 0, 0, 0, 0, 1},
};
bool CodeCounts(const Tq& t, int32_t code, bool focusPass)
{
    if (code == 0) return focusPass;
    for (const PortGroup& g : kPortGroups) {
        if (code < g.first || code > g.last) continue;
        if (g.safe == 0) return focusPass;
        const uint32_t ch = uint32_t(code - g.first);
        const uint32_t pass = focusPass ? g.focus : g.safe;
        const uint32_t all = focusPass ? (g.kind == 0 ? 18 : 19) : (g.kind == 0 ? 327 : 328);
        const bool on = t.Raw(pass, ch, 0) != 0 && (uint32_t(t.Raw(pass, ch, 1)) & (g.mask | 1));
        if (on || t.Raw(all, 0, 0) != 0) return true;
        return !focusPass && t.Raw(g.strip, ch, 0) == 1;
    }
    return focusPass;
}
// Cells of the rule's elements, with the current and the recalled value.
template <typename F>
void ForEachCell(const Tq& t, const Rule& r, const RecordProcInfo& info, F&& f)
{
    for (const List& l : r.lists)
        for (const Section& s : l) {
            CElement* e = t.E(uint32_t(s.element));
            if (!e || e->GetArea() != kAreaCurrent || !e->HasStorage()) continue;
            for (uint32_t c = 0; c < e->GetChannelCount(); ++c)
                for (uint32_t p = 0; p < e->GetParamCount(); ++p) {
                    const int32_t recalled = info.entry == 0 ? e->GetStaticDefault(p) : SourceValue(t, info, e->GetId(), c, p);
                    f(e, c, p, e->GetRawValue(c, p), recalled);
                }
        }
}

// The head-amp cells behind an input port code.
void HeadAmpCells(const Tq& t, int32_t code, bool protect)
{
    if (code >= 1 && code <= 64) {
        MemAddress a[6];
        if (memResolvePortAddresses(t.el, uint32_t(code), &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]))
            for (const MemAddress& m : a)
                if (m.Complete()) ApplyRow(t, {int16_t(m.element), int16_t(m.parameter), int16_t(m.parameter)}, m.channel, protect);
    } else if ((code >= 65 && code <= 72) || (code >= 193 && code <= 216)) {
        // Console inputs 1-8 and 9-32; the codes 155-192 between them name rack units.
        const int32_t ch = code <= 72 ? code - 65 : code - 185;
        ApplyRow(t, {46, 0, 3}, ch, protect);
        ApplyRow(t, {759, 1, 2}, ch, protect);
    } else if (code >= 75 && code <= 122) {
        const int32_t slot = (code - 75) / 8 + 1, p = (code - 75) % 8;
        for (uint32_t u = 0; u < t.Channels(220); ++u)
            if (t.Raw(220, u, 0) == slot)
                for (int16_t base : {5, 13, 21, 29}) ApplyRow(t, {175, int16_t(base + p), int16_t(base + p)}, int32_t(u), protect);
    }
}

// The monitor channels of rule 26 and the settings each governs (designed:
// the console names its lists only as a whole): channel 0 the monitor
// (element 179), channel 1 the oscillator, whose settings have a rule of
// their own (27), channel 2 the second monitor set (element 733).
const List& MonitorList(uint32_t channel)
{
    static const List kLists[3] = {{{179, 0, 6}}, {}, {{733, 0, 6}}};
    return kLists[channel < 3 ? channel : 1];
}

// The racks (rules 15 and 16): the GEQ rack (mounts 132, GEQs 134) or the
// effect rack (mounts 133, GEQs 135, effects 136). The pass element has two
// flags per unit, one per half. A part of a unit that both halves share
// follows both flags in the focus pass and either flag in the safe pass.
void RackRule(const Tq& t, const Rule& r, bool focusPass, const RecordProcInfo& info)
{
    const uint32_t pass = focusPass ? r.focus : r.safe;
    const bool protect = !focusPass;
    const bool effect = r.safe == 319;
    const uint32_t mount = effect ? 133 : 132, geq = effect ? 135 : 134, peqBase = effect ? 38 : 0;
    auto recalled = [&](uint32_t element, uint32_t ch, uint32_t p) {
        return info.entry == 0 ? t.StaticDefault(element, p) : SourceValue(t, info, element, ch, p);
    };
    auto half = [&](uint32_t h) { return t.Raw(pass, h, 0) != 0; };
    auto shared = [&](bool a, bool b) { return focusPass ? (a && b) : (a || b); };
    auto set = [&](std::initializer_list<Section> sections, uint32_t ch) {
        for (const Section& s : sections) ApplyRow(t, s, int32_t(ch), protect);
    };

    // An automixer spans units 0-7 (type 5) or 0-3 (type 6) of the GEQ rack,
    // now or in the recalled scene; its units and its settings go as one.
    uint32_t spanned = 0;
    if (!effect) {
        const int32_t now = t.Raw(mount, 0, 0), then = recalled(mount, 0, 0);
        const int32_t type = (now == 5 || now == 6) ? now : (then == 5 || then == 6) ? then : 0;
        if (type) {
            spanned = type == 5 ? 8 : 4;
            if (focusPass) {
                const int32_t both = half(0) && half(1) ? 1 : 0;
                for (uint32_t h = 0; h < 2 * spanned; ++h) t.Put(pass, h, 0, both, 0);
            }
            if (shared(half(0), half(1))) {
                for (uint32_t u = 0; u < spanned; ++u) set({{int16_t(mount), 0, 0}}, u);
                ApplyRow(t, {752, -1, -1}, -1, protect);
                ApplyRow(t, {753, -1, -1}, -1, protect);
            }
        }
    }

    for (uint32_t s = spanned; s < t.Channels(mount); ++s) {
        const int32_t now = t.Raw(mount, s, 0), then = recalled(mount, s, 0);
        const bool a = half(2 * s), b = half(2 * s + 1), both = shared(a, b);
        const bool changed = now != then;
        if (both) set({{int16_t(mount), 0, 0}}, s);

        // Eight-band EQ units: one set of settings per half.
        if (now == 4 || then == 4) {
            const uint32_t h0 = peqBase + 2 * s;
            for (uint32_t h : {h0, h0 + 1}) {
                if (changed ? both : (h == h0 ? a : b)) set({{809, 0, 49}, {866, 0, 0}}, h);
                // A unit that becomes or stops being an eight-band EQ starts it switched off.
                if (changed) t.Put(809, h, 0, 0, kAllPlanes);
            }
            // The GEQ rack unit's two-sided parametric EQ: a side with its
            // own half, the link and the commands with both.
            if (!effect) {
                if (changed ? both : a) set({{137, 3, 44}}, s);
                if (changed ? both : b) set({{137, 46, 87}}, s);
                if (both) set({{137, 0, 2}, {137, 45, 45}}, s);
            }
            continue;
        }
        if (changed) {
            if (effect) {
                if (both) set({{135, -1, -1}, {136, -1, -1}}, s);
            } else {
                // The GEQ settings stay as they are but for the A/B link.
                ApplyRow(t, {int16_t(geq), 0, 1}, int32_t(s), true);
                ApplyRow(t, {int16_t(geq), 3, -1}, int32_t(s), true);
                if (both) set({{int16_t(geq), 2, 2}}, s);
            }
            continue;
        }
        switch (now) {
        case 1: // one GEQ over both halves
            if (both) set({{int16_t(geq), -1, -1}}, s);
            break;
        case 2: // two GEQs, A on the first half, B on the second
            if (a) set({{int16_t(geq), 3, 3}, {int16_t(geq), 7, 7}, {int16_t(geq), 9, 39}}, s);
            if (b) set({{int16_t(geq), 4, 4}, {int16_t(geq), 8, 8}, {int16_t(geq), 40, 70}}, s);
            if (both) set({{int16_t(geq), 0, 2}, {int16_t(geq), 5, 6}}, s);
            break;
        case 3:
            if (effect && both) set({{136, -1, -1}}, s);
            break;
        default: break;
        }
    }
}

}  // namespace

namespace detail {

void RunRule(const Tq& t, const Rule& r, bool focusPass, const RecordProcInfo& info, uint32_t planes)
{
    const uint32_t pass = focusPass ? r.focus : r.safe;
    if (pass == 0) return;
    const bool protect = !focusPass;
    switch (r.kind) {
    case Kind::Strip:
        for (uint32_t n = 0; n < StripChannels(r, t); ++n) {
            const bool strip = !focusPass && StripBit(t, r.strip, n);
            if (!strip && t.Raw(pass, n, 0) == 0) continue;
            const uint32_t mask = uint32_t(t.Raw(pass, n, 1));
            for (uint32_t j = 0; j < r.lists.size(); ++j)
                if (strip || (mask & 1) || (mask & (1u << j))) ApplyList(t, r.lists[j], int32_t(n), protect);
        }
        break;
    case Kind::Send:
        for (uint32_t j = 0; j < r.lists.size(); ++j)
            if (t.Val(pass, j, 0) != 0 && (t.Val(pass, j, 1) & 1024)) ApplyList(t, r.lists[j], -1, protect);
        break;
    case Kind::Whole:
        if (t.Raw(pass, 0, 0) != 0)
            for (const List& l : r.lists) ApplyList(t, l, -1, protect);
        break;
    case Kind::Dca:
        for (uint32_t n = 0; n < t.Channels(pass); ++n)
            if ((t.Raw(pass, n, 0) != 0) || (!focusPass && StripBit(t, r.strip, n)))
                for (const List& l : r.lists) ApplyList(t, l, int32_t(n), protect);
        break;
    case Kind::ChannelFlag: {
        if (r.lists.size() != 1 || r.lists[0].size() != 1 || r.lists[0][0].first != -1) break;
        const uint32_t element = uint32_t(r.lists[0][0].element);
        uint32_t kindElement = 0;
        switch (r.focus) {
        case 803: case 869: kindElement = focusPass ? 6 : 314; break;
        case 804: case 870: kindElement = focusPass ? 7 : 315; break;
        case 805: case 871: kindElement = focusPass ? 8 : 316; break;
        case 806: case 872: kindElement = focusPass ? 9 : 317; break;
        default: break;
        }
        for (uint32_t n = 0; n < t.Channels(element); ++n) {
            const bool flag = t.Raw(pass, n, 0) != 0;
            const bool take = focusPass ? (flag && t.Raw(kindElement, n, 0) != 0)
                                        : (flag && StripBit(t, r.strip, n) && t.Raw(kindElement, n, 0) == 0);
            if (take) ApplyList(t, r.lists[0], int32_t(n), protect);
        }
        break;
    }
    case Kind::Surround:
        for (uint32_t i = 0; i < 6; ++i) {
            uint32_t mix = 0;
            getChannelOrderField(&mix, uint32_t(t.Raw(813, 0, 0)), i);
            if (t.Raw(pass, mix, 0) == 0 || !(uint32_t(t.Raw(pass, mix, 1)) & 0x100001)) continue;
            if (!focusPass && StripBit(t, 394, mix)) continue;
            ApplyRow(t, {802, int16_t(3 * i), int16_t(3 * i + 2)}, 0, protect);
        }
        break;
    case Kind::PatchRows: {
        struct PatchRow {
            uint32_t element, channels, mask, kind;
        };
        static const PatchRow kRows[9] = {{148, 88, 0x2000, 0}, {149, 72, 0x8000, 0}, {150, 24, 0x8000, 1},
                                          {151, 8, 0x8000, 2},  {152, 3, 0x8000, 3},  {755, 72, 0x8000, 0},
                                          {756, 24, 0x8000, 1}, {757, 8, 0x8000, 2},  {758, 3, 0x8000, 3}};
        for (const PatchRow& row : kRows) {
            const uint32_t kindPass = focusPass ? 6 + row.kind : 314 + row.kind;
            const uint32_t all = focusPass ? (row.kind == 0 ? 18 : 19) : (row.kind == 0 ? 327 : 328);
            for (uint32_t n = 0; n < row.channels; ++n) {
                const bool take = t.Raw(all, 0, 0) != 0 ||
                                  (t.Raw(kindPass, n, 0) != 0 && (uint32_t(t.Raw(kindPass, n, 1)) & (row.mask | 1))) ||
                                  (!focusPass && StripBit(t, 393 + row.kind, n));
                if (take) ApplyRow(t, {int16_t(row.element), 0, 0}, int32_t(n), protect);
            }
        }
        break;
    }
    case Kind::Monitor:
        for (uint32_t i = 0; i < 3; ++i)
            if (t.Raw(pass, i, 0) != 0) ApplyList(t, MonitorList(i), 0, protect);
        break;
    case Kind::Oscillator:
        if (focusPass ? t.Raw(21, 1, 0) != 0 : t.Raw(330, 1, 0) == 1) {
            ApplyRow(t, {731, -1, -1}, -1, protect);
            ApplyRow(t, {732, -1, -1}, -1, protect);
        }
        break;
    case Kind::MonoSelect:
        for (uint32_t j = 0; j < 8; ++j) {
            const uint32_t in = 72 + 2 * j;
            if (t.Raw(pass, in, 0) != 0 && (t.Raw(pass, in, 1) & 1)) ApplyRow(t, {808, -1, -1}, int32_t(j), protect);
        }
        break;
    case Kind::OutputPort:
        ForEachCell(t, r, info, [&](CElement* e, uint32_t c, uint32_t p, int32_t now, int32_t recalled) {
            if ((now >= 224 && now <= 262) || (recalled >= 224 && recalled <= 262)) return;
            const bool a = CodeCounts(t, now, focusPass), b = CodeCounts(t, recalled, focusPass);
            if (focusPass ? (a && b) : (a || b)) e->SetSafe(c, p, protect);
        });
        break;
    case Kind::ExternalPort: {
        if (!focusPass && !(t.Raw(768, 0, 0) & 1)) break;
        const bool release = focusPass && (t.Raw(760, 0, 0) & 1);
        ForEachCell(t, r, info, [&](CElement* e, uint32_t c, uint32_t p, int32_t now, int32_t recalled) {
            if ((now >= 295 && now <= 438) || (recalled >= 295 && recalled <= 438)) e->SetSafe(c, p, !release);
        });
        break;
    }
    case Kind::NetworkPort:
        if (t.Raw(pass, 0, 0) == 0) break;
        ForEachCell(t, r, info, [&](CElement* e, uint32_t c, uint32_t p, int32_t now, int32_t recalled) {
            if ((now >= 224 && now <= 262) || (recalled >= 224 && recalled <= 262)) e->SetSafe(c, p, protect);
        });
        break;
    case Kind::Rack:
        RackRule(t, r, focusPass, info);
        break;
    case Kind::HeadAmp: {
        if (t.Raw(pass, 0, 0) != 0) {
            for (const List& l : r.lists) ApplyList(t, l, -1, protect);
            break;
        }
        static const uint32_t kCount[4] = {88, 24, 8, 3};
        static const uint32_t kInsert[4][2] = {{149, 755}, {150, 756}, {151, 757}, {152, 758}};
        for (uint32_t kind = 0; kind < 4; ++kind) {
            const uint32_t kindPass = focusPass ? 6 + kind : 314 + kind;
            const uint32_t all = focusPass ? (kind == 0 ? 18 : 19) : (kind == 0 ? 327 : 328);
            for (uint32_t ch = 0; ch < kCount[kind]; ++ch) {
                const uint32_t mask = t.Raw(kindPass, ch, 0) == 1 ? uint32_t(t.Raw(kindPass, ch, 1)) : 0;
                const bool strip = !focusPass && t.Raw(393 + kind, ch, 0) == 1;
                const bool a = strip || (mask & 0x8001);
                const bool b = strip || (kind == 0 && (mask & 0x2001)) || t.Raw(all, 0, 0) != 0;
                const bool c = strip || (kind == 0 && (mask & 0x801));
                if (c && kind == 0) {
                    ApplyRow(t, {52, -1, -1}, int32_t(ch), protect);
                    ApplyRow(t, {730, -1, -1}, int32_t(ch), protect);
                    const int32_t code = b == protect ? t.Raw(148, ch, 0)
                                         : info.entry == 0 ? t.StaticDefault(148, 0)
                                                           : SourceValue(t, info, 148, ch, 0);
                    HeadAmpCells(t, code, protect);
                }
                if (a)
                    for (uint32_t insert : kInsert[kind])
                        HeadAmpCells(t, focusPass ? SourceValue(t, info, insert, ch, 0) : t.Raw(insert, ch, 0), protect);
            }
        }
        if (!focusPass && info.entry != 0xFFFF) {
            uint32_t differ = 0;
            for (uint32_t u = 0; u < t.Channels(220); ++u)
                if (t.Raw(220, u, 0) != SourceValue(t, info, 174, u, 0)) {
                    ApplyRow(t, {175, 5, 36}, int32_t(u), true);
                    differ |= 1u << u;
                }
            PostHeadAmpUnitsDiffer(t, info.entry, differ, planes);
        }
        break;
    }
    case Kind::ExternalHeadAmp: {
        if (!focusPass && !(t.Raw(768, 0, 0) & 2)) break;
        const bool release = focusPass && (t.Raw(760, 0, 0) & 2);
        ForEachCell(t, r, info, [&](CElement* e, uint32_t c, uint32_t p, int32_t now, int32_t recalled) {
            const int32_t code = e->IsSafe(c, p) ? now : recalled;
            int32_t port = 0;
            if (code >= 295 && code <= 358) port = code - 294;
            else if (code >= 359 && code <= 406) port = code - 359 + 75;
            else if (code >= 407 && code <= 414) port = code - 407 + 65;
            else if (code >= 415 && code <= 438) port = code - 415 + 193;
            if (port == 0) return;
            for (uint32_t id : {148u, 149u, 150u, 151u, 152u, 755u, 756u, 757u, 758u})
                for (uint32_t ch = 0; ch < t.Channels(id); ++ch)
                    if (t.Raw(id, ch, 0) == port) return;
            HeadAmpCells(t, port, !release);
        });
        break;
    }
    case Kind::PatchLock:
        for (uint32_t n = 0; n < 72; ++n)
            if (t.Raw(pass, n, 0) != 0 && (uint32_t(t.Raw(pass, n, 1)) & ((1u << 0) | (1u << 20))))
                ApplyRow(t, {843, -1, -1}, int32_t(n), protect);
        break;
    default: break;
    }
}

void ReleaseAllRules(const Tq& t)
{
    for (const Rule& r : Rules())
        for (const List& l : r.lists) ApplyList(t, l, -1, false);
}
void ProtectAllRules(const Tq& t)
{
    for (const Rule& r : Rules())
        for (const List& l : r.lists) ApplyList(t, l, -1, true);
}
void ReleaseEverything(const Tq& t)
{
    for (uint32_t id = 0; id < t.mem->GetElementCount(); ++id)
        if (CElement* e = t.E(id); e && e->GetArea() == kAreaCurrent && e->HasStorage()) e->SetAllSafe(false);
}

}  // namespace detail
}  // namespace vega::tq
