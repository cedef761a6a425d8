// The model data collection of one UI side: a map from root id to model
// core, each registered under its entry name ("/Mixing", "/TARN101_Processing").
// Read-only after construction but for the resolved addresses it keeps;
// callers from several threads meet in the memories' own locks.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDataCollection.h"

namespace ModelFramework {

class ModelCoreCollection : public IModelDataCollection {
public:
    explicit ModelCoreCollection(const UI::IModelDefineInterface* owner) : owner_(owner), serial_(nextSerial()) {}
    ~ModelCoreCollection() override = default;

    // A second core for the same root is ignored.
    uint32_t addCore(ModelCore* core, uint32_t unitType, uint32_t unitNumber, uint32_t rootKind);

    const char* getName() override { return "/"; }
    bool hasNoIndices(const char* text) override { return text && std::string(text).find(':') == std::string::npos; }
    const char* getRootIdForCard(uint32_t) override { return "/"; }
    uint32_t getRootCount(uint32_t* count) override
    {
        if (count)
            *count = 0;
        return 0;
    }
    const char* getRootIdAt(uint32_t) override { return nullptr; }
    const char* getCoreName(uint32_t rootId) override;
    uint32_t setValueWithRootId(const char* rootIdText, uint32_t* array, uint32_t words, const OVariant& value,
                                uint32_t option) override;
    uint32_t setValueByIds(uint32_t* array, uint32_t words, const OVariant& value, uint32_t option) override;
    uint32_t setValueByIdsAsAddressed(const uint32_t* array, uint32_t words, const OVariant& value) override;
    OVariant getValueWithRootId(const char* rootIdText, uint32_t* array, uint32_t words, uint32_t flag,
                                uint32_t option, uint32_t* error) override;
    OVariant getValueByIds(uint32_t* array, uint32_t words, uint32_t flag, uint32_t option, uint32_t* error) override;
    OVariant getValueByIdsKept(uint32_t* array, uint32_t words, DeviceControl::KeptLinkAnswer& kept,
                               uint32_t* error) override;
    uint32_t readValueByIdsKept(uint32_t* array, uint32_t words, DeviceControl::KeptLinkAnswer& kept, KeptCore& core,
                                OVariant& out) override;
    uint32_t setValue(const char* address, uint32_t size, const OVariant& value, bool scaled,
                      uint32_t option) override;
    OVariant getValue(const char* address, uint32_t size, bool scaled) override;
    OVariant getMinValue(const char* address, uint32_t size) override;
    OVariant getMaxValue(const char* address, uint32_t size) override;
    OVariant getDefaultValue(const char* address, uint32_t size) override;
    OVariant getNominalValue(const char* address, uint32_t size) override;
    uint32_t getScaling(const char* address, uint32_t size) override;
    OVariant getStepValue(const char* address, uint32_t size) override;
    uint32_t getLevelCount(uint32_t* array, uint32_t words) override;
    uint32_t getArraySize(const char* rootIdText, uint32_t* array, uint32_t words, uint32_t level,
                          uint32_t* error) override;
    uint32_t setIndex(uint32_t* array, uint32_t words, uint32_t level, uint32_t index) override;
    uint32_t getIndex(uint32_t* array, uint32_t words, uint32_t level, uint32_t* error) override;
    uint32_t getIdArraySize(uint32_t* error) override;
    uint32_t getNodeIds(uint32_t* array, uint32_t words, const char* cardText, const char* address, uint32_t length,
                        std::vector<uint32_t>* matches) override;
    uint32_t getChildCount(const char* rootIdText, const char* address, uint32_t size, uint32_t* error) override;
    const char* getChildName(const char* rootIdText, const char* address, uint32_t size, uint32_t child,
                             uint32_t* nameLength, uint32_t* error) override;
    uint32_t getChildNodeInfo(const char* rootIdText, const char* address, uint32_t size, uint32_t child,
                              uint32_t* error) override;
    bool isSameNode(const uint32_t* a, const uint32_t* b) override;
    uint32_t addObserver(IModelNodeObserverInternal* observer, uint32_t cookie, uint32_t* array, uint32_t words,
                         uint32_t kind, const std::vector<uint32_t>* matches) override;
    uint32_t removeObserver(IModelNodeObserverInternal* observer, uint32_t cookie, uint32_t* array, uint32_t words,
                            uint32_t kind, const std::vector<uint32_t>* matches) override;
    uint32_t forEachElement(const char* address, uint32_t size, uint32_t ignored, IElementVisitor* visitor) override;
    uint32_t getModelAccess(const char* address, IModelAccess** access) override;
    uint32_t getModelAccessById(uint32_t rootId, const char** rootIdText, IModelAccess** access) override;
    uint32_t setDefaultPrmsAll() override;
    uint32_t swapLocalCopies(uint32_t flag) override;
    uint32_t syncLocalCopies(uint32_t flag) override;
    uint32_t createLocalCopies() override;
    uint32_t deleteLocalCopies() override;

private:
    struct Entry {
        ModelCore* core;
        std::string name;
    };
    struct Resolved {
        const char* rootIdText = nullptr;
        IModelAccess* access = nullptr;
        std::vector<uint32_t> array;
        uint32_t depth = 0;
        const uint32_t* ids() const { return array.data() + 2; }
        const uint32_t* indices() const { return array.data() + 2 + depth; }
        uint32_t levels() const { return array[1]; }
    };

