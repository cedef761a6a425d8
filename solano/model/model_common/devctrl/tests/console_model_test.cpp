// The console application's model data over a booted console: the builder
// acquires every memory through device control's registry, so what it
// writes is what the console's tasks read, and a memory it may only read
// stays as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Broker.h"
#include "CollectionBuilder.h"
#include "FacadeRegistry.h"
#include "ModelDefineInterface.h"
#include "ModelResults.h"
#include "console_harness.h"

using namespace devctrl_test;
using namespace ModelFramework;

namespace {

uint32_t size(const char* text)
{
    return uint32_t(std::strlen(text) + 1);
}

struct ScopedRegistry {
    explicit ScopedRegistry(IFacadeRegistry* registry) { setFacadeRegistry(registry); }
    ~ScopedRegistry() { setFacadeRegistry(nullptr); }
};

} // namespace

TEST(ConsoleModel, TheModelDataReadsAndWritesTheConsolesMemories)
{
    ConsoleHarness console("model");
    ASSERT_TRUE(console.boot());
    DeviceControl::BrokerFacadeRegistry registry;
    ScopedRegistry scope(&registry);
    UI::ModelDefineInterface define;
    {
        // As the console's GUI task builds it.
        ModelCoreCollectionBuilder builder(12, &define, 1, nullptr);
        ASSERT_EQ(0u, builder.build(true)) << ConsoleHarness::log();
        IModelDataCollection* collection = builder.getCollection();
        ASSERT_NE(nullptr, collection);
        uint32_t unitType, unit, kind, withAccess = 0;
        for (uint32_t i = 0; i < builder.getEntryCount(); ++i)
            withAccess += builder.getEntry(i, &unitType, &unit, &kind) != nullptr;
        EXPECT_EQ(builder.getEntryCount(), withAccess);
        EXPECT_NE(nullptr, builder.findCore(2, 23, 7));
        EXPECT_GE(registry.held(), 249u) << "every memory the console publishes, and its twins";

        // A value written through the model data is the console's, read
        // through a facade of another task.
        const char* address = "/Mixing/InputChannel:5/PEQ:0/Bank:1/Band:2/Frequency:0";
        uint32_t result = 1;
        std::thread worker(
            [&] { result = collection->setValue(address, size(address), OVariant(int32_t(12345)), false, 0); });
        worker.join();
        ASSERT_FALSE(failed(result));
        EXPECT_EQ(12345, console.readInt("Engine00/Mixing", "InputChannel/PEQ/Bank/Band/Frequency", {5, 0, 1, 2, 0}));
        EXPECT_FALSE(failed(collection->setValue("/TARN111_Setup/Unit/Name", 0, OVariant("stage left", 16), false, 0)));
        EXPECT_EQ(console.readText("TARN111/Setup", "Unit/Name", {0, 0}), "stage left");
        // And the other way round.
        ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/Fader/Level", {9, 0, 0}, OVariant(-1500)), 0u);
        EXPECT_EQ(-1500, int32_t(collection->getValue("/Mixing/InputChannel:9/Fader:0/Level:0", 0, false).getInteger()));
    }
    // Every facade the builder took went back.
    EXPECT_EQ(registry.held(), 0u);
    EXPECT_TRUE(console.shutdown());
}
