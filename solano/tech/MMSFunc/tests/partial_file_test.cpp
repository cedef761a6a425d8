// A partial show file of scenes: saved with a selector, loaded into another
// working folder under new numbers, replacing the scenes of the target range.
#include <gtest/gtest.h>

#include <QSettings>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "FileAccessor.h"

#include "MBDF.h"
#include "MBDFFileBlock.h"
#include "MBDFMMSBlocks.h"
#include "ProjectFile.h"
#include "config/FieldCollectionForNimbus.h"
#include "config/LoadItemSelectorForNimbus.h"
#include "config/ProjectFileForNimbus.h"
#include "config/SelectedItemLoaderForNimbus.h"
#include "contents/ParameterSetTables.h"
#include "librarylist/LibraryList.h"
#include "scenelist/SceneList.h"
#include "scenelist/SceneNumber.h"
#include "field_console.h"
#include "tree_support.h"

using namespace MMSFUNC;
using namespace testtree;
namespace fs = std::filesystem;

namespace {

uint32_t descriptors(char* folder, uint32_t size, const char*)
{
    std::snprintf(folder, size, "%s", MMSFUNC_DESCRIPTORS);
    return 0;
}

void spit(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Entry {
    uint32_t index;
    const char* file;
    const char* number;
};

// Lists as the console's history backup writes them: big-endian export
// data in "#MMS FACADE" blocks; otherwise host-order field blocks.
bool gBackupLists = false;

// A list file: one field block per (block name, field).
void writeFieldFile(const fs::path& path, const char* type,
                    std::initializer_list<std::pair<const char*, MMS::IField*>> blocks)
{
    FILECACHE::MBDF c;
    const uint8_t id[16] = {};
    c.initialize(type, "Halden", 0x5203010A, id, 16);
    MBDFMMSFacadeBlock::registerFactory();
    for (const auto& b : blocks) {
        if (gBackupLists) {
            uint32_t size = 0, written = 0;
            ASSERT_EQ(b.second->getExportDataSizeFast(&size, nullptr, nullptr, 0, false), 0u);
            std::vector<uint8_t> data(size);
            ASSERT_EQ(b.second->exportDataFast(data.data(), size, &written, nullptr, nullptr, nullptr, 0, false,
                                               MMS::kOrderBig, false, false, 0, nullptr, 0),
                      0u);
            auto block = std::make_unique<MBDFMMSFacadeBlock>();
            ASSERT_EQ(block->setTag(MBDFMMSFacadeBlock::kTag), 0u);
            ASSERT_EQ(block->setSubName(b.first), 0u);
            ASSERT_EQ(block->setData(data.data(), written), 0u);
            c.addBlock(std::move(block));
            continue;
        }
        auto block = std::make_unique<MBDFMMSFieldBlock>();
        ASSERT_EQ(block->exportField(b.first, b.second, nullptr, 6), 0u);
        c.addBlock(std::move(block));
    }
    fs::create_directories(path.parent_path());
    ASSERT_EQ(c.writeFile(path.c_str(), nullptr, nullptr), 0u);
}

// The console's own scene-list tree keeps numbers in hundredths; the small
// test tree keeps them as texts, as lists of other sources do.
bool gHundredths = false;

std::unique_ptr<MMS::Field> listTree()
{
    if (!gHundredths)
        return load("scenelist.xml", "SceneList");
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    const char* folder = MMSFUNC_DESCRIPTORS;
    EXPECT_FALSE(MMS::isFailure(mms_loadDefinitionXml(field.get(), "SceneList", 9, "SceneList", 9, folder, len(folder),
                                                      "mms_SceneList.xml", 17, MMS::kFinishReady, nullptr, 0)));
    return field;
}

void writeSceneList(const fs::path& path, std::initializer_list<Entry> entries)
{
    auto list = listTree();
    for (const Entry& e : entries) {
        put(*list, "Bank/Info/FileName", {0, e.index, 0}, OVariant(e.file, 39));
        int32_t hundredths = 0;
        ASSERT_TRUE(parseSceneNumber(e.number, &hundredths));
        put(*list, "Bank/Info/SceneNumber", {0, e.index, 0},
            gHundredths ? OVariant(uint32_t(hundredths)) : OVariant(e.number, 7));
    }
    writeFieldFile(path, "Scene", {{"EN00/slst", list.get()}});
}

std::string numberAt(MMS::IField& list, uint32_t i)
{
    const OVariant v = get(list, "Bank/Info/SceneNumber", {0, i, 0});
    if (!gHundredths)
        return v.getString();
    char text[16] = "";
    return v.getInteger() != 0 && formatSceneNumber(int32_t(v.getInteger()), text, sizeof text) == 0 ? text : "";
}

std::map<std::string, std::string> readSceneList(const fs::path& path)
{
    FILECACHE::MBDF c;
    EXPECT_EQ(c.readFile(path.c_str(), true, nullptr, nullptr, 0), 0u);
    auto it = findListBlock(c, "EN00/slst");
    std::map<std::string, std::string> out;
    if (it == c.end())
        return out;
    auto list = listTree();
    list->importDataCopyById((*it)->getData(), (*it)->getDataLength(), nullptr, 0, nullptr, nullptr, nullptr, 0, false,
                             0, 0, 0, nullptr);
    for (uint32_t i = 0; i < 16; ++i) {
        const std::string number = numberAt(*list, i);
        if (!number.empty())
            out[number] = get(*list, "Bank/Info/FileName", {0, i, 0}).getString();
    }
    return out;
}

} // namespace

// Both with the console's list (numbers in hundredths, and as its history
// backup writes it) and with a list of numbers as texts.
TEST(PartialShowFile, ScenesJoinTheCurrentListUnderNewNumbers)
{
  const struct {
    bool hundredths, backup;
    const char* name;
  } kinds[] = {{false, false, "texts"}, {true, false, "hundredths"}, {true, true, "the console's backup lists"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    gHundredths = kind.hundredths;
    gBackupLists = kind.backup;
    const fs::path root = fs::temp_directory_path() / ("partial-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "settings");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString((root / "settings").string()));
    ProjectFile::setDescriptorLookup(descriptors);
    ProjectFile probe;
    const fs::path working = fs::path(ProjectFile::currentItems().at("Snapshot")).parent_path();
    const fs::path scenes = ProjectFile::currentItems().at("Snapshot");
    const fs::path lists = ProjectFile::currentItems().at("SceneList");
    fs::remove_all(working);

    SelectedItemLoaderForNimbus loader;
    FieldCollectionForNimbus fields;
    ASSERT_EQ(loader.setFieldCollection(&fields), 0u);
    ASSERT_EQ(SelectedItemLoader::registerInstance(&loader), 0u);
    // A failed case leaves no loader behind for the next.
    const std::unique_ptr<SelectedItemLoader, void (*)(SelectedItemLoader*)> registered(
        &loader, [](SelectedItemLoader* l) { SelectedItemLoader::unregisterInstance(l); });

    // The console that saved the part: scenes 1.00 to 3.00.
    spit(scenes / "s1.dms", "one");
    spit(scenes / "s2.dms", "two");
    spit(scenes / "s3.dms", "three");
    spit(working / "Backup/CurrentParam/current.bin", "not part of a scene file");
    writeSceneList(lists / "SceneList_2", {{0, "s1.dms", "1.00"}, {1, "s2.dms", "2.00"}, {2, "s3.dms", "3.00"}});
    const fs::path shows = root / "shows";
    fs::create_directories(shows);
    {
        LoadItemSelectorForNimbus save;
        ASSERT_EQ(save.setLoadTypeIndex(1), 0u);
        ProjectFile f;
        f.setup(&fields, shows.c_str());
        ASSERT_EQ(f.save("scenes.KX40PART", "", "", nullptr, nullptr, &save, 0, 0, nullptr), 0u);

        // What the part holds, listed without touching the working folder.
        struct Report : IItemReport {
            void item(const char* key) override { keys.insert(key); }
            void entry(const char* number, const char*) override { numbers.push_back(number); }
            void setupFile(const char*) override {}
            std::set<std::string> keys;
            std::vector<std::string> numbers;
        } report;
        ProjectFile viewer;
        viewer.setup(&fields, shows.c_str());
        FILECACHE::FileAccessor accessor;
        std::string full;
        ASSERT_EQ(viewer.open("scenes.KX40PART", &full, accessor, nullptr), 0u);
        EXPECT_EQ(loader.listItems(&report, ProjectFile::currentItems(), full.c_str(), accessor, viewer.container(),
                                   nullptr, nullptr, &save),
                  0u);
        EXPECT_EQ(report.keys, std::set<std::string>{"Snapshot"});
        EXPECT_EQ(report.numbers, (std::vector<std::string>{"1.00", "2.00", "3.00"}));
        EXPECT_EQ(slurp(scenes / "s1.dms"), "one");
    }

    // The console that loads it: 11.00 will be replaced, 5.00 stays and owns the name s1.dms.
    fs::remove_all(working);
    spit(scenes / "c1.dms", "current eleven");
    spit(scenes / "s1.dms", "current five");
    writeSceneList(lists / "SceneList_2", {{0, "c1.dms", "11.00"}, {1, "s1.dms", "5.00"}});
    LoadItemSelectorForNimbus selector;
    ASSERT_EQ(selector.setLoadTypeIndex(1), 0u);
    const int32_t chosen[] = {100, 200, 300};
    ASSERT_EQ(selector.setItems(chosen, 3, 1000), 0u);
    ProjectFile f;
    f.setup(&fields, shows.c_str());
    ASSERT_EQ(f.load("scenes.KX40PART"), 0u);
    OVariant category;
    uint32_t code = 0;
    f.getInfo("Info/Category", nullptr, 0, &category, &code);
    EXPECT_STREQ(category.getString(), "Snapshot");
    EXPECT_EQ(f.loadAll("scenes.KX40PART", nullptr, nullptr, &selector, 0), 0u);

    const auto list = readSceneList(lists / "SceneList_2");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.at("5.00"), "s1.dms");
    EXPECT_EQ(slurp(scenes / "s1.dms"), "current five");
    EXPECT_NE(list.at("11.00"), "s1.dms");  // a fresh name for the colliding file
    EXPECT_EQ(slurp(scenes / list.at("11.00")), "one");
    EXPECT_EQ(slurp(scenes / list.at("12.00")), "two");
    EXPECT_EQ(slurp(scenes / list.at("13.00")), "three");
    EXPECT_FALSE(fs::exists(scenes / "c1.dms"));
    EXPECT_FALSE(fs::exists(working / "Backup/CurrentParam/current.bin"));

    // The console's scene list over the merged list memory: every scene under
    // its number and file, nothing skipped, and its refresh deletes nothing.
    {
        FILECACHE::MBDF c;
        ASSERT_EQ(c.readFile((lists / "SceneList_2").c_str(), true, nullptr, nullptr, 0), 0u);
        auto it = findListBlock(c, "EN00/slst");
        ASSERT_NE(it, c.end());
        auto memory = listTree();
        ASSERT_FALSE(MMS::isFailure(memory->importDataCopyById((*it)->getData(), (*it)->getDataLength(), nullptr, 0,
                                                               nullptr, nullptr, nullptr, 0, false, 0, 0, 0,
                                                               nullptr)));
        FieldSceneListArrays arrays(memory.get());
        ASSERT_TRUE(arrays.isUsable());
        SceneList real(&fields, scenes.string(), &arrays,
                       [] { return std::unique_ptr<MMS::IField>(load("scenelist.xml", "SceneList")); });
        const size_t files = std::distance(fs::directory_iterator(scenes), fs::directory_iterator());
        ASSERT_EQ(real.refresh(), 0u);
        EXPECT_EQ(real.skippedEntries(), 0u);
        EXPECT_EQ(real.numbersInOrder(), (std::vector<std::string>{"5.00", "11.00", "12.00", "13.00"}));
        for (const char* number : {"5.00", "11.00", "12.00", "13.00"})
            EXPECT_EQ(real.fileNameOf(number), list.at(number)) << number;
        EXPECT_EQ(size_t(std::distance(fs::directory_iterator(scenes), fs::directory_iterator())), files);
    }

    fs::remove_all(root);
    // The working folder of the item tables (built by whichever test came first).
    fs::remove_all(working.parent_path().parent_path().parent_path());
  }
  gHundredths = false;
  gBackupLists = false;
}

namespace {

// A setup list file: one section per stored row ("EN00/stup" row 4, "stup" row 149).
void writeSetupFile(const fs::path& path, uint32_t bank, uint32_t event, int32_t cueLevel)
{
    auto setup = load("setup.xml", "Setup");
    put(*setup, "MIDI/ProgramChange/Bank/Number", {0, 0, 2, 0}, OVariant(bank));
    put(*setup, "MIDI/ControlChange/Event/Param", {0, 0, 7, 1}, OVariant(event));
    put(*setup, "Cue/Level", {0, 0}, OVariant(cueLevel));
    writeFieldFile(path, "Setup", {{"EN00/stup", setup.get()}, {"stup", setup.get()}});
}

// The values of one section of a setup list file.
std::vector<int64_t> readSetupSection(const fs::path& path, const char* name)
{
    FILECACHE::MBDF c;
    EXPECT_EQ(c.readFile(path.c_str(), true, nullptr, nullptr, 0), 0u);
    auto it = findListBlock(c, name);
    if (it == c.end())
        return {};
    auto setup = load("setup.xml", "Setup");
    setup->importDataCopyById((*it)->getData(), (*it)->getDataLength(), nullptr, 0, nullptr, nullptr, nullptr, 0,
                              false, 0, 0, 0, nullptr);
    return {int64_t(getU(*setup, "MIDI/ProgramChange/Bank/Number", {0, 0, 2, 0})),
            int64_t(getU(*setup, "MIDI/ControlChange/Event/Param", {0, 0, 7, 1})),
            int64_t(get(*setup, "Cue/Level", {0, 0}).getInteger())};
}

struct PartialFixture : ::testing::Test {
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("partial-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "settings");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString((root / "settings").string()));
        ProjectFile::setDescriptorLookup(descriptors);
        ProjectFile probe;
        working = fs::path(ProjectFile::currentItems().at("Snapshot")).parent_path();
        fs::remove_all(working);
        ASSERT_EQ(loader.setFieldCollection(&fields), 0u);
        ASSERT_EQ(SelectedItemLoader::registerInstance(&loader), 0u);
        shows = root / "shows";
        fs::create_directories(shows);
    }
    void TearDown() override
    {
        gBackupLists = false;
        SelectedItemLoader::unregisterInstance(&loader);
        fs::remove_all(root);
        fs::remove_all(working.parent_path().parent_path().parent_path());
    }
    uint32_t save(const char* name, LoadItemSelectorForNimbus& selector)
    {
        ProjectFile f;
        f.setup(&fields, shows.c_str());
        return f.save(name, "", "", nullptr, nullptr, &selector, 0, 0, nullptr);
    }
    uint32_t loadAll(const char* name, LoadItemSelectorForNimbus& selector)
    {
        ProjectFile f;
        f.setup(&fields, shows.c_str());
        return f.loadAll(name, nullptr, nullptr, &selector, 0);
    }
    fs::path root, working, shows;
    SelectedItemLoaderForNimbus loader;
    FieldCollectionForNimbus fields;
};

} // namespace

// Also with setup lists as the console's history backup writes them.
TEST_F(PartialFixture, ProgramChangePartMergesOnlyTheBanks)
{
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "backup lists" : "field blocks");
    gBackupLists = backup;
    fs::remove_all(working);
    const fs::path setupFile = fs::path(ProjectFile::currentItems().at("Setup")) / "SetupParam_2";
    writeSetupFile(setupFile, 42, 9, -100);
    LoadItemSelectorForNimbus selector;
    ASSERT_STREQ(loadTypeNameOf(3), "Setup/MidiPgm");
    ASSERT_EQ(selector.setLoadTypeIndex(3), 0u);
    ASSERT_EQ(save("pgm.KX40PART", selector), 0u);

    // The loading console has its own banks, events and cue level.
    fs::remove_all(working);
    writeSetupFile(setupFile, 7, 300, 500);
    ASSERT_EQ(loadAll("pgm.KX40PART", selector), 0u);
    for (const char* section : {"EN00/stup", "stup"})
        EXPECT_EQ(readSetupSection(setupFile, section), (std::vector<int64_t>{42, 300, 500})) << section;
  }
  gBackupLists = false;
}

