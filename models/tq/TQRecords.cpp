#include "TQRecords.h"

#include "Element.h"
#include "utilities/Exceptions.h"

namespace tq {

[[noreturn]] void Fail(const char* text, int code) { throw new MixerException(text, kMixerId, code); }

bool ValidLibrary(int library) { return library >= 0 && library < int(kLibraryCount); }

std::string ReadText(vega::CElement& element, uint32_t firstParam, uint32_t words, uint32_t channel)
{
    std::string text;
    for (uint32_t w = 0; w < words; ++w) {
        const uint32_t word = uint32_t(element.GetRawValue(channel, firstParam + w));
        for (int b = 3; b >= 0; --b) {
            const char c = char(word >> (8 * b));
            if (c == 0)
                return text;
            text.push_back(c);
        }
    }
    return text;
}

void WriteText(vega::CElement& element, uint32_t firstParam, uint32_t words, uint32_t channel, const std::string& text)
{
    for (uint32_t w = 0; w < words; ++w) {
        uint32_t word = 0;
        for (uint32_t b = 0; b < 4; ++b) {
            const size_t i = 4 * w + b;
            word = word << 8 | uint8_t(i < text.size() ? text[i] : 0);
        }
        element.SetValueAndMark(channel, firstParam + w, int32_t(word), 0x1FFF, 0);
    }
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == 0))
        text.pop_back();
    return text;
}

bool IsOutputElement(uint32_t e) { return e == 88 || e == 90 || e == 105 || e == 107 || e == 119 || e == 121; }

} // namespace tq
