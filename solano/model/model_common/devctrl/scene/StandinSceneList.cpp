#include "StandinSceneList.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "DevCtrlCommon.h"
#include "ExportDataAccessor.h"
#include "Field.h"
#include "FieldTables.h"
#include "SceneListFunc.h"
#include "krnl.h"

namespace DeviceControl {

namespace {

uint32_t parseNumber(const char* text, uint32_t* number)
{
    unsigned whole = 0, part = 0;
    char dot = 0;
    if (text == nullptr || std::sscanf(text, "%u%c%2u", &whole, &dot, &part) != 3 || dot != '.')
        return 0x80000000;
    *number = whole * 100 + part;
    return 0;
}

// The time stamp's values sit at the first element of every level.
void setStamp(std::vector<uint8_t>& info, const char* path, uint32_t value)
{
    mms_setExportedPrm(OVariant(value), info.data(), uint32_t(info.size()), nullptr, path,
                       uint32_t(std::strlen(path)), nullptr, 0, 0);
}

} // namespace

StandinSceneList::StandinSceneList(MMSFUNC::FieldCollection* fields, MMS::IField* sceneInfo)
    : fields_(fields), sceneInfo_(sceneInfo)
{
    Scene initial;
    initial.number = 0;
    initial.text = "0.00";
    capture(&initial);
    scenes_.push_back(std::move(initial));
}

uint32_t StandinSceneList::capture(Scene* scene)
{
    scene->data.clear();
    for (uint32_t n = 0; fields_ && n < MMSFUNC::kFieldCount; ++n) {
        if (!MMSFUNC::isSceneFieldIndex(n))
            continue;
        std::vector<uint8_t> data;
        if (exportWhole(fields_->getField(n), &data))
            scene->data.emplace_back(n, std::move(data));
    }
    scene->info.clear();
    exportWhole(sceneInfo_, &scene->info);
    return 0;
}

uint32_t StandinSceneList::apply(const Scene& scene, MMSFUNC::FieldCollection* fields)
{
    uint32_t result = 0;
    for (const auto& [n, data] : scene.data) {
        MMS::IField* field = fields ? fields->getField(n) : nullptr;
        if (field == nullptr)
            continue;
        std::vector<uint8_t> copy = data;
        const uint32_t r = field->importDataById(copy.data(), uint32_t(copy.size()), nullptr, 0, nullptr, nullptr,
                                                 nullptr, 0, false, 0, 0, 0, nullptr);
        if (r & 0x80000000u)
            result = r;
    }
    if (sceneInfo_ && !scene.info.empty()) {
        std::vector<uint8_t> copy = scene.info;
        sceneInfo_->importDataById(copy.data(), uint32_t(copy.size()), nullptr, 0, nullptr, nullptr, nullptr, 0, false,
                                   0, 0, 0, nullptr);
    }
    return result;
}

StandinSceneList::Scene* StandinSceneList::find(const MMSFUNC::ListItemHandle& handle)
{
    if (!handle.isValid() || handle.index < 0 || size_t(handle.index) >= scenes_.size())
        return nullptr;
    Scene& s = scenes_[size_t(handle.index)];
    return s.text == handle.fileName ? &s : nullptr;
}

int32_t StandinSceneList::indexOf(uint32_t number) const
{
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].number == number)
            return int32_t(i);
    return -1;
}

uint32_t StandinSceneList::findItem(MMSFUNC::ListItemHandle* handle, const char* number)
{
    if (handle == nullptr)
        return 0x80000000;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    *handle = MMSFUNC::ListItemHandle{};
    uint32_t value = 0;
    if (parseNumber(number, &value) != 0)
        return 0x80000001;
    const int32_t i = indexOf(value);
    if (i < 0)
        return 0x80000001;
    handle->index = i;
    std::snprintf(handle->fileName, sizeof handle->fileName, "%s", scenes_[size_t(i)].text.c_str());
    return 0;
}

