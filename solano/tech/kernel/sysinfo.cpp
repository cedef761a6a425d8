// System information accessors over a parameter-memory field of their own.
#include "sysinfo.h"

#include <cstring>
#include <mutex>

#include "olib_OVariant.h"

#include "krnl.h"

namespace {

constexpr const char* kRoot = "sysinfo";
constexpr uint32_t kNameMax = 24;
constexpr uint32_t kPathSize = 64;

SysInfo* g_sysInfo = nullptr;
// Guards the process-wide instance's life: every use through the functions
// below holds it, so the kernel cannot delete it under a task's copy.
std::recursive_mutex g_sysInfoMutex;

uint32_t callerTask()
{
    int32_t id = 0;
    oswrap_getTaskId(&id);
    return uint32_t(id);
}

} // namespace

MMS::Result SysInfoEventFlagTrigger::raise(uint8_t, uint32_t, const MMS::TaskChain&)
{
    krnl_broadcastEvent(0, 1, krnl_getAllTasksMask(), KRNL_FLAG_SYSINFO, 0);
    return 0;
}

uint32_t krnl_mapSysInfoError(uint32_t code)
{
    if ((code & 0x80000000u) == 0)
        return 0;
    switch (code & 0x7FFFFFFFu) {
    case 2: return 0x80000001;
    case 3: return 0x80000009;
    case 4: return 0x80000006;
    case 6:
    case 7: return 0x80000005;
    default: return 0x8000000D;
    }
}

SysInfo::SysInfo() : trigger_(new SysInfoEventFlagTrigger) {}

SysInfo::~SysInfo()
{
    delete field_;
    delete trigger_;
}

uint32_t SysInfo::create(const Record* first, uint32_t firstCount, const Record* second, uint32_t secondCount)
{
    delete field_;
    field_ = nullptr;
    try {
        field_ = new MMS::Field(processWide_ ? trigger_ : nullptr, &mutex_);
    } catch (const std::bad_alloc&) {
        return 0x80000004;
    }
    // Every accessor defines the same tree from the records; only the
    // process-wide one tells the tasks of its changes.
    MMS::FieldDefinitionTarget target(*field_);
    if (MMS::StructArrayParser::defineRoot(&target, kRoot, first, firstCount, second, secondCount) != 0)
        return 0x8000000D;
    const uint32_t task = callerTask();
    if (!processWide_ && task >= 1 && task <= uint32_t(OSWRAP_MAX_TASK)
        && field_->registerEventFlags(0, task, 1, false) != 0)
        return 0x8000000D;
    return 0;
}

uint32_t SysInfo::attach(SysInfo* accessor)
{
    if (accessor == nullptr)
        return 0x80000001;
    if (field_ == nullptr)
        return 0x80000007;
    if (accessor->field_ == nullptr) {
        const uint32_t r = accessor->create(krnl_sysInfoFirst, 3, krnl_sysInfoSecond, 52);
        if (r != 0)
            return r;
    }
    if (field_->copyPrm(kRoot, accessor->field_, kRoot, 1, callerTask(), 0, false, 0, 0) & 0x80000000u)
        return 0x8000000D;
    return 0;
}

uint32_t SysInfo::makePath(const char* collection, const char* parameter, char* buffer, uint32_t size)
{
    if (collection == nullptr || parameter == nullptr || buffer == nullptr || size <= 1)
        return 0x80000001;
    const size_t c = std::strlen(collection), p = std::strlen(parameter);
    if (c == 0 || p == 0 || c > kNameMax || p > kNameMax)
        return 0x80000001;
    if (c + 1 + p + 1 > size)
        return 0x80000008;
    std::memcpy(buffer, collection, c);
    buffer[c] = '/';
    std::memcpy(buffer + c + 1, parameter, p + 1);
    return 0;
}

#define SYSINFO_PATH()                                                                \
    char path[kPathSize] = "";                                                        \
    if (makePath(collection, parameter, path, sizeof path) != 0)                      \
        path[0] = '\0';                                                               \
    const uint32_t indices[2] = {collectionIndex, parameterIndex}

uint32_t SysInfo::read(const char* collection, uint32_t collectionIndex, const char* parameter,
                       uint32_t parameterIndex, OVariant* value)
{
    if (field_ == nullptr)
        return 0x80000007;
    SYSINFO_PATH();
    const uint32_t r = field_->getPrm(value, nullptr, kRoot, path, uint32_t(std::strlen(path)), indices, 2, false, 0);
    return (r & 0x80000000u) ? krnl_mapSysInfoError(r) : 0;
}

