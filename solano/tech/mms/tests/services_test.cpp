// Services on top of the field: memory records of one collection element,
// change flags over ranges, runs of changed elements, temporary fields,
// struct conversion between record layouts, the first leaf of a cut, and the
// channel linker's leader value and whole-channel hand-over.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MmsStruct.h"
#include "olib_OVariant.h"

namespace {

using namespace MMS;

const MmsSymbol kSymbols[] = {{"INPUT", 8}, {"FXRACK", 2}};
constexpr uint32_t kClient = 7;  // a registered client task
constexpr uint32_t kWriter = 1;  // writes as another task, so the client is marked
constexpr uint32_t kAll = 0xFFFFFFFFu;

uint32_t len(const char* s) { return s ? static_cast<uint32_t>(std::strlen(s)) : 0; }

Result load(IField& f, const char* function, const char* rootId, const char* file)
{
    const char* folder = MMS_TREE_DESCRIPTORS;
    return mms_loadDefinitionXml(&f, function, len(function), rootId, len(rootId), folder, len(folder), file,
                                 len(file), kFinishReady, kSymbols, 2);
}

std::vector<uint32_t> idsOf(IField& f, const char* root, const char* path)
{
    uint32_t ids[kMaxLevels] = {};
    uint32_t levels = 0;
    EXPECT_EQ(f.getNodeIds(ids, &levels, kMaxLevels, root, path, len(path)), 0u) << path;
    return std::vector<uint32_t>(ids, ids + levels);
}

Result put(IField& f, const char* root, const char* path, std::vector<uint32_t> idx, const OVariant& v)
{
    idx.resize(kMaxLevels, 0);
    return f.setPrm(v, root, path, len(path), idx.data(), kMaxLevels, false, 0, kWriter, 0, nullptr);
}

OVariant get(IField& f, const char* root, const char* path, std::vector<uint32_t> idx)
{
    idx.resize(kMaxLevels, 0);
    OVariant v;
    EXPECT_EQ(f.getPrm(&v, nullptr, root, path, len(path), idx.data(), kMaxLevels, false, 0), 0u) << path;
    return v;
}

int32_t getInt(IField& f, const char* root, const char* path, std::vector<uint32_t> idx = {})
{
    return static_cast<int32_t>(get(f, root, path, std::move(idx)).getInteger());
}

std::vector<uint8_t> exportOf(IField& f, const char* root, const char* path, std::vector<uint32_t> idx,
                              uint32_t order = kOrderHost)
{
    uint32_t size = 0;
    uint32_t written = 0;
    idx.resize(kMaxLevels, 0);
    std::vector<uint8_t> out;
    if (!path) {  // the whole root
        EXPECT_EQ(f.getExportDataSizeFast(&size, root, nullptr, 0, false), 0u);
        out.resize(size);
        EXPECT_EQ(f.exportDataFast(out.data(), size, &written, root, nullptr, nullptr, 0, false, order, false, false,
                                   0, nullptr, 0),
                  0u);
    } else {
        EXPECT_EQ(f.getExportDataSize(&size, root, path, len(path), false), 0u);
        out.resize(size);
        EXPECT_EQ(f.exportData(out.data(), size, &written, root, path, len(path), idx.data(), kMaxLevels, false,
                               order, false, false, 0, nullptr, 0),
                  0u);
    }
    out.resize(written);
    return out;
}

// A field with the mixing tree (root "Mixing") and the plug-in rack (root
// "Rack"), and one registered client task.
class Services : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(load(field, "Mixing", "Mixing", "mixing.xml"), 0u);
        ASSERT_EQ(load(field, "Rack", "Rack", "slot-rack.xml"), 0u);
        ASSERT_EQ(field.registerEventFlags(0, kClient, 1, false), 0u);
    }
    uint8_t flag(const char* path, const uint32_t* idx, uint32_t reset = 0)
    {
        uint8_t out = 0xEE;
        EXPECT_EQ(field.checkChangedFlagsOfPath(&out, "Mixing", path, len(path), idx, kMaxLevels, reset, kClient),
                  0u)
            << (path ? path : "(root)");
        return out;
    }

    RecursiveMutex mutex;
    Field field{nullptr, &mutex};
};

// ---- memory records of one collection element ------------------------------------------

