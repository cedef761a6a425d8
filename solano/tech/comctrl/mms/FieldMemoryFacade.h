// A facade over one parameter memory (MMS::IField) for one client: the
// client's own change bits make its change lists, and what it stores on a
// peer's word is kept out of them, so nothing a peer sent is sent back.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "MemoryFacade.h"

namespace MMS {
class IField;
}

namespace ComControl {

class FieldMemoryFacade : public IMemoryFacade {
public:
    // client: the id under which this facade reads its change lists.
    FieldMemoryFacade(MMS::IField* field, uint32_t client);
    ~FieldMemoryFacade() override;

    MMS::IField* field() const { return field_; }
    // Roots whose changes go to the peer as node dumps.
    void setDumpRoot(const char* rootId, bool dumps);

    uint32_t getRootListRevision(uint32_t* revision) override;
    uint32_t attachRootChanges(const char* rootId, uint32_t flag) override;
    uint32_t getRootNum(uint32_t* count) override;
    uint32_t getRootId(char* id24, uint32_t index) override;
    uint32_t getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId, const char* path,
                        uint32_t pathLength) override;
    uint32_t getPathText(char* buffer, uint32_t size, const char* rootId, const uint32_t* ids,
                         uint32_t levels) override;
    uint32_t getArraySize(uint32_t* count, const char* rootId, const char* path) override;
    uint32_t getPrmType(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    uint32_t getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids,
                                   uint32_t levels) override;
    uint32_t exportDataFast(void* buffer, uint32_t capacity, uint32_t* written, uint8_t* factor,
                            const char* rootId, const uint32_t* ids, const uint32_t* indices,
                            uint32_t levels) override;
    uint32_t getExportDataSize(uint32_t* size, const char* rootId, const char* path) override;
    uint32_t exportData(void* buffer, uint32_t capacity, uint32_t* written, uint8_t* factor, const char* rootId,
                        const char* path, const uint32_t* indices, uint32_t indexCount) override;
    uint32_t getDumpSizeFast(uint32_t* size) override;
    uint32_t exportDump(void* buffer, uint32_t capacity, uint32_t* written) override;
    uint32_t getPrm(OVariant* value, const char* rootId, const char* path, const uint32_t* indices,
                    uint32_t indexCount) override;
    uint32_t getPrmById(OVariant* value, uint8_t* factor, const char* rootId, const uint32_t* ids,
                        const uint32_t* indices, uint32_t levels) override;
    uint32_t getPrmArrayById(OVariantArray* values, uint8_t* factors, const char* rootId, const uint32_t* ids,
                             const uint32_t* from, const uint32_t* to, uint32_t levels) override;
    uint32_t isChanged(uint8_t* changed, const char* rootId, const char* path, const uint32_t* indices,
                       uint32_t indexCount) override;
    bool hasDumpChanges(const char* rootId) override;
    uint32_t getNextChangedPrm(OVariant* value, uint8_t* factor, const char* rootId, uint32_t* ids,
                               uint32_t* indices, uint32_t* levels) override;
    uint32_t getNextChangedElement(OVariant* value, uint8_t* factor, const char* rootId, const uint32_t* ids,
                                   uint32_t* indices, uint32_t levels) override;
    uint32_t getNextChangedNode(const char* rootId, uint32_t* ids, uint32_t* indices, uint32_t* levels) override;
    uint32_t clearChanges(const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to,
                          uint32_t levels) override;
    uint32_t setPrm(const OVariant& value, const char* rootId, const char* path, const uint32_t* indices,
                    uint32_t indexCount) override;
    uint32_t setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                        uint32_t levels, uint8_t factor, bool force, SetChecker* checker,
                        uint32_t notificationCode) override;
    uint32_t setPrmRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                             const uint32_t* from, const uint32_t* to, uint32_t levels, const uint8_t* factors,
                             bool force, SetChecker* checker, uint32_t notificationCode) override;
    uint32_t importDataById(const void* data, uint32_t size, const void* filter, uint32_t filterSize,
                            const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                            uint8_t factor, bool force, SetChecker* checker, uint32_t notificationCode) override;
    uint32_t importDump(const void* dump, uint32_t size, const void* filter, uint32_t filterSize, uint8_t factor,
                        bool force, uint32_t notificationCode) override;
    uint32_t prepareRootImport(const char* rootId) override;
    uint32_t setDefaults(const char* rootId, const char* path, const uint32_t* indices,
                         uint32_t indexCount) override;

private:
    uint32_t ensureRegistered();
    void forgetOwnChange(const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels);

    MMS::IField* field_;
    uint32_t client_;
    bool registered_ = false;
    std::set<std::string> dumpRoots_;
};

} // namespace ComControl
