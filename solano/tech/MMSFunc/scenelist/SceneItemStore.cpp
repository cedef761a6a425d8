#include "scenelist/SceneItem.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "ExportDataAccessor.h"
#include "address/MMSAddress.h"
#include "config/DataContainerForNimbus.h"
#include "config/DataConverterImplForNimbus.h"
#include "FieldImpl.h"
#include "ItemFiles.h"
#include "contents/LibraryContents.h"
#include "contents/cleanup/SceneDataCleanUp.h"
#include "Field.h"
#include "FileAccessor.h"
#include "FilterMerge.h"
#include "MBDF.h"
#include "MBDFBlock.h"
#include "MBDFMMSBlocks.h"
#include "filters/AbstractFilter.h"
#include "olib_OVariant.h"
#include "plfu_utilities.h"
#include "scenelist/PairCorrection.h"
#include "scenelist/SceneFilterLayout.h"
#include "scenelist/SceneItemShared.h"


// The scene item's store and write side: the console's fields taken into the
// item and the scene file written from them.

namespace MMSFUNC {

using namespace sceneitem;

namespace {

// Compresses the container's blocks and writes the file (under a temporary
// name, renamed when whole): 0 or the item's failure for the file layer's.
uint32_t writeSceneContainer(FILECACHE::MBDF& container, const std::string& path)
{
    // Scenes stored one after another repeat most of their fields and
    // filters: a block whose data are exactly those this thread last
    // compressed under its name is given that stream, the very bytes
    // compressing it again would make. Each thread holds its own.
    thread_local BlockStreamMemory lastWritten;
    for (auto it = container.begin(); it != container.end(); ++it)
        if (auto* block = dynamic_cast<MBDFMMSCompressedBlock*>(container.getBlock(it))) {
            block->keepStoredStream(true);
            if (block->storedStream().empty())
                lastWritten.offer(*block);
        }
    const uint32_t w = container.writeFile(path.c_str(), nullptr, nullptr);
    if (w & 0x80000000u)
        return fileFailure(w);
    for (auto it = container.begin(); it != container.end(); ++it)
        if (const auto* block = dynamic_cast<const MBDFMMSCompressedBlock*>(container.getBlock(it)))
            lastWritten.remember(*block);
    return 0;
}

// The console's "Mixing" as the overlay makes it sound: the send levels of
// every channel the setup does not isolate moved by the overlay's offsets.
// None (and 0) when the overlay is off or the console keeps no overlay; a
// copy that cannot be made fails, so that a scene asked to carry the overlay
// is never stored without it.
uint32_t makeOverlayMixingField(FieldCollection* collection, std::unique_ptr<MMS::IField>* out)
{
    out->reset();
    MMS::IField* overlay = collection->getField(kOverlayField);
    if (overlay == nullptr)
        return 0;
    OVariant on;
    const uint32_t zero[5] = {};
    if (MMS::isFailure(overlay->getPrm(&on, nullptr, nullptr, "Overlay/On", 10, zero, 2, false, 0)))
        return 0x80000000u;
    if (on.getInteger() == 0)
        return 0;
    MMS::IField* mixing = collection->getField(0);
    MMS::IField* setup = collection->getField(kSetupField);
    if (mixing == nullptr || setup == nullptr)
        return 0x80000000u;
    auto copy = std::make_unique<MMS::Field>(nullptr, nullptr);
    if (MMS::isFailure(defineSameRoots(copy.get(), mixing)) ||
        MMS::isFailure(mixing->copyPrm(nullptr, copy.get(), nullptr, 0, 0, 0, false, 0, 0)))
        return 0x80000000u;
    if (const uint32_t r = applyIsolateToSendLevels(copy.get(), overlay, setup))
        return r;
    *out = std::move(copy);
    return 0;
}

} // namespace

bool SceneItemImplForNimbus::fileIsHeld() const
{
    // A write still with the writer thread is this item's own, made inside a
    // conversion whose working folder nothing else writes: the file will be
    // what the item holds, so the edit that mostly follows a store goes on
    // without waiting for it.
    if (!pending_.empty())
        return held_ && isLoaded();
    FileStamp now;
    if (!held_ || !isLoaded() || !fileStampOf(pathOf(fileName_), &now) || !(now == heldStamp_))
        return false;
    FILECACHE::MBDF top;
    return top.readFile(pathOf(fileName_).c_str(), false, nullptr, nullptr, 1) == 0 &&
           std::memcmp(top.getUniqueId(), heldId_, sizeof heldId_) == 0;
}

uint32_t SceneItemImplForNimbus::editInfo(const std::function<uint32_t()>& change)
{
    if (collection_ == nullptr || fileName_.empty())
        return 0x80000001u;
    const bool defer = mayDeferWrite(fileName_);
    if (!defer)
        finishWrites();
    // The item holds what it wrote at its last edit while the file is that
    // one still (the same file, unwritten since, with the id it was given):
    // the next edit, mostly of the same scene's next part, reads nothing.
    uint32_t r = 0;
    if (held_ && !isLoaded() && !parkedData_.empty()) {
        data_ = std::move(parkedData_);
        focus_ = std::move(parkedFocus_);
        parkedData_.clear();
    }
    if (!fileIsHeld()) {
        releaseData();  // read as from nothing, the focus too
        if (data_.empty())
            data_.resize(kFieldCount);
        if (!focus_)
            makeFocus(false);
        r = readFile(fileName_, false, nullptr, nullptr, nullptr, &heldStreams_);
    }
    if (r == 0)
        r = change();
    // The scene fields are not touched here: their streams as the file has
    // them are written again in place of compressing each field anew.
    if (r == 0)
        r = writeFile(fileName_, &heldStreams_, nullptr, defer && !pending_.empty(), PendingSceneWrite::Kind::InfoEdit);
    if (r == 0 && !pending_.empty()) {
        // Held once the writes are done (finishWrites).
        pending_.back()->setNumber(number_);
        held_ = true;
        heldStreams_ = StoredStreams{};
        return 0;
    }
    held_ = r == 0 && fileStampOf(pathOf(fileName_), &heldStamp_);
    if (held_)
        std::memcpy(heldId_, id_, sizeof heldId_);
    else
        heldStreams_ = StoredStreams{};
    return r;
}

uint32_t SceneItemImplForNimbus::writeFile(const std::string& fileName) { return writeFile(fileName, nullptr); }

uint32_t SceneItemImplForNimbus::writeFile(const std::string& fileName, const StoredStreams* streams,
                                          StoredStreams* written, bool defer, PendingSceneWrite::Kind kind)
{
    // A write of the file waits for the one before it: the file ends as the
    // last write made it.
    if (!defer)
        finishWrites();
    modified_ = false;
    if (collection_ == nullptr || fileName.empty())
        return 0x80000001u;
    if (info_ == nullptr || data_.size() < kFieldCount || !focus_)
        return 0x8000000Au;
    MBDFMMSFieldBlock::registerFactory();
    MBDFMMSFilterBlock::registerFactory();
    uint8_t id[16] = {};
    auto owned = std::make_unique<FILECACHE::MBDF>();
    FILECACHE::MBDF& container = *owned;
    if (newUniqueId(id, sizeof id) != 0 || container.initialize("Scene", "Halden", kSceneVersion, id, sizeof id) != 0)
        return 0x80000000u;
    auto infoBlock = std::make_unique<MBDFMMSFieldBlock>();
    if (infoBlock->exportField(fieldInfoOf(kSceneInfoField).tag, info_, nullptr, kSceneLevel) != 0 ||
        container.addBlock(std::move(infoBlock)) != 0)
        return 0x80000000u;
    // A scene without every field would recall defaults over the console's
    // values: nothing of it reaches the disk.
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
        const uint32_t field = SceneFieldFilterSet::fieldIndexAt(n);
        auto block = std::make_unique<MBDFMMSFieldBlock>();
        if (data_[field].getSize() == 0 || block->setFieldData(fieldInfoOf(field).tag, data_[field], kSceneLevel) != 0)
            return 0x80000000u;
        if (streams != nullptr && field < streams->fields.size() && !streams->fields[field].empty())
            block->reuseStoredStream(streams->fields[field]);
        block->keepStoredStream(written != nullptr);
        if (container.addBlock(std::move(block)) != 0)
            return 0x80000000u;
    }
    focus_->refresh(nullptr);
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
        const uint32_t field = SceneFieldFilterSet::fieldIndexAt(n);
        const AbstractFilter* filter = focus_->findFieldFilter(field);
        auto block = std::make_unique<MBDFMMSFilterBlock>();
        if (filter->getSize() == 0)
            continue;  // no focus settings of this format: nothing to store
        if (block->setFilter(fieldInfoOf(field).tag, filter->getData(), filter->getSize()) != 0)
            return 0x80000000u;
        if (streams != nullptr && field < streams->filters.size()) {
            const auto& [bytes, stream] = streams->filters[field];
            if (!stream.empty() && bytes.size() == filter->getSize() &&
                std::memcmp(bytes.data(), filter->getData(), bytes.size()) == 0)
                block->reuseStoredStream(stream);
        }
        block->keepStoredStream(written != nullptr);
        if (container.addBlock(std::move(block)) != 0)
            return 0x80000000u;
    }
    if (defer) {
        // Everything the file holds is in the container now: the writer
        // thread only compresses and writes it. The item takes the id, and
        // the streams, once the write is done (finishWrites).
        auto write = std::make_shared<PendingSceneWrite>(kind, number_,
                                                         pathOf(fileName), std::move(owned), writeSceneContainer);
        submitSceneWrite(write);
        pending_.push_back(std::move(write));
        return 0;
    }
    if (const uint32_t w = writeSceneContainer(container, pathOf(fileName)))
        return w;
    std::memcpy(id_, id, sizeof id_);
    if (written != nullptr)
        *written = keptStreamsOf(container);
    return 0;
}

