// The model data of one root kind of one unit ("Mixing" of the engine,
// "Processing" of an I/O rack, "CardSetup" with its card roots) through one
// model access. Core-level node-id arrays: [level count][D node ids]
// [D indices], D the core's depth (at least 5). The core turns the path part
// of an address into node ids and indices, keeps the memory's root ids, and
// delivers change notifications of its roots to registered observers.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ModelDataCollection.h"

namespace ModelFramework {

class ModelCore : public IModelDataCollection {
public:
    using IdleCallback = void (*)();

    ModelCore(IModelAccess* access, uint8_t clearOnRead, const char* name, bool pacing, IdleCallback idle);
    ~ModelCore() override;
    ModelCore(const ModelCore&) = delete;
    ModelCore& operator=(const ModelCore&) = delete;

    const char* getName() override { return name_.empty() ? nullptr : name_.c_str(); }
    bool hasNoIndices(const char* text) override;
    const char* getRootIdForCard(uint32_t cardIndex) override;
    uint32_t getRootCount(uint32_t* count) override;
    const char* getRootIdAt(uint32_t position) override;
    const char* getCoreName(uint32_t rootId) override { return rootId == 0 ? getName() : nullptr; }
    uint32_t setValueWithRootId(const char* rootIdText, uint32_t* array, uint32_t words, const OVariant& value,
                                uint32_t option) override;
    uint32_t setValueByIds(uint32_t*, uint32_t, const OVariant&, uint32_t) override { return kUnserved; }
    OVariant getValueWithRootId(const char* rootIdText, uint32_t* array, uint32_t words, uint32_t flag,
                                uint32_t option, uint32_t* error) override;
    // A core's arrays carry no root id: reads by a collection-level array go
    // through the collection.
    OVariant getValueByIds(uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t* error) override
    {
        if (error)
            *error = kUnserved;
        return OVariant();
    }
    uint32_t setValue(const char*, uint32_t, const OVariant&, bool, uint32_t) override { return kUnserved; }
    OVariant getValue(const char*, uint32_t, bool) override { return OVariant(kUnserved); }
    OVariant getMinValue(const char*, uint32_t) override { return OVariant(kUnserved); }
    OVariant getMaxValue(const char*, uint32_t) override { return OVariant(kUnserved); }
    OVariant getDefaultValue(const char*, uint32_t) override { return OVariant(kUnserved); }
    OVariant getNominalValue(const char*, uint32_t) override { return OVariant(kUnserved); }
    uint32_t getScaling(const char*, uint32_t) override { return kUnserved; }
    OVariant getStepValue(const char*, uint32_t) override { return OVariant(kUnserved); }
    uint32_t getLevelCount(uint32_t* array, uint32_t words) override;
    uint32_t getArraySize(const char* rootIdText, uint32_t* array, uint32_t words, uint32_t level,
                          uint32_t* error) override;
    uint32_t setIndex(uint32_t* array, uint32_t words, uint32_t level, uint32_t index) override;
    uint32_t getIndex(uint32_t* array, uint32_t words, uint32_t level, uint32_t* error) override;
    uint32_t getIdArraySize(uint32_t* error) override;
    // A core-level array; the card text is not used here.
    uint32_t getNodeIds(uint32_t* array, uint32_t words, const char* rootIdText, const char* path, uint32_t length,
                        std::vector<uint32_t>* matches) override;
    uint32_t getChildCount(const char* rootIdText, const char* path, uint32_t size, uint32_t* error) override;
    const char* getChildName(const char* rootIdText, const char* path, uint32_t size, uint32_t child,
                             uint32_t* nameLength, uint32_t* error) override;
    uint32_t getChildNodeInfo(const char* rootIdText, const char* path, uint32_t size, uint32_t child,
                              uint32_t* error) override;
    bool isSameNode(const uint32_t* a, const uint32_t* b) override;
    uint32_t addObserver(IModelNodeObserverInternal*, uint32_t, uint32_t*, uint32_t, uint32_t,
                         const std::vector<uint32_t>*) override
    {
        return 0x80000000u;
    }
    uint32_t removeObserver(IModelNodeObserverInternal*, uint32_t, uint32_t*, uint32_t, uint32_t,
                            const std::vector<uint32_t>*) override
    {
        return 0x80000000u;
    }
    // The element walk of a path in the first root (match number m goes
    // into the top byte of the first index).
    uint32_t forEachElement(const char* path, uint32_t size, uint32_t match, IElementVisitor* visitor) override;
    uint32_t getModelAccess(const char* text, IModelAccess** access) override;
    uint32_t getModelAccessById(uint32_t, const char**, IModelAccess**) override { return 0x80000000u; }
    uint32_t setDefaultPrmsAll() override;
    uint32_t swapLocalCopies(uint32_t flag) override;
    uint32_t syncLocalCopies(uint32_t flag) override;
    uint32_t createLocalCopies() override;
    uint32_t deleteLocalCopies() override;

