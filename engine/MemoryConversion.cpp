#include <algorithm>
#include <memory>
#include <cstdio>
#include <iterator>
#include <vector>

#include <QDataStream>
#include <QDebug>
#include <QIODevice>
#include <QStringList>

#include "Converter.h"
#include "EngineSupport.h"
#include "SourceFile.h"
#include "Trace.h"
#include "utilities/Exceptions.h"

using namespace engine;

namespace {
template <std::size_t N>
constexpr int rowCount(const char* const (&)[N]) {
    return static_cast<int>(N);
}
}  // namespace

Converter::LabelTable Converter::SetupTable(IMixer* s) {
    if (isKX40(s))
        return {KX40SetupConversionLabels, rowCount(KX40SetupConversionLabels)};
    return {SetupConversionLabels, rowCount(SetupConversionLabels)};
}

Converter::LabelTable Converter::SceneTable(IMixer* s, IMixer* t) {
    if (isKX40(s))
        return {KX40SourceConversionLabels, rowCount(KX40SourceConversionLabels)};
    if (isKX40(t))
        return {KX40TargetConversionLabels, rowCount(KX40TargetConversionLabels)};
    return {ConversionLabels, rowCount(ConversionLabels)};
}

void Converter::ProcessConversion(IMixer* s, IMixer* t, int from, int to, int share, IStatusReporter* statusReporter) {
    // The walks are kept for this pair of models only, and dropped before the
    // models go, however the conversion ends.
    struct WalksOfThisPair {
        Converter& converter;
        explicit WalksOfThisPair(Converter& c) : converter(c) { converter.keepLabelWalks(true); }
        ~WalksOfThisPair() { converter.keepLabelWalks(false); }
    } walksOfThisPair(*this);
    if (isKX40(s)) {
        ProcessConversionKX40(s, t, from, to, share, statusReporter);
        return;
    }
    const int requestedFrom = from;
    const int requestedTo = to;
    const int lowest = std::max(s->GetSceneLibraryMin(), t->GetSceneLibraryMin());
    const int highest = std::min(s->GetSceneLibraryMax(), t->GetSceneLibraryMax());
    from = std::max(from, lowest);
    to = std::min(to, highest);
    if (from > to)
        throw new ParameterException("start must be less than end", "start");

    // The range stays within both models; a scene of the request that the
    // target has no number for is named.
    const int sourceLast = s->GetSceneLibraryMax();
    for (int scene = std::max(requestedFrom, s->GetSceneLibraryMin()); scene <= std::min(requestedTo, sourceLast);
         ++scene) {
        if (scene >= from && scene <= to) {
            scene = to;
            continue;
        }
        if (!s->SceneLibraryHasData(scene))
            continue;
        const std::string reason = scene < from ? "below the " + t->GetMixerId() + " model's first scene number (" +
                                                      std::to_string(t->GetSceneLibraryMin()) + ")"
                                                : "beyond the " + t->GetMixerId() + " model's last scene number (" +
                                                      std::to_string(t->GetSceneLibraryMax()) + ")";
        leaveOut(LeftOut::Kind::Scene, sceneWords(s, scene) + ": " + reason);
    }

    int scenes = 0;
    for (int scene = from; scene <= to; ++scene)
        if (s->SceneLibraryHasData(scene))
            ++scenes;
    long long entryLabels = 0;
    int entries = LibraryCount(s, t, &entryLabels);
    if (isKX40(t) && entries > static_cast<int>(kKX40LibraryEntryCap))
        entries = kKX40LibraryEntryCap;
    const double step = ProgressStep(s, t, share, scenes, entries, entryLabels);

    s->SetCurrentSceneMemory();
    StartConversion(s, t);

    int targetScene = -1;
    for (int scene = from; scene <= to; ++scene) {
        if (isCancel())
            return;
        reportStatus("Converting Parameters for Scene " + std::to_string(scene));
        qCDebug(engineTrace, "Converting Scene Memory %d ----------------------------------------", scene);
        ConvertMemory(scene, s, t, step, targetScene);
        qCDebug(engineTrace, "Converting Scene Memory %d (End) ----------------------------------------", scene);
    }
    FinishConversion(s, t, step, statusReporter);
}

