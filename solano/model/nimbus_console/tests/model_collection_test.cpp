// The model data of a UI side over the KX40 memories: root ids and entry
// names, the builder over all 256 roots of the define interface, addresses
// by path and by node ids, cards, preview and numbered twins, scaled values
// and the current-memory view.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "CollectionBuilder.h"
#include "CurrentMemoryView.h"
#include "DescriptorLoader.h"
#include "ModelDefineInterface.h"
#include "ModelResults.h"
#include "olib_OVariant.h"
#include "support/BootedConsoleTest.h"
#include "support/ConsoleRegistry.h"
#include "support/StandInRegistry.h"

using namespace ModelFramework;
using nimbus_test::readPath;
using nimbus_test::BootedConsoleTest;
using nimbus_test::ConsoleRegistry;
using nimbus_test::ScopedRegistry;
using nimbus_test::StandInRegistry;

namespace {

uint32_t size(const char* text)
{
    return uint32_t(std::strlen(text) + 1);
}

TEST(RootIds, EncodeDecodeAndNames)
{
    uint32_t id = 0;
    ASSERT_EQ(0u, encodeRootId(&id, 2, 0, 13, 4, kNoCard, kNoCard));
    EXPECT_EQ(0xFF040D02u, id);
    uint32_t unitType, variant, unit, kind, cardIndex, cardKind;
    ASSERT_EQ(0u, decodeRootId(0x12210D31u, &unitType, &variant, &unit, &kind, &cardIndex, &cardKind));
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 13, 0x21, 2, 1}),
              (std::vector<uint32_t>{unitType, variant, unit, kind, cardIndex, cardKind}));
    EXPECT_EQ(0x80000000u, encodeRootId(&id, 5, 0, 0, 0, kNoCard, kNoCard));
    EXPECT_EQ(0u, id);
    EXPECT_EQ(0x80000000u, encodeRootId(&id, 1, 0, 0, 54, kNoCard, kNoCard));

    struct Case {
        uint32_t unitType, unit;
        const char* name;
        uint32_t cardKind, cardIndex;
        const char* expected;  // null: refused
    };
    const Case cases[] = {
        {1, 0, "Mixing", kNoCard, kNoCard, "/Mixing"},
        {2, 13, "Processing", kNoCard, kNoCard, "/TARN101_Processing"},
        {3, 1, "Setup", kNoCard, kNoCard, "/CSIO01_Setup"},
        {1, 0, "CardSetup", 1, 2, "/CardSetup@PX2"},
        {2, 0, "CardSetup", 0, 3, "/TARN000_CardSetup@ZX3"},
        {4, 0, "Mixing", kNoCard, kNoCard, nullptr},
        {1, 100, "Mixing", kNoCard, kNoCard, nullptr},
        {1, 0, nullptr, kNoCard, kNoCard, nullptr},
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        const uint32_t r = formatRootEntryName(&out, c.unitType, c.unit, c.name, c.cardKind, c.cardIndex);
        if (c.expected) {
            EXPECT_EQ(0u, r);
            EXPECT_EQ(c.expected, out);
        } else {
            EXPECT_EQ(0x80000000u, r) << c.unitType << " " << c.unit;
            EXPECT_EQ("untouched", out);
        }
    }

    char text[8];
    uint32_t length = 0;
    EXPECT_EQ(0u, formatCardRootId(2, 7, text, sizeof text, &length));
    EXPECT_STREQ("WX7", text);
    EXPECT_EQ(0x80000000u, formatCardRootId(3, 1, text, sizeof text, &length));
    EXPECT_EQ(0x80000000u, formatCardRootId(1, 15, text, sizeof text, &length));

    uint32_t k = 0, i = 0;
    EXPECT_EQ(0u, parseCardText("PX2", &k, &i));
    EXPECT_EQ(1u, k);
    EXPECT_EQ(2u, i);
    EXPECT_EQ(0x80000000u, parseCardText("PX2a", &k, &i));
    parseCardText("QX1", &k, &i);
    EXPECT_EQ(kNoCard, k);
    EXPECT_EQ(kNoCard, i);
    EXPECT_TRUE(matchWildcard("/Mix*", "/Mixing"));
    EXPECT_TRUE(matchWildcard("/TARN1?1_*", "/TARN101_Setup"));
    EXPECT_FALSE(matchWildcard("/Mix?", "/Mixing"));
}

