// A TQ show converted to JN8S through the window's own request: the caption
// of the matrix box for TQ to JN8S is the key the converter from TQ reads,
// and a checked box (1) turns TQ mixes 17-24 into the JN8S matrices.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <vector>

#include "ConsoleModels.h"
#include "ConversionOptions.h"
#include "ConversionRequest.h"
#include "Converter.h"
#include "JN8S.h"
#include "ModelFiles.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/Request.h"
#include "utilities/Exceptions.h"

namespace {

using tq::testing::Model;

void Set(IMixer& m, const char* name, int index, int value) {
    std::unique_ptr<IParameter> p(m.CreateParameter(name));
    m.SetValue(p.get(), index, value, p->SubIndexStart());
}

int Get(IMixer& m, const char* name, int index) {
    std::unique_ptr<IParameter> p(m.CreateParameter(name));
    return m.GetValue(p.get(), index, p->SubIndexStart());
}

std::unique_ptr<ConversionDescription> WindowRequest(const QString& source, const QString& target, bool checkAll) {
    const mixport::OptionCaptions captions = mixport::optionCaptions(mixport::kModelTQ, QFileInfo(target).suffix());
    std::array<mixport::OptionBoxState, mixport::kOptionBoxCount> boxes;
    for (int i = 0; i < mixport::kOptionBoxCount; ++i)
        boxes[i] = {captions[i], checkAll && !captions[i].isEmpty() && i != 0, !captions[i].isEmpty()};
    auto request = std::make_unique<ConversionDescription>(
        ConversionSource(source), std::vector<ConversionTarget>{ConversionTarget(target)}, 1, 1);
    request->setOptions(mixport::buildOptionMap(boxes));
    return request;
}

// The engine's conversion trace would drown the test's own output.
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

TEST(TQWindowRequest, TheMatrixBoxTurnsTQMixes17To24IntoJN8SMatrices) {
    qInstallMessageHandler(Quiet);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("show.TQF");
    {
        Model m(TQ::create());
        Set(*m, "kInputFader", 0, 700);
        Set(*m, "kMatrixFader", 0, 640);
        Set(*m, "kMixFader", 16, 650);
        m->StoreCurrentSceneMemory(1);
        m->SetTitle("Window", 1);
        const std::vector<uint8_t> bytes = tq::testing::EncodeShow(*m);
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "box checked" : "box unchecked");
        const QString target = dir.filePath(checked ? "checked.JN8" : "unchecked.JN8");
        auto request = WindowRequest(source, target, checked);
        testing_support::Reporter reporter;
        std::atomic<bool> cancel{false};
        Converter converter;
        try {
            converter.Convert(request.get(), &reporter, &cancel);
        } catch (ConverterException* raw) {
            std::unique_ptr<ConverterException> e(raw);
            FAIL() << e->what();
        }
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        Model jn8s(JN8S::create());
        EXPECT_EQ(model_files::Read(*jn8s, std::vector<uint8_t>(bytes.begin(), bytes.end())), 0);
        jn8s->SetCurrentSceneMemory(1);
        EXPECT_EQ(jn8s->GetTitle(1).substr(0, 6), "Window");
        EXPECT_EQ(Get(*jn8s, "kInputFader", 0), 700);
        EXPECT_EQ(Get(*jn8s, "kMatrixFader", 0), checked ? 650 : 640);
    }
}

}  // namespace
