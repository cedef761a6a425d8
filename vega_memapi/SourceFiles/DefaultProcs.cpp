#include "DefaultProcs.h"

#include <array>
#include <cstring>

#include "MemUtil.h"
#include "olib_string.h"

namespace vega::tq {

namespace {

#define DEFAULT(name)                                                                                             \
    int32_t name(CElement* const* elements, IMemLibrary* const* libraries, uint32_t id, uint32_t prm, uint32_t ch)
#define UNUSED (void)elements, (void)libraries, (void)id, (void)prm, (void)ch

CMixerMemory& Mem(CElement* const* elements) { return *MemoryOf(elements); }
int32_t ModelIndex(CElement* const* elements) { return Mem(elements).ConsoleModel().GetModelIndex(); }
bool TQSeries(CElement* const* elements) { return Mem(elements).ConsoleModel().IsTQSeries(); }

// Four characters from a prefix and two digits or a digit and a letter.
int32_t Name(char a, char b, char c, char d)
{
    const char s[5] = {a, b, c, d, 0};
    return FourCC(s);
}
// "ch 1" .. "ch 9", "ch10" .. "ch99"
int32_t Numbered(char p0, char p1, uint32_t n)
{
    return n < 10 ? Name(p0, p1, ' ', char('0' + n)) : Name(p0, p1, char('0' + n / 10), char('0' + n % 10));
}

int32_t StaticDefault(CElement* const* elements, uint32_t id, uint32_t prm)
{
    CElement* e = elements[id];
    return e ? e->GetStaticDefault(prm) : 0;
}

DEFAULT(Empty) { UNUSED; return 0; }

DEFAULT(PortSlot)
{
    UNUSED;
    static const int8_t kWB2[12] = {0, 16, 72, 88, -1, -1, -1, -1, -1, -1, -1, 112};
    static const int8_t kOther[12] = {0, 32, 72, 88, -1, -1, -1, -1, -1, -1, -1, -1};
    if (id != 777) return 0;
    if (ch > 11) return -1;
    return ModelIndex(elements) == 4 ? kWB2[ch] : kOther[ch];
}

DEFAULT(Minimum)
{
    UNUSED;
    return elements[id]->GetMin(prm, ch);
}

DEFAULT(RecordStatusWord) { UNUSED; return id == 406 ? (ch == 0 ? 1282 : 28) : 0; }

// The tables of procs 4 to 7: byte [parameter x 12 + channel]; 255 past the table.
int32_t TableByte(const uint8_t* table, uint32_t rows, uint32_t prm, uint32_t ch)
{
    uint64_t i = uint64_t(prm) * 12 + ch;
    return i < uint64_t(rows) * 12 ? table[i] : 255;
}
const uint8_t kTwoRows[24] = {150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150,
                              122, 122, 122, 122, 122, 122, 122, 122, 122, 122, 122, 122};

constexpr std::array<uint8_t, 16 * 12> MakeSixteenRows()
{
    constexpr uint8_t kCol11[16] = {112, 113, 114, 115, 116, 117, 118, 119, 255, 120, 121, 122, 255, 151, 139, 255};
    std::array<uint8_t, 16 * 12> t{};
    for (uint32_t r = 0; r < 16; ++r) {
        const uint8_t row[12] = {uint8_t(r), uint8_t(16 + r), uint8_t(72 + r), uint8_t(88 + r), 255, 255, 255, 255,
                                 uint8_t(r), uint8_t(16 + r), uint8_t(123 + r), kCol11[r]};
        for (uint32_t c = 0; c < 12; ++c) t[r * 12 + c] = row[c];
    }
    return t;
}

constexpr std::array<uint8_t, 32 * 12> MakeThirtyTwoRows()
{
    constexpr uint8_t kLateYZ[16][2] = {{112, 112}, {113, 113}, {114, 114}, {115, 115}, {116, 116}, {117, 117},
                                        {118, 118}, {119, 119}, {255, 255}, {120, 255}, {121, 120}, {122, 121},
                                        {255, 122}, {151, 139}, {139, 151}, {255, 255}};
    std::array<uint8_t, 32 * 12> t{};
    for (uint32_t r = 0; r < 32; ++r) {
        const uint8_t x = r < 16 ? uint8_t(72 + r) : uint8_t(107 + r);
        const uint8_t y = r < 16 ? uint8_t(88 + r) : kLateYZ[r - 16][0];
        const uint8_t z = r < 16 ? uint8_t(88 + r) : kLateYZ[r - 16][1];
        const uint8_t row[12] = {uint8_t(r), uint8_t(32 + r), x, y, 255, 255, 255, 255, uint8_t(r), uint8_t(32 + r), x, z};
        for (uint32_t c = 0; c < 12; ++c) t[r * 12 + c] = row[c];
    }
    return t;
}

constexpr auto kSixteenRows = MakeSixteenRows();
constexpr auto kThirtyTwoRows = MakeThirtyTwoRows();

DEFAULT(RoutingPairA)
{
    UNUSED;
    if (id == 748) return 255;
    if (id != 762 && id != 770 && id != 774) return 255;
    return TableByte(kTwoRows, 2, prm, ch);
}

DEFAULT(RoutingPairB)
{
    UNUSED;
    if (id == 750) return 255;
    if (id != 764 && id != 772 && id != 776) return 255;
    return TableByte(kTwoRows, 2, prm, ch);
}

DEFAULT(RoutingSixteen)
{
    UNUSED;
    if (id == 747 || (id != 761 && id != 769 && id != 773)) return 255;
    return TableByte(kSixteenRows.data(), 16, prm, ch);
}

DEFAULT(RoutingThirtyTwo)
{
    UNUSED;
    if (id == 749 || (id != 763 && id != 771 && id != 775)) return 255;
    return TableByte(kThirtyTwoRows.data(), 32, prm, ch);
}

bool IsDynamicsElement(uint32_t id) { return id == 61 || id == 64 || id == 88 || id == 105 || id == 119; }
// The preset entry of each dynamics type.
constexpr uint32_t kEntryByType[7] = {1, 2, 6, 7, 8, 9, 5};
IMemLibrary* DynamicsLibrary(CElement* const* elements, IMemLibrary* const* libraries)
{
    return libraries ? Mem(elements).GetLibrary(7) : nullptr;
}

DEFAULT(DynamicsPreset)
{
    UNUSED;
    if (!IsDynamicsElement(id)) return 0;
    const int32_t staticDefault = StaticDefault(elements, id, prm);
    if (prm < 9) return staticDefault;
    const uint32_t type = uint32_t(elements[id]->GetRawValue(ch, 1));
    IMemLibrary* dynamics = DynamicsLibrary(elements, libraries);
    int32_t value = staticDefault;
    if (type < 7 && dynamics && dynamics->GetEntryValueAt(kEntryByType[type], id, prm, 0, &value) == kMemOk) return value;
    return staticDefault;
}

DEFAULT(EffectParameter)
{
    UNUSED;
    if (id != 136) return 0;
    const uint32_t type = uint32_t(elements[id]->GetRawValue(ch, 10));
    auto effectDefault = Mem(elements).ModelExtras().effectDefault;
    int32_t value = 0;
    if (type >= 63 || prm < 11 || !effectDefault || effectDefault(type, prm, &value) != 1) return 0;
    return value;
}

DEFAULT(EffectTitle)
{
    UNUSED;
    if (id != 136 || prm > 3) return 0;
    const uint32_t type = uint32_t(elements[id]->GetRawValue(ch, 10));
    return type >= 63 ? 0 : int32_t(kEffectNames[type][prm]);
}

DEFAULT(EffectType)
{
    UNUSED;
    static const int32_t kTQ[8] = {58, 59, 60, 0, 1, 3, 11, 7};
    static const int32_t kWB[8] = {52, 54, 57, 61, 58, 59, 60, 7};
    if (id != 136 || ch > 7) return 0;
    return TQSeries(elements) ? kTQ[ch] : kWB[ch];
}

DEFAULT(InputIcon) { UNUSED; return id == 158 && prm == 0 ? (ch < 72 ? 22 : 29) : 0; }

DEFAULT(MixIcon)
{
    UNUSED;
    if (id != 170) return 0;
    return prm == 0 ? (ch < 16 ? 39 : 29) : prm == 1 ? 1 : 0;
}

DEFAULT(GainCompensation) { UNUSED; return id == 759 && prm == 0 ? (TQSeries(elements) ? 0 : 1) : 0; }

DEFAULT(InputPan) { UNUSED; return id == 54 ? (ch >= 72 ? 3 : 0) : 0; }

DEFAULT(InputToMixOn)
{
    UNUSED;
    if (id != 73 || prm < 4) return 0;
    return (prm - 4) / 3 < (TQSeries(elements) ? 16u : 12u) ? 1 : 0;
}

DEFAULT(SetupWord) { UNUSED; return id == 29 ? (ch == 0 ? 259 : 258) : 0; }

DEFAULT(InputName)
{
    UNUSED;
    if (id != 157 || prm != 0) return 0;
    if (ch < 72) return Numbered('c', 'h', ch + 1);
    if (ch < 88) {
        const bool rt = ch < 80 || TQSeries(elements);
        const char digit = char('1' + (ch - 72) / 2);
        return Name(rt ? 'R' : 'S', rt ? 't' : 'T', digit, (ch % 2) == 0 ? 'L' : 'R');
    }
    if (ch < 96) return Numbered('c', 'h', ch + 1);
    return 0;
}

DEFAULT(MatrixName) { UNUSED; return id == 168 && prm == 0 && ch < 8 ? Numbered('M', 'T', ch + 1) : 0; }

DEFAULT(MixName)
{
    UNUSED;
    if (id != 167 || prm != 0) return 0;
    if (ch < 16) return Numbered('M', 'X', ch + 1);
    if (ch < 24) return Numbered('F', 'x', ch - 15);
    return 0;
}

DEFAULT(StereoName)
{
    UNUSED;
    if (id != 169 || prm != 0) return 0;
    static constexpr int32_t kNames[3] = {FourCC("ST-L"), FourCC("ST-R"), FourCC("MONO")};
    return ch < 3 ? kNames[ch] : 0;
}

DEFAULT(InputPatch)
{
    UNUSED;
    if (id != 148) return 0;
    const int32_t c = int32_t(ch);
    switch (ModelIndex(elements)) {
    case 0:
    case 1:
    case 2:
        if (c <= 71) return c + 1;
        if (c <= 87) return c + 51;
        return 0;
    case 3:
        if (c <= 7) return c + 65;
        if (c <= 31) return c + 185;
        if (c <= 63) return c - 31;
        if (c <= 71) return 0;
        if (c <= 79) return c + 59;
        return 0;
    case 4:
        if (c <= 7) return c + 65;
        if (c <= 15) return c + 185;
        if (c <= 31) return c - 15;
        if (c <= 71) return 0;
        if (c <= 79) return c + 59;
        return 0;
    default: return 0;
    }
}

DEFAULT(OutputPatch)
{
    UNUSED;
    if (id != 160) return 0;
    const int32_t c = int32_t(ch);
    switch (ModelIndex(elements)) {
    case 0:
    case 1:
    case 2:
        if (c <= 34) return c + 1;
        if (c <= 39) return c + 3;
        return 0;
    case 3:
    case 4:
        if (c <= 15) return c + 1;
        if (c <= 26) return c + 9;
        if (c <= 31) return c + 11;
        if (c <= 63) return ModelIndex(elements) == 3 ? c + 375 : 0;
        return 0;
    default: return 0;
    }
}

DEFAULT(SlotPatch)
{
    UNUSED;
    if (id != 159) return 0;
    const int32_t model = ModelIndex(elements);
    if (model < 0) return 0;
    if (model == 3) return ch <= 13 ? int32_t(ch) + 1 : ch <= 15 ? int32_t(ch) + 19 : 0;
    return ch <= 5 ? int32_t(ch) + 1 : ch <= 7 ? int32_t(ch) + 27 : 0;
}

DEFAULT(MonitorPatch)
{
    UNUSED;
    if (id != 163 || prm != 0 || ch > 7) return 0;
    if (TQSeries(elements)) return 17 + int32_t(ch);
    return ch < 4 ? 0 : 9 + int32_t(ch);
}

DEFAULT(OutputGroupPatch)
{
    UNUSED;
    if (id != 161 || prm > 15) return 0;
    const int32_t p = int32_t(prm);
    if (TQSeries(elements)) {
        static const int32_t kThird[8] = {33, 34, 35, 38, 39, 40, 41, 42};
        switch (ch) {
        case 0: return p + 1;
        case 1: return p + 17;
        case 2: return p < 8 ? kThird[p] : 0;
        default: return 0;
        }
    }
    switch (ch) {
    case 0: return p + 1;
    case 1: return p <= 10 ? p + 25 : p + 27;
    default: return 0;
    }
}

DEFAULT(RackMount) { UNUSED; return (id == 132 || id == 133) && prm == 0 ? (ch <= 3 ? 1 : 3) : 0; }

DEFAULT(UnitSlot) { UNUSED; return id == 220 && prm == 0 && ch <= 5 ? int32_t(ch) + 1 : 0; }

DEFAULT(ExternalName)
{
    UNUSED;
    if ((id != 815 && id != 816) || prm != 0 || ch > 3) return 0;
    return Name('E', 'X', 'T', char('1' + ch));
}

// A send to a bus of type 2 defaults to off.
int32_t SendByBusType(CElement* const* elements, uint32_t id, uint32_t prm, uint32_t sendElement,
                      uint32_t busTypeElement)
{
    if (id != sendElement || prm < 3) return 0;
    if (memRaw(&Mem(elements), busTypeElement, (prm - 3) / 3, 0) == 2) return 0;
    return StaticDefault(elements, id, prm);
}

DEFAULT(MatrixSendOn) { UNUSED; return SendByBusType(elements, id, prm, 75, 42); }
DEFAULT(MixSendOn) { UNUSED; return SendByBusType(elements, id, prm, 73, 39); }

DEFAULT(KeyAssignments)
{
    UNUSED;
    static const int32_t kTQ[16][4] = {{20, 32, 0, 0}, {20, 33, 0, 0}, {1, 1, 0, 0},  {10, 2, 0, 0},
                                       {16, 0, 0, 0},  {16, 0, 0, 0},  {16, 0, 0, 0}, {16, 0, 0, 0},
                                       {16, 0, 0, 0},  {16, 0, 0, 0},  {16, 0, 0, 0}, {16, 0, 0, 0},
                                       {14, 0, 0, 0},  {14, 1, 0, 0},  {24, 0, 1, 0}, {25, 8, 0, 0}};
    static const int32_t kWB[16][4] = {{16, 0, 0, 0}, {16, 0, 0, 0}, {16, 0, 0, 0}, {16, 0, 0, 0},
                                       {16, 0, 0, 0}, {16, 0, 0, 0}, {16, 0, 0, 0}, {16, 0, 0, 0},
                                       {14, 0, 0, 0}, {14, 1, 0, 0}, {10, 2, 0, 0}, {25, 8, 0, 0},
                                       {0, 0, 0, 0},  {0, 0, 0, 0},  {0, 0, 0, 0},  {0, 0, 0, 0}};
    if ((id != 211 && id != 513 && id != 514) || prm > 3) return 0;
    const bool tq = TQSeries(elements);
    const uint32_t row = ch % 16;
    return tq ? kTQ[row][prm] : kWB[row][prm];
}

DEFAULT(BankAssignments)
{
    UNUSED;
    static const int32_t kRows[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 4, 0, 0}, {20, 0, 0, 0}};
    if ((id != 213 && id != 562 && id != 563) || prm > 3) return 0;
    if (ch % 4 == 3 && prm == 0) return TQSeries(elements) ? 20 : 9;
    return kRows[ch % 4][prm];
}

#undef DEFAULT
#undef UNUSED

bool AlwaysWrite(CElement* const*, uint32_t, uint32_t, uint32_t, uint32_t) { return true; }
bool UnlessSafe(CElement* const* elements, uint32_t id, uint32_t prm, uint32_t ch, uint32_t)
{
    return !elements[id]->IsSafe(ch, prm);
}
bool AllBut44(CElement* const*, uint32_t id, uint32_t, uint32_t, uint32_t) { return id != 44; }
bool AllBut38(CElement* const*, uint32_t id, uint32_t, uint32_t, uint32_t) { return id != 38; }
bool AllBut41(CElement* const*, uint32_t id, uint32_t, uint32_t, uint32_t) { return id != 41; }
bool AllBut110(CElement* const*, uint32_t id, uint32_t, uint32_t, uint32_t) { return id != 110; }
bool NetworkUnlessBulk(CElement* const* elements, uint32_t id, uint32_t, uint32_t, uint32_t)
{
    return !((id == 216 || id == 218) && elements[id]->GetBulkWriteFlag());
}

}  // namespace

