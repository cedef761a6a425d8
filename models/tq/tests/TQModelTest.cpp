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

#include "TQ.h"
#include "utilities/Exceptions.h"

namespace {

struct Destroy {
    template <class T>
    void operator()(T* p) const { if (p) p->Destroy(); }
};
using Model = std::unique_ptr<IMixer, Destroy>;
using ParameterPtr = std::unique_ptr<IParameter>;

Model Make() { return Model(TQ::create()); }

// What the engine does to write a target file.
std::vector<uint8_t> Encode(IMixer& m)
{
    std::unique_ptr<IDataEncoder, Destroy> enc(m.CreateEncoder());
    EXPECT_TRUE(enc->Start());
    std::vector<uint8_t> buffer(m.GetCollectionDataSize());
    for (int c : m.GetCollectionsToSave()) {
        unsigned size = unsigned(buffer.size());
        EXPECT_TRUE(m.GetCollectionData(c, buffer.data(), &size));
        enc->AddCollectionData(c, 0, buffer.data(), int(size));
    }
    {
        std::vector<uint8_t> current(m.GetLibraryDataSize(0));
        unsigned size = unsigned(current.size());
        EXPECT_TRUE(m.GetCurrentData(0, CurrentCopyEntry, current.data(), &size));
        enc->AddLibraryData(0, 0xFFFE, current.data(), int(size));
    }
    for (int library : m.GetLibrariesToSave()) {
        for (int e = m.GetLibraryMin(library); e <= m.GetLibraryMax(library); ++e) {
            if (!m.LibraryHasValidData(library, e)) {
                enc->AddLibraryData(library, e, nullptr, 0);
                continue;
            }
            if (m.LibraryIsReadOnly(library, e))
                continue;
            std::vector<uint8_t> entry(m.GetLibraryDataSize(library));
            unsigned size = unsigned(entry.size());
            EXPECT_TRUE(m.GetLibraryData(library, e, entry.data(), &size)) << library << "/" << e;
            enc->AddLibraryData(library, e, entry.data(), int(size));
        }
    }
    int size = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(enc->Finish(&size));
    return std::vector<uint8_t>(bytes, bytes + size);
}

// What the engine does to read a source file; the refused records.
int Decode(IMixer& m, const std::vector<uint8_t>& file)
{
    int refused = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<IDataDecoder, Destroy> dec(m.CreateDecoder());
        EXPECT_TRUE(dec->Start(file.data(), int(file.size())));
        uint16_t category = 0;
        int16_t index = 0;
        int size = 0;
        while (const void* r = dec->Next(&category, &index, &size)) {
            if (size <= 0)
                continue;
            if (pass == 0)
                refused += m.AddCurrentData(category, index, unsigned(size), r) ? 0 : 1;
            else if (index == CurrentCopyEntry)
                m.CacheCurrentData(category, r, unsigned(size));
        }
    }
    m.SetCurrentSceneMemory();
    return refused;
}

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
        Set(*m, "kMixOn", 3, 0, 1);
        Set(*m, "kCoralEffect", 2, 0, kQ58);      // slot 2 plug-in "Q58 "
        Set(*m, "kCoralEffect", 2, 70 + 5, -scene);  // right side, value 5
        m->StoreCurrentSceneMemory(scene);
        m->SetTitle("Scene " + std::to_string(scene), scene);
        m->SetComment("comment of scene " + std::to_string(scene), scene);
        m->SetDateTime(DateTime{26, 11, 13, 12, 30, uint16_t(scene)}, scene);
        m->SetProtect(scene == 2, scene);
    }
    // Library entries: an input EQ and a Coral rack side.
    m->StoreCurrentLibraryMemory("KX3B", 49, 45, 0);
    m->SetTitle("My EQ", 49, 45);
    Set(*m, "kCoralEffect", 1, 6 + 9, 1234);  // slot 1 left, value 9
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
    const std::vector<uint8_t> first = Encode(*show);
    ASSERT_FALSE(first.empty());

    Model read = Make();
    EXPECT_EQ(Decode(*read, first), 0);
    const std::vector<uint8_t> second = Encode(*read);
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
    EXPECT_EQ(Get(*read, "kMixOn", 3, 0), 1);
    EXPECT_EQ(Get(*read, "kCoralEffect", 2, 0), kQ58);
    EXPECT_EQ(Get(*read, "kCoralEffect", 2, 75), -3);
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
    const std::vector<uint8_t> foreign = AsForeign(Encode(*show));
    Model read = Make();
    // The current-memory record and the two library entries are refused.
    EXPECT_EQ(Decode(*read, foreign), 3);
    EXPECT_EQ(read->GetTitle(1), "Scene 1");
    EXPECT_FALSE(read->LibraryHasValidData(5, 45));
    EXPECT_FALSE(read->LibraryHasValidData(11, 3));
    read->SetCurrentSceneMemory(1);
    EXPECT_EQ(Get(*read, "kInputFader", 1, 0), 801);
}

TEST(TQModel, DamagedOrForeignContainersAreRefusedWithAClearError)
{
    Model show = BuildShow();
    std::vector<uint8_t> file = Encode(*show);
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
            Decode(*read, c.bytes);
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
    ParameterPtr on(m->CreateParameter("kMixOn"));
    try {
        m->SetValue(on.get(), 0, 2, 0);  // a bit
        ADD_FAILURE() << "out of range value written";
    } catch (MixerException* raw) {
        std::unique_ptr<MixerException> e(raw);
        EXPECT_STREQ(e->what(), "Setting value error");
    }
    try {
        m->SetCurrentSceneMemory(7);
        ADD_FAILURE() << "empty scene recalled";
    } catch (MixerException* raw) {
        std::unique_ptr<MixerException> e(raw);
        EXPECT_STREQ(e->what(), "Failed to recall scene library");
    }
    // Name lists: input names and the rack's library names.
    EXPECT_EQ(m->GetNameParameterNum(), 9);
    QStringList names;
    for (int list = 0; list < 9; ++list) {
        names.clear();
        if (list == 0)
            names << "Kick" << "Snare";
        else if (list == 7)
            names << "Hall L";
        m->SetNameParameterList(names);
    }
    m->GetNameParameterList(0, names);
    ASSERT_EQ(names.size(), 96);
    EXPECT_EQ(names[1], "Snare");
    m->GetNameParameterList(7, names);
    ASSERT_EQ(names.size(), 8);
    EXPECT_EQ(names[0], "Hall L");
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
    const std::vector<uint8_t> file = Encode(*show);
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
