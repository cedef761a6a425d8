// Cross-checks the compiled label tables: the engine divides progress by each
// table's row count and walks the rows in order, so a lost, doubled or
// mis-numbered row shifts every conversion that uses the table.

#include "Converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <iterator>

namespace {

struct Table {
    const char* name;
    const char* const* rows;
    std::size_t size;
    std::size_t expected;
};

#define LABEL_TABLE(member, rowCount) \
    Table { #member, Converter::member, std::size(Converter::member), rowCount }

const Table kTables[] = {
    LABEL_TABLE(SetupConversionLabels, 5),
    LABEL_TABLE(KX40SetupConversionLabels, 5),
    LABEL_TABLE(ConversionLabels, 742),
    LABEL_TABLE(KX40TargetConversionLabels, 946),
    LABEL_TABLE(KX40SourceConversionLabels, 1297),
    LABEL_TABLE(InputEQLibConversionLabels, 3),
    LABEL_TABLE(OutputEQLibConversionLabels, 4),
    LABEL_TABLE(DynamicsLibConversionLabels, 119),
    LABEL_TABLE(EffectLibConversionLabels, 203),
    LABEL_TABLE(InputChLibConversionLabels, 252),
    LABEL_TABLE(OutputChLibConversionLabels, 228),
    LABEL_TABLE(GEQLibConversionLabels, 7),
    LABEL_TABLE(PEQLibConversionLabels, 73),
    LABEL_TABLE(KX40TargetInputEQLibConversionLabels, 26),
    LABEL_TABLE(KX40TargetOutputEQLibConversionLabels, 72),
    LABEL_TABLE(KX40TargetDynamicsLibConversionLabels, 51),
    LABEL_TABLE(KX40TargetEffectLibConversionLabels, 94),
    LABEL_TABLE(KX40TargetInputChLibConversionLabels, 232),
    LABEL_TABLE(KX40TargetOutputChLibConversionLabels, 250),
    LABEL_TABLE(KX40TargetGEQLibConversionLabels, 82),
    LABEL_TABLE(KX40TargetPEQLibConversionLabels, 86),
    LABEL_TABLE(KX40TargetCoralEffectLibConversionLabels, 134),
    LABEL_TABLE(KX40SourceInputEQLibConversionLabels, 57),
    LABEL_TABLE(KX40SourceOutputEQLibConversionLabels, 171),
    LABEL_TABLE(KX40SourceDynamicsLibConversionLabels, 41),
    LABEL_TABLE(KX40SourceEffectLibConversionLabels, 87),
    LABEL_TABLE(KX40SourceInputChLibConversionLabels, 371),
    LABEL_TABLE(KX40SourceOutputChLibConversionLabels, 464),
    LABEL_TABLE(KX40SourceGEQLibConversionLabels, 74),
    LABEL_TABLE(KX40SourcePEQLibConversionLabels, 88),
    LABEL_TABLE(KX40SourceCoralEffectLibConversionLabels, 133),
};

#undef LABEL_TABLE

TEST(LabelTables, EveryTableHasItsRowCount) {
    std::size_t total = 0;
    for (const Table& t : kTables) {
        EXPECT_EQ(t.size, t.expected) << t.name;
        total += t.size;
    }
    EXPECT_EQ(std::size(kTables), 31u);
    EXPECT_EQ(total, 6397u);
}

// A table defined with fewer rows than declared is padded with null pointers,
// which the engine would hand to a model as a label.
TEST(LabelTables, NoRowIsNullOrEmpty) {
    for (const Table& t : kTables) {
        for (std::size_t i = 0; i < t.size; ++i) {
            ASSERT_NE(t.rows[i], nullptr) << t.name << '[' << i << ']';
            EXPECT_GT(std::strlen(t.rows[i]), 0u) << t.name << '[' << i << ']';
        }
    }
}

TEST(LabelTables, SpotRowsSitWhereTheEngineExpectsThem) {
    struct Row {
        const char* const* table;
        std::size_t index;
        const char* text;
    };
    const Row rows[] = {
        // First and last rows of the setup and memory tables.
        {Converter::SetupConversionLabels, 0, "kMuteSafeInput/kMuteSafeOn"},
        {Converter::SetupConversionLabels, 4, "kMuteSafeMix/kMuteSafeOn/17-24"},
        {Converter::KX40SetupConversionLabels, 1, "/Setup/InputChannel/MuteSafe:0/On/72-87"},
        {Converter::ConversionLabels, 0, "kMixBusType/kBusType"},
        {Converter::ConversionLabels, 741, "kGroupID_Input/kGroupID/0-55"},
        {Converter::KX40TargetConversionLabels, 945, "kEffect/kEffectMix/9"},
        {Converter::KX40SourceConversionLabels, 1296,
         "/CoralRack/CoralRack2/PlugIn:0/LR:0/Parameter:26/Value:0"},
        // Ends of runs, including runs whose counting number is followed by
        // further components and runs that cross from one digit to two.
        {Converter::ConversionLabels, 26, "kEffect/kTitle/1"},
        {Converter::ConversionLabels, 29, "kEffect/kTitle/4"},
        {Converter::ConversionLabels, 279, "kMixGroup/kMuteAssign/1/17-24"},
        {Converter::ConversionLabels, 286, "kMixGroup/kMuteAssign/8/17-24"},
        {Converter::ConversionLabels, 334, "kHB632/kHB632Gain8/1-8"},
        {Converter::ConversionLabels, 335, "kHB632/kHB632Gain1/Stin"},
        {Converter::KX40SourceConversionLabels, 78,
         "/CoralRack/CoralRack2/PlugIn:0/LR:1/Parameter:9/Value:0/PR"},
        {Converter::KX40SourceConversionLabels, 79,
         "/CoralRack/CoralRack2/PlugIn:0/LR:1/Parameter:10/Value:0/PR"},
        {Converter::KX40SourceGEQLibConversionLabels, 42, "/Mixing/GEQRack2/AB:0/GEQ:0/Band:30/Gain:0"},
        {Converter::KX40SourceGEQLibConversionLabels, 43, "/Mixing/GEQRack2/AB:1/GEQ:0/Band:0/Gain:0"},
        {Converter::KX40SourceCoralEffectLibConversionLabels, 132,
         "/CoralRack/CoralRack2/PlugIn:0/LR:1/Parameter:63/Value:0/PR"},
        // Library tables end on the title where they carry one.
        {Converter::EffectLibConversionLabels, 202, "kBackupLibraryTitle"},
        {Converter::PEQLibConversionLabels, 72, "kBackupLibraryTitle"},
        {Converter::KX40TargetCoralEffectLibConversionLabels, 133, "kCoralEffect/kCoralEffParamR64"},
        // Two labels are converted twice on purpose; both rows stay.
        {Converter::KX40TargetDynamicsLibConversionLabels, 5, "kInputDynamics1/kDynaDecay"},
        {Converter::KX40TargetDynamicsLibConversionLabels, 7, "kInputDynamics1/kDynaDecay"},
        {Converter::KX40TargetInputChLibConversionLabels, 85, "kInputAttenuator"},
        {Converter::KX40TargetInputChLibConversionLabels, 198, "kInputAttenuator"},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(r.table[r.index], r.text) << "row " << r.index;
    }
}

// A KX40 source's Coral rack values are asked for by the KX40 model's own
// names for them, which end in "/PR" (or "/PR/Q58"): a label the model does
// not know converts nothing.
TEST(LabelTables, KX40SourceCoralRackLabelsUseTheModelsNames) {
    const auto coralRows = [](const char* const* rows, std::size_t size) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::string label = rows[i];
            EXPECT_EQ(label.find("/CRK"), std::string::npos) << label;
            if (label.rfind("/CoralRack/", 0) == 0 && label.find("/PR") != std::string::npos)
                ++count;
        }
        return count;
    };
    EXPECT_EQ(coralRows(Converter::KX40SourceConversionLabels, std::size(Converter::KX40SourceConversionLabels)),
              133u);
    EXPECT_EQ(coralRows(Converter::KX40SourceCoralEffectLibConversionLabels,
                        std::size(Converter::KX40SourceCoralEffectLibConversionLabels)),
              133u);
    EXPECT_STREQ(Converter::KX40SourceConversionLabels[4],
                 "/CoralRack/CoralRack2/PlugIn:0/LR:0/Parameter:0/Value:0/PR/Q58");
}

}  // namespace