TEST_F(Services, MemoryRecordOfOneSlotSideMakesAWorkFieldThatTakesItsExport)
{
    const uint32_t side[] = {3, 0, 1};
    RootMemoryInfo info;
    ASSERT_EQ(field.getMemoryInfoByPath(&info, "Rack", "Slot/Plugin/LR", 14, side, 3), 0u);
    EXPECT_EQ(info.dataMemory, nullptr);
    EXPECT_EQ(info.dataSize, 17u + 1 + 64 * 4);
    Field* raw = nullptr;
    ASSERT_EQ(mmsCreateField(&raw, "WORK", &info), 0u);
    std::unique_ptr<Field> work(raw);

    ASSERT_EQ(put(field, "Rack", "Slot/Plugin/LR/Parameter/Value", {3, 0, 1, 5}, OVariant(42)), 0x100u);
    ASSERT_EQ(put(field, "Rack", "Slot/Plugin/LR/LibraryName", {3, 0, 1}, OVariant("Hall", 17)), 0x100u);
    std::vector<uint8_t> data = exportOf(field, "Rack", "Slot/Plugin/LR", {3, 0, 1});
    EXPECT_EQ(work->isSameLayout("WORK", data.data(), static_cast<uint32_t>(data.size())), 1u);
    EXPECT_EQ(work->importDataById(data.data(), static_cast<uint32_t>(data.size()), nullptr, 0, "WORK", nullptr,
                                   nullptr, 0, false, 0, 0, 0, nullptr),
              0u);
    EXPECT_EQ(getInt(*work, "WORK", "Parameter/Value", {5}), 42);
    EXPECT_STREQ(get(*work, "WORK", "LibraryName", {}).getString(), "Hall");

    // Without node ids the record is the whole root's tree.
    ASSERT_EQ(field.getMemoryInfoById(&info, "Rack", nullptr, nullptr, 0), 0u);
    EXPECT_EQ(info.dataSize, 8u * 573);
}

TEST_F(Services, MemoryRecordRefusals)
{
    struct Case {
        const char* what;
        const char* root;
        const char* path;
        std::vector<uint32_t> idx;
        uint32_t indexCount;
        bool withInfo;
        Result expected;
    } cases[] = {
        {"a parameter", "Rack", "Slot/DebugInfo/Count", {0, 0, 0}, 3, true, kErrNotFound},
        {"an index past the array", "Rack", "Slot/Plugin/LR", {8, 0, 0}, 3, true, kErrArgument},
        {"an index past a side", "Rack", "Slot/Plugin/LR", {0, 0, 2}, 3, true, kErrArgument},
        {"fewer indices than levels", "Rack", "Slot/Plugin/LR", {0, 0, 0}, 2, true, kErrNotFound},
        {"an unknown root", "Nope", "Slot", {0}, 1, true, kErrNotFound},
        {"no record", "Rack", "Slot", {0}, 1, false, kErrArgument},
    };
    for (const Case& c : cases) {
        RootMemoryInfo info;
        EXPECT_EQ(field.getMemoryInfoByPath(c.withInfo ? &info : nullptr, c.root, c.path, len(c.path), c.idx.data(),
                                            c.indexCount),
                  c.expected)
            << c.what;
    }
    ASSERT_EQ(field.beginDefinition(), 0u);
    RootMemoryInfo info;
    EXPECT_EQ(field.getMemoryInfoById(&info, "Rack", nullptr, nullptr, 0), kErrState);
}

TEST(CreateField, RefusesWhatCannotMakeARoot)
{
    RecursiveMutex mutex;
    Field source(nullptr, &mutex);
    ASSERT_EQ(load(source, "Rack", "Rack", "slot-rack.xml"), 0u);
    RootMemoryInfo info;
    ASSERT_EQ(source.getMemoryInfoById(&info, "Rack", nullptr, nullptr, 0), 0u);
    Field* f = reinterpret_cast<Field*>(1);
    EXPECT_EQ(mmsCreateField(nullptr, "WORK", &info), kErrArgument);
    EXPECT_EQ(mmsCreateField(&f, "WORK", nullptr), kErrArgument);
    EXPECT_EQ(f, nullptr);
    f = reinterpret_cast<Field*>(1);
    EXPECT_EQ(mmsCreateField(&f, "ABCDEFGHIJKLMNOPQRSTUVWX", &info), kErrArgument);  // 24 characters
    EXPECT_EQ(f, nullptr);
    // A made field has its defaults.
    ASSERT_EQ(mmsCreateField(&f, "WORK", &info), 0u);
    std::unique_ptr<Field> work(f);
    uint8_t state = 0;
    work->getState(&state);
    EXPECT_EQ(state, kFieldReady);
    EXPECT_EQ(getInt(*work, "WORK", "Slot/Plugin/LR/Bypass", {7, 0, 1}), 0);
}

