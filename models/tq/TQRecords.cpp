#include "TQRecords.h"

#include <cstring>

#include "RecordChecksum.h"
#include "SceneLayout.h"
#include "utilities/Exceptions.h"

namespace tq {

[[noreturn]] void Fail(const char* text) { throw new MixerException(text, kMixerId, -1); }

bool ValidLibrary(int library) { return library >= 0 && library < int(kLibraryCount); }

std::vector<uint8_t> DesignedRecord(const RecordKind& kind, uint8_t variant, const char* title)
{
    std::vector<uint8_t> r(kind.size, 0);
    std::memset(r.data(), ' ', 16);
    std::memcpy(r.data(), title, strnlen(title, 16));
    vega::SetRecordLayoutVersion(r.data(), kind.currentVersion);
    r[19] = variant;
    vega::StoreBE32(r.data() + 24, kRecordHeader);
    vega::WriteRecordChecksum(r.data(), r.size());
    return r;
}

std::string ReadText(const uint8_t* record, uint32_t element, uint32_t firstParam, uint32_t words, uint32_t instance)
{
    std::string text;
    for (uint32_t w = 0; w < words; ++w) {
        const uint32_t word = uint32_t(scene::ReadValue(record, element, firstParam + w, instance));
        for (int b = 3; b >= 0; --b) {
            const char c = char(word >> (8 * b));
            if (c == 0)
                return text;
            text.push_back(c);
        }
    }
    return text;
}

void WriteText(uint8_t* record, uint32_t element, uint32_t firstParam, uint32_t words, uint32_t instance,
               const std::string& text, char pad)
{
    for (uint32_t w = 0; w < words; ++w) {
        uint32_t word = 0;
        for (uint32_t b = 0; b < 4; ++b) {
            const size_t i = 4 * w + b;
            word = word << 8 | uint8_t(i < text.size() ? text[i] : pad);
        }
        scene::WriteValue(record, element, firstParam + w, instance, int32_t(word));
    }
}

bool IsOutputElement(uint32_t e) { return e == 88 || e == 90 || e == 105 || e == 107 || e == 119 || e == 121; }

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == 0))
        text.pop_back();
    return text;
}

} // namespace tq
