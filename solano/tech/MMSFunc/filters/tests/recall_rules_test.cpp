// The isolate and recall-safe filters and the rule steps they share with
// the focus recall (port decisions, with-recall switches, rack rules,
// head amps that follow a patch, temporary recall-safe channels), over the
// console's own trees.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ChannelIds.h"
#include "FieldCollection.h"
#include "FieldImpl.h"
#include "config/DataContainerForNimbus.h"
#include "filters/FilterRules.h"
#include "filters/FocusRecallImplForNimbus.h"
#include "filters/IsolateImplForNimbus.h"
#include "filters/RecallFilters.h"
#include "filters/RecallSafeImplForNimbus.h"
#include "filter_support.h"
#include "olib_OVariant.h"

using namespace MMSFUNC;

namespace {

using filtertest::exportAll;
using filtertest::get;
using filtertest::importThrough;
using filtertest::len;
using filtertest::levelsOf;
using filtertest::put;

std::unique_ptr<MMS::Field> load(const char* file, const char* function)
{
    std::ifstream in(std::string(MMSFUNC_DESCRIPTORS) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    static const MMS::MmsSymbol symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    const MMS::Result r = mms_loadDefinitionXmlText(field.get(), function, len(function), function, len(function),
                                                    xml.c_str(), uint32_t(xml.size()), MMS::kFinishReady, symbols, 2);
    EXPECT_FALSE(MMS::isFailure(r)) << file;
    return field;
}

// A port code of class 0: kind, slot (a channel output's type), port.
uint32_t portCode(uint32_t kind, uint32_t slot, uint32_t port) { return (kind << 21) | (slot << 15) | port; }

class Console : public FieldCollection {
public:
    Console()
    {
        fields[0] = load("Mixing.xml", "Mixing");
        fields[2] = load("CoralRack.xml", "CoralRack");
        fields[3] = load("Processing.xml", "Processing");
        fields[4] = load("Setup.xml", "Setup");
        fields[19] = load("TarnProcessing.xml", "Processing");
        fields[20] = load("TarnProcessing.xml", "Processing");
        fields[139] = load("LocalIOProcessing.xml", "Processing");
        fields[140] = load("LocalIOProcessing.xml", "Processing");
        info = load("mms_SceneInfo.xml", "SceneInfo");
    }
    MMS::IField* getField(uint32_t n) override
    {
        auto it = fields.find(n);
        return it != fields.end() ? it->second.get() : nullptr;
    }
    const FieldInfo& getFieldInfo(uint32_t n) override { return fieldInfoOf(n); }
    uint32_t getFieldCount() override { return kFieldCount; }
    uint32_t resetFieldBroker() override { return 0; }

    MMS::IField& mixing() { return *fields[0]; }
    MMS::IField& setup() { return *fields[4]; }

    std::map<uint32_t, std::unique_ptr<MMS::Field>> fields;
    std::unique_ptr<MMS::Field> info;
};

// A scene's cached field data: export data per field index.
class SceneCache : public IDataContainer {
public:
    const uint8_t* getData(uint32_t n) override
    {
        auto it = data.find(n);
        return it != data.end() && !it->second.empty() ? it->second.data() : nullptr;
    }
    uint32_t getSize(uint32_t n) override
    {
        auto it = data.find(n);
        return it != data.end() ? uint32_t(it->second.size()) : 0;
    }
    std::map<uint32_t, std::vector<uint8_t>> data;
};

} // namespace

TEST(RecallRules, EveryTableResolvesInTheConsoleTrees)
{
    Console console;
    FocusRecallImplForNimbus focus;
    EXPECT_EQ(focus.initialize(&console, nullptr, console.info.get()), 0u);
    IsolateImplForNimbus isolate;
    EXPECT_EQ(isolate.initialize(&console, nullptr, &console.setup()), 0u);
    RecallSafeImplForNimbus safe;
    EXPECT_EQ(safe.initialize(&console, nullptr, &console.setup()), 0u);
    EXPECT_EQ(safe.selection().size(), 144u + 136u);

    AddressHelper helper(&console, "RecallSafe", &console.setup());
    std::vector<ResolvedChannelRule> tree;
    for (uint32_t i = 0; i < kFocusChannelTreeCount; ++i) {
        EXPECT_EQ(helper.resolve(&kFocusChannelTree[i], 1, &tree), 0u) << kFocusChannelTree[i].row.path;
        for (uint32_t c = 0; c < kFocusChannelTree[i].categoryCount; ++c) {
            ChannelRule one = kFocusChannelTree[i];
            one.categories = &kFocusChannelTree[i].categories[c];
            one.categoryCount = 1;
            EXPECT_EQ(helper.resolve(&one, 1, &tree), 0u) << one.categories[0].row.path;
        }
    }
    ResolvedPortTable ports;
    EXPECT_EQ(helper.resolve(kFocusPortTable, &ports), 0u);
    ResolvedRackRule rack;
    EXPECT_EQ(helper.resolve(kFocusPluginRackRule, &rack), 0u);
    EXPECT_EQ(helper.resolve(kFocusGeqRackRule, &rack), 0u);
}

namespace {

std::string text(MMS::IField& f, const char* path, std::vector<uint32_t> idx)
{
    idx.resize(5, 0);
    OVariant v;
    EXPECT_FALSE(
        MMS::isFailure(f.getPrm(&v, nullptr, nullptr, path, len(path), idx.data(), levelsOf(path), false, 0)))
        << path;
    return v.getString() != nullptr ? v.getString() : "";
}

void putText(MMS::IField& f, const char* path, std::vector<uint32_t> idx, const char* value)
{
    put(f, path, std::move(idx), OVariant(value, uint32_t(std::strlen(value)) + 1));
}

const char* kFader = "Mix/Fader/Level";
const char* kPxPatch = "PX/OutputPort/Patch/Source";

// A console with a PX card in slot 0 whose ports 3..6 are patched, as the
// console holds them now: mixes 5 and 6, the first of a kind of outputs
// every isolate keeps (category 40) and one no port rule follows (47).
void patchConsole(Console& console)
{
    putText(console.setup(), "DSPUnit/PX/CardName", {0, 0}, "PX-CARD");
    MMS::IField& processing = *console.getField(3);
    put(processing, kPxPatch, {0, 3}, portCode(31, 0, 5));
    put(processing, kPxPatch, {0, 4}, portCode(31, 0, 6));
    put(processing, kPxPatch, {0, 5}, portCode(40, 0, 16));
    put(processing, kPxPatch, {0, 6}, portCode(47, 0, 2));
}

struct Scene {
    std::map<uint32_t, std::vector<uint8_t>> fields;
    void take(Console& console, std::initializer_list<uint32_t> indices)
    {
        for (uint32_t n : indices)
            fields[n] = exportAll(*console.getField(n));
    }
    void recallThrough(Console& console, ISceneFilterImpl& filter)
    {
        for (auto& [n, data] : fields)
            importThrough(*console.getField(n), data, filter.isFieldActive(n) ? filter.getFieldFilter(n) : nullptr);
    }
};

} // namespace

// An isolated mix keeps its parameters and the ports it feeds; a card slot
// whose with-recall switch is off keeps its ports. The alternate isolate
// keeps only what follows ports and switches.
TEST(Isolate, KeepsIsolatedChannelsTheirPortsAndSlotsWithoutRecall)
{
    for (bool alternate : {false, true}) {
        SCOPED_TRACE(alternate ? "alternate" : "normal");
        Console console;
        MMS::IField& mixing = console.mixing();
        MMS::IField& processing = *console.getField(3);
        MMS::IField& tarn = *console.getField(19);
        const char* gain = "Trestle/InputPort/HeadAmp/Gain";
        Scene scene;
        scene.take(console, {0, 3, 19, 20});
        // The second I/O unit of the first group has a Trestle card in slot
        // 2 whose first output the console feeds from mix 5.
        const char* trestlePatch = "Trestle/OutputPort/Patch/Source";
        putText(console.setup(), "SnakeNetwork/IOUnit/ProductName", {0, 1}, "UNIT-A");
        putText(console.setup(), "SnakeNetwork/IOUnit/Trestle/CardName", {0, 1, 2}, "TRESTLE");
        put(*console.getField(20), trestlePatch, {2, 0}, portCode(31, 0, 5));

        put(console.setup(), "Isolate/Mix", {0, 5}, 1);
        put(console.setup(), "SnakeNetwork/IOUnit/Trestle/WithRecall", {0, 0, 1}, 0);
        patchConsole(console);
        for (uint32_t mix : {5u, 6u})
            put(mixing, kFader, {mix, 0, 0}, 500);
        for (uint32_t slot : {0u, 1u})
            put(tarn, gain, {slot, 2, 0}, 300);

        IsolateImplForNimbus isolate(alternate);
        ASSERT_EQ(isolate.initialize(&console, nullptr, &console.setup()), 0u);
        EXPECT_EQ(isolate.initialize(&console, nullptr, &console.setup()), 0x80000000u);
        EXPECT_EQ(isolate.refresh(nullptr), 0u);
        EXPECT_TRUE(isolate.isActive());
        EXPECT_EQ(isolate.refreshWithCache(nullptr, nullptr, false), 0u);
        scene.recallThrough(console, isolate);

        EXPECT_EQ(get(mixing, kFader, {5, 0, 0}), alternate ? get(mixing, kFader, {7, 0, 0}) : 500u);
        EXPECT_NE(get(mixing, kFader, {6, 0, 0}), 500u);
        EXPECT_EQ(get(processing, kPxPatch, {0, 3}), alternate ? 0u : portCode(31, 0, 5));
        EXPECT_EQ(get(processing, kPxPatch, {0, 4}), 0u);
        EXPECT_EQ(get(processing, kPxPatch, {0, 5}), portCode(40, 0, 16));  // always kept
        EXPECT_EQ(get(processing, kPxPatch, {0, 6}), 0u);                   // never followed
        EXPECT_EQ(get(*console.getField(20), trestlePatch, {2, 0}), alternate ? 0u : portCode(31, 0, 5));
        EXPECT_EQ(get(tarn, gain, {1, 2, 0}), 300u);  // with recall off
        EXPECT_NE(get(tarn, gain, {0, 2, 0}), 300u);
    }
}

TEST(Isolate, RecallWithCacheOnlyAddsToTheRefresh)
{
    Console console;
    patchConsole(console);
    put(console.setup(), "Isolate/Mix", {0, 5}, 1);
    IsolateImplForNimbus isolate;
    ASSERT_EQ(isolate.initialize(&console, nullptr, &console.setup()), 0u);
    ASSERT_EQ(isolate.refresh(nullptr), 0u);
    const std::vector<uint8_t> before(isolate.getFieldFilter(0)->getData(),
                                      isolate.getFieldFilter(0)->getData() + isolate.getFieldFilter(0)->getSize());
    // The scene patches port 7 from mix 5 too: its patch stays as well.
    SceneCache cache;
    put(*console.getField(3), kPxPatch, {0, 7}, portCode(31, 0, 5));
    cache.data[3] = exportAll(*console.getField(3));
    put(*console.getField(3), kPxPatch, {0, 7}, 0);
    ASSERT_EQ(isolate.refreshWithCache(&cache, nullptr, false), 0u);
    const AbstractFilter& after = *isolate.getFieldFilter(0);
    ASSERT_EQ(after.getSize(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(after.getData()[i] & before[i], before[i]) << i;
    Scene scene;
    scene.fields[3] = cache.data[3];
    put(*console.getField(3), kPxPatch, {0, 7}, portCode(31, 0, 9));
    scene.recallThrough(console, isolate);
    EXPECT_EQ(get(*console.getField(3), kPxPatch, {0, 7}), portCode(31, 0, 9));
}

TEST(RecallSafe, TemporaryTextDecodes)
{
    struct Case {
        const char* text;
        bool ok;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"gA==", true, {0x80, 0x00}},      // flat channel 0; the partial last character adds zero bits
        {"AAAB", true, {0x00, 0x00, 0x01}},
        {"//8=", true, {0xFF, 0xFF, 0x00}},
        {"g*==", false, {}},
        {"gA", true, {0x80, 0x00}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(decodeTemporarySafeText(c.text, len(c.text), &bytes), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(bytes, c.bytes) << c.text;
    }
    std::vector<uint8_t> bytes;
    const std::string longest(49, 'A');
    EXPECT_TRUE(decodeTemporarySafeText(longest.c_str(), 49, &bytes));
    EXPECT_EQ(bytes.size(), 37u);  // 294 bits
    const std::string more(52, 'A');
    EXPECT_FALSE(decodeTemporarySafeText(more.c_str(), 52, &bytes));
}

namespace {

const char* kHpf = "InputChannel/HPF/On";
const char* kEqGain = "InputChannel/PEQ/Bank/Band/Gain";

} // namespace

// Input 2 is recall-safe for its filters only, input 7 is isolated, and a
// scene names input 0 as recall-safe for its own recall.
TEST(RecallSafe, CategoriesIsolatedChannelsAndTemporaryChannels)
{
    Console console;
    MMS::IField& mixing = console.mixing();
    Scene scene;
    scene.take(console, {0});
    const uint32_t gainDefault = get(mixing, kEqGain, {2, 0, 1, 2, 0});
    put(console.setup(), "InputChannel/RecallSafe/On", {2}, 1);
    put(console.setup(), "RecallSafe/InputChannel/Filters", {0, 2}, 1);
    put(console.setup(), "RecallSafe/InputChannel/EQ", {0, 3}, 1);  // input 3 is not switched on
    put(console.setup(), "Isolate/InputChannel", {0, 7}, 1);

    RecallSafeImplForNimbus safe;
    EXPECT_EQ(safe.initialize(&console, nullptr, nullptr), 0x80000000u);
    ASSERT_EQ(safe.initialize(&console, nullptr, &console.setup()), 0u);
    EXPECT_EQ(safe.refresh(nullptr), 0u);
    EXPECT_TRUE(safe.isActive());
    EXPECT_EQ(safe.selection()[7], 1u);

    auto change = [&] {
        for (uint32_t ch : {0u, 2u, 3u, 7u}) {
            put(mixing, kHpf, {ch, 0, 0}, 1);
            put(mixing, kEqGain, {ch, 0, 1, 2, 0}, gainDefault + 60);
        }
    };
    change();
    scene.recallThrough(console, safe);
    EXPECT_EQ(get(mixing, kHpf, {2, 0, 0}), 1u);
    EXPECT_EQ(get(mixing, kEqGain, {2, 0, 1, 2, 0}), gainDefault);
    EXPECT_EQ(get(mixing, kHpf, {7, 0, 0}), 1u);  // isolated: every category
    EXPECT_EQ(get(mixing, kEqGain, {7, 0, 1, 2, 0}), gainDefault + 60);
    EXPECT_EQ(get(mixing, kEqGain, {3, 0, 1, 2, 0}), gainDefault);
    EXPECT_EQ(get(mixing, kHpf, {0, 0, 0}), 0u);

    // "gA==": one byte with its top bit set, the first input channel.
    change();
    SceneRecallRecord record{"gA==", 4};
    ASSERT_EQ(safe.refreshWithCache(nullptr, &record, true), 0u);
    scene.recallThrough(console, safe);
    EXPECT_EQ(get(mixing, kHpf, {0, 0, 0}), 1u);
    EXPECT_EQ(get(mixing, kEqGain, {0, 0, 1, 2, 0}), gainDefault + 60);
    EXPECT_EQ(get(mixing, kHpf, {3, 0, 0}), 0u);

    // Only for that recall; and a text longer than 49 characters is ignored.
    change();
    // ("=" ends a text: this one would name input 0 again.)
    const std::string tooLong = "gA==" + std::string(46, 'A');
    SceneRecallRecord longRecord{tooLong.c_str(), uint32_t(tooLong.size())};
    ASSERT_EQ(safe.refreshWithCache(nullptr, &longRecord, true), 0u);
    scene.recallThrough(console, safe);
    EXPECT_EQ(get(mixing, kHpf, {0, 0, 0}), 0u);
    EXPECT_EQ(get(mixing, kHpf, {7, 0, 0}), 1u);

    EXPECT_EQ(safe.setTemporarySafe(144 + 136, true), 0x80000000u);
    EXPECT_EQ(safe.clear(), 0u);
    EXPECT_FALSE(safe.isActive());
}

// The flat channel numbers of the selection and the temporary channels:
// inputs first, then 72 mixes, 36 matrices, 4 stereo buses and 24 DCA
// groups, after as many inputs as the model has.
TEST(RuleEvaluation, ChannelKindsHaveTheirOwnSegments)
{
    struct Case {
        uint32_t kind, inputs;
        bool ok;
        uint32_t first, count;
    } cases[] = {
        {0x10001, 144, true, 0, 144},   {0x10002, 144, true, 144, 72},  {0x10003, 144, true, 216, 36},
        {0x10004, 144, true, 252, 4},   {0x10005, 144, true, 256, 24},  {0x10001, 288, true, 0, 288},
        {0x10004, 288, true, 396, 4},   {0x10005, 288, true, 400, 24},  {0x10000, 144, false, 0, 0},
        {0x10006, 144, false, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t first = 7, count = 7;
        EXPECT_EQ(channelSegment(c.kind, c.inputs, &first, &count), c.ok) << std::hex << c.kind;
        if (c.ok) {
            EXPECT_EQ(first, c.first) << std::hex << c.kind << std::dec << " " << c.inputs;
            EXPECT_EQ(count, c.count) << std::hex << c.kind << std::dec << " " << c.inputs;
        }
    }
}

// What feeds a patch: the channel outputs by category and type, the internal
// ports by their port kind, with the index formulas of each.
TEST(RuleEvaluation, PatchSourcesDecodeToTheirKindsAndIndices)
{
    struct Case {
        uint32_t category, type, port;
        bool ok;
        uint32_t kind, index, sub;
    } cases[] = {
        {30, 1, 143, true, 0x10001, 143, 0}, {30, 5, 7, true, 0x1000D, 7, 0},     {30, 2, 7, false, 0, 0, 0},
        {31, 0, 71, true, 0x10002, 71, 0},   {32, 0, 35, true, 0x10003, 35, 0},   {33, 0, 1, true, 0x10004, 1, 0},
        {33, 0, 17, true, 0x10004, 3, 1},    {40, 0, 33, true, 0x10006, 2, 2},    {41, 0, 5, true, 0x10007, 0, 0},
        {47, 0, 9, true, 0x10008, 9, 0},     {48, 0, 9, true, 0x10009, 9, 0},     {43, 0, 9, true, 0x1000A, 9, 0},
        {158, 0, 4, true, 0x1000E, 4, 0},    {159, 0, 4, true, 0x1000F, 4, 0},    {160, 0, 4, true, 0x10010, 4, 0},
        {161, 0, 33, true, 0x10011, 5, 0},   {161, 0, 15, true, 0x10011, 15, 0},  {168, 0, 47, true, 0x10012, 2, 0},
        {169, 0, 16, true, 0x10013, 1, 0},   {170, 0, 15, true, 0x10015, 0, 0},   {176, 0, 32, true, 0x10014, 2, 0},
        {42, 0, 1, false, 0, 0, 0},          {162, 0, 1, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t kind = 0, index = 0, sub = 0;
        EXPECT_EQ(decodePatchSource(portCode(c.category, c.type, c.port), &kind, &index, &sub), c.ok)
            << c.category << "/" << c.type << "/" << c.port;
        if (c.ok)
            EXPECT_EQ((std::vector<uint32_t>{kind, index, sub}), (std::vector<uint32_t>{c.kind, c.index, c.sub}))
                << c.category << "/" << c.type << "/" << c.port;
    }
    uint32_t kind = 0, index = 0, sub = 0;
    EXPECT_FALSE(decodePatchSource(0x40000000u | portCode(30, 1, 1), &kind, &index, &sub));
}

// The slots each card kind of the port tables has.
TEST(RuleEvaluation, CardKindsHaveTheirSlotCounts)
{
    const std::vector<uint32_t> slots = {0, 2, 4, 0, 2, 0, 1, 1, 1, 0, 6, 2, 2, 0};
    std::vector<uint32_t> counted;
    for (uint32_t kind = 6; kind <= 19; ++kind)
        counted.push_back(slotsOfCard(kind));
    EXPECT_EQ(counted, slots);
}

// Isolated stereo buses and DCA groups are selected at their own flat
// numbers, and a temporary channel past the inputs names the bus or group
// there: each keeps its own parameters, its neighbours take the scene's.
TEST(RecallSafe, StereoBusesAndDcaGroupsAreSelectedAtTheirOwnPlaces)
{
    const uint32_t inputs = 144;
    Console console;
    MMS::IField& mixing = console.mixing();
    Scene scene;
    scene.take(console, {0});
    const uint32_t stereoDefault = get(mixing, "Stereo/Fader/Level", {0, 0, 0});
    const uint32_t dcaDefault = get(mixing, "DCA/Fader/Level", {0, 0, 0});
    put(console.setup(), "Isolate/Stereo", {0, 2}, 1);
    put(console.setup(), "Isolate/DCA", {0, 5}, 1);
    RecallSafeImplForNimbus safe;
    ASSERT_EQ(safe.initialize(&console, nullptr, &console.setup()), 0u);
    ASSERT_EQ(safe.refresh(nullptr), 0u);
    ASSERT_EQ(safe.selection().size(), inputs + 136);
    for (uint32_t n = inputs; n < inputs + 136; ++n)
        EXPECT_EQ(safe.selection()[n] != 0, n == inputs + 110 || n == inputs + 117) << n;

    auto change = [&] {
        for (uint32_t bus = 0; bus < 4; ++bus)
            put(mixing, "Stereo/Fader/Level", {bus, 0, 0}, 500);
        for (uint32_t group : {4u, 5u, 6u, 22u, 23u})
            put(mixing, "DCA/Fader/Level", {group, 0, 0}, 700);
    };
    const auto stereo = [&](uint32_t bus) { return get(mixing, "Stereo/Fader/Level", {bus, 0, 0}); };
    const auto dca = [&](uint32_t group) { return get(mixing, "DCA/Fader/Level", {group, 0, 0}); };
    change();
    scene.recallThrough(console, safe);
    EXPECT_EQ((std::vector<uint32_t>{stereo(1), stereo(2), stereo(3)}),
              (std::vector<uint32_t>{stereoDefault, 500u, stereoDefault}));
    EXPECT_EQ((std::vector<uint32_t>{dca(4), dca(5), dca(6)}),
              (std::vector<uint32_t>{dcaDefault, 700u, dcaDefault}));

    // The last stereo bus and the last DCA group, for one recall.
    change();
    ASSERT_EQ(safe.refreshWithCache(nullptr, nullptr, true), 0u);
    ASSERT_EQ(safe.setTemporarySafe(inputs + 111, true), 0u);
    ASSERT_EQ(safe.setTemporarySafe(inputs + 135, true), 0u);
    scene.recallThrough(console, safe);
    EXPECT_EQ(stereo(3), 500u);
    EXPECT_EQ(stereo(0), stereoDefault);
    EXPECT_EQ(dca(23), 700u);
    EXPECT_EQ(dca(22), dcaDefault);
    EXPECT_EQ(safe.setTemporarySafe(inputs + 136, true), 0x80000000u);
}

namespace {

// Focus on for mix 5 alone (every category of it).
void focusMixFiveOnly(MMS::IField& info)
{
    put(info, "Focus/On", {}, 1);
    for (uint32_t i = 0; i < kFocusChannelTreeCount; ++i) {
        std::string path = kFocusChannelTree[i].row.path;
        path.replace(path.find("#Filter"), 7, "Focus");
        const std::string owner = path.substr(0, path.find('/'));
        uint32_t count = 0;
        ASSERT_EQ(info.getArraySize(&count, nullptr, owner.c_str(), uint32_t(owner.size())), 0u) << owner;
        for (uint32_t ch = 0; ch < count; ++ch)
            put(info, path.c_str(), {ch}, owner == "Mix" && ch == 5 ? 1 : 0);
    }
    put(info, "RackAllocation/Focus/On", {}, 0);
}

} // namespace

// The recall order of the scene item: recall safe first, its port rules
// asking the focus filter too, then one filter of both per field.
TEST(RecallSafe, CombinesWithFocusThroughThePortRules)
{
    for (bool mixSafe : {false, true}) {
        SCOPED_TRACE(mixSafe ? "mix 5 patch recall-safe" : "mix 5 focused only");
        Console console;
        MMS::IField& processing = *console.getField(3);
        Scene scene;
        scene.take(console, {3});
        patchConsole(console);
        focusMixFiveOnly(*console.info);
        if (mixSafe) {
            put(console.setup(), "Mix/RecallSafe/On", {5}, 1);
            put(console.setup(), "RecallSafe/Mix/ChannelPatch", {0, 5}, 1);
        }

        FocusRecallImplForNimbus focus;
        RecallSafeImplForNimbus safe;
        ASSERT_EQ(focus.initialize(&console, nullptr, console.info.get()), 0u);
        ASSERT_EQ(safe.initialize(&console, nullptr, &console.setup()), 0u);
        ASSERT_EQ(focus.refresh(nullptr), 0u);
        ASSERT_EQ(safe.refresh(nullptr), 0u);
        ASSERT_EQ(safe.refreshWithCache(nullptr, nullptr, true), 0u);
        ASSERT_EQ(focus.refreshWithCache(nullptr, nullptr, true), 0u);
        ASSERT_TRUE(safe.isActive() && focus.isActive());
        ASSERT_EQ(safe.refreshField(nullptr, nullptr, focus.getCheckCommand()), 0u);

        AbstractFilter combined = *focus.findFieldFilter(3);
        ASSERT_EQ(combined.merge(*safe.findFieldFilter(3)), 0u);
        importThrough(processing, scene.fields[3], &combined);
        // The focused mix's port comes back from the scene unless its patch
        // is recall-safe; every other port stays out of the focused recall.
        EXPECT_EQ(get(processing, kPxPatch, {0, 3}), mixSafe ? portCode(31, 0, 5) : 0u);
        EXPECT_EQ(get(processing, kPxPatch, {0, 4}), portCode(31, 0, 6));
    }
}

// Racks are compared with the scene's: the same plug-in follows its side
// switches, another one comes back only with the rack allocation; an
// automixer in GEQ rack 0 covers as many racks as its size.
TEST(FocusRecall, RackRulesCompareTheConsoleWithTheScene)
{
    for (bool allocation : {false, true}) {
        SCOPED_TRACE(allocation ? "rack allocation on" : "rack allocation off");
        Console console;
        MMS::IField& coral = *console.getField(2);
        MMS::IField& mixing = console.mixing();
        MMS::IField& info = *console.info;
        const char* name = "CoralRack2/PlugIn/PluginName";
        const char* library = "CoralRack2/PlugIn/LR/LibraryName";
        const char* type = "GEQRack2/Type";
        const char* automixer = "TollandAutomixer/Channel/Bypass";
        const char* geqOn = "GEQRack2/AB/On/GEQ";

        // The scene: slot 0 and 1 of rack 0 hold Comp538 and a delay;
        // GEQ rack 0 an automixer of size 3, racks 3 and 4 31-band GEQs.
        putText(coral, name, {0, 0}, "Comp538");
        putText(coral, name, {0, 1}, "Delay");
        putText(coral, name, {0, 2}, "Delay");
        putText(mixing, type, {0}, "Automixer32");
        put(mixing, "GEQRack2/SlotSize", {0}, 3);
        putText(mixing, type, {3}, "31BandGEQ");
        putText(mixing, type, {4}, "31BandGEQ");
        putText(mixing, type, {5}, "");
        SceneCache cache;
        cache.data[0] = exportAll(mixing);
        cache.data[2] = exportAll(coral);
        Scene scene;
        scene.fields = cache.data;

        // The console: slot 1 and GEQ rack 4 now hold something else, slot 2
        // nothing, GEQ rack 5 (empty in the scene) a GEQ.
        putText(coral, name, {0, 1}, "Comp538");
        putText(coral, name, {0, 2}, "");
        putText(mixing, type, {4}, "Vario15GEQ");
        putText(mixing, type, {5}, "31BandGEQ");
        for (uint32_t slot : {0u, 1u, 2u})
            for (uint32_t lr : {0u, 1u})
                putText(coral, library, {0, slot, lr}, "console");
        for (uint32_t ch = 0; ch < 8; ++ch)
            put(mixing, automixer, {0, ch}, 1);
        for (uint32_t rack : {3u, 4u, 5u})
            put(mixing, geqOn, {rack, 0, 0}, 1);

        put(info, "Focus/On", {}, 1);
        focusMixFiveOnly(info);
        put(info, "RackAllocation/Focus/On", {}, allocation ? 1 : 0);
        put(info, "CoralRack/PlugIn/LR/Focus/On", {0, 0, 1}, 0);  // side R of slot 0 not focused
        put(info, "GEQRack/LR/Focus/On", {1, 1}, 0);

        FocusRecallImplForNimbus focus;
        ASSERT_EQ(focus.initialize(&console, nullptr, &info), 0u);
        ASSERT_EQ(focus.refresh(nullptr), 0u);
        ASSERT_EQ(focus.refreshWithCache(&cache, nullptr, true), 0u);
        scene.recallThrough(console, focus);

        EXPECT_EQ(text(coral, library, {0, 0, 0}), "");  // same plug-in, side focused
        EXPECT_EQ(text(coral, library, {0, 0, 1}), "console");
        EXPECT_EQ(text(coral, library, {0, 1, 0}), allocation ? "" : "console");  // another plug-in
        EXPECT_EQ(text(coral, library, {0, 2, 0}), allocation ? "" : "console");  // a plug-in in an empty slot
        // Automixer channels: racks 0..2 cover channels 0..5, side by side.
        for (uint32_t ch = 0; ch < 8; ++ch)
            EXPECT_EQ(get(mixing, automixer, {0, ch}), ch < 6 && ch != 3 ? 0u : 1u) << ch;
        EXPECT_EQ(get(mixing, geqOn, {3, 0, 0}), 0u);                   // same GEQ type
        EXPECT_EQ(get(mixing, geqOn, {4, 0, 0}), allocation ? 0u : 1u);  // another type
        EXPECT_EQ(get(mixing, geqOn, {5, 0, 0}), allocation ? 0u : 1u);  // a rack empty in the scene
    }
}

TEST(RecallFilterOwners, MakePrepareAndAnswerDefaultsWithoutAFilter)
{
    Isolate noIsolate;
    EXPECT_EQ(noIsolate.refresh(), 0x80000000u);
    EXPECT_EQ(noIsolate.findFieldFilter(0), &emptyRecallFilter());
    RecallSafe noSafe;
    EXPECT_FALSE(noSafe.isActive());
    EXPECT_EQ(noSafe.refreshWithCache(nullptr, nullptr, true), 0x80000000u);
    EXPECT_EQ(noSafe.findFieldFilter(0)->getSize(), 0u);
    EXPECT_EQ(noSafe.create(nullptr, nullptr, nullptr), 0x80000000u);

    Console console;
    put(console.setup(), "Isolate/Mix", {0, 5}, 1);
    Isolate isolate;
    EXPECT_EQ(isolate.create(&console, nullptr, &console.setup()), 0u);
    EXPECT_TRUE(isolate.impl()->isFieldActive(0));  // made and refreshed
    RecallSafe safe;
    EXPECT_EQ(safe.create(&console, nullptr, &console.setup()), 0u);
    EXPECT_TRUE(safe.isActive());
    EXPECT_EQ(safe.create(&console, nullptr, &console.setup()), 0x80000000u);  // one filter only

    GlobalPasteSettingData empty;  // without an implementation: the defaults
    EXPECT_EQ(empty.capture(true, 1), 0x80000000u);
    EXPECT_EQ(empty.refreshFilter(), 0x80000000u);
    EXPECT_EQ(empty.getFieldBlock(0), nullptr);
    EXPECT_EQ(empty.getPasteFieldFilter(0), nullptr);
    EXPECT_EQ(empty.getFocusFieldFilter(0), &emptyRecallFilter());
    EXPECT_FALSE(empty.getCaptureValue());
}

// ---- head amps that follow a patch ----------------------------------------------------------------

namespace {

using ParameterUtil::encodePortCode;

const char* kRackGain = "Trestle/InputPort/HeadAmp/Gain";
const char* kRackSheen = "Trestle/InputPort/Sheen/On";
const char* kInPatch = "InputChannel/InPatch/Bank/Source";

// A rack input port: network 0, rack (1..12), Trestle slot and port.
uint32_t rackInput(uint32_t rack, uint32_t slot, uint32_t port)
{
    return encodePortCode(1, 1, rack, 0, 32 + 16 * slot + port, 0);
}

// Every I/O rack of both networks, so that any rack number has its field.
void addEveryRack(Console& console)
{
    for (uint32_t n = 21; n <= 42; ++n)
        console.fields[n] = load("TarnProcessing.xml", "Processing");
}

struct Mark {
    uint32_t field;
    const char* path;
    std::vector<int32_t> at;
};

// The marks a port's head-amp step makes equal exactly the listed ones.
void expectMarks(Console& console, const SceneFieldFilterSet& got, const std::vector<Mark>& marks)
{
    SceneFieldFilterSet expected;
    expected.createAll(&console, false);
    for (const Mark& m : marks) {
        FilterAddress a;
        ASSERT_EQ(a.bind(console.getField(m.field), nullptr, m.path), 0u) << m.path;
        for (size_t l = 0; l < m.at.size(); ++l)
            a.indices[l] = m.at[l];
        ASSERT_EQ(expected.fieldFilter(m.field)->setAddress(a), 0u) << m.path;
    }
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
        const uint32_t field = SceneFieldFilterSet::fieldIndexAt(n);
        const AbstractFilter& g = *got.fieldFilter(field);
        const AbstractFilter& e = *expected.fieldFilter(field);
        ASSERT_EQ(g.getSize(), e.getSize()) << field;
        EXPECT_TRUE(g.getSize() == 0 || std::memcmp(g.getData(), e.getData(), g.getSize()) == 0) << "field " << field;
    }
}

} // namespace

// Where a patch source leads: a Trestle or PX card of an I/O rack, the PX
// card or Trestle inputs of a local I/O unit, a PX card of the console, or
// through a Dante card's patch to a remote unit; each with the head-amp
// parameters of the mask.
TEST(HeadAmpRules, EachPortKindMarksItsHeadAmps)
{
    Console console;
    addEveryRack(console);
    MMS::IField& setup = console.setup();
    // Dante card in console slot 2: its port 9 comes from rack kind 3 rack
    // 5 port 20, port 10 from port 10 of that rack, port 11 from rack kind 4
    // rack 6 port 40. Remote unit 7 (a WB2, ports from 16) serves the first
    // rack; so does unit 9, after it. Unit 12 serves the second, unmounted.
    const char* dantePatch = "DanteNetwork/InputPort/Patch/Source";
    put(setup, dantePatch, {2, 9}, encodePortCode(1, 3, 5, 0, 20, 0));
    put(setup, dantePatch, {2, 10}, encodePortCode(1, 3, 5, 0, 10, 0));
    put(setup, dantePatch, {2, 11}, encodePortCode(1, 4, 6, 0, 40, 0));
    const char* targetSlot = "DanteRemoteControl/IOUnit/TargetSlot";
    for (uint32_t unit : {7u, 9u}) {
        put(setup, targetSlot, {0, unit}, 3 * 65536 + 5 * 256);
        put(setup, "DanteRemoteControl/IOUnit/DeviceMount", {0, unit}, 1);
        putText(setup, "DanteRemoteControl/IOUnit/ProductName", {0, unit}, "WB2");
    }
    put(setup, targetSlot, {0, 12}, 4 * 65536 + 6 * 256);
    putText(setup, "DanteRemoteControl/IOUnit/ProductName", {0, 12}, "WB9");
    // Ports 13 and 14 come from rack kind 4 rack 7 ports 32 and 31, served by
    // unit 13, a mounted WB9 (ports from 32).
    put(setup, dantePatch, {2, 13}, encodePortCode(1, 4, 7, 0, 32, 0));
    put(setup, dantePatch, {2, 14}, encodePortCode(1, 4, 7, 0, 31, 0));
    put(setup, targetSlot, {0, 13}, 4 * 65536 + 7 * 256);
    put(setup, "DanteRemoteControl/IOUnit/DeviceMount", {0, 13}, 1);
    putText(setup, "DanteRemoteControl/IOUnit/ProductName", {0, 13}, "WB9");

    AddressHelper helper(&console, "Focus", console.info.get());
    ResolvedHeadAmpTable table;
    ASSERT_EQ(helper.resolve(kFocusHeadAmpTable, &table), 0u);
    ASSERT_EQ(table.tree.size(), 4u);

    const char* trestle[] = {"Trestle/InputPort/HeadAmp", "Trestle/InputPort/Sheen", "Trestle/InputPort/Phase"};
    auto trestleMarks = [&](uint32_t field, int32_t slot, int32_t port) {
        std::vector<Mark> m;
        for (const char* p : trestle)
            m.push_back({field, p, {slot, port}});
        m.push_back({field, "Trestle/MSDecode", {slot, port / 2}});
        return m;
    };
    auto pxMarks = [](uint32_t field, int32_t slot, int32_t port) {
        return std::vector<Mark>{{field, "PX/InputPort/Phase", {slot, port}}, {field, "PX/MSDecode", {slot, port / 2}}};
    };
    struct Case {
        const char* what;
        uint32_t code, mask;
        std::vector<Mark> marks;
    } cases[] = {
        {"no patch", 0, 15, {}},
        {"rack 2 of network 0, Trestle slot 3 port 5", rackInput(2, 3, 5), 15, trestleMarks(20, 3, 5)},
        {"gain and M/S decoder only", rackInput(2, 3, 5), 1 | 8,
         {{20, "Trestle/InputPort/HeadAmp", {3, 5}}, {20, "Trestle/MSDecode", {3, 2}}}},
        {"rack 12 of network 1, PX slot 1 port 7", encodePortCode(1, 2, 12, 0, 16 + 7, 0), 15, pxMarks(42, 1, 7)},
        {"an HC card of a rack has no head amp", encodePortCode(1, 1, 1, 0, 130, 0), 15, {}},
        {"no rack 0", encodePortCode(1, 1, 0, 0, 32, 0), 15, {}},
        {"local unit 2, PX slot 1 port 3", encodePortCode(0, 20, 1, 2, 3, 0), 15, pxMarks(140, 1, 3)},
        {"local unit 1, first Trestle inputs", encodePortCode(0, 10, 0, 1, 4, 0), 15, trestleMarks(139, 0, 4)},
        {"local unit 1, second Trestle inputs", encodePortCode(0, 11, 0, 1, 6, 0), 15, trestleMarks(139, 2, 6)},
        {"local unit 1, a slot without a card", encodePortCode(0, 20, 3, 1, 2, 0), 15, {}},
        {"console PX slot 1 port 7", encodePortCode(0, 20, 1, 0, 7, 0), 15, pxMarks(3, 1, 7)},
        {"console slot of category 0", encodePortCode(0, 20, 3, 0, 7, 0), 15, {}},
        {"Dante port to remote unit 7 port 4", encodePortCode(0, 21, 2, 0, 9, 0), 15,
         {{0, "DanteRemoteControl/IOUnit/InputPort/HeadAmp", {-1, 7, 4}}}},
        {"Dante gain only, Sheen asked", encodePortCode(0, 21, 2, 0, 9, 0), 2, {}},
        {"Dante port below the unit's first", encodePortCode(0, 21, 2, 0, 10, 0), 15, {}},
        {"Dante unit not mounted", encodePortCode(0, 21, 2, 0, 11, 0), 15, {}},
        {"Dante port to the first port of WB9 unit 13", encodePortCode(0, 21, 2, 0, 13, 0), 15,
         {{0, "DanteRemoteControl/IOUnit/InputPort/HeadAmp", {-1, 13, 0}}}},
        {"Dante port just below the WB9's first", encodePortCode(0, 21, 2, 0, 14, 0), 15, {}},
        {"Dante port without a remote patch", encodePortCode(0, 21, 2, 0, 12, 0), 15, {}},
        {"a channel output", encodePortCode(0, 31, 0, 0, 5, 0), 15, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneFieldFilterSet set;
        ASSERT_EQ(set.createAll(&console, false), 0u);
        FilterHelper::Options options;
        options.source = &console;
        EXPECT_EQ(FilterHelper(&set, true, options).markPortHeadAmp(c.code, c.mask, table), 0u);
        expectMarks(console, set, c.marks);
    }
}

namespace {

// Input 3: console patch to rack 1 slot 0 port 2, scene patch to port 5;
// input 7 to port 6 on both. Scene gains 700, console gains 100.
struct HeadAmpScene {
    Console console;
    SceneCache cache;
    Scene scene;

    HeadAmpScene()
    {
        MMS::IField& rack = *console.getField(19);
        put(console.mixing(), kInPatch, {3, 0, 0}, rackInput(1, 0, 5));
        put(console.mixing(), kInPatch, {7, 0, 0}, rackInput(1, 0, 6));
        for (uint32_t port : {2u, 5u, 6u, 7u}) {
            put(rack, kRackGain, {0, port, 0}, 700);
            put(rack, kRackSheen, {0, port, 0}, 1);
        }
        cache.data[0] = exportAll(console.mixing());
        cache.data[19] = exportAll(rack);
        scene.fields[19] = cache.data[19];
        put(console.mixing(), kInPatch, {3, 0, 0}, rackInput(1, 0, 2));
        for (uint32_t port : {2u, 5u, 6u, 7u}) {
            put(rack, kRackGain, {0, port, 0}, 100);
            put(rack, kRackSheen, {0, port, 0}, 0);
        }
    }
    uint32_t gain(uint32_t port) { return get(*console.getField(19), kRackGain, {0, port, 0}); }
    uint32_t sheen(uint32_t port) { return get(*console.getField(19), kRackSheen, {0, port, 0}); }
};

// The switches of one input's head-amp categories and patch, in a filter's
// own field.
void headAmpSwitches(MMS::IField& own, const char* name, uint32_t ch, bool patch)
{
    const std::string prefix = std::string(name) + "/InputChannel/";
    put(own, (std::string("InputChannel/") + name + "/On").c_str(), {ch}, 1);
    put(own, (prefix + "HeadAmp/Gain").c_str(), {0, ch}, 1);
    for (const char* off : {"HeadAmp/Sheen", "HeadAmp/Phase", "HeadAmp/MSDecode"})
        put(own, (prefix + off).c_str(), {0, ch}, 0);
    put(own, (prefix + "ChannelPatch").c_str(), {0, ch}, patch ? 1 : 0);
}

} // namespace

// A focused head-amp gain lets the gain of the port patched to the channel
// through: the scene's port when the patch is recalled too, else the
// console's; nothing else of that port, and no other port.
TEST(HeadAmpRules, FocusFollowsThePatchThatIsRecalled)
{
    for (bool patchFocused : {false, true}) {
        SCOPED_TRACE(patchFocused ? "patch recalled" : "patch not recalled");
        HeadAmpScene s;
        MMS::IField& info = *s.console.info;
        focusMixFiveOnly(info);
        headAmpSwitches(info, "Focus", 3, patchFocused);
        FocusRecallImplForNimbus focus;
        ASSERT_EQ(focus.initialize(&s.console, nullptr, &info), 0u);
        ASSERT_EQ(focus.refresh(nullptr), 0u);
        ASSERT_EQ(focus.refreshWithCache(&s.cache, nullptr, true), 0u);
        s.scene.recallThrough(s.console, focus);
        const uint32_t followed = patchFocused ? 5 : 2, other = patchFocused ? 2 : 5;
        EXPECT_EQ(s.gain(followed), 700u);
        EXPECT_EQ(s.sheen(followed), 0u);
        EXPECT_EQ(s.gain(other), 100u);
        EXPECT_EQ(s.gain(6), 100u);
    }
}

// A recall-safe head-amp gain keeps the gain of the console's port when the
// patch is safe too, else of the scene's; an isolated input keeps all of
// its port's head amps without its switches.
TEST(HeadAmpRules, RecallSafeKeepsThePortOfThePatchThatStays)
{
    for (bool patchSafe : {false, true}) {
        SCOPED_TRACE(patchSafe ? "patch safe" : "patch recalled");
        HeadAmpScene s;
        MMS::IField& setup = s.console.setup();
        headAmpSwitches(setup, "RecallSafe", 3, patchSafe);
        put(setup, "Isolate/InputChannel", {0, 7}, 1);
        RecallSafeImplForNimbus safe;
        ASSERT_EQ(safe.initialize(&s.console, nullptr, &setup), 0u);
        ASSERT_EQ(safe.refresh(nullptr), 0u);
        ASSERT_EQ(safe.refreshWithCache(&s.cache, nullptr, true), 0u);
        s.scene.recallThrough(s.console, safe);
        const uint32_t kept = patchSafe ? 2 : 5, other = patchSafe ? 5 : 2;
        EXPECT_EQ(s.gain(kept), 100u);
        EXPECT_EQ(s.sheen(kept), 1u);  // only the gain is safe
        EXPECT_EQ(s.gain(other), 700u);
        EXPECT_EQ(s.gain(6), 100u);
        EXPECT_EQ(s.sheen(6), 0u);
    }
}

// The talkback input's port keeps its head amps through every recall, in
// the isolate and the recall-safe filters alike.
TEST(HeadAmpRules, TalkbackPortKeepsItsHeadAmps)
{
    for (bool isolateFilter : {false, true}) {
        SCOPED_TRACE(isolateFilter ? "isolate" : "recall safe");
        HeadAmpScene s;
        put(s.console.setup(), "Talkback/fromInput/Source", {}, rackInput(1, 0, 7));
        IsolateImplForNimbus isolate;
        RecallSafeImplForNimbus safe;
        ISceneFilterImpl& filter = isolateFilter ? static_cast<ISceneFilterImpl&>(isolate) : safe;
        ASSERT_EQ(filter.initialize(&s.console, nullptr, &s.console.setup()), 0u);
        ASSERT_EQ(filter.refresh(nullptr), 0u);
        s.scene.recallThrough(s.console, filter);
        EXPECT_EQ(s.gain(7), 100u);
        EXPECT_EQ(s.sheen(7), 0u);
        EXPECT_EQ(s.gain(5), 700u);
        EXPECT_EQ(s.sheen(5), 1u);
    }
}
