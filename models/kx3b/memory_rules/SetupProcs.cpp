// The setup element (selected channel, edit mode, monitor), monitor presets,
// momentary keys, pages, the surround monitor and further system commands.
#include "PairLink.h"
#include "Rules.h"

namespace kx3b::rules {

namespace {

void Mark(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, uint32_t planes)
{
    if (CElement* x = e[0]->Memory()->Element(element))
        x->MarkChanged(channel, parameter, planes);
}

int32_t LinkMode(ElementTable e) { return G(e, 147, 0, 0); }

// Parameter 4 or 5 (monitor A) into 9 or 10 (monitor B) by the link mode.
void FollowMonitorA(ElementTable e, uint32_t parameter, int32_t value, uint32_t planes)
{
    const int32_t mode = LinkMode(e);
    if (mode == 1)
        W(e, 287, 0, parameter + 5, value, planes);
    else if (mode == 2)
        W(e, 287, 0, parameter + 5, value ^ 1, planes);
}

void CancelMomentaryKeys(ElementTable e, uint32_t planes)
{
    if (G(e, 326, 0, 0) == 1)
        W(e, 326, 0, 0, 0, planes);
    if (G(e, 326, 0, 1) == 1) {
        W(e, 287, 0, 8, 0, planes);
        W(e, 326, 0, 1, 0, planes);
    }
    if (G(e, 325, 0, 0) == 1)
        W(e, 325, 0, 0, 0, planes);
    if (G(e, 325, 0, 1) == 1) {
        W(e, 287, 0, 8, 1, planes);
        W(e, 325, 0, 1, 0, planes);
    }
}

// The input side flags and the group-1 cue follow a selected input.
void SelectInput(ElementTable e, int32_t input, uint32_t planes)
{
    W(e, 287, 0, 16, input, planes);
    W(e, 290, 0, 0, input, planes);
    if (input >= 48 && input <= 63)
        W(e, 287, 0, uint32_t(input / 2 - 3), input & 1, planes);
    if (input >= 56) {
        for (uint32_t ch = 0; ch + 4 < Channels(e, 212); ++ch)
            if (G(e, 212, ch, 0) != 0)
                Forced(e, 212, ch, 0, 0, planes);
    } else if (G(e, 350, 7, 0) == 1) {
        bool cued = false;
        for (uint32_t ch = 0; ch + 4 < Channels(e, 212); ++ch)
            cued = cued || G(e, 212, ch, 0) != 0;
        if (cued)
            Forced(e, 212, uint32_t(input), 0, 1, planes);
    }
}

void SelectStereoSide(ElementTable e, int32_t stereo, uint32_t planes)
{
    W(e, 287, 0, uint32_t(stereo / 2 + 29), stereo & 1, planes);
}

} // namespace

// 53: the setup element: selection, monitor links, edit mode.
bool SetupProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const int32_t v = r->value;
    const int32_t selected = G(e, 287, 0, 15);
    switch (r->parameter) {
    case 4:
    case 5: FollowMonitorA(e, r->parameter, v, planes); break;
    case 9:
    case 10:
        if (LinkMode(e) != 1 && LinkMode(e) != 2)
            W(e, 287, 0, r->parameter == 9 ? 10 : 9, v, planes);
        break;
    case 8:
        if (G(e, 146, 21, 0) == 1)
            W(e, 287, 0, 11, v, planes);
        if (v == 1 && G(e, 325, 0, 0) == 1) {
            W(e, 325, 0, 0, 0, planes);
            W(e, 325, 0, 1, 0, planes);
        } else if (v == 0 && G(e, 326, 0, 0) == 1) {
            W(e, 326, 0, 0, 0, planes);
            W(e, 326, 0, 1, 0, planes);
        }
        break;
    case 12: W(e, 174, 0, 4, v, planes); break;
    case 15:
        if (v < 0 || v >= 100)
            return true;
        if (v < 64) {
            SelectInput(e, v, planes);
        } else {
            if (v < 88) {
                W(e, 287, 0, 18, v - 64, planes);
                W(e, 290, 0, 1, v - 64, planes);
                if (G(e, 146, 42, 0) == 1)
                    W(e, 287, 0, 2, v - 64, planes);
            } else if (v < 96) {
                W(e, 287, 0, 19, v - 88, planes);
            } else {
                W(e, 287, 0, 20, v - 96, planes);
                SelectStereoSide(e, v - 96, planes);
            }
            W(e, 287, 0, 17, v - 64, planes);
        }
        W(e, 287, 0, 15, v, planes);
        CancelMomentaryKeys(e, planes);
        break;
    case 16:
        if (selected < 64) {
            W(e, 287, 0, 15, v, planes);
            SelectInput(e, v, planes);
        }
        CancelMomentaryKeys(e, planes);
        break;
    case 17:
        if (v < 24) {
            W(e, 287, 0, 18, v, planes);
        } else if (v < 32) {
            W(e, 287, 0, 19, v - 24, planes);
        } else {
            W(e, 287, 0, 20, v - 32, planes);
            SelectStereoSide(e, v - 32, planes);
        }
        if (selected >= 64)
            W(e, 287, 0, 15, v + 64, planes);
        CancelMomentaryKeys(e, planes);
        break;
    case 18:
    case 19:
    case 20: {
        static constexpr int32_t kOutput[3] = {0, 24, 32}, kCode[3] = {64, 88, 96};
        const uint32_t k = r->parameter - 18;
        W(e, 287, 0, 17, v + kOutput[k], planes);
        if (k == 2)
            SelectStereoSide(e, v, planes);
        if (selected >= 64)
            W(e, 287, 0, 15, v + kCode[k], planes);
        CancelMomentaryKeys(e, planes);
        break;
    }
    case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: {
        const int32_t code = 48 + 2 * int32_t(r->parameter - 21) + (v == 1 ? 1 : 0);
        W(e, 287, 0, 15, code, planes);
        W(e, 287, 0, 16, code, planes);
        W(e, 290, 0, 0, code, planes);
        break;
    }
    case 29:
    case 30: {
        const int32_t code = 96 + 2 * int32_t(r->parameter - 29) + (v == 1 ? 1 : 0);
        W(e, 287, 0, 15, code, planes);
        W(e, 287, 0, 20, code - 96, planes);
        break;
    }
    case 31: case 32: case 33: case 34:
        for (uint32_t q = 3; q <= 6; ++q)
            W(e, 179, r->parameter - 31, q, 0, planes);
        break;
    case 38:
        W(e, 288, 0, 0, 0, planes);
        for (uint32_t ch = 0; ch < Channels(e, 327); ++ch)
            for (uint32_t q = 0; q < Params(e, 327); ++q)
                W(e, 327, ch, q, 0, planes);
        break;
    case 39: {
        if (v < 1 || v > 6)
            break;
        const uint32_t preset = uint32_t(v - 1);
        for (uint32_t i = 0; i < 8; ++i)
            if (const int32_t s = G(e, 157, preset, i); s != -1)
                W(e, 158, 0, i, s, planes);
        if (const int32_t a = G(e, 157, preset, 9); a != 0) {
            W(e, 287, 0, 4, a - 1, planes);
            FollowMonitorA(e, 4, a - 1, planes);
        }
        if (const int32_t s = G(e, 157, preset, 10); s != 0) {
            const int32_t side = (s - 1) & 1;
            W(e, 287, 0, 5, side, planes);
            FollowMonitorA(e, 5, side, planes);
        }
        break;
    }
    case 42: {
        W(e, 287, 0, 42, v, planes);
        CMixerMemory* m = e[0]->Memory();
        CLibraryBase* scenes = m->Library(0);
        if (v == 1) {
            // Stores, undos and entry edits made while editing are told apart
            // from those made before.
            if (scenes != nullptr) {
                scenes->SetStoredOverData(false);
                scenes->SetStoreUndone(false);
                scenes->SetEdited(false);
            }
            for (uint32_t id = 0; id < m->ElementCount(); ++id)
                if (CElement* x = m->Element(id); x && x->HasAlternateSet()) {
                    x->CopyToAlternate();
                    x->ClearAllChanged(kAllPlanes);
                }
            static constexpr uint32_t kShadows[5][2] = {{39, 333}, {62, 334}, {81, 335}, {95, 336}, {111, 337}};
            MainBufferOverride live(e);
            for (const auto& row : kShadows)
                for (uint32_t ch = 0; ch < Channels(e, row[0]); ++ch)
                    W(e, row[1], ch, 0, G(e, row[0], ch, 0), planes);
            for (uint32_t ch = 0; ch < Channels(e, 38); ++ch)
                W(e, 338, ch, 1, G(e, 38, ch, 1), planes);
        } else if (v == 0) {
            // The edits go back into the live values, marked where they differ.
            ProtectOverride quiet(e, true);
            for (uint32_t id = 0; id < m->ElementCount(); ++id) {
                CElement* x = m->Element(id);
                if (x == nullptr || !x->HasAlternateSet() || id == 287)
                    continue;
                for (uint32_t ch = 0; ch < x->ChannelCount(); ++ch)
                    for (uint32_t q = 0; q < x->ParamCount(); ++q) {
                        const int32_t edit = x->GetAlternateValue(ch, q, true);
                        if (edit != x->GetPrimaryValue(ch, q, true)) {
                            x->WriteRawValue(ch, q, edit, CElement::kPrimary);
                            x->MarkChanged(ch, q, kAllPlanes);
                        }
                    }
            }
            W(e, 302, 0, 0, G(e, 302, 0, 1), planes);
            // Elements 291 and 302 keep no edit values, so the library states
            // written while editing are live already. A scene stored over, or
            // a store undone, while editing leaves no store to undo once the
            // edits are applied.
            if (scenes != nullptr && (scenes->GetStoredOverData() || scenes->GetStoreUndone()))
                W(e, 302, 0, 4, G(e, 302, 0, 4) & ~1, planes);
            Mark(e, 302, 0, 4, planes);
        }
        if (!ProtectOverrideOn(e))
            Post(e, 41, {uint32_t(v), 287, 42});
        break;
    }
    default: break;
    }
    return true;
}

