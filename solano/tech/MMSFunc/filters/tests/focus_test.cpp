// The focus recall over the console's own trees: its tables resolve, and a
// focused channel lets exactly its focused categories through.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FieldCollection.h"
#include "FieldImpl.h"
#include "filters/FilterRules.h"
#include "filters/FocusRecallImplForNimbus.h"
#include "filter_support.h"
#include "olib_OVariant.h"

using namespace MMSFUNC;

namespace {

using filtertest::exportAll;
using filtertest::get;
using filtertest::importThrough;
using filtertest::len;
using filtertest::put;

std::string readDescriptor(const char* file)
{
    std::ifstream in(std::string(MMSFUNC_DESCRIPTORS) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::unique_ptr<MMS::Field> fieldFromText(const std::string& text, const char* function)
{
    static const MMS::MmsSymbol symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    const MMS::Result r = mms_loadDefinitionXmlText(field.get(), function, len(function), function, len(function),
                                                    text.c_str(), uint32_t(text.size()), MMS::kFinishReady, symbols, 2);
    EXPECT_FALSE(MMS::isFailure(r)) << function;
    return field;
}

class Console : public FieldCollection {
public:
    Console()
        : mixing(fieldFromText(readDescriptor("Mixing.xml"), "Mixing")),
          coral(fieldFromText(readDescriptor("CoralRack.xml"), "CoralRack")),
          setup(fieldFromText(readDescriptor("Setup.xml"), "Setup")),
          processing(fieldFromText(readDescriptor("Processing.xml"), "Processing")),
          tarn(fieldFromText(readDescriptor("TarnProcessing.xml"), "Processing")),
          csio(fieldFromText(readDescriptor("LocalIOProcessing.xml"), "Processing")),
          info(fieldFromText(readDescriptor("mms_SceneInfo.xml"), "SceneInfo"))
    {
    }
    MMS::IField* getField(uint32_t n) override
    {
        switch (n) {
        case 0: return mixing.get();
        case 2: return coral.get();
        case 3: return processing.get();
        case 4: return setup.get();
        case 19: return tarn.get();  // the first I/O unit's, where the port rules resolve
        case 139: return csio.get();  // the first local I/O unit's, where the head-amp rules resolve
        default: return nullptr;
        }
    }
    const FieldInfo& getFieldInfo(uint32_t n) override { return fieldInfoOf(n); }
    uint32_t getFieldCount() override { return kFieldCount; }
    uint32_t resetFieldBroker() override { return 0; }

    std::unique_ptr<MMS::Field> mixing, coral, setup, processing, tarn, csio, info;
};

std::string focusPath(const char* rowPath)
{
    std::string path = rowPath;
    path.replace(path.find("#Filter"), 7, "Focus");
    return path;
}

// The console's focus switches start on; every channel and console-wide
// switch off.
void allSwitchesOff(MMS::IField& info)
{
    for (uint32_t i = 0; i < kFocusChannelTreeCount; ++i) {
        const std::string path = focusPath(kFocusChannelTree[i].row.path);
        const std::string owner = path.substr(0, path.find('/'));
        uint32_t count = 0;
        ASSERT_EQ(info.getArraySize(&count, nullptr, owner.c_str(), uint32_t(owner.size())), 0u) << owner;
        for (uint32_t ch = 0; ch < count; ++ch)
            put(info, path.c_str(), {ch}, 0);
    }
    put(info, "RackAllocation/Focus/On", {}, 0);
}

// Every category of input channel `ch` off but the one named.
void onlyCategory(MMS::IField& info, uint32_t ch, const char* keep)
{
    const ChannelRule& inputs = kFocusChannelTree[0];
    for (uint32_t c = 0; c < inputs.categoryCount; ++c) {
        const RuleRow& row = inputs.categories[c].row;
        const std::string path = focusPath(row.path);
        uint32_t subs = 1;
        if (row.subLevel >= 0)
            ASSERT_EQ(info.getArraySize(&subs, nullptr, path.c_str(), uint32_t(path.size())), 0u) << path;
        for (uint32_t j = 0; j < subs; ++j) {
            std::vector<uint32_t> idx{0, ch, 0, 0, 0};
            if (row.subLevel >= 0)
                idx[row.subLevel] = j;
            put(info, path.c_str(), idx, path == keep ? 1 : 0);
        }
    }
}

} // namespace

TEST(FocusTables, CountedAndResolvedInTheConsoleTrees)
{
    uint32_t categories = 0, pathless = 0;
    for (uint32_t i = 0; i < kFocusChannelTreeCount; ++i)
        for (uint32_t c = 0; c < kFocusChannelTree[i].categoryCount; ++c)
            (kFocusChannelTree[i].categories[c].row.path != nullptr ? categories : pathless)++;
    EXPECT_EQ(kFocusChannelTreeCount, 10u);
    EXPECT_EQ(categories, 78u);
    EXPECT_EQ(pathless, 4u);
    EXPECT_EQ(kFocusSimpleItem.targetCount, 17u);

    Console console;
    AddressHelper helper(&console, "Focus", console.info.get());
    std::vector<ResolvedChannelRule> tree;
    ResolvedSimpleItem item;
    EXPECT_EQ(helper.resolve(kFocusChannelTree, kFocusChannelTreeCount, &tree), 0u);
    EXPECT_EQ(tree.size(), 10u);
    EXPECT_EQ(helper.resolve(kFocusSimpleItem, &item), 0u);
    EXPECT_EQ(item.targets.size(), 17u);

    // A row that does not resolve leaves its whole table empty.
    AddressHelper noCoral(nullptr, "Focus", console.info.get());
    EXPECT_EQ(noCoral.resolve(kFocusSimpleItem, &item), 0x80000000u);
    EXPECT_TRUE(item.targets.empty());
}

TEST(FocusRecall, RefusesSettingsOfAnotherFormat)
{
    Console console;
    // Settings stored by software of another focus layout name it here.
    const char* format = "Focus/DataFormat";
    const uint32_t zero[5] = {};
    ASSERT_FALSE(MMS::isFailure(console.info->setPrm(OVariant("Lindow", 16), nullptr, format, len(format), zero, 2,
                                                     false, 0, 0, 0, nullptr)));
    FocusRecallImplForNimbus focus;
    EXPECT_EQ(focus.initialize(&console, nullptr, nullptr), 0x80000000u);
    EXPECT_EQ(focus.initialize(&console, nullptr, console.info.get()), 0x80000000u);
    EXPECT_EQ(focus.initialize(&console, nullptr, console.info.get()), 0x80000000u);  // once only
    put(*console.info, "Focus/On", {}, 1);
    focus.refresh(nullptr);
    EXPECT_FALSE(focus.isActive());  // the recall then runs without focus
    EXPECT_EQ(focus.getFieldFilter(0)->getSize(), 0u);
}

// Input channel 3 focused for its EQ only: its signal and EQ banks come
// back from the scene, nothing else of any channel does.
TEST(FocusRecall, FocusedChannelLetsItsCategoriesThrough)
{
    Console console;
    MMS::IField& mixing = *console.mixing;
    MMS::IField& info = *console.info;
    FocusRecallImplForNimbus focus;
    EXPECT_FALSE(focus.isActive());
    EXPECT_EQ(focus.getFieldFilter(0), &NullFilter::instance());
    ASSERT_EQ(focus.initialize(&console, nullptr, &info), 0u);

    // Focus off: nothing is limited.
    EXPECT_EQ(focus.refresh(nullptr), 0u);
    EXPECT_FALSE(focus.isActive());
    EXPECT_FALSE(focus.isFieldActive(0));

    put(info, "Focus/On", {}, 1);
    allSwitchesOff(info);
    put(info, "InputChannel/Focus/On", {3}, 1);
    onlyCategory(info, 3, "Focus/InputChannel/EQ");
    put(info, "MixBusType/Focus/On", {1}, 1);
    put(info, "ChannelLink/Focus/On", {}, 1);  // also names Setup, which a recall never imports
    ASSERT_EQ(focus.refresh(nullptr), 0u);
    EXPECT_TRUE(focus.isActive());
    EXPECT_TRUE(focus.isFieldActive(0));
    EXPECT_EQ(focus.getFieldFilter(4), &NullFilter::instance());

    const char* gain = "InputChannel/PEQ/Bank/Band/Gain";
    const uint32_t gainDefault = get(mixing, gain, {3, 0, 1, 2, 0});
    const uint32_t relationDefault = get(mixing, "InputChannel/Signal/Relation", {3, 0, 0});
    const std::vector<uint8_t> scene = exportAll(mixing);
    for (uint32_t ch : {3u, 4u})
        put(mixing, gain, {ch, 0, 1, 2, 0}, gainDefault + 60);
    put(mixing, "InputChannel/Signal/Relation", {3, 0, 0}, relationDefault == 1 ? 0 : 1);
    put(mixing, "InputChannel/HPF/On", {3, 0, 0}, 1);
    for (uint32_t mix = 0; mix < 6; ++mix)
        put(mixing, "Mix/MixMinus/Owner/InputChannel", {mix, 0, 0, 0}, 1);

    importThrough(mixing, scene, focus.getFieldFilter(0));
    EXPECT_EQ(get(mixing, gain, {3, 0, 1, 2, 0}), gainDefault);  // focused category
    EXPECT_EQ(get(mixing, "InputChannel/Signal/Relation", {3, 0, 0}), relationDefault);
    EXPECT_EQ(get(mixing, gain, {4, 0, 1, 2, 0}), gainDefault + 60);  // another channel
    EXPECT_EQ(get(mixing, "InputChannel/HPF/On", {3, 0, 0}), 1u);    // another category
    // The bus-type switch of element 1 covers the mixes 2 and 3.
    for (uint32_t mix = 0; mix < 6; ++mix)
        EXPECT_EQ(get(mixing, "Mix/MixMinus/Owner/InputChannel", {mix, 0, 0, 0}), mix == 2 || mix == 3 ? 0u : 1u)
            << mix;

    // The recall runs on a copy; switching the focus off lowers it.
    EXPECT_EQ(focus.refreshWithCache(nullptr, nullptr, true), 0u);
    EXPECT_TRUE(focus.isActive());
    put(info, "Focus/On", {}, 0);
    EXPECT_EQ(focus.refreshWithCache(nullptr, nullptr, true), 0u);
    EXPECT_FALSE(focus.isActive());
    EXPECT_EQ(focus.clear(), 0u);
    EXPECT_FALSE(focus.isActive());
}

TEST(FocusRecall, RackAllocationLetsTheRackLayoutThrough)
{
    Console console;
    FocusRecallImplForNimbus focus;
    ASSERT_EQ(focus.initialize(&console, nullptr, console.info.get()), 0u);
    put(*console.info, "Focus/On", {}, 1);
    allSwitchesOff(*console.info);
    const std::vector<uint8_t> scene = exportAll(*console.mixing);
    put(*console.mixing, "GEQRack2/SlotSize", {5}, 2);

    ASSERT_EQ(focus.refresh(nullptr), 0u);
    importThrough(*console.mixing, scene, focus.getFieldFilter(0));
    EXPECT_EQ(get(*console.mixing, "GEQRack2/SlotSize", {5}), 2u);  // switch off: kept out

    put(*console.info, "RackAllocation/Focus/On", {}, 1);
    ASSERT_EQ(focus.refresh(nullptr), 0u);
    importThrough(*console.mixing, scene, focus.getFieldFilter(0));
    EXPECT_NE(get(*console.mixing, "GEQRack2/SlotSize", {5}), 2u);
}

// A filter set copied from one export of the console's fields holds, flag
// for flag and byte for byte, what a second export of the same fields
// would: the filters make one export and copy it.
TEST(SceneFieldFilterSet, CopyOfOneExportEqualsASecondExport)
{
    Console console;
    MMS::IField& mixing = *console.mixing;
    const char* gain = "InputChannel/PEQ/Bank/Band/Gain";
    put(mixing, gain, {3, 0, 1, 2, 0}, get(mixing, gain, {3, 0, 1, 2, 0}) + 60);
    put(mixing, "InputChannel/HPF/On", {5, 0, 0}, 1);
    put(*console.tarn, "Trestle/InputPort/Phase", {0, 1}, 1);
    for (const bool initialBit : {false, true}) {
        SceneFieldFilterSet first, second, copied;
        ASSERT_EQ(first.createAll(&console, initialBit), 0u);
        ASSERT_EQ(second.createAll(&console, initialBit), 0u);
        copied.copyFrom(first);
        uint32_t made = 0;
        for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
            const uint32_t field = SceneFieldFilterSet::fieldIndexAt(n);
            const AbstractFilter& want = *second.fieldFilter(field);
            const AbstractFilter& got = *copied.fieldFilter(field);
            ASSERT_EQ(got.getSize(), want.getSize()) << field;
            made += want.getSize() != 0 ? 1 : 0;
            if (want.getSize() != 0)
                EXPECT_EQ(std::memcmp(got.getData(), want.getData(), want.getSize()), 0) << field;
            EXPECT_EQ(got.isActive(), want.isActive()) << field;
        }
        EXPECT_EQ(copied.active, second.active);
        EXPECT_GE(made, 5u);  // the console's fields each have a filter
    }
}

namespace {

// Non-default values in every field a filter covers: numbers and a string.
void changeValues(Console& console, uint32_t step)
{
    MMS::IField& mixing = *console.mixing;
    const char* gain = "InputChannel/PEQ/Bank/Band/Gain";
    put(mixing, gain, {3, 0, 1, 2, 0}, get(mixing, gain, {3, 0, 1, 2, 0}) + 60 + step);
    put(mixing, "InputChannel/HPF/On", {5 + step, 0, 0}, 1);
    fieldtest::put(mixing, "InputChannel/Signal/StereoInputType", {7, 0, 0},
                   OVariant(step == 0 ? "MONOx2" : "WIDE", 16));
    put(mixing, "GEQRack2/SlotSize", {5}, 2 + step);
    fieldtest::put(*console.coral, "CoralRack2/PlugIn/PluginName", {2, 3 + step}, OVariant("Reverb", 16));
    put(*console.tarn, "Trestle/InputPort/Phase", {0, 1}, 1 - step);
}

void expectSameBytes(const AbstractFilter& got, const AbstractFilter& want, uint32_t field)
{
    ASSERT_EQ(got.getSize(), want.getSize()) << field;
    if (want.getSize() != 0)
        EXPECT_EQ(std::memcmp(got.getData(), want.getData(), want.getSize()), 0) << field;
    EXPECT_EQ(got.isActive(), want.isActive()) << field;
}

} // namespace

// Clearing a filter's export rewrites every byte a value could reach: a
// cleared export made after the console's values changed equals one made
// before, which lets the filters be made when first used.
TEST(AbstractFilter, ClearedExportHoldsNoValue)
{
    Console console;
    SceneFieldFilterSet before;
    ASSERT_EQ(before.createAll(&console, false), 0u);
    changeValues(console, 0);
    changeValues(console, 1);
    SceneFieldFilterSet after;
    ASSERT_EQ(after.createAll(&console, false), 0u);
    uint32_t made = 0;
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
        const uint32_t field = SceneFieldFilterSet::fieldIndexAt(n);
        made += after.fieldFilter(field)->getSize() != 0 ? 1 : 0;
        expectSameBytes(*after.fieldFilter(field), *before.fieldFilter(field), field);
    }
    EXPECT_GE(made, 5u);
}

