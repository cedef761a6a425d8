// Parameter and meter numbers between a dual-mono plug-in and the editor of
// one of its sides.
#include "Fixture.h"
#include "editors/OffsetConverters.h"
#include "services/PluginHost.h"

using namespace KestrelHost;
using plugintest::c;
using plugintest::PluginFolder;

TEST(OffsetConverters, ParameterNumbersOfTheSecondSide)
{
    const CPluginParameterOffsetConverter second(OffsetFigures::forMode(40, 2), true);
    struct Case {
        uint32_t plugin, side;
        int32_t code;
    };
    for (const Case k : {Case{27, 7, 0}, Case{5, 5, c(0x80000000)}, Case{1500, 1500, 0}, Case{9999, 9999, 0},
                         Case{10000, 0, c(0x80000000)}, Case{40, 0, c(0x80000000)}}) {
        uint32_t out = 77;
        EXPECT_EQ(second.toSideNumber(k.plugin, &out), k.code) << k.plugin;
        EXPECT_EQ(out, k.side) << k.plugin;
    }
    uint32_t out = 0;
    second.toPluginNumber(7, &out);
    EXPECT_EQ(out, 27u);
    second.toPluginNumber(1500, &out);
    EXPECT_EQ(out, 1500u);
    second.toSideCount(41, &out);
    EXPECT_EQ(out, 20u);
    second.toPluginCount(20, &out);
    EXPECT_EQ(out, 40u);

    // An odd count: the last number belongs to neither side.
    for (int32_t mode : {1, 2})
        EXPECT_EQ(CPluginParameterOffsetConverter(OffsetFigures::forMode(41, mode), true).toSideNumber(40, &out),
                  c(0x80000000));
    // The whole instance moves nothing; numbers past its parameters are refused.
    const CPluginParameterOffsetConverter whole(OffsetFigures::forMode(40, 0), true);
    EXPECT_EQ(whole.toSideNumber(39, &out), 0);
    EXPECT_EQ(out, 39u);
    EXPECT_EQ(whole.toSideNumber(45, &out), c(0x80000000));
    // Without a common range 1500 is a number like any other.
    const CPluginParameterOffsetConverter tq(OffsetFigures::forMode(40, 2), false);
    tq.toPluginNumber(1500, &out);
    EXPECT_EQ(out, 1520u);
}

TEST(OffsetConverters, MetersAlternate)
{
    uint32_t out = 0;
    const CPluginVuOffsetConverter second(OffsetFigures::forMode(8, 2));
    for (uint32_t n : {6u, 7u}) {
        second.toSideNumber(n, &out);
        EXPECT_EQ(out, 6u);
        second.toPluginNumber(n, &out);
        EXPECT_EQ(out, 7u);
    }
    CPluginVuOffsetConverter(OffsetFigures::forMode(8, 1)).toPluginNumber(7, &out);
    EXPECT_EQ(out, 6u);
    CPluginVuOffsetConverter(OffsetFigures::forMode(8, 0)).toPluginNumber(7, &out);
    EXPECT_EQ(out, 7u);
    second.toSideCount(8, &out);
    EXPECT_EQ(out, 8u);
}

TEST(OffsetConverters, MadeFromTheRunningPlugin)
{
    PluginFolder folder({"Sextant2610Dual.dll"});
    auto host = createPluginHost(1);
    ASSERT_EQ(host->createPlugin(folder.file("Sextant2610Dual.dll"), std::make_shared<CKestrelHostLibSetFactoryImpl>(),
                                 0, 0, 48000),
              0);
    auto parameters = makeParameterOffsetConverter(host.get(), 2);
    ASSERT_TRUE(parameters);
    uint32_t out = 0;
    parameters->toPluginNumber(0, &out);
    EXPECT_EQ(out, 19u); // 38 parameters, 19 a side
    EXPECT_TRUE(makeVuOffsetConverter(host.get(), 1));
    auto empty = createPluginHost(2);
    int32_t r = 0;
    EXPECT_FALSE(makeParameterOffsetConverter(empty.get(), 1, true, &r));
    EXPECT_EQ(r, c(0x80000001));
}
