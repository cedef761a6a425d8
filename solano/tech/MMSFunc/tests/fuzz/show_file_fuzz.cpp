// Damaged show files through the look before a load, then the show file's
// loads: the info record alone, then every item into a working folder of the
// fuzzer's own.
#include <QSettings>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "ProjectFile.h"
#include "ShowFileCheck.h"

namespace {

// Removes the fuzzer's folders when the run ends.
struct Cleanup {
    std::filesystem::path root;
    ~Cleanup() { std::filesystem::remove_all(root); }
};

uint32_t descriptors(char* folder, uint32_t size, const char*)
{
    std::snprintf(folder, size, "%s", MMSFUNC_DESCRIPTORS);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    static const fs::path root = [] {
        const fs::path p = fs::temp_directory_path() / ("mmsfunc-show-fuzz-" + std::to_string(getpid()));
        fs::create_directories(p / "settings");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString((p / "settings").string()));
        MMSFUNC::ProjectFile::setDescriptorLookup(descriptors);
        return p;
    }();
    static const Cleanup cleanup{root};
    static const fs::path shows = root / "shows";
    fs::create_directories(shows);
    if (FILE* f = std::fopen((shows / "fuzz.KX40ALL").c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const MMSFUNC::ItemTable items = {{"Snapshot", (root / "work/Snapshot").string()},
                                      {"Current", (root / "work/Current").string()}};
    // One show file object for the run: its info record's descriptor is read once.
    static MMSFUNC::ProjectFile* file = [] {
        auto* f = new MMSFUNC::ProjectFile;
        f->setup(nullptr, shows.c_str());
        return f;
    }();
    MMSFUNC::checkShowFile((shows / "fuzz.KX40ALL").string());
    file->load("fuzz.KX40ALL");
    if (file->loadItems(items, "fuzz.KX40ALL", nullptr, nullptr, nullptr, 0) == 0)
        fs::remove_all(root / "work");
    std::remove((shows / "fuzz.KX40ALL").c_str());
    return 0;
}
