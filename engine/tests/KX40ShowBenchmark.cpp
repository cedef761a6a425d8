// TQ shows to a KX40 and back, each way a run of convert_driver of its own,
// so that each run boots the KX40 console software, converts, writes the
// target file and ends the console as the program does.
//
// Three shows, written by the TQ model's own encoder: "scenes:300" holds 300
// scenes, each with values of its own, a title and a comment, and every user
// entry of every library that takes part in a conversion; "scenes:2" holds
// two such scenes and the first user entry of each library; "scenes:10"
// holds ten such scenes and no library entry, to see what a scene costs. The way back
// starts from the ".KX40ALL" file the way there wrote. Each run converts the
// show's scenes (--from 1 --to its scene count).
//
// The driver runs with MIXPORT_TIMING=1 and its event lines give the phases.
// Counters (milliseconds unless named otherwise):
//   launch_ms   from the spawn to the driver's first event
//   boot_ms     making the KX40 model object: the console software starts
//   load_ms     a KX40 source: the console loads the show file
//   initial_ms  a KX40 target: the console loads its initial data
//   setup_ms    the setup memory
//   scenes, scene_mean_ms, scene_worst_ms, scene_first_ms
//               each scene from its status text to the next status text
//   entries, libraries_ms   library entries (one status text each, empty
//               entries too) and their time
//   current_ms  the current memory
//   save_ms     writing the target file (the console's save for a KX40)
//   end_ms      from the end of the conversion until the program's
//               application object, and the console software, have ended
//   exit_ms     from there until the process was reaped
//   cpu_ms, peak_MiB (the run's high-water mark of resident memory),
//   peak_before_save_MiB, left_out (items named as not carried over),
//   copy_ms (a plain copy of the source file beside the run), source_bytes,
//   output_bytes.
//
// MIXPORT_BENCH_OUT=<folder> keeps the source shows, the converted files, the
// driver's output of each run (<show>.<direction>.log) and each run's scene
// series (<show>.<direction>.scenes.csv: scene, milliseconds, high-water KiB
// at its end). MIXPORT_CONVERT_DRIVER=<path> runs another build's driver
// (the outputs of a given commit, for a reference of item digests).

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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/BenchChild.h"

extern char** environ;

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

QString InFolder(const std::string& name) {
    if (const char* keep = std::getenv("MIXPORT_BENCH_OUT"))
        return QDir(QString::fromLocal8Bit(keep)).filePath(QString::fromStdString(name));
    return Folder().filePath(QString::fromStdString(name));
}

std::string Driver() {
    const char* other = std::getenv("MIXPORT_CONVERT_DRIVER");
    return other && *other ? other : CONVERT_DRIVER;
}

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One timed event line of the driver: "at MS KIB LINE".
struct Event {
    double ms = 0;
    long kib = 0;
    std::string line;
};

std::vector<Event> TimedEvents(const std::string& output) {
    std::vector<Event> events;
    std::istringstream lines(output);
    std::string text;
    while (std::getline(lines, text)) {
        Event e;
        int used = 0;
        if (std::sscanf(text.c_str(), "at %lf %ld %n", &e.ms, &e.kib, &used) == 2 && used > 0) {
            e.line = text.substr(static_cast<std::size_t>(used));
            events.push_back(e);
        }
    }
    return events;
}

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

struct Phases {
    double launch = 0, boot = 0, load = 0, initial = 0, setup = 0, libraries = 0, current = 0, save = 0, end = 0,
           exit = 0;
    int entries = 0;
    std::vector<std::pair<double, long>> scenes;  // milliseconds and high-water KiB at the end
    long kibBeforeSave = 0;
};