TEST(RootIds, DefineInterfaceListsTheConsolesRoots)
{
    UI::ModelDefineInterface define;
    const uint32_t roots = define.getEngineCount() * define.getEngineRootCount() +
                           define.getTarnGroupCount() * define.getTarnUnitsPerGroup() * define.getTarnRootCount() +
                           define.getConsoleRootCount() + define.getCsioUnitCount() * define.getCsioRootCount();
    EXPECT_EQ(256u, roots);
    EXPECT_STREQ("CurrentMixing", define.getRootEntryName(1));
    EXPECT_STREQ("Mixing", define.getRootItemName(1));
    EXPECT_STREQ("Console", define.getRootEntryName(53));
    EXPECT_EQ(nullptr, define.getRootEntryName(54));
    EXPECT_EQ(nullptr, define.getEngineRoot(33));
    // The index is read in its low 8 bits.
    EXPECT_EQ(define.getEngineRoot(0), define.getEngineRoot(0x100));
}

// The memories of a booted console, read and written through each test's collection.
class ModelData : public BootedConsoleTest {
protected:
    MMS::IField& memory(const char* itemPath) { return registry_->memory(itemPath); }
};

// A console with a card fitted in the engine's PX slot 2 (the card memory
// holds its root): a tree of the test's own, as no card can be fitted here.
class ModelDataWithCard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registry_ = new StandInRegistry;
        MMS::Field* cards = registry_->memory("Engine00/CardSetup");
        ASSERT_NE(nullptr, cards);
        static const char kCard[] =
            "<function name=\"PX\" collections=\"2\" parameters=\"1\" stringsize=\"0\" version=\"01.00.00 a\">"
            "<collections><collection name=\"Slot\" arraysize=\"4\">"
            "<parameter name=\"Gain\" type=\"int16_t\"><minimum>-100</minimum><maximum>100</maximum>"
            "<default>7</default></parameter></collection></collections></function>";
        const MMS::MmsSymbol* none = nullptr;
        ASSERT_FALSE(MMS::isFailure(mms_loadDefinitionXmlText(cards, "PX", 3, "PX2", 4, kCard, sizeof kCard,
                                                               MMS::kFinishReady, none, 0)));
    }
    static void TearDownTestSuite()
    {
        delete registry_;
        registry_ = nullptr;
    }

    void SetUp() override
    {
        scope_ = std::make_unique<ScopedRegistry>(registry_);
        builder_ = std::make_unique<ModelCoreCollectionBuilder>(12, &define_, 1, nullptr);
        ASSERT_EQ(0u, builder_->build(true));
        collection_ = builder_->getCollection();
        ASSERT_NE(nullptr, collection_);
    }
    void TearDown() override
    {
        builder_.reset();
        scope_.reset();
    }

    MMS::Field& memory(const char* itemPath) { return *registry_->memory(itemPath); }

    static StandInRegistry* registry_;
    UI::ModelDefineInterface define_;
    std::unique_ptr<ScopedRegistry> scope_;
    std::unique_ptr<ModelCoreCollectionBuilder> builder_;
    IModelDataCollection* collection_ = nullptr;
};

StandInRegistry* ModelDataWithCard::registry_ = nullptr;

TEST_F(ModelData, BuildMakesACoreForEveryRootAndReleasesEveryFacade)
{
    EXPECT_EQ(256u, builder_->getEntryCount());
    uint32_t unitType, unit, kind, withAccess = 0;
    for (uint32_t i = 0; i < builder_->getEntryCount(); ++i)
        withAccess += builder_->getEntry(i, &unitType, &unit, &kind) != nullptr;
    EXPECT_EQ(256u, withAccess);
    const auto paths = registry_->acquiredPaths();
    for (const char* path : {"Engine00/Mixing", "Engine00/PreviewMixing", "Engine01/SnakeNetwork",
                             "Engine00/SnakeNetwork", "TARN101/Processing", "TARN111/PreviewProcessing",
                             "CSIO01/Setup", "ConsoleRecallSafe2", "ToDevCtrl"})
        EXPECT_NE(paths.end(), std::find(paths.begin(), paths.end(), path)) << path;
    EXPECT_EQ(nullptr, builder_->findCore(5, 0, 0));
    ASSERT_NE(nullptr, builder_->findCore(2, 23, 7));

    // A second build acquires nothing more and serves the same memories.
    const size_t held = registry_->held();
    ASSERT_EQ(0u, builder_->build(true));
    EXPECT_EQ(held, registry_->held());
    collection_ = builder_->getCollection();
    EXPECT_FALSE(failed(collection_->setValue("/TARN111_Setup/Unit/Name", 0, OVariant("stage left", 16), false, 0)));
    builder_.reset();
    EXPECT_EQ(0u, registry_->held());
    EXPECT_STREQ("stage left", readPath(memory("TARN111/Setup"), "Unit/Name", {}).getString());
}

