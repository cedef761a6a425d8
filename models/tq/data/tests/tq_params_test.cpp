// The TQ parameter table against the TQ model table and the names the
// converters into TQ use.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "DescParsers.h"
#include "RecordLayout.h"
#include "TqModelTable.h"
#include "TqParamTable.h"

namespace {

using tq::FindTqParameter;
using tq::TqParamRow;

struct Expected {
    const char* name;
    uint16_t element, first, last, firstParameter, lastParameter;
};

TEST(TqParamTable, FindsNamesExactly)
{
    ASSERT_NE(FindTqParameter("kInputFader"), nullptr);
    EXPECT_EQ(FindTqParameter("kinputfader"), nullptr);
    EXPECT_EQ(FindTqParameter("kInputFader/"), nullptr);
    EXPECT_EQ(FindTqParameter(""), nullptr);
    EXPECT_EQ(FindTqParameter("kInputFade"), nullptr);
    const auto rows = tq::TqParameterRows();
    for (size_t i = 1; i < rows.size(); ++i)
        ASSERT_LT(std::string(rows[i - 1].name), std::string(rows[i].name)) << "rows must be sorted and unique";
    for (const TqParamRow& row : rows) EXPECT_EQ(FindTqParameter(row.name), &row);
}

// Rows of the join as corrected and of the designed names, one per family.
TEST(TqParamTable, RowsAddressTheirParameters)
{
    const Expected cases[] = {
        {"kSceneInputEQ/kType", 862, 0, 87, 0, 0},
        {"kInputFader", 55, 0, 87, 0, 0},
        {"kInputFader/kFader", 55, 0, 87, 0, 0},
        {"kMixBusType/kBusType", 39, 0, 23, 0, 0},
        {"kInputPan/kChannelPan", 54, 0, 87, 1, 1},
        {"kInputToMixPan/kMix0304Pan", 74, 0, 87, 1, 1},
        {"kInputEQ/kEQ4Type", 67, 0, 87, 4, 4},
        {"kMixEQ/kEQ1Type", 90, 0, 23, 3, 3},
        {"kInputEQ/kEQ2G", 67, 0, 87, 14, 14},
        {"kStereoEQ/kEQ1F", 121, 0, 2, 9, 9},
        {"kStereoEQ/kEQ4F", 121, 0, 2, 21, 21},
        {"kInputDynamics1/kDynaFilterOn", 61, 0, 87, 5, 5},
        {"kInputDynamics2/kDynaGain", 64, 0, 87, 14, 14},
        {"kInputDynamics2/kDynaRatio", 64, 0, 87, 13, 13},
        {"kInputDynamics2/kDynaRelease", 64, 0, 87, 12, 12},
        {"kEffect/kEffectType", 136, 0, 7, 10, 10},
        {"kEffect/kEffectBypass", 136, 0, 7, 6, 6},
        {"kEffect/kEffectBPM/0", 136, 0, 7, 4, 4},
        {"kEffect/kEffectMix", 136, 0, 7, 9, 9},
        {"kEffect/kEffectParam5/0", 136, 0, 7, 15, 15},
        {"kEffect/kEffectParam27/0", 136, 0, 7, 37, 37},
        {"kGEQ/kGEQGainL1", 134, 0, 15, 9, 9},
        {"kGEQ/kGEQGainR1", 134, 0, 15, 40, 40},
        {"kGEQ/kGEQGainR31", 134, 0, 15, 70, 70},
        {"kSceneSurroundDownMix/kSurroundOnLToL", 802, 0, 0, 0, 0},
        {"kSceneSurroundDownMix/kSurroundLevelCToLR", 802, 0, 0, 8, 8},
        {"kSceneSurroundDownMix/kSurroundOnRsToR", 802, 0, 0, 16, 16},
        {"kSceneLRMonoSelect/kLRMonoSelect/3", 808, 3, 3, 0, 0},
        {"kRackMount/kRackMountType/2-8", 132, 1, 7, 0, 0},
        {"kScenePEQV4/kType/B", 866, 0, 15, 0, 0},
        {"kScenePEQ/kPEQFreq2/A", 809, 0, 15, 8, 8},
        {"kSceneStereoEQ/kShelvingQ4", 865, 0, 2, 2, 2},
        {"kSceneMixEQ/kShelvingQ4", 863, 0, 23, 2, 2},
        {"kCoralEffect/kCoralEffParamR1", 705, 12, 19, 70, 70},
        {"kMuteSafeInput/kMuteSafeOn", 285, 0, 87, 0, 0},
        {"kSceneFileLink/kLinkDelay", 32, 0, 0, 1, 1},
        {"kDCAName/kNameShort2", 130, 0, 15, 1, 1},
        {"kMixFader/17-24", 84, 16, 23, 0, 0},
        {"kInputPan/Stin5-8", 54, 80, 87, 1, 1},
        {"kEffect/kEffectParam/2nd/18/0", 136, 4, 7, 28, 28},
        {"kStageBoxPort/kStageBoxPhantom8", 178, 0, 31, 19, 19},
        {"kPEQ/kPEQLPFFreq", 137, 0, 18, 86, 86},  // side B: band 8's frequency
    };
    for (const Expected& e : cases) {
        const TqParamRow* row = FindTqParameter(e.name);
        ASSERT_NE(row, nullptr) << e.name;
        EXPECT_EQ(row->element, e.element) << e.name;
        EXPECT_EQ(row->firstInstance, e.first) << e.name;
        EXPECT_EQ(row->lastInstance, e.last) << e.name;
        EXPECT_EQ(row->firstParameter, e.firstParameter) << e.name;
        EXPECT_EQ(row->lastParameter, e.lastParameter) << e.name;
    }
}

// Every row names an element of the model with the channels and parameters it covers.
TEST(TqParamTable, EveryRowFitsTheModelTable)
{
    vega::CElementDescParser elements(vega::tq::tqModelTable().elementDescTable);
    for (const TqParamRow& row : tq::TqParameterRows()) {
        ASSERT_LT(row.element, elements.GetCount()) << row.name;
        const vega::ElementDescView v = elements.GetView(row.element);
        EXPECT_NE(v.Area(), vega::kAreaNone) << row.name << ": element " << row.element << " has no storage";
        EXPECT_LE(row.firstInstance, row.lastInstance) << row.name;
        EXPECT_LT(row.lastInstance, v.head.channelCount) << row.name;
        EXPECT_LE(row.firstParameter, row.lastParameter) << row.name;
        EXPECT_LT(row.lastParameter, v.head.paramCount) << row.name;
    }
}

// A row on an element the scene record stores lies inside what the scene
// stores of it; rows elsewhere are the Coral rack (rack store), the mute
// safes (setup) and the record title of the header.
TEST(TqParamTable, SceneRowsMatchTheSceneLayout)
{
    const vega::MemModelTable& table = vega::tq::tqModelTable();
    const vega::RecordLayout* scene = table.recordVersionTable[0][vega::tq::kSceneLayoutVersion].layout;
    std::map<uint32_t, const vega::RecordLayoutItem*> stored;
    for (uint32_t i = 4; i + 1 < scene->itemCount; ++i) stored[scene->items[i].element] = &scene->items[i];
    ASSERT_EQ(stored.size(), 250u);
    for (const TqParamRow& row : tq::TqParameterRows()) {
        const auto it = stored.find(row.element);
        if (it == stored.end()) {
            EXPECT_TRUE(row.element == 705 || (row.element >= 285 && row.element <= 288) || row.element == 403)
                << row.name << ": element " << row.element << " is not in the scene record";
            continue;
        }
        const vega::RecordLayoutItem& item = *it->second;
        EXPECT_LT(row.lastInstance, item.count) << row.name;
        EXPECT_GE(row.firstParameter, item.first) << row.name;
        EXPECT_LE(row.lastParameter, item.last) << row.name;
    }
}

TEST(TqParamTable, ResolvesEveryNameTheConvertersIntoTqUse)
{
    std::ifstream in(TQ_PARAMS_DATA "/factory_targets.txt");
    ASSERT_TRUE(in) << "factory_targets.txt";
    std::map<std::string, int> perConverter;
    std::string line;
    int names = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, converter;
        fields >> name >> converter;
        ++names;
        ++perConverter[converter.substr(0, converter.find('_'))];
        EXPECT_NE(FindTqParameter(name), nullptr) << name << " (" << converter << ")";
    }
    EXPECT_GT(names, 1200);
    EXPECT_GT(perConverter["kx3b"], 0);
    EXPECT_GT(perConverter["jn8s"], 0);
    EXPECT_GT(perConverter["kx40"], 0);
}

}  // namespace