namespace {

void writeLibraryList(const fs::path& path, std::initializer_list<std::pair<uint32_t, const char*>> entries)
{
    auto list = load("librarylist.xml", "LibraryList");
    for (const auto& e : entries)
        put(*list, "EQInput/Info/FileName", {0, 0, e.first}, OVariant(e.second, 39));
    writeFieldFile(path, "Library", {{"EN00/llst", list.get()}});
}

std::vector<std::string> readLibraryList(const fs::path& path)
{
    FILECACHE::MBDF c;
    EXPECT_EQ(c.readFile(path.c_str(), true, nullptr, nullptr, 0), 0u);
    auto it = findMMSFieldBlock(c, c.begin(), "EN00/llst");
    if (it == c.end())
        return {};
    auto list = load("librarylist.xml", "LibraryList");
    list->importDataCopyById((*it)->getData(), (*it)->getDataLength(), nullptr, 0, nullptr, nullptr, nullptr, 0, false,
                             0, 0, 0, nullptr);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < 8; ++i)
        out.push_back(get(*list, "EQInput/Info/FileName", {0, 0, i}).getString());
    return out;
}

} // namespace

TEST_F(PartialFixture, LibraryPartStopsAtTheLibraryLimit)
{
    const fs::path lists = fs::path(ProjectFile::currentItems().at("LibraryList")) / "LibraryList_2";
    const fs::path eq = ProjectFile::currentItems().at("Lib/InEQ");
    spit(eq / "a.pst", "first");
    spit(eq / "b.pst", "second");
    spit(eq / "c.pst", "third");
    writeLibraryList(lists, {{0, "a.pst"}, {1, "b.pst"}, {2, "c.pst"}});
    LoadItemSelectorForNimbus selector;
    ASSERT_STREQ(loadTypeNameOf(5), "Lib/InEQ");
    ASSERT_EQ(selector.setLoadTypeIndex(5), 0u);
    ASSERT_EQ(save("eq.KX40PART", selector), 0u);

    // Entry 8 of the loading console owns the name a.pst; 598 of 600 entries are taken.
    fs::remove_all(working);
    spit(eq / "a.pst", "current eight");
    writeLibraryList(lists, {{7, "a.pst"}});
    const int32_t chosen[] = {100, 200, 300};
    ASSERT_EQ(selector.setItems(chosen, 3, 300), 0u);
    loader.setLibraryLimit(600, 598);
    ProjectFile f;
    f.setup(&fields, shows.c_str());
    FILECACHE::FileAccessor accessor;
    std::string full;
    ASSERT_EQ(f.open("eq.KX40PART", &full, accessor, nullptr), 0u);
    EXPECT_EQ(loader.loadProject(ProjectFile::currentItems(), full.c_str(), accessor, f.container(), nullptr, nullptr,
                                 &selector, 0),
              0x80000007u);

    const auto list = readLibraryList(lists);
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[7], "a.pst");
    EXPECT_EQ(slurp(eq / "a.pst"), "current eight");
    ASSERT_FALSE(list[3].empty());
    EXPECT_NE(list[3], "a.pst");
    EXPECT_EQ(slurp(eq / list[3]), "first");
    EXPECT_EQ(list[4], "b.pst");
    EXPECT_EQ(slurp(eq / "b.pst"), "second");
    EXPECT_EQ(list[5], "");  // the 601st entry is not taken
    EXPECT_FALSE(fs::exists(eq / "c.pst"));

    // Through the show file the full library is a failed load, not a success.
    loader.setLibraryLimit(600, 600);
    EXPECT_EQ(loadAll("eq.KX40PART", selector), 0x80000000u);
}