void Converter::ProcessConversionKX40(IMixer* s, IMixer* t, int from, int to, int share,
                                      IStatusReporter* statusReporter) {
    // Scene-list numbers are scene numbers x.yy times 100; the request's range
    // is read as whole scenes, and scene 0.xx is never converted.
    const long long low = std::max<long long>(static_cast<long long>(from) * 100, 100);
    const long long high = std::min<long long>(static_cast<long long>(to) * 100 + 99, 99999);
    if (low > high)
        throw new ParameterException("start must be less than end", "start");

    std::vector<unsigned> list(kKX40SceneListRoom);
    unsigned count = static_cast<unsigned>(list.size());
    s->GetSceneList(count, list.data());
    list.resize(std::min<std::size_t>(count, list.size()));
    std::sort(list.begin(), list.end());

    // Every listed scene of the range is a user's scene, the lowest included.
    std::vector<unsigned> kept;
    for (unsigned number : list) {
        if (number < low || number > high)
            continue;
        if (kept.size() < kKX40SceneCap) {
            kept.push_back(number);
            continue;
        }
        leaveOut(LeftOut::Kind::Scene, sceneWords(s, static_cast<int>(number)) + ": at most " +
                                           std::to_string(kKX40SceneCap) + " scenes are converted");
    }
    // A show that brings no scene of the range would otherwise finish as if
    // every scene had been carried over.
    if (kept.empty()) {
        char range[64];
        std::snprintf(range, sizeof range, "%d.00 to %d.99", static_cast<int>(low / 100), static_cast<int>(high / 100));
        leaveOut(LeftOut::Kind::Scene, "No scene: the " + s->GetMixerId() + " file holds no scene from " + range);
    }

    long long entryLabels = 0;
    const int entries = LibraryCount(s, t, &entryLabels);
    const double step = ProgressStep(s, t, share, static_cast<int>(kept.size()), entries, entryLabels);

    StartConversion(s, t);

    int targetScene = 1;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (isCancel())
            return;
        char number[32];
        std::snprintf(number, sizeof number, "%3.2f", static_cast<double>(static_cast<float>(kept[k] * 0.01)));
        reportStatus(std::string("Converting Parameters for Scene ") + number);
        qCDebug(engineTrace, "Converting Scene Memory %d ----------------------------------------", static_cast<int>(k));
        ConvertMemory(static_cast<int>(kept[k]), s, t, step, targetScene);
        qCDebug(engineTrace, "Converting Scene Memory %d (End) ----------------------------------------", static_cast<int>(k));
    }
    FinishConversion(s, t, step, statusReporter);
}

// Each scene, each library entry and the current memory add a step of the
// share. On the KX40 road the steps are far from equal: every value a scene
// converts goes through the console software, so a scene takes as long as
// ten or twenty library entries, and with equal steps the bar would hardly
// move through the scenes (a show of a few scenes and full libraries showed
// no progress at all until its libraries). There each step weighs the labels
// it converts. Returns the step of a scene and of the current memory.
double Converter::ProgressStep(IMixer* s, IMixer* t, int share, int scenes, int entries, long long entryLabels) {
    progressPerLabel = 0.0;
    if (isKX40(s) || isKX40(t)) {
        const int rows = SceneTable(s, t).size;
        const double labels = static_cast<double>(scenes + 1) * rows + static_cast<double>(entryLabels);
        progressPerLabel = share / labels;
        return progressPerLabel * rows;
    }
    return static_cast<double>(share) / (scenes + entries + 1);
}

// Both scene walks begin with the models' factories and the setup memory...
void Converter::StartConversion(IMixer* s, IMixer* t) {
    s->initParameterConverterFactory(t);
    t->initParameterConverterFactory(s);
    t->PreConversionSetup();

    reportStatus("Converting Setup Memory");
    qCDebug(engineTrace, "Converting Setup Memory ----------------------------------------");
    place = {Place::Kind::Setup, 0};
    ConvertSetupMemory(s, t);
    takeModelNotes(s, "Setup memory");
    takeModelNotes(t, "Setup memory");
    qCDebug(engineTrace, "Converting Setup Memory (End) ----------------------------------------");
}

// ...and end with the libraries and the current memory, unless cancelled.
void Converter::FinishConversion(IMixer* s, IMixer* t, double step, IStatusReporter* statusReporter) {
    if (isCancel())
        return;

    ConvertLibraries(s, t, step, statusReporter);
    if (isCancel())
        return;

    s->SetCurrentSceneMemory();
    reportStatus("Converting Parameters for Current");
    qCDebug(engineTrace, "Converting 'Current' Memory ----------------------------------------");
    place = {Place::Kind::Current, 0};
    ConvertCurrentMemory(s, t, step);
    qCDebug(engineTrace, "Converting 'Current' Memory (End--) ----------------------------------------");
    t->PostConversionSetup();
    takeModelNotes(s, "Current memory");
    takeModelNotes(t, "Current memory");
}

void Converter::ConvertLibraries(IMixer* s, IMixer* t, double step, IStatusReporter* statusReporter) {
    setLibraryConvert(true);
    s->ResetMixerMemory(description);
    t->ResetMixerMemory(description);
    ConvertLibraryMemory(s, t, step, statusReporter);
    setLibraryConvert(false);
    t->ResetMixerMemory(description);
}

