#include "MemRevision.h"

namespace vega {

namespace {
// Values whose changes never make the current scene count as edited: the scene
// comment, date and mute master, meters and similar display-only parameters.
bool MainIsEditExempt(uint32_t elementId, uint32_t prm)
{
    switch (elementId) {
    case 147:
    case 174:
    case 1:
    case 2:
    case 37:
        return true;
    case 134:
        return prm == 5 || prm == 6;
    case 67:
    case 90:
    case 107:
    case 121:
    case 175:
        return prm == 0;
    case 136:
        return prm <= 3;
    case 173:
        return prm >= 1;
    default:
        return false;
    }
}

bool MainIsAux3EditIgnored(uint32_t elementId, uint32_t ch, uint32_t prm)
{
    if (elementId == 173 && prm == 0) return true;
    if (ch > 7 && ((elementId == 175 && prm == 0) || (elementId == 174 && prm == 1))) return true;
    return false;
}

MemRevisionSettings MakeMain()
{
    MemRevisionSettings s;
    s.isEditExempt = &MainIsEditExempt;
    s.isAux3EditIgnored = &MainIsAux3EditIgnored;
    return s;
}

const MemRevisionSettings kMain = MakeMain();
}  // namespace

const MemRevisionSettings& MainRevision()
{
    return kMain;
}

}  // namespace vega
