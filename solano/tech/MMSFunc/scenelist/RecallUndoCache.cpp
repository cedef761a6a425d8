#include "scenelist/RecallUndoCache.h"

#include <utility>

#include "Field.h"
#include "Root.h"
#include "scenelist/SceneItem.h"

namespace MMSFUNC {

namespace {

// Takes a whole field into entry, as FieldData::exportFrom does. An entry
// that holds a whole-field export of the size the field exports now is
// written over where it lies: the export writes every byte of the
// header, the records and the values, so the zero-filled fresh buffer of a
// new export carries nothing. Anything else, and an export that does not
// fill the entry exactly, goes the long way.
uint32_t takeField(FieldData& entry, MMS::IField* field)
{
    uint32_t size = 0;
    if (entry.hasData() && entry.rootId().empty() && entry.address().levelCount() == 0
        && !MMS::isFailure(field->getExportDataSizeFast(&size, nullptr, nullptr, 0, true)) && size != 0
        && size == entry.getSize()) {
        uint32_t written = 0;
        const MMS::Result r = field->exportDataFast(entry.getData(), size, &written, nullptr, nullptr, nullptr, 0,
                                                    true, MMS::kOrderHost, false, false, 0, nullptr, 0);
        if (!MMS::isFailure(r) && written == size)
            return 0;
    }
    return entry.exportFrom(field, nullptr);
}

} // namespace

// The fields may be gone before the cache (their owner tears down first):
// the key is left registered, and the next cache under it takes it over.
RecallUndoCache::~RecallUndoCache() = default;

bool RecallUndoCache::takesPart(FieldCollection* collection, uint32_t n)
{
    return n == kSceneInfoField || (collection != nullptr && collection->getFieldInfo(n).sceneFlag == 1);
}

uint32_t RecallUndoCache::attach(FieldCollection* collection, uint32_t key)
{
    if (collection == nullptr || collection_ != nullptr || key == 0 || key == 0xFFFFFFFFu)
        return 0x80000000u;
    collection_ = collection;
    key_ = key;
    tracked_.assign(collection_->getFieldCount(), false);
    for (uint32_t n = 0; n < collection_->getFieldCount(); ++n)
        if (takesPart(collection_, n))
            if (MMS::IField* field = collection_->getField(n)) {
                // A registration left by an earlier cache under this key is
                // taken over.
                field->unregisterEventFlags(key_);
                tracked_[n] = !MMS::isFailure(field->registerEventFlags(0, key_, 1, false));
            }
    undo_.clear();
    working_.clear();
    takenSinceCommit_.clear();
    handedOver_.clear();
    undoMatchesWorking_ = false;
    return capture(true);
}

uint32_t RecallUndoCache::detach()
{
    if (collection_ == nullptr || key_ == 0)
        return 0x80000000u;
    uint32_t result = 0;
    for (uint32_t n = 0; n < collection_->getFieldCount(); ++n) {
        if (!takesPart(collection_, n))
            continue;
        MMS::IField* field = collection_->getField(n);
        if (field == nullptr)
            result |= 0x80000000u;
        else if (n < tracked_.size() && tracked_[n])
            field->unregisterEventFlags(key_);
    }
    tracked_.clear();
    key_ = 0;
    return result;
}

uint32_t RecallUndoCache::capture(bool full)
{
    if (collection_ == nullptr || key_ == 0)
        return 0x80000000u;
    const uint32_t count = collection_->getFieldCount();
    if (working_.size() < count)
        working_.resize(count);
    if (takenSinceCommit_.size() < count)
        takenSinceCommit_.resize(count, true);
    if (handedOver_.size() < count)
        handedOver_.resize(count, false);
    uint32_t result = 0;
    for (uint32_t n = 0; n < count; ++n) {
        if (!takesPart(collection_, n))
            continue;
        MMS::IField* field = collection_->getField(n);
        if (field == nullptr) {
            result |= 0x80000000u;
            continue;
        }
        // The query clears the key's marks, so the next capture sees only
        // what changed after this one. A field that cannot tell its changes
        // (not registered, or its key taken over by another cache) is
        // always taken.
        if (n < tracked_.size() && tracked_[n]) {
            uint8_t changed = 0;
            const MMS::Result q = field->checkChangedFlags(&changed, nullptr, nullptr, nullptr, 0, 1, key_);
            if (!full && !MMS::isFailure(q) && changed == 0)
                continue;
        }
        const uint32_t r = takeField(working_[n], field);
        takenSinceCommit_[n] = true;
        handedOver_[n] = false;
        if (r & 0x80000000u)
            working_[n].clear();
        result |= r & 0x80000000u;
    }
    return result;
}

uint32_t RecallUndoCache::commit()
{
    const uint32_t r = capture(false);
    if (r & 0x80000000u)
        return r;
    // The working copy stays as it is: it is the console's state now, and the
    // next commit only refreshes the fields changed after this one. Handing
    // it over and keeping the older copy would give fields unchanged since
    // then an empty or stale entry. When the undo data are the working copy
    // of the last commit, only the fields taken since then can differ.
    // A field taken since then hands its working entry over to the undo data
    // (the entry it gives up is taken anew before it is used again); a
    // field handed over and not taken since has its state there already.
    if (undoMatchesWorking_ && undo_.size() == working_.size()) {
        for (size_t n = 0; n < working_.size(); ++n)
            if (n >= takenSinceCommit_.size() || takenSinceCommit_[n]) {
                std::swap(undo_[n], working_[n]);
                handedOver_[n] = true;
            }
    } else {
        takeBackHandedOver();
        undo_ = working_;
    }
    takenSinceCommit_.assign(working_.size(), false);
    undoMatchesWorking_ = true;
    return 0;
}

void RecallUndoCache::takeBackHandedOver()
{
    for (size_t n = 0; n < handedOver_.size(); ++n)
        if (handedOver_[n]) {
            if (n < undo_.size() && n < working_.size())
                working_[n] = std::move(undo_[n]);
            handedOver_[n] = false;
        }
}

} // namespace MMSFUNC
