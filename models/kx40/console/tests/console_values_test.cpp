// Values through the real console: addresses that give no value, and
// values read and written by the node ids an address resolved to, against
// the same by the address, across writes, loads and links.
#include "console_fixture.h"

#include <gtest/gtest.h>

using namespace kx40_console_test;
using namespace std::chrono_literals;
using Kx40::ConsoleStatus;

TEST_F(RealConsole, AddressesThatDoNotResolveGiveNoValue)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    for (const char* address : {"/Mixing/NoSuchChannel:0/Fader:0/Level:0", "/Nowhere/At:0/All:0", ""}) {
        OVariant v;
        EXPECT_EQ(console().getValue(address, v).status, ConsoleStatus::NotFound) << address;
        EXPECT_FALSE(v.isValid()) << address;
        EXPECT_EQ(console().getMaxValue(address, v).status, ConsoleStatus::NotFound) << address;
        EXPECT_EQ(console().setValue(address, OVariant(1)).status, ConsoleStatus::NotFound) << address;
    }
    OVariant min, max, def;
    const char* level = "/Mixing/InputChannel:0/Fader:0/Level:0";
    ASSERT_TRUE(console().getMinValue(level, min).ok());
    ASSERT_TRUE(console().getMaxValue(level, max).ok());
    ASSERT_TRUE(console().getDefaultValue(level, def).ok());
    EXPECT_LT(int32_t(min.getInteger()), int32_t(max.getInteger()));
}

// Every scene reads the same addresses: read by the node ids an address
// resolved to, a value is the one read by the address, whatever its kind,
// and it is the memory's value at the read, not at the resolution.
TEST_F(RealConsole, AValueReadByKeptIdsIsTheValueReadByItsAddress)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    std::vector<Kx40::ValueIds> kept;
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.address);
        ASSERT_TRUE(console().setValue(s.address, s.expected()).ok());
        Kx40::ValueIds ids;
        ASSERT_TRUE(console().findValueIds(s.address, ids).ok());
        OVariant byPath, byIds;
        ASSERT_TRUE(console().getValue(s.address, byPath).ok());
        ASSERT_TRUE(console().getValueByIds(ids, byIds).ok());
        EXPECT_EQ(byIds.getType(), byPath.getType());
        EXPECT_TRUE(byIds.equals(s.expected())) << describe(byIds);
        kept.push_back(std::move(ids));
    }
    // The numbers change, the kept ids read the change.
    for (size_t i = 0; i < std::size(kSamples); ++i) {
        const Sample& s = kSamples[i];
        if (s.text)
            continue;
        SCOPED_TRACE(s.address);
        ASSERT_TRUE(console().setValue(s.address, OVariant(int(s.value - 1))).ok());
        OVariant byPath, byIds;
        ASSERT_TRUE(console().getValue(s.address, byPath).ok());
        ASSERT_TRUE(console().getValueByIds(kept[i], byIds).ok());
        EXPECT_EQ(int32_t(byIds.getInteger()), s.value - 1);
        EXPECT_TRUE(byIds.equals(byPath)) << describe(byIds) << " by the address " << describe(byPath);
    }
}

