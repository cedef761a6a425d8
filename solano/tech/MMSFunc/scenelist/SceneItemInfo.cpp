#include "scenelist/SceneItem.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "ExportDataAccessor.h"
#include "address/MMSAddress.h"
#include "config/DataContainerForNimbus.h"
#include "config/DataConverterImplForNimbus.h"
#include "FieldImpl.h"
#include "ItemFiles.h"
#include "contents/LibraryContents.h"
#include "contents/cleanup/SceneDataCleanUp.h"
#include "Field.h"
#include "FileAccessor.h"
#include "FilterMerge.h"
#include "MBDF.h"
#include "MBDFBlock.h"
#include "MBDFMMSBlocks.h"
#include "filters/AbstractFilter.h"
#include "olib_OVariant.h"
#include "plfu_utilities.h"
#include "scenelist/PairCorrection.h"
#include "scenelist/SceneFilterLayout.h"
#include "scenelist/SceneItemShared.h"


// The scene item's information (time stamp, texts, values) and the rules
// that rewrite a stored scene (clean-up, the present layout).

namespace MMSFUNC {

using namespace sceneitem;

uint32_t SceneItemImplForNimbus::cleanUp(const std::string& part)
{
    finishWrites();
    if (part.empty() || info_ == nullptr)
        return 0x80000000u;
    if (collection_ == nullptr || fileName_.empty())
        return 0x80000001u;
    const bool wasLoaded = isLoaded();
    uint32_t r = 0;
    if (!wasLoaded)
        r = load(number_, fileName_, true);
    if (r == 0) {
        CleanUpDataContainerForNimbusScene scene(&data_, info_);
        if (part == "RackPatch")
            r = cleanUpRackPatch(&scene, false, false);
        else if (part == "Focus")
            r = cleanUpRackFocus(&scene, false, false);
        if (r == 0)
            r = writeFile(fileName_);
    }
    if (!wasLoaded)
        releaseData();
    return r;
}

namespace {

uint32_t readInfoNumber(MMS::IField* info, const char* path, uint32_t* value)
{
    OVariant read;
    const uint32_t zero[5] = {};
    uint32_t levels = 1;
    for (const char* p = path; *p; ++p)
        levels += *p == '/';
    if (MMS::isFailure(info->getPrm(&read, nullptr, nullptr, path, len(path), zero, levels, false, 0)))
        return 0x80000000u;
    *value = uint32_t(read.getInteger());
    return 0;
}

} // namespace

uint32_t SceneItemImplForNimbus::getTimeStamp(SceneTimeStamp* stamp, bool local) const
{
    if (info_ == nullptr)
        return 0x8000000Au;
    if (stamp == nullptr)
        return 0x80000000u;
    SceneTimeStamp read;
    uint32_t failed = readInfoNumber(info_, "Info/TimeStamp/Year", &read.year) |
                      readInfoNumber(info_, "Info/TimeStamp/Month", &read.month) |
                      readInfoNumber(info_, "Info/TimeStamp/Day", &read.day) |
                      readInfoNumber(info_, "Info/TimeStamp/Hour", &read.hour) |
                      readInfoNumber(info_, "Info/TimeStamp/Minute", &read.minute) |
                      readInfoNumber(info_, "Info/TimeStamp/Second", &read.second);
    if (failed != 0)
        return 0x80000000u;
    if (!local) {
        std::tm at{};
        at.tm_year = int(read.year) - 1900;
        at.tm_mon = int(read.month) - 1;
        at.tm_mday = int(read.day);
        at.tm_hour = int(read.hour);
        at.tm_min = int(read.minute);
        at.tm_sec = int(read.second);
        at.tm_isdst = -1;
        const std::time_t t = std::mktime(&at);
        std::tm utc{};
        if (t != std::time_t(-1) && gmtime_r(&t, &utc) != nullptr) {
            read.year = uint32_t(utc.tm_year + 1900);
            read.month = uint32_t(utc.tm_mon + 1);
            read.day = uint32_t(utc.tm_mday);
            read.hour = uint32_t(utc.tm_hour);
            read.minute = uint32_t(utc.tm_min);
            read.second = uint32_t(utc.tm_sec);
        }
    }
    stamp->year = read.year < 2000 || read.year > 3000 ? 2000 : read.year;
    stamp->month = read.month == 0 || read.month > 12 ? 1 : read.month;
    stamp->day = read.day == 0 || read.day > 31 ? 1 : read.day;
    stamp->hour = read.hour > 23 ? 0 : read.hour;
    stamp->minute = read.minute > 59 ? 0 : read.minute;
    stamp->second = read.second > 61 ? 0 : read.second;
    return 0;
}

namespace {

// An information path bound and placed at the indices given for its first
// levels.
bool placeInfoAddress(MMSAddress* address, const int32_t* indices, uint32_t levels)
{
    if (!address->isBound() || levels > address->levelCount())
        return false;
    for (uint32_t l = 0; indices != nullptr && l < levels; ++l)
        if (address->setIndex(l, indices[l]) != 0)
            return false;
    return true;
}

}  // namespace

uint32_t SceneItemImplForNimbus::getInfoArray(const char* path, const int32_t* indices, uint32_t levels,
                                              std::vector<OVariant>* values) const
{
    if (info_ == nullptr)
        return 0x8000000Au;
    if (path == nullptr || values == nullptr)
        return 0x80000000u;
    MMSAddress address(info_, nullptr, path);
    if (!placeInfoAddress(&address, indices, levels))
        return 0x80000000u;
    std::vector<OVariant> read;
    if (address.getValues(MMSAddress::kValue, &read) != 0)
        return 0x80000000u;
    *values = std::move(read);
    return 0;
}

uint32_t SceneItemImplForNimbus::setInfo(const char* path, const uint32_t* indices, uint32_t levels,
                                         const OVariant& value)
{
    if (info_ == nullptr)
        return 0x8000000Au;
    if (path == nullptr)
        return 0x80000000u;
    MMSAddress address(info_, nullptr, path);
    if (!address.isBound() || levels > address.levelCount() ||
        (indices != nullptr && levels != 0 && address.setIndices(indices, levels) != 0) ||
        address.setValue(value) != 0)
        return 0x80000000u;
    modified_ = true;
    return 0;
}

bool SceneItemImplForNimbus::isModified(bool clear)
{
    const bool modified = modified_;
    if (clear)
        modified_ = false;
    return modified;
}

uint32_t SceneItemImplForNimbus::resetSceneInfo(FieldCollection* collection)
{
    FieldCollection* target = collection != nullptr ? collection : collection_;
    if (target == nullptr)
        return 0x8000000Au;
    MMS::IField* info = target->getField(kSceneInfoField);
    if (info == nullptr)
        return 0x80000000u;
    if (infoFactory_ != nullptr && infoFactory_->copyTemplatePrm(info, nullptr, nullptr) == 0)
        return 0;
    // A console memory laid out apart from the template takes the same
    // defaults from its own descriptor.
    return MMS::isFailure(info->setDefaultPrms(nullptr, 0, true, 0)) ? 0x80000000u : 0;
}

uint32_t SceneItemImplForNimbus::convertToCurrentFormat(bool* converted, bool checkOnly)
{
    finishWrites();
    if (collection_ == nullptr || fileName_.empty())
        return 0x80000001u;
    const bool wasLoaded = isLoaded();
    auto finish = [&](uint32_t result) {
        if (!wasLoaded)
            releaseData();
        return result;
    };
    if (data_.size() < kFieldCount)
        data_.resize(kFieldCount);
    // The file is written with its focus filters, so the focus must be there
    // to take them.
    if (!focus_)
        makeFocus(false);
    std::vector<uint8_t> storedInfo;
    if (const uint32_t r = readFile(fileName_, true, &storedInfo))
        return finish(r);
    FieldData infoData;
    infoData.setData(fieldInfoOf(kSceneInfoField).name, storedInfo.data(), uint32_t(storedInfo.size()));
    // The steps read the stored data of every field as they stand in the
    // file; each field's data are replaced only after its own step ran.
    DataContainerForNimbus_SceneFieldCache stored(&data_, &infoData);
    DataConverterImplForNimbus converter;
    bool changed = false, infoChanged = false;
    if (!storedInfo.empty() && info_->isCurrentFormat(storedInfo.data(), uint32_t(storedInfo.size()), 0) != 1) {
        changed = true;
        if (!checkOnly) {
            converter.convertField(kConvertSceneInfo, kSceneInfoField, info_, nullptr, 0, 0, nullptr, nullptr, 0, 0,
                                   nullptr, &stored);
            if (converter.failedSteps() != 0)
                return finish(0x80000000u);
            infoChanged = true;
        }
    }
    for (uint32_t n = 0; n < kFieldCount && !(checkOnly && changed); ++n) {
        MMS::IField* console = isSceneFieldIndex(n) ? collection_->getField(n) : nullptr;
        if (console == nullptr || data_[n].getSize() == 0 ||
            console->isCurrentFormat(data_[n].getData(), data_[n].getSize(), 0) == 1)
            continue;
        changed = true;
        if (checkOnly)
            break;
        // A field of the console's layout at its defaults takes what the
        // older data still hold, then the steps carry over what moved.
        MMS::Field work(nullptr, nullptr);
        if (MMS::isFailure(defineSameRoots(&work, console)) ||
            MMS::isFailure(work.importDataCopyById(data_[n].getData(), data_[n].getSize(), nullptr, 0, nullptr,
                                                   nullptr, nullptr, 0, false, 0, 0, 0, nullptr)))
            return finish(0x80000000u);
        converter.convertField(kConvertScene, n, &work, nullptr, 0, 0, nullptr, nullptr, 0, 0, nullptr, &stored);
        FieldData current;
        if (converter.failedSteps() != 0 || current.exportFrom(&work, nullptr) != 0)
            return finish(0x80000000u);
        data_[n] = std::move(current);
    }
    if (!checkOnly) {
        if (infoChanged && focus_)
            focus_->refresh(nullptr);
        if (changed)
            if (const uint32_t r = writeFile(fileName_))
                return finish(r);
    }
    if (converted != nullptr)
        *converted = changed;
    return finish(0);
}

uint32_t SceneItemImplForNimbus::setInfoArray(const char* path, const int32_t* indices, uint32_t levels,
                                              const std::vector<OVariant>& values)
{
    if (info_ == nullptr)
        return 0x8000000Au;
    if (path == nullptr || values.empty())
        return 0x80000000u;
    MMSAddress address(info_, nullptr, path);
    if (!placeInfoAddress(&address, indices, levels))
        return 0x80000000u;
    if (address.setValues(values) != 0)
        return 0x80000000u;
    modified_ = true;
    return 0;
}

uint32_t SceneItemImplForNimbus::readFieldData(uint32_t n, uint32_t* size)
{
    finishWrites();
    if (size == nullptr)
        return 0x80000000u;
    *size = 0;
    if (collection_ == nullptr || n >= kFieldCount)
        return 0x80000000u;
    if (data_.size() >= kFieldCount && data_[n].getSize() != 0) {
        *size = data_[n].getSize();
        return 0;
    }
    if (fileName_.empty())
        return 0x80000000u;
    std::vector<FieldData> cache;
    const uint32_t r = readCache(pathOf(fileName_), &cache, collection_);
    if (r != 0)
        return r;
    if (n >= cache.size() || cache[n].getSize() == 0)
        return 0x80000000u;
    *size = cache[n].getSize();
    return 0;
}

uint32_t SceneItemImplForNimbus::exportField(uint8_t* buffer, uint32_t capacity, uint32_t* size) const
{
    if (info_ == nullptr)
        return 0x8000000Au;
    if (buffer == nullptr || size == nullptr)
        return 0x80000000u;
    uint32_t needed = 0, written = 0;
    if (MMS::isFailure(info_->getExportDataSizeFast(&needed, nullptr, nullptr, 0, false)) || needed == 0)
        return 0x80000000u;
    *size = needed;
    if (needed > capacity)
        return 0x80000005u;
    std::vector<uint8_t> bytes(needed);
    if (MMS::isFailure(info_->exportDataFast(bytes.data(), needed, &written, nullptr, nullptr, nullptr, 0, false, 0,
                                             false, false, 0, nullptr, 0)) ||
        written != needed)
        return 0x80000000u;
    std::memcpy(buffer, bytes.data(), needed);
    return 0;
}

uint32_t SceneItemImplForNimbus::importField(const uint8_t* data, uint32_t size)
{
    if (info_ == nullptr)
        return 0x8000000Au;
    if (data == nullptr || size == 0)
        return 0x80000000u;
    std::vector<uint8_t> bytes(data, data + size);
    if (MMS::isFailure(info_->importDataCopyById(bytes.data(), size, nullptr, 0, nullptr, nullptr, nullptr, 0, false,
                                                 0, 0, 0, nullptr)))
        return 0x80000000u;
    modified_ = true;
    return 0;
}

uint32_t SceneItemImplForNimbus::getHash(DataHash* hash) const
{
    // The id is the written file's.
    const_cast<SceneItemImplForNimbus*>(this)->finishWrites();
    if (hash == nullptr)
        return 0x80000000u;
    return hash->set(id_, sizeof id_);
}

} // namespace MMSFUNC
