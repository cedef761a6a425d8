// The console a library list fuzz target runs over: its fields are loaded
// from the console's descriptor files as a test needs them.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "FieldImpl.h"
#include "librarylist/LibraryList.h"

namespace fuzzconsole {

inline uint32_t len(const char* s) { return uint32_t(std::strlen(s)); }

inline std::unique_ptr<MMS::Field> loadField(const std::string& folder, const char* file, const char* function)
{
    static const MMS::MmsSymbol symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    mms_loadDefinitionXml(field.get(), function, len(function) + 1, function, len(function) + 1, folder.c_str(),
                          uint32_t(folder.size() + 1), file, len(file) + 1, MMS::kFinishReady, symbols, 2);
    return field;
}

class Console : public MMSFUNC::FieldCollection {
public:
    MMS::IField* getField(uint32_t n) override
    {
        auto it = fields.find(n);
        return it == fields.end() ? nullptr : it->second.get();
    }
    const MMSFUNC::FieldInfo& getFieldInfo(uint32_t n) override { return MMSFUNC::fieldInfoOf(n); }
    uint32_t getFieldCount() override { return MMSFUNC::kFieldCount; }
    uint32_t resetFieldBroker() override { return 0; }
    std::map<uint32_t, std::unique_ptr<MMS::Field>> fields;
};

}  // namespace fuzzconsole
