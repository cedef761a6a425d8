#include "RackController.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <kestrel/Interfaces.h>

#include "rack/HostBuilder.h"
#include "rack/RackHost.h"
#include "rack/RackMemory.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
using Kestrel::MMS::Parameter;
namespace MMS = Kestrel::MMS;

constexpr int32_t kFailed = code(0x80000000);
// The plug-in whose all-zero stored state stands for its class defaults.
constexpr const char* kDefaultsFromClass = "ACR7QS";

int32_t classSideCount(const CKestrelHostLib& registry, const std::string& name, int32_t side, uint32_t* count)
{
    std::vector<uint32_t> defaults;
    const int32_t r = registry.getClassDefaultValues(name, &defaults);
    if (r < 0)
        return r;
    int32_t dual = 0;
    registry.isDualMonoPlugin(name, &dual);
    const uint32_t all = uint32_t(defaults.size());
    *count = dual ? all / 2 : (side == 0 ? all : 0);
    return 0;
}

// Runs a pass over a fresh local copy until the pass no longer asks for a retry, then hands the copy back.
template <typename Pass>
int32_t passOverLocalCopy(RackMemory& rack, SyncContext* context, Pass pass)
{
    int32_t r = 0;
    do {
        if (context)
            context->tick();
        if ((r = rack.syncLocalCopy(1)) < 0) {
            rack.swapLocalCopy(false);
            return r;
        }
        r = pass();
    } while (r == RackController::kRetry);
    return rack.swapLocalCopy(false);
}
} // namespace

RackController::RackController(HostBuilder& host, int32_t clientId, ControllerAdapter* adapter, RackMemory* rack,
                               int32_t rackCount)
    : builder_(host), adapter_(adapter), rack_(rack), rackCount_(rackCount)
{
    setup(MMS::kCoralRack, clientId);
}

RackHost* RackController::host() const { return builder_.getHost(); }

int32_t RackController::setup(int32_t settingsType, int32_t clientId)
{
    clientId_ = clientId;
    if (settings_.fill(settingsType) < 0)
        return kFailed;
    if (!rack_)
        return kFailed;
    uint32_t roots = 0;
    int32_t r = rack_->getRootNum(&roots);
    if (r < 0)
        return r;
    if (settings_.rackRootLimit < roots || settings_.rackRootLimit == 0)
        return kFailed;
    MMS::VectorArray set;
    std::string rootId;
    if (set.reallocate(MMS::kRackAddressCount) < 0 || rack_->getRootId(0, &rootId) < 0 ||
        set.setName(rootId.c_str()) < 0)
        return kFailed;
    for (uint32_t a = 0; a < MMS::kRackAddressCount; ++a) {
        std::vector<uint32_t> ids;
        const std::string& path = settings_.rackPaths[MMS::Define::pathIndexOf(a)].str();
        if (rack_->getNodeIds(rootId, path, 5, &ids) < 0) {
            // A rack memory without tempo assignment is a rack whose plug-ins
            // follow no tempo; its address stays empty.
            if (a == MMS::kTempoAssign)
                continue;
            return kFailed;
        }
        const std::vector<uint32_t> zeros(ids.size(), 0);
        if (set.at(a)->replaceWith(ids.data(), zeros.data(), uint32_t(ids.size())) < 0)
            return kFailed;
    }
    addresses_ = std::move(set);
    return 0;
}

int32_t RackController::switchRack(RackMemory* rack)
{
    rack_ = rack;
    return setup(MMS::kCoralRack, clientId_);
}

MemoryAddress rackAddress(const MMS::VectorArray& addresses, const MMS::Define& settings, uint32_t address,
                          uint32_t rack, uint32_t slot, uint32_t side, uint32_t number)
{
    MemoryAddress a;
    const MMS::Vector& v = addresses.get(address);
    a.ids = v.ids();
    a.indices = v.indices();
    // A stored layout may lack some of these levels; those are simply left out.
    const auto put = [&](uint8_t level, uint32_t value) {
        if (level < a.indices.size())
            a.indices[level] = value;
    };
    put(settings.rackLevel(), rack);
    put(settings.slotLevel(), slot);
    put(settings.sideLevel(), side);
    put(settings.parameterLevel(), number);
    return a;
}

