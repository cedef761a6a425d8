// Crafted list positions and item files through the scene list: positions
// are read from the input ("name<TAB>number" lines), each file of the input
// is written into a private folder, then the list is refreshed and every
// listed scene recalled. Whatever the input, no file of the folder (nor
// beside it) may disappear.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "FieldImpl.h"
#include "scenelist/SceneList.h"
#include "scenelist/fuzz/small_console.h"

namespace fs = std::filesystem;

namespace {

using scenefuzz::load;
using scenefuzz::SmallConsole;

uint32_t descriptorFolder(char* folder, uint32_t size, const char*)
{
    return std::snprintf(folder, size, "%s", MMSFUNC_DESCRIPTORS) < int(size) ? 0 : 0x80000000u;
}

// One template for the items' information fields: the descriptor is read once.
MMSFUNC::FieldFactory& infoFactory()
{
    static MMSFUNC::FieldFactory factory("SceneInfo", "mms_SceneInfo.xml", descriptorFolder);
    return factory;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SmallConsole console;
    static const fs::path root = fs::temp_directory_path() / ("mixport-list-fuzz-" + std::to_string(getpid()));
    static const fs::path folder = root / "Snapshot";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(folder / "sub", ec);
    // Files beside and below the folder that a position could try to reach.
    std::FILE* f = std::fopen((root / "outside.dms").c_str(), "wb");
    if (f != nullptr)
        std::fclose(f);
    f = std::fopen((folder / "sub" / "inner.dms").c_str(), "wb");
    if (f != nullptr)
        std::fclose(f);

    // The input: positions up to a line holding "--", then the bytes of
    // the files a.dms and b.dms, split at the first 0xFF byte.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find("--\n");
    const std::string positions = text.substr(0, cut);
    const std::string files = cut == std::string::npos ? std::string() : text.substr(cut + 3);
    const size_t split = files.find('\xFF');
    for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"a.dms", files.substr(0, split)},
                                      {"b.dms", split == std::string::npos ? "" : files.substr(split + 1)}}) {
        if (std::FILE* out = std::fopen((folder / name).c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
    MMSFUNC::MemorySceneListArrays arrays(8);
    size_t start = 0;
    for (uint32_t p = 0; p < arrays.capacity() && start < positions.size(); ++p) {
        const size_t end = std::min(positions.find('\n', start), positions.size());
        const std::string line = positions.substr(start, end - start);
        const size_t tab = line.find('\t');
        arrays.write(p, line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
        start = end + 1;
    }
    const std::vector<std::string> before = namesIn(root);
    MMSFUNC::SceneList list(&console, folder.string(), &arrays,
                            [] { return std::unique_ptr<MMS::IField>(infoFactory().createField("SceneInfo", nullptr, false)); });
    list.refresh();
    for (uint32_t p = 0; p < arrays.capacity(); ++p) {
        std::string name, number;
        if (arrays.read(p, &name, &number) == 0 && list.contains(number))
            (void)list.recall(number, nullptr, nullptr);
    }
    list.refresh();
    if (namesIn(root) != before)
        std::abort();  // a refresh or recall removed or added a file
    fs::remove_all(root, ec);
    return 0;
}