// 8, 9: momentary monitor keys: a press that may act sets the monitor
// switch (287 parameter 8) and remembers it; the release sets it back.
namespace {
void MomentaryKey(ElementTable e, const ValueRecord* r, uint32_t planes, bool mayPress, int32_t pressed)
{
    if (r->parameter != 0)
        return;
    if (r->value == 1 && mayPress) {
        Forced(e, 287, 0, 8, pressed, planes);
        W(e, r->elementId, 0, 1, 1, planes);
    } else if (r->value == 0 && G(e, r->elementId, 0, 1) == 1) {
        Forced(e, 287, 0, 8, pressed ^ 1, planes);
        W(e, r->elementId, 0, 1, 0, planes);
    }
}
} // namespace

bool MomentaryKeyBProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    MomentaryKey(e, r, planes, G(e, 287, 0, 15) <= 95 && G(e, 287, 0, 8) == 0, 1);
    return true;
}
bool MomentaryKeyAProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    MomentaryKey(e, r, planes, G(e, 287, 0, 8) == 1, 0);
    return true;
}

// 99: monitor switches of element 146.
bool MonitorSwitchProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->channel == 21 && r->value == 1)
        W(e, 287, 0, 11, G(e, 287, 0, 8), planes);
    else if (r->channel == 22)
        W(e, 174, 0, 5, r->value, planes);
    else if (r->channel == 42 && r->value == 1)
        W(e, 287, 0, 2, G(e, 287, 0, 18), planes);
    return true;
}

