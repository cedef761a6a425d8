// The designed fader level table (see data/make_fader_levels.py).
#include "TqRules.h"

namespace vega::tq {
const int16_t kFaderLevels[kFaderLevelCount] = {
#include "TqFaderLevels.inc"
};
}  // namespace vega::tq
