// The model framework's view of one parameter memory. Every operation
// carries one operation of the memory (MMS::IField), named as there: value
// reads and writes by node ids or by path, attributes, child and array
// queries, export and import, change queries and local copies. The model
// cores, and through them the model data collection, reach the console's
// memories only through it.
//
// MMSFacadeWrapper serves it over a device-control facade, so that the
// facade's client task id, read-only refusal and parameter links apply to
// everything the model framework does; MMSWrapper over a memory held
// directly (the UI sides' local memories), with client number 1.
#pragma once
#include <cstdint>

#include "Field.h"
#include "Root.h"

class OVariant;
class OVariantArray;

namespace DeviceControl {
struct KeptLinkAnswer;
}

namespace ModelFramework {

// What the model framework needs of a device-control facade: the memory as
// the facade presents it (its field face, which applies the facade's rules),
// the client task id it acts for, and its own operations.
class IFacadeLink {
public:
    virtual ~IFacadeLink() = default;
    virtual MMS::IField* fieldView() = 0;
    virtual uint32_t clientId() const = 0;
    // The two steps of an update pass over the facade's changes.
    virtual uint32_t beginUpdate() { return 0; }
    virtual uint32_t endUpdate() { return 0; }
    virtual uint32_t setDefaultPrms() { return 0x80000000u; }
    virtual uint32_t swapLocalCopy(uint32_t) { return 0x80000000u; }
    virtual uint32_t syncLocalCopy(uint32_t) { return 0x80000000u; }
    virtual uint32_t createLocalCopy() { return 0x80000000u; }
    virtual uint32_t deleteLocalCopy() { return 0x80000000u; }
};

// The item registry as the collection builder uses it: one facade per
// acquisition of a memory's item path ("Engine00/Mixing").
class IFacadeRegistry {
public:
    virtual ~IFacadeRegistry() = default;
    virtual uint32_t acquireFacade(IFacadeLink** facade, const char* itemPath, bool registerClient,
                                   uint32_t eventBits, uint32_t notifyMode, uint32_t clientId) = 0;
    virtual uint32_t releaseFacade(IFacadeLink* facade, const char* itemPath) = 0;
};

// The process-wide registry the builders acquire from (none until the
// device-control side installs one).
void setFacadeRegistry(IFacadeRegistry* registry);
IFacadeRegistry* facadeRegistry();

class IModelAccess {
public:
    virtual ~IModelAccess() = default;

    // --- roots -----------------------------------------------------------------
    virtual uint32_t getDefinitionCount() = 0;
    // The root's changed flag for the access's client, cleared when asked.
    virtual uint32_t getRootChangedFlag(const char* rootId, bool clear) = 0;
    virtual uint32_t getRootNum(uint32_t* count) = 0;
    virtual uint32_t getRootId(char* id24, uint32_t index) = 0;
    virtual uint32_t getMaxLevelCount(uint32_t* count, const char* rootId) = 0;