uint32_t SysInfo::getInt(const char* collection, uint32_t collectionIndex, const char* parameter,
                         uint32_t parameterIndex, uint32_t* value)
{
    if (value == nullptr)
        return 0x80000001;
    OVariant v;
    const uint32_t r = read(collection, collectionIndex, parameter, parameterIndex, &v);
    if (r == 0)
        *value = v.getInteger();
    return r;
}

uint32_t SysInfo::getString(const char* collection, uint32_t collectionIndex, const char* parameter,
                            uint32_t parameterIndex, char* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0x80000001;
    OVariant v;
    const uint32_t r = read(collection, collectionIndex, parameter, parameterIndex, &v);
    if (r != 0)
        return r;
    const char* text = v.getString();
    const size_t length = text ? std::strlen(text) : 0;
    if (length >= size)
        return 0x80000008;
    std::memcpy(buffer, text ? text : "", length);
    buffer[length] = '\0';
    return 0;
}

uint32_t SysInfo::setInt(const char* collection, uint32_t collectionIndex, const char* parameter,
                         uint32_t parameterIndex, int32_t value)
{
    if (field_ == nullptr)
        return 0x80000007;
    SYSINFO_PATH();
    const uint32_t r = field_->setPrm(OVariant(int(value)), kRoot, path, uint32_t(std::strlen(path)), indices, 2,
                                      false, 0, callerTask(), 0, nullptr);
    return krnl_mapSysInfoError(r);
}

uint32_t SysInfo::setString(const char* collection, uint32_t collectionIndex, const char* parameter,
                            uint32_t parameterIndex, const char* text)
{
    if (text == nullptr)
        return 0x80000001;
    if (field_ == nullptr)
        return 0x80000007;
    SYSINFO_PATH();
    const uint32_t r = field_->setPrm(OVariant(text, 1023), kRoot, path, uint32_t(std::strlen(path)), indices, 2,
                                      false, 0, callerTask(), 0, nullptr);
    return krnl_mapSysInfoError(r);
}

bool SysInfo::isChanged(const char* collection, uint32_t collectionIndex, const char* parameter,
                        uint32_t parameterIndex)
{
    if (field_ == nullptr)
        return false;
    SYSINFO_PATH();
    uint8_t changed = 0;
    if (field_->isChanged(&changed, kRoot, path, uint32_t(std::strlen(path)), indices, 2, true, callerTask())
        & 0x80000000u)
        return false;
    return changed != 0;
}

uint32_t SysInfo::getCollectionCount(const char* collection, uint32_t* count)
{
    if (collection == nullptr || count == nullptr)
        return 0x80000001;
    if (field_ == nullptr)
        return 0x80000007;
    return krnl_mapSysInfoError(
        field_->getArraySize(count, kRoot, collection, uint32_t(std::strlen(collection))));
}

uint32_t SysInfo::getParameterCount(const char* collection, const char* parameter, uint32_t* count)
{
    if (count == nullptr)
        return 0x80000001;
    if (field_ == nullptr)
        return 0x80000007;
    char path[kPathSize] = "";
    if (makePath(collection, parameter, path, sizeof path) != 0)
        path[0] = '\0';
    return krnl_mapSysInfoError(field_->getArraySize(count, kRoot, path, uint32_t(std::strlen(path))));
}

// ------------------------------------------------------------ process-wide

uint32_t krnl_createSysInfo()
{
    std::lock_guard<std::recursive_mutex> lock(g_sysInfoMutex);
    if (g_sysInfo)
        return 0;
    g_sysInfo = new (std::nothrow) SysInfo;
    if (g_sysInfo == nullptr)
        return 0x80000004;
    g_sysInfo->processWide_ = true;
    return 0;
}

SysInfo* krnl_getSysInfo()
{
    std::lock_guard<std::recursive_mutex> lock(g_sysInfoMutex);
    return g_sysInfo;
}

uint32_t krnl_deleteSysInfo()
{
    std::lock_guard<std::recursive_mutex> lock(g_sysInfoMutex);
    delete g_sysInfo;
    g_sysInfo = nullptr;
    return 0;
}

uint32_t krnl_createSysInfoRoot(SysInfo* accessor)
{
    if (accessor == nullptr)
        return 0x80000001;
    return accessor->create(krnl_sysInfoFirst, 3, krnl_sysInfoSecond, 52);
}

uint32_t krnl_attachSysInfo(SysInfo* accessor)
{
    std::lock_guard<std::recursive_mutex> lock(g_sysInfoMutex);
    SysInfo* global = krnl_getSysInfo();
    if (global == nullptr)
        return 0x80000007;
    return global->attach(accessor);
}

