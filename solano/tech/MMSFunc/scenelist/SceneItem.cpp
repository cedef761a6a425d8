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


namespace MMSFUNC {

using namespace sceneitem;

namespace {

UniqueIdSource g_uniqueId = plfu_generateUniqueId;

std::time_t systemClock() { return std::time(nullptr); }
std::time_t (*g_clock)() = systemClock;

// Combines the filters that apply to one field: the first as it is, more
// merged into a copy.
class FilterBuilder {
public:
    uint32_t add(AbstractFilter* filter)
    {
        if (filter == nullptr)
            return 0;
        if (count_ == 0) {
            first_ = filter;
        } else {
            if (!merged_) {
                merged_ = std::make_unique<AbstractFilter>(*first_);
            }
            if (merged_->merge(*filter) != 0)
                return 0x80000000u;
        }
        ++count_;
        return 0;
    }
    const AbstractFilter* result() const { return count_ == 0 ? nullptr : count_ == 1 ? first_ : merged_.get(); }

private:
    AbstractFilter* first_ = nullptr;
    std::unique_ptr<AbstractFilter> merged_;
    uint32_t count_ = 0;
};

} // namespace

namespace sceneitem {

uint32_t len(const char* s) { return uint32_t(std::strlen(s)); }

std::time_t clockNow() { return g_clock(); }

uint32_t sceneFieldOfTag(const std::string& tag)
{
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
        const uint32_t field = SceneFieldFilterSet::fieldIndexAt(n);
        const char* own = fieldInfoOf(field).tag;
        if ((own != nullptr && tag == own) || (field == 2 && tag == "BAR"))
            return field;
    }
    return kNoField;
}

uint32_t fileFailure(uint32_t code) { return (code & 0xFFFF) == 4 ? 0x8000000Eu : 0x8000000Au; }

bool isLink(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

bool fileStampOf(const std::string& path, SceneItemImplForNimbus::FileStamp* stamp)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *stamp = {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
              int64_t(st.st_mtim.tv_nsec)};
    return true;
}

bool readSceneFileAhead(const std::string& path, bool whole, const FILECACHE::AbortFlag* abort,
                        FILECACHE::MBDF& container, SceneItemImplForNimbus::FileStamp* before)
{
    if (isLink(path))
        return false;
    MBDFMMSFieldBlock::registerFactory();
    MBDFMMSFilterBlock::registerFactory();
    if (!fileStampOf(path, before))
        return false;
    return (container.readFile(path.c_str(), whole, abort, nullptr, 0) & 0x80000000u) == 0 &&
           container.isType("Scene") && container.isProduct("Halden") && (!whole || container.isValid());
}

bool stillAsReadAhead(const std::string& path, const SceneItemImplForNimbus::FileStamp& before,
                      const FILECACHE::AbortFlag* abort, SceneItemImplForNimbus::FileStamp* after)
{
    return !FILECACHE::isAborted(abort) && fileStampOf(path, after) && *after == before;
}

} // namespace sceneitem

void SceneItemImplForNimbus::setUniqueIdSource(UniqueIdSource source)
{
    g_uniqueId = source != nullptr ? source : plfu_generateUniqueId;
}

uint32_t SceneItemImplForNimbus::newUniqueId(uint8_t* buffer, uint32_t size) { return g_uniqueId(buffer, size); }

void SceneItemImplForNimbus::setClock(std::time_t (*source)()) { g_clock = source ? source : systemClock; }

SceneItemImplForNimbus::SceneItemImplForNimbus(MMS::IField* info, FieldFactory* infoFactory)
    : info_(info), infoFactory_(infoFactory)
{
}

SceneItemImplForNimbus::~SceneItemImplForNimbus()
{
    // The writer thread holds its own copy; the file is whole before the
    // item (and the folder it lives in) can go.
    for (const auto& write : pending_)
        write->wait();
}