void Converter::ConvertSetupMemory(IMixer* s, IMixer* t) {
    const LabelTable table = SetupTable(s);
    TableWalks* walks = tableWalks(table);
    for (int row = 0; row < table.size; ++row)
        ConvertTableRow(walks, table, row, s, t);
}

bool Converter::ConvertMemory(int scene, IMixer* s, IMixer* t, double share, int& targetScene) {
    if (!s->SceneLibraryHasData(scene))
        return false;
    place = {Place::Kind::Scene, scene};
    // A scene that cannot be read or stored is named, counted among the
    // records lost, and the others go on.
    try {
        s->SetCurrentSceneMemory(scene);
    } catch (ConverterException* raw) {
        const std::unique_ptr<ConverterException> e(raw);
        ++summary.refusedRecords;
        leaveOut(LeftOut::Kind::Scene, sceneWords(s, scene) + ": could not be read (" + e->what() + ")");
        takeModelNotes(s, sceneWords(s, scene));
        return false;
    }
    t->ResetMixerMemory(description);
    ConvertCurrentSceneMemory(s, t, scene, share);
    ConvertNameParameter(s, t);
    const int stored = targetScene == -1 ? scene : targetScene;
    try {
        t->StoreCurrentSceneMemory(stored);
    } catch (ConverterException* raw) {
        const std::unique_ptr<ConverterException> e(raw);
        ++summary.refusedRecords;
        leaveOut(LeftOut::Kind::Scene, sceneWords(s, scene) + ": the " + t->GetMixerId() +
                                           " model could not store it as scene " + std::to_string(stored) + " (" +
                                           e->what() + ")");
        takeModelNotes(s, sceneWords(s, scene));
        takeModelNotes(t, sceneWords(s, scene));
        return false;
    }
    CopySceneMetaData(s, t, scene, targetScene);
    takeModelNotes(s, sceneWords(s, scene));
    takeModelNotes(t, sceneWords(s, scene));
    if (targetScene != -1)
        ++targetScene;
    return true;
}

void Converter::ConvertCurrentSceneMemory(IMixer* s, IMixer* t, int, double share) {
    const LabelTable table = SceneTable(s, t);
    const double step = share / table.size;
    TableWalks* walks = tableWalks(table);
    for (int row = 0; row < table.size; ++row) {
        if (isCancel())
            return;
        ConvertTableRow(walks, table, row, s, t);
        updateProgress(step);
    }
}

void Converter::ConvertNameParameter(IMixer* s, IMixer* t) {
    if (!isKX40(s) && !isKX40(t))
        return;
    for (int list = 0; list < s->GetNameParameterNum(); ++list) {
        QStringList names;
        s->GetNameParameterList(list, names);
        t->SetNameParameterList(names);
    }
}

void Converter::CopySceneMetaData(IMixer* s, IMixer* t, int sourceScene, int targetScene) {
    if (targetScene == -1)
        targetScene = sourceScene;
    // Each part of the scene's description is copied on its own: one the
    // target refuses leaves the others in place and is named.
    const auto copy = [&](const char* what, auto&& step) {
        try {
            step();
        } catch (ConverterException* raw) {
            const std::unique_ptr<ConverterException> e(raw);
            leaveOut(LeftOut::Kind::Scene, sceneWords(s, sourceScene) + ": its " + what + " could not be copied (" +
                                               e->what() + ")");
        }
    };
    copy("title", [&] { t->SetTitle(s->GetTitle(sourceScene), targetScene); });
    copy("comment", [&] { t->SetComment(s->GetComment(sourceScene), targetScene); });
    copy("time stamp", [&] { t->SetDateTime(s->GetDateTime(sourceScene), targetScene); });
    copy("protection", [&] { t->SetProtect(s->GetProtect(sourceScene), targetScene); });
    if ((isModel(s, "TQ") && isKX40(t)) || (isKX40(s) && isModel(t, "TQ")))
        copy("linked file name", [&] { t->SetLinkFileName(s->GetLinkFileName(sourceScene), targetScene); });
}

void Converter::ConvertCurrentMemory(IMixer* s, IMixer* t, double share) {
    ConvertCurrentSceneMemory(s, t, -2, share);
    ConvertNameParameter(s, t);
}

void Converter::ReloadCurrentMemory(IMixer* s, IMixer* t, QDataStream& stream) {
    QIODevice* device = stream.device();
    const qint64 size = device ? device->size() : 0;
    if (size <= 0 || size > kLargestSourceFile)
        throw new IOException("Cannot read data");
    std::vector<char> data(static_cast<std::size_t>(size));
    device->seek(0);
    if (stream.readRawData(data.data(), static_cast<int>(size)) != size)
        throw new IOException("Cannot read data");
    std::vector<char> taken;
    ReadSourceRecords(s, data, CurrentCopyEntry, ReadPass::Restore, taken);
    reportStatus("Converting Parameters for Current");
    ConvertCurrentMemory(s, t, 0.0);
}
