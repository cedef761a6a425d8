// The JN8S memory procedures of this library wired by index into the
// built-in model table: exception, default, write-filter, limit and
// post-initialisation procedures; and the console-side helpers.
#include <cstring>

#include "Jn8sMemory.h"
#include "Jn8sPatch.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "Jn8sTables.h"

namespace jn8s {

namespace {

// v moved from the stored value s in whole steps of n.
int32_t Step(int32_t s, int32_t v, int32_t n)
{
    if (v > s) return s + n * ((v - s + n - 1) / n);
    if (v < s) return s - n * ((s - v + n - 1) / n);
    return v;
}

MemStatus ExAccept(CElement* const*, ChangeRecord&, uint32_t) { return kOk; }
MemStatus ExNotPossible(CElement* const*, ChangeRecord&, uint32_t) { return kNotPossible; }
MemStatus ExAlternate(CElement* const*, ChangeRecord& r, uint32_t)
{
    static constexpr uint32_t kTarget[5] = {50, 77, 94, 108, 121};
    if (r.elementId < 422 || r.elementId > 426) return kBadRange;
    r.elementId = kTarget[r.elementId - 422];
    return kOk;
}
MemStatus ExPan(CElement* const*, ChangeRecord& r, uint32_t)
{
    r.elementId = 49;
    return kOk;
}
MemStatus ExPlaneGuard(CElement* const*, ChangeRecord&, uint32_t planes) { return (planes & ~3u) ? kNotPossible : kOk; }
MemStatus ExStep2(CElement* const* el, ChangeRecord& r, uint32_t)
{
    r.value = Step(Raw(el, r.elementId, r.channel, r.parameter), r.value, 2);
    return kOk;
}
MemStatus ExStep5(CElement* const* el, ChangeRecord& r, uint32_t)
{
    r.value = Step(Raw(el, r.elementId, r.channel, r.parameter), r.value, 5);
    return kOk;
}
MemStatus ExStep10(CElement* const* el, ChangeRecord& r, uint32_t)
{
    r.value = Step(Raw(el, r.elementId, r.channel, r.parameter), r.value, 10);
    return kOk;
}
MemStatus ExInputChannel(CElement* const* el, ChangeRecord& r, uint32_t)
{
    CElement* e = el[r.elementId];
    if (r.channel >= 56) return r.value == e->GetStaticDefault(r.parameter) ? kOk : kBadRange;
    const int32_t min = e->GetMin(r.parameter, 0);
    if (min == -540 || min == -720) r.value = Step(e->GetRawValue(r.channel, r.parameter), r.value, 10);
    return kOk;
}
template <uint32_t kBits>
MemStatus ExClearBits(CElement* const*, ChangeRecord& r, uint32_t)
{
    r.value = int32_t(uint32_t(r.value) & ~kBits);
    return kOk;
}
MemStatus ExRefuseAlways(CElement* const*, ChangeRecord&, uint32_t) { return kRefused; }
MemStatus ExEffectType(CElement* const* el, ChangeRecord& r, uint32_t)
{
    const int32_t v = r.value;
    if ((v >= 0 && v <= 17) || (v >= 19 && v <= 40) || v == 42 || v == 49 || (v >= 58 && v <= 61)) return kOk;
    if (v == 18 || v == 41) return (r.channel == 1 || r.channel == 3) ? kRackRefused : kOk;
    if ((v >= 52 && v <= 57) || (v >= 65 && v <= 67)) return Raw(el, 294, uint32_t(v), 0) ? kOk : kEffectRefused;
    return kRackRefused;
}
MemStatus ExTimeFrames(CElement* const* el, ChangeRecord& r, uint32_t)
{
    static constexpr int32_t kLimit[6] = {30, 30, 29, 29, 25, 24};
    const int32_t k = Raw(el, 253, 0, 5);
    // A frame-rate index past the table leaves the limit unchanged.
    if (k < 0 || k > 5) return kOk;
    if ((r.value & 0xFF) > kLimit[k]) r.value = (r.value & ~0xFF) | (kLimit[k] - 1);
    return kOk;
}
MemStatus ExLockMode(CElement* const* el, ChangeRecord&, uint32_t, bool allowThree)
{
    const int32_t mode = Raw(el, 362, 0, 0);
    if (mode == 0 || (allowThree && mode == 3)) return kOk;
    return el[0]->GetBulkWriteFlag() ? kOk : kRefused;
}
MemStatus ExLockMode56(CElement* const* el, ChangeRecord& r, uint32_t p) { return ExLockMode(el, r, p, true); }
MemStatus ExLockMode57(CElement* const* el, ChangeRecord& r, uint32_t p) { return ExLockMode(el, r, p, false); }

const ExceptionProc kExceptionProcs[59] = {
    ExAccept,        nullptr,         nullptr,          ExAccept,         ExAlternate,       ExPan,
    nullptr,         nullptr,         nullptr,          nullptr,          nullptr,           nullptr,
    nullptr,         ExStep2,         ExPlaneGuard,     ExEffectType,     ExInputChannel,    ExNotPossible,
    nullptr,         nullptr,         nullptr,          nullptr,          ExStep5,           nullptr,
    ExNotPossible,   nullptr,         nullptr,          nullptr,          nullptr,           nullptr,
    nullptr,         nullptr,         nullptr,          nullptr,          nullptr,           ExStep10,
    nullptr,         nullptr,         nullptr,          nullptr,          nullptr,           nullptr,
    nullptr,         ExNotPossible,   nullptr,          ExClearBits<0x20400>, ExClearBits<0x128C8>,
    ExClearBits<0x12BC8>, ExClearBits<0x10CC8>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    ExTimeFrames,    ExLockMode56,    ExLockMode57,     ExRefuseAlways,
};

// ---- default procedures ----

int32_t DfMinimum(CElement* const* el, CLibraryBase* const*, uint32_t id, uint32_t prm, uint32_t ch)
{
    return el[id]->GetMin(prm, ch);
}
int32_t DfVariantWord(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch)
{
    return ch == 0 ? 551 : 28;
}
int32_t DfEffectType(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch)
{
    static constexpr int32_t kType[4] = {58, 59, 3, 7};
    return ch < 4 ? kType[ch] : 0;
}
int32_t DfInputIcon(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch) { return ch < 48 ? 22 : 29; }
int32_t DfMixIcon(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch) { return ch < 12 ? 39 : 29; }
int32_t DfSceneWord(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch) { return ch == 0 ? 259 : 258; }
int32_t Pack4(const char* s) { return int32_t(vega::LoadBE32(reinterpret_cast<const uint8_t*>(s))); }
int32_t DfInputName(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t prm, uint32_t ch)
{
    if (prm != 0) return 0;
    const uint32_t n = ch + 1;
    char s[5] = "    ";
    if (n < 10) { s[0] = 'c'; s[1] = 'h'; s[2] = ' '; s[3] = char('0' + n); }
    else if (n <= 48) { s[0] = 'c'; s[1] = 'h'; s[2] = char('0' + n / 10); s[3] = char('0' + n % 10); }
    else { s[0] = 'R'; s[1] = 't'; s[2] = char('0' + (n - 49) / 2 + 1); s[3] = (n % 2) ? 'L' : 'R'; }
    return Pack4(s);
}
int32_t DfMatrixName(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t prm, uint32_t ch)
{
    if (prm != 0) return 0;
    char s[5] = {'M', 'T', ' ', char('0' + (ch + 1) % 10), 0};
    return Pack4(s);
}
int32_t DfMixName(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t prm, uint32_t ch)
{
    if (prm != 0) return 0;
    const uint32_t n = ch + 1;
    char s[5] = "    ";
    if (n < 10) { s[0] = 'M'; s[1] = 'X'; s[2] = ' '; s[3] = char('0' + n); }
    else if (n <= 12) { s[0] = 'M'; s[1] = 'X'; s[2] = char('0' + n / 10); s[3] = char('0' + n % 10); }
    else { s[0] = 'F'; s[1] = 'x'; s[2] = ' '; s[3] = char('0' + (n - 12) % 10); }
    return Pack4(s);
}
int32_t DfStereoName(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t prm, uint32_t ch)
{
    static const char* kName[3] = {"ST L", "ST R", "MONO"};
    return prm == 0 && ch < 3 ? Pack4(kName[ch]) : 0;
}
int32_t DfRackMount(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch) { return ch < 4 ? 1 : 3; }
int32_t DfUnitSlot(CElement* const*, CLibraryBase* const*, uint32_t, uint32_t, uint32_t ch)
{
    return ch >= 6 && ch < 12 ? int32_t(ch - 5) : 0;
}
int32_t DfBusSend(CElement* const* el, uint32_t busElement, uint32_t id, uint32_t prm)
{
    return Raw(el, busElement, (prm - 3) / 3, 0) == 2 ? 0 : el[id]->GetStaticDefault(prm);
}
int32_t DfMatrixSend(CElement* const* el, CLibraryBase* const*, uint32_t id, uint32_t prm, uint32_t)
{
    return DfBusSend(el, 37, id, prm);
}
int32_t DfMixSend(CElement* const* el, CLibraryBase* const*, uint32_t id, uint32_t prm, uint32_t)
{
    return DfBusSend(el, 34, id, prm);
}
int32_t DfUndoEntry(CElement* const* el, CLibraryBase* const*, uint32_t id, uint32_t prm, uint32_t ch)
{
    return (prm == 5 || prm == 6 || prm == 9 || prm == 12) ? el[id]->GetMin(prm, ch) : 0;
}

const DefaultProc kDefaultProcs[20] = {
    nullptr,      DfMinimum,   DfVariantWord, nullptr,      nullptr,     nullptr,     DfEffectType,
    DfInputIcon,  DfMixIcon,   DfMinimum,     DfSceneWord,  DfInputName, DfMatrixName, DfMixName,
    DfStereoName, DfRackMount, DfUnitSlot,    DfMatrixSend, DfMixSend,   DfUndoEntry,
};

// ---- write filters ----

bool WfFlagClear(CElement* const* el, uint32_t id, uint32_t prm, uint32_t ch, uint32_t)
{
    return !el[id]->GetFlag(ch, prm);
}
template <uint32_t kRefusedElement>
bool WfNotElement(CElement* const*, uint32_t id, uint32_t, uint32_t, uint32_t)
{
    return id != kRefusedElement;
}
const WriteFilter kWriteFilters[7] = {nullptr,          WfFlagClear,       WfNotElement<39>, WfNotElement<33>,
                                      WfNotElement<36>, WfNotElement<103>, WfFlagClear};

// ---- limit procedures ----

int32_t MmVariantWord(CElement* const* el, const LimitQuery& q, uint32_t)
{
    return q.channel == 0 ? 551 : el[q.elementId]->GetStaticDefault(q.parameter);
}
int32_t MmDate(CElement* const* el, const LimitQuery& q, uint32_t upper)
{
    if (!upper) return 0;
    switch (q.channel) {
    case 0: return 255;
    case 1: return 11;
    case 2: {
        static constexpr int32_t kDays[12] = {30, 27, 30, 29, 30, 29, 30, 30, 29, 30, 29, 30};
        const int32_t year = Raw(el, q.elementId, 0, 0) + 2000;
        const int32_t month = Raw(el, q.elementId, 1, 0);
        if (month < 0 || month > 11) return 30;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return month == 1 && leap ? 28 : kDays[month];
    }
    case 3: return 23;
    case 4: case 5: return 59;
    default: return 0;
    }
}
int32_t MmDynamicsKey(CElement* const*, const LimitQuery&, uint32_t upper) { return upper ? 3 : 0; }
int32_t MmLibraryEntry(CElement* const*, const LimitQuery& q, uint32_t upper)
{
    switch (q.channel) {
    case 0: return upper ? 300 : 0;
    case 1: case 2: case 10: return upper ? 1 : 0;
    case 3: case 4: case 8: return upper ? 199 : 0;
    case 5: case 6: case 7: case 9: return upper ? 199 : 1;
    default: return 0;
    }
}
int32_t MmVariant(CElement* const*, const LimitQuery& q, uint32_t upper)
{
    if (!upper) return 0;
    return q.channel == 4 || q.channel == 6 ? 2 : q.channel == 7 ? 4 : 0;
}
int32_t MmTimeCode(CElement* const* el, const LimitQuery&, uint32_t upper)
{
    static constexpr int32_t kFrames[6] = {30, 30, 29, 29, 25, 24};
    if (!upper) return 0;
    const int32_t k = Raw(el, 253, 0, 5);
    // A frame-rate index past the table keeps the widest limit.
    return 0x173B3AFF + kFrames[(k >= 0 && k <= 5) ? k : 0];
}

const MinMaxProc kMinMaxProcs[26] = {
    nullptr, nullptr, nullptr, nullptr, MmVariantWord, MmDate,   nullptr,        MmDynamicsKey, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,       nullptr,  MmLibraryEntry, MmVariant,     nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,       nullptr,  MmTimeCode,     nullptr,
};

// ---- post-initialisation procedures ----

void PiFirstUnitSlot(CElement* const* el) { el[159]->SetValue(0, 0, 1, 11, 0); }
void PiCurrentEntries(CElement* const* el)
{
    for (uint32_t c = 0; c < el[kStatusElement]->GetChannelCount(); ++c)
        el[kStatusElement]->SetValue(c, 0, Raw(el, kStatusElement, c, 1), 11, 0);
}
void PiVariantWord(CElement* const* el) { SetEl(el, 327, 0, 2, 551, 0); }
void PiCollectionTitles(CElement* const* el)
{
    for (uint32_t c = 11; c < el[324]->GetChannelCount(); ++c)
        for (uint32_t p = 0; p < 4; ++p) el[324]->SetValue(c, p, 0x20202020, 11, 0);
}
void PiLayoutVersions(CElement* const* el)
{
    static constexpr uint32_t kRows[7][2] = {{0, 4}, {10, 1}, {11, 3}, {35, 1}, {3, 1}, {33, 2}, {34, 1}};
    for (const auto& r : kRows) el[325]->SetValue(r[0], 0, int32_t(r[1]), 11, 0);
}
void PiGuestName(CElement* const* el)
{
    SetEl(el, 408, 0, 0, 0x47756573, kAllPlanes);
    SetEl(el, 408, 0, 1, 0x74000000, kAllPlanes);
}
void PiCopy(CElement* const* el, uint32_t from, uint32_t to)
{
    CElement* b = el[to];
    for (uint32_t p = 0; p < b->GetParamCount(); ++p)
        for (uint32_t c = 0; c < b->GetChannelCount(); ++c) SetEl(el, to, c, p, Raw(el, from, c, p), 11);
}
void PiFaderCopies(CElement* const* el)
{
    PiCopy(el, 121, 426);
    PiCopy(el, 50, 422);
    PiCopy(el, 49, 427);
    PiCopy(el, 94, 424);
    PiCopy(el, 77, 423);
    PiCopy(el, 108, 425);
}

const ElementProc kPostInitProcs[] = {PiFirstUnitSlot, PiCurrentEntries, PiVariantWord, PiCollectionTitles,
                                      PiLayoutVersions, PiFaderCopies, PiGuestName};

}  // namespace

void UpdateChannelOnSummaries(CElement* const* el, uint32_t planes)
{
    static constexpr uint32_t kPairs[4][2] = {{48, 428}, {75, 429}, {92, 430}, {106, 431}};
    for (const auto& pair : kPairs)
        for (uint32_t i = 0; i < el[pair[0]]->GetChannelCount(); ++i)
            SetEl(el, pair[1], i, 0, Raw(el, pair[0], i, 0) != 0 ? 1 : 0, planes);
}

const MemModelTable& BuiltinModelTable()
{
    static const MemModelTable table = [] {
        static const vega::RecordVersion* versions[tables::kRecordTypeCount];
        static vega::RecordVersion current[tables::kRecordTypeCount][5];
        for (uint32_t t = 0; t < tables::kRecordTypeCount; ++t) {
            const tables::LayoutData& d = tables::kCurrentLayouts[t];
            current[t][d.version] = vega::RecordVersion{&d.layout, nullptr};
            versions[t] = current[t];
        }
        MemModelTable m;
        m.elementDescTable = tables::kElementDescTable;
        m.paramInfoTable = tables::kParamInfoTable;
        m.paramInfoCount = tables::kParamInfoCount;
        m.collectionDescTable = tables::kCollectionDescTable;
        m.libraryDescTable = tables::kLibraryDescTable;
        m.minMaxProcs = {kMinMaxProcs, 26};
        m.defaultProcs = {kDefaultProcs, 20};
        m.exceptionProcs = {kExceptionProcs, 59};
        m.writeFilters = {kWriteFilters, 7};
        m.recordVersions = versions;
        m.recordTypeCount = tables::kRecordTypeCount;
        m.postInitProcs = kPostInitProcs;
        m.postInitCount = sizeof kPostInitProcs / sizeof kPostInitProcs[0];
        return m;
    }();
    return table;
}

void CLibraryBase::ConvertOutputVariant(CElement* const*, const uint8_t* source, uint32_t sourceVariant,
                                        uint8_t* target, uint32_t targetVariant)
{
    if (sourceVariant == targetVariant || targetVariant > 2) return;
    std::memcpy(target, source, 19);
    target[19] = uint8_t(targetVariant);
}

uint32_t CChannelLink::SearchFaderLevel(const int16_t* table, int32_t level)
{
    if (level > table[1023]) return 1023;
    int32_t lo = 0, hi = 1023;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (table[mid] > level) hi = mid - 1;
        else if (table[mid] < level) lo = mid + 1;
        else return uint32_t(mid);
    }
    return uint32_t(hi < 0 ? 0 : hi);
}