// A filter made with stored data, copied or handed over, holds what create
// and setData give, for data as long as the bitmap, shorter and longer.
TEST(AbstractFilter, CreateWithDataEqualsCreateThenSetData)
{
    Console console;
    changeValues(console, 0);
    for (const uint32_t field : {0u, 2u, 3u, 19u, 20u, 139u, 140u}) {
        AbstractFilter probe;
        probe.create(&console, field, true);  // none for a field the console lacks
        const uint32_t size = probe.getSize();
        for (const uint32_t length : {size, size / 2, size + 7}) {
            std::vector<uint8_t> stored(length);
            for (uint32_t k = 0; k < length; ++k)
                stored[k] = uint8_t(k * 31 + 7);
            AbstractFilter longWay, shortWay, taken;
            longWay.create(&console, field, false);
            const uint32_t longResult = longWay.setData(stored.data(), length);
            EXPECT_EQ(shortWay.createWithData(&console, field, stored.data(), length), longResult) << field;
            expectSameBytes(shortWay, longWay, field);
            // The data handed over instead of copied.
            EXPECT_EQ(taken.createWithData(&console, field, std::vector<uint8_t>(stored)), longResult) << field;
            expectSameBytes(taken, longWay, field);
        }
    }
}

// A focus filter that makes its sets when first used holds, byte for byte,
// what one that made them at initialisation held: stored filters given for
// some fields, the console's values changed before the sets are read, and
// the copy a recall with the focus off leaves answering.
TEST(FocusRecall, SetsMadeWhenUsedEqualSetsMadeAtInitialisation)
{
    Console console;
    changeValues(console, 0);
    // The long way, as the filter once did it: every set exported at
    // initialisation, then the stored filters set over it.
    SceneFieldFilterSet own, copy;
    ASSERT_EQ(own.createAll(&console, false), 0u);
    copy.copyFrom(own);
    std::vector<std::vector<uint8_t>> stored;
    for (const uint32_t field : {0u, 19u}) {
        AbstractFilter flags;
        ASSERT_EQ(flags.create(&console, field, true), 0u);
        std::vector<uint8_t> bytes(flags.getData(), flags.getData() + flags.getSize());
        bytes[bytes.size() / 2] ^= 0x5A;
        stored.push_back(bytes);
        ASSERT_EQ(own.fieldFilter(field)->setData(bytes.data(), uint32_t(bytes.size())), 0u);
    }
    own.active = true;

    FocusRecallImplForNimbus focus;
    ASSERT_EQ(focus.initialize(&console, nullptr, console.info.get()), 0u);
    ASSERT_EQ(focus.setFieldFilterData(0, stored[0].data(), uint32_t(stored[0].size())), 0u);
    ASSERT_EQ(focus.takeFieldFilterData(19, std::vector<uint8_t>(stored[1])), 0u);  // handed over
    changeValues(console, 1);
    EXPECT_TRUE(focus.isActive());
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
        const uint32_t field = SceneFieldFilterSet::fieldIndexAt(n);
        expectSameBytes(*focus.getFieldFilter(field), *own.fieldFilter(field), field);
    }

    // Focus off: the recall's copy answers, inactive, as the cleared export.
    FocusRecallImplForNimbus off;
    ASSERT_EQ(off.initialize(&console, nullptr, console.info.get()), 0u);
    put(*console.info, "Focus/On", {}, 0);
    ASSERT_EQ(off.refreshWithCache(nullptr, nullptr, true), 0u);
    EXPECT_FALSE(off.isActive());
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
        const uint32_t field = SceneFieldFilterSet::fieldIndexAt(n);
        expectSameBytes(*off.findFieldFilter(field), *copy.fieldFilter(field), field);
    }
}

