// The KX40 initial data read back: the show file loads through our show-file
// reader into a working folder, and every backup block and every block of
// the initial scene holds the defaults of its memory's descriptor.
#include <gtest/gtest.h>

#include <QSettings>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DescriptorLoader.h"
#include "MBDF.h"
#include "MBDFMMSBlocks.h"
#include "ProjectFile.h"
#include "Root.h"
#include "RootList.h"
#include "config/FieldCollectionForNimbus.h"
#include "initial_data_layout.h"
#include "olib_OVariant.h"

namespace fs = std::filesystem;
using namespace kx40data;

namespace {

const MMS::MmsSymbol kSymbols[] = {{"INPUT", 144}, {"FXRACK", 24}};

uint32_t descriptorFolder(char* folder, uint32_t size, const char*)
{
    const std::string d = KX40_DESCRIPTORS;
    if (d.size() >= size)
        return 0x80000006;
    std::memcpy(folder, d.c_str(), d.size() + 1);
    return 0;
}

struct Memory {
    std::unique_ptr<MMS::RootList> list;
    std::unique_ptr<MMS::RootListDefinitionTarget> target;
    MMS::Root* root = nullptr;
};

Memory load(const std::string& file)
{
    Memory m;
    MMS::Result r = 0;
    m.list = std::make_unique<MMS::RootList>(&r);
    m.target = std::make_unique<MMS::RootListDefinitionTarget>(*m.list);
    const std::string folder = KX40_DESCRIPTORS;
    const std::string id = fs::path(file).stem().string().substr(0, 23);
    EXPECT_FALSE(MMS::isFailure(mms_loadDefinitionXml(m.target.get(), nullptr, 0, id.c_str(), uint32_t(id.size() + 1),
                                                      folder.c_str(), uint32_t(folder.size() + 1), file.c_str(),
                                                      uint32_t(file.size() + 1), MMS::kFinishReady | MMS::kLoadStrict,
                                                      kSymbols, 2, nullptr)))
        << file;
    m.root = m.list->find(id.c_str());
    return m;
}

// A block holds the export of its descriptor's defaults in the byte order
// given, and a fresh memory of that descriptor takes it whole.
void expectDefaults(const std::string& descriptor, const uint8_t* data, uint32_t size, const std::string& what,
                    uint32_t byteOrder)
{
    ASSERT_NE(data, nullptr) << what;
    Memory m = load(descriptor);
    ASSERT_NE(m.root, nullptr) << what;
    uint32_t exportSize = 0;
    ASSERT_EQ(m.root->getExportDataSizeFast(&exportSize, nullptr, 0, false), 0u);
    std::vector<uint8_t> defaults(exportSize);
    uint32_t written = 0;
    ASSERT_EQ(m.root->exportElementsFast(defaults.data(), exportSize, &written, nullptr, nullptr, nullptr, 0, false,
                                         false, false, byteOrder, 0, nullptr, 0),
              0u);
    defaults.resize(written);
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), defaults) << what;
    std::vector<uint8_t> copy(data, data + size);
    EXPECT_FALSE(MMS::isFailure(
        m.root->importDataCopyById(copy.data(), size, nullptr, 0, nullptr, nullptr, 0, 1, 0, {}, nullptr)))
        << what;
}

class InitialData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        work() = fs::temp_directory_path() / ("kx40-initial-test-" + std::to_string(getpid()));
        fs::remove_all(work());
        fs::create_directories(work() / "settings");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString((work() / "settings").string()));
        MMSFUNC::ProjectFile::setDescriptorLookup(descriptorFolder);
        MMSFUNC::MBDFMMSFacadeBlock::registerFactory();
        MMSFUNC::MBDFMMSFieldBlock::registerFactory();
        MMSFUNC::MBDFMMSFilterBlock::registerFactory();
    }
    static void TearDownTestSuite() { fs::remove_all(work()); }
    static fs::path& work()
    {
        static fs::path w;
        return w;
    }
};

