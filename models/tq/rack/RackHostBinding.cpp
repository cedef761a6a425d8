#include "RackHostBinding.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "RackGeometry.h"
#include "RackNumbers.h"
#include "units/InterfaceLists.h"
#include "units/RegistryOperations.h"
#include <mutex>

namespace KestrelHost {
namespace {

constexpr uint32_t kNotOpen = 0x80000001u;
constexpr int32_t kMounting = 1;

int32_t step(int32_t r, uint32_t c) { return int32_t((uint32_t(r) << 4) | c); }
int32_t fail(uint32_t c) { return int32_t(c); }

} // namespace

CKestrelHostVega::CKestrelHostVega(ModelRack* racks, std::shared_ptr<tq::rack::IRackMemoryCallback> memory)
    : racks_(racks), memory_(std::move(memory))
{
    open_ = racks_ && racks_->registry && racks_->host && racks_->registry->isOpen() && memory_ &&
            memory_->isOpen();
}

template <typename Step>
int32_t CKestrelHostVega::guarded(uint32_t barrier, Step body)
{
    if (!open_)
        return fail(kNotOpen);
    try {
        std::lock_guard lock(racks_->registry->mutex());
        return body();
    } catch (...) {
        // Nothing a plug-in or the memory throws may cross into the model.
        return fail(barrier);
    }
}

int32_t CKestrelHostVega::setMountLock(int32_t value)
{
    if (!racks_ || !racks_->registry)
        return fail(kNotOpen);
    std::lock_guard lock(racks_->registry->mutex());
    mountLock_ = value;
    return 0;
}

int32_t CKestrelHostVega::getMountLock(int32_t* value)
{
    if (!value || !racks_ || !racks_->registry)
        return fail(kNotOpen);
    std::lock_guard lock(racks_->registry->mutex());
    *value = mountLock_;
    return 0;
}

int32_t CKestrelHostVega::isDualMonoPlugin(const std::string& name, bool* dualMono)
{
    return guarded(0x80000004, [&]() -> int32_t {
        if (!dualMono)
            return fail(0x80000002);
        *dualMono = false;
        const Catalogue& catalogue = racks_->registry->catalogue();
        size_t index = 0;
        const int32_t r = catalogue.findAvailablePluginByName(name, &index);
        if (r < 0)
            return step(r, 0x80000003);
        std::string guiType;
        *dualMono = catalogue.getProperty(index, "$GuiType", &guiType) >= 0 && guiType == "DualMono";
        return 0;
    });
}

int32_t CKestrelHostVega::checkPluginFits(int32_t rack, int32_t slot, const std::string& name, int32_t* span)
{
    return guarded(0x80000007, [&] {
        if (span)
            *span = 0;
        return racks_->host->checkPluginFits(rack, slot, name, span);
    });
}

int32_t CKestrelHostVega::writeRecord(int32_t rack, int32_t slot, int32_t span, int32_t origin,
                                      const std::string& name, const UnitState& state, bool dualMono)
{
    const auto& v = state.values;
    if (!dualMono)
        return int32_t(memory_->writeMountedPluginWithOrigin(uint32_t(rack), uint32_t(slot), uint32_t(span),
                                                             uint32_t(origin), name, v.data(), uint32_t(v.size() * 4),
                                                             nullptr, 0, uint32_t(state.bypass[0]), 0));
    // An odd count leaves its last value out of both halves.
    const size_t half = v.size() / 2;
    return int32_t(memory_->writeMountedPluginWithOrigin(uint32_t(rack), uint32_t(slot), uint32_t(span),
                                                         uint32_t(origin), name, v.data(), uint32_t(half * 4),
                                                         v.data() + half, uint32_t(half * 4),
                                                         uint32_t(state.bypass[0]), uint32_t(state.bypass[1])));
}

int32_t CKestrelHostVega::mountWithOrigin(int32_t rack, int32_t slot, int32_t origin, const std::string& name,
                                          int32_t bypassL, int32_t bypassR)
{
    return guarded(0x8000000A, [&]() -> int32_t {
        if (mountLock_ == kMounting)
            return fail(0x80000002);
        if (bypassL < 0 || bypassL > 1 || bypassR < 0 || bypassR > 1)
            return fail(0x80000005);
        int32_t span = 0;
        int32_t r = racks_->host->checkFit(rack, slot, name, &span);
        if (r < 0)
            return step(r, 0x80000002);
        UnitState state;
        if ((r = racks_->registry->getClassDefaultValues(name, &state.values)) < 0)
            return step(r, 0x80000005);
        int32_t dual = 0;
        if ((r = racks_->registry->isDualMonoPlugin(name, &dual)) < 0)
            return step(r, 0x80000006);
        state.bypass[0] = bypassL;
        state.bypass[1] = dual ? bypassR : 0;
        // What the slot held, to put back when the memory refuses the new record.
        RackSlotState former;
        const bool hadInstance = racks_->host->store(rack, slot, &former) >= 0 && !former.name.empty();
        if ((r = racks_->host->mount(rack, slot, name, state)) < 0)
            return step(r, 0x80000004);
        auto putBack = [&] {
            racks_->host->unmountInstance(rack, slot);
            if (hadInstance)
                racks_->host->recall(rack, slot, former);
        };
        try {
            r = writeRecord(rack, slot, span, origin, name, state, dual != 0);
        } catch (...) {
            putBack();
            throw;
        }
        if (r < 0) {
            putBack();
            return step(r, dual ? 0x80000008 : 0x80000007);
        }
        return 0;
    });
}

int32_t CKestrelHostVega::umount(int32_t rack, int32_t slot)
{
    return guarded(0x80000009, [&]() -> int32_t {
        if (mountLock_ == kMounting)
            return fail(0x80000002);
        std::string named;
        int32_t r = int32_t(memory_->getPluginName(uint32_t(rack), uint32_t(slot), &named));
        if (r < 0)
            return step(r, 0x80000002);
        // A slot whose memory names no plug-in has nothing to unmount.
        if (named.empty())
            return fail(0x80000002);
        int32_t id = 0;
        if (racks_->host->getInstanceId(rack, slot, &id) >= 0 && (r = racks_->host->unmountInstance(rack, slot)) < 0)
            return step(r, 0x80000003);
        if ((r = int32_t(memory_->clearSlot(uint32_t(rack), uint32_t(slot)))) < 0)
            return step(r, 0x80000006);
        return 0;
    });
}

int32_t CKestrelHostVega::setParameter(int32_t rack, int32_t slot, int32_t side, uint32_t index, int32_t value)
{
    return guarded(0x80000004, [&]() -> int32_t {
        int32_t r = racks_->host->setParameterValue(rack, slot, side, index, uint32_t(value));
        if (r < 0)
            return step(r, 0x80000002);
        if ((r = int32_t(memory_->setParameter(uint32_t(rack), uint32_t(slot), uint32_t(side), index, value))) < 0)
            return step(r, 0x80000003);
        return 0;
    });
}

int32_t CKestrelHostVega::setBypass(int32_t rack, int32_t slot, int32_t side, int32_t value)
{
    return guarded(0x80000004, [&]() -> int32_t {
        int32_t r = racks_->host->setBypass(rack, slot, side, value);
        if (r < 0)
            return step(r, 0x80000002);
        if ((r = int32_t(memory_->setBypass(uint32_t(rack), uint32_t(slot), uint32_t(side), uint32_t(value)))) < 0)
            return step(r, 0x80000003);
        return 0;
    });
}

int32_t CKestrelHostVega::getParameter(int32_t rack, int32_t slot, int32_t side, uint32_t index, uint8_t source,
                                       int32_t* value)
{
    return guarded(0x80000004, [&]() -> int32_t {
        if (!value)
            return fail(0x80000002);
        *value = 0;
        if (source == 0) {
            uint32_t v = 0;
            const int32_t r = racks_->host->getParameterValue(rack, slot, side, index, &v);
            if (r < 0)
                return step(r, 0x80000003);
            *value = int32_t(v);
            return r;
        }
        if (source == 1) {
            const int32_t r = int32_t(memory_->getParameter(uint32_t(rack), uint32_t(slot), uint32_t(side), index, value));
            return r < 0 ? step(r, 0x80000004) : r;
        }
        return fail(0x80000002);
    });
}

int32_t CKestrelHostVega::getBypass(int32_t rack, int32_t slot, int32_t side, uint8_t source, int32_t* value)
{
    return guarded(0x80000004, [&]() -> int32_t {
        if (!value)
            return fail(0x80000002);
        *value = 0;
        if (source == 0) {
            const int32_t r = racks_->host->getBypass(rack, slot, side, value);
            return r < 0 ? step(r, 0x80000003) : r;
        }
        if (source == 1) {
            uint32_t v = 0;
            const int32_t r = int32_t(memory_->getBypass(uint32_t(rack), uint32_t(slot), uint32_t(side), &v));
            if (r < 0)
                return step(r, 0x80000004);
            *value = int32_t(v);
            return r;
        }
        return fail(0x80000002);
    });
}

int32_t CKestrelHostVega::getPluginName(int32_t rack, int32_t slot, uint8_t source, std::string* name)
{
    return guarded(0x80000004, [&]() -> int32_t {
        if (!name)
            return fail(0x80000002);
        name->clear();
        if (source == 0) {
            const int32_t r = racks_->host->getPluginName(rack, slot, name);
            return r < 0 ? step(r, 0x80000003) : r;
        }
        if (source == 1) {
            const int32_t r = int32_t(memory_->getPluginName(uint32_t(rack), uint32_t(slot), name));
            return r < 0 ? step(r, 0x80000004) : r;
        }
        return fail(0x80000002);
    });
}

int32_t CKestrelHostVega::destroyInstancesInSpan(int32_t rack, int32_t slot, const std::string& name)
{
    return guarded(0x80000006, [&] { return racks_->host->clearSlotsFor(rack, slot, name); });
}

int32_t CKestrelHostVega::mountInstanceWithValues(int32_t rack, int32_t slot, const std::string& name,
                                                  const uint32_t* values, uint32_t bytes, int32_t bypassL,
                                                  int32_t bypassR)
{
    return guarded(0x80000004, [&]() -> int32_t {
        if (name.empty())
            return 0;
        if (bytes % 4 != 0)
            return step(int32_t(0x80000001), 0x80000003);
        UnitState state;
        int32_t r = racks_->registry->getClassDefaultValues(name, &state.values);
        if (r < 0)
            return step(r, 0x80000002);
        const size_t given = values ? std::min<size_t>(bytes / 4, state.values.size()) : 0;
        std::copy(values, values + given, state.values.begin());
        state.bypass[0] = bypassL;
        state.bypass[1] = bypassR;
        if ((r = racks_->host->mount(rack, slot, name, state)) < 0)
            return step(r, 0x80000003);
        return 0;
    });
}

int32_t CKestrelHostVega::mountWithValues(int32_t rack, int32_t slot, const std::string& name, const uint32_t* left,
                                          uint32_t leftBytes, const uint32_t* right, uint32_t rightBytes,
                                          int32_t bypassL, int32_t bypassR)
{
    return guarded(0x80000009, [&]() -> int32_t {
        const int32_t removed = destroyInstancesInSpan(rack, slot, name);
        if (name.empty() || !left || leftBytes == 0)
            return removed;
        int32_t dual = 0;
        size_t index = 0;
        int32_t r = racks_->registry->catalogue().findAvailablePluginByName(name, &index);
        if (r < 0)
            return step(r, 0x80000002);
        if ((r = racks_->registry->isDualMonoPlugin(name, &dual)) < 0)
            return step(r, 0x80000003);
        if (!dual) {
            r = mountInstanceWithValues(rack, slot, name, left, leftBytes, bypassL, bypassR);
            return r < 0 ? step(r, 0x80000004) : r;
        }
        if (!right)
            return fail(0x80000006);
        // Side R starts at the second half whatever the length of side L,
        // so that a short side L never moves side R's values onto it.
        std::vector<uint32_t> both;
        if ((r = racks_->registry->getClassDefaultValues(name, &both)) < 0)
            return step(r, 0x80000007);
        const size_t half = both.size() / 2;
        std::copy(left, left + std::min<size_t>(leftBytes / 4, half), both.begin());
        std::copy(right, right + std::min<size_t>(rightBytes / 4, both.size() - half), both.begin() + half);
        r = mountInstanceWithValues(rack, slot, name, both.data(), uint32_t(both.size() * 4), bypassL, bypassR);
        return r < 0 ? step(r, 0x80000007) : r;
    });
}

int32_t CKestrelHostVega::writeSlotUnlocked(int32_t rack, int32_t slot)
{
    RackSlotState running;
    int32_t id = 0;
    if (racks_->host->getInstanceId(rack, slot, &id) < 0)
        return 0;
    int32_t r = racks_->host->store(rack, slot, &running);
    if (r < 0)
        return step(r, 0x80000006);
    int32_t dual = 0;
    if ((r = racks_->registry->isDualMonoPlugin(running.name, &dual)) < 0)
        return step(r, 0x80000005);
    const auto& v = running.state.values;
    const uint32_t bypassL = uint32_t(running.state.bypass[0]);
    const uint32_t bypassR = dual ? uint32_t(running.state.bypass[1]) : 0;
    // The span is the memory's own business here: nothing following is cleared.
    if (!dual) {
        r = int32_t(memory_->updateMountedPlugin(uint32_t(rack), uint32_t(slot), 1, running.name, v.data(),
                                                 uint32_t(v.size() * 4), nullptr, 0, bypassL, bypassR));
        return r < 0 ? step(r, 0x8000000A) : 0;
    }
    const size_t half = v.size() / 2;
    r = int32_t(memory_->updateMountedPlugin(uint32_t(rack), uint32_t(slot), 1, running.name, v.data(),
                                             uint32_t(half * 4), v.data() + half, uint32_t(half * 4), bypassL,
                                             bypassR));
    return r < 0 ? step(r, 0x8000000B) : 0;
}

int32_t CKestrelHostVega::writeSlotToMemory(int32_t rack, int32_t slot)
{
    return guarded(0x8000000D, [&] { return writeSlotUnlocked(rack, slot); });
}

int32_t CKestrelHostVega::syncAllSlots(int32_t quiet)
{
    return guarded(0x80000006, [&]() -> int32_t {
        int32_t r = 0;
        for (int32_t rack = 0; rack < racks_->host->rackCount(); ++rack) {
            for (int32_t slot = 0; slot < int32_t(tq::rack::kRackSlots); ++slot)
                if ((r = writeSlotUnlocked(rack, slot)) < 0)
                    return step(r, 0x80000003);
            int32_t number = 0;
            if ((r = tq::rack::toOneBased(rack, &number)) < 0)
                return step(r, 0x80000004);
            if ((r = followUpRack(number, quiet)) < 0)
                return step(r, 0x80000005);
        }
        return r;
    });
}

int32_t CKestrelHostVega::followUpRack(int32_t rackNumber, int32_t quiet)
{
    (void)rackNumber;
    return guarded(0x8000000B, [&]() -> int32_t {
        if (quiet != 0)
            return 0;
        int32_t rate = 0;
        const Kestrel::Word out = Kestrel::Word(&rate);
        const int32_t r = tqRegistryOperation(*racks_->registry, 107, &out, 1);
        return r < 0 ? step(r, 0x80000002) : r;
    });
}

int32_t CKestrelHostVega::createInstance(int32_t rack, int32_t slot, int32_t id, const std::string& name,
                                         const uint32_t* values, uint32_t bytes, int32_t bypassL, int32_t bypassR,
                                         int32_t* first, int32_t* second)
{
    return guarded(0x8000000A, [&]() -> int32_t {
        int32_t number = 0;
        int32_t r = tq::rack::toOneBased(rack, &number);
        if (r < 0)
            return step(r, 0x80000002);
        UnitState given;
        if ((r = fillInitialValues(values, bytes, bypassL, bypassR, &given)) < 0)
            return step(r, 0x80000003);
        CKestrelHostLib& registry = *racks_->registry;
        if ((r = registry.createInstance(number, id, name, given, first, second)) < 0)
            return step(r, 0x80000004);
        auto undo = [&](int32_t rc, uint32_t code) {
            registry.deleteInstance(number, id);
            return step(rc, code);
        };
        // What the instance holds now, as the slot table keeps it.
        UnitState back;
        auto ask = [&](int32_t slotOfRegistry, std::initializer_list<Kestrel::Word> words) {
            return tqRegistryOperation(registry, slotOfRegistry, std::data(words), uint32_t(words.size()));
        };
        for (int32_t side = 0; side < 2; ++side)
            if ((r = ask(42, {Kestrel::Word(uint32_t(id)), Kestrel::Word(side), Kestrel::Word(&back.bypass[side])})) < 0)
                return undo(r, 0x80000005);
        uint32_t count = 0;
        if ((r = ask(43, {Kestrel::Word(uint32_t(id)), Kestrel::Word(&count)})) < 0)
            return undo(r, 0x80000006);
        if (count != 0) {
            back.values.assign(count, 0);
            if ((r = ask(52, {Kestrel::Word(uint32_t(id)), 0, Kestrel::Word(back.values.data()), count * 4})) < 0)
                return undo(r, 0x80000007);
        }
        if ((r = racks_->host->addSlotEntry(number, slot, id, back)) < 0)
            return undo(r, 0x80000008);
        if ((r = followUpRack(number, 0)) < 0) {
            racks_->host->removeSlotEntry(number, slot);
            return undo(r, 0x80000009);
        }
        return r;
    });
}

int32_t CKestrelHostVega::destroyInstance(int32_t rack, int32_t slot)
{
    return guarded(0x80000009, [&]() -> int32_t {
        int32_t number = 0;
        int32_t r = tq::rack::toOneBased(rack, &number);
        if (r < 0)
            return step(r, 0x80000002);
        int32_t id = 0;
        if ((r = racks_->host->findInstanceOfSlot(number, slot, &id)) < 0)
            return step(r, 0x80000003);
        r |= racks_->registry->deleteInstance(number, id);
        r |= racks_->host->removeSlotEntry(number, slot);
        r |= followUpRack(number, 0);
        return r < 0 ? step(r, 0x80000008) : r;
    });
}

} // namespace KestrelHost