namespace {

// One change of a filter set in a recall step: its own set or the scene's.
struct SetChange {
    bool own;
    enum Kind { Mark, Unmark, Data, All } kind;
    uint32_t field;
    const char* path;
    std::vector<int32_t> at;
};

void applyChanges(Console& console, SceneFieldFilterSet& set, const std::vector<SetChange>& changes, bool own)
{
    for (const SetChange& change : changes) {
        if (change.own != own)
            continue;
        AbstractFilter& filter = *set.fieldFilter(change.field);
        FilterAddress address;
        if (change.path != nullptr) {
            ASSERT_EQ(address.bind(console.getField(change.field), nullptr, change.path), 0u) << change.path;
            for (size_t l = 0; l < change.at.size() && l < FilterAddress::kMaxLevels; ++l)
                address.indices[l] = change.at[l];
        }
        switch (change.kind) {
        case SetChange::Mark: ASSERT_EQ(filter.setAddress(address), 0u) << change.path; break;
        case SetChange::Unmark: ASSERT_EQ(filter.clearAddress(address), 0u) << change.path; break;
        case SetChange::Data: {
            std::vector<uint8_t> bytes(filter.getSize() / 3 + 1);
            for (size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = uint8_t(k * 13 + change.field);
            ASSERT_EQ(filter.setData(bytes.data(), uint32_t(bytes.size())), 0u);
            break;
        }
        case SetChange::All: ASSERT_EQ(filter.setAll(), 0u); break;
        }
    }
}

} // namespace

// Forces the next clear or copy of every filter of the set to be made
// whole, as a filter that keeps no track of its changes makes it.
void forgetWhatIsKnown(SceneFieldFilterSet& set)
{
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n)
        set.fieldFilter(SceneFieldFilterSet::fieldIndexAt(n))->merge(NullFilter::instance());
}

