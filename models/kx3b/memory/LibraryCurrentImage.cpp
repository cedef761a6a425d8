#include "LibraryBase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Element.h"
#include "LibraryInternal.h"
#include "MemoryProcs.h"
#include "MixerMemory.h"
#include "RecordChecksum.h"

namespace kx3b {

using detail::kFlagSceneAttributes;
using detail::kStatusElement;

namespace {

constexpr int32_t Text(const char (&t)[5])
{
    return int32_t(uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
                   uint8_t(t[3]));
}

// A scene number carried in a title word instead of text.
bool IsSceneNumber(int32_t v) { return uint32_t(v) <= 0x2020201Fu && uint32_t(v) < 501; }

} // namespace

Status CLibraryBase::GetCurrentImage(uint32_t block, uint32_t entry, uint8_t* buffer, uint32_t length,
                                     bool withEntryNumbers)
{
    CElement* title = m_memory->Element(291);
    const CElement* status = m_memory->Element(kStatusElement);
    if (!withEntryNumbers || !(m_blocks[0].flags & kFlagSceneAttributes) || !title || !status)
        return CCollectionBase::GetCurrentImage(block, entry, buffer, length);
    const int32_t saved[2] = {title->GetValue(0, 2, CElement::kAutomatic), title->GetValue(0, 3, CElement::kAutomatic)};
    for (uint32_t i = 0; i < 2; ++i)
        title->WriteRawValue(0, 2 + i, status->GetValue(0, i, CElement::kAutomatic), CElement::kAutomatic);
    const Status s = CCollectionBase::GetCurrentImage(block, entry, buffer, length);
    for (uint32_t i = 0; i < 2; ++i)
        title->WriteRawValue(0, 2 + i, saved[i], CElement::kAutomatic);
    return s;
}

Status CLibraryBase::SetCurrentImage(uint32_t entry, uint32_t planes, const uint8_t* record, uint32_t length,
                                     uint32_t procArgument)
{
    const Status s = CCollectionBase::SetCurrentImage(entry, planes, record, length, procArgument);
    if (s != kOk)
        return s;
    ElementTable e = m_memory->Elements();
    memUpdateChannelOnStates(e, planes);
    auto any = [&](uint32_t id) {
        const CElement* x = m_memory->Element(id);
        for (uint32_t c = 0; x && c < x->ChannelCount(); ++c)
            if (x->GetValue(c, 0, CElement::kAutomatic) != 0)
                return 1;
        return 0;
    };
    if (CElement* on = m_memory->Element(350)) {
        on->SetValueCore(0, 0, any(32), kAllPlanes, CElement::kAutomatic);
        on->SetValueCore(1, 0, any(57), kAllPlanes, CElement::kAutomatic);
    }
    CElement* title = m_memory->Element(291);
    CElement* status = m_memory->Element(kStatusElement);
    if (!(m_blocks[0].flags & kFlagSceneAttributes) || !title || !status)
        return s;
    auto word = [&](uint32_t p) { return title->GetValue(0, p, CElement::kAutomatic); };
    if (const int32_t v = word(2); IsSceneNumber(v)) {
        status->SetValueCore(0, 0, v, kAllPlanes, CElement::kAutomatic);
        const bool initial = word(0) == Text("Init") && word(1) == Text("ial ");
        title->SetValueCore(0, 2, initial ? Text("Data") : Text("    "), kAllPlanes, CElement::kAutomatic);
    }
    if (const int32_t w = word(3); IsSceneNumber(w)) {
        status->SetValueCore(0, 1, w, kAllPlanes, CElement::kAutomatic);
        title->SetValueCore(0, 3, Text("    "), kAllPlanes, CElement::kAutomatic);
    }
    return s;
}

} // namespace kx3b
