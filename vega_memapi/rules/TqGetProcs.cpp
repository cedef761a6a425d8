// Get procs of the TQ family: reads that answer from another element, by
// console series, or from a pair partner's send.
#include "TqAccess.h"

namespace vega::tq {
namespace {

int32_t None(CElement* const*, ChangeRecord&) { return 0; }
template <uint32_t From>
int32_t ReadFrom(CElement* const* e, ChangeRecord& r)
{
    r.value = Tq(e).Raw(From, r.channel, r.parameter);
    return 0;
}
int32_t G7(CElement* const* e, ChangeRecord& r)
{
    Tq t(e);
    if (r.elementId == 759 && r.parameter == 0) r.value = t.Model() && t.Model()->IsWBSeries() ? 1 : 0;
    return 0;
}
int32_t G11(CElement* const* e, ChangeRecord& r)
{
    Tq t(e);
    if (!t.Model()) return 0;
    const int32_t v = r.value;
    const bool insertPatch = (r.elementId >= 149 && r.elementId <= 152) || (r.elementId >= 755 && r.elementId <= 758);
    if (t.Model()->IsWBSeries()) {
        if (!insertPatch || v == 73 || v == 74) r.value = 0;
    } else if (t.Model()->IsTQSeries()) {
        if (!insertPatch) {
            r.value = 0;
        } else {
            const int32_t last = (r.elementId == 149 || r.elementId == 755) ? 170 : 186;
            if (!((v >= 65 && v <= 72) || (v >= 75 && v <= last))) r.value = 0;
        }
    }
    return 0;
}
// Sends of the second bus of a pair read the first bus's send.
template <uint32_t Pair, uint32_t First>
int32_t PairSend(CElement* const* e, ChangeRecord& r)
{
    if (r.parameter < First) return 0;
    Tq t(e);
    if (t.Raw(Pair, (r.parameter - 3) / 3, 0) == 1) r.value = t.Raw(r.elementId, r.channel, r.parameter - 3);
    return 0;
}
int32_t G14(CElement* const* e, ChangeRecord& r)
{
    Tq t(e);
    if (CElement* el = t.E(r.elementId); el && el->IsChanged(r.channel, r.parameter, 16)) r.value = 1;
    return 0;
}

}  // namespace

const GetProc kGetProcs[kGetProcCount] = {
    None,           ReadFrom<128>, ReadFrom<55>, ReadFrom<54>,    ReadFrom<101>,   ReadFrom<84>, ReadFrom<115>, G7,
    None,           None,          None,         G11,             PairSend<41, 6>, PairSend<38, 6>, G14,       None,
};

uint8_t GetProcOf(uint32_t id, uint32_t p)
{
    switch (id) {
    case 484: return p == 0 ? 1 : 0;
    case 480: return p == 0 ? 2 : 0;
    case 485: return p <= 1 ? 3 : 0;
    case 482: return p == 0 ? 4 : 0;
    case 481: return p == 0 ? 5 : 0;
    case 483: return p == 0 ? 6 : 0;
    case 759: return p == 0 ? 7 : 0;
    case 149: case 150: case 151: case 152: case 755: case 756: case 757: case 758: return p == 0 ? 11 : 0;
    case 75: case 91: case 122: return p >= 6 && p <= 26 ? 12 : 0;
    case 73: return p >= 6 && p <= 74 ? 13 : 0;
    case 67: case 90: case 107: case 121: return p == 0 ? kEditMarkGetProc : 0;
    case 134: case 135: return p == 5 || p == 6 ? kEditMarkGetProc : 0;
    case 137: case 138: return p >= 2 && p <= 45 ? kEditMarkGetProc : 0;
    case 264: return p == 14 ? kEditMarkGetProc : 0;
    case 402: return p == 2 ? kEditMarkGetProc : 0;
    case 435: return p == 1 ? kEditMarkGetProc : 0;
    case 415: return p == 4 ? 15 : 0;
    default: return 0;
    }
}

}  // namespace vega::tq
