#include "PatchDefinitions.h"

#include <mutex>

#include "ChannelIds.h"
#include "ChannelInfo.h"

namespace DeviceControl {

namespace {

constexpr uint32_t kPortMask = 0xFFF;
constexpr uint32_t kFail = 0x80000000;

uint32_t extractBits(uint32_t mask, uint32_t value)
{
    uint32_t out = 0;
    uint32_t bit = 0;
    for (uint32_t m = 0; m < 32; ++m) {
        if (mask & (1u << m)) {
            if (value & (1u << m))
                out |= 1u << bit;
            ++bit;
        }
    }
    return out;
}

uint32_t keepMask(const PortRangeRow& row, uint32_t outerMask, uint32_t innerMask)
{
    uint32_t k = ~kPortMask;
    if (row.outerCount != 0)
        k &= ~outerMask;
    if (row.innerCount != 0)
        k &= ~innerMask;
    return k;
}

// The rack port groups of the I/O racks: rack kinds 1 and 2, rack numbers 1
// to 12, first ports 0, 32 and 128.
struct RackGroup {
    uint32_t base, width, kind, number, firstPort;
};
const std::vector<RackGroup>& rackGroups()
{
    static const std::vector<RackGroup> groups = [] {
        std::vector<RackGroup> out;
        for (uint32_t kind = 1; kind <= 2; ++kind)
            for (uint32_t number = 1; number <= 12; ++number)
                for (const RackOutputGroupRow& g : kRackOutputGroups)
                    out.push_back({ParameterUtil::encodePortCode(1, kind, number, 0, g.firstPort, 0), g.width, kind,
                                   number, g.firstPort});
        return out;
    }();
    return groups;
}

uint32_t modelValue(uint32_t v)
{
    if (v == kInputMaxToken)
        return ParameterUtil::getInputChannelMax();
    if (v == kRackMaxToken)
        return ParameterUtil::getCoralRackMax();
    return v;
}

// Built once, with the channel information of the model running then.
const PortRangeRow* encodeRanges()
{
    static PortRangeRow table[kPatchEncodeRangeCount];
    static std::once_flag once;
    std::call_once(once, [] {
        for (uint32_t i = 0; i < kPatchEncodeRangeCount; ++i) {
            PortRangeRow r = kPatchEncodeRangeTemplates[i];
            r.outerCount = modelValue(r.outerCount);
            r.stride = modelValue(r.stride);
            table[i] = r;
        }
    });
    return table;
}

const PortRangeRow kDanteInputDecode[] = {{0x40000000, 4, 1, 24, 1, 0, 0, 256}};
const PortRangeRow kDanteInputEncode[] = {{0x02A00000, 4, 0, 0, 0, 0, 0, 256}};
const PortRangeRow kDanteOutputDecode[] = {{0x40000000, 4, 1, 0, 0, 0, 0, 256}};
const PortRangeRow kDanteOutputEncode[] = {{0x40000000, 4, 3, 24, 1, 0, 0, 256}};
const PortRangeRow kDantePoolEncode[] = {{0x40000000, 0, 0, 48, 0, 0, 0, 256}};

} // namespace

bool isPortCodeNoneOrAny(uint32_t code)
{
    return code == 0 || code == ParameterUtil::kPortCodeAnyMarker;
}

uint32_t depositBits(uint32_t mask, uint32_t value)
{
    if (mask == 0 || value == 0)
        return 0;
    uint32_t out = 0;
    uint32_t bit = 0;
    for (uint32_t m = 0; m < 32; ++m) {
        if (mask & (1u << m)) {
            if (value & (1u << bit))
                out |= 1u << m;
            ++bit;
        }
    }
    return out;
}

// Inner values per outer value. The count of the inner field is the span even
// where the inner field starts at 1: a span of count minus first would make
// the last rack number of one rack kind decode like the first of the next.
uint32_t spanOf(const PortRangeRow& row)
{
    return row.innerCount != 0 ? row.innerCount : 1;
}

uint32_t decodeByPortRanges(const PortRangeRow* table, uint32_t rows, uint32_t* base, uint32_t* offset, uint32_t code,
                            uint32_t outerMask, uint32_t innerMask)
{
    if (table == nullptr)
        return kFail;
    for (uint32_t i = 0; i < rows; ++i) {
        const PortRangeRow& row = table[i];
        const uint32_t k = keepMask(row, outerMask, innerMask);
        if ((code & k) != (row.base & k))
            continue;
        if (base)
            *base = code & k;
        if (offset == nullptr)
            return 0;
        uint32_t o = code & kPortMask;
        if (row.divisor != 0)
            o = o % row.divisor + (o / row.divisor) * row.groupSize;
        if (row.innerCount != 0) {
            const uint32_t v = extractBits(innerMask, code);
            if (v < row.innerFirst)
                return kFail;
            o += (v - row.innerFirst) * row.stride;
        }
        if (row.outerCount != 0) {
            const uint32_t u = extractBits(outerMask, code);
            if (u < row.outerFirst)
                return kFail;
            o += (u - row.outerFirst) * row.stride * spanOf(row);
        }
        *offset = o;
        return 0;
    }
    return kFail;
}

uint32_t encodeByPortRanges(const PortRangeRow* table, uint32_t rows, uint32_t* code, uint32_t base, uint32_t offset,
                            uint32_t outerMask, uint32_t innerMask)
{
    if (table == nullptr)
        return kFail;
    for (uint32_t i = 0; i < rows; ++i) {
        const PortRangeRow& row = table[i];
        if (base != (row.base & keepMask(row, outerMask, innerMask)))
            continue;
        if (code == nullptr)
            return 0;
        const uint32_t s = row.stride != 0 ? row.stride : 1;
        uint32_t o = offset;
        uint32_t l = 0, m = 0;
        if (row.outerCount != 0) {
            l = o / (s * spanOf(row));
            o %= s * spanOf(row);
        }
        if (row.innerCount != 0) {
            m = o / s;
            o %= s;
        }
        if (row.divisor != 0 && row.groupSize != 0)
            o = o % row.groupSize + row.divisor * (o / row.groupSize);
        *code = base + depositBits(innerMask, m + row.innerFirst) + depositBits(outerMask, l + row.outerFirst) + o;
        return 0;
    }
    return kFail;
}

uint32_t decodeIOByRanges(const PortRangeRow* t, uint32_t n, uint32_t* base, uint32_t* offset, uint32_t code)
{
    return decodeByPortRanges(t, n, base, offset, code, kIoOuterMask, kIoInnerMask);
}

uint32_t encodeIOByRanges(const PortRangeRow* t, uint32_t n, uint32_t* code, uint32_t base, uint32_t offset)
{
    return encodeByPortRanges(t, n, code, base, offset, kIoOuterMask, kIoInnerMask);
}

uint32_t decodeRackByRanges(const PortRangeRow* t, uint32_t n, uint32_t* base, uint32_t* offset, uint32_t code)
{
    return decodeByPortRanges(t, n, base, offset, code, kRackOuterMask, kRackInnerMask);
}

uint32_t encodeRackByRanges(const PortRangeRow* t, uint32_t n, uint32_t* code, uint32_t base, uint32_t offset)
{
    return encodeByPortRanges(t, n, code, base, offset, kRackOuterMask, kRackInnerMask);
}

uint32_t internalPortDecode(uint32_t* base, uint32_t* offset, uint32_t code)
{
    if (decodeIOByRanges(kPatchDecodeRanges, kPatchDecodeRangeCount, base, offset, code) == 0)
        return 0;
    for (const RackGroup& g : rackGroups()) {
        if (code >= g.base && code < g.base + g.width) {
            if (base)
                *base = g.base;
            if (offset)
                *offset = code - g.base;
            return 0;
        }
    }
    return kFail;
}

uint32_t internalPortEncode(uint32_t* code, uint32_t base, uint32_t offset)
{
    if (base == 0) {
        const uint32_t kind = offset / 6144 + 1;
        const uint32_t number = (offset % 6144) / 512 + 1;
        const uint32_t d = offset % 512;
        uint32_t port = 0;
        if (d < 96)
            port = d + 32;
        else if (d < 128)
            port = d - 96;
        else if (d < 384)
            port = d + 128;
        else
            port = d - 256;
        if (code)
            *code = ParameterUtil::encodePortCode(1, kind, number, 0, port, 0);
        return 0;
    }
    if (encodeIOByRanges(encodeRanges(), kPatchEncodeRangeCount, code, base, offset) == 0)
        return 0;
    for (const RackGroup& g : rackGroups()) {
        if (g.base == base) {
            if (code)
                *code = base + offset;
            return 0;
        }
    }
    return kFail;
}

uint32_t danteInputDecode(uint32_t* base, uint32_t* offset, uint32_t code)
{
    return decodeRackByRanges(kDanteInputDecode, 1, base, offset, code);
}

uint32_t danteInputEncode(uint32_t* code, uint32_t base, uint32_t offset)
{
    return encodeIOByRanges(kDanteInputEncode, 1, code, base, offset);
}

uint32_t danteOutputDecode(uint32_t* base, uint32_t* offset, uint32_t code)
{
    return decodeRackByRanges(kDanteOutputDecode, 1, base, offset, code);
}

uint32_t danteOutputEncode(uint32_t* code, uint32_t base, uint32_t offset)
{
    return encodeRackByRanges(kDanteOutputEncode, 1, code, base, offset);
}

uint32_t dantePoolDecode(uint32_t* base, uint32_t* offset, uint32_t code)
{
    if (code == 0)
        return kFail;
    if (base)
        *base = 0x40000000;
    if (offset)
        *offset = code - 1;
    return 0;
}

uint32_t dantePoolEncode(uint32_t* code, uint32_t base, uint32_t offset)
{
    return encodeRackByRanges(kDantePoolEncode, 1, code, base, offset);
}

uint32_t danteTargetSlotDecode(uint32_t* base, uint32_t* offset, uint32_t code)
{
    const uint32_t high = (code >> 16) & 0xFF;
    const uint32_t low = (code >> 8) & 0xFF;
    if (high == 0 || low == 0)
        return kFail;
    if (base)
        *base = high - 1;
    if (offset)
        *offset = low - 1;
    return 0;
}

uint32_t danteTargetSlotEncode(uint32_t* code, uint32_t base, uint32_t offset)
{
    if (base != 0)
        return kFail;
    if (code)
        *code = offset + 1;
    return 0;
}

const PatchDefinition& internalPatchDefinition()
{
    static const PatchDefinition* definition = [] {
        auto* d = new PatchDefinition{&isPortCodeNoneOrAny, &internalPortDecode, &internalPortEncode, {}, {}};
        for (uint32_t i = 0; i < kPatchDecodeRangeCount; ++i)
            d->families.push_back({kPatchDecodeRanges[i].base, kPatchDecodeFamilySizes[i]});
        for (const RackGroup& g : rackGroups())
            d->families.push_back({g.base, g.width});
        for (const RackGroup& g : rackGroups()) {
            const RackOutputGroupRow* row = nullptr;
            for (const RackOutputGroupRow& r : kRackOutputGroups)
                if (r.firstPort == g.firstPort)
                    row = &r;
            d->destinations.push_back({g.base, (g.kind == 1 ? 18 : 30) + g.number, 0, row->path, row->offset});
        }
        for (const PatchDestinationRow& r : kPatchListedDestinations)
            d->destinations.push_back(r);
        return d;
    }();
    return *definition;
}

const PatchDefinition& danteInputPatchDefinition()
{
    static const PatchDefinition d{&isPortCodeNoneOrAny, &danteInputDecode, &danteInputEncode,
                                   {{0x40000000, 24576}},
                                   {{0x02A00000, 4, 0, "DanteNetwork/InputPort/Patch/Source", &offsetBy256}}};
    return d;
}

const PatchDefinition& danteOutputPatchDefinition()
{
    static const PatchDefinition d{
        &isPortCodeNoneOrAny, &danteOutputDecode, &danteOutputEncode, {{0x40000000, 12288}},
        {{0x40000000, 4, 0, "DanteRemoteControl/IOUnit/OutputPort/Patch/Source", &danteOutputOffset}}};
    return d;
}

const PatchDefinition& dantePoolPatchDefinition()
{
    static const PatchDefinition d{&isPortCodeNoneOrAny, &dantePoolDecode, &dantePoolEncode,
                                   {{0x40000000, 1536}},
                                   {{0x40000000, 4, 0, "DantePool/IOUnit/Port/Assign", &dantePoolOffset}}};
    return d;
}

const PatchDefinition& danteTargetSlotPatchDefinition()
{
    static const PatchDefinition d{&isPortCodeNoneOrAny, &danteTargetSlotDecode, &danteTargetSlotEncode,
                                   {{0, 24}, {1, 24}, {2, 24}, {3, 24}},
                                   {{0, 4, 0, "DanteRemoteControl/IOUnit/TargetSlot", &danteTargetSlotOffset}}};
    return d;
}

#define NO_INDICES()                      \
    if (i == nullptr || n == 0)           \
        return 0

uint32_t offsetBy16(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return i[0] * 16 + (n >= 2 ? i[1] : 0);
}

uint32_t offsetBy256(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return i[0] * 256 + (n >= 2 ? i[1] : 0);
}

uint32_t offsetBy128From1(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    if (i[0] == 0)
        return 0;
    return (i[0] - 1) * 128 + (n >= 2 ? i[1] : 0);
}

uint32_t inPatchOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return i[0] + (n >= 3 ? ParameterUtil::getInputChannelMax() * i[2] : 0);
}

