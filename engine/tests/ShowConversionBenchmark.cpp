// Full shows converted through the engine in each of the ten directions that
// convert today, each beside a plain copy of the same source file measured in
// the same run.
//
// A source show holds every scene its model has (300 at most), each with
// values of its own and a title, and every user entry of every library that
// takes part in a conversion; it is written by the source model's own
// encoder. Each conversion runs in a child process of its own, so that its
// peak memory is its own and no heap of an earlier run is reused.
//
// Counters: peak_MiB (the child's high-water mark of resident memory),
// cpu_ms (the child's processor time, copy and conversion, which a busy
// machine disturbs less than the wall time),
// copy_ms (reading and writing the source file plainly), ratio (conversion
// time over copy time), refused (values and records the target refused),
// left_out (items the summary names), output_bytes, source_bytes.
//
// MIXPORT_BENCH_OUT=<folder> keeps every source show and converted file there
// (named after the direction), so the files of two builds can be compared
// whole.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Converter.h"
#include "support/BenchChild.h"
#include "support/Request.h"
#include "utilities/Exceptions.h"

namespace {

// Source shows are written once, into a folder that lives for the whole run.
QString ShowPath(const std::string& type) {
    static QTemporaryDir folder;
    static std::map<std::string, QString> written;
    const auto known = written.find(type);
    if (known != written.end())
        return known->second;
    const QString path = folder.filePath(QString::fromStdString("show." + type));
    testing_support::WriteFullShowInChild(type, path.toLocal8Bit().toStdString());
    written[type] = path;
    if (const char* keep = std::getenv("MIXPORT_BENCH_OUT"))
        QFile::copy(path, QDir(QString::fromLocal8Bit(keep)).filePath(QFileInfo(path).fileName()));
    return path;
}

struct RunResult {
    double seconds = 0;
    double cpuSeconds = 0;
    double copySeconds = 0;
    double peakMiB = 0;
    int refused = 0;
    int leftOut = 0;
    double outputBytes = 0;
    bool ok = false;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double PlainCopy(const QString& source, const QString& copy) {
    const auto start = std::chrono::steady_clock::now();
    QFile in(source);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    QFile out(copy);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    out.close();
    return Seconds(start);
}

// One conversion in a child process; the child reports through a pipe.
RunResult ConvertInChild(const QString& source, const std::string& targetType) {
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        RunResult r;
        QTemporaryDir work;
        r.copySeconds = PlainCopy(source, work.filePath("copy"));
        QString target = work.filePath(QString::fromStdString("out." + targetType));
        if (const char* keep = std::getenv("MIXPORT_BENCH_OUT"))
            target = QDir(QString::fromLocal8Bit(keep))
                         .filePath(QFileInfo(source).suffix() + "-to-" + QString::fromStdString(targetType) + "." +
                                   QString::fromStdString(targetType));
        testing_support::Request request(source, {target}, 1, 300);
        testing_support::Reporter reporter;
        Converter converter;
        const auto start = std::chrono::steady_clock::now();
        try {
            converter.Convert(&request, &reporter, &reporter.cancel);
            r.ok = true;
        } catch (ConverterException* raw) {
            std::fprintf(stderr, "%s\n", raw->what());
            delete raw;
        }
        r.seconds = Seconds(start);
        const ConversionSummary summary = converter.Summary();
        r.refused = summary.refusedValues + summary.refusedRecords;
        r.leftOut = static_cast<int>(summary.leftOut.size());
        r.outputBytes = double(QFile(target).size());
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const testing_support::ChildUsage used = testing_support::UsageOf(usage);
        r.peakMiB = used.peakMiB;
        r.cpuSeconds = used.cpuSeconds;
        // The child leaves by _exit, which runs no destructor: its folder
        // (the copy and the converted file) is removed here or never.
        work.remove();
        const bool sent = write(channel[1], &r, sizeof r) == ssize_t(sizeof r);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    RunResult r;
    if (read(channel[0], &r, sizeof r) != ssize_t(sizeof r))
        r.ok = false;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return r;
}

void BM_Convert(benchmark::State& state, const std::string& sourceType, const std::string& targetType) {
    const QString source = ShowPath(sourceType);
    RunResult last;
    for (auto _ : state) {
        last = ConvertInChild(source, targetType);
        if (!last.ok) {
            state.SkipWithError("the conversion failed");
            break;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["peak_MiB"] = last.peakMiB;
    state.counters["cpu_ms"] = last.cpuSeconds * 1000.0;
    state.counters["copy_ms"] = last.copySeconds * 1000.0;
    state.counters["ratio"] = last.copySeconds > 0 ? last.seconds / last.copySeconds : 0;
    state.counters["refused"] = last.refused;
    state.counters["left_out"] = last.leftOut;
    state.counters["output_bytes"] = last.outputBytes;
    state.counters["source_bytes"] = double(QFile(source).size());
}

void RegisterDirections() {
    static const char* const kDirections[][2] = {
        {"KX3", "JN8"}, {"KX3", "TQF"}, {"JN8", "KX3"}, {"JN8", "D5A"}, {"JN8", "TQF"},
        {"D5A", "JN8"}, {"D5A", "TQF"}, {"TQF", "KX3"}, {"TQF", "JN8"}, {"TQF", "D5A"},
    };
    for (const auto& d : kDirections) {
        const std::string name = std::string("Convert/") + d[0] + "->" + d[1];
        benchmark::RegisterBenchmark(name.c_str(), BM_Convert, std::string(d[0]), std::string(d[1]))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    RegisterDirections();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
