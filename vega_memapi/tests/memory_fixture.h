// A small synthetic model: elements of every stored type and of the current,
// status, setup, auxiliary and no-storage areas, with their own revision
// settings (status element 4, mode element 6).
#pragma once

#include <memory>
#include <vector>

#include "MixerMemory.h"
#include "ModelTableBuilder.h"
#include "fixture_common.h"

namespace vega::test {

enum : uint32_t { kLevel = 0, kFlags = 1, kSetup = 2, kNoStore = 3, kStatus = 4, kAux = 5, kMode = 6, kGrid = 7 };

inline MemRevisionSettings TestRevision()
{
    MemRevisionSettings s;
    s.statusElement = kStatus;
    s.permissionModeElement = kMode;
    s.faderElements[0] = kLevel;
    s.faderElements[1] = s.faderElements[2] = 0xFFFF;
    s.headerElements[0] = s.headerElements[1] = s.headerElements[2] = s.headerElements[3] = kLevel;
    return s;
}

struct SyntheticModel {
    MemModelTableBuilder builder;
    std::vector<ParamInfo> infoCopy;
    uint16_t u16Level, s16Trim, bitOn, bitFlag, u32Word, s32Word, u8Byte, statusByte, modeByte, gridValue;

    SyntheticModel()
    {
        u16Level = builder.AddParamInfo(Info(kTypeU16, 0, 1000, 100));
        s16Trim = builder.AddParamInfo(Info(kTypeS16, -500, 500, -10));
        bitOn = builder.AddParamInfo(Info(kTypeBit, 0, 1, 1));
        bitFlag = builder.AddParamInfo(Info(kTypeBit, 0, 1, 0));
        u32Word = builder.AddParamInfo(Info(kTypeU32, 0, int32_t(0xFFFFFFF0u), 5));
        s32Word = builder.AddParamInfo(Info(kTypeS32, -100000, 100000, 0));
        u8Byte = builder.AddParamInfo(Info(kTypeU8, 0, 200, 7));
        statusByte = builder.AddParamInfo(Info(kTypeU8, 0, 255, 0));
        modeByte = builder.AddParamInfo(Info(kTypeU8, 0, 3, 0));
        ParamInfo grid = Info(kTypeS16, -20, 23, 0);
        grid.exceptionProc = 30;
        gridValue = builder.AddParamInfo(grid);

        builder.AddElement(kAreaCurrent, 0x3, 12, {{u16Level, 0}, {s16Trim, 0}, {bitOn, 1}}, 2);
        builder.AddElement(kAreaCurrent, 0xB, 16, {{bitFlag, 0}}, 1);
        builder.AddElement(kAreaSetup, 0x2, 1, {{u32Word, 0}, {s32Word, 0}, {u8Byte, 0}}, 1);
        builder.AddElement(kAreaNone, 0x2, 4, {{u8Byte, 0}}, 1);
        builder.AddElement(kAreaStatus, 0x1FFF, 11, {{statusByte, 0}, {statusByte, 0}, {statusByte, 0},
                                                     {statusByte, 0}, {statusByte, 0}}, 1);
        builder.AddElement(kAreaAux1, 0x2, 2, {{u8Byte, 0}}, 1);
        builder.AddElement(kAreaSystem, 0x2, 1, {{modeByte, 0}}, 1);
        builder.AddElement(kAreaCurrent, 0x2, 2, {{gridValue, 0}}, 1);
    }
};

// A memory built over the synthetic model with the given proc tables.
struct MemoryFixture {
    SyntheticModel model;
    MemModelTable table;
    MemRevisionSettings revision = TestRevision();
    MemAreaStorage areas{GenerousSizes()};
    std::unique_ptr<CMixerMemory> memory;

    explicit MemoryFixture(void (*adjust)(MemModelTable&) = nullptr)
    {
        table = model.builder.Build();
        if (adjust) adjust(table);
        memory = std::make_unique<CMixerMemory>(0, revision);
    }
    int32_t Init(CMemAPIFactory* factory = nullptr) { return memory->Init(table, areas.set, 1, nullptr, factory); }
    CElement* E(uint32_t id) const { return memory->GetElement(id); }
};

}  // namespace vega::test
