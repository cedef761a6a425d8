#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include <QDebug>
#include <QStringList>

#include "Converter.h"
#include "EngineSupport.h"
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
    if (isKX40(s)) {
        ProcessConversionKX40(s, t, from, to, share, statusReporter);
        return;
    }
    const int lowest = std::max(s->GetSceneLibraryMin(), t->GetSceneLibraryMin());
    const int highest = std::min(s->GetSceneLibraryMax(), t->GetSceneLibraryMax());
    from = std::max(from, lowest);
    to = std::min(to, highest);
    if (from > to)
        throw new ParameterException("start must be less than end", "start");

    int scenes = 0;
    for (int scene = from; scene <= to; ++scene)
        if (s->SceneLibraryHasData(scene))
            ++scenes;
    int entries = LibraryCount(s, t);
    if (isKX40(t) && entries > static_cast<int>(kKX40LibraryEntryCap))
        entries = kKX40LibraryEntryCap;
    const double step = static_cast<double>(share) / (scenes + entries + 1);

    s->SetCurrentSceneMemory();
    StartConversion(s, t);

    int targetScene = -1;
    for (int scene = from; scene <= to; ++scene) {
        if (isCancel())
            return;
        reportStatus("Converting Parameters for Scene " + std::to_string(scene));
        qDebug("Converting Scene Memory %d ----------------------------------------", scene);
        ConvertMemory(scene, s, t, step, targetScene);
        qDebug("Converting Scene Memory %d (End) ----------------------------------------", scene);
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
    std::size_t leftOut = 0;
    for (unsigned number : list) {
        if (number < low || number > high)
            continue;
        if (kept.size() < kKX40SceneCap)
            kept.push_back(number);
        else
            ++leftOut;
    }
    if (leftOut > 0)
        reportLeftOut("At most " + std::to_string(kKX40SceneCap) + " scenes are converted: " +
                      std::to_string(leftOut) + " scenes of the range were left out");

    const double step = static_cast<double>(share) / (LibraryCount(s, t) + static_cast<int>(kept.size()) + 1);

    StartConversion(s, t);

    int targetScene = 1;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (isCancel())
            return;
        char number[32];
        std::snprintf(number, sizeof number, "%3.2f", static_cast<double>(static_cast<float>(kept[k] * 0.01)));
        reportStatus(std::string("Converting Parameters for Scene ") + number);
        qDebug("Converting Scene Memory %d ----------------------------------------", static_cast<int>(k));
        ConvertMemory(static_cast<int>(kept[k]), s, t, step, targetScene);
        qDebug("Converting Scene Memory %d (End) ----------------------------------------", static_cast<int>(k));
    }
    FinishConversion(s, t, step, statusReporter);
}

// Both scene walks begin with the models' factories and the setup memory...
void Converter::StartConversion(IMixer* s, IMixer* t) {
    s->initParameterConverterFactory(t);
    t->initParameterConverterFactory(s);
    t->PreConversionSetup();

    reportStatus("Converting Setup Memory");
    qDebug("Converting Setup Memory ----------------------------------------");
    ConvertSetupMemory(s, t);
    qDebug("Converting Setup Memory (End) ----------------------------------------");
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
    qDebug("Converting 'Current' Memory ----------------------------------------");
    ConvertCurrentMemory(s, t, step);
    qDebug("Converting 'Current' Memory (End--) ----------------------------------------");
    t->PostConversionSetup();
}

void Converter::ConvertLibraries(IMixer* s, IMixer* t, double step, IStatusReporter* statusReporter) {
    setLibraryConvert(true);
    s->ResetMixerMemory(description);
    t->ResetMixerMemory(description);
    ConvertLibraryMemory(s, t, step, statusReporter);
    setLibraryConvert(false);
    t->ResetMixerMemory(description);

    if (libraryEntriesLeftOut > 0)
        reportLeftOut("At most " + std::to_string(kKX40LibraryEntryCap) +
                      " library entries are converted into a KX40 file: " + std::to_string(libraryEntriesLeftOut) +
                      " library entries were left out");
    if (effectEntriesLeftOut > 0)
        reportLeftOut("The target's effect library is full: " + std::to_string(effectEntriesLeftOut) +
                      " effect library entries were left out");
}

void Converter::ConvertSetupMemory(IMixer* s, IMixer* t) {
    const LabelTable table = SetupTable(s);
    for (int row = 0; row < table.size; ++row)
        ConvertGenericParameter(table.rows[row], s, t);
}

bool Converter::ConvertMemory(int scene, IMixer* s, IMixer* t, double share, int& targetScene) {
    if (!s->SceneLibraryHasData(scene))
        return false;
    s->SetCurrentSceneMemory(scene);
    t->ResetMixerMemory(description);
    ConvertCurrentSceneMemory(s, t, scene, share);
    ConvertNameParameter(s, t);
    t->StoreCurrentSceneMemory(targetScene == -1 ? scene : targetScene);
    CopySceneMetaData(s, t, scene, targetScene);
    if (targetScene != -1)
        ++targetScene;
    return true;
}

void Converter::ConvertCurrentSceneMemory(IMixer* s, IMixer* t, int, double share) {
    const LabelTable table = SceneTable(s, t);
    const double step = share / table.size;
    for (int row = 0; row < table.size; ++row) {
        if (isCancel())
            return;
        ConvertGenericParameter(table.rows[row], s, t);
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
    t->SetTitle(s->GetTitle(sourceScene), targetScene);
    t->SetComment(s->GetComment(sourceScene), targetScene);
    t->SetDateTime(s->GetDateTime(sourceScene), targetScene);
    t->SetProtect(s->GetProtect(sourceScene), targetScene);
    if ((isModel(s, "TQ") && isKX40(t)) || (isKX40(s) && isModel(t, "TQ")))
        t->SetLinkFileName(s->GetLinkFileName(sourceScene), targetScene);
}

void Converter::ConvertCurrentMemory(IMixer* s, IMixer* t, double share) {
    ConvertCurrentSceneMemory(s, t, -2, share);
    ConvertNameParameter(s, t);
}

void Converter::ReloadCurrentMemory(IMixer* s, IMixer* t, QDataStream& stream) {
    ReadSourceRecords(s, stream, CurrentCopyEntry, ReadPass::Restore);
    reportStatus("Converting Parameters for Current");
    ConvertCurrentMemory(s, t, 0.0);
}