namespace {

std::map<std::string, std::string> filesBelow(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file())
            files[fs::relative(it->path(), folder).string()] = slurp(it->path());
    return files;
}

} // namespace

// A whole show file loaded with the "All" selector goes through the staging
// folder as a load without selector does: an abort or a refused block leaves
// every item folder as it was.
TEST_F(PartialFixture, WholeLoadWithTheAllSelectorChangesNothingUntilComplete)
{
    const fs::path scenes = ProjectFile::currentItems().at("Snapshot");
    spit(scenes / "s1.dms", "one");
    spit(working / "Backup/CurrentParam/current.bin", "current");
    LoadItemSelectorForNimbus all;
    ASSERT_EQ(all.setLoadTypeIndex(0), 0u);
    ASSERT_EQ(save("all.KX40ALL", all), 0u);
    // The same file with its scene block stored under a name outside its folder.
    {
        FILECACHE::MBDF c;
        ASSERT_EQ(c.readFile((shows / "all.KX40ALL").c_str(), true, nullptr, nullptr, 0), 0u);
        auto* block = dynamic_cast<FILECACHE::MBDFFileBlock*>(c.getBlock(c.at(2)));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->getPath(), "s1.dms");
        const std::vector<uint8_t> info = {0, 6, 0, 0, 0, 0, 0, 0x08, '.', '.', '/', 'x', 'y', 'z'};
        block->setInfo(info.data(), uint32_t(info.size()));
        ASSERT_EQ(c.writeFile((shows / "bad.KX40ALL").c_str(), nullptr, nullptr), 0u);
    }

    fs::remove_all(working);
    spit(scenes / "mine.dms", "mine");
    spit(working / "Preset/EQInput/eq.pst", "eq");
    const auto before = filesBelow(working);
    FILECACHE::AbortFlag abort{1};
    ProjectFile f;
    f.setup(&fields, shows.c_str());
    EXPECT_EQ(f.loadAll("all.KX40ALL", &abort, nullptr, &all, 0), ProjectFile::kLoadAborted);
    EXPECT_EQ(filesBelow(working), before);
    EXPECT_EQ(f.loadAll("bad.KX40ALL", nullptr, nullptr, &all, 0), 0x80000000u);
    EXPECT_EQ(filesBelow(working), before);
    // The loader itself stages a whole file too.
    FILECACHE::FileAccessor accessor;
    std::string full;
    ASSERT_EQ(f.open("bad.KX40ALL", &full, accessor, nullptr), 0u);
    EXPECT_EQ(loader.loadProject(ProjectFile::currentItems(), full.c_str(), accessor, f.container(), nullptr, nullptr,
                                 &all, 0),
              0x80000000u);
    EXPECT_EQ(filesBelow(working), before);

    ASSERT_EQ(f.loadAll("all.KX40ALL", nullptr, nullptr, &all, 0), 0u);
    EXPECT_EQ(filesBelow(working), (std::map<std::string, std::string>{{"Snapshot/s1.dms", "one"},
                                                                        {"Backup/CurrentParam/current.bin", "current"}}));
}

