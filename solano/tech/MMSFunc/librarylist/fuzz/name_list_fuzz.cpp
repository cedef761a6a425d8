// Crafted name lists through a library list: each line of the input is the
// file name of one entry number. The list starts over the names, is
// refreshed and read from, and every entry is looked at; nothing may crash,
// no file of the folder may go or change, and nothing outside the folder is
// touched.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "FieldImpl.h"
#include "librarylist/fuzz/FuzzConsole.h"
#include "librarylist/LibraryList.h"
#include "olib_OVariant.h"

namespace fs = std::filesystem;
using namespace MMSFUNC;

namespace {

constexpr uint32_t kEntries = 8;  // the test name list's size
constexpr const char* kPreset = "0123456789ABCDEF0123456789ABCDEF.pst";

using fuzzconsole::Console;
using fuzzconsole::len;
using fuzzconsole::loadField;

std::string bytesOf(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every file below a folder with its contents.
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            files[fs::relative(it->path(), root).string()] = bytesOf(it->path());
    return files;
}

struct Setup {
    Console console;
    std::unique_ptr<MMS::Field> infoTemplate = loadField(KX40_DESCRIPTORS, "mms_PresetInfo.xml", "PresetInfo");
    FieldFactory factory{infoTemplate.get()};
    // root holds the list's folder and a folder beside it that entries may
    // try to reach.
    fs::path root = fs::temp_directory_path() / ("mixport-name-list-fuzz-" + std::to_string(::getpid()));
    fs::path folder = root / "EQInput";
    std::map<std::string, std::string> before;
    Setup()
    {
        console.fields[0] = loadField(KX40_DESCRIPTORS, "Mixing.xml", "Mixing");
        console.fields[13] = loadField(LIBLIST_TEST_DATA, "preset-list-small.xml", "PresetList");
        fs::remove_all(root);
        fs::create_directories(folder / "sub");
        fs::create_directories(root / "outside");
        fs::copy_file(VALID_PRESET, folder / kPreset);
        std::ofstream(folder / "notes.txt") << "the user's";
        std::ofstream(folder / "sub" / "inner.pst") << "inner";
        std::ofstream(root / "outside" / "x.pst") << "outside";
        fs::create_symlink(root / "outside" / "x.pst", folder / "link.pst");
        before = snapshot(root);
    }
    ~Setup() { fs::remove_all(root); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (uint32_t n = 0; n < kEntries; ++n) {
        std::string name;
        if (start <= text.size()) {
            const size_t end = std::min(text.find('\n', start), text.size());
            name = text.substr(start, std::min<size_t>(end - start, 39));
            start = end + 1;
        }
        const uint32_t idx[5] = {0, 0, n, 0, 0};
        setup.console.fields[13]->setPrm(OVariant(name.c_str(), 40), nullptr, "EQInput/Info/FileName", 21, idx, 3,
                                         false, 0, 0, 0, nullptr);
    }
    {
        LibraryListForNimbus list;
        list.initialize(0, &setup.console, nullptr, &setup.factory, setup.folder.string(), kEntries, nullptr);
        list.collectUnusedFiles();
        for (int pass = 0; pass < 2; ++pass) {
            for (uint32_t n = 0; n < kEntries; ++n) {
                ListItemHandle handle;
                if (list.findItem(&handle, std::to_string(n).c_str()) != 0)
                    continue;
                list.isItemValid(handle);
                list.isItemReadOnly(handle);
                std::string name;
                list.getItemFileName(handle, &name);
                OVariant title;
                const uint32_t zero[5] = {};
                list.getItemInfo(handle, "Info/Title", zero, 5, &title, nullptr);
                list.loadItem(handle);
            }
            if (pass == 0)
                list.refresh(true);
        }
        list.reloadFromList();
    }
    if (snapshot(setup.root) != setup.before || !fs::is_symlink(setup.folder / "link.pst"))
        __builtin_trap();
    return 0;
}
