// The KX3B model object: its parameter table, values, scenes and libraries,
// the record exchange with the file codec and the codec itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "JN8S.h"
#include "KX3BCodec.h"
#include "KX3BModel.h"
#include "KX3BTables.h"
#include "ModelFiles.h"
#include "mixport/OptionKeys.h"
#include "utilities/Exceptions.h"
#include "utilities/Parameter.h"

namespace kx3b {
namespace {

// The models throw exceptions by pointer; the catcher owns them at once.
template <typename E, typename F>
void ExpectThrowOwned(F&& call) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (E* raw) {
        std::unique_ptr<E> owned(raw);
    }
}

// A request that answers the given options, -1 for any other.
struct Options : IConversionDescription {
    std::map<std::string, int> values;
    IConversionSource* source() override { return nullptr; }
    int targetCount() override { return 0; }
    IConversionTarget* target(int) override { return nullptr; }
    int fromScene() override { return 1; }
    int toScene() override { return 1; }
    int option(QString key) override {
        const auto it = values.find(key.toStdString());
        return it == values.end() ? -1 : it->second;
    }
    void setLibraryConvert(bool) override {}
    void setCategory(int) override {}
};

struct ModelTest : ::testing::Test {
    KX3BModel m;
    std::unique_ptr<IParameter> P(const char* name) { return std::unique_ptr<IParameter>(m.CreateParameter(name)); }
    void Set(const char* name, int index, int sub, int value) { m.SetValue(P(name).get(), index, value, sub); }
    int Get(const char* name, int index, int sub) { return m.GetValue(P(name).get(), index, sub); }
};

TEST_F(ModelTest, EveryParameterRowNamesAPositionOfItsElement) {
    for (const ParameterRow& row : kParameterTable) {
        SCOPED_TRACE(row.name);
        CElement* element = m.Memory().Element(row.element);
        ASSERT_NE(element, nullptr);
        EXPECT_LE(row.subLast, int(element->ParamCount()) - 1);
        // Rows may reach beyond the element's channels; reading there gives
        // the default, never a fault.
        std::unique_ptr<IParameter> p(m.CreateParameter(row.name));
        EXPECT_EQ(p->GetId(), row.element);
        EXPECT_EQ(p->GetStart(), row.first);
        EXPECT_EQ(p->GetEnd(), row.last);
        EXPECT_EQ(p->SubIndexStart(), row.subFirst);
        EXPECT_EQ(p->SubIndexEnd(), row.subLast);
        (void)m.GetValue(p.get(), row.last, row.subLast);
        EXPECT_EQ(FindParameter(row.name), &row);
    }
}

TEST_F(ModelTest, LookupsByName) {
    int a, b, c, d;
    m.LookupParameterRanges("kHB632/kHB632Gain3/1-8", a, b, c, d);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({0, 7, 7, 7}));
    EXPECT_EQ(P("kHB632/kHB632Gain3/1-8")->GetId(), 145);
    m.LookupParameterRanges("kInputPan/Stin", a, b, c, d);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({48, 55, 1, 1}));
    // Input EQ is one parameter over its 23 words.
    try {
        m.CreateParameter("kInputEQ/kEQ1Type");
        ADD_FAILURE();
    } catch (ParameterNotFoundException* e) {
        EXPECT_STREQ(e->what(), "Parameter Id not found");
        delete e;
    }
    // An unknown name in the range lookup is the same clear error.
    ExpectThrowOwned<ParameterNotFoundException>([&] { m.LookupParameterRanges("kNoSuchName", a, b, c, d); });
    EXPECT_TRUE(m.IsOutputParameter(P("kMixEQ").get()));
    EXPECT_TRUE(m.IsOutputParameter(P("kPEQ/kEQ1G").get()));
    EXPECT_FALSE(m.IsOutputParameter(P("kInputEQ").get()));
    EXPECT_FALSE(m.IsOutputParameter(nullptr));
}