// 118: element 174 mirrored into the setup and monitor switches.
bool Monitor174Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter == 4)
        W(e, 287, 0, 12, r->value, planes);
    else if (r->parameter == 5)
        W(e, 146, 22, 0, r->value, planes);
    return true;
}

// 14: the monitor preset being recalled follows its edits.
bool MonitorPresetProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (G(e, 287, 0, 39) != int32_t(r->channel) + 1)
        return true;
    if (r->parameter <= 7 && r->value != -1)
        W(e, 158, 0, r->parameter, r->value, planes);
    else if (r->parameter == 9 && r->value != 0)
        W(e, 287, 0, 4, r->value - 1, planes);
    else if (r->parameter == 10 && r->value >= 1 && r->value <= 8)
        W(e, 287, 0, 5, (r->value ^ 1) & 1, planes);
    return true;
}

namespace {
constexpr uint32_t Code(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}
bool IsEffectPage(uint32_t page) { return page == Code("EFFA") || page == Code("EFFL") || page == Code("EFFP"); }

void ReleaseCues(ElementTable e, uint32_t element, uint32_t planes)
{
    for (uint32_t ch = 0; ch < Channels(e, element); ++ch)
        if (G(e, element, ch, 0) != 0) {
            Post(e, 45, {element, ch, 0, uint32_t(G(e, element, ch, 0))});
            Forced(e, element, ch, 0, 0, planes);
        }
}
} // namespace

