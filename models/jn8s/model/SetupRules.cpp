// Related procedures of the console setup: graphic EQs and effects in the
// racks, the recall-focus mask, the surround monitor, screen pages, talkback
// and the smaller commands of the setup.

#include <algorithm>

#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "RelatedProcs.h"

namespace jn8s {
namespace {

uint32_t Channels(CElement* const* el, uint32_t id) { return el[id] ? el[id]->GetChannelCount() : 0; }
uint32_t Params(CElement* const* el, uint32_t id) { return el[id] ? el[id]->GetParamCount() : 0; }

void WriteNow(CElement* const* el, const ChangeRecord& r, uint32_t planes) {
    SetEl(el, r.elementId, r.channel, r.parameter, r.value, planes);
}

void WriteToRecord(CElement* const* el, uint32_t id, uint32_t ch, uint32_t prm, int32_t value, uint32_t planes) {
    const bool saved = el[0]->GetWriteToRecordFlag();
    el[0]->SetWriteToRecordFlag(true);
    SetEl(el, id, ch, prm, value, planes);
    el[0]->SetWriteToRecordFlag(saved);
}

// Runs the writes of a command as single edits, not as part of a recall.
class SingleEdit {
public:
    explicit SingleEdit(CElement* const* el, bool bulk = false) : el_(el), saved_(el[0]->GetBulkWriteFlag()) {
        el_[0]->SetBulkWriteFlag(bulk);
    }
    ~SingleEdit() { el_[0]->SetBulkWriteFlag(saved_); }

private:
    CElement* const* el_;
    bool saved_;
};

// 4: cue indicators, kept in the record while the status display asks.
bool Indicator(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (Raw(el, 306, 0, 44) == 1 && r.channel >= 2 && r.channel <= 9)
        WriteToRecord(el, r.elementId, r.channel, r.parameter, r.value, planes);
    return true;
}

// ---- racks ----

constexpr uint32_t kFirstBandA = 9, kLastBandA = 39, kFirstBandB = 40, kLastBandB = 70;

int32_t RackType(CElement* const* el, uint32_t rack) { return Raw(el, 125, rack, 0); }
bool SidesLinked(CElement* const* el, uint32_t rack) {
    return RackType(el, rack) == 2 && Raw(el, 126, rack, 2) != 0;
}

// 6: the two sides of a rack (element 307, channel = 2 x rack + side).
bool RackSide(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const uint32_t rack = r.channel / 2;
    if (RackType(el, rack) == 1 && Raw(el, 126, rack, 1) != 0)
        SetEl(el, 307, 2 * (rack ^ 1u), r.parameter, r.value, planes);
    else if (SidesLinked(el, rack))
        SetEl(el, 307, r.channel ^ 1u, r.parameter, r.value, planes);
    return true;
}

// Writes a GEQ parameter into every other rack with the same link id.
void ToLinkedRacks(CElement* const* el, uint32_t rack, uint32_t prm, int32_t value, uint32_t planes) {
    const int32_t id = Raw(el, 126, rack, 1);
    if (id == 0)
        return;
    for (uint32_t r = 0; r < Channels(el, 126); ++r)
        if (r != rack && Raw(el, 126, r, 1) == id)
            SetEl(el, 126, r, prm, value, planes);
}

// Writes a band with its link-id copies; on a two-side GEQ the side's free
// band counter follows and, with the side link, the other side too.
void SetBand(CElement* const* el, uint32_t rack, uint32_t band, int32_t value, uint32_t planes, bool throughSideLink,
             bool writeBand) {
    const int32_t old = Raw(el, 126, rack, band);
    if (writeBand)
        SetEl(el, 126, rack, band, value, planes);
    ToLinkedRacks(el, rack, band, value, planes);
    if (RackType(el, rack) != 2)
        return;
    const bool sideA = band <= kLastBandA;
    const uint32_t counter = sideA ? 7 : 8, otherCounter = sideA ? 8 : 7;
    int32_t free = Raw(el, 126, rack, counter);
    if (old == 0 && value != 0)
        --free;
    else if (old != 0 && value == 0)
        ++free;
    SetEl(el, 126, rack, counter, free, planes);
    if (throughSideLink && SidesLinked(el, rack)) {
        const uint32_t other = sideA ? band + 31 : band - 31;
        SetEl(el, 126, rack, other, value, planes);
        ToLinkedRacks(el, rack, other, value, planes);
        SetEl(el, 126, rack, otherCounter, free, planes);
    }
}

void CopySide(CElement* const* el, uint32_t rack, bool aToB, uint32_t planes) {
    const uint32_t from = aToB ? kFirstBandA : kFirstBandB, to = aToB ? kFirstBandB : kFirstBandA;
    for (uint32_t i = 0; i <= kLastBandA - kFirstBandA; ++i)
        SetEl(el, 126, rack, to + i, Raw(el, 126, rack, from + i), planes);
    SetEl(el, 126, rack, aToB ? 8 : 7, Raw(el, 126, rack, aToB ? 7 : 8), planes);
    SetEl(el, 126, rack, aToB ? 4 : 3, Raw(el, 126, rack, aToB ? 3 : 4), planes);
    const uint32_t side = aToB ? 2 * rack : 2 * rack + 1;
    SetEl(el, 307, side ^ 1u, 0, Raw(el, 307, side, 0), planes | 2);
}

bool GeqTypeHeld(CElement* const* el) {
    uint16_t word = 0;
    CLibraryBase* geqs = MemoryOf(el).GetLibrary(8);
    CCollectionBase* geq = MemoryOf(el).GetCollection(16);
    return (geqs && geqs->ReadRecallState(&word) && (word & 0x0FFF) == 0) || (geq && geq->IsLoadingImage());
}

// 25: graphic EQs (element 126, one channel per rack).
bool Geq(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const uint32_t rack = r.channel;
    const uint32_t p = r.parameter;
    if (p >= kFirstBandA && p <= kLastBandB) {
        SetBand(el, rack, p, r.value, planes, true, false);
        return true;
    }
    switch (p) {
    case 0: {
        const int32_t type = RackType(el, rack);
        if (type == 2 && GeqTypeHeld(el)) {
            r.value = 1;
            return true;
        }
        if (type == 1 || type == 2) {
            const int32_t mount = el[0]->CallRelatedProc(125, rack, 0, r.value + 1, planes);
            SetEl(el, 125, rack, 0, mount, planes);
        }
        return true;
    }
    case 1:
        if (r.value != 0) {
            const uint32_t first = uint32_t(r.value - 1);
            if (first >= Channels(el, 126))
                return true;
            SetEl(el, 126, first, 1, r.value, planes);
            const int32_t firstSide = Raw(el, 307, 2 * first, 0);
            for (uint32_t q = 0; q < Params(el, 126); ++q)
                SetEl(el, 126, first ^ 1u, q, q == 1 ? r.value : Raw(el, 126, first, q), planes);
            SetEl(el, 307, 2 * (first ^ 1u), 0, firstSide, planes | 2);
        } else {
            const int32_t old = Raw(el, 126, rack, 1);
            for (uint32_t other = 0; old != 0 && other < Channels(el, 126); ++other)
                if (other != rack && Raw(el, 126, other, 1) == old)
                    SetEl(el, 126, other, 1, 0, planes);
        }
        return true;
    case 2:
        if (r.value == 1 || r.value == 2)
            CopySide(el, rack, r.value == 1, planes);
        return true;
    case 3:
        ToLinkedRacks(el, rack, 3, r.value, planes);
        if (SidesLinked(el, rack))
            SetEl(el, 126, rack, 4, r.value, planes);
        return true;
    case 4:
        if (SidesLinked(el, rack))
            SetEl(el, 126, rack, 3, r.value, planes);
        return true;
    case 5:
    case 6: {
        // Flat: every band of the side to 0, its counter to its maximum.
        SingleEdit edit(el);
        const bool sideA = p == 5;
        const bool both = SidesLinked(el, rack);
        for (uint32_t b = kFirstBandA; b <= kLastBandB; ++b) {
            const bool ofSide = (b <= kLastBandA) == sideA;
            if (ofSide || both) {
                SetEl(el, 126, rack, b, 0, planes);
                ToLinkedRacks(el, rack, b, 0, planes);
            }
        }
        for (uint32_t counter : {7u, 8u})
            if ((counter == 7) == sideA || both)
                SetEl(el, 126, rack, counter, el[126]->GetMax(counter, rack), planes);
        el[126]->MarkChanged(rack, p, 0x12);
        return false;
    }
    case 7:
    case 8:
        return false;
    default:
        return true;
    }
}

// 23: effects (element 127, effects 0-3 in racks 4-7). The title is four
// words shown together; a new type takes its defaults.
bool Effect(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter <= 3) {
        for (uint32_t q = 0; q <= 3; ++q)
            if (q != r.parameter)
                el[127]->MarkChanged(r.channel, q, planes);
    } else if (r.parameter == 10 && !el[0]->GetBulkWriteFlag()) {
        WriteNow(el, r, planes);
        for (uint32_t q = 0; q < Params(el, 127); ++q)
            if (q != 10 && (q < 4 || q > 8))
                SetEl(el, 127, r.channel, q, el[127]->GetDefaultValue(r.channel, q), planes);
    }
    return true;
}

// ---- screen pages and commands ----

constexpr int32_t Page(const char (&code)[5]) {
    return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                   (uint32_t(uint8_t(code[2])) << 8) | uint8_t(code[3]));
}

