#include "ConverterFactories.h"

#include "DV5ParameterConverterFactory.h"
#include "JN8SParameterConverterFactory.h"
#include "KX40ParameterConverterFactory.h"
#include "KX3BParameterConverterFactory.h"

namespace tq {

std::unique_ptr<IParameterConverterFactory> MakeConverterFactory(const std::string& otherId) {
    if (otherId == "JN8S")
        return std::make_unique<JN8SParameterConverterFactory>();
    if (otherId == "KX3B")
        return std::make_unique<KX3BParameterConverterFactory>();
    if (otherId == "DV5")
        return std::make_unique<DV5ParameterConverterFactory>();
    if (otherId == "KX40")
        return std::make_unique<KX40ParameterConverterFactory>();
    return nullptr;
}

}  // namespace tq
