// Imports mark exactly what they change: the change bits and values an
// import leaves equal those of writing the differing values one by one,
// whether the stored layout is the root's own or another one.
#include <cstring>

#include "ExportData.h"
#include "tree_test_support.h"

using namespace MMS;
using namespace mmstest;

namespace {

constexpr uint32_t kTask = 1;
constexpr uint8_t kWriter = 7;

struct Write {
    const char* path;
    std::vector<uint32_t> idx;
    OVariant value;
};

void apply(Root& root, const std::vector<Write>& writes)
{
    for (const Write& w : writes)
        ASSERT_FALSE(isFailure(set(root, w.path, w.idx, w.value, kWriter))) << w.path;
}

std::vector<uint8_t> changeBits(const Root& root)
{
    const uint8_t* bitmap = root.getTaskChangeBitmap(kTask);
    return std::vector<uint8_t>(bitmap, bitmap + (root.tree()->totals().changeBits + 7) / 8);
}

// A root of the fixture with the task registered, the given writes made and
// the task's change bits cleared.
Loaded prepared(const std::string& descriptor, const std::vector<Write>& writes, const char* rootId = "Mixing")
{
    Loaded l = descriptor.find('<') == std::string::npos ? loadFixture(descriptor, rootId) : loadText(descriptor, rootId);
    EXPECT_TRUE(l.root);
    if (!l.root)
        return l;
    EXPECT_EQ(l.root->registerTask(0, kTask, 1, 0, 0), 0u);
    apply(*l.root, writes);
    uint8_t* bitmap = l.root->getTaskChangeBitmap(kTask);
    std::memset(bitmap, 0, (l.root->tree()->totals().changeBits + 7) / 8);
    return l;
}

// Values both sides hold already: importing them changes nothing. They sit
// next to and between the values that do change.
const std::vector<Write> kBoth = {
    {"Scene", {}, OVariant(5)},
    {"InputChannel/Level", {1}, OVariant(-300)},
    {"InputChannel/Level", {2}, OVariant(-200)},
    {"InputChannel/Gain", {3}, OVariant(9)},
    {"InputChannel/Solo", {1, 0}, OVariant(1u)},
    {"InputChannel/PEQ/Bank/Freq", {3, 0, 0}, OVariant(250)},
    {"InputChannel/PEQ/Bank/Detail/Q", {6, 0, 1, 0}, OVariant(-3)},
};

} // namespace

TEST(TreeImport, MarksExactlyTheElementsThatChanged)
{
    struct Layout {
        const char* name;
        const char* target;
        bool alike;
    } layouts[] = {
        {"same layout", "mixing.xml", true},
        {"another layout", "mixing-v2.xml", false},
    };
    struct Case {
        const char* name;
        std::vector<Write> sourceOnly;
    } cases[] = {
        {"nothing differs", {}},
        {"a top parameter", {{"Scene", {}, OVariant(6)}}},
        {"first and last element of an array",
         {{"InputChannel/Level", {0}, OVariant(-100)}, {"InputChannel/Level", {7}, OVariant(-50)}}},
        {"neighbours of equal values",
         {{"InputChannel/Gain", {2}, OVariant(8)}, {"InputChannel/Gain", {4}, OVariant(10)},
          {"InputChannel/PEQ/Bank/Freq", {3, 0, 1}, OVariant(440)},
          {"InputChannel/PEQ/Bank/Freq", {3, 0, 2}, OVariant(880)}}},
        {"bits, floats, strings and a deep element",
         {{"InputChannel/Solo", {1, 1}, OVariant(1u)}, {"InputChannel/On", {5}, OVariant(0u)},
          {"InputChannel/Pan", {3}, OVariant(0.5f)}, {"InputChannel/Name", {2}, OVariant("Kick", 4)},
          {"InputChannel/Delay", {4}, OVariant(300u)}, {"InputChannel/Trim", {6}, OVariant(20)},
          {"InputChannel/PEQ/Bank/Detail/Q", {6, 0, 2, 0}, OVariant(-8)}}},
    };
    for (const Layout& layout : layouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout.name) + ": " + c.name);
            Loaded source = loadFixture("mixing.xml");
            ASSERT_TRUE(source.root);
            apply(*source.root, kBoth);
            apply(*source.root, c.sourceOnly);
            std::vector<uint8_t> data = exportAll(*source.root);
            const std::vector<uint8_t> original = data;

            Loaded target = prepared(layout.target, kBoth);
            Loaded reference = prepared(layout.target, kBoth);
            ASSERT_TRUE(target.root && reference.root);
            EXPECT_EQ(target.root->isSameLayout(data.data(), static_cast<uint32_t>(data.size())),
                      layout.alike ? 1u : 0u);
            apply(*reference.root, c.sourceOnly);

            Result r = target.root->importDataCopyById(data.data(), static_cast<uint32_t>(data.size()), nullptr, 0,
                                                       nullptr, nullptr, 0, kWriter, 0, {}, nullptr);
            EXPECT_EQ(r, c.sourceOnly.empty() ? 0u : 0x100u);
            EXPECT_EQ(data, original);  // the caller's data is only read
            EXPECT_EQ(changeBits(*target.root), changeBits(*reference.root));
            EXPECT_EQ(dataOf(*target.root), dataOf(*reference.root));
        }
    }
}

