// Small operations on the TQ memory shared by the procedure tables: element
// resets, reads and writes through a scene, defaults into a library entry,
// effect unit reset, plug-in names, channel-order words, strip overrides, the
// monitor source, insert-use flags, WB port flags, receiver refresh, and the
// per-memory rule state.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "TqAccess.h"
#include "TqChannelLink.h"
#include "TqPermission.h"
#include "TqSoloCue.h"

namespace vega::tq {

// ---------------------------------------------------------------- state

namespace {
std::mutex& RegistryLock()
{
    static std::mutex m;
    return m;
}
std::map<const CMixerMemory*, TqRuleState*>& Registry()
{
    static std::map<const CMixerMemory*, TqRuleState*> r;
    return r;
}
// Moves on whenever a binding comes or goes (under the registry lock), so an
// answer kept from before is never taken for the registry as it is now.
std::atomic<uint64_t>& RegistryGeneration()
{
    static std::atomic<uint64_t> generation{1};
    return generation;
}
}  // namespace

TqRuleState::TqRuleState(CMixerMemory& m)
    : memory(m), solo(std::make_unique<TqSolo>()), channelLink(std::make_unique<CChannelLink>(&m)),
      permission(std::make_unique<CParamPermission>(&m))
{
}
TqRuleState::~TqRuleState() = default;

TqRuleBinding::TqRuleBinding(CMixerMemory& memory) : state_(std::make_unique<TqRuleState>(memory))
{
    std::lock_guard<std::mutex> g(RegistryLock());
    Registry()[&memory] = state_.get();
    RegistryGeneration().fetch_add(1, std::memory_order_release);
    memory.SetPermission(state_->permission.get());
    memory.SetSoloState(state_->solo.get());
}

TqRuleBinding::~TqRuleBinding()
{
    std::lock_guard<std::mutex> g(RegistryLock());
    auto it = Registry().find(&state_->memory);
    if (it != Registry().end() && it->second == state_.get()) Registry().erase(it);
    RegistryGeneration().fetch_add(1, std::memory_order_release);
    if (state_->memory.GetPermission() == state_->permission.get()) state_->memory.SetPermission(nullptr);
    if (state_->memory.GetSoloState() == state_->solo.get()) state_->memory.SetSoloState(nullptr);
}

TqRuleState* StateOf(CMixerMemory* memory)
{
    if (!memory) return nullptr;
    // The rules ask for the state of one memory many times a value: the last
    // answer of this thread stands while no binding came or went since.
    struct Last {
        const CMixerMemory* memory = nullptr;
        TqRuleState* state = nullptr;
        uint64_t generation = 0;
    };
    thread_local Last last;
    if (last.memory == memory && last.generation == RegistryGeneration().load(std::memory_order_acquire))
        return last.state;
    std::lock_guard<std::mutex> g(RegistryLock());
    auto it = Registry().find(memory);
    TqRuleState* state = it == Registry().end() ? nullptr : it->second;
    last = {memory, state, RegistryGeneration().load(std::memory_order_relaxed)};
    return state;
}
TqRuleState* StateOf(CElement* const* elements) { return StateOf(MemoryOf(elements)); }

void SetRecallAll(CMixerMemory& memory, bool on)
{
    if (TqRuleState* s = StateOf(&memory)) s->recallAll = on;
}
RecallAllScope::RecallAllScope(CMixerMemory& memory) : memory_(memory)
{
    TqRuleState* s = StateOf(&memory);
    previous_ = s && s->recallAll;
    SetRecallAll(memory, true);
}
RecallAllScope::~RecallAllScope() { SetRecallAll(memory_, previous_); }

int32_t FaderLevelAt(CMixerMemory* memory, int32_t index)
{
    CElement* e = memory ? memory->GetElement(0) : nullptr;
    uint32_t count = 0;
    const int16_t* table = e ? e->GetScaleTable(&count) : nullptr;
    if (!table || count == 0) {
        table = kFaderLevels;
        count = kFaderLevelCount;
    }
    if (index < 0) index = 0;
    if (uint32_t(index) >= count) index = int32_t(count - 1);
    const int32_t v = table[index];
    return v == -32768 ? -14400 : v;
}

// ---------------------------------------------------------------- 3.158

int32_t memResetChannels(uint32_t element, CElement* const* elements, uint32_t first, uint32_t last, uint32_t planes)
{
    Tq t(elements);
    if (!elements || element > kLastTqElement || !t.E(element)) return -3;
    CElement* e = t.E(element);
    if (first >= e->GetChannelCount() || last >= e->GetChannelCount() || last < first) return -1;
    for (uint32_t n = first; n <= last; ++n)
        for (uint32_t p = 0; p < e->GetParamCount(); ++p) e->SetValueAndMark(n, p, e->GetDefaultValue(n, p), planes, 0);
    return 0;
}

int32_t memResetElement(uint32_t element, CElement* const* elements, uint32_t planes)
{
    Tq t(elements);
    if (!elements || element > kLastTqElement || !t.E(element) || t.Channels(element) == 0) return -3;
    return memResetChannels(element, elements, 0, t.Channels(element) - 1, planes);
}

int32_t memReadThrough(CMixerMemory* memory, int32_t scene, uint32_t element, uint32_t ch, uint32_t prm)
{
    if (!memory) return 0;
    if (scene == -1) return memValue(memory, element, ch, prm);
    if (scene < 0 || scene > 300) return 0;
    IMemLibrary* lib = memory->GetLibrary(0);
    int32_t out = 0;
    if (!lib || lib->GetEntryValueAt(uint32_t(scene), element, prm, ch, &out) != kMemOk) return 0;
    return out;
}

int32_t memWriteThrough(uint32_t element, uint32_t planes, int32_t value, uint32_t prm, CMixerMemory* memory,
                        int32_t scene, uint32_t ch, bool setPath)
{
    if (!memory) return -3;
    Tq t(memory->GetElements());
    if (!t.E(element)) return -1;
    if (scene == -1) return int32_t(setPath ? t.Set(element, ch, prm, value, planes) : t.Put(element, ch, prm, value, planes));
    if (scene < 0 || scene > 300) return -1;
    CCollectionBase* lib = t.Library(0);
    uint8_t* record = nullptr;
    if (!lib || lib->GetMemory() != memory) return -1;
    if (dynamic_cast<IMemLibrary*>(lib)->GetEntryRecordPointer(uint32_t(scene), &record) != kMemOk || !record) return -1;
    return int32_t(lib->SetValueInRecord(record, element, ch, prm, value, planes, 0) & 0xFFFF);
}

int32_t memStoreDefaultsToEntry(CElement* const* elements, uint8_t* entry, uint32_t)
{
    Tq t(elements);
    CCollectionBase* lib = t.Library(0);
    if (!elements || !entry || !lib) return -3;
    TqRuleState* state = StateOf(elements);
    if (state) state->defaultFill = true;
    auto write = [&](uint32_t id, uint32_t c, uint32_t p, int32_t v) { lib->SetValueInRecord(entry, id, c, p, v, 0, 0); };
    for (uint32_t id : {148u, 163u, 159u, 160u, 161u, 759u, 73u, 157u})
        for (uint32_t c = 0; c < t.Channels(id); ++c)
            for (uint32_t p = 0; p < t.Params(id); ++p) write(id, c, p, t.Default(id, c, p));
    for (uint32_t u = 0; u < 8 && u < t.Channels(136); ++u) {
        write(136, u, 10, t.Default(136, u, 10));
        for (uint32_t p = 0; p < t.Params(136); ++p)
            if (p != 10) write(136, u, p, t.Default(136, u, p));
    }
    for (uint32_t c = 0; c < t.Channels(174); ++c) write(174, c, 0, t.Raw(174, c, 0));
    if (state) state->defaultFill = false;
    return 0;
}

int32_t memResetEffectUnit(CElement* const* elements, uint32_t unit, uint32_t planes)
{
    Tq t(elements);
    if (!elements || !t.E(136)) return -3;
    if (unit > 7) return -1;
    CElement* e = t.E(136);
    e->SetValueAndMark(unit, 10, e->GetDefaultValue(unit, 10), planes, 0);
    for (uint32_t p = 0; p < e->GetParamCount(); ++p)
        if (p != 10) e->SetValueAndMark(unit, p, e->GetDefaultValue(unit, p), planes, 0);
    return 0;
}

int32_t isCoralRackPluginName(uint8_t* match, const char* name, uint32_t)
{
    static const char* const kNames[9] = {"Sextant2620", "Sextant2610", "PV-7C",   "Q58",        "DynamicEQ",
                                          "Lum-3C",      "Glue Comp 582", "TBK6", "Sextant2625"};
    if (!match || !name) return -3;
    *match = 0;
    if (name[0] == 0) {
        *match = 1;
        return 0;
    }
    for (const char* listed : kNames) {
        const size_t n = strnlen(listed, 16);
        if (strncmp(name, listed, n) == 0) {
            *match = 1;
            break;
        }
    }
    return 0;
}

int32_t getChannelOrderField(uint32_t* value, uint32_t word, uint32_t field)
{
    if (!value) return -3;
    *value = 0;
    if (field >= 6) return -3;
    const uint32_t v = (word >> (3 * field)) & 7;
    if (v > 5) return -3;
    *value = v;
    return 0;
}

bool isChannelOrderValid(uint32_t word)
{
    uint32_t seen = 0;
    for (uint32_t i = 0; i < 6; ++i) {
        const uint32_t v = (word >> (3 * i)) & 7;
        if (v > 5 || (seen & (1u << v))) return false;
        seen |= 1u << v;
    }
    return true;
}

int32_t memClearSelectedStrips(CElement* const* elements, const uint8_t* list, uint32_t length, uint32_t planes)
{
    if (!list || length <= 16) return -3;
    Tq t(elements);
    if (list[0] >= 16) return 0;
    static const uint32_t kPairs[4][2] = {{70, 782}, {96, 783}, {109, 784}, {125, 785}};
    for (auto& pair : kPairs)
        for (uint32_t j = 0; j < t.Channels(pair[0]); ++j) {
            bool assigned = false;
            for (uint32_t i = 0; i < length && list[i] <= 15 && !assigned; ++i)
                assigned = t.Raw(pair[0], j, list[i]) != 0;
            if (assigned) t.Put(pair[1], j, 0, 0, planes);
        }
    return 0;
}

// ---------------------------------------------------------------- monitor source, inserts, ports

int32_t memUpdateMonitorSource(CElement* const* elements, uint32_t planes)
{
    Tq t(elements);
    int32_t value;
    if (t.Raw(893, 0, 0) != 0 && t.Raw(893, 0, 1) != 0) {
        if (t.Raw(893, 0, 1) != 1) {
            memErrorHook(kRelatedSource);
            return -3;
        }
        value = t.Raw(894, 0, 0);
    } else {
        switch (t.Raw(812, 0, 0)) {
        case 0: value = t.Raw(264, 0, 2); break;
        case 1: value = t.Raw(814, 0, 0); break;
        default: return -3;
        }
    }
    const MemStatus s = t.Put(910, 0, 0, value, planes);
    return s == kMemUnchanged ? 0 : int32_t(s & 0xFFFF);
}

namespace {
struct PortKind {
    uint32_t kind;  // 0 input, 1 mix, 2 matrix, 3 stereo
    uint32_t index;
    uint32_t bank;
};
bool DecodeChannelPort(int32_t code, PortKind* out)
{
    struct Range {
        int32_t first, last;
        uint32_t kind, bank;
    };
    static const Range kRanges[] = {{45, 116, 0, 0},  {117, 140, 1, 0}, {141, 148, 2, 0}, {149, 151, 3, 0},
                                    {441, 512, 0, 1}, {529, 552, 1, 1}, {553, 560, 2, 1}, {561, 563, 3, 1}};
    for (const Range& r : kRanges)
        if (code >= r.first && code <= r.last) {
            *out = {r.kind, uint32_t(code - r.first), r.bank};
            return true;
        }
    return false;
}
struct PatchElement {
    uint32_t element, first, last;
};
const PatchElement kPatchElements[8] = {{159, 0, 0}, {162, 0, 1}, {160, 0, 0}, {163, 0, 1},
                                        {164, 0, 1}, {165, 0, 0}, {166, 0, 1}, {161, 0, 15}};
}  // namespace

bool DecodeChannelPortCode(int32_t code, uint32_t* kind, uint32_t* index, uint32_t* bank)
{
    PortKind k{};
    if (!DecodeChannelPort(code, &k)) return false;
    *kind = k.kind;
    *index = k.index;
    *bank = k.bank;
    return true;
}

bool IsInsertPortInUse(const Tq& t, uint32_t kind, uint32_t n)
{
    static const uint32_t kInsert[4] = {149, 150, 151, 152};
    static const uint32_t kInsert1[4] = {755, 756, 757, 758};
    if (kind > 3) return false;
    if (t.Raw(kInsert[kind], n, 0) != 0 || t.Raw(kInsert1[kind], n, 0) != 0) return true;
    for (const PatchElement& pe : kPatchElements)
        for (uint32_t p = pe.first; p <= pe.last; ++p)
            for (uint32_t c = 0; c < t.Channels(pe.element); ++c) {
                PortKind k{};
                if (DecodeChannelPort(t.Raw(pe.element, c, p), &k) && k.kind == kind && k.index == n) return true;
            }
    return false;
}

void memRebuildInsertFlags(CElement* const* elements, uint32_t planes)
{
    Tq t(elements);
    static const uint32_t kFlags[4] = {796, 797, 798, 799};
    for (uint32_t id : kFlags)
        for (uint32_t p = 0; p < t.Params(id); ++p)
            for (uint32_t c = 0; c < t.Channels(id); ++c) t.Put(id, c, p, 0, planes);
    for (const PatchElement& pe : kPatchElements)
        for (uint32_t p = pe.first; p <= pe.last; ++p)
            for (uint32_t c = 0; c < t.Channels(pe.element); ++c) {
                PortKind k{};
                if (DecodeChannelPort(t.Raw(pe.element, c, p), &k)) t.Put(kFlags[k.kind], k.index, k.bank, 1, planes);
            }
}

int32_t memInitPortFlagsWB(CElement* const* elements, uint32_t planes)
{
    Tq t(elements);
    const int32_t model = t.Model() ? t.Model()->GetModelIndex() : -1;
    if (model != 3 && model != 4) return 1;
    const uint32_t low = model == 3 ? 32 : 16, high = model == 3 ? 63 : 31;
    for (uint32_t ch = 0; ch < t.Channels(788); ++ch) {
        const bool flag = ch >= low && ch <= high && t.Raw(160, ch, 0) == int32_t(ch - low + 407);
        t.Put(788, ch, 4, flag, planes);
        t.Put(788, ch, 5, flag, planes);
        t.Put(788, ch, 8, 0, planes);
    }
    return 0;
}

// Receiver model index by an eight-character name.
uint32_t memWirelessModelIndex(const char* name8)
{
    static const char* const kModels[10] = {"        ", "ULXD4D  ", "ULXD4Q  ", "ULXD4   ", "QLXD4   ",
                                            "AXT400  ", "AD4D    ", "AD4Q    ", "EM6000  ", "DWRR03D "};
    for (uint32_t i = 0; i < 10; ++i)
        if (std::memcmp(kModels[i], name8, 8) == 0) return i;
    return 0;
}
uint32_t memWirelessChannelCount(const char* name8)
{
    static const uint32_t kFirstInvalid[6] = {0, 0, 0, 1, 1, 2};
    const uint32_t i = memWirelessModelIndex(name8);
    return i < 6 ? kFirstInvalid[i] : 0;
}
// Receiver assignment element and channel of an input port code (element 0: none).
void memDecodePortCode(int32_t code, uint32_t* element, uint32_t* channel)
{
    *element = 0;
    *channel = 0;
    if (code >= 1 && code <= 64) *element = 923, *channel = uint32_t(code - 1);
    else if (code >= 65 && code <= 72) *element = 922, *channel = uint32_t(code - 65);
    else if (code >= 75 && code <= 90) *element = 924, *channel = uint32_t(code - 75);
    else if (code >= 91 && code <= 106) *element = 925, *channel = uint32_t(code - 91);
    else if (code >= 107 && code <= 122) *element = 926, *channel = uint32_t(code - 107);
    else if (code >= 193 && code <= 216) *element = 922, *channel = uint32_t(code - 185);
}

// Where receiver data of kind k (0-12) of receiver channel `port` (below 32)
// are kept: 887 of the device for kinds 0-5 and 9-12, 948, 949 and 967 for
// kinds 6, 7 and 8. False for a port of 32 or more or another kind.
bool memReceiverParamAddress(uint32_t port, uint32_t kind, uint32_t* element, uint32_t* parameter)
{
    if (port >= 32) return false;
    if (kind == 0) *element = 887, *parameter = port;
    else if (kind >= 1 && kind <= 5) *element = 887, *parameter = 160 + 32 * (kind - 1) + port;
    else if (kind == 6) *element = 948, *parameter = 0;
    else if (kind == 7) *element = 949, *parameter = port;
    else if (kind == 8) *element = 967, *parameter = port;
    else if (kind >= 9 && kind <= 12) *element = 887, *parameter = 32 + 4 * port + (kind - 9);
    else return false;
    return true;
}

// The kind and receiver channel of a parameter of 887.
bool memReceiverParamKind(uint32_t q, uint32_t* kind, uint32_t* port)
{
    if (q < 32) *kind = 0, *port = q;
    else if (q < 160) *kind = 9 + (q & 3), *port = (q - 32) / 4;
    else if (q < 320) *kind = 1 + (q - 160) / 32, *port = (q - 160) % 32;
    else return false;
    return true;
}

uint32_t memReceiverParamPort(uint32_t element, uint32_t parameter)
{
    uint32_t kind = 0, port = 0;
    if (element == 887) return memReceiverParamKind(parameter, &kind, &port) ? port : 255;
    if (element == 949 || element == 967) return parameter < 32 ? parameter : 255;
    return 255;
}

namespace {

uint32_t ReceiverModelOf(const Tq& t, uint32_t device)
{
    char name[9];
    memReadName8(t.mem, 216, device, 1, name);
    return memWirelessModelIndex(name);
}

}  // namespace

uint32_t memLocateReceiver(CElement* const* elements, int32_t code, uint32_t* deviceIndex, uint32_t* deviceChannel)
{
    Tq t(elements);
    auto found = [&](uint32_t device, uint32_t channel, uint32_t model) {
        *deviceIndex = device;
        *deviceChannel = channel;
        return model;
    };
    *deviceIndex = *deviceChannel = 0;
    if (code >= 1 && code <= 64) {
        const uint32_t word = uint32_t(t.Raw(218, 0, uint32_t(code - 1))) & 0xFFFF;
        if (word < 0xFF00 && (word & 0xFF) != 0xFF)
            for (uint32_t d = 0; d < t.Channels(216); ++d)
                if (uint32_t(t.Raw(216, d, 0)) == (word >> 8)) {
                    if (const uint32_t model = ReceiverModelOf(t, d)) return found(d, word & 0xFF, model);
                    break;
                }
    }
    uint32_t element = 0, channel = 0;
    memDecodePortCode(code, &element, &channel);
    if (!element) return 0;
    const uint32_t w = uint32_t(t.Raw(element, channel, 0)) & 0xFFFF;
    if (w >= 6144 || (w & 0xFF) >= 32) return 0;
    if (const uint32_t model = ReceiverModelOf(t, w >> 8)) return found(w >> 8, w & 0xFF, model);
    return 0;
}

// Brings input n's receiver data up to date after a change of receiver data
// (element 887, 928, 948, 949 or 967 at channel and parameter), or wholly
// (element -1), and sets its receiver flags.
int32_t memSyncReceiverOfInput(CElement* const* elements, int32_t element, uint32_t channel, uint32_t parameter,
                               uint32_t n, int32_t code, uint32_t planes)
{
    Tq t(elements);
    struct {
        uint32_t device = 0, channel = 0, model = 0;
    } rx;
    rx.model = memLocateReceiver(elements, code, &rx.device, &rx.channel);
    const bool found = rx.model != 0;
    if (found) {
        uint32_t kind = 0, port = 0;
        switch (element) {
        case 887:
            if (memReceiverParamKind(parameter, &kind, &port) && channel == rx.device && port == rx.channel)
                t.Put(892, n, kind, t.Raw(887, channel, parameter), planes);
            break;
        case 949:
        case 967:
            if (channel == rx.device && memReceiverParamPort(uint32_t(element), parameter) == rx.channel)
                t.Put(892, n, element == 949 ? 7 : 8, t.Raw(uint32_t(element), channel, parameter), planes);
            break;
        case 948:
            if (channel == rx.device) t.Put(892, n, 6, t.Raw(948, channel, 0), planes);
            break;
        case 928:
            if (rx.channel < 32 && channel == rx.channel + 32 * rx.device)
                t.Put(929, n, parameter, t.Raw(928, channel, parameter), planes);
            break;
        case -1:
            for (uint32_t k = 0; k <= 12; ++k) {
                uint32_t e = 0, p = 0;
                if (memReceiverParamAddress(rx.channel, k, &e, &p)) t.Put(892, n, k, t.Raw(e, rx.device, p), planes);
            }
            if (rx.channel < 32)
                for (uint32_t p = 0; p < 11 && p < t.Params(928); ++p)
                    t.Put(929, n, p, t.Raw(928, rx.channel + 32 * rx.device, p), planes);
            break;
        default: break;
        }
    }
    t.Put(929, n, 11, rx.model == 5, planes);
    t.Put(940, n, 0, int32_t(rx.model), planes);
    t.Put(940, n, 1, int32_t(rx.channel), planes);
    t.Put(891, n, 0, found, planes);
    return 0;
}

int32_t memSyncReceiverInputs(CElement* const* elements, int32_t element, uint32_t channel, uint32_t parameter,
                              uint32_t planes)
{
    Tq t(elements);
    if (!t.E(148)) return -3;
    if (t.Channels(148) != 96) {
        memErrorHook(kUtilitySource);
        return -3;
    }
    for (uint32_t n = 0; n < 96; ++n)
        memSyncReceiverOfInput(elements, element, channel, parameter, n, t.Raw(148, n, 0), planes);
    return 0;
}

int32_t memRefreshReceiverInputs(CElement* const* elements, uint32_t planes)
{
    return memSyncReceiverInputs(elements, -1, 0, 0, planes);
}

// ---------------------------------------------------------------- shared related routines

void WriteEffectiveOn(const Tq& t, uint32_t onElement, uint32_t statusElement, uint32_t ch, uint32_t planes)
{
    t.PutInRecord(statusElement, ch, 0, memIsChannelOn(t.el, onElement, ch) != 0, planes);
}

void RefreshEffectiveOn(const Tq& t, uint32_t planes)
{
    static const uint32_t kRows[4][2] = {{53, 486}, {82, 487}, {99, 488}, {113, 489}};
    for (auto& r : kRows)
        for (uint32_t c = 0; c < t.Channels(r[1]); ++c) WriteEffectiveOn(t, r[0], r[1], c, planes);
}

int32_t SelectStripBank(CElement* const* elements, uint32_t bank, uint32_t planes)
{
    if (bank > 17) return -3;
    Tq t(elements);
    static const int32_t kFirst[18] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 123, 131};
    const int32_t first = kFirst[bank];
    const bool both = t.Raw(384, 0, 52) < 0 || t.Raw(384, 0, 52) == int32_t(bank);
    for (uint32_t s = 0; s < 8; ++s) {
        const int32_t v = first == 120 ? (s < 3 ? 120 + int32_t(s) : -1) : first + int32_t(s);
        if (bank <= 8) {
            t.Put(399, s, 1, v, planes);
            if (both) t.Put(399, s, 0, v, planes);
        }
    }
    return 0;
}