// ---- change flags over ranges -------------------------------------------------------------

TEST_F(Services, ChangedFlagsOfRangesAndTheirReset)
{
    ASSERT_EQ(put(field, "Mixing", "InputChannel/Level", {2}, OVariant(100)), 0x100u);
    ASSERT_EQ(put(field, "Mixing", "InputChannel/PEQ/Bank/Freq", {5, 0, 1}, OVariant(500)), 0x100u);
    ASSERT_EQ(put(field, "Mixing", "Scene", {}, OVariant(3)), 0x100u);

    struct Case {
        const char* path;
        std::vector<uint32_t> idx;  // empty: every element
        uint8_t expected;
    } cases[] = {
        {nullptr, {}, 1},
        {"InputChannel/Level", {}, 1},
        {"InputChannel/Level", {2}, 1},
        {"InputChannel/Level", {3}, 0},
        {"InputChannel/Gain", {}, 0},
        {"InputChannel", {kAll}, 1},
        {"InputChannel", {4}, 0},
        {"InputChannel", {5}, 1},
        {"InputChannel/PEQ/Bank", {5, 0, kAll}, 1},
        {"InputChannel/PEQ/Bank", {5, 0, 0}, 0},
        {"InputChannel/PEQ/Bank", {kAll, kAll, 1}, 1},
        {"Master", {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> idx = c.idx;
        idx.resize(kMaxLevels, 0);
        EXPECT_EQ(flag(c.path, c.idx.empty() ? nullptr : idx.data()), c.expected)
            << (c.path ? c.path : "(root)") << " " << c.idx.size();
    }

    // Resetting channel 5 clears the Bank change below it and nothing else.
    const uint32_t ch5[kMaxLevels] = {5};
    EXPECT_EQ(flag("InputChannel", ch5, 1), 1);
    EXPECT_EQ(flag("InputChannel", ch5), 0);
    EXPECT_EQ(flag("InputChannel/PEQ/Bank/Freq", nullptr), 0);
    EXPECT_EQ(flag("InputChannel/Level", nullptr), 1);
    // Resetting the whole root leaves nothing for the client to walk.
    EXPECT_EQ(flag(nullptr, nullptr, 1), 1);
    EXPECT_EQ(flag(nullptr, nullptr), 0);
    uint32_t ids[kMaxLevels] = {}, idx[kMaxLevels] = {}, levels = 0;
    EXPECT_EQ(field.getNextChangedAddressById(ids, idx, &levels, kMaxLevels, "Mixing", false, kClient), kErrNoEntry);
    // A reset with nothing set is a plain test.
    EXPECT_EQ(flag(nullptr, nullptr, 1), 0);
}

TEST_F(Services, ChangedFlagsRefusals)
{
    uint8_t out = 0;
    const auto level = idsOf(field, "Mixing", "InputChannel/Level");
    const uint32_t past[] = {8};
    EXPECT_EQ(field.checkChangedFlags(nullptr, "Mixing", level.data(), nullptr, 2, 0, kClient), kErrArgument);
    EXPECT_EQ(field.checkChangedFlags(&out, "Mixing", level.data(), past, 2, 0, kClient), kErrArgument);
    EXPECT_EQ(field.checkChangedFlags(&out, "Mixing", nullptr, nullptr, 2, 0, kClient), kErrArgument);
    EXPECT_EQ(field.checkChangedFlags(&out, "Mixing", level.data(), nullptr, 2, 0, 99), kErrArgument);  // no bitmap
    EXPECT_EQ(field.checkChangedFlags(&out, "Nope", level.data(), nullptr, 2, 0, kClient), kErrNotFound);
    EXPECT_NE(field.checkChangedFlagsOfPath(&out, "Mixing", "InputChannel/Nope", 17, nullptr, 0, 0, kClient), 0u);
    ASSERT_EQ(field.beginDefinition(), 0u);
    EXPECT_EQ(field.clearChangedPrms(&out, "Mixing", nullptr, nullptr, 0, 1, kClient), kErrState);
}

// ---- runs of changed elements ---------------------------------------------------------------

// Clearing a collection element's changes in one pass leaves the change
// bitmap exactly as the walk over its changed parameters does, for
// consistent marks (written values, everything marked) and for marks no
// write leaves (a collection element marked with nothing below it, marks
// below an unmarked element, a top left unmarked).
TEST_F(Services, WholeRootChangesClearedInOnePassAsByTheWalk)
{
    Root* root = field.base().rootList()->find("Mixing");
    ASSERT_TRUE(root);
    uint8_t* bitmap = field.base().getTaskChangeBitmap("Mixing", kClient);
    ASSERT_TRUE(bitmap);
    const uint32_t bits = root->tree()->totals().changeBits;
    const size_t bytes = (bits + 7) / 8;
    auto mark = [&](std::vector<uint8_t>& m, uint32_t bit, bool on) {
        uint8_t b = static_cast<uint8_t>(0x80u >> (bit % 8));
        m[bit / 8] = on ? (m[bit / 8] | b) : (m[bit / 8] & ~b);
    };

    std::vector<std::vector<uint8_t>> patterns;
    // Written values.
    ASSERT_EQ(put(field, "Mixing", "InputChannel/Level", {2}, OVariant(100)), 0x100u);
    ASSERT_EQ(put(field, "Mixing", "InputChannel/PEQ/Bank/Freq", {2, 0, 1}, OVariant(500)), 0x100u);
    ASSERT_EQ(put(field, "Mixing", "InputChannel/PEQ/Bank/Detail/Q", {2, 0, 3, 0}, OVariant(-2)), 0x100u);
    ASSERT_EQ(put(field, "Mixing", "InputChannel/Solo", {7, 2}, OVariant(1u)), 0x100u);
    ASSERT_EQ(put(field, "Mixing", "Scene", {}, OVariant(3)), 0x100u);
    patterns.emplace_back(bitmap, bitmap + bytes);
    patterns.push_back(std::vector<uint8_t>(bytes, 0xFF));
    // The written marks with the top unmarked, with the marks of channel 2
    // but not the channel itself, and with an empty collection element marked.
    ResolvedAddress ch2, empty;
    uint32_t two[1] = {2}, zero[1] = {0};
    auto channel = idsOf(field, "Mixing", "InputChannel");
    auto emptyIds = idsOf(field, "Mixing", "Empty");
    ASSERT_EQ(resolveAddress(*root->tree(), channel.data(), two, 1, &ch2), 0u);
    ASSERT_EQ(resolveAddress(*root->tree(), emptyIds.data(), zero, 1, &empty), 0u);
    patterns.push_back(patterns[0]);
    mark(patterns.back(), 0, false);
    patterns.push_back(patterns[0]);
    mark(patterns.back(), ch2.position().changeBit, false);
    patterns.push_back(patterns[0]);
    mark(patterns.back(), empty.position().changeBit, true);
    // Marks of any kind.
    uint32_t seed = 12345;
    for (int n = 0; n < 40; ++n) {
        std::vector<uint8_t> m(bytes, 0);
        uint32_t density = 1 + n % 8;
        for (uint32_t bit = 0; bit < bits; ++bit) {
            seed = seed * 1103515245u + 12345u;
            mark(m, bit, (seed >> 16) % 16 < density);
        }
        if (n % 2 == 0)
            mark(m, 0, true);
        patterns.push_back(m);
    }

    struct Element {
        const char* path;
        std::vector<uint32_t> idx;
    } elements[] = {
        {nullptr, {}},
        {"InputChannel", {2}},
        {"InputChannel", {7}},
        {"InputChannel/PEQ", {2, 0}},
        {"InputChannel/PEQ/Bank", {2, 0, 3}},
        {"InputChannel/PEQ/Bank/Detail", {2, 0, 3, 0}},
        {"Empty", {0}},
    };
    for (size_t p = 0; p < patterns.size(); ++p) {
        for (const Element& e : elements) {
            SCOPED_TRACE("pattern " + std::to_string(p) + " at " + (e.path ? e.path : "(root)"));
            std::vector<uint32_t> ids = e.path ? idsOf(field, "Mixing", e.path) : std::vector<uint32_t>{};
            auto levels = static_cast<uint32_t>(ids.size());
            std::memcpy(bitmap, patterns[p].data(), bytes);
            ASSERT_EQ(field.IField::clearChangesAt("Mixing", ids.data(), e.idx.data(), levels, kClient), 0u);
            std::vector<uint8_t> walked(bitmap, bitmap + bytes);
            std::memcpy(bitmap, patterns[p].data(), bytes);
            ASSERT_EQ(field.clearChangesAt("Mixing", ids.data(), e.idx.data(), levels, kClient), 0u);
            EXPECT_EQ(std::vector<uint8_t>(bitmap, bitmap + bytes), walked);
        }
    }
    // A parameter is no collection element.
    auto level = idsOf(field, "Mixing", "InputChannel/Level");
    uint32_t at[2] = {2, 0};
    EXPECT_EQ(field.clearChangesAt("Mixing", level.data(), at, 2, kClient), kErrArgument);
}

TEST_F(Services, ChangedRunsOfANodeInIndexOrder)
{
    // Solo is bit[3] in every channel; channels are collections.
    for (auto idx : std::vector<std::vector<uint32_t>>{{2, 0}, {2, 1}, {4, 2}, {6, 0}})
        ASSERT_EQ(put(field, "Mixing", "InputChannel/Solo", idx, OVariant(1)), 0x100u);
    const auto solo = idsOf(field, "Mixing", "InputChannel/Solo");
    const auto channel = idsOf(field, "Mixing", "InputChannel");

    struct Run {
        std::vector<uint32_t> from, to;
    };
    // Walks the runs without clearing, each from the index after the last.
    auto runs = [&](const std::vector<uint32_t>& ids, bool clear) {
        std::vector<Run> out;
        uint32_t start[kMaxLevels] = {};
        const uint32_t n = static_cast<uint32_t>(ids.size());
        for (int guard = 0; guard < 20; ++guard) {
            uint32_t from[kMaxLevels] = {}, to[kMaxLevels] = {}, levels = 0;
            Result r = field.getNextChangedRangeById(from, to, &levels, kMaxLevels, "Mixing", ids.data(),
                                                     clear ? nullptr : start, n, clear, kClient);
            if (r == kErrNoEntry)
                break;
            EXPECT_EQ(r, 0u);
            EXPECT_EQ(levels, n);
            out.push_back({std::vector<uint32_t>(from, from + n), std::vector<uint32_t>(to, to + n)});
            std::memcpy(start, to, sizeof start);
            ++start[n - 1];
        }
        return out;
    };
    auto expectRuns = [](const std::vector<Run>& got, const std::vector<Run>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].from, want[i].from) << i;
            EXPECT_EQ(got[i].to, want[i].to) << i;
        }
    };
    expectRuns(runs(solo, false), {{{2, 0}, {2, 1}}, {{4, 2}, {4, 2}}, {{6, 0}, {6, 0}}});
    expectRuns(runs(channel, false), {{{2}, {2}}, {{4}, {4}}, {{6}, {6}}});
    // Clearing the channel runs clears the bits below them too.
    expectRuns(runs(channel, true), {{{2}, {2}}, {{4}, {4}}, {{6}, {6}}});
    EXPECT_EQ(flag("InputChannel/Solo", nullptr), 0);
    EXPECT_EQ(flag(nullptr, nullptr), 0);

    uint32_t from[kMaxLevels], to[kMaxLevels], levels = 0;
    const uint32_t past[] = {9, 0};
    EXPECT_EQ(field.getNextChangedRangeById(from, to, &levels, kMaxLevels, "Mixing", solo.data(), past, 2, false,
                                            kClient),
              kErrArgument);
    EXPECT_EQ(field.getNextChangedRangeById(from, to, &levels, 1, "Mixing", solo.data(), nullptr, 2, false, kClient),
              kErrArgument);
    EXPECT_EQ(field.getNextChangedRangeById(from, to, &levels, kMaxLevels, "Mixing", solo.data(), nullptr, 0, false,
                                            kClient),
              kErrArgument);
}

