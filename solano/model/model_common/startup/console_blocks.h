// The MBDF block kinds of the console application: "#HALDEN CUSTOM LIBRARY"
// (a custom library's text) and the export of one facade's root into a
// "#MMS FACADE" block, as the history backup writes them.
#pragma once

#include <cstdint>

#include "MBDFBlock.h"
#include "MBDFMMSBlocks.h"

namespace MMSFUNC {

// Tag field of 23 bytes, no sub-name beyond one zero byte, no info part,
// the custom-library text as its data part (without a terminating zero).
class HaldenPresetCustomBlock : public FILECACHE::MBDFAbstractBlock {
public:
    static constexpr const char* kTag = "#HALDEN CUSTOM LIBRARY";
    uint32_t getTagFieldLength() const override { return 23; }
    // The exact tag and a data part that is not empty.
    bool isValid() const override;
    // A cleared block with the tag and the text.
    uint32_t setText(const char* text, uint32_t length);
    // Registers the kind's factory once per process; the library item's
    // constructor shares the once-flag, whoever runs first registers.
    static uint32_t registerFactory();
};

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
