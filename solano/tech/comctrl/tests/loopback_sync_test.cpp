// Two units over loopback, the console's in the client role and a fake
// engine of our own components in the server role, synchronising a field of
// two roots.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CountingFacade.h"
#include "LinearWriteBuffer.h"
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

namespace {

class SameWidth : public IPacketDataConverter {
public:
    uint32_t getDataSize() override { return 4; }
    uint32_t convert(uint32_t v) override { return v; }
    uint32_t convertIncoming(uint32_t v) override { return v; }
};

} // namespace

// What a peer writes into its messages is checked before anything is stored:
// a range longer than its values, a claim to force its values past the
// checkers, a field dump larger than the field or than it says, and root
// after root of names this side does not have.
TEST_F(Sync, AHostilePeerCannotOverreachRangesOriginsDumpsOrTheRootTable)
{
    setLevel(engineField.get(), 3, 3, 77);
    analyse();
    MmsSynchronizer* s = console.synchronizer(0);
    ASSERT_EQ(console.associateAll(0, 2), 0u);
    ASSERT_TRUE(pump([&] { return s->getStatus() == 2; }));
    ASSERT_EQ(level(consoleField.get(), 3, 3), 77);

    // Messages are built apart, changed where a test says, and framed raw.
    auto build = [](const std::function<uint32_t(IWriteBuffer*, uint32_t*)>& make) {
        LinearWriteBuffer b(70000);
        uint32_t size = 0;
        EXPECT_EQ(make(&b, &size), 0u);
        return b.content();
    };
    auto sendBytes = [&](const std::vector<uint8_t>& m) {
        EspWriteBuffer b;
        ASSERT_EQ(engine.port()->prepareWriteBuffer(&b), 0u);
        ASSERT_EQ(b.write(0, m.data(), uint32_t(m.size()), nullptr), 0u);
        ASSERT_EQ(b.commit(uint32_t(m.size())), 0u);
        ASSERT_EQ(engine.port()->sendFrame(&b, uint32_t(m.size()), "MFLD"), 0u);
    };
    auto send = [&](const std::function<uint32_t(IWriteBuffer*, uint32_t*)>& make) { sendBytes(build(make)); };
    SameWidth same;

    // Five values for five elements are taken (the engine's own values
    // carry factor 0).
    const int16_t values[5] = {11, 12, 13, 14, 15};
    const uint8_t factors[1] = {0};
    const uint32_t from[2] = {1, 0}, tooFar[2] = {1, 9}, last[2] = {1, 4};
    CnpAddress address;
    address.rootId = "Mixing";
    address.ids = kChannelLevel;
    address.indices = from;
    address.last = last;
    address.levels = 2;
    send([&](IWriteBuffer* b, uint32_t* n) {
        return cnpMakeSetPrmArrayCmd(b, CNP_INT16, values, 5, factors, 1, &same, "Field", address, n);
    });
    ASSERT_TRUE(pump([&] { return level(consoleField.get(), 1, 4) == 15; }));

    // A value that claims to come from a party allowed to force it is stored
    // as the engine's.
    console.setPeerFactor(0x21);
    const OVariant forced(int(-700));
    CnpSetPrmRequest request;
    request.value = &forced;
    const uint32_t at[2] = {2, 2};
    address.indices = at;
    address.last = nullptr;
    send([&](IWriteBuffer* b, uint32_t* n) { return cnpMakeSetPrmCmd(b, "Field", request, 0xA5, nullptr, address, n); });
    ASSERT_TRUE(pump([&] { return level(consoleField.get(), 2, 2) == -700; }));
    uint8_t writer = 0;
    OVariant v;
    consoleFacade->getPrmById(&v, &writer, "Mixing", kChannelLevel, at, 2);
    EXPECT_EQ(writer, 0x21);
    // So is one that claims to come from this side itself.
    const OVariant claimed(int(-701));
    request.value = &claimed;
    send([&](IWriteBuffer* b, uint32_t* n) { return cnpMakeSetPrmCmd(b, "Field", request, 0x61, nullptr, address, n); });
    ASSERT_TRUE(pump([&] { return level(consoleField.get(), 2, 2) == -701; }));
    consoleFacade->getPrmById(&v, &writer, "Mixing", kChannelLevel, at, 2);
    EXPECT_EQ(writer, 0x21);

    // Field dumps: larger than this field, or inflating past what they say.
    uint32_t local = 0;
    ASSERT_EQ(consoleFacade->getDumpSizeFast(&local), 0u);
    const std::vector<uint8_t> tooBig(local + 1, 0);
    send([&](IWriteBuffer* b, uint32_t* n) {
        return cnpMakeSetFieldDumpCmd(b, tooBig.data(), local + 1, 0x21, "Field", n);
    });
    setLevel(engineField.get(), 3, 3, 88);
    uint32_t dumpSize = 0;
    ASSERT_EQ(engineFacade->getDumpSizeFast(&dumpSize), 0u);
    std::vector<uint8_t> dump(dumpSize);
    uint32_t written = 0;
    ASSERT_EQ(engineFacade->exportDump(dump.data(), dumpSize, &written), 0u);
    std::vector<uint8_t> shortOfIt = build([&](IWriteBuffer* b, uint32_t* n) {
        return cnpMakeSetFieldDumpCmd(b, dump.data(), written, 0x21, "Field", n);
    });
    // The announced size follows the header and the u16, id and factor items;
    // it says one byte less than the data inflate to.
    const size_t announcedAt = 9 + 7 + (5 + 6) + 9 + 5;
    const uint32_t announced = written - 1;
    for (int i = 0; i < 4; ++i)
        shortOfIt[announcedAt + size_t(i)] = uint8_t(announced >> (24 - 8 * i));
    sendBytes(shortOfIt);
    settle();
    EXPECT_EQ(consoleCount->fieldDumps, 0);
    EXPECT_EQ(level(consoleField.get(), 3, 3), 77);

    // Names of roots this side does not have: the table stops growing.
    for (uint32_t i = 0; i < 400; ++i) {
        const std::string id = "X" + std::to_string(i);
        send([&](IWriteBuffer* b, uint32_t* n) { return cnpMakeTellRootIdCmd(b, i, id.c_str(), n); });
        if (i % 50 == 0)
            settle();
    }
    settle();
    EXPECT_LE(s->roots().size(), 2u + MmsSynchronizer::kPeerRootAllowance);
    EXPECT_EQ(s->getStatus(), 2) << "the connection goes on";

    // Ten elements named and five values sent: refused, nothing stored.
    const int16_t others[5] = {-1, -2, -3, -4, -5};
    address.indices = from;
    address.last = tooFar;
    send([&](IWriteBuffer* b, uint32_t* n) {
        return cnpMakeSetPrmArrayCmd(b, CNP_INT16, others, 5, factors, 1, &same, "Field", address, n);
    });
    settle();
    EXPECT_EQ(level(consoleField.get(), 1, 0), 11);
}