CGlobalPaste::CGlobalPaste(CMixerMemory* memory) : memory_(memory)
{
    if (CLibraryBase* scenes = memory->GetLibrary(0)) scene_.assign(scenes->GetEntrySize(), 0);
}

MemStatus CGlobalPaste::Prepare(uint32_t, uint32_t access)
{
    CLibraryBase* scenes = memory_->GetLibrary(0);
    if (scenes->CheckGuard(access, 9, 12)) return kGuardRefused;
    const MemStatus s = scenes->GetCurrentData(0, 0, scene_.data(), uint32_t(scene_.size()));
    if (s != kOk) return s;
    prepared_ = true;
    return kOk;
}

MemStatus CGlobalPaste::Paste(uint32_t kind, uint32_t scene, uint32_t, uint32_t access)
{
    CLibraryBase* scenes = memory_->GetLibrary(0);
    if (!prepared_) return kNotPossible;
    if (kind > 4) return kBadRange;
    if (scene <= scenes->GetLastPresetEntry()) return kPreset;
    if (scene >= scenes->GetEntryCount()) return kBadRange;
    if (scenes->IsProtected(scene)) return kProtected;
    if (!scenes->HasData(scene, false)) return kNotPossible;
    if (scenes->CheckGuard(access, 9, 12)) return kGuardRefused;
    return kBadRange;  // the paste filters of kinds 0-3 are not built yet
}

}  // namespace jn8s
