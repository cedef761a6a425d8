// Related procedures: the rules that keep parameters consistent when one of
// them is written. The memory's element data gives each element its index;
// the table is filled here from the rules of channel strips, head amps,
// buses, insert patches and pairing (the Related*Rules.cpp files beside
// this one) and those of console-wide state in RelatedRules.cpp.

#include "RelatedProcs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Jn8sPatch.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "RelatedBlocks.h"

namespace jn8s {

const RelatedProc* RelatedProcs() {
    static const std::array<RelatedProc, kRelatedProcCount> procs = [] {
        std::array<RelatedProc, kRelatedProcCount> p{};
        detail::AddStripRules(p.data());
        detail::AddHeadAmpRules(p.data());
        detail::AddBusRules(p.data());
        detail::AddInsertRules(p.data());
        detail::AddPairingRules(p.data());
        AddConsoleRules(p.data());
        return p;
    }();
    return procs.data();
}

}  // namespace jn8s
