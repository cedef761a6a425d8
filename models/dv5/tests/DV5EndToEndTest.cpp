// JN8S to DV5 end to end: a JN8S show written by the JN8S model's own encoder
// goes through convert_driver, and the DV5 file is read back with the DV5
// model's decoder. The titles of effects DV5 lacks are not written: they stay
// DV5's own, the default title of the effect type DV5 gives them.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "ModelFiles.h"

namespace {

struct Destroy {
    void operator()(IMixer* m) const { m->Destroy(); }
};
using Model = std::unique_ptr<IMixer, Destroy>;

constexpr int kScene = 1;

int Value(IMixer& m, const char* name, int index, int sub, const int* write = nullptr) {
    std::unique_ptr<IParameter> p(m.CreateParameter(name));
    if (write)
        m.SetValue(p.get(), index, *write, sub);
    return m.GetValue(p.get(), index, sub);
}

void Set(IMixer& m, const char* name, int index, int sub, int value) { Value(m, name, index, sub, &value); }

TEST(DV5EndToEndTest, TitlesOfEffectsDV5LacksAreHeldBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("effects.JN8"), target = dir.filePath("effects.D5A");

    // Effect 1 of a type DV5 has, effects 2 and 3 of types it lacks; each
    // titled "Kick Drum Sentry".
    constexpr int kTitle[4] = {0x4B69636B, 0x20447275, 0x6D205365, 0x6E747279};
    // What DV5 holds instead: the default title of the type the effect gets, 58.
    constexpr int kDefaultTitle[4] = {0x5652422D, 0x51204861, 0x6C6C2020, 0x20202020};  // "VRB-Q Hall      "
    Model jn8s(JN8S::create());
    const int types[3] = {5, 53, 57};
    for (int effect = 0; effect < 3; ++effect) {
        Set(*jn8s, "kEffect/kEffectType", effect, 10, types[effect]);
        for (int word = 0; word < 4; ++word)
            Set(*jn8s, "kEffect/kTitle", effect, word, kTitle[word]);
    }
    jn8s->StoreCurrentSceneMemory(kScene);
    {
        const std::vector<uint8_t> bytes = model_files::Encode(*jn8s);
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }

    QProcess driver;
    driver.start(QStringLiteral(CONVERT_DRIVER),
                 {"--source", source, "--target", target, "--from", QString::number(kScene), "--to",
                  QString::number(kScene)});
    ASSERT_TRUE(driver.waitForFinished(-1));
    const std::string output = driver.readAllStandardOutput().toStdString();
    ASSERT_EQ(driver.exitCode(), 0) << output;
    EXPECT_NE(output.find("\ndone\n"), std::string::npos) << output;
    EXPECT_NE(output.find("refused 0 0"), std::string::npos) << output;

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    Model dv5(DV5::create());
    EXPECT_EQ(model_files::Read(*dv5, std::vector<uint8_t>(bytes.begin(), bytes.end())), 0);
    dv5->SetCurrentSceneMemory(kScene);

    for (int word = 0; word < 4; ++word) {
        EXPECT_EQ(Value(*dv5, "kEffect/kTitle", 0, word), kTitle[word]) << "a type DV5 has: copied, word " << word;
        for (int effect : {1, 2})
            EXPECT_EQ(Value(*dv5, "kEffect/kTitle", effect, word), kDefaultTitle[word])
                << "effect " << effect << " keeps DV5's title, word " << word;
    }
    EXPECT_EQ(Value(*dv5, "kEffect/kEffectType", 1, 10), 58);
    EXPECT_EQ(Value(*dv5, "kEffect/kEffectType", 2, 10), 58);
}

}  // namespace
