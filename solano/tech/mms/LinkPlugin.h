// Link plug-ins: objects attached to one collection of a parameter tree that
// are told of changes to it, may take a change over and may supply defaults.
// The parameter links of the console derive from MMS::BasedPlugin and reach
// their collection through MMS::CollectionWrapper while a change runs.
#pragma once
#include <cstdint>
#include <functional>

#include "MmsResult.h"

class OVariant;
class OVariantArray;

namespace MMS {

struct CollectionNode;  // a collection record of the tree
class CollectionWrapper;
struct MMS_PLUGIN_STRUCT;

// Context of a write handed to the change hook (writer id and hooks).
class ILinkReason {
public:
    virtual ~ILinkReason() = default;
};

// What the tree offers the wrapper for the write or default request in
// progress: reads and writes below the plug-in's collection at one of its
// elements, over the memories of that request. The tree fills it into the
// context record; plug-ins never call it directly.
class IPluginNodeAccess {
public:
    virtual ~IPluginNodeAccess() = default;
    virtual Result setPrm(const OVariant& value, uint32_t element, const uint32_t* ids,
                          const uint32_t* indices, uint32_t levels, MMS_PLUGIN_STRUCT* context) = 0;
    virtual Result setPrmArray(const OVariantArray& values, uint32_t element, const uint32_t* ids,
                               const uint32_t* from, const uint32_t* to, uint32_t levels,
                               bool sameValue, MMS_PLUGIN_STRUCT* context) = 0;
    virtual Result getPrm(OVariant* value, uint32_t element, const uint32_t* ids,
                          const uint32_t* indices, uint32_t levels, MMS_PLUGIN_STRUCT* context) = 0;
    virtual Result getPrmArray(OVariantArray* values, uint32_t element, const uint32_t* ids,
                               const uint32_t* from, const uint32_t* to, uint32_t levels,
                               MMS_PLUGIN_STRUCT* context) = 0;
    virtual Result getPrmDefault(OVariant* value, const uint32_t* ids, const uint32_t* indices,
                                 uint32_t levels, MMS_PLUGIN_STRUCT* context) = 0;
};

// The context record of the write or default request in progress. The tree
// builds it; plug-ins hand it on unchanged.
struct MMS_PLUGIN_STRUCT {
    uint32_t result = 0;       // OR of the result bits of writes made through the wrapper
    uint32_t isArray = 0;      // the collection is an array: element indices select its elements
    uint32_t arraySize = 1;    // elements of the plug-in's collection
    IPluginNodeAccess* access = nullptr;
    void* memories = nullptr;  // the tree's view of the current element's memories
};

// One path a plug-in watches, resolved to node ids when it is attached.
struct WatchedAddress {
    const char* path;        // below the collection, at most 120 characters
    uint32_t nodeIds[5];
    uint32_t levels;
    uint8_t resolved;
};

class ILinkPlugin {
public:
    // Below 0: failure; 0: let the tree go on; above 0: the plug-in handled it.
    virtual int32_t changeHook(const OVariant& newValue, const OVariant* oldValue, uint32_t element,
                               const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                               ILinkReason* reason, MMS_PLUGIN_STRUCT* context) = 0;
    // Above 0: the plug-in filled the default.
    virtual int32_t defaultHook(OVariant* value, uint32_t element, const uint32_t* ids,
                                const uint32_t* indices, uint32_t levels, MMS_PLUGIN_STRUCT* context) = 0;
    virtual Result attach(CollectionWrapper* wrapper) = 0;
    virtual Result detach() = 0;
    virtual CollectionWrapper* getCollection() = 0;
    virtual ~ILinkPlugin() = default;
    virtual Result getWatchedAddresses(WatchedAddress** table, uint32_t* count) = 0;
    // The memory's range flags for a write at the address (ids below the
    // plug-in's collection): a value outside the parameter's range that the
    // plug-in must not see corrected is then refused instead.
    virtual uint32_t rangeFlagsFor(const uint32_t* ids, uint32_t levels)
    {
        (void)ids;
        (void)levels;
        return 0;
    }
};

// Default implementation every link plug-in derives from. The base answers
// 0x80000001 from both hooks and from getWatchedAddresses: a derived plug-in
// must supply the watched table to be attached at all, and its change hook,
// since the base's answer counts as a failure of every change.
class BasedPlugin : public ILinkPlugin {
public:
    BasedPlugin() = default;
    // A plug-in that goes while still attached takes itself out of its
    // root, so the root never calls it when it is released.
    ~BasedPlugin() override;
    BasedPlugin(const BasedPlugin&) = delete;
    BasedPlugin& operator=(const BasedPlugin&) = delete;
    int32_t changeHook(const OVariant&, const OVariant*, uint32_t, const uint32_t*, const uint32_t*,
                       uint32_t, ILinkReason*, MMS_PLUGIN_STRUCT*) override;
    int32_t defaultHook(OVariant*, uint32_t, const uint32_t*, const uint32_t*, uint32_t,
                        MMS_PLUGIN_STRUCT*) override;
    Result attach(CollectionWrapper* wrapper) override;
    Result detach() override;
    CollectionWrapper* getCollection() override { return wrapper_; }
    Result getWatchedAddresses(WatchedAddress** table, uint32_t* count) override;

private:
    CollectionWrapper* wrapper_ = nullptr;
};

// The view of one collection that an attached plug-in reads and writes
// through. Ids, indices and level counts address a node below the collection.
class CollectionWrapper {
public:
    CollectionWrapper(const CollectionNode* node, const uint8_t* stringBase)
        : node_(node), strings_(stringBase) {}
    virtual ~CollectionWrapper() = default;
    CollectionWrapper(const CollectionWrapper&) = delete;
    CollectionWrapper& operator=(const CollectionWrapper&) = delete;

