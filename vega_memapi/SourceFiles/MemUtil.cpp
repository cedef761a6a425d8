#include "MemUtil.h"

#include <cstring>

#include "olib_string.h"

namespace vega {

namespace {
enum : uint32_t {
    kSceneMuteMaster = 37,
    kHeadAmp = 46,
    kDcaMute = 126,
    kInputPatch = 148,
    kHB632 = 175,
    kStageBoxPort = 178,
    kSetupOptions = 180,
    kDeviceListA = 216,
    kDeviceListB = 217,
    kNetworkPatch = 218,
    kUnitSlots = 220,
    kInputHeadAmpMirror = 479,
    kGainCompensation = 759,
    kConsoleUnitPorts = 789,
};
const uint32_t kOnElements[4] = {53, 82, 99, 113};
// kMuteSafeInput, kMuteSafeMix, kMuteSafeMatrix, kMuteSafeStereo: the model
// table keeps the mix's after the matrix's.
const uint32_t kMuteSafeElements[4] = {285, 287, 286, 288};
const uint32_t kEffectiveOn[4] = {486, 487, 488, 489};
const uint32_t kGroupElements[4] = {69, 95, 108, 124};
const uint32_t kDcaElements[4] = {70, 96, 109, 125};
const uint32_t kOverrideElements[4] = {782, 783, 784, 785};

MemAddress At(uint32_t element, uint32_t prm, uint32_t ch)
{
    return MemAddress{uint16_t(element), uint16_t(prm), uint16_t(ch)};
}
void Put(MemAddress* out, const MemAddress& a)
{
    if (out) *out = a;
}
}  // namespace

int32_t memErrorHook(const char*)
{
    return 0;
}

CMixerMemory* MemoryOf(CElement* const* elements)
{
    return elements && elements[0] ? elements[0]->GetMemory() : nullptr;
}

namespace {
CElement* ElementOrMiss(CMixerMemory* memory, uint32_t elementId, uint32_t ch, uint32_t prm)
{
    CElement* e = memory ? memory->GetElement(elementId) : nullptr;
    if (memory && !e) memory->ReportStorageMiss(elementId, ch, prm);
    return e;
}
}  // namespace

int32_t memRaw(CMixerMemory* memory, uint32_t elementId, uint32_t ch, uint32_t prm)
{
    CElement* e = ElementOrMiss(memory, elementId, ch, prm);
    return e ? e->GetRawValue(ch, prm) : 0;
}

int32_t memValue(CMixerMemory* memory, uint32_t elementId, uint32_t ch, uint32_t prm)
{
    CElement* e = ElementOrMiss(memory, elementId, ch, prm);
    return e ? e->GetValueNoLock(ch, prm, false, true) : 0;
}

uint32_t memChannels(CMixerMemory* memory, uint32_t elementId)
{
    CElement* e = ElementOrMiss(memory, elementId, 0, 0);
    return e ? e->GetChannelCount() : 0;
}

void memReadName8(CMixerMemory* memory, uint32_t elementId, uint32_t ch, uint32_t firstParam, char out[9])
{
    for (uint32_t w = 0; w < 2; ++w) {
        uint8_t bytes[4];
        StoreBE32(bytes, uint32_t(memRaw(memory, elementId, ch, firstParam + w)));
        std::memcpy(out + 4 * w, bytes, 4);
    }
    out[8] = 0;
}

void memFill16(uint8_t* array, uint32_t byteLength, uint16_t value)
{
    for (uint32_t i = 0; i + 2 <= byteLength; i += 2) StoreBE16(array + i, value);
}

void memFill32(uint8_t* array, uint32_t byteLength, uint32_t value)
{
    for (uint32_t i = 0; i + 4 <= byteLength; i += 4) StoreBE32(array + i, value);
}

void memSwapBytes(uint8_t* a, uint8_t* b, uint32_t length)
{
    uint8_t chunk[64];
    while (length != 0) {
        uint32_t n = length < sizeof chunk ? length : uint32_t(sizeof chunk);
        std::memcpy(chunk, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, chunk, n);
        a += n;
        b += n;
        length -= n;
    }
}

void memCopyStoredValues(void* destination, const uint8_t* source, uint32_t count, uint8_t valueType)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    switch (TypeWidth(valueType)) {
    case 0: std::memcpy(out, source, (count + 7) / 8); break;
    case 1: std::memcpy(out, source, count); break;
    case 2:
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t v = LoadBE16(source + 2 * i);
            std::memcpy(out + 2 * i, &v, 2);
        }
        break;
    case 4:
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t v = LoadBE32(source + 4 * i);
            std::memcpy(out + 4 * i, &v, 4);
        }
        break;
    default: break;
    }
}

