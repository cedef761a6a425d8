// The TQ model object end to end: a show built through the model's own
// operations is encoded, decoded and encoded again to the same bytes; files
// of another program are read only as far as their layouts are known; a TQ
// source is refused for every target until converters from TQ exist.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TQShowIO.h"
#include "utilities/Exceptions.h"

namespace {

using tq::testing::DecodeShow;
using tq::testing::Destroy;
using tq::testing::EncodeShow;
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

constexpr int kQ58 = 'Q' << 24 | '5' << 16 | '8' << 8 | ' ';

// A show with scenes, their texts and marks, the current scene, library
// entries and Coral rack entries.
Model BuildShow()
{
    Model m = Make();
    for (int scene = 1; scene <= 3; ++scene) {
        m->ResetMixerMemory(nullptr);
        Set(*m, "kInputFader", 1, 0, 800 + scene);
        Set(*m, "kInputOn", 3, 0, 1);
        Set(*m, "kCoralEffect", 12 + 2, 0, kQ58);  // slot 2 plug-in "Q58 "
        Set(*m, "kCoralEffect", 12 + 2, 70 + 5, -scene);  // right side, value 5
        m->StoreCurrentSceneMemory(scene);
        m->SetTitle("Scene " + std::to_string(scene), scene);
        m->SetComment("comment of scene " + std::to_string(scene), scene);
        m->SetDateTime(DateTime{26, 11, 13, 12, 30, uint16_t(scene)}, scene);
        m->SetProtect(scene == 2, scene);
    }
    // Library entries: an input EQ and a Coral rack side.
    m->StoreCurrentLibraryMemory("KX3B", 49, 45, 0);
    m->SetTitle("My EQ", 49, 45);
    Set(*m, "kCoralEffect", 12 + 1, 6 + 9, 1234);  // slot 1 left, value 9
    m->StoreCurrentLibraryMemory("KX40", 128, 3, 1 * 2 + 0);
    m->SetTitle("My Rack", 128, 3);
    // The current scene: scene 2 with one change.
    m->SetCurrentSceneMemory(2);
    Set(*m, "kInputFader", 5, 0, 555);
    return m;
}

TEST(TQModel, AShowRoundTripsByteForByte)
{
    Model show = BuildShow();
    const std::vector<uint8_t> first = EncodeShow(*show);
    ASSERT_FALSE(first.empty());

    Model read = Make();
    EXPECT_EQ(DecodeShow(*read, first), 0);
    const std::vector<uint8_t> second = EncodeShow(*read);
    EXPECT_TRUE(first == second) << first.size() << " vs " << second.size();

    // Sentinels read back.
    EXPECT_EQ(Get(*read, "kInputFader", 5, 0), 555);  // the current scene
    EXPECT_EQ(read->GetTitle(2), "Scene 2");
    EXPECT_EQ(read->GetComment(3), "comment of scene 3");
    EXPECT_TRUE(read->GetProtect(2));
    EXPECT_FALSE(read->GetProtect(1));
    EXPECT_EQ(read->GetDateTime(3), (DateTime{26, 11, 13, 12, 30, 3}));
    EXPECT_EQ(read->GetTitle(49, 45), "My EQ");
    EXPECT_EQ(read->GetTitle(128, 3), "My Rack");
    read->SetCurrentSceneMemory(3);
    EXPECT_EQ(Get(*read, "kInputFader", 1, 0), 803);
    EXPECT_EQ(Get(*read, "kInputOn", 3, 0), 1);
    EXPECT_EQ(Get(*read, "kCoralEffect", 12 + 2, 0), kQ58);
    EXPECT_EQ(Get(*read, "kCoralEffect", 12 + 2, 75), -3);
}

// The engine takes the file a piece at a time: the pieces joined are the
// file Finish gives; a writer that refuses a piece is handed nothing more.
TEST(TQModel, TheFileHandedInPiecesIsTheFinishedFile)
{
    Model show = BuildShow();
    for (int scene = 4; scene <= 60; ++scene)
        show->StoreCurrentSceneMemory(scene);
    std::unique_ptr<IDataEncoder, Destroy> enc(show->CreateEncoder());
    ASSERT_TRUE(tq::testing::AddShow(*show, enc.get()));
    int size = 0;
    const auto* bytes = static_cast<const uint8_t*>(enc->Finish(&size));
    ASSERT_NE(bytes, nullptr);
    const std::vector<uint8_t> whole(bytes, bytes + size);

    struct Collect final : IDataEncoder::PieceWriter {
        std::vector<std::vector<uint8_t>> pieces;
        size_t refuseAt = 0;  // the number of the piece refused (0: none)
        bool Write(const void* data, int length) override
        {
            const auto* from = static_cast<const uint8_t*>(data);
            pieces.emplace_back(from, from + length);
            return pieces.size() != refuseAt;
        }
    };
    Collect all;
    ASSERT_EQ(enc->WriteFinished(all), IDataEncoder::WriteResult::Written);
    ASSERT_GT(all.pieces.size(), 2u) << "the show is a few pieces long";
    std::vector<uint8_t> joined;
    for (const auto& piece : all.pieces) {
        EXPECT_LE(piece.size(), all.pieces[0].size());
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    EXPECT_TRUE(joined == whole) << joined.size() << " vs " << whole.size();

    Collect refusing;
    refusing.refuseAt = 2;
    EXPECT_EQ(enc->WriteFinished(refusing), IDataEncoder::WriteResult::WriterFailed);
    EXPECT_EQ(refusing.pieces.size(), 2u);

    // An encoder that never started has no file to hand over.
    std::unique_ptr<IDataEncoder, Destroy> unstarted(show->CreateEncoder());
    Collect none;
    EXPECT_EQ(unstarted->WriteFinished(none), IDataEncoder::WriteResult::NotEncoded);
    EXPECT_TRUE(none.pieces.empty());
}

// A file of another program: the same container without the mark.
std::vector<uint8_t> AsForeign(std::vector<uint8_t> file)
{
    // The root name field follows the two chunk headers' first 8 + 8 bytes of header data.
    const char mark[] = "MIXPORT";
    auto at = std::search(file.begin(), file.begin() + 64, mark, mark + 7);
    EXPECT_NE(at, file.begin() + 64);
    std::fill(at, at + 7, 'X');
    return file;
}

TEST(TQModel, AForeignFileGivesItsScenesAndRefusesDesignedRecords)
{
    Model show = BuildShow();
    const std::vector<uint8_t> foreign = AsForeign(EncodeShow(*show));
    Model read = Make();
    // The current-memory record and the input EQ entry are refused; the
    // Coral rack entry (a header-only record and its rack entry) is read.
    EXPECT_EQ(DecodeShow(*read, foreign), 2);
    EXPECT_EQ(read->GetTitle(1), "Scene 1");
    EXPECT_FALSE(read->LibraryHasValidData(5, 45));
    EXPECT_TRUE(read->LibraryHasValidData(11, 3));
    read->SetCurrentSceneMemory(1);
    EXPECT_EQ(Get(*read, "kInputFader", 1, 0), 801);
}

// The eight-band EQ's values read back as written, each in a place of its
// own: in the current memory, and from an eight-band EQ library entry
// written to a file and read back.
TEST(TQModel, EightBandEQValuesReadBackAsWritten)
{
    struct Case {
        std::string label;
        int value;
    };
    std::vector<Case> cases = {{"kPEQ/kPEQOn", 1}, {"kPEQ/kPEQHPFOn", 1}, {"kPEQ/kPEQLPFOn", 1}};
    for (int band = 1; band <= 8; ++band) {
        const std::string n = std::to_string(band);
        cases.push_back({"kPEQ/kPEQBypass" + n, 1});
        cases.push_back({"kPEQ/kPEQQ" + n, 10 + band});
        cases.push_back({"kPEQ/kPEQFreq" + n, 20 + band});
        cases.push_back({"kPEQ/kPEQGain" + n, 300 + band});
    }
    auto sub = [](IMixer& m, const std::string& label) {
        int first = 0, last = 0, firstSub = -1, lastSub = -1;
        m.LookupParameterRanges(label, first, last, firstSub, lastSub);
        return firstSub;
    };
    Model m = Make();
    for (const Case& c : cases) {
        for (int channel : {0, 4}) {
            ASSERT_NE(Get(*m, c.label.c_str(), channel, sub(*m, c.label)), c.value) << c.label;
            Set(*m, c.label.c_str(), channel, sub(*m, c.label), c.value);
        }
    }
    // Each value in a place of its own: none overwrote another.
    for (const Case& c : cases) {
        for (int channel : {0, 4}) {
            EXPECT_EQ(Get(*m, c.label.c_str(), channel, sub(*m, c.label)), c.value) << c.label << " channel " << channel;
        }
    }
    // The filters' frequencies are those of bands 1 and 8.
    EXPECT_EQ(Get(*m, "kPEQ/kPEQHPFFreq", 4, sub(*m, "kPEQ/kPEQHPFFreq")), 21);
    EXPECT_EQ(Get(*m, "kPEQ/kPEQLPFFreq", 4, sub(*m, "kPEQ/kPEQLPFFreq")), 28);
    m->StoreCurrentLibraryMemory("KX3B", 63, 5, 0);
    m->SetTitle("Eight band", 63, 5);
    m->ResetMixerMemory(nullptr);
    Model read = Make();
    ASSERT_EQ(DecodeShow(*read, EncodeShow(*m)), 0);
    int result = -1;
    read->SetCurrentLibraryMemory("KX3B", 63, 5, 60, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read->GetTitle(63, 5), "Eight band");
    for (const Case& c : cases)
        EXPECT_EQ(Get(*read, c.label.c_str(), 0, sub(*read, c.label)), c.value) << c.label << " from the library entry";
}

// A value the console reads through its edit mark (1 for any value a write
// marked changed) reads as the value itself: an EQ's flatten command, never
// stored, reads 0 after it was given.
TEST(TQModel, ReadsGiveValuesNotEditMarks)
{
    Model m = Make();
    for (const char* eq : {"kInputEQ", "kMixEQ", "kMatrixEQ", "kStereoEQ"}) {
        Set(*m, eq, 0, 10, 30);
        Set(*m, eq, 0, 0, 1);  // the flatten command
        EXPECT_EQ(Get(*m, eq, 0, 0), 0) << eq;
        EXPECT_EQ(Get(*m, eq, 0, 10), 0) << eq << " flattened";
    }
}

TEST(TQModel, DamagedOrForeignContainersAreRefusedWithAClearError)
{
    Model show = BuildShow();
    std::vector<uint8_t> file = EncodeShow(*show);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> truncated(file.begin(), file.begin() + file.size() / 2);
    std::vector<uint8_t> otherRoot = file;
    otherRoot[16] = 'D';  // root name "DQ"
    const Case cases[] = {{"truncated", truncated}, {"other model", otherRoot}, {"garbage", {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        Model read = Make();
        bool refused = false;
        try {
            DecodeShow(*read, c.bytes);
        } catch (DecodeException* raw) {
            std::unique_ptr<DecodeException> e(raw);
            refused = true;
            EXPECT_NE(std::string(e->what()), "") << c.what;
        }
        EXPECT_TRUE(refused) << c.what;
    }
}

TEST(TQModel, ValuesNamesAndRefusals)
{
    Model m = Make();
    EXPECT_EQ(m->GetMixerId(), "TQ");
    EXPECT_EQ(m->GetSceneLibraryMin(), 1);
    EXPECT_EQ(m->GetSceneLibraryMax(), 300);
    try {
        m->CreateParameter("kNoSuchThing");
        ADD_FAILURE() << "unknown label accepted";
    } catch (ParameterNotFoundException* raw) {
        std::unique_ptr<ParameterNotFoundException> e(raw);
        EXPECT_STREQ(e->what(), "Parameter Id not found");
    }
    ParameterPtr on(m->CreateParameter("kInputOn"));
    try {
        m->SetValue(on.get(), 0, 2, 0);  // a bit
        ADD_FAILURE() << "out of range value written";
    } catch (MixerException* raw) {
        std::unique_ptr<MixerException> e(raw);
        EXPECT_STREQ(e->what(), "Setting value error");
    }
    // A value equal to the stored one writes nothing and is no failure: the
    // engine writes every position, most of them with what is there already.
    for (int value : {1, 1, 0, 0}) {
        try {
            m->SetValue(on.get(), 5, value, 0);
        } catch (MixerException* raw) {
            std::unique_ptr<MixerException> e(raw);
            ADD_FAILURE() << "writing " << value << " again: " << e->what();
        }
        EXPECT_EQ(m->GetValue(on.get(), 5, 0), value);
    }
    // An EQ band frequency below the lowest step is out of range.
    ParameterPtr eq(m->CreateParameter("kInputEQ"));
    EXPECT_EQ(m->GetMinValue(eq.get(), 0, 9), 4);
    try {
        m->SetValue(eq.get(), 0, 0, 9);
        ADD_FAILURE() << "frequency 0 written";
    } catch (MixerException* raw) {
        delete raw;
    }
    try {
        m->SetCurrentSceneMemory(7);
        ADD_FAILURE() << "empty scene recalled";
    } catch (MixerException* raw) {
        std::unique_ptr<MixerException> e(raw);
        EXPECT_STREQ(e->what(), "Failed to recall scene library");
    }
    // Name lists: each travels with its name first, the TQ label going out,
    // the TQ label or the KX40 name parameter coming in.
    EXPECT_EQ(m->GetNameParameterNum(), 9);
    m->SetNameParameterList({"kNameInputChannel/kNameShort1", "Kick", "Snare"});
    m->SetNameParameterList({"/CoralRack/CoralRack2/PlugIn:0/LR:0/LibraryName/PR", "Hall L"});
    m->SetNameParameterList({"/Mixing/Mix/Label:0/Name:0", "Drums"});
    // A list this model has no place for writes nothing.
    m->SetNameParameterList({"/Mixing/NoSuchList/Label:0/Name:0", "Lost"});
    m->SetNameParameterList({"Vox"});
    QStringList names;
    m->GetNameParameterList(0, names);
    ASSERT_EQ(names.size(), 97);
    EXPECT_EQ(names[0], "kNameInputChannel/kNameShort1");
    EXPECT_EQ(names[1], "Kick");
    EXPECT_EQ(names[2], "Snare");
    EXPECT_EQ(names[3].trimmed(), "ch 3");
    m->GetNameParameterList(2, names);
    ASSERT_GT(names.size(), 2);
    EXPECT_EQ(names[0], "kNameMixModule/kNameShort1");
    EXPECT_EQ(names[1], "Drums");
    m->GetNameParameterList(7, names);
    ASSERT_EQ(names.size(), 9);
    EXPECT_EQ(names[0], "kCoralEffect/kCoralEffLibNameL1");
    EXPECT_EQ(names[1], "Hall L");
    m->GetNameParameterList(8, names);
    ASSERT_EQ(names.size(), 9);
    EXPECT_EQ(names[1], "");
    for (int list = 0; list < 9; ++list) {
        m->GetNameParameterList(list, names);
        for (const QString& name : names)
            EXPECT_NE(name.trimmed(), "Lost") << "list " << list;
    }
}

TEST(TQModel, ASourceRefusesEveryTargetUntilConvertersFromTQExist)
{
    Model source = Make();
    Model target = Make();
    source->initParameterConverterFactory(target.get());
    try {
        source->GetConverter("kInputFader", target.get(), nullptr, false);
        ADD_FAILURE() << "a converter from TQ was handed out";
    } catch (ConverterException* raw) {
        std::unique_ptr<ConverterException> e(raw);
        EXPECT_NE(std::string(e->what()).find("Converting from TQ to TQ"), std::string::npos) << e->what();
    }
}

// convert_driver on a TQ file written by the model's own encoder.
TEST(TQModel, ConvertDriverReadsATQFileAndRefusesTheDirection)
{
    Model show = BuildShow();
    const std::vector<uint8_t> file = EncodeShow(*show);
    const std::string dir = ::testing::TempDir();
    const std::string source = dir + "tq-show.TQF";
    const std::string target = dir + "tq-copy.TQF";
    std::remove(target.c_str());
    {
        std::ofstream out(source, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    const std::string command = std::string(CONVERT_DRIVER) + " --source " + source + " --target " + target;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
        output += line;
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("error Converting from TQ to TQ is not available yet"), std::string::npos) << output;
    EXPECT_NE(output.find("refused 0 0"), std::string::npos) << output;
    EXPECT_FALSE(std::ifstream(target).good()) << "a target file was written";
}

} // namespace
