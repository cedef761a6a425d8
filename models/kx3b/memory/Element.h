// An element of the KX3B memory: one group of parameters for every channel
// of one channel kind, with a primary and optionally an alternate and a
// third value set, change planes, lock bits and a flag plane.
#pragma once

#include <cstdint>
#include <vector>

#include "Kx3bTypes.h"
#include "StackedCallback.h"

namespace kx3b {

class CElement {
public:
    // Value sets for the mode arguments.
    enum : uint32_t { kPrimary = 0, kAlternate = 1, kAutomatic = 2 };

    CElement() = default;
    virtual ~CElement() = default;
    CElement(const CElement&) = delete;
    CElement& operator=(const CElement&) = delete;

    virtual void Init(const uint32_t* descriptor, CMixerMemory* memory, uint32_t id);

    uint32_t Id() const { return m_id; }
    uint32_t ChannelCount() const { return m_channels; }
    uint32_t ParamCount() const { return m_params; }
    uint32_t GetAreaCode() const { return m_area; }
    bool HasStorage() const { return GetAreaCode() != kAreaNone; }
    bool HasAlternateSet() const { return m_hasAlt; }
    bool HasThirdSet() const { return m_hasThird; }
    uint32_t GetPlaneMask() const { return m_planeMask; }
    uint32_t GetDataSize() const { return m_dataSize; }
    CMixerMemory* Memory() const { return m_memory; }

    // Values
    virtual int32_t GetValue(uint32_t c, uint32_t p, uint32_t mode) const;
    // The values GetValue(c, p, mode) reads for every channel c, in the
    // stored form of GetValueType(p); they stay where they are until the
    // memory is written again. Null where GetValue must be asked.
    virtual const uint8_t* ValuesReadBy(uint32_t p, uint32_t mode) const;
    // A value as the model reads it: the value of the set the mode names or,
    // unless raw, what its get procedure answers or its default when it lies
    // outside its limits. Past the last parameter 0, past the last channel
    // the static default (both unless unchecked).
    int32_t GetValueChecked(uint32_t c, uint32_t p, bool raw, uint32_t mode) const;
    // GetValueChecked built into its caller, for callers that read every
    // value (defined in ElementRead.h).
    inline int32_t ReadChecked(uint32_t c, uint32_t p, bool raw, uint32_t mode) const;
    // GetValueChecked without the element's read plan: every question asked
    // again on every read. Answers what GetValueChecked answers.
    int32_t GetValueCheckedFull(uint32_t c, uint32_t p, bool raw, uint32_t mode) const;
    int32_t GetPrimaryValue(uint32_t c, uint32_t p, bool raw) const { return GetSetValue(c, p, raw, kPrimary); }
    int32_t GetAlternateValue(uint32_t c, uint32_t p, bool raw) const { return GetSetValue(c, p, raw, kAlternate); }
    Status SetValueCore(uint32_t c, uint32_t p, int32_t v, uint32_t planes, uint32_t mode);
    Status SetValueAndMark(uint32_t c, uint32_t p, int32_t v, uint32_t planes, uint32_t mode);
    // Asks the parameter's value rule about v at (c, p) and writes nothing:
    // 0 when the parameter has no rule or the rule lets the write go on,
    // else the rule's status (kRefused for a refusal); kOutOfRange for a
    // channel or parameter out of range. For callers that write raw but
    // must not pass a value the rule would refuse.
    Status CheckException(uint32_t c, uint32_t p, int32_t v, uint32_t planes) const;
    Status SetValueAndMarkAlways(uint32_t c, uint32_t p, int32_t v, uint32_t planes);
    Status IncrementValue(uint32_t c, uint32_t p, int32_t step, uint32_t planes);
    virtual Status WriteRawValue(uint32_t c, uint32_t p, int32_t v, uint32_t mode);
    virtual Status WriteRawValueIfChanged(uint32_t c, uint32_t p, int32_t v);
    Status SetElementValue(uint32_t element, uint32_t c, uint32_t p, int32_t v, uint32_t planes);
    // list: a count, then that many {element, channel, parameter, value}.
    Status SetElementValues(const uint32_t* list, uint32_t planes);
    int32_t CallRelatedProc(uint32_t element, uint32_t c, uint32_t p, int32_t v, uint32_t planes);

