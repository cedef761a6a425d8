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
#include "scenelist/fuzz/small_console.h"

namespace {

using scenefuzz::load;
using scenefuzz::SmallConsole;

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
