#include "FieldData.h"

#include "contents/Results.h"

#include <cstring>
#include <memory>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "FieldImpl.h"
#include "Root.h"
#include "filters/AbstractFilter.h"

namespace MMSFUNC {

namespace {

// One index range per level: the whole level for -1, else the one index.
void levelRanges(const MMSAddress& address, uint32_t* from, uint32_t* to)
{
    for (uint32_t level = 0; level < MMSAddress::kMaxLevels; ++level) {
        if (level >= address.levelCount()) {
            from[level] = to[level] = 0;
        } else if (address.isIndexWildcard(level)) {
            from[level] = 0;
            to[level] = address.getMaxIndex(level);
        } else {
            from[level] = to[level] = uint32_t(address.getIndex(level));
        }
    }
}

bool wildcardAboveLast(const MMSAddress& address)
{
    for (uint32_t level = 0; level + 1 < address.levelCount(); ++level)
        if (address.isIndexWildcard(level))
            return true;
    return false;
}

// Walks every element under a walk address (children expanded, every index
// of a child's last level), handing each leaf to visit. Results ORed.
template <class Visit>
uint32_t walkLeaves(const MMSAddress& at, Visit&& visit)
{
    const uint32_t children = at.getChildCount();
    if (children == 0)
        return visit(at);
    uint32_t result = kResultOk;
    for (uint32_t c = 0; c < children; ++c) {
        MMSAddress child = at.getChild(c);
        if (!child.isBound()) {
            result |= kResultFailed;
            continue;
        }
        const uint32_t last = child.levelCount() - 1;
        for (uint32_t i = 0; i < child.getArraySize(last); ++i) {
            child.setIndex(last, int32_t(i));
            result |= walkLeaves(child, visit);
        }
    }
    return result;
}

// The same walk starting from every element of the address's index ranges.
template <class Visit>
uint32_t walkRanges(const MMSAddress& address, Visit&& visit)
{
    uint32_t from[MMSAddress::kMaxLevels], to[MMSAddress::kMaxLevels];
    levelRanges(address, from, to);
    const uint32_t levels = address.levelCount();
    uint32_t current[MMSAddress::kMaxLevels];
    std::memcpy(current, from, sizeof current);
    uint32_t result = kResultOk;
    for (;;) {
        MMSAddress at = address;
        at.setIndices(current, levels);
        result |= walkLeaves(at, visit);
        if (levels == 0 || MMS::isFailure(mms_nextIndex(current, from, to, levels)))
            break;
    }
    return result;
}

} // namespace

MMS::IField* createScratchField(MMS::IField* templateField, const char* templateRootId, const char* name)
{
    if (!templateField || !name)
        return nullptr;
    MMS::RootMemoryInfo info;
    if (MMS::isFailure(templateField->getMemoryInfoById(&info, templateRootId, nullptr, nullptr, 0)))
        return nullptr;
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    MMS::Result r = field->beginDefinition();
    if (!MMS::isFailure(r))
        r = field->defineRootByCopy(name, &info);
    if (!MMS::isFailure(r))
        r = field->endDefinition(true);
    if (MMS::isFailure(r))
        return nullptr;
    return field.release();
}

uint32_t FieldData::setData(MMS::IField* field, const char* rootId, const void* bytes, uint32_t length)
{
    return setDataAt(field, rootId, MMSAddress(), bytes, length);
}

uint32_t FieldData::setDataAt(MMS::IField* field, const char* rootId, const MMSAddress& address, const void* bytes,
                              uint32_t length)
{
    if (!field)
        return kResultFailed;
    if (!bytes || length == 0)
        return kResultOk;
    const auto* p = static_cast<const uint8_t*>(bytes);
    data_.assign(p, p + length);
    rootId_ = rootId ? rootId : "";
    address_ = address;
    return kResultOk;
}

uint32_t FieldData::setDataAtAddress(MMS::IField* field, const char* rootId, const MMSAddress& address,
                                     const void* bytes, uint32_t length)
{
    if (address.levelCount() == 0)
        return kResultFailed;
    return setDataAt(field, rootId, address, bytes, length);
}

uint32_t FieldData::exportFrom(MMS::IField* field, const char* rootId)
{
    return exportCommon(field, rootId, MMSAddress(), true, false);
}

uint32_t FieldData::exportAt(MMS::IField* field, const char* rootId, const MMSAddress& address, bool wholeLastLevel)
{
    if (address.levelCount() == 0)
        return kResultFailed;
    return exportCommon(field, rootId, address, wholeLastLevel, false);
}

uint32_t FieldData::exportDefaultsAt(MMS::IField* field, const char* rootId, const MMSAddress& address,
                                     bool wholeLastLevel)
{
    if (address.levelCount() == 0)
        return kResultFailed;
    return exportCommon(field, rootId, address, wholeLastLevel, true);
}

uint32_t FieldData::exportCommon(MMS::IField* field, const char* rootId, const MMSAddress& address,
                                 bool wholeLastLevel, bool defaults)
{
    if (!field)
        return kResultFailed;
    const uint32_t levels = address.levelCount();
    uint32_t from[MMSAddress::kMaxLevels], to[MMSAddress::kMaxLevels];
    levelRanges(address, from, to);
    const bool ranged = wildcardAboveLast(address);
    if (levels && address.isIndexWildcard(levels - 1))
        wholeLastLevel = true;
    if (levels == 0)
        wholeLastLevel = true;

    uint32_t size = 0;
    MMS::Result r;
    if (levels == 0)
        r = field->getExportDataSizeFast(&size, rootId, nullptr, 0, true);
    else if (ranged)
        r = field->getExportDataSizeOfElementsFast(&size, rootId, address.nodeIds(), from, to, levels, true);
    else
        r = field->getExportDataSizeFast(&size, rootId, address.nodeIds(), levels, wholeLastLevel);
    if (MMS::isFailure(r) || size == 0)
        return kResultFailed;

    // The defaults of a range are taken from a scratch field filled with them;
    // those of a single element are patched into the export afterwards.
    std::unique_ptr<MMS::IField> scratch;
    MMS::IField* source = field;
    const char* sourceRoot = rootId;
    static const char* const kScratchRoot = "Temporary";
    if (defaults && address.hasWildcard()) {
        scratch.reset(createScratchField(field, rootId, kScratchRoot));
        if (!scratch)
            return kResultFailed;
        MMSAddress target = address;
        const uint32_t copied = walkRanges(address, [&](const MMSAddress& leaf) -> uint32_t {
            OVariant value;
            if (leaf.getDefault(&value) != kResultOk)
                return kResultFailed;
            uint32_t indices[MMSAddress::kMaxLevels];
            leaf.elementIndices(indices);
            return MMS::isFailure(scratch->setPrmById(value, kScratchRoot, leaf.nodeIds(), indices, leaf.levelCount(),
                                                      false, 0, 0, 0, nullptr))
                       ? kResultFailed
                       : kResultOk;
        });
        if (copied != kResultOk)
            return kResultFailed;
        source = scratch.get();
        sourceRoot = kScratchRoot;
    }

    std::vector<uint8_t> buffer(size);
    uint32_t written = 0;
    uint32_t indices[MMSAddress::kMaxLevels];
    address.elementIndices(indices);
    if (levels == 0)
        r = source->exportDataFast(buffer.data(), size, &written, sourceRoot, nullptr, nullptr, 0, true,
                                   MMS::kOrderHost, false, false, 0, nullptr, 0);
    else if (ranged)
        r = source->exportElementsFast(buffer.data(), size, &written, sourceRoot, address.nodeIds(), from, to, levels,
                                       true, MMS::kOrderHost, false, false, 0, nullptr, 0);
    else
        r = source->exportDataFast(buffer.data(), size, &written, sourceRoot, address.nodeIds(), indices, levels,
                                   wholeLastLevel, MMS::kOrderHost, false, false, 0, nullptr, 0);
    if (MMS::isFailure(r) || written == 0) {
        data_.clear();
        return kResultFailed;
    }
    buffer.resize(written);

    std::string previousRoot = rootId_;
    MMSAddress previousAddress = address_;
    data_ = std::move(buffer);
    rootId_ = rootId ? rootId : "";
    address_ = address;

    if (defaults && !address.hasWildcard()) {
        const uint32_t patched = walkRanges(address, [&](const MMSAddress& leaf) -> uint32_t {
            OVariant value;
            if (leaf.getDefault(&value) != kResultOk)
                return kResultFailed;
            return setValue(leaf, value);
        });
        if (patched != kResultOk) {
            data_.clear();
            rootId_ = previousRoot;
            address_ = previousAddress;
            return kResultFailed;
        }
    }
    return kResultOk;
}

uint32_t FieldData::importTo(MMS::IField* field, const char* rootId, const AbstractFilter* filter, uint32_t mode,
                             bool notifyLinks, bool raiseChange, bool force) const
{
    return importCommon(field, rootId, address_, filter, mode, notifyLinks, raiseChange, force);
}

uint32_t FieldData::importToAddress(MMS::IField* field, const char* rootId, const MMSAddress& address,
                                    const AbstractFilter* filter, uint32_t mode, bool notifyLinks,
                                    bool raiseChange, bool force) const
{
    if (address.levelCount() == 0)
        return kResultFailed;
    return importCommon(field, rootId, address, filter, mode, notifyLinks, raiseChange, force);
}

uint32_t FieldData::importCommon(MMS::IField* field, const char* rootId, const MMSAddress& address,
                                 const AbstractFilter* filter, uint32_t mode, bool notifyLinks, bool raiseChange,
                                 bool force) const
{
    if (!field || data_.empty())
        return kResultFailed;
    const uint8_t* mask = filter ? filter->getData() : nullptr;
    const uint32_t maskSize = mask ? filter->getSize() : 0;
    uint32_t flags = 0;
    if (notifyLinks)
        flags |= 16;
    if (!raiseChange)
        flags |= 2;
    if (force)
        flags |= 1;
    // The mode is the parameter memory's; ours takes the import flags only.
    (void)mode;
    const uint32_t levels = address.levelCount();
    MMS::Result r;
    if (levels == 0 || wildcardAboveLast(address)) {
        r = field->importDataCopyById(data_.data(), getSize(), mask, maskSize, rootId, nullptr, nullptr, 0,
                                      false, flags, 0, 0, nullptr);
    } else {
        uint32_t indices[MMSAddress::kMaxLevels];
        address.elementIndices(indices);
        r = field->importDataCopyById(data_.data(), getSize(), mask, maskSize, rootId, address.nodeIds(), indices,
                                      levels, false, flags, 0, 0, nullptr);
    }
    return MMS::isFailure(r) ? kResultFailed : kResultOk;
}

bool FieldData::relative(const MMSAddress& element, uint32_t* ids, uint32_t* indices, uint32_t* levels) const
{
    uint32_t all[MMSAddress::kMaxLevels];
    element.elementIndices(all);
    const uint32_t held = address_.levelCount();
    if (held == 0) {
        *levels = element.levelCount();
        std::memcpy(ids, element.nodeIds(), *levels * sizeof(uint32_t));
        std::memcpy(indices, all, *levels * sizeof(uint32_t));
        return *levels != 0;
    }
    if (element.levelCount() <= held)
        return false;
    *levels = element.levelCount() - held;
    std::memcpy(ids, element.nodeIds() + held, *levels * sizeof(uint32_t));
    std::memcpy(indices, all + held, *levels * sizeof(uint32_t));
    return true;
}

uint32_t FieldData::relabel(const char* name, const char* path, uint32_t length)
{
    if (!name || !path || length == 0 || data_.empty())
        return kFailed;
    const std::string newName(name);
    const std::string at(path, strnlen(path, length));
    if (newName.empty() || newName.size() >= 24 || newName.find('/') != std::string::npos || at.size() != length)
        return kFailed;
    const size_t slash = at.find_last_of('/');
    const std::string last = at.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string parent = slash == std::string::npos ? std::string() : at.substr(0, slash);
    if (last.empty())
        return kFailed;
    const char* root = rootId_.empty() ? nullptr : rootId_.c_str();
    auto has = [&](const std::vector<uint8_t>& bytes, const std::string& where) {
        uint32_t size = 0;
        return !MMS::isFailure(mms_getExportedArraySize(&size, bytes.data(), uint32_t(bytes.size()), root,
                                                        where.c_str(), uint32_t(where.size())));
    };
    // The node by its path below the data's top, or the top itself.
    std::string from, to;
    if (has(data_, at)) {
        from = at;
        to = parent.empty() ? newName : parent + "/" + newName;
    } else if (has(data_, "/" + last)) {
        from = "/" + last;
        to = "/" + newName;
    } else {
        return kFailed;
    }
    if (newName != last && has(data_, to))
        return kFailed;
    std::vector<uint8_t> renamed = data_;
    if (MMS::isFailure(mms_renameExportedTag(newName.c_str(), renamed.data(), uint32_t(renamed.size()), root,
                                             from.c_str(), uint32_t(from.size()))) ||
        !has(renamed, to) || (newName != last && has(renamed, from)))
        return kFailed;
    data_.swap(renamed);
    return 0;
}

OVariant FieldData::getValue(const MMSAddress& element, uint32_t* result) const
{
    OVariant value;
    uint32_t ids[MMSAddress::kMaxLevels], indices[MMSAddress::kMaxLevels], levels = 0;
    uint32_t r = kResultFailed;
    if (!data_.empty() && relative(element, ids, indices, &levels))
        r = MMS::isFailure(mms_getExportedPrmById(&value, data_.data(), getSize(), nullptr, ids, indices, levels))
                ? kResultFailed
                : kResultOk;
    if (r != kResultOk)
        value.clear();
    if (result)
        *result = r;
    return value;
}

uint32_t FieldData::setValue(const MMSAddress& element, const OVariant& value)
{
    uint32_t ids[MMSAddress::kMaxLevels], indices[MMSAddress::kMaxLevels], levels = 0;
    if (data_.empty() || !relative(element, ids, indices, &levels))
        return kResultFailed;
    return MMS::isFailure(mms_setExportedPrmById(value, data_.data(), getSize(), nullptr, ids, indices, levels, 0))
               ? kResultFailed
               : kResultOk;
}

} // namespace MMSFUNC
