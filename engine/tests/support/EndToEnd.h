#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "mixport/IMixer.h"

// What the end-to-end tests share: shows built and read back through the
// models' own codecs, and runs of convert_driver on them.
namespace testing_support {

struct DestroyModel {
    void operator()(IMixer* m) const {
        if (m)
            m->Destroy();
    }
};
using ModelPtr = std::unique_ptr<IMixer, DestroyModel>;

// A value of the named parameter. The four-argument forms address the
// parameter's first sub-index, the five-argument forms the sub-index given.
// A model that throws fails the test (Get then answers -99999).
void Set(IMixer& m, const char* name, int index, int value);
void Set(IMixer& m, const char* name, int index, int sub, int value);
int Get(IMixer& m, const char* name, int index);
int Get(IMixer& m, const char* name, int index, int sub);

// A TQ Coral rack slot (0-7): its "kCoralEffect" channel, and the plug-in
// name it holds as four words of four characters, first character highest.
constexpr int kFirstTqCoralChannel = 12;
void SetTqCoralPluginName(IMixer& m, int slot, const std::string& name);
std::string TqCoralPluginName(IMixer& m, int slot);
// The sub-indices of a Coral rack slot's "kCoralEffect" values: the bypass of
// each side, then the plug-in's parameters of the left and the right side.
constexpr int kBypassL = 4;
constexpr int kBypassR = 5;
constexpr int Left(int number) { return 6 + number; }
constexpr int Right(int number) { return 70 + number; }

void WriteFile(const QString& path, const std::vector<uint8_t>& bytes);
// The file's bytes, empty when it cannot be read.
std::vector<uint8_t> ReadFile(const QString& path);

// How a convert_driver run ended: its exit code, its output and the counts
// of its last "refused VALUES RECORDS" line (-1 when there is none).
struct DriverResult {
    int exitCode = -1;
    std::string output;
    int refusedValues = -1;
    int refusedRecords = -1;
};
DriverResult RunDriver(const QStringList& arguments);
// Scene `scene` of the source into every target; options are "KEY=0|1".
DriverResult Convert(const QString& source, const QStringList& targets, const QStringList& options = {},
                     int scene = 1);
// A run that wrote its targets, refused no record and refused exactly
// `values` values.
void ExpectDone(const DriverResult& r, int values = 0);

// The file read into the model (a fresh one, taken over) through its own
// decoder with `scene` recalled; refused, when given, receives the records
// the model refused.
ModelPtr ReadBack(IMixer* model, const QString& path, int scene, int* refused = nullptr);

// A test of runs that start the KX40 console software, in a folder of its
// own: the console's working folder follows the user's settings folder, so
// each test keeps it inside its folder and puts the caller's setting back.
class KX40RunTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void SetUp() override;
    void TearDown() override;

private:
    QByteArray savedConfig_;
};

}  // namespace testing_support
