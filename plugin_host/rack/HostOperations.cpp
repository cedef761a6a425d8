#include "HostOperations.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "callbacks/HostCallbacks.h"
#include "rack/HostBuilder.h"
#include "rack/RackHost.h"
#include "rack/SlotQueries.h"
#include "units/InterfaceLists.h"
#include "units/OperationRows.h"
#include "units/Registry.h"
#include "units/RegistryOperations.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
using Kestrel::kNotProvided;
using Kestrel::Word;
using B = HostBuilder;

using rowwords::out;
using rowwords::i32;
using rowwords::on;

// The mount lock is read and set under the host lock once there is one.
template <class F>
void lockedMountLock(B& b, F f)
{
    if (std::recursive_mutex* m = b.getHostMutex()) {
        std::lock_guard lock(*m);
        f();
    } else {
        f();
    }
}

// A registry operation with the words as they came.
int32_t direct(B& b, int32_t slot, const Word* w, uint32_t n)
{
    return on(registryOperation(*b.getRegistry(), slot, w, n), 0x80000002);
}

// A registry operation on the instance of (rack, slot): w[0] and w[1], then
// n words handed on after the instance id. `first` is the step of the rack
// conversion; the bridge and the registry follow it.
int32_t slotForward(B& b, int32_t slot, const Word* w, uint32_t n, uint32_t first = 0x80000002)
{
    int32_t key = 0;
    int32_t r = toRackKey(i32(w[0]), &key);
    if (r < 0)
        return compose(r, first);
    int32_t id = 0;
    if ((r = b.getHost()->findInstanceOfSlot(key, i32(w[1]), &id)) < 0)
        return compose(r, first + 1);
    std::vector<Word> words{Word(uint32_t(id))};
    words.insert(words.end(), w + 2, w + 2 + n);
    return on(registryOperation(*b.getRegistry(), slot, words.data(), uint32_t(words.size())), first + 2);
}

// A registry operation with the rack key of w[0] and the n words after it.
int32_t rackForward(B& b, int32_t slot, const Word* w, uint32_t n)
{
    int32_t key = 0;
    int32_t r = toRackKey(i32(w[0]), &key);
    if (r < 0)
        return compose(r, 0x80000002);
    std::vector<Word> words{Word(uint32_t(key))};
    words.insert(words.end(), w + 1, w + 1 + n);
    return on(registryOperation(*b.getRegistry(), slot, words.data(), uint32_t(words.size())), 0x80000003);
}

// The slot state kept in the rack memory, read and written as the host's
// parameter-memory callback does. Every caller holds the host lock, which
// the rack controller holds too for its whole pass over the memory. A host
// built without a rack memory answers 0x80000000.
template <class Call>
int32_t withMemory(B& b, Call call)
{
    RackMemoryCallback memory(b.rackFacade(), b.getHost()->rackCount());
    return memory.isOpen() ? call(memory) : kNotProvided;
}

// The catalogue class of the plug-in the rack memory names for a slot: the
// name's failure (rc << 4) | 0x80000006, the lookup's | 0x80000007.
int32_t configuredClass(B& b, int32_t rack, int32_t slot, uint32_t* cls)
{
    char name[17] = {};
    int32_t r = withMemory(b, [&](RackMemoryCallback& m) { return m.getSlotName(rack, slot, name, sizeof name); });
    if (r < 0)
        return compose(r, 0x80000006);
    const Word words[2] = {Word(name), Word(cls)};
    return on(registryOperation(*b.getRegistry(), 7, words, 2), 0x80000007);
}

int32_t getPluginClass(B& b, const Word* w)
{
    if (!w[3])
        return code(0x80000002);
    switch (uint8_t(w[2])) {
    case 0: {
        int32_t id = 0;
        const int32_t r = b.getHost()->findInstanceOfSlot(i32(w[0]) + 1, i32(w[1]), &id);
        if (r < 0)
            return compose(r, 0x80000004);
        const Word words[2] = {Word(uint32_t(id)), w[3]};
        return on(registryOperation(*b.getRegistry(), 8, words, 2), 0x80000005);
    }
    case 1:
        return configuredClass(b, i32(w[0]), i32(w[1]), out<uint32_t>(w[3]));
    default:
        return code(0x80000008);
    }
}

int32_t openEditor(B& b, const Word* w)
{
    // rack, slot, three words, two floats, word, out editor id
    if (!w[8])
        return code(0x80000002);
    int32_t key = 0;
    int32_t r = toRackKey(i32(w[0]), &key);
    if (r < 0)
        return compose(r, 0x80000003);
    int32_t id = 0;
    if ((r = b.getHost()->findInstanceOfSlot(key, i32(w[1]), &id)) < 0)
        return compose(r, 0x80000004);
    int32_t editorId = 0;
    if ((r = b.getRegistry()->newEditorId(id, &editorId)) < 0)
        return compose(r, 0x80000005);
    const Word words[8] = {Word(uint32_t(id)), Word(uint32_t(editorId)), w[2], w[3], w[4], w[5], w[6], w[7]};
    if ((r = registryOperation(*b.getRegistry(), 85, words, 8)) < 0)
        return compose(r, 0x80000006);
    *out<int32_t>(w[8]) = editorId;
    return r;
}

int32_t slotEditorOp8(B& b, const Word* w)
{
    if (!w[3])
        return code(0x80000002);
    return slotForward(b, 87, w, 7, 0x80000003);
}

// The rack keys of n rack numbers, each with its name; the failures of the
// two steps are composed with their own codes.
int32_t keyedRackNames(Word numbers, Word names, Word count, std::vector<uint32_t>* keys,
                       std::vector<KeyedText>* list)
{
    const uint32_t n = uint32_t(count);
    int32_t r = toRackKeys(out<const uint32_t>(numbers), n * 4, keys);
    if (r < 0)
        return compose(r, 0x80000002);
    // The text goes to the slot table's one-value operation, which keeps nothing and answers 0.
    r = fillKeyedTexts(keys->data(), uint32_t(keys->size() * 4), out<const char* const>(names),
                       uint32_t(n * sizeof(const char*)), list);
    return r < 0 ? compose(r, 0x80000004) : 0;
}