    // A ModelCore's registration or removal of an observer.
    using Observation = uint32_t (ModelCore::*)(const char*, IModelNodeObserverInternal*, uint32_t, const uint32_t*,
                                                uint32_t, uint32_t);

    // Every root an address matched: the one in its id array, then the
    // others getNodeIds listed after the first.
    static std::vector<uint32_t> matchedRoots(uint32_t first, const std::vector<uint32_t>* matches);
    // Applies an observation at every matched root; succeeds where any root took it.
    uint32_t observeRoots(Observation observation, IModelNodeObserverInternal* observer, uint32_t cookie,
                          const uint32_t* array, uint32_t words, uint32_t kind, const std::vector<uint32_t>* matches);
    uint32_t findRootId(const char* text, uint32_t length, std::vector<uint32_t>* matches, size_t* elementLength) const;
    // The core registered under `key`, with the root text of `rootId`'s card.
    uint32_t coreAt(uint32_t key, uint32_t rootId, ModelCore** core, const char** rootIdText) const;
    uint32_t findCore(uint32_t rootId, ModelCore** core, const char** rootIdText) const;
    uint32_t resolveAddress(const char* address, Resolved* out);
    uint32_t resolveUncached(const char* address, Resolved* out);
    uint32_t checkArray(const uint32_t* array, uint32_t words, bool clearCard, ModelCore** core,
                        const char** rootIdText) const;

    // An address's node ids depend only on the definitions of its root,
    // which do not change once the cores are registered: an address read
    // again and again (every value of every scene) is looked up by name once.
    // Only addresses that resolved are kept, each with the root text it was
    // resolved in; an address of a card, whose root comes and goes with the
    // card, is resolved every time. A read of a kept address touches its
    // slot and its entry, whose one block holds the ids and the text.
    struct KeptAddress {
        size_t hash = 0;
        uint32_t words = 0;  // of the id array, which the text follows in the block
        uint32_t length = 0;
        std::unique_ptr<uint32_t[]> block;
        std::string rootIdText;
        const uint32_t* array() const { return block.get(); }
        std::string_view text() const { return {reinterpret_cast<const char*>(block.get() + words), length}; }
    };
    struct KeptSlot {
        uint32_t tag = 0;    // the hash's upper half
        uint32_t entry = 0;  // the entry's place + 1; 0 is a free slot
    };
    static constexpr size_t kNotKept = SIZE_MAX;
    size_t findKept(std::string_view text, size_t hash) const;
    void keep(std::string_view text, size_t hash, const Resolved& resolved);

    const UI::IModelDefineInterface* owner_;
    uint32_t idArraySize_ = 2;
    // Cores are only ever added, and a root's core is never replaced: what a
    // reader kept of one (KeptCore) holds while this collection lives. The
    // serial tells this collection from a later one at the same place.
    std::map<uint32_t, Entry> cores_;
    static uint64_t nextSerial();
    const uint64_t serial_;
    std::shared_mutex keptLock_;
    std::deque<KeptAddress> kept_;
    std::vector<KeptSlot> keptSlots_;  // open addressing; a power of two, at most half taken
};

} // namespace ModelFramework
