// The KX40 model's converter factory towards TQ: the TQ name of each KX40
// parameter (the name table), the converter tree of 765 of them and, for the
// rest, the plain copy of the framework.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "TreeIndex.h"
#include "utilities/ParameterConverterFactory.h"

namespace kx40 {

class TQParameterConverterFactory : public ParameterConverterFactory {
public:
    TQParameterConverterFactory();
    ~TQParameterConverterFactory() override;

    // False only for a KX40 name with neither a TQ name nor a tree: its TQ
    // name would be the KX40 path itself, which no TQ model serves.
    bool CanConvertParameter(const std::string& name, IConversionDescription* description) override;
    std::optional<std::string> LookupParameterMapping(const std::string& name, bool libraryMode) override;
    IParameterConverter* CreateConverter(const std::string& name, const std::string& target, IMixer* source,
                                         IMixer* destination, bool libraryMode) override;

    // Table N (1..19) as the trees use it.
    const ValueTable& Table(int n) const;

private:
    conv::ValueTables tables_;
};

// The TQ name the name table gives a KX40 name (its first row), or null.
const char* TqNameOf(std::string_view kx40Name);

}  // namespace kx40
