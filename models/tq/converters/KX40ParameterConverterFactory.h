// Converts TQ parameters into a KX40 model, undoing the KX40 to TQ
// converter: its name table read backwards (TqKx40Tables), its value tables
// read backwards, values that the KX40 to TQ trees divide multiplied back,
// the processor parameters of a dynamics written to the processor of the
// channel's TQ type, a TQ band that also carries a filter written to the
// filter while the filter is on, the effect parameters written to the KX40
// rack parameter of the effect's type, and the GEQ racks' PEQ values written
// on every other channel (the KX40 puts channel c on rack c / 2). The KX40
// parameters that hold texts take the numbers of their value lists; a TQ
// value no KX40 text or value stands for is refused and counted.
// KX40Refused() names the refused labels with reasons. The factory reads no
// option.
#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "utilities/ParameterConverterFactory.h"
#include "utilities/TableSteps.h"

namespace tq {

class KX40ParameterConverterFactory : public ParameterConverterFactory {
public:
    KX40ParameterConverterFactory();
    ~KX40ParameterConverterFactory() override;

    bool CanConvertParameter(const std::string& name, IConversionDescription* description) override;
    std::optional<std::string> LookupParameterMapping(const std::string& name, bool libraryConvert) override;
    IParameterConverter* CreateConverter(const std::string& name, const std::string& target, IMixer* source,
                                         IMixer* destination, bool libraryConvert) override;

    // Value table n of the KX40 to TQ converter, read back (TQ value to KX40).
    const ValueTable& Back(int n) const;

private:
    // The numbers a text-valued KX40 parameter has a text for; null for others.
    const ValueTable* Texts(const std::string& kx40) const;
    // The converter for a name, before the check of a text-valued target.
    IParameterConverter* Build(const std::string& name, const std::string& target, IMixer* source,
                               IMixer* destination, bool libraryConvert);

    std::unordered_map<std::string_view, const char*> names_;
    std::unordered_map<std::string_view, ValueTable> textValues_;
    std::map<int, ValueTable> back_;
    ValueTable effectTypes_, effectSlots_;
};

}  // namespace tq
