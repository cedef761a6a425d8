// The MBDF block kinds of the console application: "#HALDEN CUSTOM LIBRARY"
// (a custom library's text: the library contents' own block kind) and the
// export of one facade's root into a "#MMS FACADE" block, as the history
// backup writes them.
#pragma once

#include <cstdint>

#include "MBDFBlock.h"
#include "MBDFMMSBlocks.h"
#include "contents/LibraryContents.h"

namespace MMSFUNC {

// What a "#MMS FACADE" export needs of a facade: the size and the export
// data of its root (a null root name means the facade's own root).
class IFacadeExportSource {
public:
    virtual ~IFacadeExportSource() = default;
    virtual uint32_t getExportDataSize(uint32_t* size, const char* rootName) = 0;
    virtual uint32_t exportData(void* buffer, uint32_t size, uint32_t* written, const char* rootName) = 0;
};

// Clears the block and fills it: tag, sub-name (at most 12 characters, the
// sub-name area's width), the export data of the root. 0x80000001 for a
// missing source, a tag or sub-name that does not fit, an export size of 0
// or any failure of the source; 0x80000005 when no buffer could be had.
uint32_t exportFacade(MBDFMMSFacadeBlock& block, const char* subName, IFacadeExportSource* source,
                      const char* rootName);
// "#MMS FACADE" registration, once per process, for every reader of backups.
uint32_t registerMMSFacadeBlockFactory();

} // namespace MMSFUNC