void TurnOffCues(CElement* const* el, uint32_t cue, uint32_t planes) {
    for (uint32_t c = 0; c < Channels(el, cue); ++c)
        if (Raw(el, cue, c, 0) != 0) {
            el[cue]->Post(45, planes, cue, c);
            Forced(el, cue, c, 0, 0, planes);
        }
}

// 7: the page shown (a four-character code). Leaving a page ends what only
// that page had on.
bool ScreenPage(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const int32_t from = Raw(el, 298, 0, 0), to = r.value;
    auto isEffectPage = [](int32_t code) {
        return code == Page("EFFA") || code == Page("EFFL") || code == Page("EFFP");
    };
    if (isEffectPage(from) && !isEffectPage(to))
        TurnOffCues(el, 224, planes);
    if (from != to) {
        if (from == Page("GEQP")) {
            if (Raw(el, 306, 0, 43) == 0)
                SetEl(el, 306, 0, 0, 0, planes);
            el[306]->MarkChanged(0, 0, planes);
        } else if (from == Page("IGRC") || from == Page("IGRE") || from == Page("OGRC") || from == Page("OGRE")) {
            const uint32_t p = from == Page("IGRC") ? 3 : from == Page("IGRE") ? 2 : from == Page("OGRC") ? 5 : 4;
            SetEl(el, 360, 0, p, 0, planes);
        } else if (from == Page("IGTP")) {
            TurnOffCues(el, 223, planes);
        } else if (from == Page("MDGP")) {
            SetEl(el, 177, 0, 2, 0, planes);
        } else if (from == Page("MDME")) {
            TurnOffCues(el, 225, planes);
        } else if (from == Page("MDRM")) {
            for (uint32_t c = 0; c < Channels(el, 194); ++c)
                for (uint32_t p = 3; p <= 6; ++p)
                    SetEl(el, 194, c, p, 0, planes);
        }
        if (to == Page("GEQP"))
            el[306]->MarkChanged(0, 0, planes);
    }
    return true;
}

