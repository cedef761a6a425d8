// A console file whose container counts or lengths were damaged is refused
// with a clear error through convert_driver, in every family, and nothing is
// written; the same show undamaged converts and carries its scene. The damage
// keeps every chunk readable, so a decoder that trusted the index would have
// read a shorter sound file and reported the run as done.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "KX3B.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"
#include "utilities/Utilities.h"

namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;

constexpr int kScene = 1;
constexpr int kFader = 612;  // no family's default

uint32_t Load32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t Load16(const Bytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
void Store32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
void Store16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

// Where one record sits: its child file's header, its index entry and its chunk.
struct Place {
    size_t file = 0, entry = 0, chunk = 0;
    uint16_t entries = 0;
};
// The record of `kind` and `id`, walking a named container root's child files.
Place Find(const Bytes& f, uint8_t kind, uint16_t id) {
    const uint16_t children = Load16(f, 12);
    for (uint16_t c = 0; c < children; ++c) {
        const size_t file = Load32(f, 56 + 8 * c + 4);
        if (f[file + 10] != kind)
            continue;
        const uint16_t count = Load16(f, file + 12);
        for (uint16_t r = 0; r < count; ++r) {
            const size_t entry = file + 24 + 8 * r;
            if (Load16(f, entry) == id)
                return {file, entry, Load32(f, entry + 4), count};
        }
    }
    ADD_FAILURE() << "no record of kind " << int(kind) << " id " << id;
    return {};
}

struct Show {
    const char* name;
    const char* source;  // file name with the family's extension
    const char* target;
    std::function<Bytes()> build;
    std::function<IMixer*()> targetModel;
};

Bytes WithFaderScene(IMixer* model, bool tq) {
    ModelPtr m(model);
    Set(*m, "kInputFader", 0, kFader);
    m->StoreCurrentSceneMemory(kScene);
    m->SetTitle("Damage", kScene);
    m->ResetMixerMemory(nullptr);
    return tq ? tq::testing::EncodeShow(*m) : model_files::Encode(*m);
}

class DamagedFileEndToEndTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

TEST_F(DamagedFileEndToEndTest, CountsAndLengthsThatLoseARecordAreRefused) {
    const Show shows[] = {
        {"TQ", "show.TQF", "out.JN8", [] { return WithFaderScene(TQ::create(), true); }, [] { return JN8S::create(); }},
        {"JN8S", "show.JN8", "out.TQF", [] { return WithFaderScene(JN8S::create(), false); },
         [] { return TQ::create(); }},
        {"DV5", "show.D5A", "out.TQF", [] { return WithFaderScene(DV5::create(), false); },
         [] { return TQ::create(); }},
        {"KX3B", "show.KX3", "out.JN8", [] { return WithFaderScene(KX3B::create(), false); },
         [] { return JN8S::create(); }},
    };
    for (const Show& s : shows) {
        SCOPED_TRACE(s.name);
        const Bytes good = s.build();
        ASSERT_FALSE(good.empty());
        const QString source = Path(s.source), target = Path(s.target);

        // Undamaged, the scene arrives.
        WriteFile(source, good);
        const DriverResult done = Convert(source, {target});
        EXPECT_EQ(done.exitCode, 0) << done.output;
        EXPECT_EQ(done.refusedRecords, 0) << done.output;
        ModelPtr back = ReadBack(s.targetModel(), target, kScene);
        EXPECT_EQ(Get(*back, "kInputFader", 0), kFader);
        back.reset();
        ASSERT_TRUE(QFile::remove(target));

        const Place scene = Find(good, 16, kScene);
        ASSERT_NE(scene.chunk, 0u);
        ASSERT_NE(Load32(good, scene.chunk + 4), 0u);
        struct Damage {
            const char* what;
            std::function<void(Bytes&)> apply;
        };
        const Damage damages[] = {
            {"scene record cut to length 0",
             [&](Bytes& f) {
                 f[scene.chunk + 1] = 0;
                 Store32(f, scene.chunk + 4, 0);
             }},
            {"scene file's index one entry short",
             [&](Bytes& f) { Store32(f, scene.file + 20, Load32(f, scene.file + 20) - 8); }},
            {"scene file's index and count one entry short",
             [&](Bytes& f) {
                 Store32(f, scene.file + 20, Load32(f, scene.file + 20) - 8);
                 Store16(f, scene.file + 12, uint16_t(scene.entries - 1));
             }},
            {"scene entry pointed at the file's first chunk",
             [&](Bytes& f) { Store32(f, scene.entry + 4, Load32(f, scene.file + 24 + 4)); }},
        };
        for (const Damage& d : damages) {
            SCOPED_TRACE(d.what);
            if (scene.entry == scene.file + 24 && std::string(d.what).find("first chunk") != std::string::npos)
                continue;  // the scene is the first record of its file
            Bytes bad = good;
            d.apply(bad);
            WriteFile(source, bad);
            const DriverResult r = Convert(source, {target});
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_NE(r.output.find("damaged"), std::string::npos) << r.output;
            EXPECT_FALSE(QFile::exists(target)) << "a damaged source must write nothing";
            EXPECT_EQ(ReadFile(source), bad) << "the source is never written";
        }
    }
}

}  // namespace