MemoryAddress RackController::at(uint32_t address, uint32_t rack, uint32_t slot, uint32_t side,
                                 uint32_t number) const
{
    return rackAddress(addresses_, settings_, address, rack, slot, side, number);
}

int32_t RackController::test(uint32_t address, bool clear, bool* flagged, uint32_t rack, uint32_t slot,
                             uint32_t side, uint32_t number)
{
    *flagged = false;
    if (!rack_)
        return kFailed;
    const MemoryAddress a = at(address, rack, slot, side, number);
    if (a.ids.empty())
        return kFailed;
    return rack_->testChangeFlag(addresses_.name(), a, clear, flagged);
}

bool RackController::sideMarked(uint32_t rack, uint32_t slot, uint32_t side)
{
    if (!rack_)
        return true;
    MemoryAddress a = at(MMS::kParameterValue, rack, slot, side, 0);
    const size_t levels = size_t(settings_.sideLevel()) + 1;
    // An address without a side collection above the values is asked
    // element by element, as is a side the memory cannot answer for.
    if (levels >= a.ids.size())
        return true;
    a.ids.resize(levels);
    a.indices.resize(levels);
    bool flagged = false;
    return rack_->testChangeFlag(addresses_.name(), a, false, &flagged) < 0 || flagged;
}

int32_t RackController::readName(uint32_t rack, uint32_t slot, std::string* name)
{
    MemoryValue v;
    const int32_t r = rack_->getPrm(addresses_.name(), at(MMS::kPluginName, rack, slot), &v);
    if (r >= 0)
        *name = v.text;
    return r;
}

int32_t RackController::testRootChange(bool clear, bool* flagged)
{
    *flagged = false;
    if (!rack_)
        return kFailed;
    return rack_->testChangeFlag(addresses_.name(), MemoryAddress{}, clear, flagged);
}

// ---- the change walk ----

int32_t RackController::synchronize(SyncContext* context, bool force)
{
    clearWrittenFlag();
    const int32_t r = synchronizeRoot(context, force);
    reportWrittenFlag(r);
    return r;
}

int32_t RackController::synchronizeRoot(SyncContext* context, bool force)
{
    if (!rack_ || addresses_.name().empty())
        return kFailed;
    std::optional<MemoryAddress> previous;
    for (;;) {
        bool changed = force;
        int32_t r = 0;
        if (!force)
            r = rack_->isRootChanged(addresses_.name(), &changed);
        if (r >= 0 && changed) {
            synchronizeSlotsLocked(context, force);
            bool again = false;
            r = testRootChange(false, &again);
            if (again)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return r;
        }
        MemoryAddress next;
        MemoryValue value;
        r = rack_->nextChangedElement(addresses_.name(), previous ? &*previous : nullptr, &next, &value);
        if (r < 0)
            return r;
        // The snapshot follows what is applied, so that it does not fall behind.
        rack_->swapLocalCopy(false);
        rack_->setPrm(addresses_.name(), next, value);
        rack_->swapLocalCopy(false);
        r = forwardChange(next, value.number);
        previous = std::move(next);
        if (r < 0)
            return r;
    }
}

int32_t RackController::forwardChange(const MemoryAddress& element, uint32_t value)
{
    if (mode_ == 0)
        return 0;
    const auto index = [&](uint8_t level) { return level < element.indices.size() ? element.indices[level] : 0; };
    const uint32_t levels = uint32_t(element.ids.size());
    const int32_t rack = int32_t(index(settings_.rackLevel()));
    const int32_t slot = int32_t(index(settings_.slotLevel()));
    const int32_t side = int32_t(index(settings_.sideLevel()));
    if (addresses_.get(MMS::kParameterValue).matches(element.ids.data(), levels))
        return setPluginParameter(rack, slot, side, index(settings_.parameterLevel()), value);
    if (addresses_.get(MMS::kBypass).matches(element.ids.data(), levels))
        return setPluginBypass(rack, slot, side, int32_t(value));
    return 0;
}