// Read again and again by kept ids (the later reads straight from the
// memory where no link serves the address), a value is what its address
// reads after everything that may change it: writes, a load that rewrites
// every memory, and a link made and removed at the address.
TEST_F(RealConsole, KeptIdsReadWhatTheAddressReadsAfterWritesLoadsAndLinks)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    const char* const levelL = "/Mixing/InputChannel:20/Fader:0/Level:0";
    const char* const levelR = "/Mixing/InputChannel:21/Fader:0/Level:0";
    std::vector<std::string> addresses;
    for (const Sample& s : kSamples)
        addresses.push_back(s.address);
    addresses.push_back(levelL);
    addresses.push_back(levelR);
    std::vector<Kx40::ValueIds> kept(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i)
        ASSERT_TRUE(console().findValueIds(addresses[i], kept[i]).ok()) << addresses[i];
    auto agree = [&](const char* when) {
        SCOPED_TRACE(when);
        for (size_t i = 0; i < addresses.size(); ++i)
            for (int read = 0; read < 3; ++read) {
                OVariant byPath, byIds;
                ASSERT_TRUE(console().getValue(addresses[i], byPath).ok()) << addresses[i];
                ASSERT_TRUE(console().getValueByIds(kept[i], byIds).ok()) << addresses[i];
                EXPECT_EQ(byIds.getType(), byPath.getType()) << addresses[i];
                EXPECT_TRUE(byIds.equals(byPath))
                    << addresses[i] << ": " << describe(byIds) << " by the address " << describe(byPath);
            }
    };
    agree("as loaded");
    for (const Sample& s : kSamples)
        ASSERT_TRUE(console().setValue(s.address, s.expected()).ok()) << s.address;
    ASSERT_TRUE(console().setValue(levelL, OVariant(-700)).ok());
    ASSERT_TRUE(console().setValue(levelR, OVariant(-800)).ok());
    agree("after the writes");
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    agree("after a load");
    for (const Sample& s : kSamples)
        if (!s.text)
            ASSERT_TRUE(console().setValue(s.address, OVariant(int(s.value - 7))).ok()) << s.address;
    agree("after writes again");
    // Ids rewritten in place to name another address, with what their reads
    // kept still shared: read, they give the other address's value.
    const std::pair<const char*, const char*> renamed[] = {
        {"/Mixing/InputChannel:0/Fader:0/Level:0", "/Mixing/InputChannel:47/Fader:0/Level:0"},
        {"/Mixing/InputChannel:7/PEQ:0/Bank:1/Band:0/Gain:0", "/Mixing/InputChannel:7/PEQ:0/Bank:1/Band:3/Gain:0"},
        {"/Mixing/GEQRack2:2/AB:1/GEQ:0/Band:30/Gain:0", "/Mixing/GEQRack2:2/AB:1/GEQ:0/Band:29/Gain:0"},
        {"/Mixing/Mix:35/Fader:0/Level:0", "/Mixing/Matrix:35/Fader:0/Level:0"},
        {"/Setup/Talkback:0/Level:0", "/Setup/InputChannel:9/MuteSafe:0/On:0"},
        {"/Mixing/InputChannel:9/ToStereo:0/PanType:0", "/Mixing/InputChannel:10/ToStereo:0/PanType:0"},
    };
    for (const auto& [from, to] : renamed) {
        SCOPED_TRACE(std::string(from) + " renamed " + to);
        Kx40::ValueIds ids, target;
        ASSERT_TRUE(console().findValueIds(from, ids).ok());
        ASSERT_TRUE(console().findValueIds(to, target).ok());
        OVariant v;
        for (int read = 0; read < 2; ++read)
            ASSERT_TRUE(console().getValueByIds(ids, v).ok());
        Kx40::ValueIds moved = ids;
        ASSERT_EQ(moved.words.size(), target.words.size());
        std::copy(target.words.begin(), target.words.end(), moved.words.begin());
        for (int read = 0; read < 2; ++read) {
            OVariant byPath, byIds;
            ASSERT_TRUE(console().getValue(to, byPath).ok());
            ASSERT_TRUE(console().getValueByIds(moved, byIds).ok());
            EXPECT_TRUE(byIds.equals(byPath)) << describe(byIds) << " by the address " << describe(byPath);
        }
    }
    // Channels 20 and 21 paired: their levels are linked, then unpaired.
    ASSERT_TRUE(console().setValue("/Mixing/InputChannel:20/Signal:0/Relation:0", OVariant(128)).ok());
    ASSERT_TRUE(console().setValue("/Mixing/InputChannel:21/Signal:0/Relation:0", OVariant(1)).ok());
    ASSERT_TRUE(console().setValue(levelL, OVariant(-1100)).ok());
    agree("with the levels linked");
    ASSERT_TRUE(console().setValue("/Mixing/InputChannel:20/Signal:0/Relation:0", OVariant(0)).ok());
    ASSERT_TRUE(console().setValue("/Mixing/InputChannel:21/Signal:0/Relation:0", OVariant(0)).ok());
    ASSERT_TRUE(console().setValue(levelR, OVariant(-300)).ok());
    agree("with the link removed");
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    agree("loaded again");
}

