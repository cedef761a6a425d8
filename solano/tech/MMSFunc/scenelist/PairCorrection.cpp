#include "scenelist/PairCorrection.h"

#include <cstring>

#include "Field.h"
#include "olib_OVariant.h"

namespace MMSFUNC {

namespace {

constexpr uint8_t kLeft = 128;
constexpr uint8_t kRight = 1;

uint32_t levelsOf(const std::string& path)
{
    uint32_t n = 1;
    for (char c : path)
        n += c == '/';
    return n;
}

bool read(MMS::IField* field, const std::string& path, uint32_t channel, OVariant* value)
{
    const uint32_t index[5] = {channel, 0, 0, 0, 0};
    return !MMS::isFailure(field->getPrm(value, nullptr, nullptr, path.c_str(), uint32_t(path.size()), index,
                                         levelsOf(path), false, 0));
}

bool write(MMS::IField* field, const std::string& path, uint32_t channel, const OVariant& value)
{
    const uint32_t index[5] = {channel, 0, 0, 0, 0};
    return !MMS::isFailure(field->setPrm(value, nullptr, path.c_str(), uint32_t(path.size()), index, levelsOf(path),
                                         false, 0, 0, 0, nullptr));
}

uint32_t channelCount(MMS::IField* field, const std::string& kind)
{
    uint32_t count = 0;
    return MMS::isFailure(field->getArraySize(&count, nullptr, kind.c_str(), uint32_t(kind.size()))) ? 0 : count;
}

} // namespace

PanTypeStrategy::PanTypeStrategy(MMS::IField* field, const char* kind) : field_(field), kind_(kind ? kind : "")
{
    if (field_ == nullptr || kind_.empty())
        return;
    const uint32_t n = channelCount(field_, kind_);
    std::vector<std::string> types;
    std::vector<int32_t> pans;
    for (uint32_t i = 0; i < n; ++i) {
        OVariant type, pan;
        if (!read(field_, kind_ + "/ToStereo/PanType", i, &type))
            return;
        types.emplace_back(type.getString() != nullptr ? type.getString() : "");
        // A kind without a pan keeps its pan type corrected alone.
        pans.push_back(read(field_, kind_ + "/ToStereo/Pan", i, &pan) ? int32_t(pan.getInteger()) : 0);
    }
    panTypes_ = std::move(types);
    pans_ = std::move(pans);
}

uint32_t PanTypeStrategy::correct(uint32_t i, const std::vector<uint8_t>& relation)
{
    if (i >= relation.size())
        return 0x80000000u;
    if (i >= panTypes_.size() || relation[i] != 0 || panTypes_[i].compare(0, 12, "BALANCE") != 0)
        return 0;
    panTypes_[i] = "PAN";
    pans_[i] = 0;
    changed_.push_back(i);
    return 1;
}

uint32_t PanTypeStrategy::apply()
{
    uint32_t failed = 0;
    for (uint32_t i : changed_) {
        if (!write(field_, kind_ + "/ToStereo/PanType", i, OVariant("PAN", 12)))
            failed = 0x80000000u;
        OVariant pan;
        if (read(field_, kind_ + "/ToStereo/Pan", i, &pan) && !write(field_, kind_ + "/ToStereo/Pan", i, OVariant(0)))
            failed = 0x80000000u;
    }
    changed_.clear();
    return failed;
}

uint32_t correctSignalRelation(MMS::IField* field, const char* kind, ICorrectStrategy* strategy)
{
    if (field == nullptr || kind == nullptr || kind[0] == '\0')
        return 0x80000001u;
    const std::string path = std::string(kind) + "/Signal/Relation";
    const uint32_t n = channelCount(field, kind);
    if (n == 0)
        return 0x80000003u;
    std::vector<uint8_t> relation(n);
    for (uint32_t i = 0; i < n; ++i) {
        OVariant value;
        if (!read(field, path, i, &value))
            return 0x80000000u;
        relation[i] = uint8_t(value.getInteger());
    }
    std::vector<uint8_t> before = relation;
    bool changed = false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t r = relation[i];
        const bool hasPartner = (r == kLeft && i + 1 < n) || (r == kRight && i > 0);
        if (hasPartner) {
            const uint32_t j = r == kLeft ? i + 1 : i - 1;
            const bool valid = (r == kLeft && relation[j] == kRight) || (r == kRight && relation[j] == kLeft);
            if (!valid) {
                relation[i] = relation[j] = 0;
                changed = true;
            }
        } else if (r != 0) {
            relation[i] = 0;
            changed = true;
        }
        // Channels before the first broken marker are left as they are.
        if (strategy != nullptr && (changed || strategy->correctsAll()))
            strategy->correct(i, relation);
    }
    for (uint32_t i = 0; changed && i < n; ++i)
        if (relation[i] != before[i] && !write(field, path, i, OVariant(uint32_t(relation[i]))))
            return 0x80000000u;
    if (strategy != nullptr)
        strategy->apply();
    return 0;
}

uint32_t applyPanTypeCorrection(MMS::IField* mixing)
{
    uint32_t r = 0;
    for (const char* kind : {"InputChannel", "Mix", "Matrix"}) {
        PanTypeStrategy strategy(mixing, kind);
        r = correctSignalRelation(mixing, kind, &strategy);
    }
    return r;
}

} // namespace MMSFUNC