int32_t RackController::synchronizeSlotsLocked(SyncContext* context, bool)
{
    if (!rack_ || rackCount_ <= 0)
        return kFailed;
    bool flagged = false;
    int32_t r = testRootChange(true, &flagged);
    if (r < 0)
        return r;
    if (!flagged) {
        if (context)
            context->tick();
        return 0;
    }
    rack_->swapLocalCopy(false);
    return passOverLocalCopy(*rack_, context, [this] { return synchronizeSlots(); });
}

int32_t RackController::synchronizeSlots()
{
    if (!rack_ || rackCount_ <= 0)
        return kFailed;
    if (mode_ == 0) {
        int32_t r = 0;
        for (int32_t rack = 0; rack < rackCount_ && r >= 0; ++rack) {
            bool flagged = false;
            r = test(MMS::kRackRoot, true, &flagged, uint32_t(rack));
        }
        return r;
    }
    if (mode_ != 1)
        return kFailed;
    for (uint32_t rack = 0; rack < uint32_t(rackCount_); ++rack) {
        bool flagged = false;
        if (test(MMS::kRackRoot, false, &flagged, rack) < 0 || !flagged)
            continue;
        for (int32_t pass = 0; pass < 2; ++pass) {
            for (uint32_t slot = 0; slot < uint32_t(kSlots); ++slot) {
                if (test(MMS::kSlot, false, &flagged, rack, slot) < 0 || !flagged)
                    continue;
                bool handled = false;
                const int32_t r = applySlotName(rack, slot, pass, &handled);
                if (r >= 0 && handled)
                    continue;
                if (r == kRetry)
                    return kRetry;
                const int32_t all = pushChangedParameters(rack, slot) | pushChangedBypass(rack, slot) |
                                    clearSideChanges(MMS::kLibraryName, rack, slot) |
                                    clearSideChanges(MMS::kTempoAssign, rack, slot) |
                                    clearSideChanges(MMS::kSlotSize, rack, slot);
                if (all < 0)
                    return kFailed;
            }
        }
        // Every mark below a slot was taken by the step that applied it. A
        // sweep over the slots here would also take a mark written while
        // they ran, and that change would never reach its plug-in.
    }
    return 0;
}

int32_t RackController::applySlotName(uint32_t rack, uint32_t slot, int32_t pass, bool* handled)
{
    *handled = false;
    bool flagged = false;
    int32_t r = test(MMS::kPluginName, false, &flagged, rack, slot);
    if (r < 0 || !flagged)
        return r;
    std::string name;
    if ((r = readName(rack, slot, &name)) < 0)
        return r;
    if (name == settings_.emptyPluginName.str()) {
        if (pass == 0) {
            test(MMS::kPluginName, true, &flagged, rack, slot);
            test(MMS::kSlot, true, &flagged, rack, slot);
            if ((r = unmountPlugin(int32_t(rack), int32_t(slot), 0, nullptr)) < 0)
                return r;
        }
        *handled = true;
        return 0;
    }
    if (pass == 1) {
        // The mount reads the whole slot: its marks go before the read, so
        // that a value written after it is marked again and followed.
        rack_->clearChangeFlags(addresses_.name(), at(MMS::kSlot, rack, slot));
        Slot state;
        readSlot(rack, slot, name, &state);
        if ((r = mountSlot(rack, slot, state, 0, nullptr)) < 0)
            return r;
    }
    *handled = true;
    return 0;
}

