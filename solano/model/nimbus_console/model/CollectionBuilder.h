// Makes the model data of one UI side: a facade from the item registry for
// every root the model define interface lists, a model access over each,
// one model core per root and the model data collection that registers them.
// It also switches roots with a preview twin between their plain and preview
// memories, switches numbered twins between unit 0 and unit 1, lists the card
// roots that appeared or vanished, and runs the cores' notification passes.
// All of it runs on the UI task that owns the builder.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ModelCore.h"
#include "ModelCoreCollection.h"
#include "ModelDefineInterface.h"

namespace ModelFramework {

class IFacadeLink;
class MMSFacadeWrapper;

// A root that appeared (action 1) or vanished (action 0).
struct RootChange {
    uint16_t action;
    uint8_t unitType;
    uint8_t unitNumber;
    int32_t rootKind;
    uint8_t cardKind;
    uint8_t cardIndex;
};

class ModelCoreCollectionBuilder {
public:
    ModelCoreCollectionBuilder(uint16_t taskId, const UI::IModelDefineInterface* define, uint32_t side,
                               ModelCore::IdleCallback idle);
    ~ModelCoreCollectionBuilder();
    ModelCoreCollectionBuilder(const ModelCoreCollectionBuilder&) = delete;
    ModelCoreCollectionBuilder& operator=(const ModelCoreCollectionBuilder&) = delete;

    uint32_t build(bool registerClient);
    ModelCoreCollection* getCollection() const { return collection_.get(); }
    IModelAccess* getModelAccess(uint32_t unitType, uint32_t unitNumber, uint32_t rootKind) const;
    uint32_t getEntryCount() const { return uint32_t(entries_.size()); }
    IModelAccess* getEntry(uint32_t position, uint32_t* unitType, uint32_t* unitNumber, uint32_t* rootKind) const;
    ModelCore* findCore(uint32_t unitType, uint32_t unitNumber, uint32_t rootKind) const;
    uint32_t notifyAll(bool onlyUnflagged);
    uint32_t drainAll();
    uint32_t beginUpdateAll();
    uint32_t endUpdateAll();
    uint32_t getSceneEditFlag(uint8_t* flag) const;
    uint32_t getRootChanges(std::vector<RootChange>* list) const;
    uint32_t selectPreviewMemory(bool preview);
    uint32_t selectNumberedTwin(bool unitZero);
    // "Engine00/Mixing", "TARN101/Processing", "Engine00/PreviewMixing"; 1
    // for a root without item name (skipped).
    uint32_t formatRootItemPath(std::string* out, uint32_t unitType, uint32_t unitNumber, uint32_t rootKind,
                                uint32_t variant) const;

private:
    struct Entry {
        IModelAccess* access = nullptr;
        std::unique_ptr<ModelCore> core;
        uint8_t unitType = 0;
        uint8_t unitNumber = 0;
        uint32_t rootKind = 0;
    };
    struct Row {
        const UI::RootDefinition* definition;
        uint32_t unitNumber;
    };

    std::vector<Row> rows() const;
    uint32_t acquire(uint32_t unitType, uint32_t unitNumber, uint32_t rootKind, uint32_t variant, bool registerClient,
                     uint32_t eventBits, uint32_t clientId);
    uint32_t makeWrapper(uint32_t unitType, uint32_t unitNumber, uint32_t rootKind, uint32_t variant);
    IFacadeLink* publish(IFacadeLink* facade, uint32_t unitType, uint32_t unitNumber, uint32_t rootKind);
    uint32_t release(uint32_t unitType, uint32_t unitNumber, uint32_t rootKind, uint32_t variant);
    static uint32_t key(uint32_t unitType, uint32_t unitNumber, uint32_t rootKind, uint32_t variant);

    uint16_t taskId_;
    const UI::IModelDefineInterface* define_;
    std::map<uint32_t, IFacadeLink*> facades_;
    std::map<uint32_t, std::unique_ptr<MMSFacadeWrapper>> accesses_;
    uint32_t side_;
    std::vector<Entry> entries_;
    ModelCore::IdleCallback idle_;
    std::unique_ptr<ModelCoreCollection> collection_;
};

} // namespace ModelFramework