uint8_t memIsChannelOn(CElement* const* elements, uint32_t onElement, uint32_t channel)
{
    uint32_t kind = 4;
    for (uint32_t k = 0; k < 4; ++k)
        if (kOnElements[k] == onElement) kind = k;
    if (kind == 4) return 0;
    CMixerMemory* memory = MemoryOf(elements);
    if (!memory) return 0;

    bool dcaMuted = false;
    if (CElement* dca = memory->GetElement(kDcaElements[kind]); dca) {
        CElement* dcaMute = memory->GetElement(kDcaMute);
        for (uint32_t d = 0; d < 16 && !dcaMuted; ++d)
            dcaMuted = dca->GetValue(channel, d, false) != 0 && dcaMute && dcaMute->GetValue(d, 0, false) != 0;
    }
    bool groupMuted = false;
    if (memValue(memory, kMuteSafeElements[kind], channel, 0) == 0) {
        for (uint32_t g = 0; g < 8 && !groupMuted; ++g)
            groupMuted = memValue(memory, kGroupElements[kind], channel, g) == 1 &&
                         memValue(memory, kSceneMuteMaster, g, 0) == 1;
    }
    const bool soloMuted =
        !memory->IsInitialising() && memory->GetSoloState() && memory->GetSoloState()->IsChannelMuted(kind, channel);
    const int32_t on = memValue(memory, onElement, channel, 0);
    const int32_t override = memValue(memory, kOverrideElements[kind], channel, 0);

    if (soloMuted) return 0;
    if (!groupMuted && !dcaMuted && on) return 1;
    if (!override) return 0;
    switch (memValue(memory, kSetupOptions, 32, 0)) {
    case 1: return 1;
    case 2: return on ? 1 : 0;
    default: return 0;
    }
}

void memUpdateChannelOnStates(CElement* const* elements, uint32_t planes)
{
    for (uint32_t k = 0; k < 4; ++k) {
        CMixerMemory* memory = MemoryOf(elements);
        CElement* effective = memory ? memory->GetElement(kEffectiveOn[k]) : nullptr;
        if (!effective) continue;
        for (uint32_t c = 0; c < memChannels(memory, kOnElements[k]); ++c)
            effective->SetOtherElementValue(kEffectiveOn[k], c, 0, memIsChannelOn(elements, kOnElements[k], c),
                                            planes);
    }
}

