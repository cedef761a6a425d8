#include "RackMemorySlots.h"

#include <cstring>
#include <string>

namespace tq::rack {
namespace {
using Kestrel::code;
using Kestrel::compose;
using Kestrel::kNotProvided;
using Kestrel::Word;
using M = IRackMemoryCallback;

template <class T>
T* out(Word w)
{
    return reinterpret_cast<T*>(w);
}
uint32_t u32(Word w) { return uint32_t(w); }
int32_t answer(MMS::Result r) { return int32_t(r); }

// A text given as (pointer, length): up to the first zero within the length.
std::string textOf(Word text, Word length)
{
    const char* t = out<const char>(text);
    return std::string(t, strnlen(t, u32(length)));
}

// The name read for a size or a copy: an empty name is no name.
constexpr int32_t kNoName = compose(code(0x80000001), 0x80000004);
constexpr int32_t kShortBuffer = compose(code(0x80000001), 0x80000005);

int32_t pluginName(M& m, Word rack, Word slot, std::string* name)
{
    const int32_t r = answer(m.getPluginName(u32(rack), u32(slot), name));
    if (r < 0)
        return r;
    return name->empty() ? kNoName : 0;
}

// A copy of a text into (buffer, length) with its terminating zero; a
// buffer too short for both fails and is left as it was.
int32_t copyOut(const std::string& text, Word buffer, Word length)
{
    if (text.size() + 1 > u32(length))
        return kShortBuffer;
    std::memcpy(out<char>(buffer), text.c_str(), text.size() + 1);
    return 0;
}

int32_t writeMounted(M& m, const Word* w, bool update)
{
    // rack, slot, slot count, name, L values, L bytes, R values, R bytes, bypass L, bypass R
    if (!w[3])
        return code(0x80000003);
    const std::string name = out<const char>(w[3]);
    auto* left = out<const uint32_t>(w[4]);
    auto* right = out<const uint32_t>(w[6]);
    return answer(update ? m.updateMountedPlugin(u32(w[0]), u32(w[1]), u32(w[2]), name, left, u32(w[5]), right,
                                                 u32(w[7]), u32(w[8]), u32(w[9]))
                         : m.writeMountedPlugin(u32(w[0]), u32(w[1]), u32(w[2]), name, left, u32(w[5]), right,
                                                u32(w[7]), u32(w[8]), u32(w[9])));
}

// The words of a WithOrigin form without its origin at `at`.
template <size_t N>
struct WithoutOrigin {
    Word w[N - 1];
    WithoutOrigin(const Word* words, size_t at)
    {
        for (size_t i = 0, j = 0; i < N; ++i)
            if (i != at)
                w[j++] = words[i];
    }
};

int32_t setParameters(M& m, const Word* w)
{
    // rack, slot, side, first, values, bytes
    auto* values = out<const int32_t>(w[4]);
    const uint32_t bytes = u32(w[5]);
    if (!values || bytes == 0)
        return code(0x80000003);
    // One value is written on its own; a run of whole values lands in one go.
    if (bytes >= 4 && bytes < 8) {
        const int32_t r = answer(m.setParameter(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), values[0]));
        return r < 0 ? compose(r, 0x80000007) : r;
    }
    if (bytes < 8)
        return code(0x80000008);
    return answer(m.setParameters(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), values, bytes));
}

int32_t getBypass(M& m, const Word* w)
{
    if (!w[3])
        return code(0x80000003);
    return answer(m.getBypass(u32(w[0]), u32(w[1]), u32(w[2]), out<uint32_t>(w[3])));
}

#define W const Word* w
constexpr auto S = MemorySlotReach::Served;
constexpr auto L = MemorySlotReach::Lifetime;
constexpr auto N = MemorySlotReach::NotBuilt;

} // namespace

