#include "SlotQueries.h"

#include "rack/RackHost.h"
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
    return host.callAtSlot(rack, slot, [&](IKestrelPluginHost& h) { return h.presetOp9(a, b, out); });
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

} // namespace KestrelHost
