// A conversion run by a program whose TQ rack plug-ins cannot be started:
// the show still converts, and the run names that rack plug-ins were not
// run instead of ending as complete.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/EndToEnd.h"
#include "support/FullShow.h"
#include "KX3B.h"
#include "ModelFiles.h"
#include "TQ.h"

namespace {

using namespace testing_support;

constexpr int kScene = 1;
constexpr const char* kNotRun = "rack plug-ins were not run";

// A full show (every scene and library kind filled) with plug-ins in the
// rack of the current memory and of scene 1.
QString WriteRackShow(const QTemporaryDir& dir)
{
    const QString full = dir.filePath("full.TQF");
    WriteFile(full, FullShow("TQF"));
    ModelPtr m = ReadBack(TQ::create(), full, kScene);
    SetTqCoralPluginName(*m, 2, "Q58 Dual");
    Set(*m, "kCoralEffect", kFirstTqCoralChannel + 2, 4, 1);
    Set(*m, "kCoralEffect", kFirstTqCoralChannel + 2, 70 + 5, -12);
    SetTqCoralPluginName(*m, 7, "TBK6 St");
    Set(*m, "kCoralEffect", kFirstTqCoralChannel + 7, 6, 12345);
    Set(*m, "kInputFader", 0, 0, 700);
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Rack scene", kScene);
    const QString source = dir.filePath("rack.TQF");
    WriteFile(source, model_files::Encode(*m));
    return source;
}

struct DriverRun {
    int exitCode = -1;
    std::string output;
};

// convert_driver started from `program`, a copy of it in a folder whose
// "TQ/CoralRack" is what the case makes of it.
DriverRun ConvertWith(const QString& program, const QString& source, const QString& target)
{
    QProcess driver;
    driver.start(program, {"--source", source, "--target", target, "--from", "1", "--to", "1"});
    driver.waitForFinished(-1);
    return {driver.exitCode(), driver.readAllStandardOutput().toStdString()};
}

TEST(TQRackHostFailure, ARunWithoutRackPluginsSaysSoAndConvertsTheRest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = WriteRackShow(dir);

    // The program's own plug-ins run: no such note.
    const QString good = dir.filePath("good.KX3");
    const DriverResult plain = Convert(source, {good});
    ExpectDone(plain);
    EXPECT_EQ(plain.output.find(kNotRun), std::string::npos) << plain.output;

    // What stands at TQ/CoralRack beside the program.
    enum Folder { Missing, OnlyBroken };
    const struct {
        const char* name;
        Folder folder;
    } cases[] = {{"no folder", Missing}, {"only a broken plug-in", OnlyBroken}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = dir.filePath(QString("program-%1").arg(int(c.folder)));
        ASSERT_TRUE(QDir().mkpath(program + "/TQ"));
        const QString driver = program + "/convert_driver";
        ASSERT_TRUE(QFile::copy(QStringLiteral(CONVERT_DRIVER), driver));
        QFile::setPermissions(driver, QFile::permissions(QStringLiteral(CONVERT_DRIVER)));
        if (c.folder == OnlyBroken) {
            ASSERT_TRUE(QDir().mkpath(program + "/TQ/CoralRack"));
            WriteFile(program + "/TQ/CoralRack/Broken-win32-kes.dll", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'E', 'L', 'F'});
        }

        const QString target = dir.filePath(QString("out-%1.KX3").arg(int(c.folder)));
        const DriverRun run = ConvertWith(driver, source, target);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const size_t note = run.output.find("left-out ");
        ASSERT_NE(note, std::string::npos) << run.output;
        EXPECT_NE(run.output.find(kNotRun, note), std::string::npos) << run.output;

        // Everything else converts as with plug-ins.
        ModelPtr with = ReadBack(KX3B::create(), good, kScene);
        ModelPtr without = ReadBack(KX3B::create(), target, kScene);
        ModelPtr fresh(KX3B::create());
        EXPECT_EQ(Get(*without, "kInputFader", 0), 700);
        EXPECT_NE(Get(*fresh, "kInputFader", 0), 700);
        EXPECT_EQ(without->GetTitle(kScene), with->GetTitle(kScene));
        EXPECT_EQ(without->GetTitle(kScene).rfind("Rack scene", 0), 0u) << without->GetTitle(kScene);
        EXPECT_EQ(ReadFile(target), ReadFile(good));
    }
}

} // namespace
