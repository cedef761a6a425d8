#include "contents/LibraryScope.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "ExportData.h"
#include "ExportDataAccessor.h"
#include "Field.h"
#include "FieldCollection.h"
#include "FieldData.h"
#include "FieldTables.h"
#include "Root.h"
#include "config/DataContainerForNimbus.h"
#include "contents/Results.h"
#include "filters/LibraryFilterSet.h"
#include "filters/SceneFilter.h"

namespace MMSFUNC {

namespace {

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The subtype name of a scope variant, or null for the kind's own list.
const char* variantSubtype(uint32_t kind, uint32_t variant)
{
    static const char* const kOutputEq[] = {"Mix/Matrix/Stereo", "PEQ on GEQ", "Monitor/Cue"};
    static const char* const kDynamics[] = {"KX Comp", "Classic Comp", "EXPANDER", "GATE", "DUCKING", "DE-ESSER"};
    static const char* const kPortToPort[] = {"LOCAL", "WX1", "WX2", "WX3", "WX4", "SLOT TO SLOT"};
    if (kind == 1 && variant >= 5 && variant <= 7)
        return kOutputEq[variant - 5];
    if (kind == 2 && variant >= 8 && variant <= 13)
        return kDynamics[variant - 8];
    if (kind == 17 && variant >= 14 && variant <= 19)
        return kPortToPort[variant - 14];
    return nullptr;
}

// The one element index of a template part: "*" and "#All..." counts are
// every element.
int32_t indexOfPart(const std::string& text)
{
    if (text == "*" || text.compare(0, 4, "#All") == 0)
        return MMSAddress::kEvery;
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

std::string countKeyAt(const std::string& path, const PlaceholderMap& map, uint32_t* count, bool* found)
{
    const size_t hash = path.find('#');
    *count = 1;
    *found = hash == std::string::npos;
    if (hash == std::string::npos)
        return std::string();
    for (const auto& [key, value] : map) {
        if (value.getType() != OVariant::TYPE_STRING || path.compare(hash, key.size(), key) != 0)
            continue;
        *count = uint32_t(std::strtoul(value.getString() ? value.getString() : "", nullptr, 10));
        *found = true;
        return key;
    }
    return std::string();
}

} // namespace

uint32_t parseTemplateAddress(uint32_t* fieldIndex, std::string* path, MMSAddress* address,
                              FieldCollection* collection, const std::string& templ, const PlaceholderTextMap& map,
                              bool* indicesFit)
{
    if (indicesFit)
        *indicesFit = true;
    if (!collection || !fieldIndex || !path || !address)
        return kResultFailed;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= templ.size()) {
        const size_t slash = templ.find('/', start);
        const std::string part = templ.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!trimmed(part).empty())
            parts.push_back(part);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (parts.empty())
        return kResultFailed;
    std::string root = trimmed(parts[0]);
    for (const auto& [key, value] : map) {
        const size_t at = root.find(key);
        if (!key.empty() && at != std::string::npos) {
            root.replace(at, key.size(), value);
            break;
        }
    }
    // A root placeholder may stand for a whole path (the head amp of the
    // port a channel is patched to): the template goes on from that path.
    if (root.find('/') != std::string::npos) {
        if (root.find('#', 0) != std::string::npos)
            return kResultFailed;
        std::string rest;
        for (size_t i = 1; i < parts.size(); ++i)
            rest += "/" + parts[i];
        return parseTemplateAddress(fieldIndex, path, address, collection, root + rest, map, indicesFit);
    }
    *fieldIndex = fixedFieldIndexOfRoot(root);
    path->clear();
    std::vector<int32_t> indices;
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t colon = parts[i].find(':');
        std::string name = colon == std::string::npos ? parts[i] : parts[i].substr(0, colon);
        std::string index = colon == std::string::npos ? "0" : parts[i].substr(colon + 1);
        const auto byName = map.find(trimmed(name));
        if (byName != map.end())
            name = byName->second;
        const auto byIndex = map.find(trimmed(index));
        if (byIndex != map.end())
            index = byIndex->second;
        if (!path->empty())
            *path += "/";
        *path += trimmed(name);
        index = trimmed(index);
        indices.push_back(indexOfPart(index));
        // An index the map left as a placeholder, or not a number at all,
        // names no element: the address would fall back to element 0.
        if (indicesFit && indices.back() != MMSAddress::kEvery &&
            (index.empty() || index.find_first_not_of("0123456789") != std::string::npos))
            *indicesFit = false;
    }
    address->clear();
    MMS::IField* field = *fieldIndex < kNoField ? collection->getField(*fieldIndex) : nullptr;
    if (field && !path->empty()) {
        address->setAddress(field, nullptr, path->c_str());
        const uint32_t set = address->setIndices(indices.data(), uint32_t(indices.size()));
        if (indicesFit && address->isBound() && isFailed(set))
            *indicesFit = false;
    }
    return kResultOk;
}