SceneItemImplForNimbus::StoredStreams SceneItemImplForNimbus::keptStreamsOf(FILECACHE::MBDF& container)
{
    // The streams as a read of this file with kept streams would give them.
    StoredStreams kept;
    kept.fields.resize(kFieldCount);
    kept.filters.resize(kFieldCount);
    for (auto it = container.begin(); it != container.end(); ++it) {
        auto* block = dynamic_cast<MBDFMMSCompressedBlock*>(container.getBlock(it));
        if (block == nullptr || block->getData() == nullptr || block->storedStream().empty())
            continue;
        const uint32_t field = sceneFieldOfTag(block->getSubName());
        if (field == kNoField)
            continue;
        if (block->getTag() == std::string(MBDFMMSFieldBlock::kTag))
            kept.fields[field] = block->storedStream();
        else if (block->getTag() == std::string(MBDFMMSFilterBlock::kTag))
            kept.filters[field] = {std::vector<uint8_t>(block->getData(), block->getData() + block->getDataLength()),
                                   block->storedStream()};
    }
    return kept;
}

uint32_t SceneItemImplForNimbus::setInfoText(const char* path, const std::string& text)
{
    const uint32_t zero[5] = {};
    uint32_t levels = 1;
    for (const char* p = path; *p; ++p)
        levels += *p == '/';
    return MMS::isFailure(info_->setPrm(OVariant(text.c_str(), OVariant::MAX_STRING), nullptr, path, len(path), zero,
                                        levels, false, 0, 0, 0, nullptr))
               ? 0x80000000u
               : 0;
}

