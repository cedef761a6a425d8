// The tables of the parameter links, kept as data: data/*.txt, turned into
// generated/LinkTables.cpp by data/gen_link_tables.py (see data/README.md).
#pragma once
#include <cstdint>

#include "proc/TriggerRow.h"

namespace ParameterLink::tables {

// ---- trigger rows of the table-driven links ---------------------------------------------
extern const ParameterProc::TriggerRow kCueButtonRotateRows[19];
extern const ParameterProc::TriggerRow kTempRecallSafeRows[13];
extern const ParameterProc::TriggerRow kSurroundMonitorRows[2];
extern const ParameterProc::TriggerRow kMixingModeRows[2];
extern const ParameterProc::TriggerRow kPluginLinkRows[1];
extern const ParameterProc::TriggerRow kSimpleSampleLinkConsoleRows[1];
extern const ParameterProc::TriggerRow kDelayGangInputChRows[3];
extern const ParameterProc::TriggerRow kDelayGangMixRows[3];
extern const ParameterProc::TriggerRow kDelayGangMatrixRows[3];
extern const ParameterProc::TriggerRow kDelayGangStereoRows[3];
extern const ParameterProc::TriggerRow kGainGangInputChRows[3];
extern const ParameterProc::TriggerRow kGainGangRows[34];
extern const ParameterProc::TriggerRow kMuteInputChRows[9];
extern const ParameterProc::TriggerRow kMuteMixRows[9];
extern const ParameterProc::TriggerRow kMuteMatrixRows[9];
extern const ParameterProc::TriggerRow kMuteStereoRows[9];
extern const ParameterProc::TriggerRow kSelLinkRows[24];
extern const ParameterProc::TriggerRow kSelKeyWorkRows[18];
extern const ParameterProc::TriggerRow kOverlayRows[38];
extern const ParameterProc::TriggerRow kPairInputChannelRows[60];
extern const ParameterProc::TriggerRow kPairMixRows[60];
extern const ParameterProc::TriggerRow kPairMatrixRows[60];
extern const ParameterProc::TriggerRow kPairStereoRows[60];
extern const ParameterProc::TriggerRow kPairGCRows[31];
extern const ParameterProc::TriggerRow kPairSheenRows[81];

// ---- stereo link: role entries, kept-apart list, an end row, link-copy list ----------------
struct StLinkRow {
    enum Group : uint8_t { kRole, kKept, kEnd, kCopy };
    int8_t role;  // role slot 0-37 for kRole rows
    Group group;
    const char* path;
};
extern const StLinkRow kStLinkInputRows[168];
extern const StLinkRow kStLinkMixRows[123];
extern const StLinkRow kStLinkMatrixRows[87];
extern const StLinkRow kStLinkStereoRows[26];
extern const StLinkRow kStLinkChannelLinkRows[6];

// ---- stereo link on other roots -----------------------------------------------------------
struct OtherRootRow {
    uint8_t kind;          // channel kind: 0 input, 1 mix, 2 matrix, 3 stereo
    uint8_t channelLevel;  // level of the channel index
    int8_t busKind;        // bus sends: the bus kind, else -1
    int8_t busLevel;       // and the level of the bus index
    const char* path;
};
struct CopyList {
    const uint16_t* entries;
    uint32_t count;
};
extern const OtherRootRow kOtherConsoleRows[4];
extern const OtherRootRow kOtherConsoleSetupRows[81];
extern const OtherRootRow kOtherSetupRows[149];
extern const OtherRootRow kOtherOverlayRows[16];
extern const OtherRootRow kOtherVolatileRows[16];
extern const CopyList kOtherConsoleSetupCopies[4];
extern const CopyList kOtherSetupCopies[4];
extern const CopyList kOtherOverlayCopies[4];

// ---- node tables --------------------------------------------------------------------------
struct RootTableRow {
    uint32_t field;
    const char* rootName;
    const char* rootId;
    const char* descriptor;
};
extern const RootTableRow kRootTable[11];

extern const char* const kCueStackEntries[17];
struct CueSourceRow {
    enum Capacity : uint8_t { kFixed, kInputs, kRacks };
    uint32_t entry;
    const char* kind;
    uint32_t priority;
    const char* stackPath;
    uint32_t busLevel;
    Capacity capacityBase;
    uint32_t capacityFactor;
};
extern const CueSourceRow kCueStackSources[13];
extern const char* const kCueModeEntries[3];
extern const char* const kCueSOFConsoleEntries[2];
extern const char* const kCueSOFEntries[1];
extern const char* const kSurroundCueEntries[3];
extern const char* const kSurroundCueModeEntries[2];

struct PanLinkRoleRow {
    const char* roles[6];
};
extern const PanLinkRoleRow kPanLinkRoles[3];
extern const char* const kTheatreSelectEntries[2];
extern const char* const kProcessingEntries[2];

extern const char* const kGEQRackEntries[18];
struct GEQLimitRow {
    const char* text;
    int32_t lowest;
    int32_t highest;
};
extern const GEQLimitRow kGEQLimits[4];
extern const uint32_t kGEQPeqBandHz[8];

extern const char* const kGainCompensationEntries[6];
extern const char* const kOscillatorEntries[2];

struct ElementWriteRow {
    enum Variant : uint8_t { kEngine, kTarn };
    Variant variant;
    const char* prefix;
    uint32_t prefixLength;
    const char* field;
    const char* rootId;
    const char* path;
};
extern const ElementWriteRow kElementWrites[5];
extern const ParameterProc::NameAlias kPreviewAliases[3];
extern const ParameterProc::NameAlias kPreviewAliasesWithSetup[4];

// ---- default values -----------------------------------------------------------------------
enum class DefaultRule : uint8_t {
    kMmsInstance, kUnitModeByCategory, kUnitModeOfConsole, kInputName, kInputPeqFrequency, kDynamicsType,
    kInputPanType, kMixPanType, kMixName, kOutputPeqFrequency, kMatrixName, kStereoName, kDcaName, kMuteName,
    kNotchFrequency, kGeqPeqFrequency, kSurroundBusAssign, kSurroundBusName, kDownMixName, kDownMixToL,
    kDownMixToR, kDownMixLevel, kCoralStartDsp, kInputToMixOn, kCuePeqFrequency, kLocalIOProductName, kIconName,
    kGpiPolarity, kMasterFaderChId, kCustomFaderName, kUserKeySetting, kUserKeySendAssign, kUserKnobSetting,
    kUserEncoderSetting, kBookmarkData, kBookmarkName, kZero, kOne, kSettingName, kGranularity,
};
struct DefaultRow {
    const char* path;
    DefaultRule rule;
};
extern const DefaultRow kDefaultsProperty[2];
extern const DefaultRow kDefaultsConsoleProperty[1];
extern const DefaultRow kDefaultsMixing[23];
extern const DefaultRow kDefaultsSetup[10];
extern const DefaultRow kDefaultsConsoleSetup[51];
struct IconNameRow {
    const char* names[10];
};
extern const IconNameRow kIconNames[56];
extern const uint16_t kUserKeyRecords[24][5];  // banks 0 and 1, twelve keys each
extern const uint16_t kUserKnobRecords[4][4];
extern const uint16_t kUserEncoderRecords[5][4];
struct BookmarkRow {
    uint32_t index;
    const char* name;
    const char* data;
};
extern const BookmarkRow kBookmarks[2];

// ---- level tables (hundredths of a decibel) -------------------------------------------------
extern const int16_t kLevelFine[1024];
extern const int16_t kLevelCoarse[43];
extern const int16_t kOverlayFine[301];
extern const int16_t kOverlayCoarse[31];
struct FaderLawRow {
    int16_t level;
    uint16_t low;
    uint16_t high;
};
extern const FaderLawRow kFaderLaw[22];
extern const int16_t kFaderLawLowEnd[40];

} // namespace ParameterLink::tables
