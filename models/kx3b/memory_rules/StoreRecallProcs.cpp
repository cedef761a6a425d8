// Rules around storing and recalling memories: the scene recall refreshes
// on states, fader offsets and counters; channel, EQ, dynamics and head amp
// entries carry what the console keeps with them.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "FaderLaw.h"
#include "PairLink.h"
#include "RecallSafe.h"
#include "Rules.h"

namespace kx3b::rules {

namespace {

constexpr uint16_t kNoEntry = 0xFFFF;

// A library entry, or a collection record recalled with force.
bool Acts(const EntryFrame* f, uint32_t flag) { return f->word != kNoEntry || flag != 0; }

struct OffsetRow {
    uint32_t offset, fader, reference;
};
constexpr OffsetRow kOffsetRows[5] = {{260, 39, 361}, {261, 62, 362}, {262, 81, 363}, {263, 95, 364}, {264, 111, 365}};

void ApplyFaderOffset(ElementTable e, const OffsetRow& row, uint32_t planes)
{
    if (G(e, 265, 0, 0) == 0)
        return;
    for (uint32_t ch = 0; ch < Channels(e, row.fader); ++ch) {
        if (G(e, row.offset, ch, 0) != 1)
            continue;
        const int32_t v = G(e, row.fader, ch, 0);
        const int32_t offset = G(e, row.offset, ch, 1) * 10;
        const CElement* fader = e[0]->Memory()->Element(row.fader);
        if (v != 0 && offset != 0 && !fader->IsChanged(ch, 0)) {
            const int32_t moved = FaderPositionForLevel(kFaderLaw[size_t(std::clamp(v, 0, 1023))] + offset);
            W(e, row.fader, ch, 0, moved, planes);
            if (moved == G(e, row.reference, ch, 0))
                e[0]->Memory()->Element(row.fader)->ClearChanged(ch, 0, planes);
        }
        W(e, row.reference, ch, 0, v, planes);
    }
}

void CopyElement(ElementTable e, uint32_t from, uint32_t to, bool throughRules)
{
    for (uint32_t ch = 0; ch < std::min(Channels(e, from), Channels(e, to)); ++ch)
        for (uint32_t q = 0; q < std::min(Params(e, from), Params(e, to)); ++q) {
            if (throughRules)
                Core(e, to, ch, q, G(e, from, ch, q));
            else
                W(e, to, ch, q, G(e, from, ch, q), kAllPlanes);
        }
}

uint32_t LinkPlanes(ElementTable e, uint32_t planes)
{
    if (e[0]->Memory()->RawMode())
        return planes;
    return EditMode(e) ? 7575 : kAllPlanes;
}

// With cue-follows-fader on, a recalled fader that is up releases its cue,
// unless the channel's fade time holds all three of its switches.
void CueFollowsFaders(ElementTable e, uint32_t planes)
{
    if (G(e, 287, 0, 42) != 0 || G(e, 206, 0, 13) == 0)
        return;
    static constexpr uint32_t kRows[5][3] = {{39, 207, 33}, {62, 208, 58}, {81, 209, 77}, {95, 210, 91}, {111, 211, 110}};
    for (const auto& [fader, cue, fade] : kRows)
        for (uint32_t ch = 0; ch < Channels(e, fader); ++ch) {
            if (G(e, cue, ch, 0) == 0 || G(e, fader, ch, 0) == 0)
                continue;
            if (G(e, fade, ch, 0) != 0 && G(e, fade, ch, 2) != 0 && G(e, fade, ch, 1) != 0)
                continue;
            RunRelated(e, cue, ch, 0, 0, planes);
        }
}

// Outside last-cue mode the active cue group cues the partners of paired cued channels.
void CuePairedPartners(ElementTable e, uint32_t planes)
{
    if (G(e, 206, 0, 2) != 0)
        return;
    std::vector<std::array<uint32_t, 2>> rows;
    switch (G(e, 206, 0, 4)) {
    case 1: rows = {{212, 41}}; break;
    case 2: rows = {{207, 30}}; break;
    case 4: rows = {{208, 28}, {209, 76}, {210, 90}}; break;
    default: return;
    }
    for (const auto& [cue, pair] : rows)
        for (uint32_t ch = 0; ch < Channels(e, cue); ++ch)
            if (G(e, cue, ch, 0) != 0 && PairOn(e, pair, ch))
                Forced(e, cue, Partner(ch), 0, 1, planes);
}

// The patch and head amp entries a scene links are recalled with it.
void RecallLinkedLibraries(ElementTable e, const EntryFrame* f, uint32_t planes)
{
    static constexpr uint32_t kLinks[3][2] = {{15, 1}, {16, 2}, {17, 11}};
    CMixerMemory* m = e[0]->Memory();
    const bool live = m->Context().flags & kCtxPrimaryOnly;
    for (const auto& [link, library] : kLinks) {
        CLibraryBase* lib = m->Library(library);
        const int32_t entry = G(e, link, 0, 1);
        if (lib == nullptr || G(e, link, 0, 0) != 1 || entry == 0)
            continue;
        const uint32_t argument = uint32_t(entry - 1) | (live ? 0x8000u : 0u);
        if (lib->RecallEntry(0, 0, argument, planes, false) == kOk)
            Post(e, 42, {library, uint32_t(entry - 1), f->word});
    }
    for (const auto& [link, library] : kLinks)
        if (G(e, link, 0, 0) == 1)
            Forced(e, 302, library, 2, 0, planes);
}

// While fader offsets are on, a scene recall puts every reference aside in
// the scene library's save list (one running index over the rows and their
// channels) and measures the offsets that are on from the current faders; a
// protected fader gets its reference back after the recall.
template <typename Visit>
void ForEachFaderReference(ElementTable e, Visit visit)
{
    uint32_t index = 0;
    for (const OffsetRow& row : kOffsetRows)
        for (uint32_t ch = 0; ch < Channels(e, row.reference); ++ch)
            visit(row, ch, index++);
}

void SaveFaderReferences(ElementTable e, uint32_t planes)
{
    CLibraryBase* scenes = e[0]->Memory()->Library(0);
    if (G(e, 265, 0, 0) == 0 || scenes == nullptr)
        return;
    ForEachFaderReference(e, [&](const OffsetRow& row, uint32_t ch, uint32_t index) {
        scenes->SetSaveListValue(index, G(e, row.reference, ch, 0));
        if (G(e, row.offset, ch, 0) == 1)
            W(e, row.reference, ch, 0, G(e, row.fader, ch, 0), planes);
    });
}

void RestoreProtectedFaderReferences(ElementTable e, uint32_t planes)
{
    const CLibraryBase* scenes = e[0]->Memory()->Library(0);
    if (G(e, 265, 0, 0) == 0 || scenes == nullptr)
        return;
    ForEachFaderReference(e, [&](const OffsetRow& row, uint32_t ch, uint32_t index) {
        if (e[0]->Memory()->Element(row.fader)->IsChanged(ch, 0))
            W(e, row.reference, ch, 0, scenes->GetSaveListValue(index), planes);
    });
}

} // namespace

// Scene library post-store: storing entry 500 clears its pending state.
void ScenePostStore(ElementTable e, const EntryFrame* f, uint32_t)
{
    if (f->word == 500 && G(e, 302, 0, 11) == 1)
        Forced(e, 302, 0, 11, 0);
}

namespace {

// Reads values of the scene entry being recalled.
class SceneEntry {
public:
    SceneEntry(ElementTable e, const EntryFrame* f) : m_scenes(e[0]->Memory()->Library(0))
    {
        if (m_scenes == nullptr || f->word == kNoEntry || m_scenes->GetEntryPointer(f->word, &m_record) != kOk)
            m_record = nullptr;
    }
    bool Read(uint32_t element, uint32_t channel, uint32_t parameter, int32_t* value) const
    {
        return m_record != nullptr && m_scenes->GetValueInRecord(element, parameter, channel, value, m_record) == kOk;
    }

private:
    CLibraryBase* m_scenes;
    uint8_t* m_record = nullptr;
};

// Focus settings and the surround mode come from the entry; so do the pair
// switches of pairs whose both channels the recall may change.
// A pair of mixes, matrices or stereo outputs the pair switch's own rule
// refuses to part or join is left as it is while the console keeps pairs
// as they are (element 274); input pairs always follow the entry.
bool PairSwitchRefused(ElementTable e, uint32_t pair, uint32_t channel, uint32_t planes)
{
    if (pair == 30 || G(e, 274, 0, 0) != 1)
        return false;
    const CElement* x = e[0]->Memory()->Element(pair);
    const ExceptionProc rule = x ? e[0]->Memory()->Table().exceptions.At(x->Info(0).exceptionProc) : nullptr;
    if (rule == nullptr)
        return false;
    ValueRecord r{pair, channel, 0, 0};
    return (rule(e, &r, planes) & 0xFFFF) == kRefused;
}

void RecallSettingsFirst(ElementTable e, const SceneEntry& entry, uint32_t planes)
{
    int32_t v = 0;
    for (uint32_t el = 5; el <= 14; ++el)
        for (uint32_t ch = 0; ch < Channels(e, el); ++ch)
            for (uint32_t q = 0; q < Params(e, el) && q < 2; ++q)
                if (entry.Read(el, ch, q, &v) && v != G(e, el, ch, q))
                    W(e, el, ch, q, v, planes);
    if (!(G(e, 328, 0, 17) == 1 && G(e, 328, 0, 4) == 1 && G(e, 328, 0, 5) == 1) && entry.Read(23, 0, 0, &v))
        W(e, 23, 0, 0, v, planes);
    // A pair switch is recalled only where the recall may change both
    // channels: the pair check of the memory with the kind's safe and focus
    // elements, as for the kind's other strip switches (allowed by the
    // channel rules, group mask 1: a safe or focus setting that covers the
    // whole channel keeps the pair as it is).
    static constexpr uint32_t kPairs[4][3] = {{30, 251, 6}, {28, 252, 7}, {76, 253, 8}, {90, 254, 9}};
    for (const auto& [pair, safe, focus] : kPairs)
        for (uint32_t i = 0; i + 1 < Channels(e, pair); i += 2) {
            if (!memCheckPairRule(e, i, safe, focus, true, 1) || PairSwitchRefused(e, pair, i, planes))
                continue;
            for (uint32_t ch : {i, i + 1})
                if (entry.Read(pair, ch, 0, &v))
                    W(e, pair, ch, 0, v, planes);
        }
}

} // namespace

// Scene library pre-recall: settings that decide what the recall may change
// come first, and the recalled values must not set off the rules one by one.
void ScenePreRecall(ElementTable e, const EntryFrame* f, uint32_t planes, uint32_t, uint32_t flag)
{
    if (!Acts(f, flag))
        return;
    for (uint32_t el : {54u, 55u})
        if (CElement* x = e[0]->Memory()->Element(el))
            x->ClearAllChanged(e[0]->Memory()->StorePlaneMask() ? e[0]->Memory()->StorePlaneMask() : kAllPlanes);
    SetRelated(e, false);
    SaveFaderReferences(e, planes);
    const SceneEntry entry(e, f);
    RecallSettingsFirst(e, entry, planes);
    // Recalling everything, nothing is marked: the entry's values, its pair
    // switches among them, all come back.
    if (!RecallAll(e))
        MarkRecallProtection(
            e, [&](uint32_t el, uint32_t ch, uint32_t q, int32_t* v) { return entry.Read(el, ch, q, v); }, planes);
}

// Scene library post-recall: on states, fader offsets, indicators and counters.
void ScenePostRecall(ElementTable e, const EntryFrame* f, uint32_t planes, uint32_t, uint32_t flag)
{
    if (!Acts(f, flag))
        return;
    memUpdateChannelOnStates(e, planes);
    SetRelated(e, true);
    if (f->word == 0 && G(e, 146, 20, 0) == 1)
        for (uint32_t ch = 0; ch < Channels(e, 39); ++ch)
            Forced(e, 39, ch, 0, 823, planes);
    for (const OffsetRow& row : kOffsetRows)
        ApplyFaderOffset(e, row, planes);
    RestoreProtectedFaderReferences(e, planes);
    if (G(e, 265, 0, 0) == 0 && G(e, 265, 0, 1) == 0)
        for (const OffsetRow& row : kOffsetRows)
            for (uint32_t ch = 0; ch < Channels(e, row.offset); ++ch)
                W(e, row.offset, ch, 1, 0, planes);
    CueFollowsFaders(e, planes);
    RecallLinkedLibraries(e, f, planes);
    UpdateFlagCounters347(e);
    if (CElement* counters = e[0]->Memory()->Element(347))
        for (uint32_t ch = 0; ch < counters->ChannelCount(); ++ch)
            for (uint32_t q = 0; q < counters->ParamCount(); ++q)
                counters->MarkChanged(ch, q, planes);
    auto any = [&](uint32_t el) {
        for (uint32_t ch = 0; ch < Channels(e, el); ++ch)
            if (G(e, el, ch, 0) != 0)
                return 1;
        return 0;
    };
    Forced(e, 350, 0, 0, any(32), planes);
    Forced(e, 350, 1, 0, any(57), planes);
    CuePairedPartners(e, planes);
    for (uint32_t el = 120; el <= 123; ++el)
        if (CElement* x = e[0]->Memory()->Element(el))
            x->MarkAllChanged(planes);
    ClearRecallProtection(e);
}

namespace {

// The two VSC elements of a patch library: their sources read through the
// word clock substitution while it is on.
template <typename Act>
void ForPatchVsc(ElementTable e, bool output, Act act)
{
    for (uint32_t id : output ? std::array<uint32_t, 2>{133, 134} : std::array<uint32_t, 2>{125, 126})
        if (auto* vsc = dynamic_cast<CElementVSC*>(e[0]->Memory()->Element(id)))
            act(*vsc);
}

// Store mode is left alone while the memory is quiet, and a library store
// runs its procedures inside a quiet section: the switch is made with the
// quiet flag lifted, or a stored entry would hold the substituted sources
// and a recall would substitute them a second time.
void SwitchPatchStoreMode(ElementTable e, bool output, bool on)
{
    const ProtectOverride loud(e, false);
    ForPatchVsc(e, output, [&](CElementVSC& vsc) { vsc.SetReadBypass(on); });
}

} // namespace

// Patch libraries: an entry is stored from the sources themselves and
// recalled into them; the substituted view is rebuilt after the recall.
void InputPatchPreStore(ElementTable e, const EntryFrame*, uint32_t) { SwitchPatchStoreMode(e, false, true); }
void OutputPatchPreStore(ElementTable e, const EntryFrame*, uint32_t) { SwitchPatchStoreMode(e, true, true); }
void InputPatchPostStore(ElementTable e, const EntryFrame*, uint32_t) { SwitchPatchStoreMode(e, false, false); }
void OutputPatchPostStore(ElementTable e, const EntryFrame*, uint32_t) { SwitchPatchStoreMode(e, true, false); }
void InputPatchPreRecall(ElementTable e, const EntryFrame*, uint32_t, uint32_t, uint32_t)
{
    ForPatchVsc(e, false, [](CElementVSC& vsc) { vsc.SetWriteBypass(true); });
}
void OutputPatchPreRecall(ElementTable e, const EntryFrame*, uint32_t, uint32_t, uint32_t)
{
    ForPatchVsc(e, true, [](CElementVSC& vsc) { vsc.SetWriteBypass(true); });
}

// Patch libraries: the merged slot lists, the scene link and the usage counters.
void PatchPostRecall(ElementTable e, const EntryFrame* f, uint32_t planes, uint32_t, uint32_t flag, bool output)
{
    if (output) {
        static constexpr uint32_t kInputs[3] = {129, 130, 131}, kOutputs[3] = {137, 138, 139};
        for (int i = 0; i < 3; ++i)
            for (uint32_t ch = 0; ch < Channels(e, kInputs[i]); ++ch)
                for (uint32_t q = 0; q < (i == 0 ? 2u : 1u); ++q)
                    if (G(e, kOutputs[i], ch, q) != 0)
                        W(e, kInputs[i], ch, q, 0, planes);
    }
    // Recall mode ends with every recall that set it, also one that changes
    // nothing further here, so that later writes reach the substituted view.
    auto endRecallMode = [&] {
        const uint32_t refreshPlanes = G(e, 271, 0, 0) == 1 ? planes : 0;
        ForPatchVsc(e, output, [&](CElementVSC& vsc) {
            vsc.SetWriteBypass(false);
            vsc.SyncShadow(refreshPlanes);
        });
    };
    if (!Acts(f, flag)) {
        endRecallMode();
        return;
    }
    RebuildInsertSlotMap(e, planes);
    for (auto [merged, own, other] : {std::array<uint32_t, 3>{369, 129, 137}, std::array<uint32_t, 3>{370, 130, 138}}) {
        if (output)
            std::swap(own, other);
        for (uint32_t ch = 0; ch < Channels(e, merged); ++ch)
            for (uint32_t q = 0; q < Params(e, merged); ++q) {
                const int32_t v = G(e, own, ch, q);
                W(e, merged, ch, q, v != 0 ? v : G(e, other, ch, q), planes);
            }
    }
    if (f->word != kNoEntry && f->word <= 99)
        W(e, output ? 16 : 15, 0, 1, f->word + 1, LinkPlanes(e, planes));
    if (output && G(e, 271, 0, 0) != 0)
        RunRelated(e, 271, 0, 0, G(e, 271, 0, 0), planes);
    endRecallMode();
    CountValueUsage(e);
    CountVscValueUsage(e);
}
void InputPatchPostRecall(ElementTable e, const EntryFrame* f, uint32_t planes, uint32_t u, uint32_t flag)
{
    PatchPostRecall(e, f, planes, u, flag, false);
}
void OutputPatchPostRecall(ElementTable e, const EntryFrame* f, uint32_t planes, uint32_t u, uint32_t flag)
{
    PatchPostRecall(e, f, planes, u, flag, true);
}

// Input channel pre-store: the entry records the surround mode, mix pairs,
// mix types and surround assignment.
void InputChannelPreStore(ElementTable e, const EntryFrame*, uint32_t)
{
    static constexpr uint32_t kRows[5][2] = {{23, 295}, {28, 296}, {29, 297}, {246, 298}, {247, 299}};
    for (const auto& row : kRows)
        CopyElement(e, row[0], row[1], false);
}

namespace {

// A library's side record as the channel and head amp recalls use it:
// 32-bit words for channel settings, a byte per head amp for its type.
class SideRecord {
public:
    SideRecord(ElementTable e, uint32_t library) : m_library(e[0]->Memory()->Library(library)) {}
    CLibraryBase* Library() const { return m_library; }
    bool Holds(uint32_t bytes) const { return m_library != nullptr && m_library->GetSideRecordSize() >= bytes; }
    void PutWord(uint32_t i, int32_t v) { std::memcpy(m_library->GetSideRecord() + 4 * i, &v, 4); }
    int32_t Word(uint32_t i) const
    {
        int32_t v = 0;
        std::memcpy(&v, m_library->GetSideRecord() + 4 * i, 4);
        return v;
    }
    void PutByte(uint32_t i, uint8_t v) { m_library->GetSideRecord()[i] = v; }
    uint8_t Byte(uint32_t i) const { return m_library->GetSideRecord()[i]; }

private:
    CLibraryBase* m_library;
};

// What a channel library entry leaves to the channel it is recalled to: the
// gang and pan modes (element, word) and the dynamics and EQ link numbers
// (word 0). The side record holds the modes, then the entry's two links.
struct ChannelKeep {
    uint32_t library;
    uint32_t modeCount;
    std::array<std::array<uint32_t, 2>, 3> modes;
    std::array<uint32_t, 2> links;
    uint32_t SideBytes() const { return 4 * (modeCount + 2); }
};
constexpr ChannelKeep kInputKeep{3, 3, {{{38, 0}, {40, 0}, {49, 1}}}, {44, 46}};
// By output kind: mix, matrix, stereo.
constexpr ChannelKeep kOutputKeep[3] = {
    {4, 1, {{{68, 1}}}, {64, 66}}, {4, 1, {{{87, 1}}}, {83, 85}}, {4, 1, {{{101, 1}}}, {97, 99}}};

// Before the entry is unpacked: the channel's modes go aside and to 0, so
// that the unpacked values do not gang to the partner. A link number the
// entry would change leaves the channel and the entry at 0 for the unpack;
// the entry's own number goes aside and comes back after it.
void PutChannelAside(ElementTable e, const EntryFrame* f, const ChannelKeep& k, uint32_t planes)
{
    SideRecord side(e, k.library);
    if (!side.Holds(k.SideBytes()))
        return;
    const uint32_t c = f->entry;
    uint32_t slot = 0;
    for (uint32_t i = 0; i < k.modeCount; ++i) {
        const auto [el, q] = k.modes[i];
        side.PutWord(slot++, G(e, el, c, q));
        W(e, el, c, q, 0, planes);
    }
    for (uint32_t link : k.links) {
        const int32_t current = G(e, link, c, 0);
        int32_t stored = current;
        const bool held = side.Library()->GetRecalledValue(f->word, link, 0, 0, &stored) == kOk;
        if (held && (current == 0 || current != stored)) {
            W(e, link, c, 0, 0, planes);
            side.Library()->SetRecalledValue(f->word, link, 0, 0, 0);
        }
        side.PutWord(slot++, stored);
    }
}

// Recalling everything, the channel keeps the entry's modes.
void TakeModesBack(ElementTable e, const EntryFrame* f, const ChannelKeep& k, uint32_t planes)
{
    SideRecord side(e, k.library);
    if (RecallAll(e) || !side.Holds(k.SideBytes()))
        return;
    for (uint32_t i = 0; i < k.modeCount; ++i)
        W(e, k.modes[i][0], f->entry, k.modes[i][1], side.Word(i), planes);
}

// The entry gets its link numbers back, and the channel joins their groups.
// Recalling everything, the channel takes the numbers without joining, so
// that a group's settings do not replace the entry's.
void TakeLinksBack(ElementTable e, const EntryFrame* f, const ChannelKeep& k, uint32_t planes)
{
    SideRecord side(e, k.library);
    if (!side.Holds(k.SideBytes()))
        return;
    uint32_t slot = k.modeCount;
    for (uint32_t link : k.links) {
        const int32_t v = side.Word(slot++);
        side.Library()->SetRecalledValue(f->word, link, 0, 0, v);
        if (RecallAll(e))
            W(e, link, f->entry, 0, v, planes);
        else
            Forced(e, link, f->entry, 0, v, planes);
    }
}

// The output kind a recall works on: the record type it was asked for, or
// for a handed-in record the block the library unpacks it with.
uint32_t OutputKind(ElementTable e, const EntryFrame* f)
{
    const CLibraryBase* lib = e[0]->Memory()->Library(4);
    return f->word == kNoEntry && lib != nullptr ? lib->GetSelectedBlock() : f->block;
}

} // namespace

void InputChannelPreRecall(ElementTable e, const EntryFrame* f, uint32_t planes, uint32_t, uint32_t)
{
    PutChannelAside(e, f, kInputKeep, planes);
}

// Input channel post-recall: the channel's own modes and links come back;
// the initial entry also brings a unity fader when asked, a paired input
// spread hard left and right, and no sends to stereo mixes.
void InputChannelPostRecall(ElementTable e, const EntryFrame* f, uint32_t planes, uint32_t, uint32_t flag)
{
    TakeModesBack(e, f, kInputKeep, planes);
    const uint32_t c = f->entry;
    if (Acts(f, flag) && f->word == 0) {
        if (G(e, 146, 20, 0) == 1)
            Forced(e, 39, c, 0, 823, planes);
        if (PairOn(e, 30, c)) {
            const CElement* pan = e[0]->Memory()->Element(38);
            const int32_t mode = G(e, 38, c, 0);
            const uint32_t even = c & ~1u, odd = c | 1u;
            Forced(e, 38, even, 0, 0, planes);
            Forced(e, 38, odd, 0, 0, planes);
            Forced(e, 38, even, 1, pan->GetMin(1, even), planes);
            Forced(e, 38, odd, 1, pan->GetMax(1, odd), planes);
            Forced(e, 38, even, 0, mode, planes);
            Forced(e, 38, odd, 0, mode, planes);
        }
        for (uint32_t mix = 0; mix < Channels(e, 29); ++mix)
            if (G(e, 29, mix, 0) == 1)
                Forced(e, 54, c, 3 * mix + 3, 0, planes);
    }
    TakeLinksBack(e, f, kInputKeep, planes);
}

// Output channel pre- and post-recall: as for inputs, by kind; the initial
// entry of a paired mix sends the pair to stereo hard left and right.
void OutputChannelPreRecall(ElementTable e, const EntryFrame* f, uint32_t planes, uint32_t, uint32_t)
{
    if (const uint32_t kind = OutputKind(e, f); kind < 3)
        PutChannelAside(e, f, kOutputKeep[kind], planes);
}

void OutputChannelPostRecall(ElementTable e, const EntryFrame* f, uint32_t planes, uint32_t, uint32_t flag)
{
    const uint32_t kind = OutputKind(e, f);
    if (kind >= 3)
        return;
    TakeModesBack(e, f, kOutputKeep[kind], planes);
    if (kind == 0 && Acts(f, flag) && f->word == 0 && PairOn(e, 28, f->entry)) {
        W(e, 73, f->entry & ~1u, 2, -63, planes);
        W(e, 73, f->entry | 1u, 2, 63, planes);
    }
    TakeLinksBack(e, f, kOutputKeep[kind], planes);
}

// Output channel, output EQ and compressor pre-store: the kind of the entry.
void OutputChannelPreStore(ElementTable e, const EntryFrame* f, uint32_t)
{
    Core(e, 294, 4, 0, f->block);
    CopyElement(e, 76, 300, false);
}
void OutputEqPreStore(ElementTable e, const EntryFrame* f, uint32_t) { Core(e, 294, 6, 0, f->block); }
void CompressorPreStore(ElementTable e, const EntryFrame* f, uint32_t) { Core(e, 294, 8, 0, f->block); }

// Output EQ post-recall: an entry stored with attribute 1 resets the upper bands.
void OutputEqPostRecall(ElementTable e, const EntryFrame* f, uint32_t planes, uint32_t, uint32_t flag)
{
    if (!Acts(f, flag) || f->recordBlock != 1)
        return;
    static constexpr uint32_t kByKind[4] = {67, 0, 100, 116};
    if (f->block > 3 || kByKind[f->block] == 0)
        return;
    const uint32_t el = kByKind[f->block];
    const CElement* x = e[0]->Memory()->Element(el);
    for (uint32_t q = 23; q <= 42 && q < x->ParamCount(); ++q)
        Forced(e, el, f->entry, q, x->GetStaticDefault(q), planes);
}

// Effect library: an entry takes the rack's title and gives it back on
// recall. The entry's parameters leave out the title words (0-3 of element
// 118); the entry's own title, packed from the library's title row (element
// 291 at the library's channel, four words like the rack's), carries them.
constexpr uint32_t kEffectLibrary = 10;

void EffectPreStore(ElementTable e, const EntryFrame* f, uint32_t planes)
{
    if (f->entry >= Channels(e, 118))
        return;
    for (uint32_t q = 0; q < 4 && q < Params(e, 118) && q < Params(e, 291); ++q)
        W(e, 291, kEffectLibrary, q, G(e, 118, f->entry, q), planes);
}

void EffectPostRecall(ElementTable e, const EntryFrame* f, uint32_t planes, uint32_t, uint32_t)
{
    CLibraryBase* effects = e[0]->Memory()->Library(kEffectLibrary);
    char title[17] = {};
    const bool fromEntry = f->word != kNoEntry && effects != nullptr && effects->GetTitle(f->word, title) == kOk;
    if (!fromEntry && f->record == nullptr)
        return;
    const uint8_t* bytes = fromEntry ? reinterpret_cast<const uint8_t*>(title) : f->record;
    if (f->entry >= Channels(e, 118))
        return;
    for (uint32_t q = 0; q < 4 && q < Params(e, 118); ++q) {
        const uint8_t* b = bytes + 4 * q;
        Forced(e, 118, f->entry, q, int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]),
               planes);
    }
}

