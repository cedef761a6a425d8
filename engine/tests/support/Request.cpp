#include "Request.h"

#include <QFileInfo>

#include "mixport/OptionKeys.h"

namespace testing_support {

RequestFile::RequestFile(const QString& path)
    : path_(path.toStdWString()), type_(QFileInfo(path).suffix().toLatin1().toStdString()) {}

std::wstring RequestFile::path() { return path_; }
std::string RequestFile::type() { return type_; }

Request::Request(const QString& source, const std::vector<QString>& targets, int fromScene, int toScene)
    : source_(source), fromScene_(fromScene), toScene_(toScene) {
    for (const QString& target : targets)
        targets_.emplace_back(target);
}

IConversionSource* Request::source() { return &source_; }
int Request::targetCount() { return static_cast<int>(targets_.size()); }
IConversionTarget* Request::target(int index) {
    if (index < 0 || index >= targetCount())
        return nullptr;
    return &targets_[static_cast<std::size_t>(index)];
}
int Request::fromScene() { return fromScene_; }
int Request::toScene() { return toScene_; }

int Request::option(QString key) {
    const auto it = options_.find(key);
    if (it == options_.end())
        return -1;
    if (libraryConvert_ && key == QLatin1String(OptionKeys::OutputChannelEQDefault) && category_ != 61)
        return 0;
    return it->second;
}

void Request::setLibraryConvert(bool on) { libraryConvert_ = on; }
void Request::setCategory(int category) { category_ = category; }

std::vector<int> Reporter::progressValues() const {
    std::vector<int> values;
    for (const Event& e : events)
        if (e.isProgress)
            values.push_back(e.percent);
    return values;
}

std::vector<std::string> Reporter::statusTexts() const {
    std::vector<std::string> texts;
    for (const Event& e : events)
        if (!e.isProgress)
            texts.push_back(e.text);
    return texts;
}

void Reporter::progress(int percent) {
    events.push_back({true, percent, {}});
    if (onEvent)
        onEvent(events.back());
}

void Reporter::status(std::string text) {
    events.push_back({false, 0, text});
    if (!cancelAt.empty() && text == cancelAt)
        cancel = true;
    if (onEvent)
        onEvent(events.back());
}

}  // namespace testing_support
