// The port, rack, head-amp and with-recall rules of the recall filters. The
// focus and recall-safe filters read them under their own names ("#Filter"),
// the isolate filter as written.
#include "filters/FocusTables.h"

namespace MMSFUNC {

namespace {

constexpr int32_t kMixing = 0, kCoralRack = 2, kProcessing = 3, kSetup = 4, kTarn = 19, kCsio = 139, kNone = 166;

constexpr RuleRow none(uint32_t kind) { return {kNone, nullptr, -1, -1, -1, kind, 0}; }

// Card slots of the console, of its two local I/O units and of the I/O
// units on the snake network, with the output patches of their cards.
const PortPair kConsolePairs[] = {
    {{kSetup, "DSPUnit/PX/CardName", 1, -1, -1, 7, 0}, {kProcessing, "PX/OutputPort/Patch/Source", 0, 1, -1, 0, 0}},
    {{kSetup, "DSPUnit/HC/CardName", 1, -1, -1, 8, 0}, {kProcessing, "HC/OutputPort/Patch/Source", 0, 1, -1, 0, 0}},
};
const PortPair kLocalIOPairs[] = {
    {{kSetup, "ConsoleNetwork/LocalIO/PX/CardName", 1, 2, -1, 10, 0},
     {kProcessing, "LocalIO/PX/OutputPort/Patch/Source", 0, 1, 2, 0, 0}},
    {none(13), {kProcessing, "LocalIO/DA/OutputPort/Patch/Source", 0, 1, 2, 0, 0}},
    {none(12), {kProcessing, "LocalIO/AES/OutputPort/Patch/Source", 0, 1, 2, 0, 0}},
    {none(14), {kProcessing, "LocalIO/2TrRec/OutputPort/Patch/Source", 0, 1, 2, 0, 0}},
};
const PortPair kIOUnitPairs[] = {
    {{kSetup, "SnakeNetwork/IOUnit/Trestle/CardName", 0, 1, 2, 16, 0},
     {kTarn, "Trestle/OutputPort/Patch/Source", 0, 1, -1, 0, 0}},
    {{kSetup, "SnakeNetwork/IOUnit/PX/CardName", 0, 1, 2, 17, 0}, {kTarn, "PX/OutputPort/Patch/Source", 0, 1, -1, 0, 0}},
    {{kSetup, "SnakeNetwork/IOUnit/HC/CardName", 0, 1, 2, 18, 0}, {kTarn, "HC/OutputPort/Patch/Source", 0, 1, -1, 0, 0}},
};
const PortUnitRule kPortUnits[] = {
    {none(6), kConsolePairs, 2},
    {{kSetup, "ConsoleNetwork/LocalIO/ProductName", 1, -1, -1, 9, 0}, kLocalIOPairs, 4},
    {{kSetup, "SnakeNetwork/IOUnit/ProductName", 0, 1, -1, 15, 0}, kIOUnitPairs, 3},
};

// Whose patch a port follows: a channel's switch and its patch category.
const CategoryRule kDirectOutPatch[] = {{{-1, "#Filter/InputChannel/DirectOutPatch", 1, -1, -1, 0x10001, 0}, nullptr, 0}};
const CategoryRule kMixPatch[] = {{{-1, "#Filter/Mix/ChannelPatch", 1, -1, -1, 0x10002, 0}, nullptr, 0}};
const CategoryRule kMatrixPatch[] = {{{-1, "#Filter/Matrix/ChannelPatch", 1, -1, -1, 0x10003, 0}, nullptr, 0}};
const CategoryRule kStereoPatch[] = {{{-1, "#Filter/Stereo/ChannelPatch", 1, -1, -1, 0x10004, 0}, nullptr, 0}};
const CategoryRule kInputPatch[] = {{{-1, "#Filter/InputChannel/ChannelPatch", 1, -1, -1, 0x1000D, 0}, nullptr, 0}};
const ChannelRule kFocusPortChannels[] = {
    {{-1, "InputChannel/#Filter/On", 0, -1, -1, 0x10001, 0}, kDirectOutPatch, 1},
    {{-1, "Mix/#Filter/On", 0, -1, -1, 0x10002, 0}, kMixPatch, 1},
    {{-1, "Matrix/#Filter/On", 0, -1, -1, 0x10003, 0}, kMatrixPatch, 1},
    {{-1, "Stereo/#Filter/On", 0, -1, -1, 0x10004, 0}, kStereoPatch, 1},
    {{-1, "InputChannel/#Filter/On", 0, -1, -1, 0x1000D, 0}, kInputPatch, 1},
    {{-1, "RackAllocation/#Filter/On", -1, -1, -1, 0x10016, 0}, nullptr, 0},
    {none(0x10007), nullptr, 0},
    {none(0x10006), nullptr, 0},
    {none(0x1000A), nullptr, 0},
};
const ChannelRule kIsolatePortChannels[] = {
    {{-1, "Isolate/InputChannel", 1, -1, -1, 0x10001, 0}, nullptr, 0},
    {{-1, "Isolate/Mix", 1, -1, -1, 0x10002, 0}, nullptr, 0},
    {{-1, "Isolate/Matrix", 1, -1, -1, 0x10003, 0}, nullptr, 0},
    {{-1, "Isolate/Stereo", 1, -1, -1, 0x10004, 0}, nullptr, 0},
    {{-1, "Isolate/InputChannel", 1, -1, -1, 0x1000D, 0}, nullptr, 0},
    {none(0x10007), nullptr, 0},
    {none(0x10006), nullptr, 0},
    {none(0x1000A), nullptr, 0},
};

const RuleRow kPluginRackTargets[] = {
    {kCoralRack, "CoralRack2/PlugIn/LR", 0, 1, 2, 0, 0},
    {kMixing, "CoralRack/Slot/KeyInInput", 0, 1, 2, 0, 0},
};
const RuleRow kGeqRackTargets[] = {
    {kMixing, "GEQRack2/GEQLink", 0, -1, -1, 0, 0},
    {kMixing, "GEQRack2/GEQLRLink", 0, -1, -1, 0, 0},
    {kMixing, "GEQRack2/PEQLRLink", 0, -1, -1, 0, 0},
    {kMixing, "GEQRack2/AB/On", 0, 1, -1, 0, 0},
    {kMixing, "GEQRack2/AB/NotchFilter", 0, 1, -1, 0, 0},
    {kMixing, "GEQRack2/AB/GEQ", 0, 1, -1, 0, 0},
    {kMixing, "GEQRack2/AB/PEQ", 0, 1, -1, 0, 0},
    {kMixing, "TollandAutomixer/Channel", 1, -1, -1, 5, 0},
};

const RuleRow kTrestleTargets[] = {
    {kTarn, "Trestle/InputPort", 0, -1, -1, 0, 0},
    {kTarn, "Trestle/MSDecode", 0, -1, -1, 0, 0},
    {kTarn, "Trestle/OutputPort/Patch/Source", 0, -1, -1, 0, 0},
};
const RuleRow kDanteTargets[] = {{kMixing, "DanteRemoteControl/IOUnit/InputPort", 1, -1, -1, 0, 0}};

// The head-amp parameters of an input port, by where the port sits: a
// Trestle card has all four, a PX card its phase and M/S decoder, a remote
// Dante unit its gain. An M/S decoder serves two ports.
constexpr uint32_t kGain = 1, kSheen = 2, kPhase = 4, kMSDecode = 8;
const RuleRow kTarnTrestleHeadAmps[] = {
    {kTarn, "Trestle/InputPort/HeadAmp", 0, 1, -1, 0, kGain},
    {kTarn, "Trestle/InputPort/Sheen", 0, 1, -1, 0, kSheen},
    {kTarn, "Trestle/InputPort/Phase", 0, 1, -1, 0, kPhase},
    {kTarn, "Trestle/MSDecode", 0, 1, -1, 2, kMSDecode},
};
const RuleRow kTarnPXHeadAmps[] = {
    {kTarn, "PX/InputPort/Phase", 0, 1, -1, 0, kPhase},
    {kTarn, "PX/MSDecode", 0, 1, -1, 2, kMSDecode},
};
const RuleRow kCsioTrestleHeadAmps[] = {
    {kCsio, "Trestle/InputPort/HeadAmp", 0, 1, -1, 0, kGain},
    {kCsio, "Trestle/InputPort/Sheen", 0, 1, -1, 0, kSheen},
    {kCsio, "Trestle/InputPort/Phase", 0, 1, -1, 0, kPhase},
    {kCsio, "Trestle/MSDecode", 0, 1, -1, 2, kMSDecode},
};
const RuleRow kCsioPXHeadAmps[] = {
    {kCsio, "PX/InputPort/Phase", 0, 1, -1, 0, kPhase},
    {kCsio, "PX/MSDecode", 0, 1, -1, 2, kMSDecode},
};
const RuleRow kConsolePXHeadAmps[] = {
    {kProcessing, "PX/InputPort/Phase", 0, 1, -1, 0, kPhase},
    {kProcessing, "PX/MSDecode", 0, 1, -1, 2, kMSDecode},
};
const RuleRow kDanteHeadAmps[] = {
    {kMixing, "DanteRemoteControl/IOUnit/InputPort/HeadAmp", 1, 2, -1, 0, kGain},
};
const CategoryRule kIOUnitCards[] = {{none(16), kTarnTrestleHeadAmps, 4}, {none(17), kTarnPXHeadAmps, 2}};
const CategoryRule kLocalIOCards[] = {{none(11), kCsioTrestleHeadAmps, 4}, {none(10), kCsioPXHeadAmps, 2}};
const CategoryRule kConsoleCards[] = {{none(7), kConsolePXHeadAmps, 2}};
const CategoryRule kDanteUnits[] = {{none(19), kDanteHeadAmps, 1}};
const ChannelRule kHeadAmpTree[] = {
    {none(15), kIOUnitCards, 2},
    {none(9), kLocalIOCards, 2},
    {none(6), kConsoleCards, 1},
    {none(19), kDanteUnits, 1},
};
const DanteLookupRows kDanteLookup = {
    {kSetup, "DanteNetwork/InputPort/Patch/Source", 0, 1, -1, 0, 0},
    {kSetup, "DanteRemoteControl/IOUnit/TargetSlot", 1, -1, -1, 0, 0},
    {kSetup, "DanteRemoteControl/IOUnit/DeviceMount", 1, -1, -1, 0, 0},
    {kSetup, "DanteRemoteControl/IOUnit/ProductName", 1, -1, -1, 0, 0},
};

const RuleRow kInputHeadAmpCategories[] = {
    {-1, "#Filter/InputChannel/HeadAmp/Gain", 1, -1, -1, 0, kGain},
    {-1, "#Filter/InputChannel/HeadAmp/Sheen", 1, -1, -1, 0, kSheen},
    {-1, "#Filter/InputChannel/HeadAmp/Phase", 1, -1, -1, 0, kPhase},
    {-1, "#Filter/InputChannel/HeadAmp/MSDecode", 1, -1, -1, 0, kMSDecode},
};
const HeadAmpItem kInputHeadAmpItems[] = {{
    {-1, "InputChannel/#Filter/On", 0, -1, -1, 0x10001, 0},
    {-1, "#Filter/InputChannel/ChannelPatch", 1, -1, -1, 0, 0},
    {kMixing, "InputChannel/InPatch/Bank/Source", 0, 2, -1, 0, 0},
    kInputHeadAmpCategories,
    4,
}};
const HeadAmpItem kTalkbackHeadAmpItems[] = {{
    none(0),
    none(0),
    {kSetup, "Talkback/fromInput/Source", 0, -1, -1, 0, 0},
    nullptr,
    0,
}};

} // namespace

const HeadAmpPatchTable kFocusHeadAmpTable = {kInputHeadAmpItems, 1, kHeadAmpTree, 4, kDanteLookup};
const HeadAmpPatchTable kTalkbackHeadAmpTable = {kTalkbackHeadAmpItems, 1, kHeadAmpTree, 4, kDanteLookup};

const RackRule kFocusPluginRackRule = {
    {-1, "RackAllocation/#Filter/On", -1, -1, -1, 0, 0},
    {kCoralRack, "CoralRack2/PlugIn/PluginName", 0, 1, -1, 0, 0},
    {kCoralRack, "CoralRack2/PlugIn/SlotSize", 0, 1, -1, 0, 0},
    {-1, "CoralRack/PlugIn/LR/#Filter/On", 0, 1, 2, 0, 0},
    kPluginRackTargets,
    2,
};
const RackRule kFocusGeqRackRule = {
    {-1, "RackAllocation/#Filter/On", -1, -1, -1, 0, 0},
    {kMixing, "GEQRack2/Type", 0, -1, -1, 0, 0},
    {kMixing, "GEQRack2/SlotSize", 0, -1, -1, 0, 0},
    {-1, "GEQRack/LR/#Filter/On", 0, 1, -1, 0, 0},
    kGeqRackTargets,
    8,
};
const PortTable kFocusPortTable = {kPortUnits, 3, kFocusPortChannels, 9};
const PortTable kIsolatePortTable = {kPortUnits, 3, kIsolatePortChannels, 8};
const PortTable kIsolateAlternatePortTable = {kPortUnits, 3, kIsolatePortChannels + 5, 3};
const ItemRule kWithRecallItems[2] = {
    {{kSetup, "SnakeNetwork/IOUnit/Trestle/WithRecall", 0, 1, 2, 15, 0}, kTrestleTargets, 3},
    {{kSetup, "DanteRemoteControl/IOUnit/WithRecall", 1, -1, -1, 19, 0}, kDanteTargets, 1},
};

} // namespace MMSFUNC
