#include "PlayerLibraryEditMarker.h"

#include "ConsoleTables.h"
#include "Field.h"
#include "FieldCollection.h"
#include "olib_OVariant.h"

namespace DeviceControl {

namespace {

constexpr const char* kEditFlagPath = "Preset/Player/EditFlag/InputChannel";
constexpr uint32_t kEditFlagField = 4;
constexpr uint32_t kWatchACount = 6;
constexpr uint32_t kWatchBCount = 1;

const EditMarkerWatchRow* rowOf(char table, uint32_t i)
{
    uint32_t seen = 0;
    for (const EditMarkerWatchRow& row : kEditMarkerWatchRows)
        if (row.table == table && seen++ == i)
            return &row;
    return nullptr;
}

} // namespace

class RaiseCommand : public PlayerLibraryEditMarker::ICommand {
public:
    explicit RaiseCommand(PlayerLibraryEditMarker& marker) : marker_(marker) {}
    uint32_t execute(uint32_t, const OVariant&, const uint32_t* indices, uint32_t count, uint32_t channelAt) override
    {
        if (channelAt >= count)
            return 0;
        return marker_.raise(indices[channelAt]);
    }

private:
    PlayerLibraryEditMarker& marker_;
};

namespace {

// Changes of the channel as a whole raise nothing: the walk only reads them.
class ClearCommand : public PlayerLibraryEditMarker::ICommand {
public:
    uint32_t execute(uint32_t, const OVariant&, const uint32_t*, uint32_t, uint32_t) override { return 0; }
};

} // namespace

uint32_t PlayerLibraryEditMarker::initialize(MMSFUNC::FieldCollection* fields, int32_t taskId)
{
    fields_ = fields;
    taskId_ = taskId;
    uint32_t r = 0;
    if (!editFlag_.isBound())
        r = editFlag_.bind(fields ? fields->getField(kEditFlagField) : nullptr, nullptr, kEditFlagPath);
    bindWatchAddresses(&watchA_, 'A', kWatchACount, false);
    bindWatchAddresses(&watchB_, 'B', kWatchBCount, true);
    return (r & 0x80000000u) ? 0x80000000 : 0;
}

uint32_t PlayerLibraryEditMarker::bindWatchAddresses(std::unique_ptr<MemoryAddress[]>* array, char table,
                                                     uint32_t count, bool registerTask)
{
    if (!*array)
        array->reset(new (std::nothrow) MemoryAddress[count]);
    if (!*array)
        return 0;
    uint32_t r = 0;
    uint32_t previousField = ~0u;
    for (uint32_t i = 0; i < count; ++i) {
        const EditMarkerWatchRow* row = rowOf(table, i);
        MMS::IField* field = (fields_ && row) ? fields_->getField(row->field) : nullptr;
        r = (*array)[i].bind(field, nullptr, row ? row->path : nullptr);
        // The task's change marks of the field: a registration that exists
        // already (device control watches the memory anyway) is kept.
        if (registerTask && taskId_ != 0 && field && row->field != previousField)
            field->registerEventFlags(0, uint32_t(taskId_), 1, false);
        if (row)
            previousField = row->field;
    }
    return r;
}

uint32_t PlayerLibraryEditMarker::forEachChangedElement(ICommand& command, char table, const MemoryAddress* addresses,
                                                        uint32_t count)
{
    if (!addresses)
        return 0x80000000;
    for (uint32_t i = 0; i < count; ++i) {
        const EditMarkerWatchRow* row = rowOf(table, i);
        if (!row)
            return 0x80000000;
        addresses[i].forEachChanged(uint32_t(taskId_), [&](const OVariant& value, const uint32_t* at, uint32_t levels) {
            return (command.execute(i, value, at, levels, row->channelAt) & 0x80000000u) == 0;
        });
    }
    return 0;
}

uint32_t PlayerLibraryEditMarker::notify()
{
    RaiseCommand raise(*this);
    forEachChangedElement(raise, 'A', watchA_.get(), kWatchACount);
    ClearCommand clear;
    return forEachChangedElement(clear, 'B', watchB_.get(), kWatchBCount);
}

uint32_t PlayerLibraryEditMarker::raise(uint32_t channel)
{
    const uint32_t at[4] = {0, 0, 0, channel};
    return (editFlag_.write(OVariant(int32_t(1)), at, 4, uint32_t(taskId_)) & 0x80000000u) ? 0x80000000 : 0;
}

uint32_t PlayerLibraryEditMarker::clearEditFlag(uint32_t channel)
{
    const uint32_t at[4] = {0, 0, 0, channel};
    if (editFlag_.write(OVariant(int32_t(0)), at, 4, uint32_t(taskId_)) & 0x80000000u)
        return 0x80000000;
    clearChannelChangeMarks(channel);
    return 0;
}

uint32_t PlayerLibraryEditMarker::clearChannelChangeMarks(uint32_t channel)
{
    if (!watchB_ || !watchB_[0].isBound())
        return 0;
    const MemoryAddress& b = watchB_[0];
    uint32_t at[MemoryAddress::kMaxLevels] = {};
    at[0] = channel;
    for (uint32_t k = 1; k < b.levels(); ++k)
        at[k] = 0xFFFFFFFF;
    uint8_t flag = 0;
    b.field()->checkChangedFlags(&flag, b.rootId(), b.ids(), at, 1, 1, uint32_t(taskId_));
    return 0;
}

uint32_t PlayerLibraryEditMarker::clearAllChangeMarks()
{
    if (!watchB_ || !watchB_[0].isBound())
        return 0;
    uint8_t flag = 0;
    watchB_[0].field()->checkChangedFlags(&flag, watchB_[0].rootId(), nullptr, nullptr, 0, 1, uint32_t(taskId_));
    return 0;
}

} // namespace DeviceControl