uint32_t localDAOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return i[0] * 8 + (n >= 2 ? i[1] * 8 : 0) + (n >= 3 ? i[2] : 0);
}

uint32_t localCardOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return i[0] * 32 + (n >= 2 ? i[1] * 16 : 0) + (n >= 3 ? i[2] : 0);
}

uint32_t offsetBy2(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return i[0] * 2 + (n >= 3 ? i[2] : 0);
}

uint32_t coralSlotInputOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return i[0] * 32 + (n >= 2 ? i[1] * 2 : 0) + (n >= 3 ? i[2] : 0);
}

uint32_t inputInsertOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    const uint32_t max = ParameterUtil::getInputChannelMax();
    return i[0] + (n >= 2 ? max * 4 * i[1] : 0) + (n >= 3 ? max * i[2] : 0);
}

uint32_t mixInsertOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return i[0] + (n >= 2 ? 288 * i[1] : 0) + (n >= 3 ? 72 * i[2] : 0);
}

uint32_t matrixInsertOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return i[0] + (n >= 2 ? 144 * i[1] : 0) + (n >= 3 ? 36 * i[2] : 0);
}

uint32_t stereoInsertOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return i[0] + (n >= 2 ? 16 * i[1] : 0) + (n >= 3 ? 4 * i[2] : 0);
}

uint32_t monitorInsertOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return 3 * i[0] + (n >= 2 ? 6 * i[1] : 0) + (n >= 3 ? i[2] : 0);
}

uint32_t cueInsertOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return 2 * i[0] + (n >= 2 ? 4 * i[1] : 0) + (n >= 3 ? i[2] : 0);
}

uint32_t surroundMonitorInsertOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return 6 * i[0] + (n >= 2 ? 6 * i[1] : 0) + (n >= 3 ? i[2] : 0);
}

uint32_t firstIndexOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return i[0];
}

uint32_t snakeUnitOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return i[0] * 6144 + (n >= 2 ? i[1] * 512 : 0) + (n >= 3 ? i[2] : 0);
}

uint32_t danteOutputOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return n >= 5 ? i[1] * 256 + i[2] : 0;
}

uint32_t dantePoolOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    if (n == 1)
        return 0;
    return i[1] * 256 + (n >= 3 ? i[2] : 0);
}

uint32_t danteTargetSlotOffset(const uint32_t* i, uint32_t n)
{
    NO_INDICES();
    return n >= 2 ? i[1] : 0;
}

#undef NO_INDICES

} // namespace DeviceControl