// 4: leaving a page ends what it started.
bool PageProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter != 0)
        return true;
    const uint32_t left = uint32_t(G(e, 279, r->channel, 0)), next = uint32_t(r->value);
    if (left == Code("GEQP") && G(e, 287, 0, 41) == 0) {
        W(e, 287, 0, 40, 0, planes);
        W(e, 287, 0, 48, 0, planes);
        Mark(e, 287, 0, 40, planes);
        Mark(e, 287, 0, 48, planes);
    }
    struct Clear {
        uint32_t page, parameter, unless;
    };
    static const Clear kClears[] = {
        {Code("IGRC"), 3, 0}, {Code("IGRD"), 0, Code("OGRD")}, {Code("IGRE"), 2, 0}, {Code("IGRM"), 1, Code("OGRM")},
        {Code("OGRC"), 5, 0}, {Code("OGRD"), 0, Code("IGRD")}, {Code("OGRE"), 4, 0}, {Code("OGRM"), 1, Code("IGRM")},
    };
    for (const Clear& c : kClears)
        if (left == c.page && (c.unless == 0 || next != c.unless))
            for (uint32_t ch = 0; ch < Channels(e, 327); ++ch)
                W(e, 327, ch, c.parameter, 0, planes);
    if (left == Code("IGTP"))
        ReleaseCues(e, 212, planes);
    if (left == Code("MDGP"))
        W(e, 162, 0, 2, 0, planes);
    if (left == Code("MDME") && (G(e, 197, 0, 7) < 2 || G(e, 197, 0, 7) > 6))
        ReleaseCues(e, 214, planes);
    if (left == Code("MDRM"))
        for (uint32_t ch = 0; ch < Channels(e, 179); ++ch)
            for (uint32_t q = 3; q <= 6; ++q)
                W(e, 179, ch, q, 0, planes);
    if (next == Code("GEQP")) {
        Mark(e, 287, 0, 40, planes);
        Mark(e, 287, 0, 48, planes);
    }
    if (IsEffectPage(left) && !IsEffectPage(next))
        ReleaseCues(e, 213, planes);
    return true;
}

