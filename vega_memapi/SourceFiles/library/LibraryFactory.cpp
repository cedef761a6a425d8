#include "LibraryFactory.h"

#include "CoralRackLibWrapper.h"

namespace vega {

uint32_t RackLibraryOf(const LibraryRevisionSettings& settings, uint32_t number)
{
    for (uint32_t k = 0; k < kRackLibraryCount; ++k)
        if (settings.rackLibraries[k] == number) return k;
    return kRackLibraryCount;
}

IMemLibrary* CLibraryFactory::CreateLibrary(CMixerMemory* memory, uint32_t number, IMemLibrary*)
{
    if (rackStore_ && RackLibraryOf(settings_, number) < kRackLibraryCount)
        return new CCoralRackLibWrapper(memory, rackStore_, settings_, revision_);
    return new CLibraryBase(memory, settings_, revision_);
}

}  // namespace vega
