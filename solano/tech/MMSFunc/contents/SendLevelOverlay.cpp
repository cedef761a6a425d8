// The overlay offsets added to the live fader and send levels, sparing
// isolated channels, excluded sends and fixed mix buses.
#include "contents/LibraryContents.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "Field.h"
#include "FieldCollection.h"
#include "FieldTables.h"
#include "LibraryKind.h"
#include "contents/ChannelPairs.h"
#include "contents/InputPatch.h"
#include "contents/LibraryScope.h"
#include "contents/RackRules.h"
#include "contents/Results.h"
#include "filters/LibraryRecallFilterForNimbus.h"
#include "filters/SceneFilter.h"

namespace MMSFUNC {

// --- overlay -------------------------------------------------------------------------

namespace {

struct OverlayRow {
    const char* isolate;
    const char* exclude;
    const char* level;
    bool busTypeTest;
};

const OverlayRow kOverlayRows[] = {
    {"Isolate/InputChannel", "InputChannel/ToMix/Exclude", "InputChannel/ToMix/Level", true},
    {"Isolate/InputChannel", "InputChannel/ToMatrix/Exclude", "InputChannel/ToMatrix/Level", false},
    {"Isolate/InputChannel", "InputChannel/Fader/Exclude", "InputChannel/Fader/Level", false},
    {"Isolate/Mix", "Mix/ToMatrix/Exclude", "Mix/ToMatrix/Level", false},
    {"Isolate/Mix", "Mix/Fader/Exclude", "Mix/Fader/Level", false},
    {"Isolate/Matrix", "Matrix/Fader/Exclude", "Matrix/Fader/Level", false},
    {"Isolate/Stereo", "Stereo/ToMatrix/Exclude", "Stereo/ToMatrix/Level", false},
    {"Isolate/Stereo", "Stereo/Fader/Exclude", "Stereo/Fader/Level", false},
    {"Isolate/DCA", "DCA/Fader/Exclude", "DCA/Fader/Level", false},
};

struct Resolved {
    uint32_t ids[5] = {};
    uint32_t levels = 0;
    bool ok = false;
};

Resolved resolve(MMS::IField* field, const char* path)
{
    Resolved r;
    r.ok = !MMS::isFailure(field->getNodeIds(r.ids, &r.levels, 5, nullptr, path, uint32_t(std::strlen(path) + 1)));
    return r;
}

uint32_t arraySizeAt(MMS::IField* field, const Resolved& r, uint32_t level)
{
    uint32_t size = 0;
    if (!r.ok || r.levels < level || MMS::isFailure(field->getArraySizeById(&size, nullptr, r.ids, level)))
        return 0;
    return size;
}

} // namespace

uint32_t applyIsolateToSendLevels(MMS::IField* live, MMS::IField* overlay, MMS::IField* isolate)
{
    if (!live || !overlay || !isolate)
        return kResultFailed;
    for (const OverlayRow& row : kOverlayRows) {
        const Resolved iso = resolve(isolate, row.isolate);
        const Resolved exclude = resolve(overlay, row.exclude);
        const Resolved offset = resolve(overlay, row.level);
        const Resolved target = resolve(live, row.level);
        const Resolved busType = resolve(live, "Mix/BusType");
        const uint32_t channels = iso.levels >= 2 ? arraySizeAt(isolate, iso, 2) : 0;
        const uint32_t sends = offset.levels > 1 ? arraySizeAt(overlay, offset, 2) : 0;
        if (channels == 0 || sends == 0 || !exclude.ok || !target.ok)
            continue;
        OVariantArray isolated(OVariant::TYPE_UINT, 1, channels);
        uint32_t from[5] = {}, to[5] = {};
        to[iso.levels - 1] = channels - 1;
        MMS::Result r = isolate->getPrmArrayById(&isolated, nullptr, nullptr, nullptr, iso.ids, from, to, iso.levels,
                                                 false, 0);
        if (MMS::isFailure(r))
            return r;
        std::vector<bool> fixed(sends, false);
        if (row.busTypeTest) {
            if (!busType.ok)
                return kResultFailed;
            for (uint32_t s = 0; s < sends; ++s) {
                uint32_t idx[5] = {s, 0, 0, 0, 0};
                OVariant type;
                if (MMS::isFailure(live->getPrmById(&type, nullptr, nullptr, busType.ids, idx, busType.levels, false, 0)))
                    return kResultFailed;
                fixed[s] = type.getString() && std::strncmp(type.getString(), "FIXED", 8) == 0;
            }
        }
        for (uint32_t ch = 0; ch < channels; ++ch) {
            if (isolated.getIntegerAt(ch) != 0)
                continue;
            // The channel's sends: the send level at level 2 runs over every send.
            uint32_t f[5] = {ch, 0, 0, 0, 0}, t[5] = {ch, sends - 1, 0, 0, 0};
            OVariantArray excluded(OVariant::TYPE_UINT, 1, sends);
            OVariantArray offsets(OVariant::TYPE_INT, 2, sends);
            OVariantArray levels(OVariant::TYPE_INT, 2, sends);
            if (MMS::isFailure(overlay->getPrmArrayById(&excluded, nullptr, nullptr, nullptr, exclude.ids, f, t,
                                                        exclude.levels, false, 0))
                || MMS::isFailure(overlay->getPrmArrayById(&offsets, nullptr, nullptr, nullptr, offset.ids, f, t,
                                                           offset.levels, false, 0))
                || MMS::isFailure(live->getPrmArrayById(&levels, nullptr, nullptr, nullptr, target.ids, f, t,
                                                        target.levels, false, 0)))
                return kResultFailed;
            for (uint32_t s = 0; s < sends; ++s) {
                if (fixed[s] || excluded.getIntegerAt(s) != 0)
                    continue;
                int32_t level = int32_t(levels.getIntegerAt(s)) + int32_t(offsets.getIntegerAt(s));
                level = level < -32768 ? -32768 : (level > 1000 ? 1000 : level);
                levels.setAt(s, int32_t(level));
            }
            r = live->setPrmArrayRangeById(levels, nullptr, target.ids, f, t, target.levels, false, false, 0, 0, 0,
                                           nullptr, nullptr);
            if (MMS::isFailure(r))
                return r;
        }
    }
    return kResultOk;
}

} // namespace MMSFUNC