// What a read learns is kept with each ids apart: no two ids share it, and
// it lasts while its ids (or a copy of them) hold it, however many ids learn
// after them, on this thread or another.
TEST_F(RealConsole, EachKeptIdsKeepWhatTheirReadsLearnWhileHeld)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    std::vector<std::string> addresses;
    for (int ch = 0; ch < 48; ++ch)
        addresses.push_back("/Mixing/InputChannel:" + std::to_string(ch) + "/Fader:0/Level:0");
    for (int ab = 0; ab < 2; ++ab)
        for (int band = 0; band < 31; ++band)
            addresses.push_back("/Mixing/GEQRack2:2/AB:" + std::to_string(ab) + "/GEQ:0/Band:" +
                                std::to_string(band) + "/Gain:0");
    for (int mix = 0; mix < 36; ++mix)
        addresses.push_back("/Mixing/Mix:" + std::to_string(mix) + "/Fader:0/Level:0");
    auto readAll = [&](std::vector<Kx40::ValueIds>& kept) {
        kept.assign(addresses.size(), {});
        for (size_t i = 0; i < addresses.size(); ++i) {
            ASSERT_TRUE(console().findValueIds(addresses[i], kept[i]).ok()) << addresses[i];
            for (int read = 0; read < 2; ++read) {
                OVariant byPath, byIds;
                ASSERT_TRUE(console().getValue(addresses[i], byPath).ok()) << addresses[i];
                ASSERT_TRUE(console().getValueByIds(kept[i], byIds).ok()) << addresses[i];
                EXPECT_TRUE(byIds.equals(byPath)) << addresses[i];
            }
        }
    };
    std::vector<Kx40::ValueIds> first, again, other;
    readAll(first);
    std::set<const void*> states;
    std::vector<std::weak_ptr<void>> held;
    for (const Kx40::ValueIds& ids : first) {
        ASSERT_TRUE(ids.learned);
        EXPECT_TRUE(states.insert(ids.learned.get()).second) << "two ids share what they learned";
        held.push_back(ids.learned);
    }
    // Copies of every other ids outlive them; the rest are read again.
    std::vector<Kx40::ValueIds> copies;
    for (size_t i = 0; i < first.size(); i += 2)
        copies.push_back(first[i]);
    first.clear();
    readAll(again);
    std::thread([&] { readAll(other); }).join();
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_FALSE(held[2 * i].expired()) << addresses[2 * i];
        EXPECT_EQ(copies[i].learned.get(), held[2 * i].lock().get());
        OVariant byPath, byIds;
        ASSERT_TRUE(console().getValue(addresses[2 * i], byPath).ok());
        ASSERT_TRUE(console().getValueByIds(copies[i], byIds).ok());
        EXPECT_TRUE(byIds.equals(byPath)) << addresses[2 * i];
    }
    for (const auto* set : {&again, &other})
        for (const Kx40::ValueIds& ids : *set)
            EXPECT_TRUE(states.insert(ids.learned.get()).second) << "a state still held was handed out again";
}

// Addresses the console's parameter links serve, and Coral rack plug-in
// values: read by kept ids they give what the address gives, before and
// after their value moves to either end of its range, read after read.
TEST_F(RealConsole, LinkedAndPluginValuesReadByKeptIdsAreTheValuesReadByAddress)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    ASSERT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
    ASSERT_TRUE(console().setValue("/CoralRack/CoralRack2:4/PlugIn:0/PluginName:0", OVariant("Comp538", OVariant::MAX_STRING)).ok());
    const char* const addresses[] = {
        "/Mixing/InputChannel:5/Delay:0/Time:0",      "/Mixing/InputChannel:4/Input:0/Gain:0",
        "/Mixing/InputChannel:2/Fader:0/On:0",        "/Mixing/InputChannel:6/Signal:0/Relation:0",
        "/Mixing/Mix:3/Signal:0/Relation:0",          "/Mixing/Matrix:1/Delay:0/Time:0",
        "/Mixing/Stereo:0/Signal:0/Relation:0",       "/CoralRack/CoralRack2:4/PlugIn:0/LR:0/Parameter:3/Value:0",
        "/CoralRack/CoralRack2:4/PlugIn:0/PluginName:0",
    };
    uint32_t moved = 0;
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        Kx40::ValueIds ids;
        ASSERT_TRUE(console().findValueIds(address, ids).ok());
        OVariant low, high;
        const bool ranged = console().getMinValue(address, low).ok() && console().getMaxValue(address, high).ok() &&
                            low.getType() != OVariant::TYPE_STRING;
        for (int step = 0; step < 3; ++step) {
            if (step > 0 && ranged)
                moved += console().setValue(address, step == 1 ? high : low).ok();
            for (int read = 0; read < 2; ++read) {
                OVariant byPath, byIds;
                ASSERT_TRUE(console().getValue(address, byPath).ok());
                ASSERT_TRUE(console().getValueByIds(ids, byIds).ok());
                EXPECT_TRUE(byIds.equals(byPath)) << describe(byIds) << " by the address " << describe(byPath)
                                                  << " step " << step;
            }
        }
    }
    EXPECT_GT(moved, 8u);
}

