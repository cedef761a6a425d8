#include "ChCopy.h"

#include <algorithm>
#include <cstring>

#include "Element.h"
#include "LibraryBase.h"
#include "MemoryProcs.h"
#include "MixerMemory.h"

namespace kx3b {

namespace {

constexpr uint32_t M2 = CElement::kAutomatic;
constexpr uint32_t kEventCopied = 24;
constexpr uint32_t kEventPasted = 25;
constexpr uint32_t kEventMoved = 55;
constexpr uint32_t kExcluded[] = {28, 30, 44, 46, 64, 66, 76, 83, 85, 90, 97, 99};

bool Excluded(uint32_t element)
{
    return std::find(std::begin(kExcluded), std::end(kExcluded), element) != std::end(kExcluded);
}

bool ExclusionFilter(ElementTable, uint32_t element, uint32_t, uint32_t, uint32_t) { return !Excluded(element); }

int32_t Read(ElementTable e, uint32_t element, uint32_t channel, uint32_t word)
{
    const CElement* x = e[element];
    return x && channel < x->ChannelCount() && word < x->ParamCount() ? x->GetValue(channel, word, M2) : 0;
}

} // namespace

bool memSelectionRules(ElementTable e, uint32_t sel, uint32_t element, uint32_t w, uint32_t channel)
{
    auto S = [&](uint32_t n) { return Read(e, sel, n, 0) != 0; };
    if (Excluded(element))
        return false;
    if (S(0))
        return true;
    switch (element) {
    case 32: case 57: return S(13);
    case 34: case 59: case 78: case 92: return S(9);
    case 37: case 60: case 79: case 93: return S(7);
    case 38: case 61: case 80: case 94: return S(8);
    case 39: case 62: case 81: case 95: return S(6);
    case 40: return S(1);
    case 41: case 42: return S(3);
    case 43: case 45: case 63: case 65: case 82: case 84: case 96: case 98: return S(4);
    case 47: case 48: case 67: case 86: case 100: return S(2);
    case 49: case 68: case 87: case 101: return S(5);
    case 51: case 74: case 88: case 107: return w == 0 && S(12);
    case 52: case 75: case 89: case 108: return S(11);
    case 69: case 70: case 102: case 103: return S(10);
    case 54: return w >= 3 && S(10) && S((w - 3) / 3 + 24);
    case 71: case 104: return S(10) && S(w + 24);
    case 72: case 105: return S(10) && (S(2 * w + 24) || S(2 * w + 25));
    case 55:
        if (!S(8)) {
            const bool fixedMix = Read(e, 29, 2 * w, 0) == 0;
            if ((Read(e, 54, channel, 2) && fixedMix) || (Read(e, 54, channel, 1) && !fixedMix))
                return false;
        }
        return S(10) && (S(2 * w + 24) || S(2 * w + 25));
    default:
        return false;
    }
}

bool memInputSelectionFilter(ElementTable e, uint32_t element, uint32_t word, uint32_t channel, uint32_t)
{
    switch (element) {
    case 125: return Read(e, 150, 17, 0) != 0;
    case 132: return Read(e, 150, 14, 0) != 0;
    case 145: return Read(e, 150, 16, 0) != 0;
    default: return memSelectionRules(e, 150, element, word, channel);
    }
}

bool memOutputSelectionFilter(ElementTable e, uint32_t element, uint32_t word, uint32_t channel, uint32_t)
{
    if (element == 54 || element == 55)
        return Read(e, 151, 15, 0) != 0;
    return memSelectionRules(e, 151, element, word, channel);
}

const CChCopy::Row* CChCopy::RowOf(uint32_t kind)
{
    static const Row rows[] = {{64, 3, 0, 30, 132, true, true},
                               {24, 4, 0, 28, 140, false, false},
                               {8, 4, 1, 76, 141, false, false},
                               {4, 4, 2, 90, 142, false, false}};
    return kind < 4 ? &rows[kind] : nullptr;
}

void CChCopy::Init(CMixerMemory* memory, bool primary)
{
    m_memory = memory;
    m_primary = primary;
    const uint32_t size = std::max(memory->Library(3)->GetEntrySize(), memory->Library(4)->GetEntrySize());
    for (Side& s : m_sides) {
        memory->AllocateInArea((size + 3) / 4, 4, AreaCode(16));
        memory->AllocateInArea(64, 4, AreaCode(16));
        memory->AllocateInArea(64, 2, AreaCode(16));
        s.record.assign((size + 3) & ~3u, 0);
    }
    m_moving = false;
}

int32_t CChCopy::G(uint32_t element, uint32_t channel, uint32_t word) const
{
    return Read(m_memory->Elements(), element, channel, word);
}

void CChCopy::Raw(uint32_t element, uint32_t channel, uint32_t word, int32_t value, uint32_t planes)
{
    m_memory->Element(0)->SetElementValue(element, channel, word, value, planes);
}

bool CChCopy::Allowed(const Row& row, bool applyExclusions, uint32_t element, uint32_t word, uint32_t channel) const
{
    if (applyExclusions)
        return true;
    return (row.input ? memInputSelectionFilter : memOutputSelectionFilter)(m_memory->Elements(), element, word, channel, 0);
}

void CChCopy::TakeReferences(Side& s, uint32_t c)
{
    s.refs127 = s.refs130 = s.refs129 = 0;
    s.refs131a = s.refs131b = 0;
    for (uint32_t i = 0; i < 4; ++i)
        s.refs128a[i] = s.refs128b[i] = 0;
    for (uint32_t ch = 0; ch < 24; ++ch)
        if (uint32_t(G(127, ch, 0)) == c + 93)
            s.refs127 |= 1u << ch;
    for (uint32_t ch = 0; ch < 4; ++ch)
        for (uint32_t w = 0; w < 16; ++w) {
            if (uint32_t(G(128, ch, w)) == c + 93)
                s.refs128a[ch] |= uint16_t(1u << w);
            if (uint32_t(G(128, ch, w)) == c + 37)
                s.refs128b[ch] |= uint16_t(1u << w);
        }
    for (uint32_t ch = 0; ch < 8; ++ch)
        for (uint32_t w = 0; w < 2; ++w)
            if (uint32_t(G(129, ch, w)) == c + 25)
                s.refs129 |= uint16_t(1u << (2 * ch + w));
    for (uint32_t ch = 0; ch < 20; ++ch)
        if (uint32_t(G(130, ch, 0)) == c + 1)
            s.refs130 |= 1u << ch;
    for (uint32_t ch = 0; ch < 6; ++ch) {
        if (uint32_t(G(131, ch, 0)) == c + 93)
            s.refs131a |= uint8_t(1u << ch);
        if (uint32_t(G(131, ch, 0)) == c + 37)
            s.refs131b |= uint8_t(1u << ch);
    }
}

void CChCopy::TakeSide(Side& s, uint32_t kind, uint32_t c, uint32_t mix)
{
    const Row& row = *RowOf(kind);
    s.name = uint32_t(G(row.nameElement, c, 0));
    if (kind == 0) {
        s.port = G(125, c, 0);
        s.headAmp = PortUnit{};
        s.headAmpFound = false;
        memGetPortUnit(m_memory->Elements(), uint32_t(s.port), &s.headAmp, &s.headAmpFound);
        if (m_moving) {
            const int32_t snap[12] = {G(6, c, 0) != 0, G(6, c, 1), G(251, c, 0) != 0, G(251, c, 1), G(260, c, 0) != 0,
                                      G(260, c, 1), G(202, c, 0) != 0, G(225, c, 0) != 0, G(42, c, 2), G(45, c, 2),
                                      G(126, c, 0), 0};
            std::memcpy(s.snapshot, snap, sizeof snap);
            TakeReferences(s, c);
        }
    } else if (kind == 1) {
        for (uint32_t k = 0; k < 64; ++k) {
            s.sends[k] = Send{uint8_t(G(54, k, 3 * mix + 3) != 0), uint8_t(G(54, k, 3 * mix + 4) != 0),
                              int16_t(G(54, k, 3 * mix + 5))};
            s.pans[k] = int16_t(G(55, k, mix / 2));
        }
    }
}

Status CChCopy::Copy(uint32_t kind, uint32_t c, bool forcePair)
{
    const Row* row = RowOf(kind);
    if (row == nullptr || c >= row->channels)
        return kOutOfRange;
    const bool paired = G(row->pairElement, c, 0) != 0;
    const bool both = paired || forcePair;
    m_copied = false;
    for (Side& s : m_sides)
        std::fill(s.record.begin(), s.record.end(), 0);
    CLibraryBase& lib = *m_memory->Library(row->library);
    const uint32_t saved = lib.GetSelectedBlock();
    lib.SelectBlock(row->block);
    Side& mine = m_sides[c & 1];
    Side& other = m_sides[(c ^ 1) & 1];
    Status s1 = lib.ReadRecord(row->block, c, mine.record.data(), false);
    Status s2 = kOk;
    if (both)
        s2 = lib.ReadRecord(row->block, c ^ 1, other.record.data(), false);
    else
        other.record = mine.record;
    lib.SelectBlock(saved);
    TakeSide(mine, kind, c, c);
    if (both)
        TakeSide(other, kind, c ^ 1, c ^ 1);
    else
        other = mine;
    if (both) {
        m_linkByte1 = m_linkFlags = m_linkByte3 = m_linkByte4 = 0;
        auto bit = [&](uint32_t b, bool on) { m_linkFlags |= on ? uint8_t(1u << b) : 0; };
        switch (kind) {
        case 0:
            m_linkByte1 = uint8_t(G(38, c, 0));
            bit(1, G(40, c, 0));
            bit(2, G(41, c, 0));
            bit(3, G(43, c, 0));
            bit(4, G(50, c, 1) & 1);
            bit(6, G(49, c, 1));
            bit(7, G(31, c, 0));
            m_linkByte3 = uint8_t(G(31, c, 1));
            m_linkByte4 = uint8_t(G(50, c, 2));
            break;
        case 1:
            bit(3, G(63, c, 0) & 1);
            bit(5, G(29, c, 0));
            bit(6, G(68, c, 1));
            break;
        case 2:
            bit(3, G(82, c, 0));
            bit(6, G(87, c, 1));
            break;
        default:
            bit(3, G(96, c, 0));
            bit(6, G(101, c, 1));
            break;
        }
    }
    if (s1 != kOk || s2 != kOk)
        return s1 != kOk ? s1 : s2;
    m_kind = kind;
    m_linkFlags = uint8_t((m_linkFlags & ~1u) | (paired ? 1u : 0u));
    m_copied = true;
    m_channels[c & 1] = c;
    m_channels[(c ^ 1) & 1] = c ^ 1;
    m_source = c;
    m_mode = 0;
    if (m_memory->CallbacksOn() && !m_moving)
        m_memory->Post(kAllPlanes, kEventCopied, {kind, c});
    return kOk;
}

void CChCopy::CopyFrom(const CChCopy& o)
{
    m_copied = o.m_copied;
    m_kind = o.m_kind;
    m_channels[0] = o.m_channels[0];
    m_channels[1] = o.m_channels[1];
    m_source = o.m_source;
    m_linkByte1 = o.m_linkByte1;
    m_linkFlags = o.m_linkFlags;
    m_linkByte3 = o.m_linkByte3;
    m_linkByte4 = o.m_linkByte4;
    for (uint32_t i = 0; i < 2; ++i) {
        m_sides[i].port = o.m_sides[i].port;
        m_sides[i].headAmp = o.m_sides[i].headAmp;
        m_sides[i].headAmpFound = o.m_sides[i].headAmpFound;
        m_sides[i].name = o.m_sides[i].name;
    }
    m_mode = o.m_mode;
}

bool CChCopy::GetCopyInfo(CopyInfo* out) const
{
    const bool paired = m_linkFlags & 1;
    *out = CopyInfo{uint16_t(m_kind), uint16_t(paired ? m_channels[0] : m_source), uint16_t(m_channels[1]),
                    uint16_t(m_mode), uint8_t(paired)};
    return m_copied;
}

void CChCopy::GetNames(char* first5, char* second5) const
{
    char* outs[2] = {first5, second5};
    for (int i = 0; i < 2; ++i) {
        const uint32_t n = m_copied ? m_sides[i].name : 0x20202020u;
        for (int k = 0; k < 4; ++k)
            outs[i][k] = char((n >> (24 - 8 * k)) & 0xFF);
        outs[i][4] = 0;
    }
}

// The head-amp settings follow the channel to the unit input that now feeds
// it. A snapshot taken from a port no unit fed holds only defaults; those are
// not written over a unit's real settings.
void CChCopy::RestoreHeadAmp(const Side& s, uint32_t c, uint32_t planes)
{
    PortUnit now{};
    bool found = false;
    memGetPortUnit(m_memory->Elements(), uint32_t(G(125, c, 0)), &now, &found);
    if (!found || !s.headAmpFound)
        return;
    const uint32_t unit = now.unit, input = now.input;
    const int32_t status = G(145, unit, 0);
    Raw(145, unit, 0, 0, planes);
    Raw(145, unit, input + 5, s.headAmp.gain, planes);
    Raw(145, unit, input + 21, s.headAmp.hpfFrequency, planes);
    Raw(145, unit, input + 13, s.headAmp.hpf, planes);
    Raw(145, unit, input + 29, s.headAmp.phantom, planes);
    Raw(145, unit, 0, status, planes);
}

void CChCopy::RestoreSide(const Side& s, const Row& row, uint32_t c, uint32_t planes, bool applyExclusions)
{
    if (Allowed(row, applyExclusions, 125, 0, c))
        Raw(125, c, 0, s.port, planes);
    if (Allowed(row, applyExclusions, 145, 5, c))
        RestoreHeadAmp(s, c, planes);
    if (Allowed(row, applyExclusions, row.nameElement, 0, c))
        Raw(row.nameElement, c, 0, int32_t(s.name), planes);
    const int32_t* v = s.snapshot;
    Raw(6, c, 0, v[0], planes);
    Raw(6, c, 1, v[1], planes);
    Raw(251, c, 0, v[2], planes);
    Raw(251, c, 1, v[3], planes);
    Raw(260, c, 0, v[4], planes);
    Raw(260, c, 1, v[5], planes);
    Raw(202, c, 0, v[6], planes);
    Raw(225, c, 0, v[7], planes);
    Raw(42, c, 2, v[8] >= 6 ? 0 : v[8], planes);
    Raw(45, c, 2, v[9] >= 6 ? 0 : v[9], planes);
    Raw(126, c, 0, v[10], planes);
    for (uint32_t ch = 0; ch < 24; ++ch)
        if (s.refs127 & (1u << ch))
            Raw(127, ch, 0, int32_t(c + 93), planes);
    for (uint32_t ch = 0; ch < 4; ++ch)
        for (uint32_t w = 0; w < 16; ++w) {
            if (s.refs128a[ch] & (1u << w))
                Raw(128, ch, w, int32_t(c + 93), planes);
            if (s.refs128b[ch] & (1u << w))
                Raw(128, ch, w, int32_t(c + 37), planes);
        }
    for (uint32_t b = 0; b < 16; ++b)
        if (s.refs129 & (1u << b))
            Raw(129, b / 2, b % 2, int32_t(c + 25), planes);
    for (uint32_t ch = 0; ch < 20; ++ch)
        if (s.refs130 & (1u << ch))
            Raw(130, ch, 0, int32_t(c + 1), planes);
    for (uint32_t ch = 0; ch < 6; ++ch) {
        if (s.refs131a & (1u << ch))
            Raw(131, ch, 0, int32_t(c + 93), planes);
        if (s.refs131b & (1u << ch))
            Raw(131, ch, 0, int32_t(c + 37), planes);
    }
}

Status CChCopy::Paste(uint32_t kind, uint32_t c, uint32_t planes, bool ex, bool forcePair)
{
    if (!m_copied)
        return kNotAvailable;
    if (kind != m_kind)
        return kOtherBlock;
    const Row* rowp = RowOf(kind);
    if (rowp == nullptr || c >= rowp->channels)
        return kOutOfRange;
    const Row& row = *rowp;
    const bool paired = G(row.pairElement, c, 0) != 0;
    const bool linked = ((m_linkFlags & 1) && paired) || forcePair;
    const bool both = paired || forcePair;
    const uint32_t p = c ^ 1;
    CLibraryBase& lib = *m_memory->Library(row.library);
    const uint32_t saved = lib.GetSelectedBlock();
    lib.SelectBlock(row.block);
    auto guarded = [&](uint32_t e, uint32_t w, int32_t v) {
        if (Allowed(row, ex, e, w, c)) {
            Raw(e, c, w, v, planes);
            Raw(e, p, w, v, planes);
        }
    };
    auto flag = [&](uint32_t b) { return int32_t((m_linkFlags >> b) & 1); };
    static const uint32_t linkElement[4] = {0, 68, 87, 101};
    static const uint32_t switchElement[4] = {0, 63, 82, 96};
    int32_t m38 = 0, m40 = 0, m49 = 0, m40p = 0, m49p = 0, link1 = 0, link2p = 0;
    if (linked) {
        if (kind == 0) {
            guarded(38, 0, 0);
            Raw(338, c, 0, G(38, c, 0), planes);
            Raw(338, p, 0, G(38, p, 0), planes);
            guarded(40, 0, 0);
            guarded(49, 1, 0);
            guarded(50, 1, flag(4));
            guarded(41, 0, flag(2));
            guarded(43, 0, flag(3));
            guarded(31, 0, flag(7));
            guarded(31, 1, m_linkByte3);
            guarded(50, 2, m_linkByte4);
        } else {
            guarded(linkElement[kind], 1, 0);
            guarded(switchElement[kind], 0, flag(3));
            if (kind == 1)
                guarded(29, 0, flag(5));
        }
    } else if (kind == 0) {
        m38 = G(38, c, 0);
        m40 = G(40, c, 0);
        m49 = G(49, c, 1);
        if (m38 != 3) {
            Raw(38, c, 0, 0, planes);
            Raw(38, p, 0, 0, planes);
        }
        guarded(40, 0, 0);
        guarded(49, 1, 0);
        m40p = G(40, p, 1);
        m49p = G(49, p, 2);
    } else {
        link1 = G(linkElement[kind], c, 1);
        Raw(linkElement[kind], c, 1, 0, planes);
        Raw(linkElement[kind], p, 1, 0, planes);
        link2p = G(linkElement[kind], p, 2);
    }

    const RecallFilter savedFilter = lib.GetValueFilter();
    lib.SetValueFilter(ex ? (m_moving ? nullptr : ExclusionFilter) : (row.input ? memInputSelectionFilter : memOutputSelectionFilter));
    Status status = lib.WriteRecord(row.block, c, planes, m_sides[c & 1].record.data());
    if (both)
        status = lib.WriteRecord(row.block, p, planes, m_sides[p & 1].record.data());
    lib.SetValueFilter(savedFilter);
    lib.SelectBlock(saved);

    if (linked) {
        if (kind == 0) {
            guarded(38, 0, m_linkByte1);
            Raw(338, c, 0, G(38, c, 0), planes);
            Raw(338, p, 0, G(38, p, 0), planes);
            guarded(40, 0, flag(1));
            guarded(49, 1, flag(6));
        } else {
            guarded(linkElement[kind], 1, flag(6));
        }
    } else if (kind == 0) {
        if (m38 == 3)
            Raw(38, p, 1, G(38, c, 1), planes);
        Raw(38, c, 0, m38, planes);
        Raw(40, p, 1, m40p, planes);
        Raw(40, c, 0, m40, planes);
        Raw(49, p, 2, m49p, planes);
        Raw(49, c, 1, m49, planes);
    } else {
        Raw(linkElement[kind], p, 2, link2p, planes);
        Raw(linkElement[kind], c, 1, link1, planes);
        Raw(linkElement[kind], p, 1, link1, planes);
    }

    if (kind == 1 && Allowed(row, ex, 54, 3, c)) {
        CElement& sends = *m_memory->Element(54);
        CElement& pans = *m_memory->Element(55);
        for (uint32_t mix : both ? std::vector<uint32_t>{c, p} : std::vector<uint32_t>{c}) {
            const Side& s = m_sides[mix & 1];
            const int32_t l = G(29, mix, 0);
            for (uint32_t k = 0; k < 64; ++k) {
                sends.SetValueAndMark(k, 3 * mix + 3, s.sends[k].on, planes, M2);
                sends.SetValueAndMark(k, 3 * mix + 4, s.sends[k].second, planes, M2);
                sends.SetValueAndMark(k, 3 * mix + 5, s.sends[k].level, planes, M2);
                const bool stereo = G(38, k, 0) == 3;
                const uint32_t w = stereo ? k ^ 1 : k;
                const bool skip = (G(54, k, 2) && l == 0) ||
                                  (stereo && ((G(54, k, 1) && l != 0) || (G(54, k ^ 1, 2) && l == 0))) ||
                                  (l != 0 && G(54, w, 1));
                if (!skip)
                    pans.SetValueAndMark(k, mix / 2, s.pans[k], planes, M2);
            }
        }
    }
    if (kind == 0 && m_moving) {
        RestoreSide(m_sides[c & 1], row, c, planes, ex);
        if (both)
            RestoreSide(m_sides[p & 1], row, p, planes, ex);
    }
    if (!m_memory->Element(0)->IsAlternateActive()) {
        static const uint32_t onElement[4] = {37, 60, 79, 93};
        Raw(339 + kind, c, 0, memIsChannelOn(m_memory->Elements(), onElement[kind], c) ? 1 : 0, planes);
        if (both)
            Raw(339 + kind, p, 0, memIsChannelOn(m_memory->Elements(), onElement[kind], p) ? 1 : 0, planes);
    }
    if (m_memory->CallbacksOn() && !m_moving)
        m_memory->Post(planes, kEventPasted, {kind, c});
    if (status == kOk && paired && !m_guard) {
        m_guard = true;
        status = Paste(kind, p, planes, ex, forcePair);
        m_guard = false;
    }
    return status;
}

uint32_t CChCopy::CheckMove(uint32_t from, uint32_t to) const
{
    if (from >= 64 || to >= 64 || from == to)
        return 0;
    struct Rule {
        uint32_t element, word;
        int32_t value;
        bool equal;
    };
    static const Rule rules[] = {{30, 0, 1, true}, {41, 0, 1, true}, {43, 0, 1, true}, {38, 0, 0, false},
                                 {40, 0, 1, true}, {49, 1, 1, true}, {31, 0, 1, true}, {50, 1, 1, true}};
    for (uint32_t ch = std::min(from, to); ch <= std::max(from, to); ++ch)
        for (const Rule& r : rules)
            if ((G(r.element, ch, r.word) == r.value) == r.equal)
                return (from | 1) == (to | 1) ? 0 : 2;
    return 1;
}

Status CChCopy::Move(uint32_t from, uint32_t to, uint32_t planes)
{
    if (!m_primary || m_other == nullptr)
        return kNotAvailable;
    const uint32_t m = CheckMove(from, to);
    if (m == 0)
        return kOutOfRange;
    const bool quiet = m_memory->IsQuiet();
    m_memory->SetQuiet(true);
    m_moving = true;
    m_other->m_moving = true;
    CChCopy& b = *m_other;
    if (m == 2) {
        const uint32_t s = from & ~1u;
        const uint32_t t = to & ~1u;
        Copy(0, s, true);
        const int32_t e = G(30, s, 0);
        const int32_t f = G(30, t, 0);
        auto shift = [&](uint32_t into, uint32_t src) {
            const bool destPaired = G(30, into, 0) == 1;
            const bool srcPaired = G(30, src, 0) == 1;
            if (destPaired) {
                Raw(30, into, 0, 0, planes);
                Raw(30, into + 1, 0, 0, planes);
            }
            b.Copy(0, src, true);
            b.Paste(0, into, planes, true, true);
            if (srcPaired) {
                Raw(30, into, 0, 1, planes);
                Raw(30, into + 1, 0, 1, planes);
            }
        };
        if (s < t)
            for (uint32_t i = s; i + 2 <= t; i += 2)
                shift(i, i + 2);
        else
            for (uint32_t i = s; i >= t + 2; i -= 2)
                shift(i, i - 2);
        if (f == 1) {
            Raw(30, t, 0, 0, planes);
            Raw(30, t | 1, 0, 0, planes);
        }
        Paste(0, t, planes, true, true);
        if (e == 1) {
            Raw(30, t, 0, 1, planes);
            Raw(30, t | 1, 0, 1, planes);
        }
    } else {
        Copy(0, from, false);
        if (from < to)
            for (uint32_t i = from; i < to; ++i) {
                b.Copy(0, i + 1, false);
                b.Paste(0, i, planes, true, false);
            }
        else
            for (uint32_t i = from; i > to; --i) {
                b.Copy(0, i - 1, false);
                b.Paste(0, i, planes, true, false);
            }
        Paste(0, to, planes, true, false);
    }
    m_copied = false;
    m_moving = false;
    b.m_moving = false;
    const CElement* e0 = m_memory->Element(0);
    (void)e0;
    CountValueUsage(m_memory->Elements());
    CountVscValueUsage(m_memory->Elements());
    m_memory->SetQuiet(quiet);
    if (m_memory->CallbacksOn())
        m_memory->Post(planes, kEventMoved, {from, to});
    return kOk;
}

} // namespace kx3b