TEST_F(ModelTest, ValuesAndTheLibraryModePairRule) {
    Set("kInputFader", 3, 0, 100);
    EXPECT_EQ(Get("kInputFader", 3, 0), 100);
    Set("kInputFader", 3, 0, 100);  // unchanged: success
    // Outside library mode nothing pairs, and the console refuses a balance
    // on a channel that is not paired (0 is no balance and passes).
    ExpectThrowOwned<MixerException>([&] { Set("kMixBalance", 0, 0, 5); });
    ExpectThrowOwned<MixerException>([&] { Set("kStereoBalance", 2, 0, -5); });
    EXPECT_EQ(Get("kMixPair", 0, 0), 0);
    EXPECT_EQ(Get("kMixBalance", 0, 0), 0);
    Set("kMixBalance", 0, 0, 0);
    Set("kMixPair", 4, 0, 1);
    Set("kMixBalance", 4, 0, 5);
    EXPECT_EQ(Get("kMixBalance", 4, 0), 5);
    m.PreLibraryConversionSetup();
    Set("kMixBalance", 0, 0, 5);
    EXPECT_EQ(Get("kMixPair", 0, 0), 1);
    Set("kMatrixBalance/1", 0, 0, 3);
    EXPECT_EQ(Get("kMatrixPair", 0, 0), 1);
    m.PostLibraryConversionSetup();
    EXPECT_EQ(Get("kMixPair", 0, 0), 0);
    EXPECT_EQ(Get("kMatrixPair", 0, 0), 0);
}

