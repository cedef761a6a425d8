#include "DevCtrlCommon.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "CommandRepository.h"
#include "Field.h"
#include "ItemBroker.h"
#include "MixConsoleErrorPool.h"
#include "krnl_services.h"
#include "systemlog.h"
#include "olib_OVariant.h"
#include "plfu_utilities.h"

namespace DeviceControl {

namespace {
uint32_t pathLength(const char* path)
{
    return path ? uint32_t(std::strlen(path)) : 0;
}

// The type of a path's elements, as an OVariantArray layout.
bool arrayLayout(MMS::IField* field, const char* path, int* type, uint32_t* size)
{
    uint8_t isParameter = 0;
    uint32_t typeCode = 0, elementSize = 0;
    if (field->getNodeInfo(&isParameter, &typeCode, &elementSize, nullptr, nullptr, nullptr, nullptr, path,
                           pathLength(path)) != 0
        || !isParameter)
        return false;
    // Signed codes 1, 2, 4; unsigned and bits from 256; wider types are read as 32 bits.
    *type = typeCode >= 256 ? OVariant::TYPE_UINT : OVariant::TYPE_INT;
    *size = elementSize <= 1 ? 1 : elementSize <= 2 ? 2 : 4;
    return true;
}

// `count` elements of a path's last level from `first`, the other levels
// fixed by `indices`.
struct ArrayRange {
    int type = 0;
    uint32_t size = 0;
    uint32_t from[5] = {}, to[5] = {};
};

bool arrayRange(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels, uint32_t first,
                uint32_t count, ArrayRange* range)
{
    if (!arrayLayout(field, path, &range->type, &range->size))
        return false;
    for (uint32_t l = 0; l < levels; ++l)
        range->from[l] = range->to[l] = indices ? indices[l] : 0;
    range->from[levels - 1] = first;
    range->to[levels - 1] = first + count - 1;
    return true;
}
} // namespace

void devctrl_log(uint32_t level, uint32_t code, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    eventBuf_putLog(int32_t(level), code < 80 ? code : 0, "%s", text);
    dbgPrint("[%u/%u] %s\n", level, code, text);
}

uint32_t devctrl_postEngineEvent(uint32_t engine, const char* name, const char* text, uint32_t targetUnit,
                                 uint32_t sender)
{
    if (name == nullptr || text == nullptr || sender == 0)
        return 0x80000002;
    char unit[24] = {}, path[48] = {};
    if (engine > 1 || plfu_formatUnitName(unit, nullptr, sizeof unit, 1, engine) != 0)
        return 0x80000001;
    std::snprintf(path, sizeof path, "%s/Event", unit);
    // The communication task publishes its event objects in the broker the
    // communication side uses, not in device control's item registry.
    ComControl::IItemBroker* broker = ComControl::itemBroker();
    if (broker == nullptr)
        return 0x80000000;
    void* object = nullptr;
    const uint32_t r = broker->acquireObject(&object, path);
    if (r & 0x80000000u)
        return r;
    uint32_t posted = 0x80000000;
    if (object != nullptr)
        posted = static_cast<TCM::CommandRepository*>(object)->post(1, targetUnit, name, text, sender, nullptr, 0,
                                                                   nullptr);
    broker->releaseObject(&object, path);
    // The repository's 5: queued with the text cut to its slot.
    return posted == 5 ? 0 : posted;
}

uint32_t devctrl_postConsoleError(ConsoleError situation, const char* text)
{
    for (const ConsoleErrorRow& row : kConsoleErrors) {
        if (row.situation != situation)
            continue;
        MIXERROR_POST_RECORD record{};
        record.byNumber = 1;
        record.numberOrCode = row.code;
        record.kind = uint32_t(row.kind);
        const char* shown = text && *text ? text : row.text;
        if (shown && *shown) {
            record.parameterCount = 1;
            std::strncpy(record.parameters[0], shown, sizeof record.parameters[0] - 1);
        }
        std::snprintf(record.name, sizeof record.name, "class%d flag%d", row.errorClass, row.flag);
        return MIXERROR::MixConsoleErrorPool::getInstance().postError(&record);
    }
    return 0x80000000;
}

uint32_t readValue(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels, OVariant* value,
                   uint32_t task, const char* rootId)
{
    if (field == nullptr || value == nullptr)
        return 0x80000000;
    return field->getPrm(value, nullptr, rootId, path, pathLength(path), indices, levels, false, task);
}

uint32_t writeValue(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels,
                    const OVariant& value, uint32_t task, const char* rootId)
{
    if (field == nullptr)
        return 0x80000000;
    return field->setPrm(value, rootId, path, pathLength(path), indices, levels, false, 0, task, 0, nullptr);
}

uint32_t readInteger(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels, int32_t* value)
{
    OVariant v;
    return integerOf(readValue(field, path, indices, levels, &v), v, value);
}

uint32_t integerOf(uint32_t read, const OVariant& value, int32_t* out)
{
    if (read & 0x80000000u)
        return read;
    uint8_t ok = 0;
    const uint32_t n = value.getInteger(&ok);
    if (!ok)
        return 0x80000000;
    *out = int32_t(n);
    return 0;
}

uint32_t readText(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels, std::string* text)
{
    OVariant v;
    const uint32_t r = readValue(field, path, indices, levels, &v);
    if (r & 0x80000000u)
        return r;
    uint8_t ok = 0;
    const char* s = v.getString(&ok);
    if (!ok)
        return 0x80000000;
    *text = s ? s : "";
    return 0;
}

uint32_t readArray(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels, uint32_t count,
                   std::vector<int32_t>* values, uint32_t task)
{
    if (field == nullptr || values == nullptr || count == 0 || levels == 0 || levels > 5)
        return 0x80000000;
    ArrayRange range;
    if (!arrayRange(field, path, indices, levels, indices ? indices[levels - 1] : 0, count, &range))
        return 0x80000006;
    OVariantArray array(range.type, range.size, count);
    const uint32_t r = field->getPrmArray(&array, nullptr, nullptr, nullptr, path, pathLength(path), range.from,
                                          range.to, levels, false, task);
    if (r & 0x80000000u)
        return r;
    values->resize(count);
    for (uint32_t i = 0; i < count; ++i)
        (*values)[i] = int32_t(array.getIntegerAt(i));
    return 0;
}

uint32_t writeArray(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels,
                    const std::vector<int32_t>& values, uint32_t first, uint32_t task)
{
    if (field == nullptr || values.empty() || levels == 0 || levels > 5)
        return 0x80000000;
    ArrayRange range;
    if (!arrayRange(field, path, indices, levels, first, uint32_t(values.size()), &range))
        return 0x80000006;
    OVariantArray array(range.type, range.size, uint32_t(values.size()));
    for (uint32_t i = 0; i < values.size(); ++i) {
        if (range.type == OVariant::TYPE_UINT)
            array.setAt(i, uint32_t(values[i]));
        else
            array.setAt(i, int(values[i]));
    }
    return field->setPrmArrayRange(array, nullptr, path, pathLength(path), range.from, range.to, levels, false, false,
                                   0, task, 0, nullptr, nullptr);
}

bool exportWhole(MMS::IField* field, std::vector<uint8_t>* data)
{
    uint32_t size = 0;
    if (field == nullptr || field->getExportDataSizeFast(&size, nullptr, nullptr, 0, false) != 0 || size == 0)
        return false;
    data->resize(size);
    uint32_t written = 0;
    if (field->exportDataFast(data->data(), size, &written, nullptr, nullptr, nullptr, 0, false, 0, false, false, 0,
                              nullptr, 0)
        != 0)
        return false;
    data->resize(written);
    return true;
}

} // namespace DeviceControl
