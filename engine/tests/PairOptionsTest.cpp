// The models of a conversion see every option of their pair: one the request
// lacks has the value the window starts its box with (unchecked, 0), one the
// request gives keeps its value, and a key that is no option of the pair
// stays missing (-1).

#include <map>
#include <string>
#include <vector>

#include "support/EngineFixture.h"
#include "mixport/OptionKeys.h"

using namespace testing_support;
using namespace OptionKeys;

namespace {

const char* const kEveryOptionKey[] = {
    OutputChannelEQDefault,      KX3BMix17To24ToJN8SMatrix,   KX3BFxRtnToJN8SStIn,        KX3BAttenuatorTQDigitalGain,
    JN8SMatrixToKX3BMix17To24,   JN8SStInToKX3BFxRtn,         JN8SMatrixToTQMix17To24,    JN8SAttenuatorTQDigitalGain,
    DV5AttenuatorTQDigitalGain,  TQMix17To24ToJN8SMatrix,     ToGateLibrary,              FromGateLibrary,
    To8BandPEQLibrary,           From8BandPEQLibrary,
};

struct PairModel {
    const char* type;
    const char* id;
};
const PairModel kFakeKX3B{"KX3", "KX3B"}, kFakeJN8S{"JN8", "JN8S"}, kFakeDV5{"D5A", "DV5"}, kFakeTQ{"TQF", "TQ"},
    kFakeKX40{"KX40ALL", "KX40"};

// What each option read answered, per target model id, as the source model's
// GetConverter saw the request (first answer kept).
using SeenOptions = std::map<std::string, std::map<std::string, int>>;

void RecordOptions(FakeState& s, SeenOptions& seen) {
    s.onRequest = [&seen](IMixer* other, IConversionDescription* request) {
        std::map<std::string, int>& answers = seen[other->GetMixerId()];
        if (!answers.empty())
            return;
        for (const char* key : kEveryOptionKey)
            answers[key] = request->option(QString::fromLatin1(key));
    };
}

}  // namespace

TEST_F(EngineTest, EveryOptionOfThePairReachesTheModelsWithItsDefault) {
    struct Target {
        PairModel model;
        std::vector<const char*> keys;  // the pair's options
    };
    const struct {
        PairModel source;
        std::vector<Target> targets;  // converted in one run, in this order
    } cases[] = {
        {kFakeKX3B,
         {{kFakeJN8S, {OutputChannelEQDefault, KX3BMix17To24ToJN8SMatrix, KX3BFxRtnToJN8SStIn, FromGateLibrary}},
          {kFakeTQ, {OutputChannelEQDefault, KX3BAttenuatorTQDigitalGain, FromGateLibrary, To8BandPEQLibrary}}}},
        {kFakeJN8S,
         {{kFakeKX3B, {OutputChannelEQDefault, JN8SMatrixToKX3BMix17To24, JN8SStInToKX3BFxRtn, ToGateLibrary}},
          {kFakeDV5, {OutputChannelEQDefault}},
          {kFakeTQ, {OutputChannelEQDefault, JN8SMatrixToTQMix17To24, JN8SAttenuatorTQDigitalGain}}}},
        {kFakeDV5, {{kFakeJN8S, {OutputChannelEQDefault}}, {kFakeTQ, {OutputChannelEQDefault, DV5AttenuatorTQDigitalGain}}}},
        {kFakeTQ,
         {{kFakeKX3B, {OutputChannelEQDefault, ToGateLibrary, From8BandPEQLibrary}},
          {kFakeJN8S, {OutputChannelEQDefault, TQMix17To24ToJN8SMatrix}},
          {kFakeDV5, {OutputChannelEQDefault}},
          {kFakeKX40, {From8BandPEQLibrary}}}},
        {kFakeKX40, {{kFakeTQ, {To8BandPEQLibrary}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.id);
        created.clear();
        SeenOptions seen;
        model(c.source.type, c.source.id, [&](FakeState& s) { RecordOptions(s, seen); });
        std::vector<QString> targets;
        for (const Target& t : c.targets) {
            model(t.model.type, t.model.id);
            targets.push_back(path(std::string("out.") + t.model.type));
        }
        Request request(sourceFile(std::string("show.") + c.source.type), targets, 1, 1);
        ASSERT_EQ(run(request), "");
        for (const Target& t : c.targets) {
            ASSERT_EQ(seen.count(t.model.id), 1u) << t.model.id;
            for (const char* key : kEveryOptionKey) {
                bool offered = false;
                for (const char* k : t.keys)
                    offered = offered || std::string(k) == key;
                EXPECT_EQ(seen[t.model.id][key], offered ? 0 : -1) << "to " << t.model.id << ": " << key;
            }
        }
    }
}

TEST_F(EngineTest, OptionsTheRequestGivesKeepTheirValues) {
    SeenOptions seen;
    model("KX3", "KX3B", [&](FakeState& s) { RecordOptions(s, seen); });
    model("JN8", "JN8S");
    Request request(sourceFile("show.KX3"), {path("out.JN8")}, 1, 1);
    request.setOption(KX3BFxRtnToJN8SStIn, 1);
    request.setOption(OutputChannelEQDefault, 0);
    request.setOption(ToGateLibrary, 1);  // no option of this pair: passed on as given
    ASSERT_EQ(run(request), "");
    std::map<std::string, int>& answers = seen["JN8S"];
    EXPECT_EQ(answers[KX3BFxRtnToJN8SStIn], 1);
    EXPECT_EQ(answers[OutputChannelEQDefault], 0);
    EXPECT_EQ(answers[ToGateLibrary], 1);
    EXPECT_EQ(answers[KX3BMix17To24ToJN8SMatrix], 0);
}