std::vector<std::string> scopeTemplatesOf(uint32_t kind, uint32_t variant)
{
    std::vector<std::string> out;
    if (kind == kFocusLibraryKind) {
        // The focus settings and their per-channel switches, in the place the
        // map's "#FilterRoot" and "#FilterName" give them: the scene focus or
        // the global paste settings. A focus entry carries nothing as text.
        for (const char* templ : {"/#FilterRoot/#FilterName:0", "/#FilterRoot/InputChannel:*/#FilterName:0",
                                  "/#FilterRoot/Mix:*/#FilterName:0", "/#FilterRoot/Matrix:*/#FilterName:0",
                                  "/#FilterRoot/Stereo:*/#FilterName:0"})
            out.push_back(templ);
        return out;
    }
    if (kind >= kParameterSetTableCount || kind > 80)
        return out;
    const char* subtype = variantSubtype(kind, variant);
    const char* second = kind == 2 ? (subtype ? subtype : "KX Comp") : "";
    uint32_t textCount = 0, copyCount = 0;
    const char* const* texts = nullptr;
    const char* const* copies = nullptr;
    selectParameterSetRow(kind, kind == 2 ? nullptr : (subtype ? subtype : ""), second, &textCount, &texts,
                          &copyCount, &copies);
    uint32_t pairCount = 0;
    const SubstitutionPair* pairs = nullptr;
    if (kind != 2)
        selectSubstitutionRow(kind, subtype ? subtype : "", &pairCount, &pairs);
    for (uint32_t i = 0; i < copyCount; ++i) {
        std::string templ = copies[i];
        applySubstitution(&templ, pairCount, pairs);
        if (templ.empty() || templ.compare(0, 7, "INVALID") == 0)
            continue;
        out.push_back(templ);
    }
    return out;
}

namespace {

// What a cleared export of a field's root depends on: its layout (the digest
// of its layout records and the export's size), function name and version.
// The values are all zero in it, so no console value goes into it.
struct ClearedLayoutKey {
    uint32_t size = 0;
    char functionName[MMS::kNameSize] = {};
    char version[MMS::kVersionSize] = {};
    char digest[MMS::kDigestSize] = {};

    bool operator==(const ClearedLayoutKey& o) const
    {
        return size == o.size && std::memcmp(functionName, o.functionName, sizeof functionName) == 0 &&
               std::memcmp(version, o.version, sizeof version) == 0 &&
               std::memcmp(digest, o.digest, sizeof digest) == 0;
    }
};

bool clearedLayoutKeyOf(MMS::IField* field, ClearedLayoutKey* key)
{
    return field != nullptr && !MMS::isFailure(field->getExportDataSizeFast(&key->size, nullptr, nullptr, 0, false)) &&
           key->size != 0 && !MMS::isFailure(field->getFunctionName(key->functionName, nullptr)) &&
           !MMS::isFailure(field->getVersion(key->version, nullptr)) &&
           !MMS::isFailure(field->getLayoutDigest(key->digest, nullptr));
}

// A cleared filter may stand for every later one of its layout only when it
// is the header of that layout and its records followed by nothing but zeros.
bool isPlainClearedExport(const AbstractFilter& filter, const ClearedLayoutKey& key)
{
    const uint8_t* data = filter.getData();
    MMS::ExportHeader header;
    if (data == nullptr || filter.getSize() != key.size || filter.isActive() ||
        MMS::isFailure(MMS::readExportHeader(data, key.size, &header)) || !header.hostOrder() ||
        uint64_t(header.headerLength) + header.tagLength + header.dataLength != key.size ||
        std::memcmp(header.digest, key.digest, 32) != 0)
        return false;
    const uint8_t* values = data + header.headerLength + header.tagLength;
    return std::all_of(values, values + header.dataLength, [](uint8_t b) { return b == 0; });
}

// The cleared filters of the layouts met so far, shared by every library
// recall: each scope entry used to export its whole field only to clear every
// value of the export again. Tasks may recall at once, hence the lock.
class ClearedFilterCache {
public:
    uint32_t createCleared(AbstractFilter* filter, FieldCollection* collection, uint32_t fieldIndex)
    {
        ClearedLayoutKey key;
        if (filter->getSize() != 0 || !clearedLayoutKeyOf(collection ? collection->getField(fieldIndex) : nullptr, &key))
            return filter->create(collection, fieldIndex, false);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const Kept& kept : kept_)
                if (kept.key == key)
                    return filter->assign(kept.filter);
        }
        const uint32_t created = filter->create(collection, fieldIndex, false);
        if (MMS::isFailure(created) || !isPlainClearedExport(*filter, key))
            return created;
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::none_of(kept_.begin(), kept_.end(), [&key](const Kept& k) { return k.key == key; })) {
            // A handful of layouts take part in a recall; a rack that keeps
            // changing type must not make the list grow without end.
            if (kept_.size() >= kMaxLayouts)
                kept_.erase(kept_.begin());
            kept_.push_back(Kept{key, *filter});
        }
        return created;
    }