int32_t RackController::allZero(uint32_t rack, uint32_t slot, bool* zero)
{
    *zero = true;
    for (uint32_t side = 0; side < 2; ++side) {
        uint32_t values[kValues] = {};
        const int32_t r = rack_->getPrmArray(addresses_.name(), at(MMS::kParameterValue, rack, slot, side, 0),
                                             kValues, values);
        if (r < 0)
            return r;
        for (uint32_t v : values)
            if (v != 0)
                *zero = false;
    }
    return 0;
}

int32_t RackController::classDefaults(const std::string& name, int32_t side, uint32_t count,
                                      std::vector<uint32_t>* values)
{
    CKestrelHostLib* registry = builder_.getRegistry();
    std::vector<uint32_t> all;
    if (!registry)
        return kFailed;
    int32_t r = registry->getClassDefaultValues(name, &all);
    if (r < 0)
        return r;
    uint32_t sideCount = 0;
    if ((r = classSideCount(*registry, name, side, &sideCount)) < 0)
        return r;
    const size_t from = side == 1 ? all.size() - sideCount : 0;
    values->assign(all.begin() + long(from), all.begin() + long(from + std::min(count, sideCount)));
    return 0;
}

int32_t RackController::readParameterValues(uint32_t rack, uint32_t slot, const std::string& name, uint32_t countL,
                                            uint32_t countR, Slot* state)
{
    bool zero = false;
    int32_t r = allZero(rack, slot, &zero);
    if (r < 0)
        return r;
    if (zero && name == kDefaultsFromClass) {
        // A slot of this plug-in that holds nothing but zeros was never
        // given values: it runs with its own defaults, as on the console.
        if (countL)
            classDefaults(name, 0, countL, &state->values[0]);
        if (countR)
            classDefaults(name, 1, countR, &state->values[1]);
        return 0;
    }
    if (countL > kValues || countR > kValues)
        return code(0x80000001);
    const uint32_t counts[2] = {countL, countR};
    for (uint32_t side = 0; side < 2; ++side) {
        state->values[side].assign(counts[side], 0);
        if (counts[side] && (r = rack_->getPrmArray(addresses_.name(), at(MMS::kParameterValue, rack, slot, side, 0),
                                                     counts[side], state->values[side].data())) < 0)
            return r;
    }
    return 0;
}

int32_t RackController::readSlot(uint32_t rack, uint32_t slot, const std::string& name, Slot* state)
{
    state->name = name;
    uint32_t counts[2] = {0, 0};
    getParameterCountByName(name, 0, &counts[0]);
    getParameterCountByName(name, 1, &counts[1]);
    int32_t r = readParameterValues(rack, slot, name, counts[0], counts[1], state);
    for (uint32_t side = 0; side < 2; ++side) {
        MemoryValue v;
        const int32_t b = rack_->getPrm(addresses_.name(), at(MMS::kBypass, rack, slot, side), &v);
        state->bypass[side] = b < 0 ? 0 : int32_t(v.number);
        if (b < 0 && r >= 0)
            r = b;
    }
    return r;
}

int32_t RackController::mountSlot(uint32_t rack, uint32_t slot, const Slot& state, int32_t check, int32_t* mounted)
{
    return mountPlugin(int32_t(rack), int32_t(slot), state.name.c_str(), state.values[0].data(),
                       uint32_t(state.values[0].size()), state.values[1].data(), uint32_t(state.values[1].size()),
                       state.bypass[0], state.bypass[1], check, mounted);
}

