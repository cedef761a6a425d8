// Utilities of the JN8S memory: fills, swap, the effective on state of a
// channel, the head amp behind an input port and the head-amp summary.
#include <cstring>

#include "Jn8sProcs.h"
#include "Jn8sSupport.h"

namespace jn8s {

void memFill16(void* destination, uint32_t bytes, uint16_t value)
{
    auto* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i + 2 <= bytes; i += 2) std::memcpy(d + i, &value, 2);
}

void memFill32(void* destination, uint32_t bytes, uint32_t value)
{
    auto* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i + 4 <= bytes; i += 4) std::memcpy(d + i, &value, 4);
}

void memSwap(void* a, void* b, uint32_t bytes)
{
    auto* x = static_cast<uint8_t*>(a);
    auto* y = static_cast<uint8_t*>(b);
    for (uint32_t i = 0; i < bytes; ++i) std::swap(x[i], y[i]);
}

bool memIsChannelOn(CElement* const* el, uint32_t onElement, uint32_t ch)
{
    struct Kind {
        uint32_t on, safe, groups, c, d, dca;
    };
    static constexpr Kind kKinds[4] = {{48, 236, 62, 213, 218, 63},
                                       {75, 237, 88, 214, 219, 89},
                                       {92, 238, 101, 215, 220, 102},
                                       {106, 239, 117, 216, 221, 118}};
    const Kind* k = nullptr;
    for (const Kind& row : kKinds)
        if (row.on == onElement) k = &row;
    if (!k || Raw(el, k->on, ch, 0) == 0) return false;
    const bool input = k->on == 48;
    if (Raw(el, k->safe, ch, 0) == 0)
        for (uint32_t i = 0; i < 8; ++i)
            if (Raw(el, k->groups, ch, i) == 1 && Raw(el, 32, i, 0) == 1) return false;
    if (Raw(el, 217, 0, 1) == 0) return true;
    bool dcaStep = false;
    if (Raw(el, 352, 0, 1) != 0) {
        if (Raw(el, k->c, ch, 0) != 0) return true;
        for (uint32_t i = 8; i < 12; ++i) dcaStep = dcaStep || Raw(el, 222, i, 0) != 0;
    }
    if (!dcaStep) {
        if (Raw(el, k->c, ch, 0) != 0) return true;
        switch (Raw(el, 217, 0, 4)) {
        case 4: return input ? Raw(el, k->d, ch, 0) != 0 : true;
        case 5: break;
        case 6: return input ? true : Raw(el, k->d, ch, 0) != 0;
        default: return true;
        }
    }
    for (uint32_t i = 0; i < 8; ++i)
        if (Raw(el, k->dca, ch, i) == 1 && Raw(el, 222, i, 0) != 0) return true;
    bool f1 = false, f2 = false, anyDca = false;
    for (uint32_t j = 0; j < 8; ++j) {
        if (Raw(el, 222, j, 0) == 0) continue;
        anyDca = true;
        if (Raw(el, 122, j, 0) != 0) f1 = true;
        if (Raw(el, 122, j, 1) != 0) f2 = true;
        if (!f1 && !f2) f1 = true;
    }
    if (!anyDca && Raw(el, 352, 0, 0) != 0) return true;
    switch (Raw(el, 352, 0, 1)) {
    case 1: return !input;
    case 2: return input;
    case 3: return false;
    default:
        if (!f1) return input;
        if (!f2) return !input;
        return false;
    }
}

void memGetPortUnit(CElement* const* el, uint32_t port, PortUnit* u, uint8_t* found)
{
    if (port >= 1 && port <= 56) {
        *u = PortUnit{6, uint16_t(port - 1), int16_t(Raw(el, 41, port - 1, 1)), 0, 0, 0,
                      uint8_t(Raw(el, 41, port - 1, 0) != 0)};
        *found = 1;
        return;
    }
    if (port >= 57 && port <= 104) {
        const int32_t mode = Raw(el, 434, port - 57, 0);
        if (mode >= 1 && mode <= 32) {
            *found = 0;
            return;
        }
        const int32_t block = int32_t((port - 57) / 8 + 1);
        const uint32_t d = (port - 57) % 8;
        for (uint32_t i = 0; i < 6; ++i) {
            if (Raw(el, 182, i, 0) != block) continue;
            *u = PortUnit{uint16_t(i), uint16_t(d), int16_t(Raw(el, 161, i, d + 5)), uint8_t(Raw(el, 161, i, 0)),
                          uint8_t(Raw(el, 161, i, d + 21)), uint8_t(Raw(el, 161, i, d + 13) != 0),
                          uint8_t(Raw(el, 161, i, d + 29) != 0)};
            *found = 1;
            return;
        }
    }
    *u = PortUnit{0, 0, 0, 0, uint8_t(el[161]->GetStaticDefault(21)), 0, 0};
    *found = 0;
}

