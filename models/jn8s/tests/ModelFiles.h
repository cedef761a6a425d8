#pragma once

#include <cstdint>
#include <vector>

#include "mixport/IMixer.h"

// Files of a model written and read the way the engine does it, for tests.
namespace model_files {

// The model's collections, library entries and scene current copy, through
// its own encoder.
std::vector<uint8_t> Encode(IMixer& model);
// Hands every record of the file to the model (two passes, as the engine);
// returns the records the model refused.
int Read(IMixer& model, const std::vector<uint8_t>& file);

}  // namespace model_files