// A converted value that a KX3B rule refuses is a refused value, whichever
// way the rule says no (a value rule's refusal, or a related rule that leaves
// the value unwritten): the model throws and the element keeps what it had.
// A value the element already holds, or one it takes within its limits, is
// written.
TEST_F(ModelTest, ValuesTheRulesRefuseAreRefused) {
    struct Case {
        const char* what;
        const char* name;
        int index, sub, value;
        bool refused;
        int after;
    };
    const Case cases[] = {
        {"a balance on an unpaired mix", "kMixBalance", 0, 0, 5, true, 0},
        {"the LFE send outside a surround mode", "kInputSurround/kSurroundLFE", 3, 3, 1, true, 0},
        {"the value the element holds", "kInputSurround/kSurroundLFE", 3, 3, 0, false, 0},
        {"a fader above its top", "kInputFader", 3, 0, 100000, false, m.GetMaxValue(P("kInputFader").get(), 3, 0)},
        // Taken at the top the fader already holds: unchanged, and written.
        {"a fader above its top once more", "kInputFader", 3, 0, 100000, false,
         m.GetMaxValue(P("kInputFader").get(), 3, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refused)
            ExpectThrowOwned<MixerException>([&] { Set(c.name, c.index, c.sub, c.value); });
        else
            Set(c.name, c.index, c.sub, c.value);
        EXPECT_EQ(Get(c.name, c.index, c.sub), c.after);
    }
}

TEST_F(ModelTest, LibraryConversionGivesTheShortNamesBack) {
    Set("kNameInputChannel/kNameShort", 0, 0, 0x4B69636B);
    m.PreLibraryConversionSetup();
    EXPECT_EQ(Get("kNameInputChannel/kNameShort", 0, 0), 0x20202020);
    m.PostLibraryConversionSetup();
    EXPECT_EQ(Get("kNameInputChannel/kNameShort", 0, 0), 0x4B69636B);
}

TEST_F(ModelTest, ScenesTitlesCommentsAndTheScratchScene) {
  try {
    Set("kInputFader", 0, 0, 77);
    m.StoreCurrentSceneMemory(5);
    m.SetTitle("A title longer than sixteen", 5);
    EXPECT_EQ(m.GetTitle(5), "A title longer t");
    m.SetTitle("Abc", 5);
    EXPECT_EQ(m.GetTitle(5), "Abc             ");
    m.SetComment("Scene", 5);
    EXPECT_EQ(m.GetComment(5), "Scene" + std::string(27, ' '));
    const DateTime when{26, 1, 2, 3, 4, 5};
    m.SetDateTime(when, 5);
    EXPECT_EQ(m.GetDateTime(5), when);
    m.SetProtect(true, 5);
    EXPECT_TRUE(m.GetProtect(5));
    m.ResetMixerMemory(nullptr);
    EXPECT_NE(Get("kInputFader", 0, 0), 77);
    m.SetCurrentSceneMemory(5);
    EXPECT_EQ(Get("kInputFader", 0, 0), 77);
    ExpectThrowOwned<MixerException>([&] { m.SetCurrentSceneMemory(400); });
    m.SetProtect(false, 5);
    m.PreConversionSetup();
    EXPECT_TRUE(m.SceneLibraryHasData(301));
    m.PostConversionSetup();
    EXPECT_FALSE(m.SceneLibraryHasData(301));
    // Category titles: none for a category without a library.
    EXPECT_EQ(m.GetTitle(81, 1), std::string(16, '\0'));
    EXPECT_EQ(m.GetComment(81, 1), "");
  } catch (MixerException* e) { ADD_FAILURE() << e->what() << " " << std::hex << e->code(); delete e; }
}

// A comment set through a category is padded with zeros, one set through a
// scene number with spaces. Only scenes keep comments: the records of the
// other libraries have no room for one, so a comment for them is refused
// with the library's status and stored nowhere.
TEST_F(ModelTest, CommentsAreKeptForScenesOnly) {
  try {
    m.StoreCurrentSceneMemory(7);
    m.SetComment("Lib", 16, 7);
    char field[33] = {};
    ASSERT_EQ(m.Memory().Library(0)->GetComment(7, field), kOk);
    EXPECT_EQ(std::string(field, 32), "Lib" + std::string(29, '\0'));
    EXPECT_EQ(m.GetComment(16, 7), "Lib");
    m.SetComment("Lib", 7);
    EXPECT_EQ(m.GetComment(7), "Lib" + std::string(29, ' '));
  } catch (MixerException* e) { ADD_FAILURE() << e->what() << " " << std::hex << e->code(); delete e; }
    CLibraryBase& patches = *m.Memory().Library(1);
    const uint32_t entry = patches.GetLastPresetEntry() + 1;
    ASSERT_EQ(patches.StoreEntry(0, 0, entry, kAllPlanes, 0, false), kOk);
    std::vector<uint8_t> before(patches.GetEntrySize()), after(before.size());
    ASSERT_EQ(patches.GetEntryDataAsStored(entry, before.data(), uint32_t(before.size())), kOk);
    try {
        m.SetComment("Patch", 55, int(entry));
        ADD_FAILURE() << "no exception";
    } catch (MixerException* e) {
        EXPECT_STREQ(e->what(), "Failed to set library comment");
        EXPECT_EQ(e->code(), -3);  // the library has no comments
        delete e;
    }
    ASSERT_EQ(patches.GetEntryDataAsStored(entry, after.data(), uint32_t(after.size())), kOk);
    EXPECT_EQ(before, after);
}

TEST_F(ModelTest, StoringASceneStoresTheLinkedPatchLibraries) {
    CLibraryBase* patch = m.Memory().Library(1);
    std::unique_ptr<IParameter> link(new Parameter(&m, 15, "link", 0, 0, 0, 1));
    std::unique_ptr<IParameter> status(new Parameter(&m, 302, "status", 0, 11, 0, 13));
    const uint32_t free = patch->FindFirstFreeEntry();
    ASSERT_FALSE(patch->HasData(free, false));
    m.SetValue(status.get(), 1, 1, 13);  // automatic store of the input patch library on
    m.StoreCurrentSceneMemory(2);
    EXPECT_TRUE(patch->HasData(free, false));
    EXPECT_EQ(m.GetValue(link.get(), 0, 1), int(free) + 1);
    EXPECT_EQ(m.GetValue(link.get(), 0, 0), 1);
    // Without the automatic store, a current entry that holds data keeps the link as it is.
    m.SetValue(status.get(), 1, 0, 13);
    m.SetValue(link.get(), 0, 0, 0);
    m.StoreCurrentSceneMemory(3);
    EXPECT_EQ(m.GetValue(link.get(), 0, 0), 0);
}

TEST_F(ModelTest, NumberingOfLibrariesAndCategories) {
    EXPECT_EQ(m.LibraryIndexToCategoryId(0), 16);
    EXPECT_EQ(m.LibraryIndexToCategoryId(11), 59);
    EXPECT_EQ(m.LibraryIndexToCategoryId(12), -1);
    EXPECT_EQ(m.LibraryIndexToCategoryId(12, nullptr), -1);
    // Options absent: the compressor library converts; the gate does not.
    EXPECT_EQ(m.LibraryIndexToCategoryId(7, nullptr), -1);
    EXPECT_EQ(m.LibraryIndexToCategoryId(8, nullptr), 62);
    EXPECT_EQ(KX3BModel::CategoryIdToLibraryIndex(59), 11);
    EXPECT_EQ(KX3BModel::CategoryIdToLibraryIndex(80), -1);
    EXPECT_STREQ(KX3BModel::CategoryName(61), "Out Channel Library");
    EXPECT_STREQ(KX3BModel::CategoryName(7), "Unknown");
    EXPECT_NE(m.LookupCollection(80), nullptr);
    EXPECT_EQ(m.LookupCollection(81), nullptr);
}

TEST_F(ModelTest, RecordsThatCannotBeCarriedOverAreCounted) {
    std::vector<uint8_t> setup(m.GetCollectionDataSize());
    unsigned size = unsigned(setup.size());
    ASSERT_TRUE(m.GetCollectionData(0, setup.data(), &size));
    EXPECT_TRUE(m.AddCurrentData(80, 0, size, setup.data()));
    EXPECT_FALSE(m.AddCurrentData(81, 0, size, setup.data()));
    setup[5] ^= 0xFF;  // checksum no longer fits
    EXPECT_FALSE(m.AddCurrentData(80, 0, size, setup.data()));
    EXPECT_EQ(m.NotCarriedOver(), 2u);
    m.CacheCurrentData(16, setup.data(), 8);  // a cut-short scene
    m.SetCurrentSceneMemory();
    EXPECT_EQ(m.NotCarriedOver(), 3u);
}

TEST_F(ModelTest, CodecRoundTripAndVersionRefusal) {
    std::unique_ptr<IDataEncoder, void (*)(IDataEncoder*)> encoder(m.CreateEncoder(),
                                                                  [](IDataEncoder* e) { e->Destroy(); });
    ASSERT_TRUE(encoder->Start());
    const uint8_t odd[5] = {1, 2, 3, 4, 5};
    encoder->AddSceneData(3, odd, 5);
    encoder->AddLibraryData(11, 7, odd, 4);
    encoder->AddCollectionData(0, 0, odd, 2);
    int length = 0;
    const auto* bytes = static_cast<const uint8_t*>(encoder->Finish(&length));
    std::vector<uint8_t> file(bytes, bytes + length);
    ASSERT_GT(file.size(), 12u);
    auto read = [](const std::vector<uint8_t>& f) {
        std::vector<std::tuple<int, int, int>> out;
        DataDecoder decoder;
        decoder.Start(f.data(), int(f.size()));
        std::uint16_t category;
        std::int16_t index;
        int size;
        while (decoder.Next(&category, &index, &size))
            out.emplace_back(category, index, size);
        return out;
    };
    EXPECT_EQ(read(file), (std::vector<std::tuple<int, int, int>>{{16, 3, 5}, {59, 7, 4}, {80, 0, 2}}));
    // Root header version: 0x0200 written; 0x0201 refused.
    EXPECT_EQ(file[8], 0x02);
    EXPECT_EQ(file[9], 0x00);
    file[9] = 0x01;
    ExpectThrowOwned<DecodeException>([&] { read(file); });
    file[8] = 0x01;
    file[9] = 0x00;
    EXPECT_NO_THROW(read(file));
    ExpectThrowOwned<DecodeException>([&] { read(std::vector<uint8_t>{1, 2, 3}); });
    // Every nested file header carries 0x0100; one above 0x0200 is refused too.
    // (a header chunk of length 8, then version, kind).
    for (const uint8_t kind : {16, 59, 80}) {
        SCOPED_TRACE(int(kind));
        const uint8_t header[7] = {0x00, 0x00, 0x00, 0x08, 0x01, 0x00, kind};
        const auto at = std::search(file.begin(), file.end(), header, header + 7);
        ASSERT_NE(at, file.end());
        EXPECT_EQ(std::search(at + 1, file.end(), header, header + 7), file.end());
        std::vector<uint8_t> newer = file;
        newer[size_t(at - file.begin()) + 4] = 0x02;
        newer[size_t(at - file.begin()) + 5] = 0x01;
        ExpectThrowOwned<DecodeException>([&] { read(newer); });
    }
}

// A damaged file names the container's reason after the codec's own words:
// at the start for the root's header and index, when read for an entry.
TEST_F(ModelTest, DamagedFilesNameTheContainersReason) {
    m.StoreCurrentSceneMemory(1);
    m.StoreCurrentSceneMemory(2);
    const std::vector<uint8_t> sound = model_files::Encode(m);
    struct Damage {
        size_t at;
        uint8_t value;
        const char* message;
    };
    // The root: header chunk (8 bytes), named header (40), index chunk header
    // (8, its length at 52), then 8-byte entries.
    const Damage damages[] = {
        {0, 9, "Start returned false: Container file at offset 0: chunk tag 9 where a header chunk was expected"},
        {11, 0x00, "Start returned false: Container file at offset 0: class 0x00 does not match a header of 40 bytes"},
        {48, 9, "Start returned false: Container file at offset 0: chunk tag 9 where the index chunk was expected"},
        {55, 0xFF, "Start returned false: Container index at offset 48: length "},
        {13, 0xFF, "Start returned false: Container file at offset 0: the header names "},
        {71, 0xFF, "The file is damaged: Container index entry at offset 64: its child file is at offset "},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.at);
        std::vector<uint8_t> file = sound;
        file[d.at] = d.value;
        std::string message;
        try {
            KX3BModel reader;
            model_files::Read(reader, file);
        } catch (DecodeException* raw) {
            std::unique_ptr<DecodeException> e(raw);
            message = e->what();
        }
        EXPECT_EQ(message.rfind(d.message, 0), 0u) << message;
    }
}

