#include "RackMemory.h"

#include <cstring>

#include "DescriptorLoader.h"

namespace tq::rack {
namespace {

constexpr size_t kMaxRootName = 12;
constexpr size_t kMaxDescriptor = 8192;

} // namespace

MMS::Result RackSections::enter(uint32_t n)
{
    if (n >= kRackSections)
        return kRackFailed;
    sections_[n].lock();
    entered_[n] = true;
    return 0;
}

MMS::Result RackSections::leave(uint32_t n)
{
    if (n >= kRackSections)
        return kRackFailed;
    entered_[n] = false;
    sections_[n].unlock();
    return 0;
}

MMS::Result MmsMutex::lock()
{
    sections_.enter(second_);
    return sections_.enter(first_);
}

MMS::Result MmsMutex::unlock()
{
    sections_.leave(first_);
    return sections_.leave(second_);
}

MMS::Result MmsNotifier::raise(uint8_t, uint32_t, const MMS::TaskChain&)
{
    // Nothing listens to the rack's change records here: dropping them is all.
    return 0;
}

MMS::Result createRackField(RackField* out, const char* rootId, const char* descriptor, uint32_t notifyPattern,
                            RackSections* sections, uint16_t firstSection, uint16_t secondSection)
{
    if (!out || !rootId || !descriptor)
        return kRackFailed;
    RackField made;
    if (notifyPattern != 0)
        made.notifier = std::make_unique<MmsNotifier>(notifyPattern);
    if (sections)
        made.mutex = std::make_unique<MmsMutex>(*sections, firstSection, secondSection);
    made.field.reset(new MMS::Field(made.notifier.get(), made.mutex.get()));
    const size_t nameLength = strnlen(rootId, kMaxRootName);
    const size_t textLength = strnlen(descriptor, kMaxDescriptor);
    // The function name is the descriptor's own; the root takes the name given.
    const char* function = std::strstr(descriptor, "<function name=\"");
    if (!function)
        return kRackFailed;
    function += std::strlen("<function name=\"");
    const char* end = std::strchr(function, '"');
    if (!end)
        return kRackFailed;
    MMS::DescriptorLoadReport report;
    const MMS::Result r = mms_loadDefinitionXmlText(made.field.get(), function, uint32_t(end - function), rootId,
                                                    uint32_t(nameLength), descriptor, uint32_t(textLength),
                                                    MMS::kFinishReady, nullptr, 0, &report);
    if (r & 0x80000000u)
        return r;
    // The rack needs its whole tree: a descriptor that loaded only in part fails.
    if (report.skippedCollections || report.skippedParameters || report.refusedValues)
        return kRackFailed;
    *out = std::move(made);
    return 0;
}

MMS::Result RackThreadTable::registerRackThread(uint32_t n)
{
    if (n >= kRackThreads)
        return kRackFailed;
    std::lock_guard lock(mutex_);
    ids_[n] = std::this_thread::get_id();
    return 0;
}

MMS::Result RackThreadTable::findRackThreadIndex(uint32_t* n) const
{
    if (!n)
        return kRackFailed;
    *n = 0;
    std::lock_guard lock(mutex_);
    for (uint32_t i = 0; i < kRackThreads; ++i)
        if (ids_[i] == std::this_thread::get_id()) {
            *n = i;
            return 0;
        }
    return kRackFailed;
}

} // namespace tq::rack
