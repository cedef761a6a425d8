#include "scenelist/PairCorrection.h"
#include "PathLevels.h"

#include <algorithm>
#include <cstring>

#include "Field.h"
#include "olib_OVariant.h"

namespace MMSFUNC {

namespace {

constexpr uint8_t kLeft = 128;
constexpr uint8_t kRight = 1;

bool read(MMS::IField* field, const std::string& path, uint32_t channel, OVariant* value)
{
    const uint32_t index[5] = {channel, 0, 0, 0, 0};
    return !MMS::isFailure(field->getPrm(value, nullptr, nullptr, path.c_str(), uint32_t(path.size()), index,
                                         pathLevels(path), false, 0));
}

// A path read for channel after channel: its node ids are looked up once.
// A read by path looks them up and reads by id, refusing a path with more
// levels than indices given; so does this.
class ChannelReader {
public:
    ChannelReader(MMS::IField* field, const std::string& path) : field_(field)
    {
        resolved_ = field_ != nullptr &&
                    !MMS::isFailure(field_->getNodeIds(ids_, &levels_, kLevels, nullptr, path.c_str(),
                                                       uint32_t(path.size()))) &&
                    levels_ <= pathLevels(path);
    }
    bool read(uint32_t channel, OVariant* value) const
    {
        const uint32_t index[kLevels] = {channel, 0, 0, 0, 0};
        return resolved_ &&
               !MMS::isFailure(field_->getPrmById(value, nullptr, nullptr, ids_, index, levels_, false, 0));
    }

private:
    static constexpr uint32_t kLevels = 5;
    MMS::IField* field_;
    uint32_t ids_[kLevels] = {};
    uint32_t levels_ = 0;
    bool resolved_ = false;
};

bool write(MMS::IField* field, const std::string& path, uint32_t channel, const OVariant& value)
{
    const uint32_t index[5] = {channel, 0, 0, 0, 0};
    return !MMS::isFailure(field->setPrm(value, nullptr, path.c_str(), uint32_t(path.size()), index, pathLevels(path),
                                         false, 0, 0, 0, nullptr));
}

uint32_t channelCount(MMS::IField* field, const std::string& kind)
{
    uint32_t count = 0;
    return MMS::isFailure(field->getArraySize(&count, nullptr, kind.c_str(), uint32_t(kind.size()))) ? 0 : count;
}

} // namespace

PanTypeStrategy::PanTypeStrategy(MMS::IField* field, const char* kind) : field_(field), kind_(kind ? kind : "") {}

void PanTypeStrategy::readPanTypes()
{
    // No strategy writes a pan type before apply(), so they read here as
    // they stood when the strategy was made.
    read_ = true;
    if (field_ == nullptr || kind_.empty())
        return;
    const uint32_t n = channelCount(field_, kind_);
    std::vector<std::string> types;
    const ChannelReader panType(field_, kind_ + "/ToStereo/PanType");
    for (uint32_t i = 0; i < n; ++i) {
        OVariant type;
        if (!panType.read(i, &type))
            return;
        types.emplace_back(type.getString() != nullptr ? type.getString() : "");
    }
    panTypes_ = std::move(types);
}

uint32_t PanTypeStrategy::correct(uint32_t i, const std::vector<uint8_t>& relation)
{
    if (i >= relation.size())
        return 0x80000000u;
    if (relation[i] != 0)
        return 0;
    if (!read_)
        readPanTypes();
    if (i >= panTypes_.size() || panTypes_[i].compare(0, 12, "BALANCE") != 0)
        return 0;
    panTypes_[i] = "PAN";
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
    const ChannelReader relations(field, path);
    for (uint32_t i = 0; i < n; ++i) {
        OVariant value;
        if (!relations.read(i, &value))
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

std::vector<std::string> SetupCopyFilter::paths() const
{
    return {"MuteSafe",
            "SoloSafe",
            "RecallSafe",
            "TheatreMode",
            "Dynamics/KeyIn/SourceSelect",
            "Dynamics/KeyIn/Source",
            "Dynamics/KeyIn/StereoLink",
            "Dynamics/KeyIn/SurroundLink"};
}

std::vector<std::string> MixingCopyFilter::paths() const
{
    return {"Signal/Relation",
            "Label",
            "InPatch/Bank/Source",
            "VirtualSC/Source",
            "Input",
            "Insert/Module",
            "Dynamics/KeyIn/SourceSelect",
            "Dynamics/KeyIn/Source",
            "Dynamics/KeyIn/StereoLink",
            "Dynamics/KeyIn/SurroundLink",
            "ToMix/Pan",
            "ToMatrix/Pan",
            "ToStereo/Pan",
            "Delay/Time",
            "Surround",
            "SubIn/Patch/Source"};
}

namespace {

constexpr uint32_t kMaxLevels = 5;

// Copies every element below the node at path (its indices so far given for
// both channels) from the source channel's elements to the target's.
uint32_t copyNode(MMS::IField* field, const std::string& path, std::vector<uint32_t> from, std::vector<uint32_t> to)
{
    if (from.size() >= kMaxLevels)
        return 0x80000000u;
    uint32_t count = 0;
    uint8_t parameter = 0;
    const uint32_t length = uint32_t(path.size());
    if (MMS::isFailure(field->getArraySize(&count, nullptr, path.c_str(), length)) ||
        MMS::isFailure(field->isParameter(&parameter, nullptr, path.c_str(), length)))
        return 0x80000000u;
    uint32_t children = 0;
    if (!parameter && MMS::isFailure(field->getChildCount(&children, nullptr, path.c_str(), length)))
        return 0x80000000u;
    uint32_t failed = 0;
    from.push_back(0);
    to.push_back(0);
    for (uint32_t e = 0; e < count; ++e) {
        from.back() = to.back() = e;
        if (parameter) {
            uint32_t a[kMaxLevels] = {}, b[kMaxLevels] = {};
            std::copy(from.begin(), from.end(), a);
            std::copy(to.begin(), to.end(), b);
            OVariant value;
            if (MMS::isFailure(field->getPrm(&value, nullptr, nullptr, path.c_str(), length, a, uint32_t(from.size()),
                                             false, 0)) ||
                MMS::isFailure(field->setPrm(value, nullptr, path.c_str(), length, b, uint32_t(to.size()), false, 0, 0,
                                             0, nullptr)))
                failed = 0x80000000u;
            continue;
        }
        for (uint32_t c = 0; c < children; ++c) {
            char name[25] = {};
            if (MMS::isFailure(field->getChildName(name, nullptr, path.c_str(), length, c))) {
                failed = 0x80000000u;
                continue;
            }
            failed |= copyNode(field, path + "/" + name, from, to);
        }
    }
    return failed;
}

bool nodeExists(MMS::IField* field, const std::string& path)
{
    uint32_t count = 0;
    return !MMS::isFailure(field->getArraySize(&count, nullptr, path.c_str(), uint32_t(path.size())));
}

// Walks down a relative path from the kind's channels: every element of a
// node on the way is followed, the last node is copied whole.
uint32_t copyAlong(MMS::IField* field, const std::string& kind, const std::string& relative, uint32_t source,
                   uint32_t target)
{
    std::vector<std::string> steps;
    for (size_t start = 0; start <= relative.size();) {
        const size_t slash = relative.find('/', start);
        steps.push_back(relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    struct Walker {
        MMS::IField* field;
        const std::vector<std::string>& steps;
        uint32_t walk(const std::string& path, size_t step, std::vector<uint32_t> from, std::vector<uint32_t> to)
        {
            const std::string next = path + "/" + steps[step];
            if (step + 1 == steps.size())
                return copyNode(field, next, from, to);
            uint32_t count = 0;
            if (from.size() + 1 >= kMaxLevels ||
                MMS::isFailure(field->getArraySize(&count, nullptr, next.c_str(), uint32_t(next.size()))))
                return 0x80000000u;
            uint32_t failed = 0;
            for (uint32_t e = 0; e < count; ++e) {
                auto a = from, b = to;
                a.push_back(e);
                b.push_back(e);
                failed |= walk(next, step + 1, a, b);
            }
            return failed;
        }
    } walker{field, steps};
    return walker.walk(kind, 0, {source}, {target});
}

} // namespace

PrmCopyStrategy::PrmCopyStrategy(MMS::IField* field, const char* kind, const ICopyFilter& filter)
    : field_(field), kind_(kind ? kind : "")
{
    if (field_ == nullptr || kind_.empty())
        return;
    // Only what this console's trees hold: other consoles lack some of the
    // values, and a missing one must not stop the others.
    for (const std::string& path : filter.paths())
        // The pair markers themselves stay: the left channel's marker on
        // the right one would make both channels the left of a pair.
        if (path != "Signal/Relation" && nodeExists(field_, kind_ + "/" + path))
            paths_.push_back(path);
}

uint32_t PrmCopyStrategy::chooseSource(uint32_t*, uint32_t*) { return 0; }

uint32_t PrmCopyStrategy::correct(uint32_t i, const std::vector<uint8_t>& relation)
{
    const uint32_t n = uint32_t(relation.size());
    if (i >= n || paths_.empty())
        return 0;
    uint32_t partner = n;
    if (relation[i] == kLeft)
        partner = i + 1;
    else if (relation[i] == kRight && i > 0)
        partner = i - 1;
    // Each pair once, at its left channel.
    if (partner >= n || i >= partner)
        return 0;
    uint32_t source = i, target = partner;
    if (const uint32_t r = chooseSource(&source, &target); r & 0x80000000u)
        return r;
    uint32_t failed = 0;
    for (const std::string& path : paths_)
        failed |= copyAlong(field_, kind_, path, source, target);
    return failed != 0 ? failed : 1;
}

TheatreCopyStrategy::TheatreCopyStrategy(MMS::IField* setup, const char* kind)
    : PrmCopyStrategy(setup, kind, SetupCopyFilter())
{
}

GlobalPasteCopyStrategy::GlobalPasteCopyStrategy(MMS::IField* field, const char* kind, MMS::IField* consoleSetup)
    : PrmCopyStrategy(field, kind, MixingCopyFilter())
{
    if (consoleSetup == nullptr || kind_.empty())
        return;
    const std::string path = kind_ + "/GlobalPaste/On";
    const uint32_t n = channelCount(consoleSetup, kind_);
    std::vector<uint8_t> paste(n);
    for (uint32_t i = 0; i < n; ++i) {
        OVariant value;
        if (!read(consoleSetup, path, i, &value))
            return;
        paste[i] = uint8_t(value.getInteger());
    }
    paste_ = std::move(paste);
    readable_ = true;
}

uint32_t GlobalPasteCopyStrategy::chooseSource(uint32_t* source, uint32_t* target)
{
    if (!readable_ || *source >= paste_.size() || *target >= paste_.size())
        return 0x80000000u;
    if (paste_[*source] == 0 && paste_[*target] != 0)
        std::swap(*source, *target);
    return 0;
}

uint32_t MultiStrategy::correct(uint32_t i, const std::vector<uint8_t>& relation)
{
    const uint32_t r = first_->correct(i, relation);
    if ((r == 0 || (r & 0x80000000u)) && !second_->correctsAll())
        return r;
    second_->correct(i, relation);
    return 1;
}

uint32_t MultiStrategy::apply()
{
    first_->apply();
    second_->apply();
    return 0;
}

uint32_t applyRecallCorrection(MMS::IField* mixing, MMS::IField* setup)
{
    uint32_t r = 0;
    {
        PanTypeStrategy pan(mixing, "InputChannel");
        TheatreCopyStrategy theatre(setup, "InputChannel");
        MultiStrategy both(&pan, &theatre);
        r = correctSignalRelation(mixing, "InputChannel", &both);
    }
    for (const char* kind : {"Mix", "Matrix"}) {
        PanTypeStrategy pan(mixing, kind);
        r = correctSignalRelation(mixing, kind, &pan);
    }
    return r;
}

uint32_t applyGlobalPasteCorrection(MMS::IField* mixing, MMS::IField* consoleSetup)
{
    uint32_t r = 0;
    for (const char* kind : {"InputChannel", "Mix", "Matrix"}) {
        PanTypeStrategy pan(mixing, kind);
        GlobalPasteCopyStrategy copy(mixing, kind, consoleSetup);
        MultiStrategy both(&pan, &copy);
        r = correctSignalRelation(mixing, kind, &both);
    }
    return r;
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
