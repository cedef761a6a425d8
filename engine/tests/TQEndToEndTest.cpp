// Conversions from TQ end to end: a TQ show with sentinel values, written
// by the TQ model's own encoder, goes through convert_driver; the written
// JN8S and DV5 files are read back with their models' decoders and every
// sentinel is checked where the converters from TQ put it. Then the round
// trips JN8S -> TQ -> JN8S and DV5 -> TQ -> DV5 keep what both ways carry.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "utilities/Utilities.h"

namespace {

using tq::testing::Model;

constexpr int kScene = 1;
const DateTime kWhen{26, 4, 2, 9, 41, 7};
constexpr char kMatrixOption[] = "Convert between TQ Mix17-24 and JN8S Matrix1-8";

void Set(IMixer& m, const char* name, int index, int sub, int value) {
    try {
        std::unique_ptr<IParameter> p(m.CreateParameter(name));
        m.SetValue(p.get(), index, value, p->SubIndexStart() + sub);
    } catch (ConverterException* raw) {
        std::unique_ptr<ConverterException> e(raw);
        ADD_FAILURE() << m.GetMixerId() << " " << name << " " << index << ": " << e->what();
    }
}

int Get(IMixer& m, const char* name, int index, int sub) {
    try {
        std::unique_ptr<IParameter> p(m.CreateParameter(name));
        return m.GetValue(p.get(), index, p->SubIndexStart() + sub);
    } catch (ConverterException* raw) {
        std::unique_ptr<ConverterException> e(raw);
        ADD_FAILURE() << m.GetMixerId() << " " << name << " " << index << ": " << e->what();
        return -99999;
    }
}

void WriteFile(const QString& path, const std::vector<uint8_t>& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A run that writes its target; from TQ the target refuses no value.
std::string RunDriver(const QString& source, const QString& target, const QStringList& options = {},
                      bool fromTQ = true) {
    QStringList arguments{"--source", source, "--target", target, "--from", "1", "--to", "1"};
    for (const QString& option : options)
        arguments << "--option" << option;
    QProcess driver;
    driver.start(QStringLiteral(CONVERT_DRIVER), arguments);
    driver.waitForFinished(300000);
    const std::string output = driver.readAllStandardOutput().toStdString();
    EXPECT_EQ(driver.exitCode(), 0) << output;
    EXPECT_NE(output.find("\ndone\n"), std::string::npos) << output;
    if (fromTQ)
        EXPECT_NE(output.find("refused 0 0"), std::string::npos) << output.substr(output.rfind("status"));
    return output;
}

Model ReadBack(IMixer* model, const QString& path) {
    Model m(model);
    const std::vector<uint8_t> file = ReadFile(path);
    EXPECT_FALSE(file.empty()) << path.toStdString();
    EXPECT_EQ(model_files::Read(*m, file), 0);
    m->SetCurrentSceneMemory(kScene);
    return m;
}

void SetSceneMetadata(IMixer& m) {
    m.SetTitle("From TQ", kScene);
    m.SetComment("TQ sentinel comment", kScene);
    m.SetDateTime(kWhen, kScene);
    m.SetProtect(true, kScene);
}

void ExpectSceneMetadata(IMixer& m) {
    EXPECT_EQ(m.GetTitle(kScene).substr(0, 7), "From TQ");
    EXPECT_EQ(m.GetComment(kScene), "TQ sentinel comment");
    EXPECT_TRUE(m.GetProtect(kScene));
    EXPECT_EQ(m.GetDateTime(kScene), kWhen);
}

// Scene 1 of a TQ show. Racks 5-8 (indexes 4-7), TQ's second effect set,
// are the ones that go to the four JN8S racks.
std::vector<uint8_t> TQSentinelShow(int rack5Type) {
    Model m(TQ::create());
    Set(*m, "kInputFader", 0, 0, 700);
    Set(*m, "kInputEQ", 1, 4, 20);
    Set(*m, "kMatrixFader", 0, 0, 640);
    Set(*m, "kMixFader", 16, 0, 650);                            // mix 17
    Set(*m, "kInputDigitalGain/kDigiGain", 3, 0, 40);
    Set(*m, "kInputDynamics1/kDynaKeyIn", 2, 0, 3);              // no JN8S key-in 3
    Set(*m, "kInputDynamics1/kDynaKeyIn", 5, 0, 1);
    Set(*m, "kStageBoxPort/kStageBoxGain3", 1, 0, 44);           // box 2, port 3
    Set(*m, "kEffect/kEffectType2", 4, 0, rack5Type);
    Set(*m, "kEffect/kTitle2", 4, 0, 0x52657665);                // "Reve"
    Set(*m, "kEffect/kEffectParam/2nd/3/0", 5, 0, 7);           // rack 6 keeps type 0: 0-9
    Set(*m, "kEffect/kEffectType2", 6, 0, 49);
    Set(*m, "kEffect/kEffectParam/2nd/4/0", 6, 0, 60);
    Set(*m, "kEffect/kEffectParam/2nd/7/0", 6, 0, 720);
    Set(*m, "kEffect/kEffectType", 0, 0, 9);                     // rack 1: first set, stays on TQ
    m->StoreCurrentSceneMemory(kScene);
    SetSceneMetadata(*m);
    m->ResetMixerMemory(nullptr);
    return tq::testing::EncodeShow(*m);
}

// What the TQ to JN8S rules put where, read back from a JN8S-shaped model.
void ExpectJN8SSentinels(IMixer& m) {
    ExpectSceneMetadata(m);
    EXPECT_EQ(Get(m, "kInputFader", 0, 0), 700);
    EXPECT_EQ(Get(m, "kInputEQ", 1, 4), 20);
    EXPECT_EQ(Get(m, "kInputAttenuator", 3, 0), 40);
    EXPECT_NE(Get(m, "kInputDynamics1/kDynaKeyIn", 2, 0), 3);
    EXPECT_EQ(Get(m, "kInputDynamics1/kDynaKeyIn", 5, 0), 1);
    EXPECT_EQ(Get(m, "kInputHA/kHAGain/3", 10, 0), 44);           // every eighth input: box 2
    EXPECT_EQ(Get(m, "kEffect/kEffectParam3/0", 1, 0), 7);
    EXPECT_EQ(Get(m, "kEffect/kEffectType", 2, 0), 49);
    EXPECT_EQ(Get(m, "kEffect/kEffectParam1/0", 2, 0), 900);     // type 49: TQ parameter 4 + 840
    EXPECT_NE(Get(m, "kEffect/kEffectType", 0, 0), 9);           // the first set stays on TQ
}

class TQEndToEndTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

TEST_F(TQEndToEndTest, TQToJN8S) {
    WriteFile(Path("show.TQF"), TQSentinelShow(5));
    RunDriver(Path("show.TQF"), Path("out.JN8"));
    Model jn8s = ReadBack(JN8S::create(), Path("out.JN8"));
    ExpectJN8SSentinels(*jn8s);
    EXPECT_EQ(Get(*jn8s, "kEffect/kEffectType", 0, 0), 5);
    EXPECT_EQ(Get(*jn8s, "kEffect/kTitle", 0, 0), 0x52657665);
    EXPECT_EQ(Get(*jn8s, "kMatrixFader", 0, 0), 640);             // matrices stay matrices

    // With the matrix option TQ mixes 17-24 become the JN8S matrices.
    RunDriver(Path("show.TQF"), Path("matrix.JN8"), {QString(kMatrixOption) + "=1"});
    Model withMatrix = ReadBack(JN8S::create(), Path("matrix.JN8"));
    EXPECT_EQ(Get(*withMatrix, "kMatrixFader", 0, 0), 650);
    EXPECT_EQ(Get(*withMatrix, "kInputFader", 0, 0), 700);
}

TEST_F(TQEndToEndTest, TQToDV5) {
    // (Effect types 52-57, which DV5 lacks, the TQ memory does not take on
    // these racks; the factory tests cover how they would arrive.)
    WriteFile(Path("show.TQF"), TQSentinelShow(5));
    RunDriver(Path("show.TQF"), Path("out.D5A"), {QString(kMatrixOption) + "=1"});
    Model dv5 = ReadBack(DV5::create(), Path("out.D5A"));
    ExpectJN8SSentinels(*dv5);
    EXPECT_EQ(Get(*dv5, "kEffect/kEffectType", 0, 0), 5);
    EXPECT_EQ(Get(*dv5, "kEffect/kTitle", 0, 0), 0x52657665);
    EXPECT_EQ(Get(*dv5, "kMatrixFader", 0, 0), 640);              // the pair has no matrix option
}

// A JN8S show with the values both ways carry.
std::vector<uint8_t> JN8SSentinelShow(IMixer* model) {
    Model m(model);
    Set(*m, "kInputFader", 0, 0, 700);
    Set(*m, "kInputEQ", 1, 4, 20);
    Set(*m, "kInputAttenuator", 3, 0, 40);
    Set(*m, "kInputDynamics1/kDynaKeyIn", 5, 0, 1);
    Set(*m, "kInputHA/kHAGain/3", 10, 0, 44);
    Set(*m, "kMatrixFader", 0, 0, 650);
    Set(*m, "kEffect/kEffectType", 0, 0, 5);
    Set(*m, "kEffect/kEffectParam3/0", 1, 0, 7);                 // type 0: 0-9
    Set(*m, "kEffect/kEffectType", 2, 0, 49);
    Set(*m, "kEffect/kEffectParam1/0", 2, 0, 900);
    Set(*m, "kEffect/kEffectParam4/0", 2, 0, 77);                 // type 49: to TQ 15 and back
    m->StoreCurrentSceneMemory(kScene);
    SetSceneMetadata(*m);
    m->ResetMixerMemory(nullptr);
    return model_files::Encode(*m);
}

void ExpectRoundTrip(IMixer& m, bool matrix) {
    ExpectSceneMetadata(m);
    EXPECT_EQ(Get(m, "kInputFader", 0, 0), 700);
    EXPECT_EQ(Get(m, "kInputEQ", 1, 4), 20);
    EXPECT_EQ(Get(m, "kInputAttenuator", 3, 0), 40);
    EXPECT_EQ(Get(m, "kInputDynamics1/kDynaKeyIn", 5, 0), 1);
    EXPECT_EQ(Get(m, "kInputHA/kHAGain/3", 10, 0), 44);
    EXPECT_EQ(Get(m, "kEffect/kEffectType", 0, 0), 5);
    EXPECT_EQ(Get(m, "kEffect/kEffectParam3/0", 1, 0), 7);
    EXPECT_EQ(Get(m, "kEffect/kEffectType", 2, 0), 49);
    EXPECT_EQ(Get(m, "kEffect/kEffectParam1/0", 2, 0), 900);
    EXPECT_EQ(Get(m, "kEffect/kEffectParam4/0", 2, 0), 77);
    if (matrix)
        EXPECT_EQ(Get(m, "kMatrixFader", 0, 0), 650);
}

TEST_F(TQEndToEndTest, JN8SToTQToJN8SKeepsWhatBothWaysCarry) {
    WriteFile(Path("show.JN8"), JN8SSentinelShow(JN8S::create()));
    RunDriver(Path("show.JN8"), Path("mid.TQF"), {"Convert between JN8S Matrix1-8 and TQ Mix17-24=1"}, false);
    RunDriver(Path("mid.TQF"), Path("back.JN8"), {QString(kMatrixOption) + "=1"});
    Model back = ReadBack(JN8S::create(), Path("back.JN8"));
    ExpectRoundTrip(*back, true);
}

TEST_F(TQEndToEndTest, DV5ToTQToDV5KeepsWhatBothWaysCarry) {
    WriteFile(Path("show.D5A"), JN8SSentinelShow(DV5::create()));
    RunDriver(Path("show.D5A"), Path("mid.TQF"), {}, false);
    RunDriver(Path("mid.TQF"), Path("back.D5A"));
    Model back = ReadBack(DV5::create(), Path("back.D5A"));
    ExpectRoundTrip(*back, false);
}

}  // namespace