// 8: library status, kept in the record while the status display asks.
bool LibraryStatus(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (Raw(el, 306, 0, 44) == 0)
        return true;
    if (r.parameter == 4)
        r.value |= Raw(el, 336, r.channel, 4);
    if (r.parameter == 4 || r.parameter == 5 || (r.parameter >= 9 && r.parameter <= 12))
        WriteToRecord(el, r.elementId, r.channel, r.parameter, r.value, planes);
    return true;
}

// 13, 14: two switches that turn 306 parameter 11 on and off, each
// remembering (in its parameter 1) that it did.
void Switch11(CElement* const* el, int32_t value, uint32_t planes) {
    SetEl(el, 306, 0, 11, value, planes);
    el[0]->CallRelatedProc(306, 0, 11, value, planes);
}

bool TurnsOn11(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter != 0)
        return true;
    if (r.value == 1) {
        if (Raw(el, 306, 0, 18) <= 95 && Raw(el, 306, 0, 11) == 0) {
            Switch11(el, 1, planes);
            SetEl(el, 359, 0, 1, 1, planes);
        }
    } else if (Raw(el, 359, 0, 1) == 1) {
        Switch11(el, 0, planes);
        SetEl(el, 359, 0, 1, 0, planes);
    }
    return true;
}

bool TurnsOff11(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter != 0)
        return true;
    if (r.value == 1) {
        if (Raw(el, 306, 0, 11) == 1) {
            Switch11(el, 0, planes);
            SetEl(el, 358, 0, 1, 1, planes);
        }
    } else if (Raw(el, 358, 0, 1) == 1) {
        Switch11(el, 1, planes);
        SetEl(el, 358, 0, 1, 0, planes);
    }
    return true;
}

