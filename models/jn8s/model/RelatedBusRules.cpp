// Related procedures of pans and sends to buses, link groups, output strips,
// selection lists, recall-safe masks and DCA faders.

#include "RelatedProcs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Jn8sPatch.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "RelatedBlocks.h"

namespace jn8s {

using detail::Channels;
using detail::FaderOffset;
using detail::Link;
using detail::PairCopy;
using detail::Paired;
using detail::PairElementOf;
using detail::PartnerCopy;
using detail::RefreshAllMirrors;
using detail::RefreshMirror;
using detail::WriteNow;

namespace {

// The pans of an input to its pan-linked bus pairs (mixes 67 by 33 and 35,
// matrices 69 by 36 and 38), and its own pan, follow one another.
struct PanBuses {
    uint32_t pair, panLink, pan;
};
constexpr PanBuses kMixPans{33, 35, 67}, kMatrixPans{36, 38, 69};

bool PanLinked(CElement* const* el, const PanBuses& b, uint32_t pairIndex) {
    const uint32_t m = 2 * pairIndex;
    return m + 1 < Channels(el, b.pair) && Raw(el, b.pair, m, 0) == 1 && Raw(el, b.panLink, m, 0) == 1;
}

void SetPanLinked(CElement* const* el, const PanBuses& b, uint32_t channel, uint32_t except, int32_t value,
                  uint32_t planes) {
    for (uint32_t j = 0; 2 * j + 1 < Channels(el, b.pair); ++j)
        if (j != except && PanLinked(el, b, j) && SetEl(el, b.pan, channel, j, value, planes) == kOk) {
            ChangeRecord pan{b.pan, channel, j, value};
            Link(el, pan, planes, CChannelLink::kAlways);
        }
}

// 49, 51: a pan to a pan-linked bus pair moves the input's own pan and its
// pans to every other pan-linked pair: matrices first for 49, mixes first
// for 51. A pan to a pair that is not pan-linked stays its own.
template <bool Mixes>
bool SendPan(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    Link(el, r, planes, CChannelLink::kAlways);
    const PanBuses& own = Mixes ? kMixPans : kMatrixPans;
    const PanBuses& other = Mixes ? kMatrixPans : kMixPans;
    if (!PanLinked(el, own, r.parameter))
        return true;
    SetPanLinked(el, own, r.channel, r.parameter, r.value, planes);
    if (SetEl(el, 49, r.channel, 1, r.value, planes) == kOk) {
        ChangeRecord pan{49, r.channel, 1, r.value};
        Link(el, pan, planes, CChannelLink::kAlways);
    }
    SetEl(el, 427, r.channel, 1, r.value, planes);
    SetPanLinked(el, other, r.channel, 0xFFFFFFFFu, r.value, planes);
    return true;
}

// 33: a trigger copies the faders of the group's inputs to their link
// reference faders.
bool FaderReferenceTrigger(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    CChannelLink* link = MemoryOf(el).GetChannelLink();
    static constexpr uint32_t kFaderReference[2] = {0x20, 0};
    if (r.value != 0 && link)
        link->CopyFaderToLinkReference(planes, 0, kFaderReference, r.channel + 1, 0xFFFFFFFFu);
    return true;
}

// 34: the categories (parameter 0) and the mix and matrix sends (parameter 1)
// a link group shares. Paired buses are shared together; a newly shared
// category brings the group's channels in line.
bool GroupSettings(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const uint32_t old = uint32_t(Raw(el, 18, r.channel, r.parameter));
    uint32_t value = uint32_t(r.value);
    if (r.parameter == 1) {
        struct Buses {
            uint32_t first, pair;
        };
        for (const Buses& b : {Buses{16, 33}, Buses{0x100000, 36}})
            for (uint32_t k = 0; k < Channels(el, b.pair) && k < (b.first == 16 ? 16u : 8u); ++k) {
                const uint32_t bit = b.first << k, partner = b.first << (k ^ 1u);
                if (((value ^ old) & bit) && Paired(el, b.pair, k))
                    value = (value & bit) ? value | partner : value & ~partner;
            }
        r.value = int32_t(value);
    }
    uint32_t added = value & ~old;
    if (added == 0)
        return true;
    if (r.parameter == 1) {
        constexpr uint32_t kMixOn = 0x3, kMixBits = 0xFFFF0, kMatrixOn = 0xC, kMatrixBits = 0x0FF00000;
        if (added & kMixOn)
            added |= value & kMixBits;
        if (added & kMixBits)
            added |= value & kMixOn;
        if (added & kMatrixOn)
            added |= value & kMatrixBits;
        if (added & kMatrixBits)
            added |= value & kMatrixOn;
    }
    CChannelLink* link = MemoryOf(el).GetChannelLink();
    if (r.parameter == 0 && (added & 0x20) && link) {
        static constexpr uint32_t kFaderReference[2] = {0x20, 0};
        link->CopyFaderToLinkReference(planes, 0, kFaderReference, 0, 0xFFFFFFFFu);
    }
    WriteNow(el, r, planes);
    if (!link || r.parameter > 1)
        return true;
    const uint32_t masks[2] = {r.parameter == 0 ? added : uint32_t(Raw(el, 18, r.channel, 0)),
                               r.parameter == 1 ? added : uint32_t(Raw(el, 18, r.channel, 1))};
    const uint32_t group = r.channel + 1, inputs = Channels(el, 133);
    const int32_t first = link->FindFirstInGroup(group, 133, inputs);
    if (first >= 0)
        for (uint32_t c = 0; c < inputs; ++c)
            if (int32_t(c) != first && Raw(el, 133, c, 0) == int32_t(group))
                link->SyncChannel(masks, c, uint32_t(first), 0, planes);
    return true;
}

// 50, 52: input sends to matrices and mixes.
template <uint32_t Sends>
bool InputSend(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    constexpr bool mix = Sends == 66;
    constexpr uint32_t busType = mix ? 34 : 37, pair = mix ? 33 : 36, last = mix ? 50 : 26;
    if (r.parameter < 3 || r.parameter > last)
        return true;
    const uint32_t k = (r.parameter - 3) / 3, kind = (r.parameter - 3) % 3;
    if (k < Channels(el, busType) && Raw(el, busType, k, 0) == 2) {
        if (kind == 1)
            r.value = 0;
        else if (kind == 2)
            r.value = 823;
    }
    const bool paired = Paired(el, pair, k);
    if (paired)
        SetEl(el, Sends, r.channel, k % 2 == 0 ? r.parameter + 3 : r.parameter - 3, r.value, planes);
    const uint32_t base = mix ? 16u : 0x100000u;
    uint32_t selector = (base << k) | (paired ? base << (k ^ 1u) : 0u);
    selector |= kind == 0 ? (mix ? 2u : 8u) : (mix ? 1u : 4u);
    Link(el, r, planes, CChannelLink::kAlways, &selector, 0x8000, nullptr, k + (mix ? 0x100000u : 0x80000u));
    return true;
}

// 59, 66, 123: output faders.
bool OutputFader(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    struct Kind {
        uint32_t fader, pair, cue, copy, offset, reference;
    };
    static constexpr Kind kKinds[] = {{94, 36, 220, 424, 274, 442}, {77, 33, 219, 423, 273, 441},
                                      {108, 103, 221, 425, 275, 443}};
    const Kind* k = &kKinds[0];
    for (const Kind& row : kKinds)
        if (row.fader == r.elementId)
            k = &row;
    const bool paired = Paired(el, k->pair, r.channel);
    auto copies = [&] {
        SetEl(el, k->copy, r.channel, 0, r.value, planes);
        if (paired) {
            PartnerCopy(el, r, planes);
            SetEl(el, k->copy, r.channel ^ 1u, 0, r.value, planes);
        }
    };
    copies();
    if (el[217] && Raw(el, 217, 0, 13) != 0 && r.value != 0 && Raw(el, k->cue, r.channel, 0) != 0) {
        el[0]->CallRelatedProc(k->cue, r.channel, 0, 0, planes);
        SetEl(el, k->cue, r.channel, 0, 0, planes);
    }
    FaderOffset(el, r, planes, k->offset, k->reference, paired);
    copies();
    return true;
}

// 60, 61, 67, 70, 124, 125: output on switches, mute groups and mute safes.
bool OutputOnState(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const uint32_t pair = PairElementOf(r.elementId);
    const uint32_t on = pair == 33 ? 75 : pair == 36 ? 92 : 106;
    if (Paired(el, pair, r.channel)) {
        PartnerCopy(el, r, planes);
        RefreshMirror(el, on, r.channel ^ 1u, planes);
    }
    WriteNow(el, r, planes);
    RefreshMirror(el, on, r.channel, planes);
    return true;
}

// 62, 71, 126: further strip settings of paired outputs.
bool OutputPairCopy(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    PairCopy(el, r, planes, PairElementOf(r.elementId));
    return true;
}

// 72, 127: a send pan of a paired output to a paired matrix pair.
bool SendPanToMatrixPair(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const bool source = r.elementId == 85 ? Paired(el, 33, r.channel) : r.channel <= 1;
    if (source && Paired(el, 36, 2 * r.parameter))
        PartnerCopy(el, r, planes);
    return true;
}

// 73, 128: sends of mixes and stereo to matrices.
bool OutputToMatrix(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter < 3 || r.parameter > 26)
        return true;
    const uint32_t k = (r.parameter - 3) / 3;
    const uint32_t other = k % 2 == 0 ? r.parameter + 3 : r.parameter - 3;
    const bool matrixPaired = Paired(el, 36, k);
    const bool sourcePaired = Paired(el, r.elementId == 84 ? 33 : 103, r.channel);
    if (matrixPaired) {
        SetEl(el, r.elementId, r.channel, other, r.value, planes);
        if (sourcePaired) {
            SetEl(el, r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
            SetEl(el, r.elementId, r.channel ^ 1u, other, r.value, planes);
        }
    } else if (sourcePaired && el[r.elementId]->GetMax(r.parameter, r.channel) == 1) {
        SetEl(el, r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
    }
    return true;
}

// 77, 12: mute masters and the like: every on-state mirror follows.
bool RefreshAll(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    WriteNow(el, r, planes);
    RefreshAllMirrors(el, planes);
    return true;
}

// 81: pan link of a bus pair; switched on, every input's pan to the pair
// takes the input's own pan.
bool PanLink(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    PartnerCopy(el, r, planes);
    if (r.value == 1) {
        const uint32_t pans = r.elementId == 35 ? 67 : 69;
        for (uint32_t c = 0; c < Channels(el, pans); ++c)
            SetEl(el, pans, c, r.channel / 2, Raw(el, 49, c, 1), planes);
    }
    return true;
}

// 82, 83: selection lists whose channel 0 excludes channels 1-13 and 16.
bool SelectionList(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const bool mixes = r.elementId == 166 || r.elementId == 168;
    auto excluded = [](uint32_t c) { return (c >= 1 && c <= 13) || c == 16; };
    if (r.channel == 0 && r.value == 1) {
        for (uint32_t c = 1; c <= 16; ++c)
            if (excluded(c))
                SetEl(el, r.elementId, c, r.parameter, 0, planes);
    } else if (excluded(r.channel) && r.value == 1) {
        SetEl(el, r.elementId, 0, r.parameter, 0, planes);
    }
    if (mixes && r.channel >= 18 && r.channel <= 33 && Paired(el, 33, r.channel - 18))
        SetEl(el, r.elementId, ((r.channel - 18) ^ 1u) + 18, r.parameter, r.value, planes);
    if (r.channel >= 34 && r.channel <= 41 && Paired(el, 36, r.channel - 34))
        SetEl(el, r.elementId, ((r.channel - 34) ^ 1u) + 34, r.parameter, r.value, planes);
    return true;
}

// 90, 110, 91, 111: recall-safe bit masks: bit 0 (all) excludes the single
// bits but bit 10.
int32_t ExclusiveMask(int32_t old, int32_t value) {
    const int32_t added = value & ~old;
    if (added & 1)
        return value & 0x401;
    if (added & ~0x401)
        return value & ~1;
    return value;
}

bool InputMask(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    r.value = ExclusiveMask(Raw(el, r.elementId, r.channel, r.parameter), r.value);
    Link(el, r, planes, CChannelLink::kAlways);
    return true;
}

bool OutputMask(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    r.value = ExclusiveMask(Raw(el, r.elementId, r.channel, r.parameter), r.value);
    const uint32_t kind = r.elementId - (r.elementId >= 261 ? 261 : 7);  // 0 mixes, 1 matrices, 2 stereo
    PairCopy(el, r, planes, kind == 0 ? 33 : kind == 1 ? 36 : 103);
    return true;
}

// 20: DCA faders: the copy, the cue interlock and the fader offset.
bool DcaFader(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    SetEl(el, 426, r.channel, 0, r.value, planes);
    if (el[217] && Raw(el, 217, 0, 13) != 0 && r.value != 0 && Raw(el, 222, r.channel, 0) != 0) {
        el[0]->CallRelatedProc(222, r.channel, 0, 0, planes);
        SetEl(el, 222, r.channel, 0, 0, planes);
    }
    FaderOffset(el, r, planes, 276, 444, false);
    return true;
}

}  // namespace

namespace detail {

void AddBusRules(RelatedProc* p) {
    p[20] = DcaFader;
    p[33] = FaderReferenceTrigger;
    p[34] = GroupSettings;
    p[49] = SendPan<false>;
    p[51] = SendPan<true>;
    p[50] = InputSend<68>;
    p[52] = InputSend<66>;
    p[59] = p[66] = p[123] = OutputFader;
    p[60] = p[61] = p[67] = p[70] = p[124] = p[125] = OutputOnState;
    p[62] = p[71] = p[126] = OutputPairCopy;
    p[72] = p[127] = SendPanToMatrixPair;
    p[73] = p[128] = OutputToMatrix;
    p[12] = p[77] = RefreshAll;
    p[81] = PanLink;
    p[82] = p[83] = SelectionList;
    p[90] = p[110] = InputMask;
    p[91] = p[111] = OutputMask;
}

}  // namespace detail
}  // namespace jn8s
