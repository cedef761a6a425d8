// Links of the console's surface settings on a KX40 console: the
// oscillator's two levels, a head amp's gain compensation, the cue-button
// assignments and temporary recall safes of a pair, and the SEL keys' work
// state.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LinkChannelIds.h"
#include "MMSLinkPluginManager.h"
#include "shared_console.h"

using namespace linktest;
using ParameterLink::channelIdFromIndex;

namespace {

class SurfaceLinks : public SharedConsoleTest {
protected:
    // A value put in as a load puts it: no link follows.
    void put(const std::string& field, const char* path, Indices at, int32_t value)
    {
        ParameterLink::ConversionWrites raw(console.links());
        set(field, path, at, value);
    }
    void putText(const std::string& field, const char* path, Indices at, const char* value)
    {
        ParameterLink::ConversionWrites raw(console.links());
        setText(field, path, at, value);
    }
    // A write through the console's own framework, as a facade makes it.
    uint32_t write(const std::string& field, const char* path, Indices at, int32_t value)
    {
        return console.write("", field, path, at, value);
    }
    void relation(const char* kind, uint32_t channel, int32_t value)
    {
        put("Mixing", (std::string(kind) + "/Signal/Relation").c_str(), {channel}, value);
    }
};

// The oscillator's levels move together unless it runs two-channel sine
// ("SINE 2CH", compared whole); leaving that mode gives the second level
// the first one's value.
TEST_F(SurfaceLinks, OscillatorLevelsGangOutsideTwoChannelSine)
{
    const char* kLevel = "Oscillator/Level";
    const char* kMode = "Oscillator/Mode";
    struct Case {
        const char* what;
        const char* modeBefore;
        const char* write;  // the mode written, or null for a level write
        uint32_t level;
        int32_t value;
        int32_t after[2];
    };
    const Case cases[] = {
        {"a level in two-channel sine", "SINE 2CH", nullptr, 1, 300, {100, 300}},
        {"a level in sine", "SINE", nullptr, 1, 300, {300, 300}},
        {"a level in a mode that only begins like two-channel sine", "SINE 2C", nullptr, 0, 400, {400, 400}},
        {"leaving two-channel sine", "SINE 2CH", "PINK", 0, 0, {100, 100}},
        {"entering two-channel sine", "PINK", "SINE 2CH", 0, 0, {100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putText("Setup", kMode, {}, c.modeBefore);
        put("Setup", kLevel, {0, 0}, 100);
        put("Setup", kLevel, {0, 1}, 200);
        if (c.write)
            setText("Setup", kMode, {}, c.write);
        else
            set("Setup", kLevel, {0, c.level}, c.value);
        EXPECT_EQ(get("Setup", kLevel, {0, 0}), c.after[0]);
        EXPECT_EQ(get("Setup", kLevel, {0, 1}), c.after[1]);
    }
    putText("Setup", kMode, {}, "SINE");
}

// Switching gain compensation on keeps the head amp's gain as its
// compensation gain; switching it off brings that gain back; a gain written
// alone moves nothing else. The same on an I/O rack's head amp and on a
// remote-controlled unit's.
TEST_F(SurfaceLinks, GainCompensationKeepsAndGivesBackTheGain)
{
    struct Amp {
        const char* field;
        const char* on;
        const char* compensation;
        const char* gain;
        std::vector<uint32_t> at;
    };
    const Amp amps[] = {
        {"TARN000/Processing", "Trestle/InputPort/HeadAmp/Compensation/On", "Trestle/InputPort/HeadAmp/Compensation/Gain",
         "Trestle/InputPort/HeadAmp/Gain", {2, 5}},
        {"Mixing", "DanteRemoteControl/IOUnit/InputPort/HeadAmp/CompensationOn",
         "DanteRemoteControl/IOUnit/InputPort/HeadAmp/CompensationGain", "DanteRemoteControl/IOUnit/InputPort/HeadAmp/Gain",
         {0, 7, 3}},
    };
    for (const Amp& a : amps) {
        SCOPED_TRACE(a.field);
        auto at = [&] { return std::vector<uint32_t>(a.at); };
        auto cell = [&](const char* path) {
            std::vector<uint32_t> i = at();
            i.resize(3, 0);
            return get(a.field, path, {i[0], i[1], i[2]});
        };
        auto write = [&](const char* path, int32_t v, bool raw) {
            std::vector<uint32_t> i = at();
            i.resize(3, 0);
            if (raw)
                put(a.field, path, {i[0], i[1], i[2]}, v);
            else
                set(a.field, path, {i[0], i[1], i[2]}, v);
        };
        write(a.gain, 2000, true);
        write(a.compensation, 500, true);
        write(a.on, 1, false);
        EXPECT_EQ(cell(a.compensation), 2000);
        EXPECT_EQ(cell(a.gain), 2000);
        write(a.gain, 2600, true);
        write(a.on, 0, false);
        EXPECT_EQ(cell(a.gain), 2000);
        write(a.gain, 1500, false);
        EXPECT_EQ(cell(a.compensation), 2000);
        EXPECT_EQ(cell(a.on), 0);
    }
}

// A cue-button assignment follows the channel's pair partner by its
// relation (128 the next channel, 1 the one before); stereo buses pair by
// parity whatever their relation; the console-setup pages set the rotate
// assignment; a DCA has no partner.
TEST_F(SurfaceLinks, CueButtonAssignmentsFollowThePair)
{
    const char* kInputRotate = "Cue/CueButtonRotate/InputChannel/Assign";
    struct Case {
        const char* what;
        const char* kind;          // whose relation is set
        uint32_t channel;
        int32_t relation;
        const char* field;         // the assignment written
        const char* path;
        std::vector<uint32_t> at;  // its address
        const char* rotate;        // the rotate assignment that results
        std::vector<uint32_t> set; // channels whose rotate assignment is then 3
    };
    const Case cases[] = {
        {"an input linked to the next", "InputChannel", 4, 128, "SELF/Console", kInputRotate, {0, 0, 4}, kInputRotate, {4, 5}},
        {"an input linked to the one before", "InputChannel", 4, 1, "SELF/Console", kInputRotate, {0, 0, 4}, kInputRotate, {3, 4}},
        {"an input alone", "InputChannel", 4, 0, "SELF/Console", kInputRotate, {0, 0, 4}, kInputRotate, {4}},
        {"the first input linked to the one before", "InputChannel", 0, 1, "SELF/Console", kInputRotate, {0, 0, 0},
         kInputRotate, {0}},
        {"a stereo bus", "Stereo", 1, 0, "SELF/Console", "Cue/CueButtonRotate/Stereo/Assign", {0, 0, 1},
         "Cue/CueButtonRotate/Stereo/Assign", {0, 1}},
        {"a mix on the console page", "Mix", 6, 128, "SELF/ConsoleSetup", "Cue/CueButton/Console/Mix/Assign",
         {0, 0, 0, 6}, "Cue/CueButtonRotate/Mix/Assign", {6, 7}},
        {"a matrix on the editor page", "Matrix", 9, 1, "SELF/ConsoleSetup", "Cue/CueButton/Editor/Matrix/Assign",
         {0, 0, 0, 9}, "Cue/CueButtonRotate/Matrix/Assign", {8, 9}},
        {"a DCA on the editor page", "Mix", 0, 0, "SELF/ConsoleSetup", "Cue/CueButton/Editor/DCA/Assign", {0, 0, 0, 2},
         "Cue/CueButtonRotate/DCA/Assign", {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        relation(c.kind, c.channel, c.relation);
        const uint32_t channels = std::strstr(c.rotate, "Stereo") ? 4 : 12;
        for (uint32_t ch = 0; ch < channels; ++ch)
            put("SELF/Console", c.rotate, {0, 0, ch}, 0);
        std::vector<uint32_t> at = c.at;
        at.resize(4, 0);
        EXPECT_FALSE(ParameterLink::isLinkFailure(write(c.field, c.path, {at[0], at[1], at[2], at[3]}, 3)));
        for (uint32_t ch = 0; ch < channels; ++ch) {
            const bool wanted = std::find(c.set.begin(), c.set.end(), ch) != c.set.end();
            EXPECT_EQ(get("SELF/Console", c.rotate, {0, 0, ch}), wanted ? 3 : 0) << ch;
        }
        relation(c.kind, c.channel, 0);
    }
}

// A temporary recall safe of a course follows the pair partner; the summary
// of a channel is on while any course has it on; a channel that pairs or
// unpairs loses its own switches (not its partner's).
TEST_F(SurfaceLinks, TemporaryRecallSafesFollowThePairAndSumUpTheCourses)
{
    const char* kCourse = "Course/TempRecallSafe/Mix/On";
    const char* kSummary = "TempRecallSafe/Mix/On";
    relation("Mix", 6, 128);
    relation("Mix", 7, 1);
    EXPECT_FALSE(ParameterLink::isLinkFailure(write("SELF/Console", kCourse, {1, 0, 6}, 1)));
    EXPECT_EQ(get("SELF/Console", kCourse, {1, 0, 7}), 1);
    EXPECT_EQ(get("SELF/Console", kSummary, {0, 6}), 1);
    EXPECT_EQ(get("SELF/Console", kSummary, {0, 7}), 1);
    write("SELF/Console", kCourse, {2, 0, 7}, 1);
    write("SELF/Console", kCourse, {1, 0, 6}, 0);
    EXPECT_EQ(get("SELF/Console", kCourse, {1, 0, 7}), 0);
    EXPECT_EQ(get("SELF/Console", kSummary, {0, 6}), 1);
    EXPECT_EQ(get("SELF/Console", kSummary, {0, 7}), 1);
    write("SELF/Console", kCourse, {2, 0, 6}, 0);
    EXPECT_EQ(get("SELF/Console", kSummary, {0, 6}), 0);
    EXPECT_EQ(get("SELF/Console", kSummary, {0, 7}), 0);

    // A stereo bus pairs by parity; a DCA has no partner.
    write("SELF/Console", "Course/TempRecallSafe/Stereo/On", {0, 0, 2}, 1);
    EXPECT_EQ(get("SELF/Console", "Course/TempRecallSafe/Stereo/On", {0, 0, 3}), 1);
    write("SELF/Console", "Course/TempRecallSafe/DCA/On", {0, 0, 4}, 1);
    EXPECT_EQ(get("SELF/Console", "Course/TempRecallSafe/DCA/On", {0, 0, 5}), 0);
    EXPECT_EQ(get("SELF/Console", "TempRecallSafe/DCA/On", {0, 4}), 1);

    // Input 10 pairs: its switches go, its partner's stay.
    for (uint32_t course = 0; course < 3; ++course)
        for (uint32_t ch : {10u, 11u})
            put("SELF/Console", "Course/TempRecallSafe/InputChannel/On", {course, 0, ch}, 1);
    put("SELF/Console", "TempRecallSafe/InputChannel/On", {0, 10}, 1);
    put("SELF/Console", "TempRecallSafe/InputChannel/On", {0, 11}, 1);
    write("Mixing", "InputChannel/Signal/Relation", {10}, 128);
    for (uint32_t course = 0; course < 3; ++course) {
        EXPECT_EQ(get("SELF/Console", "Course/TempRecallSafe/InputChannel/On", {course, 0, 10}), 0) << course;
        EXPECT_EQ(get("SELF/Console", "Course/TempRecallSafe/InputChannel/On", {course, 0, 11}), 1) << course;
    }
    EXPECT_EQ(get("SELF/Console", "TempRecallSafe/InputChannel/On", {0, 10}), 0);
    EXPECT_EQ(get("SELF/Console", "TempRecallSafe/InputChannel/On", {0, 11}), 1);
    for (uint32_t ch : {10u, 11u})
        relation("InputChannel", ch, 0);
    relation("Mix", 6, 0);
    relation("Mix", 7, 0);
}

// The SEL keys' work state of a course: a flag set on one channel of a pair
// is set on its partner; a move destination clears every other destination
// of the course first; a work strip that is one channel of a pair is kept as
// the whole pair, lower id first.
TEST_F(SurfaceLinks, SelKeyWorkFollowsThePairs)
{
    relation("InputChannel", 6, 128);
    relation("InputChannel", 7, 1);
    relation("InputChannel", 12, 128);
    relation("InputChannel", 13, 1);
    struct Flag {
        const char* what;
        const char* path;
        uint32_t channel;
        uint32_t partner;
    };
    const Flag flags[] = {
        {"a work flag of the second input of a pair", "Course/Selkey/Work/InputChannel/On", 7, 6},
        {"a move source of a stereo bus", "Course/Selkey/ChMoveFrom/Stereo/On", 3, 2},
    };
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.what);
        put("SELF/Console", f.path, {0, 0, 0, f.partner}, 0);
        EXPECT_FALSE(ParameterLink::isLinkFailure(write("SELF/Console", f.path, {0, 0, 0, f.channel}, 1)));
        EXPECT_EQ(get("SELF/Console", f.path, {0, 0, 0, f.partner}), 1);
        EXPECT_EQ(get("SELF/Console", f.path, {1, 0, 0, f.partner}), 0);  // another course
    }

    // One move destination at a time.
    put("SELF/Console", "Course/Selkey/ChMoveTo/InputChannel/On", {0, 0, 0, 143}, 1);
    put("SELF/Console", "Course/Selkey/ChMoveTo/Matrix/On", {0, 0, 0, 35}, 1);
    put("SELF/Console", "Course/Selkey/ChMoveTo/Stereo/On", {0, 0, 0, 3}, 1);
    put("SELF/Console", "Course/Selkey/ChMoveTo/Stereo/On", {1, 0, 0, 3}, 1);
    write("SELF/Console", "Course/Selkey/ChMoveTo/Mix/On", {0, 0, 0, 4}, 0);
    EXPECT_EQ(get("SELF/Console", "Course/Selkey/ChMoveTo/InputChannel/On", {0, 0, 0, 143}), 1);
    write("SELF/Console", "Course/Selkey/ChMoveTo/Mix/On", {0, 0, 0, 4}, 1);
    EXPECT_EQ(get("SELF/Console", "Course/Selkey/ChMoveTo/Mix/On", {0, 0, 0, 4}), 1);
    EXPECT_EQ(get("SELF/Console", "Course/Selkey/ChMoveTo/InputChannel/On", {0, 0, 0, 143}), 0);
    EXPECT_EQ(get("SELF/Console", "Course/Selkey/ChMoveTo/Matrix/On", {0, 0, 0, 35}), 0);
    EXPECT_EQ(get("SELF/Console", "Course/Selkey/ChMoveTo/Stereo/On", {0, 0, 0, 3}), 0);
    EXPECT_EQ(get("SELF/Console", "Course/Selkey/ChMoveTo/Stereo/On", {1, 0, 0, 3}), 1);  // another course

    // Work strips.
    const uint32_t in12 = channelIdFromIndex(ParameterLink::kKindInput, 12);
    const uint32_t in13 = channelIdFromIndex(ParameterLink::kKindInput, 13);
    const uint32_t dca = channelIdFromIndex(ParameterLink::kKindDCA, 5);
    struct Strip {
        uint32_t written, first, second;
    };
    const Strip strips[] = {{in13, in12, in13}, {in12, in12, in13}, {dca, dca, 0}};
    for (const Strip& s : strips) {
        SCOPED_TRACE(s.written);
        write("SELF/Console", "Course/Selkey/Work/StripID", {2, 0, 1, 0}, int32_t(s.written));
        EXPECT_EQ(uint32_t(get("SELF/Console", "Course/Selkey/Work/StripID", {2, 0, 1, 0})), s.first);
        EXPECT_EQ(uint32_t(get("SELF/Console", "Course/Selkey/Work/StripID", {2, 0, 1, 1})), s.second);
    }
    for (uint32_t ch : {6u, 7u, 12u, 13u})
        relation("InputChannel", ch, 0);
}

} // namespace