// The names of the current scene and library lists may come from a show
// file: a replaced entry deletes only a file directly inside its item
// folder, never a folder and never anything beside it.
TEST_F(PartialFixture, ReplacedEntriesDeleteOnlyTheirOwnFile)
{
    const fs::path scenes = ProjectFile::currentItems().at("Snapshot");
    const fs::path sceneList = fs::path(ProjectFile::currentItems().at("SceneList")) / "SceneList_2";
    const fs::path eq = ProjectFile::currentItems().at("Lib/InEQ");
    const fs::path libraryList = fs::path(ProjectFile::currentItems().at("LibraryList")) / "LibraryList_2";
    // The console that saved the parts: scenes 1.00-3.00 and input EQ entries 1-3.
    spit(scenes / "s1.dms", "one");
    spit(scenes / "s2.dms", "two");
    spit(scenes / "s3.dms", "three");
    writeSceneList(sceneList, {{0, "s1.dms", "1.00"}, {1, "s2.dms", "2.00"}, {2, "s3.dms", "3.00"}});
    spit(eq / "a.pst", "first");
    spit(eq / "b.pst", "second");
    spit(eq / "c.pst", "third");
    writeLibraryList(libraryList, {{0, "a.pst"}, {1, "b.pst"}, {2, "c.pst"}});
    LoadItemSelectorForNimbus sceneSave, librarySave;
    ASSERT_EQ(sceneSave.setLoadTypeIndex(1), 0u);
    ASSERT_EQ(librarySave.setLoadTypeIndex(5), 0u);
    ASSERT_EQ(save("scenes.KX40PART", sceneSave), 0u);
    ASSERT_EQ(save("eq.KX40PART", librarySave), 0u);

    const fs::path beside = working.parent_path() / "beside";
    auto plant = [&] {
        fs::remove_all(working);
        fs::remove_all(beside);
        spit(beside / "keep.txt", "not the console's");
        spit(working / "Backup/keep.txt", "the console's own");
        spit(scenes / "storeUndo/undo.dms", "undo");
        // Current entries in 11.00-13.00 and library entries 1-3 name places outside their files.
        writeSceneList(sceneList, {{0, "../../beside", "11.00"},
                                   {1, "../Backup", "12.00"},
                                   {2, "storeUndo", "13.00"},
                                   {3, "../../beside/keep.txt", "11.50"},
                                   {4, "../Backup/keep.txt", "12.50"}});
        writeLibraryList(libraryList, {{0, "../../../beside/keep.txt"}, {1, "../../Backup/keep.txt"}, {2, "../../Backup"}});
    };
    auto untouched = [&](const char* what) {
        EXPECT_EQ(slurp(beside / "keep.txt"), "not the console's") << what;
        EXPECT_EQ(slurp(working / "Backup/keep.txt"), "the console's own") << what;
        EXPECT_EQ(slurp(scenes / "storeUndo/undo.dms"), "undo") << what;
    };
    const int32_t chosen[] = {100, 200, 300};

    plant();
    LoadItemSelectorForNimbus scenesIn;
    ASSERT_EQ(scenesIn.setLoadTypeIndex(1), 0u);
    ASSERT_EQ(scenesIn.setItems(chosen, 3, 1000), 0u);
    EXPECT_EQ(loadAll("scenes.KX40PART", scenesIn), 0x80000000u);
    untouched("scene load");
    const auto list = readSceneList(sceneList);
    ASSERT_EQ(list.size(), 3u);  // the refused entries left the list for the new scenes
    EXPECT_EQ(slurp(scenes / list.at("11.00")), "one");

    plant();
    LoadItemSelectorForNimbus libraryIn;
    ASSERT_EQ(libraryIn.setLoadTypeIndex(5), 0u);
    ASSERT_EQ(libraryIn.setItems(chosen, 3, 0), 0u);
    EXPECT_EQ(loadAll("eq.KX40PART", libraryIn), 0x80000000u);
    untouched("library load");

    // The two-step load removes the replaced scenes at its commit.
    plant();
    ProjectFileForNimbus two;
    two.setup(&fields, shows.c_str());
    EXPECT_EQ(two.loadToPreload("scenes.KX40PART", nullptr, nullptr, &scenesIn, 0), 0x80000000u);
    untouched("preload");
    EXPECT_EQ(ProjectFileForNimbus::commitPreload(&scenesIn), 0x80000000u);
    untouched("commit");

    // A scene folder that is a link: its entries are not the working folder's.
    plant();
    fs::remove_all(scenes);
    fs::create_directory_symlink(beside, scenes);
    writeSceneList(sceneList, {{0, "keep.txt", "11.00"}});
    EXPECT_EQ(loadAll("scenes.KX40PART", scenesIn), 0x80000000u);
    EXPECT_EQ(filesBelow(beside), (std::map<std::string, std::string>{{"keep.txt", "not the console's"}}));
    fs::remove(scenes);

    // Nor is a preload folder that is a link.
    plant();
    fs::create_directory_symlink(beside, working / "__preload");
    EXPECT_EQ(loadAll("scenes.KX40PART", scenesIn), 0x80000000u);
    EXPECT_EQ(save("again.KX40PART", librarySave), 0x80000000u);
    EXPECT_EQ(filesBelow(beside), (std::map<std::string, std::string>{{"keep.txt", "not the console's"}}));
    fs::remove(working / "__preload");
    fs::remove_all(beside);
}

