// System information: the console's small shared state in a parameter-memory
// root "sysinfo". The kernel task owns the process-wide copy; every task reads
// a private copy that it refreshes when told that the values changed.
#pragma once

#include <cstdint>

#include "DescriptorLoader.h"
#include "FieldImpl.h"
#include "olib_OVariant.h"

class SysInfoEventFlagTrigger : public MMS::IEventFlagTrigger {
public:
    MMS::Result raise(uint8_t notifyWriter, uint32_t writerTaskId, const MMS::TaskChain& chain) override;
};

class SysInfo {
public:
    using Record = MMS::StructArrayParser::Record;

    SysInfo();
    ~SysInfo();
    SysInfo(const SysInfo&) = delete;
    SysInfo& operator=(const SysInfo&) = delete;

    uint32_t create(const Record* first, uint32_t firstCount, const Record* second, uint32_t secondCount);
    // Called on the process-wide instance: copies its values onto the accessor.
    uint32_t attach(SysInfo* accessor);
    static uint32_t makePath(const char* collection, const char* parameter, char* buffer, uint32_t size);

    uint32_t getInt(const char* collection, uint32_t collectionIndex, const char* parameter,
                    uint32_t parameterIndex, uint32_t* value);
    uint32_t getString(const char* collection, uint32_t collectionIndex, const char* parameter,
                       uint32_t parameterIndex, char* buffer, uint32_t size);
    uint32_t setInt(const char* collection, uint32_t collectionIndex, const char* parameter,
                    uint32_t parameterIndex, int32_t value);
    uint32_t setString(const char* collection, uint32_t collectionIndex, const char* parameter,
                       uint32_t parameterIndex, const char* text);
    bool isChanged(const char* collection, uint32_t collectionIndex, const char* parameter, uint32_t parameterIndex);
    uint32_t getCollectionCount(const char* collection, uint32_t* count);
    uint32_t getParameterCount(const char* collection, const char* parameter, uint32_t* count);

    MMS::IField* field() { return field_; }

private:
    friend uint32_t krnl_createSysInfo();
    uint32_t read(const char* collection, uint32_t collectionIndex, const char* parameter, uint32_t parameterIndex,
                  OVariant* value);
    bool processWide_ = false;
    MMS::Field* field_ = nullptr;
    SysInfoEventFlagTrigger* trigger_;
    MMS::RecursiveMutex mutex_;
};

// The two definition arrays of the "sysinfo" root.
extern const SysInfo::Record krnl_sysInfoFirst[3];
extern const SysInfo::Record krnl_sysInfoSecond[52];

uint32_t krnl_mapSysInfoError(uint32_t code);
uint32_t krnl_createSysInfo();
SysInfo* krnl_getSysInfo();
uint32_t krnl_deleteSysInfo();
uint32_t krnl_createSysInfoRoot(SysInfo* accessor);
uint32_t krnl_attachSysInfo(SysInfo* accessor);
uint32_t krnl_openSysInfo(SysInfo* accessor);
uint32_t krnl_getModelNo();
uint32_t krnl_getSysMode();
uint32_t krnl_setModelNo(uint32_t value);
uint32_t krnl_setSysMode(uint32_t value);

uint32_t sysif_getConnectProgress(uint32_t entry, uint32_t* value, SysInfo* info);
uint32_t sysif_getUnitId(uint32_t* value, SysInfo* info);
bool sysif_isConnected(SysInfo* info);
bool sysif_isConnecting(SysInfo* info);
uint32_t sysif_isSyncComplete(uint32_t entry, SysInfo* info);
uint32_t sysif_isSyncCompleteNow(uint32_t entry);
uint32_t sysif_isAnySyncComplete(SysInfo* info);
uint32_t sysif_isSyncPending(SysInfo* info);
uint32_t sysif_isSyncPendingNow();