// ---- struct conversion between record layouts --------------------------------------------

// A description and a record from a big-endian export of a whole root.
struct Described {
    std::vector<uint8_t> description;
    std::vector<uint8_t> record;
};

Described describe(IField& f, const char* root)
{
    Described d;
    d.description = exportOf(f, root, nullptr, {}, kOrderBig);
    uint32_t tagLength = 0;
    std::memcpy(&tagLength, &d.description[80], 4);
    tagLength = __builtin_bswap32(tagLength);
    d.record.assign(d.description.begin() + 88 + tagLength, d.description.end());
    return d;
}

class StructConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(load(field, "Mixing", "Old", "mixing.xml"), 0u);
        ASSERT_EQ(load(field, "Mixing", "New", "mixing-v2.xml"), 0u);
        ASSERT_EQ(put(field, "Old", "Scene", {}, OVariant(12)), 0x100u);
        ASSERT_EQ(put(field, "Old", "InputChannel/Level", {3}, OVariant(-300)), 0x100u);
        ASSERT_EQ(put(field, "Old", "InputChannel/Name", {3}, OVariant("abcdefgh", 8)), 0x100u);
        ASSERT_EQ(put(field, "New", "InputChannel/Mute", {3}, OVariant(1)), 0x100u);
        ASSERT_EQ(put(field, "New", "Dynamics/Threshold", {3}, OVariant(-7)), 0x100u);
        oldOne = describe(field, "Old");
        newOne = describe(field, "New");
    }

    Field field{nullptr, nullptr};
    Described oldOne, newOne;
};

