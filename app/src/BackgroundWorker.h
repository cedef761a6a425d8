#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

#include <mixport/ConversionSummary.h>
#include <mixport/IConverter.h>

// Runs one conversion on a thread of its own: builds the request objects on
// its stack, calls the engine once and reports back through queued signals.
// The worker owns the engine object of its run and releases it as soon as
// the run is over.
class BackgroundWorker : public QThread {
    Q_OBJECT

public:
    explicit BackgroundWorker(QObject* parent = nullptr);
    ~BackgroundWorker() override;

    // Set before the thread starts; not touched while it runs.
    void setSourcePath(const QString& path) { m_sourcePath = path; }
    void setConverter(std::unique_ptr<IConverter> converter) { m_converter = std::move(converter); }
    void setTargets(const QStringList& targetExtensions) { m_targets = targetExtensions; }
    void setSceneRange(int fromScene, int toScene) {
        m_fromScene = fromScene;
        m_toScene = toScene;
    }
    void setOptions(const QMap<QString, int>& options) { m_options = options; }

    // Asks the engine to stop at its next check; safe from any thread.
    void requestCancel() { m_cancel.store(true); }
    bool cancelRequested() const { return m_cancel.load(); }

    // Valid once the thread has finished.
    bool failed() const { return m_failed; }
    const ConversionSummary& summary() const { return m_summary; }
    bool holdsConverter() const { return m_converter != nullptr; }

    // Called by the status reporter on the worker thread.
    void reportProgress(int percent) { emit signal_progressChanged(percent); }
    // The engine reports a status for every scene and library entry. The
    // texts wait here, in order, until the window takes them; the window is
    // told only of the first text after it last took them, so a run does not
    // post an event to it per text.
    void reportStatus(const QString& text);
    // The texts reported since the last call, oldest first; safe from any
    // thread.
    QStringList takeStatuses();

signals:
    void signal_progressChanged(int progress);
    void signal_processingStarted();
    void signal_processingComplete();
    // Status texts wait to be taken.
    void signal_statusesWaiting();
    void signal_errorMsg(QString msg);

protected:
    void run() override;

private:
    void convert();

    std::atomic<bool> m_cancel{false};
    QString m_sourcePath;
    std::unique_ptr<IConverter> m_converter;
    QStringList m_targets;
    int m_fromScene = 0;
    int m_toScene = 0;
    QMap<QString, int> m_options;

    bool m_failed = false;
    ConversionSummary m_summary;

    QMutex m_statusLock;
    QStringList m_statuses;
};