int32_t setRackNames(B& b, const Word* w)
{
    // rack numbers, name pointers, count, text
    std::vector<uint32_t> keys;
    std::vector<KeyedText> list;
    const int32_t r = keyedRackNames(w[0], w[1], w[2], &keys, &list);
    if (r < 0)
        return r;
    const Word words[1] = {Word(&list)};
    return on(registryOperation(*b.getRegistry(), 121, words, 1), 0x80000005);
}

int32_t applyToSlots(B& b, const Word* w)
{
    // lead value, byte count, rack numbers, slot numbers, three words
    const uint32_t bytes = uint32_t(w[1]);
    if (bytes % 4 != 0)
        return code(0x80000002);
    const auto* racks = out<const uint32_t>(w[2]);
    const auto* slots = out<const uint32_t>(w[3]);
    if (!racks || !slots || bytes < 4)
        return 0;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < bytes / 4; ++i) {
        int32_t key = 0;
        int32_t r = toRackKey(int32_t(racks[i]), &key);
        if (r < 0)
            return compose(r, 0x80000003);
        int32_t id = 0;
        if ((r = b.getHost()->findInstanceOfSlot(key, int32_t(slots[i]), &id)) < 0)
            return compose(r, 0x80000004);
        ids.push_back(uint32_t(id));
    }
    const Word words[6] = {w[0], Word(ids.size() * 4), Word(ids.data()), w[4], w[5], w[6]};
    return on(registryOperation(*b.getRegistry(), 129, words, 6), 0x80000005);
}


// A mount request leaves the new slot state in the rack memory and starts
// nothing: the plug-in's own values and the given bypass switches, a
// dual-mono plug-in's values halved into its two sides (an odd last value
// left out). The rack controller mounts it when it sees the change.
int32_t writeMountRequest(B& b, const Word* w)
{
    // rack, slot, LR number, name, bypass L, bypass R
    const char* name = out<const char>(w[3]);
    if (!name)
        return compose(code(0x80000002), 0x80000002);
    int32_t slots = 0;
    int32_t r = b.getHost()->checkFit(i32(w[0]), i32(w[1]), name, &slots);
    if (r < 0)
        return compose(r, 0x80000002);
    uint32_t cls = 0, count = 0;
    const Word find[2] = {Word(name), Word(&cls)};
    if ((r = registryOperation(*b.getRegistry(), 7, find, 2)) < 0)
        return compose(r, 0x80000003);
    const Word countWords[2] = {Word(cls), Word(&count)};
    if ((r = registryOperation(*b.getRegistry(), 30, countWords, 2)) < 0)
        return compose(r, 0x80000004);
    std::vector<uint32_t> values(count, 0);
    const Word valueWords[3] = {Word(cls), Word(values.data()), Word(count * 4)};
    if ((r = registryOperation(*b.getRegistry(), 31, valueWords, 3)) < 0)
        return compose(r, 0x80000005);
    // A plug-in without a "$GuiType" is one-sided, as everywhere in the host.
    int32_t dual = 0;
    if ((r = b.getRegistry()->isDualMonoPlugin(name, &dual)) < 0)
        return compose(r, 0x80000006);
    const uint32_t lr = uint32_t(w[2]), bypassL = uint32_t(w[4]), bypassR = uint32_t(w[5]);
    if (dual == 0) {
        r = withMemory(b, [&](RackMemoryCallback& m) {
            return m.writeSlot(i32(w[0]), i32(w[1]), uint32_t(slots), 1, lr, name, values.data(), count * 4, nullptr,
                               0, bypassL, 0);
        });
        return on(r, 0x80000007);
    }
    if (dual != 1)
        return code(0x80000009);
    const uint32_t half = count / 2;
    r = withMemory(b, [&](RackMemoryCallback& m) {
        return m.writeSlot(i32(w[0]), i32(w[1]), uint32_t(slots), 2, lr, name, values.data(), half * 4,
                           values.data() + half, half * 4, bypassL, bypassR);
    });
    return on(r, 0x80000008);
}

// An unmount request empties the slot state in the rack memory; a slot it
// names no plug-in for has nothing to unmount (0x80000003).
int32_t writeUnmountRequest(B& b, const Word* w)
{
    // rack, slot, LR number
    char name[17] = {};
    int32_t r = withMemory(b, [&](RackMemoryCallback& m) { return m.getSlotName(i32(w[0]), i32(w[1]), name, sizeof name); });
    // The callback answers an empty name as a read of no name.
    constexpr int32_t kNoName = compose(code(0x80000001), 0x80000004);
    if (r == kNoName || (r >= 0 && name[0] == '\0'))
        return code(0x80000003);
    if (r < 0)
        return compose(r, 0x80000002);
    const std::vector<uint32_t> zeros(128, 0);
    r = withMemory(b, [&](RackMemoryCallback& m) {
        return m.writeSlotWithoutSides(i32(w[0]), i32(w[1]), 1, uint32_t(w[2]), "", zeros.data(), 256,
                                       zeros.data() + 64, 256, 0, 0);
    });
    return on(r, 0x80000004);
}

// The console's requests, refused while the mount lock is 1.
int32_t requestMount(B& b, const Word* w)
{
    if (b.mountLock == 1)
        return code(0x80000002);
    return on(writeMountRequest(b, w), 0x80000003);
}
int32_t requestUnmount(B& b, const Word* w)
{
    if (b.mountLock == 1)
        return code(0x80000002);
    return on(writeUnmountRequest(b, w), 0x80000003);
}

// The source byte of the reading rows: the running instance, or the slot
// state kept in the rack memory.
constexpr uint8_t kRunning = 0;
constexpr uint8_t kRackMemory = 1;

// The words of a slot forward: rack, slot, then the given words.
template <class... Rest>
std::vector<Word> slotWords(const Word* w, Rest... rest)
{
    return {w[0], w[1], Word(rest)...};
}

// A slot forward as an inner step: its own codes wrapped once more.
int32_t innerForward(B& b, int32_t slot, const std::vector<Word>& words, uint32_t step, uint32_t first = 0x80000002)
{
    return on(slotForward(b, slot, words.data(), uint32_t(words.size() - 2), first), step);
}

// (rack, slot, side, number, words...) to a registry operation on the
// instance with the plug-in's flat index: the flat index (failure composed
// with flatStep), then the slot forward as an inner step.
int32_t flatForward(B& b, int32_t slot, const Word* w, std::vector<Word> rest, uint32_t flatStep = 0x80000002,
                    uint32_t innerStep = 0x80000003)
{
    uint32_t flat = 0;
    const int32_t r = b.getHost()->flatIndexOf(i32(w[0]), i32(w[1]), i32(w[2]), uint32_t(w[3]), &flat);
    if (r < 0)
        return compose(r, flatStep);
    std::vector<Word> words{w[0], w[1], Word(flat)};
    words.insert(words.end(), rest.begin(), rest.end());
    return innerForward(b, slot, words, innerStep);
}