// 128: the surround monitor settings.
bool SurroundMonitorProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const int32_t mode = G(e, 23, 0, 0);
    const bool quiet = ProtectOverrideOn(e);
    int32_t& v = r->value;
    switch (r->parameter) {
    case 0:
        if (mode == 0)
            v = 2;
        else if (mode == 1 && v != 1 && v != 2)
            v = 1;
        else if (mode == 2 && (v < 0 || v > 2))
            v = 0;
        else if (mode == 3 && (v < 0 || v > 3))
            v = 3;
        return true;
    case 29: {
        if (quiet || v < 0 || v > 3)
            return true;
        static constexpr int32_t kSpeakers[4][8] = {{1, 1, 1, 1, 1, 0, 0, 10}, {1, 1, 1, 3, 1, 0, 0, 10},
                                                    {1, 1, 1, 1, 1, -3, -3, 10}, {1, 1, 1, 3, 1, -3, -3, 10}};
        for (uint32_t i = 0; i < 8; ++i)
            W(e, 221, 0, 31 + i, kSpeakers[v][i], planes);
        return true;
    }
    case 41: {
        if (v != 1 || quiet || mode < 0 || mode > 3)
            return true;
        const uint32_t soloed = mode == 0 ? 2 : mode == 1 ? 4 : mode == 2 ? 6 : 7;
        for (uint32_t ch = 0; ch < 8; ++ch)
            W(e, 223, ch, 3, ch < soloed ? 1 : 0, planes);
        return true;
    }
    case 43:
        if (v == 1) {
            if (G(e, 267, 0, 12) == 0)
                return false;
            W(e, 221, 0, 44, G(e, 267, 0, 12), planes);
            W(e, 221, 0, 45, 1, planes);
        } else if (v == 0) {
            W(e, 221, 0, 45, 0, planes);
        }
        return true;
    case 44:
        if (G(e, 221, 0, 43) == 1) {
            if (v == 0)
                return false;
            W(e, 221, 0, 45, G(e, 267, 0, 12) == v ? 1 : 0, planes);
        }
        return true;
    case 45:
        if (v == 1 && G(e, 221, 0, 43) == 0)
            return false;
        if (v == 0 && G(e, 221, 0, 44) == G(e, 267, 0, 12))
            return false;
        return true;
    case 46:
        if (!quiet && v == 0 && G(e, 221, 0, 47) == 1)
            W(e, 221, 0, 47, 0, planes);
        return true;
    case 47:
        if (quiet)
            return true;
        if (v != 0) {
            if (G(e, 221, 0, 46) == 0)
                W(e, 221, 0, 46, 1, planes);
            v = 1;
        } else if (G(e, 221, 0, 46) == 1) {
            W(e, 221, 0, 46, 0, planes);
        }
        return true;
    default: return true;
    }
}

// 127: the surround monitor channels' solo and level.
bool SurroundMonitorChannelProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter == 4) {
        if (G(e, 221, 0, 47) == 1) {
            W(e, 221, 0, 47, 0, planes);
            W(e, 221, 0, 46, 0, planes);
            r->value = G(e, 223, r->channel, 4);
        }
        return true;
    }
    if (r->parameter != 3 || ProtectOverrideOn(e))
        return true;
    const int32_t mode = G(e, 23, 0, 0);
    if (mode < 0 || mode > 3)
        return false;
    const uint32_t format = mode == 0 ? 2 : mode == 1 ? 4 : mode == 2 ? 6 : 7;
    if (r->channel >= format || G(e, 221, 0, 41) == 0)
        return true;
    uint32_t soloed = 0;
    for (uint32_t ch = 0; ch < format; ++ch)
        soloed += G(e, 223, ch, 3) != 0;
    auto others = [&](int32_t value) {
        for (uint32_t ch = 0; ch < format; ++ch)
            if (ch != r->channel)
                W(e, 223, ch, 3, value, planes);
    };
    if (soloed >= 2) {
        others(0);
        r->value = 1;
    } else if (soloed == 1) {
        if (r->value == 1) {
            others(0);
        } else {
            others(1);
            r->value = 1;
        }
    }
    return true;
}

} // namespace kx3b::rules