// 19: the limits of element 206 depend on 345: its values are brought into them.
bool Limits206(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter != 0)
        return true;
    WriteNow(el, r, planes);
    for (uint32_t c = 0; c < Channels(el, 206); ++c)
        for (uint32_t p : {0u, 1u})
            SetEl(el, 206, c, p, std::clamp(Raw(el, 206, c, p), el[206]->GetMin(p, c), el[206]->GetMax(p, c)), planes);
    return true;
}

// 22: a backup title marks its library's status and the whole title.
bool BackupTitle(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    SetEl(el, 336, r.channel, 3, 1, planes);
    for (uint32_t p = 0; p < Params(el, r.elementId); ++p)
        if (p != r.parameter)
            el[r.elementId]->MarkChanged(r.channel, p, planes);
    return true;
}

// 69: a command (element 323: 0 input, 1 mix, 2 go) that sends every input
// but one to a mix.
bool SendAllButOne(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter != 2 || r.value != 1)
        return true;
    el[323]->MarkChanged(0, 2, 0x12);
    const uint32_t input = uint32_t(Raw(el, 323, 0, 0)), mix = uint32_t(Raw(el, 323, 0, 1));
    if (mix >= Channels(el, 34))
        return false;
    const bool mixPaired = (mix & ~1u) + 1 < Channels(el, 33) && Raw(el, 33, mix, 0) != 0;
    Forced(el, 70, mix, 0, 1, planes);
    if (mixPaired)
        Forced(el, 70, mix ^ 1u, 0, 1, planes);
    const bool inputPaired = input < Channels(el, 39) && Raw(el, 39, input, 0) != 0;
    const bool typeTwo = Raw(el, 34, mix, 0) == 2;
    SingleEdit bulk(el, true);
    for (uint32_t c = 0; c < Channels(el, 66); ++c) {
        const bool excluded = c == input || (inputPaired && c == (input ^ 1u));
        const int32_t level = excluded && !typeTwo ? 0 : 823, on = excluded && typeTwo ? 0 : 1;
        for (uint32_t bus : {mix, mix ^ 1u}) {
            if (bus != mix && !mixPaired)
                continue;
            Forced(el, 66, c, 3 * bus + 5, level, planes);
            Forced(el, 66, c, 3 * bus + 3, on, planes);
        }
        if (mixPaired && Raw(el, 66, c, 2) == 0 &&
            !(Raw(el, 49, c, 0) == 3 && (c ^ 1u) < Channels(el, 66) && Raw(el, 66, c ^ 1u, 2) == 1))
            SetEl(el, 67, c, mix / 2, 0, planes);
    }
    return false;
}

// 79: a command that clears parameter 0 of every channel of 355.
bool Clear355(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter != 1 || r.value != 1)
        return true;
    {
        SingleEdit edit(el);
        for (uint32_t c = 0; c < Channels(el, 355); ++c)
            SetEl(el, 355, c, 0, 0, planes);
    }
    el[354]->MarkChanged(r.channel, 1, 0x12);
    return false;
}

// 105: element 210; parameters 3 and 4 take limits from 5 and 2.
bool Limits210(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    auto limit = [&](uint32_t p) {
        Forced(el, 210, r.channel, p, std::clamp(Raw(el, 210, r.channel, p), el[210]->GetMin(p, r.channel),
                                                 el[210]->GetMax(p, r.channel)),
               planes);
    };
    if (r.parameter == 2 || r.parameter == 4 || r.parameter == 5)
        WriteNow(el, r, planes);
    if (r.parameter == 2)
        limit(4);
    else if (r.parameter == 5)
        limit(3);
    if (r.parameter != 6)
        SetEl(el, 210, r.channel, 6, 0, planes);
    return true;
}