void ResetEffectForType(const Tq& t, uint32_t rack, int32_t type, uint32_t planes)
{
    if (t.Bulk()) return;
    t.Put(136, rack, 10, type, planes | 0x10);
    for (uint32_t p = 0; p <= 42 && p < t.Params(136); ++p) {
        if ((p >= 4 && p <= 8) || p == 10) continue;
        t.Put(136, rack, p, t.Default(136, rack, p), planes & ~4u);
    }
}

void UpdateSoloDcaAssign(const Tq& t, uint32_t dca, uint32_t soloChannel, bool assigned)
{
    if (t.Tag() == 1) return;
    TqSolo* solo = soloInstance(t.el);
    if (!solo) return;
    solo->SetDcaAssignment(dca, SoloChannelId(soloChannel), assigned ? 0 : 1);
}

void PropagateHB632ToInputs(const Tq& t, uint32_t unit, uint32_t input, int32_t value, bool gain, uint32_t planes)
{
    const int32_t slot = t.Raw(220, unit, 0);
    if (slot == 0) return;
    const int32_t code = slot * 8 + int32_t(input) + 67;
    for (uint32_t i = 0; i < 88 && i < t.Channels(148); ++i)
        if (t.Raw(148, i, 0) == code) t.Put(479, i, gain ? 1 : 0, value, planes);
}

