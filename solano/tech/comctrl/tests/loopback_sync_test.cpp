// Two units over loopback, the console's in the client role and a fake
// engine of our own components in the server role, synchronising a field of
// two roots.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CountingFacade.h"
#include "Loopback.h"
#include "olib_OVariant.h"

using namespace ComControl;
using namespace ComControl::Testing;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kConsoleClient = 8;
constexpr uint32_t kEngineClient = 9;
constexpr uint32_t kLocalWriter = 6;

// Node ids in the test roots (see sync-mixing.xml).
constexpr uint32_t kChannelLevel[] = {1, 0};
constexpr uint32_t kChannelGain[] = {1, 1};
constexpr uint32_t kTitle[] = {0};

} // namespace

struct Sync : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(vsock_start(), 0u);
        consoleField = makeField({{"Mixing", "Mixing", "sync-mixing.xml"}, {"Setup", "Setup", "sync-setup.xml"}});
        engineField = makeField({{"Mixing", "Mixing", "sync-mixing.xml"}, {"Setup", "Setup", "sync-setup.xml"}});
        consoleFacade = std::make_unique<FieldMemoryFacade>(consoleField.get(), kConsoleClient);
        engineFacade = std::make_unique<FieldMemoryFacade>(engineField.get(), kEngineClient);
        consoleCount = std::make_unique<CountingFacade>(consoleFacade.get());
        engineCount = std::make_unique<CountingFacade>(engineFacade.get());

        listener = std::make_unique<Listener>();
        VCOM::VComSocketAddress local(loopbackAddress());
        ASSERT_EQ(console.open(0, 1, 1, 0, 0, local, &waker, &consoleObserver, 0), 0u);
        ASSERT_EQ(engine.open(0, 1, 1, 0, 0, &engineObserver, 0), 0u);
        for (AbstractUnit* u : {static_cast<AbstractUnit*>(&console), static_cast<AbstractUnit*>(&engine)})
            ASSERT_EQ(u->setMmsSynchronizerName(0, "FLD"), 0u);
        ASSERT_EQ(console.attachMms(0, "Field", consoleCount.get(), nullptr, 0, 0x61, false, 0, nullptr), 0u);
        ASSERT_EQ(engine.attachMms(0, "Field", engineCount.get(), nullptr, 0, 0x21, false, 0, nullptr), 0u);

        VCOM::VComSocketAddress remote(loopbackAddress());
        const uint32_t r = console.connect(remote, listener->port());
        ASSERT_TRUE(r == 0 || r == 2) << std::hex << r;
        int32_t accepted = -1;
        ASSERT_TRUE(pumpUntil(waker, [&] { return (accepted = listener->takeAccepted()) >= 0; }, 5s, &console));
        ASSERT_EQ(engine.adopt(accepted, listener->peer(), &waker), 0u);
        ASSERT_TRUE(pumpUntil(waker, [&] { return consoleObserver.ups == 1 && engineObserver.ups == 1; }, 5s,
                              &console, &engine));
    }
    void TearDown() override
    {
        console.disconnect();
        pumpUntil(waker, [&] { return consoleObserver.downs > 0 && engineObserver.downs > 0; }, 5s, &console,
                  &engine);
        listener.reset();
        EXPECT_EQ(vsock_stop(), 0u);
    }

    bool pump(const std::function<bool()>& done) { return pumpUntil(waker, done, 5s, &console, &engine); }
    // Lets whatever is under way arrive.
    void settle() { pumpUntil(waker, [] { return false; }, 300ms, &console, &engine); }

    // Analysis runs the root lists first, then the digests of each root.
    void analyse()
    {
        MmsSynchronizer* s = console.synchronizer(0);
        ASSERT_EQ(console.startSync(0), 0u);
        ASSERT_TRUE(pump([&] { return s->getPhase() == 2; }));
        ASSERT_EQ(console.startSync(0), 0u);
        ASSERT_TRUE(pump([&] { return s->getAnalysisResult() != 0; }));
    }

    void setLevel(MMS::Field* field, uint32_t channel, uint32_t index, int value)
    {
        const uint32_t indices[] = {channel, index};
        ASSERT_FALSE(field->setPrmById(OVariant(value), "Mixing", kChannelLevel, indices, 2, false, 0, kLocalWriter, 0,
                                       nullptr) &
                     0x80000000u);
    }
    int level(MMS::Field* field, uint32_t channel, uint32_t index)
    {
        OVariant v;
        const uint32_t indices[] = {channel, index};
        field->getPrmById(&v, nullptr, "Mixing", kChannelLevel, indices, 2, false, 0);
        return int(v.getInteger());
    }

    Waker waker;
    UnitRecorder consoleObserver, engineObserver;
    std::unique_ptr<MMS::Field> consoleField, engineField;
    std::unique_ptr<FieldMemoryFacade> consoleFacade, engineFacade;
    std::unique_ptr<CountingFacade> consoleCount, engineCount;
    std::unique_ptr<Listener> listener;
    ServerUnit console;
    EngineUnit engine;
};