    // Limits and defaults
    int32_t GetMin(uint32_t p, uint32_t c) const { return GetLimit(p, c, 0); }
    int32_t GetMax(uint32_t p, uint32_t c) const { return GetLimit(p, c, 1); }
    void GetMinMax(int32_t* minimum, int32_t* maximum, uint32_t p, uint32_t c) const;
    // What the set path makes of v for (c, p): v within the limits, unless
    // the element takes values unchecked.
    int32_t ClampToLimits(uint32_t c, uint32_t p, int32_t v) const;
    int32_t GetStaticMin(uint32_t p) const { return p < m_params ? Info(p).minimum : 0; }
    int32_t GetStaticMax(uint32_t p) const { return p < m_params ? Info(p).maximum : 0; }
    int32_t GetStaticDefault(uint32_t p) const { return p < m_params ? Info(p).defaultValue : 0; }
    int32_t GetDefaultValue(uint32_t c, uint32_t p) const;
    bool HasDefaultProc(uint32_t p) const;
    uint8_t GetValueType(uint32_t p) const { return p < m_params ? Info(p).valueType : 0; }
    uint32_t GetValueSize(uint32_t p) const { return GetValueType(p) & 0x7Fu; }
    uint32_t GetParamGroup(uint32_t p) const;
    uint8_t GetPairClass(uint32_t p) const { return p < m_params ? Info(p).pairClass : 0; }
    uint8_t GetPairRule(uint32_t p) const { return p < m_params ? Info(p).pairRule : 0; }
    bool HasPairClasses() const { return m_hasPairClasses; }
    const data::ParamInfoRow& Info(uint32_t p) const { return *m_info[p]; }
    void GetStaticMinMax(int32_t* minimum, int32_t* maximum, uint32_t p) const;
    uint32_t GetParamInfoIndex(uint32_t p) const { return p < m_params ? m_descriptor[3 + p] & 0xFFFF : 0; }

    void NotifyDirty(uint32_t c, uint32_t p);
    static bool IsDirtyExempt(uint32_t element, uint32_t p);
    bool IsAlternateActive() const;
    // Where GetValue(c, p, kPrimary) reads for every channel c; null values
    // where that depends on more than the element's build (no storage or no
    // channels) or where it reads no array.
    ValuePlace PrimaryPlace(uint32_t p) const;
    void SetUnchecked(bool on) { m_unchecked = on; }

    // Change planes
    Status MarkChanged(uint32_t c, uint32_t p, uint32_t planes);
    Status MarkPlanes(uint32_t c, uint32_t p, uint32_t planes, uint32_t mode);
    Status MarkAllChanged(uint32_t planes);
    void SetAllChanged(uint32_t planes);
    bool TestAndClearChanged(uint32_t c, uint32_t p, uint32_t planes, bool clear);
    Status ClearChanged(uint32_t c, uint32_t p, uint32_t planes);
    Status ClearAllChanged(uint32_t planes);
    bool IsAnyChanged(uint32_t planes) const;
    bool IsParamChanged(uint32_t p, uint32_t planes);
    uint32_t ChangedSummary() const { return m_changedSummary; }
    // Whether plane k (0..12) has the bit of (c, p); for tests and rules.
    bool IsPlaneBitSet(uint32_t c, uint32_t p, uint32_t plane) const;
    Status NotifyMarkRequest(uint32_t c, uint32_t p, uint32_t planes);
    // The change planes (13 entries, null where absent) of the set a mode names.
    const uint8_t* const* GetPlanes(uint32_t mode) const;
    Status SetLockBit(uint32_t c, uint32_t p, bool on);
    bool IsLocked(uint32_t c, uint32_t p) const;
    bool IsChanged(uint32_t c, uint32_t p) const;
    void SetChangedBit(uint32_t c, uint32_t p, bool on);
    // SetChangedBit(c, p, false) for every channel and parameter; the
    // plane's spare bits past them are left as they are.
    void ClearEveryChangedBit();
    void ClearChangedBits();

