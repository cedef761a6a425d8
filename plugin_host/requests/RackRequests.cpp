#include "RackRequests.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <kestrel/Interfaces.h>

#include "callbacks/HostCallbacks.h"
#include "rack/HostBuilder.h"
#include "rack/RackMemory.h"
#include "rack/SlotQueries.h"

namespace KestrelFunc {
namespace {
using Kestrel::code;
using KestrelHost::CKestrelHostLib;
using KestrelHost::RackHost;
using KestrelHost::RackMemoryCallback;
using KestrelHost::SlotQuery;
using KestrelHost::slotQuery;

constexpr int32_t kRefused = code(0x80000000);
constexpr uint32_t kSideParameters = 64;

RackHost* hostOf(RackAccess& access) { return access.host ? access.host->getHost() : nullptr; }
CKestrelHostLib* registryOf(RackAccess& access) { return access.host ? access.host->getRegistry() : nullptr; }

// The class defaults of a plug-in, split into its sides.
int32_t classSides(RackAccess& access, const std::string& name, std::vector<uint32_t> sides[2], int32_t* dual)
{
    CKestrelHostLib* registry = registryOf(access);
    if (!registry)
        return kRefused;
    std::vector<uint32_t> all;
    int32_t r = registry->getClassDefaultValues(name, &all);
    if (r < 0)
        return r;
    *dual = 0;
    registry->isDualMonoPlugin(name, dual);
    const size_t half = *dual ? all.size() / 2 : all.size();
    sides[0].assign(all.begin(), all.begin() + long(half));
    sides[1].assign(all.begin() + long(half), all.end());
    return 0;
}

int32_t rackAddress(RackAccess& access, const char* path, uint32_t rack, uint32_t slot, uint32_t side,
                    std::string* root, KestrelHost::MemoryAddress* at)
{
    if (!access.rack || access.rack->getRootId(0, root) < 0 || access.rack->getNodeIds(*root, path, 5, &at->ids) < 0)
        return kRefused;
    at->indices.assign(at->ids.size(), 0);
    const uint32_t given[3] = {rack, slot, side};
    for (size_t i = 0; i < at->indices.size() && i < 3; ++i)
        at->indices[i] = given[i];
    return 0;
}

// The host mounted or emptied a slot: the rack memory is told, as the
// host's own reports do, so that the memory shows what runs.
int32_t reportSlot(RackAccess& access, int32_t rack, int32_t slot, uint32_t option)
{
    RackHost* host = hostOf(access);
    if (!access.callback || !host)
        return 0;
    std::string name;
    if (host->getPluginName(rack, slot, &name) < 0)
        return access.callback->clearSlot(rack, slot, option);
    KestrelHost::RackSlotState state;
    int32_t r = host->store(rack, slot, &state);
    int32_t slots = 1;
    if (r >= 0)
        r = getSlotSizeByName(access, name, &slots);
    if (r < 0)
        return r;
    int32_t dual = 0;
    registryOf(access)->isDualMonoPlugin(name, &dual);
    const size_t half = dual ? state.state.values.size() / 2 : state.state.values.size();
    const uint32_t bytesL = uint32_t(half * 4);
    const uint32_t bytesR = uint32_t((state.state.values.size() - half) * 4);
    return access.callback->writeSlot(rack, slot, uint32_t(slots), dual ? 2 : 1, option, name.c_str(),
                                      state.state.values.data(), bytesL, state.state.values.data() + half, bytesR,
                                      uint32_t(state.state.bypass[0] != 0), uint32_t(state.state.bypass[1] != 0));
}

// A batch holds the host lock throughout and answers with every record's result or-ed together.
template <typename Apply>
int32_t applyToRecords(RackAccess& access, PluginInfo* records, uint32_t count, int32_t selector,
                       bool (PluginInfo::*usable)() const, Apply apply)
{
    std::recursive_mutex* lock = access.host ? access.host->getHostMutex() : nullptr;
    if (!records || !lock)
        return kRefused;
    std::lock_guard guard(*lock);
    const bool other = selector != access.host->previewFlag.load();
    int32_t all = 0;
    for (uint32_t i = 0; i < count; ++i) {
        PluginInfo& p = records[i];
        if (!(p.*usable)())
            continue;
        p.result = apply(p, other);
        all |= p.result;
    }
    return all;
}
} // namespace

int32_t PluginInfo::setName(const char* text)
{
    if (!text)
        return kRefused;
    std::memset(name, 0, sizeof name);
    std::strncpy(name, text, sizeof name - 1);
    return 0;
}

int32_t PluginInfo::setAll(int32_t r, int32_t s, int32_t l, uint32_t o, const char* text, uint8_t bl, uint8_t br,
                           uint8_t re, uint8_t sp)
{
    if (!text)
        return kRefused;
    rack = r;
    slot = s;
    lr = l;
    option = o;
    setName(text);
    bypassL = bl;
    bypassR = br;
    reuse = re;
    spare = sp;
    return 0;
}

void PluginInfo::setForDelete(int32_t r, int32_t s, int32_t l, uint32_t o)
{
    rack = r;
    slot = s;
    lr = l;
    option = o;
}

int32_t createPlugins(RackAccess& access, int32_t rackType, PluginInfo* records, uint32_t count, int32_t selector)
{
    return applyToRecords(access, records, count, selector, &PluginInfo::isValidForCreate,
                          [&](const PluginInfo& p, bool other) {
                              if (rackType == 0)
                                  return createPlugin(access, p.name, p.rack, p.slot, p.option, p.bypassL,
                                                      p.bypassR, p.reuse, other);
                              if (rackType == 1)
                                  return createGeqRack(access, p.name, p.rack, p.slot, p.option, p.bypassL,
                                                       p.bypassR, p.reuse, selector);
                              return kRefused;
                          });
}

int32_t deletePlugins(RackAccess& access, int32_t rackType, PluginInfo* records, uint32_t count, int32_t selector)
{
    return applyToRecords(access, records, count, selector, &PluginInfo::isValidForDelete,
                          [&](const PluginInfo& p, bool other) {
                              if (rackType == 1)
                                  return deleteGeqRack(access, p.rack, p.option, selector);
                              if (rackType != 0)
                                  return kRefused;
                              if (access.clearPinning)
                                  access.clearPinning(access.context, p.rack, p.slot);
                              const int32_t keyIn =
                                  access.clearKeyInPatch
                                      ? access.clearKeyInPatch(access.context, p.rack, p.slot, selector)
                                      : 0;
                              return keyIn | unmountSlot(access, p.rack, p.slot, p.option, other);
                          });
}

int32_t createPlugin(RackAccess& access, const char* name, int32_t rack, int32_t slot, uint32_t option,
                     uint8_t bypassL, uint8_t bypassR, uint8_t reuse, bool otherMemory)
{
    if (reuse)
        return 0;
    if (otherMemory)
        return writeSlotFromClass(access, rack, slot, option, name, bypassL, bypassR);
    RackHost* host = hostOf(access);
    if (!host)
        return 0;
    if (!name)
        return kRefused;
    KestrelHost::UnitState state;
    state.bypass[0] = bypassL;
    state.bypass[1] = bypassR;
    const int32_t r = host->mount(rack, slot, std::string(name, strnlen(name, 16)), state);
    if (r < 0)
        return r;
    const int32_t reported = reportSlot(access, rack, slot, option);
    return reported < 0 ? reported : r;
}

int32_t unmountSlot(RackAccess& access, int32_t rack, int32_t slot, uint32_t option, bool otherMemory)
{
    if (otherMemory)
        return writeEmptySlot(access, rack, slot, option);
    RackHost* host = hostOf(access);
    if (!host)
        return kRefused;
    const int32_t r = host->mount(rack, slot, std::string(), {});
    if (r < 0)
        return r;
    return reportSlot(access, rack, slot, option);
}

int32_t writeSlotFromClass(RackAccess& access, int32_t rack, int32_t slot, uint32_t option, const char* name,
                           uint8_t bypassL, uint8_t bypassR)
{
    if (!hostOf(access) || !access.callback || !name)
        return kRefused;
    const std::string text(name, strnlen(name, 16));
    std::vector<uint32_t> sides[2];
    int32_t dual = 0;
    int32_t r = classSides(access, text, sides, &dual);
    if (r < 0)
        return r;
    int32_t slots = 0;
    if ((r = getSlotSizeByName(access, text, &slots)) < 0)
        return r;
    if (!dual)
        return access.callback->writeSlot(rack, slot, uint32_t(slots), 1, option, text.c_str(), sides[0].data(),
                                          uint32_t(sides[0].size() * 4), nullptr, 0, bypassL, 0);
    return access.callback->writeSlot(rack, slot, uint32_t(slots), 2, option, text.c_str(), sides[0].data(),
                                      uint32_t(sides[0].size() * 4), sides[1].data(), uint32_t(sides[1].size() * 4),
                                      bypassL, bypassR);
}

int32_t writeEmptySlot(RackAccess& access, int32_t rack, int32_t slot, uint32_t option)
{
    if (!hostOf(access) || !access.callback)
        return kRefused;
    const std::vector<uint32_t> zeros(kSideParameters, 0);
    return access.callback->writeSlotWithoutSides(rack, slot, 1, option, "", zeros.data(), 256, zeros.data(), 256, 0,
                                                  0);
}

int32_t isDualMonoClass(RackAccess& access, const std::string& name, int32_t* flag)
{
    if (!flag)
        return kRefused;
    *flag = 0;
    CKestrelHostLib* registry = registryOf(access);
    if (!registry)
        return kRefused;
    registry->isDualMonoPlugin(name, flag);
    return 0;
}

int32_t isDualMonoPlugin(RackAccess& access, int32_t rack, int32_t slot, int32_t* flag)
{
    RackHost* host = hostOf(access);
    if (!flag || !host)
        return kRefused;
    *flag = 0;
    std::string name;
    const int32_t r = host->getPluginName(rack, slot, &name);
    if (r < 0)
        return r;
    return isDualMonoClass(access, name, flag);
}

int32_t getSlotSizeByName(RackAccess& access, const std::string& name, int32_t* slots)
{
    CKestrelHostLib* registry = registryOf(access);
    if (!registry || !slots)
        return kRefused;
    return registry->getClassTableValue(name, slots);
}

bool isPluginDefined(RackAccess& access, const char* name, size_t length)
{
    if (!name)
        return false;
    CKestrelHostLib* registry = registryOf(access);
    const KestrelHost::RackTableVariant variant =
        registry ? registry->variant() : KestrelHost::RackTableVariant::Full;
    const std::string wanted(name, strnlen(name, length));
    for (size_t row = 0;; ++row) {
        const KestrelHost::PluginRackEntry& e = KestrelHost::getPluginRackEntry(variant, row);
        if (!e.name || !*e.name)
            return false;
        if (std::strncmp(e.name, name, length) != 0)
            continue;
        size_t index = 0;
        return !registry || registry->catalogue().findAvailablePluginByName(wanted, &index) >= 0;
    }
}

int32_t getTempoAssign(RackAccess& access, uint32_t* out, int32_t rack, int32_t slot, int32_t side)
{
    if (!out)
        return kRefused;
    *out = 0;
    std::string root;
    KestrelHost::MemoryAddress at;
    int32_t r = rackAddress(access, "CoralRack2/PlugIn/LR/TempoAssign", uint32_t(rack), uint32_t(slot),
                            uint32_t(side), &root, &at);
    if (r < 0)
        return r;
    KestrelHost::MemoryValue v;
    if ((r = access.rack->getPrm(root, at, &v)) >= 0)
        *out = v.number;
    return r;
}

bool findBpmParameter(RackAccess& access, int32_t rack, int32_t slot, int32_t side, int32_t* index)
{
    if (!index)
        return false;
    *index = -1;
    RackHost* host = hostOf(access);
    uint32_t count = 0;
    if (!host || host->getSideParameterCount(rack, slot, side, &count) < 0)
        return false;
    for (uint32_t n = count; n-- > 0;) {
        std::string name;
        if (host->getParameterName(rack, slot, side, n, &name) < 0)
            return false;
        if (name == "BPM") {
            *index = int32_t(n);
            return true;
        }
    }
    return false;
}

int32_t getTempoSyncParameter(RackAccess& access, int32_t rack, int32_t slot, int32_t side, uint32_t* tempo,
                              int32_t* index)
{
    if (!tempo || !index)
        return kRefused;
    *tempo = 0;
    *index = -1;
    uint32_t assign = 0;
    const int32_t r = getTempoAssign(access, &assign, rack, slot, side);
    if (r < 0 || assign == 0)
        return 0;
    *tempo = assign;
    if (!findBpmParameter(access, rack, slot, side, index))
        return 0;
    return r;
}

int32_t readSlotBypass(RackAccess& access, int32_t rack, int32_t slot, int32_t side, int32_t* value)
{
    RackHost* host = hostOf(access);
    if (!host || !value || !access.host->rackFacade())
        return kRefused;
    std::lock_guard lock(*access.host->getHostMutex());
    RackMemoryCallback memory(access.host->rackFacade(), host->rackCount());
    uint32_t stored = 0;
    const int32_t r = memory.getSlotBypass(rack, slot, side, &stored);
    if (r < 0)
        return r;
    *value = int32_t(stored);
    return 0;
}

int32_t readSlotParameter(RackAccess& access, int32_t rack, int32_t slot, int32_t side, uint32_t number,
                          uint32_t* value)
{
    RackHost* host = hostOf(access);
    if (!host || !value || !access.host->rackFacade())
        return kRefused;
    std::lock_guard lock(*access.host->getHostMutex());
    RackMemoryCallback memory(access.host->rackFacade(), host->rackCount());
    return memory.getSlotParameter(rack, slot, side, number, value);
}

int32_t readSlotPluginName(RackAccess& access, int32_t rack, int32_t slot, char* buffer, uint32_t size)
{
    RackHost* host = hostOf(access);
    CKestrelHostLib* registry = registryOf(access);
    if (!host || !registry || !buffer || !access.host->rackFacade())
        return kRefused;
    std::lock_guard lock(*access.host->getHostMutex());
    RackMemoryCallback memory(access.host->rackFacade(), host->rackCount());
    uint32_t length = 0;
    int32_t r = memory.getSlotNameSize(rack, slot, &length);
    if (r < 0)
        return r;
    std::vector<char> text(length + 1, '\0');
    if ((r = memory.getSlotName(rack, slot, text.data(), uint32_t(text.size()))) < 0)
        return r;
    const std::string name(text.data());
    // The memory must name a plug-in the host knows.
    size_t index = 0;
    if (name.empty() || registry->catalogue().findAvailablePluginByName(name, &index) < 0)
        return kRefused;
    if (size < name.size() + 1)
        return kRefused;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return 0;
}

int32_t readSlotLibraryName(RackAccess& access, int32_t rack, int32_t slot, int32_t side, char* buffer,
                            uint32_t size)
{
    RackHost* host = hostOf(access);
    if (!host || !buffer || !access.host->rackFacade())
        return kRefused;
    std::lock_guard lock(*access.host->getHostMutex());
    RackMemoryCallback memory(access.host->rackFacade(), host->rackCount());
    uint32_t length = 0;
    int32_t r = memory.getSlotLibraryNameSize(rack, slot, side, &length);
    if (r < 0)
        return r;
    if (size < length)
        return kRefused;
    std::vector<char> text(length + 1, '\0');
    if ((r = memory.getSlotLibraryName(rack, slot, side, text.data(), uint32_t(text.size()))) < 0)
        return r;
    std::memcpy(buffer, text.data(), length);
    buffer[length - 1] = '\0';
    return 0;
}

int32_t readParameterRange(RackAccess& access, int32_t rack, int32_t slot, int32_t side, uint32_t number,
                           uint32_t* minimum, uint32_t* maximum)
{
    RackHost* host = hostOf(access);
    if (!host || !minimum || !maximum)
        return kRefused;
    const Kestrel::Word low = Kestrel::Word(minimum), high = Kestrel::Word(maximum);
    std::lock_guard lock(*access.host->getHostMutex());
    int32_t r = slotQuery(*host, SlotQuery::GetParameterMin, rack, slot, side, number, &low, 1);
    if (r < 0)
        return r;
    return slotQuery(*host, SlotQuery::GetParameterMax, rack, slot, side, number, &high, 1);
}

int32_t clearPinningOf(int32_t rack, int32_t slot, PinningRead read, PinningWrite write, void* context)
{
    if (!read || !write)
        return kRefused;
    const uint32_t owner = (uint32_t(rack & 0xFF) << 8) | uint32_t(slot & 0xFF);
    int32_t r = 0;
    for (int32_t course = 0; course < kPinningCourses; ++course)
        for (int32_t half = 0; half < kPinningHalves; ++half) {
            uint32_t pinned = kNothingPinned;
            const int32_t got = read(context, course, half, &pinned);
            if (got < 0)
                return got;
            // The other pins are freed all the same; the first refusal is
            // the answer, so a pin left on the gone plug-in is never hidden.
            if (pinned != kNothingPinned && (pinned >> 16) == owner) {
                const int32_t written = write(context, course, half, kNothingPinned);
                if (written < 0 && r >= 0)
                    r = written;
            }
        }
    return r;
}

int32_t clearKeyInPatchOf(int32_t rack, int32_t slot, KeyInWrite write, void* context)
{
    if (!write)
        return kRefused;
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t r = write(context, rack, slot, side, 0);
        if (r < 0)
            return r;
    }
    return 0;
}

