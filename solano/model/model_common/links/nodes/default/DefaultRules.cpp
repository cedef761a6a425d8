// The rules behind the default tables: one function per rule name of
// data/default_tables.txt.
#include <cstdio>
#include <cstring>

#include "DefaultPlugin.h"
#include "Field.h"
#include "LinkResult.h"
#include "olib_OVariant.h"
#include "sysinfo.h"

namespace ParameterLink {

namespace {

using tables::DefaultRule;

uint32_t setText(OVariant* value, const char* text)
{
    value->setString(text, uint32_t(std::strlen(text)));
    return kLinkOk;
}

uint32_t failText(OVariant* value, const char* fallback)
{
    setText(value, fallback);
    return kLinkFailure;
}

uint32_t setUnsigned(OVariant* value, uint32_t v)
{
    *value = v;
    return kLinkOk;
}

uint32_t setSigned(OVariant* value, int32_t v)
{
    *value = int(v);
    return kLinkOk;
}

uint32_t index(const DefaultContext& c, uint32_t level)
{
    return level < 5 && c.indices ? c.indices[level] : 0;
}

uint32_t scalingOf(const DefaultContext& c)
{
    uint32_t scaling = 1;
    if (!c.field || isLinkFailure(c.field->getPrmScalingById(&scaling, nullptr, c.ids, c.levels)) || scaling == 0)
        return 1;
    return scaling;
}

uint32_t scaledBand(OVariant* value, const DefaultContext& c, uint32_t minLevels, uint32_t level,
                    const uint32_t* table, uint32_t count)
{
    if (c.levels <= minLevels)
        return kLinkFailure;
    const uint32_t band = index(c, level);
    const uint32_t hz = band < count ? table[band] : 0;
    return setSigned(value, int32_t(hz * scalingOf(c)));
}

const uint32_t kInputPeqHz[4] = {125, 355, 3550, 6300};
const uint32_t kOutputPeqHz[8] = {80, 160, 315, 630, 1250, 2500, 5000, 10000};
const uint32_t kNotchHz[4] = {50, 100, 200, 400};

// "UnitInfo"/"ID" (category in bits 8-15) and "UnitInfo"/"UnitMode"; a read
// that fails counts as 0.
uint32_t unitValue(const DefaultContext& c, const char* parameter)
{
    uint32_t v = 0;
    if (!c.sysInfo || isLinkFailure(c.sysInfo->getInt("UnitInfo", 0, parameter, 0, &v)) || int32_t(v) < 0)
        return 0;
    return v;
}

uint32_t unitModeName(OVariant* value, const DefaultContext& c)
{
    const uint32_t mode = unitValue(c, "UnitMode");
    if (mode > 1)
        return kLinkFailure;
    value->setString(mode == 0 ? "Default" : "Theatre", 8);
    return kLinkOk;
}

uint32_t numberedName(OVariant* value, const DefaultContext& c, const char* format, uint32_t limit)
{
    const uint32_t i = index(c, 0);
    if (i >= limit)
        return failText(value, "???");
    char text[16];
    std::snprintf(text, sizeof text, format, int(i + 1));
    return setText(value, text);
}

uint32_t panTypeByRelation(OVariant* value, const DefaultContext& c, const char* relationPath)
{
    OVariant relation;
    if (!c.field || isLinkFailure(c.field->getPrm(&relation, nullptr, nullptr, relationPath,
                                                  uint32_t(std::strlen(relationPath) + 1), c.indices, 5, false, 0)))
        return failText(value, "");
    return setText(value, relation.getInteger() != 0 ? "BALANCE" : "PAN");
}

uint32_t inputToMixOn(OVariant* value, const DefaultContext& c)
{
    *value = uint32_t(1);
    BusTypeCache& cache = *c.busTypes;
    if (!cache.resolved) {
        cache.resolved = true;
        static const char path[] = "Mix/BusType";
        OVariant maximum;
        cache.usable = c.field && !isLinkFailure(c.field->getNodeIds(cache.ids, &cache.levels, 5, nullptr, path,
                                                                      sizeof path)) &&
                       !isLinkFailure(c.field->getPrmMaxById(&maximum, nullptr, cache.ids, cache.levels)) &&
                       (cache.maxLength = maximum.getInteger()) != 0;
    }
    if (!cache.usable)
        return kLinkOk;
    const uint32_t at[5] = {c.levels >= 2 ? index(c, 1) : 0, 0, 0, 0, 0};
    OVariant busType;
    if (isLinkFailure(c.field->getPrmById(&busType, nullptr, nullptr, cache.ids, at, cache.levels, false, 0)))
        return kLinkOk;
    uint8_t ok = 0;
    const char* text = busType.getString(&ok);
    *value = uint32_t(ok && text && std::strncmp(text, "VARI", cache.maxLength) == 0 ? 1 : 0);
    return kLinkOk;
}

uint32_t recordText(OVariant* value, const uint16_t* numbers)
{
    char text[48];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", numbers[0], numbers[1], numbers[2], numbers[3]);
    return setText(value, text);
}

const uint16_t kZeroRecord[5] = {};

// The key record of bank b, key k; null outside the tables.
const uint16_t* keyRecord(uint32_t bank, uint32_t key)
{
    if (bank <= 1)
        return key < 12 ? tables::kUserKeyRecords[bank * 12 + key] : nullptr;
    return bank <= 3 ? kZeroRecord : nullptr;
}

const uint16_t* knobRecord(uint32_t bank, uint32_t knob)
{
    if (bank <= 1)
        return knob <= 3 ? tables::kUserKnobRecords[knob] : nullptr;
    return bank <= 3 ? kZeroRecord : nullptr;
}

const uint16_t* encoderRecord(uint32_t bank, uint32_t encoder)
{
    if (bank == 0)
        return encoder <= 4 ? tables::kUserEncoderRecords[encoder] : nullptr;
    return kZeroRecord;
}

const tables::BookmarkRow* bookmark(uint32_t i)
{
    for (const tables::BookmarkRow& row : tables::kBookmarks)
        if (row.index == i)
            return &row;
    return nullptr;
}

// The three down-mix rows: element i2 of a surround set (i0 0 or 1) at the
// first element of the other levels.
bool downMixElement(const DefaultContext& c)
{
    return c.levels == 4 && index(c, 0) <= 1 && index(c, 1) == 0 && index(c, 3) == 0 && index(c, 2) < 6;
}

} // namespace

uint32_t computeDefault(DefaultRule rule, OVariant* value, const DefaultContext& c)
{
    if (!value)
        return kLinkFailure;
    static const char* const surroundBus[6] = {"L", "R", "C", "LFE", "Ls", "Rs"};
    static const uint32_t toL[6] = {1, 0, 1, 0, 1, 0}, toR[6] = {0, 1, 1, 0, 0, 1};
    static const int32_t downMixLevel[6] = {0, 0, -300, -32768, -300, -300};
    switch (rule) {
    case DefaultRule::kMmsInstance: {
        const uint32_t category = (unitValue(c, "ID") >> 8) & 0xFF;
        return category == 3 || category == 6 ? setUnsigned(value, 0) : kLinkFailure;
    }
    case DefaultRule::kUnitModeByCategory:
        return ((unitValue(c, "ID") >> 8) & 0xFF) == 1 ? unitModeName(value, c) : kLinkFailure;
    case DefaultRule::kUnitModeOfConsole: {
        const uint32_t id = unitValue(c, "ID");
        return id >= 768 && id <= 1023 ? unitModeName(value, c) : kLinkFailure;
    }
    case DefaultRule::kInputName:
        return numberedName(value, c, "ch%2d", 288);
    case DefaultRule::kInputPeqFrequency:
        return scaledBand(value, c, 3, 3, kInputPeqHz, 4);
    case DefaultRule::kDynamicsType:
        if (c.levels <= 1 || index(c, 1) >= 2)
            return kLinkFailure;
        return setText(value, index(c, 1) == 0 ? "GATE" : "Classic Comp");
    case DefaultRule::kInputPanType:
        return panTypeByRelation(value, c, "/Mixing/InputChannel/Signal/Relation");
    case DefaultRule::kMixPanType:
        return panTypeByRelation(value, c, "/Mixing/Mix/Signal/Relation");
    case DefaultRule::kMixName:
        return numberedName(value, c, "MX%2d", 72);
    case DefaultRule::kOutputPeqFrequency:
        return scaledBand(value, c, 3, 3, kOutputPeqHz, 8);
    case DefaultRule::kMatrixName:
        return numberedName(value, c, "MT%2d", 36);
    case DefaultRule::kStereoName:
        if (index(c, 0) >= 4)
            return failText(value, "???");
        return setText(value, index(c, 0) < 2 ? "ST A" : "ST B");
    case DefaultRule::kDcaName:
        return numberedName(value, c, "DCA%2d", 24);
    case DefaultRule::kMuteName:
        return numberedName(value, c, "Mute%2d", 12);
    case DefaultRule::kNotchFrequency:
        return scaledBand(value, c, 2, 2, kNotchHz, 4);
    case DefaultRule::kGeqPeqFrequency:
        return scaledBand(value, c, 3, 3, tables::kGEQPeqBandHz, 8);
    // Outside their elements the surround rows give no default, so the
    // memory keeps the descriptor's own.
    case DefaultRule::kSurroundBusAssign:
        if (c.levels != 3 || index(c, 2) != 0 || index(c, 0) >= 2 || index(c, 1) >= 6)
            return kLinkFailure;
        return setUnsigned(value, (index(c, 1) + 6 * index(c, 0)) | 0x2000000u);
    case DefaultRule::kSurroundBusName:
        if (c.levels != 4 || index(c, 1) != 0 || index(c, 3) != 0 || index(c, 0) >= 2 || index(c, 2) >= 6)
            return kLinkFailure;
        return setText(value, surroundBus[index(c, 2)]);
    case DefaultRule::kDownMixName:
        if (c.levels != 4 || index(c, 1) != 0 || index(c, 3) != 0 || index(c, 0) >= 2 || index(c, 2) >= 2)
            return kLinkFailure;
        return setText(value, surroundBus[index(c, 2)]);
    case DefaultRule::kDownMixToL:
        return setUnsigned(value, downMixElement(c) ? toL[index(c, 2)] : 0);
    case DefaultRule::kDownMixToR:
        return setUnsigned(value, downMixElement(c) ? toR[index(c, 2)] : 0);
    case DefaultRule::kDownMixLevel:
        return setSigned(value, downMixElement(c) ? downMixLevel[index(c, 2)] : -32768);
    case DefaultRule::kCoralStartDsp:
        if (c.levels == 0)
            return kLinkFailure;
        return setUnsigned(value, index(c, 0) == 1 ? 12 : 0);
    case DefaultRule::kInputToMixOn:
        return inputToMixOn(value, c);
    case DefaultRule::kCuePeqFrequency:
        return scaledBand(value, c, 2, 2, kOutputPeqHz, 8);
    case DefaultRule::kLocalIOProductName:
        if (c.levels <= 1 || index(c, 1) >= 2)
            return kLinkFailure;
        return setText(value, index(c, 1) == 0 ? "TL-V40" : "");
    case DefaultRule::kIconName:
        if (index(c, 1) >= 56 || index(c, 2) >= 10)
            return kLinkFailure;
        return setText(value, tables::kIconNames[index(c, 1)].names[index(c, 2)]);
    case DefaultRule::kGpiPolarity:
        if (c.levels <= 1)
            return kLinkFailure;
        return setUnsigned(value, index(c, 1) > 6 ? 1 : 0);
    case DefaultRule::kMasterFaderChId:
        if (index(c, 0) > 1) {
            *value = uint32_t(0);
            return kLinkFailure;
        }
        return setUnsigned(value, index(c, 0) == 0 ? 0x5000000u : 0x5000002u);
    case DefaultRule::kCustomFaderName: {
        if (c.levels <= 2 || index(c, 1) >= 2 || index(c, 2) >= 6)
            return failText(value, "");
        char text[16];
        std::snprintf(text, sizeof text, "Custom%u%c", index(c, 1) + 1, char('A' + index(c, 2)));
        return setText(value, text);
    }
    case DefaultRule::kUserKeySetting:
    case DefaultRule::kUserKeySendAssign: {
        const uint16_t* record = c.levels > 2 ? keyRecord(index(c, 1), index(c, 2)) : nullptr;
        if (!record)
            return kLinkFailure;
        return rule == DefaultRule::kUserKeySetting ? recordText(value, record) : setUnsigned(value, record[4]);
    }
    case DefaultRule::kUserKnobSetting: {
        const uint16_t* record = c.levels > 2 ? knobRecord(index(c, 1), index(c, 2)) : nullptr;
        return record ? recordText(value, record) : kLinkFailure;
    }
    case DefaultRule::kUserEncoderSetting: {
        const uint16_t* record = c.levels > 2 ? encoderRecord(index(c, 1), index(c, 2)) : nullptr;
        return record ? recordText(value, record) : kLinkFailure;
    }
    case DefaultRule::kBookmarkData:
    case DefaultRule::kBookmarkName: {
        const tables::BookmarkRow* row = bookmark(index(c, 0));
        if (!row)
            return kLinkFailure;
        return setText(value, rule == DefaultRule::kBookmarkData ? row->data : row->name);
    }
    case DefaultRule::kZero:
        return setUnsigned(value, 0);
    case DefaultRule::kOne:
        return setUnsigned(value, 1);
    case DefaultRule::kSettingName:
        if (c.levels == 0)
            return kLinkFailure;
        return setText(value, index(c, 1) == 7 ? "Default" : "");
    case DefaultRule::kGranularity:
        if (c.levels == 0)
            return kLinkFailure;
        return setUnsigned(value, index(c, 1) == 7 ? 1 : 0);
    }
    return kLinkFailure;
}

} // namespace ParameterLink