// The phases from the driver's events: each status text lasts until the next.
Phases PhasesOf(const std::vector<Event>& events, double spawnedMs, double reapedMs) {
    Phases p;
    if (events.empty())
        return p;
    p.launch = events.front().ms - spawnedMs;
    const auto nextStatus = [&](std::size_t i) {
        for (std::size_t j = i + 1; j < events.size(); ++j)
            if (StartsWith(events[j].line, "status ") || events[j].line == "converted")
                return j;
        return events.size() - 1;
    };
    const auto at = [&](const char* line) {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].line == line)
                return i;
        return events.size();
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::string& line = events[i].line;
        const std::size_t next = nextStatus(i);
        const double span = events[next].ms - events[i].ms;
        if (StartsWith(line, "make KX")) {
            const std::size_t made = std::min(at(("made " + line.substr(5)).c_str()), events.size() - 1);
            p.boot += events[made].ms - events[i].ms;
            // What follows the boot up to the next status text: the load of a
            // source, or the initial data of a target (with its factories).
            const double rest = events[nextStatus(made)].ms - events[made].ms;
            if (i < at("status Initialising target mixer memory"))
                p.load += rest;
            else
                p.initial += rest;
        } else if (line == "status Converting Setup Memory") {
            p.setup += span;
        } else if (StartsWith(line, "status Converting Parameters for Scene ")) {
            p.scenes.emplace_back(span, events[next].kib);
        } else if (line == "status Converting Parameters for Current") {
            p.current += span;
        } else if (line == "status Saving output file") {
            p.save += span;
            p.kibBeforeSave = events[i].kib;
        } else if (StartsWith(line, "status Converting Parameters for ")) {
            ++p.entries;
            p.libraries += span;
        }
    }
    const std::size_t converted = at("converted");
    const std::size_t ended = at("ended");
    if (converted < events.size() && ended < events.size())
        p.end = events[ended].ms - events[converted].ms;
    if (ended < events.size())
        p.exit = reapedMs - events[ended].ms;
    return p;
}

struct RunResult {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
    int leftOut = 0;
    std::string output;
    Phases phases;
};