TEST_F(StructConversion, CopiesCommonFieldsByNameAndKeepsTheRest)
{
    ASSERT_EQ(std::memcmp(oldOne.description.data(), "MMSXBIG", 7), 0);
    std::vector<uint8_t> target = newOne.record;
    ASSERT_EQ(mmsConvertStruct(newOne.description.data(), static_cast<uint32_t>(newOne.description.size()),
                               target.data(), static_cast<uint32_t>(target.size()), oldOne.description.data(),
                               static_cast<uint32_t>(oldOne.description.size()), oldOne.record.data(),
                               static_cast<uint32_t>(oldOne.record.size())),
              0u);
    // Back into the "New" root through an export of its own layout.
    std::vector<uint8_t> image(newOne.description.begin(), newOne.description.end() - newOne.record.size());
    image.insert(image.end(), target.begin(), target.end());
    ASSERT_EQ(field.importDataById(image.data(), static_cast<uint32_t>(image.size()), nullptr, 0, "New", nullptr,
                                   nullptr, 0, false, 0, 0, 0, nullptr),
              0u);
    EXPECT_EQ(getInt(field, "New", "Scene"), 12);
    EXPECT_EQ(getInt(field, "New", "InputChannel/Level", {3}), -300);
    EXPECT_STREQ(get(field, "New", "InputChannel/Name", {3}).getString(), "abcdefgh");
    EXPECT_EQ(getInt(field, "New", "InputChannel/Mute", {3}), 1);
    EXPECT_EQ(getInt(field, "New", "Dynamics/Threshold", {3}), -7);

    // The same layout on both sides copies the record unchanged.
    std::vector<uint8_t> same(oldOne.record.size(), 0);
    ASSERT_EQ(mmsConvertStruct(oldOne.description.data(), static_cast<uint32_t>(oldOne.description.size()),
                               same.data(), static_cast<uint32_t>(same.size()), oldOne.description.data(),
                               static_cast<uint32_t>(oldOne.description.size()), oldOne.record.data(),
                               static_cast<uint32_t>(oldOne.record.size())),
              0u);
    EXPECT_EQ(same, oldOne.record);
}

