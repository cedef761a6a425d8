// A full TQ show to a KX40 and back, each way a run of convert_driver of its
// own, so that each run boots the KX40 console software, converts, writes the
// target file and ends the console as the program does.
//
// The source show holds 300 scenes, each with values of its own, a title and
// a comment, and every user entry of every library that takes part in a
// conversion, written by the TQ model's own encoder. The way back starts
// from the ".KX40ALL" file the way there wrote.
//
// Counters: peak_MiB (the run's high-water mark of resident memory), cpu_ms
// (the run's processor time), left_out (items the run names as not carried
// over), output_bytes, source_bytes.
//
// MIXPORT_BENCH_OUT=<folder> keeps the source show and both converted files.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "support/BenchChild.h"

extern char** environ;

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

QString InFolder(const char* name) {
    if (const char* keep = std::getenv("MIXPORT_BENCH_OUT"))
        return QDir(QString::fromLocal8Bit(keep)).filePath(QString::fromLatin1(name));
    return Folder().filePath(QString::fromLatin1(name));
}

struct RunResult {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
    int leftOut = 0;
    std::string output;
};

// One convert_driver run; its standard output is kept to count what it
// names as not carried over.
RunResult Run(const QString& source, const QString& target) {
    RunResult r;
    const QByteArray log = QDir(Folder().path()).filePath("run.log").toLocal8Bit();
    const QByteArray src = source.toLocal8Bit();
    const QByteArray dst = target.toLocal8Bit();
    std::vector<std::string> args = {CONVERT_DRIVER, "--source", src.constData(), "--target", dst.constData(),
                                     "--from", "1", "--to", "300"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, CONVERT_DRIVER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return r;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const testing_support::ChildUsage used = testing_support::UsageOf(usage);
    r.cpuSeconds = used.cpuSeconds;
    r.peakMiB = used.peakMiB;
    QFile out(QString::fromLocal8Bit(log));
    if (out.open(QIODevice::ReadOnly))
        r.output = out.readAll().toStdString();
    for (std::size_t at = r.output.find("\nleft-out "); at != std::string::npos;
         at = r.output.find("\nleft-out ", at + 1))
        ++r.leftOut;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && r.output.find("\ndone\n") != std::string::npos;
    return r;
}

void BM_Convert(benchmark::State& state, const char* sourceName, const char* targetName) {
    const QString source = InFolder(sourceName);
    const QString target = InFolder(targetName);
    RunResult last;
    for (auto _ : state) {
        last = Run(source, target);
        if (!last.ok) {
            std::fprintf(stderr, "%s\n", last.output.c_str());
            state.SkipWithError("the conversion failed");
            break;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["peak_MiB"] = last.peakMiB;
    state.counters["cpu_ms"] = last.cpuSeconds * 1000.0;
    state.counters["left_out"] = last.leftOut;
    state.counters["output_bytes"] = double(QFile(target).size());
    state.counters["source_bytes"] = double(QFile(source).size());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    if (!Folder().isValid() ||
        !testing_support::WriteFullShowInChild("TQF", InFolder("show.TQF").toLocal8Bit().toStdString())) {
        std::fprintf(stderr, "the TQ source show could not be written\n");
        return 1;
    }
    // The console's working folder follows the user's settings folder: the
    // runs keep it inside their own folder.
    qputenv("XDG_CONFIG_HOME", QDir(Folder().path()).filePath("config").toLocal8Bit());
    // Registered in this order and run in it: the way back reads the file
    // the way there wrote.
    for (const auto& [name, from, to] : {std::tuple{"Convert/TQF->KX40ALL", "show.TQF", "show.KX40ALL"},
                                         std::tuple{"Convert/KX40ALL->TQF", "show.KX40ALL", "back.TQF"}})
        benchmark::RegisterBenchmark(name, BM_Convert, from, to)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
