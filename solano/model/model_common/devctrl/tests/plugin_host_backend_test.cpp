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
    auto mixing = makeField("Mixing", kHostRackPatches);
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

// The rack requests' view of a memory: the indices they give go to the
// path's arrays in order, whatever single levels lie between; values go in
// the element's own kind; a wrong address is refused, not written elsewhere.
TEST(Kx40HostBackend, AParameterViewPlacesIndicesOnThePathsArrays)
{
    auto memory = makeField("Console", R"(
        <collection name="Course" arraysize="3"><collection name="Kestrel">
          <parameter name="Update" arraysize="2" type="uint8_t"><default>0</default></parameter>
        </collection></collection>
        <collection name="GEQRack2" arraysize="4">
          <collection name="AB" arraysize="2"><collection name="GEQ">
            <parameter name="Limit" type="string"><maximum>32</maximum><default>+15dB_-15dB</default></parameter>
            <collection name="Band" arraysize="31">
              <parameter name="Gain" type="int16_t">
                <minimum>-1800</minimum><maximum>1800</maximum><default>0</default></parameter>
            </collection></collection></collection>
        </collection>)");
    ASSERT_TRUE(memory);
    DeviceControl::ReadwriteFacade facade(memory.get(), 14);
    facade.registerEventFlags(0, 1, false);
    DeviceControl::FacadeParameterView view(&facade);
    KestrelHost::MemoryValue v;
    bool flagged = false;
    ASSERT_EQ(setValue(memory.get(), "GEQRack2/AB/GEQ/Band/Gain", {1, 0, 0, 12, 0}, OVariant(40)), 0u);
    EXPECT_EQ(view.testChanged("GEQRack2/AB/GEQ/Band/Gain", {1, 0, 11}, &flagged), 0);
    EXPECT_FALSE(flagged);
    EXPECT_EQ(view.testChanged("GEQRack2/AB/GEQ/Band/Gain", {1, 0, 12}, &flagged), 0);
    EXPECT_TRUE(flagged);
    EXPECT_EQ(view.testChanged("GEQRack2/AB/GEQ/Band/Gain", {1, 0, 12}, &flagged), 0);
    EXPECT_FALSE(flagged);  // taken once

    v.number = 1;
    ASSERT_EQ(view.write("Course/Kestrel/Update", {2, 1}, v, 0, 32), 0);
    EXPECT_EQ(getInt(memory.get(), "Course/Kestrel/Update", {2, 0, 1}), 1);
    EXPECT_EQ(getInt(memory.get(), "Course/Kestrel/Update", {1, 0, 2}), 0);

    v.number = uint32_t(-350);  // a signed element takes the value the number stands for
    ASSERT_EQ(view.write("GEQRack2/AB/GEQ/Band/Gain", {3, 1, 30}, v, 0, 32), 0);
    EXPECT_EQ(getInt(memory.get(), "GEQRack2/AB/GEQ/Band/Gain", {3, 1, 0, 30, 0}), -350);
    KestrelHost::MemoryValue back;
    ASSERT_EQ(view.read("GEQRack2/AB/GEQ/Band/Gain", {3, 1, 30}, &back), 0);
    EXPECT_EQ(int32_t(back.number), -350);

    v.text = "+6dB_-6dB";
    ASSERT_EQ(view.write("GEQRack2/AB/GEQ/Limit", {2, 0}, v, 0, 32), 0);
    EXPECT_EQ(getText(memory.get(), "GEQRack2/AB/GEQ/Limit", {2, 0, 0, 0}), "+6dB_-6dB");
    ASSERT_EQ(view.defaultOf("GEQRack2/AB/GEQ/Limit", {2, 0}, &back), 0);
    EXPECT_EQ(back.text, "+15dB_-15dB");

    // An index more than the path has arrays, a path the memory lacks, an
    // index past its array, no memory at all: refused, nothing written.
    const auto before = getInt(memory.get(), "GEQRack2/AB/GEQ/Band/Gain", {3, 1, 0, 30, 0});
    v.number = 7;
    EXPECT_LT(view.write("GEQRack2/AB/GEQ/Band/Gain", {3, 1, 30, 0}, v, 0, 32), 0);
    EXPECT_LT(view.write("GEQRack2/AB/On", {3, 1}, v, 0, 32), 0);
    EXPECT_LT(view.write("GEQRack2/AB/GEQ/Band/Gain", {3, 1, 31}, v, 0, 32), 0);
    DeviceControl::FacadeParameterView none(nullptr);
    EXPECT_LT(none.write("Course/Kestrel/Update", {0, 0}, v, 0, 32), 0);
    EXPECT_LT(none.read("Course/Kestrel/Update", {0, 0}, &back), 0);
    EXPECT_EQ(getInt(memory.get(), "GEQRack2/AB/GEQ/Band/Gain", {3, 1, 0, 30, 0}), before);
}

// A rack assignment read from a memory value goes to the parser of device
// control's rack assignment texts; a value that holds no text assigns nothing.
TEST(Kx40HostBackend, RackItemsAreReadFromTheirValues)
{
    const struct {
        OVariant value;
        uint32_t result, kind, first, second, third;
    } cases[] = {
        {text("GEQ03-01"), 1, 1, 3, 1, 0},
        {text("PLUGIN12-01-02"), 1, 0, 12, 1, 2},
        {text(""), 0, 2, 0, 0, 0},
        {OVariant(5u), 0, 2, 0, 0, 0},
        {text("Chorus"), 0x80000000, 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t kind = 9, first = 9, second = 9, third = 9;
        EXPECT_EQ(KestrelFunc::parseRackItem(c.value, &kind, &first, &second, &third), c.result);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(third, c.third);
    }
}
