// A model data collection in front of another that names every edit root
// by its current-memory counterpart ("/Mixing" -> "/CurrentMixing"), so a
// client that knows only the edit roots reads and writes the current memory.
// Stateless beyond its inner reference: callable from any task.
#pragma once
#include <string>

#include "ModelDataCollection.h"

namespace ModelFramework {

class ModelCoreCollectionNimbusForCurrentWrapper : public IModelDataCollection {
public:
    explicit ModelCoreCollectionNimbusForCurrentWrapper(IModelDataCollection& inner) : inner_(inner) {}

    // At most one replacement per text, by the first rule that applies.
    static std::string rewrite(const char* text);

    const char* getName() override { return inner_.getName(); }
    bool hasNoIndices(const char* text) override;
    const char* getRootIdForCard(uint32_t cardIndex) override { return inner_.getRootIdForCard(cardIndex); }
    uint32_t getRootCount(uint32_t* count) override { return inner_.getRootCount(count); }
    const char* getRootIdAt(uint32_t position) override { return inner_.getRootIdAt(position); }
    const char* getCoreName(uint32_t rootId) override { return inner_.getCoreName(rootId); }
    uint32_t setValueWithRootId(const char* rootIdText, uint32_t* array, uint32_t words, const OVariant& value,
                                uint32_t option) override
    {
        return inner_.setValueWithRootId(rootIdText, array, words, value, option);
    }
    uint32_t setValueByIds(uint32_t* array, uint32_t words, const OVariant& value, uint32_t option) override
    {
        return inner_.setValueByIds(array, words, value, option);
    }
    uint32_t setValueByIdsAsAddressed(const uint32_t* array, uint32_t words, const OVariant& value) override
    {
        return inner_.setValueByIdsAsAddressed(array, words, value);
    }
    OVariant getValueWithRootId(const char* rootIdText, uint32_t* array, uint32_t words, uint32_t flag,
                                uint32_t option, uint32_t* error) override
    {
        return inner_.getValueWithRootId(rootIdText, array, words, flag, option, error);
    }
    OVariant getValueByIds(uint32_t* array, uint32_t words, uint32_t flag, uint32_t option, uint32_t* error) override
    {
        return inner_.getValueByIds(array, words, flag, option, error);
    }
    OVariant getValueByIdsKept(uint32_t* array, uint32_t words, DeviceControl::KeptLinkAnswer& kept,
                               uint32_t* error) override
    {
        return inner_.getValueByIdsKept(array, words, kept, error);
    }
    uint32_t readValueByIdsKept(uint32_t* array, uint32_t words, DeviceControl::KeptLinkAnswer& kept, KeptCore& core,
                                OVariant& out) override
    {
        return inner_.readValueByIdsKept(array, words, kept, core, out);
    }
    uint32_t setValue(const char* address, uint32_t size, const OVariant& value, bool scaled,
                      uint32_t option) override;
    OVariant getValue(const char* address, uint32_t size, bool scaled) override;
    OVariant getMinValue(const char* address, uint32_t size) override;
    OVariant getMaxValue(const char* address, uint32_t size) override;
    OVariant getDefaultValue(const char* address, uint32_t size) override;
    OVariant getNominalValue(const char* address, uint32_t size) override;
    uint32_t getScaling(const char* address, uint32_t size) override;
    OVariant getStepValue(const char* address, uint32_t size) override;
    uint32_t getLevelCount(uint32_t* array, uint32_t words) override { return inner_.getLevelCount(array, words); }
    uint32_t getArraySize(const char* rootIdText, uint32_t* array, uint32_t words, uint32_t level,
                          uint32_t* error) override
    {
        return inner_.getArraySize(rootIdText, array, words, level, error);
    }
    uint32_t setIndex(uint32_t* array, uint32_t words, uint32_t level, uint32_t index) override
    {
        return inner_.setIndex(array, words, level, index);
    }
    uint32_t getIndex(uint32_t* array, uint32_t words, uint32_t level, uint32_t* error) override
    {
        return inner_.getIndex(array, words, level, error);
    }
    uint32_t getIdArraySize(uint32_t* error) override { return inner_.getIdArraySize(error); }
    uint32_t getNodeIds(uint32_t* array, uint32_t words, const char* cardText, const char* address, uint32_t length,
                        std::vector<uint32_t>* matches) override;
    uint32_t getChildCount(const char* rootIdText, const char* address, uint32_t size, uint32_t* error) override;
    const char* getChildName(const char* rootIdText, const char* address, uint32_t size, uint32_t child,
                             uint32_t* nameLength, uint32_t* error) override;
    uint32_t getChildNodeInfo(const char* rootIdText, const char* address, uint32_t size, uint32_t child,
                              uint32_t* error) override;
    bool isSameNode(const uint32_t* a, const uint32_t* b) override { return inner_.isSameNode(a, b); }
    uint32_t addObserver(IModelNodeObserverInternal* observer, uint32_t cookie, uint32_t* array, uint32_t words,
                         uint32_t kind, const std::vector<uint32_t>* matches) override
    {
        return inner_.addObserver(observer, cookie, array, words, kind, matches);
    }
    uint32_t removeObserver(IModelNodeObserverInternal* observer, uint32_t cookie, uint32_t* array, uint32_t words,
                            uint32_t kind, const std::vector<uint32_t>* matches) override
    {
        return inner_.removeObserver(observer, cookie, array, words, kind, matches);
    }
    uint32_t forEachElement(const char* address, uint32_t size, uint32_t ignored, IElementVisitor* visitor) override;
    uint32_t getModelAccess(const char* address, IModelAccess** access) override;
    uint32_t getModelAccessById(uint32_t rootId, const char** rootIdText, IModelAccess** access) override
    {
        return inner_.getModelAccessById(rootId, rootIdText, access);
    }
    uint32_t setDefaultPrmsAll() override { return inner_.setDefaultPrmsAll(); }
    uint32_t swapLocalCopies(uint32_t flag) override { return inner_.swapLocalCopies(flag); }
    uint32_t syncLocalCopies(uint32_t flag) override { return inner_.syncLocalCopies(flag); }
    uint32_t createLocalCopies() override { return inner_.createLocalCopies(); }
    uint32_t deleteLocalCopies() override { return inner_.deleteLocalCopies(); }

private:
    IModelDataCollection& inner_;
};

} // namespace ModelFramework
