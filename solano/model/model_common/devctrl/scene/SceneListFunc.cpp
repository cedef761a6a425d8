#include "SceneListFunc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ConsoleSceneList.h"
#include "ConsoleTables.h"
#include "olib_string.h"
#include "scenelist/ConsoleSceneList.h"
#include "snapshot_api.h"

namespace UISnapshotAccessFunc {

using DeviceControl::IConsoleSceneList;
using MMSFUNC::ListItemHandle;

IConsoleSceneList* consoleSceneList()
{
    return dynamic_cast<IConsoleSceneList*>(snapshot_getSceneList());
}

uint32_t formatSceneNumber(uint32_t number, char* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0x80000000;
    const int n = std::snprintf(buffer, size, "%u.%02u", number / 100, number % 100);
    return n < 0 || uint32_t(n) >= size ? 0x80000000 : 0;
}

uint32_t store(uint32_t number, const char* first, const char* second, uint32_t value, bool flag1, bool flag2)
{
    IConsoleSceneList* list = consoleSceneList();
    char text[7];
    if (list == nullptr || formatSceneNumber(number, text, sizeof text) != 0)
        return 0x80000000;
    DeviceControl::SceneStoreRecord record;
    record.words[1] = value;
    DeviceControl::SceneStoreFlags flags;
    flags.bytes[0] = flag1 && flag2 ? 1 : 0;
    return list->store(text, first ? first : "", second ? second : "", 0, 0, 0, record, flags);
}

int32_t getRecallDirection(const char* text)
{
    if (text == nullptr)
        return 255;
    for (const DeviceControl::RecallKeywordRow& k : DeviceControl::kRecallKeywords)
        if (std::strcmp(k.text, text) == 0)
            return k.direction;
    return 255;
}

uint32_t recall(const char* numberOrKeyword, const void* first, const void* second, bool flag, uint8_t option,
                uint32_t callerTask, uint16_t replyMailbox, uint16_t peerTask)
{
    IConsoleSceneList* list = consoleSceneList();
    if (list == nullptr || numberOrKeyword == nullptr)
        return 0x80000000;
    ListItemHandle handle;
    if (getRecallDirection(numberOrKeyword) != 255) {
        handle.index = 0;
        std::snprintf(handle.fileName, sizeof handle.fileName, "%s", numberOrKeyword);
    } else {
        list->findItem(&handle, numberOrKeyword);
    }
    if (!handle.isValid())
        return 0x80000003;
    DeviceControl::SceneRecallRequest request;
    request.callerTask = callerTask & 0xFFFF;
    request.first = first;
    request.second = second;
    request.replyMailbox = replyMailbox;
    request.peerTask = peerTask;
    request.flag = flag ? 1 : 0;
    request.option = option;
    const uint32_t r = list->requestRecall(handle, request);
    if ((r & 0x80000000u) == 0)
        return r;
    switch (r & 0xFFFF) {
    case 1: return 0x80000003;
    case 20: return 0x80000004;
    default: return 0x80000000;
    }
}

uint32_t countScenes(uint32_t* count)
{
    if (count == nullptr)
        return 0x80000000;
    *count = 0;
    IConsoleSceneList* list = consoleSceneList();
    if (list == nullptr)
        return 0;
    const uint32_t slots = list->size();
    for (uint32_t i = 0; i < slots; ++i)
        if (list->getItemHandle(i).isValid())
            ++*count;
    return 0;
}

bool sceneHasValidData(const char* number)
{
    IConsoleSceneList* list = consoleSceneList();
    if (list == nullptr)
        return false;
    ListItemHandle handle;
    list->findItem(&handle, number);
    return handle.isValid() && list->hasValidData(handle);
}

namespace {

// The scene a key's read or write addresses, with the key's row.
struct KeyedItem {
    IConsoleSceneList* list = nullptr;
    const DeviceControl::SceneInfoKeyRow* row = nullptr;
    ListItemHandle handle;
};

// False where there is no list, the key has no row (refused before the list
// is asked), the scene is not there, or fewer indices came than the row names.
bool findKeyedItem(uint32_t key, const uint32_t* indices, uint32_t indicesBytes, const char* number, KeyedItem* item)
{
    item->list = consoleSceneList();
    item->row = key < DeviceControl::kSceneInfoKeyCount ? &DeviceControl::kSceneInfoKeys[key] : nullptr;
    if (item->list == nullptr || item->row == nullptr)
        return false;
    item->list->findItem(&item->handle, number);
    return item->handle.isValid() && indicesBytes >= 4 * item->row->indices
           && (item->row->indices == 0 || indices != nullptr);
}

} // namespace

uint32_t getSnapshotInfoParam(uint32_t key, const uint32_t* indices, uint32_t indicesBytes, const char* number,
                              uint32_t* integer, char* text, uint32_t capacity)
{
    KeyedItem item;
    if (!findKeyedItem(key, indices, indicesBytes, number, &item))
        return 0x80000000;
    OVariant value;
    const uint32_t r = item.list->getItemInfo(item.handle, item.row->path, indices, item.row->indices, &value);
    if (r & 0x80000000u)
        return r;
    if (value.getType() == OVariant::TYPE_STRING) {
        if (text == nullptr || capacity == 0)
            return 0x80000000;
        const char* s = value.getString();
        const size_t length = std::strlen(s ? s : "");
        const size_t copied = length < capacity ? length : capacity - 1;
        std::memcpy(text, s, copied);
        text[copied] = '\0';
        return copied < length ? 0x80000005 : 0;
    }
    if (integer == nullptr)
        return 0x80000000;
    uint8_t ok = 0;
    *integer = value.getInteger(&ok);
    return ok ? 0 : 0x80000000;
}

uint32_t setSnapshotInfoParam(uint32_t key, const uint32_t* indices, uint32_t indicesBytes, const char* number,
                              uint32_t integer, const char* text, uint32_t textLength, bool noFile)
{
    OVariant value;
    if (text != nullptr)
        value.setString(text, textLength);
    else
        value = OVariant(integer);
    KeyedItem item;
    if (!findKeyedItem(key, indices, indicesBytes, number, &item))
        return 0x80000000;
    if (!noFile) {
        const uint32_t loaded = item.list->loadItem(item.handle);
        if (loaded & 0x80000000u)
            return loaded;
    }
    const uint32_t r = item.list->setItemInfo(item.handle, item.row->path, indices, item.row->indices, value);
    if (r & 0x80000000u)
        return r;
    // A value that did not reach the scene's file is not reported as set.
    if (!noFile) {
        const uint32_t written = item.list->writeItem(item.handle);
        if (written & 0x80000000u)
            return written;
    }
    return r;
}

uint32_t setSnapshotInfoParams(const char* number, SnapshotInfoValue* values, uint32_t count)
{
    if (values == nullptr || count == 0)
        return count == 0 ? 0 : 0x80000000;
    const auto failAll = [&](uint32_t r) {
        for (uint32_t i = 0; i < count; ++i)
            values[i].result = r;
        return r;
    };
    IConsoleSceneList* list = consoleSceneList();
    if (list == nullptr || number == nullptr)
        return failAll(0x80000000);
    ListItemHandle handle;
    list->findItem(&handle, number);
    if (!handle.isValid())
        return failAll(0x80000000);
    // The changes the list is given, and for each the value it stands for.
    std::vector<MMSFUNC::SceneInfoChange> changes;
    std::vector<uint32_t> of;
    for (uint32_t i = 0; i < count; ++i) {
        SnapshotInfoValue& v = values[i];
        const DeviceControl::SceneInfoKeyRow* row =
            v.key < DeviceControl::kSceneInfoKeyCount ? &DeviceControl::kSceneInfoKeys[v.key] : nullptr;
        if (row == nullptr || v.indicesBytes < 4 * row->indices || (row->indices != 0 && v.indices == nullptr)) {
            v.result = 0x80000000;
            continue;
        }
        MMSFUNC::SceneInfoChange change;
        change.path = row->path;
        change.count = row->indices < 5 ? row->indices : 5;
        for (uint32_t level = 0; level < change.count; ++level)
            change.indices[level] = v.indices[level];
        if (v.text != nullptr)
            change.value.setString(v.text, v.textLength);
        else
            change.value = OVariant(v.integer);
        changes.push_back(std::move(change));
        of.push_back(i);
    }
    uint32_t answer = 0;
    if (!changes.empty()) {
        // The same edit bracket as a single value's: the list is held from
        // the load to the write.
        const uint32_t loaded = list->loadItem(handle);
        if (loaded & 0x80000000u) {
            for (uint32_t i : of)
                values[i].result = loaded;
        } else {
            list->setItemInfos(handle, changes);
            const uint32_t written = list->writeItem(handle);
            for (std::size_t c = 0; c < changes.size(); ++c)
                values[of[c]].result = (changes[c].result & 0x80000000u) == 0 && (written & 0x80000000u) != 0
                                           ? written
                                           : changes[c].result;
        }
    }
    for (uint32_t i = 0; i < count && answer == 0; ++i)
        if (values[i].result & 0x80000000u)
            answer = values[i].result;
    return answer;
}

uint32_t getSceneNumbers(uint32_t* numbers, uint32_t* slots, uint32_t capacity)
{
    IConsoleSceneList* list = consoleSceneList();
    if (list == nullptr || numbers == nullptr || slots == nullptr)
        return 0;
    const uint32_t count = list->size();
    uint32_t written = 0;
    for (uint32_t i = 0; i < count && written < capacity; ++i) {
        const ListItemHandle h = list->getItemHandle(i);
        if (!h.isValid())
            continue;
        char text[16] = {};
        if (list->getItemNumber(i, text, sizeof text) != 0)
            continue;
        numbers[written] = uint32_t(std::strtod(text, nullptr) * 100.0 + 0.5);
        slots[written] = uint32_t(h.index);
        ++written;
    }
    return 0;
}

uint32_t getCurrentSceneNumber(char* buffer, uint32_t size)
{
    IConsoleSceneList* list = consoleSceneList();
    ListItemHandle h;
    if (list == nullptr || buffer == nullptr || list->getCurrentItem(&h) != 0 || !h.isValid())
        return 0x80000000;
    char text[16] = {};
    if (list->getItemNumber(uint32_t(h.index), text, sizeof text) != 0 || std::strlen(text) >= size)
        return 0x80000000;
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return 0;
}

uint32_t getCurrentSceneNumberValue()
{
    char text[7] = {};
    if (getCurrentSceneNumber(text, sizeof text) != 0)
        return 0;
    char* dot = std::strchr(text, '.');
    if (dot)
        std::memmove(dot, dot + 1, std::strlen(dot));
    uint32_t value = 0;
    int32_t kind = 0;
    // The console's number reader: a leading 0 reads as octal (scenes below 1.00 only).
    if (olib_parseNumber(&value, &kind, text, uint32_t(std::strlen(text))) & 0x80000000u)
        return 0;
    return value;
}

uint32_t findAdjacentScenes(uint32_t* previous, uint32_t* next, uint32_t mode)
{
    uint32_t count = 0;
    const uint32_t counted = countScenes(&count);
    if (counted != 0)
        return counted;
    if (count == 0)
        return 0;
    const uint32_t current = getCurrentSceneNumberValue();
    if (current < 100 || current > 99999)
        return 0;
    std::vector<uint32_t> numbers(count), slots(count);
    getSceneNumbers(numbers.data(), slots.data(), count);
    uint32_t nearestAbove = 99999, highestAbove = current, nearestBelow = 100, lowestBelow = current;
    // The first scene (the initial one) never takes part.
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t n = numbers[i];
        if (n > current) {
            nearestAbove = n < nearestAbove ? n : nearestAbove;
            highestAbove = n > highestAbove ? n : highestAbove;
        } else if (n < current) {
            nearestBelow = n > nearestBelow ? n : nearestBelow;
            lowestBelow = n < lowestBelow ? n : lowestBelow;
        }
    }
    uint32_t result = 0;
    if (previous) {
        if (lowestBelow != current) {
            *previous = nearestBelow;
        } else {
            *previous = mode == 1 ? highestAbove : current;
            if (mode == 2)
                result = 0x80000000;
        }
    }
    if (next) {
        if (highestAbove != current) {
            *next = nearestAbove;
        } else {
            *next = mode == 1 ? lowestBelow : current;
            if (mode == 2)
                result = 0x80000000;
        }
    }
    return result;
}