// Head amp libraries: 167 kept in 144, type-2 gains on multiples of 6.
void HeadAmpPreStore(ElementTable e, const EntryFrame*, uint32_t) { CopyElement(e, 167, 144, true); }

// A head amp's type is the unit's own: an entry never changes it, unless
// the recall brings back everything.
void HeadAmpPreRecall(ElementTable e, const EntryFrame* f, uint32_t, uint32_t, uint32_t flag)
{
    if (!Acts(f, flag)) {
        SetRelated(e, false);
        return;
    }
    SideRecord side(e, 11);
    if (side.Holds(Channels(e, 145)))
        for (uint32_t ch = 0; ch < Channels(e, 145); ++ch)
            side.PutByte(ch, uint8_t(G(e, 145, ch, 0)));
}

void HeadAmpPostRecall(ElementTable e, const EntryFrame* f, uint32_t planes, uint32_t, uint32_t flag)
{
    if (!Acts(f, flag)) {
        SetRelated(e, true);
        return;
    }
    if (f->word != 0 && f->word != kNoEntry) {
        uint32_t bits = 0;
        for (uint32_t ch = 0; ch < Channels(e, 167) && ch < 32; ++ch)
            if (G(e, 144, ch, 0) != G(e, 167, ch, 0))
                bits |= 1u << ch;
        if (bits != 0)
            Post(e, 43, {11, f->word, bits});
    }
    for (uint32_t ch = 0; ch < std::min(Channels(e, 167), Channels(e, 144)); ++ch)
        for (uint32_t q = 0; q < std::min(Params(e, 167), Params(e, 144)); ++q)
            Forced(e, 144, ch, q, G(e, 167, ch, q), planes);
    for (uint32_t ch = 0; ch < Channels(e, 168); ++ch) {
        if (G(e, 168, ch, 0) != 2)
            continue;
        for (uint32_t q = 5; q <= 12; ++q) {
            const int32_t v = G(e, 145, ch, q);
            if (v % 6 != 0)
                W(e, 145, ch, q, v / 6 * 6 + 6, planes);
        }
    }
    SideRecord side(e, 11);
    if (!RecallAll(e) && side.Holds(Channels(e, 145)))
        for (uint32_t ch = 0; ch < Channels(e, 145); ++ch)
            W(e, 145, ch, 0, side.Byte(ch), planes);
    if (f->word != kNoEntry && f->word <= 199)
        W(e, 17, 0, 1, f->word + 1, LinkPlanes(e, planes));
}

