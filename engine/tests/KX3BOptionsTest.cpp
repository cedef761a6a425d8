// The KX3B factories count an option missing from the request (-1) as set.
// The window offers, and so passes, every option they read for their pair:
// through the window's request, no KX3B factory ever sees -1.

#include <gtest/gtest.h>

#include <QFileInfo>

#include <array>
#include <memory>
#include <vector>

#include "ConsoleModels.h"
#include "ConversionOptions.h"
#include "ConversionRequest.h"
#include "JN8S.h"
#include "KX3B.h"
#include "TQ.h"
#include "mixport/OptionKeys.h"

namespace {

struct Destroy {
    void operator()(IMixer* m) const { m->Destroy(); }
};

// The request the window makes for a pair with every offered box shown and left unchecked.
std::unique_ptr<ConversionDescription> WindowRequest(const char* sourceFile, const char* targetFile) {
    const mixport::OptionCaptions captions =
        mixport::optionCaptions(mixport::kModelKX3B, QFileInfo(QString::fromLatin1(targetFile)).suffix());
    std::array<mixport::OptionBoxState, mixport::kOptionBoxCount> boxes;
    for (int i = 0; i < mixport::kOptionBoxCount; ++i)
        boxes[i] = {captions[i], false, !captions[i].isEmpty()};
    auto request = std::make_unique<ConversionDescription>(
        ConversionSource(QString::fromLatin1(sourceFile)),
        std::vector<ConversionTarget>{ConversionTarget(QString::fromLatin1(targetFile))}, 1, 1);
    request->setOptions(mixport::buildOptionMap(boxes));
    return request;
}

TEST(KX3BOptionsTest, TheWindowPassesEveryOptionTheKX3BFactoriesRead) {
    using namespace OptionKeys;
    const struct {
        const char* targetFile;
        std::vector<const char*> keys;
    } pairs[] = {
        {"b.TQF", {KX3BAttenuatorTQDigitalGain}},
        {"b.JN8", {KX3BFxRtnToJN8SStIn, KX3BMix17To24ToJN8SMatrix, OutputChannelEQDefault}},
    };
    for (const auto& pair : pairs) {
        auto request = WindowRequest("a.KX3", pair.targetFile);
        for (const char* key : pair.keys)
            EXPECT_EQ(request->option(QString::fromLatin1(key)), 0) << pair.targetFile << ": " << key;
    }
}

TEST(KX3BOptionsTest, AnUncheckedBoxIsNotSetWhereAMissingOptionWouldBe) {
    std::unique_ptr<IMixer, Destroy> kx3b(KX3B::create());
    std::unique_ptr<IMixer, Destroy> tq(TQ::create());
    kx3b->initParameterConverterFactory(tq.get());
    IParameterConverterFactory* factory = kx3b->GetParameterConverterFactory();
    ASSERT_NE(factory, nullptr);
    auto request = WindowRequest("a.KX3", "b.TQF");
    std::string target = "kInputAttenuator";
    EXPECT_FALSE(factory->RemapDestParam("kInputAttenuator", target, request.get()));
    ConversionDescription bare(ConversionSource(QStringLiteral("a.KX3")), {ConversionTarget(QStringLiteral("b.TQF"))},
                               1, 1);
    EXPECT_TRUE(factory->RemapDestParam("kInputAttenuator", target, &bare)) << "a missing option counts as set";
    EXPECT_EQ(target, "kInputDigitalGain/kDigiGain");
    // A model of another id keeps the factory; none changes nothing.
    kx3b->initParameterConverterFactory(nullptr);
    EXPECT_EQ(kx3b->GetParameterConverterFactory(), factory);
}

}  // namespace
