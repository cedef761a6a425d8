#include "scenelist/SceneFilterLayout.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ExportDataAccessor.h"
#include "Field.h"
#include "FieldCollection.h"
#include "FilterMerge.h"
#include "TreeNode.h"
#include "filters/AbstractFilter.h"

namespace MMSFUNC {

namespace {

// What a field's layout filter depends on: its export size, and the id and
// layout digest of each root in order. Two fields that agree on these give
// layout filters with the same records and lengths.
bool layoutSignature(MMS::IField* field, std::string* out)
{
    uint32_t size = 0, roots = 0;
    if (MMS::isFailure(field->getExportDataSizeFast(&size, nullptr, nullptr, 0, false)) || size == 0 ||
        MMS::isFailure(field->getRootNum(&roots)) || roots == 0)
        return false;
    out->assign(reinterpret_cast<const char*>(&size), sizeof size);
    for (uint32_t i = 0; i < roots; ++i) {
        char id[25] = {};
        char digest[MMS::kDigestSize] = {};
        if (MMS::isFailure(field->getRootId(id, i)) || MMS::isFailure(field->getLayoutDigest(digest, id)))
            return false;
        out->append(id, sizeof id);
        out->append(digest, sizeof digest);
    }
    return true;
}

struct LayoutFilter {
    std::string signature;
    std::vector<uint8_t> bytes;
    // The value bytes of each root (offset, length), in order; a stored
    // filter equal to the layout filter everywhere else has the same roots
    // and records, and fits as the layout filter fits itself.
    std::vector<std::pair<uint32_t, uint32_t>> valueAreas;
    bool fitsItself = false;
};

uint32_t mergeFlags(const std::vector<uint8_t>& layout, const uint8_t* bytes, uint32_t size)
{
    // The merge is done on a copy only for the flags it answers.
    std::vector<uint8_t> merged = layout;
    return MMS::FilterDataModifier::orFilters(merged.data(), uint32_t(merged.size()), bytes, size);
}

bool fitsFlags(uint32_t flags) { return (flags & 0x80000000u) == 0 && (flags & 0x300u) == 0; }

// Finds the value areas of the layout filter's roots; without them (or
// with areas out of order) every stored filter is merged in full.
void findValueAreas(LayoutFilter* layout)
{
    uint8_t* data = layout->bytes.data();
    const uint32_t size = uint32_t(layout->bytes.size());
    std::vector<std::pair<uint32_t, uint32_t>> areas;
    uint64_t end = 0;
    for (uint32_t i = 0;; ++i) {
        uint8_t* block = nullptr;
        uint32_t blockLength = 0;
        const char* rootId = nullptr;
        if (MMS::isFailure(mms_getRootBlock(&block, &blockLength, &rootId, data, size, i)))
            break;
        uint8_t *values = nullptr, *top = nullptr;
        if (MMS::isFailure(mms_findExportedRoot(&values, &top, block, blockLength, nullptr)))
            return;
        uint32_t stride = 0;
        std::memcpy(&stride, top + 40, sizeof stride);
        const uint64_t at = uint64_t(values - data);
        if (values < block || at < end || at + stride > uint64_t(block - data) + blockLength)
            return;
        areas.emplace_back(uint32_t(at), stride);
        end = at + stride;
    }
    layout->valueAreas = std::move(areas);
    layout->fitsItself = fitsFlags(mergeFlags(layout->bytes, data, size));
}

// Whether bytes (as long as the layout filter) equal it outside its value
// areas.
bool sameOutsideValues(const LayoutFilter& layout, const uint8_t* bytes)
{
    if (layout.valueAreas.empty())
        return false;
    const uint8_t* own = layout.bytes.data();
    uint32_t from = 0;
    for (const auto& [at, length] : layout.valueAreas) {
        if (std::memcmp(own + from, bytes + from, at - from) != 0)
            return false;
        from = at + length;
    }
    return std::memcmp(own + from, bytes + from, layout.bytes.size() - from) == 0;
}

// One kept filter per field index: consoles of one process mostly share
// their layouts; one of another layout takes the place over.
std::mutex g_mutex;
std::map<uint32_t, std::shared_ptr<const LayoutFilter>> g_kept;

std::shared_ptr<const LayoutFilter> layoutFilterOf(FieldCollection* collection, uint32_t fieldIndex)
{
    MMS::IField* field = collection->getField(fieldIndex);
    std::string before;
    // A field whose layout cannot be told gets its filter made anew, as
    // without any keeping.
    const bool known = field != nullptr && layoutSignature(field, &before);
    if (known) {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_kept.find(fieldIndex);
        if (it != g_kept.end() && it->second->signature == before)
            return it->second;
    }
    AbstractFilter probe;
    if (probe.create(collection, fieldIndex, false) != 0)
        return nullptr;
    auto made = std::make_shared<LayoutFilter>();
    made->signature = before;
    made->bytes.assign(probe.getData(), probe.getData() + probe.getSize());
    findValueAreas(made.get());
    // A layout that changed while the filter was made is not kept.
    std::string after;
    if (known && layoutSignature(field, &after) && after == before) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_kept[fieldIndex] = made;
    }
    return made;
}

} // namespace

bool storedFilterFitsLayout(FieldCollection* collection, uint32_t fieldIndex, const uint8_t* bytes, uint32_t size)
{
    if (collection == nullptr)
        return false;
    const std::shared_ptr<const LayoutFilter> layout = layoutFilterOf(collection, fieldIndex);
    if (layout == nullptr || layout->bytes.size() != size)
        return false;
    // The merge reads nothing of the value bytes but where they lie: a
    // filter with the layout filter's roots and records answers as the
    // layout filter itself does, and only another one is merged.
    if (layout->fitsItself && sameOutsideValues(*layout, bytes))
        return true;
    return fitsFlags(mergeFlags(layout->bytes, bytes, size));
}

void forgetLayoutFilters()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_kept.clear();
}

} // namespace MMSFUNC
