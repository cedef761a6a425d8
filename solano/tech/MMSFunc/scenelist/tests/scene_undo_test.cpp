// The recall undo kept in memory, and the values one channel of a stereo pair
// takes from the other after a recall or a global paste.
#include "scene_console.h"

#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "scenelist/ConsoleSceneList.h"
#include "scenelist/PairCorrection.h"
#include "scenelist/RecallUndoCache.h"
#include "systemlog.h"

using namespace scenetest;

namespace {

const char* const kGain = "InputChannel/PEQ/Bank/Band/Gain";
const std::vector<uint32_t> kGainAt = {3, 0, 1, 2, 0};
const char* const kHeadAmp = "Trestle/InputPort/HeadAmp/Gain";
const std::vector<uint32_t> kHeadAmpAt = {4, 7, 0, 0};

int32_t gainOf(Console& c) { return int32_t(get(c[0], kGain, kGainAt).getInteger()); }
int32_t headAmpOf(Console& c) { return int32_t(get(c[30], kHeadAmp, kHeadAmpAt).getInteger()); }

// The value a field's data in the cache hold, read through a scratch field.
int32_t cachedHeadAmp(const RecallUndoCache& cache)
{
    auto scratch = load(descriptorText("TarnProcessing.xml"), "Processing");
    const FieldData& data = cache.data().at(30);
    EXPECT_NE(data.getSize(), 0u);
    EXPECT_FALSE(MMS::isFailure(scratch->importDataCopyById(data.getData(), data.getSize(), nullptr, 0, nullptr,
                                                            nullptr, nullptr, 0, false, 0, 0, 0, nullptr)));
    return int32_t(get(*scratch, kHeadAmp, kHeadAmpAt).getInteger());
}

int32_t cachedGain(const RecallUndoCache& cache)
{
    auto scratch = load(descriptorText("Mixing.xml"), "Mixing");
    const FieldData& data = cache.data().at(0);
    EXPECT_NE(data.getSize(), 0u);
    EXPECT_FALSE(MMS::isFailure(scratch->importDataCopyById(data.getData(), data.getSize(), nullptr, 0, nullptr,
                                                            nullptr, nullptr, 0, false, 0, 0, 0, nullptr)));
    return int32_t(get(*scratch, kGain, kGainAt).getInteger());
}

} // namespace

// The undo data are the console's state at the last commit for every field,
// also for a field left alone since the commit before; a field that cannot
// be taken leaves the undo data as they were.
TEST_F(SceneItemTest, TheRecallUndoCacheHoldsTheStateOfTheLastCommit)
{
    Console console;
    RecallUndoCache cache;
    EXPECT_EQ(cache.commit(), 0x80000000u);  // nothing attached
    ASSERT_EQ(cache.attach(&console, 77), 0u);
    Console other;
    EXPECT_EQ(cache.attach(&other, 78), 0x80000000u);
    EXPECT_TRUE(cache.isEmpty());

    put(console[30], kHeadAmp, kHeadAmpAt, OVariant(int32_t(1234)));
    ASSERT_EQ(cache.commit(), 0u);
    ASSERT_EQ(cache.data().size(), size_t(kFieldCount));
    EXPECT_EQ(cachedHeadAmp(cache), 1234);
    EXPECT_EQ(cache.data()[1].getSize(), 0u);  // not a scene field
    EXPECT_NE(cache.data()[11].getSize(), 0u); // the scene information takes part

    // Only the mixing changes before the next recall: the rack's value is
    // still the console's.
    put(console[0], kGain, kGainAt, OVariant(int32_t(-300)));
    ASSERT_EQ(cache.commit(), 0u);
    EXPECT_EQ(cachedHeadAmp(cache), 1234);
    EXPECT_EQ(cachedGain(cache), -300);
    ASSERT_EQ(cache.commit(), 0u);
    EXPECT_EQ(cachedHeadAmp(cache), 1234);
    EXPECT_EQ(cachedGain(cache), -300);

    // Undo data replaced (an undo file read back) or cleared are whole again
    // at the next commit, also where nothing changed since the last one.
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replaced" : "cleared");
        if (replace)
            cache.setData(std::vector<FieldData>(kFieldCount));
        else
            cache.clear();
        ASSERT_EQ(cache.commit(), 0u);
        ASSERT_EQ(cache.data().size(), size_t(kFieldCount));
        EXPECT_EQ(cachedHeadAmp(cache), 1234);
        EXPECT_EQ(cachedGain(cache), -300);
    }

    put(console[30], kHeadAmp, kHeadAmpAt, OVariant(int32_t(55)));
    console.missing = 2;
    EXPECT_NE(cache.commit() & 0x80000000u, 0u);
    EXPECT_EQ(cachedHeadAmp(cache), 1234);
    console.missing = kNoField;
    cache.clear();
    EXPECT_TRUE(cache.isEmpty());

    // A cache gone without letting go of its key (the fields outlive it):
    // the next one under that key still sees every change.
    {
        RecallUndoCache gone;
        ASSERT_EQ(gone.attach(&console, 91), 0u);
    }
    RecallUndoCache next;
    ASSERT_EQ(next.attach(&console, 91), 0u);
    ASSERT_EQ(next.commit(), 0u);
    put(console[30], kHeadAmp, kHeadAmpAt, OVariant(int32_t(4321)));
    ASSERT_EQ(next.commit(), 0u);
    EXPECT_EQ(cachedHeadAmp(next), 4321);
    ASSERT_EQ(next.commit(), 0u);
    EXPECT_EQ(cachedHeadAmp(next), 4321);
    EXPECT_EQ(next.detach(), 0u);
}

