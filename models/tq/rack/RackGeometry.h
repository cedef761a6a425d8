// Which rack slot holds the plug-in that covers a slot, read from the rack
// slot element (217: per slot the plug-in id, 255 for none, and an
// 8-character type name) and the plug-in list element (216: 24 entries laid
// out the same way) of the console memory given.
#pragma once

#include <cstdint>

#include "RackMemory.h"
#include "SceneUpgrade.h"

namespace tq::rack {

inline constexpr uint32_t kRackSlots = 8;

// The type name of a slot's plug-in into name (at least 9 bytes, ends with
// a zero): the slot's own name, or when that is blank the name of the first
// plug-in list entry with the slot's id. Nothing without a memory.
MMS::Result getRackSlotPluginName(char* name, uint32_t slot, const ILiveValues* memory);
// The type name of the plug-in that reaches the slot from it or below; empty
// when the nearest plug-in does not reach it.
MMS::Result findRackSlotPluginName(char* name, uint32_t length, uint32_t slot, const ILiveValues* memory);
MMS::Result getRackSlotOwner(uint32_t* firstSlot, uint32_t* paramOffset, uint32_t slot, uint32_t paramBase,
                             const ILiveValues* memory);
// The first slot of the plug-in covering slot (0-7).
MMS::Result getRackMasterSlot(uint32_t* masterSlot, uint32_t slot, const ILiveValues* memory);

} // namespace tq::rack
