// Related handlers of input ports, head amps and receivers, and the further
// small rules of setup and scene elements (commands, mirrors, limits, the two
// setup records 281 and 283).
#include "DefaultProcs.h"
#include "TqRelated.h"

namespace vega::tq {
namespace {

using R = ChangeRecord;

// ---------------------------------------------------------------- ports and head amps

struct PortTargets {
    MemAddress gain, phantom, hpfOn, hpfFreq, compOn, compGain;
    bool ok = false;
};
PortTargets Lookup(const Tq& t, uint32_t input)
{
    PortTargets p;
    p.ok = memResolvePortAddresses(t.el, uint32_t(t.Raw(148, input, 0)), &p.gain, &p.phantom, &p.hpfOn, &p.hpfFreq,
                                   &p.compOn, &p.compGain) != 0;
    return p;
}
const MemAddress* TargetOf(const PortTargets& p, uint32_t k)
{
    switch (k) {
    case 0: return &p.phantom;
    case 1: return &p.gain;
    case 6: return &p.compOn;
    case 7: return &p.compGain;
    default: return nullptr;
    }
}
void WriteTarget(const Tq& t, const MemAddress* a, int32_t v, uint32_t planes)
{
    if (a && a->Complete()) t.Put(a->element, a->channel, a->parameter, v, planes);
}
// A change of the compensation switch (k = 6) while parameter 5 is set:
// switching on keeps the gain in 7, off brings it back. wasOn is the switch
// before the change, which the mirror may already have taken.
bool SwapGainCompensation(const Tq& t, uint32_t ch, uint32_t k, int32_t value, bool wasOn, uint32_t planes)
{
    if (k != 6 || t.Raw(479, ch, 5) == 0 || wasOn == (value != 0)) return false;
    if (value != 0) t.Put(479, ch, 7, t.Raw(479, ch, 1), planes);
    else t.Put(479, ch, 1, t.Raw(479, ch, 7), planes);
    return true;
}
// Limits a step (in tenths) to [low, high] around zero: the part of it that fits.
int32_t FitStep(int32_t step, int64_t low, int64_t high)
{
    if (step > 0) return int32_t(std::max<int64_t>(0, std::min<int64_t>(step, high)));
    if (step < 0) return int32_t(std::min<int64_t>(0, std::max<int64_t>(step, low)));
    return 0;
}
// The part of a gain step an input allows: its gain range, and with gain
// compensation on (479 parameter 6 and element 730) the room its digital gain
// (57 parameter 1) has to move the other way.
int32_t GainCompensationRange(const Tq& t, uint32_t input, int32_t step)
{
    const int64_t gain = t.Raw(479, input, 1);
    step = FitStep(step, t.Min(479, input, 1) - gain, t.Max(479, input, 1) - gain);
    if (t.Raw(479, input, 6) != 0 && t.Raw(730, input, 0) != 0) {
        const int64_t digital = t.Raw(57, input, 1);
        step = FitStep(step, digital - t.Max(57, input, 1), digital - t.Min(57, input, 1));
    }
    return step;
}
// A gain change of the mirror (479, ch, 1) as one step for every input in use
// behind the same port (and, when group counts, the members of ch's port link
// group): the smallest step they all allow. The record's value becomes the
// gain plus that step, and with compensation on ch's digital gain moves back
// by it. Returns the step (0: nothing can move).
int32_t ApplyGainStep(const Tq& t, R& r, bool group, uint32_t planes)
{
    const uint32_t ch = r.channel;
    const int32_t gain = t.Raw(479, ch, 1);
    int32_t step = GainCompensationRange(t, ch, r.value - gain);
    const int32_t code = t.Raw(148, ch, 0);
    const int32_t linkGroup = t.Raw(143, ch, 0);
    const bool grouped = group && linkGroup > 0 && (t.Raw(22, uint32_t(linkGroup - 1), 0) & 0x800) != 0;
    for (uint32_t i = 0; i < 88 && step != 0; ++i) {
        if (i == ch || t.Raw(479, i, 4) == 0) continue;
        if (t.Raw(148, i, 0) == code || (grouped && t.Raw(143, i, 0) == linkGroup))
            step = GainCompensationRange(t, i, step);
    }
    if (step == 0) return 0;
    r.value = gain + step;
    if (t.Raw(479, ch, 6) != 0 && t.Raw(730, ch, 0) != 0) t.Set(57, ch, 1, t.Raw(57, ch, 1) - step, planes);
    return step;
}
// Every other input 0-87 patched to ch's port. With skipGroup the members of
// ch's port link group are passed over when the group's settings carry 0x800:
// the link itself writes those.
template <typename F>
void ForEachSharingInput(const Tq& t, uint32_t ch, bool skipGroup, F&& f)
{
    const int32_t code = t.Raw(148, ch, 0), group = t.Raw(143, ch, 0);
    const bool groupLinks = skipGroup && group > 0 && (t.Raw(22, uint32_t(group - 1), 0) & 0x800) != 0;
    for (uint32_t i = 0; i < 88; ++i) {
        if (i == ch || t.Raw(148, i, 0) != code) continue;
        if (groupLinks && t.Raw(143, i, 0) == group) continue;
        f(i);
    }
}
// A mirror change (479, j, k, v) written to the other inputs on j's port.
void FollowSamePort(const Tq& t, uint32_t j, uint32_t k, int32_t v, uint32_t planes)
{
    ForEachSharingInput(t, j, true, [&](uint32_t i) { t.Put(479, i, k, v, planes); });
}
// Port value set of a mirror change (479, ch, k, v).
bool PortValueSet(const Tq& t, R& r, uint32_t planes, bool link, bool writeTarget, bool compensate, bool* stop)
{
    const uint32_t ch = r.channel, k = r.parameter;
    if (stop) *stop = false;
    if (k == 4) return true;
    const PortTargets targets = Lookup(t, ch);
    if (!targets.ok) {
        if (stop) *stop = true;
        return false;
    }
    int32_t step = 0;
    if (compensate && !t.Bulk() && k == 1) {
        step = ApplyGainStep(t, r, link && t.Raw(393, ch, 0) == 0, planes);
        if (step == 0) return false;
    }
    // The switches as they were: the link writes the members' mirrors before
    // their callbacks run, and a member's port may be ch's.
    int32_t wasOn[88] = {};
    if (k == 6) t.RawColumn(479, 6, std::min<uint32_t>(88, t.Channels(479)), wasOn);
    const bool chWasOn = t.Raw(479, ch, 6) != 0;
    if (link) {
        const int32_t result = Propagate(t, planes, r, 2048, [&](uint32_t j) {
            const bool swapped = SwapGainCompensation(t, j, k, r.value, j < 88 && wasOn[j] != 0, planes);
            const PortTargets tj = Lookup(t, j);
            if (!tj.ok) return;
            if (const MemAddress* a = TargetOf(tj, k)) {
                const int32_t v = t.Raw(479, j, k);
                WriteTarget(t, a, v, planes);
                FollowSamePort(t, j, k, v, planes);
            }
            if (swapped) {
                WriteTarget(t, &tj.compGain, t.Raw(479, j, 7), planes);
                WriteTarget(t, &tj.gain, t.Raw(479, j, 1), planes);
            }
        });
        if (result < 0) return false;
    }
    const bool swapped = SwapGainCompensation(t, ch, k, r.value, chWasOn, planes);
    ForEachSharingInput(t, ch, link && t.Raw(393, ch, 0) == 0, [&](uint32_t i) {
        const bool was = t.Raw(479, i, 6) != 0;
        t.Put(479, i, k, r.value, planes);
        if (compensate && step != 0) t.Set(57, i, 1, t.Raw(57, i, 1) - step, planes);
        SwapGainCompensation(t, i, k, r.value, was, planes);
    });
    if (writeTarget) {
        if (const MemAddress* a = TargetOf(targets, k)) WriteTarget(t, a, r.value, planes);
        else return true;
    }
    if (swapped) {
        WriteTarget(t, &targets.compGain, t.Raw(479, ch, 7), planes);
        WriteTarget(t, &targets.gain, k == 1 ? r.value : t.Raw(479, ch, 1), planes);
    }
    return true;
}
bool Row12(CElement* const* e, R& r, uint32_t planes) { return PortValueSet(Tq(e), r, planes, true, true, true, nullptr); }
bool Row109(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 0 || t.Bulk()) return true;
    PortTargets p;
    p.ok = memResolvePortAddresses(e, uint32_t(r.value), &p.gain, &p.phantom, &p.hpfOn, &p.hpfFreq, &p.compOn,
                                   &p.compGain) != 0;
    const uint32_t ch = r.channel;
    auto value = [&](const MemAddress& a, int32_t fallback) {
        return a.Complete() ? t.Val(a.element, a.channel, a.parameter) : fallback;
    };
    if (t.Raw(780, 0, 0) != 0 && p.ok) {
        auto carry = [&](const MemAddress& a, uint32_t k) {
            if (a.Complete())
                if (CElement* el = t.E(a.element)) el->SetValueCore(a.channel, a.parameter, t.Raw(479, ch, k), planes, true, 0, true);
        };
        carry(p.phantom, 0);
        carry(p.gain, 1);
        carry(p.hpfFreq, 2);
        carry(p.hpfOn, 3);
        if (p.compOn.Complete() && p.compGain.Complete()) carry(p.compOn, 6), carry(p.compGain, 7);
    }
    t.Put(479, ch, 4, p.ok && p.gain.Complete() && p.phantom.Complete(), planes);
    t.Put(479, ch, 5, p.ok && p.compOn.Complete() && p.compGain.Complete(), planes);
    t.Put(479, ch, 0, p.ok ? value(p.phantom, 0) : 0, planes);
    t.Put(479, ch, 1, p.ok ? value(p.gain, 0) : 0, planes);
    t.Put(479, ch, 2, p.ok ? value(p.hpfFreq, 28) : 28, planes);
    t.Put(479, ch, 3, p.ok ? value(p.hpfOn, 0) : 0, planes);
    t.Put(479, ch, 6, p.ok ? value(p.compOn, 0) : 0, planes);
    t.Put(479, ch, 7, p.ok ? value(p.compGain, 0) : 0, planes);
    if (CElement* w = t.Writer()) w->SetElementValue(730, ch, 0, 0, planes);
    // The receiver that now feeds the channel, for the receiver data written next.
    if (TqRuleState* state = StateOf(t.mem); state && state->networkPorts)
        state->networkPorts->UpdateChannel(ch, r.value);
    if (CElement* w = t.Writer()) w->SetElementValue(148, ch, 0, r.value, planes);
    if (!t.Bulk()) memRefreshReceiverInputs(e, planes);
    t.Mark(148, ch, 0, planes | 0x10);
    return true;
}
void OutputsFromConsoleInput(const Tq& t, uint32_t n, uint32_t element, uint32_t p, int32_t v, uint32_t planes)
{
    for (uint32_t i = 0; i < 64 && i < t.Channels(160); ++i) {
        if (t.Raw(160, i, 0) - 407 != int32_t(n)) continue;
        if (element == 46 && p <= 3) t.Put(788, i, p, v, planes);
        else if (element == 759 && p <= 2) t.Put(788, i, p + 5, v, planes);
    }
}
bool ConsoleInput(const Tq& t, R& r, uint32_t planes, uint32_t kind)
{
    const uint32_t n = r.channel;
    if (n > 31) return true;
    const int32_t code = n < 8 ? int32_t(65 + n) : int32_t(185 + n);
    for (uint32_t i = 0; i < 96 && i < t.Channels(148); ++i) {
        if (t.Raw(148, i, 0) != code) continue;
        R m{479, i, kind, r.value};
        bool stop = false;
        const bool ok = PortValueSet(t, m, planes, false, false, false, &stop);
        if (ok) {
            t.Put(479, i, kind, m.value, planes);
            r.value = m.value;
        } else {
            OutputsFromConsoleInput(t, n, r.elementId, r.parameter, r.value, planes);
        }
        return ok || stop;
    }
    return true;
}
bool Row62(CElement* const* e, R& r, uint32_t planes) { return ConsoleInput(Tq(e), r, planes, r.parameter); }
bool Row61(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    OutputsFromConsoleInput(t, r.channel, 759, r.parameter, r.value, planes);
    uint32_t kind = 5;
    if (r.parameter == 1) {
        CElement* w = t.Writer();
        if (w && r.value != 0) w->SetElementValue(759, r.channel, 2, t.Raw(46, r.channel, 1), planes);
        else if (w) w->SetElementValue(46, r.channel, 1, t.Raw(759, r.channel, 2), planes);
        kind = 6;
    } else if (r.parameter == 2) {
        kind = 7;
    }
    return ConsoleInput(t, r, planes, kind);
}
bool Row211(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    uint32_t k = r.parameter, kind, base;
    if (k >= 4 && k <= 11) kind = 1, base = 4;
    else if (k >= 12 && k <= 19) kind = 3, base = 12;
    else if (k >= 20 && k <= 27) kind = 2, base = 20;
    else if (k >= 28 && k <= 35) kind = 0, base = 28;
    else if (k >= 36 && k <= 43) kind = 6, base = 36;
    else if (k >= 44 && k <= 51) kind = 7, base = 44;
    else return true;
    // A unit may span slots: its device and its rows count from its first slot.
    uint32_t slot = r.channel >> 2;
    if (const TqRuleState* state = StateOf(t.mem); state && state->rack.getRackMasterSlot) {
        uint8_t master = 255;
        state->rack.getRackMasterSlot(state->rack.context, slot, &master);
        if (master < 8) slot = master;
    }
    const int32_t device = t.Raw(217, slot, 0);
    char name[9] = "        ";
    bool found = false;
    for (uint32_t d = 0; d < t.Channels(216); ++d)
        if (t.Raw(216, d, 0) == device) {
            memReadName8(t.mem, 216, d, 1, name);
            found = true;
            break;
        }
    if (!found) return true;
    DeviceAttributes a;
    uint32_t low, high;
    const auto lookup = t.mem->ModelExtras().lookupDevice;
    if (lookup && lookup(name, &a) && a.genericUnit) low = 0, high = 63;
    else if (std::memcmp(name, "WB9     ", 8) == 0) low = 32, high = 63;
    else if (std::memcmp(name, "WB2     ", 8) == 0) low = 16, high = 31;
    else return true;
    for (uint32_t j = 0; j < 88 && j < t.Channels(148); ++j) {
        const int32_t c = t.Raw(148, j, 0);
        if (c < 1 || c > 64) continue;
        const uint32_t w = uint32_t(t.Raw(218, 0, uint32_t(c - 1)));
        const uint32_t p = w & 0xFF;
        if (int32_t((w >> 8) & 0xFF) != device || p < low || p > high) continue;
        if ((p - low) / 8 + 4 * slot != r.channel || ((p - low) & 7) + base != k) continue;
        R m{479, j, kind, r.value};
        bool stop = false;
        const bool ok = PortValueSet(t, m, planes, false, false, false, &stop);
        if (ok) t.Put(479, j, kind, m.value, planes), r.value = m.value;
        return ok || stop;
    }
    return true;
}
bool Row177(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    t.Put(217, r.channel, r.parameter, r.value, planes);
    if (r.parameter == 0) {
        for (uint32_t d = 0; d < t.Channels(216); ++d) {
            if (t.Raw(216, d, 0) != r.value) continue;
            char name[9];
            memReadName8(t.mem, 216, d, 1, name);
            DeviceAttributes a;
            const auto lookup = t.mem->ModelExtras().lookupDevice;
            if (lookup && lookup(name, &a)) {
                if (!a.slotFlag && r.channel + 6 < t.Channels(478)) t.Put(478, r.channel + 6, 0, 0, planes);
                for (uint32_t row = 4 * r.channel; row < 4 * r.channel + 4 && row < t.Channels(178); ++row) {
                    if (!a.compensationPair)
                        for (uint32_t p = 36; p <= 51; ++p) t.Put(178, row, p, t.Default(178, row, p), planes);
                    for (uint32_t k = 0; k < 8; ++k) {
                        if (!a.highPassFrequency) t.Put(178, row, 20 + k, 28, planes);
                        if (!a.highPassSwitch) t.Put(178, row, 12 + k, 0, planes);
                    }
                }
            }
            break;
        }
    }
    if (t.Has(479) && t.Has(148)) memRebuildInputHeadAmps(e, planes);
    return true;
}
bool Row176(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (t.Bulk()) return true;
    const uint32_t ch = r.channel;
    if (r.parameter == 14) {
        for (uint32_t i = 0; i < 64; ++i) {
            const uint32_t w = uint32_t(t.Raw(218, 0, i));
            if (int32_t((w >> 8) & 0xFF) == t.Raw(216, ch, 0) && int32_t(w & 0xFF) >= r.value) {
                t.Put(712, 0, i, 0xFFFF, 256);
            }
        }
    }
    if ((r.parameter == 0 || r.parameter == 2) && ch <= 23) {
        char name[9];
        memReadName8(t.mem, 216, ch, 1, name);
        // The change is not stored yet: the model it leaves the device with.
        if (r.parameter == 2) StoreBE32(reinterpret_cast<uint8_t*>(name + 4), uint32_t(r.value));
        const uint32_t firstInvalid = memWirelessChannelCount(name);
        for (uint32_t id = 922; id <= 926; ++id)
            for (uint32_t c = 0; c < t.Channels(id); ++c) {
                const uint32_t w = uint32_t(t.Raw(id, c, 0)) & 0xFFFF;
                if ((w >> 8) == ch && (w & 0xFF) >= firstInvalid && w != 0xFFFF)
                    if (CElement* el = t.E(id)) el->SetValueCore(c, 0, 0xFFFF, planes, true, 0, true);
            }
    }
    memRefreshReceiverInputs(e, planes);
    if (r.parameter <= 2) {
        for (uint32_t id : {935u, 941u})
            if (CElement* el = t.E(id)) el->SetValueCore(ch, 0, 0, planes, false, 0, true);
    }
    if ((r.parameter == 0 && r.value == 255) || r.parameter == 1 || r.parameter == 2)
        for (uint32_t p = 0; p < t.Params(713); ++p) t.Put(713, ch, p, 0xFFFF, planes);
    return true;
}
bool Row154(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    t.Put(218, r.channel, r.parameter, r.value, planes);
    if (t.Has(479) && t.Has(148)) memRebuildInputHeadAmps(e, planes);
    if (TqRuleState* state = StateOf(t.mem); state && state->networkPorts) state->networkPorts->UpdateAll();
    if (!t.Bulk()) memRefreshReceiverInputs(e, planes);
    return true;
}
bool Row100(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.elementId < 922 || r.elementId > 926) {
        memErrorHook(kRelatedSource);
        return true;
    }
    if (CElement* w = t.Writer()) w->SetElementValue(r.elementId, r.channel, r.parameter, r.value, planes);
    if (!t.Bulk()) memRefreshReceiverInputs(e, planes);
    return true;
}
// Receiver of an input's port by its assignment word (word < 6144, channel below 32).
bool ReceiverOf(const Tq& t, uint32_t input, uint32_t* device, uint32_t* port)
{
    uint32_t element = 0, channel = 0;
    memDecodePortCode(t.Raw(148, input, 0), &element, &channel);
    if (!element) return false;
    const uint32_t w = uint32_t(t.Raw(element, channel, 0)) & 0xFFFF;
    if (w >= 6144 || (w & 0xFF) >= 32) return false;
    *device = w >> 8;
    *port = w & 0xFF;
    return true;
}
uint32_t ReceiverParam(uint32_t kind, uint32_t port, bool* ok)
{
    *ok = true;
    if (kind == 0) return port;
    if (kind >= 9 && kind <= 12) return 32 + 4 * port + (kind - 9);
    if (kind >= 1 && kind <= 5) return 160 + 32 * (kind - 1) + port;
    *ok = false;
    return 0;
}
// Inputs that share channel ch's network port: patched to the same code
// (1-64), or to a port whose receive-port word is the same assignment. Each
// gets the value raw in its own element at parameter k.
void CopyToSharingInputs(const Tq& t, uint32_t ch, uint32_t element, uint32_t k, int32_t value, uint32_t planes)
{
    const int32_t code = t.Raw(148, ch, 0);
    if (code < 1 || code > 64) return;
    const int32_t word = t.Raw(218, 0, uint32_t(code - 1));
    for (uint32_t i = 0; i < 88 && i < t.Channels(148); ++i) {
        if (i == ch) continue;
        const int32_t ci = t.Raw(148, i, 0);
        const bool shares = ci == code || (word != 0xFFFF && word != -1 && ci >= 1 && ci <= 64 &&
                                           t.Raw(218, 0, uint32_t(ci - 1)) == word);
        if (shares) t.Put(element, i, k, value, planes);
    }
}
// The network receiver of an input from the memory's port table; false (after
// the error hook when there is no table) when it has none.
bool NetworkReceiverOf(const Tq& t, uint32_t input, uint32_t* id, uint32_t* deviceChannel, uint32_t* index)
{
    const TqRuleState* state = StateOf(t.mem);
    if (!state || !state->networkPorts) {
        memErrorHook(kRelatedSource);
        return false;
    }
    return state->networkPorts->GetReceiver(input, id, deviceChannel, index);
}
bool Row232(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    bool ok;
    uint32_t device, port;
    if (ReceiverOf(t, r.channel, &device, &port)) {
        const uint32_t q = ReceiverParam(r.parameter, port, &ok);
        if (ok)
            if (CElement* el = t.E(887)) el->SetValueCore(device, q, r.value, planes, true, 0, true);
        return true;
    }
    uint32_t id, deviceChannel, index;
    if (!NetworkReceiverOf(t, r.channel, &id, &deviceChannel, &index)) return true;
    // The device is looked up by its id: the table's index may be older than the device list.
    for (uint32_t d = 0; d < t.Channels(216); ++d) {
        if (uint32_t(t.Raw(216, d, 0)) != id) continue;
        const uint32_t q = ReceiverParam(r.parameter, deviceChannel, &ok);
        if (ok && q < t.Params(887))
            if (CElement* w = t.Writer()) w->SetElementValue(887, d, q, r.value, planes);
        break;
    }
    CopyToSharingInputs(t, r.channel, 892, r.parameter, r.value, planes);
    return true;
}
bool Row236(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter == 11) return true;
    uint32_t device, port;
    if (ReceiverOf(t, r.channel, &device, &port))
        if (CElement* el = t.E(928)) el->SetValueCore(port + 32 * device, r.parameter, r.value, planes, true, 0, true);
    uint32_t id, deviceChannel, index;
    if (NetworkReceiverOf(t, r.channel, &id, &deviceChannel, &index) && deviceChannel + 32 * index < t.Channels(928))
        if (CElement* w = t.Writer()) w->SetElementValue(928, deviceChannel + 32 * index, r.parameter, r.value, planes);
    // The copy to the channels sharing the port goes into their own 929 at the
    // same parameter: 892 has another parameter layout.
    CopyToSharingInputs(t, r.channel, 929, r.parameter, r.value, planes);
    return true;
}
// Inputs whose network receiver (the port table's record) is device `device`
// of 216, at `port` when one is asked for.
template <typename F>
void ForEachNetworkReceiverInput(const Tq& t, uint32_t device, const uint32_t* port, F&& f)
{
    const TqRuleState* state = StateOf(t.mem);
    if (!state || !state->networkPorts) return;
    const uint32_t id = uint32_t(t.Raw(216, device, 0));
    for (uint32_t i = 0; i < 88; ++i) {
        uint32_t recordId = 0, deviceChannel = 0, index = 0;
        if (!state->networkPorts->GetReceiver(i, &recordId, &deviceChannel, &index)) continue;
        if (recordId == id && index == device && (!port || deviceChannel == *port)) f(i);
    }
}
// Device receiver data (row 234, element 887): the inputs the port table
// feeds from this device's receiver channel take the value, then every
// input's receiver data follow.
bool Row234(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    uint32_t kind = 0, port = 0;
    if (memReceiverParamKind(r.parameter, &kind, &port))
        ForEachNetworkReceiverInput(t, r.channel, &port, [&](uint32_t i) {
            if (CElement* w = t.Writer()) w->SetElementValue(892, i, kind, r.value, planes | 0x10);
        });
    if (CElement* w = t.Writer()) w->SetElementValue(r.elementId, r.channel, r.parameter, r.value, planes);
    memSyncReceiverInputs(e, int32_t(r.elementId), r.channel, r.parameter, planes);
    return true;
}
// Device port receiver data (row 235, element 928).
bool Row235(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (CElement* w = t.Writer()) w->SetElementValue(r.elementId, r.channel, r.parameter, r.value, planes);
    memSyncReceiverInputs(e, int32_t(r.elementId), r.channel, r.parameter, planes);
    return true;
}
// Further receiver data (rows 230, 231, 233: elements 948, 967, 949).
bool ReceiverExtras(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const bool perPort = r.elementId == 967 || r.elementId == 949;
    const uint32_t port = r.parameter <= 31 ? r.parameter : 0;
    const uint32_t target = r.elementId == 948 ? 6 : r.parameter > 31 ? 0 : r.elementId == 967 ? 8 : 7;
    ForEachNetworkReceiverInput(t, r.channel, perPort ? &port : nullptr, [&](uint32_t i) {
        if (CElement* w = t.Writer()) w->SetElementValue(892, i, target, r.value, planes | 0x10);
    });
    if (CElement* w = t.Writer()) w->SetElementValue(r.elementId, r.channel, r.parameter, r.value, planes);
    memSyncReceiverInputs(e, int32_t(r.elementId), r.channel, r.parameter, planes);
    return true;
}
bool Row111(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const int32_t model = t.Model() ? t.Model()->GetModelIndex() : -1;
    if (!t.Model() || !t.Model()->IsWBSeries() || (model != 3 && model != 4) || t.Tag() == 1) return true;
    const uint32_t low = model == 3 ? 32 : 16, high = model == 3 ? 63 : 31;
    const bool flag = r.channel >= low && r.channel <= high && r.value == int32_t(r.channel - low + 407);
    t.Put(788, r.channel, 4, flag, planes);
    t.Put(788, r.channel, 5, flag, planes);
    t.Put(788, r.channel, 8, 0, planes);
    return true;
}