uint32_t SceneItemImplForNimbus::initialize(FieldCollection* collection, const std::string& folder)
{
    if (collection_ != nullptr || collection == nullptr)
        return 0x80000001u;
    collection_ = collection;
    folder_ = folder;
    number_.clear();
    fileName_.clear();
    modified_ = false;
    return 0;
}

std::string SceneItemImplForNimbus::pathOf(const std::string& fileName) const
{
    return FILECACHE::joinPath(folder_.c_str(), fileName.c_str());
}

const FieldData& SceneItemImplForNimbus::fieldData(uint32_t n) const
{
    static const FieldData none;
    return n < data_.size() ? data_[n] : none;
}

bool SceneItemImplForNimbus::isLoaded() const
{
    if (!focus_ || collection_ == nullptr || data_.size() < kFieldCount)
        return false;
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n)
        if (data_[SceneFieldFilterSet::fieldIndexAt(n)].getSize() == 0)
            return false;
    return true;
}

bool SceneItemImplForNimbus::isProtected() const
{
    if (info_ == nullptr)
        return false;
    OVariant value;
    const uint32_t zero[5] = {};
    return !MMS::isFailure(info_->getPrm(&value, nullptr, nullptr, "Info/Protect", len("Info/Protect"), zero, 2,
                                         false, 0)) &&
           value.getInteger() != 0;
}

uint32_t SceneItemImplForNimbus::makeFocus(bool refreshNow)
{
    auto focus = std::make_unique<FocusRecallImplForNimbus>();
    // Settings of another format leave the focus inactive: the scene is then
    // recalled whole, as the console does.
    focus->initialize(collection_, nullptr, info_);
    if (refreshNow)
        focus->refresh(nullptr);
    focus_ = std::move(focus);
    return 0;
}

uint32_t SceneItemImplForNimbus::releaseData()
{
    if (collection_ == nullptr)
        return 0x80000001u;
    data_.clear();
    focus_.reset();
    parkedData_.clear();
    parkedFocus_.reset();
    held_ = false;
    heldStreams_ = StoredStreams{};
    return 0;
}

uint32_t SceneItemImplForNimbus::checkBeforeRead(const std::string& fileName) const
{
    if (collection_ == nullptr || fileName.empty())
        return 0x80000001u;
    if (info_ == nullptr || data_.size() < kFieldCount)
        return 0x8000000Au;
    MBDFMMSFieldBlock::registerFactory();
    MBDFMMSFilterBlock::registerFactory();
    return isLink(pathOf(fileName)) ? 0x8000000Au : 0u;
}

uint32_t SceneItemImplForNimbus::readInformation(const std::string& fileName, const FILECACHE::AbortFlag* abort,
                                                FILECACHE::IMBDFObserver* observer)
{
    finishWrites();  // a read sees the file as the item last wrote it
    std::unique_ptr<DecodedInformation> ahead = std::move(decodedInformation_);
    if (const uint32_t refused = checkBeforeRead(fileName); refused != 0)
        return refused;
    const std::string path = pathOf(fileName);
    if (ahead && informationIsCurrent(*ahead, fileName)) {
        // Read and checked ahead as below: only the import is left.
        if (infoFactory_ != nullptr)
            infoFactory_->copyTemplatePrm(info_, nullptr, nullptr);
        for (const std::vector<uint8_t>& bytes : ahead->blocks)
            if (MMS::isFailure(info_->importDataCopyById(bytes.data(), uint32_t(bytes.size()), nullptr, 0, nullptr,
                                                         nullptr, nullptr, 0, false, 0, 0, 0, nullptr)))
                return 0x8000000Au;
        data_ = std::vector<FieldData>(kFieldCount);
        std::memcpy(id_, ahead->id, sizeof id_);
        return 0;
    }
    // Every block's header and stored sizes are read, so a file cut short or
    // out of shape is refused as a whole read would refuse it.
    FILECACHE::MBDF container;
    uint32_t r = container.readFile(path.c_str(), false, abort, observer, 0);
    if (r & 0x80000000u)
        return fileFailure(r);
    if (!container.isType("Scene") || !container.isProduct("Halden"))
        return 0x8000000Bu;
    if (infoFactory_ != nullptr)
        infoFactory_->copyTemplatePrm(info_, nullptr, nullptr);
    const char* infoTag = fieldInfoOf(kSceneInfoField).tag;
    FILECACHE::FileAccessor file;
    for (auto it = container.begin(); it != container.end() && infoTag != nullptr; ++it) {
        FILECACHE::MBDFAbstractBlock* block = container.getBlock(it);
        if (block == nullptr || block->getTag() != MBDFMMSFieldBlock::kTag || block->getSubName() != infoTag)
            continue;
        if (!file.isOpen() && file.open(path.c_str(), FILECACHE::FileAccessor::kReadOnly) != 0)
            return 0x80000004u;
        r = container.loadBlockData(it, &file);
        if (r & 0x80000000u)
            return fileFailure(r);
        if (block->getData() == nullptr)
            continue;
        std::vector<uint8_t> bytes(block->getData(), block->getData() + block->getDataLength());
        if (MMS::isFailure(info_->importDataCopyById(bytes.data(), uint32_t(bytes.size()), nullptr, 0, nullptr,
                                                     nullptr, nullptr, 0, false, 0, 0, 0, nullptr)))
            return 0x8000000Au;
    }
    data_ = std::vector<FieldData>(kFieldCount);
    std::memcpy(id_, container.getUniqueId(), sizeof id_);
    return 0;
}