private:
    static constexpr size_t kMaxLayouts = 16;
    struct Kept {
        ClearedLayoutKey key;
        AbstractFilter filter;
    };
    std::mutex mutex_;
    std::vector<Kept> kept_;
};

ClearedFilterCache& clearedFilters()
{
    // Never destroyed: a console task still ending while the program's
    // statics go must not meet a cache that is gone.
    static ClearedFilterCache* const cache = new ClearedFilterCache;
    return *cache;
}

} // namespace

uint32_t createClearedScopeFilter(AbstractFilter* filter, FieldCollection* collection, uint32_t fieldIndex)
{
    if (filter == nullptr)
        return kResultFailed;
    return clearedFilters().createCleared(filter, collection, fieldIndex);
}

uint32_t buildScopeFilter(const PlaceholderTextMap& map, LibraryScopeEntry* entry, uint32_t kind,
                          FieldCollection* collection, uint32_t usageBit)
{
    if (!entry || kind >= kParameterSetTableCount)
        return kResultFailed;
    const ParameterSetTable& table = kParameterSetTables[kind];
    std::vector<std::string> selected;
    for (uint32_t i = 0; i < table.scopeFilterCount; ++i)
        if (table.scopeFilters[i].usageMask & (1u << usageBit))
            selected.push_back(table.scopeFilters[i].path);
    const AddressFilterCallback predicate = usageBit == kScopeUsageRecall ? elementPredicateOfKind(kind) : nullptr;
    if (selected.empty() && !predicate)
        return kResultOk;
    const uint32_t created = createClearedScopeFilter(&entry->filter, collection, entry->fieldIndex);
    if (isFailed(created))
        return created;
    uint32_t result = kResultOk;
    for (const std::string& templ : selected) {
        uint32_t field = kNoField;
        std::string path;
        MMSAddress address;
        if (parseTemplateAddress(&field, &path, &address, collection, templ, map) == kResultOk && address.isBound())
            result |= entry->filter.setAddress(toFilterAddress(address));
    }
    if (predicate && entry->address.isBound()) {
        // Every element of the entry's ranges whose current value the
        // predicate accepts is set in the filter.
        const MMSAddress& base = entry->address;
        const uint32_t levels = base.levelCount();
        uint32_t from[MMSAddress::kMaxLevels] = {}, to[MMSAddress::kMaxLevels] = {};
        for (uint32_t l = 0; l < levels; ++l) {
            from[l] = base.isIndexWildcard(l) ? 0 : uint32_t(base.getIndex(l));
            to[l] = base.isIndexWildcard(l) ? base.getMaxIndex(l) : from[l];
        }
        uint32_t current[MMSAddress::kMaxLevels];
        std::memcpy(current, from, sizeof current);
        for (;;) {
            MMSAddress at = base;
            at.setIndices(current, levels);
            if (at.getChildCount() == 0 && predicate(at))
                result |= entry->filter.setAddress(toFilterAddress(at));
            if (levels == 0 || MMS::isFailure(mms_nextIndex(current, from, to, levels)))
                break;
        }
    }
    return isFailed(result) ? kResultFailed : kResultOk;
}