// ---------------------------------------------------------------- further setup and scene rules

bool Row101(CElement* const* e, R& r, uint32_t planes)
{
    if (r.parameter <= 3) Tq(e).Mark(445, r.channel, r.parameter ^ 1u, planes);
    return true;
}
bool Row102(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 1 || r.value != 1) return true;
    const bool was = t.Bulk();
    t.SetBulk(false);
    for (uint32_t c = 0; c < t.Channels(436); ++c) t.Put(436, c, 0, 0, planes);
    t.SetBulk(was);
    t.Mark(435, r.channel, 1, 18);
    r.value = 0;
    return false;
}
bool Row120(CElement* const* e, R&, uint32_t planes)
{
    Tq t(e);
    for (uint32_t p = 0; p < t.Params(238); ++p)
        for (uint32_t c = 0; c < t.Channels(238); ++c) t.Put(238, c, p, t.StaticDefault(238, p), planes);
    return true;
}
bool Row121(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.channel < t.Channels(218) && r.parameter < t.Params(218)) t.Set(218, r.channel, r.parameter, r.value, planes);
    return true;
}
bool Row122(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.channel < t.Channels(219) && r.parameter < t.Params(219)) t.Put(219, r.channel, r.parameter, r.value, planes);
    return true;
}
bool Row124(CElement* const* e, R& r, uint32_t)
{
    Tq t(e);
    if (r.parameter != 3) return true;
    for (uint32_t id : {49u, 80u, 97u, 111u, 127u})
        for (uint32_t c = 0; c < t.Channels(id); ++c) t.Put(id, c, 2, r.value, 0);
    return true;
}
bool Row140(CElement* const* e, R& r, uint32_t planes)
{
    if (r.elementId != 862) memErrorHook(kRelatedSource);
    else Propagate(Tq(e), planes, r, 2);
    return true;
}
bool Row141(CElement* const* e, R& r, uint32_t planes)
{
    if (r.parameter == 2 || r.parameter == 9) Propagate(Tq(e), planes, r, kAllCategories);
    return true;
}
bool Row142(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    auto category = [](int32_t v) { return v >= 0 && v <= 2 ? 3 : v == 3 ? 0 : -1; };
    const int32_t before = category(t.Raw(808, r.channel, 0)), after = category(r.value);
    if (before < 0 || after < 0 || before == after) return true;
    const uint32_t in = 72 + 2 * r.channel;
    for (uint32_t c : {in, in ^ 1u}) {
        t.Put(54, c, 0, after, planes);
        t.Put(54, c, 1, 0, planes);
    }
    return true;
}
bool Row145(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter == 1) {
        const uint32_t old = uint32_t(t.Raw(811, r.channel, 1));
        uint32_t v = uint32_t(r.value);
        for (uint32_t i = 0; i < 8; ++i)
            if (((old ^ v) & (1u << i)) && t.Raw(41, i, 0) == 1) {
                if (v & (1u << i)) v |= 1u << (i ^ 1u);
                else v &= ~(1u << (i ^ 1u));
            }
        r.value = int32_t(v);
    }
    if (r.parameter > 1) return true;
    t.Put(811, r.channel, r.parameter, r.value, planes);
    BusLinkPropagator(t.mem, planes).SpreadGroup(int32_t(r.channel + 1));
    RefreshEffectiveOn(t, planes);
    return true;
}
bool Row146(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 0 || r.value < 1) return true;
    t.Put(810, r.channel, 0, r.value, planes);
    BusLinkPropagator link(t.mem, planes);
    link.JoinGroup(r.channel, r.value);
    link.PairColumns(r.channel, r.channel);
    RefreshEffectiveOn(t, planes);
    return true;
}
bool Row150(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    t.Put(174, r.channel, r.parameter, r.value, planes);
    t.Put(220, r.channel, r.parameter, r.value, planes);
    if (r.parameter == 0)
        for (uint32_t c = 0; c < t.Channels(220); ++c)
            if (c != r.channel && t.Raw(220, c, 0) == r.value) {
                t.Put(220, c, 0, 0, planes);
                t.Put(174, c, 0, 0, planes);
            }
    if (t.Has(479) && t.Has(148)) memRebuildInputHeadAmps(e, planes);
    return true;
}
bool Row151(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    t.Put(175, r.channel, 0, r.value, planes);
    if (r.value == 2) RoundHB632Gains(t, r.channel, planes);
    return true;
}
bool Row153(CElement* const*, R& r, uint32_t)
{
    if (r.parameter == 0) {
        if (r.value & 0xFF) r.value |= 0xFF;
        if (r.value & 0xFF00) r.value |= 0xFF00;
    }
    return true;
}
bool Row164(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const uint32_t ch = r.channel;
    auto reclamp = [&](uint32_t p, bool setPath) {
        const int32_t v = t.Raw(257, ch, p), c = std::clamp(v, t.Min(257, ch, p), t.Max(257, ch, p));
        if (c != v) setPath ? (void)t.Set(257, ch, p, c, planes) : (void)t.Put(257, ch, p, c, planes);
    };
    if (r.parameter == 2) t.Put(257, ch, 2, r.value, planes), reclamp(4, true);
    else if (r.parameter == 4) t.Put(257, ch, 4, r.value, planes);
    else if (r.parameter == 5) t.Put(257, ch, 5, r.value, planes), reclamp(3, false);
    if (r.parameter != 6) t.Put(257, ch, 6, 0, planes);
    return true;
}
bool Row165(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.value == 1)
        for (uint32_t c = 0; c < t.Channels(220); ++c) t.Put(220, c, 0, int32_t(c + 1), planes);
    return true;
}
bool Row173(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter == 0 && r.value != 0 && (t.Raw(188, r.channel, 0) & 1)) t.Put(188, r.channel, 0, 0, planes);
    return true;
}
bool Row179(CElement* const* e, R& r, uint32_t)
{
    Tq t(e);
    if (r.parameter != 0 || r.value < 1 || r.value > 3) return true;
    auto release = [&](uint32_t id, int32_t holds) {
        if (t.Raw(id, 0, 0) == holds)
            if (CElement* el = t.E(id)) el->WriteRawValue(0, 0, 0, 0);
    };
    release(290, r.value);
    release(291, r.value);
    if (r.value >= 2) release(356, r.value - 1);
    return true;
}
bool Row180(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter == 4) t.Put(384, 0, 15, r.value, planes);
    else if (r.parameter == 5) t.Put(180, 22, 0, r.value, planes);
    return true;
}
void Rule183(const Tq& t, uint32_t ch, uint32_t p, int32_t value, uint32_t planes)
{
    if (p == 1) {
        const int32_t v = t.Raw(819, ch, 2);
        t.Put(819, ch, 3, v, planes);
        t.Put(337, ch, 3, v, planes);
        t.Put(337, ch, 1, value == 1 ? 0 : value, planes);
    }
}
bool Row183(CElement* const* e, R& r, uint32_t planes)
{
    Rule183(Tq(e), r.channel, r.parameter, r.value, planes);
    return true;
}
bool Row182(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const int32_t v = t.Raw(819, r.channel, 2);
    t.Put(819, r.channel, 3, v, planes);
    t.Put(337, r.channel, 3, v, planes);
    return true;
}
bool Row204(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const uint32_t ch = r.channel, p = r.parameter;
    const int32_t old = t.Raw(307, ch, p);
    uint32_t i = ch;
    const int32_t maxCh = t.Max(307, ch, p);
    for (uint32_t c = 0; c <= uint32_t(std::max(maxCh, 0)) && c < t.Channels(307); ++c)
        if (c != ch && t.Raw(307, c, p) == r.value) {
            t.Put(307, c, p, old, planes);
            i = c;
            break;
        }
    const uint32_t bank = uint32_t(t.Raw(306, 0, 0));
    for (uint32_t c = 0; c < t.Channels(73); ++c) {
        const uint32_t a = 24 * bank + 3 * ch + 3, b = 24 * bank + 3 * i + 3;
        const int32_t va = t.Raw(73, c, a), vb = t.Raw(73, c, b);
        t.Put(73, c, a, vb, planes);
        t.Put(73, c, b, va, planes);
    }
    return true;
}
int32_t SizeMode(const Tq& t) { return t.Raw(33, 0, 0); }
bool Row206(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const int32_t mode = SizeMode(t);
    switch (r.parameter) {
    case 0:
        switch (mode) {
        case 0: r.value = 2; break;
        case 1: if (r.value != 1 && r.value != 2) r.value = 1; break;
        case 2: if (r.value < 0 || r.value > 2) r.value = 0; break;
        case 3: if (r.value < 0 || r.value > 3) r.value = 3; break;
        default: break;
        }
        return true;
    case 29:
        if (!t.Bulk() && r.value >= 0 && r.value <= 3) {
            static const int32_t kPresets[4][5] = {{1, 1, 1, 0, 10}, {1, 3, 1, 0, 10}, {1, 1, 1, -3, 10}, {1, 3, 1, -3, 10}};
            static const uint32_t kColumns[8] = {0, 0, 0, 1, 2, 3, 3, 4};
            for (uint32_t i = 0; i < 8; ++i) t.Put(281, r.channel, 31 + i, kPresets[r.value][kColumns[i]], planes);
        }
        return true;
    case 41:
        if (!t.Bulk() && r.value == 1) {
            static const int32_t kActive[4][6] = {{1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}};
            if (mode >= 0 && mode <= 3)
                for (uint32_t c = 0; c < 6; ++c) t.Put(283, c, 3, kActive[mode][c], planes);
            t.Put(283, 6, 3, mode == 3 ? 1 : 0, planes);
            t.Put(283, 7, 3, 0, planes);
        }
        return true;
    case 43:
        if (r.value == 1 && !t.Bulk()) {
            if (t.Raw(338, 0, 12) == 0) return false;
            t.Put(281, r.channel, 44, t.Raw(338, 0, 12), planes);
            t.Put(281, r.channel, 45, 1, planes);
        } else if (r.value == 0) {
            t.Put(281, r.channel, 45, 0, planes);
        }
        return true;
    case 44:
        if (r.value == 0 && t.Raw(281, r.channel, 43) == 1) return false;
        if (t.Raw(281, r.channel, 43) == 1) t.Put(281, r.channel, 45, t.Raw(338, 0, 12) == r.value, planes);
        return true;
    case 45:
        if (r.value == 1 && t.Raw(281, r.channel, 43) == 0) return false;
        if (r.value != 1 && t.Raw(338, 0, 12) == t.Raw(281, r.channel, 44)) return false;
        return true;
    case 46:
        if (r.value == 0 && !t.Bulk() && t.Raw(281, r.channel, 47) == 1) t.Put(281, r.channel, 47, 0, planes);
        return true;
    case 47:
        if (r.value != 0) {
            if (t.Raw(281, r.channel, 46) == 0) t.Put(281, r.channel, 46, 1, planes);
            t.Put(281, r.channel, 47, 1, planes);
        } else if (t.Raw(281, r.channel, 46) == 1) {
            t.Put(281, r.channel, 46, 0, planes);
        }
        return true;
    default: return true;
    }
}
bool Row205(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (t.Bulk()) return true;
    if (r.parameter == 3) {
        static const uint32_t kCount[4] = {2, 4, 6, 7};
        const int32_t mode = SizeMode(t);
        if (mode < 0 || mode > 3) return false;
        const uint32_t count = kCount[mode];
        if (r.channel >= count || t.Raw(281, 0, 41) != 1) return true;
        uint32_t j = 0;
        for (uint32_t c = 0; c < count; ++c) j += t.Raw(283, c, 3) == 1;
        if (j == 0) return true;
        if (j == 1) {
            if (r.value == 1) {
                for (uint32_t c = 0; c < t.Channels(283); ++c)
                    if (c != r.channel) t.Put(283, c, 3, 0, planes);
            } else {
                for (uint32_t c = 0; c < t.Channels(283); ++c)
                    if (c != r.channel) t.Put(283, c, 3, 1, planes);
                r.value = 1;
            }
        } else {
            for (uint32_t c = 0; c < t.Channels(283); ++c)
                if (c != r.channel) t.Put(283, c, 3, 0, planes);
            r.value = 1;
        }
        return true;
    }
    if (r.parameter == 4 && t.Raw(281, 0, 47) == 1) {
        t.Put(281, 0, 47, 0, planes);
        t.Put(281, 0, 46, 0, planes);
        r.value = t.Raw(283, r.channel, 4);
    }
    return true;
}
bool Row208(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 5) return true;
    static const int32_t kLimit[6] = {30, 30, 29, 29, 25, 24};
    if (r.value < 0 || r.value > 5) return true;
    const int32_t limit = kLimit[r.value];
    for (uint32_t p : {6u, 7u}) {
        const int32_t v = t.Raw(r.elementId, r.channel, p);
        if ((v & 0xFF) > limit) t.Put(r.elementId, r.channel, p, (v & ~0xFF) | (limit - 1), planes);
    }
    return true;
}
bool Row209(CElement* const* e, R& r, uint32_t planes)
{
    if (r.parameter == 3) Tq(e).Put(230, r.channel, 0, 0, planes);
    return true;
}
bool Row221(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    int32_t on, value;
    if (r.parameter == 0) on = r.value, value = t.Raw(293, r.channel, 1);
    else if (r.parameter == 1) on = t.Raw(293, r.channel, 0), value = r.value;
    else return true;
    auto release = [&](uint32_t id, uint32_t ch) {
        if (t.Raw(id, ch, 0) == on && (on == 1 || t.Raw(id, ch, 1) == value)) {
            t.Put(id, ch, 0, 0, planes);
            t.Put(id, ch, 1, 0, planes);
        }
    };
    release(290, 0);
    release(291, 0);
    release(292, 1);
    return true;
}
bool Row222(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.channel == 0) return true;
    if (r.value != 0) t.Put(231, 0, r.parameter, 1, planes);
    else {
        bool other = false;
        for (uint32_t c = 1; c < t.Channels(231); ++c) other = other || (c != r.channel && t.Raw(231, c, r.parameter) != 0);
        if (!other) t.Put(231, 0, r.parameter, 0, planes);
    }
    return true;
}
bool Row223(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter > 5) return true;
    int32_t v = 0;
    if (r.parameter == 0 && r.value != 0) v = 2;
    else if (r.parameter == 1 && r.value != 0) v = 1;
    t.Put(384, 0, 42, v, planes);
    if (r.value != 0)
        for (uint32_t p = 0; p < t.Params(444); ++p)
            if (p != r.parameter) t.Put(444, 0, p, 0, planes);
    return true;
}

}  // namespace

std::vector<RowEntry> PortRows()
{
    return {
        {12, Row12},   {109, Row109}, {62, Row62},   {61, Row61},   {211, Row211}, {177, Row177}, {176, Row176},
        {154, Row154}, {100, Row100}, {232, Row232}, {236, Row236}, {234, Row234}, {235, Row235}, {230, ReceiverExtras},
        {231, ReceiverExtras}, {233, ReceiverExtras}, {111, Row111}, {101, Row101}, {102, Row102}, {120, Row120}, {121, Row121},
        {122, Row122}, {124, Row124}, {140, Row140}, {141, Row141}, {142, Row142}, {145, Row145}, {146, Row146},
        {150, Row150}, {151, Row151}, {153, Row153}, {164, Row164}, {165, Row165}, {173, Row173}, {179, Row179},
        {180, Row180}, {183, Row183}, {182, Row182}, {204, Row204}, {205, Row205}, {206, Row206}, {208, Row208},
        {209, Row209}, {221, Row221}, {222, Row222}, {223, Row223},
    };
}

}  // namespace vega::tq