TEST(TreeImport, HostAndForeignOrderImportAlike)
{
    Loaded source = loadFixture("mixing.xml");
    ASSERT_TRUE(source.root);
    apply(*source.root, {{"InputChannel/Level", {3}, OVariant(-120)},
                         {"InputChannel/PEQ/Bank/Freq", {1, 0, 2}, OVariant(3000)}});
    for (uint32_t order : {kOrderHost, kOrderBig}) {
        SCOPED_TRACE(order);
        std::vector<uint8_t> data = exportAll(*source.root, order);
        const std::vector<uint8_t> original = data;
        Loaded target = prepared("mixing.xml", {});
        Loaded reference = prepared("mixing.xml", {});
        ASSERT_TRUE(target.root && reference.root);
        apply(*reference.root, {{"InputChannel/Level", {3}, OVariant(-120)},
                                {"InputChannel/PEQ/Bank/Freq", {1, 0, 2}, OVariant(3000)}});
        EXPECT_EQ(target.root->importDataCopyById(data.data(), static_cast<uint32_t>(data.size()), nullptr, 0,
                                                  nullptr, nullptr, 0, kWriter, 0, {}, nullptr),
                  0x100u);
        EXPECT_EQ(data, original);
        EXPECT_EQ(changeBits(*target.root), changeBits(*reference.root));
        EXPECT_EQ(dataOf(*target.root), dataOf(*reference.root));
    }
}

namespace {

// Array parameters of several widths in an array collection; the other
// layouts put a parameter in front (names still match) or widen one (its
// values are converted).
std::string busLayout(const char* extra, const char* sendType)
{
    return std::string(R"(<function name="Unit" stringsize="64"><collections>
  <parameter name="Scene" type="uint16_t"><default>1</default></parameter>
  <collection name="Bus" arraysize="4">)") +
           extra + R"(
    <parameter name="Send" type=")" + sendType + R"(" arraysize="6"><default>0</default></parameter>
    <parameter name="Mode" type="uint8_t" arraysize="5"><maximum>9</maximum><default>0</default></parameter>
    <parameter name="Mute" type="bit" arraysize="3"><default>0</default></parameter>
    <collection name="Tap" arraysize="2">
      <parameter name="Time" type="uint32_t" arraysize="3"><default>0</default></parameter>
    </collection>
  </collection>
</collections></function>)";
}

} // namespace

