// An element of the KX3B memory: one group of parameters for every channel
// of one channel kind, with a primary and optionally an alternate and a
// third value set, change planes, lock bits and a flag plane.
#pragma once

#include <cstdint>
#include <vector>

#include "Kx3bTypes.h"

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
    uint32_t GetAreaCode() const { return m_descriptor[0] & kAreaNone; }
    bool HasStorage() const { return GetAreaCode() != kAreaNone; }
    bool HasAlternateSet() const { return m_hasAlt; }
    bool HasThirdSet() const { return m_hasThird; }
    uint32_t GetPlaneMask() const { return m_planeMask; }
    uint32_t GetDataSize() const { return m_dataSize; }
    CMixerMemory* Memory() const { return m_memory; }

    // Values
    virtual int32_t GetValue(uint32_t c, uint32_t p, uint32_t mode) const;
    int32_t GetValueChecked(uint32_t c, uint32_t p, bool raw, uint32_t mode) const;
    int32_t GetPrimaryValue(uint32_t c, uint32_t p, bool raw) const { return GetSetValue(c, p, raw, kPrimary); }
    int32_t GetAlternateValue(uint32_t c, uint32_t p, bool raw) const { return GetSetValue(c, p, raw, kAlternate); }
    Status SetValueCore(uint32_t c, uint32_t p, int32_t v, uint32_t planes, uint32_t mode);
    Status SetValueAndMark(uint32_t c, uint32_t p, int32_t v, uint32_t planes, uint32_t mode);
    Status SetValueAndMarkAlways(uint32_t c, uint32_t p, int32_t v, uint32_t planes);
    Status IncrementValue(uint32_t c, uint32_t p, int32_t step, uint32_t planes);
    virtual Status WriteRawValue(uint32_t c, uint32_t p, int32_t v, uint32_t mode);
    virtual Status WriteRawValueIfChanged(uint32_t c, uint32_t p, int32_t v);
    Status SetElementValue(uint32_t element, uint32_t c, uint32_t p, int32_t v, uint32_t planes);
    int32_t CallRelatedProc(uint32_t element, uint32_t c, uint32_t p, int32_t v, uint32_t planes);

    // Limits and defaults
    int32_t GetMin(uint32_t p, uint32_t c) const { return GetLimit(p, c, 0); }
    int32_t GetMax(uint32_t p, uint32_t c) const { return GetLimit(p, c, 1); }
    void GetMinMax(int32_t* minimum, int32_t* maximum, uint32_t p, uint32_t c) const;
    int32_t GetStaticMin(uint32_t p) const { return p < m_params ? Info(p).minimum : 0; }
    int32_t GetStaticMax(uint32_t p) const { return p < m_params ? Info(p).maximum : 0; }
    int32_t GetStaticDefault(uint32_t p) const { return p < m_params ? Info(p).defaultValue : 0; }
    int32_t GetDefaultValue(uint32_t c, uint32_t p) const;
    bool HasDefaultProc(uint32_t p) const;
    uint8_t GetValueType(uint32_t p) const { return p < m_params ? Info(p).valueType : 0; }
    uint32_t GetValueSize(uint32_t p) const { return GetValueType(p) & 0x7Fu; }
    uint32_t GetParamGroup(uint32_t p) const;
    uint8_t GetPairClass(uint32_t p) const { return p < m_params ? Info(p).pairClass : 0; }
    const data::ParamInfoRow& Info(uint32_t p) const;

    void NotifyDirty(uint32_t c, uint32_t p);
    static bool IsDirtyExempt(uint32_t element, uint32_t p);
    bool IsAlternateActive() const;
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
    Status SetLockBit(uint32_t c, uint32_t p, bool on);
    bool IsLocked(uint32_t c, uint32_t p) const;
    bool IsChanged(uint32_t c, uint32_t p) const;
    void SetChangedBit(uint32_t c, uint32_t p, bool on);

    // Bulk values and addresses
    Status GetBytes(uint32_t c, uint32_t first, uint32_t last, uint8_t* out) const;
    Status SetBytes(uint32_t c, uint32_t first, uint32_t last, const uint8_t* bytes, uint32_t planes);
    uint32_t GetParamArraySize(uint32_t p) const;
    Status CopyParamArrayOut(uint32_t p, uint8_t* buffer, uint32_t size, uint32_t mode) const;
    Status GetValueOffset(uint32_t c, uint32_t p, uint32_t* offset, uint32_t* size, uint32_t* bit) const;
    Status CopyToAlternate();
    void ResetToDefaults();
    Status RedirectToRecord(uint32_t sceneEntry);

    // Channel pairs (any element may be used to call them)
    Status GetPairElement(uint32_t p, uint32_t* element) const;
    Status LinkPair(uint32_t pairElement, uint32_t a, uint32_t b, bool reset, uint32_t planes);
    Status UnlinkPair(uint32_t pairElement, uint32_t a, uint32_t b, uint32_t planes);
    void LinkMixPairSends(uint32_t a, uint32_t b, bool reset, uint32_t planes);
    void LinkMatrixPairSends(uint32_t a, uint32_t b, bool reset, uint32_t planes);
    void LinkPairSends(uint32_t send, uint32_t pan, uint32_t pairElement, uint32_t a, uint32_t b, bool reset,
                       uint32_t planes);

protected:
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
    bool IsContextAtBase(uint32_t set) const;
    uint8_t* Plane(uint32_t k, uint32_t set) const;
    void Post(uint32_t planes, uint32_t event, std::initializer_list<uint32_t> args) const;

    CMixerMemory* m_memory = nullptr;
    const uint32_t* m_descriptor = nullptr;
    uint32_t m_id = 0;
    uint32_t m_channels = 0;
    uint32_t m_params = 0;
    uint32_t m_groups = 0;
    uint32_t m_dataSize = 0;
    uint32_t m_groupPlaneBytes = 0;
    uint32_t m_planeBytes = 0;
    uint32_t m_changedSummary = 0;
    uint32_t m_planeMask = 0;
    bool m_hasAlt = false;
    bool m_hasLock = false;
    bool m_hasThird = false;
    bool m_unchecked = false;
    bool m_hasPairClasses = false;
    std::vector<uint8_t*> m_values;
    std::vector<uint8_t*> m_altValues;
    std::vector<uint8_t*> m_thirdValues;
    uint8_t* m_planes[13] = {};
    uint8_t* m_altPlanes[13] = {};
    uint8_t* m_lockBits = nullptr;
    uint8_t* m_flagPlane = nullptr;
};

// Elements 125, 126, 133 and 134: source numbers that read and write a
// shadow set while the substitution switch (element 271) is on.
class CElementVSC : public CElement {
public:
    void Init(const uint32_t* descriptor, CMixerMemory* memory, uint32_t id) override;
    int32_t GetValue(uint32_t c, uint32_t p, uint32_t mode) const override;
    Status WriteRawValue(uint32_t c, uint32_t p, int32_t v, uint32_t mode) override;
    Status WriteRawValueIfChanged(uint32_t c, uint32_t p, int32_t v) override;
    // Rebuilds the shadow set through the substitution table (element 272)
    // and marks what changed.
    void SyncShadow(uint32_t planes);
    void SetReadBypass(bool on) { m_readBypass = on; }
    void SetWriteBypass(bool on) { m_writeBypass = on; }

private:
    bool ShadowActive(bool forWrite) const;
    std::vector<uint8_t*> m_shadow;
    std::vector<uint8_t*> m_shadowAlt;
    bool m_readBypass = false;
    bool m_writeBypass = false;
};

} // namespace kx3b
