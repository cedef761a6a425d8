// Damaged preset files through a library list: the list refreshes over the
// file and recalls it; nothing may crash, and the file must still be there.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "FieldImpl.h"
#include "librarylist/fuzz/FuzzConsole.h"
#include "librarylist/LibraryList.h"
#include "olib_OVariant.h"

namespace fs = std::filesystem;
using namespace MMSFUNC;

namespace {

using fuzzconsole::Console;
using fuzzconsole::len;
using fuzzconsole::loadField;

struct Setup {
    Console console;
    std::unique_ptr<MMS::Field> infoTemplate = loadField(KX40_DESCRIPTORS, "mms_PresetInfo.xml", "PresetInfo");
    FieldFactory factory{infoTemplate.get()};
    fs::path folder = fs::temp_directory_path() / ("mixport-preset-fuzz-" + std::to_string(::getpid()));
    Setup()
    {
        console.fields[0] = loadField(KX40_DESCRIPTORS, "Mixing.xml", "Mixing");
        console.fields[13] = loadField(LIBLIST_TEST_DATA, "preset-list-small.xml", "PresetList");
        fs::create_directories(folder);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const fs::path file = setup.folder / "0123456789ABCDEF0123456789ABCDEF.pst";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const uint32_t idx[5] = {0, 0, 2, 0, 0};
    setup.console.fields[13]->setPrm(OVariant(file.filename().c_str(), 40), nullptr, "EQInput/Info/FileName", 21, idx,
                                     3, false, 0, 0, 0, nullptr);
    LibraryListForNimbus list;
    list.initialize(0, &setup.console, nullptr, &setup.factory, setup.folder.string(), 8, nullptr);
    ListItemHandle handle;
    if (list.findItem(&handle, "2") == 0) {
        LibraryChannelMap map;
        map["#Ch"] = OVariant("1", 8);
        list.recall(handle, "InputChannel", 0, 0, &map, "", 0, 0, nullptr, nullptr);
        OVariant title;
        const uint32_t zero[5] = {};
        list.getItemInfo(handle, "Info/Title", zero, 5, &title, nullptr);
    }
    if (!fs::exists(file))
        __builtin_trap();
    return 0;
}
