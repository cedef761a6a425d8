// What the console scene list tells the console: the summary of the scenes'
// information, the size of the scene information, whether a recall may be
// sent and whether the recall undo is enabled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenelist/ConsoleSceneList.h"
#include "sysinfo.h"

#include "scene_console.h"

using namespace scenetest;

namespace {

using L = SceneListForNimbusConsole;

class ConsoleSceneInfo : public SceneListFixture {
protected:
    // The console with its status memory, where the summary lives.
    void addStatus(Console& c) { c.fields[150] = load(descriptorText("ConsoleStatus.xml"), "ConsoleStatus"); }

    static std::string numberAt(Console& c, uint32_t p)
    {
        return get(c[150], "Scene/Info/SceneNumber", {0, p, 0}).getString();
    }
    static std::string titleAt(Console& c, uint32_t p) { return get(c[150], "Scene/Info/Title", {0, p, 0}).getString(); }
    static std::vector<int32_t> inUse(Console& c)
    {
        std::vector<int32_t> positions;
        for (uint32_t i = 0; i < L::kSummaryPositions; ++i) {
            const int32_t p = int32_t(get(c[150], "Scene/InfoIndex", {0, i}).getInteger());
            if (p >= 0)
                positions.push_back(p);
        }
        return positions;
    }
};

} // namespace

