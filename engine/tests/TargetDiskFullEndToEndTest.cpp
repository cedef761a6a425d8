// A target whose disk or quota is full, through convert_driver: the run ends
// with an error that says so and names the target's folder, an earlier file
// under the target's name is as it was, and no temporary file stays beside
// it. The driver's --write-error makes every write into the target's folder
// fail as a full disk does; the conversion itself is a real one.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cstdint>
#include <string>
#include <vector>

#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"

namespace {

using namespace testing_support;

const std::vector<uint8_t> kEarlierTarget = {'a', 'n', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 's', 'h', 'o', 'w'};
constexpr char kNothingWritten[] = ": nothing was written, and a file already there under its name is as it was\n";

class TargetDiskFullTest : public KX40RunTest {
protected:
    // A TQ show in the test's folder, and the target's folder beside it.
    void SetUp() override {
        KX40RunTest::SetUp();
        tq::testing::Model m(TQ::create());
        Set(*m, "kInputFader", 0, 611);
        m->StoreCurrentSceneMemory(1);
        m->SetTitle("Verse", 1);
        WriteFile(Path("show.TQF"), tq::testing::EncodeShow(*m));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
        folder = QFileInfo(Path("out")).canonicalFilePath();
    }

    // Converts the show to out/NAME with every write there failing with
    // `error`, an earlier file under the target's name; expects the run to
    // end with "error " + `message` + kNothingWritten and the folder to hold
    // the earlier file alone, as it was.
    void ExpectRefused(const char* name, const char* error, const std::string& message) {
        const QString target = folder + QLatin1Char('/') + QLatin1String(name);
        WriteFile(target, kEarlierTarget);
        const DriverResult r = RunDriver({QStringLiteral("--source"), Path("show.TQF"), QStringLiteral("--target"),
                                          target, QStringLiteral("--write-error"), QLatin1String(error)});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("\nerror " + message + kNothingWritten), std::string::npos) << r.output;
        EXPECT_EQ(ReadFile(target), kEarlierTarget);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QLatin1String(name)});
    }

    QString folder;
};

TEST_F(TargetDiskFullTest, AFileTheEngineWritesSaysWhichIsFull) {
    struct Case {
        const char* error;
        const char* full;
    };
    const Case cases[] = {
        {"ENOSPC", "the disk holding its folder %1 is full"},
        {"EDQUOT", "your disk quota on the disk holding its folder %1 is used up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string target = (folder + QStringLiteral("/show.JN8")).toStdString();
        ExpectRefused("show.JN8", c.error,
                      "Unable to write file " + target + ": " + QString::fromLatin1(c.full).arg(folder).toStdString());
    }
    // The same run with room on the disk writes the target.
    ExpectDone(Convert(Path("show.TQF"), {folder + QStringLiteral("/show.JN8")}));
}

TEST_F(TargetDiskFullTest, AShowTheKX40ConsoleWritesSaysTheDiskOrQuotaIsFull) {
    ExpectRefused("show.KX40ALL", "ENOSPC",
                  "The KX40 console could not write show.KX40ALL: the disk holding its folder " +
                      folder.toStdString() + " is full, or your disk quota there is used up");
}

}  // namespace