bool memGetHeadAmpAddresses(CElement* const* el, uint8_t port, ParamAddress* gain, ParamAddress* phantom,
                            ParamAddress* filter, ParamAddress* frequency)
{
    if (port >= 1 && port <= 56) {
        const uint16_t ch = uint16_t(port - 1);
        *gain = {41, 1, ch};
        *phantom = {41, 0, ch};
        *filter = {41, 3, ch};
        *frequency = {41, 2, ch};
        return true;
    }
    if (port < 57 || port > 104) return false;
    const int32_t block = (port - 57) / 8 + 1;
    for (uint32_t i = 0; i < el[182]->GetChannelCount(); ++i) {
        if (Raw(el, 182, i, 0) != block) continue;
        if (Raw(el, 182, i, 1) == 0) return false;
        const uint16_t c = uint16_t((port - 57) % 8);
        *gain = {161, uint16_t(c + 5), uint16_t(i)};
        *phantom = {161, uint16_t(c + 29), uint16_t(i)};
        *filter = {161, uint16_t(c + 13), uint16_t(i)};
        *frequency = {161, uint16_t(c + 21), uint16_t(i)};
        return true;
    }
    return false;
}

static int32_t At(CElement* const* el, const ParamAddress& a) { return Raw(el, a.element, a.channel, a.parameter); }

MemStatus memUpdateHeadAmpSummary(CElement* const* el, uint32_t planes)
{
    uint8_t ports[56];
    MemStatus s = el[138]->GetParamValues(0, ports, sizeof ports);
    if (s != kOk) return s;
    for (uint32_t i = 0; i < 56; ++i) {
        ParamAddress gain, phantom, filter, frequency;
        if (memGetHeadAmpAddresses(el, ports[i], &gain, &phantom, &filter, &frequency)) {
            SetEl(el, 421, i, 0, At(el, phantom), planes);
            SetEl(el, 421, i, 1, At(el, gain), planes);
            SetEl(el, 421, i, 4, 1, planes);
            SetEl(el, 421, i, 3, At(el, filter), planes);
            s = SetEl(el, 421, i, 2, At(el, frequency), planes);
        } else {
            SetEl(el, 421, i, 4, 0, planes);
            s = SetEl(el, 421, i, 0, 0, planes);
        }
    }
    return s;
}

uint16_t memGetLibraryLimit(CElement* const* el, uint32_t mask, uint32_t library, bool wantLast)
{
    CLibraryBase* lib = library <= 10 ? MemoryOf(el).GetLibrary(library) : nullptr;
    if (!lib) return 0;
    return uint16_t((mask & lib->GetUndoKinds()) && wantLast ? lib->GetLastEntry() : lib->GetFirstEntry());
}

void UpdateLcrIndicators(CElement* const* el, uint32_t planes)
{
    for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t source = k == 0 ? 43 : 72;
        Forced(el, 436, k, 0, 0, planes);
        for (uint32_t c = 0; c < el[source]->GetChannelCount(); ++c)
            if (Raw(el, source, c, 0) != 0) {
                Forced(el, 436, k, 0, 1, planes);
                break;
            }
    }
}

void UpdateChannelOnSummaries(CElement* const* el, uint32_t planes)
{
    static constexpr uint32_t kPairs[4][2] = {{48, 428}, {75, 429}, {92, 430}, {106, 431}};
    for (const auto& pair : kPairs)
        for (uint32_t i = 0; i < el[pair[0]]->GetChannelCount(); ++i)
            SetEl(el, pair[1], i, 0, memIsChannelOn(el, pair[0], i) ? 1 : 0, planes);
}

}  // namespace jn8s
