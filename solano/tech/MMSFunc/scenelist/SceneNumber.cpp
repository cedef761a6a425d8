#include "scenelist/SceneNumber.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "FileAccessor.h"

namespace MMSFUNC {

bool parseSceneNumber(const char* text, int32_t* hundredths)
{
    if (text == nullptr || hundredths == nullptr)
        return false;
    const char* point = std::strchr(text, '.');
    if (point == nullptr || point == text || point - text > 3 || std::strlen(point + 1) != 2)
        return false;
    // One number, one text: "01.00" would name the scene "1.00" names, and
    // two list entries of one number lose one of them at the next reload.
    if (text[0] == '0' && point - text > 1)
        return false;
    int32_t whole = 0;
    for (const char* p = text; p != point; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        whole = whole * 10 + (*p - '0');
    }
    if (!std::isdigit(static_cast<unsigned char>(point[1])) || !std::isdigit(static_cast<unsigned char>(point[2])))
        return false;
    *hundredths = whole * 100 + (point[1] - '0') * 10 + (point[2] - '0');
    return *hundredths <= kMaxSceneNumber;
}

uint32_t formatSceneNumber(int32_t hundredths, char* out, size_t size)
{
    if (out == nullptr || size == 0)
        return 0x80000000u;
    out[0] = '\0';
    if (hundredths < 0 || hundredths > kMaxSceneNumber)
        return 0x80000000u;
    const int n = std::snprintf(out, size, "%d.%02d", hundredths / 100, hundredths % 100);
    if (n < 0 || size_t(n) >= size) {
        out[0] = '\0';
        return 0x80000000u;
    }
    return 0;
}

uint32_t makeItemFileName(const uint8_t id[16], const char* extension, std::string* name)
{
    if (name == nullptr)
        return 0x80000000u;
    name->clear();
    if (id == nullptr || extension == nullptr)
        return 0x80000000u;
    static const char digits[] = "0123456789ABCDEF";
    std::string made;
    for (int i = 0; i < 16; ++i) {
        made += digits[id[i] >> 4];
        made += digits[id[i] & 0x0F];
    }
    made += '.';
    made += extension;
    if (!FILECACHE::isValidFileName(made.c_str()))
        return 0x80000000u;
    *name = std::move(made);
    return 0;
}

namespace {

// "stem (n)" -> "stem (n+1)"; any other stem gets " (2)".
std::string nextStem(const std::string& stem)
{
    if (stem.size() >= 4 && stem.back() == ')') {
        const size_t open = stem.rfind(" (");
        if (open != std::string::npos && open + 2 < stem.size() - 1) {
            const std::string digits = stem.substr(open + 2, stem.size() - 1 - (open + 2));
            bool allDigits = digits.size() <= 9;
            for (char c : digits)
                allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
            if (allDigits)
                return stem.substr(0, open) + " (" + std::to_string(std::stoul(digits) + 1) + ")";
        }
    }
    return stem + " (2)";
}

} // namespace

std::string uniqueItemFileName(std::string name, bool (*taken)(const std::string&, const void*), const void* context)
{
    while (taken != nullptr && taken(name, context)) {
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0)
            name = nextStem(name);
        else
            name = nextStem(name.substr(0, dot)) + name.substr(dot);
    }
    return name;
}

} // namespace MMSFUNC