TEST_F(ModelData, AnAddressReadsAndWritesByPathAndByNodeIds)
{
    const char* address = "/Mixing/InputChannel:5/PEQ:0/Bank:1/Band:2/Frequency:0";
    uint32_t result = 1;
    // The KX40 model object writes from its own worker thread.
    std::thread worker([&] { result = collection_->setValue(address, size(address), OVariant(int32_t(12345)), false, 0); });
    worker.join();
    ASSERT_FALSE(failed(result));
    EXPECT_EQ(12345, int32_t(collection_->getValue(address, size(address), false).getInteger()));
    EXPECT_EQ(12345, int32_t(readPath(memory("Engine00/Mixing"), "InputChannel/PEQ/Bank/Band/Frequency", {5, 0, 1, 2, 0})
                         .getInteger()));

    std::vector<uint32_t> array(collection_->getIdArraySize(nullptr), 0);
    ASSERT_EQ(0u, collection_->getNodeIds(array.data(), uint32_t(array.size()), nullptr, address, size(address),
                                          nullptr));
    EXPECT_EQ(5u, array[1]);
    const uint32_t depth = (uint32_t(array.size()) - 2) / 2;
    EXPECT_EQ((std::vector<uint32_t>{5, 0, 1, 2, 0}),
              std::vector<uint32_t>(array.begin() + 2 + depth, array.begin() + 2 + depth + 5));
    uint32_t error = 1;
    EXPECT_EQ(12345, int32_t(collection_->getValueByIds(array.data(), uint32_t(array.size()), 0, 0, &error).getInteger()));
    ASSERT_EQ(0u, collection_->setIndex(array.data(), uint32_t(array.size()), 1, 6));
    EXPECT_FALSE(failed(collection_->setValueByIds(array.data(), uint32_t(array.size()), OVariant(int32_t(2000)), 0)));
    EXPECT_EQ(2000, int32_t(collection_->getValue("/Mixing/InputChannel:6/PEQ:0/Bank:1/Band:2/Frequency", 0, false)
                        .getInteger()));

    // A level written without an index keeps index 0 whatever follows it.
    const char* bus = "/Mixing/Surround/DownMix:0/SurroundBus:3/Level:0";
    ASSERT_FALSE(failed(collection_->setValue(bus, size(bus), OVariant(int32_t(-600)), false, 0)));
    EXPECT_EQ(-600, int32_t(readPath(memory("Engine00/Mixing"), "Surround/DownMix/SurroundBus/Level", {0, 0, 3, 0}).getInteger()));
    // A marker after the parameter names the same element.
    EXPECT_EQ(-600, int32_t(collection_->getValue("/Mixing/Surround/DownMix:0/SurroundBus:3/Level:0/72-87", 0, false)
                        .getInteger()));
}

