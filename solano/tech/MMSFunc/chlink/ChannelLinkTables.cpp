#include "chlink/ChannelLinkTables.h"

namespace MMSFUNC::ChannelLink {

namespace {

constexpr uint32_t kMixing = 0;
constexpr uint32_t kSetup = 4;
constexpr uint32_t kVolatile = 6;
constexpr uint32_t kSceneInfo = 11;
constexpr uint32_t kConsoleSetup = 149;

#define LIST(name) const LinkTargetList name##List = {sizeof(name) / sizeof(name[0]), name}

// --- input side: channel kind 0, channel level 0, sub-index level 1 unless stated
const LinkTarget kChannelPatch[] = {{kAbsolute, kMixing, nullptr, "InputChannel/InPatch/Select", 0, 1, 0}};
const LinkTarget kChannelGain[] = {{kRelative, kMixing, nullptr, "InputChannel/Input/Gain", 0, 1, 0}};
const LinkTarget kFilters[] = {
    {kAbsolute, kMixing, nullptr, "InputChannel/HPF", 0, -1, 0},
    {kAbsolute, kMixing, nullptr, "InputChannel/LPF", 0, -1, 0},
    {kAbsolute, kSetup, nullptr, "InputChannel/HPF", 0, -1, 0},
    {kAbsolute, kSetup, nullptr, "InputChannel/LPF", 0, -1, 0},
};
const LinkTarget kEq[] = {
    {kAbsolute, kMixing, nullptr, "InputChannel/PEQ", 0, 1, 0},
    {kAbsolute, kSetup, nullptr, "InputChannel/PEQ", 0, 1, 0},
};
const LinkTarget kDynamics[] = {
    {kExcluded, kMixing, nullptr, "InputChannel/Dynamics/KeyIn", 0, 1, 0},
    {kAbsolute, kMixing, nullptr, "InputChannel/Dynamics", 0, 1, 0},
    {kExcluded, kSetup, nullptr, "InputChannel/Dynamics/KeyIn", 0, 1, 0},
    {kAbsolute, kSetup, nullptr, "InputChannel/Dynamics", 0, 1, 0},
};
const LinkTarget kDelay[] = {
    {kRelative, kMixing, nullptr, "InputChannel/Delay/Time", 0, 1, 0},
    {kAbsolute, kMixing, nullptr, "InputChannel/Delay", 0, 1, 0},
};
const LinkTarget kDirectOut[] = {
    {kRelativeLevel, kMixing, nullptr, "InputChannel/DirectOut/Level", 0, 1, 0},
    {kAbsolute, kMixing, nullptr, "InputChannel/DirectOut", 0, 1, 0},
};
const LinkTarget kInsert[] = {
    {kAbsolute, kMixing, nullptr, "InputChannel/Insert/On", 0, 1, 0},
    {kAbsolute, kMixing, nullptr, "InputChannel/Insert/Point", 0, 1, 0},
};
const LinkTarget kDcaAssign[] = {{kAbsolute, kMixing, nullptr, "InputChannel/DCA/Assign", 0, 1, 0}};
const LinkTarget kMuteAssign[] = {{kAbsolute, kMixing, nullptr, "InputChannel/MuteGroup/Assign", 0, 1, 0}};
const LinkTarget kChannelOn[] = {
    {kAbsolute, kMixing, nullptr, "InputChannel/Fader/On", 0, 1, 0},
    {kAbsolute, kVolatile, nullptr, "InputChannel/MuteTemporaryOff", 0, 1, 0},
};
const LinkTarget kFader[] = {{kRelativeLevel, kMixing, nullptr, "InputChannel/Fader/Level", 0, 1, 0}};
const LinkTarget kPanRouting[] = {
    {kExcluded, kMixing, nullptr, "InputChannel/ToStereo/PanType", 0, 1, 0},
    {kExcluded, kMixing, nullptr, "InputChannel/ToStereo/Pan", 0, 1, 0},
    {kAbsolute, kMixing, nullptr, "InputChannel/ToStereo", 0, 1, 0},
};
// The send lists: the bus index (level 1) is the sub-index, so a send to one
// bus is linked only when the all-sends flag and that bus's flag are on.
const LinkTarget kMixSends[] = {
    {kExcluded, kMixing, nullptr, "InputChannel/ToMix/Pan", 0, 1, 0},
    {kExcluded, kMixing, nullptr, "InputChannel/ToMix/On", 0, 1, 0},
    {kExcluded, kMixing, nullptr, "InputChannel/ToMix/FollowOn", 0, 1, 0},
    {kExcluded, kMixing, nullptr, "InputChannel/ToMix/FollowPan", 0, 1, 0},
    {kExcluded, kMixing, nullptr, "InputChannel/ToMix/FollowPanMode", 0, 1, 0},
    {kRelativeLevel, kMixing, nullptr, "InputChannel/ToMix/Level", 0, 1, 0},
    {kAbsolute, kMixing, nullptr, "InputChannel/ToMix", 0, 1, 0},
};
const LinkTarget kMixOn[] = {
    {kAbsolute, kMixing, nullptr, "InputChannel/ToMix/FollowOn", 0, 1, 0},
    {kAbsolute, kMixing, nullptr, "InputChannel/ToMix/On", 0, 1, 0},
};
const LinkTarget kMatrixSends[] = {
    {kExcluded, kMixing, nullptr, "InputChannel/ToMatrix/Pan", 0, 1, 0},
    {kExcluded, kMixing, nullptr, "InputChannel/ToMatrix/On", 0, 1, 0},
    {kExcluded, kMixing, nullptr, "InputChannel/ToMatrix/FollowOn", 0, 1, 0},
    {kExcluded, kMixing, nullptr, "InputChannel/ToMatrix/FollowPan", 0, 1, 0},
    {kExcluded, kMixing, nullptr, "InputChannel/ToMatrix/FollowPanMode", 0, 1, 0},
    {kRelativeLevel, kMixing, nullptr, "InputChannel/ToMatrix/Level", 0, 1, 0},
    {kAbsolute, kMixing, nullptr, "InputChannel/ToMatrix", 0, 1, 0},
};
const LinkTarget kMatrixOn[] = {
    {kAbsolute, kMixing, nullptr, "InputChannel/ToMatrix/FollowOn", 0, 1, 0},
    {kAbsolute, kMixing, nullptr, "InputChannel/ToMatrix/On", 0, 1, 0},
};
const LinkTarget kInputAlways[] = {
    {kAbsolute, kSetup, nullptr, "InputChannel/RecallSafe/On", 0, 1, 0},
    {kAbsolute, kSetup, nullptr, "RecallSafe/InputChannel", 1, 0, 0},
    {kAbsolute, kSceneInfo, nullptr, "InputChannel/Focus/On", 0, 1, 0},
    {kAbsolute, kSceneInfo, nullptr, "Focus/InputChannel", 1, 0, 0},
    {kAbsolute, kConsoleSetup, nullptr, "InputChannel/GlobalPaste/On", 0, 1, 0},
    {kAbsolute, kConsoleSetup, nullptr, "GlobalPaste/InputChannel", 1, 0, 0},
    {kAbsolute, kSetup, nullptr, "InputChannel/TheatreMode/BankLink", 0, 1, 0},
};

LIST(kChannelPatch);
LIST(kChannelGain);
LIST(kFilters);
LIST(kEq);
LIST(kDynamics);
LIST(kDelay);
LIST(kDirectOut);
LIST(kInsert);
LIST(kDcaAssign);
LIST(kMuteAssign);
LIST(kChannelOn);
LIST(kFader);
LIST(kPanRouting);
LIST(kMixSends);
LIST(kMixOn);
LIST(kMatrixSends);
LIST(kMatrixOn);
LIST(kInputAlways);
const LinkTargetList kNoTargets = {0, nullptr};

const FlagEntry kInputEntries[] = {
    {"ChannelLink/Input/ChannelPatch", 1, 2, &kChannelPatchList},
    {"ChannelLink/Input/ChannelGain", 1, 2, &kChannelGainList},
    {"ChannelLink/Input/Filters", 1, 2, &kFiltersList},
    {"ChannelLink/Input/EQ", 1, 2, &kEqList},
    {"ChannelLink/Input/Dynamics", 1, 2, &kDynamicsList},
    {"ChannelLink/Input/Delay", 1, 2, &kDelayList},
    {"ChannelLink/Input/DirectOutPatch", 1, 2, &kDirectOutList},
    {"ChannelLink/Input/Insert", 1, 2, &kInsertList},
    {"ChannelLink/Input/DCAAssignment", 1, 2, &kDcaAssignList},
    {"ChannelLink/Input/MuteAssignment", 1, 2, &kMuteAssignList},
    {"ChannelLink/Input/ChannelOn", 1, 2, &kChannelOnList},
    {"ChannelLink/Input/Fader", 1, 2, &kFaderList},
    {"ChannelLink/Input/PanRouting", 1, 2, &kPanRoutingList},
    {"ChannelLink/Input/HeadAmp/Gain", 1, 2, &kNoTargets},
    {"ChannelLink/Input/HeadAmp/Sheen", 1, 2, &kNoTargets},
    {"ChannelLink/Input/MixSend", 1, -1, &kMixSendsList},
    {"ChannelLink/Input/ToMix/On", 1, 2, &kMixSendsList},
    {"ChannelLink/Input/MixOn", 1, -1, &kMixOnList},
    {"ChannelLink/Input/ToMix/On", 1, 2, &kMixOnList},
    {"ChannelLink/Input/MatrixSend", 1, -1, &kMatrixSendsList},
    {"ChannelLink/Input/ToMatrix/On", 1, 2, &kMatrixSendsList},
    {"ChannelLink/Input/MatrixOn", 1, -1, &kMatrixOnList},
    {"ChannelLink/Input/ToMatrix/On", 1, 2, &kMatrixOnList},
    {nullptr, 0, -1, &kInputAlwaysList},
};

// --- output side: mixes kind 1, matrices kind 2
const LinkTarget kOutFilters[] = {
    {kAbsolute, kMixing, nullptr, "Mix/HPF", 0, -1, 1},
    {kAbsolute, kMixing, nullptr, "Mix/LPF", 0, -1, 1},
    {kAbsolute, kMixing, nullptr, "Matrix/HPF", 0, -1, 2},
    {kAbsolute, kMixing, nullptr, "Matrix/LPF", 0, -1, 2},
};
const LinkTarget kOutEq[] = {
    {kAbsolute, kMixing, nullptr, "Mix/PEQ", 0, 1, 1},
    {kAbsolute, kMixing, nullptr, "Matrix/PEQ", 0, 1, 2},
};
const LinkTarget kOutDynamics[] = {
    {kExcluded, kMixing, nullptr, "Mix/Dynamics/KeyIn", 0, 1, 1},
    {kAbsolute, kMixing, nullptr, "Mix/Dynamics", 0, 1, 1},
    {kExcluded, kMixing, nullptr, "Matrix/Dynamics/KeyIn", 0, 1, 2},
    {kAbsolute, kMixing, nullptr, "Matrix/Dynamics", 0, 1, 2},
};
const LinkTarget kOutDelay[] = {
    {kRelative, kMixing, nullptr, "Mix/Delay/Time", 0, 1, 1},
    {kAbsolute, kMixing, nullptr, "Mix/Delay", 0, 1, 1},
    {kRelative, kMixing, nullptr, "Matrix/Delay/Time", 0, 1, 2},
    {kAbsolute, kMixing, nullptr, "Matrix/Delay", 0, 1, 2},
};
const LinkTarget kOutInsert[] = {
    {kAbsolute, kMixing, nullptr, "Mix/Insert/On", 0, 1, 1},
    {kAbsolute, kMixing, nullptr, "Mix/Insert/Point", 0, 1, 1},
    {kAbsolute, kMixing, nullptr, "Matrix/Insert/On", 0, 1, 2},
    {kAbsolute, kMixing, nullptr, "Matrix/Insert/Point", 0, 1, 2},
};
const LinkTarget kOutDca[] = {
    {kAbsolute, kMixing, nullptr, "Mix/DCA/Assign", 0, 1, 1},
    {kAbsolute, kMixing, nullptr, "Matrix/DCA/Assign", 0, 1, 2},
};
const LinkTarget kOutMute[] = {
    {kAbsolute, kMixing, nullptr, "Mix/MuteGroup/Assign", 0, 1, 1},
    {kAbsolute, kMixing, nullptr, "Matrix/MuteGroup/Assign", 0, 1, 2},
};
const LinkTarget kOutChannelOn[] = {
    {kAbsolute, kMixing, nullptr, "Mix/Fader/On", 0, 1, 1},
    {kAbsolute, kVolatile, nullptr, "Mix/MuteTemporaryOff", 0, 1, 1},
    {kAbsolute, kMixing, nullptr, "Matrix/Fader/On", 0, 1, 2},
    {kAbsolute, kVolatile, nullptr, "Matrix/MuteTemporaryOff", 0, 1, 2},
};
const LinkTarget kOutFader[] = {
    {kRelativeLevel, kMixing, nullptr, "Mix/Fader/Level", 0, 1, 1},
    {kRelativeLevel, kMixing, nullptr, "Matrix/Fader/Level", 0, 1, 2},
};
const LinkTarget kOutPanRouting[] = {
    {kExcluded, kMixing, nullptr, "Mix/ToStereo/PanType", 0, 1, 1},
    {kExcluded, kMixing, nullptr, "Mix/ToStereo/Pan", 0, 1, 1},
    {kAbsolute, kMixing, nullptr, "Mix/ToStereo", 0, 1, 1},
};
const LinkTarget kOutMatrixSends[] = {
    {kExcluded, kMixing, nullptr, "Mix/ToMatrix/Pan", 0, 1, 1},
    {kExcluded, kMixing, nullptr, "Mix/ToMatrix/On", 0, 1, 1},
    {kExcluded, kMixing, nullptr, "Mix/ToMatrix/FollowOn", 0, 1, 1},
    {kExcluded, kMixing, nullptr, "Mix/ToMatrix/FollowPan", 0, 1, 1},
    {kExcluded, kMixing, nullptr, "Mix/ToMatrix/FollowPanMode", 0, 1, 1},
    {kRelativeLevel, kMixing, nullptr, "Mix/ToMatrix/Level", 0, 1, 1},
    {kAbsolute, kMixing, nullptr, "Mix/ToMatrix", 0, 1, 1},
};
const LinkTarget kOutMatrixOn[] = {{kAbsolute, kMixing, nullptr, "Mix/ToMatrix/On", 0, 1, 1}};
const LinkTarget kOutputAlways[] = {
    {kAbsolute, kSetup, nullptr, "Mix/RecallSafe/On", 0, 1, 1},
    {kAbsolute, kSetup, nullptr, "Matrix/RecallSafe/On", 0, 1, 2},
    {kAbsolute, kSetup, nullptr, "RecallSafe/Mix", 1, 0, 1},
    {kAbsolute, kSetup, nullptr, "RecallSafe/Matrix", 1, 0, 2},
    {kAbsolute, kSceneInfo, nullptr, "Mix/Focus/On", 0, 1, 1},
    {kAbsolute, kSceneInfo, nullptr, "Matrix/Focus/On", 0, 1, 2},
    {kAbsolute, kSceneInfo, nullptr, "Focus/Mix", 1, 0, 1},
    {kAbsolute, kSceneInfo, nullptr, "Focus/Matrix", 1, 0, 2},
    {kAbsolute, kConsoleSetup, nullptr, "Mix/GlobalPaste/On", 0, 1, 1},
    {kAbsolute, kConsoleSetup, nullptr, "Matrix/GlobalPaste/On", 0, 1, 2},
    {kAbsolute, kConsoleSetup, nullptr, "GlobalPaste/Mix", 1, 0, 1},
    {kAbsolute, kConsoleSetup, nullptr, "GlobalPaste/Matrix", 1, 0, 2},
};

LIST(kOutFilters);
LIST(kOutEq);
LIST(kOutDynamics);
LIST(kOutDelay);
LIST(kOutInsert);
LIST(kOutDca);
LIST(kOutMute);
LIST(kOutChannelOn);
LIST(kOutFader);
LIST(kOutPanRouting);
LIST(kOutMatrixSends);
LIST(kOutMatrixOn);
LIST(kOutputAlways);

const FlagEntry kOutputEntries[] = {
    {"ChannelLink/Output/Filters", 1, 2, &kOutFiltersList},
    {"ChannelLink/Output/EQ", 1, 2, &kOutEqList},
    {"ChannelLink/Output/Dynamics", 1, 2, &kOutDynamicsList},
    {"ChannelLink/Output/Delay", 1, 2, &kOutDelayList},
    {"ChannelLink/Output/Insert", 1, 2, &kOutInsertList},
    {"ChannelLink/Output/DCAAssignment", 1, 2, &kOutDcaList},
    {"ChannelLink/Output/MuteAssignment", 1, 2, &kOutMuteList},
    {"ChannelLink/Output/ChannelOn", 1, 2, &kOutChannelOnList},
    {"ChannelLink/Output/Fader", 1, 2, &kOutFaderList},
    {"ChannelLink/Output/PanRouting", 1, 2, &kOutPanRoutingList},
    {"ChannelLink/Output/MatrixSend", 1, -1, &kOutMatrixSendsList},
    {"ChannelLink/Output/ToMatrix/On", 1, 2, &kOutMatrixSendsList},
    {"ChannelLink/Output/MatrixOn", 1, -1, &kOutMatrixOnList},
    {"ChannelLink/Output/ToMatrix/On", 1, 2, &kOutMatrixOnList},
    {nullptr, 0, -1, &kOutputAlwaysList},
};

#undef LIST

const SideDescriptor kSidesTable[kSides] = {
    {kMixing, "ChannelLink/Input", 2, 1, kInputEntries, sizeof(kInputEntries) / sizeof(kInputEntries[0])},
    {kMixing, "ChannelLink/Output", 2, 1, kOutputEntries, sizeof(kOutputEntries) / sizeof(kOutputEntries[0])},
};

const TableRow kIsolateRows[] = {
    {nullptr, "Isolate/InputChannel", 1, 0}, {nullptr, "Isolate/Mix", 1, 1}, {nullptr, "Isolate/Matrix", 1, 2}};
const TableRow kGroupIdRows[] = {{nullptr, "InputChannel/ChannelLink/GroupId", 0, 0},
                                 {nullptr, "Mix/ChannelLink/GroupId", 0, 1},
                                 {nullptr, "Matrix/ChannelLink/GroupId", 0, 2}};
const TableRow kTemporaryOffRows[] = {{nullptr, "ChannelLink/Input/TemporaryOff", 1, 0},
                                      {nullptr, "ChannelLink/Output/TemporaryOff", 1, 1}};
const TableRow kRelationRows[] = {{nullptr, "InputChannel/Signal/Relation", 0, 0},
                                  {nullptr, "Mix/Signal/Relation", 0, 1},
                                  {nullptr, "Matrix/Signal/Relation", 0, 2}};
const TableRow kBusTypeRows[] = {{nullptr, "Mix/BusType", 0, 1}};

const Table kIsolate = {kSetup, kIsolateRows, 3};
const Table kGroupId = {kMixing, kGroupIdRows, 3};
const Table kTemporaryOff = {kVolatile, kTemporaryOffRows, 2};
const TriggerEntry kTriggers[] = {
    {kMixing, kRelationRows, 3, 3, nullptr},
    {kMixing, kBusTypeRows, 1, 0, "ChannelLink/Input/ToMix/On"},
};

} // namespace

const SideDescriptor& sideDescriptor(uint32_t side)
{
    return kSidesTable[side < kSides ? side : 0];
}

const Table& getIsolateLinkTable()
{
    return kIsolate;
}

const Table& getLinkGroupIdTable()
{
    return kGroupId;
}

const Table& getTemporaryOffTable()
{
    return kTemporaryOff;
}

const TriggerEntry* triggerTable(uint32_t* count)
{
    if (count)
        *count = 2;
    return kTriggers;
}

const HeadAmpRow* headAmpRows(uint32_t* count)
{
    static const HeadAmpSubEntry kGainCompensation[] = {
        {19, "Trestle/InputPort/HeadAmp/Compensation/On", 0, 1},
        {0, "DanteRemoteControl/IOUnit/InputPort/HeadAmp/CompensationOn", 1, 2}};
    static const HeadAmpSubEntry kTexture[] = {{19, "Trestle/InputPort/Sheen/Texture", 0, 1},
                                               {139, "Trestle/InputPort/Sheen/Texture", 0, 1}};
    static const HeadAmpSubEntry kSheenOn[] = {{19, "Trestle/InputPort/Sheen/On", 0, 1},
                                               {139, "Trestle/InputPort/Sheen/On", 0, 1}};
    static const HeadAmpSubEntry kSheenType[] = {{19, "Trestle/InputPort/Sheen/Type", 0, 1},
                                                 {139, "Trestle/InputPort/Sheen/Type", 0, 1}};
    static const HeadAmpRow kRows[] = {{"ChannelLink/Input/HeadAmp/Gain", kGainCompensation, 2},
                                       {"ChannelLink/Input/HeadAmp/Sheen", kTexture, 2},
                                       {"ChannelLink/Input/HeadAmp/Sheen", kSheenOn, 2},
                                       {"ChannelLink/Input/HeadAmp/Sheen", kSheenType, 2}};
    if (count)
        *count = 4;
    return kRows;
}

const char* kindName(uint32_t kind, uint32_t* size)
{
    static const char* const kNames[] = {"InputChannel", "Mix", "Matrix"};
    static const uint32_t kSizes[] = {13, 4, 7};
    if (kind > 2) {
        if (size)
            *size = 0;
        return nullptr;
    }
    if (size)
        *size = kSizes[kind];
    return kNames[kind];
}

} // namespace MMSFUNC::ChannelLink