uint32_t StandinSceneList::size()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return uint32_t(scenes_.size());
}

MMSFUNC::ListItemHandle StandinSceneList::getItemHandle(uint32_t slot)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    MMSFUNC::ListItemHandle h;
    if (slot < scenes_.size()) {
        h.index = int32_t(slot);
        std::snprintf(h.fileName, sizeof h.fileName, "%s", scenes_[slot].text.c_str());
    }
    return h;
}

uint32_t StandinSceneList::getItemNumber(uint32_t slot, char* text, uint32_t size)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (text == nullptr || slot >= scenes_.size() || scenes_[slot].text.size() >= size)
        return 0x80000000;
    std::memcpy(text, scenes_[slot].text.c_str(), scenes_[slot].text.size() + 1);
    return 0;
}

uint32_t StandinSceneList::getCurrentItem(MMSFUNC::ListItemHandle* handle)
{
    if (handle == nullptr)
        return 0x80000000;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    *handle = getItemHandle(uint32_t(current_));
    return handle->isValid() ? 0 : 0x80000000;
}

uint32_t StandinSceneList::setCurrentItem(const MMSFUNC::ListItemHandle& handle)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (find(handle) == nullptr)
        return 0x80000001;
    current_ = handle.index;
    return 0;
}

bool StandinSceneList::hasValidData(const MMSFUNC::ListItemHandle& handle)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const Scene* s = find(handle);
    return s != nullptr && !s->data.empty();
}

bool StandinSceneList::isItemLoaded(const MMSFUNC::ListItemHandle& handle)
{
    return hasValidData(handle);
}

uint32_t StandinSceneList::convertItem(const MMSFUNC::ListItemHandle& handle, bool* converted, uint32_t)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (converted)
        *converted = false;
    return find(handle) ? 0 : 0x80000001;
}

uint32_t StandinSceneList::getItemInfo(const MMSFUNC::ListItemHandle& handle, const char* path,
                                       const uint32_t* indices, uint32_t count, OVariant* value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Scene* s = find(handle);
    if (s == nullptr || path == nullptr || value == nullptr || s->info.empty())
        return 0x80000001;
    // Export data takes one index per level of the path, or none for all first elements.
    return mms_getExportedPrm(value, s->info.data(), uint32_t(s->info.size()), nullptr, path,
                              uint32_t(std::strlen(path)), count ? indices : nullptr, count);
}

uint32_t StandinSceneList::setItemInfo(const MMSFUNC::ListItemHandle& handle, const char* path,
                                       const uint32_t* indices, uint32_t count, const OVariant& value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Scene* s = find(handle);
    if (s == nullptr || path == nullptr || s->info.empty())
        return 0x80000001;
    return mms_setExportedPrm(value, s->info.data(), uint32_t(s->info.size()), nullptr, path,
                              uint32_t(std::strlen(path)), count ? indices : nullptr, count, 0);
}

uint32_t StandinSceneList::loadItem(const MMSFUNC::ListItemHandle& handle)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return find(handle) ? 0 : 0x80000001;
}

uint32_t StandinSceneList::writeItem(const MMSFUNC::ListItemHandle& handle)
{
    return loadItem(handle);
}

