// The JN8S exception procedures (consulted by every write), default
// procedures and the write filters of recalls.
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"

namespace jn8s {

namespace {

// v moved from the stored value s in whole steps of n.
int32_t Step(int32_t s, int32_t v, int32_t n)
{
    if (v > s) return s + n * ((v - s + n - 1) / n);
    if (v < s) return s - n * ((s - v + n - 1) / n);
    return v;
}
int32_t Stored(CElement* const* el, const ChangeRecord& r) { return Raw(el, r.elementId, r.channel, r.parameter); }
MemStatus StepBy(CElement* const* el, ChangeRecord& r, int32_t n)
{
    r.value = Step(Stored(el, r), r.value, n);
    return kOk;
}

MemStatus Accept(CElement* const*, ChangeRecord&, uint32_t) { return kOk; }
MemStatus NotPossible(CElement* const*, ChangeRecord&, uint32_t) { return kNotPossible; }

bool HeadAmpRecallHolds(CElement* const* el, const ChangeRecord& r)
{
    CLibraryBase* headAmps = MemoryOf(el).GetLibrary(10);
    uint16_t word = 0;
    return headAmps && headAmps->ReadRecallState(&word) && word != 0 &&
           Raw(el, 182, r.channel, 0) != Raw(el, 160, r.channel, 0);
}

MemStatus UnitSetting(CElement* const* el, ChangeRecord& r, uint32_t)
{
    if (r.channel == 8) return r.value == el[r.elementId]->GetStaticDefault(r.parameter) ? kOk : kNotPossible;
    return HeadAmpRecallHolds(el, r) ? kUnchanged : kOk;
}

MemStatus UnitGain(CElement* const* el, ChangeRecord& r, uint32_t planes)
{
    const MemStatus s = UnitSetting(el, r, planes);
    if (s != kOk || Raw(el, 183, r.channel, 0) != 2) return s;
    CLibraryBase* headAmps = MemoryOf(el).GetLibrary(10);
    uint16_t word = 0;
    if (headAmps && headAmps->ReadRecallState(&word)) {
        r.value = 6 * (r.value >= 0 ? r.value / 6 : -((5 - r.value) / 6));
        return kOk;
    }
    return StepBy(el, r, 6);
}

MemStatus Alternate(CElement* const*, ChangeRecord& r, uint32_t)
{
    static constexpr uint32_t kTarget[5] = {50, 77, 94, 108, 121};
    if (r.elementId < 422 || r.elementId > 426) return kBadRange;
    r.elementId = kTarget[r.elementId - 422];
    return kOk;
}

MemStatus PanCopy(CElement* const*, ChangeRecord& r, uint32_t)
{
    r.elementId = 49;
    return kOk;
}

MemStatus NeedsPair(CElement* const* el, ChangeRecord& r, uint32_t)
{
    if (r.value == 0) return kOk;
    const uint32_t pair = r.elementId == 76 ? 33 : r.elementId == 93 ? 36 : r.elementId == 107 ? 103 : 0;
    if (pair == 0) return kBadRange;
    return Raw(el, pair, r.channel, 0) != 0 ? kOk : kBadRange;
}

template <uint32_t kFader, uint32_t kAlternate>
MemStatus CueInterlock(CElement* const* el, ChangeRecord& r, uint32_t)
{
    if (Raw(el, 217, 0, 13) == 0) return kOk;
    if (el[kFader]->GetCheckedValue(r.channel, 0) != 0 || el[kAlternate]->GetCheckedValue(r.channel, 0) != 0)
        return kNotPossible;
    return kOk;
}

MemStatus InputChannelRule(CElement* const* el, ChangeRecord& r, uint32_t)
{
    CElement* e = el[r.elementId];
    if (r.channel >= 56) return r.value == e->GetStaticDefault(r.parameter) ? kOk : kBadRange;
    const int32_t min = e->GetMin(r.parameter, 0);
    return (min == -540 || min == -720) ? StepBy(el, r, 10) : kOk;
}

MemStatus KeyCue(CElement* const* el, ChangeRecord& r, uint32_t planes)
{
    return r.channel + 4 < el[r.elementId]->GetChannelCount() ? InputChannelRule(el, r, planes) : kOk;
}

MemStatus Step2(CElement* const* el, ChangeRecord& r, uint32_t) { return StepBy(el, r, 2); }
MemStatus Step5(CElement* const* el, ChangeRecord& r, uint32_t) { return StepBy(el, r, 5); }
MemStatus Step10(CElement* const* el, ChangeRecord& r, uint32_t) { return StepBy(el, r, 10); }

MemStatus AvailabilityPlanes(CElement* const*, ChangeRecord&, uint32_t planes)
{
    return (planes & ~3u) ? kNotPossible : kOk;
}

MemStatus EffectType(CElement* const* el, ChangeRecord& r, uint32_t)
{
    const int32_t v = r.value;
    if ((v >= 0 && v <= 17) || (v >= 19 && v <= 40) || v == 42 || v == 49 || (v >= 58 && v <= 61)) return kOk;
    if (v == 18 || v == 41) return (r.channel == 1 || r.channel == 3) ? kRackRefused : kOk;
    if ((v >= 52 && v <= 57) || (v >= 65 && v <= 67)) return Raw(el, 294, uint32_t(v), 0) ? kOk : kEffectRefused;
    return kRackRefused;
}

MemStatus GeqTwoSide(CElement* const* el, ChangeRecord& r, uint32_t)
{
    return Raw(el, 125, r.channel, 0) == 2 ? kOk : kNotPossible;
}

MemStatus GeqBand(CElement* const* el, ChangeRecord& r, uint32_t)
{
    switch (Raw(el, 125, r.channel, 0)) {
    case 1: return StepBy(el, r, 5);
    case 2:
        if (r.value != 0 && Raw(el, 126, r.channel, r.parameter < 40 ? 7 : 8) == 0 && Stored(el, r) == 0)
            return kNotPossible;
        return StepBy(el, r, 5);
    default: return r.value != 0 ? kNotPossible : kOk;
    }
}

MemStatus GeqLink(CElement* const*, ChangeRecord& r, uint32_t)
{
    if (r.value <= 0) return kOk;
    return (r.value - 1) / 2 == int32_t(r.channel / 2) ? kOk : kBadRange;
}

MemStatus Locked(CElement* const* el, ChangeRecord& r, uint32_t)
{
    return Raw(el, r.elementId, r.channel, 2) == 1 ? kNotPossible : kOk;
}

MemStatus RackReturn(CElement* const* el, ChangeRecord& r, uint32_t)
{
    if (r.channel >= 48 && r.value == 0 && Stored(el, r) == 27 + int32_t((r.channel - 48) / 2)) return kUnchanged;
    return kOk;
}

MemStatus DynamicsOn(CElement* const* el, ChangeRecord& r, uint32_t planes)
{
    const MemStatus s = InputChannelRule(el, r, planes);
    if (s != kOk) return s;
    return (r.value == 0 && Raw(el, 39, r.channel, 0) == 1) ? kNotPossible : kOk;
}

MemStatus EditionOnly(CElement* const* el, ChangeRecord&, uint32_t)
{
    return IsSecondEdition(el) ? kOk : kNotPossible;
}

MemStatus StereoPairOn(CElement* const*, ChangeRecord& r, uint32_t)
{
    return (r.channel >= 48 && r.value == 0) ? kBadRange : kOk;
}

MemStatus NotSceneWord(CElement* const*, ChangeRecord& r, uint32_t)
{
    return (r.value == 256 || r.value == 257) ? kBadRange : kOk;
}

template <uint32_t kPair>
MemStatus PairedNotOff(CElement* const* el, ChangeRecord& r, uint32_t)
{
    return (r.value == 0 && Raw(el, kPair, r.channel, 0) == 1) ? kNotPossible : kOk;
}

MemStatus MatrixSend(CElement* const* el, ChangeRecord& r, uint32_t)
{
    const uint32_t m = (r.parameter - 3) / 3;
    if (m % 2 == 1 && Raw(el, 36, m, 0) == 1) r.parameter -= 3;
    return kOk;
}

MemStatus MixSend(CElement* const* el, ChangeRecord& r, uint32_t)
{
    const uint32_t m = (r.parameter - 3) / 3;
    const uint32_t k = (r.parameter - 3) % 3;
    if (Raw(el, 34, m, 0) == 2) {
        if (k == 1) {
            if (r.value != 0) return kBadRange;
            if (Stored(el, r) == 0) return kUnchanged;
        } else if (k == 2) {
            if (r.value != 823) return kBadRange;
            if (Stored(el, r) == 823) return kUnchanged;
        }
    }
    if (m % 2 == 1 && Raw(el, 33, m, 0) == 1) r.parameter -= 3;
    return kOk;
}

MemStatus MixBalance(CElement* const* el, ChangeRecord& r, uint32_t)
{
    return Raw(el, 33, r.channel, 0) == 1 ? kNotPossible : kOk;
}

MemStatus AssignLimit(CElement* const* el, ChangeRecord& r, uint32_t)
{
    if (r.value != 1) return kOk;
    CElement* e = el[r.elementId];
    uint32_t set = 0;
    for (uint32_t c = 0; c < e->GetChannelCount(); ++c) set += e->GetRawValue(c, r.parameter) == 1 ? 1 : 0;
    return set >= 8 ? kNotPossible : kOk;
}

MemStatus KeyInSource(CElement* const*, ChangeRecord& r, uint32_t)
{
    if (r.elementId == 99) return (r.value >= 1 && r.value <= 6) ? kBadRange : kOk;
    return r.value > 6 ? kBadRange : kOk;
}

MemStatus ExtraChannels(CElement* const* el, ChangeRecord& r, uint32_t)
{
    return (r.channel >= 66 && !IsSecondEdition(el)) ? kNotPossible : kOk;
}

MemStatus RackSideSource(CElement* const*, ChangeRecord& r, uint32_t)
{
    return (r.value >= 28 && r.value <= 78) ? kBadRange : kOk;
}

MemStatus PanMode(CElement* const*, ChangeRecord& r, uint32_t)
{
    return r.value == (r.channel < 48 ? 0 : 3) ? kOk : kBadRange;
}

MemStatus ExclusiveItems(CElement* const*, ChangeRecord& r, uint32_t)
{
    const uint32_t c = r.channel;
    const bool fixed = c == 3 || c == 10 || c == 11 || c == 16 || (c >= 18 && c <= 33);
    return (fixed && r.value != 0) ? kBadRange : kOk;
}

MemStatus InsertPort(CElement* const* el, ChangeRecord& r, uint32_t)
{
    const int32_t last = IsSecondEdition(el) ? 48 : 56;
    return (r.value >= 1 && r.value <= last) ? kBadRange : kOk;
}

MemStatus RackMount(CElement* const*, ChangeRecord& r, uint32_t)
{
    return (r.value == 3 && r.channel <= 3) ? kNotPossible : kOk;
}

template <uint32_t kBits>
MemStatus ClearBits(CElement* const*, ChangeRecord& r, uint32_t)
{
    r.value = int32_t(uint32_t(r.value) & ~kBits);
    return kOk;
}

MemStatus UniqueUnit(CElement* const* el, ChangeRecord& r, uint32_t)
{
    if (el[0]->GetBulkWriteFlag() || r.value == 0) return kOk;
    for (uint32_t c = 0; c < 6; ++c)
        if (Raw(el, r.elementId, c, r.parameter) == r.value) return kNotPossible;
    return kOk;
}

MemStatus CardChannels(CElement* const* el, ChangeRecord& r, uint32_t)
{
    if (r.parameter == 2) r.value = Step(Stored(el, r), r.value, 2);
    return (r.channel >= 16 && !IsSecondEdition(el)) ? kNotPossible : kOk;
}

MemStatus CardSwitch(CElement* const* el, ChangeRecord& r, uint32_t)
{
    return (r.channel >= 16 && !IsSecondEdition(el)) ? kNotPossible : kOk;
}

MemStatus MonoInputsOnly(CElement* const*, ChangeRecord& r, uint32_t)
{
    return r.channel >= 48 ? kNotPossible : kOk;
}

MemStatus OscillatorChannels(CElement* const*, ChangeRecord& r, uint32_t)
{
    static constexpr uint32_t kLast[3] = {3, 5, 6};
    return (r.parameter < 3 && r.channel <= kLast[r.parameter]) ? kOk : kBadRange;
}

MemStatus TimeFrames(CElement* const* el, ChangeRecord& r, uint32_t)
{
    static constexpr int32_t kLimit[6] = {30, 30, 29, 29, 25, 24};
    const int32_t k = Raw(el, 253, 0, 5);
    // A frame-rate index past the six the console knows leaves the frame alone.
    if (k < 0 || k > 5) return kOk;
    if ((r.value & 0xFF) > kLimit[k]) r.value = (r.value & ~0xFF) | (kLimit[k] - 1);
    return kOk;
}

MemStatus LockMode(CElement* const* el, bool threeAllowed)
{
    const int32_t mode = Raw(el, 362, 0, 0);
    if (mode == 0 || (threeAllowed && mode == 3)) return kOk;
    return el[0]->GetBulkWriteFlag() ? kOk : kRefused;
}
MemStatus UserSetting(CElement* const* el, ChangeRecord&, uint32_t) { return LockMode(el, true); }
MemStatus UserLock(CElement* const* el, ChangeRecord&, uint32_t) { return LockMode(el, false); }
MemStatus Refuse(CElement* const*, ChangeRecord&, uint32_t) { return kRefused; }

// ---- default procedures ----

int32_t DfMinimum(CElement* const* el, CLibraryBase* const*, uint32_t id, uint32_t prm, uint32_t ch)
{
    return el[id]->GetMin(prm, ch);
}
int32_t DfVariantWord(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch)
{
    return ch == 0 ? 551 : 28;
}

int32_t PresetValue(CLibraryBase* lib, uint32_t variant, uint32_t entry, uint32_t id, uint32_t prm, int32_t fallback)
{
    if (!lib) return fallback;
    const uint32_t saved = lib->GetCurrentVariant();
    lib->SelectVariant(variant);
    int32_t v = 0;
    const MemStatus s = lib->GetValueFromEntry(entry, id, prm, 0, &v);
    lib->SelectVariant(saved);
    return s == kOk ? v : fallback;
}

int32_t DfDynamicsPreset(CElement* const* el, CLibraryBase* const* libs, uint32_t id, uint32_t prm, uint32_t ch)
{
    static constexpr uint32_t kEntry[7] = {1, 2, 6, 7, 8, 9, 5};
    static constexpr uint32_t kElements[5] = {54, 57, 81, 98, 112};
    const int32_t fallback = el[id]->GetStaticDefault(prm);
    const int32_t type = Raw(el, id, ch, 1);
    if (prm < 9 || type < 0 || type > 6) return fallback;
    uint32_t variant = 0;
    while (variant < 5 && kElements[variant] != id) ++variant;
    return PresetValue(libs[7], variant < 5 ? variant : 0, kEntry[type], id, prm, fallback);
}

int32_t EffectPreset(CElement* const* el, CLibraryBase* const* libs, uint32_t readElement, uint32_t prm, uint32_t ch)
{
    CLibraryBase* effects = libs[9];
    const int32_t fallback = el[readElement == 324 ? 127 : readElement]->GetStaticDefault(prm);
    const int32_t type = Raw(el, 127, ch, 10);
    for (uint32_t n = effects->GetFirstEntry(); n <= effects->GetLastPresetEntry(); ++n) {
        int32_t t = 0;
        if (effects->GetValueFromEntry(n, 127, 10, 0, &t) != kOk || t != type) continue;
        int32_t v = 0;
        const uint32_t channel = readElement == 324 ? effects->RecordTag() : 0;
        return effects->GetValueFromEntry(n, readElement, prm, channel, &v) == kOk ? v : fallback;
    }
    return fallback;
}
int32_t DfEffectParameter(CElement* const* el, CLibraryBase* const* libs, uint32_t, uint32_t prm, uint32_t ch)
{
    return EffectPreset(el, libs, 127, prm, ch);
}
int32_t DfEffectTitle(CElement* const* el, CLibraryBase* const* libs, uint32_t, uint32_t prm, uint32_t ch)
{
    return EffectPreset(el, libs, 324, prm, ch);
}
int32_t DfEffectType(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch)
{
    static constexpr int32_t kType[4] = {58, 59, 3, 7};
    return ch < 4 ? kType[ch] : 0;
}
int32_t DfInputIcon(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch) { return ch < 48 ? 22 : 29; }
int32_t DfMixIcon(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch) { return ch < 12 ? 39 : 29; }
int32_t DfSceneWord(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch) { return ch == 0 ? 259 : 258; }

int32_t Name(char a, char b, char c, char d)
{
    return int32_t((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
                   uint8_t(d));
}
int32_t NumberedName(char a, char b, uint32_t n)
{
    return n < 10 ? Name(a, b, ' ', char('0' + n)) : Name(a, b, char('0' + n / 10 % 10), char('0' + n % 10));
}
int32_t DfInputName(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t prm, uint32_t ch)
{
    if (prm != 0) return 0;
    const uint32_t n = ch + 1;
    if (n <= 48) return NumberedName('c', 'h', n);
    return Name('R', 't', char('0' + ((n - 49) / 2 + 1) % 10), (n % 2) ? 'L' : 'R');
}
int32_t DfMatrixName(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t prm, uint32_t ch)
{
    return prm == 0 ? Name('M', 'T', ' ', char('0' + (ch + 1) % 10)) : 0;
}
int32_t DfMixName(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t prm, uint32_t ch)
{
    if (prm != 0) return 0;
    const uint32_t n = ch + 1;
    return n <= 12 ? NumberedName('M', 'X', n) : Name('F', 'x', ' ', char('0' + (n - 12) % 10));
}
int32_t DfStereoName(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t prm, uint32_t ch)
{
    static constexpr int32_t kName[3] = {0x5354204C, 0x53542052, 0x4D4F4E4F};  // "ST L", "ST R", "MONO"
    return prm == 0 && ch < 3 ? kName[ch] : 0;
}
int32_t DfRackMount(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch) { return ch < 4 ? 1 : 3; }
int32_t DfUnitSlot(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch)
{
    return ch >= 6 && ch < 12 ? int32_t(ch - 5) : 0;
}
int32_t BusSendDefault(CElement* const* el, uint32_t busElement, uint32_t id, uint32_t prm)
{
    return Raw(el, busElement, (prm - 3) / 3, 0) == 2 ? 0 : el[id]->GetStaticDefault(prm);
}
int32_t DfMatrixSend(CElement* const* el, CLibraryBase* const*, uint32_t id, uint32_t prm, uint32_t)
{
    return BusSendDefault(el, 37, id, prm);
}
int32_t DfMixSend(CElement* const* el, CLibraryBase* const*, uint32_t id, uint32_t prm, uint32_t)
{
    return BusSendDefault(el, 34, id, prm);
}
int32_t DfUndoEntry(CElement* const* el, CLibraryBase* const*, uint32_t id, uint32_t prm, uint32_t ch)
{
    return (prm == 5 || prm == 6 || prm == 9 || prm == 12) ? el[id]->GetMin(prm, ch) : 0;
}

// ---- write filters ----

bool FlagClear(CElement* const* el, uint32_t id, uint32_t prm, uint32_t ch, uint32_t)
{
    return !el[id]->GetFlag(ch, prm);
}
template <uint32_t kRefused>
bool NotElement(CElement* const*, uint32_t id, uint32_t, uint32_t, uint32_t)
{
    return id != kRefused;
}

}  // namespace

const ExceptionProc kExceptionProcs[59] = {
    Accept,           UnitSetting,       UnitGain,          Accept,            Alternate,
    PanCopy,          NeedsPair,         CueInterlock<121, 426>, CueInterlock<50, 422>, KeyCue,
    CueInterlock<94, 424>, CueInterlock<77, 423>, CueInterlock<108, 425>, Step2, AvailabilityPlanes,
    EffectType,       InputChannelRule,  NotPossible,       GeqTwoSide,        GeqBand,
    GeqLink,          Locked,            Step5,             RackReturn,        NotPossible,
    DynamicsOn,       EditionOnly,       StereoPairOn,      NotSceneWord,      PairedNotOff<36>,
    MatrixSend,       PairedNotOff<33>,  MixSend,           MixBalance,        AssignLimit,
    Step10,           KeyInSource,       ExtraChannels,     RackSideSource,    ExtraChannels,
    PanMode,          ExclusiveItems,    InsertPort,        NotPossible,       RackMount,
    ClearBits<0x20400>, ClearBits<0x128C8>, ClearBits<0x12BC8>, ClearBits<0x10CC8>, UniqueUnit,
    CardChannels,     CardSwitch,        MonoInputsOnly,    PairedNotOff<103>, OscillatorChannels,
    TimeFrames,       UserSetting,       UserLock,          Refuse,
};

const DefaultProc kDefaultProcs[20] = {
    nullptr,      DfMinimum,    DfVariantWord, DfDynamicsPreset, DfEffectParameter, DfEffectTitle, DfEffectType,
    DfInputIcon,  DfMixIcon,    DfMinimum,     DfSceneWord,      DfInputName,       DfMatrixName,  DfMixName,
    DfStereoName, DfRackMount,  DfUnitSlot,    DfMatrixSend,     DfMixSend,         DfUndoEntry,
};

const WriteFilter kWriteFilters[7] = {nullptr,          FlagClear,         NotElement<39>, NotElement<33>,
                                      NotElement<36>, NotElement<103>, FlagClear};

}  // namespace jn8s
