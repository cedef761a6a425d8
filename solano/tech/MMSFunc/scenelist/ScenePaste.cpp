// A global paste into one stored scene: the scene file is merged with the
// captured console state in scratch fields of the console's layout and then
// replaces the old file in one step, so the old file stays whole until the
// merged one is complete.
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Field.h"
#include "FieldImpl.h"
#include "FileAccessor.h"
#include "ItemFiles.h"
#include "MBDF.h"
#include "MBDFBlock.h"
#include "MBDFMMSBlocks.h"
#include "config/DataContainerForNimbus.h"
#include "contents/cleanup/SceneDataCleanUp.h"
#include "filters/GlobalPaste.h"
#include "olib_OVariant.h"
#include "scenelist/PairCorrection.h"
#include "scenelist/ConsoleSceneList.h"
#include "scenelist/SceneItem.h"

namespace MMSFUNC {

namespace {

constexpr uint32_t kSceneVersion = 0x5203010A;
constexpr uint32_t kConsoleSetupField = 149;

uint32_t fileFailure(uint32_t code) { return (code & 0xFFFF) == 4 ? 0x8000000Eu : 0x8000000Au; }

// The field a block's sub-name names; the Coral rack's older tag is also
// taken.
uint32_t findFieldIndexByTag(FieldCollection* collection, const std::string& sub)
{
    const uint32_t count = std::min(collection->getFieldCount(), kFieldCount);
    for (uint32_t n = 0; n < count; ++n) {
        const char* tag = fieldInfoOf(n).tag;
        if (tag != nullptr && sub == tag)
            return n;
    }
    return sub == "BAR" ? 2 : kNoField;
}

uint32_t importFiltered(MMS::IField* field, const uint8_t* data, uint32_t size, const AbstractFilter* filter)
{
    if (field == nullptr || data == nullptr || size == 0 || filter == nullptr || filter->getData() == nullptr)
        return 0x80000000u;
    return MMS::isFailure(field->importDataCopyById(data, size, filter->getData(), filter->getSize(), nullptr,
                                                    nullptr, nullptr, 0, false, 0, 0, 0, nullptr))
               ? 0x80000000u
               : 0;
}

uint32_t importWhole(MMS::IField* field, const uint8_t* data, uint32_t size)
{
    return MMS::isFailure(field->importDataCopyById(data, size, nullptr, 0, nullptr, nullptr, nullptr, 0, false, 0,
                                                    0, 0, nullptr))
               ? 0x80000000u
               : 0;
}

uint32_t setStamp(MMS::IField* info, const char* path, uint32_t value, uint32_t option)
{
    const uint32_t zero[5] = {};
    return MMS::isFailure(info->setPrm(OVariant(value), nullptr, path, uint32_t(std::strlen(path)), zero, 3, false,
                                       option & 0xFFFFu, 0, 0, nullptr))
               ? 0x80000000u
               : 0;
}

bool isLink(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

} // namespace

uint32_t SceneItemImplForNimbus::applyData(GlobalPasteSettingData* source, uint32_t option)
{
    finishWrites();
    if (collection_ == nullptr || source == nullptr || info_ == nullptr || fileName_.empty())
        return 0x80000000u;
    MBDFMMSFieldBlock::registerFactory();
    MBDFMMSFilterBlock::registerFactory();
    const std::string path = pathOf(fileName_);
    if (isLink(path))
        return 0x8000000Au;
    FILECACHE::MBDF stored;
    if (const uint32_t r = stored.readFile(path.c_str(), true, nullptr, nullptr, 0); r & 0x80000000u)
        return fileFailure(r);
    // Merging into a file that is not a whole scene of this console would
    // write the captured state over something else.
    if (!stored.isType("Scene") || !stored.isProduct("Halden"))
        return 0x8000000Bu;
    if (!stored.isValid())
        return 0x80000005u;

    // Scratch fields of the console's layout; the scene's own data and the
    // console's fields stay as they are until the file is written.
    std::vector<std::unique_ptr<MMS::Field>> work(kFieldCount);
    for (uint32_t n = 0; n < kFieldCount; ++n) {
        MMS::IField* like = n == kSceneInfoField ? info_ : isSceneFieldIndex(n) ? collection_->getField(n) : nullptr;
        if (like == nullptr)
            continue;
        auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
        if (!MMS::isFailure(defineSameRoots(field.get(), like)))
            work[n] = std::move(field);
    }

    for (auto it = stored.begin(); it != stored.end(); ++it) {
        FILECACHE::MBDFAbstractBlock* block = stored.getBlock(it);
        if (block == nullptr || std::string(block->getTag()) != MBDFMMSFieldBlock::kTag)
            continue;
        const uint32_t n = findFieldIndexByTag(collection_, block->getSubName());
        if (n >= kFieldCount || !work[n])
            continue;
        if (block->getData() == nullptr || block->getDataLength() == 0)
            return 0x80000000u;
        // Data of an older layout need the older-data steps first; taken as
        // they are they would lose what moved.
        if (work[n]->isCurrentFormat(block->getData(), block->getDataLength(), 0) != 1)
            return 0x8000000Bu;
        if (importWhole(work[n].get(), block->getData(), block->getDataLength()) != 0)
            return 0x80000000u;
    }

    // The paste filter compares racks and patches with the target scene.
    std::vector<FieldData> data(kFieldCount);
    for (uint32_t n = 0; n < kFieldCount; ++n)
        if (isSceneFieldIndex(n) && (!work[n] || data[n].exportFrom(work[n].get(), nullptr) != 0))
            return 0x80000000u;
    FieldData infoData;
    if (work[kSceneInfoField])
        infoData.exportFrom(work[kSceneInfoField].get(), nullptr);
    DataContainerForNimbus_SceneFieldCache cache(&data, &infoData);
    if (source->refreshFilterWithCache(&cache) & 0x80000000u)
        return 0x80000000u;

    uint8_t id[16] = {};
    FILECACHE::MBDF merged;
    if (newUniqueId(id, sizeof id) != 0 || merged.initialize("Scene", "Halden", kSceneVersion, id, sizeof id) != 0)
        return 0x80000000u;

    MMS::IField* info = work[kSceneInfoField].get();
    const char* infoTag = fieldInfoOf(kSceneInfoField).tag;
    FILECACHE::MBDFAbstractBlock* storedInfo = FILECACHE::MBDF::findFieldBlock(stored, infoTag);
    if (storedInfo == nullptr || info == nullptr || storedInfo->getData() == nullptr ||
        importWhole(info, storedInfo->getData(), storedInfo->getDataLength()) != 0)
        return 0x8000000Au;
    {
        OVariant protect;
        const uint32_t zero[5] = {};
        if (!MMS::isFailure(info->getPrm(&protect, nullptr, nullptr, "Info/Protect", 12, zero, 2, false, 0)) &&
            protect.getInteger() != 0)
            return 0x80000009u;
    }
    const bool withSettings = source->getCaptureValue();
    if (withSettings)
        if (const MBDFMMSFieldBlock* captured = source->getFieldBlock(kSceneInfoField);
            captured != nullptr && captured->getData() != nullptr &&
            importFiltered(info, captured->getData(), captured->getDataLength(),
                           source->getPasteFieldFilter(kSceneInfoField)) != 0)
            return 0x80000000u;

    auto infoBlockOwner = std::make_unique<MBDFMMSFieldBlock>();
    MBDFMMSFieldBlock* infoBlock = infoBlockOwner.get();
    if (infoBlock->exportField(infoTag, info, nullptr, 6) != 0 || merged.addBlock(std::move(infoBlockOwner)) != 0)
        return 0x8000000Au;

    for (auto it = stored.begin(); it != stored.end(); ++it) {
        FILECACHE::MBDFAbstractBlock* block = stored.getBlock(it);
        if (block == nullptr || block->isNull())
            continue;
        const std::string tag = block->getTag();
        const uint32_t n = findFieldIndexByTag(collection_, block->getSubName());
        if (tag == MBDFMMSFieldBlock::kTag && n == kSceneInfoField)
            continue;
        if (tag == MBDFMMSFieldBlock::kTag && n < kFieldCount && isSceneFieldIndex(n)) {
            const MBDFMMSFieldBlock* captured = source->getFieldBlock(n);
            const AbstractFilter* filter = source->getPasteFieldFilter(n);
            if (!work[n] || captured == nullptr || filter == nullptr ||
                importFiltered(work[n].get(), captured->getData(), captured->getDataLength(), filter) != 0)
                return 0x80000000u;
            uint32_t repaired = 0;
            if (n == 0) {
                // A pair whose paste switches cannot be read keeps the data
                // as merged: the correction only ever copies within a pair.
                applyGlobalPasteCorrection(work[0].get(), collection_->getField(kConsoleSetupField));
                CleanUpDataContainerForField mixing(0, work[0].get());
                repaired = cleanUpGEQRackItems(&mixing) | cleanUpGEQRackLinks(&mixing, filter) |
                           cleanUpChannelInsertLoops(&mixing);
            } else if (n == 2) {
                CleanUpDataContainerForField rack(2, work[2].get());
                repaired = cleanUpCoralRackItems(&rack);
            }
            // Merged data the clean-up could not make consistent are not
            // written over the scene.
            if (repaired & 0x80000000u)
                return 0x80000000u;
            auto fresh = std::make_unique<MBDFMMSFieldBlock>();
            if (fresh->exportField(fieldInfoOf(n).tag, work[n].get(), nullptr, 6) != 0 ||
                merged.addBlock(std::move(fresh)) != 0)
                return 0x80000000u;
            continue;
        }
        if (tag == MBDFMMSFilterBlock::kTag && withSettings && n < kFieldCount) {
            const AbstractFilter* focus = source->getFocusFieldFilter(n);
            if (focus != nullptr && focus->getSize() != 0) {
                auto fresh = std::make_unique<MBDFMMSFilterBlock>();
                if (fresh->setFilter(fieldInfoOf(n).tag, focus->getData(), focus->getSize()) != 0 ||
                    merged.addBlock(std::move(fresh)) != 0)
                    return 0x80000000u;
                continue;
            }
        }
        // Every other block goes over as it stands; the stored container is
        // dropped after this call, so it gives its blocks up.
        if (merged.addBlock(std::move(*it)) != 0)
            return 0x80000000u;
    }

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The whole year, as a store writes it: a two-digit year plus 2000 goes
    // wrong in 2100.
    if (setStamp(info, "Info/TimeStamp/Year", uint32_t(local.tm_year + 1900), option) |
        setStamp(info, "Info/TimeStamp/Month", uint32_t(local.tm_mon + 1), option) |
        setStamp(info, "Info/TimeStamp/Day", uint32_t(local.tm_mday), option) |
        setStamp(info, "Info/TimeStamp/Hour", uint32_t(local.tm_hour), option) |
        setStamp(info, "Info/TimeStamp/Minute", uint32_t(local.tm_min), option) |
        setStamp(info, "Info/TimeStamp/Second", uint32_t(local.tm_sec), option))
        return 0x8000000Au;
    if (infoBlock->exportField(infoTag, info, nullptr, 6) != 0)
        return 0x8000000Au;

    if (const uint32_t w = merged.writeFile(path.c_str(), nullptr, nullptr); w & 0x80000000u)
        return fileFailure(w);
    FieldData written;
    if (written.exportFrom(info, nullptr) == 0)
        importWhole(info_, written.getData(), written.getSize());
    std::memcpy(id_, merged.getUniqueId(), sizeof id_);
    return 0;
}

uint32_t SceneListForNimbusConsole::applyItemData(const SceneSlot& slot, GlobalPasteSettingData* source,
                                                 uint32_t option)
{
    SceneItemImplForNimbus* item = itemOf(slot);
    if (item == nullptr)
        return 0x8000000Fu;
    if (slot.index == 0)
        return 0x80000014u;
    stopReadingAhead(item->getFileName());
    return item->applyData(source, option);
}

} // namespace MMSFUNC