// The stored name of a part's scene must be a bare file name of the scene
// folder, even when the part's own scene list names it so.
TEST_F(PartialFixture, StoredNamesOfAPartStayInsideTheirItemFolder)
{
    const fs::path scenes = ProjectFile::currentItems().at("Snapshot");
    const fs::path sceneList = fs::path(ProjectFile::currentItems().at("SceneList")) / "SceneList_2";
    LoadItemSelectorForNimbus sceneSave;
    ASSERT_EQ(sceneSave.setLoadTypeIndex(1), 0u);
    for (const char* name : {"sub/a.dms", "../a.dms", "..", "a\\b.dms"}) {
        fs::remove_all(working);
        spit(scenes / "a.dms", "one");
        writeSceneList(sceneList, {{0, name, "1.00"}});
        ASSERT_EQ(save("part.KX40PART", sceneSave), 0u);
        FILECACHE::MBDF c;
        ASSERT_EQ(c.readFile((shows / "part.KX40PART").c_str(), true, nullptr, nullptr, 0), 0u);
        for (auto it = c.begin(); it != c.end(); ++it) {
            auto* block = dynamic_cast<FILECACHE::MBDFFileBlock*>(it->get());
            if (!block || block->getPath() != "a.dms")
                continue;
            std::vector<uint8_t> info = {0, uint8_t(std::strlen(name)), 0, 0, 0, 0, 0, 0x08};
            info.insert(info.end(), name, name + std::strlen(name));
            block->setInfo(info.data(), uint32_t(info.size()));
        }
        ASSERT_EQ(c.writeFile((shows / "part.KX40PART").c_str(), nullptr, nullptr), 0u);

        fs::remove_all(working);
        fs::create_directories(scenes);
        writeSceneList(sceneList, {});
        LoadItemSelectorForNimbus in;
        ASSERT_EQ(in.setLoadTypeIndex(1), 0u);
        const int32_t chosen[] = {100};
        ASSERT_EQ(in.setItems(chosen, 1, 0), 0u);
        EXPECT_EQ(loadAll("part.KX40PART", in), 0x80000000u) << name;
        EXPECT_TRUE(filesBelow(scenes).empty()) << name;
        EXPECT_FALSE(fs::exists(working / "a.dms")) << name;
    }
}

