#include "scenelist/SceneFilterLayout.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
};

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
    // The merge is done on a copy only for the flags it answers.
    std::vector<uint8_t> merged = layout->bytes;
    const uint32_t r =
        MMS::FilterDataModifier::orFilters(merged.data(), uint32_t(merged.size()), bytes, size);
    return (r & 0x80000000u) == 0 && (r & 0x300u) == 0;
}

void forgetLayoutFilters()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_kept.clear();
}

} // namespace MMSFUNC