// A catalogue word of a class through its registry slot.
int32_t classWord(B& b, int32_t slot, Word cls, uint32_t* value)
{
    const Word words[2] = {cls, Word(value)};
    return registryOperation(*b.getRegistry(), slot, words, 2);
}
// Whether a class is dual mono, as the host decides it for a running
// plug-in: only a "$GuiType" of "DualMono" makes two sides, and a class
// that names no GUI type is one-sided (our plug-ins name it only when they
// are dual mono). A class index outside the catalogue is the catalogue's
// failure, composed at step 4.
int32_t classDualMono(B& b, Word cls, int32_t* dual)
{
    CKestrelHostLib& registry = *b.getRegistry();
    std::lock_guard lock(registry.mutex());
    *dual = 0;
    std::string text;
    const int32_t r = registry.catalogue().getName(size_t(cls), &text);
    if (r < 0)
        return compose(compose(r, 0x80000004), 0x80000004);
    *dual = registry.catalogue().getProperty(size_t(cls), "$GuiType", &text) >= 0 && text == "DualMono";
    return r;
}
int32_t classValueCount(B& b, Word cls, uint32_t* n) { return classWord(b, 30, cls, n); }

// A class's flat parameter index as (side, number), by the class itself.
int32_t classFromFlat(B& b, Word cls, uint32_t flat, int32_t* side, uint32_t* number)
{
    if (!side || !number)
        return code(0x80000002);
    *side = 0;
    *number = flat;
    int32_t dual = 0;
    int32_t r = classDualMono(b, cls, &dual);
    if (r < 0)
        return compose(r, 0x80000004);
    if (dual == 0)
        return r;
    if (dual != 1)
        return code(0x80000006);
    uint32_t n = 0;
    if ((r = classValueCount(b, cls, &n)) < 0)
        return compose(r, 0x80000005);
    if (flat >= n / 2) {
        *side = 1;
        *number = flat - n / 2;
    }
    return r;
}

int32_t getClassEncoderAssignParameter(B& b, const Word* w)
{
    // class, entry, value index, out side, out number
    uint32_t flat = 0;
    const Word words[4] = {w[0], w[1], w[2], Word(&flat)};
    const int32_t r = registryOperation(*b.getRegistry(), 27, words, 4);
    if (r < 0)
        return compose(compose(r, 0x80000002), 0x80000002);
    return on(classFromFlat(b, w[0], flat, out<int32_t>(w[3]), out<uint32_t>(w[4])), 0x80000003);
}

int32_t getClassSideParameterCount(B& b, const Word* w)
{
    // class, side, out count
    auto* count = out<uint32_t>(w[2]);
    if (!count)
        return code(0x80000002);
    *count = 0;
    uint32_t n = 0;
    int32_t r = classValueCount(b, w[0], &n);
    if (r < 0)
        return compose(compose(r, 0x80000002), 0x80000003);
    int32_t dual = 0;
    if ((r = classDualMono(b, w[0], &dual)) < 0)
        return compose(r, 0x80000005);
    if (dual == 1)
        *count = n / 2;
    else if (dual == 0)
        *count = i32(w[1]) == 0 ? n : 0;
    else
        return code(0x80000007);
    return r;
}

int32_t getClassSideDefaults(B& b, const Word* w)
{
    // class, side, out values, byte size
    const int32_t side = i32(w[1]);
    const uint32_t bytes = uint32_t(w[3]);
    uint32_t n = 0;
    int32_t r = classValueCount(b, w[0], &n);
    if (r < 0)
        return compose(r, 0x80000002);
    if (n == 0)
        return code(0x80000003);
    std::vector<uint32_t> values(n);
    const Word words[3] = {w[0], Word(values.data()), Word(n * 4)};
    if ((r = registryOperation(*b.getRegistry(), 31, words, 3)) < 0)
        return compose(r, 0x80000004);
    int32_t dual = 0;
    if ((r = classDualMono(b, w[0], &dual)) < 0)
        return compose(r, 0x80000005);
    uint32_t m = n, start = 0;
    if (dual) {
        m = n / 2;
        start = side == 1 ? m : 0;
    } else if (side != 0) {
        return code(0x80000006);
    }
    if (m == 0)
        return code(0x80000006);
    // A byte size without a place to copy to would write through null.
    auto* target = out<uint32_t>(w[2]);
    if (!target && bytes > 0)
        return code(0x80000002);
    for (uint32_t i = 0; i < m && 4 * i < bytes; ++i)
        target[i] = values[start + i];
    return r;
}

// A reading row with a source byte: the running instance's answer, or the
// rack memory's composed with `memoryStep`.
template <class Running, class Memory>
int32_t bySource(B& b, Word source, uint32_t memoryStep, Running running, Memory memory)
{
    switch (uint8_t(source)) {
    case kRunning:
        return running();
    case kRackMemory:
        return on(withMemory(b, memory), memoryStep);
    default:
        return code(0x80000002);
    }
}

// The run of one side's values written into the rack memory only, for a
// slot the memory names a plug-in for: rack, slot, side, first, option
// word, flag byte, values, byte count, notify flag byte.
int32_t writeMemoryValues(B& b, const Word* w, Word notify)
{
    uint32_t cls = 0;
    const int32_t r = configuredClass(b, i32(w[0]), i32(w[1]), &cls);
    if (r < 0)
        return compose(r, 0x80000002);
    return on(withMemory(b, [&](RackMemoryCallback& m) {
                  return m.setSlotParameters(i32(w[0]), i32(w[1]), i32(w[2]), uint32_t(w[3]), uint32_t(w[4]),
                                             uint8_t(w[5]), out<const uint32_t>(w[6]), uint32_t(w[7]), uint8_t(notify));
              }),
              0x80000003);
}

