// The isolate and recall-safe filters and the rule steps they share with
// the focus recall (port decisions, with-recall switches, rack rules,
// temporary recall-safe channels), over the console's own trees.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FieldCollection.h"
#include "FieldImpl.h"
#include "config/DataContainerForNimbus.h"
#include "filters/FilterRules.h"
#include "filters/FocusRecallImplForNimbus.h"
#include "filters/IsolateImplForNimbus.h"
#include "filters/RecallSafeImplForNimbus.h"
#include "olib_OVariant.h"

using namespace MMSFUNC;

namespace {

uint32_t len(const char* s) { return uint32_t(std::strlen(s)); }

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

uint32_t levelsOf(const char* path)
{
    uint32_t n = 1;
    for (const char* p = path; *p; ++p)
        n += *p == '/';
    return n;
}

void put(MMS::IField& f, const char* path, std::vector<uint32_t> idx, const OVariant& value)
{
    idx.resize(5, 0);
    ASSERT_FALSE(MMS::isFailure(
        f.setPrm(value, nullptr, path, len(path), idx.data(), levelsOf(path), false, 0, 0, 0, nullptr)))
        << path;
}

void put(MMS::IField& f, const char* path, std::vector<uint32_t> idx, uint32_t value)
{
    put(f, path, std::move(idx), OVariant(value));
}

uint32_t get(MMS::IField& f, const char* path, std::vector<uint32_t> idx)
{
    idx.resize(5, 0);
    OVariant v;
    EXPECT_FALSE(
        MMS::isFailure(f.getPrm(&v, nullptr, nullptr, path, len(path), idx.data(), levelsOf(path), false, 0)))
        << path;
    return v.getInteger();
}

std::vector<uint8_t> exportAll(MMS::IField& f)
{
    uint32_t size = 0, written = 0;
    EXPECT_EQ(f.getExportDataSizeFast(&size, nullptr, nullptr, 0, false), 0u);
    std::vector<uint8_t> out(size);
    EXPECT_EQ(f.exportDataFast(out.data(), size, &written, nullptr, nullptr, nullptr, 0, false, 0, false, false, 0,
                               nullptr, 0),
              0u);
    out.resize(written);
    return out;
}

void importThrough(MMS::IField& f, const std::vector<uint8_t>& data, const AbstractFilter* filter)
{
    std::vector<uint8_t> mask;
    if (filter != nullptr && filter->getSize() != 0)
        mask.assign(filter->getData(), filter->getData() + filter->getSize());
    ASSERT_FALSE(MMS::isFailure(f.importDataCopyById(data.data(), uint32_t(data.size()),
                                                     mask.empty() ? nullptr : mask.data(), uint32_t(mask.size()),
                                                     nullptr, nullptr, nullptr, 0, false, 0, 0, 0, nullptr)));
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
        scene.take(console, {0, 3, 19});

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