int32_t RackController::pushChangedParameters(uint32_t rack, uint32_t slot)
{
    if (!rack_)
        return kFailed;
    std::vector<std::pair<uint32_t, uint32_t>> kept; // side, number
    for (uint32_t side = 0; side < 2; ++side) {
        // A side with no mark below it has no value mark to take: its
        // elements are not asked one by one.
        if (!sideMarked(rack, slot, side))
            continue;
        uint32_t count = 0;
        if (getSlotParameterCount(int32_t(rack), int32_t(slot), int32_t(side), &count) < 0)
            count = 0;
        for (uint32_t n = 0; n < kValues; ++n) {
            bool flagged = false;
            // A flag past the plug-in's parameters is cleared and dropped.
            if (test(MMS::kParameterValue, true, &flagged, rack, slot, side, n) >= 0 && flagged && n < count &&
                kept.size() < settings_.changedAddressLimit)
                kept.emplace_back(side, n);
        }
    }
    if (kept.empty())
        return 0;
    bool zero = false;
    std::string name;
    int32_t r = allZero(rack, slot, &zero);
    if (r >= 0)
        r = readName(rack, slot, &name);
    if (r < 0)
        return r;
    std::vector<Parameter> lists[2];
    if (name == kDefaultsFromClass) {
        // This plug-in takes its whole state at once, both sides.
        Slot state;
        if (zero) {
            for (int32_t side = 0; side < 2; ++side) {
                uint32_t count = 0;
                if (CKestrelHostLib* registry = builder_.getRegistry())
                    classSideCount(*registry, name, side, &count);
                classDefaults(name, side, count, &state.values[side]);
            }
        } else {
            uint32_t counts[2] = {0, 0};
            getParameterCountByName(name, 0, &counts[0]);
            getParameterCountByName(name, 1, &counts[1]);
            if ((r = readParameterValues(rack, slot, name, counts[0], counts[1], &state)) < 0)
                return r;
        }
        for (uint32_t side = 0; side < 2; ++side)
            for (uint32_t i = 0; i < state.values[side].size(); ++i)
                lists[side].push_back({i, state.values[side][i]});
    } else {
        for (const auto& [side, n] : kept) {
            MemoryValue v;
            if ((r = rack_->getPrm(addresses_.name(), at(MMS::kParameterValue, rack, slot, side, n), &v)) < 0)
                return r;
            lists[side].push_back({n, v.number});
        }
    }
    if (lists[0].empty() && lists[1].empty())
        return 0;
    return setPluginParameters(int32_t(rack), int32_t(slot), lists[0], lists[1]);
}

int32_t RackController::pushChangedBypass(uint32_t rack, uint32_t slot)
{
    for (uint32_t side = 0; side < 2; ++side) {
        bool flagged = false;
        int32_t r = test(MMS::kBypass, true, &flagged, rack, slot, side);
        if (r < 0)
            return r;
        if (!flagged)
            continue;
        MemoryValue v;
        if ((r = rack_->getPrm(addresses_.name(), at(MMS::kBypass, rack, slot, side), &v)) < 0)
            return r;
        if ((r = setPluginBypass(int32_t(rack), int32_t(slot), int32_t(side), int32_t(v.number))) < 0)
            return r;
    }
    return 0;
}

int32_t RackController::clearSideChanges(uint32_t address, uint32_t rack, uint32_t slot)
{
    int32_t r = 0;
    bool flagged = false;
    if (address == MMS::kSlotSize) {
        r |= test(MMS::kSlotSize, true, &flagged, rack, slot);
        r |= test(MMS::kItemNum, true, &flagged, rack, slot);
        return r;
    }
    if (addresses_.get(address).levels() == 0)
        return 0;  // a node this memory does not have
    for (uint32_t side = 0; side < 2; ++side)
        r |= test(address, true, &flagged, rack, slot, side);
    return r;
}

// ---- full pushes ----

int32_t RackController::processChanges(SyncContext* context, int32_t unmountEmpty, int32_t checkExisting,
                                       uint8_t* out)
{
    return pushChanges(context, unmountEmpty, checkExisting, out);
}

