// The rows as the console's channel copy settings define them; rows that
// share a setting differ by the switch that enables them (a bus's on switch
// and its send settings travel separately).
#include "contents/copyfilter/ChannelCopyGranularityRows.h"

namespace MMSFUNC {

namespace {

#define ROW(setting, placeholder, condition, params) \
    {setting, placeholder, condition, uint32_t(sizeof(params) / sizeof(params[0])), params}

const char* const kInName[] = {"Mixing/InputChannel:#Ch/Label:0"};
const char* const kInPhase[] = {"Mixing/InputChannel:#Ch/Input:0/Phase:0", "#FieldName/Trestle:*/InputPort:*/Phase:0",
                                "#FieldName/PX:*/InputPort:*/Phase:0"};
const char* const kInGain[] = {"Mixing/InputChannel:#Ch/GainGang:0", "Mixing/InputChannel:#Ch/Input:0/Gain:0"};
const char* const kInFilters[] = {"Mixing/InputChannel:#Ch/HPF:*", "Mixing/InputChannel:#Ch/LPF:*",
                                  "Setup/InputChannel:#Ch/HPF:*", "Setup/InputChannel:#Ch/LPF:*"};
const char* const kInEq[] = {"Mixing/InputChannel:#Ch/PEQ:0", "Setup/InputChannel:#Ch/PEQ:0",
                             "Setup/InputChannel:#Ch/TheatreMode:0/BankLink:0"};
const char* const kInDynamics[] = {
    "Mixing/InputChannel:#Ch/Dynamics:#DynamicsNo/Select:0",
    "Mixing/InputChannel:#Ch/Dynamics:#DynamicsNo/TheatreSelect:0",
    "Mixing/InputChannel:#Ch/Dynamics:#DynamicsNo/Bank:*",
    "Mixing/InputChannel:#Ch/Dynamics:#DynamicsNo/KeyIn:*/FilterType:0",
    "Mixing/InputChannel:#Ch/Dynamics:#DynamicsNo/KeyIn:*/FilterQ:0",
    "Mixing/InputChannel:#Ch/Dynamics:#DynamicsNo/KeyIn:*/FilterFrequency:0",
    "Setup/InputChannel:#Ch/Dynamics:#DynamicsNo/Bank:*",
    "Setup/InputChannel:#Ch/Dynamics:#DynamicsNo/KeyIn:*/FilterType:0",
    "Setup/InputChannel:#Ch/Dynamics:#DynamicsNo/KeyIn:*/FilterQ:0",
    "Setup/InputChannel:#Ch/Dynamics:#DynamicsNo/KeyIn:*/FilterFrequency:0",
};
const char* const kInDelay[] = {"Mixing/InputChannel:#Ch/DelayGang:0", "Mixing/InputChannel:#Ch/Delay:0"};
const char* const kInDirectOut[] = {"Mixing/InputChannel:#Ch/DirectOut:0"};
const char* const kInInsert[] = {"Mixing/InputChannel:#Ch/Insert:#InsertNo/On:0",
                                 "Mixing/InputChannel:#Ch/Insert:#InsertNo/Point:0"};
const char* const kInDca[] = {"Mixing/InputChannel:#Ch/DCA:0"};
const char* const kInMute[] = {"Mixing/InputChannel:#Ch/MuteGroup:0"};
const char* const kInOn[] = {"Mixing/InputChannel:#Ch/Fader:0/On:0"};
const char* const kInFader[] = {"Mixing/InputChannel:#Ch/Fader:0/Level:0"};
const char* const kInPan[] = {"Mixing/InputChannel:#Ch/ToStereo:0"};
const char* const kInSurround[] = {"Mixing/InputChannel:#Ch/Surround:0"};
const char* const kInHeadAmpGain[] = {
    "Mixing/InputChannel:#Ch/GainGang:0",
    "/Mixing/DanteRemoteControl:0/IOUnit:#UnitNo/InputPort:#PortNo/HeadAmp:0",
    "/#FieldName/Trestle:#SlotNo/InputPort:#PortNo/HeadAmp:0",
    "/#FieldName/Trestle:#SlotNo/MSDecode:#HalfPortNo",
    "/#FieldName/PX:#SlotNo/MSDecode:#HalfPortNo",
};
const char* const kInHeadAmpSheen[] = {"/#FieldName/Trestle:#SlotNo/InputPort:#PortNo/Sheen:0"};
const char* const kInMixOn[] = {"Mixing/InputChannel:#Ch/ToMix:#MixNo/On:0"};
const char* const kInMatrixOn[] = {"Mixing/InputChannel:#Ch/ToMatrix:#MatrixNo/On:0"};
const char* const kInMixSend[] = {
    "Mixing/InputChannel:#Ch/ToMix:#MixNo/Pre:0",         "Mixing/InputChannel:#Ch/ToMix:#MixNo/PrePoint:0",
    "Mixing/InputChannel:#Ch/ToMix:#MixNo/PostPoint:0",   "Mixing/InputChannel:#Ch/ToMix:#MixNo/Level:0",
    "Mixing/InputChannel:#Ch/ToMix:#MixNo/Pan:0",         "Mixing/InputChannel:#Ch/ToMix:#MixNo/FollowOn:0",
    "Mixing/InputChannel:#Ch/ToMix:#MixNo/FollowFader:0", "Mixing/InputChannel:#Ch/ToMix:#MixNo/FollowDCA:0",
    "Mixing/InputChannel:#Ch/ToMix:#MixNo/FollowPan:0",   "Mixing/InputChannel:#Ch/ToMix:#MixNo/FollowPanMode:0",
};
const char* const kInMatrixSend[] = {
    "Mixing/InputChannel:#Ch/ToMatrix:#MatrixNo/Pre:0",
    "Mixing/InputChannel:#Ch/ToMatrix:#MatrixNo/PrePoint:0",
    "Mixing/InputChannel:#Ch/ToMatrix:#MatrixNo/PostPoint:0",
    "Mixing/InputChannel:#Ch/ToMatrix:#MatrixNo/Level:0",
    "Mixing/InputChannel:#Ch/ToMatrix:#MatrixNo/Pan:0",
    "Mixing/InputChannel:#Ch/ToMatrix:#MatrixNo/FollowOn:0",
    "Mixing/InputChannel:#Ch/ToMatrix:#MatrixNo/FollowFader:0",
    "Mixing/InputChannel:#Ch/ToMatrix:#MatrixNo/FollowDCA:0",
    "Mixing/InputChannel:#Ch/ToMatrix:#MatrixNo/FollowPan:0",
    "Mixing/InputChannel:#Ch/ToMatrix:#MatrixNo/FollowPanMode:0",
};

const char* const kOutName[] = {"Mixing/#ChType:#Ch/Label:0"};
const char* const kOutFilters[] = {"Mixing/#ChType:#Ch/HPF:*", "Mixing/#ChType:#Ch/LPF:*"};
const char* const kOutEq[] = {"Mixing/#ChType:#Ch/PEQ:0"};
const char* const kOutDynamics[] = {
    "Mixing/#ChType:#Ch/Dynamics:0/Select:0",
    "Mixing/#ChType:#Ch/Dynamics:0/Bank:*",
    "Mixing/#ChType:#Ch/Dynamics:0/KeyIn:*/FilterType:0",
    "Mixing/#ChType:#Ch/Dynamics:0/KeyIn:*/FilterQ:0",
    "Mixing/#ChType:#Ch/Dynamics:0/KeyIn:*/FilterFrequency:0",
};
const char* const kOutDelay[] = {"Mixing/#ChType:#Ch/DelayGang:0", "Mixing/#ChType:#Ch/Delay:0"};
const char* const kOutInsert[] = {"Mixing/#ChType:#Ch/Insert:#InsertNo/On:0",
                                  "Mixing/#ChType:#Ch/Insert:#InsertNo/Point:0"};
const char* const kOutDca[] = {"Mixing/#ChType:#Ch/DCA:0"};
const char* const kOutMute[] = {"Mixing/#ChType:#Ch/MuteGroup:0"};
const char* const kOutOn[] = {"Mixing/#ChType:#Ch/Fader:0/On:0"};
const char* const kOutFader[] = {"Mixing/#ChType:#Ch/Fader:0/Level:0"};
const char* const kOutPan[] = {"Mixing/#ChType:#Ch/ToStereo:0", "Mixing/#ChType:#Ch/Out:0"};
const char* const kOutMatrixOn[] = {"Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/On:0"};
const char* const kOutMatrixSend[] = {
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/Pre:0",
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/PrePoint:0",
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/PostPoint:0",
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/Level:0",
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/Pan:0",
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/PanType:0",
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/FollowOn:0",
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/FollowFader:0",
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/FollowDCA:0",
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/FollowPan:0",
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/FollowPanMode:0",
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/FollowBalance:0",
    "Mixing/#ChType:#Ch/ToMatrix:#MatrixNo/FollowBalanceMode:0",
};

} // namespace

const GranularityRow kInputGranularityRows[kInputGranularityRowCount] = {
    ROW("ChannelCopyGranularity/Input/ChannelName", nullptr, nullptr, kInName),
    ROW("ChannelCopyGranularity/Input/Phase", nullptr, nullptr, kInPhase),
    ROW("ChannelCopyGranularity/Input/ChannelGain", nullptr, nullptr, kInGain),
    ROW("ChannelCopyGranularity/Input/Filters", nullptr, nullptr, kInFilters),
    ROW("ChannelCopyGranularity/Input/EQ", nullptr, nullptr, kInEq),
    ROW("ChannelCopyGranularity/Input/Dynamics", "#DynamicsNo", nullptr, kInDynamics),
    ROW("ChannelCopyGranularity/Input/Delay", nullptr, nullptr, kInDelay),
    ROW("ChannelCopyGranularity/Input/DirectOutPatch", nullptr, nullptr, kInDirectOut),
    ROW("ChannelCopyGranularity/Input/Insert", "#InsertNo", nullptr, kInInsert),
    ROW("ChannelCopyGranularity/Input/DCAAssignment", nullptr, nullptr, kInDca),
    ROW("ChannelCopyGranularity/Input/MuteAssignment", nullptr, nullptr, kInMute),
    ROW("ChannelCopyGranularity/Input/ChannelOn", nullptr, nullptr, kInOn),
    ROW("ChannelCopyGranularity/Input/Fader", nullptr, nullptr, kInFader),
    ROW("ChannelCopyGranularity/Input/PanRouting", nullptr, nullptr, kInPan),
    ROW("ChannelCopyGranularity/Input/Surround", nullptr, nullptr, kInSurround),
    ROW("ChannelCopyGranularity/Input/HeadAmp/Gain", nullptr, nullptr, kInHeadAmpGain),
    ROW("ChannelCopyGranularity/Input/HeadAmp/Sheen", nullptr, nullptr, kInHeadAmpSheen),
    ROW("ChannelCopyGranularity/Input/ToMix/On", "#MixNo", "ChannelCopyGranularity/Input/MixOn", kInMixOn),
    ROW("ChannelCopyGranularity/Input/ToMatrix/On", "#MatrixNo", "ChannelCopyGranularity/Input/MatrixOn",
        kInMatrixOn),
    ROW("ChannelCopyGranularity/Input/ToMix/On", "#MixNo", "ChannelCopyGranularity/Input/MixSend", kInMixSend),
    ROW("ChannelCopyGranularity/Input/ToMatrix/On", "#MatrixNo", "ChannelCopyGranularity/Input/MatrixSend",
        kInMatrixSend),
};

const GranularityRow kOutputGranularityRows[kOutputGranularityRowCount] = {
    ROW("ChannelCopyGranularity/Output/ChannelName", nullptr, nullptr, kOutName),
    ROW("ChannelCopyGranularity/Output/Filters", nullptr, nullptr, kOutFilters),
    ROW("ChannelCopyGranularity/Output/EQ", nullptr, nullptr, kOutEq),
    ROW("ChannelCopyGranularity/Output/Dynamics", nullptr, nullptr, kOutDynamics),
    ROW("ChannelCopyGranularity/Output/Delay", nullptr, nullptr, kOutDelay),
    ROW("ChannelCopyGranularity/Output/Insert", "#InsertNo", nullptr, kOutInsert),
    ROW("ChannelCopyGranularity/Output/DCAAssignment", nullptr, nullptr, kOutDca),
    ROW("ChannelCopyGranularity/Output/MuteAssignment", nullptr, nullptr, kOutMute),
    ROW("ChannelCopyGranularity/Output/ChannelOn", nullptr, nullptr, kOutOn),
    ROW("ChannelCopyGranularity/Output/Fader", nullptr, nullptr, kOutFader),
    ROW("ChannelCopyGranularity/Output/PanRouting", nullptr, nullptr, kOutPan),
    ROW("ChannelCopyGranularity/Output/ToMatrix/On", "#MatrixNo", "ChannelCopyGranularity/Output/MatrixOn",
        kOutMatrixOn),
    ROW("ChannelCopyGranularity/Output/ToMatrix/On", "#MatrixNo", "ChannelCopyGranularity/Output/MatrixSend",
        kOutMatrixSend),
};

#undef ROW

} // namespace MMSFUNC