uint32_t SceneItemImplForNimbus::readFile(const std::string& fileName, bool skipValidation,
                                         std::vector<uint8_t>* infoSink, const FILECACHE::AbortFlag* abort,
                                         FILECACHE::IMBDFObserver* observer, StoredStreams* streams)
{
    finishWrites();  // a read sees the file as the item last wrote it
    if (const uint32_t refused = checkBeforeRead(fileName); refused != 0)
        return refused;
    // The blocks as decoded: from the file, or as kept from the last read of
    // the same, unchanged file.
    struct BlockView {
        std::string tag, subName;
        const uint8_t* data;
        uint32_t size;
        FILECACHE::MBDFAbstractBlock* block;  // none for kept data
        std::vector<uint8_t>* owned;          // the bytes, when they are this read's alone
    };
    std::vector<BlockView> views;
    FILECACHE::MBDF container;
    const uint8_t* fileId = nullptr;
    // Blocks decoded ahead serve this read alone; they stay alive to its end.
    std::unique_ptr<DecodedFile> once;
    if (streams == nullptr && decodedIsCurrent(fileName)) {
        if (decodedOnce_) {
            once = std::move(decoded_);
            decodedOnce_ = false;
        }
        DecodedFile& decoded = once ? *once : *decoded_;
        for (DecodedBlock& kept : decoded.blocks)
            views.push_back({kept.tag, kept.subName, kept.bytes.data(), uint32_t(kept.bytes.size()), nullptr,
                             once ? &kept.bytes : nullptr});
        fileId = decoded.id;
    } else {
        FileStamp before;
        const bool stamped = keepDecoded_ && streams == nullptr && fileStampOf(pathOf(fileName), &before);
        // For kept streams the blocks are laid out first and then read each
        // through one opening of the file, told to keep what they decode.
        uint32_t r = container.readFile(pathOf(fileName).c_str(), streams == nullptr, abort, observer, 0);
        if (streams != nullptr && (r & 0x80000000u) == 0) {
            FILECACHE::FileAccessor file;
            if (file.open(pathOf(fileName).c_str(), FILECACHE::FileAccessor::kReadOnly) != 0)
                r = 0x80000004u;
            for (auto it = container.begin(); it != container.end() && (r & 0x80000000u) == 0; ++it) {
                if (auto* compressed = dynamic_cast<MBDFMMSCompressedBlock*>(container.getBlock(it)))
                    compressed->keepStoredStream(true);
                r = container.loadBlockData(it, &file);
            }
        }
        if (r & 0x80000000u)
            return fileFailure(r);
        if (!container.isType("Scene") || !container.isProduct("Halden"))
            return 0x8000000Bu;
        const bool valid = container.isValid();
        if (!skipValidation && !valid)
            return 0x80000005u;
        for (auto it = container.begin(); it != container.end(); ++it) {
            FILECACHE::MBDFAbstractBlock* block = container.getBlock(it);
            if (block == nullptr || !block->isDataLoaded() || block->getData() == nullptr)
                continue;
            views.push_back(
                {block->getTag(), block->getSubName(), block->getData(), block->getDataLength(), block, nullptr});
        }
        fileId = container.getUniqueId();
        // Kept only from a whole, valid file that did not change while it
        // was read.
        decoded_.reset();
        decodedOnce_ = false;
        FileStamp after;
        if (stamped && valid && !FILECACHE::isAborted(abort) && fileStampOf(pathOf(fileName), &after) &&
            after == before) {
            auto kept = std::make_unique<DecodedFile>();
            kept->fileName = fileName;
            kept->stamp = after;
            std::memcpy(kept->id, fileId, sizeof kept->id);
            for (const BlockView& view : views)
                kept->blocks.push_back(
                    {view.tag, view.subName, std::vector<uint8_t>(view.data, view.data + view.size)});
            decoded_ = std::move(kept);
        }
    }
    if (infoFactory_ != nullptr)
        infoFactory_->copyTemplatePrm(info_, nullptr, nullptr);
    // Read into copies first: a file that fails half way changes nothing.
    std::vector<FieldData> read(kFieldCount);
    StoredStreams kept;
    if (streams != nullptr) {
        kept.fields.resize(kFieldCount);
        kept.filters.resize(kFieldCount);
    }
    // The stored filters, as views of the decoded blocks (alive until the
    // end of this read).
    struct StoredFilter {
        uint32_t field;
        const uint8_t* data;
        uint32_t size;
        std::vector<uint8_t>* owned;
    };
    std::vector<StoredFilter> filters;
    const char* infoTag = fieldInfoOf(kSceneInfoField).tag;
    for (const BlockView& view : views) {
        const std::string& tag = view.tag;
        const std::string& sub = view.subName;
        if (tag == MBDFMMSFieldBlock::kTag && infoTag != nullptr && sub == infoTag) {
            if (infoSink != nullptr)
                infoSink->assign(view.data, view.data + view.size);
            // The copying import leaves the block's bytes as they are.
            if (MMS::isFailure(info_->importDataCopyById(view.data, view.size, nullptr, 0, nullptr,
                                                         nullptr, nullptr, 0, false, 0, 0, 0, nullptr)))
                return 0x8000000Au;
            continue;
        }
        const uint32_t field = sceneFieldOfTag(sub);
        if (field == kNoField)
            continue;
        // The stream of a block at the level files are written at.
        const auto keptStream = [&]() -> const std::vector<uint8_t>* {
            uint8_t level = 0;
            uint32_t size = 0;
            auto* stored = static_cast<MBDFMMSCompressedBlock*>(view.block);
            if (streams == nullptr || stored == nullptr || stored->getCompression(&level, &size) != 0 ||
                level != kSceneLevel)
                return nullptr;
            return &stored->storedStream();
        };
        if (tag == MBDFMMSFieldBlock::kTag && read[field].getSize() == 0) {
            read[field].setData(fieldInfoOf(field).name, view.data, view.size);
            if (const auto* stream = keptStream())
                kept.fields[field] = *stream;
        } else if (tag == MBDFMMSFilterBlock::kTag) {
            filters.push_back({field, view.data, view.size, view.owned});
            if (const auto* stream = keptStream(); stream != nullptr && kept.filters[field].second.empty())
                kept.filters[field] = {std::vector<uint8_t>(view.data, view.data + view.size), *stream};
        }
    }
    data_ = std::move(read);
    if (streams != nullptr)
        *streams = std::move(kept);
    if (focus_) {
        for (const StoredFilter& stored : filters) {
            // A stored filter is used only when every part of it matches the
            // console's layout; otherwise the focus keeps what the scene's
            // own settings give, which would otherwise mark the wrong elements.
            // Bytes read ahead for this read alone are handed over, not copied.
            if (!storedFilterFitsLayout(collection_, stored.field, stored.data, stored.size))
                continue;
            if (stored.owned != nullptr)
                focus_->takeFieldFilterData(stored.field, std::move(*stored.owned));
            else
                focus_->setFieldFilterData(stored.field, stored.data, stored.size);
        }
    }
    std::memcpy(id_, fileId, sizeof id_);
    return 0;
}