// The origin a WithOrigin form gives is not kept: the rack accessor writes
// every element with its own origin, and the rack controller tells the
// instances' own writes apart by theirs. The take-changed forms are the rack
// controller's own walk over the field's change marks here, and plug-in
// meters are not read.
const MemorySlotRow kMemorySlots[kMemorySlotCount] = {
    {0, "destructor", 0, L, nullptr},
    {1, "QueryInterface", 1, L, nullptr},
    {2, "AddRef", 0, L, nullptr},
    {3, "Release", 0, L, nullptr},
    {4, "writeMountedPluginWithOrigin", 11, S, [](M& m, W) -> int32_t {
         return writeMounted(m, WithoutOrigin<11>(w, 3).w, false);
     }},
    {5, "writeMountedPlugin", 10, S, [](M& m, W) -> int32_t { return writeMounted(m, w, false); }},
    {6, "updateMountedPlugin", 10, S, [](M& m, W) -> int32_t { return writeMounted(m, w, true); }},
    {7, "clearSlotWithOrigin", 3, S, [](M& m, W) -> int32_t { return answer(m.clearSlot(u32(w[0]), u32(w[1]))); }},
    {8, "clearSlot", 2, S, [](M& m, W) -> int32_t { return answer(m.clearSlot(u32(w[0]), u32(w[1]))); }},
    {9, "getPluginNameSize", 3, S, [](M& m, W) -> int32_t {
         if (!w[2])
             return code(0x80000003);
         std::string name;
         const int32_t r = pluginName(m, w[0], w[1], &name);
         if (r >= 0)
             *out<uint32_t>(w[2]) = uint32_t(name.size() + 1);
         return r;
     }},
    {10, "getPluginName", 4, S, [](M& m, W) -> int32_t {
         if (!w[2])
             return code(0x80000003);
         std::string name;
         const int32_t r = pluginName(m, w[0], w[1], &name);
         return r < 0 ? r : copyOut(name, w[2], w[3]);
     }},
    {11, "getLibraryNameSize", 4, S, [](M& m, W) -> int32_t {
         if (!w[3])
             return code(0x80000003);
         std::string name;
         const int32_t r = answer(m.getLibraryName(u32(w[0]), u32(w[1]), u32(w[2]), &name));
         if (r >= 0)
             *out<uint32_t>(w[3]) = uint32_t(name.size() + 1);
         return r;
     }},
    {12, "getLibraryName", 5, S, [](M& m, W) -> int32_t {
         if (!w[3])
             return code(0x80000003);
         std::string name;
         const int32_t r = answer(m.getLibraryName(u32(w[0]), u32(w[1]), u32(w[2]), &name));
         return r < 0 ? r : copyOut(name, w[3], w[4]);
     }},
    {13, "setLibraryNameWithOrigin", 6, S, [](M& m, W) -> int32_t {
         if (!w[4])
             return code(0x80000003);
         return answer(m.setLibraryName(u32(w[0]), u32(w[1]), u32(w[2]), textOf(w[4], w[5])));
     }},
    {14, "setLibraryName", 5, S, [](M& m, W) -> int32_t {
         if (!w[3])
             return code(0x80000003);
         return answer(m.setLibraryName(u32(w[0]), u32(w[1]), u32(w[2]), textOf(w[3], w[4])));
     }},
    {15, "setParameterWithOrigin", 6, S, [](M& m, W) -> int32_t {
         return answer(m.setParameter(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), int32_t(u32(w[5]))));
     }},
    {16, "setParameter", 5, S, [](M& m, W) -> int32_t {
         return answer(m.setParameter(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), int32_t(u32(w[4]))));
     }},
    {17, "getParameter", 5, S, [](M& m, W) -> int32_t {
         return answer(m.getParameter(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), out<int32_t>(w[4])));
     }},
    {18, "setParametersWithOrigin", 8, S, [](M& m, W) -> int32_t { return setParameters(m, WithoutOrigin<8>(w, 4).w); }},
    {19, "setParameters", 6, S, setParameters},
    {20, "getParameters", 6, S, [](M& m, W) -> int32_t {
         return answer(m.getParameters(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), out<int32_t>(w[4]), u32(w[5])));
     }},
    {21, "takeChangedParameterWithOrigin", 8, N, nullptr},
    {22, "takeChangedParameter", 7, N, nullptr},
    {23, "takeChangedBypassWithOrigin", 7, N, nullptr},
    {24, "takeChangedBypass", 6, N, nullptr},
    {25, "takeChangedSlot", 4, N, nullptr},
    {26, "takeChangedPluginNameWithOrigin", 7, N, nullptr},
    {27, "takeChangedPluginName", 6, N, nullptr},
    {28, "takeChangedLibraryNameWithOrigin", 8, N, nullptr},
    {29, "takeChangedLibraryName", 7, N, nullptr},
    {30, "setBypassWithOrigin", 5, S, [](M& m, W) -> int32_t {
         return answer(m.setBypass(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[4])));
     }},
    {31, "setBypass", 4, S, [](M& m, W) -> int32_t {
         return answer(m.setBypass(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3])));
     }},
    {32, "getBypass", 4, S, getBypass},
    {33, "setMeters", 4, N, nullptr},
    {34, "getMeters", 4, N, nullptr},
};

int32_t memorySlot(IRackMemoryCallback& memory, int32_t slot, const Word* words, uint32_t count)
{
    if (slot < 0 || uint32_t(slot) >= kMemorySlotCount)
        return code(0x80000002);
    const MemorySlotRow& row = kMemorySlots[slot];
    if (count < row.words || (row.words > 0 && !words))
        return code(0x80000002);
    if (!row.call)
        return kNotProvided;
    if (!memory.isOpen())
        return code(0x80000001);
    return row.call(memory, words);
}

} // namespace tq::rack