int32_t countRackUsage(const std::vector<std::string>& names, uint32_t rows, uint32_t columns,
                       int32_t (*slotSize)(void*, const std::string&, int32_t*), void* context, bool runsSpanRows,
                       RackUsage* usage)
{
    const uint32_t total = rows * columns;
    if (!usage || !slotSize || total == 0 || names.size() < total)
        return kRefused;
    std::vector<bool> used(total, false);
    uint32_t count = 0;
    int32_t r = 0;
    for (uint32_t cell = 0; cell < total;) {
        if (names[cell].empty()) {
            ++cell;
            continue;
        }
        int32_t n = 0;
        const int32_t sized = slotSize(context, names[cell], &n);
        if (sized < 0 && r >= 0)
            r = sized;
        const uint32_t span = n > 0 ? uint32_t(n) : 0;
        const uint32_t end = std::min(total, cell + span);
        for (uint32_t c = cell; c < end; ++c)
            if (!used[c]) {
                used[c] = true;
                ++count;
            }
        // One column: the rows a plug-in covers are not looked at again.
        cell = columns == 1 ? std::max(end, cell + 1) : cell + 1;
    }
    uint32_t longest = 0, run = 0;
    for (uint32_t cell = 0; cell < total; ++cell) {
        if (!runsSpanRows && cell % columns == 0)
            run = 0;
        run = used[cell] ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    usage->total = total;
    usage->used = count;
    usage->longestFree = longest;
    return r;
}

int32_t effectRackUsage(RackAccess& access, RackUsage* usage)
{
    if (!usage || !access.rack || access.rackCount <= 0)
        return kRefused;
    std::vector<std::string> names;
    for (int32_t rack = 0; rack < access.rackCount; ++rack)
        for (int32_t slot = 0; slot < kSlotCount; ++slot) {
            std::string root;
            KestrelHost::MemoryAddress at;
            KestrelHost::MemoryValue v;
            int32_t r = rackAddress(access, "CoralRack2/PlugIn/PluginName", uint32_t(rack), uint32_t(slot), 0,
                                    &root, &at);
            if (r < 0 || (r = access.rack->getPrm(root, at, &v)) < 0)
                return r;
            names.push_back(v.text);
        }
    return countRackUsage(
        names, uint32_t(access.rackCount), kSlotCount,
        [](void* context, const std::string& name, int32_t* slots) {
            return getSlotSizeByName(*static_cast<RackAccess*>(context), name, slots);
        },
        &access, false, usage);
}

int32_t getRackCount(const RackAccess& access) { return access.rackCount; }

namespace {
using KestrelHost::MemoryValue;

constexpr uint32_t kGeqNotification = 32;
constexpr const char* kTypePath = "GEQRack2/Type";
constexpr const char* kOnSwitches[] = {"GEQRack2/AB/On/GEQ", "GEQRack2/AB/On/PEQ"};

struct GeqType {
    const char* name;
    int32_t kind;  // racks covered (0: a free rack)
    uint8_t items; // item count the rack shows
};
constexpr GeqType kGeqTypes[] = {
    {"31BandGEQ", 1, 1}, {"Vario15GEQ", 1, 2}, {"8BandPEQ", 1, 2}, {"Automixer32", 16, 1}, {"Automixer64", 32, 1},
};

const GeqType* geqType(const std::string& text)
{
    for (const GeqType& t : kGeqTypes)
        if (text == t.name)
            return &t;
    return nullptr;
}

bool isAutomixer(const std::string& text)
{
    const GeqType* t = geqType(text);
    return t && t->kind > 1;
}

bool isGeqRack(int32_t geqRack) { return geqRack >= 0 && geqRack < kGeqRackCount; }

ParameterView* mixingOf(RackAccess& access, int32_t selector) { return access.mixing[selector != 0 ? 1 : 0]; }

// The settings of a type that go back to their defaults, per side: each
// path with the count of bands or notches it is indexed by (0: none).
struct ResetEntry {
    const char* path;
    uint32_t count;
};
constexpr ResetEntry kGraphicBands[] = {{"GEQRack2/AB/GEQ/Band/Gain", 31}};
constexpr ResetEntry kGraphicOptions[] = {{"GEQRack2/AB/GEQ/Limit", 0}};
constexpr ResetEntry kParametricBands[] = {{"GEQRack2/AB/PEQ/Band/Bypass", 8},
                                           {"GEQRack2/AB/PEQ/Band/Frequency", 8},
                                           {"GEQRack2/AB/PEQ/Band/Gain", 8},
                                           {"GEQRack2/AB/PEQ/Band/Q", 8}};
constexpr ResetEntry kParametricOptions[] = {{"GEQRack2/AB/PEQ/Type", 0},
                                             {"GEQRack2/AB/PEQ/LowShelving/On", 0},
                                             {"GEQRack2/AB/PEQ/LowShelving/Q", 0},
                                             {"GEQRack2/AB/PEQ/HighShelving/On", 0},
                                             {"GEQRack2/AB/PEQ/HighShelving/Q", 0}};
constexpr ResetEntry kParametricNotches[] = {{"GEQRack2/AB/NotchFilter/On", 4},
                                             {"GEQRack2/AB/NotchFilter/Frequency", 4},
                                             {"GEQRack2/AB/NotchFilter/Q", 4}};

template <size_t N>
void resetList(ParameterView* mixing, const ResetEntry (&list)[N], uint32_t geqRack, uint32_t side,
               uint32_t notification)
{
    for (const ResetEntry& e : list) {
        if (e.count == 0)
            resetToDefault(mixing, e.path, {geqRack, side}, notification);
        for (uint32_t n = 0; n < e.count; ++n)
            resetToDefault(mixing, e.path, {geqRack, side, n}, notification);
    }
}

bool anyChanged(ParameterView* memory, const char* path, const std::vector<uint32_t>& counts)
{
    if (!memory)
        return false;
    std::vector<uint32_t> at(counts.size(), 0);
    bool any = false;
    // Every flag is looked at, so that all of them are cleared.
    for (;;) {
        bool flagged = false;
        if (memory->testChanged(path, at, &flagged) >= 0 && flagged)
            any = true;
        size_t level = at.size();
        while (level > 0 && ++at[level - 1] == counts[level - 1])
            at[--level] = 0;
        if (level == 0)
            return any;
    }
}
} // namespace

int32_t setMountStatus(ParameterView* console, uint32_t value)
{
    if (!console)
        return kRefused;
    MemoryValue v;
    v.number = value;
    return console->write("Kestrel/Plugin/Mount/Status", {}, v, 0, 0);
}

int32_t resetMountStatus(ParameterView* console, void (*systemInfoChanged)(uint32_t kind, uint32_t value))
{
    const int32_t r = setMountStatus(console, 0);
    if (r >= 0 && systemInfoChanged)
        systemInfoChanged(37, 0);
    return r;
}

int32_t setCourseUpdate(ParameterView* console, uint8_t value)
{
    if (!console)
        return kRefused;
    MemoryValue v;
    v.number = value;
    for (uint32_t course = 0; course < uint32_t(kPinningCourses); ++course)
        for (uint32_t half = 0; half < uint32_t(kPinningHalves); ++half) {
            const int32_t r = console->write("Course/Kestrel/Update", {course, half}, v, 0, 0);
            if (r < 0)
                return r;
        }
    return 0;
}

bool isCoralInputPatchChanged(ParameterView* mixing, int32_t rackCount)
{
    if (rackCount <= 0)
        return false;
    return anyChanged(mixing, "CoralRack/Slot/InputPort/Patch/Source", {uint32_t(rackCount), kSlotCount, 2});
}

int32_t geqSlotSizeOfType(const char* type, int32_t* slots)
{
    if (!type || !slots)
        return kRefused;
    *slots = 1;
    const GeqType* t = geqType(type);
    if (t && t->kind > 1)
        *slots = t->kind;
    return 0;
}

int32_t getGeqSlotSize(int32_t geqRack, ParameterView* mixing, int32_t* slots)
{
    if (!mixing || !slots || !isGeqRack(geqRack))
        return kRefused;
    *slots = 1;
    MemoryValue v;
    const int32_t r = mixing->read(kTypePath, {uint32_t(geqRack)}, &v);
    if (r < 0)
        return r;
    const GeqType* t = geqType(v.text);
    if (t && t->kind > 0)
        *slots = t->kind;
    return 0;
}

bool isGeqPatchChanged(ParameterView* mixing)
{
    return anyChanged(mixing, "GEQRack2/AB/Patch/Source", {kGeqRackCount, 2});
}

bool isGeqTypeChanged(ParameterView* mixing) { return anyChanged(mixing, kTypePath, {kGeqRackCount}); }

int32_t setGeqRackType(ParameterView* mixing, const std::vector<uint32_t>& indices, const std::string& type,
                       uint32_t option, uint32_t notification)
{
    if (!mixing)
        return kRefused;
    const GeqType* t = geqType(type);
    MemoryValue size, items, text;
    size.number = t ? uint32_t(t->kind) : 0;
    items.number = t ? t->items : 0;
    text.text = type;
    int32_t r = mixing->write("GEQRack2/SlotSize", indices, size, option, notification);
    if (r >= 0)
        r = mixing->write("GEQRack2/ItemNum", indices, items, option, notification);
    if (r >= 0)
        r = mixing->write(kTypePath, indices, text, option, notification);
    return r;
}

int32_t setGeqAutomixerType(ParameterView* mixing, const std::string& type, int32_t geqRack, uint32_t option,
                            uint32_t notification)
{
    if (!isAutomixer(type) || geqRack != 0)
        return kRefused;
    return setGeqRackType(mixing, {0}, type, option, notification);
}

int32_t getGeqLinkIndex(const std::string& type, int32_t* index, int32_t geqRack)
{
    if (!index)
        return kRefused;
    if (type == "31BandGEQ") {
        *index = geqRack & ~1;
        return 0;
    }
    if (type == "Vario15GEQ" || type == "8BandPEQ") {
        *index = geqRack;
        return 0;
    }
    return kRefused;
}

int32_t setGeqLinks(ParameterView* mixing, int32_t geqRack, const std::string& type, uint32_t notification)
{
    if (!mixing)
        return kRefused;
    int32_t link = 0;
    if (getGeqLinkIndex(type, &link, geqRack) < 0)
        return 0;
    MemoryValue off;
    for (const char* path : {"GEQRack2/GEQLink", "GEQRack2/GEQLRLink", "GEQRack2/PEQLRLink"})
        mixing->write(path, {uint32_t(link)}, off, 0, notification);
    return 0;
}

int32_t resetToDefault(ParameterView* mixing, const std::string& path, const std::vector<uint32_t>& indices,
                       uint32_t notification)
{
    if (!mixing)
        return kRefused;
    MemoryValue v;
    if (mixing->defaultOf(path, indices, &v) < 0)
        v = MemoryValue();
    mixing->write(path, indices, v, 0, notification);
    return 0;
}

int32_t resetGeqRack(ParameterView* mixing, int32_t geqRack, const std::string& type, uint32_t option,
                     uint32_t notification)
{
    if (!mixing || !isGeqRack(geqRack))
        return kRefused;
    const uint32_t g = uint32_t(geqRack);
    MemoryValue current;
    const int32_t r = mixing->read(kTypePath, {g}, &current);
    if (r < 0)
        return r;
    setGeqLinks(mixing, geqRack, current.text, notification);
    for (uint32_t side = 0; side < 2; ++side) {
        if (type == "31BandGEQ" || type == "Vario15GEQ") {
            resetList(mixing, kGraphicBands, g, side, notification);
            resetList(mixing, kGraphicOptions, g, side, notification);
        } else if (type == "8BandPEQ") {
            resetList(mixing, kParametricBands, g, side, notification);
            resetList(mixing, kParametricOptions, g, side, notification);
            resetList(mixing, kParametricNotches, g, side, notification);
        }
    }
    return setGeqRackType(mixing, {g}, type, option, notification);
}

int32_t placeGeqType(const char* type, ParameterView* mixing, int32_t geqRack, int32_t slot, uint32_t option,
                     uint8_t bypassL, uint8_t bypassR, uint8_t reuse)
{
    if (!mixing || !type || slot >= 2 || slot < 0 || !isGeqRack(geqRack))
        return kRefused;
    const std::string text(type, strnlen(type, 16));
    const GeqType* t = geqType(text);
    // A name that is no GEQ type would be stored as a rack type the console cannot run.
    if (!t && !text.empty())
        return kRefused;
    if (t && t->kind > 1) {
        // An automixer starts at GEQ rack 0 only: refused before anything it would cover is cleared.
        if (geqRack != 0)
            return kRefused;
        for (int32_t i = 1; i < t->kind; ++i) {
            const int32_t r = resetGeqRack(mixing, i, std::string(), option, kGeqNotification);
            if (r < 0)
                return r;
        }
        return setGeqAutomixerType(mixing, text, geqRack, option, kGeqNotification);
    }
    if (reuse)
        return 0;
    int32_t size = 1;
    int32_t r = getGeqSlotSize(geqRack, mixing, &size);
    if (r < 0)
        return r;
    const uint8_t bypass[2] = {bypassL, bypassR};
    for (int32_t i = geqRack; i < std::min(geqRack + size, kGeqRackCount); ++i) {
        if ((r = resetGeqRack(mixing, i, text, option, kGeqNotification)) < 0)
            return r;
        // A side keeps one on switch per kind of EQ; whichever the type
        // runs, both follow the side's bypass, so no stale switch of an
        // earlier type stays behind.
        for (uint32_t side = 0; side < 2; ++side) {
            MemoryValue on;
            on.number = bypass[side] == 0 ? 1 : 0;
            for (const char* path : kOnSwitches)
                if ((r = mixing->write(path, {uint32_t(i), side}, on, option, kGeqNotification)) < 0)
                    return r;
        }
    }
    return 0;
}

int32_t createGeqRack(RackAccess& access, const char* type, int32_t geqRack, int32_t slot, uint32_t option,
                      uint8_t bypassL, uint8_t bypassR, uint8_t reuse, int32_t selector)
{
    return placeGeqType(type, mixingOf(access, selector), geqRack, slot, option, bypassL, bypassR, reuse);
}

int32_t deleteGeqRack(RackAccess& access, int32_t geqRack, uint32_t option, int32_t selector)
{
    ParameterView* mixing = mixingOf(access, selector);
    int32_t size = 1;
    int32_t r = getGeqSlotSize(geqRack, mixing, &size);
    if (r < 0)
        return r;
    for (int32_t i = geqRack; i < std::min(geqRack + size, kGeqRackCount); ++i)
        r = resetGeqRack(mixing, i, std::string(), option, kGeqNotification);
    return r;
}

} // namespace KestrelFunc