void SceneItemImplForNimbus::keepDecodedFile(bool keep)
{
    keepDecoded_ = keep;
    if (!keep) {
        decoded_.reset();
        decodedOnce_ = false;
    }
}

std::unique_ptr<SceneItemImplForNimbus::DecodedFile>
SceneItemImplForNimbus::decodeAhead(const std::string& folder, const std::string& fileName,
                                    const FILECACHE::AbortFlag* abort)
{
    if (fileName.empty())
        return nullptr;
    const std::string path = FILECACHE::joinPath(folder.c_str(), fileName.c_str());
    FileStamp before;
    FILECACHE::MBDF container;
    if (!readSceneFileAhead(path, true, abort, container, &before))
        return nullptr;
    FileStamp after;
    if (!stillAsReadAhead(path, before, abort, &after))
        return nullptr;
    auto decoded = std::make_unique<DecodedFile>();
    decoded->fileName = fileName;
    decoded->stamp = after;
    std::memcpy(decoded->id, container.getUniqueId(), sizeof decoded->id);
    for (auto it = container.begin(); it != container.end(); ++it) {
        FILECACHE::MBDFAbstractBlock* block = container.getBlock(it);
        if (block == nullptr || !block->isDataLoaded() || block->getData() == nullptr)
            continue;
        decoded->blocks.push_back({block->getTag(), block->getSubName(),
                                   std::vector<uint8_t>(block->getData(), block->getData() + block->getDataLength())});
    }
    return decoded;
}

