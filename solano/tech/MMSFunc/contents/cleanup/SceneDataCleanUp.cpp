#include "contents/cleanup/SceneDataCleanUp.h"

#include <cstring>
#include <string>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "FieldCollection.h"
#include "FieldData.h"
#include "contents/PortCodes.h"
#include "filters/AbstractFilter.h"
#include "platform_constants.h"

namespace MMSFUNC {

namespace {

constexpr uint32_t kFailed = 0x80000000u;
constexpr uint32_t kMixing = 0;
constexpr uint32_t kCoralRackField = 2;
constexpr uint32_t kSceneInfo = 11;

uint32_t codeOf(uint32_t r) { return (r & 0x80000000u) ? r : 0; }
uint32_t lengthOf(const char* path) { return uint32_t(std::strlen(path) + 1); }

uint32_t elementCount(const uint32_t* first, const uint32_t* last, uint32_t levels)
{
    uint32_t n = 1;
    for (uint32_t k = 0; k < levels; ++k)
        n *= last[k] - first[k] + 1;
    return n;
}

const char* rootOf(const FieldData& data) { return data.rootId().empty() ? nullptr : data.rootId().c_str(); }

// A range of one path and the values read from it, in memory of its own so
// that rows longer than an owned array allows still fit.
template <class T>
struct Row {
    const char* path;
    uint32_t fieldIndex;
    uint32_t first[5] = {};
    uint32_t last[5] = {};
    uint32_t levels = 0;
    std::vector<T> memory;
    bool changed = false;