// Scenes keep their summary positions while the list changes around them;
// a removed scene frees its position for the next new one; renumbering and
// a changed title show at the same position. The initial scene is never
// summarised.
TEST_F(ConsoleSceneInfo, TheSummaryKeepsPositionsAndGivesAFreedOneToTheNextScene)
{
    Console console;
    addStatus(console);
    MemorySceneListArrays arrays(16);
    L list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    EXPECT_TRUE(inUse(console).empty());
    for (const char* number : {"1.00", "2.00", "3.00"}) {
        setShow(console, 40, number);
        ASSERT_EQ(list.store(number, std::string("Title ") + number, "", ""), 0u);
    }
    EXPECT_EQ(inUse(console), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(numberAt(console, 1), "2.00");
    EXPECT_EQ(titleAt(console, 2), "Title 3.00");
    EXPECT_EQ(get(console[150], "Scene/Info/TimeStamp/Year", {0, 1, 0, 0}).getInteger(),
              get(*list.list().infoAt(list.list().positionOf("2.00")), "Info/TimeStamp/Year", {0, 0, 0}).getInteger());

    ASSERT_EQ(list.remove("1.00"), 0u);
    EXPECT_EQ(numberAt(console, 0), "");
    EXPECT_EQ(inUse(console), (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(list.store("4.00", "Four", "", ""), 0u);
    EXPECT_EQ(numberAt(console, 0), "4.00");
    EXPECT_EQ(titleAt(console, 0), "Four");
    EXPECT_EQ(numberAt(console, 1), "2.00");
    EXPECT_EQ(numberAt(console, 2), "3.00");

    ASSERT_EQ(list.changeNumber(list.find("3.00"), "3.50"), 0u);
    EXPECT_EQ(numberAt(console, 2), "3.50");
    const uint32_t zeros[2] = {};
    ASSERT_EQ(list.setInfo(list.find("2.00"), "Info/Title", zeros, 2, OVariant("Edited", 64)), 0u);
    EXPECT_EQ(titleAt(console, 1), "Edited");
    ASSERT_EQ(list.store("5.00", "Five", "", ""), 0u);
    EXPECT_EQ(numberAt(console, 3), "5.00");
    std::vector<int32_t> positions = inUse(console);
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (std::vector<int32_t>{0, 1, 2, 3}));

    // Without the status memory the list works and tells nothing.
    Console bare;
    MemorySceneListArrays other(4);
    L plain(&bare, (folder / "plain").string(), &other, maker());
    ASSERT_EQ(plain.start(), 0u);
    EXPECT_EQ(plain.store("1.00", "One", "", ""), 0u);
    EXPECT_EQ(plain.updateInfoSummary(), 0u);
}

// The size of the scene information as an export of the whole memory takes
// it; without the memory, or nowhere to write, the answer is a failure.
TEST_F(ConsoleSceneInfo, InfoDataSizeIsTheSizeOfTheWholeSceneInformation)
{
    Console console;
    MemorySceneListArrays arrays(4);
    L list(&console, folder.string(), &arrays, maker());
    FieldData exported;
    ASSERT_EQ(exported.exportFrom(&console[11], nullptr), 0u);
    uint32_t size = 0;
    ASSERT_EQ(list.getInfoDataSize(&size), 0u);
    EXPECT_EQ(size, exported.getSize());
    EXPECT_GT(size, 0u);
    EXPECT_EQ(list.getInfoDataSize(nullptr), 0x80000000u);
    console.missing = 11;
    EXPECT_EQ(list.getInfoDataSize(&size), 0x80000000u);
    L none(nullptr, folder.string(), &arrays, maker());
    EXPECT_EQ(none.getInfoDataSize(&size), 0x80000000u);
}

namespace {

// An identity memory of an older engine, which does not tell the
// communication state of the units it is connected to.
const char* kPropertyWithoutCommunication = R"(<?xml version="1.0" encoding="UTF-8"?>
<function name="Property" collections="1" parameters="1" stringsize="0" version="01.00.00 a">
  <collections>
    <collection name="Specification">
      <parameter name="MmsInstance" type="uint32_t" arraysize="1"><minimum>0</minimum><maximum>65535</maximum><default>0</default></parameter>
    </collection>
  </collections>
</function>
)";

struct PathCase {
    const char* what;
    uint32_t target, progress, sync;
    bool ready;
};

} // namespace

// A recall may be sent when no target other than this unit is named, or
// each other target is still connecting (progress up to 2) or connected
// with its scenes in step (sync 2); never while a target is at progress 3,
// while the engine synchronises, or when the identity memory cannot tell.
TEST_F(ConsoleSceneInfo, TheRecallPathIsReadyOnlyWithEveryOtherTargetInStep)
{
    ASSERT_EQ(krnl_createSysInfo(), 0u);
    SysInfo* sys = krnl_getSysInfo();
    ASSERT_NE(sys, nullptr);
    ASSERT_EQ(krnl_createSysInfoRoot(sys), 0u);
    ASSERT_EQ(sys->setInt("UnitInfo", 0, "ID", 0, 0x0601), 0u);
    {
        Console console;
        console.fields[1] = load(descriptorText("Property.xml"), "Property");
        console.fields[164] = load(descriptorText("Status.xml"), "Status");
        MemorySceneListArrays arrays(4);
        L list(&console, folder.string(), &arrays, maker());
        const PathCase cases[] = {
            {"no target", 0, 0, 0, true},
            {"this unit", 0x0601, 3, 0, true},
            {"connecting", 0x0602, 2, 0, true},
            {"at progress 3", 0x0602, 3, 2, false},
            {"connected, in step", 0x0602, 5, 2, true},
            {"connected, not in step", 0x0602, 5, 1, false},
            {"connected, sync unknown", 0x0602, 4, 0, false},
        };
        for (const PathCase& c : cases) {
            for (uint32_t j = 0; j < 4; ++j) {
                // The case at the last entry, this unit at the first.
                const bool at = j == 3;
                put(console[1], "UnitStatus/Unit/Communication/TargetUnitID", {0, 0, 0, j},
                    OVariant(at ? c.target : j == 0 ? 0x0601u : 0u));
                put(console[1], "UnitStatus/Unit/Communication/ConnectProgress", {0, 0, 0, j},
                    OVariant(at ? c.progress : 5u));
                put(console[1], "UnitStatus/Unit/Communication/SnapshotSync", {0, 0, 0, j}, OVariant(at ? c.sync : 0u));
            }
            EXPECT_EQ(list.isRecallPathReady(), c.ready) << c.what;
        }

        // The engine synchronising with a peer holds every recall back.
        put(console[1], "UnitStatus/Unit/Communication/TargetUnitID", {0, 0, 0, 3}, OVariant(0u));
        ASSERT_TRUE(list.isRecallPathReady());
        ASSERT_EQ(sys->setInt("Communication", 0, "ConnectProgress", 0, 4), 0u);
        EXPECT_FALSE(list.isRecallPathReady());
        ASSERT_EQ(sys->setInt("Communication", 0, "ConnectProgress", 0, 0), 0u);

        // An identity memory without the communication state cannot tell.
        console.fields[1] = load(kPropertyWithoutCommunication, "Property");
        EXPECT_FALSE(list.isRecallPathReady());
        console.missing = 1;
        EXPECT_FALSE(list.isRecallPathReady());

        EXPECT_FALSE(list.isRecallUndoEnabled());
        put(console[164], "Scene/RecallUndoEnabled", {0, 0}, OVariant(1u));
        EXPECT_TRUE(list.isRecallUndoEnabled());
        console.missing = 164;
        EXPECT_FALSE(list.isRecallUndoEnabled());
    }
    krnl_deleteSysInfo();
}

namespace {

class ProgressLog : public FILECACHE::IMBDFObserver {
public:
    FILECACHE::Result onMBDFProgressChanged(int, uint32_t, uint32_t, const char*, const char* text, bool done) override
    {
        if (done && text != nullptr)
            finals.push_back(text);
        return 0;
    }
    FILECACHE::Result onMBDFErrorOccurred(int, const char*, FILECACHE::Result) override { return 0; }
    std::vector<std::string> finals;
};

} // namespace

// Scenes read ahead are recalled from what was read (here the file is gone
// by then), as often as asked; a full kind lets its oldest scene go; a
// stopped read keeps nothing; a trim keeps only the scenes asked for, and a
// removed scene is let go.
TEST_F(ConsoleSceneInfo, ScenesReadAheadAreRecalledAsReadWithinTheLimitOfTheirKind)
{
    Console console;
    MemorySceneListArrays arrays(16);
    L list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    const char* numbers[] = {"1.00", "2.00", "3.00", "4.00", "5.00", "6.00"};
    for (int i = 0; i < 6; ++i) {
        setShow(console, 100 * (i + 1), numbers[i]);
        ASSERT_EQ(list.store(numbers[i], numbers[i], "", ""), 0u);
    }
    auto fader = [&] { return int32_t(get(console[0], "InputChannel/Fader/Level", {100, 0, 0}).getInteger()); };

    EXPECT_EQ(list.prefetchItem(false, 0, "1.00", 2, nullptr, nullptr), 0x80000000u);
    EXPECT_EQ(list.prefetchItem(false, 0, "9.00", 1, nullptr, nullptr), 0u);
    EXPECT_FALSE(list.isPrefetched("9.00"));
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(list.prefetchItem(false, 0, numbers[i], 1, nullptr, nullptr), 0u) << numbers[i];
    EXPECT_FALSE(list.isPrefetched("1.00"));
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(list.isPrefetched(numbers[i])) << numbers[i];

    const fs::path three = folder / list.list().fileNameOf("3.00");
    const fs::path aside = folder.parent_path() / (folder.filename().string() + "-three.dms");
    fs::rename(three, aside);
    ASSERT_EQ(list.recall(list.find("3.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(fader(), -200);
    setShow(console, 0, "x");
    ASSERT_EQ(list.recall(list.find("3.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(fader(), -200);
    EXPECT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u);  // read at its recall
    EXPECT_EQ(fader(), -400);
    fs::rename(aside, three);

    ProgressLog log;
    FILECACHE::AbortFlag stop{1};
    EXPECT_EQ(list.prefetchItem(false, 1, "6.00", 1, &stop, &log), 0x80000013u);
    EXPECT_FALSE(list.isPrefetched("6.00"));
    EXPECT_NE(std::find(log.finals.begin(), log.finals.end(), "Aborted."), log.finals.end());

    ASSERT_EQ(list.trimPrefetched(0, {"3.00", "4.00"}), 0u);
    EXPECT_FALSE(list.isPrefetched("2.00"));
    EXPECT_FALSE(list.isPrefetched("5.00"));
    EXPECT_TRUE(list.isPrefetched("3.00"));
    ASSERT_EQ(list.remove("3.00"), 0u);
    EXPECT_FALSE(list.isPrefetched("3.00"));
    EXPECT_TRUE(list.isPrefetched("4.00"));
    ASSERT_EQ(list.refresh(), 0u);
    EXPECT_FALSE(list.isPrefetched("4.00"));
}
