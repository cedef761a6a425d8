#include "ConversionRequest.h"

#include "BackgroundWorker.h"

#include <QFileInfo>

#include <mixport/OptionKeys.h>

namespace {
// The output channel library: the one library whose conversion honours the
// output channel defaults option.
constexpr int kOutputChannelLibraryCategory = 61;
}  // namespace

void ConversionFile::setPath(const QString& path) {
    m_path = path.toStdWString();
    m_type = QFileInfo(path).suffix().toLatin1().toStdString();
}

ConversionDescription::ConversionDescription(const ConversionSource& source,
                                             std::vector<ConversionTarget> targets, int fromScene,
                                             int toScene)
    : m_source(source), m_targets(std::move(targets)), m_fromScene(fromScene), m_toScene(toScene) {}

IConversionTarget* ConversionDescription::target(int index) {
    if (index < 0 || index >= targetCount())
        return nullptr;
    return &m_targets[static_cast<size_t>(index)];
}

int ConversionDescription::option(QString key) {
    const auto it = m_options.constFind(key);
    if (it == m_options.constEnd())
        return -1;
    if (m_libraryConvert && key == QLatin1String(OptionKeys::OutputChannelEQDefault) &&
        m_category != kOutputChannelLibraryCategory)
        return 0;
    return it.value();
}

void StatusReporter::progress(int percent) {
    m_worker->reportProgress(percent);
}

void StatusReporter::status(std::string text) {
    m_worker->reportStatus(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}