// One convert_driver run, timed from inside by its event lines.
RunResult Run(const QString& source, const QString& target, const QString& log, int scenes) {
    RunResult r;
    const QByteArray logPath = log.toLocal8Bit();
    const QByteArray src = source.toLocal8Bit();
    const QByteArray dst = target.toLocal8Bit();
    const std::string driver = Driver();
    std::vector<std::string> args = {driver, "--source", src.constData(), "--target", dst.constData(),
                                     "--from", "1", "--to", std::to_string(scenes)};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double spawned = NowMs();
    pid_t child = 0;
    const int started = posix_spawn(&child, driver.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return r;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double reaped = NowMs();
    r.seconds = (reaped - spawned) / 1000.0;
    const testing_support::ChildUsage used = testing_support::UsageOf(usage);
    r.cpuSeconds = used.cpuSeconds;
    r.peakMiB = used.peakMiB;
    QFile out(log);
    if (out.open(QIODevice::ReadOnly))
        r.output = out.readAll().toStdString();
    for (std::size_t at = r.output.find("\nleft-out "); at != std::string::npos;
         at = r.output.find("\nleft-out ", at + 1))
        ++r.leftOut;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && r.output.find("\ndone\n") != std::string::npos;
    r.phases = PhasesOf(TimedEvents(r.output), spawned, reaped);
    return r;
}

double PlainCopyMs(const QString& source, const QString& copy) {
    const double start = NowMs();
    QFile in(source);
    QFile out(copy);
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
        out.write(in.readAll());
    out.close();
    const double ms = NowMs() - start;
    QFile::remove(copy);
    return ms;
}

void WriteSceneSeries(const std::string& name, const Phases& p) {
    if (!std::getenv("MIXPORT_BENCH_OUT"))
        return;
    QFile csv(InFolder(name + ".scenes.csv"));
    if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    csv.write("scene,ms,high_water_kib\n");
    for (std::size_t i = 0; i < p.scenes.size(); ++i)
        csv.write(QByteArray::number(qulonglong(i + 1)) + "," + QByteArray::number(p.scenes[i].first, 'f', 1) + "," +
                  QByteArray::number(qlonglong(p.scenes[i].second)) + "\n");
}

void BM_Convert(benchmark::State& state, int scenes, std::string from, std::string to, std::string run) {
    const QString source = InFolder(from);
    const QString target = InFolder(to);
    RunResult last;
    double copyMs = 0;
    for (auto _ : state) {
        copyMs = PlainCopyMs(source, InFolder(run + ".copy"));
        last = Run(source, target, InFolder(run + ".log"), scenes);
        if (!last.ok) {
            std::fprintf(stderr, "%s\n", last.output.c_str());
            state.SkipWithError("the conversion failed");
            break;
        }
        state.SetIterationTime(last.seconds);
    }
    const Phases& p = last.phases;
    WriteSceneSeries(run, p);
    double sum = 0, worst = 0;
    for (const auto& [ms, kib] : p.scenes) {
        sum += ms;
        worst = std::max(worst, ms);
    }
    state.counters["launch_ms"] = p.launch;
    state.counters["boot_ms"] = p.boot;
    state.counters["load_ms"] = p.load;
    state.counters["initial_ms"] = p.initial;
    state.counters["setup_ms"] = p.setup;
    state.counters["scenes"] = double(p.scenes.size());
    state.counters["scene_mean_ms"] = p.scenes.empty() ? 0 : sum / double(p.scenes.size());
    state.counters["scene_worst_ms"] = worst;
    state.counters["scene_first_ms"] = p.scenes.empty() ? 0 : p.scenes.front().first;
    state.counters["entries"] = p.entries;
    state.counters["libraries_ms"] = p.libraries;
    state.counters["current_ms"] = p.current;
    state.counters["save_ms"] = p.save;
    state.counters["end_ms"] = p.end;
    state.counters["exit_ms"] = p.exit;
    state.counters["cpu_ms"] = last.cpuSeconds * 1000.0;
    state.counters["peak_MiB"] = last.peakMiB;
    state.counters["peak_before_save_MiB"] = double(p.kibBeforeSave) / 1024.0;
    state.counters["left_out"] = last.leftOut;
    state.counters["copy_ms"] = copyMs;
    state.counters["output_bytes"] = double(QFile(target).size());
    state.counters["source_bytes"] = double(QFile(source).size());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    struct Show {
        int scenes;
        testing_support::ShowShape shape;
    };
    const Show shows[] = {{300, {300, -1}}, {2, {2, 1}}, {10, {10, 0}}};
    if (!Folder().isValid()) {
        std::fprintf(stderr, "no folder for the runs\n");
        return 1;
    }
    for (const Show& s : shows) {
        const std::string name = "show" + std::to_string(s.scenes) + ".TQF";
        if (!testing_support::WriteFullShowInChild("TQF", InFolder(name).toLocal8Bit().toStdString(), s.shape)) {
            std::fprintf(stderr, "the TQ source show %s could not be written\n", name.c_str());
            return 1;
        }
    }
    // The console's working folder follows the user's settings folder: the
    // runs keep it inside their own folder.
    qputenv("XDG_CONFIG_HOME", QDir(Folder().path()).filePath("config").toLocal8Bit());
    qputenv("MIXPORT_TIMING", "1");
    // Registered in this order and run in it: the way back reads the file
    // the way there wrote.
    for (const Show& s : shows) {
        const std::string n = std::to_string(s.scenes);
        const std::string show = "show" + n;
        benchmark::RegisterBenchmark(("Convert/TQF->KX40ALL/scenes:" + n).c_str(), BM_Convert, s.scenes, show + ".TQF",
                                     show + ".KX40ALL", show + ".to-kx40")
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("Convert/KX40ALL->TQF/scenes:" + n).c_str(), BM_Convert, s.scenes,
                                     show + ".KX40ALL", "back" + n + ".TQF", show + ".to-tq")
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
