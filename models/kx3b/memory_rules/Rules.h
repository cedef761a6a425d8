// The KX3B console's own memory rules and the model table that hands them
// to the console memory.
#pragma once

#include "Kx3bMemory.h"

namespace kx3b::rules {

constexpr uint32_t kMinMaxProcCount = 38;
constexpr uint32_t kRelatedProcCount = 154;
constexpr uint32_t kPreStoreCount = 10;
constexpr uint32_t kPostStoreCount = 4;
constexpr uint32_t kPreRecallCount = 8;
constexpr uint32_t kPostRecallCount = 16;

// The KX3B model table: the reconstructed description data with every
// element's related rule and every parameter's limit rule named, and the
// rule tables.
const ModelTable& Kx3bModelTable();

// The related rule an element's descriptor names (0: none).
uint32_t RelatedProcIndex(uint32_t element);
// The limit rule of an element parameter (0: its static limits).
uint32_t MinMaxProcIndex(uint32_t element, uint32_t parameter);

const MinMaxProc* MinMaxProcTable();
const RelatedProc* RelatedProcTable();
const StoreProc* PreStoreTable();
const StoreProc* PostStoreTable();
const RecallProc* PreRecallTable();
const RecallProc* PostRecallTable();

// A mix and its partner become mono (0) or stereo (1) with their sends; the
// surround rules also write the mix itself.
void SetMixType(ElementTable e, uint32_t mix, int32_t type, uint32_t planes, bool fromSurround);
void ClearAllCues(ElementTable e, uint32_t planes);
void RecountPatchUsage(ElementTable e);
// Each side of the eight insert slots: the first destination that uses its send port.
void RebuildInsertSlotMap(ElementTable e, uint32_t planes);

#define KX3B_RELATED(name) bool name(ElementTable, ValueRecord*, uint32_t)
KX3B_RELATED(AcceptProc);
KX3B_RELATED(FaderProc);
KX3B_RELATED(FaderOffsetProc);
KX3B_RELATED(InputAttenuatorProc);
KX3B_RELATED(DelayProc);
KX3B_RELATED(BalanceProc);
KX3B_RELATED(DynamicsLinkProc);
KX3B_RELATED(DynamicsPairProc);
KX3B_RELATED(CompressorProc);
KX3B_RELATED(EqLinkProc);
KX3B_RELATED(EqProc);
KX3B_RELATED(GatePairProc);
KX3B_RELATED(GateProc);
KX3B_RELATED(InputFilterProc);
KX3B_RELATED(LcrProc);
KX3B_RELATED(OnSwitchProc);
KX3B_RELATED(OutputGroupProc);
KX3B_RELATED(DcaAssignProc);
KX3B_RELATED(InputSendPanProc);
KX3B_RELATED(InputPanProc);
KX3B_RELATED(InputToMixProc);
KX3B_RELATED(PairSwitchProc);
KX3B_RELATED(MixTypeProc);
KX3B_RELATED(MixToMatrixProc);
KX3B_RELATED(StereoToMatrixProc);
KX3B_RELATED(SelectorProc);
KX3B_RELATED(RadioGroup267Proc);
KX3B_RELATED(SharedValueProc);
KX3B_RELATED(OnGroupProc);
KX3B_RELATED(InputRangeFollowProc);
KX3B_RELATED(OutputRangeFollowProc);
KX3B_RELATED(EffectProc);
KX3B_RELATED(EffectReturnProc);
KX3B_RELATED(Geq114Proc);
KX3B_RELATED(Geq115Proc);
KX3B_RELATED(Geq116Proc);
KX3B_RELATED(HeadAmpProc);
KX3B_RELATED(HeadAmpTypeMirrorProc);
KX3B_RELATED(HeadAmpMirrorProc);
KX3B_RELATED(FocusSafeProc);
KX3B_RELATED(FocusAllProc);
KX3B_RELATED(SafeChannelProc);
KX3B_RELATED(DateProc);
KX3B_RELATED(FrameRateProc);
KX3B_RELATED(Mark244Proc);
KX3B_RELATED(TitleProc);
KX3B_RELATED(LibraryTitleProc);
KX3B_RELATED(LibraryStateProc);
KX3B_RELATED(UniqueValueProc);
KX3B_RELATED(Shared332Proc);
KX3B_RELATED(MuteMasterProc);
KX3B_RELATED(Clear322Proc);
KX3B_RELATED(Copy355Proc);
KX3B_RELATED(Element395Proc);
KX3B_RELATED(Element160Proc);
KX3B_RELATED(Summary171Proc);
KX3B_RELATED(AssignmentProc);
KX3B_RELATED(PartnerMirrorProc);
KX3B_RELATED(MonitorLinkProc);
KX3B_RELATED(Exclusive179Proc);
KX3B_RELATED(Mark328Proc);
KX3B_RELATED(Copy266Proc);
KX3B_RELATED(Exclusive327Proc);
KX3B_RELATED(Reset176Proc);
KX3B_RELATED(SetupProc);
KX3B_RELATED(MomentaryKeyBProc);
KX3B_RELATED(MomentaryKeyAProc);
KX3B_RELATED(MonitorSwitchProc);
KX3B_RELATED(Monitor174Proc);
KX3B_RELATED(MonitorPresetProc);
KX3B_RELATED(PageProc);
KX3B_RELATED(SurroundMonitorProc);
KX3B_RELATED(SurroundMonitorChannelProc);
KX3B_RELATED(AssignmentCommandProc);
KX3B_RELATED(EventProc);
KX3B_RELATED(IdentityProc);
KX3B_RELATED(Element354Proc);
KX3B_RELATED(Element357Proc);
KX3B_RELATED(Element312Proc);
KX3B_RELATED(Element170Proc);
KX3B_RELATED(SurroundModeProc);
KX3B_RELATED(SurroundStartProc);
KX3B_RELATED(SurroundBusProc);
KX3B_RELATED(SurroundPannerProc);
KX3B_RELATED(InputMixSetupProc);
KX3B_RELATED(CueProc);
KX3B_RELATED(GroupOneCueProc);
KX3B_RELATED(CueSettingsProc);
KX3B_RELATED(ConsoleModeProc);
KX3B_RELATED(Element198Proc);
KX3B_RELATED(CueIndicatorProc);
KX3B_RELATED(PatchPortProc);
KX3B_RELATED(InsertSlotMapProc);
KX3B_RELATED(InsertSlotAssignProc);
KX3B_RELATED(InsertSlotDestinationProc);
KX3B_RELATED(PairedPatchProc);
KX3B_RELATED(WordClockProc);
#undef KX3B_RELATED
// Writes the partner while the pair of that pair element is on.
template <uint32_t Pair>
bool PairFollowProc(ElementTable, ValueRecord*, uint32_t);

} // namespace kx3b::rules
