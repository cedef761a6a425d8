#include "ConverterFactories.h"

#include "TQParameterConverterFactory.h"

namespace kx40 {

std::unique_ptr<IParameterConverterFactory> MakeConverterFactory(const std::string& otherId) {
    if (otherId == "TQ")
        return std::make_unique<TQParameterConverterFactory>();
    return nullptr;
}

}  // namespace kx40