// Collection 0: the fader offset switch and the head amp mirror cleared before,
// the focus and recall-safe counters rebuilt after.
void SetupPreRecall(ElementTable e, const EntryFrame*, uint32_t, uint32_t, uint32_t)
{
    W(e, 265, 0, 1, 0, kAllPlanes);
    for (uint32_t ch = 0; ch < Channels(e, 167); ++ch)
        Forced(e, 167, ch, 0, 0);
}
void SetupPostRecall(ElementTable e, const EntryFrame*, uint32_t, uint32_t, uint32_t)
{
    UpdateFlagCounters347(e);
    UpdateFlagCounters348(e);
}

// Collection 2 pre-store: the channel's title kept in element 291 channel 14.
void TitlePreStore(ElementTable e, const EntryFrame* f, uint32_t)
{
    for (uint32_t q = 0; q < Params(e, 180); ++q)
        Core(e, 291, 14, q, G(e, 180, f->entry, q));
}

// Collections 6 to 10 and 17: what their recall marks or resets.
void Collection6PostRecall(ElementTable e, const EntryFrame*, uint32_t, uint32_t, uint32_t)
{
    Forced(e, 243, 0, 5, 0);
    Forced(e, 243, 1, 5, 0);
}
template <uint32_t Element>
void MarkEqPostRecall(ElementTable e, const EntryFrame* f, uint32_t, uint32_t, uint32_t)
{
    if (CElement* x = e[0]->Memory()->Element(Element))
        x->MarkChanged(f->entry, 2, 32);
}
void EffectTitlePostRecall(ElementTable e, const EntryFrame* f, uint32_t, uint32_t, uint32_t)
{
    if (CElement* x = e[0]->Memory()->Element(118))
        for (uint32_t q = 0; q <= 3; ++q)
            x->MarkChanged(f->entry, q, 32);
}

