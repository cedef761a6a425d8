// Temporary fields, struct conversion between record layouts and the first
// value of a cut (format notes in MmsStruct.h).
#include "MmsStruct.h"

#include <cstring>
#include <new>
#include <vector>

#include "ExportData.h"
#include "ExportDataAccessor.h"

using namespace MMS;

MMS::Result mmsCreateField(Field** field, const char* rootId, const RootMemoryInfo* description, IMutex* mutex)
{
    if (!field)
        return kErrArgument;
    *field = nullptr;
    if (!rootId || !description)
        return kErrArgument;
    Field* f = nullptr;
    try {
        f = new Field(nullptr, mutex);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    Result r = f->beginDefinition();
    if (!isFailure(r))
        r = f->defineRootByCopy(rootId, description);
    if (!isFailure(r))
        r = f->endDefinition(true);
    if (!isFailure(r))
        r = f->setDefaultPrms(rootId, 0, false, 0);
    if (isFailure(r) && r != kErrAbsent) {
        delete f;
        return r;
    }
    *field = f;
    return kOk;
}

namespace {

// One record of a struct layout, brought into export data of its own in host
// order: header, the description's records, then the record's values.
struct StructImage {
    std::vector<uint8_t> bytes;
    bool bigEndian = false;
    uint32_t tagOffset = kExportHeaderSize;
    uint32_t tagLength = 0;
    uint32_t valueOffset = 0;
    uint32_t valueLength = 0;
};

// Reads a description and checks that dataLength is the record size it
// gives; only then is anything allocated (the lengths are the caller's).
Result describe(const void* description, uint32_t descriptionLength, uint32_t dataLength, ExportHeader* header,
                StoredCollection* top)
{
    if (!description)
        return kErrArgument;
    const auto* d = static_cast<const uint8_t*>(description);
    Result r = readExportHeader(d, descriptionLength, header);
    if (isFailure(r))
        return kErrArgument;
    r = parseStoredRecords(d + header->headerLength, header->tagLength, header->bigEndian, top);
    if (isFailure(r))
        return kErrArgument;
    const uint64_t size = uint64_t(top->arraySize) * top->stride;
    if (top->dataOffset != 0 || size != dataLength)
        return kErrArgument;
    return kOk;
}

Result makeImage(const void* description, uint32_t descriptionLength, const void* data, uint32_t dataLength,
                 StructImage* image)
{
    ExportHeader h;
    StoredCollection top;
    if (Result r = describe(description, descriptionLength, dataLength, &h, &top); isFailure(r))
        return r;
    if (dataLength && !data)
        return kErrArgument;
    image->bigEndian = h.bigEndian;
    image->tagLength = h.tagLength;
    image->valueOffset = kExportHeaderSize + h.tagLength;
    image->valueLength = dataLength;
    image->bytes.resize(size_t(image->valueOffset) + dataLength);
    writeExportHeader(image->bytes.data(), h.bigEndian, h.functionName, h.version, nullptr, h.tagLength,
                      dataLength);
    std::memcpy(image->bytes.data() + kExportHeaderSize,
                static_cast<const uint8_t*>(description) + h.headerLength, h.tagLength);
    if (dataLength)
        std::memcpy(image->bytes.data() + image->valueOffset, data, dataLength);
    Result r = convertExportToHost(image->bytes.data(), static_cast<uint32_t>(image->bytes.size()));
    return isFailure(r) ? kErrArgument : kOk;
}

} // namespace

MMS::Result mmsConvertStruct(const void* targetDescription, uint32_t targetDescriptionLength, void* targetData,
                             uint32_t targetLength, const void* sourceDescription, uint32_t sourceDescriptionLength,
                             const void* sourceData, uint32_t sourceLength)
{
    StructImage target, source;
    Result r = makeImage(targetDescription, targetDescriptionLength, targetData, targetLength, &target);
    if (isFailure(r))
        return r;
    r = makeImage(sourceDescription, sourceDescriptionLength, sourceData, sourceLength, &source);
    if (isFailure(r))
        return r;
    // The copy between layouts of the export accessors does the matching.
    r = mms_copyExportedCollectionById(target.bytes.data(), static_cast<uint32_t>(target.bytes.size()),
                                       source.bytes.data(), static_cast<uint32_t>(source.bytes.size()), nullptr,
                                       nullptr, nullptr, 0);
    if (isFailure(r))
        return r;
    uint8_t* values = target.bytes.data() + target.valueOffset;
    if (target.bigEndian) {
        r = convertBodyToBig(target.bytes.data() + target.tagOffset, target.tagLength, values, target.valueLength);
        if (isFailure(r))
            return r;
    }
    if (target.valueLength)
        std::memcpy(targetData, values, target.valueLength);
    return kOk;
}

MMS::Result mms_getFirstLeafData(uint8_t** leafData, const uint8_t** record, uint32_t* elementCount,
                                 uint32_t* elementSize, uint32_t* bitPosition, void* data, uint32_t length,
                                 const char* rootId)
{
    if (!data)
        return kErrArgument;
    uint8_t* block = nullptr;
    uint32_t blockLength = 0;
    Result r = mms_findRootBlock(&block, &blockLength, data, length, rootId);
    if (isFailure(r))
        return r;
    ExportHeader h;
    r = readExportHeader(block, blockLength, &h);
    if (isFailure(r))
        return r;
    StoredCollection top;
    r = parseStoredRecords(block + h.headerLength, h.tagLength, h.bigEndian, &top);
    if (isFailure(r))
        return r;
    // The first element of every level: parameters come before the child
    // collections in a collection's element, so the first parameter met on
    // the way down along first children is the first leaf.
    const StoredCollection* c = &top;
    uint64_t offset = top.dataOffset;
    while (c->parameters.empty()) {
        if (c->children.empty() || c->arraySize == 0)
            return kErrNoEntry;
        c = &c->children.front();
        offset += c->dataOffset;
    }
    if (c->arraySize == 0)
        return kErrNoEntry;
    const StoredParameter& p = c->parameters.front();
    offset += p.dataOffset;
    const uint64_t bytes =
        isStoredBits(p) ? (p.bitPosition + p.arraySize + 7) / 8 : uint64_t(p.elementSize) * p.arraySize;
    if (offset + bytes > h.dataLength)
        return kErrArgument;
    if (leafData)
        *leafData = block + h.headerLength + h.tagLength + offset;
    if (record)
        *record = p.record;
    if (elementCount)
        *elementCount = p.arraySize;
    if (elementSize)
        *elementSize = p.elementSize;
    if (bitPosition)
        *bitPosition = p.bitPosition;
    return kOk;
}
