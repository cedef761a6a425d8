#include "SceneUpgrade.h"

#include <cstring>

#include "RecordChecksum.h"
#include "SceneLayout.h"

namespace tq {
namespace {

using namespace scene;

// First byte each routine no longer copies from the source (the values of
// the rows its layout shares with the current one end there).
constexpr uint32_t kCopyEnd[6] = {32655, 32655, 34688, 38132, 38284, 38818};
constexpr uint32_t kValuesEnd = 39442;  // then two pad bytes and the checksum

// Layouts 0 and 1: the rows they share with the current layout, value by
// value, since their offsets differ from element 45 on.
void CopyEarlyLayout(uint16_t version, const uint8_t* src, uint8_t* dst)
{
    const vega::RecordLayout& layout = Layout(version);
    vega::WalkRecordLayout(layout, Shapes(true), 1, [&](const vega::LayoutRun& run) {
        const uint32_t element = run.item->element;
        if (element == 414)
            return true;
        ValuePlace to{};
        if (!Locate(kCurrentVersion, element, run.parameter, 0, &to))
            return true;
        uint32_t values = run.values;
        // Of the head-amp and rack rows only the first eight instances were
        // ever used; the rest keep their initial values.
        if (element == 45 || element == 46 || element == 159)
            values = values < 8 ? values : 8;
        const uint32_t fromWidth = vega::TypeWidth(run.valueType);
        const uint32_t toWidth = vega::TypeWidth(to.type);
        if (fromWidth == 0) {
            std::memcpy(dst + to.offset, src + run.offset, (values + 7) / 8);
        } else if (fromWidth == toWidth) {
            std::memcpy(dst + to.offset, src + run.offset, values * fromWidth);
        } else {
            // Elements 162-166: stored 8-bit, now 16-bit.
            for (uint32_t i = 0; i < values; ++i) {
                dst[to.offset + 2 * i] = 0;
                dst[to.offset + 2 * i + 1] = src[run.offset + i];
            }
        }
        return true;
    });
}

// Elements 734-746 came after layout 1; their values are the live memory's
// elements 359-371, which have the same shapes.
void FillFromLiveMemory(uint8_t* dst, const ILiveValues& memory)
{
    for (uint32_t k = 0; k <= 12; ++k) {
        uint32_t instances = 0;
        uint32_t params = 0;
        ElementShape(734 + k, &instances, &params);
        for (uint32_t c = 0; c < instances; ++c)
            for (uint32_t p = 0; p < params; ++p)
                WriteValue(dst, 734 + k, p, c, memory.Value(359 + k, c, p) & 0xFF);
    }
}

// Layouts before 5 had no scene EQ type: the upgraded type is 3.
void SetSceneEqTypes(uint8_t* dst)
{
    for (uint32_t element = 862; element <= 866; ++element) {
        uint32_t instances = 0;
        uint32_t params = 0;
        ElementShape(element, &instances, &params);
        for (uint32_t c = 0; c < instances; ++c)
            WriteValue(dst, element, 0, c, 3);
    }
}

} // namespace

uint16_t UpgradeSceneRecord(uint16_t version, const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen,
                            const ILiveValues* memory)
{
    if (!src || !dst)
        return kRecordMissingBuffer;
    if (version >= kCurrentVersion || srcLen < kStoredSize[version] || dstLen < kRecordSize)
        return kRecordUnknownLayout;
    const uint8_t* initial = InitialRecord();
    std::memset(dst, 0, dstLen);
    const uint32_t copyEnd = kCopyEnd[version];
    if (version <= 1) {
        std::memcpy(dst, initial, copyEnd);
        CopyEarlyLayout(version, src, dst);
    } else {
        std::memcpy(dst, src, copyEnd);
    }
    std::memcpy(dst + copyEnd, initial + copyEnd, kValuesEnd - copyEnd);
    if (version <= 1 && memory)
        FillFromLiveMemory(dst, *memory);
    if (version <= 4)
        SetSceneEqTypes(dst);
    vega::SetRecordLayoutVersion(dst, kCurrentVersion);
    ClearPadBytes(dst);
    vega::WriteRecordChecksum(dst, dstLen);
    return kRecordOk;
}

} // namespace tq