TEST_F(ModelTest, GateOrCompressorLibraryByTheGateOptions) {
    struct Case {
        int from, to;
        int gate, compressor;
    };
    for (const Case c : {Case{-1, -1, -1, 62}, Case{0, 0, -1, 62}, Case{-1, 1, 62, -1}, Case{1, 0, 62, -1},
                         Case{1, 1, 62, -1}}) {
        SCOPED_TRACE(testing::Message() << c.from << "/" << c.to);
        Options options;
        options.values = {{OptionKeys::FromGateLibrary, c.from}, {OptionKeys::ToGateLibrary, c.to}};
        EXPECT_EQ(m.LibraryIndexToCategoryId(7, &options), c.gate);
        EXPECT_EQ(m.LibraryIndexToCategoryId(8, &options), c.compressor);
        EXPECT_EQ(m.LibraryIndexToCategoryId(3, &options), 53);
        EXPECT_EQ(m.LibraryIndexToCategoryId(12, &options), -1);
    }
}

// Equalizer band gains and Qs are signed: a cut or a negative Q keeps its
// sign in the current memory, a stored scene and an EQ library entry.
TEST_F(ModelTest, EqualizerGainsAndQsKeepTheirSign) {
    struct Case {
        const char* name;
        int index, word, value;
    };
    const Case cases[] = {{"kInputEQ", 2, 14, -60},  {"kInputEQ", 2, 12, -3},    {"kMixEQ", 1, 34, -45},
                          {"kMixEQ", 1, 28, -7},     {"kMatrixEQ", 0, 22, -128}, {"kStereoEQ", 3, 42, -1},
                          {"kPEQ/kEQ5G", 0, 30, -90}, {"kInputEQ", 5, 10, 127}};
    for (const Case& c : cases) {
        Set(c.name, c.index, c.word, c.value);
        EXPECT_EQ(Get(c.name, c.index, c.word), c.value) << c.name << " " << c.word;
    }
    m.StoreCurrentSceneMemory(4);
    m.StoreCurrentLibraryMemory("", 49, 60, 0);
    m.ResetMixerMemory(nullptr);
    EXPECT_EQ(Get("kInputEQ", 2, 14), 0);
    m.SetCurrentSceneMemory(4);
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.name, c.index, c.word), c.value) << c.name << " " << c.word;
    m.ResetMixerMemory(nullptr);
    m.SetCurrentLibraryMemory("", 49, 60, 49, nullptr);
    EXPECT_EQ(Get("kInputEQ", 0, 12), 0) << "the entry holds channel 0 of the current memory";
    Set("kInputEQ", 0, 18, -33);
    m.StoreCurrentLibraryMemory("", 49, 61, 0);
    m.ResetMixerMemory(nullptr);
    m.SetCurrentLibraryMemory("", 49, 61, 49, nullptr);
    EXPECT_EQ(Get("kInputEQ", 0, 18), -33);
}

