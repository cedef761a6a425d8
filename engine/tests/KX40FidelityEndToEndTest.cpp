// What the KX40 directions keep and what they say, through convert_driver.
// A plain show (made from a JN8S file) reaches a KX40 with no refused value
// and no line: nothing the user set is lost. On
// the way back the TQ refuses none of the KX40's own values and no stereo
// pair is named. The same show, its first scene's first stereo input taken
// out of its pair with levels of its own and its stamp set to 1999 in the
// console software inside this test, names the pair once, in a finished
// sentence, and the stamp, in the scene as the KX40's user numbers it. A TQ
// show that means something the KX40 cannot hold has each of those named,
// by channel, and nothing it does not mean.

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleBoot.h"
#include "JN8S.h"
#include "Kx40Model.h"
#include "ModelFiles.h"
#include "RealKx40Console.h"
#include "TQ.h"
#include "RecordChecksum.h"
#include "TQShowIO.h"
#include "utilities/Exceptions.h"
#include "support/EndToEnd.h"
#include "support/FullShow.h"
#include "support/KX40ConsoleProcess.h"

namespace {

using namespace testing_support;

int LeftOutLines(const std::string& output) {
    int lines = 0;
    for (std::size_t at = output.find("\nleft-out "); at != std::string::npos; at = output.find("\nleft-out ", at + 1))
        ++lines;
    return lines;
}

bool Has(const std::string& output, const std::string& line) {
    return output.find("\n" + line + "\n") != std::string::npos;
}

// Two scenes of a JN8S show with nothing set but a fader each.
std::vector<uint8_t> PlainJn8sShow() {
    ModelPtr m(JN8S::create());
    Set(*m, "kInputFader", 0, 0, 700);
    m->StoreCurrentSceneMemory(1);
    m->SetTitle("One", 1);
    Set(*m, "kInputFader", 1, 0, 600);
    m->StoreCurrentSceneMemory(2);
    m->SetTitle("Two", 2);
    m->ResetMixerMemory(nullptr);
    return model_files::Encode(*m);
}

// The TQ current memory title the loss show carries.
constexpr char kCurrentTitle[] = "CurrentSentinel1";

// A TQ show of one scene holding what the KX40 cannot keep beside what it
// need not: values away from both consoles' defaults, an entry in every
// library, a real effect, GEQ and Coral plug-in in its racks, and a title of
// the user's on its current memory.
std::vector<uint8_t> TQLossShow() {
    ModelPtr m(TQ::create());
    const std::string id = m->GetMixerId();
    Set(*m, "kInputFader", 0, 0, 650);
    for (int library : m->GetLibrariesToConvert()) {
        const int category = m->LibraryIndexToCategoryId(library);
        if (category < 0)
            continue;
        for (int entry = m->GetLibraryMin(library) + m->GetLibraryPreset(category);
             entry <= m->GetLibraryMax(library); ++entry)
            if (!m->LibraryIsReadOnly(library, entry) &&
                Try([&] { m->StoreCurrentLibraryMemory(id, category, entry, 0); })) {
                m->SetTitle("Entry", category, entry);
                break;
            }
    }
    m->ResetMixerMemory(nullptr);
    for (const char* type : {"kEffect/kEffectType", "kEffect/kEffectType/0", "kEffect/kEffectType/1"})
        Set(*m, type, 0, 10);
    SetTqCoralPluginName(*m, 0, "Lum-3C St");
    Set(*m, "kRackMount/kRackMountType/0", 0, 1);  // a 31-band GEQ
    Set(*m, "kInputFader", 0, 0, 700);
    // Input 1's high-pass filter on below 20 Hz; input 2's off there.
    Set(*m, "kInputHPF/kEQHPFOn", 0, 1);
    Set(*m, "kInputHPF/kEQHPFFreq", 0, 2);
    Set(*m, "kInputHPF/kEQHPFOn", 1, 0);
    Set(*m, "kInputHPF/kEQHPFFreq", 1, 2);
    // Input 3's key-in filter on below 20 Hz; input 4's off, an LPF.
    Set(*m, "kInputDynamics1/kDynaFilterOn", 2, 1);
    Set(*m, "kInputDynamics1/kDynaFilterFreq", 2, 2);
    Set(*m, "kInputDynamics1/kDynaFilterOn", 3, 0);
    Set(*m, "kInputDynamics1/kDynaFilterType", 3, 1);
    // Mix 2's dynamics on as a gate; mix 3's off as one.
    Set(*m, "kMixDynamics/kDynaOn", 1, 1);
    Set(*m, "kMixDynamics/kDynaType", 1, 0);
    Set(*m, "kMixDynamics/kDynaOn", 2, 0);
    Set(*m, "kMixDynamics/kDynaType", 2, 0);
    // Mix 11 a fixed bus.
    Set(*m, "kMixBusType/kBusType", 10, 2);
    m->StoreCurrentSceneMemory(1);
    m->SetTitle("Loss", 1);

    // The TQ's own rules never pan a mono input other than as PAN, yet a
    // file may: the current memory gets input 17 panned as a balance, in the
    // byte the TQ keeps it in. The TQ keeps each input's pan mode in a byte
    // of one list, channel after channel: a stereo input's pan mode set to a
    // balance shows where.
    const auto current = [&] {
        std::vector<uint8_t> bytes(m->GetLibraryDataSize(0), 0);
        unsigned n = unsigned(bytes.size());
        EXPECT_TRUE(m->GetCurrentData(0, CurrentCopyEntry, bytes.data(), &n));
        bytes.resize(n);
        return bytes;
    };
    Set(*m, "kInputPan/kPanMode/72-87", 72, 0);
    const std::vector<uint8_t> pan = current();
    Set(*m, "kInputPan/kPanMode/72-87", 72, 3);
    const std::vector<uint8_t> panned = current();
    Set(*m, "kInputPan/kPanMode/72-87", 72, 0);
    std::size_t panModes = 0;
    for (std::size_t i = 72; i < pan.size() && i < panned.size(); ++i)
        if (pan[i] == 0 && panned[i] == 3)
            panModes = i - 72;
    EXPECT_NE(panModes, 0u);
    // Likewise scene 1 gets a balance of -10 on mix 1, which is not paired:
    // the bytes a paired mix 1 keeps it in, counted from the record's start
    // (its title), short of the checksum at its end.
    const char initial[] = "Initial Data    ";
    const auto recordAt = [&](const std::vector<uint8_t>& bytes, const char* title) {
        return std::size_t(std::search(bytes.begin(), bytes.end(), title, title + 16) - bytes.begin());
    };
    // Mix 11 a fixed bus beside a variable mix 12, which the TQ's own rules
    // never hold (a pair of mixes shares its bus type), yet a file may: its
    // partner's byte is put back to variable in scene 1 and the current
    // memory. The bus types are a list of one byte a mix.
    Set(*m, "kMixBusType/kBusType", 10, 1);
    const std::vector<uint8_t> variable = current();
    Set(*m, "kMixBusType/kBusType", 10, 2);
    const std::vector<uint8_t> fixed = current();
    const std::size_t fixedAt = recordAt(fixed, initial);
    std::size_t mix12 = 0;
    for (std::size_t i = fixedAt + 16; i < variable.size() && i < fixed.size(); ++i)
        if (variable[i] == 1 && fixed[i] == 2)
            mix12 = i - fixedAt;
    EXPECT_NE(mix12, 0u);
    EXPECT_EQ(fixed[fixedAt + mix12 - 1], 2);
    Set(*m, "kMixPair/kPair", 0, 1);
    const std::vector<uint8_t> centred = current();
    Set(*m, "kMixBalance/kBalance", 0, -10);
    const std::vector<uint8_t> balanced = current();
    Set(*m, "kMixPair/kPair", 0, 0);
    const std::size_t start = recordAt(balanced, initial);
    EXPECT_LT(start + 16, balanced.size());
    if (start < 4 || start + 16 >= balanced.size())
        return {};
    uint32_t recordLength = 0;
    std::memcpy(&recordLength, &balanced[start - 4], 4);
    const std::size_t checksum = start + vega::RecordChecksumOffset(recordLength);
    std::vector<std::pair<std::size_t, uint8_t>> balance;
    for (std::size_t i = start + 16; i < checksum && i < balanced.size() && i < centred.size(); ++i)
        if (centred[i] != balanced[i])
            balance.emplace_back(i - start, balanced[i]);
    // A pair keeps its balance on both mixes, mirrored: mix 1's comes first.
    EXPECT_EQ(balance.size(), 2u) << ::testing::PrintToString(balance);
    balance.resize(std::min<std::size_t>(balance.size(), 1));

    // The file as the TQ writes it, its current memory titled by the user.
    std::unique_ptr<IDataEncoder, tq::testing::Destroy> enc(m->CreateEncoder());
    enc->Start();
    std::vector<uint8_t> buffer(m->GetCollectionDataSize());
    for (int c : m->GetCollectionsToSave()) {
        unsigned size = unsigned(buffer.size());
        EXPECT_TRUE(m->GetCollectionData(c, buffer.data(), &size));
        enc->AddCollectionData(c, 0, buffer.data(), int(size));
    }
    buffer.assign(m->GetLibraryDataSize(0), 0);
    unsigned size = unsigned(buffer.size());
    EXPECT_TRUE(m->GetCurrentData(0, CurrentCopyEntry, buffer.data(), &size));
    // The record starts with its title, after its length; its checksum
    // follows what it holds.
    const auto title = std::search(buffer.begin(), buffer.begin() + size, initial, initial + 16);
    EXPECT_NE(title, buffer.begin() + size);
    if (title != buffer.begin() + size) {
        uint32_t length = 0;
        std::memcpy(&length, &*(title - 4), 4);
        if (panModes != 0)
            buffer[panModes + 16] = 3;
        // The current memory holds the same balance on mix 1, and mix 12
        // variable.
        for (const auto& [at, byte] : balance)
            *(title + std::ptrdiff_t(at)) = byte;
        if (mix12 != 0)
            *(title + std::ptrdiff_t(mix12)) = 1;
        std::memcpy(&*title, kCurrentTitle, 16);
        vega::WriteRecordChecksum(&*title, length);
    }
    enc->AddLibraryData(0, 0xFFFE, buffer.data(), int(size));
    tq::testing::Model kept(m.release());
    for (int library : kept->GetLibrariesToSave()) {
        buffer.resize(kept->GetLibraryDataSize(library));
        for (int e = kept->GetLibraryMin(library); e <= kept->GetLibraryMax(library); ++e) {
            if (!kept->LibraryHasValidData(library, e)) {
                enc->AddLibraryData(library, e, nullptr, 0);
                continue;
            }
            if (kept->LibraryIsReadOnly(library, e))
                continue;
            size = unsigned(buffer.size());
            EXPECT_TRUE(kept->GetLibraryData(library, e, buffer.data(), &size));
            if (library == 0 && e == 1) {
                const char loss[] = "Loss            ";
                const std::size_t record = recordAt(buffer, loss);
                EXPECT_LT(record, std::size_t(size));
                if (record >= 4 && record < size) {
                    uint32_t length = 0;
                    std::memcpy(&length, &buffer[record - 4], 4);
                    for (const auto& [at, byte] : balance)
                        buffer[record + at] = byte;
                    if (mix12 != 0)
                        buffer[record + mix12] = 1;
                    vega::WriteRecordChecksum(&buffer[record], length);
                }
            }
            enc->AddLibraryData(library, e, buffer.data(), int(size));
        }
    }
    int written = 0;
    const auto* bytes = static_cast<const uint8_t*>(enc->Finish(&written));
    return std::vector<uint8_t>(bytes, bytes + written);
}

int ReadInt(Kx40::Kx40Console& console, const std::string& address) {
    OVariant value;
    const Kx40::ConsoleResult r = console.getValue(address, value);
    EXPECT_TRUE(r.ok()) << address << ": " << r.message;
    return r.ok() ? static_cast<int>(value.getInteger()) : -99999;
}

// The scene-information key of a scene's year.
constexpr int kYearKey = 20;

[[maybe_unused]] ::testing::Environment* const g_console =
    ::testing::AddGlobalTestEnvironment(new KX40ConsoleProcess("kx40_fidelity_end_to_end_tests"));

using KX40FidelityEndToEndTest = KX40RunTest;

TEST_F(KX40FidelityEndToEndTest, APlainShowGoesBothWaysWithoutRefusalsAndABrokenPairIsNamedOnce) {
    WriteFile(Path("plain.JN8"), PlainJn8sShow());
    const DriverResult toTq = RunDriver({"--source", Path("plain.JN8"), "--target", Path("plain.TQF")});
    ASSERT_EQ(toTq.exitCode, 0) << toTq.output;
    const DriverResult there = RunDriver({"--source", Path("plain.TQF"), "--target", Path("plain.KX40ALL")});
    ExpectDone(there, 0);
    // A show of faders holds nothing the KX40 cannot: the TQ's own values
    // the user never set (processor types of dynamics that are off, filter
    // frequencies of filters that are off, effects in GEQ racks) are no loss.
    EXPECT_EQ(LeftOutLines(there.output), 0) << there.output;
    EXPECT_EQ(there.output.find("refused by the KX40 model"), std::string::npos) << there.output;

    // Back from the KX40: the TQ takes every value of it, the KX40's own
    // among them, and no line speaks of a stereo pair (no pair of the show
    // is broken, and the library entries have no inputs of their own).
    const DriverResult back = RunDriver({"--source", Path("plain.KX40ALL"), "--target", Path("again.TQF")});
    ExpectDone(back, 0);
    EXPECT_EQ(back.output.find("stereo pair"), std::string::npos) << back.output;

    // The same KX40 show with scene 1.00's inputs 73 and 74 taken out of
    // their pair, each at a level of its own, input 6 at a level between
    // two TQ steps, and the scene stamped in 1999.
    {
        Kx40::RealKx40Console console;
        ModelPtr kx40(kx40::CreateKx40Model(console));
        // Ready as the engine makes it: the console is up and reset before
        // the test writes to it.
        kx40->Ready();
        kx40->LoadData(Path("plain.KX40ALL"));
        kx40->SetCurrentSceneMemory(100);
        console.openConversionWrites();
        for (const auto& [address, value] : {std::pair{"/Mixing/InputChannel:72/Signal:0/Relation:0", 0},
                                             std::pair{"/Mixing/InputChannel:73/Signal:0/Relation:0", 0},
                                             std::pair{"/Mixing/InputChannel:72/Fader:0/Level:0", -1000},
                                             std::pair{"/Mixing/InputChannel:73/Fader:0/Level:0", -2000},
                                             std::pair{"/Mixing/InputChannel:5/Fader:0/Level:0", -13700}})
            EXPECT_TRUE(console.setValue(address, OVariant(value)).ok()) << address;
        EXPECT_TRUE(console.closeConversionWrites().ok());
        kx40->StoreCurrentSceneMemory(1);
        EXPECT_TRUE(console.setSceneInfoNumber(kYearKey, "1.00", 1999).ok());
        kx40->SetCurrentSceneMemory(200);  // the current memory keeps its pairs
        kx40->SaveData(dir.path(), QStringLiteral("broken.KX40ALL"));
    }
    const DriverResult broken = RunDriver({"--source", Path("broken.KX40ALL"), "--target", Path("broken.TQF")});
    ExpectDone(broken, 1);
    // The pair is named once, in a finished sentence, in the scene as the
    // KX40's user numbers it; so are the stamp, never wrapped into a year,
    // and the level the TQ has no step for.
    const std::string pair = "inputs 73 and 74 are not a stereo pair, so what they hold was not carried over; the "
                             "KX40's defaults were written in its place.\n";
    const std::size_t at = broken.output.find(pair);
    ASSERT_NE(at, std::string::npos) << broken.output;
    EXPECT_EQ(broken.output.find("not a stereo pair", at + pair.size()), std::string::npos) << broken.output;
    EXPECT_EQ(broken.output.rfind("\nleft-out Scene 1.00", at), broken.output.rfind("\nleft-out ", at))
        << broken.output;
    const std::size_t stamp = broken.output.find(": its time stamp could not be copied (the KX40 time stamp 1999-");
    ASSERT_NE(stamp, std::string::npos) << broken.output;
    EXPECT_EQ(broken.output.rfind("\nleft-out Scene 1.00 \"", stamp), broken.output.rfind("\nleft-out ", stamp))
        << broken.output;
    EXPECT_NE(broken.output.find(": 1 value refused by the TQ model, in scene 1.00\n"), std::string::npos)
        << broken.output;
    EXPECT_EQ(broken.output.find("scene 100"), std::string::npos) << broken.output;
    EXPECT_EQ(broken.output.find("65535"), std::string::npos) << broken.output;
}

// What the KX40 keeps of its own is named only where the show means
// something by it (a filter or processor that is on), in the console's
// channel numbers; what the TQ holds where nothing reads it is not named,
// and the values the KX40 or the TQ's own rules drop on the way are.
TEST_F(KX40FidelityEndToEndTest, OnlyWhatTheShowMeansIsNamedAsKeptByTheKX40) {
    WriteFile(Path("loss.TQF"), TQLossShow());
    const DriverResult there = RunDriver({"--source", Path("loss.TQF"), "--target", Path("loss.KX40ALL")});
    ExpectDone(there, 0);
    // Each thing the show means that the KX40 cannot hold, once, with the
    // channels as the console numbers them; nothing else the KX40 keeps.
    const char* const named[] = {
        "left-out KX40 has no input high-pass filter below 20 Hz: input 1 keeps the KX40 default",
        "left-out KX40 has no key-in filter below 20 Hz: input 3 keeps the KX40 default",
        "left-out KX40 has no gate for a mix's dynamics: mix 2 keeps the KX40 default",
        "left-out Scene 1 \"Loss\": mix 1 is not paired, so its balance (-10) was not carried over: the TQ keeps a "
        "balance only on a paired mix",
        "left-out Current memory: mix 1 is not paired, so its balance (-10) was not carried over: the TQ keeps a "
        "balance only on a paired mix",
        "left-out KX40 has no place for a pan mode other than PAN on a mono input: input 17 keeps the KX40 default",
        "left-out Current memory: its title \"CurrentSentinel1\" was not carried over (a conversion carries the "
        "current memory's values, not its title)",
    };
    for (const char* line : named)
        EXPECT_TRUE(Has(there.output, line)) << line << "\n" << there.output;
    int kept = 0;
    for (std::size_t at = there.output.find("\nleft-out KX40 has no "); at != std::string::npos;
         at = there.output.find("\nleft-out KX40 has no ", at + 1))
        ++kept;
    EXPECT_EQ(kept, 4) << there.output;
    // The balance once for each memory that holds it.
    const std::size_t unpaired = there.output.find("is not paired, so its balance");
    const std::size_t again = there.output.find("is not paired, so its balance", unpaired + 1);
    EXPECT_EQ(there.output.find("is not paired, so its balance", again + 1), std::string::npos) << there.output;

    // The KX40 file, read in the console: the filters and processor as the
    // show has them switched, the switched-off key-in filter NONE, and the
    // fixed bus.
    {
        Kx40::RealKx40Console console;
        ModelPtr kx40(kx40::CreateKx40Model(console));
        kx40->Ready();
        kx40->LoadData(Path("loss.KX40ALL"));
        kx40->SetCurrentSceneMemory(100);
        EXPECT_EQ(ReadInt(console, "/Mixing/InputChannel:0/HPF:0/On:0"), 1);
        EXPECT_EQ(ReadInt(console, "/Mixing/InputChannel:1/HPF:0/On:0"), 0);
        EXPECT_EQ(ReadInt(console, "/Mixing/InputChannel:3/Dynamics:0/KeyIn:0/FilterType:0"), 0);
        EXPECT_EQ(ReadInt(console, "/Mixing/Mix:1/Dynamics:0/Bank:0/On:0"), 1);
        EXPECT_EQ(ReadInt(console, "/Mixing/Mix:2/Dynamics:0/Bank:0/On:0"), 0);
        // The fixed mix 11 and the variable mix 12 as the show has them.
        EXPECT_EQ(Get(*kx40, "/Mixing/Mix/BusType", 10), 2);
        EXPECT_EQ(Get(*kx40, "/Mixing/Mix/BusType", 11), Get(*kx40, "/Mixing/Mix/BusType", 0));
        kx40->SetCurrentSceneMemory();
        EXPECT_EQ(Get(*kx40, "/Mixing/Mix/BusType", 10), 2);
        EXPECT_EQ(Get(*kx40, "/Mixing/Mix/BusType", 11), Get(*kx40, "/Mixing/Mix/BusType", 0));
    }
    const DriverResult back = RunDriver({"--source", Path("loss.KX40ALL"), "--target", Path("back.TQF")});
    ExpectDone(back, 0);
    const ModelPtr tq = ReadBack(TQ::create(), Path("back.TQF"), 1);
    // The TQ keeps one bus type for a pair of mixes: the fixed mix 11 beside
    // the variable mix 12 is named in the scene and the current memory, and
    // both hold what is named.
    for (const char* line :
         {"left-out Scene 1.00 \"Loss\": mix 11's bus type (2) was not carried over: the TQ keeps one bus type for "
          "each pair of mixes, so mixes 11 and 12 hold mix 12's (1)",
          "left-out Current memory: mix 11's bus type (2) was not carried over: the TQ keeps one bus type for each "
          "pair of mixes, so mixes 11 and 12 hold mix 12's (1)"})
        EXPECT_TRUE(Has(back.output, line)) << line << "\n" << back.output;
    int busTypes = 0;
    for (std::size_t at = back.output.find("'s bus type ("); at != std::string::npos;
         at = back.output.find("'s bus type (", at + 1))
        ++busTypes;
    EXPECT_EQ(busTypes, 2) << back.output;
    EXPECT_EQ(Get(*tq, "kMixBusType/kBusType", 10), 1);
    EXPECT_EQ(Get(*tq, "kMixBusType/kBusType", 11), 1);
    {
        ModelPtr current(TQ::create());
        model_files::Read(*current, ReadFile(Path("back.TQF")));
        current->SetCurrentSceneMemory();
        EXPECT_EQ(Get(*current, "kMixBusType/kBusType", 10), 1);
        EXPECT_EQ(Get(*current, "kMixBusType/kBusType", 11), 1);
    }
    EXPECT_EQ(Get(*tq, "kInputHPF/kEQHPFOn", 0), 1);
    EXPECT_EQ(Get(*tq, "kInputDynamics1/kDynaFilterOn", 3), 0);
    EXPECT_EQ(Get(*tq, "kMixDynamics/kDynaOn", 1), 1);
}

}  // namespace