TEST(TreeImport, RunsOfArrayElementsMarkOnlyTheirChangedElements)
{
    const std::string own = busLayout("", "int16_t");
    struct Layout {
        const char* name;
        std::string target;
        bool alike;
    } layouts[] = {
        {"same layout", own, true},
        {"a parameter in front", busLayout(R"(<parameter name="Gate" type="int8_t"><default>0</default></parameter>)",
                                           "int16_t"),
         false},
        {"a wider parameter", busLayout("", "int32_t"), false},
    };
    const std::vector<Write> both = {
        {"Bus/Send", {1, 2}, OVariant(-40)},
        {"Bus/Mode", {3, 4}, OVariant(2u)},
        {"Bus/Tap/Time", {2, 1, 0}, OVariant(1000u)},
    };
    struct Case {
        const char* name;
        std::vector<Write> sourceOnly;
    } cases[] = {
        {"adjacent elements", {{"Bus/Send", {1, 0}, OVariant(5)}, {"Bus/Send", {1, 1}, OVariant(6)},
                               {"Bus/Send", {1, 3}, OVariant(7)}}},
        {"first and last of every array",
         {{"Bus/Send", {0, 0}, OVariant(1)}, {"Bus/Send", {0, 5}, OVariant(2)}, {"Bus/Mode", {3, 0}, OVariant(3u)},
          {"Bus/Mode", {3, 3}, OVariant(4u)}, {"Bus/Mute", {2, 2}, OVariant(1u)},
          {"Bus/Tap/Time", {2, 1, 1}, OVariant(2000u)}, {"Bus/Tap/Time", {3, 1, 2}, OVariant(3000u)}}},
        {"the last element of the last collection element", {{"Bus/Tap/Time", {3, 1, 2}, OVariant(9u)}}},
    };
    for (const Layout& layout : layouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout.name) + ": " + c.name);
            Loaded source = loadText(own, "Unit");
            ASSERT_TRUE(source.root);
            apply(*source.root, both);
            apply(*source.root, c.sourceOnly);
            std::vector<uint8_t> data = exportAll(*source.root);
            Loaded target = prepared(layout.target, both, "Unit");
            Loaded reference = prepared(layout.target, both, "Unit");
            ASSERT_TRUE(target.root && reference.root);
            EXPECT_EQ(target.root->isSameLayout(data.data(), static_cast<uint32_t>(data.size())),
                      layout.alike ? 1u : 0u);
            apply(*reference.root, c.sourceOnly);
            EXPECT_EQ(target.root->importDataById(data.data(), static_cast<uint32_t>(data.size()), nullptr, 0,
                                                  nullptr, nullptr, 0, kWriter, 0, {}, nullptr),
                      0x100u);
            EXPECT_EQ(changeBits(*target.root), changeBits(*reference.root));
            EXPECT_EQ(dataOf(*target.root), dataOf(*reference.root));
        }
    }
}