uint32_t krnl_openSysInfo(SysInfo* accessor)
{
    // Semaphore 1 exists once the kernel booted; before that the copy runs
    // under the field's own mutex alone.
    const bool locked = oswrap_waitSemaphore(KRNL_SEM_SYSINFO) == 0;
    const uint32_t r = krnl_attachSysInfo(accessor);
    if (locked)
        oswrap_signalSemaphore(KRNL_SEM_SYSINFO);
    return r;
}

namespace {

uint32_t readSys(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(g_sysInfoMutex);
    SysInfo* info = krnl_getSysInfo();
    if (info == nullptr)
        return 0x80070000;
    uint32_t value = 0;
    const uint32_t r = info->getInt("sys", 0, name, 0, &value);
    if (r != 0)
        return (r & 0xFFFF0000u) | (value & 0xFFFF);
    return value & 0xFFFF;
}

uint32_t writeSys(const char* name, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(g_sysInfoMutex);
    SysInfo* info = krnl_getSysInfo();
    if (info == nullptr)
        return 0x80000007;
    return info->setInt("sys", 0, name, 0, int32_t(value & 0xFFFF));
}

} // namespace

uint32_t krnl_getModelNo() { return readSys("modelno"); }
uint32_t krnl_getSysMode() { return readSys("sysmode"); }
uint32_t krnl_setModelNo(uint32_t value) { return writeSys("modelno", value); }
uint32_t krnl_setSysMode(uint32_t value) { return writeSys("sysmode", value); }

// ------------------------------------------------------------ queries

uint32_t sysif_getConnectProgress(uint32_t entry, uint32_t* value, SysInfo* info)
{
    if (value == nullptr)
        return 0;
    if (info == nullptr)
        return 0x80000001;
    return info->getInt("Communication", entry, "ConnectProgress", 0, value);
}

uint32_t sysif_getUnitId(uint32_t* value, SysInfo* info)
{
    if (value == nullptr || info == nullptr)
        return 0x80000001;
    const uint32_t r = info->getInt("UnitInfo", 0, "ID", 0, value);
    *value &= 0xFFFF;
    return r;
}

bool sysif_isConnected(SysInfo* info)
{
    for (uint32_t entry = 0; entry < 2; ++entry) {
        uint32_t progress = 0;
        if (sysif_getConnectProgress(entry, &progress, info) == 0 && progress == 5)
            return true;
    }
    return false;
}

bool sysif_isConnecting(SysInfo* info)
{
    uint32_t count = 0;
    if (info == nullptr || info->getCollectionCount("Communication", &count) != 0)
        return false;
    for (uint32_t entry = 0; entry < count; ++entry) {
        uint32_t progress = 0;
        if (sysif_getConnectProgress(entry, &progress, info) == 0 && progress == 4)
            return true;
    }
    return false;
}

uint32_t sysif_isSyncComplete(uint32_t entry, SysInfo* info)
{
    if (info == nullptr)
        return 0x80000000;
    uint32_t progress = 0, sync = 0, receive = 0;
    uint32_t r = info->getInt("Communication", entry, "ConnectProgress", 0, &progress);
    r |= info->getInt("Communication", entry, "SnapshotSync", 0, &sync);
    r |= info->getInt("Snapshot", 0, "ReceiveSync", 0, &receive);
    const bool complete = r == 0 && progress == 5 && sync == 2 && receive == 0;
    return (r & ~0xFFu) | (complete ? 1u : 0u);
}

uint32_t sysif_isSyncCompleteNow(uint32_t entry)
{
    SysInfo info;
    krnl_openSysInfo(&info);
    return sysif_isSyncComplete(entry, &info);
}

uint32_t sysif_isAnySyncComplete(SysInfo* info)
{
    for (uint32_t entry = 0; entry < 4; ++entry)
        if ((sysif_isSyncComplete(entry, info) & 0xFF) == 1)
            return 1;
    return 0;
}

uint32_t sysif_isSyncPending(SysInfo* info)
{
    for (uint32_t entry = 0; entry < 4; ++entry) {
        uint32_t progress = 0;
        if (sysif_getConnectProgress(entry, &progress, info) == 0 && progress > 3
            && (sysif_isSyncComplete(entry, info) & 0xFF) == 0)
            return 1;
    }
    return 0;
}

uint32_t sysif_isSyncPendingNow()
{
    SysInfo info;
    krnl_openSysInfo(&info);
    return sysif_isSyncPending(&info);
}