void SceneItemImplForNimbus::offerDecoded(std::unique_ptr<DecodedFile> decoded)
{
    // An item that keeps its own decoded file already reads nothing twice.
    if (keepDecoded_)
        return;
    decoded_ = std::move(decoded);
    decodedOnce_ = decoded_ != nullptr;
}

bool SceneItemImplForNimbus::decodedIsCurrent(const std::string& fileName) const
{
    FileStamp now;
    if ((!keepDecoded_ && !decodedOnce_) || decoded_ == nullptr || decoded_->fileName != fileName ||
        !fileStampOf(pathOf(fileName), &now) || !(now == decoded_->stamp))
        return false;
    FILECACHE::MBDF top;
    return top.readFile(pathOf(fileName).c_str(), false, nullptr, nullptr, 1) == 0 &&
           std::memcmp(top.getUniqueId(), decoded_->id, sizeof decoded_->id) == 0;
}

uint32_t SceneItemImplForNimbus::load(const std::string& number, const std::string& fileName, bool withData,
                                     const FILECACHE::AbortFlag* abort, FILECACHE::IMBDFObserver* observer)
{
    finishWrites();  // a read sees the file as the item last wrote it
    if (collection_ == nullptr || fileName.empty())
        return 0x80000001u;
    if (data_.empty())
        data_.resize(kFieldCount);
    if (withData && !focus_)
        makeFocus(false);
    // An item asked for its information only (a list read anew) lets go of
    // the data at once: reading and decompressing it would carry nothing.
    const bool informationOnly = !withData && !focus_ && !keepDecoded_;
    const uint32_t r = informationOnly ? readInformation(fileName, abort, observer)
                                       : readFile(fileName, !withData, nullptr, abort, observer);
    number_ = number;
    fileName_ = fileName;
    if (!withData && r == 0)
        releaseData();
    return r;
}

