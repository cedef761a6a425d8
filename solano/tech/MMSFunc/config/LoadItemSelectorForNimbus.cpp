#include "config/LoadItemSelectorForNimbus.h"
#include "PathLevels.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "ExportDataAccessor.h"
#include "LibraryKind.h"
#include "olib_string.h"

namespace MMSFUNC {

namespace {

const char* const kMonitorCopied[] = {"InputChannel/SoloSafe/On", "Mix/SoloSafe/On", "Matrix/SoloSafe/On",
                                      "Stereo/SoloSafe/On", "DCA/SoloSafe/On", nullptr};
const char* const kMonitorReplaced[] = {"Cue", "Monitor", "Oscillator", "Talkback", "SurroundMonitor",
                                        "SurroundCue", nullptr};
const char* const kMonitorKept[] = {"Cue/Out/On", nullptr};
const char* const kCueSelLink[] = {"Preference/CueSelLink", nullptr};
const char* const kTalkback[] = {"Talkback", nullptr};
const char* const kProgramBank[] = {"MIDI/ProgramChange/Bank", nullptr};
const char* const kControlEvent[] = {"MIDI/ControlChange/Event", nullptr};

const char* const kFixedLoadTypes[] = {"All", "Snapshot", "Setup/Monitor", "Setup/MidiPgm", "Setup/MidiCtrl"};

uint32_t countOf(const char* const* list)
{
    uint32_t n = 0;
    while (list && list[n])
        ++n;
    return n;
}

uint32_t len(const char* s)
{
    return uint32_t(std::strlen(s));
}

// 0 signed, 1 unsigned, 2 text, 3 float by the type code's high byte.
int variantTypeOf(uint32_t typeCode)
{
    if (typeCode == 0 || typeCode >= 1024)
        return -1;
    switch (typeCode >> 8) {
    case 0: return OVariant::TYPE_INT;
    case 1: return OVariant::TYPE_UINT;
    case 2: return OVariant::TYPE_STRING;
    case 3: return OVariant::TYPE_FLOAT;
    default: return -1;
    }
}

bool compatibleTypes(uint32_t a, uint32_t b)
{
    const uint32_t ha = a >> 8, hb = b >> 8;
    return ha == hb || (ha <= 1 && hb <= 1);
}

void copyOne(void* target, uint32_t targetSize, const void* source, uint32_t sourceSize, const char* path)
{
    uint32_t kindT = 0, typeT = 0, sizeT = 0, depthT = 0, lastT[5] = {};
    uint32_t kindS = 0, typeS = 0, sizeS = 0, depthS = 0, lastS[5] = {};
    if (mms_getExportedTagInfo(&kindT, &typeT, &sizeT, nullptr, lastT, &depthT, 5, target, targetSize, nullptr,
                               path, len(path)) != 0 ||
        mms_getExportedTagInfo(&kindS, &typeS, &sizeS, nullptr, lastS, &depthS, 5, source, sourceSize, nullptr,
                               path, len(path)) != 0)
        return;
    if (kindT != 1 || kindS != 1 || depthT != depthS || depthS == 0 || depthS > 5 || !compatibleTypes(typeT, typeS))
        return;
    uint32_t from[5] = {}, to[5] = {};
    uint64_t count = 1;
    for (uint32_t k = 0; k < depthS; ++k) {
        to[k] = lastT[k] < lastS[k] ? lastT[k] : lastS[k];
        count *= uint64_t(to[k]) + 1;
    }
    const int type = variantTypeOf(typeS);
    if (type < 0 || count > OVariantArray::MAX_OWNED_COUNT)
        return;
    uint32_t element = sizeT > sizeS ? sizeT : sizeS;
    if (element == 0)
        element = 1;
    if (type != OVariant::TYPE_STRING && element > 4)
        element = 4;
    OVariantArray values(type, element, unsigned(count));
    if (!values.isSetUp())
        return;
    if (mms_getExportedArrayValues(&values, source, sourceSize, nullptr, path, len(path), from, to, depthS) != 0)
        return;
    mms_setExportedArrayValues(values, target, targetSize, nullptr, path, len(path), from, to, depthS, false, 0);
}

} // namespace

const SetupMergeRow kSetupMergeTable[kSetupMergeRowCount] = {
    {"Setup/Monitor", 4, 4, kMonitorCopied, kMonitorReplaced, kMonitorKept, 6},
    {"Setup/Monitor", 149, 149, nullptr, kCueSelLink, nullptr, 0},
    {"Setup/Monitor", 141, 142, nullptr, kTalkback, nullptr, 0},
    {"Setup/MidiPgm", 4, 4, nullptr, kProgramBank, nullptr, 0},
    {"Setup/MidiPgm", 149, 149, nullptr, kProgramBank, nullptr, 0},
    {"Setup/MidiCtrl", 4, 4, nullptr, kControlEvent, nullptr, 0},
    {"Setup/MidiCtrl", 149, 149, nullptr, kControlEvent, nullptr, 0},
};

const char* loadTypeNameOf(uint32_t n)
{
    if (n < 5)
        return kFixedLoadTypes[n];
    if (n < 5 + kLibraryKindCount)
        return kLibraryKindTable[n - 5].folder;
    return nullptr;
}

void copyExportedParameters(void* target, uint32_t targetSize, const void* source, uint32_t sourceSize,
                            const char* const* paths)
{
    for (uint32_t i = 0; paths && paths[i]; ++i)
        copyOne(target, targetSize, source, sourceSize, paths[i]);
}

uint32_t LoadItemSelectorForNimbus::setLoadType(const char* text)
{
    loadType_ = kFailedLoadType;
    if (!text)
        return 0x80000001u;
    for (uint32_t n = 0; n < 5; ++n) {
        if (std::strcmp(text, kFixedLoadTypes[n]) == 0) {
            loadType_ = n;
            return n;
        }
    }
    for (uint32_t k = 0; k < kLibraryKindCount; ++k) {
        const char* folder = kLibraryKindTable[k].folder;
        if (folder[0] != '\0' && std::strcmp(folder, text) == 0) {
            loadType_ = 5 + k;
            return loadType_;
        }
    }
    return 0x8000000Fu;
}

uint32_t LoadItemSelectorForNimbus::setLoadTypeIndex(uint32_t n)
{
    if (n > 85)
        return 0x80000000u;
    loadType_ = n;
    lowest_ = 0;
    highest_ = 100000;
    count_ = 0;
    offset_ = 0;
    return 0;
}

void LoadItemSelectorForNimbus::selectNothing()
{
    lowest_ = 1;
    highest_ = 0;
    count_ = 0;
    offset_ = 0;
}

uint32_t LoadItemSelectorForNimbus::setItems(const int32_t* numbers, uint32_t count, int32_t offset)
{
    if (count > kMaxItems)
        return 0x80000000u;
    if (!numbers || count == 0) {
        selectNothing();
        return 0;
    }
    int32_t low = 100000, high = 0;
    for (uint32_t i = 0; i < count; ++i) {
        items_[i] = numbers[i];
        low = numbers[i] < low ? numbers[i] : low;
        high = numbers[i] > high ? numbers[i] : high;
    }
    if (offset < 0 && int64_t(low) < -int64_t(offset)) {
        selectNothing();
        return 0x80000000u;
    }
    count_ = count;
    lowest_ = low;
    highest_ = high;
    offset_ = offset;
    return 0;
}

uint32_t LoadItemSelectorForNimbus::indexOfItem(int32_t number) const
{
    if (count_ == 0)
        return 0;
    for (uint32_t i = 0; i < count_; ++i)
        if (items_[i] == number)
            return i;
    return 0x8000000Fu;
}

bool LoadItemSelectorForNimbus::isInRange(const char* number, uint32_t length)
{
    int32_t value = 0;
    if (parseItemNumber(&value, number, length) != 0)
        return false;
    return int64_t(lowest_) + offset_ <= value && value <= int64_t(highest_) + offset_;
}

uint32_t LoadItemSelectorForNimbus::formatNumber(char* target, uint32_t size, const char* number, uint32_t length)
{
    if (!target || size == 0)
        return 0x80000000u;
    int32_t value = 0;
    uint32_t r = parseItemNumber(&value, number, length);
    if (r == 0 && (value < lowest_ || value > highest_))
        r = 0x80000000u;
    if (r == 0)
        r = indexOfItem(value) & 0x80000000u ? 0x8000000Fu : 0;
    if (r == 0) {
        const int64_t moved = int64_t(value) + offset_;
        // A number cut by the bounded print would name another item: refused.
        char text[32];
        const int needed = std::snprintf(text, sizeof text, "%d.%02d", int(moved / 100), int(moved % 100));
        r = needed < 0 || uint32_t(needed) >= size
                ? 0x80000000u
                : olib_snprintf(target, size, nullptr, "%s", text) & 0x80000000u;
    }
    if (r != 0)
        target[0] = '\0';
    return r;
}

uint32_t LoadItemSelectorForNimbus::mergeSetup(uint32_t fieldRow, void* target, uint32_t targetSize,
                                               const void* source, uint32_t sourceSize)
{
    const char* name = getLoadTypeName();
    if (!target || !source || targetSize == 0 || sourceSize == 0 || !name)
        return 0;
    for (const SetupMergeRow& row : kSetupMergeTable) {
        if (std::strcmp(row.section, name) != 0 || fieldRow < row.firstRow || fieldRow > row.lastRow)
            continue;
        copyExportedParameters(target, targetSize, source, sourceSize, row.copied);
        const uint32_t collections = countOf(row.replaced);
        if ((row.kept || row.guard != 0) && row.guard < collections)
            continue;
        // The kept parameters come back from the target as it was before the replacement.
        std::vector<uint8_t> before;
        if (row.kept)
            before.assign(static_cast<const uint8_t*>(target), static_cast<const uint8_t*>(target) + targetSize);
        for (uint32_t c = 0; c < collections; ++c) {
            const char* path = row.replaced[c];
            const uint32_t indices[5] = {};
            uint32_t size = 0;
            if (mms_getSubExportSize(&size, source, sourceSize, nullptr, path, len(path), indices, pathLevels(path), true, false) !=
                    0 ||
                size == 0)
                continue;
            std::vector<uint8_t> cut(size);
            uint32_t written = 0;
            if (mms_extractSubExport(cut.data(), &written, size, source, sourceSize, nullptr, path, len(path), indices,
                                     pathLevels(path), true, false) != 0)
                continue;
            mms_copyExportedCollection(target, targetSize, cut.data(), written, nullptr, path, len(path), indices, pathLevels(path));
        }
        if (row.kept)
            copyExportedParameters(target, targetSize, before.data(), uint32_t(before.size()), row.kept);
    }
    return 0;
}

} // namespace MMSFUNC