int32_t RackController::pushChanges(SyncContext* context, int32_t unmountEmpty, int32_t checkExisting, uint8_t* out)
{
    if (!rack_ || rackCount_ <= 0)
        return kFailed;
    std::unique_lock<std::recursive_mutex> lock;
    if (std::recursive_mutex* m = builder_.getHostMutex())
        lock = std::unique_lock(*m);
    bool flagged = false;
    int32_t r = testRootChange(true, &flagged);
    if (r < 0)
        return r;
    if ((r = rack_->swapLocalCopy(false)) < 0)
        return r;
    return passOverLocalCopy(*rack_, context, [&] {
        int32_t pushed = 0;
        for (uint32_t rack = 0; rack < uint32_t(rackCount_) && pushed != kRetry; ++rack)
            for (uint32_t slot = 0; slot < uint32_t(kSlots) && pushed != kRetry; ++slot)
                pushed = pushSlot(rack, slot, unmountEmpty, checkExisting, out);
        return pushed;
    });
}

int32_t RackController::pushSlot(uint32_t rack, uint32_t slot, int32_t unmountEmpty, int32_t checkExisting,
                                 uint8_t* out)
{
    std::string name;
    int32_t r = readName(rack, slot, &name);
    if (r < 0)
        return r | 0x1000;
    int32_t done = 0;
    if (name == settings_.emptyPluginName.str()) {
        bool flagged = false;
        if ((r = test(MMS::kSlot, true, &flagged, rack, slot)) < 0)
            return r | 0x3000;
        // Another task may have named a plug-in since the pass's copy was
        // taken, and the clear took its marks: the slot is read again from a
        // fresh copy, so a plug-in named by then is mounted now and one named
        // later keeps its marks. The later slots only see newer values.
        if (flagged && ((r = rack_->syncLocalCopy(1)) < 0 || (r = readName(rack, slot, &name)) < 0))
            return r | 0x1000;
    }
    if (name == settings_.emptyPluginName.str()) {
        if (unmountEmpty == 1 && (r = unmountPlugin(int32_t(rack), int32_t(slot), checkExisting, &done)) < 0)
            return r | 0x3000;
    } else {
        Slot state;
        readSlot(rack, slot, name, &state);
        if ((r = mountSlot(rack, slot, state, checkExisting, &done)) < 0)
            return r | 0x2000;
    }
    if (out && done)
        *out = 1;
    return r;
}

int32_t RackController::hasPendingChange(uint8_t* pending)
{
    if (!pending)
        return kFailed;
    *pending = 0;
    if (rackCount_ <= 0)
        return kFailed;
    int32_t r = 0;
    for (uint32_t rack = 0; rack < uint32_t(rackCount_); ++rack) {
        // A rack with no mark below it has no name mark: its slots are not
        // asked one by one. A rack that cannot answer is asked slot by slot.
        bool rackFlagged = false;
        const int32_t rackResult = test(MMS::kRackRoot, false, &rackFlagged, rack);
        if (rackResult >= 0 && !rackFlagged) {
            r = rackResult;
            continue;
        }
        for (uint32_t slot = 0; slot < uint32_t(kSlots); ++slot) {
            bool flagged = false;
            r = test(MMS::kPluginName, false, &flagged, rack, slot);
            if (flagged) {
                *pending = 1;
                return r;
            }
        }
    }
    return r;
}

// ---- host writes ----

int32_t RackController::setMode(int32_t mode, int32_t samplingRate)
{
    if (mode == mode_)
        return 0;
    if (mode == 0) {
        mode_ = 0;
        return 0;
    }
    if (mode != 1)
        return 0;
    int32_t r = applySampleRate(samplingRate);
    if (r < 0)
        return r;
    if (adapter_)
        r = adapter_->modeChanged(1, samplingRate);
    mode_ = 1;
    return r;
}

int32_t RackController::applySampleRate(int32_t samplingRate)
{
    CKestrelHostLib* registry = builder_.getRegistry();
    if (!host() || !registry)
        return 0;
    return registry->setSampleRate(samplingRate);
}