uint32_t buildScopeEntries(const PlaceholderTextMap& map, uint32_t kind, std::vector<LibraryScopeEntry>* entries,
                           FieldCollection* collection, uint32_t variant, uint32_t usageBit, bool withFilters)
{
    if (!entries)
        return kResultFailed;
    for (const std::string& templ : scopeTemplatesOf(kind, variant)) {
        LibraryScopeEntry entry;
        if (parseTemplateAddress(&entry.fieldIndex, &entry.path, &entry.address, collection, templ, map,
                                 &entry.indicesFit) != kResultOk)
            continue;
        if (withFilters)
            buildScopeFilter(map, &entry, kind, collection, usageBit);
        entries->push_back(std::move(entry));
    }
    return entries->empty() ? kResultFailed : kResultOk;
}

namespace {

// Imports an export of the subtree at the address into the live field; the
// filter (the live field's whole-root bitmap) protects what it keeps out.
uint32_t importSubtree(MMS::IField* live, const char* rootId, const MMSAddress& address, uint8_t* buffer,
                       uint32_t size, const AbstractFilter* filter)
{
    uint32_t indices[MMSAddress::kMaxLevels];
    address.elementIndices(indices);
    const uint8_t* mask = filter ? filter->getData() : nullptr;
    const uint32_t maskSize = mask ? filter->getSize() : 0;
    const MMS::Result r = live->importDataById(buffer, size, const_cast<uint8_t*>(mask), maskSize, rootId,
                                               address.nodeIds(), indices, address.levelCount(), false,
                                               MMS::kImportNotifyLinks | 0x1, 0, 0, nullptr);
    return MMS::isFailure(r) ? kResultFailed : kResultOk;
}

} // namespace

uint32_t restoreFieldSubtree(const FieldData& data, MMS::IField* live, const char* rootId, const MMSAddress& address,
                             const AbstractFilter* filter)
{
    if (address.levelCount() == 0 || !live || !data.hasData())
        return kResultFailed;
    uint32_t indices[MMSAddress::kMaxLevels];
    address.elementIndices(indices);
    // The subtree is cut straight out of the held data where they cover it:
    // a scratch copy of the whole memory per subtree would make a recall of
    // every channel's settings crawl.
    if (data.address().levelCount() == 0) {
        uint32_t size = 0;
        if (!MMS::isFailure(mms_getSubExportSizeById(&size, data.getData(), data.getSize(), nullptr,
                                                     address.nodeIds(), indices, address.levelCount(), false, false))
            && size) {
            std::vector<uint8_t> buffer(size);
            uint32_t written = 0;
            if (!MMS::isFailure(mms_extractSubExportById(buffer.data(), &written, size, data.getData(),
                                                         data.getSize(), nullptr, address.nodeIds(), indices,
                                                         address.levelCount(), false, false)))
                return importSubtree(live, rootId, address, buffer.data(), written, filter);
        }
    }
    // Otherwise through a scratch field of the live field's layout.
    static const char* const kScratchRoot = "Root";
    std::unique_ptr<MMS::IField> scratch(createScratchField(live, rootId, kScratchRoot));
    if (!scratch)
        return kResultFailed;
    if (isFailed(data.importTo(scratch.get(), kScratchRoot, filter, 0, false, false, true)))
        return kResultFailed;
    uint32_t size = 0;
    if (MMS::isFailure(scratch->getExportDataSizeFast(&size, kScratchRoot, address.nodeIds(), address.levelCount(),
                                                      false))
        || size == 0)
        return kResultFailed;
    std::vector<uint8_t> buffer(size);
    uint32_t written = 0;
    if (MMS::isFailure(scratch->exportDataFast(buffer.data(), size, &written, kScratchRoot, address.nodeIds(), indices,
                                               address.levelCount(), false, MMS::kOrderHost, false, false, 0, nullptr,
                                               0)))
        return kResultFailed;
    return importSubtree(live, rootId, address, buffer.data(), written, filter);
}

