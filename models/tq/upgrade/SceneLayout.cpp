#include "SceneLayout.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "RecordChecksum.h"

namespace tq::scene {
namespace {

constexpr uint32_t kElementIds = 985;
// Layouts 0-5 hold the current rows up to these, then the trailer row.
constexpr uint32_t kVersionLastRow[6] = {183, 183, 216, 229, 236, 246};
constexpr uint32_t kTrailerRow = 254;

class SceneShapes final : public vega::IRecordShapes {
public:
    explicit SceneShapes(bool narrow) : narrow_(narrow) { rowOf_.fill(-1); for (uint32_t r = 0; r < kRowCount; ++r) rowOf_[kRows[r].element] = int16_t(r); }

    bool GetShape(uint32_t elementId, uint32_t* channelCount, uint32_t* paramCount) const override
    {
        const SceneRow* row = Row(elementId);
        if (!row)
            return false;
        *channelCount = row->count;
        *paramCount = row->last + 1u;
        return true;
    }

    uint8_t GetValueType(uint32_t elementId, uint32_t parameter) const override
    {
        const SceneRow* row = Row(elementId);
        if (!row || parameter < row->first || parameter > row->last)
            return vega::kTypeU8;
        const uint8_t type = kParamTypes[row->typeStart + parameter - row->first];
        if (narrow_ && elementId >= 162 && elementId <= 166 && type == vega::kTypeU16)
            return vega::kTypeU8;
        return type;
    }

    const SceneRow* Row(uint32_t elementId) const
    {
        return elementId < kElementIds && rowOf_[elementId] >= 0 ? &kRows[rowOf_[elementId]] : nullptr;
    }

private:
    bool narrow_;
    std::array<int16_t, kElementIds> rowOf_;
};

const SceneShapes& ShapesOf(bool narrow)
{
    static const SceneShapes wide(false);
    static const SceneShapes stored(true);
    return narrow ? stored : wide;
}

struct VersionLayout {
    std::vector<vega::RecordLayoutItem> items;
    vega::RecordLayout layout{};
};

std::vector<vega::RecordLayoutItem> ItemsOf(uint16_t version)
{
    std::vector<vega::RecordLayoutItem> items;
    auto add = [&](const SceneRow& row) {
        vega::RecordLayoutItem item{row.count, row.element, row.last, row.first, row.flags, 0};
        if (version == 0) {
            // Layout 0 held fewer head-amp and rack instances and no HPF slope.
            if (row.element == 45 || row.element == 46 || row.element == 159)
                item.count = 8;
            if (row.element == 66)
                item.last = 1;
        }
        items.push_back(item);
    };
    const uint32_t last = version >= kCurrentVersion ? kTrailerRow - 1 : kVersionLastRow[version];
    for (uint32_t r = 0; r <= last; ++r)
        add(kRows[r]);
    add(kRows[kTrailerRow]);
    return items;
}

const std::array<VersionLayout, 7>& Layouts()
{
    static const std::array<VersionLayout, 7> layouts = [] {
        std::array<VersionLayout, 7> all;
        for (uint16_t v = 0; v < 7; ++v) {
            all[v].items = ItemsOf(v);
            all[v].layout = vega::RecordLayout{uint32_t(all[v].items.size()), all[v].items.data()};
        }
        return all;
    }();
    return layouts;
}

struct RunPlace {
    uint32_t offset;
    uint32_t count;
    uint8_t type;
};

using RunIndex = std::unordered_map<uint32_t, RunPlace>;

constexpr uint32_t Key(uint32_t element, uint32_t param) { return element << 8 | param; }

// Where each (element, parameter) run of a layout lies, as stored.
const RunIndex& IndexOf(uint16_t version)
{
    static const std::array<RunIndex, 7> indexes = [] {
        std::array<RunIndex, 7> all;
        for (uint16_t v = 0; v < 7; ++v) {
            vega::WalkRecordLayout(Layouts()[v].layout, ShapesOf(v <= 1), 1, [&](const vega::LayoutRun& run) {
                all[v].emplace(Key(run.item->element, run.parameter), RunPlace{run.offset, run.values, run.valueType});
                return true;
            });
        }
        return all;
    }();
    return indexes[version];
}

} // namespace

const vega::RecordLayout& Layout(uint16_t version) { return Layouts()[version > 6 ? 6 : version].layout; }

const vega::IRecordShapes& Shapes(bool narrowStored) { return ShapesOf(narrowStored); }

bool Locate(uint16_t version, uint32_t element, uint32_t param, uint32_t instance, ValuePlace* place)
{
    if (version > kCurrentVersion || param > 0xFF)
        return false;
    const RunIndex& index = IndexOf(version);
    const auto it = index.find(Key(element, param));
    if (it == index.end() || instance >= it->second.count)
        return false;
    const RunPlace& run = it->second;
    const uint32_t width = vega::TypeWidth(run.type);
    if (width == 0)
        *place = ValuePlace{run.offset + instance / 8, uint8_t(instance % 8), run.type};
    else
        *place = ValuePlace{run.offset + instance * width, 0, run.type};
    return true;
}

int32_t ReadValue(const uint8_t* record, uint32_t element, uint32_t param, uint32_t instance, bool* found)
{
    ValuePlace place{};
    const bool ok = Locate(kCurrentVersion, element, param, instance, &place);
    if (found)
        *found = ok;
    if (!ok)
        return 0;
    return vega::ReadStoredValue(record + place.offset, place.type, place.bit);
}

bool WriteValue(uint8_t* record, uint32_t element, uint32_t param, uint32_t instance, int32_t value)
{
    ValuePlace place{};
    if (!Locate(kCurrentVersion, element, param, instance, &place))
        return false;
    vega::WriteStoredValue(record + place.offset, place.type, place.bit, value);
    return true;
}

bool ElementShape(uint32_t element, uint32_t* instances, uint32_t* params)
{
    return ShapesOf(false).GetShape(element, instances, params);
}

const uint8_t* InitialRecord()
{
    static const std::vector<uint8_t> record = [] {
        std::vector<uint8_t> r(kRecordSize, 0);
        std::memcpy(r.data(), "Initial Data    ", 16);
        vega::SetRecordLayoutVersion(r.data(), kCurrentVersion);
        for (const InitialRule& rule : kInitialRules)
            for (uint32_t i = rule.firstInstance; i <= rule.lastInstance; ++i)
                WriteValue(r.data(), rule.element, rule.param, i, int32_t(rule.value));
        vega::WriteRecordChecksum(r.data(), r.size());
        return r;
    }();
    return record.data();
}

void ClearPadBytes(uint8_t* record)
{
    for (const PadRun& run : kPadRuns)
        std::memset(record + run.offset, 0, run.length);
}

} // namespace tq::scene