    // --- observation and notification -------------------------------------------
    uint32_t addObservation(const char* rootIdText, IModelNodeObserverInternal* observer, uint32_t cookie,
                            const uint32_t* array, uint32_t words, uint32_t kind);
    uint32_t removeObservation(const char* rootIdText, IModelNodeObserverInternal* observer, uint32_t cookie,
                               const uint32_t* array, uint32_t words, uint32_t kind);
    uint32_t notifyChanges(bool onlyUnflagged);
    uint32_t drainChanges();
    // action 1 adds, 0 removes the registry of a card root.
    uint32_t updateCardRoot(uint16_t action, const char* rootIdText);
    uint32_t queryRoot(char* name24, const char* rootIdText);

    // Reads the value a core-level array names in the root into *out; the
    // value is the caller's own, so readers on several tasks do not meet
    // here. 0, or kUnregistered / kNoCore (out left invalid).
    uint32_t readValueById(const char* rootIdText, const uint32_t* array, uint32_t words, uint32_t flag,
                           uint32_t option, OVariant* out) const;
    // readValueById with flag and option 0, keeping what the read learns of
    // the address's links in kept (the caller's own).
    uint32_t readValueByIdKept(const char* rootIdText, const uint32_t* array, uint32_t words,
                               DeviceControl::KeptLinkAnswer& kept, OVariant* out) const;
    // The next read of the same array by the same reader, straight to the
    // element kept by readValueByIdKept while the address is one no link
    // serves and everything that read checked still holds: true with *out
    // read, false (out undefined) when it must go the whole way instead.
    bool readKeptUnlinked(const uint32_t* array, uint32_t words, DeviceControl::KeptLinkAnswer& kept,
                          OVariant* out) const;

    uint32_t depth() const { return depth_; }
    IModelAccess* access() const { return access_; }

private:
    static constexpr uint32_t kUnserved = 0x80000002u;

    struct NodeRegistration {
        bool removed = false;
        uint32_t pass = 0;
        uint32_t cookie = 0;
        IModelNodeObserverInternal* observer = nullptr;
    };
    struct PlainRegistration {
        bool removed = false;
        uint32_t cookie = 0;
        IModelNodeObserverInternal* observer = nullptr;
    };
    struct PlainList {
        uint32_t lastPass = 0;
        std::vector<PlainRegistration> registrations;
    };
    using NodeKey = std::vector<uint32_t>;  // level count and node ids
    struct Registries {
        std::map<NodeKey, std::vector<NodeRegistration>> nodes;
        std::map<NodeKey, PlainList> plain;
    };

    void readRoots();
    // The registries of a root and the key of the node an observer's id array
    // names; false where the root is not this core's or the array is empty.
    bool observedNode(const char* rootIdText, const uint32_t* array, uint32_t words, Registries** registries,
                      NodeKey* key);
    uint32_t pass(bool onlyUnflagged, bool clear, bool deliver);
    void pace();

    IdleCallback idle_;
    std::string name_;
    std::vector<std::string> rootIds_;
    IModelAccess* access_;
    uint8_t clearOnRead_;
    uint32_t depth_;
    char childName_[24] = {};
    std::map<std::string, Registries> registries_;
    bool pacing_;
    uint32_t passCounter_ = 0;
    uint32_t lastPacing_ = 0;
};

} // namespace ModelFramework
