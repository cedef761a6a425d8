// Pieces the converters from TQ share.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TqInverseTables.h"
#include "utilities/ConverterSteps.h"
#include "utilities/Parameter.h"

class IConversionDescription;
class IMixer;
class IParameter;

namespace tq::conv {

// The converters from TQ are designed here, not given: an option counts as
// set only when the request answers 1 (a missing option, -1, is not set).
bool OptionSet(IConversionDescription* description, const char* key);

bool Matches(const char* pattern, const std::string& label);

// The other model's name of a TQ name in the table, or null.
const char* FindOther(Table<InverseName> table, const std::string& tq, bool libraryMode);

// The first refusal of the label under the options in force, or null.
const RefusedLabel* FindRefusal(Table<RefusedLabel> table, const std::string& label, bool matrixOption);

// Some effect types keep their parameters in a layout of their own: the
// value of TQ effect parameter M goes, by the effect type (dependent value
// 0), to the other model's parameter of that layout at the same position.
// A type with no layout keeps the converter's own target; a type whose
// layout has nothing at M, or whose way back is unclear (unclearTypes),
// writes nothing.
class EffectLayoutStep : public IValueConverter {
public:
    EffectLayoutStep(IMixer* target, const std::string& ownTarget, int tqParam, Table<EffectLayoutRow> layouts,
                     std::vector<int> unclearTypes = {});
    ~EffectLayoutStep() override;
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;

private:
    struct Place {
        int type;
        int offset;
        std::unique_ptr<IParameter> parameter;  // null: the converter's own target
    };
    IMixer* target_;
    std::vector<int> types_;  // the types that do not keep the own target
    std::vector<Place> places_;
};

// The racks of TQ's second effect set (racks 5-8) are the other model's
// effect racks; its mount types sit at the same rack numbers on both sides.
inline constexpr int kFirstSecondSetRack = 4;

// Writes the other model's rack mount type of the rack being converted
// (dependent value 0, the TQ mount type) before any value of its effect: a
// mount type written after the effect would make the other model reset the
// effect's type and bypass. The mount label itself, converted later, then
// finds the value in place. In library mode only the positions the engine
// writes are touched.
class MountFirstStep : public IValueConverter {
public:
    MountFirstStep(IMixer* target, bool libraryMode);
    ~MountFirstStep() override;
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;

private:
    IMixer* target_;
    std::unique_ptr<IParameter> mount_;
    bool libraryMode_;
};

// A graphic EQ of type 0 has one side: the other model takes no right-side
// switch for it (sub-index 4 of the type-to-on-R run; dependent value 0,
// the type).
class OneSidedGeqStep : public IValueConverter {
public:
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
};

// TQ racks 1-4 (the first effect set) have no counterpart on the other
// model, whose racks of those numbers hold graphic EQs only: an effect
// mounted there (mount type 3) is left out; the graphic EQ mount types go on.
class FirstSetEffectMountStep : public IValueConverter {
public:
    int Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) override;
};

}  // namespace tq::conv
