#include "ConsoleSetupConversions.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ChannelIds.h"
#include "ChannelInfo.h"
#include "ExportDataAccessor.h"
#include "Field.h"
#include "SharedParameters.h"
#include "config/DataConverterImplForNimbus.h"
#include "olib_OVariant.h"

namespace DeviceControl {

namespace {

using Change = std::function<uint32_t(uint8_t* data, uint32_t size)>;

uint32_t length(const char* path)
{
    return uint32_t(std::strlen(path));
}

uint32_t convertConsoleSetupWith(MMS::IField* field, const char* name, const Change& change)
{
    if (field == nullptr || name == nullptr || !change)
        return 0x80000000;
    if (std::strcmp(name, "ConsoleSetup") != 0)
        return 0;
    uint32_t size = 0;
    if (field->getExportDataSizeFast(&size, nullptr, nullptr, 0, false) != 0 || size == 0)
        return 0x80000000;
    std::vector<uint8_t> data(size);
    uint32_t written = 0;
    uint32_t r = field->exportDataFast(data.data(), size, &written, nullptr, nullptr, nullptr, 0, false, 0, false,
                                       false, 0, nullptr, 0);
    if (r & 0x80000000u)
        return r;
    r = change(data.data(), written);
    if (r & 0x80000000u)
        return r;
    return field->importDataById(data.data(), written, nullptr, 0, nullptr, nullptr, nullptr, 0, false, 0, 0, 0,
                                 nullptr);
}

// Export data is addressed with exactly one index per level of the path.
uint32_t readExported(const uint8_t* data, uint32_t size, const char* path, const std::vector<uint32_t>& indices,
                      OVariant* value)
{
    return mms_getExportedPrm(value, data, size, nullptr, path, length(path), indices.data(),
                              uint32_t(indices.size()));
}

uint32_t writeExported(uint8_t* data, uint32_t size, const char* path, const std::vector<uint32_t>& indices,
                       const OVariant& value)
{
    return mms_setExportedPrm(value, data, size, nullptr, path, length(path), indices.data(),
                              uint32_t(indices.size()), 0);
}

// A switch that must be off.
uint32_t clearIfSet(uint8_t* data, uint32_t size, const char* path, std::vector<uint32_t> indices)
{
    OVariant v;
    uint32_t r = readExported(data, size, path, indices, &v);
    if (r & 0x80000000u)
        return r;
    if (v.getInteger() != 0)
        r = writeExported(data, size, path, indices, OVariant(0u));
    return r & 0x80000000u;
}

uint32_t resetStripNumbers(uint8_t* data, uint32_t size)
{
    const uint32_t inputBlocks = (ParameterUtil::getInputChannelMax() + 11) / 12;
    const struct {
        uint32_t kind, blocks;
    } kRows[] = {{0x01000000, inputBlocks}, {0x02000000, 6}, {0x03000000, 3}, {0x05000000, 1}, {0x06000000, 12}};
    uint32_t result = 0;
    for (const auto& row : kRows) {
        for (bool ui : {false, true}) {
            char path[64];
            std::snprintf(path, sizeof path, ui ? "Course/%sBlock/UI/StripNo" : "Course/%sBlock/StripNo",
                          ParameterUtil::channelKindName(row.kind).c_str());
            uint32_t strips = 0;
            if (mms_getExportedArraySize(&strips, data, size, nullptr, path, length(path)) != 0 || strips == 0) {
                result |= 0x80000000u;
                continue;
            }
            const uint32_t levels = ui ? 4 : 3;
            uint32_t from[5] = {}, to[5] = {};
            to[0] = 2;
            to[1] = row.blocks - 1;
            to[levels - 1] = strips - 1;
            OVariantArray zero(OVariant::TYPE_UINT, 4, 1);
            zero.setAt(0, 0u);
            result |= mms_setExportedArrayValues(zero, data, size, nullptr, path, length(path), from, to, levels, true,
                                                 0)
                      & 0x80000000u;
        }
    }
    return result;
}

// 2 and 3 stay; 4 becomes 3 and any other value 2, with every strip number reset.
uint32_t normaliseCourseLink(uint8_t* data, uint32_t size)
{
    OVariant v;
    uint32_t r = readExported(data, size, "Preference/CourseLink", {0, 0}, &v);
    if (r & 0x80000000u)
        return r;
    const uint32_t link = v.getInteger();
    if (link == 2 || link == 3)
        return 0;
    r = writeExported(data, size, "Preference/CourseLink", {0, 0}, OVariant(link == 4 ? 3u : 2u));
    if (r & 0x80000000u)
        return r;
    return resetStripNumbers(data, size);
}

// "8,<x>" becomes "7,1,<x>,0"; other settings stay.
uint32_t rewriteSetting(uint8_t* data, uint32_t size, const char* path, const std::vector<uint32_t>& indices)
{
    OVariant v;
    const uint32_t r = readExported(data, size, path, indices, &v);
    if (r & 0x80000000u)
        return r;
    uint8_t ok = 0;
    const char* text = v.getString(&ok);
    if (!ok || text == nullptr)
        return 0x80000000;
    std::vector<std::string> fields;
    splitText(text, &fields, ',');
    if (fields.empty() || fields[0].empty())
        return 0x80000000;
    if (std::atoi(fields[0].c_str()) != 8)
        return 0;
    if (fields.size() < 2)
        return 0x80000000;
    char rewritten[32];
    std::snprintf(rewritten, sizeof rewritten, "%d,%d,%s,0", 7, 1, fields[1].c_str());
    OVariant value;
    value.setString(rewritten, uint32_t(std::strlen(rewritten)));
    return writeExported(data, size, path, indices, value) & 0x80000000u;
}

} // namespace

uint32_t convertConsoleSetupPreferences(MMS::IField* field, const char* name)
{
    return convertConsoleSetupWith(field, name, [](uint8_t* data, uint32_t size) {
        uint32_t r = clearIfSet(data, size, "Preference/BayLink/Bay/On", {0, 0, 1, 0});
        r |= normaliseCourseLink(data, size);
        r |= clearIfSet(data, size, "Preference/Course/HGSelLink/On", {0, 2, 0, 0});
        r |= clearIfSet(data, size, "Preference/CueSelLink/Destination/Bay/On", {0, 0, 0, 2, 0});
        OVariant v;
        const uint32_t read = readExported(data, size, "Preference/DCARollOut/BayAssignNum", {0, 0, 0}, &v);
        if (read & 0x80000000u)
            r |= read;
        else if (v.getInteger() > 1)
            r |= writeExported(data, size, "Preference/DCARollOut/BayAssignNum", {0, 0, 0}, OVariant(1u));
        return r & 0x80000000u;
    });
}

uint32_t convertConsoleSetupCourseLink(MMS::IField* field, const char* name)
{
    const uint32_t r = convertConsoleSetupWith(field, name, [](uint8_t* data, uint32_t size) {
        OVariant v;
        if (readExported(data, size, "Preference/CourseLink", {0, 0}, &v) != 0 || v.getInteger() == 2)
            return 0u;
        if (writeExported(data, size, "Preference/CourseLink", {0, 0}, OVariant(2u)) & 0x80000000u)
            return 0u;
        resetStripNumbers(data, size);
        return 0u;
    });
    return (r & 0x80000000u) ? r : 0;
}

// A setting that does not parse is left as it is and does not stop the
// others: one damaged key would otherwise keep every fix from applying.
uint32_t convertConsoleSetupUserDefineAndGpi(MMS::IField* field, const char* name)
{
    return convertConsoleSetupWith(field, name, [](uint8_t* data, uint32_t size) {
        for (uint32_t bank = 0; bank < 4; ++bank)
            for (uint32_t key = 0; key < 12; ++key)
                rewriteSetting(data, size, "UserDefine/Bank/Keys/Setting", {0, bank, key, 0});
        for (uint32_t port = 0; port < 8; ++port)
            rewriteSetting(data, size, "Gpi/InputPort/Assign", {0, port, 0});
        return 0u;
    });
}

void registerConsoleSetupConversions()
{
    MMSFUNC::OlderDataServices& s = MMSFUNC::olderDataServices();
    s.consoleSetup[0] = &convertConsoleSetupPreferences;
    s.consoleSetup[1] = &convertConsoleSetupCourseLink;
    s.consoleSetup[2] = &convertConsoleSetupUserDefineAndGpi;
}

} // namespace DeviceControl
