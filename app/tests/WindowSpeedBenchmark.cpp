// A full show converted through the window (offscreen) and through the
// engine alone, in the same process: the window adds its worker thread, its
// progress dialog and the program's message routing. Counters: window_ratio,
// window time over engine time; cpu_ratio, the processor time the whole
// process spent on the window's run over that of the engine's run (on a busy
// machine the wall times of two runs differ more than their work does).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Converter.h"
#include "LogFile.h"
#include "Mixport2.h"
#include "ProgressDialog.h"
#include "TestSupport.h"
#include "support/FullShow.h"
#include "support/Request.h"
#include "utilities/Exceptions.h"

namespace {

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QString WriteShow(const QTemporaryDir& dir, const std::string& type) {
    const std::vector<uint8_t> show = testing_support::FullShow(type);
    const QString path = dir.filePath(QString::fromStdString("show." + type));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(reinterpret_cast<const char*>(show.data()), qint64(show.size()));
    return path;
}

// The engine alone, as convert_driver runs it.
double EngineSeconds(const QString& source, const QString& target) {
    testing_support::Request request(source, {target}, 1, 300);
    testing_support::Reporter reporter;
    Converter converter;
    QElapsedTimer timer;
    timer.start();
    try {
        converter.Convert(&request, &reporter, &reporter.cancel);
    } catch (ConverterException* raw) {
        delete raw;
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

// Convert pressed in the window until the dialog shows how the run ended.
double WindowSeconds(Mixport2& window, const QString& source, const QString& extension) {
    emit window.signal_selectedFileChanged(source);
    auto* list = window.findChild<QComboBox*>(QStringLiteral("desIcon_comboBox"));
    const int index = list->findData(extension);
    list->setCurrentIndex(index);
    window.desIcon_comboBox_activated(index);

    double seconds = -1;
    QElapsedTimer timer;
    // The dialog's own modal loop runs as in the program, waiting for events;
    // a timer looks in on it a few times a second.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        CProgressDialog2* dialog = window.progressDialog();
        if (window.currentWorker() != nullptr || dialog->button()->text() != QStringLiteral("OK"))
            return;
        watch.stop();
        if (dialog->statusLabel()->text().startsWith(QStringLiteral("Conversion")))
            seconds = timer.nsecsElapsed() / 1e9;
        dialog->button()->click();
    });
    testsupport::onNextModal([&](QWidget*) { watch.start(); },
                             [](QWidget* modal) { return qobject_cast<CProgressDialog2*>(modal) != nullptr; },
                             600000);
    timer.start();
    window.on_action_Convert_triggered();
    testsupport::waitFor([&] { return window.currentWorker() == nullptr && !window.progressDialog()->isVisible(); },
                         600000);
    return seconds;
}

void BM_WindowAgainstEngine(benchmark::State& state, const std::string& sourceType, const std::string& targetType) {
    QTemporaryDir dir;
    const QString source = WriteShow(dir, sourceType);
    const QString extension = QString::fromStdString(targetType);
    const QString target = dir.filePath(QStringLiteral("show.") + extension);
    Mixport2 window;
    window.show();
    double engine = 0, shown = 0, engineCpu = 0, shownCpu = 0;
    for (auto _ : state) {
        QFile::remove(target);
        double cpu = ProcessCpuSeconds();
        engine = EngineSeconds(source, target);
        engineCpu = ProcessCpuSeconds() - cpu;
        QFile::remove(target);
        cpu = ProcessCpuSeconds();
        shown = WindowSeconds(window, source, extension);
        shownCpu = ProcessCpuSeconds() - cpu;
        if (engine <= 0 || shown <= 0) {
            state.SkipWithError("a conversion failed");
            break;
        }
        state.SetIterationTime(shown);
    }
    state.counters["engine_ms"] = engine * 1000;
    state.counters["window_ratio"] = engine > 0 ? shown / engine : 0;
    state.counters["cpu_ratio"] = engineCpu > 0 ? shownCpu / engineCpu : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does: nothing on the standard streams unless a trace is
    // asked for, and then into the log file.
    mixport::LogFile log;
    log.open();
    mixport::routeMessages(&log, mixport::traceRequested());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"JN8", "TQF"}, {"TQF", "JN8"}})
        benchmark::RegisterBenchmark((std::string("Window/") + from + "->" + to).c_str(), BM_WindowAgainstEngine,
                                     std::string(from), std::string(to))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mixport::routeMessages(nullptr, false);
    return 0;
}
