#include "BackgroundWorker.h"

#include "ConsoleModels.h"
#include "ConversionRequest.h"

#include <utilities/Exceptions.h>
#include <utilities/ThreadStatus.h>

#include <exception>
#include <vector>

BackgroundWorker::BackgroundWorker(QObject* parent) : QThread(parent) {}

BackgroundWorker::~BackgroundWorker() {
    // Never leave the engine running on a thread that is about to vanish.
    if (isRunning()) {
        requestCancel();
        wait();
    }
}

void BackgroundWorker::run() {
    emit signal_processingStarted();
    m_cancel.store(false);
    m_failed = false;
    m_summary = ConversionSummary();

    QString error;
    try {
        convert();
    } catch (ConverterException* e) {
        const std::unique_ptr<ConverterException> owned(e);
        error = QString::fromLatin1(owned->what());
    } catch (const ConverterException& e) {
        error = QString::fromLatin1(e.what());
    } catch (const std::exception& e) {
        // Anything else that escapes the engine must not end the program.
        error = QStringLiteral("Unexpected error: ") + QString::fromLatin1(e.what());
    } catch (...) {
        error = QStringLiteral("Unexpected error during the conversion.");
    }
    if (error.isEmpty() && m_converter == nullptr)
        error = QStringLiteral("No conversion engine was given for this run.");

    // The engine object belongs to this run only.
    m_converter.reset();

    if (!error.isEmpty()) {
        m_failed = true;
        emit signal_errorMsg(error);
    } else {
        emit signal_processingComplete();
    }
}

void BackgroundWorker::reportStatus(const QString& text) {
    bool first;
    {
        const QMutexLocker lock(&m_statusLock);
        first = m_statuses.isEmpty();
        m_statuses.append(text);
    }
    if (first)
        emit signal_statusesWaiting();
}

QStringList BackgroundWorker::takeStatuses() {
    const QMutexLocker lock(&m_statusLock);
    QStringList taken;
    taken.swap(m_statuses);
    return taken;
}

void BackgroundWorker::convert() {
    if (!m_converter)
        return;

    ConversionSource source(m_sourcePath);
    std::vector<ConversionTarget> targets;
    targets.reserve(static_cast<size_t>(m_targets.size()));
    for (const QString& extension : m_targets)
        targets.emplace_back(mixport::outputPathFor(m_sourcePath, extension));

    ConversionDescription description(source, std::move(targets), m_fromScene, m_toScene);
    description.setOptions(m_options);
    StatusReporter reporter(this);
    // A model that must wait for its turn (the KX40 console serves one
    // conversion at a time) tells the progress dialog so.
    const ThreadStatusScope statuses(&reporter);

    m_converter->Convert(&description, &reporter, &m_cancel);
    m_summary = m_converter->Summary();
}
