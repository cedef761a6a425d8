// The small console the scene fuzz targets recall into: the test mixing
// field and the scene information field, loaded once from the test data
// and the console's descriptors.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "FieldCollection.h"
#include "FieldImpl.h"
#include "FieldTables.h"

namespace scenefuzz {

inline std::unique_ptr<MMS::Field> load(const char* folder, const char* file, const char* function)
{
    static const MMS::MmsSymbol symbols[] = {{"INPUT", 4}, {"FXRACK", 2}};
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    const auto n = [](const char* s) { return uint32_t(std::strlen(s)); };
    mms_loadDefinitionXml(field.get(), function, n(function), function, n(function), folder, n(folder), file, n(file),
                          MMS::kFinishReady, symbols, 2);
    return field;
}

class SmallConsole : public MMSFUNC::FieldCollection {
public:
    SmallConsole()
        : mixing(load(MMSFUNC_TEST_DATA, "mixing.xml", "Mixing")),
          info(load(MMSFUNC_DESCRIPTORS, "mms_SceneInfo.xml", "SceneInfo"))
    {
    }
    MMS::IField* getField(uint32_t n) override { return n == 0 ? mixing.get() : n == 11 ? info.get() : nullptr; }
    const MMSFUNC::FieldInfo& getFieldInfo(uint32_t n) override { return MMSFUNC::fieldInfoOf(n); }
    uint32_t getFieldCount() override { return MMSFUNC::kFieldCount; }
    uint32_t resetFieldBroker() override { return 0; }
    std::unique_ptr<MMS::Field> mixing, info;
};

} // namespace scenefuzz
