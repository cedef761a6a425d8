// Damaged KX3B, JN8S and DV5 files given to convert_driver: the run ends
// with an error that says why, and no target file is written. A file that
// does not begin with a container header and index is refused by the engine
// before a model reads it; damage further in names the container's reason
// after the model's own words.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "KX3B.h"
#include "ModelFiles.h"
#include "support/EndToEnd.h"

namespace {

using namespace testing_support;

// A file's root: an 8-byte header chunk header, 40 bytes of named header
// (version, kind, class, entry count, id, 32-byte name), then the index
// chunk's 8-byte header and its 8-byte entries (kind and id, then the
// child file's offset).
constexpr size_t kRootEntryCount = 12;
constexpr size_t kIndexChunk = 48;
constexpr size_t kIndexLength = kIndexChunk + 4;
constexpr size_t kSecondEntryOffset = kIndexChunk + 8 + 8 + 4;

void AddTo(std::vector<uint8_t>& file, size_t at, int delta) { file[at] = uint8_t(file[at] + delta); }

constexpr char kNotAContainer[] = "it does not begin with the header of a console file";
struct Damage {
    const char* what;
    void (*apply)(std::vector<uint8_t>&);
    // What the user reads after "error ", up to the offsets the message goes
    // on with; for the engine's own refusal, its reason after the file name.
    const char* message;
    bool refusedByTheEngine = false;
};
const Damage kDamages[] = {
    {"a header chunk of another tag", [](std::vector<uint8_t>& f) { f[0] = 9; }, kNotAContainer, true},
    {"a header class that does not fit its length", [](std::vector<uint8_t>& f) { f[11] = 0x00; }, kNotAContainer,
     true},
    {"a root index chunk of another tag", [](std::vector<uint8_t>& f) { f[kIndexChunk] = 9; }, kNotAContainer, true},
    {"a root index of a broken length", [](std::vector<uint8_t>& f) { AddTo(f, kIndexLength + 3, 1); },
     "Start returned false: Container index at offset 48: length "},
    {"a root header naming more entries than its index", [](std::vector<uint8_t>& f) { AddTo(f, kRootEntryCount + 1, 1); },
     "Start returned false: Container file at offset 0: the header names "},
    {"a root index entry pointing elsewhere", [](std::vector<uint8_t>& f) { AddTo(f, kSecondEntryOffset + 3, 2); },
     "The file is damaged: Container index entry at offset 64: its child file is at offset "},
};

struct Source {
    const char* file;
    IMixer* (*create)();
    const char* target;
    const char* id;
};
const Source kSources[] = {
    {"show.KX3", &KX3B::create, "out.JN8", "KX3B"},
    {"show.JN8", &JN8S::create, "out.KX3", "JN8S"},
    {"show.D5A", &DV5::create, "out.TQF", "DV5"},
};

std::vector<uint8_t> Show(IMixer* model) {
    ModelPtr m(model);
    // Two records in two child files at least, so that the root has a second entry.
    m->StoreCurrentSceneMemory(1);
    m->StoreCurrentSceneMemory(2);
    return model_files::Encode(*m);
}

TEST(DamagedSourceEndToEndTest, TheContainersReasonReachesTheUserAndNothingIsWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Source& s : kSources) {
        const std::vector<uint8_t> sound = Show(s.create());
        ASSERT_GT(sound.size(), kSecondEntryOffset + 4);
        for (const Damage& d : kDamages) {
            SCOPED_TRACE(std::string(s.file) + ": " + d.what);
            std::vector<uint8_t> damaged = sound;
            d.apply(damaged);
            const QString source = dir.filePath(s.file), target = dir.filePath(s.target);
            WriteFile(source, damaged);
            const DriverResult r = Convert(source, {target});
            EXPECT_EQ(r.exitCode, 1) << r.output;
            if (d.refusedByTheEngine) {
                const std::size_t at = r.output.find(std::string("error Not a ") + s.id + " console file");
                EXPECT_NE(at, std::string::npos) << r.output;
                EXPECT_NE(r.output.find(d.message, at), std::string::npos) << r.output;
            } else {
                EXPECT_NE(r.output.find(std::string("error ") + d.message), std::string::npos) << r.output;
            }
            EXPECT_FALSE(QFile::exists(target));
            EXPECT_EQ(ReadFile(source), damaged) << "the source is never written";
        }
    }
}

}  // namespace
