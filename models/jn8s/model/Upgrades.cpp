// Upgrades of stored JN8S records of older layouts.
//
// An older layout is the current layout of its record type with a few rows
// changed (fewer parameters or channels, a row missing, a narrower stored
// type). An upgrade carries every value both layouts hold into the current
// layout, then sets what the record type's rules name. A stored record
// shorter than its version's layout is refused (0xFFFA) rather than read past
// its end.

#include "Upgrades.h"

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "DescParsers.h"
#include "Jn8sMemory.h"
#include "Jn8sTables.h"
#include "RecordChecksum.h"

namespace jn8s {
namespace {

using vega::RecordLayout;
using vega::RecordLayoutItem;

constexpr uint32_t kShortRecord = 0xFFFA;

// Shapes of the JN8S elements from the constant descriptor tables, with the
// narrower stored types of an older version laid over them.
class StoredShapes : public vega::IRecordShapes {
public:
    using Overrides = std::map<std::pair<uint32_t, uint32_t>, uint8_t>;
    explicit StoredShapes(Overrides overrides = {}) : overrides_(std::move(overrides)) {}

    bool GetShape(uint32_t element, uint32_t* channels, uint32_t* params) const override {
        if (element >= Parser().GetCount())
            return false;
        const vega::ElementDescView view = Parser().GetView(element);
        *channels = view.head.channelCount;
        *params = view.head.paramCount;
        return true;
    }
    uint8_t GetValueType(uint32_t element, uint32_t parameter) const override {
        if (auto it = overrides_.find({element, parameter}); it != overrides_.end())
            return it->second;
        const vega::ElementDescView view = Parser().GetView(element);
        return tables::kParamInfoTable[view.Param(parameter).infoRow].valueType;
    }

private:
    static const vega::CElementDescParser& Parser() {
        static const vega::CElementDescParser parser(tables::kElementDescTable);
        return parser;
    }
    Overrides overrides_;
};

// One change of a row of the newer layout.
struct Edit {
    enum Kind { LastParam, Channels, RemoveRow } kind;
    uint16_t element;
    uint16_t value;       // the new last parameter or channel count
    int16_t firstParam;   // RemoveRow: the row whose first parameter is this (-1: any)
};

struct OlderVersion {
    uint32_t type;
    uint32_t version;
    std::vector<Edit> edits;
    StoredShapes::Overrides types;
};

const std::vector<OlderVersion>& OlderVersions() {
    static const std::vector<OlderVersion> versions = [] {
        const StoredShapes::Overrides mask8 = {{{18, 0}, vega::kTypeU8}};
        StoredShapes::Overrides insertBits = mask8;
        for (uint32_t e : {45u, 74u, 91u, 105u})
            insertBits[{e, 1}] = vega::kTypeBit;
        StoredShapes::Overrides send16;
        for (uint32_t e : {260u, 261u, 262u, 263u})
            send16[{e, 1}] = vega::kTypeU16;
        const std::vector<Edit> scene3 = {{Edit::LastParam, 159, 2, -1}};
        const std::vector<Edit> scene1 = {{Edit::LastParam, 41, 1, -1}, {Edit::Channels, 149, 16, -1},
                                          {Edit::LastParam, 159, 0, -1}, {Edit::LastParam, 160, 1, -1}};
        const std::vector<Edit> setup2 = {{Edit::LastParam, 159, 2, -1}, {Edit::Channels, 182, 6, -1},
                                          {Edit::RemoveRow, 295, 0, -1}};
        const std::vector<Edit> setup1 = {{Edit::RemoveRow, 159, 0, -1}, {Edit::Channels, 182, 6, -1},
                                          {Edit::RemoveRow, 295, 0, -1}};
        std::vector<Edit> setup0 = setup1;
        setup0.insert(setup0.end(), {{Edit::Channels, 259, 66, -1}, {Edit::Channels, 282, 16, -1},
                                     {Edit::Channels, 287, 16, -1}, {Edit::RemoveRow, 279, 0, 20}});
        const std::vector<Edit> current1 = {{Edit::Channels, 182, 6, -1}, {Edit::RemoveRow, 295, 0, -1}};
        return std::vector<OlderVersion>{
            {0, 3, scene3, mask8},
            {0, 2, scene3, mask8},
            {0, 1, scene1, mask8},
            {0, 0, scene1, insertBits},
            {3, 0, {{Edit::LastParam, 41, 1, -1}}, {}},
            {19, 0, {{Edit::LastParam, 159, 2, -1}}, {}},
            {20, 2, setup2, {}},
            {20, 1, setup1, send16},
            {20, 0, setup0, send16},
            {42, 1, current1, {}},
            {42, 0, current1, send16},
            {43, 0, {{Edit::Channels, 259, 66, -1}, {Edit::Channels, 282, 16, -1}, {Edit::Channels, 287, 16, -1}}, {}},
            {44, 0, {{Edit::RemoveRow, 279, 0, 20}}, {}},
        };
    }();
    return versions;
}

const OlderVersion* FindOlder(uint32_t type, uint32_t version) {
    for (const OlderVersion& v : OlderVersions())
        if (v.type == type && v.version == version)
            return &v;
    return nullptr;
}

// The built layouts, made once from the current layouts and never changed.
struct Built {
    const vega::RecordVersion* const* current = nullptr;
    std::vector<std::vector<RecordLayoutItem>> items;  // one per OlderVersions() row
    std::vector<RecordLayout> layouts;
    std::vector<StoredShapes> shapes;
    std::vector<std::vector<vega::RecordVersion>> versions;  // by record type
    std::vector<const vega::RecordVersion*> table;
};

Built& State() {
    static Built built;
    return built;
}

const RecordLayout* CurrentLayoutOf(uint32_t type) {
    const tables::LayoutData& d = tables::kCurrentLayouts[type];
    return &d.layout;
}

std::vector<RecordLayoutItem> ApplyEdits(const RecordLayout& current, const std::vector<Edit>& edits) {
    std::vector<RecordLayoutItem> items(current.items, current.items + current.itemCount);
    for (const Edit& edit : edits) {
        for (auto it = items.begin(); it != items.end();) {
            if (it->element != edit.element) {
                ++it;
                continue;
            }
            if (edit.kind == Edit::RemoveRow) {
                if (edit.firstParam < 0 || it->first == edit.firstParam) {
                    it = items.erase(it);
                    continue;
                }
            } else if (edit.kind == Edit::LastParam) {
                it->last = edit.value;
            } else {
                it->count = edit.value;
            }
            ++it;
        }
    }
    return items;
}

// Values of a stored record by (element, parameter, position within the row).
using Key = std::tuple<uint32_t, uint32_t, uint32_t>;

uint32_t Walk(const RecordLayout& layout, const vega::IRecordShapes& shapes,
              const std::function<void(const vega::LayoutRun&)>& visit) {
    return vega::WalkRecordLayout(layout, shapes, 1, [&](const vega::LayoutRun& run) {
        visit(run);
        return true;
    });
}

void SetValue(uint8_t* record, uint32_t type, uint32_t element, uint32_t parameter, uint32_t index, int32_t value) {
    static const StoredShapes shapes;
    Walk(*CurrentLayoutOf(type), shapes, [&](const vega::LayoutRun& run) {
        if (run.item->element == element && run.parameter == parameter && index < run.values)
            vega::WriteStoredValue(record + run.offset, run.valueType, index, value);
    });
}

int32_t GetValue(const uint8_t* record, uint32_t type, uint32_t element, uint32_t parameter, uint32_t index) {
    static const StoredShapes shapes;
    int32_t value = 0;
    Walk(*CurrentLayoutOf(type), shapes, [&](const vega::LayoutRun& run) {
        if (run.item->element == element && run.parameter == parameter && index < run.values)
            value = vega::ReadStoredValue(record + run.offset, run.valueType, index);
    });
    return value;
}

void SetRange(uint8_t* r, uint32_t type, uint32_t element, uint32_t parameter, uint32_t first, uint32_t last,
              int32_t value) {
    for (uint32_t i = first; i <= last; ++i)
        SetValue(r, type, element, parameter, i, value);
}

// The rules of each record type, after the common values are carried.
void ApplyRules(uint8_t* r, uint32_t type, uint32_t version) {
    switch (type) {
    case 0:
        for (uint32_t ch = 0; ch < 30; ++ch) {
            const int32_t old = GetValue(r, 0, 18, 0, ch) & 0xFF;
            SetValue(r, 0, 18, 0, ch, old | ((old & 0x08) << 5));
        }
        if (version <= 1) {
            SetRange(r, 0, 41, 2, 0, 55, 28);
            SetRange(r, 0, 41, 3, 0, 55, 0);
            SetRange(r, 0, 149, 0, 16, 31, 0);
            SetValue(r, 0, 159, 1, 0, 1);
            SetRange(r, 0, 160, 2, 0, 5, 0);
        }
        for (uint32_t p = version <= 1 ? 2 : 3; p <= 4; ++p)
            SetValue(r, 0, 159, p, 0, 0);
        break;
    case 3:
        SetValue(r, 3, 41, 2, 0, 28);
        SetValue(r, 3, 41, 3, 0, 0);
        break;
    case 19:
        SetValue(r, 19, 159, 3, 0, 0);
        SetValue(r, 19, 159, 4, 0, 0);
        break;
    case 20:
        SetValue(r, 20, 159, 1, 0, 1);
        for (uint32_t p = 2; p <= 4; ++p)
            SetValue(r, 20, 159, p, 0, 0);
        for (uint32_t ch = 6; ch < 12; ++ch)
            SetValue(r, 20, 182, 0, ch, int32_t(ch - 5));
        SetValue(r, 20, 295, 0, 0, 1);
        SetRange(r, 20, 259, 0, 66, 81, 0);
        for (uint32_t p = 0; p <= 2; ++p)
            SetRange(r, 20, 282, p, 16, 31, 0);
        SetRange(r, 20, 287, 0, 16, 31, 0);
        SetRange(r, 20, 212, 0, 0, 3, 0);
        SetRange(r, 20, 280, 0, 0, 7, 0);
        if (version == 0)
            SetValue(r, 20, 279, 20, 0, 0);
        break;
    case 42:
        for (uint32_t ch = 6; ch < 12; ++ch)
            SetValue(r, 42, 182, 0, ch, int32_t(ch - 5));
        SetValue(r, 42, 295, 0, 0, 1);
        break;
    case 43:
        SetRange(r, 43, 259, 0, 66, 81, 0);
        break;
    case 44:
        SetValue(r, 44, 279, 20, 0, 0);
        break;
    default:
        break;
    }
}

uint32_t RunUpgrade(uint32_t type, uint32_t version, const uint8_t* source, uint32_t sourceBytes, uint8_t* target,
                    uint32_t targetBytes) {
    const OlderVersion* older = FindOlder(type, version);
    const RecordLayout* layout = OlderLayout(type, version);
    if (!older || !layout || sourceBytes < StoredLayoutSize(type, version) || targetBytes < 32)
        return kShortRecord;
    std::map<Key, int32_t> values;
    Walk(*layout, StoredShapes(older->types), [&](const vega::LayoutRun& run) {
        for (uint32_t i = 0; i < run.values; ++i)
            values[{run.item->element, run.parameter, i}] =
                vega::ReadStoredValue(source + run.offset, run.valueType, i);
    });
    static const StoredShapes currentShapes;
    Walk(*CurrentLayoutOf(type), currentShapes, [&](const vega::LayoutRun& run) {
        for (uint32_t i = 0; i < run.values; ++i)
            if (auto it = values.find({run.item->element, run.parameter, i}); it != values.end())
                vega::WriteStoredValue(target + run.offset, run.valueType, i, it->second);
    });
    std::memcpy(target, source, 16);
    std::memcpy(target + 18, source + 18, 10);
    ApplyRules(target, type, version);
    const uint16_t current = tables::kCurrentLayouts[type].version;
    target[16] = uint8_t(current >> 8);
    target[17] = uint8_t(current);
    vega::WriteRecordChecksum(target, targetBytes);
    return 0;
}

template <uint32_t Type, uint32_t Version>
uint32_t Upgrade(const uint8_t* source, uint32_t sourceBytes, uint8_t* target, uint32_t targetBytes) {
    return RunUpgrade(Type, Version, source, sourceBytes, target, targetBytes);
}

vega::RecordUpgradeProc UpgradeOf(uint32_t type, uint32_t version) {
    static const std::map<std::pair<uint32_t, uint32_t>, vega::RecordUpgradeProc> procs = {
        {{0, 0}, Upgrade<0, 0>},   {{0, 1}, Upgrade<0, 1>},   {{0, 2}, Upgrade<0, 2>},   {{0, 3}, Upgrade<0, 3>},
        {{3, 0}, Upgrade<3, 0>},   {{19, 0}, Upgrade<19, 0>}, {{20, 0}, Upgrade<20, 0>}, {{20, 1}, Upgrade<20, 1>},
        {{20, 2}, Upgrade<20, 2>}, {{42, 0}, Upgrade<42, 0>}, {{42, 1}, Upgrade<42, 1>}, {{43, 0}, Upgrade<43, 0>},
        {{44, 0}, Upgrade<44, 0>},
    };
    auto it = procs.find({type, version});
    return it == procs.end() ? nullptr : it->second;
}

Built& BuildOnce(const vega::RecordVersion* const* current, uint32_t recordTypes) {
    static Built& built = [&]() -> Built& {
        Built& b = State();
        b.current = current;
        const auto& olders = OlderVersions();
        b.items.reserve(olders.size());
        b.layouts.reserve(olders.size());
        for (const OlderVersion& v : olders) {
            b.items.push_back(ApplyEdits(*CurrentLayoutOf(v.type), v.edits));
            b.layouts.push_back(RecordLayout{uint32_t(b.items.back().size()), b.items.back().data()});
            b.shapes.emplace_back(v.types);
        }
        b.versions.resize(recordTypes);
        b.table.resize(recordTypes);
        for (uint32_t t = 0; t < recordTypes; ++t) {
            const uint32_t currentVersion = tables::kCurrentLayouts[t].version;
            std::vector<vega::RecordVersion>& row = b.versions[t];
            row.assign(currentVersion + 1, vega::RecordVersion{nullptr, nullptr});
            row[currentVersion] = current ? current[t][currentVersion] : vega::RecordVersion{CurrentLayoutOf(t), nullptr};
            for (std::size_t i = 0; i < olders.size(); ++i)
                if (olders[i].type == t)
                    row[olders[i].version] = vega::RecordVersion{&b.layouts[i], UpgradeOf(t, olders[i].version)};
            b.table[t] = row.data();
        }
        return b;
    }();
    return built;
}

}  // namespace

const vega::RecordVersion* const* RecordVersionsWithUpgrades(const vega::RecordVersion* const* current,
                                                             uint32_t recordTypes) {
    return BuildOnce(current, recordTypes).table.data();
}

const RecordLayout* OlderLayout(uint32_t type, uint32_t version) {
    Built& b = BuildOnce(nullptr, tables::kRecordTypeCount);
    const auto& olders = OlderVersions();
    for (std::size_t i = 0; i < olders.size(); ++i)
        if (olders[i].type == type && olders[i].version == version)
            return &b.layouts[i];
    return nullptr;
}

uint32_t StoredLayoutSize(uint32_t type, uint32_t version) {
    const OlderVersion* older = FindOlder(type, version);
    const RecordLayout* layout = OlderLayout(type, version);
    if (!older || !layout)
        return 0;
    return vega::CalcLayoutSize(layout, StoredShapes(older->types), 1);
}

}  // namespace jn8s

