#include "SlotQueries.h"

#include <string>
#include <vector>

#include "rack/RackHost.h"
#include "rules/LayoutTable.h"
#include "services/PluginHost.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
using Kestrel::Word;
using Call = int32_t (*)(IKestrelPluginHost& h, int32_t flat, const Word* w);

template <class T>
T* out(Word w)
{
    return reinterpret_cast<T*>(w);
}

// The plug-in operation each question reaches, in the order of kSlotQueries.
const Call kCalls[kSlotQueryCount] = {
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp8(p, w[0], w[1], w[2]); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp9(p, w[0], w[1]); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp12(p, w[0]); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp61(p, w[0]); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp13(p, out<char>(w[0]), w[1]); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp14(p, w[0], w[1]); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.getParameterValue(p, out<uint32_t>(w[0])); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.getParameterMin(p, out<uint32_t>(w[0])); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.getParameterMax(p, out<uint32_t>(w[0])); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp65(p, out<int32_t>(w[0])); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp66(p, out<int32_t>(w[0])); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp67(p, out<int32_t>(w[0])); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp20(p, w[0], w[1]); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp31(p, w[0], w[1]); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp32(p, w[0]); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp33(p, w[0]); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp34(p, out<Word>(w[0])); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp35(p, out<Word>(w[0])); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp68(p, w[0], w[1]); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.internalOp7(p, out<uint32_t>(w[0])); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp79(p, w[0], w[1], w[2]); },
    [](IKestrelPluginHost& h, int32_t p, const Word* w) { return h.parameterInfoOp80(p, w[0], w[1], w[2]); },
};
} // namespace

const SlotQueryRow kSlotQueries[kSlotQueryCount] = {
    {SlotQuery::ParameterInfoOp8, "slotParameterInfoOp8", 3},
    {SlotQuery::ParameterInfoOp9, "slotParameterInfoOp9", 2},
    {SlotQuery::ParameterInfoOp12, "slotParameterInfoOp12", 1},
    {SlotQuery::ParameterInfoOp61, "slotParameterInfoOp61", 1},
    {SlotQuery::ParameterInfoOp13, "slotParameterInfoOp13", 2},
    {SlotQuery::ParameterInfoOp14, "slotParameterInfoOp14", 2},
    {SlotQuery::GetParameterValue, "slotGetParameterValue", 1},
    {SlotQuery::GetParameterMin, "slotGetParameterMin", 1},
    {SlotQuery::GetParameterMax, "slotGetParameterMax", 1},
    {SlotQuery::ParameterInfoOp65, "slotParameterInfoOp65", 1},
    {SlotQuery::ParameterInfoOp66, "slotParameterInfoOp66", 1},
    {SlotQuery::ParameterInfoOp67, "slotParameterInfoOp67", 1},
    {SlotQuery::ParameterInfoOp20, "slotParameterInfoOp20", 2},
    {SlotQuery::ParameterInfoOp31, "slotParameterInfoOp31", 2},
    {SlotQuery::ParameterInfoOp32, "slotParameterInfoOp32", 1},
    {SlotQuery::ParameterInfoOp33, "slotParameterInfoOp33", 1},
    {SlotQuery::ParameterInfoOp34, "slotParameterInfoOp34", 1},
    {SlotQuery::ParameterInfoOp35, "slotParameterInfoOp35", 1},
    {SlotQuery::ParameterInfoOp68, "slotParameterInfoOp68", 2},
    {SlotQuery::InternalOp7, "slotInternalOp7", 1},
    {SlotQuery::ParameterInfoOp79, "slotParameterInfoOp79", 3},
    {SlotQuery::ParameterInfoOp80, "slotParameterInfoOp80", 3},
};

int32_t slotQuery(RackHost& host, SlotQuery position, int32_t rack, int32_t slot, int32_t side, uint32_t number,
                  const Word* words, uint32_t count)
{
    const uint32_t row = uint32_t(int32_t(position) - int32_t(SlotQuery::ParameterInfoOp8));
    if (row >= kSlotQueryCount || count < kSlotQueries[row].words || (kSlotQueries[row].words && !words))
        return code(0x80000002);
    const Call call = kCalls[row];
    return host.callAtParameter(rack, slot, side, number,
                                [&](IKestrelPluginHost& h, int32_t flat) { return call(h, flat, words); });
}

int32_t slotPresetOp4(RackHost& host, int32_t rack, int32_t slot, Word a)
{
    return host.callAtSlot(rack, slot, [&](IKestrelPluginHost& h) { return h.presetOp4(a); });
}

int32_t slotPresetOp5(RackHost& host, int32_t rack, int32_t slot, Word a, Word b)
{
    return host.callAtSlot(rack, slot, [&](IKestrelPluginHost& h) { return h.presetOp5(a, b); });
}

int32_t slotPresetOp6(RackHost& host, int32_t rack, int32_t slot, Word a, Word b, Word c)
{
    return host.callAtSlot(rack, slot, [&](IKestrelPluginHost& h) { return h.presetOp6(a, b, c); });
}

