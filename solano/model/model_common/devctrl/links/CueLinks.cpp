#include "CueLinks.h"

#include <algorithm>
#include <cstring>

#include "ConsoleTables.h"
#include "Field.h"
#include "FieldCollection.h"
#include "olib_OVariant.h"

namespace ParameterLink {

namespace {

constexpr uint32_t kKindCueSOFConsole = 16;
constexpr uint32_t kKindCueSOF = 17;
constexpr uint32_t kKindCueMode = 9;

bool missing(const ChangedAddress& changed) { return !changed.ids || !changed.indices; }

uint32_t makeTable(std::unique_ptr<MMSPluginAddressSet>* table, uint32_t kind, MMS::IField* root, const char* rootId)
{
    if (!root)
        return 0x80000000;
    auto made = std::make_unique<MMSPluginAddressSet>(kind);
    const uint32_t r = made->build(root, rootId);
    if (r & 0x80000000u)
        return r;
    *table = std::move(made);
    return 0;
}

} // namespace

MMSPluginAddressSet::MMSPluginAddressSet(uint32_t kind) : kind_(kind)
{
    for (const DeviceControl::CueWatchRow& row : DeviceControl::kCueWatchRows)
        if (row.kind == kind)
            entries_.push_back(Entry{row.path, {}});
}

uint32_t MMSPluginAddressSet::build(MMS::IField* root, const char* rootId)
{
    if (!root)
        return 0x80000000;
    bool any = false;
    for (Entry& e : entries_)
        any = (e.address.bind(root, rootId, e.path) == 0) || any;
    return any ? 0 : 0x80000000;
}

void MMSPluginNodeSubject::addObserver(MMSPluginNodeObserver* observer)
{
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void MMSPluginNodeSubject::removeObserver(MMSPluginNodeObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

int32_t MMSPluginNodeSubject::notifyObservers(const OVariant& value, const char* path, uint32_t pathLength,
                                              const ChangedAddress& changed)
{
    int32_t sum = 0;
    bool failed = false;
    for (MMSPluginNodeObserver* o : observers_) {
        const int32_t r = o->nodeChanged(value, path, pathLength, changed);
        failed = failed || r < 0;
        sum += r;
    }
    if (failed && sum >= 0)
        sum = -1;
    return sum;
}

// --- CueSOFConsole -------------------------------------------------------------------

uint32_t CueSOFConsole::initialize()
{
    if (!root_)
        return 0x80000000;
    if (const uint32_t r = makeTable(&table_, kKindCueSOFConsole, root_, rootId_))
        return r;
    setupStrip_.bind(fields_ ? fields_->getField("ConsoleSetup") : nullptr, nullptr, "Course/SelectedSend/StripID");
    return 0;
}

uint32_t CueSOFConsole::onChange(const OVariant& newValue, const OVariant&, uint32_t flag,
                                 const ChangedAddress& changed, uint32_t writeOption)
{
    if (flag != 0 || missing(changed) || !cue_ || !table_ || !root_)
        return 0x80000000;
    if (!table_->isEntry(0, changed))
        return 0;
    const uint32_t course = changed.indices[0];
    // The console memory carries its own copy of the course's selected strip,
    // which the cue logic reads while sends-on-fader is on.
    if (setupStrip_.isBound()) {
        OVariant strip;
        if (setupStrip_.read(&strip, &course, 1) == 0 && table_->has(1)) {
            const uint32_t at[5] = {course, 0, 0, 0, 0};
            table_->address(1).write(strip, at, table_->address(1).levels(), 0, writeOption);
        }
    }
    return cue_->setSendsOnFader(course, newValue.getInteger() != 0);
}

// --- CueSOF --------------------------------------------------------------------------

uint32_t CueSOF::initialize()
{
    if (!root_)
        return 0x80000000;
    if (const uint32_t r = makeTable(&table_, kKindCueSOF, root_, rootId_))
        return r;
    sendsOnFader_.bind(console_, nullptr, "Course/SendsOnFader/On");
    return 0;
}

uint32_t CueSOF::onChange(const OVariant& newValue, const OVariant& oldValue, uint32_t flag,
                          const ChangedAddress& changed, uint32_t)
{
    if (flag != 0 || missing(changed) || !cue_ || !table_ || !root_)
        return 0x80000000;
    if (!table_->isEntry(0, changed))
        return 0;
    const uint32_t course = changed.indices[0];
    if (!sendsOnFader_.isBound())
        return 0;
    OVariant on;
    if (sendsOnFader_.read(&on, &course, 1) != 0 || on.getInteger() == 0)
        return 0;
    return cue_->changeSelectedSend(oldValue, newValue, course);
}

// --- CueMode -------------------------------------------------------------------------

uint32_t CueMode::initialize()
{
    if (!root_)
        return 0x80000000;
    return makeTable(&table_, kKindCueMode, root_, rootId_);
}

uint32_t CueMode::onChange(const OVariant& newValue, const OVariant&, uint32_t flag, const ChangedAddress& changed,
                           uint32_t)
{
    if (flag != 0 || missing(changed) || !table_ || !root_)
        return 0x80000000;
    // "Cue" itself is watched so that the node is called for its subtree;
    // only the mode and the target preference are passed on.
    for (uint32_t entry : {1u, 2u}) {
        if (!table_->isEntry(entry, changed))
            continue;
        const char* path = table_->path(entry);
        return uint32_t(notifyObservers(newValue, path, uint32_t(std::strlen(path)), changed));
    }
    return 0;
}

// --- comparators ---------------------------------------------------------------------

bool compareIndexArrays(const uint32_t* a, uint32_t aLength, const uint32_t* b, uint32_t bLength)
{
    if (!a || !b)
        return false;
    if (aLength != bLength)
        return aLength < bLength;
    for (uint32_t i = 0; i < aLength; ++i)
        if (a[i] != b[i])
            return a[i] < b[i];
    return false;
}

bool compare20Bytes(const void* a, const void* b)
{
    return std::memcmp(a, b, 20) == 0;
}

} // namespace ParameterLink