namespace {

// The console's state field by field, exported whole: what a commit that
// copies every field takes.
std::vector<std::vector<uint8_t>> exportedState(Console& console)
{
    std::vector<std::vector<uint8_t>> state(kFieldCount);
    for (uint32_t n = 0; n < kFieldCount; ++n)
        if (MMS::IField* field = console.getField(n); field != nullptr && RecallUndoCache::takesPart(&console, n)) {
            FieldData data;
            EXPECT_EQ(data.exportFrom(field, nullptr), 0u) << n;
            state[n].assign(data.getData(), data.getData() + data.getSize());
        }
    return state;
}

void expectUndoIs(const RecallUndoCache& cache, const std::vector<std::vector<uint8_t>>& state)
{
    ASSERT_EQ(cache.data().size(), state.size());
    for (uint32_t n = 0; n < state.size(); ++n) {
        const FieldData& got = cache.data()[n];
        ASSERT_EQ(got.getSize(), state[n].size()) << n;
        if (!state[n].empty())
            EXPECT_EQ(std::memcmp(got.getData(), state[n].data(), state[n].size()), 0) << n;
    }
}

} // namespace

// Commits hand the fields taken since the last one over to the undo data
// instead of copying them; captures between the commits, an undo copy
// replaced or dropped and fields changed in turn leave after every commit
// the undo data a commit copying every field takes.
TEST_F(SceneItemTest, UndoDataHandedOverEqualTheConsoleAtEachCommit)
{
    struct Step {
        const char* what;
        bool gain, headAmp, captureBetween, gainAfterCapture;
        int replace;  // 0 nothing, 1 data replaced, 2 cleared, before the commit
    };
    const Step steps[] = {
        {"both change", true, true, false, false, 0},
        {"nothing changes", false, false, false, false, 0},
        {"mixing only", true, false, false, false, 0},
        {"nothing again", false, false, false, false, 0},
        {"rack taken between commits", false, true, true, false, 0},
        {"mixing changes after a capture", false, false, true, true, 0},
        {"undo copy replaced", false, false, false, false, 1},
        {"mixing after a replaced copy", true, false, false, false, 0},
        {"undo copy dropped", false, true, false, false, 2},
        {"nothing after a dropped copy", false, false, false, false, 0},
        {"both after all that", true, true, true, false, 0},
    };
    Console console;
    RecallUndoCache cache;
    ASSERT_EQ(cache.attach(&console, 61), 0u);
    int32_t value = 10;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.gain)
            put(console[0], kGain, kGainAt, OVariant(int32_t(-(++value))));
        if (step.headAmp)
            put(console[30], kHeadAmp, kHeadAmpAt, OVariant(int32_t(++value)));
        if (step.captureBetween)
            ASSERT_EQ(cache.capture(false), 0u);
        if (step.gainAfterCapture)
            put(console[0], kGain, kGainAt, OVariant(int32_t(-(++value))));
        if (step.replace == 1)
            cache.setData(std::vector<FieldData>(kFieldCount));
        else if (step.replace == 2)
            cache.clear();
        const auto state = exportedState(console);
        ASSERT_EQ(cache.commit(), 0u);
        expectUndoIs(cache, state);
        // Changes after the commit stay out of the undo data.
        put(console[0], "InputChannel/HPF/On", {1, 0, 0}, OVariant(uint32_t(value & 1)));
        ++value;
        ASSERT_EQ(cache.capture(false), 0u);
        expectUndoIs(cache, state);
    }
}

