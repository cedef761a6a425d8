// Which converters only read: converting a position with one of them writes
// no model and keeps nothing for the next position, so a position whose value
// is not written may be passed over without changing anything. Only the
// framework's own classes are known here, each by its exact class: a class
// derived from one of them may convert otherwise.
#include <typeindex>
#include <typeinfo>
#include <unordered_set>

#include "utilities/ConverterTrees.h"
#include "utilities/CopyPasteParamConverter.h"
#include "utilities/ScaleSteps.h"
#include "utilities/SourceSteps.h"
#include "utilities/TableSteps.h"

namespace {

using Classes = std::unordered_set<std::type_index>;

// Converters whose own conversion only computes or reads a model; the
// parts of those that hold parts are asked apart.
const Classes& ReadingConverters() {
    static const Classes classes{
        typeid(CopyPasteParamConverter),       typeid(CompositeParamConverter),
        typeid(IfThenElseConverter),           typeid(IfThenElseThroughConverter),
        typeid(SwitchConverter),               typeid(CopyPasteWithMapConverter),
        typeid(DependentCopyPasteConverter),   typeid(CopyIfNotExcludedValueConverter),
        typeid(OffsetParamConverter),          typeid(ClampToSmallestRangeValueConverter),
        typeid(CopyPasteWithTableConverter),
    };
    return classes;
}

// Every value step but those that set a target parameter as they convert.
const Classes& ReadingSteps() {
    static const Classes classes{
        typeid(CopyValueConverter),          typeid(ConstantConverter),
        typeid(OffsetValueConverter),        typeid(ClampToRangeValueConverter),
        typeid(MapValueConverter),           typeid(TitleConverter),
        typeid(BitValueAndConverter),        typeid(BitValueConverter),
        typeid(EvenOddChannelConverter),     typeid(Cast16BitTo32BitConverter),
        typeid(Merge32Bit16BitConverter),    typeid(DivideValueConverter),
        typeid(MultiplyValueConverter),      typeid(OffsetOddValueConverter),
        typeid(SkipEvenChValueConverter),    typeid(RoundToNearest5ValueConverter),
        typeid(RoundTheLastDigitValueConverter), typeid(BitOfValueConverter),
        typeid(Merge16Bit32BitConverter),    typeid(Dependency1stChValueConverter),
        typeid(CopyPasteValueWithTableConverter), typeid(JudgeBankValueConverter),
        typeid(JudgeBankValueAndTableConverter),
    };
    return classes;
}

const Classes& ReadingFilters() {
    static const Classes classes{typeid(ValueFilter), typeid(DependencyFilter), typeid(RangeFilter)};
    return classes;
}

bool OnlyReads(const IValueConverter* step) { return !step || ReadingSteps().count(typeid(*step)) != 0; }
bool OnlyReads(const IFilter* filter) { return !filter || ReadingFilters().count(typeid(*filter)) != 0; }

template <class Parts>
bool AllOnlyRead(const Parts& parts) {
    for (const auto& part : parts)
        if (!OnlyReads(part.get()))
            return false;
    return true;
}

}  // namespace

bool ParamConverterBase::PartsOnlyRead() const { return true; }

bool CompositeParamConverter::PartsOnlyRead() const { return AllOnlyRead(filters_) && AllOnlyRead(steps_); }

bool IfThenElseConverter::PartsOnlyRead() const {
    return CompositeParamConverter::PartsOnlyRead() && AllOnlyRead(conditions_) && AllOnlyRead(ifSteps_) &&
           AllOnlyRead(elseSteps_);
}

bool SwitchConverter::PartsOnlyRead() const {
    if (!CompositeParamConverter::PartsOnlyRead() || !OnlyReads(default_.get()))
        return false;
    for (const auto& [filter, step] : cases_)
        if (!OnlyReads(filter.get()) || !OnlyReads(step.get()))
            return false;
    return true;
}

bool ConvertsByReadingOnly(IParameterConverter* converter) {
    if (auto* wrapping = dynamic_cast<WrappingConverter*>(converter))
        return ConvertsByReadingOnly(wrapping->Wrapped());
    if (!converter || ReadingConverters().count(typeid(*converter)) == 0)
        return false;
    return static_cast<const ParamConverterBase*>(converter)->PartsOnlyRead();
}