// A model that read a file names the entries of it that no conversion takes:
// those of the patch, graphic EQ and head-amp libraries, each library once.
// A conversion's target, which read no file, names nothing.
TEST_F(ModelTest, EntriesNoConversionTakesAreNamed) {
    struct Entry {
        int category, entry;
    };
    for (const Entry e : {Entry{55, 5}, Entry{55, 6}, Entry{54, 120}, Entry{59, 3}, Entry{50, 100}})
        m.StoreCurrentLibraryMemory("", e.category, e.entry, 0);
    KX3BModel source;
    ASSERT_EQ(model_files::Read(source, model_files::Encode(m)), 0);
    EXPECT_EQ(source.TakeLeftOut(),
              (std::vector<std::string>{
                  "Input Patch Library: 2 entries were not converted: no library of another model takes them",
                  "GEQ Library: 1 entry was not converted: no library of another model takes them",
                  "HA Library: 1 entry was not converted: no library of another model takes them"}));
    EXPECT_TRUE(source.TakeLeftOut().empty());
    // The target of a conversion stores patch entries of its own as it goes.
    EXPECT_TRUE(m.TakeLeftOut().empty());
}

// A compressor entry of variant 0 is recalled as variant 1 and reported as 2.
TEST_F(ModelTest, LibraryRecallReportsTheVariant) {
    CLibraryBase* compressors = m.Memory().Library(8);
    uint32_t variant = 9;
    ASSERT_EQ(compressors->GetEntryBlock(1, &variant), kOk);
    int result = -1;
    m.SetCurrentLibraryMemory("JN8S", 51, 1, 0, &result);
    EXPECT_EQ(result, variant == 0 ? 2 : variant + 1);
}

