#include "RackOperations.h"

#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "RackGeometry.h"
#include "RackMemorySlots.h"
#include "RackNumbers.h"
#include "RackPlugins.h"
#include "units/InterfaceLists.h"
#include "units/Registry.h"
#include "units/RegistryOperations.h"
#include "units/OperationRows.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
using Kestrel::kNotProvided;
using Kestrel::Word;
using H = CKestrelHostVega;
using F = BindingForm;

using rowwords::out;
using rowwords::i32;
using rowwords::on;

int32_t registry(H& h, int32_t k, const std::vector<Word>& w)
{
    return tqRegistryOperation(*h.racks().registry, k, w.data(), uint32_t(w.size()));
}
int32_t memory(H& h, int32_t k, const std::vector<Word>& w)
{
    return tq::rack::memorySlot(h.memory(), k, w.data(), uint32_t(w.size()));
}
std::vector<Word> words(const Word* w, uint32_t from, uint32_t to)
{
    return std::vector<Word>(w + from, w + to);
}

// Whether a class is dual mono: its "$GuiType" says "DualMono"; a class
// without one is a plain (Normal) plug-in.
int32_t isDualMono(H& h, Word cls, bool* dual)
{
    std::string gui;
    *dual = false;
    const Catalogue& c = h.racks().registry->catalogue();
    if (size_t(cls) >= c.size())
        return code(0x80000002);
    *dual = c.getProperty(size_t(cls), "$GuiType", &gui) >= 0 && gui == "DualMono";
    return 0;
}
int32_t parameterCount(H& h, Word cls, uint32_t* count)
{
    return registry(h, 29, {cls, Word(count)});
}

// The instance in a rack slot, by the slot table: the rack number's
// failure `first`, the table's `first + 1`.
int32_t instanceAt(H& h, Word rack, Word slot, int32_t* id, uint32_t first = 0x80000002)
{
    int32_t key = 0;
    int32_t r = tq::rack::toOneBased(i32(rack), &key);
    if (r < 0)
        return compose(r, first);
    if ((r = h.racks().host->findInstanceOfSlot(key, i32(slot), id)) < 0)
        return compose(r, first + 1);
    return r;
}

// The instance form's three steps: the registry's operation k with the
// instance in place of (rack, slot) and the given words after it.
int32_t onInstance(H& h, int32_t k, Word rack, Word slot, const std::vector<Word>& rest)
{
    int32_t id = 0;
    const int32_t r = instanceAt(h, rack, slot, &id);
    if (r < 0)
        return r;
    std::vector<Word> w{Word(uint32_t(id))};
    w.insert(w.end(), rest.begin(), rest.end());
    return on(registry(h, k, w), 0x80000004);
}

// The class the rack memory names for a slot.
int32_t configuredClass(H& h, Word rack, Word slot, uint32_t* cls)
{
    std::string name;
    const int32_t r = int32_t(h.memory().getPluginName(uint32_t(rack), uint32_t(slot), &name));
    if (r < 0)
        return compose(r, 0x80000006);
    return on(registry(h, 7, {Word(name.c_str()), Word(cls)}), 0x80000007);
}

int32_t getPluginClass(H& h, const Word* w)
{
    // rack, slot, source, class output
    if (!w[3])
        return code(0x80000002);
    switch (uint8_t(w[2])) {
    case 0: {
        int32_t id = 0;
        const int32_t r = instanceAt(h, w[0], w[1], &id, 0x80000003);
        if (r < 0)
            return r;
        return on(registry(h, 8, {Word(uint32_t(id)), w[3]}), 0x80000005);
    }
    case 1:
        return configuredClass(h, w[0], w[1], out<uint32_t>(w[3]));
    default:
        return code(0x80000008);
    }
}

int32_t splitToAbsolute(H& h, Word cls, int32_t side, uint32_t index, uint32_t* absolute)
{
    if (!absolute)
        return code(0x80000002);
    *absolute = index;
    bool dual = false;
    int32_t r = isDualMono(h, cls, &dual);
    if (r < 0)
        return compose(r, 0x80000004);
    if (!dual)
        return side == 1 ? code(0x80000006) : 0;
    uint32_t count = 0;
    if ((r = parameterCount(h, cls, &count)) < 0)
        return compose(r, 0x80000005);
    if (side == 1)
        *absolute = count / 2 + index;
    return 0;
}

int32_t splitFromAbsolute(H& h, Word cls, uint32_t absolute, int32_t* side, uint32_t* index)
{
    if (!side || !index)
        return code(0x80000002);
    *side = 0;
    *index = absolute;
    bool dual = false;
    int32_t r = isDualMono(h, cls, &dual);
    if (r < 0)
        return compose(r, 0x80000004);
    if (!dual)
        return 0;
    uint32_t count = 0;
    if ((r = parameterCount(h, cls, &count)) < 0)
        return compose(r, 0x80000005);
    if (absolute >= count / 2) {
        *side = 1;
        *index = absolute - count / 2;
    }
    return 0;
}

// (side, index) of the plug-in the rack memory names for the slot as its
// absolute parameter index.
int32_t mapSideIndex(H& h, Word rack, Word slot, Word side, Word index, uint32_t* absolute)
{
    uint32_t cls = 0;
    int32_t r = configuredClass(h, rack, slot, &cls);
    if (r < 0)
        return compose(r, 0x80000002);
    return on(splitToAbsolute(h, cls, i32(side), uint32_t(index), absolute), 0x80000003);
}