int32_t slotPresetOp9(RackHost& host, int32_t rack, int32_t slot, Word a, int32_t, Word b, int32_t* out)
{
    const int32_t r = host.callAtSlot(rack, slot, [&](IKestrelPluginHost& h) { return h.presetOp9(a, b, out); });
    return r < 0 ? compose(r, 0x80000003) : r;
}

int32_t slotPresetOp9Range(RackHost& host, int32_t rack, int32_t slot, Word a, int32_t, uint32_t first,
                           int32_t* values, uint32_t bytes)
{
    const int32_t r = host.callAtUnit(rack, slot, [&](CKestrelUnitHostImpl& unit) {
        // The registry passes the unit's refusal on as its own step 3.
        const int32_t u = unit.presetOp9Range(a, first, values, bytes);
        return u < 0 ? compose(u, 0x80000003) : u;
    });
    return r < 0 ? compose(r, 0x80000003) : r;
}

int32_t getSidePresetCount(RackHost& host, int32_t rack, int32_t slot, Word a, int32_t side, uint32_t* count)
{
    if (!count)
        return code(0x80000002);
    *count = 0;
    uint32_t all = 0;
    int32_t r = host.callAtSlot(rack, slot, [&](IKestrelPluginHost& h) { return h.presetOp7(a, Word(&all)); });
    if (r < 0)
        return r;
    int32_t dual = 0;
    if ((r = host.isDualMonoAt(rack, slot, &dual)) < 0)
        return compose(r, 0x80000005);
    if (dual == 1)
        *count = all / 2;
    else if (dual == 0)
        *count = side == 0 ? all : 0;
    else
        return code(0x80000007);
    return 0;
}

namespace {
int32_t controlFlag(const std::string& name, int32_t flat, int32_t* flag)
{
    const LayoutControl* control = nullptr;
    const int32_t r = getLayoutParameterControl(name.c_str(), flat, &control);
    if (r < 0)
        return r;
    *flag = control->width > 0 && control->height > 0 ? 1 : 0;
    return 0;
}
} // namespace

int32_t getEditorPanelSize(RackHost& host, int32_t rack, int32_t slot, int32_t* width, int32_t* height)
{
    if (!width || !height)
        return code(0x80000002);
    std::string name;
    int32_t r = host.getPluginName(rack, slot, &name);
    if (r < 0)
        return compose(r, 0x80000003);
    r = getLayoutPanelSize(name.c_str(), width, height);
    return r < 0 ? compose(r, 0x80000006) : r;
}

int32_t getKnobPageCount(RackHost& host, int32_t rack, int32_t slot, uint32_t* count)
{
    if (!count)
        return code(0x80000002);
    std::string name;
    int32_t r = host.getPluginName(rack, slot, &name);
    if (r < 0)
        return compose(r, 0x80000003);
    std::vector<const LayoutPage*> pages;
    if ((r = getLayoutKnobPages(name.c_str(), &pages)) < 0)
        return compose(r, 0x80000005);
    *count = uint32_t(pages.size());
    return 0;
}

int32_t getKnobOfParameter(RackHost& host, int32_t rack, int32_t slot, int32_t side, uint32_t number, int32_t* page,
                           int32_t* knob, int32_t* flag)
{
    if (!page || !knob || !flag)
        return code(0x80000002);
    uint32_t flat = 0;
    int32_t r = host.flatIndexOf(rack, slot, side, number, &flat);
    if (r < 0)
        return compose(r, 0x80000002);
    *knob = -1;
    *flag = 0;
    std::string name;
    if ((r = host.getPluginName(rack, slot, &name)) < 0)
        return compose(r, 0x80000003);
    // A parameter no knob shows is not a failure: the knob stays -1.
    int32_t foundPage = *page, foundKnob = -1;
    if (findLayoutKnobOfParameterAnyPage(name.c_str(), int32_t(flat), &foundPage, &foundKnob) >= 0 && foundKnob >= 0) {
        *page = foundPage;
        *knob = foundKnob;
    }
    r = controlFlag(name, int32_t(flat), flag);
    return r < 0 ? compose(compose(r, 0x80000003), 0x80000003) : 0;
}

int32_t getParameterOfKnob(RackHost& host, int32_t rack, int32_t slot, int32_t page, int32_t knob, int32_t* side,
                           uint32_t* number, int32_t* flag)
{
    if (!side || !number || !flag)
        return code(0x80000002);
    std::string name;
    int32_t r = host.getPluginName(rack, slot, &name);
    if (r < 0)
        return compose(compose(r, 0x80000002), 0x80000002);
    int32_t parameter = -1;
    if ((r = getLayoutKnobParameter(name.c_str(), page, knob, &parameter)) < 0)
        return compose(compose(r, 0x80000002), 0x80000002);
    *flag = 0;
    if (parameter < 0) {
        *side = -1;
        *number = uint32_t(-1);
        return 0;  // an empty knob
    }
    if ((r = controlFlag(name, parameter, flag)) < 0)
        return compose(compose(r, 0x80000003), 0x80000002);
    r = host.sideOfFlatIndex(rack, slot, uint32_t(parameter), side, number);
    return r < 0 ? compose(r, 0x80000003) : 0;
}

} // namespace KestrelHost