namespace jn8s {

bool SetStoredValue(uint8_t* record, uint32_t type, uint32_t version, uint32_t element, uint32_t parameter,
                    uint32_t index, int32_t value) {
    const OlderVersion* older = FindOlder(type, version);
    const RecordLayout* layout = OlderLayout(type, version);
    if (!older || !layout)
        return false;
    bool written = false;
    Walk(*layout, StoredShapes(older->types), [&](const vega::LayoutRun& run) {
        if (run.item->element == element && run.parameter == parameter && index < run.values) {
            vega::WriteStoredValue(record + run.offset, run.valueType, index, value);
            written = true;
        }
    });
    return written;
}

}  // namespace jn8s

namespace jn8s {

uint32_t UpgradeStoredRecord(uint32_t type, const uint8_t* record, uint32_t length, std::vector<uint8_t>& current) {
    current.clear();
    if (type >= tables::kRecordTypeCount || length < 32)
        return 0;
    const uint32_t version = vega::GetRecordLayoutVersion(record);
    if (version == tables::kCurrentLayouts[type].version || !FindOlder(type, version))
        return 0;
    if (length != StoredLayoutSize(type, version))
        return kShortRecord;
    if (!vega::IsRecordChecksumValid(record, length))
        return 0xFFFE;
    current.assign(tables::kCurrentLayouts[type].bytes, 0);
    const uint32_t status = RunUpgrade(type, version, record, length, current.data(), uint32_t(current.size()));
    if (status != 0)
        current.clear();
    return status;
}

}  // namespace jn8s
