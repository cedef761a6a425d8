// Small helpers of the TQ model object (internal).
#pragma once

#include <cstdint>
#include <string>

#include "RecordKinds.h"

namespace vega {
class CElement;
}

namespace tq {

inline constexpr const char* kMixerId = "TQ";

// Throws the MixerException of a failed memory operation; code is its
// status as a signed 16-bit number.
[[noreturn]] void Fail(const char* text, int code = -1);
bool ValidLibrary(int library);
// Texts held in 32-bit parameters of an element, four characters to a word,
// first character highest; a zero ends a text.
std::string ReadText(vega::CElement& element, uint32_t firstParam, uint32_t words, uint32_t channel);
void WriteText(vega::CElement& element, uint32_t firstParam, uint32_t words, uint32_t channel, const std::string& text);
// Without trailing spaces and zeros.
std::string Trimmed(std::string text);
// The output channels' fader, on, EQ and dynamics elements.
bool IsOutputElement(uint32_t element);

} // namespace tq
