#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QString>

#include "mixport/IConversionDescription.h"
#include "mixport/IStatusReporter.h"

// Request objects that behave as the front end's do: a file's type is its
// suffix, and the output-channel option answers 0 in library mode unless the
// library being converted is the output channel library.
namespace testing_support {

class RequestFile : public IConversionSource, public IConversionTarget {
public:
    explicit RequestFile(const QString& path);
    std::wstring path() override;
    std::string type() override;

private:
    std::wstring path_;
    std::string type_;
};

class Request : public IConversionDescription {
public:
    Request(const QString& source, const std::vector<QString>& targets, int fromScene, int toScene);
    void setOption(const QString& key, int value) { options_[key] = value; }

    IConversionSource* source() override;
    int targetCount() override;
    IConversionTarget* target(int index) override;
    int fromScene() override;
    int toScene() override;
    int option(QString key) override;
    void setLibraryConvert(bool on) override;
    void setCategory(int category) override;

    bool libraryConvert() const { return libraryConvert_; }
    int category() const { return category_; }

private:
    RequestFile source_;
    std::vector<RequestFile> targets_;
    int fromScene_;
    int toScene_;
    bool libraryConvert_ = false;
    int category_ = -1;
    std::map<QString, int> options_;
};

// Records what the engine reports; can set the cancel flag when a given
// status text arrives.
class Reporter : public IStatusReporter {
public:
    struct Event {
        bool isProgress;
        int percent;
        std::string text;
    };

    std::atomic<bool> cancel{false};
    std::string cancelAt;
    // Called for every event as it arrives.
    std::function<void(const Event&)> onEvent;

    std::vector<Event> events;
    std::vector<int> progressValues() const;
    std::vector<std::string> statusTexts() const;

    void progress(int percent) override;
    void status(std::string text) override;
};

}  // namespace testing_support