uint32_t SceneItemImplForNimbus::recall(ISceneFilterImpl* recallSafe, const SceneRecallRecord* record)
{
    if (collection_ == nullptr)
        return 0x80000001u;
    if (data_.size() < kFieldCount)
        return 0x8000000Au;
    // The filters' rules read the scene's own values (what the scene will
    // set), not the console's present ones.
    FieldData infoData;
    if (info_ != nullptr)
        infoData.exportFrom(info_, nullptr);
    DataContainerForNimbus_SceneFieldCache cache(&data_, &infoData);
    if (recallSafe != nullptr)
        recallSafe->refreshWithCache(&cache, record, true);
    if (focus_)
        focus_->refreshWithCache(&cache, record, true);
    if (recallSafe != nullptr && recallSafe->isActive())
        recallSafe->refreshField(&cache, record,
                                 focus_ && focus_->isActive() ? focus_->getCheckCommand() : nullptr);
    else if (focus_ && focus_->isActive())
        focus_->refreshField(&cache, record, nullptr);
    if (collection_->getField(0) == nullptr)
        return 0x80000000u;
    uint32_t failed = 0;
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
        const uint32_t field = SceneFieldFilterSet::fieldIndexAt(n);
        MMS::IField* console = collection_->getField(field);
        if (console == nullptr || data_[field].getSize() == 0) {
            failed = 0x80000000u;
            continue;
        }
        FilterBuilder builder;
        if (focus_ && focus_->isFieldActive(field))
            builder.add(focus_->findFieldFilter(field));
        if (recallSafe != nullptr && recallSafe->isFieldActive(field) &&
            builder.add(recallSafe->findFieldFilter(field)) != 0) {
            failed = 0x80000000u;
            continue;
        }
        const AbstractFilter* filter = builder.result();
        std::vector<uint8_t> mask;
        if (filter != nullptr && filter->getSize() != 0)
            mask.assign(filter->getData(), filter->getData() + filter->getSize());
        if (MMS::isFailure(console->importDataCopyById(data_[field].getData(), data_[field].getSize(),
                                                       mask.empty() ? nullptr : mask.data(), uint32_t(mask.size()),
                                                       nullptr, nullptr, nullptr, 0, true, 0, 0, 0, nullptr)))
            failed = 0x80000000u;
        // GEQ sides the filter let through apart must not stay linked.
        if (field == 0) {
            CleanUpDataContainerForFieldCollection live(collection_);
            failed |= cleanUpGEQRackLinks(&live, filter);
        }
    }
    // Pairs the scene broke apart leave no channel panned as half a pair.
    if (failed == 0)
        applyRecallCorrection(collection_->getField(0), collection_->getField(kSetupField));
    MMS::IField* consoleInfo = collection_->getField(kSceneInfoField);
    if (consoleInfo != nullptr && number_ != "0.00" &&
        MMS::isFailure(info_->copyPrm(nullptr, consoleInfo, nullptr, 0, 0, 0, false, 0, 0)))
        failed = 0x80000000u;
    return failed;
}

