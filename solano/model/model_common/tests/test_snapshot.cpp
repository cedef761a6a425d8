// The snapshot registry's look-ups and fallbacks, and the global-paste run.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

#include "MBDF.h"
#include "plfu_utilities.h"
#include "preset_store.h"
#include "snapshot_api.h"

namespace {

struct FakeScenes : MMSFUNC::ISceneList {
    uint32_t findItem(MMSFUNC::ListItemHandle* handle, const char* number) override
    {
        const auto it = known.find(number);
        if (it != known.end()) {
            handle->index = it->second;
            std::strcpy(handle->fileName, number);
        }
        return 0;
    }
    uint32_t paste(const MMSFUNC::ListItemHandle& handle, const void*, uint32_t) override
    {
        pasted.push_back(handle.fileName);
        const auto it = failures.find(handle.fileName);
        return it == failures.end() ? 0 : it->second;
    }
    uint32_t checkModification() override { return 0; }
    std::map<std::string, int> known;
    std::map<std::string, uint32_t> failures;
    std::vector<std::string> pasted;
};

int g_listener = 0, g_items = 0, g_finished = 0;
void listener() { ++g_listener; }

} // namespace

TEST(SnapshotRegistry, LookupsAndFallbacks)
{
    const SNAPSHOT_ID_ROW table[] = {{0, "scene", 6}};
    EXPECT_EQ(snapshot_lookupId(2, "scene", 5, table, 1), 0u);
    EXPECT_EQ(snapshot_lookupId(2, "scene", 0, table, 1), 0u);
    EXPECT_EQ(snapshot_lookupId(2, "scen", 4, table, 1), 2u);
    EXPECT_EQ(snapshot_lookupId(2, nullptr, 0, table, 1), 2u);
    EXPECT_EQ(snapshot_getCategoryId("scene", 6), 0u);

    snapshot_reset();
    MMSFUNC::ILibraryList* fallback = snapshot_getLibraryList(5);
    EXPECT_EQ(fallback, snapshot_getLibraryList(5));
    EXPECT_EQ(fallback->getStoredItemCount(), 0x80000002u);
    EXPECT_FALSE(snapshot_isSceneListReady());
    EXPECT_EQ(snapshot_sumLibraryEntries(), 0u);

    int fields = 0, isolate = 0, mutex = 0;
    FakeScenes scenes;
    EXPECT_EQ(snapshot_initialize(nullptr, &scenes, nullptr, nullptr, &fields, nullptr, nullptr, &isolate, &mutex,
                                  nullptr),
              0x80000001u);
    ASSERT_EQ(snapshot_initialize("dev", &scenes, nullptr, nullptr, &fields, nullptr, nullptr, &isolate, &mutex,
                                  nullptr),
              0u);
    EXPECT_EQ(snapshot_initialize("dev", &scenes, nullptr, nullptr, &fields, nullptr, nullptr, &isolate, &mutex,
                                  nullptr),
              0x80000002u);
    EXPECT_TRUE(snapshot_isSceneListReady());
    EXPECT_EQ(snapshot_getSceneList(), &scenes);
    EXPECT_EQ(snapshot_getFieldCollection(), &fields);
    EXPECT_EQ(snapshot_getSceneListDef()->entries, 1001u);
    snapshot_reset();
}

TEST(GlobalPaste, OneScenePerCallThenFinish)
{
    FakeScenes scenes;
    scenes.known = {{"12.05", 1}, {"3.00", 2}, {"4.00", 3}};
    scenes.failures = {{"4.00", 0x8000000E}};
    const int data = 0;
    Snapshot::GlobalPasteDirector director;
    director.prepare(100, &scenes, &data);
    g_listener = g_items = g_finished = 0;
    director.addListener(listener);
    director.addListener(listener);  // registered once
    director.setItemCallback([] { ++g_items; });
    director.setFinishCallback([] { ++g_finished; });

    director.request({1205, 300}, false);
    EXPECT_EQ(director.process(6), 0u);
    EXPECT_EQ(director.process(6), 0u);
    uint32_t state = 0;
    director.getState(&state);
    EXPECT_EQ(state, 3u);
    EXPECT_EQ(director.cancel(true), 0u);  // a running paste is not cancelled
    director.getState(&state);
    EXPECT_EQ(state, 3u);
    EXPECT_EQ(director.process(6), 0u);
    director.getState(&state);
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(scenes.pasted, (std::vector<std::string>{"12.05", "3.00"}));
    EXPECT_EQ(g_items, 2);
    EXPECT_EQ(g_finished, 1);
    EXPECT_EQ(g_listener, 3);

    director.request({999, 400}, false);
    director.process(6);
    director.process(6);
    const auto results = director.results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].scene, 999u);
    EXPECT_EQ(results[0].code, 0u);
    EXPECT_EQ(results[1].code, 3u);

    director.request({300}, false);
    director.cancel(false);
    director.getState(&state);
    EXPECT_EQ(state, 1u);
}

