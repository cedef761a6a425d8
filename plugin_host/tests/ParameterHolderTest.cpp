// The parameter holder over a live plug-in host.
#include "Fixture.h"
#include "services/PluginHost.h"
#include "units/ParameterHolder.h"

using namespace KestrelHost;
using plugintest::c;

namespace {

std::shared_ptr<IKestrelPluginHost> dualPhaser()
{
    auto host = createPluginHost(1);
    EXPECT_EQ(host->createPlugin(plugintest::fixture("DualPhaser.dll"), std::make_shared<CKestrelHostLibSetFactoryImpl>(),
                                 0, 0, 48000),
              0);
    return host;
}
} // namespace

TEST(ParameterHolder, PendingUntilCommittedAndChangesListed)
{
    CParameterHolder holder;
    uint32_t value = 0;
    EXPECT_EQ(holder.getValue(0, &value), c(0x80000001));
    EXPECT_EQ(holder.open(nullptr), c(0x80000001));
    auto host = dualPhaser();
    ASSERT_EQ(holder.open(host), 0);
    EXPECT_EQ(holder.setValue(3, 203, false), 0); // already the value
    EXPECT_EQ(holder.setValue(3, 7, false), 1);
    EXPECT_EQ(holder.getValue(3, &value), 0);
    EXPECT_EQ(value, 203u);
    std::vector<uint32_t> list;
    EXPECT_EQ(holder.listChanges(false, &list), 0);
    EXPECT_EQ(list, std::vector<uint32_t>{3});
    EXPECT_EQ(holder.applyAndCommit(0), 0);
    EXPECT_EQ(holder.getValue(3, &value), 0);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(host->getParameterValue(3, &value), 0);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(holder.listChanges(true, &list), 0);
    EXPECT_EQ(list.size(), 8u);

    const uint32_t run[3] = {1, 2, 3};
    EXPECT_EQ(holder.setValues(0, run, 6, false), c(0x80000002));
    EXPECT_EQ(holder.setValues(6, run, 12, false), c(0x80000003));
    EXPECT_EQ(holder.setValues(5, run, 12, true), 1);
    EXPECT_EQ(holder.setValues(5, run, 12, true), 0);
    EXPECT_EQ(holder.getValues(0, &value, 6), c(0x80000002));
    EXPECT_EQ(holder.setValue(8, 1, false), c(0x80000002));
    holder.close();
    EXPECT_EQ(holder.setValue(0, 1, false), c(0x80000001));
}