// A part of the tree imported at an address, with several tasks: each task's
// marks (every bank) and the values equal those of writing the differing
// values one by one under the same notice. Channel 5 differs only below its
// own parameters, channel 1 lies before the imported part.
TEST(TreeImport, PartialImportMarksEveryTaskAsWritesWould)
{
    const std::vector<Write> inside = {
        {"InputChannel/Level", {3}, OVariant(-700)},
        {"InputChannel/Name", {3}, OVariant("Vox", 3)},
        {"InputChannel/PEQ/Bank/Freq", {3, 0, 2}, OVariant(5000)},
        {"InputChannel/PEQ/Bank/Detail/Q", {5, 0, 1, 0}, OVariant(-20)},
        {"InputChannel/PEQ/Bank/Detail/Q", {5, 0, 3, 0}, OVariant(12)},
        {"InputChannel/Solo", {7, 2}, OVariant(1u)},
        {"InputChannel/On", {7}, OVariant(0u)},
        {"InputChannel/Pan", {6}, OVariant(-0.25f)},
    };
    const std::vector<Write> outside = {{"InputChannel/Level", {1}, OVariant(-800)}, {"Scene", {}, OVariant(9)}};
    // Task 2's mask meets the notice's change kind; task 3 writes and is not
    // told of its own writes; task 4 writes to its second bank.
    const ChangeNotice notice{4, 3};
    auto setUp = [&](Loaded& l) {
        ASSERT_TRUE(l.root);
        apply(*l.root, kBoth);
        ASSERT_EQ(l.root->registerTask(0, 1, 1, 0, 0), 0u);
        ASSERT_EQ(l.root->registerTask(4, 2, 1, 0, 0), 0u);
        ASSERT_EQ(l.root->registerTask(0, 3, 1, 0, 0), 0u);
        ASSERT_EQ(l.root->registerTask(0, 4, 2, 1, 0), 0u);
    };
    auto marks = [](Root& root) {
        const uint32_t bytes = (root.tree()->totals().changeBits + 7) / 8;
        std::vector<uint8_t> out;
        for (uint32_t task : {1u, 2u, 3u, 4u}) {
            for (uint32_t bank = 0; bank < (task == 4 ? 2u : 1u); ++bank) {
                EXPECT_EQ(root.selectTaskReadBitmap(task, bank), 0u);
                const uint8_t* b = root.getTaskChangeBitmap(task);
                out.insert(out.end(), b, b + bytes);
            }
            root.selectTaskReadBitmap(task, 0);
        }
        return out;
    };

    Loaded source = loadFixture("mixing.xml");
    ASSERT_TRUE(source.root);
    apply(*source.root, kBoth);
    apply(*source.root, inside);
    apply(*source.root, outside);
    auto channel = ids(*source.root, "InputChannel");
    uint32_t from[1] = {2};
    uint32_t size = 0;
    ASSERT_EQ(source.root->getExportDataSizeFast(&size, channel.data(), 1, true), 0u);
    std::vector<uint8_t> data(size);
    uint32_t written = 0;
    ASSERT_EQ(source.root->exportDataFast(data.data(), size, &written, channel.data(), from, 1, true, kOrderHost,
                                          false, false, 0),
              0u);

    Loaded target = loadFixture("mixing.xml");
    Loaded reference = loadFixture("mixing.xml");
    setUp(target);
    setUp(reference);
    for (const Write& w : inside)
        ASSERT_FALSE(isFailure(set(*reference.root, w.path, w.idx, w.value, kWriter, 0, notice))) << w.path;
    EXPECT_EQ(target.root->importDataCopyById(data.data(), written, nullptr, 0, channel.data(), from, 1, kWriter, 0,
                                              notice, nullptr),
              0x100u);
    EXPECT_EQ(dataOf(*target.root), dataOf(*reference.root));
    const std::vector<uint8_t> imported = marks(*target.root);
    EXPECT_EQ(imported, marks(*reference.root));
    EXPECT_NE(imported, std::vector<uint8_t>(imported.size(), 0));

    // Import marks: every imported channel (something in the part changed),
    // and below them each collection element whose own import changed
    // something, for task 1; none for task 2, whose mask meets the notice.
    struct Element {
        const char* path;
        std::vector<uint32_t> idx;
        bool marked;
    };
    std::vector<Element> elements;
    for (uint32_t ch = 0; ch < 8; ++ch) {
        const bool changedHere = ch == 3 || ch == 5;
        elements.push_back({"InputChannel", {ch}, ch >= 2});
        elements.push_back({"InputChannel/PEQ", {ch, 0}, changedHere});
        for (uint32_t bank = 0; bank < 4; ++bank) {
            elements.push_back({"InputChannel/PEQ/Bank", {ch, 0, bank}, changedHere});
            elements.push_back({"InputChannel/PEQ/Bank/Detail", {ch, 0, bank, 0},
                                ch == 5 && (bank == 1 || bank == 3)});
        }
    }
    for (const Element& e : elements) {
        auto at = ids(*target.root, e.path);
        for (uint32_t task : {1u, 2u}) {
            uint8_t changed = 9;
            ASSERT_EQ(target.root->isCollectionChangedById(&changed, at.data(), e.idx.data(),
                                                           static_cast<uint32_t>(at.size()), false, task),
                      0u);
            EXPECT_EQ(changed, task == 1 && e.marked ? 1 : 0)
                << e.path << " " << e.idx[0] << "/" << e.idx.back() << " task " << task;
        }
    }
}