// A write by the node ids an address resolved to is the write by the
// address: the same stored value and the same result, a refusal included.
TEST_F(ModelData, AWriteByKeptNodeIdsIsTheWriteByItsAddress)
{
    const struct {
        const char* address;
        OVariant value;
    } cases[] = {
        {"/Mixing/InputChannel:5/PEQ:0/Bank:1/Band:2/Frequency:0", OVariant(int32_t(12345))},
        {"/Mixing/InputChannel:7/Fader:0/Level:0", OVariant(int32_t(-1200))},
        {"/Mixing/InputChannel:7/Fader:0/Level:0", OVariant(int32_t(-99999999))},
        {"/Mixing/InputChannel:7/Fader:0/Level:0", OVariant("loud", 8)},
        {"/Mixing/Surround/DownMix:0/SurroundBus:3/Level:0", OVariant(int32_t(-600))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const OVariant before = collection_->getValue(c.address, size(c.address), false);
        const uint32_t byPath = collection_->setValue(c.address, size(c.address), c.value, false, 0);
        const OVariant afterPath = collection_->getValue(c.address, size(c.address), false);
        ASSERT_FALSE(failed(collection_->setValue(c.address, size(c.address), before, false, 0)));

        std::vector<uint32_t> array(collection_->getIdArraySize(nullptr), 0);
        ASSERT_EQ(0u, collection_->getNodeIds(array.data(), uint32_t(array.size()), nullptr, c.address,
                                              size(c.address), nullptr));
        EXPECT_EQ(byPath, collection_->setValueByIdsAsAddressed(array.data(), uint32_t(array.size()), c.value));
        EXPECT_TRUE(collection_->getValue(c.address, size(c.address), false).equals(afterPath));
    }
    // An array of no root or cut short writes nothing.
    std::vector<uint32_t> array(collection_->getIdArraySize(nullptr), 0);
    const char* level = "/Mixing/InputChannel:7/Fader:0/Level:0";
    ASSERT_EQ(0u, collection_->getNodeIds(array.data(), uint32_t(array.size()), nullptr, level, size(level), nullptr));
    const OVariant held = collection_->getValue(level, size(level), false);
    EXPECT_TRUE(failed(collection_->setValueByIdsAsAddressed(array.data(), 3, OVariant(int32_t(-5)))));
    array[0] = kNothingMatched;
    EXPECT_TRUE(failed(collection_->setValueByIdsAsAddressed(array.data(), uint32_t(array.size()), OVariant(int32_t(-5)))));
    EXPECT_TRUE(collection_->getValue(level, size(level), false).equals(held));
}

// Readers on several tasks read by node ids at the same time: each one gets
// the value of its own address, never another reader's.
TEST_F(ModelData, ReadersOnSeveralTasksEachGetTheirOwnValueByNodeIds)
{
    constexpr int kReaders = 4, kReads = 20000;
    std::vector<std::vector<uint32_t>> arrays;
    for (int i = 0; i < kReaders; ++i) {
        const std::string address = "/Mixing/InputChannel:" + std::to_string(i) + "/Fader:0/Level:0";
        ASSERT_FALSE(failed(collection_->setValue(address.c_str(), 0, OVariant(int32_t(-1000 - i)), false, 0)));
        arrays.emplace_back(collection_->getIdArraySize(nullptr), 0);
        ASSERT_EQ(0u, collection_->getNodeIds(arrays.back().data(), uint32_t(arrays.back().size()), nullptr,
                                              address.c_str(), uint32_t(address.size() + 1), nullptr));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&, i] {
            std::vector<uint32_t> array = arrays[size_t(i)];
            for (int n = 0; n < kReads; ++n) {
                uint32_t error = 1;
                const OVariant v = collection_->getValueByIds(array.data(), uint32_t(array.size()), 0, 0, &error);
                if (error != 0 || int32_t(v.getInteger()) != -1000 - i)
                    ++wrong;
            }
        });
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ModelData, AddressesThatDoNotResolve)
{
    struct Case {
        const char* address;
        uint32_t code;
    };
    const Case cases[] = {
        {"Mixing/InputChannel:0/Fader/Level", 0x8000000Du},   // no leading slash
        {"//Mixing/InputChannel:0/Fader/Level", 0x8000000Du}, // two
        {"/Mixed/InputChannel:0/Fader/Level", 0x8000000Du},
        {"/Mixing/InputChannel:0/Fader/Loudness", 0x8000000Du},
        {"/CardSetup@PX2", 0x80000000u},
        {"/CardSetup@/Slot:0/Gain", 0x80000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, collection_->setValue(c.address, size(c.address), OVariant(int32_t(1)), false, 0))
            << c.address;
        EXPECT_EQ(OVariant::TYPE_EMPTY, collection_->getValue(c.address, size(c.address), false).getType()) << c.address;
    }
    EXPECT_EQ(0x80000000u, collection_->getScaling("/Nowhere/Level", 0));
    EXPECT_EQ(OVariant::TYPE_EMPTY, collection_->getMinValue("/Nowhere/Level", 0).getType());
    EXPECT_TRUE(failed(collection_->setValue("/Mixing/InputChannel:144/Fader/Level:0", 0, OVariant(int32_t(0)),
                                             false, 0)));
}