// A change an instance reported, after the slot table's copy took it: the
// console hears it, then the rack memory is written. When either refuses,
// the slot table's copy is put back, so it never holds what the rack memory
// does not.
template <class Tell>
int32_t reportToConsole(B& b, int32_t rack, int32_t slot, uint32_t mirrorFirst, const uint32_t* values,
                        uint32_t count, int32_t bypassSide, uint32_t step, Tell tell)
{
    RackHost& host = *b.getHost();
    std::vector<uint32_t> kept;
    int32_t keptBypass[2] = {0, 0};
    int32_t r = host.getMirror(rack + 1, slot, &kept, keptBypass);
    if (r >= 0)
        r = bypassSide < 0 ? host.updateMirrorValues(rack + 1, slot, mirrorFirst, values, count)
                           : host.updateMirrorBypass(rack + 1, slot, bypassSide, int32_t(values[0]));
    if (r < 0)
        return compose(r, 0x80000003);
    if ((r = tell()) < 0) {
        if (bypassSide < 0)
            host.updateMirrorValues(rack + 1, slot, 0, kept.data(), uint32_t(kept.size()));
        else
            host.updateMirrorBypass(rack + 1, slot, bypassSide, keptBypass[bypassSide]);
        return compose(r, step);
    }
    return r;
}

// A dual-mono plug-in's flat index in its second half is side R's.
int32_t sideOfReport(uint32_t flat, uint32_t count, Word dual, int32_t* side, uint32_t* index)
{
    if (dual == 1 && flat >= count / 2) {
        *side = 1;
        *index = flat - count / 2;
    } else if (dual == 0 || dual == 1) {
        *side = 0;
        *index = flat;
    } else {
        return -1;
    }
    return 0;
}

int32_t reportParameterValue(B& b, const Word* w)
{
    // rack, slot, flat index, option word, flag byte, value reference,
    // parameter count, dual flag, notify flag byte
    const auto* value = out<const uint32_t>(w[5]);
    if (!value)
        return code(0x80000002);
    int32_t side = 0;
    uint32_t index = 0;
    if (sideOfReport(uint32_t(w[2]), uint32_t(w[6]), w[7], &side, &index) < 0)
        return code(0x8000000a);
    const int32_t rack = i32(w[0]), slot = i32(w[1]);
    return reportToConsole(b, rack, slot, uint32_t(w[2]), value, 1, -1, w[7] == 1 ? 0x80000009 : 0x80000005, [&] {
        int32_t r = b.consoleCallback().notifyParameterChanged(rack, slot, side, index, *value);
        if (r >= 0)
            r = withMemory(b, [&](RackMemoryCallback& m) {
                return m.setSlotParameter(rack, slot, side, index, uint32_t(w[3]), uint8_t(w[4]), *value, uint8_t(w[8]));
            });
        return r;
    });
}

int32_t reportParameterValues(B& b, const Word* w)
{
    // rack, slot, flat index, option word, flag byte, values, byte count,
    // parameter count, dual flag, kind, notify flag byte
    const auto* values = out<const uint32_t>(w[5]);
    const uint32_t bytes = uint32_t(w[6]);
    if (bytes % 4 != 0 || (bytes && !values))
        return compose(code(0x80000001), 0x80000003);
    int32_t side = 0;
    uint32_t index = 0;
    if (sideOfReport(uint32_t(w[2]), uint32_t(w[7]), w[8], &side, &index) < 0)
        return code(0x80000008);
    const int32_t rack = i32(w[0]), slot = i32(w[1]);
    return reportToConsole(b, rack, slot, uint32_t(w[2]), values, bytes / 4, -1, w[8] == 1 ? 0x80000007 : 0x80000005,
                           [&] {
                               int32_t r = b.consoleCallback().notifyParametersChanged(rack, slot, side, index, values,
                                                                                      bytes, uint32_t(w[9]));
                               if (r >= 0)
                                   r = withMemory(b, [&](RackMemoryCallback& m) {
                                       return m.setSlotParameters(rack, slot, side, index, uint32_t(w[3]),
                                                                  uint8_t(w[4]), values, bytes, uint8_t(w[10]));
                                   });
                               return r;
                           });
}

int32_t reportBypass(B& b, const Word* w)
{
    // rack, slot, side, option word, flag byte, value, ignored word, notify flag byte
    const int32_t rack = i32(w[0]), slot = i32(w[1]), side = i32(w[2]);
    const uint32_t value = uint32_t(w[5]);
    return reportToConsole(b, rack, slot, 0, &value, 1, side, 0x80000004, [&] {
        return withMemory(b, [&](RackMemoryCallback& m) {
            return m.setSlotBypass(rack, slot, side, uint32_t(w[3]), uint8_t(w[4]), value, uint8_t(w[7]));
        });
    });
}

int32_t resetSideToDefaults(B& b, const Word* w)
{
    // rack, slot, side, option word, flag byte, notify flag byte
    uint32_t cls = 0;
    int32_t r = configuredClass(b, i32(w[0]), i32(w[1]), &cls);
    if (r < 0)
        return r;
    uint32_t n = 0;
    const Word count[3] = {Word(cls), w[2], Word(&n)};
    if ((r = getClassSideParameterCount(b, count)) < 0)
        return r;
    // The rack memory holds 64 values a side.
    n = std::min(n, 64u);
    uint32_t values[64] = {};
    const Word defaults[4] = {Word(cls), w[2], Word(values), Word(n * 4)};
    if ((r = getClassSideDefaults(b, defaults)) < 0)
        return r;
    const Word run[8] = {w[0], w[1], w[2], 0, w[3], w[4], Word(values), Word(n * 4)};
    r = writeMemoryValues(b, run, w[5]);
    return r < 0 ? r : 0;
}

// The side count rule of position 49 with the registry operation at `slot`.
int32_t sideCount(B& b, int32_t slot, const Word* w, uint32_t otherAnswer)
{
    // rack, slot, side, out count
    auto* count = out<uint32_t>(w[3]);
    if (!count)
        return code(0x80000002);
    *count = 0;
    uint32_t all = 0;
    int32_t r = innerForward(b, slot, slotWords(w, &all), 0x80000003);
    if (r < 0)
        return r;
    int32_t dual = 0;
    if ((r = b.getHost()->isDualMonoAt(i32(w[0]), i32(w[1]), &dual)) < 0)
        return compose(r, 0x80000005);
    if (dual == 1)
        *count = all / 2;
    else if (dual == 0)
        *count = i32(w[2]) == 0 ? all : 0;
    else
        return code(otherAnswer);
    return r;
}

