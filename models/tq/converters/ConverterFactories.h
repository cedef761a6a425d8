// The TQ model's converter factory towards another model, chosen by that
// model's id; null for a model no converter from TQ serves.
#pragma once

#include <memory>
#include <string>

class IParameterConverterFactory;

namespace tq {

std::unique_ptr<IParameterConverterFactory> MakeConverterFactory(const std::string& otherId);

}  // namespace tq