uint8_t memResolvePortAddresses(CElement* const* elements, uint32_t port, MemAddress* gain, MemAddress* phantom,
                                MemAddress* hpfOn, MemAddress* hpfFreq, MemAddress* compensationOn,
                                MemAddress* compensationGain)
{
    CMixerMemory* memory = MemoryOf(elements);
    if (!memory) return 0;
    const bool wantCompensation = compensationOn && compensationGain;

    if ((port >= 65 && port <= 72) || (port >= 193 && port <= 216)) {
        const uint32_t h = port <= 72 ? port - 65 : port - 193 + 8;
        Put(gain, At(kHeadAmp, 1, h));
        Put(phantom, At(kHeadAmp, 0, h));
        if (memory->ConsoleModel().IsWBSeries()) {
            Put(hpfOn, At(kHeadAmp, 3, h));
            Put(hpfFreq, At(kHeadAmp, 2, h));
            if (wantCompensation) {
                Put(compensationOn, At(kGainCompensation, 1, h));
                Put(compensationGain, At(kGainCompensation, 2, h));
            }
        }
        return 1;
    }
    if (port >= 75 && port <= 122) {
        const uint32_t n = port - 75, unit = n / 8 + 1, i = n % 8;
        for (uint32_t s = 0; s < memChannels(memory, kUnitSlots); ++s) {
            if (uint32_t(memRaw(memory, kUnitSlots, s, 0)) != unit) continue;
            if (memRaw(memory, kUnitSlots, s, 1) == 0) return 0;
            Put(gain, At(kHB632, 5 + i, s));
            Put(phantom, At(kHB632, 29 + i, s));
            Put(hpfOn, At(kHB632, 13 + i, s));
            Put(hpfFreq, At(kHB632, 21 + i, s));
            return 1;
        }
        return 0;
    }
    if (port >= 1 && port <= 64 && wantCompensation) {
        const uint32_t v = uint32_t(memRaw(memory, kNetworkPatch, 0, port - 1));
        const uint32_t device = (v >> 8) & 0xFF, p = v & 0xFF;
        if (device == 255) return 0;
        uint32_t j = 0;
        const uint32_t devices = memChannels(memory, kDeviceListB);
        while (j < devices && uint32_t(memRaw(memory, kDeviceListB, j, 0)) != device) ++j;
        if (j == devices) return 0;
        char name[9];
        memReadName8(memory, kDeviceListB, j, 1, name);
        for (uint32_t a = 0; a < memChannels(memory, kDeviceListA); ++a)
            if (uint32_t(memRaw(memory, kDeviceListA, a, 0)) == device) {
                memReadName8(memory, kDeviceListA, a, 1, name);
                break;
            }
        DeviceAttributes attributes;
        auto lookup = memory->ModelExtras().lookupDevice;
        if (!lookup || !lookup(name, &attributes)) return 0;
        if (attributes.headAmpPorts != 255 && p >= attributes.headAmpPorts) return 0;
        if (!attributes.remoteHeadAmp) return 0;
        auto fill = [&](uint32_t f) {
            const uint32_t ch = f / 8 + 4 * j, k = f % 8;
            Put(gain, At(kStageBoxPort, 4 + k, ch));
            Put(phantom, At(kStageBoxPort, 28 + k, ch));
            Put(hpfOn, At(kStageBoxPort, 12 + k, ch));
            Put(hpfFreq, At(kStageBoxPort, 20 + k, ch));
            if (attributes.compensationPair) {
                Put(compensationOn, At(kStageBoxPort, 36 + k, ch));
                Put(compensationGain, At(kStageBoxPort, 44 + k, ch));
            }
        };
        if (attributes.genericUnit) {
            fill(p);
            return 1;
        }
        uint32_t f;
        if (olib_strncmp(name, "WB9     ", 9) == 0 && p >= 32 && p <= 63)
            f = p - 32;
        else if (olib_strncmp(name, "WB2     ", 9) == 0 && p >= 16 && p <= 31)
            f = p - 16;
        else
            return 0;
        fill(f);
        if (memory->IsInitialising()) return 1;
        return memRaw(memory, kConsoleUnitPorts, 64 * j + p, 4) != 0 ? 1 : 0;
    }
    return 0;
}

void memRebuildInputHeadAmps(CElement* const* elements, uint32_t planes)
{
    CMixerMemory* memory = MemoryOf(elements);
    CElement* mirror = memory ? memory->GetElement(kInputHeadAmpMirror) : nullptr;
    if (!mirror) return;
    auto valueAt = [&](const MemAddress& a) { return memValue(memory, a.element, a.channel, a.parameter); };
    const uint32_t inputs = std::min<uint32_t>(88, mirror->GetChannelCount());
    for (uint32_t c = 0; c < inputs; ++c) {
        const uint32_t port = uint32_t(memValue(memory, kInputPatch, c, 0));
        MemAddress gain, phantom, hpfOn, hpfFreq, compOn, compGain;
        auto set = [&](uint32_t prm, int32_t v) { mirror->SetElementValue(kInputHeadAmpMirror, c, prm, v, planes); };
        if (!memResolvePortAddresses(elements, port, &gain, &phantom, &hpfOn, &hpfFreq, &compOn, &compGain)) {
            for (uint32_t prm : {4u, 0u, 5u, 6u, 7u}) set(prm, 0);
            continue;
        }
        if (phantom.Complete()) set(0, valueAt(phantom));
        if (gain.Complete()) set(1, valueAt(gain));
        if (hpfOn.Complete()) set(3, valueAt(hpfOn));
        if (hpfFreq.Complete()) set(2, valueAt(hpfFreq));
        set(4, 1);
        if (compOn.Complete() && compGain.Complete()) {
            set(5, 1);
            set(6, valueAt(compOn));
            set(7, valueAt(compGain));
        } else {
            for (uint32_t prm : {5u, 6u, 7u}) set(prm, 0);
        }
    }
}

}  // namespace vega