// An address is looked up by name once and its ids kept: read again it
// still names its own element and gives the memory's present value, and one
// that did not resolve is refused every time.
TEST_F(ModelData, AnAddressReadAgainNamesItsOwnElementAndPresentValue)
{
    MMS::IField& mixing = memory("Engine00/Mixing");
    const uint32_t channels[] = {5, 50, 6, 5};
    for (int pass = 0; pass < 3; ++pass) {
        for (uint32_t ch : channels) {
            const std::string address = "/Mixing/InputChannel:" + std::to_string(ch) + "/Fader/Level:0";
            const int32_t written = -int32_t(100 * ch) - pass;
            const uint32_t indices[8] = {ch};
            ASSERT_FALSE(MMS::isFailure(mixing.setPrm(OVariant(written), nullptr, "InputChannel/Fader/Level", 25,
                                                      indices, 8, false, 0, 0, 0, nullptr)));
            EXPECT_EQ(written, int32_t(collection_->getValue(address.c_str(), 0, false).getInteger()))
                << address << " pass " << pass;
            // By the collection, then read beside it.
            ASSERT_FALSE(failed(collection_->setValue(address.c_str(), 0, OVariant(written - 1), false, 0)));
            EXPECT_EQ(written - 1, int32_t(readPath(mixing, "InputChannel/Fader/Level", {ch, 0}).getInteger()))
                << address;
        }
        // A pattern and the name it matches are one element.
        EXPECT_EQ(-501 - pass, int32_t(collection_->getValue("/Mix*/InputChannel:5/Fader/Level:0", 0, false)
                                           .getInteger()));
        EXPECT_EQ(OVariant::TYPE_EMPTY,
                  collection_->getValue("/Mixing/InputChannel:0/Fader/Loudness", 0, false).getType());
        EXPECT_EQ(OVariant::TYPE_EMPTY,
                  collection_->getValue("/Mixing/InputChannel:144/Fader/Level:0", 0, false).getType());
    }
}

// Two threads reading and writing addresses of their own at once, more than
// the kept addresses' first table holds: each gets its own elements.
TEST_F(ModelData, AddressesKeptFromTwoThreadsAtOnceStayApart)
{
    auto valueOf = [](uint32_t ch, uint32_t bank, uint32_t band) { return int32_t(2000 + ch * 40 + bank * 4 + band); };
    auto addressOf = [](uint32_t ch, uint32_t bank, uint32_t band) {
        return "/Mixing/InputChannel:" + std::to_string(ch) + "/PEQ:0/Bank:" + std::to_string(bank) +
               "/Band:" + std::to_string(band) + "/Frequency:0";
    };
    std::atomic<int> wrong{0};
    auto work = [&](uint32_t first) {
        for (int pass = 0; pass < 2; ++pass)
            for (uint32_t ch = first; ch < 144; ch += 2)
                for (uint32_t bank = 0; bank < 2; ++bank)
                    for (uint32_t band = 0; band < 3; ++band) {
                        const std::string address = addressOf(ch, bank, band);
                        if (pass == 0
                            && failed(collection_->setValue(address.c_str(), 0, OVariant(valueOf(ch, bank, band)),
                                                            false, 0)))
                            ++wrong;
                        if (int32_t(collection_->getValue(address.c_str(), 0, false).getInteger())
                            != valueOf(ch, bank, band))
                            ++wrong;
                    }
    };
    std::thread even(work, 0), odd(work, 1);
    even.join();
    odd.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(valueOf(143, 1, 2),
              int32_t(readPath(memory("Engine00/Mixing"), "InputChannel/PEQ/Bank/Band/Frequency", {143, 0, 1, 2, 0})
                          .getInteger()));
}

TEST_F(ModelDataWithCard, ACardQualifierPicksTheCardsRoot)
{
    const char* gain = "/CardSetup@PX2/Slot:3/Gain";
    EXPECT_EQ(7, int32_t(collection_->getValue(gain, size(gain), false).getInteger()));
    ASSERT_FALSE(failed(collection_->setValue(gain, size(gain), OVariant(int32_t(-40)), false, 0)));
    OVariant value;
    const uint32_t indices[8] = {3};
    memory("Engine00/CardSetup").getPrm(&value, nullptr, "PX2", "Slot/Gain", 10, indices, 8, false, 0);
    EXPECT_EQ(-40, int32_t(value.getInteger()));
    // No card of that kind and index: the field's first root.
    EXPECT_EQ(-40, int32_t(collection_->getValue("/CardSetup@ZX2/Slot:3/Gain", 0, false).getInteger()));
}

