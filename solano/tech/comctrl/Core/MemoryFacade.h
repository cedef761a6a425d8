// What the communication side needs of one shared parameter memory (a field
// of roots): its roots and their change lists, export data, single values,
// element ranges and dumps, and the stores that apply what a peer sent.
//
// Every operation answers 0 or a positive count on success and a value from
// 0x80000000 up on failure; 0x80000004 while the facade has no memory. The
// end of a change list is a failure whose low 16 bits are 7. Node ids and
// indices have at most five levels; an index of 0xFFFFFFFF means every
// element of its level; a null root id is the first root.
#pragma once

#include <cstdint>

class OVariant;
class OVariantArray;

namespace ComControl {

class SetChecker;

constexpr uint32_t FACADE_MAX_LEVELS = 5;
constexpr uint32_t FACADE_END_OF_CHANGES = 0x80000007;

inline bool isEndOfChanges(uint32_t r)
{
    return (r & 0x80000000u) && (r & 0xFFFF) == 7;
}

class IMemoryFacade {
public:
    virtual ~IMemoryFacade() = default;

    // --- roots and change registration ---------------------------------------
    // A number that changes whenever roots come or go.
    virtual uint32_t getRootListRevision(uint32_t* revision) = 0;
    // Attaches this client to the root's change tracking; positive when the
    // root already holds changes for it.
    virtual uint32_t attachRootChanges(const char* rootId, uint32_t flag) = 0;
    virtual uint32_t getRootNum(uint32_t* count) = 0;
    virtual uint32_t getRootId(char* id24, uint32_t index) = 0;

    // --- addresses -----------------------------------------------------------
    virtual uint32_t getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* rootId,
                                const char* path, uint32_t pathLength) = 0;
    virtual uint32_t getPathText(char* buffer, uint32_t size, const char* rootId, const uint32_t* ids,
                                 uint32_t levels) = 0;
    virtual uint32_t getArraySize(uint32_t* count, const char* rootId, const char* path) = 0;
    virtual uint32_t getPrmType(uint32_t* type, const char* rootId, const uint32_t* ids, uint32_t levels) = 0;

    // --- export (the factor is the one the export reports) -------------------
    // ids null: the whole root.
    virtual uint32_t getExportDataSizeFast(uint32_t* size, const char* rootId, const uint32_t* ids,
                                           uint32_t levels) = 0;
    virtual uint32_t exportDataFast(void* buffer, uint32_t capacity, uint32_t* written, uint8_t* factor,
                                    const char* rootId, const uint32_t* ids, const uint32_t* indices,
                                    uint32_t levels) = 0;
    virtual uint32_t getExportDataSize(uint32_t* size, const char* rootId, const char* path) = 0;
    virtual uint32_t exportData(void* buffer, uint32_t capacity, uint32_t* written, uint8_t* factor,
                                const char* rootId, const char* path, const uint32_t* indices,
                                uint32_t indexCount) = 0;
    virtual uint32_t getDumpSizeFast(uint32_t* size) = 0;
    virtual uint32_t exportDump(void* buffer, uint32_t capacity, uint32_t* written) = 0;

    // --- reads -----------------------------------------------------------------
    virtual uint32_t getPrm(OVariant* value, const char* rootId, const char* path, const uint32_t* indices,
                            uint32_t indexCount) = 0;
    virtual uint32_t getPrmById(OVariant* value, uint8_t* factor, const char* rootId, const uint32_t* ids,
                                const uint32_t* indices, uint32_t levels) = 0;
    // values: an array of the range's element count; factors: one per element.
    virtual uint32_t getPrmArrayById(OVariantArray* values, uint8_t* factors, const char* rootId,
                                     const uint32_t* ids, const uint32_t* from, const uint32_t* to,
                                     uint32_t levels) = 0;
    // Whether the value changed for this client since it last asked; the
    // question clears the mark.
    virtual uint32_t isChanged(uint8_t* changed, const char* rootId, const char* path, const uint32_t* indices,
                               uint32_t indexCount) = 0;

    // --- change walk -----------------------------------------------------------
    virtual bool hasDumpChanges(const char* rootId) = 0;
    // The next changed element after the position (levels 0: from the start);
    // the position is replaced by the element found.
    virtual uint32_t getNextChangedPrm(OVariant* value, uint8_t* factor, const char* rootId, uint32_t* ids,
                                       uint32_t* indices, uint32_t* levels) = 0;
    // The next changed element of the same parameter after the indices; it
    // stays in the change list until clearChanges takes it out.
    virtual uint32_t getNextChangedElement(OVariant* value, uint8_t* factor, const char* rootId,
                                           const uint32_t* ids, uint32_t* indices, uint32_t levels) = 0;
    virtual uint32_t getNextChangedNode(const char* rootId, uint32_t* ids, uint32_t* indices, uint32_t* levels) = 0;
    // Takes the elements from..to of a parameter out of this client's list.
    virtual uint32_t clearChanges(const char* rootId, const uint32_t* ids, const uint32_t* from, const uint32_t* to,
                                  uint32_t levels) = 0;

    // --- stores ----------------------------------------------------------------
    virtual uint32_t setPrm(const OVariant& value, const char* rootId, const char* path, const uint32_t* indices,
                            uint32_t indexCount) = 0;
    virtual uint32_t setPrmById(const OVariant& value, const char* rootId, const uint32_t* ids,
                                const uint32_t* indices, uint32_t levels, uint8_t factor, bool force,
                                SetChecker* checker, uint32_t notificationCode) = 0;
    virtual uint32_t setPrmRangeById(const OVariantArray& values, const char* rootId, const uint32_t* ids,
                                     const uint32_t* from, const uint32_t* to, uint32_t levels,
                                     const uint8_t* factors, bool force, SetChecker* checker,
                                     uint32_t notificationCode) = 0;
    virtual uint32_t importDataById(const void* data, uint32_t size, const void* filter, uint32_t filterSize,
                                    const char* rootId, const uint32_t* ids, const uint32_t* indices,
                                    uint32_t levels, uint8_t factor, bool force, SetChecker* checker,
                                    uint32_t notificationCode) = 0;
    virtual uint32_t importDump(const void* dump, uint32_t size, const void* filter, uint32_t filterSize,
                                uint8_t factor, bool force, uint32_t notificationCode) = 0;
    virtual uint32_t prepareRootImport(const char* rootId) = 0;
    // Sets the values of a subtree (path null: the whole root) back to their
    // defaults, every element of each level when indices is null.
    virtual uint32_t setDefaults(const char* rootId, const char* path, const uint32_t* indices,
                                 uint32_t indexCount) = 0;
};

} // namespace ComControl
