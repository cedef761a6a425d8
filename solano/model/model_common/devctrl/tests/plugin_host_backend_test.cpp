// The KX40 host backend's checks of the mixing memory: each sees a change
// of any element of its own patch or type (every rack, slot and side), says
// so once, and no other check sees it.
#include <gtest/gtest.h>

#include "Facade.h"
#include "PluginHostBackend.h"
#include "field_support.h"

using namespace devctrl_test;

TEST(Kx40HostBackend, RackPatchChecksSeeEachElementOnce)
{
    auto mixing = makeField("Mixing", R"(
        <collection name="GEQRack2" arraysize="48">
          <parameter name="Type" type="string"><maximum>16</maximum><default></default></parameter>
          <collection name="AB" arraysize="2"><collection name="Patch">
            <parameter name="Source" type="uint32_t"><default>0</default></parameter></collection></collection>
        </collection>
        <collection name="CoralRack" arraysize="3"><collection name="Slot" arraysize="16">
          <collection name="InputPort" arraysize="2"><collection name="Patch">
            <parameter name="Source" type="uint32_t"><default>0</default></parameter></collection></collection>
        </collection></collection>)");
    ASSERT_TRUE(mixing);
    DeviceControl::ReadwriteFacade facade(mixing.get(), 14);
    facade.registerEventFlags(0, 1, false);
    KestrelHost::HostBackend& backend = DeviceControl::kx40HostBackend();
    enum { kGeqPatch, kGeqType, kInputPatch };
    const auto check = [&](int which) {
        return which == kGeqPatch ? backend.isGeqPatchChanged(&facade)
               : which == kGeqType ? backend.isGeqTypeChanged(&facade)
                                   : backend.isRackInputPatchChanged(&facade);
    };
    const struct {
        const char* path;
        std::vector<uint32_t> at;
        OVariant value;
        int which;
    } writes[] = {
        {"GEQRack2/AB/Patch/Source", {47, 1, 0, 0}, OVariant(7u), kGeqPatch},
        {"GEQRack2/AB/Patch/Source", {0, 0, 0, 0}, OVariant(3u), kGeqPatch},
        {"GEQRack2/Type", {5, 0}, text("31BandGEQ"), kGeqType},
        {"CoralRack/Slot/InputPort/Patch/Source", {2, 15, 1, 0, 0}, OVariant(9u), kInputPatch},
        {"CoralRack/Slot/InputPort/Patch/Source", {0, 3, 0, 0, 0}, OVariant(4u), kInputPatch},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.path + std::string(" ") + std::to_string(w.at[0]));
        ASSERT_EQ(setValue(mixing.get(), w.path, w.at, w.value), 0u);
        for (int other : {kGeqPatch, kGeqType, kInputPatch})
            if (other != w.which)
                EXPECT_FALSE(check(other)) << other;
        EXPECT_TRUE(check(w.which));
        EXPECT_FALSE(check(w.which));  // taken once
    }
    EXPECT_FALSE(backend.isGeqPatchChanged(nullptr));
    EXPECT_FALSE(backend.isRackInputPatchChanged(nullptr));
}