    // Bulk values and addresses
    Status GetBytes(uint32_t c, uint32_t first, uint32_t last, uint8_t* out) const;
    Status SetBytes(uint32_t c, uint32_t first, uint32_t last, const uint8_t* bytes, uint32_t planes);
    uint32_t GetParamArraySize(uint32_t p) const;
    Status CopyParamArrayOut(uint32_t p, uint8_t* buffer, uint32_t size, uint32_t mode) const;
    Status GetValueOffset(uint32_t c, uint32_t p, uint32_t* offset, uint32_t* size, uint32_t* bit) const;
    Status GetValueLocation(uint32_t c, uint32_t p, uint8_t** address, uint32_t* size, uint32_t* bit) const;
    Status GetValuePointer(uint8_t** out, uint32_t p, uint32_t mode) const;
    Status GetParamValues(uint32_t p, uint32_t size, uint8_t* buffer) const;
    Status CopyParamArray(uint32_t sourceElement, uint32_t sourceParam, uint32_t targetElement, uint32_t targetParam);
    uint32_t GetMaxGroupSize() const;
    Status GetGroupValues(uint32_t group, uint32_t c, uint32_t* firstParam, int32_t* buffer) const;
    Status CopyToAlternate();
    Status MarkAlternateDifferences(uint32_t planes);
    void ResetToDefaults();
    Status RedirectToRecord(uint32_t sceneEntry);
    Status RedirectAltToRecord(uint32_t sceneEntry);
    bool IsContextAtBase(uint32_t mode) const { return IsSetAtBase(ResolveSet(mode)); }

    // Third value set: a plain store in host byte order.
    Status SetThirdValue(uint32_t c, uint32_t p, int32_t v);
    int32_t GetThirdValue(uint32_t c, uint32_t p) const;
    Status CopyToThirdSet();
    Status GetThirdValueOffset(uint32_t c, uint32_t p, uint32_t* offset, uint32_t* size, uint32_t* bit) const;

    // Switches of the memory's current context and of the memory itself.
    void SetRelatedProcsEnabled(bool on);
    bool AreRelatedProcsEnabled() const { return ContextFlag(kCtxRelatedOn); }
    void SetQuiet(bool on);
    bool IsQuiet() const;
    void SetNoDirtyNotice(bool on);
    bool IsNoDirtyNotice() const;
    void SetMarkOnSet(bool on) { SetContextFlag(kCtxMarkOnSet, on); }
    bool IsMarkOnSet() const { return ContextFlag(kCtxMarkOnSet); }
    void SetContextFlag6(bool on) { SetContextFlag(kCtxFlag6, on); }
    bool GetContextFlag6() const { return ContextFlag(kCtxFlag6); }
    void SetPrimaryOnly(bool on) { SetContextFlag(kCtxPrimaryOnly, on); }
    bool IsPrimaryOnly() const { return ContextFlag(kCtxPrimaryOnly); }
    void SetContextFlag7(bool on) { SetContextFlag(kCtxFlag7, on); }
    bool GetContextFlag7() const { return ContextFlag(kCtxFlag7); }
    void SetContextPlanes(uint32_t planes);
    uint32_t GetContextPlanes() const;
    void SetAltPlaneMask(uint32_t mask);
    uint32_t GetAltPlaneMask() const;
    void SetContextData(uint8_t* base);
    uint8_t* GetContextData() const;
    void SetContextAltData(uint8_t* base);
    uint8_t* GetContextAltData() const;
    void SetAreaBase(uint8_t* base);
    uint8_t* GetAreaBase() const;
    void SetAltAreaBase(uint8_t* base);
    uint8_t* GetAltAreaBase() const;
    void SetThirdAreaBase(uint8_t* base);
    uint8_t* GetThirdAreaBase() const;
    void SetCallbacksOn(bool on);
    bool AreCallbacksOn() const;
    void AddCallback(uint32_t planeMask, CStackedCallback::Callback callback);
    void SetRawMode(bool on);
    bool IsRawMode() const;
    void SetScratchWord(uint32_t word);
    uint32_t GetScratchWord() const;
    CLibraryBase* const* GetLibraryTable() const;
    CCollectionBase* const* GetCollectionTable() const;
    CMixerMemory* GetMemory() const { return m_memory; }
    bool IsCurrentArea() const { return GetAreaCode() == 0; }
    uint32_t GetStoreVersion(uint32_t n) const;

