// The FADCOM task's own writes into the Mixing memory, through a facade of
// the item registry: received levels land on the elements their block names.
#include <gtest/gtest.h>

#include <cstring>

#include "Broker.h"
#include "DescriptorLoader.h"
#include "FaderLevelTask.h"
#include "FieldImpl.h"
#include "olib_OVariant.h"

using namespace FaderExchange;

namespace fader_level_task_test {

constexpr const char* kInputLevels = "InputChannel/Fader/Level";

// "Mixing" with the input levels the task exchanges, each input at -32768.
const char kMixing[] = "<function name=\"Mixing\"><collections><collection name=\"InputChannel\" arraysize=\"144\">"
                       "<collection name=\"Fader\"><parameter name=\"Level\" type=\"int32_t\">"
                       "<minimum>-32768</minimum><maximum>1000</maximum><default>-32768</default>"
                       "</parameter></collection></collection></collections></function>";

struct NullNotifier : DeviceControl::IBrokerNotifier {
    uint32_t notify(uint32_t, uint32_t) override { return 0; }
};

struct Mixing : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(mms_loadDefinitionXmlText(&field, nullptr, 0, "Mixing", 7, kMixing, sizeof kMixing,
                                            MMS::kFinishNone, nullptr, 0),
                  0u);
        ASSERT_EQ(field.endDefinition(true), 0u);
        DeviceControl::Broker& broker = DeviceControl::Broker::getInstance();
        broker.reset();
        ASSERT_EQ(broker.initialize(13, &notifier), 0u);
        ASSERT_EQ(broker.addFieldItem(&field, "Mixing", 0, 0), 0u);
        ASSERT_EQ(broker.acquireFacade(&facade, "Mixing", 0, 0, 0, 0), 0u);
        task.onFacadeAttached("Mixing", facade);
    }
    void TearDown() override
    {
        task.onFacadeDetached("Mixing", facade);
        DeviceControl::Broker::getInstance().releaseFacade(&facade, "Mixing");
        DeviceControl::Broker::getInstance().reset();
    }
    int32_t level(uint32_t input)
    {
        OVariant v;
        const uint32_t indices[3] = {input, 0, 0};
        EXPECT_EQ(field.getPrm(&v, nullptr, "Mixing", kInputLevels, uint32_t(std::strlen(kInputLevels) + 1),
                               indices, 3, false, 0),
                  0u);
        return int32_t(v.getInteger());
    }

    MMS::RecursiveMutex mutex;
    MMS::Field field{nullptr, &mutex};
    NullNotifier notifier;
    DeviceControl::IFacade* facade = nullptr;
    FaderLevelTask task;
};

} // namespace fader_level_task_test

using namespace fader_level_task_test;

TEST_F(Mixing, ABlockForInputs100To109WritesThoseInputs)
{
    int16_t levels[10];
    uint8_t factors[10];
    for (int16_t i = 0; i < 10; ++i) {
        levels[i] = int16_t(-500 + i);
        factors[i] = kFactorAny;
    }
    const FaderFactorChecker engine{6, 4, 9};
    ILevelStore& store = task;
    ASSERT_EQ(store.writeLevels(1, 100, levels, factors, 10, engine), 0u);
    for (uint32_t input = 0; input < 144; ++input) {
        const bool named = input >= 100 && input < 110;
        EXPECT_EQ(level(input), named ? -500 + int32_t(input - 100) : -32768) << input;
    }
    // Read back through the task, elements keep their places too.
    int16_t read[144];
    uint8_t writers[144];
    ASSERT_EQ(store.readLevels(1, read, writers, 144), 0u);
    EXPECT_EQ(read[105], -495);
    EXPECT_EQ(read[5], -32768);
}