    Row(const char* p, uint32_t field, std::initializer_list<uint32_t> lastIndices) : path(p), fieldIndex(field)
    {
        for (uint32_t v : lastIndices)
            last[levels++] = v;
        memory.assign(elementCount(first, last, levels), T());
    }
    uint32_t size() const { return uint32_t(memory.size()); }
};

// Port codes and one-byte flags are read as unsigned numbers of their width.
template <class T>
uint32_t readRow(CleanUpDataContainer* c, Row<T>& row)
{
    OVariantArray values(row.memory.data(), OVariant::TYPE_UINT, sizeof(T), row.size());
    if (!values.isSetUp())
        return kFailed;
    return codeOf(c->getPrmArray(row.fieldIndex, &values, row.path, lengthOf(row.path), row.first, row.last,
                                 row.levels));
}

template <class T>
uint32_t writeRow(CleanUpDataContainer* c, Row<T>& row)
{
    OVariantArray values(row.memory.data(), OVariant::TYPE_UINT, sizeof(T), row.size());
    if (!values.isSetUp())
        return kFailed;
    return codeOf(c->setPrmArray(row.fieldIndex, values, row.path, lengthOf(row.path), row.first, row.last,
                                 row.levels));
}

template <class T>
void clearAt(Row<T>& row, uint32_t n)
{
    if (row.memory[n] != 0) {
        row.memory[n] = 0;
        row.changed = true;
    }
}

} // namespace

// --- containers ---------------------------------------------------------------

uint32_t CleanUpDataContainerForField::getPrmArray(uint32_t fieldIndex, OVariantArray* values, const char* path,
                                                   uint32_t pathLength, const uint32_t* first, const uint32_t* last,
                                                   uint32_t levels)
{
    MMS::IField* field = fieldOf(fieldIndex);
    if (field == nullptr || values == nullptr)
        return kFailed;
    return field->getPrmArray(values, nullptr, nullptr, nullptr, path, pathLength, first, last, levels, false, 0);
}

uint32_t CleanUpDataContainerForField::setPrmArray(uint32_t fieldIndex, const OVariantArray& values, const char* path,
                                                   uint32_t pathLength, const uint32_t* first, const uint32_t* last,
                                                   uint32_t levels)
{
    MMS::IField* field = fieldOf(fieldIndex);
    if (field == nullptr)
        return kFailed;
    return field->setPrmArrayRange(values, nullptr, path, pathLength, first, last, levels, false, false, 0, 0, 0,
                                   nullptr, nullptr);
}

uint32_t CleanUpDataContainerForField::getPrm(uint32_t fieldIndex, OVariant* value, const char* path,
                                              uint32_t pathLength, const uint32_t* indices, uint32_t levels)
{
    MMS::IField* field = fieldOf(fieldIndex);
    if (field == nullptr || value == nullptr)
        return kFailed;
    return field->getPrm(value, nullptr, nullptr, path, pathLength, indices, levels, false, 0);
}

MMS::IField* CleanUpDataContainerForFieldCollection::fieldOf(uint32_t fieldIndex) const
{
    return collection_ != nullptr ? collection_->getField(fieldIndex) : nullptr;
}

uint32_t CleanUpDataContainerForFieldCollection::getPrmArray(uint32_t fieldIndex, OVariantArray* values,
                                                             const char* path, uint32_t pathLength,
                                                             const uint32_t* first, const uint32_t* last,
                                                             uint32_t levels)
{
    return CleanUpDataContainerForField(fieldIndex, fieldOf(fieldIndex))
        .getPrmArray(fieldIndex, values, path, pathLength, first, last, levels);
}

uint32_t CleanUpDataContainerForFieldCollection::setPrmArray(uint32_t fieldIndex, const OVariantArray& values,
                                                             const char* path, uint32_t pathLength,
                                                             const uint32_t* first, const uint32_t* last,
                                                             uint32_t levels)
{
    return CleanUpDataContainerForField(fieldIndex, fieldOf(fieldIndex))
        .setPrmArray(fieldIndex, values, path, pathLength, first, last, levels);
}

uint32_t CleanUpDataContainerForFieldCollection::getPrm(uint32_t fieldIndex, OVariant* value, const char* path,
                                                        uint32_t pathLength, const uint32_t* indices, uint32_t levels)
{
    return CleanUpDataContainerForField(fieldIndex, fieldOf(fieldIndex))
        .getPrm(fieldIndex, value, path, pathLength, indices, levels);
}

FieldData* CleanUpDataContainerForFieldCacheTable::dataOf(uint32_t fieldIndex) const
{
    if (table_ == nullptr || fieldIndex >= table_->size())
        return nullptr;
    FieldData& data = (*table_)[fieldIndex];
    return data.hasData() ? &data : nullptr;
}

uint32_t CleanUpDataContainerForFieldCacheTable::getPrmArray(uint32_t fieldIndex, OVariantArray* values,
                                                             const char* path, uint32_t pathLength,
                                                             const uint32_t* first, const uint32_t* last,
                                                             uint32_t levels)
{
    FieldData* data = dataOf(fieldIndex);
    if (data == nullptr || values == nullptr)
        return kFailed;
    return mms_getExportedArrayValues(values, data->getData(), data->getSize(), rootOf(*data), path, pathLength,
                                      first, last, levels);
}

uint32_t CleanUpDataContainerForFieldCacheTable::setPrmArray(uint32_t fieldIndex, const OVariantArray& values,
                                                             const char* path, uint32_t pathLength,
                                                             const uint32_t* first, const uint32_t* last,
                                                             uint32_t levels)
{
    FieldData* data = dataOf(fieldIndex);
    if (data == nullptr)
        return kFailed;
    return mms_setExportedArrayValues(values, data->getData(), data->getSize(), rootOf(*data), path, pathLength,
                                      first, last, levels, false, 0);
}

uint32_t CleanUpDataContainerForFieldCacheTable::getPrm(uint32_t fieldIndex, OVariant* value, const char* path,
                                                        uint32_t pathLength, const uint32_t* indices, uint32_t levels)
{
    FieldData* data = dataOf(fieldIndex);
    if (data == nullptr || value == nullptr)
        return kFailed;
    return mms_getExportedPrm(value, data->getData(), data->getSize(), rootOf(*data), path, pathLength, indices,
                              levels);
}

uint32_t CleanUpDataContainerForNimbusScene::getPrmArray(uint32_t fieldIndex, OVariantArray* values,
                                                         const char* path, uint32_t pathLength, const uint32_t* first,
                                                         const uint32_t* last, uint32_t levels)
{
    if (toInfo(fieldIndex))
        return info_.getPrmArray(fieldIndex, values, path, pathLength, first, last, levels);
    return CleanUpDataContainerForFieldCacheTable::getPrmArray(fieldIndex, values, path, pathLength, first, last,
                                                               levels);
}

uint32_t CleanUpDataContainerForNimbusScene::setPrmArray(uint32_t fieldIndex, const OVariantArray& values,
                                                         const char* path, uint32_t pathLength, const uint32_t* first,
                                                         const uint32_t* last, uint32_t levels)
{
    if (toInfo(fieldIndex))
        return info_.setPrmArray(fieldIndex, values, path, pathLength, first, last, levels);
    return CleanUpDataContainerForFieldCacheTable::setPrmArray(fieldIndex, values, path, pathLength, first, last,
                                                               levels);
}

uint32_t CleanUpDataContainerForNimbusScene::getPrm(uint32_t fieldIndex, OVariant* value, const char* path,
                                                    uint32_t pathLength, const uint32_t* indices, uint32_t levels)
{
    if (toInfo(fieldIndex))
        return info_.getPrm(fieldIndex, value, path, pathLength, indices, levels);
    return CleanUpDataContainerForFieldCacheTable::getPrm(fieldIndex, value, path, pathLength, indices, levels);
}

// --- rack snapshot ---------------------------------------------------------------

uint32_t RackInfoForCleanUp::readCoralRacks(CleanUpDataContainer* container, uint32_t racks)
{
    if (haveCoral_ || container == nullptr || racks == 0)
        return kFailed;
    Row<uint8_t> sizes("CoralRack2/PlugIn/SlotSize", kCoralRackField, {racks - 1, kCleanUpSlotsPerRack - 1, 0});
    Row<uint8_t> items("CoralRack2/PlugIn/ItemNum", kCoralRackField, {racks - 1, kCleanUpSlotsPerRack - 1, 0});
    if (readRow(container, sizes) != 0 || readRow(container, items) != 0)
        return kFailed;
    coralSizes_ = std::move(sizes.memory);
    coralItems_ = std::move(items.memory);
    coralRacks_ = racks;
    haveCoral_ = true;
    return 0;
}

uint32_t RackInfoForCleanUp::readGEQRacks(CleanUpDataContainer* container)
{
    if (haveGeq_ || container == nullptr)
        return kFailed;
    Row<uint8_t> sizes("GEQRack2/SlotSize", kMixing, {kCleanUpGeqRacks - 1, 0});
    Row<uint8_t> items("GEQRack2/ItemNum", kMixing, {kCleanUpGeqRacks - 1, 0});
    if (readRow(container, sizes) != 0 || readRow(container, items) != 0)
        return kFailed;
    geqSizes_ = std::move(sizes.memory);
    geqItems_ = std::move(items.memory);
    haveGeq_ = true;
    // An automixer in GEQ rack 0 spans the racks after it: their patches
    // belong to it even though the racks look empty.
    OVariant type;
    const uint32_t at[2] = {0, 0};
    automixerSpan_ = 0;
    if (codeOf(container->getPrm(kMixing, &type, "GEQRack2/Type", lengthOf("GEQRack2/Type"), at, 2)) == 0 &&
        PlatformConstants::isAutomixerType(type.getString()))
        automixerSpan_ = geqSizes_[0];
    return 0;
}

bool RackInfoForCleanUp::isCoralSlotEmpty(uint32_t rack, uint32_t slot) const
{
    const size_t n = size_t(rack) * kCleanUpSlotsPerRack + slot;
    return haveCoral_ && slot < kCleanUpSlotsPerRack && rack < coralRacks_ && coralSizes_[n] == 0;
}

bool RackInfoForCleanUp::isGeqRackEmpty(uint32_t rack) const
{
    return haveGeq_ && rack < geqSizes_.size() && geqSizes_[rack] == 0;
}

// --- rack patch ---------------------------------------------------------------------

namespace {

uint32_t readSnapshot(RackInfoForCleanUp* info, CleanUpDataContainer* container, const CleanUpLimits& limits)
{
    if (info->readCoralRacks(container, limits.coralRacks) != 0 || info->readGEQRacks(container) != 0)
        return kFailed;
    return 0;
}

void cleanUpGEQRackInputPatch(CleanUpDataContainer* container, const RackInfoForCleanUp& info)
{
    Row<uint32_t> row("GEQRack2/AB/Patch/Source", kMixing, {kCleanUpGeqRacks - 1, 1, 0, 0});
    if (readRow(container, row) != 0)
        return;
    for (uint32_t rack = info.automixerSpan(); rack < kCleanUpGeqRacks; ++rack)
        for (uint32_t side = 0; side < 2; ++side)
            if (info.isGeqRackEmpty(rack))
                clearAt(row, rack * 2 + side);
    if (row.changed)
        writeRow(container, row);
}

void cleanUpCoralRackInputPatch(CleanUpDataContainer* container, const RackInfoForCleanUp& info, uint32_t racks)
{
    Row<uint32_t> row("CoralRack/Slot/InputPort/Patch/Source", kMixing,
                      {racks - 1, kCleanUpSlotsPerRack - 1, 1, 0, 0});
    if (readRow(container, row) != 0)
        return;
    for (uint32_t rack = 0; rack < racks; ++rack)
        for (uint32_t slot = 0; slot < kCleanUpSlotsPerRack; ++slot)
            if (info.isCoralSlotEmpty(rack, slot))
                for (uint32_t port = 0; port < 2; ++port)
                    clearAt(row, (rack * kCleanUpSlotsPerRack + slot) * 2 + port);
    if (row.changed)
        writeRow(container, row);
}

constexpr uint32_t kCoralRackPort = 51;
constexpr uint32_t kGeqRackPort = 52;
constexpr uint32_t kRetiredRackPort = 53;

// Whether a patch source names a rack port that is no longer there.
bool namesMissingRackPort(uint32_t code, const RackInfoForCleanUp& info, bool skipCoral, bool skipGeq)
{
    if (code == 0)
        return false;
    const uint32_t port = PortCodes::portOf(code);
    switch (PortCodes::kindOf(code)) {
    case kCoralRackPort: {
        const uint32_t rackSlot = port / kCleanUpSlotsPerRack;
        return !skipCoral && rackSlot < kCleanUpSlotsPerRack && info.isCoralSlotEmpty(PortCodes::slotOf(code), rackSlot);
    }
    case kGeqRackPort: {
        const uint32_t rack = port / 16;
        return !skipGeq && rack >= info.automixerSpan() && info.isGeqRackEmpty(rack);
    }
    case kRetiredRackPort:
        return true;
    default:
        return false;
    }
}

// Every patch source that may name a rack port.
std::vector<Row<uint32_t>> rackSourceRows(const CleanUpLimits& limits)
{
    const uint32_t n = limits.inputChannels - 1;
    std::vector<Row<uint32_t>> rows;
    rows.emplace_back("InputChannel/InPatch/Bank/Source", kMixing, std::initializer_list<uint32_t>{n, 0, 1, 0});
    rows.emplace_back("InputChannel/Insert/Module/Patch/Source", kMixing,
                      std::initializer_list<uint32_t>{n, 1, 3, 0, 0});
    rows.emplace_back("Mix/Insert/Module/Patch/Source", kMixing, std::initializer_list<uint32_t>{71, 1, 3, 0, 0});
    rows.emplace_back("Matrix/Insert/Module/Patch/Source", kMixing, std::initializer_list<uint32_t>{35, 1, 3, 0, 0});
    rows.emplace_back("Stereo/Insert/Module/Patch/Source", kMixing, std::initializer_list<uint32_t>{3, 1, 3, 0, 0});
    rows.emplace_back("Cue/Insert/Line/Patch/Source", kMixing, std::initializer_list<uint32_t>{1, 0, 1, 0, 0});
    rows.emplace_back("Monitor/Insert/Line/Patch/Source", kMixing, std::initializer_list<uint32_t>{1, 0, 2, 0, 0});
    rows.emplace_back("SurroundMonitor/Insert/Line/Patch/Source", kMixing,
                      std::initializer_list<uint32_t>{0, 0, 5, 0, 0});
    rows.emplace_back("ToPhones/Insert/Line/Patch/Source", kMixing, std::initializer_list<uint32_t>{1, 0, 1, 0, 0});
    return rows;
}

void cleanUpRackSourcePatch(CleanUpDataContainer* container, const RackInfoForCleanUp& info, bool skipCoral,
                            bool skipGeq, const CleanUpLimits& limits)
{
    // A row that cannot be read or written is passed over; the others still
    // get their clean-up.
    for (Row<uint32_t>& row : rackSourceRows(limits)) {
        if (readRow(container, row) != 0)
            continue;
        for (uint32_t n = 0; n < row.size(); ++n)
            if (namesMissingRackPort(row.memory[n], info, skipCoral, skipGeq))
                clearAt(row, n);
        if (row.changed)
            writeRow(container, row);
    }
}

} // namespace

uint32_t cleanUpRackPatch(CleanUpDataContainer* container, bool skipCoral, bool skipGeq, const CleanUpLimits& limits)
{
    RackInfoForCleanUp info;
    if (limits.inputChannels == 0 || readSnapshot(&info, container, limits) != 0)
        return kFailed;
    if (!skipGeq)
        cleanUpGEQRackInputPatch(container, info);
    if (!skipCoral)
        cleanUpCoralRackInputPatch(container, info, limits.coralRacks);
    cleanUpRackSourcePatch(container, info, skipCoral, skipGeq, limits);
    return 0;
}

// --- focus ----------------------------------------------------------------------------

uint32_t cleanUpRackFocus(CleanUpDataContainer* container, bool skipCoral, bool skipGeq, const CleanUpLimits& limits)
{
    RackInfoForCleanUp info;
    if (readSnapshot(&info, container, limits) != 0)
        return kFailed;
    // An empty rack or slot has nothing a scene could leave out, so its focus
    // flags are set.
    if (!skipGeq) {
        Row<uint8_t> row("GEQRack/LR/Focus/On", kSceneInfo, {kCleanUpGeqRacks - 1, 1, 0, 0});
        if (readRow(container, row) == 0) {
            for (uint32_t rack = 0; rack < kCleanUpGeqRacks; ++rack)
                for (uint32_t side = 0; side < 2 && info.isGeqRackEmpty(rack); ++side)
                    if (row.memory[rack * 2 + side] != 1) {
                        row.memory[rack * 2 + side] = 1;
                        row.changed = true;
                    }
            if (row.changed)
                writeRow(container, row);
        }
    }
    if (!skipCoral) {
        Row<uint8_t> row("CoralRack/PlugIn/LR/Focus/On", kSceneInfo,
                         {limits.coralRacks - 1, kCleanUpSlotsPerRack - 1, 1, 0, 0});
        if (readRow(container, row) == 0) {
            for (uint32_t rack = 0; rack < limits.coralRacks; ++rack)
                for (uint32_t slot = 0; slot < kCleanUpSlotsPerRack; ++slot)
                    for (uint32_t side = 0; side < 2 && info.isCoralSlotEmpty(rack, slot); ++side) {
                        uint8_t& flag = row.memory[(rack * kCleanUpSlotsPerRack + slot) * 2 + side];
                        if (flag != 1) {
                            flag = 1;
                            row.changed = true;
                        }
                    }
            if (row.changed)
                writeRow(container, row);
        }
    }
    return 0;
}

// --- overlapping rack items ---------------------------------------------------------------

namespace {

constexpr uint32_t kNameSize = 33;

// The slots of one walk: a plug-in that another one starts inside of is
// taken out. Answers whether any was.
template <class RemoveAt>
bool removeOverlaps(const std::vector<uint8_t>& sizes, RemoveAt remove)
{
    bool removed = false, haveLast = false;
    uint32_t last = 0, span = 0;
    for (uint32_t j = 0; j < sizes.size(); ++j) {
        if (sizes[j] == 0)
            continue;
        if (haveLast && last < j && j < last + span) {
            remove(last);
            removed = true;
        }
        haveLast = true;
        last = j;
        span = sizes[j];
    }
    return removed;
}

uint32_t cleanUpItems(CleanUpDataContainer* container, uint32_t fieldIndex, const char* namePath,
                      const char* sizePath, const char* itemPath, const uint32_t* first, const uint32_t* last,
                      uint32_t levels)
{
    const uint32_t count = elementCount(first, last, levels);
    std::vector<char> names(size_t(count) * kNameSize, '\0');
    OVariantArray nameValues(names.data(), OVariant::TYPE_STRING, kNameSize, count);
    std::vector<uint8_t> sizes(count), items(count);
    OVariantArray sizeValues(sizes.data(), OVariant::TYPE_UINT, 1, count);
    OVariantArray itemValues(items.data(), OVariant::TYPE_UINT, 1, count);
    if (codeOf(container->getPrmArray(fieldIndex, &nameValues, namePath, lengthOf(namePath), first, last, levels)) ||
        codeOf(container->getPrmArray(fieldIndex, &sizeValues, sizePath, lengthOf(sizePath), first, last, levels)) ||
        codeOf(container->getPrmArray(fieldIndex, &itemValues, itemPath, lengthOf(itemPath), first, last, levels)))
        return kFailed;
    const bool removed = removeOverlaps(sizes, [&](uint32_t at) {
        nameValues.setStringAt(at, "", kNameSize);
        sizes[at] = 0;
        items[at] = 0;
    });
    if (removed) {
        container->setPrmArray(fieldIndex, nameValues, namePath, lengthOf(namePath), first, last, levels);
        container->setPrmArray(fieldIndex, sizeValues, sizePath, lengthOf(sizePath), first, last, levels);
        container->setPrmArray(fieldIndex, itemValues, itemPath, lengthOf(itemPath), first, last, levels);
    }
    return 0;
}

} // namespace

uint32_t cleanUpCoralRackItems(CleanUpDataContainer* container, const CleanUpLimits& limits)
{
    if (container == nullptr)
        return kFailed;
    // A rack that cannot be read is passed over.
    for (uint32_t rack = 0; rack < limits.coralRacks; ++rack) {
        const uint32_t first[3] = {rack, 0, 0}, last[3] = {rack, kCleanUpSlotsPerRack - 1, 0};
        cleanUpItems(container, kCoralRackField, "CoralRack2/PlugIn/PluginName", "CoralRack2/PlugIn/SlotSize",
                     "CoralRack2/PlugIn/ItemNum", first, last, 3);
    }
    return 0;
}

uint32_t cleanUpGEQRackItems(CleanUpDataContainer* container)
{
    if (container == nullptr)
        return kFailed;
    const uint32_t first[2] = {0, 0}, last[2] = {kCleanUpGeqRacks - 1, 0};
    return cleanUpItems(container, kMixing, "GEQRack2/Type", "GEQRack2/SlotSize", "GEQRack2/ItemNum", first, last,
                        2);
}

uint32_t cleanUpRackItems(CleanUpDataContainer* container, const CleanUpLimits& limits)
{
    cleanUpCoralRackItems(container, limits);
    cleanUpGEQRackItems(container);
    return 0;
}

// --- GEQ links ----------------------------------------------------------------------------

uint32_t cleanUpGEQRackLinks(CleanUpDataContainer* container, const AbstractFilter* filter)
{
    if (filter == nullptr || filter->getData() == nullptr || filter->getSize() == 0)
        return 0;
    if (container == nullptr)
        return kFailed;
    // What the recall let through on each side: a side's on-switches (GEQ
    // and PEQ) as the filter holds them.
    const uint32_t first[5] = {}, sideLast[5] = {kCleanUpGeqRacks - 1, 1, 0, 0};
    std::vector<uint8_t> geqOn(kCleanUpGeqRacks * 2), peqOn(kCleanUpGeqRacks * 2);
    OVariantArray geqValues(geqOn.data(), OVariant::TYPE_UINT, 1, kCleanUpGeqRacks * 2);
    OVariantArray peqValues(peqOn.data(), OVariant::TYPE_UINT, 1, kCleanUpGeqRacks * 2);
    if (codeOf(mms_getExportedArrayValues(&geqValues, filter->getData(), filter->getSize(), nullptr,
                                          "GEQRack2/AB/On/GEQ", lengthOf("GEQRack2/AB/On/GEQ"), first, sideLast, 4)) ||
        codeOf(mms_getExportedArrayValues(&peqValues, filter->getData(), filter->getSize(), nullptr,
                                          "GEQRack2/AB/On/PEQ", lengthOf("GEQRack2/AB/On/PEQ"), first, sideLast, 4)))
        return kFailed;
    Row<uint8_t> pairLink("GEQRack2/GEQLink", kMixing, {kCleanUpGeqRacks - 1, 0});
    Row<uint8_t> geqLR("GEQRack2/GEQLRLink", kMixing, {kCleanUpGeqRacks - 1, 0});
    Row<uint8_t> peqLR("GEQRack2/PEQLRLink", kMixing, {kCleanUpGeqRacks - 1, 0});
    if (readRow(container, pairLink) != 0 || readRow(container, geqLR) != 0 || readRow(container, peqLR) != 0)
        return kFailed;
    auto state = [&](uint32_t rack, uint32_t side) {
        return std::pair<uint8_t, uint8_t>(geqOn[rack * 2 + side], peqOn[rack * 2 + side]);
    };
    for (uint32_t rack = 0; rack < kCleanUpGeqRacks; ++rack) {
        if (state(rack, 0) != state(rack, 1)) {
            clearAt(geqLR, rack);
            clearAt(peqLR, rack);
        }
        if (rack % 2 == 1 && state(rack, 0) != state(rack - 1, 0)) {
            clearAt(pairLink, rack - 1);
            clearAt(pairLink, rack);
        }
    }
    if (geqLR.changed || peqLR.changed) {
        writeRow(container, geqLR);
        writeRow(container, peqLR);
    }
    if (pairLink.changed)
        writeRow(container, pairLink);
    return 0;
}

// --- insert loops ----------------------------------------------------------------------------

namespace {

struct InsertRow {
    const char* path;
    uint32_t units, inserts, modules;
    uint32_t kind;
    bool line;    // the send port is numbered by unit and line, not by channel
    bool stereo;  // stereo channels come in pairs of ports 16 apart
};

// The rack input a rack-port code names, read from the console.
uint32_t readRackInputPatch(CleanUpDataContainer* container, uint32_t* value, uint32_t code)
{
    const uint32_t port = PortCodes::portOf(code);
    OVariant read;
    uint32_t r = kFailed;
    if (PortCodes::kindOf(code) == kCoralRackPort) {
        const uint32_t at[5] = {PortCodes::slotOf(code), port / 16, port % 16, 0, 0};
        const char* path = "CoralRack/Slot/InputPort/Patch/Source";
        r = codeOf(container->getPrm(kMixing, &read, path, lengthOf(path), at, 5));
    } else if (PortCodes::kindOf(code) == kGeqRackPort) {
        const uint32_t at[4] = {port / 16, port % 16, 0, 0};
        const char* path = "GEQRack2/AB/Patch/Source";
        r = codeOf(container->getPrm(kMixing, &read, path, lengthOf(path), at, 4));
    }
    if (r == 0)
        *value = read.getInteger();
    return r;
}

uint32_t subSlotOf(uint32_t code) { return (code >> 12) & 0x7; }

void cleanUpInsertRow(CleanUpDataContainer* container, const InsertRow& layout)
{
    Row<uint32_t> row(layout.path, kMixing, {layout.units - 1, layout.inserts - 1, layout.modules - 1, 0, 0});
    if (readRow(container, row) != 0)
        return;
    for (uint32_t unit = 0; unit < layout.units; ++unit)
        for (uint32_t insert = 0; insert < layout.inserts; ++insert)
            for (uint32_t module = 0; module < layout.modules; ++module) {
                const uint32_t n = (unit * layout.inserts + insert) * layout.modules + module;
                uint32_t rackInput = 0;
                if (readRackInputPatch(container, &rackInput, row.memory[n]) != 0)
                    continue;
                uint32_t slot = insert, subSlot = module, port = unit;
                if (layout.line) {
                    slot = 0;
                    subSlot = insert;
                    port = unit * 16 + module;
                } else if (layout.stereo) {
                    port = (unit / 2) * 16 + unit % 2;
                }
                const bool loops = PortCodes::classOf(rackInput) == 0 && PortCodes::kindOf(rackInput) == layout.kind &&
                                   PortCodes::slotOf(rackInput) == slot && subSlotOf(rackInput) == subSlot &&
                                   PortCodes::portOf(rackInput) == port;
                if (!loops)
                    clearAt(row, n);
            }
    if (row.changed)
        writeRow(container, row);
}

} // namespace

uint32_t cleanUpChannelInsertLoops(CleanUpDataContainer* container, const CleanUpLimits& limits)
{
    if (container == nullptr || limits.inputChannels == 0)
        return 0;
    const InsertRow rows[] = {
        {"InputChannel/Insert/Module/Patch/Source", limits.inputChannels, 2, 4, 158, false, false},
        {"Mix/Insert/Module/Patch/Source", 72, 2, 4, 159, false, false},
        {"Matrix/Insert/Module/Patch/Source", 36, 2, 4, 160, false, false},
        {"Stereo/Insert/Module/Patch/Source", 4, 2, 4, 161, false, true},
    };
    for (const InsertRow& layout : rows)
        cleanUpInsertRow(container, layout);
    return 0;
}

uint32_t cleanUpLineInsertLoops(CleanUpDataContainer* container)
{
    if (container == nullptr)
        return 0;
    const InsertRow rows[] = {
        {"Monitor/Insert/Line/Patch/Source", 2, 1, 3, 169, true, false},
        {"Cue/Insert/Line/Patch/Source", 2, 1, 2, 168, true, false},
        {"SurroundMonitor/Insert/Line/Patch/Source", 1, 1, 6, 176, true, false},
        {"ToPhones/Insert/Line/Patch/Source", 2, 1, 2, 170, true, false},
    };
    for (const InsertRow& layout : rows)
        cleanUpInsertRow(container, layout);
    return 0;
}

uint32_t cleanUpInsertLoops(CleanUpDataContainer* container, const CleanUpLimits& limits)
{
    cleanUpChannelInsertLoops(container, limits);
    cleanUpLineInsertLoops(container);
    return 0;
}

} // namespace MMSFUNC