const StoreProc* PreStoreTable()
{
    static const StoreProc t[kPreStoreCount] = {nullptr,           InputPatchPreStore, OutputPatchPreStore,
                                                InputChannelPreStore, OutputChannelPreStore, OutputEqPreStore,
                                                CompressorPreStore, EffectPreStore,     HeadAmpPreStore,
                                                TitlePreStore};
    return t;
}
const StoreProc* PostStoreTable()
{
    static const StoreProc t[kPostStoreCount] = {nullptr, ScenePostStore, InputPatchPostStore, OutputPatchPostStore};
    return t;
}
const RecallProc* PreRecallTable()
{
    static const RecallProc t[kPreRecallCount] = {nullptr, ScenePreRecall, InputPatchPreRecall, OutputPatchPreRecall,
                                                  InputChannelPreRecall, OutputChannelPreRecall,
                                                  HeadAmpPreRecall, SetupPreRecall};
    return t;
}
const RecallProc* PostRecallTable()
{
    static const RecallProc t[kPostRecallCount] = {nullptr,
                                                   ScenePostRecall,
                                                   InputPatchPostRecall,
                                                   OutputPatchPostRecall,
                                                   InputChannelPostRecall,
                                                   OutputChannelPostRecall,
                                                   OutputEqPostRecall,
                                                   EffectPostRecall,
                                                   HeadAmpPostRecall,
                                                   SetupPostRecall,
                                                   Collection6PostRecall,
                                                   MarkEqPostRecall<48>,
                                                   MarkEqPostRecall<67>,
                                                   MarkEqPostRecall<86>,
                                                   MarkEqPostRecall<100>,
                                                   EffectTitlePostRecall};
    return t;
}

} // namespace kx3b::rules