    // Slots the console's software keeps free.
    bool Reserved1() const { return false; }
    bool Reserved2() const { return false; }
    uint32_t Reserved3() const { return 0; }
    void Reserved4() {}
    bool Reserved5() const { return false; }
    uint32_t Reserved6() const { return 0; }

    // Channel pairs (any element may be used to call them)
    Status GetPairElement(uint32_t p, uint32_t* element) const;
    Status LinkPair(uint32_t pairElement, uint32_t a, uint32_t b, bool reset, uint32_t planes);
    Status UnlinkPair(uint32_t pairElement, uint32_t a, uint32_t b, uint32_t planes);
    void LinkMixPairSends(uint32_t a, uint32_t b, bool reset, uint32_t planes);
    void LinkMatrixPairSends(uint32_t a, uint32_t b, bool reset, uint32_t planes);
    void LinkPairSends(uint32_t send, uint32_t pan, uint32_t pairElement, uint32_t a, uint32_t b, bool reset,
                       uint32_t planes);

protected:
    bool ContextFlag(uint32_t bit) const;
    // Byte offset of (c, p) within its value array; size and bit as stored.
    uint32_t Within(uint32_t c, uint32_t p, uint32_t* size, uint32_t* bit) const;
    void SetContextFlag(uint32_t bit, bool on);
    Status Redirect(uint32_t sceneEntry, bool alternate);
    // The set a mode names: mode 2 follows IsAlternateActive unless raw mode is on.
    uint32_t ResolveSet(uint32_t mode) const;
    // The static limit, or the min/max proc's answer when the word names one.
    int32_t GetLimit(uint32_t p, uint32_t c, int maximum) const;
    // A set's value with the bounds and limit checks of the checked reads.
    int32_t GetSetValue(uint32_t c, uint32_t p, bool raw, uint32_t set) const;
    // The value array of p in a set, shifted by the context for area-0 elements.
    uint8_t* Array(uint32_t p, uint32_t set) const;
    static int32_t ReadStored(const uint8_t* array, uint8_t type, uint32_t c);
    static void WriteStored(uint8_t* array, uint8_t type, uint32_t c, int32_t v);
    bool IsSetAtBase(uint32_t set) const;
    uint8_t* Plane(uint32_t k, uint32_t set) const;
    // The bit of (c, p) in plane k, and its bit in summary k.
    uint32_t PlaneBit(uint32_t k, uint32_t c, uint32_t p) const;
    uint32_t SummaryBit(uint32_t k, uint32_t p) const { return k == 0 ? GetParamGroup(p) : p; }
    // After a bit of plane k was cleared: the plane's summaries follow.
    void AfterClear(uint32_t k, uint32_t set, uint32_t p);
    void Post(uint32_t planes, uint32_t event, std::initializer_list<uint32_t> args) const;
    // Works out m_readPlans once the value arrays are in place.
    void PlanReads();
    // GetDefaultValue, kept out of the checked read.
    [[gnu::cold]] int32_t DefaultOutOfLine(uint32_t c, uint32_t p) const;

