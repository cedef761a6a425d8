// The plug-in host task over the real host on a booted KX40 console: the
// host starts from the plug-in folder beside the program, a plug-in named
// in the Coral rack memory is mounted with its stored values and bypass,
// and a host that cannot start leaves the racks uninitialised while the
// console goes on. The program folder of this test holds our plug-ins
// unless it is built without them (the refusal test).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "PluginHostBackend.h"
#include "console_harness.h"
#include "rack/HostBuilder.h"
#include "rack/RackHost.h"
#include "olib_OVariant.h"

#include <unistd.h>

using namespace devctrl_test;

namespace {

OVariant text(const char* t)
{
    return OVariant(t, uint32_t(std::strlen(t)));
}

// What the host runs in a slot (the slot queries answer what the rack
// memory holds).
std::string runningName(int32_t rack, int32_t slot)
{
    KestrelFunc::RackAccess access;
    if (!DeviceControl::kx40HostAccess(&access) || !access.host->getHost())
        return "<no host>";
    std::string name;
    if (access.host->getHost()->getPluginName(rack, slot, &name) < 0)
        return "<none>";
    return name;
}

uint32_t runningValue(int32_t rack, int32_t slot, uint32_t number)
{
    KestrelFunc::RackAccess access;
    uint32_t value = 0xDEADBEEF;
    if (DeviceControl::kx40HostAccess(&access) && access.host->getHost())
        access.host->getHost()->getParameterValue(rack, slot, 0, number, &value);
    return value;
}

// The console memory with the host's marks ("Kestrel/Initialized", the
// mount status and the course update marks), beside the KX40 set: files of
// this folder are found before the set's own.
fs::path consoleWithHostMarks(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / ("mixport-" + name + "-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ifstream in(kx40Descriptors() / "Console.xml");
    std::stringstream all;
    all << in.rdbuf();
    std::string xml = all.str();
    const auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = xml.find(from);
        if (at != std::string::npos)
            xml.replace(at, from.size(), to);
        return at != std::string::npos;
    };
    const char* flag = R"(type="uint8_t"><minimum>0</minimum><maximum>255</maximum><default>0</default></parameter>)";
    // The KX40 set holds the marks itself now; older sets get them added.
    const bool hasMarks = xml.find(R"(<parameter name="Initialized")") != std::string::npos;
    const bool ok = hasMarks
                    || (replace(R"(collections="57" parameters="48")", R"(collections="61" parameters="51")")
        && replace(R"(<collection name="Course" arraysize="3">)",
                   std::string(R"(<collection name="Course" arraysize="3"><collection name="Kestrel"><parameter name="Update" arraysize="2" )")
                       + flag + "</collection>")
        && replace("  </collections>", std::string(R"(<collection name="Kestrel"><collection name="Plugin" arraysize="24"><collection name="Mount"><parameter name="Status" arraysize="8" )")
                                           + flag + R"(</collection></collection><parameter name="Initialized" )" + flag
                                           + "</collection>\n  </collections>"));
    if (!ok)
        return {};
    std::ofstream(folder / "Console.xml") << xml;
    return folder;
}

struct RemovedAtEnd {
    fs::path folder;
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

} // namespace

#ifndef PLUGHOST_WITHOUT_PLUGINS

namespace {

// Boots the console and waits until the plug-in host has marked itself
// started.
::testing::AssertionResult bootedWithHost(ConsoleHarness& console)
{
    if (!console.boot())
        return ::testing::AssertionFailure() << "the console did not boot";
    if (!ConsoleHarness::eventually([&] { return console.readInt("Console", "Kestrel/Initialized", {0}) == 1; }))
        return ::testing::AssertionFailure() << ConsoleHarness::log();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(ConsolePluginHost, MountsThePluginTheRackMemoryNames)
{
    const fs::path descriptors = consoleWithHostMarks("plughost");
    ASSERT_FALSE(descriptors.empty());
    const RemovedAtEnd cleanup{descriptors};
    ConsoleHarness console("plughost", descriptors);
    ASSERT_TRUE(bootedWithHost(console));

    // The slot's values and bypass first, the name last, as a recall writes them.
    constexpr uint32_t kRack = 1, kSlot = 4;
    for (uint32_t n = 0; n < 12; ++n)
        ASSERT_EQ(console.write("Engine00/CoralRack", "CoralRack2/PlugIn/LR/Parameter/Value", {kRack, kSlot, 0, n, 0},
                                OVariant(int(700 + n))),
                  0u);
    ASSERT_EQ(console.write("Engine00/CoralRack", "CoralRack2/PlugIn/LR/Bypass", {kRack, kSlot, 0, 0}, OVariant(1)), 0u);
    ASSERT_EQ(console.write("Engine00/CoralRack", "CoralRack2/PlugIn/PluginName", {kRack, kSlot, 0}, text("Echo")), 0u);

    ASSERT_TRUE(ConsoleHarness::eventually([&] { return runningName(kRack, kSlot) == "Echo"; }))
        << runningName(kRack, kSlot) << "\n" << ConsoleHarness::log();
    KestrelFunc::RackAccess access;
    ASSERT_TRUE(DeviceControl::kx40HostAccess(&access));
    int32_t slots = 0;
    EXPECT_EQ(KestrelFunc::getSlotSizeByName(access, "Echo", &slots), 0);
    EXPECT_EQ(slots, 4);
    EXPECT_EQ(runningValue(int32_t(kRack), int32_t(kSlot), 7), 707u);
    int32_t bypass = 0;
    EXPECT_GE(access.host->getHost()->getBypass(int32_t(kRack), int32_t(kSlot), 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);
    // A value changed while the plug-in runs reaches it.
    ASSERT_EQ(console.write("Engine00/CoralRack", "CoralRack2/PlugIn/LR/Parameter/Value", {kRack, kSlot, 0, 3, 0},
                            OVariant(int(42))),
              0u);
    EXPECT_TRUE(ConsoleHarness::eventually([&] { return runningValue(int32_t(kRack), int32_t(kSlot), 3) == 42; }));
    // The slot queries answer what the rack memory holds.
    uint32_t value = 0;
    EXPECT_EQ(KestrelFunc::readSlotParameter(access, int32_t(kRack), int32_t(kSlot), 0, 3, &value), 0);
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(KestrelFunc::readSlotBypass(access, int32_t(kRack), int32_t(kSlot), 0, &bypass), 0);
    EXPECT_EQ(bypass, 1);
    // An empty name unmounts it.
    ASSERT_EQ(console.write("Engine00/CoralRack", "CoralRack2/PlugIn/PluginName", {kRack, kSlot, 0}, text("")), 0u);
    EXPECT_TRUE(ConsoleHarness::eventually([&] { return runningName(kRack, kSlot) != "Echo"; }));

    EXPECT_TRUE(console.shutdown());
    EXPECT_FALSE(DeviceControl::kx40HostAccess(&access));  // the host went with the task
}

// Removing a plug-in frees what the console tied to it: the courses'
// touch-and-turn knobs pinned to one of its parameters and its key-in
// patches; pins and patches of other slots stay.
TEST(ConsolePluginHost, RemovingAPluginFreesItsPinsAndKeyInPatches)
{
    const fs::path descriptors = consoleWithHostMarks("plughost-remove");
    ASSERT_FALSE(descriptors.empty());
    const RemovedAtEnd cleanup{descriptors};
    ConsoleHarness console("plughost-remove", descriptors);
    ASSERT_TRUE(bootedWithHost(console));
    constexpr uint32_t kRack = 1, kSlot = 4;
    ASSERT_EQ(console.write("Engine00/CoralRack", "CoralRack2/PlugIn/PluginName", {kRack, kSlot, 0}, text("Echo")), 0u);
    ASSERT_TRUE(ConsoleHarness::eventually([&] { return runningName(kRack, kSlot) == "Echo"; }))
        << ConsoleHarness::log();

    const auto pin = [](uint32_t rack, uint32_t slot, uint32_t parameter) {
        return (rack << 24) | (slot << 16) | parameter;
    };
    const char* pinning = "Course/Kestrel/TouchAndTurn/Parameter/PinningNumber";
    const char* keyIn = "CoralRack/Slot/KeyInInput/Patch/Source";
    struct Pin {
        uint32_t course, half, value;
        bool freed;
    } pins[] = {
        {0, 0, pin(kRack, kSlot, 7), true},   {2, 1, pin(kRack, kSlot, 3), true},
        {1, 0, pin(kRack, kSlot + 1, 2), false}, {1, 1, pin(kRack + 1, kSlot, 7), false},
    };
    for (const Pin& p : pins)
        ASSERT_EQ(console.write("Console", pinning, {p.course, 0, 0, 0, p.half}, OVariant(p.value)), 0u);
    struct KeyIn {
        uint32_t slot, side, value;
        bool emptied;
    } keyIns[] = {{kSlot, 0, 0x01000005, true}, {kSlot, 1, 0x01000006, true}, {kSlot + 1, 0, 0x01000007, false}};
    for (const KeyIn& k : keyIns)
        ASSERT_EQ(console.write("Engine00/Mixing", keyIn, {kRack, k.slot, k.side}, OVariant(k.value)), 0u);

    KestrelFunc::RackAccess access;
    ASSERT_TRUE(DeviceControl::kx40HostAccess(&access));
    KestrelFunc::PluginInfo request;
    request.setForDelete(int32_t(kRack), int32_t(kSlot), 0, 0);
    EXPECT_EQ(KestrelFunc::deletePlugins(access, 0, &request, 1, access.host->previewFlag.load()), 0);
    EXPECT_EQ(request.result, 0);

    for (const Pin& p : pins)
        EXPECT_EQ(uint32_t(console.readInt("Console", pinning, {p.course, 0, 0, 0, p.half})),
                  p.freed ? KestrelFunc::kNothingPinned : p.value)
            << p.course << "/" << p.half;
    for (const KeyIn& k : keyIns)
        EXPECT_EQ(uint32_t(console.readInt("Engine00/Mixing", keyIn, {kRack, k.slot, k.side})),
                  k.emptied ? 0u : k.value)
            << k.slot << "/" << k.side;
    EXPECT_TRUE(ConsoleHarness::eventually([&] { return runningName(kRack, kSlot) != "Echo"; }));
    EXPECT_EQ(console.readText("Engine00/CoralRack", "CoralRack2/PlugIn/PluginName", {kRack, kSlot, 0}), "");
    EXPECT_TRUE(console.shutdown());
}

// A plug-in side whose tempo assignment is t + 1 follows tempo t of the
// mixing memory; assignment 0 follows none, and one past the tempos is
// refused by the memory. Only the assigned tempo changes.
TEST(ConsolePluginHost, ATempoWrittenByAPluginReachesTheTempoItsSideFollows)
{
    const fs::path descriptors = consoleWithHostMarks("plughost-tempo");
    ASSERT_FALSE(descriptors.empty());
    const RemovedAtEnd cleanup{descriptors};
    ConsoleHarness console("plughost-tempo", descriptors);
    ASSERT_TRUE(bootedWithHost(console));
    constexpr uint32_t kRack = 2, kSlot = 8;
    const auto assign = [&](uint32_t side, int value) {
        return console.write("Engine00/CoralRack", "CoralRack2/PlugIn/LR/TempoAssign", {kRack, kSlot, side, 0},
                             OVariant(value));
    };
    ASSERT_EQ(assign(0, 3), 0u);
    ASSERT_EQ(console.write("Engine00/CoralRack", "CoralRack2/PlugIn/PluginName", {kRack, kSlot, 0}, text("Echo")), 0u);
    ASSERT_TRUE(ConsoleHarness::eventually([&] { return runningName(kRack, kSlot) == "Echo"; }))
        << ConsoleHarness::log();

    KestrelHost::HostBackend& backend = DeviceControl::kx40HostBackend();
    // A memory write answers a success with flags; only the top bit is a refusal.
    const auto setTempo = [&](float bpm) { return (backend.setTempoBpm(kRack, 0, kSlot, bpm) & 0x80000000u) == 0; };
    const auto tempos = [&] {
        std::vector<float> all;
        for (uint32_t t = 0; t < 8; ++t) {
            OVariant v;
            console.read("Engine00/Mixing", "Tempo/Bpm", {t}, &v);
            all.push_back(v.getFloat());
        }
        return all;
    };
    const std::vector<float> before = tempos();
    ASSERT_NE(before[2], 97.5f);
    // The host learns the mixing memory with its first resource count.
    ASSERT_TRUE(ConsoleHarness::eventually([&] { return setTempo(97.5f); }));
    std::vector<float> expected = before;
    expected[2] = 97.5f;
    EXPECT_EQ(tempos(), expected);

    ASSERT_EQ(assign(0, 8), 0u); // the last tempo
    EXPECT_TRUE(setTempo(61.0f));
    expected[7] = 61.0f;
    EXPECT_EQ(tempos(), expected);

    for (const int refused : {0, 9}) {
        ASSERT_EQ(assign(0, refused), 0u);
        EXPECT_FALSE(setTempo(200.0f)) << refused;
        EXPECT_EQ(tempos(), expected) << refused;
    }
    EXPECT_TRUE(console.shutdown());
}

// The rack requests with the memories they borrow: GEQ rack requests land in
// the mixing memory their selector names (0 the normal one, any other the
// preview one), with the new type's settings back at their defaults and its
// on switches from the bypass bytes. The mount status and
// the courses' update flags are written into "Console". Once the console
// has gone, no memory is there to borrow and every request refuses.
TEST(ConsolePluginHost, RackRequestsReachTheMixingAndConsoleMemories)
{
    const fs::path descriptors = consoleWithHostMarks("plughost-geq");
    ASSERT_FALSE(descriptors.empty());
    const RemovedAtEnd cleanup{descriptors};
    ConsoleHarness console("plughost-geq", descriptors);
    ASSERT_TRUE(bootedWithHost(console));
    const char* mixing = "Engine00/Mixing";
    const char* preview = "Engine00/PreviewMixing";
    constexpr uint32_t kPeq = 5, kGraphic = 9;
    const auto type = [&](const char* memory, uint32_t rack) {
        return console.readText(memory, "GEQRack2/Type", {rack, 0});
    };
    ASSERT_EQ(type(mixing, kPeq), "");
    // What the new type puts back to its defaults, and an on switch its bypass turns off.
    ASSERT_EQ(console.write(mixing, "GEQRack2/AB/PEQ/Band/Gain", {kPeq, 1, 0, 3, 0}, OVariant(int(600))), 0u);
    const uint32_t notch[8] = {kPeq, 0, 2, 0};
    OVariant v;
    const char* frequency = "GEQRack2/AB/NotchFilter/Frequency";
    ASSERT_EQ(console.facade(mixing)->getPrmDefault(&v, nullptr, frequency, uint32_t(std::strlen(frequency)), notch, 8),
              0u);
    const int32_t notchDefault = int32_t(v.getInteger());
    ASSERT_NE(notchDefault, 2500);
    ASSERT_EQ(console.write(mixing, frequency, {kPeq, 0, 2, 0}, OVariant(2500u)), 0u);
    ASSERT_EQ(console.write(mixing, "GEQRack2/AB/On/PEQ", {kPeq, 1, 0, 0}, OVariant(1)), 0u);
    {
        DeviceControl::RackRequestAccess requests;
        ASSERT_TRUE(requests.hasHost());
        KestrelFunc::RackAccess& access = requests.get();

        KestrelFunc::PluginInfo peq;
        peq.setAll(int32_t(kPeq), 0, 0, 0, "8BandPEQ", 0, 1, 0, 0);
        ASSERT_EQ(KestrelFunc::createPlugins(access, 1, &peq, 1, 0), 0);
        EXPECT_EQ(peq.result, 0);
        EXPECT_EQ(type(mixing, kPeq), "8BandPEQ");
        EXPECT_EQ(console.readInt(mixing, "GEQRack2/SlotSize", {kPeq, 0}), 1);
        EXPECT_EQ(console.readInt(mixing, "GEQRack2/ItemNum", {kPeq, 0}), 2);
        EXPECT_EQ(console.readInt(mixing, "GEQRack2/AB/On/PEQ", {kPeq, 0, 0, 0}), 1);
        EXPECT_EQ(console.readInt(mixing, "GEQRack2/AB/On/PEQ", {kPeq, 1, 0, 0}), 0);
        EXPECT_EQ(console.readInt(mixing, "GEQRack2/AB/PEQ/Band/Gain", {kPeq, 1, 0, 3, 0}), 0);
        EXPECT_EQ(console.readInt(mixing, frequency, {kPeq, 0, 2, 0}), notchDefault);
        EXPECT_EQ(console.readText(mixing, "GEQRack2/AB/PEQ/Type", {kPeq, 0, 0, 0}), "PRECISE");
        EXPECT_EQ(type(preview, kPeq), "");

        KestrelFunc::PluginInfo graphic;
        graphic.setAll(int32_t(kGraphic), 0, 0, 0, "31BandGEQ", 1, 0, 0, 0);
        ASSERT_EQ(KestrelFunc::createPlugins(access, 1, &graphic, 1, 1), 0);
        EXPECT_EQ(type(preview, kGraphic), "31BandGEQ");
        EXPECT_EQ(console.readInt(preview, "GEQRack2/AB/On/GEQ", {kGraphic, 0, 0, 0}), 0);
        EXPECT_EQ(console.readInt(preview, "GEQRack2/AB/On/GEQ", {kGraphic, 1, 0, 0}), 1);
        EXPECT_EQ(type(mixing, kGraphic), "");

        ASSERT_EQ(KestrelFunc::setMountStatus(access.console, 3), 0);
        EXPECT_EQ(console.readInt("Console", "Kestrel/Plugin/Mount/Status", {0, 0, 0, 0}), 3);
        static std::vector<uint32_t> notices;
        ASSERT_EQ(KestrelFunc::resetMountStatus(access.console,
                                                [](uint32_t kind, uint32_t value) {
                                                    notices = {kind, value};
                                                }),
                  0);
        EXPECT_EQ(console.readInt("Console", "Kestrel/Plugin/Mount/Status", {0, 0, 0, 0}), 0);
        EXPECT_EQ(notices, (std::vector<uint32_t>{37, 0}));
        ASSERT_EQ(KestrelFunc::setCourseUpdate(access.console, 1), 0);
        for (uint32_t course = 0; course < 3; ++course)
            for (uint32_t half = 0; half < 2; ++half)
                EXPECT_EQ(console.readInt("Console", "Course/Kestrel/Update", {course, 0, half}), 1)
                    << course << "/" << half;

        KestrelFunc::PluginInfo gone;
        gone.setForDelete(int32_t(kPeq), 0, 0, 0);
        ASSERT_EQ(KestrelFunc::deletePlugins(access, 1, &gone, 1, 0), 0);
        EXPECT_EQ(type(mixing, kPeq), "");
        EXPECT_EQ(console.readInt(mixing, "GEQRack2/SlotSize", {kPeq, 0}), 0);
    }
    EXPECT_TRUE(console.shutdown());

    DeviceControl::RackRequestAccess after;
    EXPECT_FALSE(after.hasHost());
    KestrelFunc::RackAccess& access = after.get();
    EXPECT_EQ(access.console, nullptr);
    EXPECT_EQ(access.mixing[0], nullptr);
    EXPECT_EQ(access.mixing[1], nullptr);
    constexpr int32_t kRefused = int32_t(0x80000000u);
    EXPECT_EQ(KestrelFunc::setMountStatus(access.console, 3), kRefused);
    EXPECT_EQ(KestrelFunc::setCourseUpdate(access.console, 1), kRefused);
    EXPECT_EQ(KestrelFunc::createGeqRack(access, "8BandPEQ", int32_t(kPeq), 0, 0, 0, 0, 0, 0), kRefused);
    KestrelFunc::PluginInfo peq;
    peq.setAll(int32_t(kPeq), 0, 0, 0, "8BandPEQ", 0, 0, 0, 0);
    EXPECT_EQ(KestrelFunc::createPlugins(access, 1, &peq, 1, 0), kRefused);
}

// A conversion saves right after it wrote the racks: the saved status must
// carry the GEQ rack counts of what it wrote, not those of the host's last
// cycle, so the save answers only after the host brought them up to date.
TEST(ConsolePluginHost, ASaveRightAfterARackChangeCarriesItsCounts)
{
    const fs::path descriptors = consoleWithHostMarks("plughost-save");
    ASSERT_FALSE(descriptors.empty());
    const RemovedAtEnd cleanup{descriptors};
    ConsoleHarness console("plughost-save", descriptors);
    ASSERT_TRUE(bootedWithHost(console));
    const char* used = "CoralRack/ResourceMeter/GEQ/UsedSlot";
    const struct {
        uint32_t rack;
        const char* type;
        int direction;  // of the used count
    } changes[] = {{7, "31BandGEQ", 1}, {8, "Flex15GEQ", 1}, {7, "", -1}};
    for (const auto& c : changes) {
        SCOPED_TRACE(std::to_string(c.rack) + " " + c.type);
        const int32_t before = console.readInt("Console", used, {0});
        ASSERT_EQ(console.write("Engine00/Mixing", "GEQRack2/Type", {c.rack, 0}, text(c.type)), 0u);
        const std::string name = "counts" + std::to_string(c.rack) + c.type + ".KX40ALL";
        ASSERT_EQ(console.saveFile(console.showFolder(), name), 0u) << ConsoleHarness::log();
        const int32_t after = console.readInt("Console", used, {0});
        if (c.direction > 0)
            EXPECT_GT(after, before);
        else
            EXPECT_LT(after, before);
    }
    EXPECT_TRUE(console.shutdown());
}

#else

TEST(ConsolePluginHost, AHostThatCannotStartLeavesTheRacksUninitialised)
{
    const fs::path descriptors = consoleWithHostMarks("plughost-refused");
    ASSERT_FALSE(descriptors.empty());
    const RemovedAtEnd cleanup{descriptors};
    ConsoleHarness console("plughost-refused", descriptors);
    ASSERT_TRUE(console.boot());
    // The host starts once device control has its lists ready, after the boot.
    EXPECT_TRUE(ConsoleHarness::eventually(
        [] { return ConsoleHarness::log().find("plug-in host did not start") != std::string::npos; }))
        << ConsoleHarness::log();
    EXPECT_EQ(console.readInt("Console", "Kestrel/Initialized", {0}), 0);
    KestrelFunc::RackAccess access;
    EXPECT_FALSE(DeviceControl::kx40HostAccess(&access));
    // The console goes on: the rack memory takes a plug-in name, a show saves.
    ASSERT_EQ(console.write("Engine00/CoralRack", "CoralRack2/PlugIn/PluginName", {0, 0, 0}, text("Echo")), 0u);
    EXPECT_EQ(console.readText("Engine00/CoralRack", "CoralRack2/PlugIn/PluginName", {0, 0, 0}), "Echo");
    EXPECT_EQ(console.saveFile(console.showFolder(), "refused.KX40ALL"), 0u) << ConsoleHarness::log();
    EXPECT_TRUE(console.shutdown());
}

#endif
