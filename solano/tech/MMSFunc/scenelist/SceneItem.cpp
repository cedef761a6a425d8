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

namespace MMSFUNC {

namespace {

constexpr uint32_t kSceneVersion = 0x5203010A;
// The compression level of every block of a scene file this program writes.
constexpr uint8_t kSceneLevel = 6;
constexpr uint32_t kSetupField = 4;
constexpr uint32_t kOverlayField = 5;
UniqueIdSource g_uniqueId = plfu_generateUniqueId;

uint32_t len(const char* s) { return uint32_t(std::strlen(s)); }

std::time_t systemClock() { return std::time(nullptr); }
std::time_t (*g_clock)() = systemClock;

// The field index of a scene field block's sub-name; the Coral rack's older
// tag is also taken.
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

bool fileStampOf(const std::string& path, SceneItemImplForNimbus::FileStamp* stamp);

// A link in the scene folder may lead anywhere: it is never read through.
bool isLink(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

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

SceneItemImplForNimbus::~SceneItemImplForNimbus() = default;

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
    if (const uint32_t refused = checkBeforeRead(fileName); refused != 0)
        return refused;
    const std::string path = pathOf(fileName);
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
    if (const uint32_t refused = checkBeforeRead(fileName); refused != 0)
        return refused;
    // The blocks as decoded: from the file, or as kept from the last read of
    // the same, unchanged file.
    struct BlockView {
        std::string tag, subName;
        const uint8_t* data;
        uint32_t size;
        FILECACHE::MBDFAbstractBlock* block;  // none for kept data
    };
    std::vector<BlockView> views;
    FILECACHE::MBDF container;
    const uint8_t* fileId = nullptr;
    if (streams == nullptr && decodedIsCurrent(fileName)) {
        for (const DecodedBlock& kept : decoded_->blocks)
            views.push_back({kept.tag, kept.subName, kept.bytes.data(), uint32_t(kept.bytes.size()), nullptr});
        fileId = decoded_->id;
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
            views.push_back({block->getTag(), block->getSubName(), block->getData(), block->getDataLength(), block});
        }
        fileId = container.getUniqueId();
        // Kept only from a whole, valid file that did not change while it
        // was read.
        decoded_.reset();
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
            filters.push_back({field, view.data, view.size});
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
            if (storedFilterFitsLayout(collection_, stored.field, stored.data, stored.size))
                focus_->setFieldFilterData(stored.field, stored.data, stored.size);
        }
    }
    std::memcpy(id_, fileId, sizeof id_);
    return 0;
}

void SceneItemImplForNimbus::keepDecodedFile(bool keep)
{
    keepDecoded_ = keep;
    if (!keep)
        decoded_.reset();
}

bool SceneItemImplForNimbus::decodedIsCurrent(const std::string& fileName) const
{
    FileStamp now;
    if (!keepDecoded_ || decoded_ == nullptr || decoded_->fileName != fileName ||
        !fileStampOf(pathOf(fileName), &now) || !(now == decoded_->stamp))
        return false;
    FILECACHE::MBDF top;
    return top.readFile(pathOf(fileName).c_str(), false, nullptr, nullptr, 1) == 0 &&
           std::memcmp(top.getUniqueId(), decoded_->id, sizeof decoded_->id) == 0;
}

uint32_t SceneItemImplForNimbus::load(const std::string& number, const std::string& fileName, bool withData,
                                     const FILECACHE::AbortFlag* abort, FILECACHE::IMBDFObserver* observer)
{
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

namespace {

// Which file a path names and when it was last written: a file replaced or
// written over since shows another.
bool fileStampOf(const std::string& path, SceneItemImplForNimbus::FileStamp* stamp)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *stamp = {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
              int64_t(st.st_mtim.tv_nsec)};
    return true;
}

} // namespace

bool SceneItemImplForNimbus::fileIsHeld() const
{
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
        r = writeFile(fileName_, &heldStreams_);
    held_ = r == 0 && fileStampOf(pathOf(fileName_), &heldStamp_);
    if (held_)
        std::memcpy(heldId_, id_, sizeof heldId_);
    else
        heldStreams_ = StoredStreams{};
    return r;
}

uint32_t SceneItemImplForNimbus::writeFile(const std::string& fileName) { return writeFile(fileName, nullptr); }

