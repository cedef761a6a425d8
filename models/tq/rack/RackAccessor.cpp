#include "RackAccessor.h"

#include <cstring>

#include "olib_OVariant.h"

namespace tq::rack {
namespace {

constexpr const char* kPaths[CKestrelParameterAccessor::kEntryCount] = {
    "Slot/Plugin/PluginName",
    "Slot/Plugin/LR/LibraryName",
    "Slot/Plugin/LR/Bypass",
    "Slot/Plugin/LR/Parameter/Value",
};
constexpr uint32_t kNameMaximum = 17;
constexpr uint32_t kWorker = 0;  // rack thread number of the conversion worker

} // namespace

MMS::Result CKestrelParameterAccessor::bindRackAccessor(MMS::IField* field)
{
    if (!field)
        return kRackFailed;
    field_ = field;
    MMS::Result last = 0;
    for (uint32_t e = 0; e < kEntryCount; ++e) {
        uint32_t ids[5] = {};
        uint32_t levels = 0;
        last = field_->getNodeIds(ids, &levels, 5, nullptr, kPaths[e], uint32_t(std::strlen(kPaths[e])));
        if (!(last & 0x80000000u) && levels <= 5) {
            std::memcpy(addresses_[e].ids.data(), ids, sizeof ids);
            addresses_[e].levels = levels;
        }
    }
    return last;
}

MMS::Result CKestrelParameterAccessor::unbindRackAccessor()
{
    field_ = nullptr;
    return 0;
}

MMS::Result CKestrelParameterAccessor::readElement(OVariant* value, uint32_t slot, uint32_t side, uint32_t number,
                                                   uint32_t entry) const
{
    if (!field_ || entry >= kEntryCount || !value)
        return kRackFailed;
    const uint32_t indices[5] = {slot, 0, side, number, 0};
    const Address& a = addresses_[entry];
    return field_->getPrmById(value, nullptr, nullptr, a.ids.data(), indices, a.levels, false, kWorker);
}

MMS::Result CKestrelParameterAccessor::writeElement(uint32_t slot, uint32_t side, uint32_t number, uint32_t entry,
                                                    const OVariant& value)
{
    if (!field_ || entry >= kEntryCount)
        return kRackFailed;
    const uint32_t indices[5] = {slot, 0, side, number, 0};
    const Address& a = addresses_[entry];
    return field_->setPrmById(value, nullptr, a.ids.data(), indices, a.levels, false, 0, kWorker, 0, nullptr);
}

MMS::Result CKestrelParameterAccessor::readText(std::string* text, uint32_t slot, uint32_t side, uint32_t entry) const
{
    if (!text)
        return kRackFailed;
    text->clear();
    OVariant value;
    const MMS::Result r = readElement(&value, slot, side, 0, entry);
    if (r & 0x80000000u)
        return r;
    if (value.getType() != OVariant::TYPE_STRING)
        return kRackFailed;
    *text = value.getString();
    return 0;
}

MMS::Result CKestrelParameterAccessor::readNumber(int32_t* out, uint32_t slot, uint32_t side, uint32_t number,
                                                  uint32_t entry) const
{
    if (!out)
        return kRackFailed;
    *out = 0;
    OVariant value;
    const MMS::Result r = readElement(&value, slot, side, number, entry);
    if (r & 0x80000000u)
        return r;
    if (value.getType() != OVariant::TYPE_INT && value.getType() != OVariant::TYPE_UINT)
        return kRackFailed;
    *out = int32_t(value.getInteger());
    return 0;
}

MMS::Result CKestrelParameterAccessor::getRackPluginName(std::string* text, uint32_t slot) const
{
    return readText(text, slot, 0, kPluginName);
}

MMS::Result CKestrelParameterAccessor::getRackLibraryName(std::string* text, uint32_t slot, uint32_t side) const
{
    return readText(text, slot, side, kLibraryName);
}

MMS::Result CKestrelParameterAccessor::getRackBypass(int32_t* value, uint32_t slot, uint32_t side) const
{
    return readNumber(value, slot, side, 0, kBypass);
}

MMS::Result CKestrelParameterAccessor::getRackParameter(int32_t* value, uint32_t slot, uint32_t side,
                                                        uint32_t number) const
{
    return readNumber(value, slot, side, number, kParameter);
}

MMS::Result CKestrelParameterAccessor::setRackPluginName(uint32_t slot, const std::string& text)
{
    return writeElement(slot, 0, 0, kPluginName, OVariant(text.c_str(), kNameMaximum));
}

MMS::Result CKestrelParameterAccessor::setRackLibraryName(uint32_t slot, uint32_t side, const std::string& text)
{
    return writeElement(slot, side, 0, kLibraryName, OVariant(text.c_str(), kNameMaximum));
}

MMS::Result CKestrelParameterAccessor::setRackBypass(uint32_t slot, uint32_t side, int32_t value)
{
    return writeElement(slot, side, 0, kBypass, OVariant(int(value)));
}

MMS::Result CKestrelParameterAccessor::setRackParameter(uint32_t slot, uint32_t side, uint32_t number, int32_t value)
{
    return writeElement(slot, side, number, kParameter, OVariant(int(value)));
}

CKestrelParameterAccessor::Entry CKestrelParameterAccessor::entryOf(const uint32_t* ids, uint32_t levels) const
{
    for (uint32_t e = 0; e < kEntryCount; ++e) {
        const Address& a = addresses_[e];
        if (ids && a.levels == levels && levels > 0 && std::memcmp(a.ids.data(), ids, levels * sizeof(uint32_t)) == 0)
            return Entry(e);
    }
    return kEntryCount;
}

} // namespace tq::rack
