// A parameter memory of one root made from a descriptor text, with its
// defaults set: the small memories the unit tests of device control work on.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DescriptorLoader.h"
#include "FieldImpl.h"
#include "olib_OVariant.h"

namespace devctrl_test {

inline std::unique_ptr<MMS::Field> makeField(const char* rootId, const std::string& collections)
{
    const std::string text = std::string("<function name=\"") + rootId
                             + "\" stringsize=\"4096\" version=\"01.00.00 a\"><collections>" + collections
                             + "</collections></function>";
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    if (mms_loadDefinitionXmlText(field.get(), nullptr, 0, rootId, uint32_t(std::strlen(rootId) + 1), text.c_str(),
                                  uint32_t(text.size() + 1), MMS::kFinishNone, nullptr, 0)
            != 0
        || field->endDefinition(true) != 0 || (field->setDefaultPrms(nullptr, 0, false, 1) & 0x80000000u))
        return nullptr;
    return field;
}

inline OVariant text(const char* s)
{
    OVariant v;
    v.setString(s, uint32_t(std::strlen(s)));
    return v;
}

inline uint32_t setValue(MMS::IField* field, const char* path, std::vector<uint32_t> indices, const OVariant& value,
                         uint32_t writer = 99)
{
    const uint32_t r = field->setPrm(value, nullptr, path, uint32_t(std::strlen(path)), indices.data(),
                                     uint32_t(indices.size()), true, 0, writer, 0, nullptr);
    return (r & 0x80000000u) ? r : 0;
}

inline OVariant getValue(MMS::IField* field, const char* path, std::vector<uint32_t> indices)
{
    OVariant v;
    field->getPrm(&v, nullptr, nullptr, path, uint32_t(std::strlen(path)), indices.data(), uint32_t(indices.size()),
                  false, 0);
    return v;
}

inline int32_t getInt(MMS::IField* field, const char* path, std::vector<uint32_t> indices)
{
    return int32_t(getValue(field, path, std::move(indices)).getInteger());
}

inline std::string getText(MMS::IField* field, const char* path, std::vector<uint32_t> indices)
{
    const OVariant v = getValue(field, path, std::move(indices));
    return v.getString() ? v.getString() : "<none>";
}

// The parts of the mixing memory the plug-in host watches: each GEQ rack's
// type and patch, and the input patch of each Coral rack slot's side.
inline constexpr const char* kHostRackPatches = R"(
    <collection name="GEQRack2" arraysize="48">
      <parameter name="Type" type="string"><maximum>16</maximum><default></default></parameter>
      <collection name="AB" arraysize="2"><collection name="Patch">
        <parameter name="Source" type="uint32_t"><default>0</default></parameter></collection></collection>
    </collection>
    <collection name="CoralRack" arraysize="3"><collection name="Slot" arraysize="16">
      <collection name="InputPort" arraysize="2"><collection name="Patch">
        <parameter name="Source" type="uint32_t"><default>0</default></parameter></collection></collection>
    </collection></collection>)";

} // namespace devctrl_test