uint32_t SceneItemImplForNimbus::setInfoNumber(const char* path, uint32_t value)
{
    const uint32_t zero[5] = {};
    uint32_t levels = 1;
    for (const char* p = path; *p; ++p)
        levels += *p == '/';
    return MMS::isFailure(info_->setPrm(OVariant(value), nullptr, path, len(path), zero, levels, false, 0, 0, 0,
                                        nullptr))
               ? 0x80000000u
               : 0;
}

uint32_t SceneItemImplForNimbus::store(const std::string& fileName, const std::string& number,
                                       const std::string& title, const std::string& comment,
                                       const std::string& owner, bool stampInfo, bool withOverlay, bool hold)
{
    if (collection_ == nullptr || fileName.empty() || number.empty() || title.empty())
        return 0x80000001u;
    if (stampInfo && isProtected())
        return 0x80000009u;
    // A store over the item's file waits for the writes before it.
    finishWrites();
    const bool wasLoaded = isLoaded();
    if (data_.empty())
        data_.resize(kFieldCount);
    if (!focus_)
        makeFocus(true);
    uint32_t failed = 0;
    std::unique_ptr<MMS::IField> overlaid;
    if (withOverlay)
        failed = makeOverlayMixingField(collection_, &overlaid) != 0 ? 0x80000000u : 0;
    for (uint32_t field = 0; field < kFieldCount; ++field) {
        data_[field].clear();
        if (!isSceneFieldIndex(field))
            continue;
        MMS::IField* console = field == 0 && overlaid ? overlaid.get() : collection_->getField(field);
        uint32_t size = 0, written = 0;
        if (console == nullptr || MMS::isFailure(console->getExportDataSizeFast(&size, nullptr, nullptr, 0, false)) ||
            size == 0) {
            failed = 0x80000000u;
            continue;
        }
        std::vector<uint8_t> bytes(size);
        if (MMS::isFailure(console->exportDataFast(bytes.data(), size, &written, nullptr, nullptr, nullptr, 0, false,
                                                   0, false, false, 0, nullptr, 0)) ||
            written != size) {
            failed = 0x80000000u;
            continue;
        }
        data_[field].setData(fieldInfoOf(field).name, bytes.data(), size);
    }
    MMS::IField* consoleInfo = collection_->getField(kSceneInfoField);
    if (consoleInfo != nullptr)
        failed |= MMS::isFailure(consoleInfo->copyPrm(nullptr, info_, nullptr, 0, 0, 0, false, 0, 0)) ? 0x80000000u
                                                                                                      : 0;
    else if (infoFactory_ != nullptr)
        infoFactory_->copyTemplatePrm(info_, nullptr, nullptr);

    const std::time_t now = clockNow();
    std::tm local{};
    localtime_r(&now, &local);
    if (stampInfo)
        failed |= setInfoText("Info/Title", title) | setInfoText("Info/Comment", comment) |
              setInfoText("Info/OwnerName", owner) | setInfoNumber("Info/Protect", 0) |
              // The whole year: a two-digit year plus 2000 goes wrong in 2100.
              setInfoNumber("Info/TimeStamp/Year", uint32_t(local.tm_year + 1900)) |
              setInfoNumber("Info/TimeStamp/Month", uint32_t(local.tm_mon + 1)) |
              setInfoNumber("Info/TimeStamp/Day", uint32_t(local.tm_mday)) |
              setInfoNumber("Info/TimeStamp/Hour", uint32_t(local.tm_hour)) |
              setInfoNumber("Info/TimeStamp/Minute", uint32_t(local.tm_min)) |
              setInfoNumber("Info/TimeStamp/Second", uint32_t(local.tm_sec));
    const bool defer = mayDeferWrite(fileName);
    StoredStreams written;
    if (failed == 0)
        failed = writeFile(fileName, nullptr, hold && !defer ? &written : nullptr, defer);
    if (failed == 0 && defer)
        pending_.back()->setNumber(number);
    if (failed != 0) {
        // The new file only when it is not the one the item stands on.
        if (fileName != fileName_)
            FILECACHE::removeEntryInside(folder_.c_str(), folder_.c_str(), fileName.c_str(), false);
        if (!fileName_.empty())
            readFile(fileName_, false);
        return 0x80000000u;
    }
    // Held as an edit leaves it: the next edit finds the file as written
    // and reads nothing (see fileIsHeld).
    // A write left to the writer thread is held from the moment it is
    // written (finishWrites).
    held_ = hold && (defer || fileStampOf(pathOf(fileName), &heldStamp_));
    if (held_) {
        if (!defer)
            std::memcpy(heldId_, id_, sizeof heldId_);
        heldStreams_ = std::move(written);
        if (!wasLoaded) {
            parkedData_ = std::move(data_);
            data_.clear();
            parkedFocus_ = std::move(focus_);
        }
    } else {
        heldStreams_ = StoredStreams{};
        if (!wasLoaded)
            releaseData();
    }
    // The old file goes only once the new one is written.
    if (!fileName_.empty() && fileName_ != fileName)
        FILECACHE::removeEntryInside(folder_.c_str(), folder_.c_str(), fileName_.c_str(), false);
    number_ = number;
    fileName_ = fileName;
    return 0;
}