uint32_t StandinSceneList::store(const char* number, const char*, const char*, uint32_t, uint32_t, uint32_t,
                                 const SceneStoreRecord&, const SceneStoreFlags&)
{
    uint32_t value = 0;
    if (parseNumber(number, &value) != 0 || value > 99999)
        return 0x80000002;
    Scene scene;
    scene.number = value;
    char text[8];
    UISnapshotAccessFunc::formatSceneNumber(value, text, sizeof text);
    scene.text = text;
    capture(&scene);
    if (!scene.info.empty()) {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        setStamp(scene.info, "Info/TimeStamp/Year", uint32_t(t.tm_year + 1900));
        setStamp(scene.info, "Info/TimeStamp/Month", uint32_t(t.tm_mon + 1));
        setStamp(scene.info, "Info/TimeStamp/Day", uint32_t(t.tm_mday));
        setStamp(scene.info, "Info/TimeStamp/Hour", uint32_t(t.tm_hour));
        setStamp(scene.info, "Info/TimeStamp/Minute", uint32_t(t.tm_min));
        setStamp(scene.info, "Info/TimeStamp/Second", uint32_t(t.tm_sec));
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int32_t existing = indexOf(value);
    if (existing >= 0) {
        scenes_[size_t(existing)] = std::move(scene);
        return 0;
    }
    size_t at = 0;
    while (at < scenes_.size() && scenes_[at].number < value)
        ++at;
    if (int32_t(at) <= current_)
        ++current_;
    scenes_.insert(scenes_.begin() + long(at), std::move(scene));
    return 0;
}

uint32_t StandinSceneList::requestRecall(const MMSFUNC::ListItemHandle& handle, const SceneRecallRequest& request)
{
    char number[8] = {};
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const int32_t direction = UISnapshotAccessFunc::getRecallDirection(handle.fileName);
        if (direction != 255) {
            // A step from the current scene, among the scenes 1.00 to 999.99.
            const uint32_t current = scenes_[size_t(current_)].number;
            int32_t pick = -1;
            for (size_t i = 0; i < scenes_.size(); ++i) {
                const uint32_t n = scenes_[i].number;
                if (n < 100 || n > 99999)
                    continue;
                if (direction == 0 && n == current)
                    pick = int32_t(i);
                if (direction > 0 && n > current && (pick < 0 || n < scenes_[size_t(pick)].number))
                    pick = int32_t(i);
                if (direction < 0 && n < current && (pick < 0 || n > scenes_[size_t(pick)].number))
                    pick = int32_t(i);
            }
            if (pick < 0)
                return 0x80000001;
            std::snprintf(number, sizeof number, "%s", scenes_[size_t(pick)].text.c_str());
        } else {
            if (find(handle) == nullptr)
                return 0x80000001;
            std::snprintf(number, sizeof number, "%s", handle.fileName);
        }
        std::memcpy(queued_, number, sizeof queued_);
    }
    KRNL_COMMAND command{};
    command.size = KRNL_COMMAND_SIZE;
    command.commandWord = uint16_t(kTaskDevctrl << 8 | 1);
    uint8_t* p = command.payload;
    p[4] = 1;  // mode 1: recall
    std::memcpy(p + 8, number, 8);
    p[209] = request.flag;
    const uint32_t r = krnl_sendCommand(kernelMailbox_, request.replyMailbox, &command, nullptr);
    if (r == KRNL_DELIVERED)
        return 0;
    return 0x80000014;
}

uint32_t StandinSceneList::recallItem(const MMSFUNC::ListItemHandle& handle, uint16_t, const SceneRecallParameters&,
                                      char* followUp, uint32_t followUpSize, MMSFUNC::FieldCollection* fields)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (followUp && followUpSize)
        followUp[0] = '\0';
    Scene* s = find(handle);
    if (s == nullptr)
        return 0x80000001;
    capture(&undo_);
    hasUndo_ = true;
    const uint32_t r = apply(*s, fields ? fields : fields_);
    current_ = handle.index;
    queued_[0] = '\0';
    return r;
}

uint32_t StandinSceneList::recallUndo(uint32_t, uint32_t)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!hasUndo_)
        return 0x80000001;
    hasUndo_ = false;
    return apply(undo_, fields_);
}

uint32_t StandinSceneList::clearRecallUndo()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    hasUndo_ = false;
    undo_ = Scene{};
    return 0;
}

uint32_t StandinSceneList::clearRecallQueue()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    queued_[0] = '\0';
    return 0;
}

uint32_t StandinSceneList::getQueuedNumber(char* number8)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (number8 == nullptr || queued_[0] == '\0')
        return 0x80000000;
    std::memcpy(number8, queued_, 8);
    return 0;
}

} // namespace DeviceControl
