#include "filters/SceneFocusPaths.h"

namespace MMSFUNC {

// The rack's node is "PlugIn" everywhere in the trees; path look-up is
// case-sensitive, so any other spelling would never see a rack focus change.
const char* const kSceneFocusPaths[kSceneFocusPathCount] = {
    "Focus",
    "InputChannel/Focus",
    "Mix/Focus",
    "Matrix/Focus",
    "Stereo/Focus",
    "DCA/Focus",
    "SurroundSetup/Focus",
    "ChannelLink/Focus",
    "MixBusType/Focus",
    "RackAllocation/Focus",
    "GEQRack/LR/Focus",
    "CoralRack/PlugIn/LR/Focus",
    "Console/Focus",
    "SubIn/Focus",
};

} // namespace MMSFUNC