namespace {

// A console of the mixing tree and a library name list, for the library
// lists the consoles store into and recall from.
class LibraryConsole : public fieldtest::FieldConsole {
public:
    explicit LibraryConsole(std::unique_ptr<MMS::Field> nameList)
    {
        static const MMS::MmsSymbol symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
        auto mixing = std::make_unique<MMS::Field>(nullptr, nullptr);
        const char* folder = MMSFUNC_DESCRIPTORS;
        EXPECT_FALSE(MMS::isFailure(mms_loadDefinitionXml(mixing.get(), "Mixing", 7, "Mixing", 7, folder,
                                                          len(folder) + 1, "Mixing.xml", 11, MMS::kFinishReady,
                                                          symbols, 2)));
        fields[0] = std::move(mixing);
        fields[13] = std::move(nameList);
    }
};

PlaceholderMap inputEqOn(uint32_t channel)
{
    PlaceholderMap map;
    setChannelPlaceholder(&map, channel);
    setPlaceholder(&map, "#BankNo", "0");
    setPlaceholder(&map, "#_BankNoForOn", "INVALID");
    setPlaceholder(&map, "#AllBand", "4");
    return map;
}

// Values of an input channel's EQ that differ from the tree's defaults.
void setInputEq(MMS::IField& mixing, uint32_t channel, int32_t base)
{
    put(mixing, "InputChannel/HPF/Frequency", {channel, 0, 0}, OVariant(uint32_t(800 + base)));
    put(mixing, "InputChannel/HPF/On", {channel, 0, 0}, OVariant(uint32_t(1)));
    for (uint32_t band = 0; band < 4; ++band)
        put(mixing, "InputChannel/PEQ/Bank/Band/Gain", {channel, 0, 0, band, 0},
            OVariant(int32_t(base + 100 * band - 350)));
}

void expectInputEq(MMS::IField& mixing, uint32_t channel, int32_t base)
{
    EXPECT_EQ(get(mixing, "InputChannel/HPF/Frequency", {channel, 0, 0}).getInteger(), uint32_t(800 + base));
    EXPECT_EQ(get(mixing, "InputChannel/HPF/On", {channel, 0, 0}).getInteger(), 1u);
    for (uint32_t band = 0; band < 4; ++band)
        EXPECT_EQ(int32_t(get(mixing, "InputChannel/PEQ/Bank/Band/Gain", {channel, 0, 0, band, 0}).getInteger()),
                  base + 100 * band - 350)
            << band;
}

std::unique_ptr<MMS::Field> readLibraryTree(const fs::path& path)
{
    auto list = load("librarylist.xml", "LibraryList");
    FILECACHE::MBDF c;
    EXPECT_EQ(c.readFile(path.c_str(), true, nullptr, nullptr, 0), 0u);
    auto it = findMMSFieldBlock(c, c.begin(), "EN00/llst");
    EXPECT_NE(it, c.end());
    if (it != c.end())
        EXPECT_FALSE(MMS::isFailure(list->importDataCopyById((*it)->getData(), (*it)->getDataLength(), nullptr, 0,
                                                             nullptr, nullptr, nullptr, 0, false, 0, 0, 0, nullptr)));
    return list;
}

} // namespace

