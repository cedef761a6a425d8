// The memory factory of the record layer with libraries: plain libraries, and
// for the libraries whose entries also keep rack data the rack wrapper over
// the rack store the model hands in.
#pragma once

#include "CollectionBase.h"
#include "LibrarySettings.h"

namespace vega {

class CoralRackMmsStore;

class CLibraryFactory : public CCollectionFactory {
public:
    explicit CLibraryFactory(const LibraryRevisionSettings& settings = MainLibraryRevision(),
                             const RecordRevisionSettings& revision = MainRecordRevision(),
                             CoralRackMmsStore* rackStore = nullptr)
        : CCollectionFactory(revision), settings_(settings), revision_(revision), rackStore_(rackStore)
    {
    }
    IMemLibrary* CreateLibrary(CMixerMemory* memory, uint32_t number, IMemLibrary* shared) override;
    void SetRackStore(CoralRackMmsStore* store) { rackStore_ = store; }

private:
    const LibraryRevisionSettings& settings_;
    const RecordRevisionSettings& revision_;
    CoralRackMmsStore* rackStore_;
};

// Rack library index of a library number; kRackLibraryCount when it keeps no rack data.
uint32_t RackLibraryOf(const LibraryRevisionSettings& settings, uint32_t number);

}  // namespace vega
