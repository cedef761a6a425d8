#include "TQParameterConverterFactory.h"

#include "Kx40ConverterTables.h"

namespace kx40 {

const char* TqNameOf(std::string_view kx40Name) {
    static const auto index = [] {
        std::unordered_map<std::string_view, const char*> map;
        for (std::size_t i = 0; i < conv::kNameRowCount; ++i)
            map.emplace(conv::kNameRows[i].kx40, conv::kNameRows[i].tq);  // the first row of a name decides
        return map;
    }();
    const auto it = index.find(kx40Name);
    return it == index.end() ? nullptr : it->second;
}

TQParameterConverterFactory::TQParameterConverterFactory() {
    for (int n = 0; n < conv::kValueTableCount; ++n) {
        const conv::ValueTableData& data = conv::kValueTables[n];
        for (std::size_t i = 0; i < data.size; ++i)
            tables_[static_cast<std::size_t>(n)][data.rows[i].key] = data.rows[i].value;
    }
}

TQParameterConverterFactory::~TQParameterConverterFactory() = default;

bool TQParameterConverterFactory::CanConvertParameter(const std::string& name, IConversionDescription*) {
    return TqNameOf(name) != nullptr || conv::Trees().Find(name) != nullptr;
}

std::optional<std::string> TQParameterConverterFactory::LookupParameterMapping(const std::string& name,
                                                                               bool libraryMode) {
    if (const char* tq = TqNameOf(name))
        return std::string(tq);
    return ParameterConverterFactory::LookupParameterMapping(name, libraryMode);
}

IParameterConverter* TQParameterConverterFactory::CreateConverter(const std::string& name, const std::string& target,
                                                                  IMixer* source, IMixer* destination,
                                                                  bool libraryMode) {
    if (const conv::TreeBuilder* build = conv::Trees().Find(name))
        return (*build)(conv::TreeCall{name, target, source, destination, tables_});
    return ParameterConverterFactory::CreateConverter(name, target, source, destination, libraryMode);
}

const ValueTable& TQParameterConverterFactory::Table(int n) const {
    return tables_.at(static_cast<std::size_t>(n - 1));
}

}  // namespace kx40
