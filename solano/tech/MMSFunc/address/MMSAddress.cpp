#include "MMSAddress.h"

#include "contents/Results.h"

#include <cstring>

#include "Field.h"
#include "FieldCollection.h"
#include "Root.h"
#include "filters/FilterAddress.h"

namespace MMSFUNC {

namespace {


uint32_t reduceAddressResult(uint32_t r)
{
    return MMS::isFailure(r) ? MMSAddress::kFailed : kResultOk;
}

// Holds the field's lock (access, then the given kind) for one multi-call
// step. A lock refused is given back as far as it was taken, and the step
// fails instead of running unguarded.
class AddressFieldLock {
public:
    AddressFieldLock(MMS::IField* field, bool write) : mutex_(field ? field->getMutex() : nullptr), write_(write)
    {
        if (!mutex_)
            return;
        if (MMS::isFailure(mutex_->lock())) {
            mutex_ = nullptr;
            refused_ = true;
        } else if (MMS::isFailure(write_ ? mutex_->lockWrite() : mutex_->lockRead())) {
            mutex_->unlock();
            mutex_ = nullptr;
            refused_ = true;
        }
    }
    bool refused() const { return refused_; }
    ~AddressFieldLock()
    {
        if (!mutex_)
            return;
        write_ ? mutex_->unlockWrite() : mutex_->unlockRead();
        mutex_->unlock();
    }
    AddressFieldLock(const AddressFieldLock&) = delete;
    AddressFieldLock& operator=(const AddressFieldLock&) = delete;

private:
    MMS::IMutex* mutex_;
    bool write_;
    bool refused_ = false;
};

} // namespace

MMSAddress::MMSAddress(MMS::IField* field, const char* rootId, const char* path)
{
    setAddress(field, rootId, path);
}

MMSAddress::MMSAddress(MMS::IField* field, const char* rootId, const uint32_t* ids, uint32_t count)
{
    setAddressById(field, rootId, ids, count);
}

MMSAddress::MMSAddress(FieldCollection* collection, uint32_t fieldIndex, const char* rootId, const char* path)
{
    if (collection)
        setAddress(collection->getField(fieldIndex), rootId, path);
}

void MMSAddress::reset()
{
    std::memset(ids_, 0, sizeof ids_);
    std::memset(indices_, 0, sizeof indices_);
    std::memset(sizes_, 0, sizeof sizes_);
}

uint32_t MMSAddress::setAddress(MMS::IField* field, const char* rootId, const char* path)
{
    if (!field || !path)
        return kFailed;
    reset();
    field_ = field;
    rootId_ = rootId;
    levels_ = 0;
    uint32_t levels = 0;
    const MMS::Result r = field->getNodeIds(ids_, &levels, kMaxLevels, rootId, path, uint32_t(std::strlen(path) + 1));
    if (MMS::isFailure(r) || levels == 0 || levels > kMaxLevels) {
        std::memset(ids_, 0, sizeof ids_);
        levels_ = 0;
        return kFailed;
    }
    levels_ = levels;
    refresh();
    return kResultOk;
}

uint32_t MMSAddress::setAddressById(MMS::IField* field, const char* rootId, const uint32_t* ids, uint32_t count)
{
    if (!field || !ids || count > kMaxLevels)
        return kFailed;
    reset();
    field_ = field;
    rootId_ = rootId;
    levels_ = count;
    std::memcpy(ids_, ids, count * sizeof(uint32_t));
    refresh();
    return kResultOk;
}

uint32_t MMSAddress::setAddressInCollection(FieldCollection* collection, uint32_t fieldIndex, const char* rootId,
                                            const char* path)
{
    if (!collection)
        return kFailed;
    return setAddress(collection->getField(fieldIndex), rootId, path);
}

uint32_t MMSAddress::clear()
{
    field_ = nullptr;
    rootId_ = nullptr;
    levels_ = 0;
    reset();
    type_ = 0;
    minimum_.clear();
    maximum_.clear();
    step_.clear();
    nominal_.clear();
    scaling_ = 0;
    kind_ = 0;
    return kResultOk;
}

uint32_t MMSAddress::refresh()
{
    if (!field_)
        return kFailed;
    AddressFieldLock lock(field_, false);
    if (lock.refused())
        return kFailed;
    bool failed = false;
    for (uint32_t i = 0; i < levels_; ++i) {
        uint32_t size = 0;
        if (MMS::isFailure(field_->getArraySizeById(&size, rootId_, ids_, i + 1))) {
            size = 0;
            failed = true;
        }
        sizes_[i] = size;
    }
    OVariant minimum, maximum, defaultValue, step, nominal;
    MMS::PrmInfo info;
    info.minimum = &minimum;
    info.maximum = &maximum;
    info.defaultValue = &defaultValue;
    info.step = &step;
    info.nominal = &nominal;
    if (MMS::isFailure(field_->getPrmInfoById(&info, rootId_, ids_, levels_))) {
        failed = true;
    } else {
        type_ = info.type;
        minimum_ = minimum;
        maximum_ = maximum;
        step_ = step;
        nominal_ = nominal;
        scaling_ = int32_t(info.scaling);
        kind_ = int32_t(info.kind);
    }
    return failed ? kFailed : kResultOk;
}

// --- indices ------------------------------------------------------------------

int32_t MMSAddress::getIndex(uint32_t level) const
{
    return level < levels_ ? indices_[level] : 0;
}

bool MMSAddress::isValidIndex(uint32_t level, int32_t index) const
{
    if (index == kEvery)
        return true;
    return level < levels_ && index >= 0 && uint32_t(index) < sizes_[level];
}

uint32_t MMSAddress::setIndex(uint32_t level, int32_t index)
{
    if (level >= kMaxLevels || !isValidIndex(level, index))
        return kFailed;
    indices_[level] = index;
    return kResultOk;
}

uint32_t MMSAddress::setIndices(const int32_t* indices, uint32_t n)
{
    uint32_t result = kResultOk;
    for (uint32_t level = 0; level < levels_; ++level) {
        if (indices && level < n) {
            if (isValidIndex(level, indices[level]))
                indices_[level] = indices[level];
            else
                result |= kFailed;
        } else if (isValidIndex(level, 0)) {
            indices_[level] = 0;
        }
    }
    return result;
}

uint32_t MMSAddress::setIndices(const uint32_t* indices, uint32_t n)
{
    int32_t signedIndices[kMaxLevels] = {};
    if (!indices)
        return setIndices(static_cast<const int32_t*>(nullptr), 0);
    const uint32_t count = n < kMaxLevels ? n : kMaxLevels;
    for (uint32_t i = 0; i < count; ++i)
        signedIndices[i] = int32_t(indices[i]);
    return setIndices(signedIndices, count);
}

uint32_t MMSAddress::setIndices(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3, uint32_t i4)
{
    const uint32_t indices[kMaxLevels] = {i0, i1, i2, i3, i4};
    return setIndices(indices, kMaxLevels);
}

uint32_t MMSAddress::setIndexWildcard(uint32_t level)
{
    if (level < levels_)
        indices_[level] = kEvery;
    return kResultOk;
}

uint32_t MMSAddress::setAllIndexWildcard()
{
    for (uint32_t level = 0; level < levels_; ++level)
        indices_[level] = kEvery;
    return kResultOk;
}

bool MMSAddress::isIndexWildcard(uint32_t level) const
{
    return level < levels_ && indices_[level] == kEvery;
}

bool MMSAddress::hasWildcard() const
{
    for (uint32_t level = 0; level < levels_; ++level)
        if (indices_[level] == kEvery)
            return true;
    return false;
}

uint32_t MMSAddress::getMaxIndex(uint32_t level) const
{
    if (level >= levels_ || sizes_[level] == 0)
        return 0;
    return sizes_[level] - 1;
}

uint32_t MMSAddress::getArraySize(uint32_t level) const
{
    return level < levels_ ? sizes_[level] : 0;
}

void MMSAddress::elementIndices(uint32_t* out) const
{
    for (uint32_t level = 0; level < kMaxLevels; ++level)
        out[level] = level < levels_ && indices_[level] >= 0 ? uint32_t(indices_[level]) : 0;
}

// --- tree ---------------------------------------------------------------------

uint32_t MMSAddress::getChildCount() const
{
    if (!field_)
        return 0;
    uint32_t count = 0;
    if (MMS::isFailure(field_->getChildCountById(&count, rootId_, ids_, levels_)))
        return 0;
    return count;
}

MMSAddress MMSAddress::getChild(uint32_t childId) const
{
    MMSAddress child;
    if (levels_ >= kMaxLevels || childId >= getChildCount())
        return child;
    child = *this;
    child.ids_[levels_] = childId;
    child.indices_[levels_] = 0;
    child.levels_ = levels_ + 1;
    child.refresh();
    return child;
}

uint32_t MMSAddress::getAddressString(char* buffer, uint32_t length) const
{
    if (!field_ || !buffer || length == 0)
        return kFailed;
    return reduceAddressResult(field_->getPathText(buffer, length, rootId_, ids_, levels_, false));
}

uint32_t MMSAddress::getAddressStringLength() const
{
    if (!field_)
        return 0;
    uint32_t length = 0;
    if (MMS::isFailure(field_->getPathTextLength(&length, rootId_, ids_, levels_, false)))
        return 0;
    return length;
}

uint32_t MMSAddress::getType(uint32_t* type) const
{
    if (type)
        *type = isBound() ? type_ : 0;
    return isBound() ? kResultOk : kFailed;
}

// --- values and limits ----------------------------------------------------------

uint32_t readPrmByAddress(uint32_t selector, OVariant* value, const MMSAddress& address, bool clear,
                          uint32_t taskId)
{
    MMS::IField* field = address.field();
    if (!field)
        return MMSAddress::kFailed;
    uint32_t indices[MMSAddress::kMaxLevels];
    address.elementIndices(indices);
    switch (selector) {
    case MMSAddress::kValue:
        return field->getPrmById(value, nullptr, address.rootId(), address.nodeIds(), indices, address.levelCount(),
                                 clear, taskId);
    case MMSAddress::kDefault:
        return field->getPrmDefaultById(value, address.rootId(), address.nodeIds(), indices, address.levelCount());
    case MMSAddress::kMinimum:
        return field->getPrmMinById(value, address.rootId(), address.nodeIds(), address.levelCount());
    case MMSAddress::kMaximum:
        return field->getPrmMaxById(value, address.rootId(), address.nodeIds(), address.levelCount());
    default:
        return MMSAddress::kFailed;
    }
}

uint32_t MMSAddress::getMin(OVariant* value) const
{
    return isBound() ? reduceAddressResult(readPrmByAddress(kMinimum, value, *this)) : kFailed;
}

uint32_t MMSAddress::getMax(OVariant* value) const
{
    return isBound() ? reduceAddressResult(readPrmByAddress(kMaximum, value, *this)) : kFailed;
}

uint32_t MMSAddress::getDefault(OVariant* value) const
{
    return isBound() ? reduceAddressResult(readPrmByAddress(kDefault, value, *this)) : kFailed;
}

uint32_t MMSAddress::getNominal(OVariant* value) const
{
    if (!isBound())
        return kFailed;
    if (value)
        *value = nominal_;
    return kResultOk;
}

uint32_t MMSAddress::getScaling(int32_t* scaling) const
{
    if (scaling)
        *scaling = isBound() ? scaling_ : 1;
    return isBound() ? kResultOk : kFailed;
}

uint32_t MMSAddress::getStep(OVariant* value) const
{
    if (!isBound())
        return kFailed;
    if (value)
        *value = step_;
    return kResultOk;
}

uint32_t MMSAddress::getKind(int32_t* kind) const
{
    if (kind)
        *kind = isBound() ? kind_ : 0;
    return isBound() ? kResultOk : kFailed;
}

uint32_t MMSAddress::getValue(OVariant* value, bool clear, uint32_t taskId) const
{
    if (!isBound() || hasWildcard())
        return kFailed;
    return reduceAddressResult(readPrmByAddress(kValue, value, *this, clear, taskId));
}

OVariant MMSAddress::getValue(uint32_t* result) const
{
    OVariant value;
    const uint32_t r = getValue(&value);
    if (result)
        *result = r;
    if (r != kResultOk)
        value.clear();
    return value;
}

OVariant MMSAddress::getMax(uint32_t* result) const
{
    OVariant value;
    const uint32_t r = getMax(&value);
    if (result)
        *result = r;
    if (r != kResultOk)
        value.clear();
    return value;
}

OVariant MMSAddress::getDefault(uint32_t* result) const
{
    OVariant value;
    const uint32_t r = getDefault(&value);
    if (result)
        *result = r;
    if (r != kResultOk)
        value.clear();
    return value;
}

template <class F>
uint32_t MMSAddress::walk(const MMSAddress& at, uint32_t from, F&& element) const
{
    uint32_t level = from;
    while (level < at.levels_ && at.indices_[level] != kEvery)
        ++level;
    if (level >= at.levels_)
        return element(at);
    // Every element that can be handled is handled; any failure fails the
    // whole walk.
    uint32_t result = kResultOk;
    MMSAddress copy = at;
    for (uint32_t i = 0; i < at.sizes_[level]; ++i) {
        if (!copy.isValidIndex(level, int32_t(i)))
            continue;
        copy.indices_[level] = int32_t(i);
        result |= walk(copy, level + 1, element);
    }
    return result;
}

uint32_t MMSAddress::getValues(uint32_t selector, std::vector<OVariant>* values, bool clear, uint32_t taskId) const
{
    if (!isBound() || !values)
        return kFailed;
    values->clear();
    AddressFieldLock lock(field_, false);
    if (lock.refused())
        return kFailed;
    return walk(*this, 0, [&](const MMSAddress& at) -> uint32_t {
        OVariant value;
        if (MMS::isFailure(readPrmByAddress(selector, &value, at, clear, taskId)))
            return kFailed;
        values->push_back(std::move(value));
        return kResultOk;
    });
}

uint32_t MMSAddress::setValues(const std::vector<OVariant>& values, bool notifyWriter, uint32_t option,
                               uint32_t writerTask, uint32_t option2) const
{
    if (!isBound())
        return kFailed;
    AddressFieldLock lock(field_, true);
    if (lock.refused())
        return kFailed;
    size_t next = 0;
    return walk(*this, 0, [&](const MMSAddress& at) -> uint32_t {
        // A shorter list leaves the surplus elements of a walk unwritten; a
        // single element without a value is a failure.
        if (next >= values.size())
            return hasWildcard() ? kResultOk : kFailed;
        uint32_t indices[kMaxLevels];
        at.elementIndices(indices);
        const MMS::Result r = field_->setPrmById(values[next++], rootId_, ids_, indices, levels_, notifyWriter, option,
                                                 writerTask, option2, nullptr);
        return reduceAddressResult(r);
    });
}

uint32_t MMSAddress::setValue(const OVariant& value, bool notifyWriter, uint32_t option, uint32_t writerTask,
                              uint32_t option2) const
{
    if (!isBound())
        return kFailed;
    // Every caller sets all indices first: with every-element levels only the
    // first matched element is written (a one-value list).
    return setValues(std::vector<OVariant>{value}, notifyWriter, option, writerTask, option2);
}

uint32_t MMSAddress::setString(const char* text, bool notifyWriter, uint32_t option, uint32_t writerTask,
                               uint32_t option2) const
{
    OVariant value(text ? text : "", OVariant::MAX_STRING);
    return setValue(value, notifyWriter, option, writerTask, option2);
}

FilterAddress toFilterAddress(const MMSAddress& address)
{
    FilterAddress out;
    if (!address.isBound() || address.levelCount() > FilterAddress::kMaxLevels)
        return out;
    out.field = address.field();
    out.rootId = address.rootId();
    out.levels = address.levelCount();
    for (uint32_t level = 0; level < out.levels; ++level) {
        out.ids[level] = address.nodeIds()[level];
        out.indices[level] = address.indices()[level] < 0 ? FilterAddress::kAll : address.indices()[level];
    }
    return out;
}

} // namespace MMSFUNC