TEST_F(StructConversion, DamagedDescriptionsAndWrongLengthsChangeNothing)
{
    auto put32be = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        v = __builtin_bswap32(v);
        std::memcpy(&b[at], &v, 4);
    };
    uint32_t tagLength = 0;
    std::memcpy(&tagLength, &oldOne.description[80], 4);
    tagLength = __builtin_bswap32(tagLength);
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>& description);
        int32_t targetDelta;
        int32_t sourceDelta;
    } cases[] = {
        {"target record one byte short", nullptr, -1, 0},
        {"source record one byte long", nullptr, 0, 1},
        {"not export data", [](std::vector<uint8_t>& d) { d[0] = 'X'; }, 0, 0},
        {"unknown byte order", [](std::vector<uint8_t>& d) { d[4] = 'F'; }, 0, 0},
        {"a parameter record of length 0", [](std::vector<uint8_t>& d) { d[88 + 48 + 2] = 0; }, 0, 0},
        {"a collection record cut short", [](std::vector<uint8_t>& d) { d.resize(88 + 40); }, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> description = oldOne.description;
        if (c.damage)
            c.damage(description);
        std::vector<uint8_t> source = oldOne.record;
        source.resize(source.size() + c.sourceDelta);
        std::vector<uint8_t> target = newOne.record;
        target.resize(target.size() + c.targetDelta);
        const std::vector<uint8_t> before = target;
        EXPECT_EQ(mmsConvertStruct(newOne.description.data(), static_cast<uint32_t>(newOne.description.size()),
                                   target.data(), static_cast<uint32_t>(target.size()), description.data(),
                                   static_cast<uint32_t>(description.size()), source.data(),
                                   static_cast<uint32_t>(source.size())),
                  kErrArgument)
            << c.what;
        EXPECT_EQ(target, before) << c.what;
    }
    // Records that run past the description.
    std::vector<uint8_t> description = oldOne.description;
    put32be(description, 80, tagLength + 48);
    std::vector<uint8_t> target = newOne.record;
    EXPECT_EQ(mmsConvertStruct(newOne.description.data(), static_cast<uint32_t>(newOne.description.size()),
                               target.data(), static_cast<uint32_t>(target.size()), description.data(),
                               static_cast<uint32_t>(description.size()), oldOne.record.data(),
                               static_cast<uint32_t>(oldOne.record.size())),
              kErrArgument);
    EXPECT_EQ(mmsConvertStruct(nullptr, 0, target.data(), static_cast<uint32_t>(target.size()),
                               oldOne.description.data(), static_cast<uint32_t>(oldOne.description.size()),
                               oldOne.record.data(), static_cast<uint32_t>(oldOne.record.size())),
              kErrArgument);
}