const DefaultProc kDefaultProcs[kDefaultProcCount] = {
    Empty,         PortSlot,       Minimum,       RecordStatusWord, RoutingPairA,     RoutingPairB,  RoutingSixteen,
    RoutingThirtyTwo, DynamicsPreset, EffectParameter, EffectTitle, EffectType,       InputIcon,     MixIcon,
    GainCompensation, InputPan,    InputToMixOn,  Minimum,          SetupWord,        InputName,     MatrixName,
    MixName,       StereoName,     InputPatch,    OutputPatch,      SlotPatch,        MonitorPatch,  OutputGroupPatch,
    RackMount,     UnitSlot,       ExternalName,  ExternalName,     MatrixSendOn,     MixSendOn,     Minimum,
    KeyAssignments, BankAssignments,
};

const DefaultProc kDynamicsPresetDefault = DynamicsPreset;

DynamicsPresetRow::DynamicsPresetRow(CElement* const* elements, IMemLibrary* const* libraries, uint32_t id,
                                     uint32_t ch)
    : elements_(elements), libraries_(libraries), id_(id), ch_(ch)
{
    // The rule answers these without the library, or reports a miss reading the type.
    CElement* e = elements && IsDynamicsElement(id) ? elements[id] : nullptr;
    if (!e || ch >= e->GetChannelCount() || !e->ParamArray(1) || !e->GetParamInfo(1)) return;
    type_ = uint32_t(e->GetRawValue(ch, 1));
    library_ = Library();
    for (uint32_t i = 0; i < kCount; ++i) values_[i] = StaticDefault(elements, id, kFirst + i);
    if (type_ < 7 && library_) {
        int32_t stored[kCount];
        MemStatus status[kCount];
        library_->GetEntryValuesAt(kEntryByType[type_], id, kFirst, kCount, 0, stored, status);
        for (uint32_t i = 0; i < kCount; ++i)
            if (status[i] == kMemOk) values_[i] = stored[i];
    }
    read_ = true;
}

