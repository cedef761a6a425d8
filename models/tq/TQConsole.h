// The console memory of one TQ model object: the TQ model table, the memory
// built from it with its libraries and collections, and the Coral rack whose
// store the rack libraries keep their rack entries in. Nothing here is shared
// with another model object.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "CoralRack.h"
#include "LibraryBase.h"
#include "LibraryFactory.h"
#include "LibrarySettings.h"
#include "MixerMemory.h"
#include "SceneUpgrade.h"
#include "TqModelTable.h"
#include "TqRackStore.h"
#include "TqRules.h"

namespace tq {

// The memory's values as the record upgrades and the rack geometry read them.
class MemoryValues final : public ILiveValues {
public:
    explicit MemoryValues(vega::CMixerMemory& memory) : memory_(memory) {}
    int32_t Value(uint32_t element, uint32_t instance, uint32_t param) const override;

private:
    vega::CMixerMemory& memory_;
};

class TQConsole {
public:
    // Throws ConverterException when the memory or the rack cannot be built.
    TQConsole();
    ~TQConsole();
    TQConsole(const TQConsole&) = delete;
    TQConsole& operator=(const TQConsole&) = delete;

    vega::CMixerMemory& Memory() { return *memory_; }
    vega::CLibraryBase* Library(uint32_t number) const;
    vega::CCollectionBase* Collection(uint32_t number) const;
    rack::CoralRack& Rack() { return *rack_; }
    const ILiveValues& Values() const { return *values_; }

    // Notes in the memory that the rack was edited (element 415, channel 0,
    // parameter 2, written and marked in every plane); answers 0. The rack
    // controller of a plug-in host calls it with 1 on the thread that owns
    // this memory.
    int32_t SetRackEditedFlag(int32_t value);

    // Clears the memory to its initial state (all of it, or keeping the
    // setup) as a console does: the effect types of its own engine ready.
    void Clear(bool all);

    // Clears the memory keeping the setup and puts the record of the given
    // collection back as it was. Such a reset writes what every one before
    // it wrote from the same record, so once a few have run in full from one
    // record and wrote each byte alike, the later ones from that record
    // write those bytes again; where they did not, every reset runs in full.
    // With MIXPORT_CHECK_RESET set in the environment each quick reset also
    // runs in full from the same state and the two are compared byte for
    // byte; a difference throws ConverterException.
    void ClearKeeping(uint32_t collection);

private:
    void ClearInFull(bool all);
    void CheckQuickClear(const std::function<void()>& full);

    vega::tq::CTqModelTable table_;
    std::unique_ptr<rack::CoralRack> rack_;
    std::unique_ptr<rack::TqRackStore> rackStore_;
    vega::LibraryRevisionSettings librarySettings_;
    std::unique_ptr<vega::CLibraryFactory> factory_;
    std::unique_ptr<vega::MemAreaStorage> areas_;
    std::unique_ptr<vega::CMixerMemory> memory_;
    std::unique_ptr<vega::tq::TqRuleBinding> rules_;
    std::unique_ptr<MemoryValues> values_;
    // Resets learnt from, and the patch that stands for them after.
    static constexpr uint32_t kResetsBeforeLearning = 2;
    static constexpr uint32_t kClearsLearnt = 3;
    uint32_t fullResets_ = 0;
    struct Learning {
        std::vector<uint8_t> record;
        vega::MemClearLearning clears;
        vega::MemClearBefore before;
    };
    struct Quick {
        std::vector<uint8_t> record;
        vega::MemPatch patch;
    };
    std::unique_ptr<Learning> learning_ = std::make_unique<Learning>();
    std::unique_ptr<Quick> quick_;
    bool checkClears_ = false;
};

} // namespace tq
