// The TQ family's value rules called by index: default procs, recall filters,
// the reset value of an element, and the lookups that handlers share
// (parameter id pairs, model copies, position tables, setting copies, effect names).
#pragma once

#include "MixerMemory.h"

namespace vega::tq {

constexpr uint32_t kDefaultProcCount = 37;
extern const DefaultProc kDefaultProcs[kDefaultProcCount];
constexpr uint32_t kRecallFilterCount = 12;
extern const RecallFilter kRecallFilters[kRecallFilterCount];

// The default rule of the dynamics parameters (one of kDefaultProcs): from
// parameter 9 on, the value in the dynamics library's preset entry for the
// channel's dynamics type, else the static default.
extern const DefaultProc kDynamicsPresetDefault;

// What kDynamicsPresetDefault answers for the dynamics parameters 9 to 16 of
// one channel, the preset entry's values of all eight read in one call when
// the row is made. A value comes from the row while the channel's dynamics
// type and the memory's dynamics library are those it was read with;
// otherwise, for any other parameter and where the rule would report a
// storage miss, the rule itself is asked. The row does not follow a write to
// the preset entry: keep it only over work that writes no library.
class DynamicsPresetRow {
public:
    static constexpr uint32_t kFirst = 9, kCount = 8;
    DynamicsPresetRow(CElement* const* elements, IMemLibrary* const* libraries, uint32_t id, uint32_t ch);
    // kDynamicsPresetDefault(elements, libraries, id, prm, ch) as it answers now.
    int32_t operator()(uint32_t prm) const;

private:
    IMemLibrary* Library() const;
    CElement* const* elements_;
    IMemLibrary* const* libraries_;
    uint32_t id_, ch_;
    bool read_ = false;
    uint32_t type_ = 0;
    IMemLibrary* library_ = nullptr;
    int32_t values_[kCount] = {};
};

// Effect names: 63 rows of four words, first character in the most significant byte.
constexpr uint32_t kEffectNameRows = 63;
extern const uint32_t kEffectNames[kEffectNameRows][4];

// Reset value of one parameter by the element's reset rule; leaves value alone
// for an upper flag other than 0 or 1 or an element id past the memory. Returns 0.
int32_t GetResetValue(CMixerMemory& memory, int32_t* value, uint32_t option, uint32_t elementId, uint32_t channel,
                      uint32_t parameter, uint32_t upper);
// Reset routines the TQ reset table names: a value of 0 (the routine writes nothing),
// and the option word masked with 0x7FFBFE.
int32_t ResetRoutineZero(int32_t* value, uint32_t option, uint32_t elementId, uint32_t channel, uint32_t parameter,
                         uint32_t upper);
int32_t ResetRoutineOptionMask(int32_t* value, uint32_t option, uint32_t elementId, uint32_t channel,
                               uint32_t parameter, uint32_t upper);

// The id corresponding to id in the other group of a pair of parameter groups, or 0.
uint32_t PairedParameterId(uint32_t id, uint32_t kind);
// The model copy of a setting element for the console named in element 496, or 0.
uint32_t FindPairedElement(CMixerMemory& memory, uint32_t elementId, uint32_t kind);
// Position of the model name held in element 496 among TQ9, TQ6, TQ2, WB9, WB2 (1-5), 0 when none.
uint32_t CurrentModelIndex(CMixerMemory& memory);
// Element groups of the scene snapshot: types 0-4; −3 and no table for any other type.
int32_t GetPositionTable(uint32_t type, const uint16_t** table, uint32_t* count);
// The copies of setting `column` (0-16) kept equal by sync row `row` (0-8); −3 for bad arguments.
int32_t FillElementIds(uint32_t* out, uint32_t count, uint32_t row, uint32_t column);

}  // namespace vega::tq