// Input EQ entries stored by one console's library list travel in a part
// file to another console, join its list under new numbers beside its own
// entry, and its library list over the merged name list recalls each of
// them as stored.
TEST_F(PartialFixture, LibraryEntriesOfAPartRecallThroughTheLoadingConsolesList)
{
    const fs::path lists = fs::path(ProjectFile::currentItems().at("LibraryList")) / "LibraryList_2";
    const fs::path eq = ProjectFile::currentItems().at("Lib/InEQ");
    FieldFactory infoFactory{"PresetInfo", "mms_PresetInfo.xml", descriptors};
    {
        LibraryConsole saving(load("librarylist.xml", "LibraryList"));
        LibraryListForNimbus list;
        ASSERT_EQ(list.initialize(0, &saving, nullptr, &infoFactory, eq.string(), 8, nullptr), 0u);
        const PlaceholderMap from0 = inputEqOn(0);
        setInputEq(saving[0], 0, 40);
        ASSERT_EQ(list.store("0", "InputChannel", 0, "Kick", 0, &from0, "", "opt", 0, 0, 0, 0), 0u);
        setInputEq(saving[0], 0, -220);
        ASSERT_EQ(list.store("1", "InputChannel", 0, "Snare", 0, &from0, "", "opt", 0, 0, 0, 0), 0u);
        writeFieldFile(lists, "Library", {{"EN00/llst", saving.fields[13].get()}});
    }
    LoadItemSelectorForNimbus part;
    ASSERT_EQ(part.setLoadTypeIndex(5), 0u);
    ASSERT_EQ(save("eq.KX40PART", part), 0u);

    // The loading console has an entry of its own at number 7.
    fs::remove_all(working);
    std::string own;
    {
        LibraryConsole loading(load("librarylist.xml", "LibraryList"));
        LibraryListForNimbus list;
        ASSERT_EQ(list.initialize(0, &loading, nullptr, &infoFactory, eq.string(), 8, nullptr), 0u);
        const PlaceholderMap from0 = inputEqOn(0);
        setInputEq(loading[0], 0, 310);
        ASSERT_EQ(list.store("7", "InputChannel", 0, "Mine", 0, &from0, "", "opt", 0, 0, 0, 0), 0u);
        own = get(loading[13], "EQInput/Info/FileName", {0, 0, 7}).getString();
        writeFieldFile(lists, "Library", {{"EN00/llst", loading.fields[13].get()}});
    }
    LoadItemSelectorForNimbus in;
    ASSERT_EQ(in.setLoadTypeIndex(5), 0u);
    const int32_t chosen[] = {100, 200};
    ASSERT_EQ(in.setItems(chosen, 2, 300), 0u);
    ASSERT_EQ(loadAll("eq.KX40PART", in), 0u);

    // The loading console's list over the merged name list.
    LibraryConsole merged(readLibraryTree(lists));
    LibraryListForNimbus list;
    ASSERT_EQ(list.initialize(0, &merged, nullptr, &infoFactory, eq.string(), 8, nullptr), 0u);
    const auto files = filesBelow(eq);
    ASSERT_EQ(list.refresh(true), 0u);
    EXPECT_EQ(list.skippedEntries(), 0u);
    EXPECT_EQ(list.getStoredItemCount(), 3u);
    EXPECT_EQ(filesBelow(eq), files);
    const struct {
        const char* number;
        const char* title;
        uint32_t onto;
        int32_t base;
    } cases[] = {{"3", "Kick", 5, 40}, {"4", "Snare", 6, -220}, {"7", "Mine", 9, 310}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        ListItemHandle handle;
        ASSERT_EQ(list.findItem(&handle, c.number), 0u);
        ASSERT_TRUE(list.isItemValid(handle));
        if (std::string(c.number) == "7")
            EXPECT_STREQ(handle.fileName, own.c_str());
        const PlaceholderMap onto = inputEqOn(c.onto);
        ASSERT_EQ(list.recall(handle, "InputChannel", 0, 0, &onto, "", 0, 0, nullptr, nullptr), 0u);
        EXPECT_EQ(list.getCurrentItemTitle(), c.title);
        expectInputEq(merged[0], c.onto, c.base);
    }
    // Nothing else recalled: the channels stored from keep the defaults.
    EXPECT_EQ(get(merged[0], "InputChannel/HPF/Frequency", {0, 0, 0}).getInteger(),
              get(merged[0], "InputChannel/HPF/Frequency", {1, 0, 0}).getInteger());
}