TEST_F(ModelData, PreviewAndNumberedTwinsSwitchTheServedMemory)
{
    const uint32_t first[8] = {0};
    memory("Engine00/Mixing").setPrm(OVariant(int32_t(100)), nullptr, "InputChannel/Fader/Level", 25, first, 8,
                                     false, 0, 0, 0, nullptr);
    memory("Engine00/PreviewMixing").setPrm(OVariant(int32_t(-500)), nullptr, "InputChannel/Fader/Level", 25, first,
                                            8, false, 0, 0, 0, nullptr);
    const char* level = "/Mixing/InputChannel:0/Fader/Level";
    const char* current = "/CurrentMixing/InputChannel:0/Fader/Level";
    EXPECT_EQ(100, int32_t(collection_->getValue(level, 0, false).getInteger()));
    builder_->selectPreviewMemory(true);
    EXPECT_EQ(-500, int32_t(collection_->getValue(level, 0, false).getInteger()));
    EXPECT_EQ(100, int32_t(collection_->getValue(current, 0, false).getInteger()));
    builder_->selectPreviewMemory(false);
    EXPECT_EQ(100, int32_t(collection_->getValue(level, 0, false).getInteger()));

    const uint32_t unit[8] = {0, 3};
    memory("Engine01/SnakeNetwork").setPrm(OVariant(uint32_t(41)), nullptr, "SnakeNetwork/Unit/UnitID", 25, unit, 8,
                                           false, 0, 0, 0, nullptr);
    memory("Engine00/SnakeNetwork").setPrm(OVariant(uint32_t(40)), nullptr, "SnakeNetwork/Unit/UnitID", 25, unit, 8,
                                           false, 0, 0, 0, nullptr);
    const char* id = "/SnakeNetwork/SnakeNetwork:0/Unit:3/UnitID";
    EXPECT_EQ(41, int32_t(collection_->getValue(id, 0, false).getInteger()));
    builder_->selectNumberedTwin(true);
    EXPECT_EQ(40, int32_t(collection_->getValue(id, 0, false).getInteger()));
    EXPECT_EQ(41, int32_t(collection_->getValue("/SnakeNetwork1/SnakeNetwork:0/Unit:3/UnitID", 0, false).getInteger()));
}

TEST_F(ModelData, ScaledValuesConvertByTheParametersType)
{
    const char* level = "/Mixing/Mix:2/Fader/Level:0";  // hundredths of a dB, signed
    ASSERT_EQ(100u, collection_->getScaling(level, 0));
    ASSERT_FALSE(failed(collection_->setValue(level, 0, OVariant(-6.5f), true, 0)));
    EXPECT_EQ(-650, int32_t(collection_->getValue(level, 0, false).getInteger()));
    const OVariant scaled = collection_->getValue(level, 0, true);
    EXPECT_EQ(OVariant::TYPE_FLOAT, scaled.getType());
    EXPECT_FLOAT_EQ(-6.5f, float(scaled.getFloat()));
    // 0.004 dB rounds to the nearest step.
    ASSERT_FALSE(failed(collection_->setValue(level, 0, OVariant(-0.006f), true, 0)));
    EXPECT_EQ(-1, int32_t(collection_->getValue(level, 0, false).getInteger()));
    // Beyond what the stored 16 bits hold: refused, nothing written.
    EXPECT_TRUE(failed(collection_->setValue(level, 0, OVariant(400.0f), true, 0)));
    EXPECT_EQ(-1, int32_t(collection_->getValue(level, 0, false).getInteger()));
}