int32_t slotEditorOp14(B& b, const Word* w)
{
    // rack, slot, editor key, two words, out side, out number
    uint32_t flat = 0;
    int32_t r = innerForward(b, 94, slotWords(w, w[2], w[3], w[4], &flat), 0x80000002);
    if (r < 0)
        return r;
    const int32_t f = b.getHost()->sideOfFlatIndex(i32(w[0]), i32(w[1]), flat, out<int32_t>(w[5]), out<uint32_t>(w[6]));
    return f < 0 ? compose(f, 0x80000003) : r;
}

int32_t slotEditorOp22(B& b, const Word* w)
{
    // rack, slot, editor key, out side, out number, out first, out second
    auto* side = out<int32_t>(w[3]);
    auto* number = out<int32_t>(w[4]);
    auto* first = out<int32_t>(w[5]);
    auto* second = out<int32_t>(w[6]);
    if (!side || !number || !first || !second)
        return code(0x80000002);
    *side = *number = *first = *second = -1;
    uint32_t flat = 0;
    int32_t r = innerForward(b, 103, slotWords(w, w[2], &flat, first, second), 0x80000003, 0x80000003);
    if (r < 0)
        return r;
    const int32_t f = b.getHost()->sideOfFlatIndex(i32(w[0]), i32(w[1]), flat, side, out<uint32_t>(w[4]));
    return f < 0 ? compose(f, 0x80000004) : r;
}

int32_t slotEditorOp23(B& b, const Word* w)
{
    // rack, slot, editor key, two words, out side, out number, out flag
    auto* side = out<int32_t>(w[5]);
    auto* number = out<int32_t>(w[6]);
    auto* flag = out<int32_t>(w[7]);
    if (!side || !number || !flag)
        return code(0x80000002);
    *side = *number = -1;
    *flag = 0;
    uint32_t flat = 0;
    int32_t r = innerForward(b, 104, slotWords(w, w[2], w[3], w[4], &flat, flag), 0x80000003);
    if (r < 0)
        return r;
    const int32_t f = b.getHost()->sideOfFlatIndex(i32(w[0]), i32(w[1]), flat, side, out<uint32_t>(w[6]));
    return f < 0 ? compose(f, 0x80000004) : r;
}

int32_t restoreRacks(B& b, const Word* w)
{
    // lead value, rack numbers, name pointers, count, text
    std::vector<uint32_t> keys;
    std::vector<KeyedText> names;
    const int32_t r = keyedRackNames(w[1], w[2], w[3], &keys, &names);
    if (r < 0)
        return r;
    // The rack set: the lead value, the rack keys and what the slot table
    // holds of each running instance. The registry's restore asks the shell
    // which plug-in runs where, so the names are only checked here.
    RackSet set;
    set.leadValue = uint32_t(w[0]);
    set.rackKeys = keys;
    if (const int32_t e = b.getHost()->exportSlotTable(&set); e < 0)
        return compose(e, 0x80000006);
    const Word words[2] = {Word(keys.empty() ? 0 : keys.front()), Word(&set)};
    return on(registryOperation(*b.getRegistry(), 122, words, 2), 0x80000007);
}

int32_t rackAndSlotOf(B& b, int32_t id, const Word* outputs, uint32_t slotStep, uint32_t rackStep)
{
    int32_t key = 0;
    int32_t r = b.getHost()->findSlotOfInstance(id, &key, out<int32_t>(outputs[1]));
    if (r < 0)
        return compose(r, slotStep);
    if ((r = fromRackKey(key, out<int32_t>(outputs[0]))) < 0)
        return compose(r, rackStep);
    return r;
}

#define W const Word* w
#define DIRECT(slot, n) [](B& b, W) -> int32_t { return direct(b, slot, w, n); }
#define SLOTF(slot, n) [](B& b, W) -> int32_t { return slotForward(b, slot, w, n); }
#define RACKF(slot, n) [](B& b, W) -> int32_t { return rackForward(b, slot, w, n); }
#define HOST(f) [](B& b, W) -> int32_t { RackHost& h = *b.getHost(); return f; }
#define QUERY(p, name, n) {p, name, 4 + n, true, S, [](B& b, W) -> int32_t { \
        return slotQuery(*b.getHost(), SlotQuery(p), i32(w[0]), i32(w[1]), i32(w[2]), uint32_t(w[3]), w + 4, n); }}

constexpr auto S = HostReach::Served;
constexpr auto L = HostReach::Lifetime;
constexpr auto N = HostReach::NotBuilt;

} // namespace