int32_t RackController::mountPlugin(int32_t rack, int32_t slot, const char* name, const uint32_t* valuesL,
                                    uint32_t countL, const uint32_t* valuesR, uint32_t countR, int32_t bypassL,
                                    int32_t bypassR, int32_t check, int32_t* mounted)
{
    RackHost* h = host();
    if (!h || !name || (!valuesL && countL) || (!valuesR && countR))
        return kFailed;
    const std::string wanted(name, strnlen(name, 16));
    if (check == 1) {
        std::string running;
        const int32_t read = h->getPluginName(rack, slot, &running);
        if (read >= 0 && running.substr(0, 16) == wanted) {
            // The plug-in stays; only its state is written.
            const int32_t r = read | h->setParameterValues(rack, slot, 0, 0, valuesL, countL) |
                              h->setParameterValues(rack, slot, 1, 0, valuesR, countR) |
                              h->setBypass(rack, slot, 0, bypassL) | h->setBypass(rack, slot, 1, bypassR);
            if (r < 0)
                return r;
            written_ = 1;
            return r;
        }
    }
    UnitState state;
    if (countL)
        state.values.assign(valuesL, valuesL + countL);
    if (countR)
        state.values.insert(state.values.end(), valuesR, valuesR + countR);
    state.bypass[0] = bypassL;
    state.bypass[1] = bypassR;
    const int32_t r = h->mount(rack, slot, wanted, state);
    if (r < 0)
        return r;
    if (mounted)
        *mounted = 1;
    written_ = 1;
    return r;
}

int32_t RackController::unmountPlugin(int32_t rack, int32_t slot, int32_t check, int32_t* unmounted)
{
    RackHost* h = host();
    if (!h)
        return kFailed;
    if (check == 1) {
        std::string running;
        if (h->getPluginName(rack, slot, &running) < 0) {
            // Nothing runs there: nothing to take out.
            written_ = 1;
            return 0;
        }
    }
    const int32_t r = h->mount(rack, slot, std::string(), UnitState{});
    if (r < 0)
        return r;
    if (unmounted)
        *unmounted = 1;
    written_ = 1;
    return r;
}

int32_t RackController::setPluginParameter(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t value)
{
    RackHost* h = host();
    if (!h)
        return kFailed;
    const int32_t r = h->setParameterValue(rack, slot, side, number, value);
    if (r >= 0)
        written_ = 1;
    return r;
}

int32_t RackController::setPluginParameters(int32_t rack, int32_t slot, const std::vector<Parameter>& listL,
                                            const std::vector<Parameter>& listR)
{
    RackHost* h = host();
    if (!h)
        return kFailed;
    int32_t last = 0;
    const std::vector<Parameter>* lists[2] = {&listL, &listR};
    for (int32_t side = 0; side < 2; ++side) {
        std::vector<uint32_t> run;
        uint32_t first = 0;
        uint32_t previous = kValues; // no number follows it: the first entry starts a run
        const auto flush = [&]() -> int32_t {
            if (run.empty())
                return 0;
            last = h->setParameterValues(rack, slot, side, first, run.data(), uint32_t(run.size()));
            if (last >= 0)
                written_ = 1;
            run.clear();
            return last;
        };
        for (const Parameter& p : *lists[side]) {
            if (p.number != previous + 1 || run.size() == kValues) {
                if (flush() < 0)
                    return last;
                first = p.number;
            }
            run.push_back(p.value);
            previous = p.number;
        }
        if (flush() < 0)
            return last;
    }
    return last;
}

int32_t RackController::setPluginBypass(int32_t rack, int32_t slot, int32_t side, int32_t value)
{
    RackHost* h = host();
    if (!h)
        return kFailed;
    const int32_t r = h->setBypass(rack, slot, side, value);
    if (r >= 0)
        written_ = 1;
    return r;
}

int32_t RackController::clearWrittenFlag()
{
    written_ = 0;
    return 0;
}

int32_t RackController::reportWrittenFlag(int32_t)
{
    if (adapter_)
        adapter_->writtenFlag(written_);
    return 0;
}

