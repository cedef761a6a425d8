#include "LinkConstants.h"

#include <cstring>

#include "olib_OVariant.h"

namespace ParameterLink {

namespace {

struct ConstantTable {
    OVariant values[26];
    ConstantTable()
    {
        values[0] = uint32_t(128);
        values[1] = uint32_t(1);
        values[2] = uint32_t(0);
        values[3] = int32_t(0);
        values[4] = int32_t(-63);
        values[5] = int32_t(63);
        values[6] = int32_t(0);
        values[7] = uint32_t(1);
        values[8] = uint32_t(0);
        values[9] = int32_t(0);
        const char* texts[] = {"Intensity", "Vocal", "Loudness"};
        for (uint32_t i = 0; i < 3; ++i)
            values[10 + i].setString(texts[i], uint32_t(std::strlen(texts[i])));
        values[13] = uint32_t(2);
        values[14] = uint32_t(2);
        const char* words[] = {"PAN", "BALANCE", "LAS", "MIX", "STEREO", "VARI", "FIXED", "MIXMINUS"};
        for (uint32_t i = 0; i < 8; ++i)
            values[15 + i].setString(words[i], uint32_t(std::strlen(words[i])));
        values[23] = int32_t(-32768);
        values[24] = int32_t(0);
        // values[25] stays empty: every index from 25 up.
    }
};

} // namespace

const OVariant& getLinkConstant(uint32_t index)
{
    static const ConstantTable table;
    return table.values[index < 25 ? index : 25];
}

bool isText(const OVariant& value, const char* text)
{
    uint8_t ok = 0;
    const char* s = value.getString(&ok);
    return ok && s && text && std::strcmp(s, text) == 0;
}

} // namespace ParameterLink