    // What a checked read of a parameter needs where it reads its own value
    // arrays with static limits and no get procedure: the arrays, the limits
    // (with the bias below applied) and the stored type. Worked out when the
    // element is built, from what stays as it is from then on.
    struct ReadPlan {
        const uint8_t* values = nullptr;
        const uint8_t* altValues = nullptr;
        // The limits xor the bias: 0x80000000 for the type compared
        // unsigned, so that one signed compare orders values as it does.
        int32_t low = 0;
        int32_t high = 0;
        uint32_t bias = 0;
        uint8_t type = 0;
        // False where the read takes the full path.
        bool direct = false;
    };

    // What a read of a value looks at comes first, next to each other: a
    // conversion reads every value, one element after another.
    CMixerMemory* m_memory = nullptr;
    std::vector<ReadPlan> m_readPlans;
    // Taken from the descriptor and the model table when the element is
    // built (neither changes afterwards): read for every value.
    uint32_t m_area = kAreaNone;
    uint32_t m_id = 0;
    uint32_t m_channels = 0;
    uint32_t m_params = 0;
    bool m_hasAlt = false;
    bool m_unchecked = false;
    // False where GetValue is overridden (the VSC elements).
    bool m_readsOwnSets = true;
    bool m_hasLock = false;
    bool m_hasThird = false;
    bool m_hasPairClasses = false;
    std::vector<const data::ParamInfoRow*> m_info;
    std::vector<uint8_t*> m_values;
    const uint32_t* m_descriptor = nullptr;
    uint32_t m_relatedProc = 0;
    std::vector<uint16_t> m_groupOf;
    uint32_t m_groups = 0;
    uint32_t m_dataSize = 0;
    uint32_t m_groupPlaneBytes = 0;
    uint32_t m_planeBytes = 0;
    uint32_t m_changedSummary = 0;
    uint32_t m_planeMask = 0;
    std::vector<uint8_t*> m_altValues;
    std::vector<uint8_t*> m_thirdValues;
    uint8_t* m_planes[13] = {};
    uint8_t* m_altPlanes[13] = {};
    // Per plane, one bit per group (plane 0) or parameter set while any
    // channel has it marked; shared by both sets; kept for 2 or more channels.
    uint8_t* m_summaries[13] = {};
    uint8_t* m_lockBits = nullptr;
    uint8_t* m_flagPlane = nullptr;
};

// Elements 125, 126, 133 and 134: source numbers that read and write a
// shadow set while the substitution switch (element 271) is on.
class CElementVSC : public CElement {
public:
    CElementVSC() { m_readsOwnSets = false; }
    void Init(const uint32_t* descriptor, CMixerMemory* memory, uint32_t id) override;
    int32_t GetValue(uint32_t c, uint32_t p, uint32_t mode) const override;
    const uint8_t* ValuesReadBy(uint32_t p, uint32_t mode) const override;
    Status WriteRawValue(uint32_t c, uint32_t p, int32_t v, uint32_t mode) override;
    Status WriteRawValueIfChanged(uint32_t c, uint32_t p, int32_t v) override;
    // Rebuilds the shadow set through the substitution table (element 272)
    // and marks what changed.
    void SyncShadow(uint32_t planes);
    // Store mode: reads see the ordinary values, so that a stored entry
    // holds the sources themselves; left as it is while the memory is quiet.
    void SetReadBypass(bool on);
    // Recall mode: a recall writes the ordinary values; the shadow follows
    // with SyncShadow once the recall is done.
    void SetWriteBypass(bool on) { m_writeBypass = on; }
    bool ReadBypass() const { return m_readBypass; }
    bool WriteBypass() const { return m_writeBypass; }

private:
    bool ShadowActive(bool forWrite) const;
    std::vector<uint8_t*> m_shadow;
    std::vector<uint8_t*> m_shadowAlt;
    bool m_readBypass = false;
    bool m_writeBypass = false;
};

} // namespace kx3b