// Recall, undo, and a second recall over a console changed in one field
// only: each undo brings back what the console held and the scene current
// before the recall.
TEST_F(SceneListFixture, TheUndoOfARecallBringsBackWhatWasCurrent)
{
    Console console;
    MemorySceneListArrays arrays(10);
    SceneListForNimbusConsole list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    setShow(console, 1000, "one");
    put(console[0], "InputChannel/Signal/Relation", {4, 0, 0}, OVariant(128u));
    put(console[0], "InputChannel/Signal/Relation", {5, 0, 0}, OVariant(1u));
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    put(console[0], "InputChannel/Signal/Relation", {4, 0, 0}, OVariant(0u));
    put(console[0], "InputChannel/Signal/Relation", {5, 0, 0}, OVariant(0u));
    setShow(console, -700, "two");
    ASSERT_EQ(list.store("2.50", "Two", "", ""), 0u);
    setShow(console, 55, "live");
    // Scene 1.00 pairs inputs 5 and 6: after its recall the pair shares the
    // left one's safe settings.
    put(console[4], "InputChannel/MuteSafe/On", {4, 0, 0}, OVariant(1u));

    ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(gainOf(console), 1000);
    EXPECT_EQ(get(console[4], "InputChannel/MuteSafe/On", {5, 0, 0}).getInteger(), 1u);
    EXPECT_EQ(list.numberOf(list.current()), "1.00");
    ASSERT_EQ(list.recallUndo(), 8u);
    EXPECT_EQ(gainOf(console), 55);
    EXPECT_EQ(headAmpOf(console), 62);
    EXPECT_STREQ(get(console[11], "Info/Comment", {0, 0}).getString(), "live");
    EXPECT_EQ(list.numberOf(list.current()), "2.50");
    EXPECT_EQ(list.recallUndo(), 0x80000001u);

    ASSERT_EQ(list.recall(list.find("2.50"), nullptr, nullptr), 0u);
    put(console[30], kHeadAmp, kHeadAmpAt, OVariant(int32_t(999)));
    ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(headAmpOf(console), 1007);
    ASSERT_EQ(list.recallUndo(), 8u);
    EXPECT_EQ(gainOf(console), -700);
    EXPECT_EQ(headAmpOf(console), 999);
    EXPECT_EQ(list.numberOf(list.current()), "2.50");

    // A recall whose present state cannot be kept whole has no undo.
    console.missing = 3;
    EXPECT_NE(list.recall(list.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_FALSE(list.isRecallUndoAvailable());
    EXPECT_EQ(list.recallUndo(), 0x80000001u);
}

namespace {

void pair(MMS::IField& mixing, const char* kind, uint32_t left, std::vector<uint32_t> relation)
{
    for (uint32_t k = 0; k < relation.size(); ++k)
        put(mixing, (std::string(kind) + "/Signal/Relation").c_str(), {left + k, 0, 0}, OVariant(relation[k]));
}

} // namespace

// After a recall the right channel of an input pair takes the left one's
// safe and theatre settings; a broken pair and a lone channel keep theirs.
TEST(PairCopy, RecallCopiesTheSetupOfInputPairsFromTheLeftChannel)
{
    auto mixing = load(descriptorText("Mixing.xml"), "Mixing");
    auto setup = load(descriptorText("Setup.xml"), "Setup");
    pair(*mixing, "InputChannel", 4, {128, 1, 0, 128, 0});
    put(*setup, "InputChannel/MuteSafe/On", {4, 0, 0}, OVariant(1u));
    put(*setup, "InputChannel/RecallSafe/On", {4, 0, 0}, OVariant(1u));
    put(*setup, "InputChannel/TheatreMode/PlayerLibraryName", {4, 0, 0}, OVariant("Act one", 32));
    put(*setup, "InputChannel/SoloSafe/On", {5, 0, 0}, OVariant(1u));  // the right one's own, overwritten
    put(*setup, "InputChannel/MuteSafe/On", {7, 0, 0}, OVariant(1u));   // left of a broken pair
    put(*setup, "InputChannel/HPF/On", {4, 0, 0}, OVariant(1u));        // not a pair setting

    EXPECT_EQ(applyRecallCorrection(mixing.get(), setup.get()), 0u);
    EXPECT_EQ(get(*setup, "InputChannel/MuteSafe/On", {5, 0, 0}).getInteger(), 1u);
    EXPECT_EQ(get(*setup, "InputChannel/RecallSafe/On", {5, 0, 0}).getInteger(), 1u);
    EXPECT_EQ(get(*setup, "InputChannel/SoloSafe/On", {5, 0, 0}).getInteger(), 0u);
    EXPECT_STREQ(get(*setup, "InputChannel/TheatreMode/PlayerLibraryName", {5, 0, 0}).getString(), "Act one");
    EXPECT_EQ(get(*setup, "InputChannel/HPF/On", {5, 0, 0}).getInteger(), 0u);
    EXPECT_EQ(get(*setup, "InputChannel/MuteSafe/On", {8, 0, 0}).getInteger(), 0u);
    EXPECT_EQ(get(*mixing, "InputChannel/Signal/Relation", {7, 0, 0}).getInteger(), 0u);
    EXPECT_EQ(get(*mixing, "InputChannel/Signal/Relation", {4, 0, 0}).getInteger(), 128u);
    EXPECT_EQ(get(*mixing, "InputChannel/Signal/Relation", {5, 0, 0}).getInteger(), 1u);
}

// A global paste copies a pair's mixing values from the channel whose
// "GlobalPaste/On" is set (the left one when both or neither are), keeps the
// pair markers, and pans every lone "BALANCE" mix.
TEST(PairCopy, GlobalPasteCopiesFromTheChosenChannelOfAPair)
{
    const std::string text = descriptorText("Mixing.xml");
    struct Row {
        const char* name;
        uint32_t leftOn, rightOn;
        int32_t leftPan, rightPan;  // after the correction
    } rows[] = {
        {"right chosen", 0, 1, -40, -40},
        {"left chosen", 1, 0, 30, 30},
        {"both", 1, 1, 30, 30},
        {"neither", 0, 0, 30, 30},
    };
    for (const Row& row : rows) {
        auto mixing = load(text, "Mixing");
        auto consoleSetup = load(descriptorText("ConsoleSetup.xml"), "ConsoleSetup");
        pair(*mixing, "Mix", 2, {128, 1, 0});
        put(*mixing, "Mix/ToStereo/Pan", {2, 0, 0}, OVariant(int32_t(30)));
        put(*mixing, "Mix/ToStereo/Pan", {3, 0, 0}, OVariant(int32_t(-40)));
        put(*mixing, "Mix/Label/Name", {3, 0, 0}, OVariant("Wedges R", 64));
        put(*mixing, "Mix/ToStereo/PanType", {4, 0, 0}, OVariant("BALANCE", 16));
        put(*consoleSetup, "Mix/GlobalPaste/On", {2, 0, 0}, OVariant(row.leftOn));
        put(*consoleSetup, "Mix/GlobalPaste/On", {3, 0, 0}, OVariant(row.rightOn));

        EXPECT_EQ(applyGlobalPasteCorrection(mixing.get(), consoleSetup.get()), 0u) << row.name;
        EXPECT_EQ(int32_t(get(*mixing, "Mix/ToStereo/Pan", {2, 0, 0}).getInteger()), row.leftPan) << row.name;
        EXPECT_EQ(int32_t(get(*mixing, "Mix/ToStereo/Pan", {3, 0, 0}).getInteger()), row.rightPan) << row.name;
        EXPECT_STREQ(get(*mixing, "Mix/Label/Name", {2, 0, 0}).getString(), row.rightOn && !row.leftOn ? "Wedges R" : "")
            << row.name;
        EXPECT_EQ(get(*mixing, "Mix/Signal/Relation", {2, 0, 0}).getInteger(), 128u) << row.name;
        EXPECT_EQ(get(*mixing, "Mix/Signal/Relation", {3, 0, 0}).getInteger(), 1u) << row.name;
        EXPECT_STREQ(get(*mixing, "Mix/ToStereo/PanType", {4, 0, 0}).getString(), "PAN") << row.name;
    }
}

namespace {

std::string titleOf(SceneList& list, const std::string& number)
{
    MMS::IField* info = list.infoAt(list.positionOf(number));
    return info != nullptr ? get(*info, "Info/Title", {0, 0}).getString() : "(none)";
}

} // namespace

// One undo step at a time: a later change of another kind takes the older
// step away, so no undo writes an old file over what happened since. A
// scene whose file was replaced shows the new file's information.
TEST_F(SceneListFixture, OneUndoStepAtATime)
{
    using Step = std::function<uint32_t(SceneList&)>;
    struct Row {
        const char* name;
        std::vector<Step> steps;
        Step undo;
        uint32_t expected;
    };
    const Step storeOver = [](SceneList& l) { return l.store("1.00", "One again", "", ""); };
    const Step copyOnto = [](SceneList& l) { return l.copy("1.00", "2.50"); };
    const Step removeThree = [](SceneList& l) { return l.remove("3.00"); };
    const Step undoStore = [](SceneList& l) { return l.undoStore(); };
    const Step undoCopy = [](SceneList& l) { return l.undoCopy(); };
    const Step undoRemove = [](SceneList& l) { return l.undoRemove(); };
    const Row rows[] = {
        {"store over", {storeOver}, undoStore, 0u},
        {"store over, then a copy", {storeOver, copyOnto}, undoStore, 0x80000000u},
        {"store over, then a remove", {storeOver, removeThree}, undoStore, 0x80000000u},
        {"a new scene", {[](SceneList& l) { return l.store("4.00", "Four", "", ""); }}, undoStore, 0x80000000u},
        {"copy, then a remove", {copyOnto, removeThree}, undoCopy, 0x80000000u},
        {"remove, then a copy", {removeThree, copyOnto}, undoRemove, 0x80000000u},
        {"copy, remove, undo the removal", {copyOnto, removeThree, undoRemove}, undoCopy, 0x80000000u},
    };
    int n = 0;
    for (const Row& row : rows) {
        const fs::path here = folder / std::to_string(n++);
        fs::create_directories(here);
        Console console;
        MemorySceneListArrays arrays(8);
        SceneList list(&console, here.string(), &arrays, maker());
        ASSERT_EQ(list.refresh(), 0u);
        setShow(console, 1000, "one");
        ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
        setShow(console, -700, "two");
        ASSERT_EQ(list.store("2.50", "Two", "", ""), 0u);
        ASSERT_EQ(list.store("3.00", "Three", "", ""), 0u);
        for (const Step& step : row.steps)
            ASSERT_EQ(step(list) & 0x80000000u, 0u) << row.name;
        EXPECT_EQ(row.undo(list), row.expected) << row.name;
    }

    Console console;
    MemorySceneListArrays arrays(8);
    SceneList list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.refresh(), 0u);
    setShow(console, 1000, "one");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    ASSERT_EQ(list.store("2.50", "Two", "", ""), 0u);
    ASSERT_EQ(list.copy("1.00", "2.50"), 0u);
    EXPECT_EQ(titleOf(list, "2.50"), "One");
    ASSERT_EQ(list.undoCopy(), 0u);
    EXPECT_EQ(titleOf(list, "2.50"), "Two");
    ASSERT_EQ(list.store("2.50", "Two again", "", ""), 1u);
    ASSERT_EQ(list.undoStore(), 0u);
    EXPECT_EQ(titleOf(list, "2.50"), "Two");
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().extension(), e.is_directory() ? "" : ".dms") << e.path();  // no copy left half-way
}