const HostOperationRow kHostOperations[kHostOperationCount] = {
    {0, "destructor", 1, false, L, nullptr},
    {1, "QueryInterface", 1, false, L, nullptr},
    {2, "AddRef", 0, false, L, nullptr},
    {3, "Release", 0, false, L, nullptr},
    {4, "open", 0, true, L, nullptr},
    {5, "close", 0, true, L, nullptr},
    {6, "installPluginFolder", 1, true, L, nullptr},
    {7, "installPluginFile", 1, true, L, nullptr},
    {8, "preShellOp9", 4, true, S, DIRECT(5, 4)},
    {9, "getClassCount", 1, true, S, DIRECT(6, 1)},
    {10, "findClass", 2, true, S, DIRECT(7, 2)},
    {11, "getPluginClass", 4, true, S, getPluginClass},
    {12, "getClassEditorFlags", 2, true, S, DIRECT(9, 2)},
    {13, "getClassValues", 3, true, S, DIRECT(11, 3)},
    {14, "getClassNameSize", 2, true, S, DIRECT(12, 2)},
    {15, "getClassName", 3, true, S, DIRECT(13, 3)},
    {16, "getClassPathSize", 2, true, S, DIRECT(14, 2)},
    {17, "getClassPath", 3, true, S, DIRECT(15, 3)},
    {18, "getClassPropertyCount", 2, true, S, DIRECT(16, 2)},
    {19, "getClassPropertyKeySize", 3, true, S, DIRECT(17, 3)},
    {20, "getClassPropertyKey", 4, true, S, DIRECT(18, 4)},
    {21, "getClassPropertySize", 3, true, S, DIRECT(19, 3)},
    {22, "getClassProperty", 4, true, S, DIRECT(20, 4)},
    {23, "getClassChannelItemCount", 3, true, S, DIRECT(21, 3)},
    {24, "getClassChannelStringCount", 4, true, S, DIRECT(22, 4)},
    {25, "getClassChannelStringSize", 5, true, S, DIRECT(23, 5)},
    {26, "getClassChannelString", 6, true, S, DIRECT(24, 6)},
    {27, "getClassEncoderAssignCount", 2, true, S, DIRECT(25, 2)},
    {28, "getClassEncoderAssignSize", 3, true, S, DIRECT(26, 3)},
    {29, "getClassEncoderAssignParameter", 5, true, S, getClassEncoderAssignParameter},
    {30, "getClassTableValue", 2, true, S, DIRECT(28, 2)},
    {31, "getClassTableFlag", 2, true, S, DIRECT(29, 2)},
    {32, "getClassSideParameterCount", 3, true, S, getClassSideParameterCount},
    {33, "getClassSideDefaults", 4, true, S, getClassSideDefaults},
    {34, "requestMount", 6, true, S, requestMount},
    {35, "applyMount", 9, true, L, nullptr},
    {36, "requestUnmount", 3, true, S, requestUnmount},
    {37, "getPluginNameSize", 4, true, S, [](B& b, W) -> int32_t {
         return bySource(
             b, w[2], 0x80000004, [&] { return innerForward(b, 37, slotWords(w, w[3]), 0x80000003); },
             [&](RackMemoryCallback& m) { return m.getSlotNameSize(i32(w[0]), i32(w[1]), out<uint32_t>(w[3])); });
     }},
    {38, "getPluginName", 5, true, S, [](B& b, W) -> int32_t {
         return bySource(
             b, w[2], 0x80000004, [&] { return innerForward(b, 38, slotWords(w, w[3], w[4]), 0x80000003); },
             [&](RackMemoryCallback& m) { return m.getSlotName(i32(w[0]), i32(w[1]), out<char>(w[3]), uint32_t(w[4])); });
     }},
    {39, "getLibraryNameSize", 4, true, S, [](B& b, W) -> int32_t {
         return on(withMemory(b, [&](RackMemoryCallback& m) {
                       return m.getSlotLibraryNameSize(i32(w[0]), i32(w[1]), i32(w[2]), out<uint32_t>(w[3]));
                   }),
                   0x80000002);
     }},
    {40, "getLibraryName", 5, true, S, [](B& b, W) -> int32_t {
         return on(withMemory(b, [&](RackMemoryCallback& m) {
                       return m.getSlotLibraryName(i32(w[0]), i32(w[1]), i32(w[2]), out<char>(w[3]), uint32_t(w[4]));
                   }),
                   0x80000002);
     }},
    {41, "setLibraryName", 8, true, S, [](B& b, W) -> int32_t {
         return on(withMemory(b, [&](RackMemoryCallback& m) {
                       return m.setSlotLibraryName(i32(w[0]), i32(w[1]), i32(w[2]), uint32_t(w[3]), uint8_t(w[4]),
                                                   out<const char>(w[5]), uint32_t(w[6]), uint8_t(w[7]));
                   }),
                   0x80000002);
     }},
    {42, "getMountFigures", 4, true, S, SLOTF(39, 2)},
    {43, "relaySideValue", 7, true, S, [](B& b, W) -> int32_t {
         if (b.mountLock == 1)
             return code(0x80000006);
         return slotForward(b, 40, slotWords(w, w[2], w[3], w[4], w[5], 0, w[6]).data(), 6);
     }},
    {44, "setBypass", 4, true, S, HOST(h.setBypass(i32(w[0]), i32(w[1]), i32(w[2]), i32(w[3])))},
    {45, "getBypass", 5, true, S, [](B& b, W) -> int32_t {
         return bySource(
             b, w[3], 0x80000004, [&] { return innerForward(b, 42, slotWords(w, w[2], w[4]), 0x80000003); },
             [&](RackMemoryCallback& m) { return m.getSlotBypass(i32(w[0]), i32(w[1]), i32(w[2]), out<uint32_t>(w[4])); });
     }},
    {46, "slotRoutedOp25", 4, true, S, SLOTF(134, 2)},
    {47, "slotRoutedOp24", 4, true, S, SLOTF(135, 2)},
    {48, "slotRoutedOp26", 3, true, S, SLOTF(136, 1)},
    {49, "getSideParameterCount", 4, true, S,
     HOST(h.getSideParameterCount(i32(w[0]), i32(w[1]), i32(w[2]), out<uint32_t>(w[3])))},
    {50, "getSideSubCount", 4, true, S, [](B& b, W) -> int32_t { return sideCount(b, 44, w, 0x80000007); }},
    {51, "setSideHeldValue", 8, true, S, [](B& b, W) -> int32_t {
         if (b.mountLock == 1)
             return code(0x80000005);
         return flatForward(b, 45, w, {w[4], w[5], w[6], 0, w[7]});
     }},
    {52, "setParameterValue", 5, true, S,
     HOST(h.setParameterValue(i32(w[0]), i32(w[1]), i32(w[2]), uint32_t(w[3]), uint32_t(w[4])))},
    {53, "getParameterValueFrom", 6, true, S, [](B& b, W) -> int32_t {
         return bySource(
             b, w[4], 0x80000004, [&] { return flatForward(b, 47, w, {w[5]}); },
             [&](RackMemoryCallback& m) {
                 return m.getSlotParameter(i32(w[0]), i32(w[1]), i32(w[2]), uint32_t(w[3]), out<uint32_t>(w[5]));
             });
     }},
    {54, "writeParameterValues", 10, true, S, [](B& b, W) -> int32_t {
         const uint32_t kind = uint32_t(w[8]);
         if (b.mountLock == 1 && kind != 6)
             return code(0x80000007);
         // Kind 1 writes the rack memory only, not the plug-in.
         if (kind == 1)
             return writeMemoryValues(b, w, w[9]);
         return flatForward(b, 48, w, {w[4], w[5], w[6], w[7], w[8], w[9]}, 0x80000004, 0x80000005);
     }},
    {55, "setParameterValues", 6, true, S, [](B& b, W) -> int32_t {
         if (uint32_t(w[5]) % 4 != 0)
             return code(0x80000002);
         return b.getHost()->setParameterValues(i32(w[0]), i32(w[1]), i32(w[2]), uint32_t(w[3]),
                                                out<const uint32_t>(w[4]), uint32_t(w[5]) / 4);
     }},
    {56, "getParameterValues", 7, true, S, [](B& b, W) -> int32_t {
         return bySource(
             b, w[4], 0x80000004, [&] { return flatForward(b, 50, w, {w[5], w[6]}); },
             [&](RackMemoryCallback& m) {
                 return m.getSlotParameters(i32(w[0]), i32(w[1]), i32(w[2]), uint32_t(w[3]), out<uint32_t>(w[5]),
                                            uint32_t(w[6]));
             });
     }},
    {57, "resetSideToDefaults", 6, true, S, resetSideToDefaults},
    {58, "takeChangedParameter", 8, false, L, nullptr},
    {59, "takeChangedBypass", 7, false, L, nullptr},
    {60, "takeSlotChanged", 4, false, L, nullptr},
    {61, "takeChangedName", 7, false, L, nullptr},
    {62, "takeChangedLibraryName", 8, false, L, nullptr},
    QUERY(63, "slotParameterInfoOp8", 3),
    QUERY(64, "slotParameterInfoOp9", 2),
    QUERY(65, "slotParameterInfoOp12", 1),
    QUERY(66, "slotParameterInfoOp61", 1),
    QUERY(67, "slotParameterInfoOp13", 2),
    QUERY(68, "slotParameterInfoOp14", 2),
    QUERY(69, "slotGetParameterValue", 1),
    QUERY(70, "slotGetParameterMin", 1),
    QUERY(71, "slotGetParameterMax", 1),
    QUERY(72, "slotParameterInfoOp65", 1),
    QUERY(73, "slotParameterInfoOp66", 1),
    QUERY(74, "slotParameterInfoOp67", 1),
    QUERY(75, "slotParameterInfoOp20", 2),
    QUERY(76, "slotParameterInfoOp31", 2),
    QUERY(77, "slotParameterInfoOp32", 1),
    QUERY(78, "slotParameterInfoOp33", 1),
    QUERY(79, "slotParameterInfoOp34", 1),
    QUERY(80, "slotParameterInfoOp35", 1),
    QUERY(81, "slotParameterInfoOp68", 2),
    QUERY(82, "slotInternalOp7", 1),
    QUERY(83, "slotParameterInfoOp79", 3),
    QUERY(84, "slotParameterInfoOp80", 3),
    {85, "slotPresetOp4", 3, true, S, HOST(slotPresetOp4(h, i32(w[0]), i32(w[1]), w[2]))},
    {86, "slotPresetOp5", 4, true, S, HOST(slotPresetOp5(h, i32(w[0]), i32(w[1]), w[2], w[3]))},
    {87, "slotPresetOp6", 5, true, S, HOST(slotPresetOp6(h, i32(w[0]), i32(w[1]), w[2], w[3], w[4]))},
    {88, "getSidePresetCount", 5, true, S,
     HOST(getSidePresetCount(h, i32(w[0]), i32(w[1]), w[2], i32(w[3]), out<uint32_t>(w[4])))},
    {89, "slotPresetOp9", 6, true, S,
     HOST(slotPresetOp9(h, i32(w[0]), i32(w[1]), w[2], i32(w[3]), w[4], out<int32_t>(w[5])))},
    {90, "slotPresetOp9Range", 7, true, S,
     HOST(slotPresetOp9Range(h, i32(w[0]), i32(w[1]), w[2], i32(w[3]), uint32_t(w[4]), out<int32_t>(w[5]),
                             uint32_t(w[6])))},
    {91, "getEditorPanelSize", 4, true, S,
     HOST(getEditorPanelSize(h, i32(w[0]), i32(w[1]), out<int32_t>(w[2]), out<int32_t>(w[3])))},
    {92, "slotMeasureEditor", 4, true, S, SLOTF(83, 2)},
    {93, "openEditor", 9, true, S, openEditor},
    {94, "closeEditor", 3, true, S, SLOTF(86, 1)},
    {95, "slotEditorOp8", 9, true, S, slotEditorOp8},
    {96, "slotEditorOp13", 4, true, S, SLOTF(88, 2)},
    {97, "slotGetEditorBounds", 7, true, S, SLOTF(89, 5)},
    {98, "slotEditorOp10", 3, true, S, [](B& b, W) -> int32_t {
         // The kind is always 7 (the editor's value redraw).
         const Word words[4] = {w[0], w[1], w[2], 7};
         return slotForward(b, 90, words, 2);
     }},
    {99, "slotEditorOp11", 3, true, S, SLOTF(91, 1)},
    {100, "idle", 0, true, S, DIRECT(93, 0)},
    {101, "slotEditorOp14", 7, true, S, slotEditorOp14},
    {102, "slotEditorOp15", 5, true, S, [](B& b, W) -> int32_t { return flatForward(b, 95, w, {w[4]}); }},
    {103, "slotAllEditorsOp15", 4, true, S, [](B& b, W) -> int32_t { return flatForward(b, 96, w, {}); }},
    {104, "slotEditorOp16", 6, false, S, SLOTF(97, 4)},
    {105, "slotEditorOp17", 7, false, S, SLOTF(98, 5)},
    {106, "slotEditorOp18", 7, false, S, SLOTF(99, 5)},
    {107, "slotEditorOp19", 8, false, S, SLOTF(100, 6)},
    {108, "slotEditorOp20", 5, false, S, SLOTF(101, 3)},
    {109, "slotEditorOp21", 4, false, S, SLOTF(102, 2)},
    {110, "slotEditorOp22", 7, true, S, slotEditorOp22},
    {111, "slotEditorOp23", 8, true, S, slotEditorOp23},
    {112, "slotEditorOp24", 6, false, S, SLOTF(105, 4)},
    {113, "getKnobOfParameter", 7, true, S,
     HOST(getKnobOfParameter(h, i32(w[0]), i32(w[1]), i32(w[2]), uint32_t(w[3]), out<int32_t>(w[4]),
                             out<int32_t>(w[5]), out<int32_t>(w[6])))},
    {114, "getKnobPageCount", 3, true, S, HOST(getKnobPageCount(h, i32(w[0]), i32(w[1]), out<uint32_t>(w[2])))},
    {115, "getParameterOfKnob", 7, true, S,
     HOST(getParameterOfKnob(h, i32(w[0]), i32(w[1]), i32(w[2]), i32(w[3]), out<int32_t>(w[4]), out<uint32_t>(w[5]),
                             out<int32_t>(w[6])))},
    {116, "slotEditorOp25", 4, true, S, SLOTF(106, 2)},
    {117, "slotEditorOp26", 7, true, S, SLOTF(107, 5)},
    {118, "slotEditorOp27", 7, true, S, SLOTF(108, 5)},
    {119, "slotEditorOp28", 7, true, S, SLOTF(109, 5)},
    {120, "slotEditorOp29", 7, true, S, SLOTF(110, 5)},
    {121, "slotEditorOp33", 7, true, S, SLOTF(114, 5)},
    {122, "slotEditorOp34", 7, true, S, SLOTF(115, 5)},
    {123, "slotEditorOp35", 7, true, S, SLOTF(116, 5)},
    {124, "slotEditorOp30", 6, true, S, SLOTF(111, 4)},
    {125, "slotEditorOp31", 6, true, S, SLOTF(112, 4)},
    {126, "slotEditorOp32", 7, true, S, SLOTF(113, 5)},
    {127, "slotEditorOp36", 6, true, S, SLOTF(143, 4)},
    {128, "firstRackId", 1, true, S, [](B& b, W) -> int32_t {
         if (!w[0])
             return code(0x80000002);
         if (b.getHost()->rackCount() <= 0)
             return code(0x80000003);
         // The racks served are 0 upwards: the smallest is 0, its key 1.
         *out<int32_t>(w[0]) = 1;
         return 0;
     }},
    {129, "setSampleRate", 1, true, L, nullptr},
    {130, "getSampleRate", 1, true, S, DIRECT(118, 1)},
    {131, "rackPreShellOp10", 5, true, S, RACKF(119, 4)},
    {132, "canPlace", 4, true, S, [](B& b, W) -> int32_t {
         if (!w[2] || !w[3])
             return code(0x80000002);
         return b.getHost()->checkFit(i32(w[0]), i32(w[1]), out<const char>(w[2]), out<int32_t>(w[3]));
     }},
    {133, "rackPreShellOp11", 5, true, S, RACKF(120, 4)},
    {134, "setRackNames", 4, true, S, setRackNames},
    {135, "restoreRacks", 5, true, S, restoreRacks},
    {136, "rackPreShellOp29", 1, true, S, RACKF(123, 0)},
    {137, "rackPreShellOp30", 3, true, S, RACKF(124, 2)},
    {138, "getEmptyValue", 1, true, S, DIRECT(125, 1)},
    {139, "getEmptyText", 2, true, S, DIRECT(126, 2)},
    {140, "getEmptyValueAt", 3, true, S, RACKF(127, 2)},
    {141, "getEmptyTextAt", 4, true, S, RACKF(128, 3)},
    {142, "applyToSlots", 7, true, S, applyToSlots},
    {143, "preShellOp32", 4, true, S, DIRECT(130, 4)},
    {144, "preShellOp33", 4, true, S, DIRECT(131, 4)},
    {145, "preShellOp36", 7, true, S, DIRECT(145, 7)},
    {146, "newInstanceId", 1, false, S, DIRECT(34, 1)},
    {147, "writeMountRequest", 6, true, S, writeMountRequest},
    {148, "writeUnmountRequest", 3, true, S, writeUnmountRequest},
    {149, "mountInstance", 10, true, L, nullptr},
    {150, "unmountInstance", 2, true, S, HOST(h.unmountInstance(i32(w[0]), i32(w[1])))},
    {151, "reportParameterValue", 9, true, S, reportParameterValue},
    {152, "setFlatParameterValue", 4, true, S, [](B& b, W) -> int32_t { return slotForward(b, 46, slotWords(w, w[2], w[3], 0).data(), 3); }},
    {153, "reportParameterValues", 11, true, S, reportParameterValues},
    {154, "setFlatParameterValues", 6, true, S, SLOTF(49, 4)},
    {155, "reportBypass", 8, true, S, reportBypass},
    {156, "setSideBypass", 4, true, S, HOST(h.setBypass(i32(w[0]), i32(w[1]), i32(w[2]), i32(w[3])))},
    {157, "setRouteA", 1, true, S, DIRECT(137, 1)},
    {158, "getRouteA", 1, true, S, DIRECT(138, 1)},
    {159, "setRouteB", 1, true, S, DIRECT(139, 1)},
    {160, "getRouteB", 1, true, S, DIRECT(140, 1)},
    {161, "getInstanceId", 3, true, S, HOST(h.getInstanceId(i32(w[0]), i32(w[1]), out<int32_t>(w[2])))},
    {162, "getRackAndSlot", 3, true, S, [](B& b, W) -> int32_t { return rackAndSlotOf(b, i32(w[0]), w + 1, 0x80000002, 0x80000003); }},
    {163, "getInstanceCount", 1, true, S, DIRECT(32, 1)},
    {164, "getRackAndSlotAt", 3, true, S, [](B& b, W) -> int32_t {
         int32_t id = 0;
         const Word words[2] = {w[0], Word(&id)};
         const int32_t r = registryOperation(*b.getRegistry(), 33, words, 2);
         if (r < 0)
             return compose(r, 0x80000002);
         return rackAndSlotOf(b, id, w + 1, 0x80000003, 0x80000004);
     }},
    {165, "setMountLock", 1, false, S, [](B& b, W) -> int32_t {
         lockedMountLock(b, [&] { b.mountLock = i32(w[0]); });
         return 0;
     }, true},
    {166, "getMountLock", 1, false, S, [](B& b, W) -> int32_t {
         if (!w[0])
             return code(0x80000001);
         lockedMountLock(b, [&] { *out<int32_t>(w[0]) = b.mountLock; });
         return 0;
     }, true},
    {167, "clearSlotsFor", 3, true, S, [](B& b, W) -> int32_t {
         const char* name = out<const char>(w[2]);
         return b.getHost()->clearSlotsFor(i32(w[0]), i32(w[1]), name ? name : "");
     }},
};

int32_t hostOperation(HostBuilder& host, int32_t position, const Word* words, uint32_t count)
{
    const HostOperationRow* row = nullptr;
    const int32_t r = checkOperationRow(kHostOperations, position, words, count, [&](const HostOperationRow& at) {
        const CKestrelHostLib* registry = host.getRegistry();
        return at.beforeOpen || (registry && host.getHost() && registry->isOpen());
    }, &row);
    if (r < 0)
        return r;
    if (!row->locked)
        return row->call(host, words);
    std::lock_guard lock(*host.getHostMutex());
    return row->call(host, words);
}

} // namespace KestrelHost
