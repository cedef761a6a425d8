// What the console scene list tells the rest of the console: the summary of
// every scene's information in the console status, the size of the scene
// information, and whether a recall may be sent.
#include <cstring>
#include "PathLevels.h"
#include <set>

#include "Field.h"
#include "scenelist/ConsoleSceneList.h"
#include "sysinfo.h"

namespace MMSFUNC {

namespace {

constexpr uint32_t kPropertyField = 1;
constexpr uint32_t kConsoleStatusField = 150;
constexpr uint32_t kStatusField = 164;

struct SummaryRow {
    const char* infoPath;
    uint32_t depth;
    const char* summaryPath;
};

// A scene's information value and the summary value it feeds. Every summary
// path has the position at its second level.
constexpr SummaryRow kSummaryRows[] = {
    {"Info/Protect", 2, "Scene/Info/Protect"},
    {"Info/Title", 2, "Scene/Info/Title"},
    {"Info/Comment", 2, "Scene/Info/Comment"},
    {"Info/TimeStamp/Year", 3, "Scene/Info/TimeStamp/Year"},
    {"Info/TimeStamp/Month", 3, "Scene/Info/TimeStamp/Month"},
    {"Info/TimeStamp/Day", 3, "Scene/Info/TimeStamp/Day"},
    {"Info/TimeStamp/Hour", 3, "Scene/Info/TimeStamp/Hour"},
    {"Info/TimeStamp/Minute", 3, "Scene/Info/TimeStamp/Minute"},
    {"Info/TimeStamp/Second", 3, "Scene/Info/TimeStamp/Second"},
    {"Focus/On", 2, "Scene/Info/Focus/On"},
    {"Fading/On", 2, "Scene/Info/Fading/On"},
    {"GPI/OutPort/ToConsole/On", 4, "Scene/Info/GPI/On"},
    {"Playback/On", 2, "Scene/Info/Playback/On"},
};

bool write(MMS::IField* field, const char* path, uint32_t position, const OVariant& value)
{
    uint32_t index[5] = {0, position, 0, 0, 0};
    return !MMS::isFailure(field->setPrm(value, nullptr, path, uint32_t(std::strlen(path)), index, pathLevels(path),
                                         false, 0, 0, 0, nullptr));
}

bool read(MMS::IField* field, const char* path, const uint32_t* index, uint32_t* value)
{
    OVariant v;
    if (MMS::isFailure(field->getPrm(&v, nullptr, nullptr, path, uint32_t(std::strlen(path)), index, pathLevels(path),
                                     false, 0)))
        return false;
    *value = uint32_t(v.getInteger());
    return true;
}

} // namespace

uint32_t SceneListForNimbusConsole::getInfoDataSize(uint32_t* size) const
{
    if (size == nullptr || collection_ == nullptr)
        return 0x80000000u;
    MMS::IField* info = collection_->getField(kSceneInfoField);
    if (info == nullptr)
        return 0x80000000u;
    return MMS::isFailure(info->getExportDataSizeFast(size, nullptr, nullptr, 0, true)) ? 0x80000000u : 0;
}

bool SceneListForNimbusConsole::isRecallPathReady() const
{
    MMS::IField* property = collection_ != nullptr ? collection_->getField(kPropertyField) : nullptr;
    if (property == nullptr || sysif_isSyncPendingNow() != 0)
        return false;
    for (uint32_t j = 0; j < 4; ++j) {
        const uint32_t index[4] = {0, 0, 0, j};
        uint32_t target = 0;
        if (!read(property, "UnitStatus/Unit/Communication/TargetUnitID", index, &target))
            return false;
        if (target == 0 || target == ownUnitId_)
            continue;
        uint32_t progress = 0;
        if (!read(property, "UnitStatus/Unit/Communication/ConnectProgress", index, &progress))
            return false;
        if (progress == 3)
            return false;
        if (progress > 3) {
            uint32_t sync = 0;
            if (!read(property, "UnitStatus/Unit/Communication/SnapshotSync", index, &sync) || sync != 2)
                return false;
        }
    }
    return true;
}

bool SceneListForNimbusConsole::isRecallUndoEnabled() const
{
    MMS::IField* status = collection_ != nullptr ? collection_->getField(kStatusField) : nullptr;
    const uint32_t index[2] = {};
    uint32_t on = 0;
    return status != nullptr && read(status, "Scene/RecallUndoEnabled", index, &on) && on != 0;
}

uint32_t SceneListForNimbusConsole::updateInfoSummary()
{
    MMS::IField* summary = collection_ != nullptr ? collection_->getField(kConsoleStatusField) : nullptr;
    uint32_t probe = 0;
    const uint32_t none[2] = {};
    if (summary == nullptr || !read(summary, "Scene/InfoIndex", none, &probe))
        return 0;
    // Scenes still listed keep their positions; the others free theirs.
    std::map<std::string, uint32_t> kept;
    std::vector<SceneSlot> fresh;
    std::vector<SceneSlot> order;
    for (uint32_t s = 1; s < size(); ++s) {
        const SceneSlot slot = slotOf(s);
        if (!slot.isValid())
            continue;
        order.push_back(slot);
        const auto it = summaryPositions_.find(slot.fileName);
        if (it != summaryPositions_.end())
            kept.emplace(slot.fileName, it->second);
        else
            fresh.push_back(slot);
    }
    for (const auto& [fileName, position] : summaryPositions_)
        if (kept.count(fileName) == 0 && position < summarySearchStart_)
            summarySearchStart_ = position;
    std::vector<bool> used(kSummaryPositions, false);
    for (const auto& entry : kept)
        used[entry.second] = true;
    for (const SceneSlot& slot : fresh) {
        for (uint32_t step = 0; step < kSummaryPositions; ++step) {
            const uint32_t p = (summarySearchStart_ + step) % kSummaryPositions;
            if (used[p])
                continue;
            used[p] = true;
            kept.emplace(slot.fileName, p);
            summarySearchStart_ = (p + 1) % kSummaryPositions;
            break;
        }
    }
    summaryPositions_ = std::move(kept);

    uint32_t r = 0;
    std::vector<int32_t> index;
    for (const SceneSlot& slot : order) {
        const auto at = summaryPositions_.find(slot.fileName);
        if (at == summaryPositions_.end())
            continue;  // more scenes than positions
        const uint32_t p = at->second;
        index.push_back(int32_t(p));
        const uint32_t zeros[5] = {};
        for (const SummaryRow& row : kSummaryRows) {
            OVariant value;
            if (getInfo(slot, row.infoPath, zeros, row.depth, &value) == 0 && !write(summary, row.summaryPath, p, value))
                r = 0x80000000u;
        }
    }
    std::vector<std::string> numbers(kSummaryPositions);
    for (const SceneSlot& slot : order) {
        const auto at = summaryPositions_.find(slot.fileName);
        if (at != summaryPositions_.end())
            numbers[at->second] = numberOf(slot);
    }
    for (uint32_t p = 0; p < kSummaryPositions; ++p)
        if (!write(summary, "Scene/Info/SceneNumber", p, OVariant(numbers[p].c_str(), uint32_t(numbers[p].size() + 1))))
            r = 0x80000000u;
    index.resize(kSummaryPositions, -1);
    for (uint32_t i = 0; i < kSummaryPositions; ++i) {
        uint32_t at[2] = {0, i};
        if (MMS::isFailure(summary->setPrm(OVariant(index[i]), nullptr, "Scene/InfoIndex", 15, at, 2, false, 0, 0, 0,
                                           nullptr)))
            r = 0x80000000u;
    }
    return r;
}

} // namespace MMSFUNC
