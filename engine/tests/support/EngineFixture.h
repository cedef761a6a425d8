#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "Converter.h"
#include "FakeMixer.h"
#include "Request.h"

namespace testing_support {

// A Converter run against fake models, with the engine's trace captured.
// Every model the engine asks for is a new FakeMixer whose state is set up by
// the function registered for its file type; created[] holds their states in
// the order the engine made them (source first).
class EngineTest : public ::testing::Test {
public:
    struct Message {
        QtMsgType type;
        std::string text;
    };

    void SetUp() override;
    void TearDown() override;

    // Registers a file type served by a fake model with that id.
    void model(const std::string& type, const std::string& id, std::function<void(FakeState&)> setup = {});
    // Writes a source file into the temporary folder and returns its path;
    // by default it begins as a console file does (the fake's decoder hands
    // over the records of its FakeState whatever the bytes).
    QString sourceFile(const std::string& name, const QByteArray& bytes = consoleFileBytes());
    // The first bytes of a console file: a named root and its index.
    static QByteArray consoleFileBytes();
    QString path(const std::string& name) const;

    // Runs the request; returns the text of a ConverterException that left
    // Convert, or an empty string.
    std::string run(Request& request);

    void clearMessages();
    FakeState& made(std::size_t i) { return *created.at(i); }
    // Messages of one type whose text contains the fragment.
    std::vector<std::string> messages(QtMsgType type, const std::string& fragment = {}) const;
    static std::vector<std::string> entries(const FakeState& state, const std::string& prefix);
    static void serve(FakeState& state, const std::string& label, FakeState::Range range = {});

    QTemporaryDir dir;
    Converter converter;
    Reporter reporter;
    std::vector<std::shared_ptr<FakeState>> created;
    std::string thrownType;

private:
    std::map<std::string, std::pair<std::string, std::function<void(FakeState&)>>> types_;
};

}  // namespace testing_support
