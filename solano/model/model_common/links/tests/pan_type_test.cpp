// A pan type change of a stereo pair: "PAN" puts the first channel hard left
// and the second hard right in its stereo pan and in its sends to every
// stereo-linked mix and matrix, any other type centres them; a channel out
// of a pair keeps its pans.
#include <string>
#include <vector>

#include "MMSLinkPluginManager.h"
#include "shared_console.h"

using namespace linktest;

namespace {

class PanTypeChange : public SharedConsoleTest {
protected:
    void pair(const char* kind, uint32_t first, bool on)
    {
        const std::string relation = std::string(kind) + "/Signal/Relation";
        set("Mixing", relation.c_str(), {first}, on ? 128 : 0);
        set("Mixing", relation.c_str(), {first + 1}, on ? 1 : 0);
    }
};

TEST_F(PanTypeChange, ThePairPansHardOrCentred)
{
    constexpr int32_t kHeld = 17;  // a pan that is neither hard nor centred
    constexpr uint32_t kLinkedMixes[] = {10, 11}, kLinkedMatrices[] = {4, 5}, kLoneMix = 12, kLoneMatrix = 6;
    struct Kind {
        const char* kind;
        uint32_t first;
        bool mixSends;
    };
    const Kind kinds[] = {{"InputChannel", 50, true}, {"Mix", 20, false}};
    pair("Mix", 10, true);
    pair("Matrix", 4, true);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        const std::string stereo = std::string(k.kind) + "/ToStereo/Pan";
        const std::string toMatrix = std::string(k.kind) + "/ToMatrix/Pan";
        const std::string type = std::string(k.kind) + "/ToStereo/PanType";
        auto holdPans = [&](uint32_t ch) {
            ParameterLink::ConversionWrites raw(console.links());
            set("Mixing", stereo.c_str(), {ch}, kHeld);
            for (uint32_t m : {kLinkedMatrices[0], kLinkedMatrices[1], kLoneMatrix})
                set("Mixing", toMatrix.c_str(), {ch, m}, kHeld);
            if (k.mixSends)
                for (uint32_t m : {kLinkedMixes[0], kLinkedMixes[1], kLoneMix})
                    set("Mixing", "InputChannel/ToMix/Pan", {ch, m}, kHeld);
        };
        auto expectPans = [&](uint32_t ch, int32_t pan, const char* when) {
            EXPECT_EQ(get("Mixing", stereo.c_str(), {ch}), pan) << when << " " << ch;
            for (uint32_t m : kLinkedMatrices)
                EXPECT_EQ(get("Mixing", toMatrix.c_str(), {ch, m}), pan) << when << " " << ch << " matrix " << m;
            EXPECT_EQ(get("Mixing", toMatrix.c_str(), {ch, kLoneMatrix}), kHeld) << when << " " << ch;
            if (!k.mixSends)
                return;
            for (uint32_t m : kLinkedMixes)
                EXPECT_EQ(get("Mixing", "InputChannel/ToMix/Pan", {ch, m}), pan) << when << " " << ch << " mix " << m;
            EXPECT_EQ(get("Mixing", "InputChannel/ToMix/Pan", {ch, kLoneMix}), kHeld) << when << " " << ch;
        };

        pair(k.kind, k.first, true);
        for (uint32_t ch : {k.first, k.first + 1})
            holdPans(ch);
        setText("Mixing", type.c_str(), {k.first}, "PAN");
        expectPans(k.first, -63, "PAN");
        expectPans(k.first + 1, 63, "PAN");
        for (uint32_t ch : {k.first, k.first + 1})
            holdPans(ch);
        setText("Mixing", type.c_str(), {k.first + 1}, "BALANCE");
        expectPans(k.first, 0, "BALANCE");
        expectPans(k.first + 1, 0, "BALANCE");
        pair(k.kind, k.first, false);

        // Out of a pair a pan type changes nothing else.
        holdPans(k.first + 4);
        setText("Mixing", type.c_str(), {k.first + 4}, "PAN");
        EXPECT_EQ(get("Mixing", stereo.c_str(), {k.first + 4}), kHeld);
        EXPECT_EQ(get("Mixing", toMatrix.c_str(), {k.first + 4, kLinkedMatrices[0]}), kHeld);
    }
    pair("Mix", 10, false);
    pair("Matrix", 4, false);
}

} // namespace