void RoundHB632Gains(const Tq& t, uint32_t unit, uint32_t planes)
{
    const int32_t lo = t.Min(175, unit, 5), hi = t.Max(175, unit, 5);
    for (uint32_t p = 5; p <= 12; ++p) {
        const int32_t g = t.Raw(175, unit, p);
        if (g % 6 == 0) continue;
        int32_t r = g % 6;
        if (r < 0) r += 6;
        int32_t v = r < 3 ? g - r : g - r + 6;
        v = std::clamp(v, lo, hi);
        t.Put(175, unit, p, v, planes);
        PropagateHB632ToInputs(t, unit, p - 5, v, true, planes);
    }
}

void ReleaseRackUnit(const Tq& t, uint32_t sourceElement, uint32_t unit, uint32_t planes)
{
    for (uint32_t side = 0; side < 2; ++side) t.Set(sourceElement, unit, side, 0, planes);
    const uint32_t base = sourceElement == 162 ? 155 : sourceElement == 163 ? 123 : 139;
    for (uint32_t side = 0; side < 2; ++side) {
        const int32_t code = int32_t(base + 2 * unit + (side == 0 ? 1 : 0));
        for (uint32_t id : {149u, 150u, 151u, 152u, 755u, 756u, 757u, 758u}) {
            // Most patches hold no such code: their channels are read in one
            // pass and, when none holds it, nothing is written.
            constexpr uint32_t kScan = 256;
            const uint32_t channels = t.Channels(id);
            if (channels <= kScan) {
                int32_t column[kScan];
                t.RawColumn(id, 0, channels, column);
                if (std::find(column, column + channels, code) == column + channels) continue;
            }
            for (uint32_t c = 0; c < t.Channels(id); ++c)
                if (t.Raw(id, c, 0) == code) t.Set(id, c, 0, 0, planes);
        }
    }
}

MemModelExtras TqModelExtras()
{
    MemModelExtras x;
    x.runFactoryProcs = &RunFactoryProcs;
    x.runInitialProcs = &RunInitialProcs;
    x.lookupDevice = &LookupDeviceModel;
    return x;
}

}  // namespace vega::tq
