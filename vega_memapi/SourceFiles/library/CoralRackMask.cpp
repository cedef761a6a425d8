// Which rack slots a scene recall or a global paste may change. Plug-ins can
// span several slots and be dual-mono (two independent sides); a slot is only
// ever written whole or by one side, and a plug-in spanning slots is written
// with all its slots or none.
#include <algorithm>
#include <cstring>

#include "CoralRackLibWrapper.h"

namespace vega {

namespace {

using SlotSides = bool[kRackSlotCount][2];

struct SlotClass {
    char name[kRackNameBytes + 1] = {};
    uint32_t span = 1;
    bool dualMono = false;
};

bool Both(const SlotSides& s, uint32_t k) { return s[k][0] && s[k][1]; }

void SetBoth(SlotSides& s, uint32_t k, bool on) { s[k][0] = s[k][1] = on; }

// Slots k..k+n-1 below the rack's end.
template <typename F>
void ForSpan(uint32_t k, uint32_t n, F&& f)
{
    for (uint32_t j = k; j < k + n && j < kRackSlotCount; ++j) f(j);
}

bool AnyNotBoth(const SlotSides& s, uint32_t k, uint32_t n)
{
    bool any = false;
    ForSpan(k, n, [&](uint32_t j) { any |= !Both(s, j); });
    return any;
}

bool NamesDiffer(const SlotClass& a, const SlotClass& b) { return std::strncmp(a.name, b.name, kRackNameBytes) != 0; }

void Classify(CoralRackMmsStore& store, const uint8_t* data, uint32_t length, bool second,
              SlotClass (&out)[kRackSlotCount])
{
    for (uint32_t k = 0; k < kRackSlotCount; ++k) {
        SlotClass& c = out[k];
        store.readSlotName(data, length, k, c.name);
        uint8_t dual = 0;
        uint32_t span = 0;
        store.isDualMonoPluginName(&dual, &span, c.name, second);
        c.span = span == 0 ? 1 : span;
        c.dualMono = dual != 0;
    }
}

}  // namespace

bool CCoralRackLibWrapper::BuildSceneRecallMask(uint32_t storageIndex, uint32_t channel, std::vector<uint8_t>& mask)
{
    CMixerMemory* memory = GetMemory();
    const uint32_t size = rackEntrySize_;
    mask.assign(size, 0);
    std::vector<uint8_t> present(size, 0), stored(size, 0);
    if (rackStore_->getData(present.data(), size, rackIndex_, channel) != 0 ||
        rackStore_->readEntry(stored.data(), size, rackIndex_, storageIndex) != 0 ||
        rackStore_->clearMask(mask.data(), size) != 0)
        return false;
    // A recall of every value (a conversion's) takes the rack part whole,
    // whatever the scene's recall selection and the safe settings say.
    if (IsRecallAll()) return true;
    uint8_t* record = nullptr;
    if (GetRecordPointer(storageIndex, &record) != kMemOk) return false;
    auto storedValue = [&](uint32_t id, uint32_t ch) {
        int32_t v = 0;
        CLibraryBase::GetValueInRecord(record, id, ch, 0, &v);
        return v;
    };
    CElement* safeElement = memory->GetElement(settings_.sceneSafeRackElement);
    const bool every = storedValue(settings_.sceneRecallAllElement, 0) == 0;
    SlotSides wanted{}, recall{};
    for (uint32_t k = 0; k < kRackSlotCount; ++k)
        for (uint32_t side = 0; side < 2; ++side)
            wanted[k][side] = every || storedValue(settings_.sceneRecallRackElement, 2 * k + side) != 0;

    SlotClass now[kRackSlotCount], then[kRackSlotCount];
    Classify(*rackStore_, present.data(), size, Second(), now);
    Classify(*rackStore_, stored.data(), size, Second(), then);

    for (uint32_t k = 0; k < kRackSlotCount; ++k)
        if (then[k].span > 1) {
            const bool both = Both(wanted, k);
            ForSpan(k + 1, then[k].span - 1, [&](uint32_t j) { SetBoth(wanted, j, both); });
        }
    for (uint32_t k = 0; k < kRackSlotCount; ++k)
        for (uint32_t side = 0; side < 2; ++side) {
            const uint32_t ch = 2 * k + side;
            const bool safe = safeElement && ch < safeElement->GetChannelCount() && safeElement->GetRawValue(ch, 0);
            recall[k][side] = wanted[k][side] && !safe;
        }
    for (uint32_t k = 0; k < kRackSlotCount; ++k)
        if (now[k].span > 1 && AnyNotBoth(recall, k, now[k].span))
            ForSpan(k + 1, now[k].span - 1, [&](uint32_t j) { SetBoth(recall, j, false); });
    for (uint32_t k = 0; k < kRackSlotCount; ++k) {
        if (!NamesDiffer(now[k], then[k])) continue;
        if (then[k].span <= 1)
            SetBoth(recall, k, Both(recall, k));
        else if (AnyNotBoth(recall, k, then[k].span))
            ForSpan(k, then[k].span, [&](uint32_t j) { SetBoth(recall, j, false); });
    }
    for (uint32_t k = 0; k < kRackSlotCount; ++k) {
        const uint32_t n = then[k].span;
        if ((n <= 4 && k % n != 0) || (n > 4 && k != 0))
            ForSpan(k, n, [&](uint32_t j) { SetBoth(recall, j, false); });
    }
    for (uint32_t k = 0; k < kRackSlotCount; ++k) {
        if (Both(recall, k)) continue;
        if (!recall[k][0] && !recall[k][1]) {
            rackStore_->markSubtree(mask.data(), size, RackSubtree::Slot, k, 0);
        } else {
            const uint32_t kept = recall[k][0] ? 1 : 0;
            rackStore_->markSubtree(mask.data(), size, RackSubtree::PluginName, k, 0);
            rackStore_->markSubtree(mask.data(), size, RackSubtree::Side, k, kept);
        }
    }
    return true;
}

void CCoralRackLibWrapper::PostRecallRackStep(uint32_t storageIndex, uint32_t channel)
{
    const bool second = Second();
    if (GetNumber() == settings_.sceneLibrary) {
        if (storageIndex != 0xFFFF && storageIndex > uint32_t(GetLastEntry()) + 1) return;
        for (uint32_t slot = 0; slot < kRackSlotCount; ++slot) {
            char name[kRackNameBytes + 1] = {};
            if (rackStore_->getRackSlotName(name, sizeof name, slot, second) & kRackFailed) continue;
            if (name[0] != 0 && settings_.hooks.isRackPluginName && !settings_.hooks.isRackPluginName(name))
                rackStore_->clearRackSlot(slot, second);
        }
    } else if (GetNumber() == settings_.dualMonoLimitLibrary) {
        const uint32_t slot = channel / 2, side = channel & 1;
        char name[kRackNameBytes + 1] = {};
        if (slot >= kRackSlotCount || (rackStore_->getRackSlotName(name, sizeof name, slot, second) & kRackFailed))
            return;
        uint8_t dual = 0;
        uint32_t span = 0;
        if ((rackStore_->isDualMonoPluginName(&dual, &span, name, second) & kRackFailed) || !dual) return;
        int32_t value = 0;
        if (rackStore_->getRackParameter(&value, slot, side, 2, second) != 0) return;
        rackStore_->setRackParameter(std::clamp(value, 0, 1), slot, side, 2, second);
    }
}

MemStatus CCoralRackLibWrapper::PasteMerge(const uint8_t* pasted, uint32_t length)
{
    const uint32_t scene = globalPasteScene_;
    if (scene == 0) return kMemOk;
    const uint32_t target = MapEntry(scene);
    if (target == 0 || target > GetLastEntry()) return kMemOk;
    const uint32_t size = rackEntrySize_;
    if (length > size) return kLibRackFailed;
    std::vector<uint8_t> source(size, 0), merged(size, 0);
    std::memcpy(source.data(), pasted, length);
    if (rackStore_->readEntry(merged.data(), size, rackIndex_, target) != 0) return kLibRackFailed;
    CElement* pasteElement = GetMemory()->GetElement(settings_.pasteRackElement);
    SlotSides paste{};
    for (uint32_t k = 0; k < kRackSlotCount; ++k)
        for (uint32_t side = 0; side < 2; ++side) {
            const uint32_t ch = 2 * k + side;
            paste[k][side] = pasteElement && ch < pasteElement->GetChannelCount() && pasteElement->GetRawValue(ch, 0);
        }
    SlotClass in[kRackSlotCount], at[kRackSlotCount];
    Classify(*rackStore_, source.data(), size, Second(), in);
    Classify(*rackStore_, merged.data(), size, Second(), at);

    for (uint32_t k = 0; k < kRackSlotCount; ++k)
        if (in[k].span > 1) {
            const bool both = Both(paste, k);
            ForSpan(k + 1, in[k].span - 1, [&](uint32_t j) { SetBoth(paste, j, both); });
        }
    for (uint32_t k = 0; k < kRackSlotCount; ++k) {
        const bool differ = NamesDiffer(in[k], at[k]);
        if (differ && paste[k][0] != paste[k][1]) SetBoth(paste, k, false);
        if (at[k].span > 1 && AnyNotBoth(paste, k, at[k].span)) {
            ForSpan(k + 1, at[k].span - 1, [&](uint32_t j) { SetBoth(paste, j, false); });
            if (differ && in[k].span > 1 && k < kRackSlotCount - 1) SetBoth(paste, k, false);
        }
    }
    for (uint32_t k = 0; k < kRackSlotCount; ++k) {
        if (!in[k].dualMono && (paste[k][0] || paste[k][1])) SetBoth(paste, k, true);
        if (in[k].span > 1 && AnyNotBoth(paste, k + 1, in[k].span - 1)) {
            ForSpan(k + 1, in[k].span - 1, [&](uint32_t j) { SetBoth(paste, j, false); });
            if (NamesDiffer(in[k], at[k])) SetBoth(paste, k, false);
        }
    }
    for (uint32_t k = 0; k < kRackSlotCount; ++k) {
        if (Both(paste, k))
            rackStore_->copySubtree(merged.data(), source.data(), size, RackSubtree::Slot, k, 0);
        else
            for (uint32_t side = 0; side < 2; ++side)
                if (paste[k][side])
                    rackStore_->copySubtree(merged.data(), source.data(), size, RackSubtree::Side, k, side);
    }
    return rackStore_->writeEntry(merged.data(), size, rackIndex_, target) == 0 ? kMemOk : kLibRackFailed;
}

}  // namespace vega
