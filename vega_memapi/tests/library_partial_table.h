// A partial element table with the element ids of the TQ family: the
// elements a test names get their shapes, every other id below the highest
// is a one-value element without storage.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "LibraryFactory.h"
#include "ModelTableBuilder.h"
#include "fixture_common.h"

namespace vega::test {

struct PartialShape {
    uint16_t channels;
    std::vector<uint8_t> types;  // one value type per parameter
    uint32_t area = kAreaCurrent;
};

struct PartialTable {
    MemModelTableBuilder builder;
    MemModelTable table;
    MemAreaStorage areas;
    std::unique_ptr<CMixerMemory> memory;
    CLibraryFactory factory;

    static MemAreaSizes Sizes()
    {
        MemAreaSizes s = GenerousSizes(65536);
        for (uint32_t code : {kAreaCurrent, kAreaSetup, kAreaSystem, kAreaElementTable, kAreaWork, kAreaPlanesA, kAreaSceneStore,
                              kAreaPlanesB})
            s[code] = 262144;
        return s;
    }

    explicit PartialTable(const std::map<uint32_t, PartialShape>& shapes) : areas(Sizes())
    {
        const uint16_t none = builder.AddParamInfo(Info(kTypeU8, 0, 255, 0));
        std::map<uint8_t, uint16_t> rows;
        const uint32_t last = shapes.empty() ? 0 : shapes.rbegin()->first;
        for (uint32_t id = 0; id <= last; ++id) {
            auto it = shapes.find(id);
            if (it == shapes.end()) {
                builder.AddElement(kAreaNone, 0x1, 1, {{none, 0}}, 1);
                continue;
            }
            std::vector<MemModelTableBuilder::Param> params;
            for (uint8_t type : it->second.types) {
                if (!rows.count(type)) {
                    const int32_t max = type == kTypeBit ? 1 : type == kTypeU8 ? 255 : type == kTypeU16 ? 0xFFFF : -1;
                    rows[type] = builder.AddParamInfo(Info(type, 0, max, 0));
                }
                params.push_back({rows[type], 0});
            }
            builder.AddElement(it->second.area, 0x1FFF, it->second.channels, params, 1);
        }
        table = builder.Build();
        memory = std::make_unique<CMixerMemory>();
    }
    int32_t Init() { return memory->Init(table, areas.set, 1, nullptr, &factory); }
    CElement* E(uint32_t id) const { return memory->GetElement(id); }
};

inline std::vector<uint8_t> Types(uint32_t n, uint8_t type) { return std::vector<uint8_t>(n, type); }

}  // namespace vega::test