IMemLibrary* DynamicsPresetRow::Library() const { return DynamicsLibrary(elements_, libraries_); }

int32_t DynamicsPresetRow::operator()(uint32_t prm) const
{
    if (read_ && prm >= kFirst && prm - kFirst < kCount && uint32_t(elements_[id_]->GetRawValue(ch_, 1)) == type_ &&
        Library() == library_)
        return values_[prm - kFirst];
    return DynamicsPreset(elements_, libraries_, id_, prm, ch_);
}

const RecallFilter kRecallFilters[kRecallFilterCount] = {
    AlwaysWrite, UnlessSafe, AllBut44,   AllBut38,   AllBut41,          AllBut110,
    UnlessSafe,  UnlessSafe, UnlessSafe, UnlessSafe, NetworkUnlessBulk, UnlessSafe,
};

namespace {
constexpr uint32_t W(const char* s, int i)
{
    return (uint32_t(uint8_t(s[4 * i])) << 24) | (uint32_t(uint8_t(s[4 * i + 1])) << 16) |
           (uint32_t(uint8_t(s[4 * i + 2])) << 8) | uint32_t(uint8_t(s[4 * i + 3]));
}
}  // namespace
#define ROW(s) {W(s, 0), W(s, 1), W(s, 2), W(s, 3)}
const uint32_t kEffectNames[kEffectNameRows][4] = {
    ROW("Reverb Hall     "), ROW("Reverb Room     "), ROW("Reverb Stage    "), ROW("Reverb Plate    "),
    ROW("Early Ref.      "), ROW("Gated Reverb    "), ROW("Reverse Gate    "), ROW("Mono Delay      "),
    ROW("Stereo Delay    "), ROW("Mod. Delay      "), ROW("Delay LCR       "), ROW("Echo            "),
    ROW("Chorus          "), ROW("Flange          "), ROW("Symphonic       "), ROW("Phaser          "),
    ROW("Auto Pan        "), ROW("Tremolo         "), ROW("HQ.Pitch        "), ROW("Dual Pitch      "),
    ROW("Rotary          "), ROW("Ring Mod.       "), ROW("Mod.Filter      "), ROW("Distortion      "),
    ROW("Amp Simulate    "), ROW("Dyna.Filter     "), ROW("Dyna.Flange     "), ROW("Dyna.Phaser     "),
    ROW("Rev+Chorus      "), ROW("Rev->Chorus     "), ROW("Rev+Flange      "), ROW("Rev->Flange     "),
    ROW("Rev+Sympho      "), ROW("Rev->Sympho     "), ROW("Rev->Pan        "), ROW("Delay+ER.       "),
    ROW("Delay->ER.      "), ROW("Delay+Rev.      "), ROW("Delay->Rev.     "), ROW("Dist->Delay     "),
    ROW("Multi Filter    "), ROW("Freeze          "), ROW("Stereo Reverb   "), ROW("Reverb 5.1      "),
    ROW("Octa Reverb     "), ROW("Auto Pan 5.1    "), ROW("Chorus 5 .1     "), ROW("Flange 5 .1     "),
    ROW("Sympho 5 .1     "), ROW("M.Band Dyna.    "), ROW("Comp 5.1        "), ROW("Compand 5.1     "),
    ROW("Comp538         "), ROW("Comp538S        "), ROW("Comp514         "), ROW("Comp514S        "),
    ROW("Equalizer418    "), ROW("ReelTape        "), ROW("VRB-Q Hall      "), ROW("VRB-Q Room      "),
    ROW("VRB-Q Plate     "), ROW("M.Band Comp     "), {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
};
#undef ROW

int32_t ResetRoutineZero(int32_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
    return 0;
}

int32_t ResetRoutineOptionMask(int32_t* value, uint32_t option, uint32_t, uint32_t, uint32_t, uint32_t)
{
    *value = int32_t(option & 0x7FFBFEu);
    return 0;
}

int32_t GetResetValue(CMixerMemory& memory, int32_t* value, uint32_t option, uint32_t elementId, uint32_t channel,
                      uint32_t parameter, uint32_t upper)
{
    CElement* e = memory.GetElement(elementId);
    if (upper > 1 || !e || !value) return 0;
    const MemModelExtras& x = memory.ModelExtras();
    const ResetValueRow* row = nullptr;
    if (elementId < x.resetValueCount && x.resetValues[elementId].elementId == elementId) {
        row = &x.resetValues[elementId];
    } else {
        for (uint32_t i = 0; i < x.resetValueCount && !row; ++i)
            if (x.resetValues[i].elementId == elementId) row = &x.resetValues[i];
    }
    int32_t kind = row ? row->kind : 0;
    if (row && row->paramKinds) kind = parameter < row->paramKindCount ? row->paramKinds[parameter] : 1;
    switch (kind) {
    case 1: *value = upper ? e->GetMax(parameter, channel) : e->GetMin(parameter, channel); break;
    case 2: *value = e->GetMin(parameter, channel); break;
    case 3: {
        int32_t v = 0;
        if (!row->routine || row->routine(&v, option, elementId, channel, parameter, upper) != 0)
            *value = e->GetDefaultValue(channel, parameter);
        else
            *value = v;
        break;
    }
    default: *value = e->GetDefaultValue(channel, parameter); break;
    }
    return 0;
}

uint32_t PairedParameterId(uint32_t id, uint32_t kind)
{
    if (id >= 359 && id <= 371) return id + 375;
    if (id >= 534 && id <= 555) return id + 200;
    if (id >= 539 && id <= 559) return id + 195;
    if (id >= 761 && id <= 764) return id - 14;
    if (id >= 734 && id <= 746) {
        switch (kind) {
        case 0: return id - 200;
        case 1: return id - 195;
        case 2:
        case 3: return id - 375;
        default: return 0;
        }
    }
    if (id >= 747 && id <= 750) return kind <= 3 ? id + 14 : 0;
    return 0;
}

namespace {
// The 17 user settings in up to seven copies (0 = no copy).
const uint16_t kSettingCopies[17][7] = {
    {359, 534, 539, 519, 524, 529, 734}, {360, 535, 540, 520, 525, 530, 735}, {361, 536, 541, 521, 526, 531, 736},
    {362, 537, 542, 522, 527, 532, 737}, {363, 538, 543, 523, 528, 533, 738}, {364, 544, 548, 519, 524, 529, 739},
    {365, 545, 549, 521, 526, 531, 740}, {366, 546, 550, 522, 527, 532, 741}, {367, 547, 551, 523, 528, 533, 742},
    {368, 552, 556, 519, 524, 529, 743}, {369, 553, 557, 521, 526, 531, 744}, {370, 554, 558, 522, 527, 532, 745},
    {371, 555, 559, 523, 528, 533, 746}, {763, 771, 775, 0, 0, 0, 749},       {764, 772, 776, 0, 0, 0, 750},
    {761, 769, 773, 0, 0, 0, 747},       {762, 770, 774, 0, 0, 0, 748},
};
// Per sync row, the columns whose copies stay equal, ended by 7.
const uint8_t kSyncRows[9][6] = {{0, 3, 6, 7}, {0, 3, 6, 1, 4, 7}, {0, 3, 6, 2, 5, 7}, {1, 4, 7},         {0, 3, 6, 1, 4, 7},
                                 {1, 4, 7},    {2, 5, 7},          {2, 5, 7},          {0, 3, 6, 2, 5, 7}};
const uint16_t kPositionTables[5][5] = {
    {736, 737, 734, 735, 738}, {740, 741, 739, 742}, {744, 745, 743, 746}, {749, 750}, {747, 748}};
const uint32_t kPositionCounts[5] = {5, 4, 4, 2, 2};
}  // namespace

uint32_t CurrentModelIndex(CMixerMemory& memory)
{
    if (!memory.GetElement(496)) return 0;
    char name[9];
    memReadName8(&memory, 496, 0, 0, name);
    for (uint32_t i = 0; i < CConsoleModel::kModelCount; ++i)
        if (olib_strncmp(name, CConsoleModel::Row(i).name, 9) == 0) return i + 1;
    return 0;
}

uint32_t FindPairedElement(CMixerMemory& memory, uint32_t elementId, uint32_t kind)
{
    // TQ9 keeps its copies in the block of settings 0-4, TQ6 in 5-8, TQ2 in 9-12;
    // kind 0 maps column 4 to 1, kind 1 column 5 to 2, kinds 2 and 3 column 3 to 0.
    static const uint32_t kBlocks[3][2] = {{0, 4}, {5, 8}, {9, 12}};
    const uint32_t model = CurrentModelIndex(memory);
    if (model < 1 || model > 3 || kind > 3 || elementId == 0) return 0;
    const uint32_t keyColumn = kind == 0 ? 4 : kind == 1 ? 5 : 3;
    const uint32_t resultColumn = kind == 0 ? 1 : kind == 1 ? 2 : 0;
    for (uint32_t s = kBlocks[model - 1][0]; s <= kBlocks[model - 1][1]; ++s)
        if (kSettingCopies[s][keyColumn] == elementId) return kSettingCopies[s][resultColumn];
    return 0;
}

int32_t GetPositionTable(uint32_t type, const uint16_t** table, uint32_t* count)
{
    if (type > 4) {
        if (table) *table = nullptr;
        if (count) *count = 0;
        return -3;
    }
    if (table) *table = kPositionTables[type];
    if (count) *count = kPositionCounts[type];
    return 0;
}

int32_t FillElementIds(uint32_t* out, uint32_t count, uint32_t row, uint32_t column)
{
    if (!out || count <= 4 || row > 8 || column > 16) return -3;
    uint32_t n = 0;
    for (const uint8_t* index = kSyncRows[row]; *index != 7 && n < count; ++index)
        out[n++] = *index <= 6 ? kSettingCopies[column][*index] : 0;
    while (n < count) out[n++] = 0;
    return 0;
}

}  // namespace vega::tq
