// Related procedures of channel pairing.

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
using detail::Paired;
using detail::PartnerCopy;
using detail::RefreshAllMirrors;

namespace {

// ---- pairing ----

void CopyChannel(CElement* const* el, uint32_t id, uint32_t from, uint32_t to, uint32_t planes, uint32_t dynamics) {
    if (!el[id] || to >= Channels(el, id))
        return;
    for (uint32_t p = 0; p < el[id]->GetParamCount(); ++p)
        if (!(id == dynamics && (p == 3 || p == 4)))
            SetEl(el, id, to, p, Raw(el, id, from, p), planes);
}

// Copies the send (on, position, level) to bus `from` into the send to bus
// `to` for every source channel of the send element.
void CopySends(CElement* const* el, uint32_t sends, uint32_t from, uint32_t to, uint32_t planes,
               uint32_t sourcePair = 0) {
    for (uint32_t c = 0; c < Channels(el, sends); ++c) {
        // The odd channel of a paired source takes both sends from its partner.
        const bool odd = sourcePair && (c & 1u) && Paired(el, sourcePair, c);
        const uint32_t source = odd ? c ^ 1u : c;
        for (uint32_t j = 0; j < 3; ++j) {
            if (odd)
                SetEl(el, sends, c, 3 * from + 3 + j, Raw(el, sends, source, 3 * from + 3 + j), planes);
            SetEl(el, sends, c, 3 * to + 3 + j, Raw(el, sends, source, 3 * from + 3 + j), planes);
        }
    }
}

void ClearPans(CElement* const* el, std::initializer_list<uint32_t> pans, uint32_t pair, uint32_t planes) {
    for (uint32_t id : pans)
        for (uint32_t c = 0; c < Channels(el, id); ++c)
            SetEl(el, id, c, pair, 0, planes);
}

// 80: pair flags. Pairing a mix or matrix gives the partner the written
// channel's strip; unpairing clears what only a pair has.
bool Pairing(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const bool mix = r.elementId == 33, matrix = r.elementId == 36;
    const uint32_t e = r.channel & ~1u, o = e + 1, partner = r.channel ^ 1u;
    if (r.parameter == 0 && (mix || matrix) && o < Channels(el, r.elementId)) {
        static constexpr uint32_t kMixElements[] = {70, 71, 72, 73, 74, 75, 76, 77, 78, 81, 82, 83,
                                                    86, 87, 88, 89, 237, 219, 7, 261, 366, 367, 368};
        static constexpr uint32_t kMatrixElements[] = {90, 91, 92, 93, 94, 95, 98, 99, 100,
                                                       101, 102, 238, 220, 8, 262, 369, 370, 371};
        const uint32_t attenuator = mix ? 78 : 95, panLink = mix ? 35 : 38, balance = mix ? 76 : 93;
        if (r.value != 0) {
            if (mix)
                for (uint32_t id : kMixElements)
                    CopyChannel(el, id, r.channel, partner, planes, 81);
            else
                for (uint32_t id : kMatrixElements)
                    CopyChannel(el, id, r.channel, partner, planes, 98);
            const uint32_t bit = mix ? 16u : 0x100000u;
            for (uint32_t g = 0; g < Channels(el, 18); ++g) {
                const uint32_t word = uint32_t(Raw(el, 18, g, 1));
                const uint32_t same = (word & (bit << r.channel)) ? word | (bit << partner) : word & ~(bit << partner);
                SetEl(el, 18, g, 1, int32_t(same), planes);
            }
            RefreshAllMirrors(el, planes);
            if (mix) {
                SetEl(el, 86, e, 2, el[86]->GetMin(2, e), planes);
                SetEl(el, 86, o, 2, el[86]->GetMax(2, o), planes);
                CopySends(el, 66, e, o, planes);
                for (uint32_t j = 0; 2 * j + 1 < Channels(el, 36); ++j) {
                    const bool matricesPaired = Paired(el, 36, 2 * j);
                    for (uint32_t k : {2 * j, 2 * j + 1}) {
                        SetEl(el, 84, o, 3 * k + 3, Raw(el, 84, e, 3 * k + 3), planes);
                        SetEl(el, 84, o, 3 * k + 4, Raw(el, 84, e, 3 * k + 4), planes);
                        if (matricesPaired)
                            SetEl(el, 84, o, 3 * k + 5, Raw(el, 84, e, 3 * k + 5), planes);
                    }
                    if (matricesPaired)
                        SetEl(el, 85, o, j, Raw(el, 85, e, j), planes);
                }
            } else {
                CopySends(el, 68, e, o, planes);
                CopySends(el, 84, e, o, planes, 33);
                CopySends(el, 115, e, o, planes, 103);
            }
            SetEl(el, attenuator, o, 1, Raw(el, attenuator, e, 1), planes);
            SetEl(el, attenuator, e, 0, 1, planes);
            SetEl(el, attenuator, o, 0, 1, planes);
            const uint32_t offset = mix ? 0 : 16;
            SetEl(el, 171, partner + offset, 0, Raw(el, 171, r.channel + offset, 0), planes);
        } else {
            if (mix) {
                ClearPans(el, {67}, r.channel / 2, planes);
                SetEl(el, 86, e, 2, 0, planes);
                SetEl(el, 86, o, 2, 0, planes);
            } else {
                ClearPans(el, {69, 85, 116}, r.channel / 2, planes);
            }
            for (uint32_t c : {e, o}) {
                SetEl(el, balance, c, 0, 0, planes);
                SetEl(el, attenuator, c, 0, 0, planes);
            }
        }
        SetEl(el, panLink, e, 0, 0, planes);
        SetEl(el, panLink, o, 0, 0, planes);
    }
    PartnerCopy(el, r, planes);
    return true;
}

}  // namespace

namespace detail {

void AddPairingRules(RelatedProc* p) {
    p[80] = Pairing;
}

}  // namespace detail
}  // namespace jn8s
