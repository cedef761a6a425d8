#include "RackMemorySlots.h"

#include <cstring>
#include <string>

#include "olib_OVariant.h"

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

// (rack, slot, side, first, [origin], values, bytes)
int32_t setParameters(M& m, const Word* w, bool withOrigin)
{
    const uint32_t at = withOrigin ? 5 : 4;
    const uint32_t origin = withOrigin ? u32(w[4]) : 0;
    auto* values = out<const int32_t>(w[at]);
    const uint32_t bytes = u32(w[at + 1]);
    if (!values || bytes == 0)
        return code(0x80000003);
    // One value is written on its own; a run of whole values lands in one go.
    int32_t r = 0;
    if (bytes >= 4 && bytes < 8) {
        r = answer(withOrigin ? m.setParameterWithOrigin(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), origin, values[0])
                              : m.setParameter(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), values[0]));
        return r < 0 ? compose(r, 0x80000007) : r;
    }
    if (bytes < 8)
        return code(0x80000008);
    return answer(withOrigin ? m.setParametersWithOrigin(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), origin, values,
                                                         bytes)
                             : m.setParameters(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), values, bytes));
}

// A take-changed form. Its words: (rack, not read), slot, [side], [number],
// clear flag, changed, [origin], then the value or (buffer, length) at
// `result`; the word positions are the row's. A text is copied only when
// it changed, and one not shorter than the buffer fails with changed 0.
int32_t takeChanged(M& m, const Word* w, M::Changed what, bool hasSide, bool hasNumber, uint32_t clearAt,
                    uint32_t changedAt, uint32_t originAt, uint32_t resultAt, bool text)
{
    int32_t* changed = out<int32_t>(w[changedAt]);
    uint32_t* origin = originAt ? out<uint32_t>(w[originAt]) : nullptr;
    if (!changed || (originAt && !origin) || (resultAt && !w[resultAt]))
        return code(0x80000003);
    OVariant value;
    const uint32_t side = hasSide ? u32(w[2]) : 0;
    const uint32_t number = hasNumber ? u32(w[3]) : 0;
    const int32_t r = answer(m.takeChanged(what, u32(w[1]), side, number, w[clearAt] == 1, changed, origin, &value));
    if (r < 0 || *changed == 0 || !resultAt)
        return r;
    if (!text) {
        *out<int32_t>(w[resultAt]) = int32_t(value.getInteger());
        return r;
    }
    const std::string name = value.getString();
    if (name.size() >= u32(w[resultAt + 1])) {
        *changed = 0;
        return kShortBuffer;
    }
    std::memcpy(out<char>(w[resultAt]), name.c_str(), name.size() + 1);
    return r;
}

int32_t getBypass(M& m, const Word* w)
{
    if (!w[3])
        return code(0x80000003);
    return answer(m.getBypass(u32(w[0]), u32(w[1]), u32(w[2]), out<uint32_t>(w[3])));
}

#define W const Word* w
#define TAKE(what, slot, side, number, clearAt, changedAt, originAt, resultAt, text) \
    [](M& m, W) -> int32_t { \
        return takeChanged(m, w, M::Changed::what, side, number, clearAt, changedAt, originAt, resultAt, text); \
    }
constexpr auto S = MemorySlotReach::Served;
constexpr auto L = MemorySlotReach::Lifetime;
constexpr auto N = MemorySlotReach::NotBuilt;

} // namespace

