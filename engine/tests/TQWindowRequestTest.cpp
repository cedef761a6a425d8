// TQ shows converted through the window's own request. The caption of the
// matrix box for TQ to JN8S is the key the converter from TQ reads, and a
// checked box (1) turns TQ mixes 17-24 into the JN8S matrices; TQ to KX3B
// runs with the boxes that pair shows.

#include <gtest/gtest.h>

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
#include "KX3B.h"
#include "TQ.h"
#include "TQShowIO.h"
#include "support/EndToEnd.h"
#include "support/Request.h"
#include "utilities/Exceptions.h"

namespace {

using namespace testing_support;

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

class TQWindowRequest : public ::testing::Test {
protected:
    void SetUp() override {
        qInstallMessageHandler(Quiet);
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath("show.TQF");
        ModelPtr m(TQ::create());
        Set(*m, "kInputFader", 0, 700);
        Set(*m, "kMatrixFader", 0, 640);
        Set(*m, "kMixFader", 16, 650);
        Set(*m, "kMixBusType/kBusType", 1, 1);
        Set(*m, "kInputDCA/kDCAAssign/3", 1, 1);
        m->StoreCurrentSceneMemory(1);
        m->SetTitle("Window", 1);
        WriteFile(source, tq::testing::EncodeShow(*m));
    }

    // Converts through the window's request; the target read back, scene 1 recalled.
    ModelPtr ConvertAndRead(IMixer* targetModel, const QString& target, bool checkAll) {
        auto request = WindowRequest(source, target, checkAll);
        testing_support::Reporter reporter;
        std::atomic<bool> cancel{false};
        Converter converter;
        try {
            converter.Convert(request.get(), &reporter, &cancel);
        } catch (ConverterException* raw) {
            std::unique_ptr<ConverterException> e(raw);
            ADD_FAILURE() << e->what();
        }
        EXPECT_EQ(converter.Summary().refusedValues, 0);
        int refused = -1;
        ModelPtr m = ReadBack(targetModel, target, 1, &refused);
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(m->GetTitle(1).substr(0, 6), "Window");
        EXPECT_EQ(Get(*m, "kInputFader", 0), 700);
        return m;
    }

    QTemporaryDir dir;
    QString source;
};

TEST_F(TQWindowRequest, TheMatrixBoxTurnsTQMixes17To24IntoJN8SMatrices) {
    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "box checked" : "box unchecked");
        ModelPtr jn8s = ConvertAndRead(JN8S::create(), dir.filePath(checked ? "checked.JN8" : "unchecked.JN8"), checked);
        EXPECT_EQ(Get(*jn8s, "kMatrixFader", 0), checked ? 650 : 640);
    }
}

TEST_F(TQWindowRequest, TQToKX3B) {
    ModelPtr kx3b = ConvertAndRead(KX3B::create(), dir.filePath("out.KX3"), true);
    EXPECT_EQ(Get(*kx3b, "kMixType/kMixTypeFix", 1), 0);
    EXPECT_EQ(Get(*kx3b, "kInputDCA/kDCAAssign/1", 1), 4);
}

}  // namespace
