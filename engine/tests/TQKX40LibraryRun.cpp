#include "TQKX40LibraryRun.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <map>
#include <utility>

#include "TQ.h"
#include "TQShowIO.h"

namespace testing_support {

namespace {

std::map<std::string, std::function<void(IMixer&)>>& Stores() {
    static std::map<std::string, std::function<void(IMixer&)>> stores;
    return stores;
}

TQKX40LibraryRun MakeRun(const QTemporaryDir& dir) {
    TQKX40LibraryRun run;
    EXPECT_TRUE(dir.isValid());
    tq::testing::Model m(TQ::create());
    for (const auto& [name, store] : Stores()) {
        SCOPED_TRACE(name);
        store(*m);
    }
    m->ResetMixerMemory(nullptr);
    m->StoreCurrentSceneMemory(1);
    WriteFile(dir.filePath("entries.TQF"), tq::testing::EncodeShow(*m));
    // As a KX40RunTest: the console's working folder inside the run's folder.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    run.there = Convert(dir.filePath("entries.TQF"), {dir.filePath("entries.KX40ALL")});
    run.backFile = dir.filePath("back.TQF");
    if (run.there.exitCode == 0)
        run.back = Convert(dir.filePath("entries.KX40ALL"), {run.backFile});
    if (savedConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
    return run;
}

}  // namespace

TQKX40LibraryEntries::TQKX40LibraryEntries(const std::string& name, std::function<void(IMixer&)> store) {
    Stores().emplace(name, std::move(store));
}

const TQKX40LibraryRun& SharedTQKX40LibraryRun() {
    static const QTemporaryDir dir;
    static const TQKX40LibraryRun run = MakeRun(dir);
    return run;
}

}  // namespace testing_support