uint32_t copyParameterSubtree(FieldCollection* collection, std::vector<FieldData>* fieldData, uint32_t fieldIndex,
                              const AbstractFilter* filter, const std::string& rest, const PlaceholderMap& map,
                              uint32_t depth, CustomLibraryReadReport* report)
{
    if (depth >= 5)
        return kResultFailed;
    uint32_t count = 1;
    bool found = false;
    const std::string key = countKeyAt(rest, map, &count, &found);
    if (!found || count > 1000)
        return kResultFailed;
    std::string zero = rest;
    if (!key.empty())
        replaceAll(&zero, key, "0");
    const bool leaf = zero.find('#') == std::string::npos;
    MMS::IField* live = collection->getField(fieldIndex);
    uint32_t result = kResultOk;
    for (uint32_t i = 0; i < count; ++i) {
        std::string element = rest;
        if (!key.empty())
            replaceAll(&element, key, decimalText(i));
        if (!leaf) {
            result |= copyParameterSubtree(collection, fieldData, fieldIndex, filter, element, map, depth + 1, report);
            continue;
        }
        uint32_t ids[5], indices[5], levels = 0;
        if (isFailed(resolveIndexedPath(ids, indices, &levels, 5, live, element, nullptr))) {
            result |= kResultFailed;
            continue;
        }
        MMSAddress address(live, nullptr, ids, levels);
        if (isFailed(address.setIndices(indices, levels))) {
            if (!report) {
                result |= kResultFailed;
                continue;
            }
            ++report->refused;
            report->outsideArrays.push_back(element);
            continue;
        }
        result |= restoreFieldSubtree((*fieldData)[fieldIndex], live, nullptr, address, filter);
    }
    return result;
}

uint32_t copyParameterSet(uint32_t /*kind*/, FieldCollection* collection, std::vector<FieldData>* fieldData,
                          LibraryFilterSet* libraryFilters, ISceneFilterImpl* recallFilter, const std::string& path,
                          const PlaceholderMap& map, CustomLibraryReadReport* report)
{
    std::string root, rest;
    uint32_t fieldIndex = kNoField;
    if (splitRootPath(path, &root, &rest) != kResultOk || isFailed(getFieldIndexOfRoot(root.c_str(), &fieldIndex)))
        return kResultOk;
    if (!collection || !fieldData || fieldIndex >= collection->getFieldCount() || fieldIndex >= fieldData->size()
        || fieldIndex >= kNoField)
        return kResultOk;
    AbstractFilter merged;
    const AbstractFilter* filter = nullptr;
    if (libraryFilters) {
        if (AbstractFilter* own = libraryFilters->existingFilterOf(fieldIndex)) {
            merged = *own;
            filter = &merged;
        }
    }
    if (recallFilter && recallFilter->isFieldActive(fieldIndex)) {
        if (AbstractFilter* recall = recallFilter->getFieldFilter(fieldIndex)) {
            if (filter)
                merged.merge(*recall);
            else
                filter = recall;
        }
    }
    return copyParameterSubtree(collection, fieldData, fieldIndex, filter, rest, map, 0, report);
}

uint32_t copyParameterSets(uint32_t kind, FieldCollection* collection, const char* firstPattern,
                           const char* secondPattern, const PlaceholderMap& map, std::vector<FieldData>* fieldData,
                           LibraryFilterSet* libraryFilters, ISceneFilterImpl* recallFilter, bool refresh,
                           CustomLibraryReadReport* report)
{
    uint32_t textCount = 0, copyCount = 0;
    const char* const* texts = nullptr;
    const char* const* copies = nullptr;
    if (isFailed(selectParameterSetRow(kind, firstPattern, secondPattern, &textCount, &texts, &copyCount, &copies))
        || !copies || copyCount == 0)
        return kResultFailed;
    uint32_t pairCount = 0;
    const SubstitutionPair* pairs = nullptr;
    selectSubstitutionRow(kind, firstPattern, &pairCount, &pairs);
    if (recallFilter && refresh && fieldData) {
        DataContainerForNimbus_SceneFieldCache cache(fieldData, nullptr);
        recallFilter->refreshWithCache(&cache, nullptr, false);
    }
    const bool setupRoot = useSetupRoot(kind, firstPattern, map);
    // Failed subtrees are reported, not swallowed: a recall that carried
    // only part of an item must say so.
    uint32_t result = kResultOk;
    for (uint32_t i = 0; i < copyCount; ++i) {
        std::string templ = copies[i];
        applySubstitution(&templ, pairCount, pairs);
        if (setupRoot)
            replaceAll(&templ, "Mixing", "Setup");
        std::string path;
        if (expandTemplate(&path, templ, firstPattern, map) != kResultOk || path.empty())
            continue;
        const PlaceholderMap copy = map;
        result |= copyParameterSet(kind, collection, fieldData, libraryFilters, recallFilter, path, copy, report);
    }
    return isFailed(result) ? kResultFailed : kResultOk;
}

} // namespace MMSFUNC
