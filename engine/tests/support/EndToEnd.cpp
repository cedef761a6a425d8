#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>

#include <cstdio>

#include "ModelFiles.h"
#include "utilities/Exceptions.h"

namespace testing_support {
namespace {

void Fail(IMixer& m, const char* name, int index, ConverterException* raw) {
    std::unique_ptr<ConverterException> e(raw);
    ADD_FAILURE() << m.GetMixerId() << " " << name << " " << index << ": " << e->what();
}

void SetAt(IMixer& m, const char* name, int index, int sub, bool first, int value) {
    try {
        std::unique_ptr<IParameter> p(m.CreateParameter(name));
        m.SetValue(p.get(), index, value, first ? p->SubIndexStart() : sub);
    } catch (ConverterException* raw) {
        Fail(m, name, index, raw);
    }
}

int GetAt(IMixer& m, const char* name, int index, int sub, bool first) {
    try {
        std::unique_ptr<IParameter> p(m.CreateParameter(name));
        return m.GetValue(p.get(), index, first ? p->SubIndexStart() : sub);
    } catch (ConverterException* raw) {
        Fail(m, name, index, raw);
        return -99999;
    }
}

}  // namespace

void Set(IMixer& m, const char* name, int index, int value) { SetAt(m, name, index, 0, true, value); }
void Set(IMixer& m, const char* name, int index, int sub, int value) { SetAt(m, name, index, sub, false, value); }
int Get(IMixer& m, const char* name, int index) { return GetAt(m, name, index, 0, true); }
int Get(IMixer& m, const char* name, int index, int sub) { return GetAt(m, name, index, sub, false); }

void SetTqCoralPluginName(IMixer& m, int slot, const std::string& name) {
    std::string padded = name;
    padded.resize(16, '\0');
    for (int w = 0; w < 4; ++w) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b)
            word = word << 8 | uint8_t(padded[size_t(4 * w + b)]);
        Set(m, "kCoralEffect", kFirstTqCoralChannel + slot, w, int(word));
    }
}

std::string TqCoralPluginName(IMixer& m, int slot) {
    std::string name;
    for (int w = 0; w < 4; ++w) {
        const uint32_t word = uint32_t(Get(m, "kCoralEffect", kFirstTqCoralChannel + slot, w));
        for (int b = 0; b < 4; ++b)
            name += char(word >> (24 - 8 * b));
    }
    return std::string(name.c_str());
}

void WriteFile(const QString& path, const std::vector<uint8_t>& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

DriverResult RunDriver(const QStringList& arguments) {
    QProcess driver;
    driver.start(QStringLiteral(CONVERT_DRIVER), arguments);
    // A run ends on its own, done or with an error (a console that stalls
    // among them), however slow the machine: no clock of the test's ends it.
    driver.waitForFinished(-1);
    DriverResult r;
    r.exitCode = driver.exitCode();
    r.output = driver.readAllStandardOutput().toStdString();
    const std::size_t at = r.output.rfind("refused ");
    if (at != std::string::npos &&
        std::sscanf(r.output.c_str() + at, "refused %d %d", &r.refusedValues, &r.refusedRecords) != 2)
        r.refusedValues = r.refusedRecords = -1;
    return r;
}

DriverResult Convert(const QString& source, const QStringList& targets, const QStringList& options, int scene) {
    QStringList arguments{"--source", source};
    for (const QString& target : targets)
        arguments << "--target" << target;
    arguments << "--from" << QString::number(scene) << "--to" << QString::number(scene);
    for (const QString& option : options)
        arguments << "--option" << option;
    return RunDriver(arguments);
}

void ExpectDone(const DriverResult& r, int values) {
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("\ndone\n"), std::string::npos) << r.output;
    const std::string tail = r.output.substr(r.output.size() > 300 ? r.output.size() - 300 : 0);
    EXPECT_EQ(r.refusedRecords, 0) << tail;
    EXPECT_EQ(r.refusedValues, values) << tail;
}

ModelPtr ReadBack(IMixer* model, const QString& path, int scene, int* refused) {
    ModelPtr m(model);
    const std::vector<uint8_t> file = ReadFile(path);
    EXPECT_FALSE(file.empty()) << path.toStdString();
    const int records = model_files::Read(*m, file);
    if (refused)
        *refused = records;
    try {
        m->SetCurrentSceneMemory(scene);
    } catch (ConverterException* raw) {
        std::unique_ptr<ConverterException> e(raw);
        ADD_FAILURE() << m->GetMixerId() << " scene " << scene << ": " << e->what();
    }
    return m;
}

void KX40RunTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    savedConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
}

void KX40RunTest::TearDown() {
    if (savedConfig_.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig_);
}

}  // namespace testing_support