// 113: a number held by one channel only: the channel that held it takes
// the written channel's old number, and the inputs' sends of the two swap.
bool SwapHolder(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const int32_t old = Raw(el, 258, r.channel, r.parameter);
    const uint32_t last = uint32_t(std::max(0, el[258]->GetMax(r.parameter, r.channel)));
    for (uint32_t h = 0; h <= last && h < Channels(el, 258); ++h) {
        if (h == r.channel || Raw(el, 258, h, r.parameter) != r.value)
            continue;
        SetEl(el, 258, h, r.parameter, old, planes);
        const uint32_t base = 8 * uint32_t(Raw(el, 257, 0, 0));
        const uint32_t a = 3 * (base + r.channel) + 3, b = 3 * (base + h) + 3;
        if (a < Params(el, 66) && b < Params(el, 66))
            for (uint32_t c = 0; c < Channels(el, 66); ++c) {
                const int32_t va = Raw(el, 66, c, a);
                SetEl(el, 66, c, a, Raw(el, 66, c, b), planes);
                SetEl(el, 66, c, b, va, planes);
            }
        break;
    }
    return true;
}

// ---- recall focus ----

// 96: the recall-focus mask (element 4 parameter 1) switches the focus
// elements by its bits.
bool FocusMask(CElement* const* el, ChangeRecord& r, uint32_t) {
    if (r.parameter != 1)
        return true;
    struct Row {
        uint32_t element, bit;
        bool alsoParameter1;
    };
    static constexpr Row kRows[13] = {{5, 1, false},  {6, 16, true},  {7, 32, true},  {7, 64, false}, {8, 32, true},
                                      {8, 64, false}, {9, 32, true},   {10, 8, false}, {12, 16, false}, {14, 2, false},
                                      {15, 4, false}, {16, 2, false},  {17, 4, false}};
    int32_t v = r.value;
    if ((v & 0x40) && !(v & 0x20))
        v &= ~0x40;
    r.value = v;
    const int32_t old = Raw(el, 4, r.channel, 1);
    if (v == old)
        return true;
    auto all = [&](uint32_t id, uint32_t p, int32_t value) {
        for (uint32_t c = 0; c < Channels(el, id); ++c)
            SetEl(el, id, c, p, value, 0);
    };
    if (v == 0) {
        for (const Row& row : kRows) {
            all(row.element, 0, 1);
            if (row.alsoParameter1)
                all(row.element, 1, 1);
        }
        all(11, 0, 0);
        return true;
    }
    const int32_t before = old == 0 ? 63 : old;
    for (const Row& row : kRows) {
        if (((before ^ v) & int32_t(row.bit)) == 0)
            continue;
        const bool set = (v & int32_t(row.bit)) != 0;
        if (row.bit == 64)
            all(row.element, 1, set ? 1025 : 1);
        else
            all(row.element, 0, set ? 1 : 0);
        if (row.element == 12 && set)
            all(11, 0, 0);
    }
    return true;
}

// ---- surround monitor ----

uint32_t Format(CElement* const* el) { return uint32_t(Raw(el, 28, 0, 0)); }