    virtual Result setPrm(const OVariant& value, uint32_t element, const uint32_t* ids,
                          const uint32_t* indices, uint32_t levels, MMS_PLUGIN_STRUCT* context);
    virtual Result setPrmArray(const OVariantArray& values, uint32_t element, const uint32_t* ids,
                               const uint32_t* from, const uint32_t* to, uint32_t levels,
                               bool sameValue, MMS_PLUGIN_STRUCT* context);
    virtual Result getPrm(OVariant* value, uint32_t element, const uint32_t* ids,
                          const uint32_t* indices, uint32_t levels, MMS_PLUGIN_STRUCT* context);
    virtual Result getPrmArray(OVariantArray* values, uint32_t element, const uint32_t* ids,
                               const uint32_t* from, const uint32_t* to, uint32_t levels,
                               MMS_PLUGIN_STRUCT* context);
    // levels is in/out: the levels resolved.
    virtual Result getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* path,
                              uint32_t pathLength);
    virtual Result getPathText(char* buffer, uint32_t bufferSize, const uint32_t* ids, uint32_t levels,
                               MMS_PLUGIN_STRUCT* context);
    virtual Result getName(char* name24, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT* context);
    virtual Result getArraySize(uint32_t* count, const uint32_t* ids, uint32_t levels,
                                MMS_PLUGIN_STRUCT* context);
    virtual Result getPrmDefault(OVariant* value, const uint32_t* ids, const uint32_t* indices,
                                 uint32_t levels, MMS_PLUGIN_STRUCT* context);
    virtual Result getPrmNominal(OVariant* value, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT* context);
    virtual Result getPrmMin(OVariant* value, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT* context);
    virtual Result getPrmMax(OVariant* value, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT* context);
    virtual Result getPrmStep(OVariant* value, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT* context);
    virtual Result getPrmScaling(uint32_t* value, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT* context);
    virtual Result getPrmKind(uint32_t* value, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT* context);

    const CollectionNode* node() const { return node_; }
    const uint8_t* stringBase() const { return strings_; }

    // Set by the root that attached the plug-in: empties its slot and
    // deletes this wrapper.
    void setRelease(std::function<void()> release) { release_ = std::move(release); }
    // The attached plug-in is going away: the root forgets it. The wrapper
    // is deleted on the way.
    void pluginGone();

private:
    Result checkElement(uint32_t element, const MMS_PLUGIN_STRUCT* context) const;

    const CollectionNode* node_;
    const uint8_t* strings_;
    std::function<void()> release_;
};

} // namespace MMS