// The side form: rack, slot, side, index, then `more` words.
int32_t onSide(H& h, int32_t k, const Word* w, uint32_t more)
{
    uint32_t absolute = 0;
    int32_t r = mapSideIndex(h, w[0], w[1], w[2], w[3], &absolute);
    if (r < 0)
        return compose(r, 0x80000002);
    std::vector<Word> rest{Word(absolute)};
    rest.insert(rest.end(), w + 4, w + 4 + more);
    return on(onInstance(h, k, w[0], w[1], rest), 0x80000003);
}

int32_t getSideParameterCount(H& h, const Word* w)
{
    // class, side, count output
    if (!w[2])
        return code(0x80000002);
    uint32_t* result = out<uint32_t>(w[2]);
    *result = 0;
    uint32_t count = 0;
    int32_t r = parameterCount(h, w[0], &count);
    if (r < 0)
        return compose(r, 0x80000003);
    bool dual = false;
    if ((r = isDualMono(h, w[0], &dual)) < 0)
        return compose(r, 0x80000005);
    if (dual)
        *result = count / 2;
    else if (i32(w[1]) == 0)
        *result = count;
    return 0;
}

int32_t getSideInitialValues(H& h, const Word* w)
{
    // class, side, values, byte length
    uint32_t* values = out<uint32_t>(w[2]);
    const uint32_t bytes = uint32_t(w[3]);
    // A list with no room answers before anything is asked.
    if (!values && bytes > 0)
        return code(0x80000002);
    uint32_t count = 0;
    int32_t r = parameterCount(h, w[0], &count);
    if (r < 0)
        return compose(r, 0x80000002);
    if (count == 0)
        return code(0x80000003);
    std::vector<uint32_t> all(count, 0);
    if ((r = registry(h, 30, {w[0], Word(all.data()), Word(count * 4)})) < 0)
        return compose(r, 0x80000004);
    bool dual = false;
    if ((r = isDualMono(h, w[0], &dual)) < 0)
        return compose(r, 0x80000005);
    const int32_t side = i32(w[1]);
    uint32_t first = 0, n = 0;
    if (dual) {
        n = count / 2;
        first = side == 1 ? count / 2 : 0;
    } else {
        n = side == 0 ? count : 0;
    }
    if (n == 0)
        return code(0x80000006);
    // Only whole values that fit the caller's length are written: a length
    // that is no multiple of 4 never has a value run past its end.
    for (uint32_t i = 0; i < n && bytes / 4 > i; ++i)
        values[i] = all[first + i];
    return 0;
}

// Per-side counts of the running instance (rows 55, 56, 101): rack, slot,
// side, count output.
template <int32_t K, uint32_t Other>
int32_t sideCount(H& h, const Word* w)
{
    if (!w[3])
        return code(0x80000002);
    uint32_t* result = out<uint32_t>(w[3]);
    *result = 0;
    uint32_t count = 0;
    int32_t r = onInstance(h, K, w[0], w[1], {Word(&count)});
    if (r < 0)
        return compose(r, 0x80000003);
    uint32_t cls = 0;
    if ((r = configuredClass(h, w[0], w[1], &cls)) < 0)
        return compose(r, 0x80000004);
    bool dual = false;
    if ((r = isDualMono(h, cls, &dual)) < 0)
        return compose(r, 0x80000005);
    (void)Other; // every class is Normal or DualMono here
    if (dual)
        *result = count / 2;
    else if (i32(w[2]) == 0)
        *result = count;
    return 0;
}

// The mount record of a plug-in's own values goes into the rack memory;
// nothing starts: the rack controller mounts what the memory names.
int32_t doMount(H& h, Word rack, Word slot, const Word* origin, Word name, Word bypassL, Word bypassR)
{
    if (!name)
        return compose(code(0x80000002), 0x80000002);
    const std::string plugin = out<const char>(name);
    int32_t span = 0;
    int32_t r = h.racks().host->checkFit(i32(rack), i32(slot), plugin, &span);
    if (r < 0)
        return compose(r, 0x80000002);
    uint32_t cls = 0, count = 0;
    if ((r = registry(h, 7, {name, Word(&cls)})) < 0)
        return compose(r, 0x80000003);
    if ((r = parameterCount(h, cls, &count)) < 0)
        return compose(r, 0x80000004);
    std::vector<uint32_t> values(count, 0);
    if ((r = registry(h, 30, {Word(cls), Word(values.data()), Word(count * 4)})) < 0)
        return compose(r, 0x80000005);
    bool dual = false;
    if ((r = isDualMono(h, cls, &dual)) < 0)
        return compose(r, 0x80000006);
    // An odd count leaves its last value out of both halves.
    const uint32_t half = count / 2;
    const uint32_t* right = dual ? values.data() + half : nullptr;
    const uint32_t leftBytes = dual ? half * 4 : count * 4, rightBytes = dual ? half * 4 : 0;
    const uint32_t bypassRight = dual ? uint32_t(bypassR) : 0;
    r = origin ? int32_t(h.memory().writeMountedPluginWithOrigin(uint32_t(rack), uint32_t(slot), uint32_t(span),
                                                                 uint32_t(*origin), plugin, values.data(), leftBytes,
                                                                 right, rightBytes, uint32_t(bypassL), bypassRight))
               : int32_t(h.memory().writeMountedPlugin(uint32_t(rack), uint32_t(slot), uint32_t(span), plugin,
                                                       values.data(), leftBytes, right, rightBytes,
                                                       uint32_t(bypassL), bypassRight));
    return on(r, dual ? 0x80000008 : 0x80000007);
}