TEST_F(Sync, IdenticalRootsEstablishWithoutADump)
{
    analyse();
    MmsSynchronizer* s = console.synchronizer(0);
    EXPECT_EQ(s->getAnalysisResult(), 2);
    ASSERT_EQ(console.establishAnalyzed(0), 0u);
    ASSERT_TRUE(pump([&] { return s->getStatus() == 2; }));
    for (const MmsSyncRootEntry& e : s->roots())
        if (e.id[0])
            EXPECT_EQ(e.association, 2) << e.id;
    EXPECT_EQ(consoleCount->dumps + engineCount->dumps, 0);
}

TEST_F(Sync, DifferentDataTravelsAsExactlyOneDump)
{
    setLevel(engineField.get(), 2, 7, 1234);
    const uint32_t zero[] = {0};
    engineField->setPrmById(OVariant("Engine", 16), "Mixing", kTitle, zero, 1, false, 0, kLocalWriter, 0, nullptr);
    analyse();
    MmsSynchronizer* s = console.synchronizer(0);
    EXPECT_EQ(s->getAnalysisResult(), 1);
    // From the unit: this side receives the engine's data.
    ASSERT_EQ(console.associateAll(0, 2), 0u);
    ASSERT_TRUE(pump([&] { return s->getStatus() == 2; }));
    EXPECT_EQ(consoleCount->dumps, 1);
    EXPECT_EQ(engineCount->dumps, 0);
    EXPECT_EQ(level(consoleField.get(), 2, 7), 1234);
    OVariant title;
    consoleField->getPrmById(&title, nullptr, "Mixing", kTitle, zero, 1, false, 0);
    EXPECT_STREQ(title.getString(), "Engine");
}

TEST_F(Sync, A256ElementRunGoesAsARangeOf255AndOneMore)
{
    analyse();
    MmsSynchronizer* s = console.synchronizer(0);
    ASSERT_EQ(console.establishAnalyzed(0), 0u);
    ASSERT_TRUE(pump([&] { return s->getStatus() == 2; }));

    for (uint32_t i = 0; i < 256; ++i)
        setLevel(consoleField.get(), 1, i, int(i) + 1);
    // Floats are not sent; the text goes as one value.
    const uint32_t ch1[] = {1};
    consoleField->setPrmById(OVariant(3.5f), "Mixing", kChannelGain, ch1, 1, false, 0, kLocalWriter, 0, nullptr);
    ASSERT_EQ(console.sendChanges(0), 0u);
    ASSERT_TRUE(pump([&] { return engineCount->ranges == 1 && engineCount->values == 1; }));
    EXPECT_EQ(engineCount->rangeSizes, std::vector<uint32_t>{255});
    for (uint32_t i : {0u, 128u, 254u, 255u})
        EXPECT_EQ(level(engineField.get(), 1, i), int(i) + 1) << i;
    OVariant gain;
    engineField->getPrmById(&gain, nullptr, "Mixing", kChannelGain, ch1, 1, false, 0);
    EXPECT_EQ(gain.getFloat(), 0.0f);

    // What the engine stored on the console's word does not come back.
    const int before = consoleCount->values + consoleCount->ranges;
    ASSERT_EQ(engine.sendChanges(0), 0u);
    settle();
    EXPECT_EQ(consoleCount->values + consoleCount->ranges, before);
}

TEST_F(Sync, ThePeerDoesNotChooseWhatIsAssociatedHere)
{
    setLevel(engineField.get(), 0, 0, -5);
    // The engine starts an association of its own, sending its data.
    MmsSynchronizer* e = engine.synchronizer(0);
    ASSERT_EQ(engine.associateAll(0, 1), 0u);
    ASSERT_TRUE(pump([&] {
        for (const MmsSyncRootEntry& r : e->roots())
            if (r.id[0] && r.association != 1)
                return false;
        return true;
    }));
    EXPECT_EQ(consoleCount->dumps, 0);
    EXPECT_EQ(level(consoleField.get(), 0, 0), 0);

    // Associated for the console to send, a whole-field dump from the engine
    // is not taken either.
    analyse();
    MmsSynchronizer* s = console.synchronizer(0);
    ASSERT_EQ(console.associateAll(0, 1), 0u);
    ASSERT_TRUE(pump([&] { return s->getStatus() == 2; }));
    // The engine has the console's data once it has established the roots.
    EXPECT_TRUE(pump([&] { return level(engineField.get(), 0, 0) == 0; }));
    setLevel(engineField.get(), 3, 3, 77);
    ASSERT_EQ(engine.sendFieldDump(0), 0u);
    settle();
    EXPECT_EQ(consoleCount->fieldDumps, 0);
    EXPECT_EQ(level(consoleField.get(), 3, 3), 0);
}
