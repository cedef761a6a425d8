// The TQ model's libraries as a conversion uses them: the file categories of
// its libraries, entries recalled for conversion and stored from the
// converted memory by the other model's kind, entries neither side can place
// named and left out, and entries of a file taken whole or not at all.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TQShowIO.h"
#include "mixport/IConversionDescription.h"
#include "mixport/IModelNotes.h"
#include "mixport/IModelTrace.h"
#include "mixport/OptionKeys.h"
#include "utilities/Exceptions.h"

namespace {

using tq::testing::Model;
using ParameterPtr = std::unique_ptr<IParameter>;

Model Make() { return Model(TQ::create()); }

void Set(IMixer& m, const char* label, int index, int sub, int value)
{
    ParameterPtr p(m.CreateParameter(label));
    m.SetValue(p.get(), index, value, sub);
}

int Get(IMixer& m, const char* label, int index, int sub)
{
    ParameterPtr p(m.CreateParameter(label));
    return m.GetValue(p.get(), index, sub);
}

std::vector<std::string> Notes(IMixer& m)
{
    auto* notes = dynamic_cast<IModelNotes*>(&m);
    return notes ? notes->TakeLeftOut() : std::vector<std::string>{"no notes interface"};
}

// A request that answers the options it was given, -1 for any other.
class Options : public IConversionDescription {
public:
    explicit Options(std::map<QString, int> options) : options_(std::move(options)) {}
    IConversionSource* source() override { return nullptr; }
    int targetCount() override { return 0; }
    IConversionTarget* target(int) override { return nullptr; }
    int fromScene() override { return 1; }
    int toScene() override { return 1; }
    int option(QString key) override
    {
        const auto it = options_.find(key);
        return it == options_.end() ? -1 : it->second;
    }
    void setLibraryConvert(bool) override {}
    void setCategory(int) override {}

private:
    std::map<QString, int> options_;
};

TEST(TQLibraries, TheFileCategoriesOfTheLibraries)
{
    // Library index -> file category; -1 for a library a file names no category for.
    const int expected[30] = {16, 55, 56, 53, 61, 49, 60, 62, 54, 52, 59, 128, 129, 130, 131,
                              132, 133, -1, -1, -1, -1, -1, 63, 134, 138, 140, -1, -1, -1, -1};
    Model m = Make();
    for (int library = 0; library < 30; ++library)
        EXPECT_EQ(m->LibraryIndexToCategoryId(library), expected[library]) << "library " << library;
    EXPECT_EQ(m->LibraryIndexToCategoryId(-1), -1);
    EXPECT_EQ(m->LibraryIndexToCategoryId(30), -1);
    // A record of a category goes to the library of that category and comes
    // back with its title (the input EQ library, 49, and the output EQ
    // library, 60, share their record size).
    Model show = Make();
    show->StoreCurrentLibraryMemory("JN8S", 49, 45, 0);
    show->SetTitle("Input EQ", 49, 45);
    show->StoreCurrentLibraryMemory("JN8S", 60, 45, 0);
    show->SetTitle("Output EQ", 60, 45);
    Model read = Make();
    EXPECT_EQ(tq::testing::DecodeShow(*read, tq::testing::EncodeShow(*show)), 0);
    EXPECT_EQ(read->GetTitle(49, 45), "Input EQ");
    EXPECT_EQ(read->GetTitle(60, 45), "Output EQ");

    // With an eight-band option the eight-band library takes the other
    // model's output EQ category in place of the output EQ library.
    Options none({});
    Options eightBand({{QString::fromLatin1(OptionKeys::From8BandPEQLibrary), 1}});
    EXPECT_EQ(m->LibraryIndexToCategoryId(6, &none), 60);
    EXPECT_EQ(m->LibraryIndexToCategoryId(22, &none), -1);
    EXPECT_EQ(m->LibraryIndexToCategoryId(6, &eightBand), -1);
    EXPECT_EQ(m->LibraryIndexToCategoryId(22, &eightBand), 60);
}

TEST(TQLibraries, ConversionStartsAfterThePresets)
{
    Model m = Make();
    // The engine converts from preset + minimum: the first user entry.
    struct Case {
        int category;
        int library;
        int firstUserEntry;
    };
    const Case cases[] = {{49, 5, 41}, {60, 6, 4}, {62, 7, 42}, {52, 9, 28}, {53, 3, 1}, {128, 11, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(m->GetLibraryPreset(c.category) + m->GetLibraryMin(c.library), c.firstUserEntry) << c.category;
        EXPECT_TRUE(m->LibraryIsReadOnly(c.library, c.firstUserEntry - 1)) << c.category;
        EXPECT_FALSE(m->LibraryIsReadOnly(c.library, c.firstUserEntry)) << c.category;
    }
}

// One kind of library entry: where its sentinel lives in the current memory
// when converted with the other model, and what the recall tells the other
// model's store.
struct Kind {
    const char* what;
    const char* other;
    int category;
    int value;  // the kind handed to the store (the other model's recall result)
    const char* label;
    int index;
    int sub;
    int sentinel;
    int result;  // what the recall hands on
};

TEST(TQLibraries, AnEntryComesBackWhereItsKindLives)
{
    const Kind kinds[] = {
        {"input channel", "JN8S", 53, 0, "kInputFader", 0, 0, 612, 0},
        {"mix channel", "JN8S", 61, 0, "kMixFader", 0, 0, 600, 0},
        {"matrix channel", "JN8S", 61, 1, "kMatrixFader", 0, 0, 610, 1},
        {"stereo channel", "KX3B", 61, 2, "kStereoFader", 0, 0, 620, 2},
        {"input EQ", "JN8S", 49, 0, "kInputEQ", 0, 4, 40, 0},
        {"mix EQ", "JN8S", 60, 0, "kMixEQ", 0, 4, 41, 0},
        {"matrix EQ", "JN8S", 60, 1, "kMatrixEQ", 0, 4, 42, 1},
        {"stereo EQ", "JN8S", 60, 2, "kStereoEQ", 0, 4, 43, 2},
        {"input dynamics 1", "JN8S", 62, 0, "kInputDynamics1/kDynaThreshold", 0, 16, -300, 0},
        {"input dynamics 2", "JN8S", 62, 1, "kInputDynamics2/kDynaThreshold", 0, 16, -290, 1},
        {"mix dynamics", "JN8S", 62, 2, "kMixDynamics/kDynaThreshold", 0, 16, -280, 2},
        {"matrix dynamics", "DV5", 62, 3, "kMatrixDynamics/kDynaThreshold", 0, 16, -270, 3},
        {"stereo dynamics", "DV5", 62, 4, "kStereoDynamics/kDynaThreshold", 0, 16, -260, 4},
        // JN8S and DV5 effects meet TQ's second effect set, KX3B the first.
        {"effect with JN8S", "JN8S", 52, 0, "kEffect/kEffectType", 4, 10, 5, 0},
        {"effect with DV5", "DV5", 52, 0, "kEffect/kEffectType", 4, 10, 9, 0},
        {"effect with KX3B", "KX3B", 52, 0, "kEffect/kEffectType", 0, 10, 7, 0},
    };
    for (const Kind& k : kinds) try {
        Model m = Make();
        const int entry = k.category == 52 ? 60 : 45;
        m->PreLibraryConversionSetup();
        Set(*m, k.label, k.index, k.sub, k.sentinel);
        m->StoreCurrentLibraryMemory(k.other, k.category, entry, k.value);
        m->SetTitle(k.what, k.category, entry);
        m->ResetMixerMemory(nullptr);
        ASSERT_NE(Get(*m, k.label, k.index, k.sub), k.sentinel) << k.what;
        int result = -7;
        m->SetCurrentLibraryMemory(k.other, k.category, entry, k.category, &result);
        EXPECT_EQ(result, k.result) << k.what;
        EXPECT_EQ(Get(*m, k.label, k.index, k.sub), k.sentinel) << k.what;
        EXPECT_EQ(m->GetTitle(k.category, entry), k.what);
        EXPECT_TRUE(Notes(*m).empty()) << k.what;
    } catch (ConverterException* raw) {
        std::unique_ptr<ConverterException> e(raw);
        ADD_FAILURE() << k.what << ": " << e->what();
    }
}

TEST(TQLibraries, AGraphicEqEntryKeepsItsType)
{
    // The type is the rack's mount type less one; both sides of a two-sided
    // graphic EQ come back.
    for (int type : {0, 1}) {
        Model m = Make();
        Set(*m, "kRackMount/kRackMountType", 0, 0, type + 1);
        Set(*m, "kGEQ/kGEQGainL1", 0, 9, 30);
        if (type == 1)
            Set(*m, "kGEQ/kGEQGainR1", 0, 40, -30);
        m->StoreCurrentLibraryMemory("JN8S", 54, 6, 0);
        m->ResetMixerMemory(nullptr);
        int result = -7;
        m->SetCurrentLibraryMemory("JN8S", 54, 6, 54, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Get(*m, "kGEQ/Type-OnR", 0, 0), type);
        EXPECT_EQ(Get(*m, "kRackMount/kRackMountType", 0, 0), type + 1);
        EXPECT_EQ(Get(*m, "kGEQ/Gain", 0, 9), 30);
        EXPECT_EQ(Get(*m, "kGEQ/Gain", 0, 40), type == 1 ? -30 : 0);
    }
}

TEST(TQLibraries, ADynamicsEntryMeetsAGateOrACompressorLibrary)
{
    // KX3B keeps gates and compressors in libraries of their own: a TQ
    // dynamics entry fits only the library of its processor's kind.
    struct Case {
        const char* what;
        int variant;
        int type;
        int otherCategory;
        int result;  // -1: left out
    };
    const Case cases[] = {
        {"gate into the gate library", 0, 0, 50, 0},
        {"gate into the compressor library", 0, 0, 51, -1},
        {"compressor of input 2 into the compressor library", 1, 4, 51, 1},
        {"compressor of input 2 into the gate library", 1, 4, 50, -1},
        {"ducker (type 6) into the compressor library", 1, 6, 51, -1},
        {"mix dynamics into the compressor library", 2, 4, 51, 1},
        {"stereo dynamics into the compressor library", 4, 4, 51, 3},
        {"mix dynamics into the gate library", 2, 0, 50, -1},
    };
    const char* const types[] = {"kInputDynamics1/kDynaType", "kInputDynamics2/kDynaType", "kMixDynamics/kDynaType",
                                 "kMatrixDynamics/kDynaType", "kStereoDynamics/kDynaType"};
    for (const Case& c : cases) {
        Model m = Make();
        Set(*m, types[c.variant], 0, 1, c.type);
        m->StoreCurrentLibraryMemory("JN8S", 62, 50, c.variant);
        m->SetTitle("Dyn", 62, 50);
        int result = -7;
        m->SetCurrentLibraryMemory("KX3B", 62, 50, c.otherCategory, &result);
        EXPECT_EQ(result, c.result) << c.what;
        const std::vector<std::string> notes = Notes(*m);
        if (c.result == -1) {
            ASSERT_EQ(notes.size(), 1u) << c.what;
            EXPECT_NE(notes[0].find("TQ DYNAMICS library entry 50 \"Dyn\""), std::string::npos) << notes[0];
        } else {
            EXPECT_TRUE(notes.empty()) << c.what;
        }
    }
    // An input compressor goes to KX3B as a bus compressor (the mix
    // dynamics of the recall).
    Model m = Make();
    Set(*m, "kInputDynamics2/kDynaType", 0, 1, 4);
    Set(*m, "kInputDynamics2/kDynaThreshold", 0, 16, -250);
    m->StoreCurrentLibraryMemory("JN8S", 62, 50, 1);
    m->ResetMixerMemory(nullptr);
    int result = 0;
    m->SetCurrentLibraryMemory("KX3B", 62, 50, 51, &result);
    EXPECT_EQ(Get(*m, "kMixDynamics/kDynaThreshold", 0, 16), -250);
}

TEST(TQLibraries, AnEntryOfAKindTQHasNoPlaceForIsNamedAndLeftOut)
{
    Model m = Make();
    // An output channel of a fourth kind: nothing stored, the title goes
    // nowhere, the conversion goes on.
    m->StoreCurrentLibraryMemory("KX3B", 61, 7, 3);
    m->SetTitle("Odd bus", 61, 7);
    EXPECT_FALSE(m->LibraryHasValidData(4, 7));
    const std::vector<std::string> notes = Notes(*m);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("KX3B OUTPUT CH library entry 7"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("left out"), std::string::npos) << notes[0];
    EXPECT_TRUE(Notes(*m).empty());  // taken once
    // An entry of a kind TQ has a place for still fails loudly when the
    // library refuses it: a preset is no place to store into.
    try {
        m->StoreCurrentLibraryMemory("JN8S", 49, 40, 0);
        ADD_FAILURE() << "a preset entry was overwritten";
    } catch (MixerException* raw) {
        std::unique_ptr<MixerException> e(raw);
        EXPECT_STREQ(e->what(), "Failed to store library");
    }
}

TEST(TQLibraries, AResetKeepsTheShowsSetup)
{
    // The engine converts the setup once and resets the memory before every
    // scene and library entry: the mute safes stay, the scene values go.
    Model m = Make();
    Set(*m, "kMuteSafeInput/kMuteSafeOn", 3, 0, 1);
    Set(*m, "kMuteSafeStereo/kMuteSafeOn", 1, 0, 1);
    Set(*m, "kInputFader", 0, 0, 612);
    m->ResetMixerMemory(nullptr);
    EXPECT_EQ(Get(*m, "kMuteSafeInput/kMuteSafeOn", 3, 0), 1);
    EXPECT_EQ(Get(*m, "kMuteSafeStereo/kMuteSafeOn", 1, 0), 1);
    EXPECT_NE(Get(*m, "kInputFader", 0, 0), 612);
    // ... and a file carries them in its current memory record.
    Model read = Make();
    EXPECT_EQ(tq::testing::DecodeShow(*read, tq::testing::EncodeShow(*m)), 0);
    EXPECT_EQ(Get(*read, "kMuteSafeInput/kMuteSafeOn", 3, 0), 1);
    EXPECT_EQ(Get(*read, "kMuteSafeStereo/kMuteSafeOn", 1, 0), 1);
}

// A chunk of an entry's chunk list: 0xFF, 'l', two zero bytes, header size
// 20, an 8-byte name and the data length (little-endian), then the data.
std::vector<uint8_t> Chunk(const char* name, const std::vector<uint8_t>& data, uint32_t length)
{
    std::vector<uint8_t> out(20, 0);
    out[0] = 0xFF;
    out[1] = 'l';
    out[4] = 20;
    std::strncpy(reinterpret_cast<char*>(out.data() + 8), name, 8);
    for (int i = 0; i < 4; ++i)
        out[16 + i] = uint8_t(length >> (8 * i));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The two parts of a stored scene entry.
struct Parts {
    std::vector<uint8_t> record;
    std::vector<uint8_t> rack;
};

Parts SceneParts(IMixer& m, int scene)
{
    std::vector<uint8_t> list(m.GetLibraryDataSize(0));
    unsigned size = unsigned(list.size());
    EXPECT_TRUE(m.GetLibraryData(0, scene, list.data(), &size));
    list.resize(size);
    auto length = [&](size_t at) { return uint32_t(list[at + 16]) | uint32_t(list[at + 17]) << 8 |
                                          uint32_t(list[at + 18]) << 16 | uint32_t(list[at + 19]) << 24; };
    Parts p;
    const uint32_t first = length(0);
    p.record.assign(list.begin() + 20, list.begin() + 20 + first);
    const size_t second = 20 + first;
    p.rack.assign(list.begin() + second + 20, list.begin() + second + 20 + length(second));
    return p;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> chunks)
{
    std::vector<uint8_t> out;
    for (const auto& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

TEST(TQLibraries, ASceneWithoutASoundRackPartIsRefusedWhole)
{
    Model show = Make();
    Set(*show, "kInputFader", 1, 0, 801);
    show->StoreCurrentSceneMemory(1);
    show->SetTitle("Good", 1);
    const Parts good = SceneParts(*show, 1);
    std::vector<uint8_t> damagedRack = good.rack;
    std::memcpy(damagedRack.data() + 3, "XYZ", 3);
    std::vector<uint8_t> longRack = good.rack;
    longRack.resize(good.rack.size() + 64, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> entry;
    };
    const Case cases[] = {
        {"no rack chunk", Chunk("MEMAPI", good.record, uint32_t(good.record.size()))},
        {"a plain record", good.record},
        {"a damaged rack image", Join({Chunk("MEMAPI", good.record, uint32_t(good.record.size())),
                                       Chunk("MMS", damagedRack, uint32_t(damagedRack.size()))})},
        {"a rack chunk longer than a rack entry", Join({Chunk("MEMAPI", good.record, uint32_t(good.record.size())),
                                                        Chunk("MMS", longRack, uint32_t(longRack.size()))})},
        {"a rack chunk past the end of the entry",
         Join({Chunk("MEMAPI", good.record, uint32_t(good.record.size())),
               Chunk("MMS", good.rack, uint32_t(good.rack.size()) + 9)})},
    };
    const std::vector<uint8_t> sound = Join({Chunk("MEMAPI", good.record, uint32_t(good.record.size())),
                                            Chunk("MMS", good.rack, uint32_t(good.rack.size()))});
    for (const Case& c : cases) {
        Model read = Make();
        // Scene 2 held another scene before: a refused entry leaves it as it was.
        ASSERT_TRUE(read->AddCurrentData(16, 2, unsigned(sound.size()), sound.data())) << c.what;
        read->SetTitle("Before", 2);
        EXPECT_FALSE(read->AddCurrentData(16, 2, unsigned(c.entry.size()), c.entry.data())) << c.what;
        EXPECT_EQ(read->GetTitle(2), "Before") << c.what;
        EXPECT_FALSE(read->AddCurrentData(16, 3, unsigned(c.entry.size()), c.entry.data())) << c.what;
        EXPECT_FALSE(read->LibraryHasValidData(0, 3)) << c.what;
        read->SetCurrentSceneMemory(2);  // recalls, rack part and all
        EXPECT_EQ(Get(*read, "kInputFader", 1, 0), 801) << c.what;
    }
}

TEST(TQLibraries, ASceneOfANewerLayoutNamesWhatWasLeftOut)
{
    Model show = Make();
    show->StoreCurrentSceneMemory(4);
    show->SetTitle("Newer", 4);
    const Parts good = SceneParts(*show, 4);
    // A layout 7 record: the current one with 40 bytes more before its checksum.
    std::vector<uint8_t> newer(good.record.begin(), good.record.end() - 4);
    newer.resize(newer.size() + 40 + 4, 0x3C);
    newer[16] = 0;
    newer[17] = 7;
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 < newer.size(); i += 4)
        sum += uint32_t(newer[i]) << 24 | uint32_t(newer[i + 1]) << 16 | uint32_t(newer[i + 2]) << 8 | newer[i + 3];
    sum = ~sum;
    for (int b = 0; b < 4; ++b)
        newer[newer.size() - 4 + b] = uint8_t(sum >> (24 - 8 * b));
    const std::vector<uint8_t> entry = Join({Chunk("MEMAPI", newer, uint32_t(newer.size())),
                                            Chunk("MMS", good.rack, uint32_t(good.rack.size()))});
    Model read = Make();
    // A trace asked for hears it too, and only while it is attached.
    auto* traced = dynamic_cast<IModelTrace*>(read.get());
    ASSERT_NE(traced, nullptr);
    std::vector<std::string> lines;
    traced->SetTraceSink([](void* to, const char* line) { static_cast<std::vector<std::string>*>(to)->push_back(line); },
                         &lines);
    ASSERT_TRUE(read->AddCurrentData(16, 4, unsigned(entry.size()), entry.data()));
    EXPECT_EQ(read->GetTitle(4), "Newer");
    const std::vector<std::string> notes = Notes(*read);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("TQ scene 4 \"Newer\""), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("last 40 bytes"), std::string::npos) << notes[0];
    EXPECT_TRUE(Notes(*read).empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], notes[0] + "\n");
    traced->SetTraceSink(nullptr, nullptr);
    ASSERT_TRUE(read->AddCurrentData(16, 5, unsigned(entry.size()), entry.data()));
    EXPECT_EQ(lines.size(), 1u);
}

} // namespace