// An empty record in place of the plug-in the memory names; a slot that
// names none cannot be unmounted.
int32_t doUmount(H& h, Word rack, Word slot, const Word* origin)
{
    uint32_t cls = 0, count = 0;
    int32_t r = configuredClass(h, rack, slot, &cls);
    if (r < 0)
        return compose(r, 0x80000002);
    if ((r = parameterCount(h, cls, &count)) < 0)
        return compose(r, 0x80000003);
    const std::vector<uint32_t> zeros(count, 0);
    bool dual = false;
    if ((r = isDualMono(h, cls, &dual)) < 0)
        return compose(r, 0x80000005);
    const uint32_t bytes = dual ? count / 2 * 4 : count * 4;
    const uint32_t* right = dual ? zeros.data() + count / 2 : nullptr;
    r = origin ? int32_t(h.memory().writeMountedPluginWithOrigin(uint32_t(rack), uint32_t(slot), 1, uint32_t(*origin),
                                                                 std::string(), zeros.data(), bytes, right,
                                                                 dual ? bytes : 0, 0, 0))
               : int32_t(h.memory().writeMountedPlugin(uint32_t(rack), uint32_t(slot), 1, std::string(), zeros.data(),
                                                       bytes, right, dual ? bytes : 0, 0, 0));
    return on(r, dual ? 0x80000007 : 0x80000006);
}

bool mountLocked(H& h) { return h.mountLock() == 1; }

// Writes by source (rows 62 and 63): the rack memory (source 1) or the
// running instance (any other).
int32_t setBySource(H& h, const Word* w, bool withOrigin)
{
    // rack, slot, side, first, [origin], values, bytes, source
    const uint32_t at = withOrigin ? 5 : 4;
    const Word source = w[at + 2];
    if (mountLocked(h) && source != 6)
        return code(0x80000007);
    if (source == 1) {
        uint32_t cls = 0;
        int32_t r = configuredClass(h, w[0], w[1], &cls);
        if (r < 0)
            return compose(r, 0x80000002);
        std::vector<Word> m = words(w, 0, 4);
        if (withOrigin)
            m.push_back(w[4]);
        m.insert(m.end(), {w[at], w[at + 1]});
        if (withOrigin)
            m.push_back(1);
        return on(memory(h, withOrigin ? 18 : 19, m), 0x80000003);
    }
    uint32_t absolute = 0;
    int32_t r = mapSideIndex(h, w[0], w[1], w[2], w[3], &absolute);
    if (r < 0)
        return compose(r, 0x80000004);
    std::vector<Word> rest{Word(absolute)};
    if (withOrigin)
        rest.push_back(w[4]);
    rest.insert(rest.end(), {w[at], w[at + 1], source});
    return on(onInstance(h, withOrigin ? 49 : 50, w[0], w[1], rest), 0x80000005);
}

// What an instance changed reaches the slot table first, then the rack
// memory by side (rows 146, 147, 149, 150).
int32_t relayValues(H& h, const Word* w, bool withOrigin, bool block)
{
    // 146/147: rack, slot, index, [origin], value, count, gui type
    // 149/150: rack, slot, first, [origin], values, bytes, count, gui type, value
    const uint32_t at = withOrigin ? 4 : 3;
    int32_t key = 0;
    int32_t r = tq::rack::toOneBased(i32(w[0]), &key);
    if (r < 0)
        return compose(r, 0x80000002);
    const uint32_t index = uint32_t(w[2]);
    const uint32_t single = uint32_t(w[at]);
    const uint32_t* values = block ? out<const uint32_t>(w[at]) : &single;
    const uint32_t n = block ? uint32_t(w[at + 1]) / 4 : 1;
    if ((r = h.racks().host->updateMirrorValues(key, i32(w[1]), index, values, n)) < 0)
        return compose(r, 0x80000003);
    const uint32_t count = uint32_t(w[block ? at + 2 : at + 1]);
    const Word gui = w[block ? at + 3 : at + 2];
    uint32_t side = 0, within = index;
    if (gui == 1 && index >= count / 2) {
        side = 1;
        within = index - count / 2;
    } else if (gui != 0 && gui != 1) {
        return code(block ? 0x80000008 : 0x8000000A);
    }
    std::vector<Word> m{w[0], w[1], Word(side), Word(within)};
    if (withOrigin)
        m.push_back(w[3]);
    if (block)
        m.insert(m.end(), {w[at], w[at + 1], w[at + 4]});
    else
        m.push_back(w[at]);
    r = memory(h, block ? (withOrigin ? 18 : 19) : (withOrigin ? 15 : 16), m);
    if (r >= 0)
        return r;
    if (gui == 0)
        return compose(r, 0x80000005);
    return compose(r, block ? 0x80000007 : 0x80000009);
}

int32_t relayBypass(H& h, const Word* w, bool withOrigin)
{
    // rack, slot, side, [origin], value
    int32_t key = 0;
    int32_t r = tq::rack::toOneBased(i32(w[0]), &key);
    if (r < 0)
        return compose(r, 0x80000002);
    const Word value = w[withOrigin ? 4 : 3];
    if ((r = h.racks().host->updateMirrorBypass(key, i32(w[1]), i32(w[2]), i32(value))) < 0)
        return compose(r, 0x80000003);
    std::vector<Word> m = words(w, 0, withOrigin ? 5 : 4);
    return on(memory(h, withOrigin ? 30 : 31, m), 0x80000004);
}