    // --- addresses -------------------------------------------------------------
    virtual uint32_t getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId,
                                const char* path, uint32_t pathLength) = 0;
    virtual uint32_t getPathText(char* buffer, uint32_t size, const char* rootId, const uint32_t* ids,
                                 uint32_t levels) = 0;
    virtual uint32_t getChildCountById(uint32_t* count, const char* rootId, const uint32_t* ids,
                                       uint32_t levels) = 0;
    virtual uint32_t getChildCount(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength) = 0;
    virtual uint32_t getNodeName(char* name24, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual uint32_t getChildName(char* name24, const char* rootId, const char* path, uint32_t pathLength,
                                  uint32_t child) = 0;
    virtual uint32_t getArraySizeById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual uint32_t getArraySize(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength) = 0;
    virtual uint32_t isParameterById(uint8_t* isParameter, const char* rootId, const uint32_t* ids,
                                     uint32_t levels) = 0;

    // --- values ----------------------------------------------------------------
    virtual uint32_t getPrmById(OVariant* value, uint32_t option, const char* rootId, const uint32_t* ids,
                                const uint32_t* indices, uint32_t levels, bool clear) = 0;
    virtual uint32_t getPrm(OVariant* value, uint32_t option, const char* rootId, const char* path,
                            uint32_t pathLength, const uint32_t* indices, uint32_t indexCount, bool clear) = 0;
    virtual uint32_t setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids,
                                const uint32_t* indices, uint32_t levels, uint32_t option) = 0;
    virtual uint32_t setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                            const uint32_t* indices, uint32_t indexCount, uint32_t option) = 0;
    virtual uint32_t getPrmArrayById(OVariantArray* values, const char* rootId, const uint32_t* ids,
                                     const uint32_t* from, const uint32_t* to, uint32_t levels) = 0;
    virtual uint32_t setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                     const uint32_t* from, const uint32_t* to, uint32_t levels) = 0;
    // The next element of the root changed since the client last looked.
    virtual uint32_t getNextChangedPrm(OVariant* value, uint8_t* flag, uint32_t* ids, uint32_t* indices,
                                       uint32_t* levels, uint32_t capacity, const char* rootId, bool clear) = 0;
    virtual uint32_t isChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids,
                                   const uint32_t* indices, uint32_t levels) = 0;

    // --- export and import -------------------------------------------------------
    virtual uint32_t getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels,
                                           bool wholeLastLevel) = 0;
    virtual uint32_t exportDataFast(void* buffer, uint32_t size, uint32_t* written, const char* rootId,
                                    const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                    bool wholeLastLevel) = 0;
    virtual uint32_t importDataById(void* data, uint32_t size, const char* rootId, const uint32_t* ids,
                                    const uint32_t* indices, uint32_t levels) = 0;

    // --- attributes --------------------------------------------------------------
    virtual uint32_t getPrmInfoById(MMS::PrmInfo* info, const char* rootId, const uint32_t* ids,
                                    uint32_t levels) = 0;
    virtual uint32_t getPrmTypeById(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual uint32_t getPrmMinById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual uint32_t getPrmMaxById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual uint32_t getPrmDefaultById(OVariant* value, const char* rootId, const uint32_t* ids,
                                       const uint32_t* indices, uint32_t levels) = 0;
    virtual uint32_t getPrmStepById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;
    virtual uint32_t getPrmNominalById(OVariant* value, const char* rootId, const uint32_t* ids,
                                       uint32_t levels) = 0;
    virtual uint32_t getPrmScalingById(uint32_t* scaling, const char* rootId, const uint32_t* ids,
                                       uint32_t levels) = 0;
    virtual uint32_t getPrmKindById(uint32_t* kind, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;

    // --- facade services -----------------------------------------------------------
    virtual uint32_t setDefaultPrms() = 0;
    virtual uint32_t swapLocalCopy(uint32_t flag) = 0;
    virtual uint32_t syncLocalCopy(uint32_t flag) = 0;
    virtual uint32_t createLocalCopy() = 0;
    virtual uint32_t deleteLocalCopy() = 0;
    // The memory as an MMS::IField (null without one).
    virtual MMS::IField* getField() = 0;
    // getPrmById with option 0 and no clearing, keeping what the read learns
    // of the address's links in kept.
    virtual uint32_t getPrmByIdKept(OVariant* value, const char* rootId, const uint32_t* ids,
                                    const uint32_t* indices, uint32_t levels, DeviceControl::KeptLinkAnswer& kept)
    {
        (void)kept;
        return getPrmById(value, 0, rootId, ids, indices, levels, false);
    }
    // The next read of an address getPrmByIdKept read before and found no
    // link could serve, taken straight from what kept holds: true with the
    // value while all of it still holds, false (value undefined) otherwise.
    virtual bool readKeptUnlinked(OVariant* value, DeviceControl::KeptLinkAnswer& kept)
    {
        (void)value;
        (void)kept;
        return false;
    }
};

// Operations over a memory the wrapper reaches through a field face and a
// client id. Without a field every operation answers 0x80000000.
class FieldAccessBase : public IModelAccess {
public:
    uint32_t getDefinitionCount() override;
    uint32_t getRootChangedFlag(const char* rootId, bool clear) override;
    uint32_t getRootNum(uint32_t* count) override;
    uint32_t getRootId(char* id24, uint32_t index) override;
    uint32_t getMaxLevelCount(uint32_t* count, const char* rootId) override;
    uint32_t getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId, const char* path,
                        uint32_t pathLength) override;
    uint32_t getPathText(char* buffer, uint32_t size, const char* rootId, const uint32_t* ids,
                         uint32_t levels) override;
    uint32_t getChildCountById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    uint32_t getChildCount(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength) override;
    uint32_t getNodeName(char* name24, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    uint32_t getChildName(char* name24, const char* rootId, const char* path, uint32_t pathLength,
                          uint32_t child) override;
    uint32_t getArraySizeById(uint32_t* count, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    uint32_t getArraySize(uint32_t* count, const char* rootId, const char* path, uint32_t pathLength) override;
    uint32_t isParameterById(uint8_t* isParameter, const char* rootId, const uint32_t* ids,
                             uint32_t levels) override;
    uint32_t getPrmById(OVariant* value, uint32_t option, const char* rootId, const uint32_t* ids,
                        const uint32_t* indices, uint32_t levels, bool clear) override;
    uint32_t getPrm(OVariant* value, uint32_t option, const char* rootId, const char* path, uint32_t pathLength,
                    const uint32_t* indices, uint32_t indexCount, bool clear) override;
    uint32_t setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                        uint32_t levels, uint32_t option) override;
    uint32_t setPrm(const OVariant& value, const char* rootId, const char* path, uint32_t pathLength,
                    const uint32_t* indices, uint32_t indexCount, uint32_t option) override;
    uint32_t getPrmArrayById(OVariantArray* values, const char* rootId, const uint32_t* ids, const uint32_t* from,
                             const uint32_t* to, uint32_t levels) override;
    uint32_t setPrmArrayById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                             const uint32_t* from, const uint32_t* to, uint32_t levels) override;
    uint32_t getNextChangedPrm(OVariant* value, uint8_t* flag, uint32_t* ids, uint32_t* indices, uint32_t* levels,
                               uint32_t capacity, const char* rootId, bool clear) override;
    uint32_t isChangedById(uint8_t* changed, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                           uint32_t levels) override;
    uint32_t getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids, uint32_t levels,
                                   bool wholeLastLevel) override;
    uint32_t exportDataFast(void* buffer, uint32_t size, uint32_t* written, const char* rootId, const uint32_t* ids,
                            const uint32_t* indices, uint32_t levels, bool wholeLastLevel) override;
    uint32_t importDataById(void* data, uint32_t size, const char* rootId, const uint32_t* ids,
                            const uint32_t* indices, uint32_t levels) override;
    uint32_t getPrmInfoById(MMS::PrmInfo* info, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    uint32_t getPrmTypeById(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    uint32_t getPrmMinById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    uint32_t getPrmMaxById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    uint32_t getPrmDefaultById(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                               uint32_t levels) override;
    uint32_t getPrmStepById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    uint32_t getPrmNominalById(OVariant* value, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    uint32_t getPrmScalingById(uint32_t* scaling, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    uint32_t getPrmKindById(uint32_t* kind, const char* rootId, const uint32_t* ids, uint32_t levels) override;
    uint32_t getPrmByIdKept(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                            uint32_t levels, DeviceControl::KeptLinkAnswer& kept) override;
    bool readKeptUnlinked(OVariant* value, DeviceControl::KeptLinkAnswer& kept) override;

protected:
    virtual MMS::IField* target() = 0;
    virtual uint32_t client() const = 0;
};

class MMSFacadeWrapper : public FieldAccessBase {
public:
    explicit MMSFacadeWrapper(IFacadeLink* facade) : facade_(facade) {}
    uint32_t setFacade(IFacadeLink* facade)
    {
        facade_ = facade;
        return 0;
    }
    IFacadeLink* facade() const { return facade_; }
    uint32_t setDefaultPrms() override;
    uint32_t swapLocalCopy(uint32_t flag) override;
    uint32_t syncLocalCopy(uint32_t flag) override;
    uint32_t createLocalCopy() override;
    uint32_t deleteLocalCopy() override;
    MMS::IField* getField() override { return facade_ ? facade_->fieldView() : nullptr; }

protected:
    MMS::IField* target() override { return facade_ ? facade_->fieldView() : nullptr; }
    uint32_t client() const override { return facade_ ? facade_->clientId() : 0; }

private:
    IFacadeLink* facade_;
};

class MMSWrapper : public FieldAccessBase {
public:
    static constexpr uint32_t kClient = 1;
    explicit MMSWrapper(MMS::IField* field) : field_(field) {}
    uint32_t setDefaultPrms() override { return 0x80000000u; }
    uint32_t swapLocalCopy(uint32_t) override { return 0x80000000u; }
    uint32_t syncLocalCopy(uint32_t) override { return 0x80000000u; }
    uint32_t createLocalCopy() override { return 0x80000000u; }
    uint32_t deleteLocalCopy() override { return 0x80000000u; }
    MMS::IField* getField() override { return field_; }

protected:
    MMS::IField* target() override { return field_; }
    uint32_t client() const override { return kClient; }

private:
    MMS::IField* field_;
};

} // namespace ModelFramework
