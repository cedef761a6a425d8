// Damaged scene files through the scene item: read with and without data,
// then recalled into a small console, whose fields must refuse what does
// not fit them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "FieldImpl.h"
#include "scenelist/SceneItem.h"

namespace {

std::unique_ptr<MMS::Field> load(const char* folder, const char* file, const char* function)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SmallConsole console;
    static std::unique_ptr<MMS::Field> itemInfo = load(MMSFUNC_DESCRIPTORS, "mms_SceneInfo.xml", "SceneInfo");
    static const std::string folder = "/tmp";
    static const std::string name = "mixport-scene-fuzz-" + std::to_string(getpid()) + ".dms";
    if (FILE* f = std::fopen((folder + "/" + name).c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    for (bool withData : {false, true}) {
        MMSFUNC::SceneItemImplForNimbus item(itemInfo.get(), nullptr);
        item.initialize(&console, folder);
        if (item.load("1.00", name, withData) == 0 && withData)
            (void)item.recall(nullptr, nullptr);
    }
    std::remove((folder + "/" + name).c_str());
    return 0;
}
