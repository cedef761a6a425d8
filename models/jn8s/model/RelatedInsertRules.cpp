// Related procedures of the insert patches.

#include "RelatedProcs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Jn8sPatch.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "RelatedBlocks.h"

namespace jn8s {

using detail::Channels;

namespace {

// ---- insert patches ----

// Ports 105-120 are the two sides of the eight racks; a rack takes inserts
// only as a GEQ (mount types 1 and 2).
struct InsertPatch {
    uint32_t patch, insertOn, codeBase;
};
constexpr InsertPatch kInsertPatches[4] = {{139, 45, 79}, {140, 74, 127}, {141, 91, 143}, {142, 105, 151}};

bool RackTakesInserts(CElement* const* el, int32_t port, uint32_t* rack, uint32_t* side) {
    if (port < 105 || port > 120)
        return false;
    *rack = uint32_t(port - 105) / 2;
    *side = 1u - (uint32_t(port) & 1u);
    const int32_t type = Raw(el, 125, *rack, 0);
    return type == 1 || type == 2;
}

// During a bulk write an insert switch whose flag is set keeps its state.
void SetInsertOn(CElement* const* el, uint32_t element, uint32_t channel, int32_t on, uint32_t planes) {
    if (el[0]->GetBulkWriteFlag() && el[element]->GetFlag(channel, 0))
        return;
    SetEl(el, element, channel, 0, on, planes);
}

// Every user of the port loses it, its insert off.
void FreePort(CElement* const* el, int32_t port, uint32_t planes) {
    for (const InsertPatch& ip : kInsertPatches)
        for (uint32_t c = 0; c < Channels(el, ip.patch); ++c)
            if (Raw(el, ip.patch, c, 0) == port) {
                SetEl(el, ip.patch, c, 0, 0, planes);
                SetInsertOn(el, ip.insertOn, c, 0, planes);
            }
    for (uint32_t c = 0; c < Channels(el, 138); ++c)
        if (Raw(el, 138, c, 0) == port)
            SetEl(el, 138, c, 0, 0, planes);
}

// 85: the insert patch of a channel.
bool InsertPatchRule(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const InsertPatch* ip = &kInsertPatches[0];
    for (const InsertPatch& row : kInsertPatches)
        if (row.patch == r.elementId)
            ip = &row;
    uint32_t rack = 0, side = 0;
    if (RackTakesInserts(el, r.value, &rack, &side)) {
        FreePort(el, r.value, planes);
        SetEl(el, 151, rack, side, int32_t(ip->codeBase + r.channel), planes);
        SetInsertOn(el, ip->insertOn, r.channel, 1, planes);
    } else if ((r.value < 105 || r.value > 120) &&
               RackTakesInserts(el, Raw(el, r.elementId, r.channel, 0), &rack, &side)) {
        SetEl(el, 151, rack, side, 0, planes);
        SetInsertOn(el, ip->insertOn, r.channel, 0, planes);
    }
    return true;
}

// 86: the channel a rack side inserts, by channel code (79-153).
bool RackSideRule(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const int32_t port = int32_t(105 + 2 * r.channel + r.parameter);
    uint32_t rack = 0, side = 0;
    if (r.parameter > 1 || !RackTakesInserts(el, port, &rack, &side))
        return true;
    auto channelOf = [](int32_t code, const InsertPatch** ip) -> int32_t {
        for (int i = 3; i >= 0; --i)
            if (code >= int32_t(kInsertPatches[i].codeBase)) {
                *ip = &kInsertPatches[i];
                return code - int32_t(kInsertPatches[i].codeBase);
            }
        return -1;
    };
    const InsertPatch* ip = nullptr;
    if (r.value >= 79 && r.value <= 153) {
        FreePort(el, port, planes);
        const int32_t c = channelOf(r.value, &ip);
        SetEl(el, ip->patch, uint32_t(c), 0, port, planes);
        SetInsertOn(el, ip->insertOn, uint32_t(c), 1, planes);
    } else {
        const int32_t c = channelOf(Raw(el, 151, r.channel, r.parameter), &ip);
        if (ip && c >= 0 && uint32_t(c) < Channels(el, ip->patch) && Raw(el, ip->patch, uint32_t(c), 0) == port) {
            SetEl(el, ip->patch, uint32_t(c), 0, 0, planes);
            SetInsertOn(el, ip->insertOn, uint32_t(c), 0, planes);
        }
    }
    return true;
}

}  // namespace

namespace detail {

void AddInsertRules(RelatedProc* p) {
    p[85] = InsertPatchRule;
    p[86] = RackSideRule;
}

}  // namespace detail
}  // namespace jn8s