// Rows 129 and 130: rack indices, each with a plug-in name. The indices
// become rack numbers (step 2); the text goes to the slot table's one-value
// operation, which keeps nothing and answers 0 (step 3); both lists must
// hold `count` entries (step 4).
int32_t rackNameList(Word racks, Word names, Word count, std::vector<uint32_t>* numbers, std::vector<KeyedText>* list)
{
    const uint32_t n = uint32_t(count);
    int32_t r = tq::rack::copyListToOneBased(out<const uint32_t>(racks), n * 4, numbers);
    if (r < 0)
        return compose(r, 0x80000002);
    r = fillKeyedTexts(numbers->data(), uint32_t(numbers->size() * 4), out<const char* const>(names),
                       uint32_t(n * sizeof(const char*)), list);
    return r < 0 ? compose(r, 0x80000004) : 0;
}

// Row 130: the rack set {quiet flag, rack numbers} with what the slot
// table holds of each running instance goes to the registry's restore;
// each rack is then followed up.
int32_t restoreRackPlugins(H& h, const Word* w)
{
    // quiet flag, rack indices, plug-in names, count, text
    std::vector<uint32_t> numbers;
    std::vector<KeyedText> names;
    int32_t r = rackNameList(w[1], w[2], w[3], &numbers, &names);
    if (r < 0)
        return r;
    RackSet set;
    set.leadValue = uint32_t(w[0]);
    set.rackKeys = numbers;
    if ((r = h.racks().host->exportSlotTable(&set)) < 0)
        return compose(r, 0x80000006);
    r = registry(h, 111, {Word(numbers.empty() ? 0 : numbers.front()), Word(&set)});
    if (r < 0)
        return compose(r, 0x80000007);
    for (uint32_t number : numbers)
        if ((r = h.followUpRack(int32_t(number), i32(w[0]))) < 0)
            return compose(r, 0x80000008);
    return r;
}

// Take-changed forwards (rows 67 to 75): the listed outputs must be given;
// changed and value are cleared before the memory is asked.
struct TakeChanged {
    int32_t position;
    int32_t slot;
    uint32_t words;
    std::vector<uint32_t> required;
    int32_t changed;
    int32_t value; // -1: none
    uint32_t barrier;
};
const TakeChanged kTakeChanged[] = {
    {67, 21, 8, {5, 6, 7}, 5, 7, 0x80000008}, {68, 22, 7, {5, 6}, 5, 6, 0x80000008},
    {69, 23, 7, {4, 5, 6}, 4, 6, 0x80000004}, {70, 24, 6, {4, 5}, 4, 5, 0x80000004},
    {71, 25, 4, {3}, 3, -1, 0x80000004},      {72, 26, 7, {3, 4, 5, 6}, 3, -1, 0x80000004},
    {73, 27, 6, {3, 4, 5}, 3, -1, 0x80000004}, {74, 28, 8, {4, 5, 6, 7}, 4, -1, 0x80000004},
    {75, 29, 7, {4, 5, 6}, 4, -1, 0x80000004},
};

template <int32_t P>
int32_t takeChanged(H& h, const Word* w)
{
    const TakeChanged& t = kTakeChanged[P - 67];
    for (uint32_t i : t.required)
        if (!w[i])
            return code(0x80000002);
    *out<int32_t>(w[t.changed]) = 0;
    if (t.value >= 0)
        *out<int32_t>(w[t.value]) = 0;
    return on(memory(h, t.slot, words(w, 0, t.words)), 0x80000003);
}

#define W const Word* w
#define HR(p, n, k) {p, nullptr, n, F::Registry, k, 0, 0, 0x80000003}
#define MR(p, name, n, k) {p, name, n, F::Memory, k, 0, 0, 0x80000003}
#define NR(p, more, k) {p, nullptr, 1 + (more), F::RackNumber, k, 0, 0, 0x80000004}
#define IR(p, more, k) {p, nullptr, 2 + (more), F::Instance, k, 0, 0, 0x80000005}
#define IN(p, name, more, k) {p, name, 2 + (more), F::Instance, k, 0, 0, 0x80000005}
#define SR(p, more, k) {p, nullptr, 4 + (more), F::Side, k, 0, 0, 0x80000004}
#define SN(p, name, more, k) {p, name, 4 + (more), F::Side, k, 0, 0, 0x80000004}
#define DR(p, name, n, own, slot, src) {p, name, n, F::Source, slot, own, src, 0x80000004}
#define OWN(p, name, n, barrier, ...) {p, name, n, F::Own, 0, 0, 0, barrier, __VA_ARGS__}
#define TAKE(p, name, n, barrier) {p, name, n, F::MemoryUnlocked, 0, 0, 0, barrier, takeChanged<p>}
#define LIFE(p, name, n) {p, name, n, F::Lifetime}
#define NONE(p, name, n) {p, name, n, F::NotBuilt}

