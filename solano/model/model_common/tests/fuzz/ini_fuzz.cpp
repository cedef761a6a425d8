// Fuzz target: the INI reader takes a text that any user or program may have
// written into the working folder; no text may make it read past its end or
// crash. The text sits in a buffer of exactly its size, without a terminator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "plfu_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
    std::memcpy(text.get(), data, size);
    static const char* const kSections[] = {"INIPROG", "iniprog", "Other", ""};
    static const char* const kKeys[] = {"UNIT_CATEGORY",  "UNIT_NO",      "UNIT_MODE",
                                        "CONSOLE_NIC_NO", "SNAKE_NIC_NO", "DESCRIPTOR_RELATIVE_PATH_UNIT",
                                        "DESCRIPTOR_RELATIVE_PATH_COMMON"};
    for (const char* section : kSections) {
        for (const char* key : kKeys) {
            std::string value;
            // A value is a piece of one line of the text.
            if (plfu_findIniValue(text.get(), size, section, key, &value) && value.size() >= size)
                std::abort();
        }
    }
    return 0;
}