bool SceneItemImplForNimbus::mayDeferWrite(const std::string& fileName) const
{
    // Only a write over the item's own file or of its first one: a store
    // that moves the scene to another file removes the old one once the new
    // one is written, which stays at once.
    return DeferredSceneWrites::active() && !folder_.empty() && (fileName == fileName_ || fileName_.empty());
}

uint32_t SceneItemImplForNimbus::finishWrites()
{
    if (pending_.empty())
        return 0;
    std::vector<std::shared_ptr<PendingSceneWrite>> writes;
    writes.swap(pending_);
    uint32_t failed = 0;
    for (const auto& write : writes)
        if (const uint32_t r = write->wait(); (r & 0x80000000u) && failed == 0)
            failed = r;
    if (failed == 0) {
        FILECACHE::MBDF& last = writes.back()->container();
        std::memcpy(id_, last.getUniqueId(), sizeof id_);
        held_ = held_ && fileStampOf(pathOf(fileName_), &heldStamp_);
        if (held_) {
            std::memcpy(heldId_, id_, sizeof heldId_);
            heldStreams_ = keptStreamsOf(last);
        } else {
            heldStreams_ = StoredStreams{};
        }
        if (finishedWrites_ == 0)
            finishedWrites_ = 1;
        return 0;
    }
    // As a write that fails at once leaves the item: nothing held, the
    // information as the file has it (a first file that was never written
    // leaves the item without one; its list takes it out).
    finishedWrites_ = 0x80000000u;
    held_ = false;
    heldStreams_ = StoredStreams{};
    parkedData_.clear();
    parkedFocus_.reset();
    releaseData();
    FileStamp present;
    if (fileStampOf(pathOf(fileName_), &present))
        load(number_, fileName_, false);
    return failed;
}

