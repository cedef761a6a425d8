// The console side's questions to the plug-in in a rack slot about one of
// its parameters, named by (side, parameter number), and its preset
// operations. The words after the parameter pass to the plug-in unchanged;
// where the plug-in answers into a word, that word is the address of the
// answer.
#pragma once

#include <cstdint>

#include <kestrel/Interfaces.h>

namespace KestrelHost {

class RackHost;

// The side-mapped questions, by their position among the host's operations.
enum class SlotQuery : int32_t {
    ParameterInfoOp8 = 63,
    ParameterInfoOp9 = 64,
    ParameterInfoOp12 = 65,
    ParameterInfoOp61 = 66,
    ParameterInfoOp13 = 67,
    ParameterInfoOp14 = 68,
    GetParameterValue = 69,
    GetParameterMin = 70,
    GetParameterMax = 71,
    ParameterInfoOp65 = 72,
    ParameterInfoOp66 = 73,
    ParameterInfoOp67 = 74,
    ParameterInfoOp20 = 75,
    ParameterInfoOp31 = 76,
    ParameterInfoOp32 = 77,
    ParameterInfoOp33 = 78,
    ParameterInfoOp34 = 79,
    ParameterInfoOp35 = 80,
    ParameterInfoOp68 = 81,
    InternalOp7 = 82,
    ParameterInfoOp79 = 83,
    ParameterInfoOp80 = 84,
};

struct SlotQueryRow {
    SlotQuery position;
    const char* name;
    uint32_t words; // how many words follow the parameter number
};
inline constexpr uint32_t kSlotQueryCount = 22;
extern const SlotQueryRow kSlotQueries[kSlotQueryCount];

// A side-mapped question: an unknown position or fewer words than it takes
// 0x80000002; side and number to the flat index (failure (rc << 4) |
// 0x80000002); the plug-in's answer (failure (rc << 4) | 0x80000003).
int32_t slotQuery(RackHost& host, SlotQuery position, int32_t rack, int32_t slot, int32_t side, uint32_t number,
                  const Kestrel::Word* words, uint32_t count);

// The preset operations of the plug-in in a slot (an empty slot: the
// bridge's code (rc << 4) | 0x80000003; the plug-in's failure (rc << 4) |
// 0x80000004). The side argument of presetOp9 and its range is not used.
int32_t slotPresetOp4(RackHost& host, int32_t rack, int32_t slot, Kestrel::Word a);
int32_t slotPresetOp5(RackHost& host, int32_t rack, int32_t slot, Kestrel::Word a, Kestrel::Word b);
int32_t slotPresetOp6(RackHost& host, int32_t rack, int32_t slot, Kestrel::Word a, Kestrel::Word b, Kestrel::Word c);
int32_t slotPresetOp9(RackHost& host, int32_t rack, int32_t slot, Kestrel::Word a, int32_t side, Kestrel::Word b,
                      int32_t* out);
// presetOp9 over bytes / 4 indices from `first` on; bytes not a multiple of
// 4 are refused by the unit. Both preset reads wrap the slot step's code
// once more with 0x80000003.
int32_t slotPresetOp9Range(RackHost& host, int32_t rack, int32_t slot, Kestrel::Word a, int32_t side, uint32_t first,
                           int32_t* values, uint32_t bytes);
// The preset count of one side: a null output 0x80000002; the plug-in's
// count is halved for a dual-mono plug-in and is 0 for side 1 of a
// one-sided one.
int32_t getSidePresetCount(RackHost& host, int32_t rack, int32_t slot, Kestrel::Word a, int32_t side,
                           uint32_t* count);

// The editor panel and the console's knob pages of the plug-in in a slot,
// from the plug-in layout table by the plug-in's name. Outputs must be
// given (0x80000002); an empty slot gives the host's code (rc << 4) |
// 0x80000003.
int32_t getEditorPanelSize(RackHost& host, int32_t rack, int32_t slot, int32_t* width, int32_t* height);
int32_t getKnobPageCount(RackHost& host, int32_t rack, int32_t slot, uint32_t* count);
// The knob that shows (side, number), searched from *page (every page when
// it is -1, and every page again when the given one lacks it); knob -1 when
// no knob shows it. flag: 1 when the parameter has a control on the panel.
int32_t getKnobOfParameter(RackHost& host, int32_t rack, int32_t slot, int32_t side, uint32_t number, int32_t* page,
                           int32_t* knob, int32_t* flag);
// The parameter a knob of a page shows; a knob above 7 or a page past the
// plug-in's pages fails with the layout table's code.
int32_t getParameterOfKnob(RackHost& host, int32_t rack, int32_t slot, int32_t page, int32_t knob, int32_t* side,
                           uint32_t* number, int32_t* flag);

} // namespace KestrelHost
