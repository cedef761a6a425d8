#include "console_blocks.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "MBDF.h"

namespace MMSFUNC {

namespace {

uint32_t fillFacadeBlock(MBDFMMSFacadeBlock& block, const char* subName, IFacadeExportSource* source,
                         const char* rootName)
{
    if (source == nullptr || subName == nullptr)
        return 0x80000001;
    // The sub-name area is 12 bytes wide; a longer name would be cut.
    if (std::strlen(subName) > FILECACHE::MBDFAbstractBlock::kNameAreaSize - block.getTagFieldLength()
        || block.setTag(MBDFMMSFacadeBlock::kTag) != FILECACHE::kOk || block.setSubName(subName) != FILECACHE::kOk)
        return 0x80000001;
    uint32_t size = 0;
    if ((source->getExportDataSize(&size, rootName) & 0x80000000u) || size == 0)
        return 0x80000001;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return 0x80000005;
    }
    uint32_t written = 0;
    if ((source->exportData(buffer.data(), size, &written, rootName) & 0x80000000u) || written == 0
        || written > size || block.setData(buffer.data(), written) != FILECACHE::kOk)
        return 0x80000001;
    return 0;
}

} // namespace

uint32_t registerMMSFacadeBlockFactory()
{
    return MBDFMMSFacadeBlock::registerFactory();
}

uint32_t exportFacade(MBDFMMSFacadeBlock& block, const char* subName, IFacadeExportSource* source,
                      const char* rootName)
{
    block.clear();
    const uint32_t r = fillFacadeBlock(block, subName, source, rootName);
    // A block that could not be filled stays empty, and so invalid.
    if (r != 0)
        block.clear();
    return r;
}

} // namespace MMSFUNC
