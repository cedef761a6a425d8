// A full JN8S show (300 scenes, every user library entry filled) converted to
// TQ through the engine, next to a plain read and write of the same bytes.
// Peak memory is reported as a counter: the process's high-water mark of
// resident memory, in MiB.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "Converter.h"
#include "JN8S.h"
#include "ModelFiles.h"
#include "support/Request.h"

namespace {

struct Destroy {
    void operator()(IMixer* m) const { m->Destroy(); }
};

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Variants of the libraries that store several: output channel, output EQ,
// dynamics and graphic EQ.
int VariantCount(int category) {
    switch (category) {
    case 61:
    case 60:
        return 3;
    case 62:
        return 5;
    case 54:
        return 2;
    default:
        return 1;
    }
}

std::vector<uint8_t> FullShow() {
    std::unique_ptr<IMixer, Destroy> m(JN8S::create());
    std::unique_ptr<IParameter> fader(m->CreateParameter("kInputFader"));
    for (int scene = m->GetSceneLibraryMin(); scene <= m->GetSceneLibraryMax(); ++scene) {
        m->SetValue(fader.get(), scene % 56, scene % 1024, 0);
        m->StoreCurrentSceneMemory(scene);
        m->SetTitle("Scene " + std::to_string(scene), scene);
    }
    for (int library : m->GetLibrariesToConvert()) {
        const int category = m->LibraryIndexToCategoryId(library);
        for (int entry = m->GetLibraryMin(library); entry <= m->GetLibraryMax(library); ++entry)
            if (!m->LibraryIsReadOnly(library, entry))
                m->StoreCurrentLibraryMemory("JN8S", category, entry, entry % VariantCount(category));
    }
    return model_files::Encode(*m);
}

const std::vector<uint8_t>& Show() {
    static const std::vector<uint8_t> show = FullShow();
    return show;
}

void BM_PlainReadWrite(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.JN8");
    const std::vector<uint8_t>& show = Show();
    for (auto _ : state) {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(reinterpret_cast<const char*>(show.data()), qint64(show.size()));
        out.close();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        QByteArray bytes = in.readAll();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(show.size());
    state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_PlainReadWrite)->Unit(benchmark::kMillisecond);

void BM_JN8SShowToTQ(benchmark::State& state) {
    QTemporaryDir dir;
    const QString source = dir.filePath("show.JN8");
    {
        QFile out(source);
        out.open(QIODevice::WriteOnly);
        out.write(reinterpret_cast<const char*>(Show().data()), qint64(Show().size()));
    }
    int refused = 0;
    for (auto _ : state) {
        testing_support::Request request(source, {dir.filePath("show.TQF")}, 1, 300);
        testing_support::Reporter reporter;
        Converter converter;
        converter.Convert(&request, &reporter, &reporter.cancel);
        refused = converter.Summary().refusedValues + converter.Summary().refusedRecords;
    }
    state.counters["refused"] = refused;
    state.counters["output_bytes"] = double(QFile(dir.filePath("show.TQF")).size());
    state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_JN8SShowToTQ)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
