#include "RackMemoryCallback.h"

#include <algorithm>
#include <cstring>

#include "RackGeometry.h"
#include "olib_OVariant.h"

namespace tq::rack {
namespace {

constexpr MMS::Result kClosed = 0x80000001u;
constexpr MMS::Result kArgument = 0x80000002u;
constexpr MMS::Result kPointer = 0x80000003u;
// The origin the conversion worker's writes carry: its rack thread number.
constexpr uint32_t kWorkerOrigin = 0;
// A name element holds 16 characters and its terminating zero.
constexpr uint32_t kNameBytes = kRackPluginNameMax + 1;

bool failed(MMS::Result r) { return (r & 0x80000000u) != 0; }
MMS::Result compose(MMS::Result r, MMS::Result step) { return (r << 4) | step; }

} // namespace

MMS::Result NullRackMemoryCallback::getPluginName(uint32_t, uint32_t, std::string* name)
{
    if (name)
        name->clear();
    return 0;
}

MMS::Result NullRackMemoryCallback::getParameter(uint32_t, uint32_t, uint32_t, uint32_t, int32_t* value)
{
    if (value)
        *value = 0;
    return 0;
}

MMS::Result NullRackMemoryCallback::getBypass(uint32_t, uint32_t, uint32_t, uint32_t* value)
{
    if (value)
        *value = 0;
    return 0;
}

MMS::Result NullRackMemoryCallback::getParameters(uint32_t, uint32_t, uint32_t, uint32_t, int32_t* values,
                                                  uint32_t bytes)
{
    if (values)
        std::fill(values, values + bytes / 4, 0);
    return 0;
}

std::string RackMemoryCallback::libraryNameOf(const std::string& pluginName)
{
    const size_t space = pluginName.rfind(' ');
    if (space == std::string::npos || space == 0)
        return {};
    return pluginName.substr(0, space);
}

MMS::Result RackMemoryCallback::check(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number) const
{
    if (!isOpen())
        return kClosed;
    if (rack != 0 || slot >= kRackSlots || side > 1 || number >= kRackValuesPerSide)
        return kArgument;
    return 0;
}

// Values go in before the name: a slot whose name is written names a
// plug-in whose values are already there.
MMS::Result RackMemoryCallback::writeSlot(uint32_t slot, const std::string& name, const uint32_t* left,
                                          uint32_t leftCount, const uint32_t* right, uint32_t rightCount,
                                          uint32_t bypassL, uint32_t bypassR, uint32_t origin)
{
    using A = CKestrelParameterAccessor;
    MMS::Result r = 0;
    for (uint32_t side = 0; side < 2; ++side) {
        const uint32_t* values = side == 0 ? left : right;
        const uint32_t count = side == 0 ? leftCount : rightCount;
        for (uint32_t n = 0; n < kRackValuesPerSide; ++n)
            if (failed(r = write(A::kParameter, slot, side, n, OVariant(int(n < count && values ? values[n] : 0)),
                                 origin)))
                return compose(r, 0x80000007 + side);
    }
    if (failed(r = write(A::kBypass, slot, 0, 0, OVariant(int(bypassL)), origin)) ||
        failed(r = write(A::kBypass, slot, 1, 0, OVariant(int(bypassR)), origin)))
        return compose(r, 0x80000009);
    if (failed(r = write(A::kPluginName, slot, 0, 0, OVariant(name.c_str(), kNameBytes), origin)))
        return compose(r, 0x8000000a);
    return 0;
}

MMS::Result RackMemoryCallback::write(uint32_t entry, uint32_t slot, uint32_t side, uint32_t number,
                                      const OVariant& value, uint32_t origin)
{
    // The worker's own writes are the accessor's.
    if (origin == kWorkerOrigin)
        return accessor_.writeElement(slot, side, number, entry, value);
    static constexpr Changed kWhat[] = {Changed::PluginName, Changed::LibraryName, Changed::Bypass,
                                        Changed::Parameter};
    std::array<uint32_t, 5> ids{};
    uint32_t levels = 0;
    const MMS::Result r = address(kWhat[entry], &ids, &levels);
    if (failed(r))
        return r;
    const uint32_t indices[5] = {slot, 0, side, number, 0};
    return accessor_.field()->setPrmById(value, nullptr, ids.data(), indices, levels, false, 0, origin, 0, nullptr);
}

MMS::Result RackMemoryCallback::address(Changed what, std::array<uint32_t, 5>* ids, uint32_t* levels) const
{
    static constexpr const char* kPaths[] = {"Slot/Plugin/LR/Parameter/Value", "Slot/Plugin/LR/Bypass", "Slot/Plugin",
                                             "Slot/Plugin/PluginName", "Slot/Plugin/LR/LibraryName"};
    MMS::IField* field = accessor_.field();
    if (!field)
        return kClosed;
    const char* path = kPaths[uint32_t(what)];
    return field->getNodeIds(ids->data(), levels, 5, nullptr, path, uint32_t(std::strlen(path)));
}

MMS::Result RackMemoryCallback::writeMountedPlugin(uint32_t rack, uint32_t slot, uint32_t slotCount,
                                                   const std::string& name, const uint32_t* left,
                                                   uint32_t leftBytes, const uint32_t* right, uint32_t rightBytes,
                                                   uint32_t bypassL, uint32_t bypassR)
{
    return writeRecord(rack, slot, slotCount, kWorkerOrigin, name, left, leftBytes, right, rightBytes, bypassL,
                       bypassR);
}

MMS::Result RackMemoryCallback::writeMountedPluginWithOrigin(uint32_t rack, uint32_t slot, uint32_t slotCount,
                                                             uint32_t origin, const std::string& name,
                                                             const uint32_t* left, uint32_t leftBytes,
                                                             const uint32_t* right, uint32_t rightBytes,
                                                             uint32_t bypassL, uint32_t bypassR)
{
    return writeRecord(rack, slot, slotCount, origin, name, left, leftBytes, right, rightBytes, bypassL, bypassR);
}

MMS::Result RackMemoryCallback::writeRecord(uint32_t rack, uint32_t slot, uint32_t slotCount, uint32_t origin,
                                            const std::string& name, const uint32_t* left, uint32_t leftBytes,
                                            const uint32_t* right, uint32_t rightBytes, uint32_t bypassL,
                                            uint32_t bypassR)
{
    MMS::Result r = checkRecord(rack, slot, slotCount, name, bypassL, bypassR);
    if (r)
        return r;
    const uint32_t leftCount = std::min(leftBytes / 4, kRackValuesPerSide);
    const uint32_t rightCount = std::min(rightBytes / 4, kRackValuesPerSide);
    if (failed(r = writeSlot(slot, name, left, leftCount, right, rightCount, bypassL, bypassR, origin)))
        return r;
    for (uint32_t s = slot + 1; s < slot + slotCount && s < kRackSlots; ++s)
        clearRecord(rack, s, origin);
    const std::string library = libraryNameOf(name);
    accessor_.setRackLibraryName(slot, 0, library);
    accessor_.setRackLibraryName(slot, 1, library);
    return 0;
}

MMS::Result RackMemoryCallback::checkRecord(uint32_t rack, uint32_t slot, uint32_t slotCount,
                                            const std::string& name, uint32_t bypassL, uint32_t bypassR) const
{
    if (const MMS::Result r = check(rack, slot))
        return r;
    if (slotCount == 0)
        return kArgument;
    if (name.size() > kRackPluginNameMax)
        return 0x80000004u;
    if (bypassL > 1 || bypassR > 1)
        return 0x80000005u;
    return 0;
}

MMS::Result RackMemoryCallback::updateMountedPlugin(uint32_t rack, uint32_t slot, uint32_t slotCount,
                                                    const std::string& name, const uint32_t* left,
                                                    uint32_t leftBytes, const uint32_t* right, uint32_t rightBytes,
                                                    uint32_t bypassL, uint32_t bypassR)
{
    if (const MMS::Result r = checkRecord(rack, slot, slotCount, name, bypassL, bypassR))
        return r;
    return writeSlot(slot, name, left, std::min(leftBytes / 4, kRackValuesPerSide), right,
                     std::min(rightBytes / 4, kRackValuesPerSide), bypassL, bypassR, kWorkerOrigin);
}

MMS::Result RackMemoryCallback::clearSlot(uint32_t rack, uint32_t slot)
{
    return clearRecord(rack, slot, kWorkerOrigin);
}

MMS::Result RackMemoryCallback::clearSlotWithOrigin(uint32_t rack, uint32_t slot, uint32_t origin)
{
    return clearRecord(rack, slot, origin);
}

MMS::Result RackMemoryCallback::clearRecord(uint32_t rack, uint32_t slot, uint32_t origin)
{
    MMS::Result r = check(rack, slot);
    if (r)
        return r;
    if (failed(r = writeSlot(slot, std::string(), nullptr, 0, nullptr, 0, 0, 0, origin)))
        return r;
    using A = CKestrelParameterAccessor;
    if (failed(r = write(A::kLibraryName, slot, 0, 0, OVariant("", kNameBytes), origin)) ||
        failed(r = write(A::kLibraryName, slot, 1, 0, OVariant("", kNameBytes), origin)))
        return compose(r, 0x80000006);
    return 0;
}

MMS::Result RackMemoryCallback::getPluginName(uint32_t rack, uint32_t slot, std::string* name)
{
    if (name)
        name->clear();
    MMS::Result r = check(rack, slot);
    if (r)
        return r;
    if (!name)
        return kPointer;
    r = accessor_.getRackPluginName(name, slot);
    return failed(r) ? compose(r, 0x80000004) : 0;
}

MMS::Result RackMemoryCallback::setParameter(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number,
                                             int32_t value)
{
    MMS::Result r = check(rack, slot, side, number);
    if (r)
        return r;
    r = accessor_.setRackParameter(slot, side, number, value);
    return failed(r) ? compose(r, 0x80000004) : 0;
}

MMS::Result RackMemoryCallback::getParameter(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number,
                                             int32_t* value)
{
    if (value)
        *value = 0;
    MMS::Result r = check(rack, slot, side, number);
    if (r)
        return r;
    if (!value)
        return kPointer;
    r = accessor_.getRackParameter(value, slot, side, number);
    return failed(r) ? compose(r, 0x80000004) : 0;
}

MMS::Result RackMemoryCallback::setBypass(uint32_t rack, uint32_t slot, uint32_t side, uint32_t value)
{
    MMS::Result r = check(rack, slot, side);
    if (r)
        return r;
    if (value > 1)
        return kPointer;
    r = accessor_.setRackBypass(slot, side, int32_t(value));
    return failed(r) ? compose(r, 0x80000004) : 0;
}

MMS::Result RackMemoryCallback::getBypass(uint32_t rack, uint32_t slot, uint32_t side, uint32_t* value)
{
    if (value)
        *value = 0;
    MMS::Result r = check(rack, slot, side);
    if (r)
        return r;
    if (!value)
        return kPointer;
    int32_t v = 0;
    r = accessor_.getRackBypass(&v, slot, side);
    if (failed(r))
        return compose(r, 0x80000004);
    *value = uint32_t(v);
    return 0;
}

// A run is checked whole before anything is written: a run past the side's
// 64 values writes nothing rather than its first part.
MMS::Result RackMemoryCallback::setParameters(uint32_t rack, uint32_t slot, uint32_t side, uint32_t first,
                                              const int32_t* values, uint32_t bytes)
{
    return writeRun(rack, slot, side, first, kWorkerOrigin, values, bytes);
}

MMS::Result RackMemoryCallback::setParametersWithOrigin(uint32_t rack, uint32_t slot, uint32_t side, uint32_t first,
                                                        uint32_t origin, const int32_t* values, uint32_t bytes)
{
    return writeRun(rack, slot, side, first, origin, values, bytes);
}

MMS::Result RackMemoryCallback::writeRun(uint32_t rack, uint32_t slot, uint32_t side, uint32_t first,
                                         uint32_t origin, const int32_t* values, uint32_t bytes)
{
    MMS::Result r = check(rack, slot, side, first);
    if (r)
        return r;
    if (!values || bytes < 4)
        return kPointer;
    const uint32_t count = bytes / 4;
    if (count > kRackValuesPerSide - first)
        return kArgument;
    for (uint32_t n = 0; n < count; ++n)
        if (failed(r = write(CKestrelParameterAccessor::kParameter, slot, side, first + n, OVariant(int(values[n])),
                             origin)))
            return compose(r, 0x80000005);
    return 0;
}

MMS::Result RackMemoryCallback::setParameterWithOrigin(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number,
                                                       uint32_t origin, int32_t value)
{
    MMS::Result r = check(rack, slot, side, number);
    if (r)
        return r;
    r = write(CKestrelParameterAccessor::kParameter, slot, side, number, OVariant(int(value)), origin);
    return failed(r) ? compose(r, 0x80000004) : 0;
}

MMS::Result RackMemoryCallback::setBypassWithOrigin(uint32_t rack, uint32_t slot, uint32_t side, uint32_t origin,
                                                    uint32_t value)
{
    MMS::Result r = check(rack, slot, side);
    if (r)
        return r;
    if (value > 1)
        return kPointer;
    r = write(CKestrelParameterAccessor::kBypass, slot, side, 0, OVariant(int(value)), origin);
    return failed(r) ? compose(r, 0x80000004) : 0;
}

MMS::Result RackMemoryCallback::setLibraryNameWithOrigin(uint32_t rack, uint32_t slot, uint32_t side,
                                                         uint32_t origin, const std::string& name)
{
    MMS::Result r = check(rack, slot, side);
    if (r)
        return r;
    if (name.size() > kRackPluginNameMax)
        return 0x80000004u;
    r = write(CKestrelParameterAccessor::kLibraryName, slot, side, 0, OVariant(name.c_str(), kNameBytes), origin);
    return failed(r) ? compose(r, 0x80000004) : 0;
}

MMS::Result RackMemoryCallback::takeChanged(Changed what, uint32_t slot, uint32_t side, uint32_t number, bool clear,
                                            int32_t* changed, uint32_t* origin, OVariant* value)
{
    if (changed)
        *changed = 0;
    if (!isOpen())
        return kClosed;
    if (slot >= kRackSlots || side > 1 || number >= kRackValuesPerSide)
        return kArgument;
    if (!changed)
        return kPointer;
    // The marks are kept per rack thread: the caller's own number asks.
    uint32_t client = 0;
    MMS::Result r = threads_ ? threads_->findRackThreadIndex(&client) : kClosed;
    if (failed(r))
        return compose(r, 0x80000004);
    std::array<uint32_t, 5> ids{};
    uint32_t levels = 0;
    if (failed(r = address(what, &ids, &levels)))
        return compose(r, 0x80000005);
    const uint32_t indices[5] = {slot, 0, side, number, 0};
    uint8_t flag = 0;
    MMS::IField* field = accessor_.field();
    // A slot's own mark is set by any change below it.
    r = field->isChangedById(&flag, nullptr, ids.data(), indices, levels, clear, client);
    if (failed(r))
        return compose(r, 0x80000005);
    if (!flag)
        return 0;
    if (what != Changed::Slot) {
        OVariant read;
        uint8_t writer = 0;
        if (failed(r = field->getPrmById(&read, &writer, nullptr, ids.data(), indices, levels, false, client)))
            return compose(r, 0x80000006);
        if (value)
            *value = read;
        if (origin)
            *origin = writer;
    }
    *changed = 1;
    return 0;
}

MMS::Result RackMemoryCallback::getParameters(uint32_t rack, uint32_t slot, uint32_t side, uint32_t first,
                                              int32_t* values, uint32_t bytes)
{
    MMS::Result r = check(rack, slot, side, first);
    if (r)
        return r;
    if (!values)
        return kPointer;
    const uint32_t count = bytes / 4;
    if (count > kRackValuesPerSide - first)
        return kArgument;
    for (uint32_t n = 0; n < count; ++n)
        if (failed(r = accessor_.getRackParameter(&values[n], slot, side, first + n)))
            return compose(r, 0x80000004);
    return 0;
}

MMS::Result RackMemoryCallback::getLibraryName(uint32_t rack, uint32_t slot, uint32_t side, std::string* name)
{
    if (name)
        name->clear();
    MMS::Result r = check(rack, slot, side);
    if (r)
        return r;
    if (!name)
        return kPointer;
    r = accessor_.getRackLibraryName(name, slot, side);
    return failed(r) ? compose(r, 0x80000004) : 0;
}

MMS::Result RackMemoryCallback::setLibraryName(uint32_t rack, uint32_t slot, uint32_t side, const std::string& name)
{
    MMS::Result r = check(rack, slot, side);
    if (r)
        return r;
    if (name.size() > kRackPluginNameMax)
        return 0x80000004u;
    r = accessor_.setRackLibraryName(slot, side, name);
    return failed(r) ? compose(r, 0x80000004) : 0;
}

MMS::Result RackMemoryCallback::bindMeters(MMS::IField* field)
{
    meters_ = nullptr;
    if (!field)
        return kArgument;
    static constexpr char kPath[] = "Slot/Plugin/Meter/Meter";
    uint32_t ids[5] = {};
    uint32_t levels = 0;
    const MMS::Result r = field->getNodeIds(ids, &levels, 5, nullptr, kPath, uint32_t(sizeof kPath - 1));
    if (failed(r) || levels == 0 || levels > 5)
        return failed(r) ? compose(r, 0x80000001) : kArgument;
    std::copy(ids, ids + 5, meterIds_.begin());
    meterLevels_ = levels;
    meters_ = field;
    return 0;
}

MMS::Result RackMemoryCallback::checkMeters(uint32_t rack, uint32_t slot, const void* values, uint32_t bytes) const
{
    if (!isOpen() || !meters_)
        return kClosed;
    if (rack != 0 || slot >= kRackSlots || bytes / 4 > kRackMetersPerSlot)
        return kArgument;
    if (!values)
        return kPointer;
    return 0;
}

MMS::Result RackMemoryCallback::setMeters(uint32_t rack, uint32_t slot, const uint32_t* values, uint32_t bytes)
{
    MMS::Result r = checkMeters(rack, slot, values, bytes);
    if (failed(r))
        return r;
    for (uint32_t i = 0; i < bytes / 4; ++i) {
        const uint32_t indices[5] = {slot, 0, i, 0, 0};
        r = meters_->setPrmById(OVariant(values[i]), nullptr, meterIds_.data(), indices, meterLevels_, false, 0, 0, 0,
                                nullptr);
        if (failed(r))
            return compose(r, 0x80000004);
    }
    return 0;
}

MMS::Result RackMemoryCallback::getMeters(uint32_t rack, uint32_t slot, uint32_t* values, uint32_t bytes)
{
    MMS::Result r = checkMeters(rack, slot, values, bytes);
    if (failed(r))
        return r;
    for (uint32_t i = 0; i < bytes / 4; ++i) {
        const uint32_t indices[5] = {slot, 0, i, 0, 0};
        OVariant value;
        r = meters_->getPrmById(&value, nullptr, nullptr, meterIds_.data(), indices, meterLevels_, false, 0);
        if (failed(r))
            return compose(r, 0x80000004);
        uint8_t ok = 0;
        values[i] = value.getInteger(&ok);
        if (!ok)
            return compose(kArgument, 0x80000004);
    }
    return 0;
}

} // namespace tq::rack