// Another model than TQ or JN8S keeps the factory made earlier.
TEST_F(ModelTest, TheFactoryFollowsTheOtherModel) {
    KX3BModel other;
    EXPECT_EQ(m.GetParameterConverterFactory(), nullptr);
    m.initParameterConverterFactory(&other);
    EXPECT_EQ(m.GetParameterConverterFactory(), nullptr);
    std::unique_ptr<IMixer, void (*)(IMixer*)> jn8s(JN8S::create(), [](IMixer* x) { x->Destroy(); });
    m.initParameterConverterFactory(jn8s.get());
    IParameterConverterFactory* made = m.GetParameterConverterFactory();
    ASSERT_NE(made, nullptr);
    m.initParameterConverterFactory(&other);
    EXPECT_EQ(m.GetParameterConverterFactory(), made);
    // A refused name has no converter; a name without a tree of its own is copied as it is.
    Options none;
    none.values = {{OptionKeys::KX3BMix17To24ToJN8SMatrix, 0}, {OptionKeys::OutputChannelEQDefault, 0},
                   {OptionKeys::KX3BFxRtnToJN8SStIn, 0}};
    EXPECT_EQ(m.GetConverter("kEffect/kEffectParam11/7", jn8s.get(), &none, false), nullptr);
    std::unique_ptr<IParameterConverter, void (*)(IParameterConverter*)> copy(
        m.GetConverter("kInputFader", jn8s.get(), &none, false), [](IParameterConverter* c) { c->Destroy(); });
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "CopyPasteParamConverter");
}

}  // namespace
}  // namespace kx3b