// Ids that name no value, were made by another console object or in model
// data since rebuilt, or were changed, are refused with an error and leave
// no value: never the value of another address.
TEST_F(RealConsole, IdsOfNoValueOrOfAnotherConsoleAreRefused)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    for (const char* address : {"/Mixing/NoSuchChannel:0/Fader:0/Level:0", "/Nowhere/At:0/All:0", "", "/", "/Mixing"}) {
        SCOPED_TRACE(address);
        Kx40::ValueIds ids;
        EXPECT_EQ(console().findValueIds(address, ids).status, ConsoleStatus::NotFound);
        EXPECT_TRUE(ids.empty());
        OVariant v(5);
        EXPECT_EQ(console().getValueByIds(ids, v).status, ConsoleStatus::Refused);
        EXPECT_FALSE(v.isValid());
    }
    const char* level = kSamples[0].address;
    Kx40::ValueIds good;
    ASSERT_TRUE(console().findValueIds(level, good).ok());
    OVariant v;
    ASSERT_TRUE(console().getValueByIds(good, v).ok());
    const size_t depth = (good.words.size() - 2) / 2;
    const struct {
        const char* what;
        std::function<void(Kx40::ValueIds&)> change;
        ConsoleStatus status;
    } cases[] = {
        {"another console's", [](Kx40::ValueIds& ids) { ids.owner = &ids; }, ConsoleStatus::Refused},
        {"of other model data", [](Kx40::ValueIds& ids) { ids.data ^= 0x40; }, ConsoleStatus::Refused},
        {"an unknown root", [](Kx40::ValueIds& ids) { ids.words[0] = ModelFramework::kNothingMatched; },
         ConsoleStatus::NotFound},
        {"a root of no core", [](Kx40::ValueIds& ids) { ids.words[0] = 0xFF7F0000u; }, ConsoleStatus::NotFound},
        {"an unknown node", [](Kx40::ValueIds& ids) { ids.words[2] = 0x00FFFFFFu; }, ConsoleStatus::NotFound},
        {"too short", [](Kx40::ValueIds& ids) { ids.words.resize(3); }, ConsoleStatus::NotFound},
        {"a channel beyond the console's", [depth](Kx40::ValueIds& ids) { ids.words[2 + depth] = 100000; },
         ConsoleStatus::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Kx40::ValueIds ids = good;
        c.change(ids);
        OVariant out(5);
        EXPECT_EQ(console().getValueByIds(ids, out).status, c.status);
        EXPECT_FALSE(out.isValid());
    }
    // The path of a channel beyond the console's is refused the same way.
    OVariant beyond;
    EXPECT_EQ(console().getValue("/Mixing/InputChannel:100000/Fader:0/Level:0", beyond).status,
              ConsoleStatus::NotFound);
}