const BindingOperationRow kRows[kBindingOperationCount] = {
    LIFE(0, "~CKestrelHostVega", 1),
    LIFE(1, "QueryInterface", 1),
    LIFE(2, "AddRef", 0),
    LIFE(3, "Release", 0),
    LIFE(4, "open", 0),
    LIFE(5, "close", 0),
    LIFE(6, "setPluginFolder", 1),
    HR(7, 1, 4), HR(8, 4, 5), HR(9, 1, 6),
    {10, "findPluginClass", 2, F::Registry, 7, 0, 0, 0x80000003},
    OWN(11, "getPluginClass", 4, 0x80000009, getPluginClass),
    HR(12, 2, 9), HR(13, 3, 11),
    {14, "getPluginClassNameLength", 2, F::Registry, 12, 0, 0, 0x80000003},
    {15, "getPluginClassName", 3, F::Registry, 13, 0, 0, 0x80000003},
    HR(16, 2, 14), HR(17, 3, 15), HR(18, 2, 16), HR(19, 3, 17), HR(20, 4, 18),
    {21, "getPluginPropertyLength", 3, F::Registry, 19, 0, 0, 0x80000003},
    {22, "getPluginProperty", 4, F::Registry, 20, 0, 0, 0x80000003},
    HR(23, 3, 21), HR(24, 4, 22), HR(25, 5, 23), HR(26, 6, 24), HR(27, 2, 25), HR(28, 3, 26),
    OWN(29, "getClassEncoderAssignSide", 5, 0x80000004, [](H& h, W) -> int32_t {
        uint32_t absolute = 0;
        const int32_t r = registry(h, 27, {w[0], w[1], w[2], Word(&absolute)});
        if (r < 0)
            return compose(r, 0x80000002);
        return on(splitFromAbsolute(h, w[0], absolute, out<int32_t>(w[3]), out<uint32_t>(w[4])), 0x80000003);
    }),
    OWN(30, "getPluginSpan", 2, 0x80000003, [](H& h, W) -> int32_t {
        // The TQ racks take a class's span from the TQ library's plug-in
        // table, not from the registry's rack table.
        if (!w[1])
            return compose(code(0x80000002), 0x80000002);
        std::string name;
        uint32_t span = 0;
        bool dual = false;
        int32_t r = h.racks().registry->catalogue().getName(size_t(w[0]), &name);
        if (r >= 0)
            r = int32_t(tq::rack::isDualMonoPluginName(&dual, &span, name));
        if (r < 0)
            return compose(r, 0x80000002);
        *out<int32_t>(w[1]) = int32_t(span);
        return 0;
    }),
    OWN(31, "getSideParameterCount", 3, 0x80000008, getSideParameterCount),
    OWN(32, "getSideInitialValues", 4, 0x80000007, getSideInitialValues),
    OWN(33, "mountWithOrigin", 6, 0x80000004, [](H& h, W) -> int32_t {
        if (mountLocked(h))
            return code(0x80000002);
        return on(doMount(h, w[0], w[1], &w[2], w[3], w[4], w[5]), 0x80000003);
    }),
    OWN(34, "mount", 5, 0x80000004, [](H& h, W) -> int32_t {
        if (mountLocked(h))
            return code(0x80000002);
        return on(doMount(h, w[0], w[1], nullptr, w[2], w[3], w[4]), 0x80000003);
    }),
    OWN(35, "mountWithValues", 9, 0x80000009, [](H& h, W) -> int32_t {
        const char* name = out<const char>(w[2]);
        return h.mountWithValues(i32(w[0]), i32(w[1]), name ? name : "", out<const uint32_t>(w[3]),
                                 uint32_t(w[4]), out<const uint32_t>(w[5]), uint32_t(w[6]), i32(w[7]), i32(w[8]));
    }),
    OWN(36, "umountWithOrigin", 3, 0x80000009, [](H& h, W) -> int32_t {
        if (mountLocked(h))
            return code(0x80000002);
        return on(doUmount(h, w[0], w[1], &w[2]), 0x8000000B);
    }),
    OWN(37, "umount", 2, 0x80000009, [](H& h, W) -> int32_t {
        if (mountLocked(h))
            return code(0x80000002);
        return on(doUmount(h, w[0], w[1], nullptr), 0x8000000B);
    }),
    DR(38, "getPluginNameSize", 4, 39, 9, 2),
    IN(39, "getInstancePluginNameSize", 1, 36),
    DR(40, "getPluginName", 5, 41, 10, 2),
    IN(41, "getInstancePluginName", 2, 37),
    MR(42, "getLibraryNameSize", 4, 11),
    MR(43, "getLibraryName", 5, 12),
    MR(44, "setLibraryNameWithOrigin", 6, 13),
    MR(45, "setLibraryName", 5, 14),
    IR(46, 2, 38),
    OWN(47, "setBypassReporting", 5, 0x80000005, [](H& h, W) -> int32_t {
        if (mountLocked(h))
            return code(0x80000006);
        return onInstance(h, 39, w[0], w[1], {w[2], w[3], w[4], 0});
    }),
    OWN(48, "setBypassWithReport", 4, 0x80000005, [](H& h, W) -> int32_t {
        if (mountLocked(h))
            return code(0x80000006);
        return onInstance(h, 40, w[0], w[1], {w[2], w[3], 0});
    }),
    IR(49, 2, 41),
    DR(50, "getBypass", 5, 51, 32, 3),
    IN(51, "getInstanceBypass", 2, 42),
    IR(52, 2, 123), IR(53, 2, 124), IR(54, 1, 125),
    OWN(55, "getSideParameterCountOfSlot", 4, 0x80000009, (sideCount<43, 0x80000008>)),
    OWN(56, "getSideSubCountOfSlot", 4, 0x80000008, (sideCount<44, 0x80000007>)),
    OWN(57, "setHeldValueReporting", 6, 0x80000004, [](H& h, W) -> int32_t {
        return mountLocked(h) ? code(0x80000005) : onSide(h, 45, w, 2);
    }),
    OWN(58, "setHeldValueBySide", 5, 0x80000004, [](H& h, W) -> int32_t {
        return mountLocked(h) ? code(0x80000005) : onSide(h, 46, w, 1);
    }),
    SR(59, 1, 47),
    DR(60, "getParameter", 6, 61, 17, 4),
    SN(61, "getInstanceParameter", 1, 48),
    OWN(62, "setParametersWithOrigin", 8, 0x80000006, [](H& h, W) -> int32_t { return setBySource(h, w, true); }),
    OWN(63, "setParameters", 7, 0x80000006, [](H& h, W) -> int32_t { return setBySource(h, w, false); }),
    SR(64, 2, 51),
    DR(65, "getParameters", 7, 66, 20, 4),
    SR(66, 2, 52),
    TAKE(67, "takeChangedParameterWithOrigin", 8, 0x80000008),
    TAKE(68, "takeChangedParameter", 7, 0x80000008),
    TAKE(69, "takeChangedBypassWithOrigin", 7, 0x80000004),
    TAKE(70, "takeChangedBypass", 6, 0x80000004),
    TAKE(71, "takeChangedSlot", 4, 0x80000004),
    TAKE(72, "takeChangedPluginNameWithOrigin", 7, 0x80000004),
    TAKE(73, "takeChangedPluginName", 6, 0x80000004),
    TAKE(74, "takeChangedLibraryNameWithOrigin", 8, 0x80000004),
    TAKE(75, "takeChangedLibraryName", 7, 0x80000004),
    SR(76, 3, 57), SR(77, 2, 58), SR(78, 1, 59), SR(79, 1, 60), SR(80, 2, 61), SR(81, 2, 62), SR(82, 1, 63),
    SR(83, 1, 64), SR(84, 1, 65), SR(85, 1, 66), SR(86, 1, 67), SR(87, 1, 68), SR(88, 2, 69), SR(89, 2, 70),
    SR(90, 1, 71), SR(91, 1, 72), SR(92, 1, 73), SR(93, 1, 74), SR(94, 2, 75), SR(95, 1, 76), SR(96, 3, 77),
    SR(97, 3, 78),
    IR(98, 1, 79), IR(99, 2, 80), IR(100, 3, 81),
    OWN(101, "getSideCountOfSlot", 4, 0x80000008, (sideCount<82, 0x80000007>)),
    OWN(102, "presetByIndexOfSlot", 6, 0x80000004, [](H& h, W) -> int32_t {
        return on(onInstance(h, 83, w[0], w[1], {w[2], w[4], w[5]}), 0x80000003);
    }),
    OWN(103, "presetRangeOfSlot", 7, 0x80000004, [](H& h, W) -> int32_t {
        return on(onInstance(h, 84, w[0], w[1], {w[2], w[4], w[5], w[6]}), 0x80000003);
    }),
    IR(104, 2, 85),
    OWN(105, "openEditorOfSlot", 9, 0x80000007, [](H& h, W) -> int32_t {
        if (!w[8])
            return code(0x80000002);
        int32_t id = 0;
        int32_t r = instanceAt(h, w[0], w[1], &id, 0x80000003);
        if (r < 0)
            return r;
        int32_t handle = 0;
        if ((r = registry(h, 86, {Word(uint32_t(id)), Word(&handle)})) < 0)
            return compose(r, 0x80000005);
        std::vector<Word> open{Word(uint32_t(id)), Word(uint32_t(handle))};
        open.insert(open.end(), w + 2, w + 8);
        if ((r = registry(h, 87, open)) < 0)
            return compose(r, 0x80000006);
        *out<int32_t>(w[8]) = handle;
        return r;
    }),
    IR(106, 1, 88), IR(107, 2, 89), IR(108, 5, 90), IR(109, 1, 91), IR(110, 1, 92),
    HR(111, 0, 94),
    OWN(112, "editorParameterOfSlot", 7, 0x80000004, [](H& h, W) -> int32_t {
        uint32_t absolute = 0;
        int32_t r = onInstance(h, 95, w[0], w[1], {w[2], w[3], w[4], Word(&absolute)});
        if (r < 0)
            return compose(r, 0x80000002);
        uint32_t cls = 0;
        if ((r = configuredClass(h, w[0], w[1], &cls)) < 0 ||
            (r = splitFromAbsolute(h, cls, absolute, out<int32_t>(w[5]), out<uint32_t>(w[6]))) < 0)
            return compose(r, 0x80000003);
        return r;
    }),
    SR(113, 1, 96), SR(114, 0, 97),
    IR(115, 2, 98), IR(116, 5, 99), IR(117, 5, 100), IR(118, 5, 101), IR(119, 5, 102), IR(120, 4, 103),
    IR(121, 4, 104), IR(122, 5, 105),
    OWN(123, "getFirstRackNumber", 1, 0, [](H& h, W) -> int32_t {
        if (!w[0])
            return code(0x80000002);
        // The TQ host serves one rack, index 0, from its opening on; before
        // that its rack list is empty.
        std::vector<uint32_t> racks;
        const int32_t r = h.isOpen() ? tq::rack::makeFirstUnitList(&racks) : 0;
        if (r < 0 || racks.empty())
            return code(0x80000003);
        *out<int32_t>(w[0]) = int32_t(racks.front()) + 1;
        return 0;
    }),
    OWN(124, "syncAllSlots", 1, 0x80000006, [](H& h, W) -> int32_t { return h.syncAllSlots(i32(w[0])); }),
    HR(125, 1, 107),
    NR(126, 4, 108),
    OWN(127, "checkPluginFits", 4, 0x80000007, [](H& h, W) -> int32_t {
        if (!w[2] || !w[3])
            return code(0x80000002);
        return h.checkPluginFits(i32(w[0]), i32(w[1]), out<const char>(w[2]), out<int32_t>(w[3]));
    }),
    NR(128, 4, 109),
    OWN(129, "setRackPlugins", 4, 0x80000006, [](H& h, W) -> int32_t {
        // rack indices, plug-in names, count, text
        std::vector<uint32_t> numbers;
        std::vector<KeyedText> names;
        const int32_t r = rackNameList(w[0], w[1], w[2], &numbers, &names);
        if (r < 0)
            return r;
        return on(registry(h, 110, {Word(&names)}), 0x80000005);
    }),
    OWN(130, "restoreRackPlugins", 5, 0x80000009, restoreRackPlugins),
    NR(131, 0, 112), NR(132, 2, 113),
    HR(133, 1, 114), HR(134, 2, 115),
    NR(135, 2, 116), NR(136, 3, 117),
    OWN(137, "applyToSlots", 7, 0x80000006, [](H& h, W) -> int32_t {
        const uint32_t bytes = uint32_t(w[1]);
        if (bytes % 4 != 0)
            return code(0x80000002);
        const auto* racks = out<const uint32_t>(w[2]);
        const auto* slots = out<const uint32_t>(w[3]);
        if (!racks || !slots || bytes == 0)
            return 0;
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < bytes / 4; ++i) {
            int32_t id = 0;
            const int32_t r = instanceAt(h, racks[i], slots[i], &id, 0x80000003);
            if (r < 0)
                return r;
            ids.push_back(uint32_t(id));
        }
        return on(registry(h, 118, {w[0], Word(ids.size() * 4), Word(ids.data()), w[4], w[5], w[6]}), 0x80000005);
    }),
    HR(138, 4, 119), HR(139, 4, 120), HR(140, 7, 135),
    {141, "newInstanceId", 1, F::Registry, 33, 0, 0, 0x80000003},
    OWN(142, "doMount", 5, 0x8000000A, [](H& h, W) -> int32_t { return doMount(h, w[0], w[1], nullptr, w[2], w[3], w[4]); }),
    OWN(143, "doUmount", 2, 0x80000009, [](H& h, W) -> int32_t { return doUmount(h, w[0], w[1], nullptr); }),
    OWN(144, "createInstance", 10, 0x8000000A, [](H& h, W) -> int32_t {
        const char* name = out<const char>(w[3]);
        return h.createInstance(i32(w[0]), i32(w[1]), i32(w[2]), name ? name : "", out<const uint32_t>(w[4]),
                                uint32_t(w[5]), i32(w[6]), i32(w[7]), out<int32_t>(w[8]), out<int32_t>(w[9]));
    }),
    OWN(145, "destroyInstance", 2, 0x80000009, [](H& h, W) -> int32_t { return h.destroyInstance(i32(w[0]), i32(w[1])); }),
    OWN(146, "relaySetParameterWithOrigin", 7, 0x8000000B, [](H& h, W) -> int32_t { return relayValues(h, w, true, false); }),
    OWN(147, "relaySetParameter", 6, 0x8000000B, [](H& h, W) -> int32_t { return relayValues(h, w, false, false); }),
    // The console side of the TQ library takes no plug-in notifications here.
    NONE(148, "relayConsoleOp4", 4),
    OWN(149, "relaySetParametersWithOrigin", 9, 0x80000009, [](H& h, W) -> int32_t { return relayValues(h, w, true, true); }),
    OWN(150, "relaySetParameters", 8, 0x80000009, [](H& h, W) -> int32_t { return relayValues(h, w, false, true); }),
    NONE(151, "relayConsoleOp5", 6),
    OWN(152, "relaySetBypassWithOrigin", 5, 0x80000004, [](H& h, W) -> int32_t { return relayBypass(h, w, true); }),
    OWN(153, "relaySetBypass", 4, 0x80000004, [](H& h, W) -> int32_t { return relayBypass(h, w, false); }),
    NONE(154, "relayConsoleOp6", 4),
    HR(155, 1, 126), HR(156, 1, 127), HR(157, 1, 128), HR(158, 1, 129),
    OWN(159, "getInstanceAtSlot", 3, 0x80000004, [](H& h, W) -> int32_t {
        if (!w[2])
            return compose(code(0x80000001), 0x80000003);
        return instanceAt(h, w[0], w[1], out<int32_t>(w[2]));
    }),
    OWN(160, "getSlotOfInstance", 3, 0x80000004, [](H& h, W) -> int32_t {
        int32_t key = 0;
        int32_t r = h.racks().host->findSlotOfInstance(i32(w[0]), &key, out<int32_t>(w[2]));
        if (r < 0)
            return compose(r, 0x80000002);
        return on(tq::rack::toZeroBased(key, out<int32_t>(w[1])), 0x80000003);
    }),
    HR(161, 1, 31),
    OWN(162, "getSlotOfInstanceId", 3, 0x80000005, [](H& h, W) -> int32_t {
        // An instance is known by its id here.
        if (!h.racks().registry->unit(i32(w[0])))
            return compose(code(0x80000002), 0x80000002);
        int32_t key = 0;
        int32_t r = h.racks().host->findSlotOfInstance(i32(w[0]), &key, out<int32_t>(w[2]));
        if (r < 0)
            return compose(r, 0x80000003);
        return on(tq::rack::toZeroBased(key, out<int32_t>(w[1])), 0x80000004);
    }),
    OWN(163, "setMountLock", 1, 0, [](H& h, W) -> int32_t { return h.setMountLock(i32(w[0])); }),
    OWN(164, "getMountLock", 1, 0, [](H& h, W) -> int32_t { return h.getMountLock(out<int32_t>(w[0])); }),
    OWN(165, "doMountWithOrigin", 6, 0x8000000A, [](H& h, W) -> int32_t {
        return doMount(h, w[0], w[1], &w[2], w[3], w[4], w[5]);
    }),
    OWN(166, "doUmountWithOrigin", 3, 0x80000009, [](H& h, W) -> int32_t { return doUmount(h, w[0], w[1], &w[2]); }),
    OWN(167, "destroyInstancesInSpan", 3, 0x80000006, [](H& h, W) -> int32_t {
        const char* name = out<const char>(w[2]);
        return h.destroyInstancesInSpan(i32(w[0]), i32(w[1]), name ? name : "");
    }),
};

