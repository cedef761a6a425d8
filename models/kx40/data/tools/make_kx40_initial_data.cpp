// Makes the KX40 console's initial data from our descriptor files:
//   initialLoadData.KX40ALL  a whole show file as a freshly started console
//                            saves it: its five fixed items, the backup files
//                            of every memory and the initial scene, all at
//                            the descriptors' defaults;
//   InitialSceneData.dms     the initial scene image: the scene info, every
//                            scene memory and a recall-everything filter for
//                            each.
// Every id and the save time are fixed, so the output is the same on every
// run; with --check the tool compares instead of writing.
//   make_kx40_initial_data <descriptor folder> <output folder> [--check]
#include <QCoreApplication>
#include <QSettings>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DescriptorLoader.h"
#include "FieldData.h"
#include "MBDF.h"
#include "MBDFBlock.h"
#include "MBDFMMSBlocks.h"
#include "ProjectFile.h"
#include "Root.h"
#include "RootList.h"
#include "config/FieldCollectionForNimbus.h"
#include "initial_data_layout.h"

namespace fs = std::filesystem;
using namespace kx40data;

namespace {

const MMS::MmsSymbol kSymbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
std::string g_descriptors;

// 2026-01-01 00:00:00 UTC.
std::time_t fixedClock()
{
    return 1767225600;
}

// Ids count up from one text, so that every container of a run has its own.
uint32_t g_idCounter = 0;
uint32_t fixedId(uint8_t* buffer, uint32_t size)
{
    char id[17] = {};
    std::snprintf(id, sizeof id, "KX40INITIAL%05u", ++g_idCounter);
    std::memcpy(buffer, id, std::min<uint32_t>(size, 16));
    return 0;
}

uint32_t descriptorFolder(char* folder, uint32_t size, const char*)
{
    if (g_descriptors.size() >= size)
        return 0x80000006;
    std::memcpy(folder, g_descriptors.c_str(), g_descriptors.size() + 1);
    return 0;
}

// One memory at its descriptor's defaults.
struct Memory {
    std::unique_ptr<MMS::RootList> list;
    std::unique_ptr<MMS::RootListDefinitionTarget> target;
    MMS::Root* root = nullptr;
};

bool load(const char* file, Memory* m)
{
    MMS::Result r = 0;
    m->list = std::make_unique<MMS::RootList>(&r);
    m->target = std::make_unique<MMS::RootListDefinitionTarget>(*m->list);
    const std::string id = fs::path(file).stem().string().substr(0, 23);
    const MMS::Result loaded =
        mms_loadDefinitionXml(m->target.get(), nullptr, 0, id.c_str(), uint32_t(id.size() + 1), g_descriptors.c_str(),
                              uint32_t(g_descriptors.size() + 1), file, uint32_t(std::strlen(file) + 1),
                              MMS::kFinishReady | MMS::kLoadStrict, kSymbols, 2, nullptr);
    m->root = m->list->find(id.c_str());
    if (MMS::isFailure(loaded) || !m->root) {
        std::fprintf(stderr, "make_kx40_initial_data: %s does not load whole (0x%08x)\n", file, loaded);
        return false;
    }
    return true;
}

// byteOrder: backups are written big-endian, as the history backup writes
// them; a scene file holds its memories in the byte order the console's own
// scene store writes (little-endian, this platform's), so that the console
// takes them as its current layout and never runs them through the
// older-data steps.
std::vector<uint8_t> exportDefaults(const char* file, uint32_t byteOrder)
{
    Memory m;
    if (!load(file, &m))
        return {};
    uint32_t size = 0;
    if (m.root->getExportDataSizeFast(&size, nullptr, 0, false) != 0)
        return {};
    std::vector<uint8_t> data(size);
    uint32_t written = 0;
    if (m.root->exportElementsFast(data.data(), size, &written, nullptr, nullptr, nullptr, 0, false, false, false,
                                   byteOrder, 0, nullptr, 0) != 0)
        return {};
    data.resize(written);
    return data;
}

// A recall filter that takes every element of the memory.
std::vector<uint8_t> fullFilter(const char* file)
{
    Memory m;
    uint32_t elements = 0;
    if (!load(file, &m) || m.root->getElementCount(&elements) != 0)
        return {};
    return std::vector<uint8_t>((elements + 7) / 8, 0xFF);
}

bool writeBackupFile(const fs::path& path, uint32_t kind)
{
    FILECACHE::MBDF container;
    uint8_t id[16];
    fixedId(id, sizeof id);
    if (container.initialize("Backup", "KX40", kBackupVersion, id, sizeof id) != 0)
        return false;
    for (const BackupBlock& b : backupBlocks()) {
        if (b.kind != kind)
            continue;
        const std::vector<uint8_t> data = exportDefaults(b.descriptor, MMS::kOrderBig);
        auto block = std::make_unique<MMSFUNC::MBDFMMSFacadeBlock>();
        if (data.empty() || block->setTag(MMSFUNC::MBDFMMSFacadeBlock::kTag) != 0 ||
            block->setSubName(b.blockName.c_str()) != 0 || block->setData(data.data(), uint32_t(data.size())) != 0 ||
            container.addBlock(std::move(block)) != 0)
            return false;
    }
    fs::create_directories(path.parent_path());
    return container.writeFile(path.c_str(), nullptr, nullptr) == 0;
}

bool writeSceneFile(const fs::path& path)
{
    FILECACHE::MBDF container;
    uint8_t id[16];
    fixedId(id, sizeof id);
    if (container.initialize("Scene", "Halden", MMSFUNC::ProjectFile::kVersion, id, sizeof id) != 0)
        return false;
    auto addField = [&](const SceneField& f) {
        MMSFUNC::FieldData data;
        const std::vector<uint8_t> bytes = exportDefaults(f.descriptor, MMS::kOrderLittle);
        auto block = std::make_unique<MMSFUNC::MBDFMMSFieldBlock>();
        return !bytes.empty() && data.setData(f.rootId, bytes.data(), uint32_t(bytes.size())) == 0 &&
               block->setFieldData(f.tag.c_str(), data, 6) == 0 && container.addBlock(std::move(block)) == 0;
    };
    if (!addField(sceneInfoField()))
        return false;
    for (const SceneField& f : sceneFields())
        if (!addField(f))
            return false;
    for (const SceneField& f : sceneFields()) {
        const std::vector<uint8_t> bitmap = fullFilter(f.descriptor);
        auto block = std::make_unique<MMSFUNC::MBDFMMSFilterBlock>();
        if (bitmap.empty() || block->setFilter(f.tag.c_str(), bitmap.data(), uint32_t(bitmap.size())) != 0 ||
            container.addBlock(std::move(block)) != 0)
            return false;
    }
    fs::create_directories(path.parent_path());
    return container.writeFile(path.c_str(), nullptr, nullptr) == 0;
}

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <descriptor folder> <output folder> [--check]\n", argv[0]);
        return 2;
    }
    g_descriptors = fs::absolute(argv[1]).string();
    const fs::path output = fs::absolute(argv[2]);
    const bool check = argc > 3 && std::strcmp(argv[3], "--check") == 0;

    // The save stamps local time: make it the same everywhere.
    setenv("TZ", "UTC", 1);
    tzset();
    // A working folder of our own, so that nothing of a user's is read or written.
    const fs::path work = fs::temp_directory_path() / ("kx40-initial-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "settings");
    int qargc = 1;
    QCoreApplication app(qargc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KX40InitialData"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString((work / "settings").string()));
    MMSFUNC::ProjectFile::setDescriptorLookup(descriptorFolder);
    MMSFUNC::ProjectFile::setUniqueIdSource(fixedId);
    MMSFUNC::ProjectFile::setClock(fixedClock);

    int result = 1;
    {
        MMSFUNC::ProjectFile probe;
        const MMSFUNC::ItemTable& items = MMSFUNC::ProjectFile::currentItems();
        bool ok = !items.empty();
        for (uint32_t kind = 0; ok && kind < 5; ++kind)
            ok = writeBackupFile(fs::path(items.at(backupFolderKey(kind))) / backupFileName(kind), kind);
        const fs::path scene = fs::path(items.at("Snapshot")) / kSceneFileName;
        ok = ok && writeSceneFile(scene);
        const fs::path made = work / "made";
        fs::create_directories(made);
        if (ok) {
            MMSFUNC::FieldCollectionForNimbus fields;
            MMSFUNC::ProjectFile show;
            ok = show.setup(&fields, made.c_str()) == 0 &&
                 show.save(kShowFileName, "", "", nullptr, nullptr, nullptr, 0, 0, nullptr) == 0;
        }
        if (ok) {
            const std::pair<fs::path, fs::path> files[] = {{made / kShowFileName, output / kShowFileName},
                                                           {scene, output / kSceneFileName}};
            result = 0;
            for (const auto& [from, to] : files) {
                if (check) {
                    if (slurp(from) != slurp(to)) {
                        std::fprintf(stderr, "%s is not what the descriptors make: run make_kx40_initial_data and "
                                             "commit\n", to.c_str());
                        result = 1;
                    }
                } else {
                    fs::create_directories(to.parent_path());
                    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
                }
            }
        } else {
            std::fprintf(stderr, "make_kx40_initial_data: the initial data could not be made\n");
        }
    }
    fs::remove_all(work);
    return result;
}