// Every scene writes the same addresses: written by the node ids an address
// resolved to, the memory ends as written by the address, the values the
// links carry to a stereo partner included; and ids the console does not
// take write nothing.
TEST_F(RealConsole, AValueWrittenByKeptIdsIsTheValueWrittenByItsAddress)
{
    ASSERT_TRUE(console().waitUntilReady().ok());
    const char* relationL = "/Mixing/InputChannel:20/Signal:0/Relation:0";
    const char* relationR = "/Mixing/InputChannel:21/Signal:0/Relation:0";
    struct Write {
        std::string address;
        OVariant value;
    };
    std::vector<Write> writes;
    for (const Sample& s : kSamples)
        writes.push_back({s.address, s.expected()});
    // Linked: the pair's partner follows its fader, mute and name.
    writes.push_back({"/Mixing/InputChannel:20/Fader:0/Level:0", OVariant(-1100)});
    writes.push_back({"/Mixing/InputChannel:21/Fader:0/On:0", OVariant(0)});
    writes.push_back({"/Mixing/InputChannel:20/PEQ:0/Bank:1/Band:2/Gain:0", OVariant(-350)});
    std::vector<std::string> watched;
    for (const Write& w : writes)
        watched.push_back(w.address);
    for (int ch : {20, 21})
        for (const char* rest : {"/Fader:0/Level:0", "/Fader:0/On:0", "/PEQ:0/Bank:1/Band:2/Gain:0"})
            watched.push_back("/Mixing/InputChannel:" + std::to_string(ch) + rest);

    const auto run = [&](bool byIds) {
        EXPECT_TRUE(Kx40Host::loadShowFile(console(), console().initialLoadDataFile()).ok());
        EXPECT_TRUE(console().setValue(relationL, OVariant(128)).ok());
        EXPECT_TRUE(console().setValue(relationR, OVariant(1)).ok());
        for (const Write& w : writes) {
            SCOPED_TRACE(w.address);
            if (!byIds) {
                EXPECT_TRUE(console().setValue(w.address, w.value).ok());
                continue;
            }
            Kx40::ValueIds ids;
            EXPECT_TRUE(console().findValueIds(w.address, ids).ok());
            EXPECT_TRUE(console().setValueByIds(ids, w.value).ok());
        }
        std::vector<std::string> seen;
        for (const std::string& address : watched) {
            OVariant v;
            seen.push_back(address + " = " + (console().getValue(address, v).ok() ? describe(v) : "<none>"));
        }
        return seen;
    };
    const std::vector<std::string> byText = run(false);
    const std::vector<std::string> byIds = run(true);
    EXPECT_EQ(byIds, byText);
    EXPECT_EQ(differences(console()), "");
    OVariant partner;
    ASSERT_TRUE(console().getValue("/Mixing/InputChannel:21/Fader:0/Level:0", partner).ok());
    EXPECT_EQ(int32_t(partner.getInteger()), -1100) << "the link carried the fader";

    // Ids the console does not take are refused and leave the memory as it was.
    const char* level = kSamples[0].address;
    Kx40::ValueIds good;
    ASSERT_TRUE(console().findValueIds(level, good).ok());
    const size_t depth = (good.words.size() - 2) / 2;
    const struct {
        const char* what;
        std::function<void(Kx40::ValueIds&)> change;
        ConsoleStatus status;
    } cases[] = {
        {"none", [](Kx40::ValueIds& ids) { ids = Kx40::ValueIds{}; }, ConsoleStatus::Refused},
        {"another console's", [](Kx40::ValueIds& ids) { ids.owner = &ids; }, ConsoleStatus::Refused},
        {"of other model data", [](Kx40::ValueIds& ids) { ids.data ^= 0x40; }, ConsoleStatus::Refused},
        {"an unknown root", [](Kx40::ValueIds& ids) { ids.words[0] = ModelFramework::kNothingMatched; },
         ConsoleStatus::NotFound},
        {"too short", [](Kx40::ValueIds& ids) { ids.words.resize(3); }, ConsoleStatus::NotFound},
        {"a channel beyond the console's", [depth](Kx40::ValueIds& ids) { ids.words[2 + depth] = 100000; },
         ConsoleStatus::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Kx40::ValueIds ids = good;
        c.change(ids);
        EXPECT_EQ(console().setValueByIds(ids, OVariant(-77)).status, c.status);
        EXPECT_EQ(differences(console()), "");
    }
    // A value the memory refuses is refused by ids as by the address.
    EXPECT_EQ(console().setValueByIds(good, OVariant("not a level", 16)).status,
              console().setValue(level, OVariant("not a level", 16)).status);
}

