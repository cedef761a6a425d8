#include "SceneLayout.h"

#include <array>
#include <unordered_map>

#include "DescParsers.h"
#include "TqModelTable.h"

namespace tq::scene {
namespace {

const vega::MemModelTable& Table() { return vega::tq::tqModelTable(); }

// Element shapes of the model table; the stored form of layouts 0 and 1
// keeps the values of elements 162-166 in 8 bits.
class SceneShapes final : public vega::IRecordShapes {
public:
    explicit SceneShapes(bool narrow) : narrow_(narrow), parser_(Table().elementDescTable) {}

    bool GetShape(uint32_t elementId, uint32_t* channelCount, uint32_t* paramCount) const override
    {
        if (elementId >= parser_.GetCount())
            return false;
        const vega::ElementDescView view = parser_.GetView(elementId);
        *channelCount = view.head.channelCount;
        *paramCount = view.head.paramCount;
        return true;
    }

    uint8_t GetValueType(uint32_t elementId, uint32_t parameter) const override
    {
        if (elementId >= parser_.GetCount())
            return vega::kTypeU8;
        const vega::ElementDescView view = parser_.GetView(elementId);
        if (parameter >= view.head.paramCount)
            return vega::kTypeU8;
        const uint16_t row = view.Param(parameter).infoRow;
        const uint8_t type = row < Table().paramInfoCount ? Table().paramInfoTable[row].valueType : static_cast<uint8_t>(vega::kTypeU8);
        if (narrow_ && elementId >= 162 && elementId <= 166 && vega::TypeWidth(type) == 2)
            return vega::kTypeU8;
        return type;
    }

private:
    bool narrow_;
    vega::CElementDescParser parser_;
};

const SceneShapes& ShapesOf(bool narrow)
{
    static const SceneShapes wide(false);
    static const SceneShapes stored(true);
    return narrow ? stored : wide;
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
            vega::WalkRecordLayout(Layout(v), ShapesOf(v <= 1), 1, [&](const vega::LayoutRun& run) {
                all[v].emplace(Key(run.item->element, run.parameter), RunPlace{run.offset, run.values, run.valueType});
                return true;
            });
        }
        return all;
    }();
    return indexes[version];
}

} // namespace

const vega::RecordLayout& Layout(uint16_t version)
{
    return *Table().recordVersionTable[0][version > kCurrentVersion ? kCurrentVersion : version].layout;
}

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

const uint8_t* InitialRecord() { return Table().initialDataTable[1]; }

const std::vector<PadRun>& PadRuns()
{
    static const std::vector<PadRun> runs = [] {
        std::vector<bool> covered(kRecordSize, false);
        vega::WalkRecordLayout(Layout(kCurrentVersion), ShapesOf(false), 1, [&](const vega::LayoutRun& run) {
            const uint32_t bytes = vega::RunBytes(run.valueType, run.values);
            for (uint32_t i = 0; i < bytes && run.offset + i < kRecordSize; ++i)
                covered[run.offset + i] = true;
            return true;
        });
        std::vector<PadRun> out;
        for (uint32_t i = 0; i < kRecordSize; ++i) {
            if (covered[i])
                continue;
            if (!out.empty() && out.back().offset + out.back().length == i)
                ++out.back().length;
            else
                out.push_back({i, 1});
        }
        return out;
    }();
    return runs;
}

void ClearPadBytes(uint8_t* record)
{
    for (const PadRun& run : PadRuns())
        std::fill(record + run.offset, record + run.offset + run.length, uint8_t(0));
}

} // namespace tq::scene