uint32_t SceneItemImplForNimbus::writeFile(const std::string& fileName, const StoredStreams* streams,
                                          StoredStreams* written)
{
    modified_ = false;
    if (collection_ == nullptr || fileName.empty())
        return 0x80000001u;
    if (info_ == nullptr || data_.size() < kFieldCount || !focus_)
        return 0x8000000Au;
    MBDFMMSFieldBlock::registerFactory();
    MBDFMMSFilterBlock::registerFactory();
    uint8_t id[16] = {};
    FILECACHE::MBDF container;
    if (g_uniqueId(id, sizeof id) != 0 || container.initialize("Scene", "Halden", kSceneVersion, id, sizeof id) != 0)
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
    const uint32_t w = container.writeFile(pathOf(fileName).c_str(), nullptr, nullptr);
    if (w & 0x80000000u)
        return fileFailure(w);
    for (auto it = container.begin(); it != container.end(); ++it)
        if (const auto* block = dynamic_cast<const MBDFMMSCompressedBlock*>(container.getBlock(it)))
            lastWritten.remember(*block);
    std::memcpy(id_, id, sizeof id_);
    if (written != nullptr) {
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
        *written = std::move(kept);
    }
    return 0;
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

    const std::time_t now = g_clock();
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
    StoredStreams written;
    if (failed == 0)
        failed = writeFile(fileName, nullptr, hold ? &written : nullptr);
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
    held_ = hold && fileStampOf(pathOf(fileName), &heldStamp_);
    if (held_) {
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
    if (g_uniqueId(id, sizeof id) != 0 || container.initialize("Scene", "Halden", kSceneVersion, id, sizeof id) != 0)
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

uint32_t SceneItemImplForNimbus::cleanUp(const std::string& part)
{
    if (part.empty() || info_ == nullptr)
        return 0x80000000u;
    if (collection_ == nullptr || fileName_.empty())
        return 0x80000001u;
    const bool wasLoaded = isLoaded();
    uint32_t r = 0;
    if (!wasLoaded)
        r = load(number_, fileName_, true);
    if (r == 0) {
        CleanUpDataContainerForNimbusScene scene(&data_, info_);
        if (part == "RackPatch")
            r = cleanUpRackPatch(&scene, false, false);
        else if (part == "Focus")
            r = cleanUpRackFocus(&scene, false, false);
        if (r == 0)
            r = writeFile(fileName_);
    }
    if (!wasLoaded)
        releaseData();
    return r;
}

namespace {

uint32_t readInfoNumber(MMS::IField* info, const char* path, uint32_t* value)
{
    OVariant read;
    const uint32_t zero[5] = {};
    uint32_t levels = 1;
    for (const char* p = path; *p; ++p)
        levels += *p == '/';
    if (MMS::isFailure(info->getPrm(&read, nullptr, nullptr, path, len(path), zero, levels, false, 0)))
        return 0x80000000u;
    *value = uint32_t(read.getInteger());
    return 0;
}

} // namespace

uint32_t SceneItemImplForNimbus::getTimeStamp(SceneTimeStamp* stamp, bool local) const
{
    if (info_ == nullptr)
        return 0x8000000Au;
    if (stamp == nullptr)
        return 0x80000000u;
    SceneTimeStamp read;
    uint32_t failed = readInfoNumber(info_, "Info/TimeStamp/Year", &read.year) |
                      readInfoNumber(info_, "Info/TimeStamp/Month", &read.month) |
                      readInfoNumber(info_, "Info/TimeStamp/Day", &read.day) |
                      readInfoNumber(info_, "Info/TimeStamp/Hour", &read.hour) |
                      readInfoNumber(info_, "Info/TimeStamp/Minute", &read.minute) |
                      readInfoNumber(info_, "Info/TimeStamp/Second", &read.second);
    if (failed != 0)
        return 0x80000000u;
    if (!local) {
        std::tm at{};
        at.tm_year = int(read.year) - 1900;
        at.tm_mon = int(read.month) - 1;
        at.tm_mday = int(read.day);
        at.tm_hour = int(read.hour);
        at.tm_min = int(read.minute);
        at.tm_sec = int(read.second);
        at.tm_isdst = -1;
        const std::time_t t = std::mktime(&at);
        std::tm utc{};
        if (t != std::time_t(-1) && gmtime_r(&t, &utc) != nullptr) {
            read.year = uint32_t(utc.tm_year + 1900);
            read.month = uint32_t(utc.tm_mon + 1);
            read.day = uint32_t(utc.tm_mday);
            read.hour = uint32_t(utc.tm_hour);
            read.minute = uint32_t(utc.tm_min);
            read.second = uint32_t(utc.tm_sec);
        }
    }
    stamp->year = read.year < 2000 || read.year > 3000 ? 2000 : read.year;
    stamp->month = read.month == 0 || read.month > 12 ? 1 : read.month;
    stamp->day = read.day == 0 || read.day > 31 ? 1 : read.day;
    stamp->hour = read.hour > 23 ? 0 : read.hour;
    stamp->minute = read.minute > 59 ? 0 : read.minute;
    stamp->second = read.second > 61 ? 0 : read.second;
    return 0;
}

namespace {

// An information path bound and placed at the indices given for its first
// levels.
bool placeInfoAddress(MMSAddress* address, const int32_t* indices, uint32_t levels)
{
    if (!address->isBound() || levels > address->levelCount())
        return false;
    for (uint32_t l = 0; indices != nullptr && l < levels; ++l)
        if (address->setIndex(l, indices[l]) != 0)
            return false;
    return true;
}

}  // namespace

uint32_t SceneItemImplForNimbus::getInfoArray(const char* path, const int32_t* indices, uint32_t levels,
                                              std::vector<OVariant>* values) const
{
    if (info_ == nullptr)
        return 0x8000000Au;
    if (path == nullptr || values == nullptr)
        return 0x80000000u;
    MMSAddress address(info_, nullptr, path);
    if (!placeInfoAddress(&address, indices, levels))
        return 0x80000000u;
    std::vector<OVariant> read;
    if (address.getValues(MMSAddress::kValue, &read) != 0)
        return 0x80000000u;
    *values = std::move(read);
    return 0;
}

uint32_t SceneItemImplForNimbus::setInfo(const char* path, const uint32_t* indices, uint32_t levels,
                                         const OVariant& value)
{
    if (info_ == nullptr)
        return 0x8000000Au;
    if (path == nullptr)
        return 0x80000000u;
    MMSAddress address(info_, nullptr, path);
    if (!address.isBound() || levels > address.levelCount() ||
        (indices != nullptr && levels != 0 && address.setIndices(indices, levels) != 0) ||
        address.setValue(value) != 0)
        return 0x80000000u;
    modified_ = true;
    return 0;
}

bool SceneItemImplForNimbus::isModified(bool clear)
{
    const bool modified = modified_;
    if (clear)
        modified_ = false;
    return modified;
}

uint32_t SceneItemImplForNimbus::resetSceneInfo(FieldCollection* collection)
{
    FieldCollection* target = collection != nullptr ? collection : collection_;
    if (target == nullptr)
        return 0x8000000Au;
    MMS::IField* info = target->getField(kSceneInfoField);
    if (info == nullptr)
        return 0x80000000u;
    if (infoFactory_ != nullptr && infoFactory_->copyTemplatePrm(info, nullptr, nullptr) == 0)
        return 0;
    // A console memory laid out apart from the template takes the same
    // defaults from its own descriptor.
    return MMS::isFailure(info->setDefaultPrms(nullptr, 0, true, 0)) ? 0x80000000u : 0;
}

uint32_t SceneItemImplForNimbus::convertToCurrentFormat(bool* converted, bool checkOnly)
{
    if (collection_ == nullptr || fileName_.empty())
        return 0x80000001u;
    const bool wasLoaded = isLoaded();
    auto finish = [&](uint32_t result) {
        if (!wasLoaded)
            releaseData();
        return result;
    };
    if (data_.size() < kFieldCount)
        data_.resize(kFieldCount);
    // The file is written with its focus filters, so the focus must be there
    // to take them.
    if (!focus_)
        makeFocus(false);
    std::vector<uint8_t> storedInfo;
    if (const uint32_t r = readFile(fileName_, true, &storedInfo))
        return finish(r);
    FieldData infoData;
    infoData.setData(fieldInfoOf(kSceneInfoField).name, storedInfo.data(), uint32_t(storedInfo.size()));
    // The steps read the stored data of every field as they stand in the
    // file; each field's data are replaced only after its own step ran.
    DataContainerForNimbus_SceneFieldCache stored(&data_, &infoData);
    DataConverterImplForNimbus converter;
    bool changed = false, infoChanged = false;
    if (!storedInfo.empty() && info_->isCurrentFormat(storedInfo.data(), uint32_t(storedInfo.size()), 0) != 1) {
        changed = true;
        if (!checkOnly) {
            converter.convertField(kConvertSceneInfo, kSceneInfoField, info_, nullptr, 0, 0, nullptr, nullptr, 0, 0,
                                   nullptr, &stored);
            if (converter.failedSteps() != 0)
                return finish(0x80000000u);
            infoChanged = true;
        }
    }
    for (uint32_t n = 0; n < kFieldCount && !(checkOnly && changed); ++n) {
        MMS::IField* console = isSceneFieldIndex(n) ? collection_->getField(n) : nullptr;
        if (console == nullptr || data_[n].getSize() == 0 ||
            console->isCurrentFormat(data_[n].getData(), data_[n].getSize(), 0) == 1)
            continue;
        changed = true;
        if (checkOnly)
            break;
        // A field of the console's layout at its defaults takes what the
        // older data still hold, then the steps carry over what moved.
        MMS::Field work(nullptr, nullptr);
        if (MMS::isFailure(defineSameRoots(&work, console)) ||
            MMS::isFailure(work.importDataCopyById(data_[n].getData(), data_[n].getSize(), nullptr, 0, nullptr,
                                                   nullptr, nullptr, 0, false, 0, 0, 0, nullptr)))
            return finish(0x80000000u);
        converter.convertField(kConvertScene, n, &work, nullptr, 0, 0, nullptr, nullptr, 0, 0, nullptr, &stored);
        FieldData current;
        if (converter.failedSteps() != 0 || current.exportFrom(&work, nullptr) != 0)
            return finish(0x80000000u);
        data_[n] = std::move(current);
    }
    if (!checkOnly) {
        if (infoChanged && focus_)
            focus_->refresh(nullptr);
        if (changed)
            if (const uint32_t r = writeFile(fileName_))
                return finish(r);
    }
    if (converted != nullptr)
        *converted = changed;
    return finish(0);
}

uint32_t SceneItemImplForNimbus::setInfoArray(const char* path, const int32_t* indices, uint32_t levels,
                                              const std::vector<OVariant>& values)
{
    if (info_ == nullptr)
        return 0x8000000Au;
    if (path == nullptr || values.empty())
        return 0x80000000u;
    MMSAddress address(info_, nullptr, path);
    if (!placeInfoAddress(&address, indices, levels))
        return 0x80000000u;
    if (address.setValues(values) != 0)
        return 0x80000000u;
    modified_ = true;
    return 0;
}

uint32_t SceneItemImplForNimbus::readFieldData(uint32_t n, uint32_t* size)
{
    if (size == nullptr)
        return 0x80000000u;
    *size = 0;
    if (collection_ == nullptr || n >= kFieldCount)
        return 0x80000000u;
    if (data_.size() >= kFieldCount && data_[n].getSize() != 0) {
        *size = data_[n].getSize();
        return 0;
    }
    if (fileName_.empty())
        return 0x80000000u;
    std::vector<FieldData> cache;
    const uint32_t r = readCache(pathOf(fileName_), &cache, collection_);
    if (r != 0)
        return r;
    if (n >= cache.size() || cache[n].getSize() == 0)
        return 0x80000000u;
    *size = cache[n].getSize();
    return 0;
}

uint32_t SceneItemImplForNimbus::exportField(uint8_t* buffer, uint32_t capacity, uint32_t* size) const
{
    if (info_ == nullptr)
        return 0x8000000Au;
    if (buffer == nullptr || size == nullptr)
        return 0x80000000u;
    uint32_t needed = 0, written = 0;
    if (MMS::isFailure(info_->getExportDataSizeFast(&needed, nullptr, nullptr, 0, false)) || needed == 0)
        return 0x80000000u;
    *size = needed;
    if (needed > capacity)
        return 0x80000005u;
    std::vector<uint8_t> bytes(needed);
    if (MMS::isFailure(info_->exportDataFast(bytes.data(), needed, &written, nullptr, nullptr, nullptr, 0, false, 0,
                                             false, false, 0, nullptr, 0)) ||
        written != needed)
        return 0x80000000u;
    std::memcpy(buffer, bytes.data(), needed);
    return 0;
}

uint32_t SceneItemImplForNimbus::importField(const uint8_t* data, uint32_t size)
{
    if (info_ == nullptr)
        return 0x8000000Au;
    if (data == nullptr || size == 0)
        return 0x80000000u;
    std::vector<uint8_t> bytes(data, data + size);
    if (MMS::isFailure(info_->importDataCopyById(bytes.data(), size, nullptr, 0, nullptr, nullptr, nullptr, 0, false,
                                                 0, 0, 0, nullptr)))
        return 0x80000000u;
    modified_ = true;
    return 0;
}

uint32_t SceneItemImplForNimbus::getHash(DataHash* hash) const
{
    if (hash == nullptr)
        return 0x80000000u;
    return hash->set(id_, sizeof id_);
}

} // namespace MMSFUNC
