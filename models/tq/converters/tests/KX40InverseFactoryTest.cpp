// The TQ to KX40 converter: every TQ name the engine asks a TQ source for is
// converted to a KX40 parameter or refused with a reason, and what it writes
// into a KX40 comes back unchanged through the KX40 to TQ converter.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ConversionFakes.h"
#include "FactoryParts.h"
#include "Converter.h"
#include "ConverterFactories.h"
#include "KX40ParameterConverterFactory.h"
#include "Kx40EnumTexts.h"
#include "Kx40Parameters.h"
#include "TqKx40Tables.h"
#include "TqParamTable.h"
#include "support/Request.h"
#include "utilities/Exceptions.h"
#include "utilities/ParameterConverterFactory.h"

namespace {

using kx40_test::FakeKx40;
using kx40_test::RecordingTq;

const std::vector<std::string>& TargetLabels() {
    static const std::vector<std::string> labels(std::begin(Converter::KX40TargetConversionLabels),
                                                 std::end(Converter::KX40TargetConversionLabels));
    return labels;
}

std::unique_ptr<IParameterConverterFactory> TqToKx40() { return tq::MakeConverterFactory("KX40"); }

TEST(TqToKx40Names, EveryTqNameIsConvertedOrRefusedWithAReason) {
    auto factory = TqToKx40();
    ASSERT_NE(factory, nullptr);
    int mapped = 0, refused = 0;
    std::set<std::string> targets;
    for (const std::string& label : TargetLabels()) {
        if (!factory->CanConvertParameter(label, nullptr)) {
            ++refused;
            const tq::conv::RefusedLabel* row = tq::conv::FindRefusal(tq::conv::KX40Refused(), label, false);
            ASSERT_NE(row, nullptr) << label;
            EXPECT_GT(std::string(row->reason).size(), 10u) << label;
            continue;
        }
        ++mapped;
        const std::optional<std::string> kx40 = factory->LookupParameterMapping(label, false);
        ASSERT_TRUE(kx40) << label;
        EXPECT_NE(kx40::FindParameterRow(*kx40), nullptr) << label << " -> " << *kx40;
        EXPECT_EQ(factory->LookupParameterMapping(label, true), kx40) << label;
        targets.insert(*kx40);
    }
    EXPECT_EQ(TargetLabels().size(), 946u);
    EXPECT_EQ(mapped + refused, 946);
    EXPECT_EQ(refused, 27);
    // The stereo buses' mono switch and the stereo inputs' pairs are the
    // KX40's own after its reset: no TQ name overwrites them.
    for (const char* kept : {"/Mixing/Stereo/Mono:0", "/Mixing/InputChannel/Signal:0/Relation:0",
                             "/Mixing/InputChannel/Signal/Relation"})
        EXPECT_EQ(targets.count(kept), 0u) << kept;
}

// The KX40 packs its racks when a rack's first bypass arrives, from the
// slot sizes and plug-ins written before it: the TQ names of those come
// first in the engine's table.
TEST(TqToKx40Names, RackPluginsAndSlotSizesArriveBeforeTheBypassThatPacks) {
    auto factory = TqToKx40();
    std::map<std::string, std::size_t> first;
    for (std::size_t i = 0; i < TargetLabels().size(); ++i)
        if (factory->CanConvertParameter(TargetLabels()[i], nullptr))
            first.emplace(*factory->LookupParameterMapping(TargetLabels()[i], false), i);
    const std::string rack = "/CoralRack/CoralRack2/PlugIn:0";
    EXPECT_LT(first.at(rack + "/SlotSize"), first.at(rack + "/LR:0/Bypass:0"));
    EXPECT_LT(first.at(rack + "/PluginName"), first.at(rack + "/LR:0/Bypass:0"));
    EXPECT_LT(first.at(rack + "/LR:0/Parameter:0/Value:0"), first.at(rack + "/LR:0/Bypass:0"));
    EXPECT_LT(first.at(rack + "/SlotSize/PR"), first.at(rack + "/LR:0/Bypass:0/PR"));
    EXPECT_LT(first.at(rack + "/PluginName/PR"), first.at(rack + "/LR:0/Bypass:0/PR"));
}

// A TQ scene of varied values goes into a KX40 and back into a TQ through
// the engine both ways.
class TqToKx40RoundTrip : public ::testing::Test {
protected:
    void Run(IMixer* source, const std::string& sourceFile, IMixer* target, const std::string& targetFile) {
        QFile file(dir.filePath(QString::fromStdString(sourceFile)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A TQ source passes the engine's look at the container header first:
        // a named header chunk and an index chunk of one entry.
        file.write(QByteArray::fromHex("0100000000000028" "0100" "00" "c0" "0001" "0000"));
        file.write(QByteArray("FAKE").leftJustified(32, '\0'));
        file.write(QByteArray::fromHex("0200000000000008" "0010000000000040"));
        file.close();
        Converter converter;
        converter.setMixerFactory([&](const std::string& type) -> IMixer* {
            if (QString::fromStdString(sourceFile).endsWith(QString::fromStdString(type)))
                return source;
            return target;
        });
        testing_support::Request request(file.fileName(), {dir.filePath(QString::fromStdString(targetFile))}, 1, 1);
        testing_support::Reporter reporter;
        try {
            converter.Convert(&request, &reporter, &reporter.cancel);
        } catch (ConverterException* raw) {
            std::unique_ptr<ConverterException> e(raw);
            FAIL() << e->what();
        }
        summary = converter.Summary();
    }

    QTemporaryDir dir;
    ConversionSummary summary;
};

// The TQ's values for a channel: varied, and a few of every kind of value
// the KX40's texts and tables hold.
int Varied(const std::string& label, int index) {
    static const int pool[] = {1, 0, 2, 3, 4, 5, 6, 7, 10, 20, 32, 44, -5, -63, 63, 100, 124, 496, 1023, -16, 40, 12};
    const std::size_t h = std::hash<std::string>{}(label);
    return pool[(h + static_cast<std::size_t>(index)) % std::size(pool)];
}

TEST_F(TqToKx40RoundTrip, WhatTheTqWritesComesBackUnchanged) {
    RecordingTq original;
    original.makeFactory = tq::MakeConverterFactory;
    for (const std::string& label : TargetLabels()) {
        const tq::TqParamRow* row = tq::FindTqParameter(label);
        ASSERT_NE(row, nullptr) << label;
        for (int i = row->firstInstance; i <= row->lastInstance; ++i)
            for (int p = row->firstParameter; p <= row->lastParameter; ++p)
                original.values.emplace(RecordingTq::Cell{row->element, i, p}, Varied(label, i));
    }
    // Processor types the KX40 has, and plug-ins by name on the Coral racks.
    std::set<RecordingTq::Cell> chosen;  // values the KX40 has a place for
    auto set = [&](const char* label, auto value) {
        const tq::TqParamRow* row = tq::FindTqParameter(label);
        for (int i = row->firstInstance; i <= row->lastInstance; ++i) {
            original.values[{row->element, i, row->firstParameter}] = value(i);
            chosen.insert({row->element, i, row->firstParameter});
        }
    };
    set("kInputDynamics1/kDynaType", [](int i) { return i % 4; });
    set("kInputDynamics2/kDynaType", [](int i) { return i % 2 ? 6 : 2; });
    for (const char* output : {"kMixDynamics/kDynaType", "kMatrixDynamics/kDynaType", "kStereoDynamics/kDynaType"})
        set(output, [](int i) { return 2 + i % 2; });
    set("kEffect/kEffectType", [](int) { return 61; });
    // Switches on and off, and key-in filters of the three kinds.
    for (const std::string& label : TargetLabels()) {
        const std::string parameter = label.substr(label.find('/') + 1);
        if (parameter.ends_with("On") || parameter.find("Bypass") != std::string::npos)
            set(label.c_str(), [](int i) { return i % 2; });
    }
    set("kInputDynamics1/kDynaFilterType", [](int i) { return i % 3; });
    // The KX40 keeps one mute safe for both channels of a stereo input.
    set("kMuteSafeInput/kMuteSafeOn", [](int i) { return (i < 72 ? i : i / 2) % 2; });
    // The TQ's own rules hold a mono input's pan mode at PAN (what a show
    // holds beyond them is named, below).
    set("kInputPan/kPanMode", [](int) { return 0; });
    const char* const corals[] = {"Q58 Dual", "Q58 St", "TBK6 Dual", "Sextant2625 St", "", "Lum-3C St", "DynamicEQ Dual",
                                  "GlueComp582 Du"};
    for (int rack = 12; rack < 20; ++rack) {
        const std::string name = std::string(corals[rack - 12]) + std::string(16, '\0');
        for (int word = 0; word < 4; ++word) {
            std::uint32_t bits = 0;
            for (int b = 0; b < 4; ++b)
                bits = bits << 8 | static_cast<unsigned char>(name[4 * word + b]);
            original.values[{705, rack, word}] = static_cast<int>(bits);
        }
    }

    // The values the KX40 to TQ converter gives are the ones its way back
    // must keep: TQ to KX40 to TQ once to reach them, then again, and the
    // second time every value must come back as it went.
    FakeKx40 first;
    Run(&original, "show.TQF", &first, "out.KX40ALL");
    RecordingTq reached;
    reached.makeFactory = tq::MakeConverterFactory;
    Run(&first, "show.KX40ALL", &reached, "out.TQF");
    // The values chosen to have a place in the KX40 come back the first time.
    for (const RecordingTq::Cell& cell : chosen)
        if (reached.values.count(cell) && std::get<0>(cell) != 136)
            EXPECT_EQ(reached.values[cell], original.values[cell])
                << "element " << std::get<0>(cell) << " {" << std::get<1>(cell) << " " << std::get<2>(cell) << "}";
    FakeKx40 second;
    Run(&reached, "show.TQF", &second, "out.KX40ALL");
    RecordingTq back;
    Run(&second, "show.KX40ALL", &back, "out.TQF");
    ASSERT_FALSE(back.firstSceneWrites.empty());

    // The values as the scene left them: a later write of a cell (the
    // second bank, a filter over its band) has the last word.
    std::map<RecordingTq::Cell, std::string> cells;
    for (const RecordingTq::Write& w : back.firstSceneWrites)
        cells[{tq::FindTqParameter(w.name)->element, w.index, w.subIndex}] = w.name;
    std::set<std::pair<int, int>> written;  // element, parameter
    int differences = 0;
    for (const auto& [cell, name] : cells) {
        const auto [element, index, parameter] = cell;
        written.insert({element, parameter});
        const int was = reached.values[cell];
        const int now = back.values[cell];
        if (now != was && ++differences <= 20)
            ADD_FAILURE() << name << " {" << index << " " << parameter << "}: " << was << " came back as " << now;
    }
    EXPECT_EQ(differences, 0);
    // Every TQ name the converter maps comes back; the effects are checked
    // type by type below.
    auto factory = TqToKx40();
    std::vector<std::string> lost;
    for (const std::string& label : TargetLabels()) {
        if (!factory->CanConvertParameter(label, nullptr) || label.rfind("kEffect/", 0) == 0)
            continue;
        const tq::TqParamRow* row = tq::FindTqParameter(label);
        bool found = false;
        for (int p = row->firstParameter; p <= row->lastParameter; ++p)
            found = found || written.count({row->element, p}) > 0;
        if (!found)
            lost.push_back(label);
    }
    EXPECT_EQ(lost, std::vector<std::string>{});

    // The KX40 parameters that hold texts received numbers of their lists.
    for (const FakeKx40* kx40 : {&first, &second})
        for (const FakeKx40::Write& w : kx40->writes)
            if (kx40::enumListOf(w.name) >= 0)
                EXPECT_NE(kx40::valueToEnumText(w.name, w.value), nullptr) << w.name << " " << w.value;
}

// What the TQ's own rules never hold, a show may still carry: a mono input
// panned other than as PAN keeps the KX40's own pan type, and the run names
// it by channel. PAN is written.
TEST_F(TqToKx40RoundTrip, AMonoInputsPanModeOtherThanPanIsNamed) {
    RecordingTq show;
    show.makeFactory = tq::MakeConverterFactory;
    const tq::TqParamRow* row = tq::FindTqParameter("kInputPan/kPanMode");
    show.values[{row->element, 16, row->firstParameter}] = 3;
    FakeKx40 kx40;
    Run(&show, "show.TQF", &kx40, "out.KX40ALL");
    const std::vector<std::string> texts = summary.leftOutTexts();
    const std::string line =
        "KX40 has no place for a pan mode other than PAN on a mono input: input 17 keeps the KX40 default";
    EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << ::testing::PrintToString(texts);
    const auto wrote = [&](int index, int value) {
        return std::any_of(kx40.writes.begin(), kx40.writes.end(), [&](const FakeKx40::Write& w) {
            return w.name == "/Mixing/InputChannel/ToStereo:0/PanType" && w.index == index && w.value == value;
        });
    };
    EXPECT_FALSE(wrote(16, 3));
    EXPECT_TRUE(wrote(15, 0));
}

// One label at one position, converted as the engine converts it.
void ConvertAt(IMixer* source, IMixer* target, const std::string& label, int index) {
    std::unique_ptr<IParameterConverter> c(source->GetConverter(label, target, nullptr, false));
    if (!c)
        return;
    std::vector<int> dependencies;
    for (IParameter* d : c->GetDependentParameters())
        dependencies.push_back(d->GetMixer()->GetValue(d, index, d->SubIndexStart()));
    IParameter* from = c->GetSourceParameter();
    IParameter* to = c->GetTargetParameter();
    const int value = source->GetValue(from, index, from->SubIndexStart());
    if (!c->CanConvert(value, dependencies))
        return;
    ConversionContext context{index, from->SubIndexStart(), index, to->SubIndexStart(), true};
    const int converted = c->Convert(value, dependencies, context);
    if (context.writeValue)
        target->SetValue(to, index, converted, to->SubIndexStart());
}

// Every effect type of the KX40, one at a time in an effect rack: the TQ
// effect's type and every parameter the KX40 to TQ trees give it for that
// type come back from the KX40 rack unchanged.
TEST(TqToKx40Effects, EveryTypesParametersComeBack) {
    const auto factory = std::make_unique<tq::KX40ParameterConverterFactory>();
    int types = 0, routes = 0;
    for (const tq::conv::Kx40Plugin& plugin : tq::conv::KX40EffectPlugins()) {
        if (plugin.slotSize == 0)
            continue;  // the empty slot
        ++types;
        const int type = plugin.number;
        SCOPED_TRACE(plugin.name);
        RecordingTq tq;
        tq.makeFactory = tq::MakeConverterFactory;
        FakeKx40 kx40;
        RecordingTq back;
        tq.initParameterConverterFactory(&kx40);
        kx40.initParameterConverterFactory(&back);
        tq.values[{136, 0, 10}] = type;
        std::map<int, int> expected;  // TQ parameter, value
        expected[10] = type;
        for (const tq::conv::Kx40EffectRoute& r : tq::conv::KX40EffectRoutes()) {
            if (r.type != type)
                continue;
            const tq::TqParamRow* row = tq::FindTqParameter(r.tq);
            int value = 3 * row->firstParameter + type;
            if (r.back == tq::conv::Kx40Back::Table18 || r.back == tq::conv::Kx40Back::Table19) {
                const ValueTable& back = factory->Back(r.back == tq::conv::Kx40Back::Table18 ? 18 : 19);
                value = std::next(back.begin(), static_cast<long>(type % back.size()))->first;
            }
            tq.values[{136, 0, row->firstParameter}] = value;
            expected[row->firstParameter] = value;
            ++routes;
        }
        if (type == 5 || type == 6) {  // the gate reverb's first parameter is one of two
            tq.values[{136, 0, 11}] = 1;
            expected[11] = 1;
        }
        for (const std::string& label : TargetLabels())
            if (label.rfind("kEffect/", 0) == 0)
                ConvertAt(&tq, &kx40, label, 0);
        for (const char* label : Converter::KX40SourceConversionLabels)
            if (std::string(label).rfind("/CoralRack/", 0) == 0 && std::string(label).find("/PR") == std::string::npos)
                ConvertAt(&kx40, &back, label, 0);
        for (const auto& [parameter, value] : expected)
            EXPECT_EQ((back.values[{136, 0, parameter}]), value) << "TQ effect parameter " << parameter;
    }
    EXPECT_EQ(types, 36);
    EXPECT_EQ(routes, static_cast<int>(tq::conv::KX40EffectRoutes().size));
}

}  // namespace
