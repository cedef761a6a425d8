// Pre-recall procs of the TQ memory. The scene recall decides cell by cell
// which values the recall may overwrite: it releases every rule's sections,
// protects all when focus is on, releases what the scene's focus selects and
// protects what the recall-safe setup selects, then keeps pairs consistent.
// The decision lives in the elements' safe bits; the record writer's protect
// filter keeps a protected cell's current value.
//
// The section lists of the rules are designed data: the console names its
// sections coarsely (see the comments at the lists); the per-send rows are
// laid out from the send parameter numbering (bus n: on 3n+3, position 3n+4,
// level 3n+5).
#include <vector>

#include "DefaultProcs.h"
#include "TqAccess.h"
#include "TqSoloCue.h"

namespace vega::tq {
namespace {

struct Section {
    int16_t element, first, last;  // -1: 0 / the last parameter
};
using List = std::vector<Section>;
enum class Kind {
    Strip, Send, Whole, Dca, ChannelFlag, Surround, PatchRows, Monitor, Oscillator, MonoSelect, PatchLock,
    OutputPort, ExternalPort, NetworkPort, Rack, HeadAmp, ExternalHeadAmp, None
};
struct Rule {
    std::vector<List> lists;
    uint16_t safe, focus, strip, stripParam;
    Kind kind;
};

List Sends(int16_t element, uint32_t buses, int16_t from, int16_t to)
{
    List l;
    for (uint32_t n = 0; n < buses; ++n) l.push_back({element, int16_t(3 * n + 3 + from), int16_t(3 * n + 3 + to)});
    return l;
}
List Join(std::initializer_list<List> parts)
{
    List l;
    for (const List& p : parts) l.insert(l.end(), p.begin(), p.end());
    return l;
}
List W(std::initializer_list<int16_t> elements)
{
    List l;
    for (int16_t e : elements) l.push_back({e, -1, -1});
    return l;
}

std::vector<List> InputSections()
{
    std::vector<List> s(25);
    s[0] = Join({W({47, 48, 50, 51, 68, 69, 70, 71, 72}), {{54, 0, 0}}, Sends(73, 24, 0, 0), Sends(75, 8, 0, 0)});
    s[1] = W({58, 67, 862});
    s[2] = W({61});
    s[3] = W({64});
    s[4] = W({55});
    s[5] = W({53});
    s[6] = Join({Sends(73, 24, 0, 2), W({74})});
    s[7] = {{73, 0, 2}};
    s[8] = Join({Sends(75, 8, 0, 2), W({76})});
    s[9] = {{75, 0, 2}};
    s[12] = W({57});
    s[13] = W({148});
    s[14] = W({50});
    s[15] = W({149, 755});
    s[16] = W({51});
    s[18] = W({66});
    s[19] = W({56});
    s[20] = Join({W({71}), {{54, 1, 1}}});
    s[21] = W({72});
    s[22] = W({157, 158});
    s[23] = W({70});
    s[24] = W({69});
    return s;
}
std::vector<List> MixSections(bool safeRow)
{
    std::vector<List> s(23);
    s[0] = Join({W({78, 79, 81, 83}), Sends(91, 8, 0, 0)});
    s[1] = W({85, 90, 863});
    s[2] = W({88});
    s[4] = W({84});
    s[5] = W({82});
    s[8] = Join({Sends(91, 8, 1, 2), W({92})});
    s[9] = {{91, 0, 2}};
    s[14] = W({81});
    if (safeRow) s[15] = W({150, 756});
    s[20] = W({93, 83});
    s[21] = W({94});
    s[22] = W({167, 170});
    return s;
}
std::vector<List> MatrixSections(bool safeRow)
{
    std::vector<List> s(23);
    s[0] = W({98, 100, 108, 109});
    s[1] = W({102, 107, 864});
    s[2] = W({105});
    s[4] = W({101});
    s[5] = W({99});
    s[14] = W({98});
    if (safeRow) s[15] = W({151, 757});
    s[20] = W({100});
    s[22] = W({168, 171});
    return s;
}
std::vector<List> StereoSections(bool safeRow)
{
    std::vector<List> s(23);
    s[0] = Join({W({112, 114}), Sends(122, 8, 0, 0)});
    s[1] = W({116, 121, 865});
    s[2] = W({119});
    s[4] = W({115});
    s[5] = W({113});
    s[8] = Join({Sends(122, 8, 1, 2), W({123})});
    s[9] = {{122, 0, 2}};
    if (safeRow) s[12] = W({116});
    s[14] = W({112});
    if (safeRow) s[15] = W({152, 758});
    s[20] = W({114});
    s[22] = W({169, 172});
    return s;
}
std::vector<List> MixSendLists()
{
    std::vector<List> s;
    for (int16_t n = 0; n < 24; ++n) s.push_back({{73, int16_t(3 * n + 3), int16_t(3 * n + 5)}, {74, int16_t(n / 2), int16_t(n / 2)}});
    return s;
}
std::vector<List> MatrixSendLists()
{
    std::vector<List> s;
    for (int16_t n = 0; n < 8; ++n) {
        List l;
        for (int16_t e : {75, 91, 122}) l.push_back({e, int16_t(3 * n + 3), int16_t(3 * n + 5)});
        for (int16_t e : {76, 92, 123}) l.push_back({e, int16_t(n / 2), int16_t(n / 2)});
        s.push_back(l);
    }
    return s;
}

const std::vector<Rule>& Rules()
{
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> r(42);
        auto one = [](List l) { return std::vector<List>{std::move(l)}; };
        r[0] = {InputSections(), 314, 0, 393, 0, Kind::Strip};
        r[1] = {InputSections(), 0, 6, 0, 0, Kind::Strip};
        r[2] = {one(W({70})), 820, 803, 393, 0, Kind::ChannelFlag};
        r[3] = {MixSendLists(), 315, 7, 0, 0, Kind::Send};
        r[4] = {MixSections(true), 315, 0, 394, 0, Kind::Strip};
        r[5] = {MixSections(false), 0, 7, 0, 0, Kind::Strip};
        r[6] = {one(W({96})), 821, 804, 394, 0, Kind::ChannelFlag};
        r[7] = {one(W({802})), 315, 7, 394, 0, Kind::Surround};
        r[8] = {MatrixSections(true), 316, 0, 395, 0, Kind::Strip};
        r[9] = {MatrixSections(false), 0, 8, 0, 0, Kind::Strip};
        r[10] = {one(W({109})), 822, 805, 395, 0, Kind::ChannelFlag};
        r[11] = {MatrixSendLists(), 316, 8, 0, 0, Kind::Send};
        r[12] = {StereoSections(true), 317, 0, 396, 0, Kind::Strip};
        r[13] = {StereoSections(false), 0, 9, 0, 0, Kind::Strip};
        r[14] = {one(W({125})), 823, 806, 396, 0, Kind::ChannelFlag};
        r[15] = {one(W({132, 134, 137, 752, 753, 809, 866})), 318, 10, 0, 0, Kind::Rack};
        r[16] = {one(W({133, 136, 135, 809, 866})), 319, 11, 0, 0, Kind::Rack};
        r[17] = {one(W({130, 131})), 824, 807, 397, 0, Kind::Dca};
        r[18] = {one(W({126, 128, 751})), 321, 13, 397, 0, Kind::Dca};
        r[19] = {one(W({126, 128, 130, 131, 751})), 322, 14, 397, 0, Kind::Dca};
        r[20] = {one(W({37})), 323, 15, 0, 0, Kind::Whole};
        r[21] = {one(W({157, 158})), 325, 16, 0, 0, Kind::Whole};
        r[22] = {one(W({167, 168, 169, 170, 171, 172})), 326, 17, 0, 0, Kind::Whole};
        r[23] = {one(W({159, 160, 161, 162, 163, 164, 165, 166})), 314, 6, 0, 0, Kind::OutputPort};
        r[24] = {one(W({148, 149, 150, 151, 152, 755, 756, 757, 758, 153, 154, 155, 156})), 314, 6, 0, 0, Kind::PatchRows};
        r[25] = {one(Join({W({46, 52, 175, 759, 730}), {{178, 4, 51}}})), 324, 5, 0, 0, Kind::HeadAmp};
        r[26] = {one(W({179, 733})), 330, 21, 0, 0, Kind::Monitor};
        r[27] = {one(W({731, 732})), 330, 21, 0, 0, Kind::Oscillator};
        r[28] = {one(W({754})), 765, 728, 0, 0, Kind::Whole};
        r[29] = {one(W({143, 22, 810, 811})), 329, 20, 0, 0, Kind::Whole};
        {
            List keys;
            for (int16_t e = 734; e <= 750; ++e) keys.push_back({e, -1, -1});
            r[30] = {one(keys), 766, 729, 0, 0, Kind::Whole};
        }
        r[31] = {one(W({159, 161, 160, 165})), 768, 760, 0, 0, Kind::ExternalPort};
        r[32] = {one(W({159, 161, 160, 165})), 768, 760, 0, 0, Kind::ExternalHeadAmp};
        r[33] = {one({{808, 0, 0}}), 314, 6, 0, 0, Kind::MonoSelect};
        r[34] = {one(W({153, 154, 155, 156, 844, 845, 846, 847})), 850, 848, 0, 0, Kind::Whole};
        r[35] = {one(W({161, 159, 160})), 851, 849, 0, 0, Kind::NetworkPort};
        r[36] = {one(W({69})), 875, 869, 393, 0, Kind::ChannelFlag};
        r[37] = {one(W({95})), 876, 870, 394, 0, Kind::ChannelFlag};
        r[38] = {one(W({108})), 877, 871, 395, 0, Kind::ChannelFlag};
        r[39] = {one(W({124})), 878, 872, 396, 0, Kind::ChannelFlag};
        r[40] = {one(W({843})), 314, 6, 393, 0, Kind::PatchLock};
        r[41] = {{}, 874, 868, 0, 0, Kind::None};
        return r;
    }();
    return rules;
}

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

int32_t SourceValue(const Tq& t, const RecordProcInfo& info, uint32_t element, uint32_t ch, uint32_t p);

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
    } else if ((code >= 65 && code <= 72) || (code >= 185 && code <= 216)) {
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

// Value of the source of the recall: the stored entry or the record handed in.
int32_t SourceValue(const Tq& t, const RecordProcInfo& info, uint32_t element, uint32_t ch, uint32_t p)
{
    int32_t v = t.Raw(element, ch, p);
    if (info.entry != 0xFFFF) {
        if (IMemLibrary* lib = t.mem->GetLibrary(0)) lib->GetEntryValueAt(info.entry, element, p, ch, &v);
    } else if (info.record) {
        if (CCollectionBase* lib = t.Library(0)) lib->GetValueInRecord(info.record, element, ch, p, &v);
    }
    return v;
}

// Pair consistency.
void Equalise(const Tq& t, uint32_t element, uint32_t c, uint32_t first, uint32_t last, bool zero)
{
    CElement* e = t.E(element);
    if (!e || e->GetArea() != kAreaCurrent || c + 1 >= e->GetChannelCount()) return;
    last = std::min(last, e->GetParamCount() - 1);
    for (uint32_t p = first; p <= last; ++p) {
        if (e->IsSafe(c, p) == e->IsSafe(c + 1, p)) continue;
        e->SetSafe(c, p, true);
        e->SetSafe(c + 1, p, true);
        if (zero) {
            e->WriteRawValue(c, p, 0, 0);
            e->WriteRawValue(c + 1, p, 0, 0);
        }
    }
}
struct EqRow {
    uint16_t element, first, last;
    bool always;
};
void PairConsistency(const Tq& t, const RecordProcInfo& info)
{
    static const EqRow kInput[17] = {{65, 0, 0, false}, {66, 0, 1, false}, {67, 0, 22, false}, {49, 0, 2, false},
                                     {55, 0, 0, false}, {73, 0, 74, false}, {44, 0, 0, true},  {45, 0, 1, true},
                                     {68, 1, 2, true},  {48, 0, 1, false}, {50, 0, 1, false}, {51, 0, 1, false},
                                     {53, 0, 0, false}, {69, 0, 7, false}, {70, 0, 15, false}, {71, 0, 0, false},
                                     {862, 0, 2, false}};
    CElement* pan = t.E(54);
    for (uint32_t c = 0; c + 1 < 88; c += 2) {
        if (pan && pan->GetArea() == kAreaCurrent && pan->IsSafe(c, 0) != pan->IsSafe(c + 1, 0)) {
            const uint32_t d = pan->IsSafe(c, 0) ? c + 1 : c;  // the unprotected side
            const uint32_t other = d ^ 1u;
            const int32_t src = SourceValue(t, info, 54, d, 0), cur = t.Raw(54, d, 0);
            if (src == cur && src == 3) {
                for (uint32_t ch : {c, c + 1})
                    for (uint32_t p : {0u, 1u}) pan->SetSafe(ch, p, true);
            } else if (src == cur) {
                pan->WriteRawValue(other, 0, src, 0);
            } else if (src != 3 && cur != 3) {
                pan->SetSafe(other, 0, false);
            } else {
                pan->SetSafe(d, 0, true);
                pan->SetSafe(d, 1, true);
            }
        }
        const bool paired = t.Raw(44, c, 0) != 0;
        for (const EqRow& row : kInput)
            if (row.always || paired) Equalise(t, row.element, c, row.first, row.last, false);
        Equalise(t, 59, c, 0, 0, true);
        Equalise(t, 62, c, 0, 0, true);
        if (CElement* att = t.E(58); att && att->GetArea() == kAreaCurrent && att->IsSafe(c, 0) != att->IsSafe(c + 1, 0)) {
            const uint32_t prot = att->IsSafe(c, 0) ? c : c + 1;
            att->WriteRawValue(prot, 0, SourceValue(t, info, 58, prot ^ 1u, 0), 0);
        }
    }
    static const EqRow kMix[] = {{89, 0, 0, false}, {90, 0, 22, false}, {80, 0, 2, false}, {84, 0, 0, false},
                                 {91, 0, 0, false}, {77, 0, 0, false},  {79, 0, 1, false}, {81, 0, 1, false},
                                 {82, 0, 0, false}, {83, 0, 0, false},  {93, 0, 2, false}, {95, 0, 7, false},
                                 {96, 0, 15, false}, {863, 0, 2, false}, {38, 0, 1, true},  {39, 0, 0, true}};
    for (uint32_t j = 0; j + 1 < 24; j += 2) {
        const bool paired = t.Raw(38, j, 0) != 0;
        for (const EqRow& row : kMix)
            if (row.always || paired) Equalise(t, row.element, j, row.first, row.last, false);
        if (paired) {
            for (uint32_t m = 0; m < 8; ++m) {
                Equalise(t, 91, j, 3 + 3 * m, 3 + 3 * m, false);
                Equalise(t, 91, j, 4 + 3 * m, 4 + 3 * m, false);
            }
            if (CElement* s = t.E(73))
                for (uint32_t in = 0; in < 88 && s->GetArea() == kAreaCurrent; ++in)
                    for (uint32_t k = 0; k < 3; ++k) {
                        const uint32_t a = 3 + 3 * j + k, b = a + 3;
                        if (b < s->GetParamCount() && s->IsSafe(in, a) != s->IsSafe(in, b)) {
                            s->SetSafe(in, a, true);
                            s->SetSafe(in, b, true);
                        }
                    }
        }
        Equalise(t, 86, j, 0, 0, true);
    }
    if (CElement* bt = t.E(39); bt && bt->GetArea() == kAreaCurrent) {
        const int32_t size = SourceValue(t, info, 33, 0, 0);
        const uint32_t count = size == 1 ? 4 : size == 2 ? 6 : size == 3 ? 8 : 0;
        const uint32_t start = t.Raw(306, 0, 0) ? 8 : 0;
        for (uint32_t b = start; b < start + count && b < bt->GetChannelCount(); ++b) bt->SetSafe(b, 0, false);
    }
    static const EqRow kMatrix[] = {{106, 0, 0, false}, {107, 0, 22, false}, {97, 0, 2, false}, {101, 0, 0, false},
                                    {98, 0, 1, false},  {99, 0, 0, false},   {100, 0, 0, false}, {108, 0, 7, false},
                                    {109, 0, 15, false}, {864, 0, 2, false}, {41, 0, 0, true}};
    for (uint32_t j = 0; j + 1 < 8; j += 2) {
        const bool paired = t.Raw(41, j, 0) != 0;
        for (const EqRow& row : kMatrix)
            if (row.always || paired) Equalise(t, row.element, j, row.first, row.last, false);
        Equalise(t, 103, j, 0, 0, true);
    }
    static const EqRow kStereo[] = {{120, 0, 0, false}, {121, 0, 22, false}, {111, 0, 2, false}, {115, 0, 0, false},
                                    {122, 0, 0, false}, {112, 0, 1, false},  {113, 0, 0, false}, {114, 0, 0, false},
                                    {124, 0, 7, false}, {125, 0, 15, false}, {865, 0, 2, false}, {110, 0, 0, true}};
    {
        const bool paired = t.Raw(110, 0, 0) != 0;
        for (const EqRow& row : kStereo)
            if (row.always || paired) Equalise(t, row.element, 0, row.first, row.last, false);
        if (paired)
            for (uint32_t m = 0; m < 8; ++m) {
                Equalise(t, 122, 0, 3 + 3 * m, 3 + 3 * m, false);
                Equalise(t, 122, 0, 4 + 3 * m, 4 + 3 * m, false);
            }
        Equalise(t, 117, 0, 0, 0, true);
    }
    for (uint32_t id : {134u, 135u}) {
        CElement* g = t.E(id);
        if (!g || g->GetArea() != kAreaCurrent) continue;
        for (uint32_t s = 0; s + 1 < g->GetChannelCount(); s += 2) Equalise(t, id, s, 1, 1, true);
        for (uint32_t s = 0; s < g->GetChannelCount() && g->GetParamCount() > 40; ++s)
            if (g->IsSafe(s, 9) != g->IsSafe(s, 40)) {
                g->WriteRawValue(s, 2, 0, 0);
                g->SetSafe(s, 2, true);
            }
    }
    TqRuleState* state = StateOf(t.mem);
    CElement* stage = t.E(178);
    if (state && state->rack.getRackMasterSlot && stage && t.Params(254) == 8)
        for (uint32_t i = 0; i < 8; ++i) {
            uint8_t master = 255;
            state->rack.getRackMasterSlot(state->rack.context, i, &master);
            if (master == 255 || t.Raw(254, 0, master) != 0) continue;
            for (uint32_t row = 4 * i; row < 4 * i + 4 && row < stage->GetChannelCount(); ++row)
                for (uint32_t p = 0; p < stage->GetParamCount(); ++p) stage->SetSafe(row, p, true);
        }
}

void CopyBlock(uint8_t* block, uint32_t size, uint32_t value4)
{
    if (block && size >= 4) StoreBE32(block, value4);
}

// Blocks 0-4 of the scene list's extra buffer keep the faders of the five
// strip kinds (inputs, mixes, matrices, stereo outputs, DCAs) as they are
// before the recall, 16 bits per channel: the fader-start cue of the
// post-recall compares them with the recalled faders. Of the scene list's
// seventeen extra blocks these five are the only ones bound to an element
// whose values are saved here; blocks 6, 7 and 8 are filled by the recall's
// own steps (mixer mode, DCA mutes, stage-box ports), and no element is
// known for the others, so they are left as they are.
void SaveFadersBeforeRecall(const Tq& t, CCollectionBase* scene)
{
    for (uint32_t kind = 0; kind < 5; ++kind) {
        uint32_t fader = 0;
        StripKindElements(&fader, nullptr, nullptr, kind);
        uint8_t* block = nullptr;
        uint32_t size = 0;
        GetExtraPart(&block, &size, scene, ExtraTable::Scene, kind);
        const uint32_t channels = t.Channels(fader);
        if (!block || size < 2 * channels) {
            memErrorHook(kPreRecallSource);
            continue;
        }
        for (uint32_t ch = 0; ch < channels; ++ch) StoreBE16(block + 2 * ch, uint16_t(t.Raw(fader, ch, 0)));
    }
}

uint32_t SceneRecall(CElement* const* e, RecordProcInfo& info, uint32_t planes, uint32_t undoing, uint32_t withData)
{
    Tq t(e);
    TqRuleState* state = StateOf(e);
    if (state) state->recallSource = info.entry;
    if (!t.mem || t.Initialising()) return 0;
    CCollectionBase* scene = t.Library(0);
    if (info.entry != 0xFFFF && undoing == 0 && t.Raw(336, 0, 0) != 0) {
        static const uint32_t kRows[5][3] = {{331, 55, 498}, {332, 84, 499}, {333, 101, 500}, {334, 115, 501}, {335, 128, 502}};
        for (auto& row : kRows)
            for (uint32_t c = 0; c < t.Channels(row[0]); ++c)
                if (t.Raw(row[0], c, 0) == 1) t.Put(row[2], c, 0, t.Raw(row[1], c, 0), 0);
    }
    uint8_t* block = nullptr;
    uint32_t size = 0;
    GetExtraPart(&block, &size, scene, ExtraTable::Scene, 6);
    CopyBlock(block, size, uint32_t(t.Raw(812, 0, 0)));
    if (state && state->recallAll) {
        // A recall for conversion: every cell of the scene is recalled. The
        // faders are kept all the same: the post-recall's cue reads them.
        ReleaseEverything(t);
        if (scene) scene->SetRecallFilter(kRecallFilters[1]);
        SaveFadersBeforeRecall(t, scene);
        return 0;
    }
    if (withData) {
        static const uint16_t kFocus[37] = {4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,
                                            17,  18,  19,  21,  20,  728, 729, 760, 803, 804, 805, 806, 807,
                                            44,  110, 33,  848, 849, 867, 868, 869, 870, 871, 872};
        if (info.entry != 0xFFFF)
            for (uint16_t id : kFocus)
                for (uint32_t p = 0; p < t.Params(id); ++p)
                    for (uint32_t c = 0; c < t.Channels(id); ++c) t.Put(id, c, p, SourceValue(t, info, id, c, p), planes);
        ReleaseAllRules(t);
        const bool focus = t.Raw(4, 0, 0) != 0;
        for (uint32_t pair = 0; pair < 16; ++pair) {
            const bool keep = t.Raw(873, pair, 0) != 0 || (focus && t.Raw(867, pair, 0) == 0);
            if (keep) continue;
            const bool mixes = pair < 12;
            const uint32_t a = mixes ? 2 * pair : 2 * (pair - 12);
            static const uint32_t kMixConfig[3] = {38, 39, 40}, kMatrixConfig[3] = {41, 42, 43};
            for (uint32_t ch : {a, a + 1})
                for (uint32_t id : mixes ? kMixConfig : kMatrixConfig)
                    for (uint32_t p = 0; p < t.Params(id); ++p)
                        if (CElement* w = t.Writer()) w->SetElementValue(id, ch, p, SourceValue(t, info, id, ch, p), planes);
        }
        for (uint32_t id : {38u, 39u, 40u, 41u, 42u, 43u}) ApplyRow(t, {int16_t(id), -1, -1}, -1, true);
        if ((!focus || t.Raw(868, 0, 0) != 0) && t.Raw(874, 0, 0) == 0)
            for (uint32_t id : {812u, 813u})
                if (CElement* w = t.Writer()) w->SetElementValue(id, 0, 0, SourceValue(t, info, id, 0, 0), planes);
        ApplyRow(t, {812, -1, -1}, -1, true);
        ApplyRow(t, {813, -1, -1}, -1, true);
        if (focus) {
            ProtectAllRules(t);
            for (const Rule& r : Rules())
                if (r.focus) RunRule(t, r, true, info, planes);
        }
        for (const Rule& r : Rules())
            if (r.safe) RunRule(t, r, false, info, planes);
        PairConsistency(t, info);
    } else {
        ReleaseAllRules(t);
    }
    if (info.entry == 0xFFFF) {
        const int32_t v = t.Raw(446, 0, 0);
        const int32_t word = v == 1 ? t.Raw(462, 0, 0) : (v == 2 || v == 3) ? t.Raw(462, 0, 1) : 8;
        if (!(word & 8)) {
            ReleaseAllRules(t);
            ApplyRow(t, {173, 1, 2}, 0, true);
            if (scene) scene->SetRecallFilter(kRecallFilters[1]);
        }
        uint8_t* b8 = nullptr;
        uint32_t s8 = 0;
        GetExtraPart(&b8, &s8, scene, ExtraTable::Scene, 8);
        const uint32_t chans = t.Channels(178), params = t.Params(178);
        if (b8 && s8 >= chans * params)
            for (uint32_t c = 0; c < chans; ++c)
                for (uint32_t p = 0; p < params; ++p) b8[c * params + p] = uint8_t(t.Raw(178, c, p));
    } else {
        ApplyRow(t, {37, 0, 0}, -1, true);
        ApplyRow(t, {173, 0, 2}, -1, true);
        ApplyRow(t, {174, 2, 2}, -1, true);
    }
    ApplyRow(t, {173, 3, 4}, 0, true);
    SaveFadersBeforeRecall(t, scene);
    uint8_t* b7 = nullptr;
    uint32_t s7 = 0;
    GetExtraPart(&b7, &s7, scene, ExtraTable::Scene, 7);
    if (b7 && s7 > 16 && info.entry != 0xFFFF) {
        uint8_t list[17];
        std::fill(std::begin(list), std::end(list), 255);
        uint32_t n = 0;
        for (uint32_t d = 0; d < 16 && n < 16; ++d)
            if (t.Raw(126, d, 0) != 0 && SourceValue(t, info, 126, d, 0) == 0) list[n++] = uint8_t(d);
        std::memcpy(b7, list, std::min<uint32_t>(17, s7));
        memClearSelectedStrips(e, list, 17, planes);
    }
    return 0;
}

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
int32_t ReadSource(const Tq& t, uint32_t library, const RecordProcInfo& info, uint32_t element, uint32_t p)
{
    int32_t v = 0;
    if (info.entry != 0xFFFF) {
        if (IMemLibrary* l = t.mem->GetLibrary(library)) l->GetEntryValueAt(info.entry, element, p, 0, &v);
    } else if (CCollectionBase* lib = t.Library(library); lib && info.record) {
        lib->GetValueInRecord(info.record, element, 0, p, &v);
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
            int32_t entryDevice = -1;
            for (uint32_t d = 0; d < 24 && entryDevice < 0; ++d)
                if (IMemLibrary* l = t.mem->GetLibrary(20)) {
                    int32_t id = 0;
                    l->GetEntryValueAt(info.entry, 216, 0, d, &id);
                    if (uint32_t(id) == device) entryDevice = int32_t(d);
                }
            if (entryDevice < 0) continue;
            char model[9] = {}, unit[33] = {};
            for (uint32_t w = 0; w < 2; ++w)
                StoreBE32(reinterpret_cast<uint8_t*>(model + 4 * w), uint32_t(ReadSource(t, 20, {20, uint16_t(entryDevice), info.entry, 0, nullptr}, 216, 1 + w)));
            for (uint32_t w = 0; w < 8; ++w)
                StoreBE32(reinterpret_cast<uint8_t*>(unit + 4 * w), uint32_t(ReadSource(t, 20, {20, uint16_t(entryDevice), info.entry, 0, nullptr}, 216, 3 + w)));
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