// A root keeps the stored layout it parsed last for the next import of the
// same records. Imports into one root, the kept layout used or replaced
// (another layout, a wider parameter of the same record size), leave the
// values and marks of the same import into a fresh root.
TEST(TreeImport, AKeptStoredLayoutImportsAsAFreshParse)
{
    const std::string own = busLayout("", "int16_t");
    const std::string layouts[] = {
        own,
        busLayout(R"(<parameter name="Gate" type="int8_t"><default>0</default></parameter>)", "int16_t"),
        busLayout("", "int32_t"),
        own,
    };
    const std::vector<Write> both = {
        {"Bus/Send", {1, 2}, OVariant(-40)},
        {"Bus/Mode", {3, 4}, OVariant(2u)},
    };
    const std::vector<Write> sourceOnly = {
        {"Bus/Send", {0, 5}, OVariant(3)},
        {"Bus/Mode", {2, 1}, OVariant(7u)},
        {"Bus/Mute", {1, 2}, OVariant(1u)},
        {"Bus/Tap/Time", {3, 1, 2}, OVariant(4000u)},
    };
    Loaded start = loadText(own, "Unit");
    ASSERT_TRUE(start.root);
    apply(*start.root, both);
    std::vector<uint8_t> reset = exportAll(*start.root);

    Loaded kept = prepared(own, both, "Unit");
    ASSERT_TRUE(kept.root);
    for (size_t step = 0; step < std::size(layouts); ++step) {
        SCOPED_TRACE(step);
        Loaded source = loadText(layouts[step], "Unit");
        ASSERT_TRUE(source.root);
        apply(*source.root, both);
        apply(*source.root, sourceOnly);
        // Every step writes other values, so that a layout used in place of
        // another would put them elsewhere.
        ASSERT_FALSE(isFailure(set(*source.root, "Bus/Send", {2, 0}, OVariant(int32_t(10 + step)), kWriter)));
        std::vector<uint8_t> data = exportAll(*source.root);

        // The kept root back at the start (through its own layout, which it
        // then keeps), its marks cleared.
        ASSERT_FALSE(isFailure(kept.root->importDataById(reset.data(), static_cast<uint32_t>(reset.size()), nullptr,
                                                         0, nullptr, nullptr, 0, kWriter, 0, {}, nullptr)));
        std::memset(kept.root->getTaskChangeBitmap(kTask), 0, (kept.root->tree()->totals().changeBits + 7) / 8);
        Loaded fresh = prepared(own, both, "Unit");
        ASSERT_TRUE(fresh.root);
        for (Root* root : {kept.root, fresh.root})
            EXPECT_EQ(root->importDataById(data.data(), static_cast<uint32_t>(data.size()), nullptr, 0, nullptr,
                                           nullptr, 0, kWriter, 0, {}, nullptr),
                      0x100u);
        EXPECT_EQ(changeBits(*kept.root), changeBits(*fresh.root));
        EXPECT_EQ(dataOf(*kept.root), dataOf(*fresh.root));
        EXPECT_EQ(get(*kept.root, "Bus/Send", {2, 0}).getInteger(), int32_t(10 + step));
    }
}

// Child collections are paired by position only while their records agree:
// two of the same shape stored in the other order still land by name, in
// every element of the enclosing array.
TEST(TreeImport, ChildCollectionsInAnotherOrderLandByName)
{
    auto layout = [](const char* first, const char* second) {
        auto child = [](const char* name) {
            return std::string(R"(<collection name=")") + name + R"(" arraysize="2">
      <parameter name="Gain" type="int16_t"><default>0</default></parameter>
    </collection>)";
        };
        return std::string(R"(<function name="Unit" stringsize="64"><collections>
  <collection name="Bus" arraysize="3">
    <parameter name="Mode" type="uint8_t"><default>0</default></parameter>
    )") + child(first) + child(second) + R"(
  </collection>
</collections></function>)";
    };
    const std::vector<Write> sourceOnly = {
        {"Bus/Pre/Gain", {0, 1}, OVariant(5)},   {"Bus/Post/Gain", {0, 0}, OVariant(-7)},
        {"Bus/Pre/Gain", {2, 0}, OVariant(11)},  {"Bus/Post/Gain", {2, 1}, OVariant(13)},
        {"Bus/Mode", {1}, OVariant(3u)},
    };
    Loaded source = loadText(layout("Post", "Pre"), "Unit");
    ASSERT_TRUE(source.root);
    apply(*source.root, sourceOnly);
    std::vector<uint8_t> data = exportAll(*source.root);
    Loaded target = prepared(layout("Pre", "Post"), {}, "Unit");
    Loaded reference = prepared(layout("Pre", "Post"), {}, "Unit");
    ASSERT_TRUE(target.root && reference.root);
    apply(*reference.root, sourceOnly);
    EXPECT_EQ(target.root->importDataById(data.data(), static_cast<uint32_t>(data.size()), nullptr, 0, nullptr,
                                          nullptr, 0, kWriter, 0, {}, nullptr),
              0x100u);
    EXPECT_EQ(changeBits(*target.root), changeBits(*reference.root));
    EXPECT_EQ(dataOf(*target.root), dataOf(*reference.root));
    EXPECT_EQ(get(*target.root, "Bus/Post/Gain", {2, 1}).getInteger(), 13);
}
