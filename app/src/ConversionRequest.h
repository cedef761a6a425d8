#pragma once

#include <QMap>
#include <QString>

#include <string>
#include <vector>

#include <mixport/IConversionDescription.h>
#include <mixport/IStatusReporter.h>

class BackgroundWorker;

// The request side of one conversion, as the engine reads it on the worker
// thread. The objects live on the worker's stack for one Convert call; the
// engine only borrows them.

// A file of the request: its path, and its suffix as the type that selects
// the model (case kept).
class ConversionFile {
public:
    ConversionFile() = default;
    explicit ConversionFile(const QString& path) { setPath(path); }

    // Sets the path and the type together.
    void setPath(const QString& path);

    std::wstring filePath() const { return m_path; }
    std::string fileType() const { return m_type; }

private:
    std::wstring m_path;
    std::string m_type;
};

class ConversionSource : public IConversionSource {
public:
    ConversionSource() = default;
    explicit ConversionSource(const QString& path) : m_file(path) {}
    void setPath(const QString& path) { m_file.setPath(path); }

    std::wstring path() override { return m_file.filePath(); }
    std::string type() override { return m_file.fileType(); }

private:
    ConversionFile m_file;
};

class ConversionTarget : public IConversionTarget {
public:
    ConversionTarget() = default;
    explicit ConversionTarget(const QString& path) : m_file(path) {}
    void setPath(const QString& path) { m_file.setPath(path); }

    std::wstring path() override { return m_file.filePath(); }
    std::string type() override { return m_file.fileType(); }

private:
    ConversionFile m_file;
};

class ConversionDescription : public IConversionDescription {
public:
    ConversionDescription(const ConversionSource& source, std::vector<ConversionTarget> targets,
                          int fromScene, int toScene);

    void setOptions(const QMap<QString, int>& options) { m_options = options; }

    IConversionSource* source() override { return &m_source; }
    int targetCount() override { return static_cast<int>(m_targets.size()); }
    IConversionTarget* target(int index) override;
    int fromScene() override { return m_fromScene; }
    int toScene() override { return m_toScene; }
    int option(QString key) override;
    void setLibraryConvert(bool on) override { m_libraryConvert = on; }
    void setCategory(int category) override { m_category = category; }

private:
    ConversionSource m_source;
    std::vector<ConversionTarget> m_targets;
    int m_fromScene;
    int m_toScene;
    bool m_libraryConvert = false;
    int m_category = -1;  // read only while library conversion is marked
    QMap<QString, int> m_options;
};

// Passes the engine's progress and status texts on as the worker's signals.
class StatusReporter : public IStatusReporter {
public:
    explicit StatusReporter(BackgroundWorker* worker) : m_worker(worker) {}

    void progress(int percent) override;
    // The engine's texts are Latin-1.
    void status(std::string text) override;

private:
    BackgroundWorker* m_worker;
};