TEST_F(ModelData, PatternsAndChildQueries)
{
    std::vector<uint32_t> array(collection_->getIdArraySize(nullptr), 0);
    std::vector<uint32_t> matches;
    ASSERT_EQ(0u, collection_->getNodeIds(array.data(), uint32_t(array.size()), nullptr, "/TARN10?_Setup/Unit/Name",
                                          24, &matches));
    EXPECT_EQ(10u, matches.size());
    uint32_t error = 1;
    EXPECT_EQ(0xFFFFFFFEu, collection_->getChildCount(nullptr, "/", 2, &error));
    EXPECT_EQ(0u, error);

    struct Counter : IElementVisitor {
        uint32_t visit(const OVariant&, const std::vector<uint32_t>&) override { return ++count, 0; }
        int count = 0;
    } visitor;
    EXPECT_EQ(0u, collection_->forEachElement("/TARN0*_Setup/Unit/Name", 23, 0, &visitor));
    EXPECT_EQ(12, visitor.count);

    // A root pattern without a match list reads and writes what the root it
    // matches holds, the rest of the address taken after the pattern.
    const char* exact = "/Mixing/InputChannel:5/Fader/Level:0";
    ASSERT_FALSE(failed(collection_->setValue(exact, 0, OVariant(int32_t(-1234)), false, 0)));
    for (const char* pattern : {"/Mix*/InputChannel:5/Fader/Level:0", "/Mixin?/InputChannel:5/Fader/Level:0"}) {
        EXPECT_EQ(-1234, int32_t(collection_->getValue(pattern, 0, false).getInteger())) << pattern;
        std::vector<uint32_t> ids(collection_->getIdArraySize(nullptr), 0);
        EXPECT_EQ(0u, collection_->getNodeIds(ids.data(), uint32_t(ids.size()), nullptr, pattern,
                                              uint32_t(std::strlen(pattern) + 1), nullptr))
            << pattern;
    }
    ASSERT_FALSE(failed(collection_->setValue("/Mix*/InputChannel:5/Fader/Level:0", 0, OVariant(int32_t(-99)),
                                              false, 0)));
    EXPECT_EQ(-99, int32_t(collection_->getValue(exact, 0, false).getInteger()));
}

TEST(CurrentMemoryView, RewritesTheRootOnce)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/Mixing/InputChannel/Surround/Pan/ToL", "/CurrentMixing/InputChannel/Surround/Pan/ToL"},
        {"Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/FollowPan:0", "CurrentMixing/#ChType:#Ch/ToMatrix:#MatrixNo/FollowPan:0"},
        {"/CoralRack/CoralRack2:#RackNo/PlugIn:#SlotNo/LR:#LR/Bypass:0",
         "/CurrentCoralRack/CoralRack2:#RackNo/PlugIn:#SlotNo/LR:#LR/Bypass:0"},
        {"/Processing/", "/CurrentProcessing/"},
        {"TARN000_Processing", "TARN000_CurrentProcessing"},
        {"/SceneInfo/Playback:0/On", "/CurrentSceneInfo/Playback:0/On"},
        {"/Overlay/DCA:*/Fader:0/Exclude:0", "/Overlay/DCA:*/Fader:0/Exclude:0"},
        {"/Setup/Mix/MuteSafe/On", "/Setup/Mix/MuteSafe/On"},
        {"/PreviewMixing", "/PreviewMixing"},
        {"/CurrentMixing/Mix:0", "/CurrentMixing/Mix:0"},
        {"/Setup/TARN000_Processing", "/Setup/TARN000_CurrentProcessing"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(out, ModelCoreCollectionNimbusForCurrentWrapper::rewrite(in)) << in;
        EXPECT_EQ(out, ModelCoreCollectionNimbusForCurrentWrapper::rewrite(out)) << out;
    }
    // One replacement per text: a deeper "_Processing" stays behind a
    // rewritten root (and goes on a second pass).
    EXPECT_EQ("/CurrentMixing/TARN000_Processing",
              ModelCoreCollectionNimbusForCurrentWrapper::rewrite("/Mixing/TARN000_Processing"));
}

TEST_F(ModelData, TheCurrentMemoryViewReadsTheCurrentMemory)
{
    ModelCoreCollectionNimbusForCurrentWrapper view(*collection_);
    builder_->selectPreviewMemory(true);
    const char* level = "/Mixing/InputChannel:1/Fader/Level";
    ASSERT_FALSE(failed(view.setValue(level, 4, OVariant(int32_t(-1200)), false, 0)));
    EXPECT_EQ(-1200, int32_t(readPath(memory("Engine00/Mixing"), "InputChannel/Fader/Level", {1}).getInteger()));
    EXPECT_NE(-1200, collection_->getValue(level, 0, false).getInteger());
    EXPECT_EQ(-1200, int32_t(view.getValue(level, 4, false).getInteger()));
}

TEST(ModelDataBuild, ARootTheRegistryCannotServeFailsTheBuild)
{
    StandInRegistry registry;
    registry.refused = {"TARN105/Setup"};
    ScopedRegistry scope(&registry);
    UI::ModelDefineInterface define;
    {
        ModelCoreCollectionBuilder builder(13, &define, 2, nullptr);
        EXPECT_EQ(0x80000007u, builder.build(true));
        EXPECT_EQ(nullptr, builder.getCollection());
    }
    EXPECT_EQ(0u, registry.held());
}

} // namespace