TEST_F(InitialData, ShowFileLoadsIntoTheFiveFixedItemsWithEveryMemoryAtItsDefaults)
{
    MMSFUNC::FieldCollectionForNimbus fields;
    MMSFUNC::ProjectFile show;
    ASSERT_EQ(show.setup(&fields, KX40_INITIAL), 0u);
    ASSERT_EQ(show.loadAll(kShowFileName, nullptr, nullptr, nullptr, 0), 0u);

    // The save's clock was fixed: 2026-01-01 00:00:00.
    const std::pair<const char*, uint32_t> stamp[] = {{"Info/TimeStamp/Year", 2026}, {"Info/TimeStamp/Month", 1},
                                                      {"Info/TimeStamp/Day", 1},     {"Info/TimeStamp/Hour", 0},
                                                      {"Info/TimeStamp/Minute", 0},  {"Info/TimeStamp/Second", 0}};
    for (const auto& [path, value] : stamp) {
        OVariant v;
        uint32_t code = 0;
        ASSERT_EQ(show.getInfo(path, nullptr, 0, &v, &code), 0u) << path;
        EXPECT_EQ(v.getInteger(), int64_t(value)) << path;
    }

    const MMSFUNC::ItemTable& items = MMSFUNC::ProjectFile::currentItems();
    std::map<uint32_t, uint32_t> blocksOfKind;
    for (const BackupBlock& b : backupBlocks())
        ++blocksOfKind[b.kind];
    uint32_t blocks = 0;
    for (uint32_t kind = 0; kind < 5; ++kind) {
        const fs::path file = fs::path(items.at(backupFolderKey(kind))) / backupFileName(kind);
        FILECACHE::MBDF backup;
        ASSERT_EQ(backup.readFile(file.c_str(), true, nullptr, nullptr, 0), 0u) << file;
        EXPECT_TRUE(backup.isType("Backup"));
        EXPECT_TRUE(backup.isProduct("KX40"));
        EXPECT_EQ(backup.getVersion(), kBackupVersion);
        EXPECT_EQ(backup.getBlockCount(), blocksOfKind[kind]) << file;
        for (const BackupBlock& b : backupBlocks()) {
            if (b.kind != kind)
                continue;
            auto it = MMSFUNC::findMMSFacadeBlock(backup, backup.begin(), b.blockName.c_str());
            ASSERT_NE(it, backup.end()) << b.blockName;
            expectDefaults(b.descriptor, (*it)->getData(), (*it)->getDataLength(), b.blockName, MMS::kOrderBig);
            ++blocks;
        }
    }
    // 6 console, 2 x 17 engine, 24 x 4 rack and 2 x 4 CSIO memories.
    EXPECT_EQ(blocks, 144u);
    EXPECT_TRUE(fs::exists(fs::path(items.at("Snapshot")) / kSceneFileName));
}

TEST_F(InitialData, SceneImageHoldsTheInfoEverySceneMemoryAndAFilterForEach)
{
    FILECACHE::MBDF scene;
    const fs::path file = fs::path(KX40_INITIAL) / kSceneFileName;
    ASSERT_EQ(scene.readFile(file.c_str(), true, nullptr, nullptr, 0), 0u);
    EXPECT_TRUE(scene.isType("Scene"));
    EXPECT_TRUE(scene.isProduct("Halden"));
    ASSERT_EQ(scene.getBlockCount(), 59u);

    std::vector<SceneField> order = {sceneInfoField()};
    for (const SceneField& f : sceneFields())
        order.push_back(f);
    ASSERT_EQ(order.size(), 30u);
    size_t n = 0;
    for (auto it = scene.begin(); it != scene.end(); ++it, ++n) {
        const auto& block = *it;
        if (n < 30) {
            EXPECT_EQ(block->getTag(), "#MMS FIELD") << n;
            EXPECT_EQ(block->getSubName(), order[n].tag) << n;
            expectDefaults(order[n].descriptor, block->getData(), block->getDataLength(), order[n].tag,
                           MMS::kOrderLittle);
            // The console's scene item takes the image as its own layout:
            // an image judged older would go through the older-data steps,
            // which do not fit data that are already current.
            Memory m = load(order[n].descriptor);
            EXPECT_EQ(m.root->isSameLayout(block->getData(), block->getDataLength()), 1u) << order[n].tag;
        } else {
            const SceneField& f = order[n - 29];
            EXPECT_EQ(block->getTag(), "#MMS FILTER") << n;
            EXPECT_EQ(block->getSubName(), f.tag) << n;
            Memory m = load(f.descriptor);
            uint32_t elements = 0;
            ASSERT_EQ(m.root->getElementCount(&elements), 0u);
            ASSERT_EQ(block->getDataLength(), (elements + 7) / 8) << f.tag;
            for (uint32_t i = 0; i < block->getDataLength(); ++i)
                ASSERT_EQ(block->getData()[i], 0xFF) << f.tag;
        }
    }
}

} // namespace
