// The KX40 model's converter factory towards another model, chosen by that
// model's id: the KX40 converts to TQ only, and only a model whose id is
// exactly "TQ" gets a factory; null for every other.
#pragma once

#include <memory>
#include <string>

class IParameterConverterFactory;

namespace kx40 {

std::unique_ptr<IParameterConverterFactory> MakeConverterFactory(const std::string& otherId);

}  // namespace kx40
