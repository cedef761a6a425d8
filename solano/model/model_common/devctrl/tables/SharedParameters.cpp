#include "SharedParameters.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ConsoleTables.h"
#include "Facade.h"
#include "ExportDataAccessor.h"
#include "Field.h"
#include "olib_OVariant.h"

namespace DeviceControl {

namespace {
std::atomic<MMS::IField*> g_remoteInfo{nullptr};
constexpr const char* kRemoteInfoRoot = "RemoteInfo";
constexpr const char* kCandidatePath = "Candidate/SceneNumber";
} // namespace

uint32_t setRemoteInfoField(MMS::IField* field)
{
    MMS::IField* none = nullptr;
    if (field != nullptr)
        g_remoteInfo.compare_exchange_strong(none, field);
    return 0;
}

uint32_t clearRemoteInfoField()
{
    g_remoteInfo = nullptr;
    return 0;
}

MMS::IField* getRemoteInfoField()
{
    return g_remoteInfo.load();
}

uint32_t writePrefetchCandidates(uint32_t kind, const char* texts, uint32_t textSize, uint32_t count)
{
    MMS::IField* field = g_remoteInfo.load();
    if (field == nullptr || kind > 2 || texts == nullptr)
        return 0x80000000;
    const PrefetchListRow& list = kPrefetchLists[kind];
    if (count > list.atMost)
        count = list.atMost;
    const uint32_t pathLength = uint32_t(std::strlen(list.path));
    uint32_t size = 0;
    uint32_t r = field->getExportDataSize(&size, kRemoteInfoRoot, list.path, pathLength, false);
    if (r & 0x80000000u)
        return r;
    if (size == 0)
        return 0;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer)
        return 0x80000000;
    const uint32_t zeros[2] = {0, 0};
    uint32_t written = 0;
    r = field->exportData(buffer.get(), size, &written, kRemoteInfoRoot, list.path, pathLength, zeros, 2, false, 0,
                          false, false, 0, nullptr, 0);
    if (r & 0x80000000u)
        return r;
    // The export holds the list's subtree: its paths start below the list.
    for (uint32_t i = 0; i < count; ++i) {
        OVariant value;
        value.setString(texts + size_t(i) * textSize, textSize);
        const uint32_t indices[2] = {i, 0};
        r = mms_setExportedPrm(value, buffer.get(), written, kRemoteInfoRoot, kCandidatePath,
                               uint32_t(std::strlen(kCandidatePath)), indices, 2, 0);
    }
    // Numbers that did not reach the memory are no success.
    const uint32_t imported = field->importData(buffer.get(), written, nullptr, 0, kRemoteInfoRoot, list.path,
                                                pathLength, zeros, 2, false, 0, 0, 0, nullptr);
    return (imported & 0x80000000u) ? imported : r;
}

uint32_t writePrefetchSceneNumbers(uint32_t kind, const uint32_t* numbers, uint32_t count, uint32_t slots)
{
    if (slots == 0 || count > slots || (count > 0 && numbers == nullptr))
        return 0x80000003;
    std::unique_ptr<char[]> texts(new (std::nothrow) char[size_t(slots) * 8]());
    if (!texts)
        return 0x80000003;
    for (uint32_t i = 0; i < count; ++i)
        if (numbers[i] >= 100 && numbers[i] <= 99998)
            std::snprintf(&texts[size_t(i) * 8], 8, "%u.%02u", numbers[i] / 100, numbers[i] % 100);
    return writePrefetchCandidates(kind, texts.get(), 8, slots);
}

uint32_t getCardNamePath(uint32_t unitType, uint32_t* indices, uint32_t* levels, uint32_t unit, uint32_t cardKind,
                         uint32_t slot, const char** path)
{
    if (!indices || !levels || !path)
        return 0x80000000;
    for (const CardNamePathRow& r : kCardNamePaths) {
        if (r.unitType != unitType || r.cardKind != cardKind)
            continue;
        *path = r.path;
        switch (r.layout) {
        case CardNameLayout::Dsp:
            indices[0] = 0, indices[1] = slot, indices[2] = 0, indices[3] = 0;
            *levels = 3;
            break;
        case CardNameLayout::Snake:
            indices[0] = unit / 12, indices[1] = unit % 12, indices[2] = slot, indices[3] = 0;
            *levels = 4;
            break;
        case CardNameLayout::Local:
            indices[0] = 0, indices[1] = unit, indices[2] = slot, indices[3] = 0;
            *levels = 4;
            break;
        }
        return 0;
    }
    return 0x80000000;
}

uint32_t setCardName(uint32_t unitType, uint32_t unit, uint32_t cardKind, uint32_t slot, const char* name,
                     IFacade* facade)
{
    if (name == nullptr || facade == nullptr)
        return 0x80000000;
    uint32_t indices[5] = {};
    uint32_t levels = 0;
    const char* path = nullptr;
    if (getCardNamePath(unitType, indices, &levels, unit, cardKind, slot, &path) != 0)
        return 0x80000000;
    OVariant value;
    value.setString(name, uint32_t(std::strlen(name)));
    const uint32_t r =
        facade->setPrm(value, nullptr, path, uint32_t(std::strlen(path)), indices, levels, false, 32, 0, nullptr);
    return (r & 0x80000000u) ? 0x80000000 : 0;
}

bool isSurround51Mode1(const char* text)
{
    return text != nullptr && std::strcmp(text, "5.1Surround*1") == 0;
}

bool isSurround51Mode2(const char* text)
{
    return text != nullptr && std::strcmp(text, "5.1Surround*2") == 0;
}

uint32_t assignToAllElements(const OVariant& value, OVariantArray& values)
{
    uint32_t combined = 0;
    for (uint32_t i = 0; i < values.getCount(); ++i)
        combined |= values.setAt(i, value);
    return combined;
}

uint32_t splitText(const char* text, std::vector<std::string>* pieces, char separator)
{
    if (pieces == nullptr)
        return 0x80000000;
    pieces->clear();
    if (text == nullptr || *text == '\0') {
        pieces->emplace_back();
        return 0;
    }
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p == separator || *p == '\0') {
            if (*p == '\0' && p == start && p != text)
                break;  // a separator at the very end adds no empty piece
            pieces->emplace_back(start, size_t(p - start));
            if (*p == '\0')
                break;
            start = p + 1;
        }
    }
    return 0;
}

} // namespace DeviceControl