const MemorySlotRow kMemorySlots[kMemorySlotCount] = {
    {0, "destructor", 0, L, nullptr},
    {1, "QueryInterface", 1, L, nullptr},
    {2, "AddRef", 0, L, nullptr},
    {3, "Release", 0, L, nullptr},
    {4, "writeMountedPluginWithOrigin", 11, S, [](M& m, W) -> int32_t {
         const WithoutOrigin<11> without(w, 3);
         const Word* v = without.w;
         if (!v[3])
             return code(0x80000003);
         return answer(m.writeMountedPluginWithOrigin(u32(v[0]), u32(v[1]), u32(v[2]), u32(w[3]),
                                                      out<const char>(v[3]), out<const uint32_t>(v[4]), u32(v[5]),
                                                      out<const uint32_t>(v[6]), u32(v[7]), u32(v[8]), u32(v[9])));
     }},
    {5, "writeMountedPlugin", 10, S, [](M& m, W) -> int32_t { return writeMounted(m, w, false); }},
    {6, "updateMountedPlugin", 10, S, [](M& m, W) -> int32_t { return writeMounted(m, w, true); }},
    {7, "clearSlotWithOrigin", 3, S, [](M& m, W) -> int32_t {
         return answer(m.clearSlotWithOrigin(u32(w[0]), u32(w[1]), u32(w[2])));
     }},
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
         return answer(m.setLibraryNameWithOrigin(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), textOf(w[4], w[5])));
     }},
    {14, "setLibraryName", 5, S, [](M& m, W) -> int32_t {
         if (!w[3])
             return code(0x80000003);
         return answer(m.setLibraryName(u32(w[0]), u32(w[1]), u32(w[2]), textOf(w[3], w[4])));
     }},
    {15, "setParameterWithOrigin", 6, S, [](M& m, W) -> int32_t {
         return answer(m.setParameterWithOrigin(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), u32(w[4]),
                                                int32_t(u32(w[5]))));
     }},
    {16, "setParameter", 5, S, [](M& m, W) -> int32_t {
         return answer(m.setParameter(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), int32_t(u32(w[4]))));
     }},
    {17, "getParameter", 5, S, [](M& m, W) -> int32_t {
         return answer(m.getParameter(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), out<int32_t>(w[4])));
     }},
    {18, "setParametersWithOrigin", 8, S, [](M& m, W) -> int32_t { return setParameters(m, w, true); }},
    {19, "setParameters", 6, S, [](M& m, W) -> int32_t { return setParameters(m, w, false); }},
    {20, "getParameters", 6, S, [](M& m, W) -> int32_t {
         return answer(m.getParameters(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), out<int32_t>(w[4]), u32(w[5])));
     }},
    {21, "takeChangedParameterWithOrigin", 8, S, TAKE(Parameter, 1, 1, 1, 4, 5, 6, 7, 0)},
    {22, "takeChangedParameter", 7, S, TAKE(Parameter, 1, 1, 1, 4, 5, 0, 6, 0)},
    {23, "takeChangedBypassWithOrigin", 7, S, TAKE(Bypass, 1, 1, 0, 3, 4, 5, 6, 0)},
    {24, "takeChangedBypass", 6, S, TAKE(Bypass, 1, 1, 0, 3, 4, 0, 5, 0)},
    {25, "takeChangedSlot", 4, S, TAKE(Slot, 1, 0, 0, 2, 3, 0, 0, 0)},
    {26, "takeChangedPluginNameWithOrigin", 7, S, TAKE(PluginName, 1, 0, 0, 2, 3, 4, 5, 1)},
    {27, "takeChangedPluginName", 6, S, TAKE(PluginName, 1, 0, 0, 2, 3, 0, 4, 1)},
    {28, "takeChangedLibraryNameWithOrigin", 8, S, TAKE(LibraryName, 1, 1, 0, 3, 4, 5, 6, 1)},
    {29, "takeChangedLibraryName", 7, S, TAKE(LibraryName, 1, 1, 0, 3, 4, 0, 5, 1)},
    {30, "setBypassWithOrigin", 5, S, [](M& m, W) -> int32_t {
         return answer(m.setBypassWithOrigin(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3]), u32(w[4])));
     }},
    {31, "setBypass", 4, S, [](M& m, W) -> int32_t {
         return answer(m.setBypass(u32(w[0]), u32(w[1]), u32(w[2]), u32(w[3])));
     }},
    {32, "getBypass", 4, S, getBypass},
    {33, "setMeters", 4, S, [](M& m, W) -> int32_t {
         return answer(m.setMeters(u32(w[0]), u32(w[1]), out<const uint32_t>(w[2]), u32(w[3])));
     }},
    {34, "getMeters", 4, S, [](M& m, W) -> int32_t {
         return answer(m.getMeters(u32(w[0]), u32(w[1]), out<uint32_t>(w[2]), u32(w[3])));
     }},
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
