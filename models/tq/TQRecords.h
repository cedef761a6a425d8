// Small helpers of the TQ model object over its records (internal).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RecordKinds.h"

namespace tq {

inline constexpr const char* kMixerId = "TQ";
inline constexpr uint32_t kRecordHeader = 28;

// Throws the MixerException of a failed memory operation.
[[noreturn]] void Fail(const char* text);
bool ValidLibrary(int library);
// A record of a designed layout: header (title, version, variant, header
// words 0 and 28), a body of zeros, checksum.
std::vector<uint8_t> DesignedRecord(const RecordKind& kind, uint8_t variant, const char* title);
// Texts in 32-bit words of a scene record, four characters to a word, first
// character highest; a zero ends a text.
std::string ReadText(const uint8_t* record, uint32_t element, uint32_t firstParam, uint32_t words, uint32_t instance);
void WriteText(uint8_t* record, uint32_t element, uint32_t firstParam, uint32_t words, uint32_t instance,
               const std::string& text, char pad = 0);
// Without trailing spaces and zeros.
std::string Trimmed(std::string text);
// The output channels' fader, on, EQ and dynamics elements.
bool IsOutputElement(uint32_t element);

} // namespace tq
