// The JN8S and DV5 converter factories count an option missing from the
// request (-1) as set. The window offers, and so passes, every option such a
// factory reads for its pair: through the window's request, no factory ever
// sees -1.

#include <gtest/gtest.h>

#include <QFileInfo>

#include <memory>
#include <vector>

#include "ConsoleModels.h"
#include "ConversionOptions.h"
#include "ConversionRequest.h"
#include "DV5.h"
#include "JN8S.h"
#include "TQ.h"
#include "mixport/OptionKeys.h"

namespace {

struct Destroy {
    void operator()(IMixer* m) const { m->Destroy(); }
};

// The request the window makes for a pair with every offered box shown and left unchecked.
std::unique_ptr<ConversionDescription> WindowRequest(int sourceModel, const char* sourceFile, const char* targetFile) {
    const mixport::OptionCaptions captions =
        mixport::optionCaptions(sourceModel, QFileInfo(QString::fromLatin1(targetFile)).suffix());
    std::array<mixport::OptionBoxState, mixport::kOptionBoxCount> boxes;
    for (int i = 0; i < mixport::kOptionBoxCount; ++i)
        boxes[i] = {captions[i], false, !captions[i].isEmpty()};
    auto request = std::make_unique<ConversionDescription>(ConversionSource(QString::fromLatin1(sourceFile)),
                                                           std::vector<ConversionTarget>{
                                                               ConversionTarget(QString::fromLatin1(targetFile))},
                                                           1, 1);
    request->setOptions(mixport::buildOptionMap(boxes));
    return request;
}

TEST(JN8SOptionsTest, TheWindowPassesEveryOptionTheFactoriesRead) {
    using namespace OptionKeys;
    const struct {
        int source;
        const char* sourceFile;
        const char* targetFile;
        std::vector<const char*> keys;  // what the factory on the JN8S geometry reads
    } pairs[] = {
        {mixport::kModelJN8S, "a.JN8", "b.TQF", {JN8SMatrixToTQMix17To24, JN8SAttenuatorTQDigitalGain, OutputChannelEQDefault}},
        {mixport::kModelJN8S, "a.JN8", "b.KX3", {JN8SMatrixToKX3BMix17To24, JN8SStInToKX3BFxRtn, OutputChannelEQDefault}},
        {mixport::kModelKX3B, "a.KX3", "b.JN8", {KX3BFxRtnToJN8SStIn}},
        {mixport::kModelDV5, "a.D5A", "b.TQF", {DV5AttenuatorTQDigitalGain, OutputChannelEQDefault}},
    };
    for (const auto& pair : pairs) {
        auto request = WindowRequest(pair.source, pair.sourceFile, pair.targetFile);
        for (const char* key : pair.keys)
            EXPECT_EQ(request->option(QString::fromLatin1(key)), 0) << pair.targetFile << ": " << key;
    }
}

TEST(JN8SOptionsTest, AnUncheckedBoxIsNotSetWhereAMissingOptionWouldBe) {
    std::unique_ptr<IMixer, Destroy> jn8s(JN8S::create());
    std::unique_ptr<IMixer, Destroy> tq(TQ::create());
    jn8s->initParameterConverterFactory(tq.get());
    IParameterConverterFactory* factory = jn8s->GetParameterConverterFactory();
    ASSERT_NE(factory, nullptr);
    auto request = WindowRequest(mixport::kModelJN8S, "a.JN8", "b.TQF");
    std::string target = "kMatrixFader";
    EXPECT_FALSE(factory->RemapDestParam("kMatrixFader", target, request.get()));
    EXPECT_EQ(target, "kMatrixFader");
    ConversionDescription bare(ConversionSource(QStringLiteral("a.JN8")), {ConversionTarget(QStringLiteral("b.TQF"))}, 1, 1);
    EXPECT_TRUE(factory->RemapDestParam("kMatrixFader", target, &bare)) << "a missing option counts as set";
    EXPECT_EQ(target, "kMixFader/17-24");
}

}  // namespace