uint32_t SceneItemImplForNimbus::recallFromCache(const std::vector<FieldData>& cache, ISceneFilterImpl* filterSource)
{
    if (collection_ == nullptr || collection_->getField(0) == nullptr || cache.empty())
        return 0x80000000u;
    uint32_t failed = 0;
    const uint32_t count = std::min<uint32_t>(uint32_t(cache.size()), kFieldCount);
    for (uint32_t n = 0; n < count; ++n) {
        if ((!isSceneFieldIndex(n) && n != kSceneInfoField) || cache[n].getSize() == 0)
            continue;
        MMS::IField* console = collection_->getField(n);
        if (console == nullptr) {
            failed = 0x80000000u;
            continue;
        }
        std::vector<uint8_t> mask;
        if (n != kSceneInfoField && filterSource != nullptr && filterSource->isFieldActive(n))
            if (const AbstractFilter* filter = filterSource->findFieldFilter(n); filter != nullptr && filter->getSize() != 0)
                mask.assign(filter->getData(), filter->getData() + filter->getSize());
        if (MMS::isFailure(console->importDataCopyById(cache[n].getData(), cache[n].getSize(),
                                                       mask.empty() ? nullptr : mask.data(), uint32_t(mask.size()),
                                                       nullptr, nullptr, nullptr, 0, true, 0, 0, 0, nullptr)))
            failed = 0x80000000u;
        if (n == 0) {
            CleanUpDataContainerForFieldCollection live(collection_);
            failed |= cleanUpGEQRackLinks(&live, mask.empty() ? nullptr : filterSource->findFieldFilter(0));
        }
    }
    // The cached state may hold rack items and insert loops that no longer
    // fit what the filters let through.
    CleanUpDataContainerForFieldCollection live(collection_);
    failed |= cleanUpRackItems(&live);
    failed |= cleanUpInsertLoops(&live);
    applyPanTypeCorrection(collection_->getField(0));
    return failed;
}

uint32_t SceneItemImplForNimbus::copyFieldData(uint32_t n, uint8_t* buffer, uint32_t capacity, uint32_t* size)
{
    if (buffer == nullptr || size == nullptr)
        return 0x80000000u;
    if (collection_ == nullptr || n >= kFieldCount)
        return 0x80000001u;
    std::vector<uint8_t> read;
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (data_.size() >= kFieldCount && data_[n].getSize() != 0) {
        bytes = data_[n].getData();
        length = data_[n].getSize();
    } else {
        if (fileName_.empty())
            return 0x80000001u;
        std::vector<FieldData> cache;
        const uint32_t r = readCache(pathOf(fileName_), &cache, collection_);
        if (r != 0)
            return r;
        if (n >= cache.size() || cache[n].getSize() == 0)
            return 0x80000001u;
        read.assign(cache[n].getData(), cache[n].getData() + cache[n].getSize());
        bytes = read.data();
        length = uint32_t(read.size());
    }
    // A caller whose buffer is too small learns how much it needs instead
    // of taking an empty copy for the field's data.
    *size = length;
    if (length > capacity)
        return 0x80000005u;
    std::memcpy(buffer, bytes, length);
    return 0;
}

uint32_t SceneItemImplForNimbus::readCache(const std::string& path, std::vector<FieldData>* data,
                                           FieldCollection* collection)
{
    if (path.empty() || data == nullptr || collection == nullptr)
        return 0x80000001u;
    MBDFMMSFieldBlock::registerFactory();
    MBDFMMSFilterBlock::registerFactory();
    if (isLink(path))
        return 0x8000000Au;
    FILECACHE::MBDF container;
    const uint32_t r = container.readFile(path.c_str(), true, nullptr, nullptr, 0);
    if (r & 0x80000000u)
        return fileFailure(r);
    if (!container.isType("Scene") || !container.isProduct("Halden"))
        return 0x8000000Bu;
    if (!container.isValid())
        return 0x80000005u;
    std::vector<FieldData> read(kFieldCount);
    for (auto it = container.begin(); it != container.end(); ++it) {
        FILECACHE::MBDFAbstractBlock* block = container.getBlock(it);
        if (block == nullptr || !block->isDataLoaded() || block->getData() == nullptr ||
            std::string(block->getTag()) != MBDFMMSFieldBlock::kTag)
            continue;
        for (uint32_t n = 0; n < kFieldCount; ++n) {
            const char* tag = fieldInfoOf(n).tag;
            if ((isSceneFieldIndex(n) || n == kSceneInfoField) && tag != nullptr && block->getSubName() == std::string(tag))
                read[n].setData(fieldInfoOf(n).name, block->getData(), block->getDataLength());
        }
    }
    *data = std::move(read);
    return 0;
}

} // namespace MMSFUNC
