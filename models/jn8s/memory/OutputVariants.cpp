// Conversion of output channel library records between their three
// variants: fields both have are copied, fields only the target has take the
// current defaults, padding and the checksum word are zero.
#include <cstring>

#include "Jn8sMemory.h"
#include "Jn8sSupport.h"

namespace jn8s {

namespace {

enum OpKind : uint8_t { kCopy, kZero, kDefault8, kDefault16 };

// Copy: target..last from source a..; Zero: target..last; Default8: one byte
// per target byte from parameters b.. of element a; Default16: one 16-bit
// value of element a parameter b.
struct Op {
    OpKind kind;
    uint8_t target;
    uint8_t last;
    uint16_t a;
    uint16_t b;
};

// Fields shared by every pair up to the mix send block.
#define JN8S_COMMON_PAN(src30, src56, src70, src76, src82)                                                     \
    {kCopy, 30, 54, src30, 0}, {kZero, 55, 55, 0, 0}, {kCopy, 56, 68, src56, 0}, {kZero, 69, 69, 0, 0},       \
        {kCopy, 70, 74, src70, 0}, {kZero, 75, 75, 0, 0}, {kCopy, 76, 80, src76, 0}, {kZero, 81, 81, 0, 0},   \
        {kCopy, 82, 86, src82, 0}, {kZero, 87, 87, 0, 0}

constexpr Op k0to1[] = {{kCopy, 20, 27, 20, 0}, {kCopy, 28, 28, 32, 0}, {kZero, 29, 29, 0, 0},
                        JN8S_COMMON_PAN(34, 60, 74, 80, 86),
                        {kCopy, 88, 89, 92, 0}, {kCopy, 90, 105, 138, 0}, {kZero, 106, 107, 0, 0},
                        {kCopy, 108, 116, 156, 0}, {kZero, 117, 123, 0, 0}};
constexpr Op k0to2[] = {{kCopy, 20, 27, 20, 0}, {kCopy, 28, 28, 32, 0}, {kZero, 29, 29, 0, 0},
                        JN8S_COMMON_PAN(34, 60, 74, 80, 86),
                        {kCopy, 88, 94, 92, 0}, {kZero, 95, 95, 0, 0}, {kCopy, 96, 129, 100, 0},
                        {kCopy, 130, 145, 138, 0}, {kZero, 146, 147, 0, 0}, {kCopy, 148, 157, 156, 0},
                        {kZero, 158, 163, 0, 0}};
constexpr Op k2to1[] = {{kCopy, 20, 28, 20, 0}, {kZero, 29, 29, 0, 0}, JN8S_COMMON_PAN(30, 56, 70, 76, 82),
                        {kCopy, 88, 89, 88, 0}, {kCopy, 90, 105, 130, 0}, {kZero, 106, 107, 0, 0},
                        {kCopy, 108, 116, 148, 0}, {kZero, 117, 123, 0, 0}};

#undef JN8S_COMMON_PAN

// Fields of variants 1 and 2 placed into variant 0, up to the mix sends.
#define JN8S_INTO_VARIANT0                                                                                     \
    {kCopy, 20, 27, 20, 0}, {kDefault8, 28, 28, 70, 0}, {kDefault8, 29, 29, 71, 0}, {kDefault8, 30, 31, 72, 0}, \
        {kCopy, 32, 32, 28, 0}, {kZero, 33, 33, 0, 0}, {kCopy, 34, 58, 30, 0}, {kZero, 59, 59, 0, 0},          \
        {kCopy, 60, 72, 56, 0}, {kZero, 73, 73, 0, 0}, {kCopy, 74, 78, 70, 0}, {kZero, 79, 79, 0, 0},          \
        {kCopy, 80, 84, 76, 0}, {kZero, 85, 85, 0, 0}, {kCopy, 86, 90, 82, 0}, {kZero, 91, 91, 0, 0}

#define JN8S_SENDS(first, element)                                                                             \
    {kDefault16, first, first + 1, element, 5}, {kDefault8, first + 2, first + 3, element, 6},                 \
        {kDefault16, first + 4, first + 5, element, 8}, {kDefault8, first + 6, first + 7, element, 9},         \
        {kDefault16, first + 8, first + 9, element, 11}, {kDefault8, first + 10, first + 11, element, 12},     \
        {kDefault16, first + 12, first + 13, element, 14}, {kDefault8, first + 14, first + 15, element, 15},   \
        {kDefault16, first + 16, first + 17, element, 17}, {kDefault8, first + 18, first + 19, element, 18},   \
        {kDefault16, first + 20, first + 21, element, 20}, {kDefault8, first + 22, first + 23, element, 21},   \
        {kDefault16, first + 24, first + 25, element, 23}, {kDefault8, first + 26, first + 27, element, 24},   \
        {kDefault16, first + 28, first + 29, element, 26}

constexpr Op k1to0[] = {JN8S_INTO_VARIANT0,
                        {kCopy, 92, 93, 88, 0}, {kDefault8, 94, 98, 84, 0}, {kZero, 99, 99, 0, 0},
                        JN8S_SENDS(100, 84),
                        {kDefault8, 130, 133, 85, 0}, {kDefault8, 134, 136, 86, 0}, {kDefault8, 137, 137, 87, 0},
                        {kCopy, 138, 153, 90, 0}, {kZero, 154, 155, 0, 0}, {kCopy, 156, 164, 108, 0},
                        {kDefault8, 165, 165, 334, 0}, {kZero, 166, 171, 0, 0}};
constexpr Op k2to0[] = {JN8S_INTO_VARIANT0,
                        {kCopy, 92, 98, 88, 0}, {kZero, 99, 99, 0, 0}, {kCopy, 100, 133, 96, 0},
                        {kDefault8, 134, 136, 86, 0}, {kDefault8, 137, 137, 87, 0}, {kCopy, 138, 153, 130, 0},
                        {kZero, 154, 155, 0, 0}, {kCopy, 156, 165, 148, 0}, {kZero, 166, 171, 0, 0}};
constexpr Op k1to2[] = {{kCopy, 20, 28, 20, 0}, {kZero, 29, 29, 0, 0}, {kCopy, 30, 54, 30, 0}, {kZero, 55, 55, 0, 0},
                        {kCopy, 56, 68, 56, 0}, {kZero, 69, 69, 0, 0}, {kCopy, 70, 74, 70, 0}, {kZero, 75, 75, 0, 0},
                        {kCopy, 76, 80, 76, 0}, {kZero, 81, 81, 0, 0}, {kCopy, 82, 86, 82, 0}, {kZero, 87, 87, 0, 0},
                        {kCopy, 88, 89, 88, 0}, {kDefault8, 90, 94, 115, 0}, {kZero, 95, 95, 0, 0},
                        JN8S_SENDS(96, 115),
                        {kDefault8, 126, 129, 116, 0}, {kCopy, 130, 145, 90, 0}, {kZero, 146, 147, 0, 0},
                        {kCopy, 148, 156, 108, 0}, {kDefault8, 157, 157, 334, 0}, {kZero, 158, 163, 0, 0}};

#undef JN8S_SENDS
#undef JN8S_INTO_VARIANT0

struct Map {
    const Op* ops;
    size_t count;
};
template <size_t N>
constexpr Map MapOf(const Op (&ops)[N])
{
    return Map{ops, N};
}

}  // namespace

void CLibraryBase::ConvertOutputVariant(CElement* const* el, const uint8_t* source, uint32_t sourceVariant,
                                        uint8_t* target, uint32_t targetVariant)
{
    if (sourceVariant > 2) sourceVariant = 0;
    if (sourceVariant == targetVariant || targetVariant > 2) return;
    static constexpr Map kMaps[3][3] = {{{}, MapOf(k0to1), MapOf(k0to2)},
                                        {MapOf(k1to0), {}, MapOf(k1to2)},
                                        {MapOf(k2to0), MapOf(k2to1), {}}};
    const Map& map = kMaps[sourceVariant][targetVariant];
    std::memcpy(target, source, 19);
    target[19] = uint8_t(targetVariant);
    for (size_t i = 0; i < map.count; ++i) {
        const Op& op = map.ops[i];
        switch (op.kind) {
        case kCopy: std::memcpy(target + op.target, source + op.a, op.last - op.target + 1u); break;
        case kZero: std::memset(target + op.target, 0, op.last - op.target + 1u); break;
        case kDefault8:
            for (uint32_t t = op.target; t <= op.last; ++t)
                target[t] = uint8_t(el[op.a]->GetDefaultValue(0, op.b + (t - op.target)));
            break;
        case kDefault16: vega::StoreBE16(target + op.target, uint16_t(el[op.a]->GetDefaultValue(0, op.b))); break;
        }
    }
}

}  // namespace jn8s