// ---- the first leaf of a cut ------------------------------------------------------------------

TEST_F(Services, FirstLeafOfCuts)
{
    ASSERT_EQ(put(field, "Rack", "Slot/DebugInfo/Count", {2}, OVariant(77)), 0x100u);
    ASSERT_EQ(put(field, "Rack", "Slot/Plugin/PluginName", {2}, OVariant("Reverb", 17)), 0x100u);
    ASSERT_EQ(put(field, "Mixing", "Scene", {}, OVariant(321)), 0x100u);
    // Root "Notes": Memo[2] { Text string[3] without a maximum (no bytes) }.
    ASSERT_EQ(field.beginDefinition(), 0u);
    ASSERT_EQ(field.defineRoot("Notes", "Notes", 0, 0, 64), 0u);
    uint32_t memo = 0, text = 0;
    ASSERT_EQ(field.defineCollectionById(&memo, "Notes", nullptr, 0, "Memo", 2), 0u);
    ASSERT_EQ(field.defineParameterById(&text, "Notes", &memo, 1, "Text", 3, kTypeString, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, 0, 1, 0, nullptr, 0),
              0u);
    ASSERT_EQ(field.endDefinition(false), 0u);
    struct Case {
        const char* root;
        const char* path;
        std::vector<uint32_t> idx;
        uint32_t count, size;
        std::string name;
        std::string bytes;  // the first element's leading bytes
    } cases[] = {
        {"Rack", "Slot", {2}, 1, 4, "Count", std::string("\x4d\0\0\0", 4)},
        {"Rack", "Slot/Plugin", {2, 0}, 1, 17, "PluginName", "Reverb"},
        {"Rack", "Slot/Plugin/LR/Parameter", {2, 0, 1, 3}, 1, 4, "Value", std::string(4, '\0')},
        {"Mixing", nullptr, {}, 1, 2, "Scene", std::string("\x41\x01", 2)},
        {"Mixing", "InputChannel/PEQ", {1, 0}, 1, 0, "On", ""},
        {"Notes", "Memo", {1}, 3, 0, "Text", ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> cut = exportOf(field, c.root, c.path, c.idx);
        uint8_t* leaf = nullptr;
        const uint8_t* record = nullptr;
        uint32_t count = 0, size = 99;
        ASSERT_EQ(mms_getFirstLeafData(&leaf, &record, &count, &size, nullptr, cut.data(),
                                       static_cast<uint32_t>(cut.size()), nullptr),
                  0u)
            << c.path;
        EXPECT_EQ(count, c.count) << c.path;
        EXPECT_EQ(size, c.size) << c.path;
        EXPECT_STREQ(reinterpret_cast<const char*>(record + 8), c.name.c_str()) << c.path;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(leaf), c.bytes.size()), c.bytes) << c.path;
    }
    std::vector<uint8_t> empty = exportOf(field, "Mixing", "Empty", {0});
    EXPECT_EQ(mms_getFirstLeafData(nullptr, nullptr, nullptr, nullptr, nullptr, empty.data(),
                                   static_cast<uint32_t>(empty.size()), nullptr),
              kErrNoEntry);
    std::vector<uint8_t> cut = exportOf(field, "Rack", "Slot", {2});
    EXPECT_NE(mms_getFirstLeafData(nullptr, nullptr, nullptr, nullptr, nullptr, cut.data(),
                                   static_cast<uint32_t>(cut.size() - 1), nullptr),
              0u);
}

