// Internal to the exception procedures' source files: the rule context, the
// source ranges and patch lists, and the checks the rules share.
#pragma once

#include <cstdint>

#include "Element.h"
#include "ExceptionProcs.h"
#include "MixerMemory.h"

namespace kx3b::detail {

struct Rule {
    ElementTable e;
    ValueRecord* r;
    uint32_t planes;
    CMixerMemory& m;
};

inline int32_t G(ElementTable e, uint32_t element, uint32_t channel, uint32_t word)
{
    const CElement* x = element < kx3b::data::kElementCount ? e[element] : nullptr;
    if (x == nullptr || channel >= x->ChannelCount() || word >= x->ParamCount())
        return 0;
    return x->GetValue(channel, word, CElement::kAutomatic);
}

inline bool In(int64_t v, int64_t lo, int64_t hi) { return lo <= v && v <= hi; }

inline int32_t Current(const Rule& x) { return G(x.e, x.r->elementId, x.r->channel, x.r->parameter); }

inline bool Lock(const Rule& x, uint32_t word) { return G(x.e, 328, 0, word) == 1; }

// Source-number ranges that map onto the recall-safe elements 275, 276, 277.
struct Ranges {
    int32_t lo[3], hi[3];
    uint32_t count;
};
constexpr Ranges kA1{{1}, {24}, 1};
constexpr Ranges kA2{{1, 25, 33}, {24, 32, 36}, 3};
constexpr Ranges kB1{{81, 105, 113}, {104, 112, 116}, 3};
constexpr Ranges kB2{{149, 173, 181}, {172, 180, 184}, 3};
constexpr Ranges kB3{{57, 81, 89}, {80, 88, 92}, 3};
constexpr Ranges kNone{{}, {}, 0};

// The patch lists whose sources PatchSafeScan looks at.
struct ScanList {
    uint32_t element;
    uint32_t params[2];
    uint32_t count;
    const Ranges* ranges;
};
constexpr ScanList kS137{137, {0, 1}, 2, &kB1};
constexpr ScanList kS138{138, {0}, 1, &kB3};

struct Link {
    uint32_t element, link;
};
struct LinkRow {
    uint32_t source, on, target;
};
struct LinkSet {
    Link links[3];
    LinkRow rows[2];
};
constexpr LinkSet kLA{{{65, 64}, {84, 83}, {98, 97}}, {{64, 199, 65}, {97, 200, 98}}};
constexpr LinkSet kLC{{{67, 66}, {86, 85}, {100, 99}}, {{66, 199, 67}, {99, 200, 100}}};

bool Recalling(const Rule& x, uint32_t library);
bool PatchActivity(const Rule& x);
Status RecallSafeCheck(const Rule& x, uint32_t kind);
Status OnSafeCheck(const Rule& x, uint32_t n, uint32_t m);
Status EditProtect(const Rule& x, uint32_t library, uint32_t k, bool copyPreCheck = false);
Status CollectionProtect(const Rule& x, uint32_t k);
Status SceneEditGuard(const Rule& x);
bool SourceSafe(const Rule& x, int32_t v, const Ranges& t, uint32_t mask);
Status PatchSafeScan(const Rule& x, const ScanList& list, uint32_t channel);
Status PatchSafeScan(const Rule& x, const ScanList& list);
Status PatchSafeA(const Rule& x);
Status PatchSafeB(const Rule& x);
Status PatchSafeC(const Rule& x);
void FollowLink(const Rule& x, const LinkSet& set);
Status Quantise(const Rule& x, int32_t n);
Status PatchMoveGuard(const Rule& x, int32_t old, int32_t lo, int32_t hi);
int32_t OldSource(const Rule& x, uint32_t partner);
Status PatchMove(const Rule& x, uint32_t partner);

} // namespace kx3b::detail