// ---- queries ----

int32_t RackController::getPluginAt(int32_t rack, int32_t slot, int32_t* classIndex)
{
    if (!classIndex)
        return kFailed;
    *classIndex = -1;
    RackHost* h = host();
    CKestrelHostLib* registry = builder_.getRegistry();
    if (!h || !registry)
        return kFailed;
    std::string name;
    int32_t r = h->getPluginName(rack, slot, &name);
    if (r < 0)
        return r;
    size_t index = 0;
    if ((r = registry->catalogue().findAvailablePluginByName(name, &index)) < 0)
        return r;
    *classIndex = int32_t(index);
    return 0;
}

int32_t RackController::isKnownPluginName(const std::string& name, int32_t* known)
{
    if (!known)
        return kFailed;
    *known = 0;
    CKestrelHostLib* registry = builder_.getRegistry();
    const RackTableVariant variant = registry ? registry->variant() : RackTableVariant::Full;
    int32_t slots = 0;
    if (getPluginSlotCount(variant, name.substr(0, 16).c_str(), &slots) >= 0 && slots > 0)
        *known = 1;
    return 0;
}

int32_t RackController::isKnownPluginAt(int32_t rack, int32_t slot, int32_t* known)
{
    if (!known)
        return kFailed;
    *known = 0;
    std::string name;
    const int32_t r = readName(uint32_t(rack), uint32_t(slot), &name);
    if (r < 0)
        return r;
    return isKnownPluginName(name, known);
}

int32_t RackController::getParameterCountByName(const std::string& name, int32_t side, uint32_t* count)
{
    CKestrelHostLib* registry = builder_.getRegistry();
    if (!host() || !registry || !count)
        return kFailed;
    *count = 0;
    size_t index = 0;
    if (registry->catalogue().findAvailablePluginByName(name, &index) >= 0)
        return classSideCount(*registry, name, side, count);
    int32_t known = 0;
    isKnownPluginName(name, &known);
    if (known)
        return kFailed;
    *count = kValues;
    return 0;
}

int32_t RackController::getSlotParameterCount(int32_t rack, int32_t slot, int32_t side, uint32_t* count)
{
    CKestrelHostLib* registry = builder_.getRegistry();
    if (!host() || !registry || !count)
        return kFailed;
    *count = 0;
    int32_t cls = -1;
    if (getPluginAt(rack, slot, &cls) >= 0 && cls >= 0) {
        std::string name;
        registry->catalogue().getName(size_t(cls), &name);
        return classSideCount(*registry, name, side, count);
    }
    int32_t known = 0;
    isKnownPluginAt(rack, slot, &known);
    if (known)
        return kFailed;
    *count = kValues;
    return 0;
}

int32_t RackController::getGuiType(int32_t classIndex, std::string* text)
{
    CKestrelHostLib* registry = builder_.getRegistry();
    if (!host() || !registry || !text || classIndex < 0)
        return kFailed;
    text->clear();
    return registry->catalogue().getProperty(size_t(classIndex), "$GuiType", text);
}

int32_t RackController::getGuiTypeByName(const std::string& name, std::string* text)
{
    CKestrelHostLib* registry = builder_.getRegistry();
    if (!host() || !registry || !text)
        return kFailed;
    size_t index = 0;
    const int32_t r = registry->catalogue().findAvailablePluginByName(name, &index);
    if (r < 0)
        return r;
    return getGuiType(int32_t(index), text);
}

int32_t RackController::getGuiTypeAt(int32_t rack, int32_t slot, std::string* text)
{
    if (!text)
        return kFailed;
    int32_t cls = -1;
    if (getPluginAt(rack, slot, &cls) >= 0 && cls >= 0)
        return getGuiType(cls, text);
    int32_t known = 0;
    isKnownPluginAt(rack, slot, &known);
    if (known)
        return kFailed;
    *text = "Normal";
    return 0;
}

} // namespace KestrelHost