// A recall clears the console's own set, marks it, copies it to the
// scene's set and marks that; a filter not changed since the last step is
// neither cleared nor copied again. Step after step both sets hold, byte
// for byte, what sets that clear and copy every filter whole hold.
TEST(AbstractFilter, SetsClearedAndCopiedOnlyWhereChangedEqualTheLongWay)
{
    using C = SetChange;
    const std::vector<std::vector<SetChange>> steps = {
        {},
        {{true, C::Mark, 0, "InputChannel/HPF/On", {2, -1, -1}}, {false, C::Mark, 19, "Trestle/InputPort/Phase", {0, 1}}},
        {{true, C::Mark, 0, "InputChannel/HPF/On", {2, -1, -1}}},
        {{false, C::Mark, 0, "InputChannel/HPF/On", {5, -1, -1}}},
        {{true, C::Data, 2, nullptr, {}}, {false, C::Unmark, 0, "InputChannel/HPF/On", {-1, -1, -1}}},
        {{true, C::All, 3, nullptr, {}}, {false, C::Data, 139, nullptr, {}}},
        {},
        {{true, C::Unmark, 19, "Trestle/InputPort/Phase", {0, 1}}},
        {},
    };
    Console console;
    changeValues(console, 0);
    SceneFieldFilterSet own, scene, longOwn, longScene;
    ASSERT_EQ(own.createAll(&console, false), 0u);
    scene.copyFrom(own);
    ASSERT_EQ(longOwn.createAll(&console, false), 0u);
    longScene.copyFrom(longOwn);
    for (size_t step = 0; step < steps.size(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        own.clearAll();
        applyChanges(console, own, steps[step], true);
        scene.copyFrom(own);
        applyChanges(console, scene, steps[step], false);

        forgetWhatIsKnown(longOwn);
        longOwn.clearAll();
        applyChanges(console, longOwn, steps[step], true);
        forgetWhatIsKnown(longScene);
        longScene.copyFrom(longOwn);
        applyChanges(console, longScene, steps[step], false);
        for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
            const uint32_t field = SceneFieldFilterSet::fieldIndexAt(n);
            expectSameBytes(*own.fieldFilter(field), *longOwn.fieldFilter(field), field);
            expectSameBytes(*scene.fieldFilter(field), *longScene.fieldFilter(field), field);
        }
    }

    // A filter moved away is empty, and so is a copy taken from it after.
    AbstractFilter first;
    ASSERT_EQ(first.create(&console, 0, false), 0u);
    AbstractFilter copy(first);
    AbstractFilter moved(std::move(first));
    EXPECT_GT(moved.getSize(), 0u);
    copy.assign(first);
    EXPECT_EQ(copy.getSize(), 0u);
    // A switch raised before there was a bitmap is lowered by clearing.
    AbstractFilter early;
    ASSERT_EQ(early.setData("x", 1), 0u);
    ASSERT_EQ(early.create(&console, 0, false), 0u);
    ASSERT_TRUE(early.isActive());
    EXPECT_EQ(early.clearAll(), 0u);
    EXPECT_FALSE(early.isActive());
}