// Unnamed rows take the name of the registry operation they reach.
struct Table {
    BindingOperations rows{};
    std::vector<std::string> names;
    Table()
    {
        names.reserve(kBindingOperationCount);
        for (uint32_t i = 0; i < kBindingOperationCount; ++i) {
            rows[i] = kRows[i];
            if (rows[i].name)
                continue;
            std::string reached = tqRegistryOperations()[rows[i].k].name;
            // By slot: "slot" and the operation's name.
            if (rows[i].form == F::Instance || rows[i].form == F::Side) {
                reached[0] = char(std::toupper(static_cast<unsigned char>(reached[0])));
                reached = "slot" + reached;
            }
            names.push_back(reached);
        }
        size_t n = 0;
        for (uint32_t i = 0; i < kBindingOperationCount; ++i)
            if (!rows[i].name)
                rows[i].name = names[n++].c_str();
    }
};

int32_t run(H& h, const BindingOperationRow& row, const Word* w);

int32_t bySource(H& h, const BindingOperationRow& row, const Word* w)
{
    std::vector<Word> rest;
    for (uint32_t i = 0; i < row.words; ++i)
        if (int32_t(i) != row.source)
            rest.push_back(w[i]);
    switch (uint8_t(w[row.source])) {
    case 0:
        return on(run(h, bindingOperations()[row.x], rest.data()), 0x80000003);
    case 1:
        return on(memory(h, row.k, rest), 0x80000004);
    default:
        return code(0x80000002);
    }
}

