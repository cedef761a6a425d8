#include "config/OlderDataSupport.h"

#include <cstring>
#include <vector>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "config/DataContainerForNimbus.h"

namespace MMSFUNC {

uint32_t pathLength(const char* path)
{
    return path ? uint32_t(std::strlen(path)) : 0;
}

Stored storedOf(IDataContainer* container, uint32_t fieldIndex)
{
    Stored s;
    if (container) {
        s.data = container->getData(fieldIndex);
        s.size = s.data ? container->getSize(fieldIndex) : 0;
    }
    return s;
}

uint32_t presence(const Stored& stored, const char* path)
{
    if (!stored)
        return 0x80000000u;
    uint32_t type = 0;
    const uint32_t r = mms_getExportedPrmType(&type, stored.data, stored.size, nullptr, path, pathLength(path));
    if (r == 0)
        return 1;
    if (r == 0x80000006u || r == 0x80000007u)
        return 0;
    return 0x80000000u;
}

Range::Range(std::initializer_list<uint32_t> first, std::initializer_list<uint32_t> last)
{
    uint32_t k = 0;
    for (uint32_t v : first)
        if (k < 5)
            from[k++] = v;
    levels = k;
    k = 0;
    for (uint32_t v : last)
        if (k < 5)
            to[k++] = v;
}

uint32_t Range::count() const
{
    uint32_t n = 1;
    for (uint32_t k = 0; k < levels; ++k)
        n *= to[k] - from[k] + 1;
    return n;
}

uint32_t readStored(OVariantArray& values, const Stored& stored, const char* path, const Range& range)
{
    if (!stored || !values.isSetUp())
        return 0x80000000u;
    const uint32_t r = mms_getExportedArrayValues(&values, stored.data, stored.size, nullptr, path, pathLength(path),
                                                  range.from, range.to, range.levels);
    return (r & 0x80000000u) ? r : 0;
}

uint32_t readLive(OVariantArray& values, MMS::IField* field, const char* path, const Range& range)
{
    if (!field || !values.isSetUp())
        return 0x80000000u;
    const uint32_t r = field->getPrmArray(&values, nullptr, nullptr, nullptr, path, pathLength(path), range.from,
                                          range.to, range.levels, false, 0);
    return (r & 0x80000000u) ? r : 0;
}

uint32_t writeLive(const OVariantArray& values, MMS::IField* field, const char* path, const Range& range)
{
    if (!field || !values.isSetUp())
        return 0x80000000u;
    const uint32_t r = field->setPrmArrayRange(values, nullptr, path, pathLength(path), range.from, range.to,
                                               range.levels, false, false, 0, 0, 0, nullptr, nullptr);
    return (r & 0x80000000u) ? r : 0;
}

namespace {

// Up to five path indices into a field's index array; answers how many.
uint32_t packIndices(std::initializer_list<uint32_t> indices, uint32_t (&idx)[5])
{
    uint32_t n = 0;
    for (uint32_t v : indices)
        if (n < 5)
            idx[n++] = v;
    return n;
}

} // namespace

uint32_t writeLiveValue(const OVariant& value, MMS::IField* field, const char* path,
                        std::initializer_list<uint32_t> indices)
{
    if (!field)
        return 0x80000000u;
    uint32_t idx[5] = {};
    const uint32_t n = packIndices(indices, idx);
    const uint32_t r =
        field->setPrm(value, nullptr, path, pathLength(path), idx, n, false, 0, 0, 0, nullptr);
    return (r & 0x80000000u) ? r : 0;
}

uint32_t copyRange(MMS::IField* field, const Stored& stored, const char* path, const Range& range, int type,
                   uint32_t elementSize)
{
    OVariantArray values(type, elementSize, range.count());
    uint32_t r = readStored(values, stored, path, range);
    if (r == 0)
        r = writeLive(values, field, path, range);
    return r;
}

uint32_t storedArraySize(uint32_t* count, const Stored& stored, const char* path)
{
    if (!stored || !count)
        return 0x80000000u;
    const uint32_t r = mms_getExportedArraySize(count, stored.data, stored.size, nullptr, path, pathLength(path));
    return (r & 0x80000000u) ? r : 0;
}

uint32_t cutAndImport(MMS::IField* field, const Stored& stored, const char* path,
                      std::initializer_list<uint32_t> indices, void* filter, uint32_t filterSize,
                      const char* targetPath)
{
    if (!field || !stored)
        return 0x80000000u;
    uint32_t idx[5] = {};
    const uint32_t n = packIndices(indices, idx);
    uint32_t size = 0;
    uint32_t r = mms_getSubExportSize(&size, stored.data, stored.size, nullptr, path, pathLength(path), idx, n, false,
                                      false);
    if ((r & 0x80000000u) || size == 0)
        return 0x80000000u;
    std::vector<uint8_t> cut(size);
    uint32_t written = 0;
    r = mms_extractSubExport(cut.data(), &written, size, stored.data, stored.size, nullptr, path, pathLength(path),
                             idx, n, false, false);
    if (r & 0x80000000u)
        return r;
    const char* target = targetPath ? targetPath : path;
    r = field->importData(cut.data(), written, filter, filterSize, nullptr, target, pathLength(target), idx, n, false,
                          0, 0, 0, nullptr);
    return (r & 0x80000000u) ? r : 0;
}

} // namespace MMSFUNC
