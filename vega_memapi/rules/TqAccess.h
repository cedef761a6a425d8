// Short reads and writes over the element table that the TQ rules share.
// Missing elements read 0 and take no writes, so a rule runs on a partial table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <tuple>

#include "CollectionBase.h"
#include "DefaultProcs.h"
#include "MemUtil.h"
#include "TqRules.h"

namespace vega::tq {

constexpr const char* kRelatedSource = "vega_memapi\\SourceFiles\\mem_related_proc";
constexpr const char* kExceptionSource = "vega_memapi\\SourceFiles\\mem_exception_proc";
constexpr const char* kPreRecallSource = "vega_memapi\\SourceFiles\\mem_preRecall_proc";
constexpr const char* kPostRecallSource = "vega_memapi\\SourceFiles\\mem_postRecall_proc";
constexpr const char* kUtilitySource = "vega_memapi\\SourceFiles\\mem_utility";
constexpr uint32_t kAllCategories = 0x7F32E401;
constexpr uint32_t kIdentityChannelMap = 0x013182CD;
constexpr uint32_t kLastTqElement = 984;

struct Tq {
    CElement* const* el;
    CMixerMemory* mem;

    explicit Tq(CElement* const* elements) : el(elements), mem(MemoryOf(elements)) {}

    CElement* E(uint32_t id) const { return mem ? mem->GetElement(id) : nullptr; }
    CElement* Writer() const { return el ? el[0] : nullptr; }
    bool Has(uint32_t id) const
    {
        CElement* e = E(id);
        return e && e->HasStorage();
    }
    int32_t Raw(uint32_t id, uint32_t ch, uint32_t p) const { return memRaw(mem, id, ch, p); }
    int32_t Val(uint32_t id, uint32_t ch, uint32_t p) const { return memValue(mem, id, ch, p); }
    // Raw(id, ch, p) of channels 0 to count - 1 (all within the element):
    // the array is found once where the element has it.
    void RawColumn(uint32_t id, uint32_t p, uint32_t count, int32_t* out) const
    {
        CElement* e = E(id);
        const uint8_t* array = e && count <= e->GetChannelCount() ? e->ParamArray(p) : nullptr;
        const ParamInfo* info = array ? e->GetParamInfo(p) : nullptr;
        if (!info) {
            for (uint32_t ch = 0; ch < count; ++ch) out[ch] = Raw(id, ch, p);
            return;
        }
        for (uint32_t ch = 0; ch < count; ++ch) out[ch] = CElement::RawAt(array, info->valueType, ch);
    }
    uint32_t Channels(uint32_t id) const { return memChannels(mem, id); }
    uint32_t Params(uint32_t id) const
    {
        CElement* e = E(id);
        return e ? e->GetParamCount() : 0;
    }
    // Raw write through element 0: no constraint, no clamp, no related proc.
    MemStatus Put(uint32_t id, uint32_t ch, uint32_t p, int32_t v, uint32_t planes) const
    {
        CElement* w = Writer();
        return w ? w->SetOtherElementValue(id, ch, p, v, planes) : kMemNotSupported;
    }
    // Through the target's own set path (its related row runs: a chain).
    MemStatus Set(uint32_t id, uint32_t ch, uint32_t p, int32_t v, uint32_t planes) const
    {
        CElement* e = E(id);
        return e ? e->SetValueAndMark(ch, p, v, planes, 0) : kMemNotSupported;
    }
    MemStatus SetPlain(uint32_t id, uint32_t ch, uint32_t p, int32_t v, uint32_t planes) const
    {
        CElement* e = E(id);
        return e ? e->SetValue(ch, p, v, planes, 0) : kMemNotSupported;
    }
    int32_t Default(uint32_t id, uint32_t ch, uint32_t p) const
    {
        CElement* e = E(id);
        return e ? e->GetDefaultValue(ch, p) : 0;
    }
    int32_t StaticDefault(uint32_t id, uint32_t p) const
    {
        CElement* e = E(id);
        return e ? e->GetStaticDefault(p) : 0;
    }
    int32_t Min(uint32_t id, uint32_t ch, uint32_t p) const
    {
        CElement* e = E(id);
        return e ? e->GetMin(p, ch) : 0;
    }
    int32_t Max(uint32_t id, uint32_t ch, uint32_t p) const
    {
        CElement* e = E(id);
        return e ? e->GetMax(p, ch) : 0;
    }
    void Mark(uint32_t id, uint32_t ch, uint32_t p, uint32_t planes) const
    {
        if (CElement* e = E(id)) e->MarkChanged(ch, p, planes, true);
    }
    int32_t CallRelated(uint32_t id, uint32_t ch, uint32_t p, int32_t v, uint32_t planes) const
    {
        CElement* e = E(id);
        return e ? e->CallRelatedProc(id, ch, p, v, planes) : v;
    }
    bool Bulk() const { return Writer() && Writer()->GetBulkWriteFlag(); }
    void SetBulk(bool on) const
    {
        if (Writer()) Writer()->SetBulkWriteFlag(on);
    }
    uint32_t Tag() const { return mem ? mem->GetTag() : 0; }
    bool Initialising() const { return mem && mem->IsInitialising(); }
    CConsoleModel* Model() const { return mem ? &mem->ConsoleModel() : nullptr; }
    // Writes every channel of `to` from the raw values of `from` (to decides the sizes).
    void Copy(uint32_t from, uint32_t to, uint32_t planes) const
    {
        for (uint32_t p = 0; p < Params(to); ++p)
            for (uint32_t c = 0; c < Channels(to); ++c) Put(to, c, p, Raw(from, c, p), planes);
    }
    // A raw write with the current context's record-write flag set.
    MemStatus PutInRecord(uint32_t id, uint32_t ch, uint32_t p, int32_t v, uint32_t planes) const
    {
        CElement* w = Writer();
        if (!w) return kMemNotSupported;
        const bool was = w->GetInRecordFlag();
        w->SetInRecordFlag(true);
        MemStatus s = Put(id, ch, p, v, planes);
        w->SetInRecordFlag(was);
        return s;
    }
    CCollectionBase* Library(uint32_t n) const
    {
        return mem ? dynamic_cast<CCollectionBase*>(mem->GetLibrary(n)) : nullptr;
    }
    CCollectionBase* Collection(uint32_t n) const
    {
        return mem ? dynamic_cast<CCollectionBase*>(mem->GetCollection(n)) : nullptr;
    }
    LibraryRecallState RecallState(uint32_t library) const
    {
        TqRuleState* s = StateOf(mem);
        return s && s->libraryRecallState && mem ? s->libraryRecallState(*mem, library) : LibraryRecallState{};
    }
};

// The defaults of one channel of an element, each as Tq::Default answers it
// when asked, for a reset that writes the dynamics parameters' defaults one
// after another: where a parameter's default rule is the dynamics preset
// rule, the preset entry is read for all of them at the first such default
// (DynamicsPresetRow); the limits are read at each. Keep one only over raw
// writes and link propagation, which write no library.
class DynamicsDefaults {
public:
    DynamicsDefaults(const Tq& t, uint32_t id, uint32_t ch) : e_(t.E(id)), ch_(ch) {}
    int32_t operator()(uint32_t p) const
    {
        // CElement::GetDefaultValue, with the preset rule answered by the row.
        if (!e_) return 0;
        const ParamInfo* info = e_->GetParamInfo(p);
        if (!info) return 0;
        int32_t value = info->defaultValue;
        if (DefaultProc proc = e_->GetMemory()->Model().defaultProcs.At(info->defaultProc)) {
            CElement* const* elements = e_->GetElementTable();
            IMemLibrary* const* libraries = e_->GetLibraryTable();
            if (proc != kDynamicsPresetDefault) {
                value = proc(elements, libraries, e_->GetId(), p, ch_);
            } else {
                if (!row_) row_.emplace(elements, libraries, e_->GetId(), ch_);
                value = (*row_)(p);
            }
        }
        int32_t minimum = 0;
        const int32_t maximum = e_->GetMinMax(&minimum, p, ch_);
        return CElement::ClampOf(info, value, minimum, maximum);
    }

private:
    CElement* e_;
    uint32_t ch_;
    mutable std::optional<DynamicsPresetRow> row_;
};

// Extra-buffer part accessors of the recall procs (status 0, or 0xFFFD for a missing argument).
enum class ExtraTable { Scene, TwoParts, ThreeParts, OnePart, ChannelParts };
MemStatus GetExtraPart(uint8_t** out, uint32_t* size, CCollectionBase* object, ExtraTable table, uint32_t part);
// Parts 0 and 1 of an object's extra buffer.
struct ExtraParts {
    uint8_t* data[2] = {nullptr, nullptr};
    uint32_t size[2] = {0, 0};
};
inline ExtraParts GetFirstTwoParts(CCollectionBase* object, ExtraTable table)
{
    ExtraParts parts;
    for (uint32_t i = 0; i < 2; ++i) GetExtraPart(&parts.data[i], &parts.size[i], object, table, i);
    return parts;
}

// Walks the values of the scene's per-model snapshot in its order: the
// position tables of model types 0-4, element by element (ids past the
// table passed over), channel by channel, parameter by parameter; f returns
// false to stop.
template <typename F>
void ForEachSnapshotValue(const Tq& t, F&& f)
{
    for (uint32_t type = 0; type < 5; ++type) {
        const uint16_t* ids = nullptr;
        uint32_t count = 0;
        if (GetPositionTable(type, &ids, &count) < 0) continue;
        for (uint32_t k = 0; k < count; ++k) {
            if (ids[k] > kLastTqElement) continue;
            for (uint32_t c = 0; c < t.Channels(ids[k]); ++c)
                for (uint32_t p = 0; p < t.Params(ids[k]); ++p)
                    if (!f(type, uint32_t(ids[k]), c, p)) return;
        }
    }
}
// The fader, safe and third element of a strip kind (0 input .. 4 DCA).
MemStatus StripKindElements(uint32_t* fader, uint32_t* safe, uint32_t* third, uint32_t kind);

// Fader level at a table position as the level routines take it (0x8000 counts as −14400).
int32_t FaderLevelAt(CMixerMemory* memory, int32_t index);

// Effective-on upkeep (record-write flag set for the write).
void WriteEffectiveOn(const Tq& t, uint32_t onElement, uint32_t statusElement, uint32_t ch, uint32_t planes);
void RefreshEffectiveOn(const Tq& t, uint32_t planes);

// 3.158 utilities.
int32_t memResetChannels(uint32_t element, CElement* const* elements, uint32_t first, uint32_t last, uint32_t planes);
int32_t memResetElement(uint32_t element, CElement* const* elements, uint32_t planes);
int32_t memReadThrough(CMixerMemory* memory, int32_t scene, uint32_t element, uint32_t ch, uint32_t prm);
int32_t memWriteThrough(uint32_t element, uint32_t planes, int32_t value, uint32_t prm, CMixerMemory* memory,
                        int32_t scene, uint32_t ch, bool setPath);
int32_t memStoreDefaultsToEntry(CElement* const* elements, uint8_t* entry, uint32_t entryIndex);
int32_t memResetEffectUnit(CElement* const* elements, uint32_t unit, uint32_t planes);
int32_t isCoralRackPluginName(uint8_t* match, const char* name, uint32_t flag);
int32_t getChannelOrderField(uint32_t* value, uint32_t word, uint32_t field);
bool isChannelOrderValid(uint32_t word);
int32_t memClearSelectedStrips(CElement* const* elements, const uint8_t* list, uint32_t length, uint32_t planes);
int32_t memUpdateMonitorSource(CElement* const* elements, uint32_t planes);
void memRebuildInsertFlags(CElement* const* elements, uint32_t planes);
int32_t memInitPortFlagsWB(CElement* const* elements, uint32_t planes);
int32_t memRefreshReceiverInputs(CElement* const* elements, uint32_t planes);
int32_t memSyncReceiverInputs(CElement* const* elements, int32_t element, uint32_t channel, uint32_t parameter,
                              uint32_t planes);
int32_t memSyncReceiverOfInput(CElement* const* elements, int32_t element, uint32_t channel, uint32_t parameter,
                               uint32_t n, int32_t code, uint32_t planes);
bool memReceiverParamAddress(uint32_t port, uint32_t kind, uint32_t* element, uint32_t* parameter);
bool memReceiverParamKind(uint32_t parameter, uint32_t* kind, uint32_t* port);
// The receiver channel a parameter of the receiver data names: 887 by its
// layout, 949 and 967 parameters 0-31 by their number; 255 for any other.
uint32_t memReceiverParamPort(uint32_t element, uint32_t parameter);
// The receiver feeding an input port code: the network device the
// receive-port map names (codes 1-64) when it is a receiver model, else the
// receiver the port is assigned to. Gives its device index (channel of 216)
// and receiver channel; answers the receiver's model index, 0 for none.
uint32_t memLocateReceiver(CElement* const* elements, int32_t code, uint32_t* deviceIndex, uint32_t* deviceChannel);

// Shared related routines.
int32_t SelectStripBank(CElement* const* elements, uint32_t bank, uint32_t planes);
void ResetEffectForType(const Tq& t, uint32_t rack, int32_t type, uint32_t planes);
void UpdateSoloDcaAssign(const Tq& t, uint32_t dca, uint32_t soloChannel, bool assigned);
void RoundHB632Gains(const Tq& t, uint32_t unit, uint32_t planes);
void PropagateHB632ToInputs(const Tq& t, uint32_t unit, uint32_t input, int32_t value, bool gain, uint32_t planes);
// Event 43 to the memory's subscribers when notifications are on: the head-amp
// units (bit u for unit u) whose slot differs from the one the entry holds.
void PostHeadAmpUnitsDiffer(const Tq& t, uint32_t entry, uint32_t units, uint32_t planes);
// The rack release: both sides of a unit's source cleared, and every insert
// patch holding one of the unit's port codes unpatched.
void ReleaseRackUnit(const Tq& t, uint32_t sourceElement, uint32_t unit, uint32_t planes);

}  // namespace vega::tq

namespace vega::tq {
bool DecodeChannelPortCode(int32_t code, uint32_t* kind, uint32_t* index, uint32_t* bank);
bool IsInsertPortInUse(const Tq& t, uint32_t kind, uint32_t n);
uint32_t memWirelessModelIndex(const char* name8);
uint32_t memWirelessChannelCount(const char* name8);
void memDecodePortCode(int32_t code, uint32_t* element, uint32_t* channel);
}  // namespace vega::tq