// 115: surround monitor settings (element 232).
bool Surround(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const uint32_t f = Format(el);
    const bool bulk = el[0]->GetBulkWriteFlag();
    const int32_t routed = Raw(el, 279, 0, 12);
    auto set = [&](uint32_t p, int32_t v) { SetEl(el, 232, r.channel, p, v, planes); };
    switch (r.parameter) {
    case 0:
        switch (f) {
        case 0: r.value = 2; break;
        case 1: r.value = r.value == 1 || r.value == 2 ? r.value : 1; break;
        case 2: r.value = r.value >= 0 && r.value <= 2 ? r.value : 0; break;
        case 3: r.value = r.value >= 0 && r.value <= 3 ? r.value : 3; break;
        default: break;
        }
        return true;
    case 29: {
        static constexpr int8_t kSpeakers[5][5] = {
            {1, 1, 1, 0, 10}, {1, 3, 1, 0, 10}, {1, 1, 1, -3, 10}, {1, 3, 1, -3, 10}, {0, 0, 3, 0, 0}};
        if (bulk || r.value < 0 || r.value > 4)
            return true;
        const int8_t* b = kSpeakers[r.value];
        for (uint32_t p : {31u, 32u, 33u})
            set(p, b[0]);
        set(34, b[1]);
        set(35, b[2]);
        set(36, b[3]);
        set(37, b[3]);
        set(38, b[4]);
        return true;
    }
    case 41: {
        static constexpr int32_t kSwitches[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 0}, {1, 1, 1, 1}};
        if (bulk || r.value != 1 || f > 3)
            return true;
        const int32_t c = kSwitches[f][0], b = kSwitches[f][1], a = kSwitches[f][2], d = kSwitches[f][3];
        const int32_t on[8] = {1, 1, c, c, b, a, d, 0};
        for (uint32_t s = 0; s < 8 && s < Channels(el, 234); ++s)
            SetEl(el, 234, s, 3, on[s], planes);
        return true;
    }
    case 43:
        if (bulk)
            return true;
        if (r.value == 1) {
            if (routed == 0)
                return false;
            set(44, routed);
            set(45, 1);
        } else if (r.value == 0) {
            set(45, 0);
        }
        return true;
    case 44:
        if (Raw(el, 232, r.channel, 43) == 1) {
            if (r.value == 0)
                return false;
            set(45, routed == r.value ? 1 : 0);
        }
        return true;
    case 45:
        if (r.value == 1)
            return Raw(el, 232, r.channel, 43) != 0;
        return routed != Raw(el, 232, r.channel, 44);
    case 46:
        if (!bulk && r.value == 0)
            set(47, 0);
        return true;
    case 47:
        if (r.value != 0) {
            if (Raw(el, 232, r.channel, 46) == 0)
                set(46, 1);
            r.value = 1;
        } else if (Raw(el, 232, r.channel, 46) == 1) {
            set(46, 0);
        }
        return true;
    default:
        return true;
    }
}

// 114: speaker switches of the surround monitor (element 234).
bool Speakers(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (el[0]->GetBulkWriteFlag())
        return true;
    if (r.parameter == 4) {
        if (Raw(el, 232, 0, 47) == 1) {
            SetEl(el, 232, 0, 47, 0, planes);
            SetEl(el, 232, 0, 46, 0, planes);
            r.value = Raw(el, 234, r.channel, 4);
        }
        return true;
    }
    if (r.parameter != 3)
        return true;
    const uint32_t f = Format(el);
    if (f > 3)
        return false;
    static constexpr uint32_t kActive[4] = {2, 4, 6, 7};
    const uint32_t active = std::min(kActive[f], Channels(el, 234));
    if (r.channel >= active || Raw(el, 232, 0, 41) != 1)
        return true;
    uint32_t on = 0;
    for (uint32_t s = 0; s < active; ++s)
        on += Raw(el, 234, s, 3) != 0;
    auto others = [&](int32_t value) {
        for (uint32_t s = 0; s < active; ++s)
            if (s != r.channel)
                SetEl(el, 234, s, 3, value, planes);
    };
    if (on > 1) {
        others(0);
        r.value = 1;
    } else if (on == 1) {
        if (r.value != 1) {
            others(1);
            r.value = 1;
        } else {
            others(0);
        }
    }
    return true;
}

}  // namespace

void AddSetupRules(RelatedProc* p) {
    p[4] = Indicator;
    p[6] = RackSide;
    p[7] = ScreenPage;
    p[8] = LibraryStatus;
    p[13] = TurnsOn11;
    p[14] = TurnsOff11;
    p[19] = Limits206;
    p[22] = BackupTitle;
    p[23] = Effect;
    p[25] = Geq;
    p[69] = SendAllButOne;
    p[79] = Clear355;
    p[96] = FocusMask;
    p[105] = Limits210;
    p[113] = SwapHolder;
    p[114] = Speakers;
    p[115] = Surround;
}

}  // namespace jn8s