int32_t run(H& h, const BindingOperationRow& row, const Word* w)
{
    switch (row.form) {
    case F::Registry:
        return on(registry(h, row.k, words(w, 0, row.words)), 0x80000002);
    case F::Memory:
        return on(memory(h, row.k, words(w, 0, row.words)), 0x80000002);
    case F::RackNumber: {
        int32_t key = 0;
        const int32_t r = tq::rack::toOneBased(i32(w[0]), &key);
        if (r < 0)
            return compose(r, 0x80000002);
        std::vector<Word> words{Word(uint32_t(key))};
        words.insert(words.end(), w + 1, w + row.words);
        return on(registry(h, row.k, words), 0x80000003);
    }
    case F::Instance:
        return onInstance(h, row.k, w[0], w[1], words(w, 2, row.words));
    case F::Side:
        return onSide(h, row.k, w, row.words - 4);
    case F::Source:
        return bySource(h, row, w);
    case F::Own:
    case F::MemoryUnlocked:
        return row.call(h, w);
    case F::Lifetime:
    case F::NotBuilt:
        break;
    }
    return kNotProvided;
}

} // namespace

const BindingOperations& bindingOperations()
{
    static const Table table;
    return table.rows;
}

int32_t bindingOperation(CKestrelHostVega& host, int32_t position, const Word* words, uint32_t count)
{
    if (position < 0 || uint32_t(position) >= kBindingOperationCount)
        return code(0x80000002);
    const BindingOperationRow& row = bindingOperations()[position];
    if (count < row.words || (row.words > 0 && !words))
        return code(0x80000002);
    if (row.form == F::Lifetime || row.form == F::NotBuilt)
        return kNotProvided;
    // The mount lock's two rows and the rack list's first number work on a
    // host that is not open; the last takes no lock.
    if (position == 163 || position == 164 || position == 123)
        return run(host, row, words);
    if (!host.isOpen())
        return code(0x80000001);
    // The take-changed forwards and the instance id run without the host
    // lock: the rack memory and the registry guard themselves.
    const bool unlocked = row.form == F::MemoryUnlocked || position == 141;
    try {
        if (unlocked)
            return run(host, row, words);
        std::lock_guard lock(host.racks().registry->mutex());
        return run(host, row, words);
    } catch (...) {
        return code(row.barrier);
    }
}

} // namespace KestrelHost
