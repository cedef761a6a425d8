// Recall protection of a scene recall: recall-safe and focus settings mark
// the values a recall must leave alone, pairs are protected alike, and the
// marks are cleared once the recall is done.
#include "PairLink.h"
#include "RecallSafe.h"

namespace kx3b::rules {

namespace {

struct SafeRow {
    uint32_t safe, focus, first, last, sense;
    std::initializer_list<uint16_t> elements;
};
const SafeRow kSafeRows[] = {
    {251, 6, 0, 63, 0, {40, 46, 47, 48, 42, 44, 45, 49, 33, 39, 54, 30, 31, 41, 43, 38, 50, 32, 34, 35, 37, 51, 52, 53, 36, 55}},
    {252, 7, 0, 23, 0, {66, 67, 64, 65, 58, 62, 68, 69, 70, 71, 28, 63, 29, 56, 57, 59, 60, 61, 73, 74, 75, 72}},
    {253, 8, 0, 7, 0, {85, 86, 83, 84, 77, 81, 87, 76, 82, 78, 79, 80, 88, 89}},
    {254, 9, 0, 3, 0, {99, 100, 97, 98, 91, 95, 101, 102, 103, 104, 90, 96, 106, 92, 93, 94, 107, 108, 105, 24}},
    {255, 10, 0, 7, 0, {118}},
    {256, 11, 0, 19, 0, {114, 115, 116}},
    {259, 14, 0, 7, 0, {120, 121, 122, 123}},
    {257, 12, 0, 7, 0, {111, 109, 110, 112}},
    {258, 13, 1, 1, 1, {113}},
    {258, 13, 0, 0, 0, {27}},
};

// An element of a pair kind's consistency list with its parameters; always:
// applies whether or not the pair is on.
struct PairEntry {
    uint16_t element;
    uint8_t first, last;
    bool always;
};
struct PairList {
    uint32_t pair;
    std::initializer_list<PairEntry> entries;
};
const PairList kPairLists[] = {
    {30, {{46, 0, 0, false}, {47, 0, 1, false}, {48, 0, 22, false}, {33, 0, 2, false}, {39, 0, 0, false},
          {54, 0, 74, false}, {30, 0, 0, true}, {31, 0, 1, true}, {50, 1, 2, true}, {32, 0, 1, false},
          {34, 0, 1, false}, {35, 0, 1, false}, {37, 0, 0, false}, {51, 0, 0, false}, {52, 0, 0, false},
          {53, 0, 0, false}}},
    {28, {{66, 0, 0, false}, {67, 0, 42, false}, {58, 0, 2, false}, {62, 0, 0, false}, {69, 0, 0, false},
          {70, 0, 0, false}, {28, 0, 1, true}, {29, 0, 0, true}, {56, 0, 0, false}, {57, 0, 1, false},
          {59, 0, 1, false}, {60, 0, 0, false}, {61, 0, 0, false}, {73, 0, 2, false}, {74, 0, 0, false},
          {75, 0, 0, false}}},
    {76, {{85, 0, 0, false}, {86, 0, 22, false}, {77, 0, 2, false}, {81, 0, 0, false}, {76, 0, 0, true},
          {78, 0, 1, false}, {79, 0, 0, false}, {80, 0, 0, false}, {88, 0, 0, false}, {89, 0, 0, false}}},
    {90, {{99, 0, 0, false}, {100, 0, 42, false}, {91, 0, 2, false}, {95, 0, 0, false}, {102, 0, 0, false},
          {103, 0, 0, false}, {90, 0, 0, true}, {106, 0, 0, true}, {92, 0, 1, false}, {93, 0, 0, false},
          {94, 0, 0, false}, {107, 0, 0, false}, {108, 0, 0, false}}},
};

CElement* At(ElementTable e, uint32_t id) { return e[0]->Memory()->Element(id); }

void ProtectChannel(ElementTable e, uint32_t element, uint32_t channel)
{
    CElement* x = At(e, element);
    if (x == nullptr || channel >= x->ChannelCount())
        return;
    for (uint32_t q = 0; q < x->ParamCount(); ++q)
        x->SetChangedBit(channel, q, true);
}

// Within a channel the safe or focus setting names, what is kept is what
// the memory's own recall check of the element refuses: the parameter groups
// the flag bits cover (an EQ-only safe setting keeps the EQ and lets the
// fader be recalled), the focused channels while focus covers everything,
// the sends by their source and bus. Rule argument 1 leaves out the DCA
// mute-master test, which the cue-disabled mode marks on its own.
void ProtectWhereRuleKeeps(ElementTable e, uint32_t element, uint32_t channel)
{
    CElement* x = At(e, element);
    if (x == nullptr || channel >= x->ChannelCount())
        return;
    for (uint32_t q = 0; q < x->ParamCount(); ++q)
        if (!memCheckElementRule(e, element, q, channel, 1))
            x->SetChangedBit(channel, q, true);
}

// Parameter 1 of a safe or focus element; an element without flag bits
// counts as covering everything.
int32_t Flags(ElementTable e, uint32_t element, uint32_t channel, bool mix)
{
    if (Params(e, element) < 2)
        return 1;
    const int32_t v = G(e, element, channel, 1);
    return mix ? (v & ~0x40) : v;
}

bool Protected(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter)
{
    const CElement* x = At(e, element);
    return x != nullptr && channel < x->ChannelCount() && parameter < x->ParamCount() &&
           x->IsChanged(channel, parameter);
}

void Protect(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, bool on)
{
    CElement* x = At(e, element);
    if (x != nullptr && channel < x->ChannelCount() && parameter < x->ParamCount())
        x->SetChangedBit(channel, parameter, on);
}

// Sends of a mix kept by its safe or focus setting (bit 0x40): the send
// triples and the send pan of the mix's pair, for every input.
void MarkMixSends(ElementTable e, bool focusOn, bool focusAll)
{
    const uint32_t inputs = Channels(e, 54);
    auto bit40 = [&](uint32_t element, uint32_t mix) {
        return Params(e, element) > 1 && (G(e, element, mix, 1) & 0x40) != 0;
    };
    for (uint32_t c = 0; c < Channels(e, 252); ++c) {
        const bool safe = G(e, 252, c, 0) != 0;
        const bool focus = G(e, 7, c, 0) != 0 && bit40(7, c);
        const bool keep = (safe && bit40(252, c)) || (focusOn && !focusAll && focus);
        const bool release = focusOn && focusAll && focus;
        if (!keep && !release)
            continue;
        for (uint32_t in = 0; in < inputs; ++in) {
            if (release && !keep) {
                const bool inputSafe = G(e, 251, in, 0) != 0 && (G(e, 251, in, 1) & 0x81) != 0;
                if (inputSafe)
                    continue;
            }
            for (uint32_t q = 3 * c + 3; q <= 3 * c + 5; ++q)
                Protect(e, 54, in, q, keep);
            Protect(e, 55, in, c / 2, keep);
        }
    }
}

// Pairs whose halves the recall would part.
void MendSplitPairs(ElementTable e, const EntryValue& entry, uint32_t planes)
{
    // Dynamics and gate links: both halves kept, the link off.
    static constexpr uint32_t kLinks[] = {41, 43, 63, 82, 96, 115};
    for (uint32_t el : kLinks)
        for (uint32_t i = 0; i + 1 < Channels(e, el); i += 2) {
            if (Protected(e, el, i, 0) == Protected(e, el, i + 1, 0))
                continue;
            for (uint32_t ch : {i, i + 1}) {
                ProtectChannel(e, el, ch);
                W(e, el, ch, 0, 0, planes);
            }
        }
    // Gang modes: the kept half takes what the entry gives the other.
    static constexpr uint32_t kGangs[][2] = {{40, 0}, {49, 1}, {68, 1}, {87, 1}, {101, 1}};
    for (const auto& [el, q] : kGangs)
        for (uint32_t i = 0; i + 1 < Channels(e, el); i += 2) {
            const bool first = Protected(e, el, i, q);
            if (first == Protected(e, el, i + 1, q))
                continue;
            const uint32_t kept = first ? i : i + 1;
            int32_t v = 0;
            if (entry(el, Partner(kept), q, &v))
                W(e, el, kept, q, v, planes);
        }
    // Pan modes (3 is the pair's own mode).
    for (uint32_t i = 0; i + 1 < Channels(e, 38); i += 2) {
        const bool first = Protected(e, 38, i, 0);
        if (first == Protected(e, 38, i + 1, 0))
            continue;
        const uint32_t kept = first ? i : i + 1, free = Partner(kept);
        int32_t g = 0;
        if (!entry(38, free, 0, &g))
            continue;
        const int32_t m = G(e, 38, free, 0);
        if (g == m && g != 3) {
            W(e, 38, kept, 0, g, planes);
        } else if (g == m) {
            for (uint32_t ch : {i, i + 1})
                for (uint32_t q : {0u, 1u})
                    Protect(e, 38, ch, q, true);
        } else if (g != 3 && m != 3) {
            Protect(e, 38, kept, 0, false);
        } else {
            for (uint32_t q : {0u, 1u})
                Protect(e, 38, free, q, true);
        }
    }
    // Send pans that follow a kept channel pan.
    for (uint32_t ch = 0; ch < Channels(e, 55); ++ch)
        if (Protected(e, 38, ch, 1) && G(e, 54, ch, 2) == 1)
            ProtectChannel(e, 55, ch);
    // The buses of the entry's surround mode always take their mix type.
    int32_t mode = 0;
    if (entry(23, 0, 0, &mode)) {
        const uint32_t buses = mode == 1 ? 4 : mode == 2 ? 6 : mode == 3 ? 8 : 0;
        const uint32_t first = G(e, 246, 0, 0) != 0 ? 8 : 0;
        for (uint32_t b = first; b < first + buses; ++b)
            for (uint32_t q = 0; q < Params(e, 29); ++q)
                Protect(e, 29, b, q, false);
    }
}

} // namespace

void MarkRecallProtection(ElementTable e, const EntryValue& entry, uint32_t planes)
{
    const bool focusOn = G(e, 5, 0, 0) != 0, focusAll = G(e, 5, 0, 1) != 0;
    for (const SafeRow& row : kSafeRows) {
        const bool mix = row.safe == 252;
        for (uint16_t el : row.elements)
            for (uint32_t j = 0; j < Channels(e, el); ++j) {
                const uint32_t m = j < row.first ? row.first : j > row.last ? row.last : j;
                const bool safe = G(e, row.safe, m, 0) != int32_t(row.sense);
                const bool focusOff = G(e, row.focus, m, 0) == int32_t(row.sense);
                const bool bySafe = safe && Flags(e, row.safe, m, mix) != 0;
                const bool byFocus = focusOn && (focusAll || (focusOff && Flags(e, row.focus, m, mix) != 0));
                if (bySafe || byFocus)
                    ProtectWhereRuleKeeps(e, el, j);
            }
    }
    MarkMixSends(e, focusOn, focusAll);
    // Paired channels are protected alike.
    for (const PairList& list : kPairLists)
        for (uint32_t i = 0; i + 1 < Channels(e, list.pair); i += 2) {
            const bool paired = PairOn(e, list.pair, i);
            for (const PairEntry& entry : list.entries) {
                CElement* x = At(e, entry.element);
                if (x == nullptr || i + 1 >= x->ChannelCount() || !(paired || entry.always))
                    continue;
                for (uint32_t q = entry.first; q <= entry.last && q < x->ParamCount(); ++q)
                    if (x->IsChanged(i, q) != x->IsChanged(i + 1, q)) {
                        x->SetChangedBit(i, q, true);
                        x->SetChangedBit(i + 1, q, true);
                    }
            }
        }
    MendSplitPairs(e, entry, planes);
    // DCA faders, mutes and names, and mute masters the console keeps while
    // recalling in its cue-disabled mode.
    if (!UsesEditBuffer(e, 0) && G(e, 197, 0, 6) == 1 && G(e, 197, 0, 7) < 2) {
        for (uint32_t i = 0; i < 8; ++i)
            if (G(e, 196, 0, 12 + i) == 1)
                for (uint32_t el : {111u, 109u, 113u})
                    ProtectChannel(e, el, i);
        for (uint32_t i = 0; i < Channels(e, 27); ++i)
            if (G(e, 196, 0, 20 + i) == 1)
                ProtectChannel(e, 27, i);
    }
}

void ClearRecallProtection(ElementTable e)
{
    auto clear = [&](uint32_t element) {
        if (CElement* x = At(e, element))
            x->ClearEveryChangedBit();
    };
    for (const SafeRow& row : kSafeRows)
        for (uint16_t el : row.elements)
            clear(el);
    clear(27);
}

} // namespace kx3b::rules