// ---- channel linker ---------------------------------------------------------------------------

// Links InputChannel/Level of channel 0 to channel 1 with an offset of 10,
// limits the leader to 50, and reports channel 7 as covered by no link.
class OffsetTarget : public ILinkTarget {
public:
    explicit OffsetTarget(const uint32_t* ids) { std::memcpy(ids_, ids, sizeof ids_); }
    const uint32_t* nodeIds() const override { return ids_; }
    const uint32_t* indices() const override { return follower_; }
    const uint32_t* toIndices() const override { return follower_; }
    uint32_t levels() const override { return 2; }
    bool convertsValue() const override { return true; }
    Result convert(const OVariant& in, OVariant& out) const override
    {
        out = OVariant(static_cast<int>(in.getInteger()) + 10);
        return kOk;
    }
    Result limitLeaderValue(const OVariant& requested, OVariant& out) const override
    {
        out = OVariant(std::min(static_cast<int>(requested.getInteger()), 50));
        return kOk;
    }

private:
    uint32_t ids_[2];
    uint32_t follower_[2] = {1, 0};
};

class ChannelLinker : public IChannelLinker {
public:
    explicit ChannelLinker(const uint32_t* levelIds) : target_(levelIds) { std::memcpy(level_, levelIds, sizeof level_); }
    bool isLinked(const uint32_t*, const uint32_t*, const uint32_t*, uint32_t) override { return true; }
    ILinkTarget* firstTarget(const uint32_t* ids, const uint32_t* indices, uint32_t levels) override
    {
        return levels == 2 && ids[0] == level_[0] && ids[1] == level_[1] && indices[0] == 0 ? &target_ : nullptr;
    }
    ILinkTarget* nextTarget(ILinkTarget*) override { return nullptr; }
    ILinkTarget* firstTargetOf(const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                               uint8_t* uncovered) override
    {
        ILinkTarget* t = firstTarget(ids, indices, levels);
        *uncovered = !t && indices[0] == 7;
        return t;
    }
    Result linkWholeChannel(const uint32_t*, const uint32_t* indices, uint32_t) override
    {
        wholeChannels.push_back(indices[0]);
        return kOk;
    }
    std::vector<uint32_t> wholeChannels;

private:
    uint32_t level_[2];
    OffsetTarget target_;
};

TEST_F(Services, ChannelLinkerLimitsTheLeaderAndHandsUncoveredChannelsOver)
{
    const auto level = idsOf(field, "Mixing", "InputChannel/Level");
    ChannelLinker linker(level.data());
    ASSERT_EQ(field.setChannelLinker("Mixing", &linker), 0u);
    EXPECT_EQ(put(field, "Mixing", "InputChannel/Level", {0}, OVariant(80)) & 0x100u, 0x100u);
    EXPECT_EQ(getInt(field, "Mixing", "InputChannel/Level", {0}), 50);
    EXPECT_EQ(getInt(field, "Mixing", "InputChannel/Level", {1}), 90);
    EXPECT_EQ(put(field, "Mixing", "InputChannel/Level", {3}, OVariant(5)), 0x100u);
    EXPECT_TRUE(linker.wholeChannels.empty());
    EXPECT_EQ(put(field, "Mixing", "InputChannel/Level", {7}, OVariant(5)), 0x100u);
    EXPECT_EQ(linker.wholeChannels, std::vector<uint32_t>{7});
    EXPECT_EQ(getInt(field, "Mixing", "InputChannel/Level", {7}), 5);
}

} // namespace