TEST(PresetStore, EntriesByKindAndParsing)
{
    uint32_t count = 0;
    EXPECT_EQ(snapshot_countRomPresets(86, &count), 0u);
    EXPECT_EQ(count, 20u);
    EXPECT_EQ(snapshot_countRomPresets(81, &count), 0u);
    EXPECT_EQ(count, 14u);
    EXPECT_EQ(snapshot_countRomPresets(91, &count), 0x80000000u);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
    uint32_t length = 7;
    EXPECT_EQ(snapshot_getDefaultPreset(88, &data, &length), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(snapshot_getDefaultPreset(82, &data, &length), 0u);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(snapshot_getRomPreset(84, 1, &data, &length), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(snapshot_getRomPreset(84, 0, &data, &length), 0u);
    EXPECT_NE(data, nullptr);

    // An entry whose data length runs past its buffer is refused.
    const uint8_t entry[] = {'R', 'O', 'M', 0, 3, 0, 5, 0, 0, 0, 1, 2};
    uint32_t size = 0, dataLength = 0;
    char tag[4];
    uint16_t number = 0;
    EXPECT_EQ(snapshot_parsePresetEntry(entry, sizeof entry, &size, tag, 4, &number, &data, &dataLength),
              0x80000000u);
    EXPECT_EQ(snapshot_parsePresetEntry(entry, 9, &size, tag, 4, &number, &data, &dataLength), 0x80000000u);
    const uint8_t fits[] = {'R', 'O', 'M', 0, 3, 0, 2, 0, 0, 0, 1, 2};
    EXPECT_EQ(snapshot_parsePresetEntry(fits, sizeof fits, &size, tag, 4, &number, &data, &dataLength), 0u);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(number, 3u);
    uint32_t header = 0;
    EXPECT_EQ(snapshot_parsePresetBlobHeader(fits, 25, &header, nullptr, nullptr), 0x80000000u);
}

// Every entry of every kind is a complete preset file of its own.
TEST(PresetStore, EveryEntryIsAPresetFile)
{
    const struct {
        uint32_t kind;
        bool hasDefault;
        uint32_t roms;
    } kinds[] = {{81, true, 14}, {82, true, 8},  {83, true, 2},   {84, true, 1},   {85, true, 2},
                 {86, false, 20}, {87, true, 49}, {88, false, 11}, {89, false, 38}, {90, false, 32}};
    const std::string path =
        (std::filesystem::temp_directory_path() / ("preset-" + std::to_string(getpid()) + ".tmp")).string();
    std::set<std::vector<uint8_t>> ids;
    auto check = [&](const uint8_t* data, uint32_t length, const std::string& what) {
        ASSERT_NE(data, nullptr) << what;
        // Stored as a file, it reads back as a preset container.
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(data), length);
        }
        FILECACHE::MBDF file;
        ASSERT_EQ(file.readFile(path.c_str(), true, nullptr, nullptr, 0), 0u) << what;
        EXPECT_TRUE(file.isValid()) << what;
        EXPECT_TRUE(file.isType("Preset")) << what;
        EXPECT_TRUE(file.isProduct("Halden")) << what;
        EXPECT_EQ(file.getVersion(), plfu_shortToVersion(0x301A)) << what;
        ids.insert(std::vector<uint8_t>(file.getUniqueId(), file.getUniqueId() + 16));
    };
    size_t entries = 0;
    for (const auto& k : kinds) {
        uint32_t count = 0;
        ASSERT_EQ(snapshot_countRomPresets(k.kind, &count), 0u);
        EXPECT_EQ(count, k.roms) << k.kind;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(snapshot_getDefaultPreset(k.kind, &data, &length), 0u);
        EXPECT_EQ(data != nullptr, k.hasDefault) << k.kind;
        if (k.hasDefault) {
            check(data, length, std::to_string(k.kind) + " default");
            ++entries;
        }
        for (uint32_t n = 0; n < k.roms; ++n) {
            ASSERT_EQ(snapshot_getRomPreset(k.kind, n, &data, &length), 0u);
            check(data, length, std::to_string(k.kind) + "/" + std::to_string(n));
            ++entries;
        }
        EXPECT_EQ(snapshot_getRomPreset(k.kind, k.roms, &data, &length), 0u);
        EXPECT_EQ(data, nullptr);
    }
    EXPECT_EQ(ids.size(), entries);  // no two presets share an id
    std::filesystem::remove(path);
}
