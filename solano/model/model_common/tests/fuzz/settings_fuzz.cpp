// Fuzz target: a settings text as a file holds it, then every value read
// back with its $(name) expansions; nothing may crash or run without end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = size ? reinterpret_cast<const char*>(data) : "";
    UIComponents::Settings settings;
    if (settings.loadText(text, size) != 0)
        std::abort();
    // Every key the text could name: each line's text before its '='.
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && text[end] != '\n')
            ++end;
        const std::string line(text + start, end - start);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            const std::string key = line.substr(0, eq);
            settings.getValue(key);
            const size_t a = key.find_first_not_of(" \t\r");
            if (a != std::string::npos)
                settings.getValue(key.substr(a, key.find_last_not_of(" \t\r") - a + 1));
        }
        start = end + 1;
    }
    return 0;
}
