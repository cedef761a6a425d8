#include "EngineFixture.h"

#include <QFile>
#include <QLoggingCategory>

#include "utilities/Exceptions.h"

namespace testing_support {

namespace {
std::vector<EngineTest::Message>* captured = nullptr;

void capture(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (captured)
        captured->push_back({type, text.toStdString()});
}

std::vector<EngineTest::Message> log;
}  // namespace

void EngineTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    log.clear();
    captured = &log;
    qInstallMessageHandler(capture);
    // The trace is off unless asked for; these tests read it.
    QLoggingCategory::setFilterRules(QStringLiteral("mixport.*=true"));
    converter.setMixerFactory([this](const std::string& type) -> IMixer* {
        const auto it = types_.find(type);
        if (it == types_.end())
            return nullptr;
        auto state = std::make_shared<FakeState>();
        state->id = it->second.first;
        if (it->second.second)
            it->second.second(*state);
        created.push_back(state);
        return new FakeMixer(state);
    });
}

void EngineTest::TearDown() {
    qInstallMessageHandler(nullptr);
    QLoggingCategory::setFilterRules(QString());
    captured = nullptr;
}

void EngineTest::model(const std::string& type, const std::string& id, std::function<void(FakeState&)> setup) {
    types_[type] = {id, std::move(setup)};
}

QByteArray EngineTest::consoleFileBytes() {
    QByteArray bytes;
    bytes += QByteArray::fromHex("0100000000000028");  // header chunk, 40 bytes
    bytes += QByteArray::fromHex("0100" "00" "c0" "0001" "0000");  // version, kind, named container, 1 entry
    bytes += QByteArray("FAKE").leftJustified(32, '\0');
    bytes += QByteArray::fromHex("0200000000000008");  // index chunk, one entry
    bytes += QByteArray::fromHex("0010000000000040");
    return bytes;
}

QString EngineTest::path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)); }

QString EngineTest::sourceFile(const std::string& name, const QByteArray& bytes) {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

std::string EngineTest::run(Request& request) {
    try {
        converter.Convert(&request, &reporter, &reporter.cancel);
    } catch (ConverterException* raw) {
        std::unique_ptr<ConverterException> e(raw);
        const ConverterException& thrown = *e;
        thrownType = typeid(thrown).name();
        return e->what();
    }
    return {};
}

void EngineTest::clearMessages() { log.clear(); }

std::vector<std::string> EngineTest::messages(QtMsgType type, const std::string& fragment) const {
    std::vector<std::string> found;
    for (const Message& m : log)
        if (m.type == type && m.text.find(fragment) != std::string::npos)
            found.push_back(m.text);
    return found;
}

std::vector<std::string> EngineTest::entries(const FakeState& state, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& e : state.journal)
        if (e.rfind(prefix, 0) == 0)
            found.push_back(e);
    return found;
}

void EngineTest::serve(FakeState& state, const std::string& label, FakeState::Range range) {
    state.parameters[label] = range;
}

}  // namespace testing_support