uint32_t getNextSceneNumber(uint32_t* number, uint32_t mode)
{
    uint32_t value = 0;
    const uint32_t r = findAdjacentScenes(nullptr, &value, mode);
    if (number)
        *number = (r & 0x80000000u) ? 0 : value;
    return r;
}

uint32_t getPreviousSceneNumber(uint32_t* number, uint32_t mode)
{
    uint32_t value = 0;
    const uint32_t r = findAdjacentScenes(&value, nullptr, mode);
    if (number)
        *number = (r & 0x80000000u) ? 0 : value;
    return r;
}

uint32_t getSceneNumberText(char* buffer, uint32_t size, int32_t direction, uint32_t mode)
{
    uint32_t r = 0x80000000;
    uint32_t number = 0;
    switch (direction) {
    case -1:
        r = getPreviousSceneNumber(&number, mode);
        if ((r & 0x80000000u) == 0)
            r = formatSceneNumber(number, buffer, size);
        break;
    case 1:
        r = getNextSceneNumber(&number, mode);
        if ((r & 0x80000000u) == 0)
            r = formatSceneNumber(number, buffer, size);
        break;
    case 0:
        r = getCurrentSceneNumber(buffer, size);
        break;
    default:
        break;
    }
    if ((r & 0x80000000u) && buffer && size)
        buffer[0] = '\0';
    return r;
}

} // namespace UISnapshotAccessFunc