// Each change of the list leaves one entry in the console's system log; a
// refused change leaves none.
TEST_F(SceneListFixture, ChangesOfTheListAreLogged)
{
    Console console;
    MemorySceneListArrays arrays(10);
    SceneListForNimbusConsole list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    eventBuf_reset();
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    ASSERT_EQ(list.store("1.00", "One", "", ""), 1u);
    ASSERT_EQ(list.copy("1.00", "2.50"), 0u);
    ASSERT_EQ(list.changeNumber(list.find("2.50"), "3.00"), 0u);
    ASSERT_EQ(list.remove("3.00"), 0u);
    EXPECT_NE(list.remove("3.00"), 0u);
    EXPECT_NE(list.store("0.00", "Zero", "", ""), 0u);
    std::vector<std::string> texts;
    SystemLogEntry entry{};
    while (eventBuf_takeLog(&entry) == 0) {
        EXPECT_EQ(entry.level, 3);
        texts.emplace_back(entry.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Scene 1.00 stored", "Scene 1.00 updated",
                                               "Scene copied from 1.00 to 2.50",
                                               "Scene number changed from 2.50 to 3.00", "Scene 3.00 deleted"}));
}

// A list entry naming a link that leads out of the scene folder is never
// followed: the scene cannot be recalled or copied, storing over it or
// removing it never touches the file outside.
TEST_F(SceneListFixture, LinksOutOfTheSceneFolderAreNotFollowed)
{
    const fs::path outsideFolder = folder.string() + "-outside";
    fs::create_directories(outsideFolder);
    Console source;
    {
        // A valid scene file outside the folder.
        MemorySceneListArrays arrays(4);
        SceneList other(&source, outsideFolder.string(), &arrays, maker());
        ASSERT_EQ(other.refresh(), 0u);
        setShow(source, 321, "outside");
        ASSERT_EQ(other.store("1.00", "Outside", "", ""), 0u);
    }
    fs::path outsideFile;
    for (const auto& e : fs::directory_iterator(outsideFolder))
        if (e.path().extension() == ".dms")
            outsideFile = e.path();
    ASSERT_FALSE(outsideFile.empty());
    const std::vector<char> outsideBytes = bytesOf(outsideFile);
    fs::create_symlink(outsideFile, folder / "LINK.dms");

    Console console;
    MemorySceneListArrays arrays(4);
    arrays.write(0, "LINK.dms", "7.00");
    SceneList list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.refresh(), 0u);
    EXPECT_NE(list.recall("7.00", nullptr, nullptr), 0u);
    EXPECT_NE(int32_t(get(console[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), 321);
    EXPECT_NE(list.copy("7.00", "8.00"), 0u);
    setShow(console, 99, "over");
    list.store("7.00", "Over", "", "");
    list.undoStore();
    list.remove("7.00");
    list.undoRemove();
    EXPECT_EQ(bytesOf(outsideFile), outsideBytes);
    fs::remove_all(outsideFolder);
}

// A scene file damaged inside a block is refused when its data are read,
// recalls nothing and stays as it is.
TEST_F(SceneItemTest, ADamagedBlockIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(storeShow("A.dms", "1.00", "Good", 444, "good"));
    std::vector<char> bytes = bytesOf(folder / "A.dms");
    // The damage goes into the compressed data of the blocks (each stream
    // starts 78 9C), not into padding or a block name a reader may skip.
    std::vector<size_t> streams;
    for (size_t at = 0; at + 16 < bytes.size(); ++at)
        if (uint8_t(bytes[at]) == 0x78 && uint8_t(bytes[at + 1]) == 0x9C)
            streams.push_back(at + 8);
    ASSERT_GE(streams.size(), 3u);
    for (const size_t at : {streams.front(), streams[streams.size() / 2], streams.back()}) {
        std::vector<char> damaged = bytes;
        damaged[at] = char(damaged[at] ^ 0x5A);
        std::ofstream(folder / "D.dms", std::ios::binary | std::ios::trunc)
            .write(damaged.data(), std::streamsize(damaged.size()));
        Console fresh;
        auto freshInfo = infoField();
        SceneItemImplForNimbus reader(freshInfo.get(), nullptr);
        ASSERT_EQ(reader.initialize(&fresh, folder.string()), 0u);
        const uint32_t r = reader.load("1.00", "D.dms", true);
        EXPECT_TRUE(r == 0x80000005u || r == 0x8000000Au || r == 0x8000000Bu || r == 0x8000000Eu)
            << at << " " << std::hex << r;
        EXPECT_NE(reader.recall(nullptr, nullptr), 0u) << at;
        EXPECT_NE(int32_t(get(fresh[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}).getInteger()), 444);
        EXPECT_EQ(bytesOf(folder / "D.dms"), damaged);
    }
}

// The last operations; the initial scene recalls without becoming current;
// files no position names are only listed, and go only when asked, never
// beyond the folder.
TEST_F(SceneListFixture, UnusedFilesGoOnlyWhenAskedFor)
{
    Console console;
    MemorySceneListArrays arrays(10);
    SceneListForNimbusConsole list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    EXPECT_EQ(list.getLastSceneOperation(), 0u);
    setShow(console, 1000, "one");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    EXPECT_EQ(list.getLastSceneOperation(), 2u);
    ASSERT_EQ(list.recall(list.find("0.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(list.numberOf(list.current()), "1.00");
    EXPECT_EQ(list.getLastSceneOperation(), 2u);
    ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u);
    EXPECT_EQ(list.getLastSceneOperation(), 1u);
    ASSERT_EQ(list.copy("1.00", "2.00"), 0u);
    EXPECT_EQ(list.getLastListOperation(), 2u);
    ASSERT_EQ(list.remove("2.00"), 0u);
    EXPECT_EQ(list.getLastListOperation(), 1u);

    arrays.write(5, "listed-but-odd.dms", "1.00");  // a twin number: skipped, yet named
    std::ofstream(folder / "listed-but-odd.dms") << "x";
    std::ofstream(folder / "stray.dms") << "stray";
    std::ofstream(folder / "notes.txt") << "notes";
    fs::create_directories(folder / "keepme");
    const fs::path outside = folder.string() + "-elsewhere.dms";
    std::ofstream(outside) << "outside";
    fs::create_symlink(outside, folder / "link.dms");
    ASSERT_EQ(list.refresh(), 0u);
    ASSERT_EQ(list.start(), 0u);
    EXPECT_TRUE(fs::exists(folder / "stray.dms"));  // neither start nor refresh deletes

    ASSERT_EQ(list.collectUnusedFiles(), 0u);
    EXPECT_EQ(list.list().unusedFiles(), (std::vector<std::string>{"notes.txt", "stray.dms"}));
    ASSERT_EQ(list.list().removeFirstUnusedFile(), 0u);
    EXPECT_FALSE(fs::exists(folder / "notes.txt"));
    EXPECT_TRUE(fs::exists(folder / "stray.dms"));
    fs::remove(folder / "stray.dms");  // gone meanwhile: still success
    ASSERT_EQ(list.list().removeUnusedFiles(), 0u);
    EXPECT_FALSE(list.list().hasUnusedFiles());
    EXPECT_TRUE(fs::exists(folder / SceneListForNimbusConsole::kInitialFileName));
    EXPECT_TRUE(fs::exists(folder / list.list().fileNameOf("1.00")));
    EXPECT_TRUE(fs::exists(folder / "listed-but-odd.dms"));
    EXPECT_TRUE(fs::is_directory(folder / "keepme"));
    EXPECT_TRUE(fs::is_symlink(folder / "link.dms"));
    EXPECT_TRUE(fs::exists(outside));
    fs::remove(outside);
}

namespace {

// Holds a file the way a file system marks it undeletable (even for the
// superuser) and lets go at the end; unset() when the file system or the
// user cannot mark files so.
class Undeletable {
public:
    explicit Undeletable(const fs::path& path) : path_(path) { set_ = mark(true); }
    ~Undeletable()
    {
        if (set_)
            mark(false);
    }
    bool isSet() const { return set_; }

private:
    bool mark(bool on) const
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    fs::path path_;
    bool set_ = false;
};

} // namespace

// A scene whose file cannot be deleted is not removed: it stays listed at its
// position with its file, and no undo of a removal that did not happen is
// offered.
TEST_F(SceneListFixture, ASceneWhoseFileCannotBeDeletedStaysListed)
{
    Console console;
    MemorySceneListArrays arrays(4);
    SceneList list(&console, folder.string(), &arrays, maker());
    setShow(console, 300, "three");
    ASSERT_EQ(list.store("3.00", "Three", "", ""), 0u);
    setShow(console, 400, "four");
    ASSERT_EQ(list.store("4.00", "Four", "", ""), 0u);
    ASSERT_EQ(list.remove("4.00"), 0u);  // an earlier removal that can be undone
    const std::string file = list.fileNameOf("3.00");
    const uint32_t position = list.positionOf("3.00");
    {
        Undeletable hold(folder / file);
        if (!hold.isSet())
            GTEST_SKIP() << "this file system cannot mark a file undeletable";
        EXPECT_EQ(list.remove("3.00"), 0x80000000u);
        EXPECT_TRUE(list.contains("3.00"));
        std::string name, number;
        ASSERT_EQ(arrays.read(position, &name, &number), 0u);
        EXPECT_EQ(name, file);
        EXPECT_EQ(number, "3.00");
        EXPECT_TRUE(fs::exists(folder / file));
        EXPECT_NE(list.undoRemove(), 0u);
        EXPECT_FALSE(list.contains("4.00"));
    }
    ASSERT_EQ(list.remove("3.00"), 0u);
    EXPECT_FALSE(fs::exists(folder / file));
    ASSERT_EQ(list.undoRemove(), 0u);
    EXPECT_EQ(list.fileNameOf("3.00"), file);
}

// The console list's operations on one scene's information and stored data:
// each main path reaches the scene's file (a list read afresh sees it), and
// each refusal (no scene, the initial scene, a recall pending, data the
// information does not take) leaves the file as it was.
TEST_F(SceneListFixture, ItemInformationAndStoredDataReachTheScenesFile)
{
    Console console;
    MemorySceneListArrays arrays(10);
    auto list = std::make_unique<SceneListForNimbusConsole>(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list->start(), 0u);
    std::vector<uint32_t> actions;
    list->setObserver([&](uint32_t action, const SceneSlot&) { actions.push_back(action); });
    setShow(console, 1000, "one");
    ASSERT_EQ(list->store("1.00", "One", "", ""), 0u);
    setShow(console, -700, "two");
    ASSERT_EQ(list->store("2.50", "Two", "", ""), 0u);
    const SceneSlot one = list->find("1.00"), two = list->find("2.50"), initial = list->slotOf(0);
    SceneSlot none = one;
    none.fileName = "00000000000000000000000000000000.dms";
    const fs::path twoFile = folder / two.fileName;
    const uint32_t zero[5] = {};

    // Texts and arrays into the information.
    actions.clear();
    ASSERT_EQ(list->setInfoString(one, "Info/Title", zero, 2, "Brass up"), 0u);
    EXPECT_EQ(actions, std::vector<uint32_t>{SceneListForNimbusConsole::kInfoChanged});
    ASSERT_EQ(list->setInfoString(two, "Info/Title", zero, 2, nullptr), 0u);
    const int32_t every[2] = {0, -1};
    std::vector<OVariant> assign;
    for (uint32_t i = 0; i < 16; ++i)
        assign.emplace_back(uint32_t(i % 3 == 1));
    ASSERT_EQ(list->setInfoArray(one, "SceneGroup/Assign", every, 2, assign), 0u);
    ASSERT_EQ(list->setInfoString(one, "Info/Comment", zero, 2, "horns"), 0u);
    EXPECT_EQ(list->setInfoArray(initial, "SceneGroup/Assign", every, 2, assign), 0x80000014u);
    EXPECT_EQ(list->setInfoArray(none, "SceneGroup/Assign", every, 2, assign), 0x80000000u);
    EXPECT_NE(list->setInfoArray(one, "No/Such", every, 2, assign), 0u);
    EXPECT_EQ(list->setInfoString(initial, "Info/Title", zero, 2, "x"), 0x80000014u);

    // The stored data: sizes, the information's export and the file's id.
    uint32_t size = 7, copied = 0;
    ASSERT_EQ(list->readItemFieldData(one, 3, &size), 0u);
    std::vector<uint8_t> buffer(size);
    ASSERT_EQ(list->list().itemAt(list->list().positionOf("1.00"))->copyFieldData(3, buffer.data(), size, &copied),
              0u);
    EXPECT_EQ(copied, size);
    EXPECT_EQ(list->readItemFieldData(one, 1, &size), 0x80000000u);  // not a scene field
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(list->readItemFieldData(none, 3, &size), 0x80000000u);
    uint32_t exported = 0;
    std::vector<uint8_t> info(4);
    EXPECT_EQ(list->exportItemField(one, info.data(), 4, &exported), 0x80000005u);
    ASSERT_GT(exported, 4u);
    info.resize(exported);
    ASSERT_EQ(list->exportItemField(one, info.data(), exported, &exported), 0u);
    DataHash hash;
    ASSERT_EQ(list->getItemHash(one, &hash), 0u);
    uint8_t id[16];
    fixedId(id, 16);
    EXPECT_EQ(std::vector<uint8_t>(hash.bytes(), hash.bytes() + hash.length()), std::vector<uint8_t>(id, id + 16));
    EXPECT_EQ(list->getItemHash(none, &hash), 0x8000000Cu);
    EXPECT_EQ(list->getItemHash(one, nullptr), 0x80000000u);

    // Data the information does not take change nothing; scene 1.00's
    // information goes into 2.50 whole.
    const std::vector<char> twoBefore = bytesOf(twoFile);
    std::vector<uint8_t> junk(info.begin(), info.begin() + 6);
    EXPECT_NE(list->importItemField(two, junk.data(), uint32_t(junk.size())), 0u);
    EXPECT_EQ(bytesOf(twoFile), twoBefore);
    EXPECT_EQ(list->importItemField(initial, info.data(), exported), 0x80000014u);
    EXPECT_EQ(list->importItemField(two, nullptr, exported), 0x80000000u);
    ASSERT_EQ(list->importItemField(two, info.data(), exported), 0u);

    // Clean-up of the stored data: refused without part or scene and for the
    // initial scene; another part name rewrites the file with its values.
    EXPECT_EQ(list->cleanUpItem(one, ""), 0x80000000u);
    EXPECT_EQ(list->cleanUpItem(none, "Focus"), 0x80000000u);
    EXPECT_EQ(list->cleanUpItem(initial, "Focus"), 0x80000014u);
    actions.clear();
    ASSERT_EQ(list->cleanUpItem(one, "Other"), 0u);
    EXPECT_EQ(actions, std::vector<uint32_t>{SceneListForNimbusConsole::kInfoChanged});
    ASSERT_EQ(list->cleanUpItem(one, "RackPatch"), 0u);

    // While a recall is pending nothing is changed.
    std::string number;
    ASSERT_EQ(list->queueRecall("2.50", "", &number), 0u);
    const std::vector<char> oneBefore = bytesOf(folder / one.fileName);
    EXPECT_EQ(list->cleanUpItem(one, "Other"), 0x80000006u);
    EXPECT_EQ(list->setInfoString(one, "Info/Title", zero, 2, "late"), 0x80000006u);
    EXPECT_EQ(list->importItemField(one, info.data(), exported), 0x80000006u);
    EXPECT_EQ(bytesOf(folder / one.fileName), oneBefore);
    list->clearRecallQueue();

    // A list read afresh sees what reached the files.
    list.reset();
    SceneListForNimbusConsole fresh(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(fresh.start(), 0u);
    OVariant value;
    ASSERT_EQ(fresh.getInfo(fresh.find("1.00"), "Info/Title", zero, 2, &value), 0u);
    EXPECT_STREQ(value.getString(), "Brass up");
    ASSERT_EQ(fresh.getInfo(fresh.find("2.50"), "Info/Title", zero, 2, &value), 0u);
    EXPECT_STREQ(value.getString(), "Brass up");  // taken whole from 1.00
    ASSERT_EQ(fresh.getInfo(fresh.find("2.50"), "Info/Comment", zero, 2, &value), 0u);
    EXPECT_STREQ(value.getString(), "horns");
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t at[5] = {0, i};
        ASSERT_EQ(fresh.getInfo(fresh.find("2.50"), "SceneGroup/Assign", at, 2, &value), 0u);
        EXPECT_EQ(value.getInteger(), i % 3 == 1 ? 1u : 0u) << i;
    }
    uint32_t stored = 0;
    ASSERT_EQ(fresh.readItemFieldData(fresh.find("1.00"), 3, &stored), 0u);
    EXPECT_EQ(stored, copied);
}

// An undo copy that cannot be made: a store over a scene goes on but offers
// no undo (an undo would bring back an older copy), while a removal or a
// copy onto a scene is refused and the scene stays as it was.
TEST_F(SceneListFixture, AnUndoCopyThatCannotBeMadeIsNeverOffered)
{
    Console console;
    MemorySceneListArrays arrays(8);
    SceneList list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.refresh(), 0u);
    setShow(console, 1000, "one");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    ASSERT_EQ(list.store("2.50", "Two", "", ""), 0u);
    // An earlier undo copy that must not come back.
    ASSERT_EQ(list.store("1.00", "One before", "", ""), 1u);
    fs::create_directories(folder / "storeUndo");
    {
        Undeletable hold(folder / "storeUndo");
        if (!hold.isSet())
            GTEST_SKIP() << "this file system cannot mark a folder unwritable";
        ASSERT_EQ(list.store("1.00", "One again", "", ""), 1u);
        EXPECT_EQ(list.undoStore(), 0x80000000u);
        EXPECT_EQ(titleOf(list, "1.00"), "One again");
    }
    fs::create_directories(folder / "removeUndo");
    {
        Undeletable hold(folder / "removeUndo");
        ASSERT_TRUE(hold.isSet());
        EXPECT_NE(list.remove("2.50"), 0u);
        EXPECT_TRUE(list.contains("2.50"));
        EXPECT_EQ(titleOf(list, "2.50"), "Two");
    }
    fs::create_directories(folder / "copyUndo");
    {
        Undeletable hold(folder / "copyUndo");
        ASSERT_TRUE(hold.isSet());
        EXPECT_EQ(list.copy("1.00", "2.50"), 0x80000000u);
        EXPECT_EQ(titleOf(list, "2.50"), "Two");
        EXPECT_NE(list.undoCopy(), 0u);
    }
}

// A channel isolated after a recall keeps what the user set on it when the
// recall is undone; the others go back to the state kept before the recall.
TEST_F(SceneListFixture, TheUndoOfARecallKeepsIsolatedChannels)
{
    Console console;
    MemorySceneListArrays arrays(10);
    SceneListForNimbusConsole list(&console, folder.string(), &arrays, maker());
    ASSERT_EQ(list.start(), 0u);
    setShow(console, 1000, "one");
    ASSERT_EQ(list.store("1.00", "One", "", ""), 0u);
    setShow(console, 55, "live");
    ASSERT_EQ(list.recall(list.find("1.00"), nullptr, nullptr), 0u);
    ASSERT_EQ(gainOf(console), 1000);

    put(console[4], "Isolate/InputChannel", {0, 3}, OVariant(1u));
    put(console[0], kGain, kGainAt, OVariant(int32_t(-321)));
    put(console[0], "InputChannel/Fader/Level", {100, 0, 0}, OVariant(int32_t(-900)));
    ASSERT_EQ(list.recallUndo(), 8u);
    EXPECT_EQ(gainOf(console), -321);
    EXPECT_EQ(get(console[0], "InputChannel/Fader/Level", {100, 0, 0}).getInteger(), 55 - 500);
    EXPECT_STREQ(get(console[11], "Info/Comment", {0, 0}).getString(), "live");
}

// The undo copy takes a field over its earlier copy where it lies: a whole
// export must write every byte of its buffer, so one made over old bytes
// equals one made into a cleared buffer, field by field, with values away
// from their defaults.
TEST_F(SceneItemTest, AWholeFieldExportWritesEveryByteOfItsBuffer)
{
    Console console;
    put(console[0], kGain, kGainAt, OVariant(int32_t(-450)));
    put(console[30], kHeadAmp, kHeadAmpAt, OVariant(int32_t(777)));
    put(console[0], "InputChannel/HPF/On", {1, 0, 0}, OVariant(uint32_t(1)));
    uint32_t fields = 0;
    for (uint32_t n = 0; n < kFieldCount; ++n) {
        MMS::IField* field = console.getField(n);
        if (field == nullptr || !RecallUndoCache::takesPart(&console, n))
            continue;
        SCOPED_TRACE(n);
        uint32_t size = 0;
        ASSERT_FALSE(MMS::isFailure(field->getExportDataSizeFast(&size, nullptr, nullptr, 0, true)));
        std::vector<uint8_t> cleared(size, 0), scribbled(size, 0xA5);
        uint32_t written = 0;
        for (std::vector<uint8_t>* buffer : {&cleared, &scribbled}) {
            ASSERT_FALSE(MMS::isFailure(field->exportDataFast(buffer->data(), size, &written, nullptr, nullptr,
                                                              nullptr, 0, true, 0, false, false, 0, nullptr, 0)));
            ASSERT_EQ(written, size);
        }
        EXPECT_TRUE(cleared == scribbled);
        ++fields;
    }
    EXPECT_GE(fields, 2u);
}