uint32_t SceneItemImplForNimbus::takeFinishedWrites()
{
    const uint32_t finished = finishedWrites_;
    finishedWrites_ = 0;
    return finished;
}

uint32_t SceneItemImplForNimbus::writeSceneBackupFile(const std::string& path, const std::vector<FieldData>& data,
                                                      FieldCollection* collection)
{
    if (path.empty() || collection == nullptr)
        return 0x80000001u;
    if (data.size() < kFieldCount)
        return 0x8000000Au;
    MBDFMMSFieldBlock::registerFactory();
    uint8_t id[16] = {};
    FILECACHE::MBDF container;
    if (newUniqueId(id, sizeof id) != 0 || container.initialize("Scene", "Halden", kSceneVersion, id, sizeof id) != 0)
        return 0x8000000Au;
    for (uint32_t n = 0; n < kFieldCount; ++n) {
        if ((!isSceneFieldIndex(n) && n != kSceneInfoField) || data[n].getSize() == 0)
            continue;
        auto block = std::make_unique<MBDFMMSFieldBlock>();
        if (block->setFieldData(fieldInfoOf(n).tag, data[n], 6) == 0)
            container.addBlock(std::move(block));
    }
    const uint32_t w = container.writeFile(path.c_str(), nullptr, nullptr);
    return (w & 0x80000000u) ? fileFailure(w) : 0;
}

} // namespace MMSFUNC
