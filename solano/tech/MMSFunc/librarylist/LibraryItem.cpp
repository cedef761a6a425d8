#include "librarylist/LibraryItem.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <sys/stat.h>

#include "Field.h"
#include "FileAccessor.h"
#include "ItemFiles.h"
#include "LibraryKind.h"
#include "MBDF.h"
#include "MBDFBlock.h"
#include "MBDFMMSBlocks.h"
#include "contents/ChannelPairs.h"
#include "contents/ParameterSetTables.h"
#include "filters/SceneFilter.h"
#include "olib_OVariant.h"
#include "plfu_paths.h"
#include "plfu_utilities.h"
#include "preset_store.h"

namespace MMSFUNC {

namespace {

// Every field of a console held for writing while a library entry is taken
// from it or put into it: another task's writes never reach a half-stored
// entry or interleave with a recall. The fields' locks are recursive, so the
// store's and recall's own reads and writes still pass. A hold that cannot
// be taken fails the store or recall.
class CollectionWriteLock {
public:
    explicit CollectionWriteLock(FieldCollection* collection) : result_(hold_.take(collection)) {}
    CollectionWriteLock(const CollectionWriteLock&) = delete;
    CollectionWriteLock& operator=(const CollectionWriteLock&) = delete;
    bool refused() const { return (result_ & 0x80000000u) != 0; }
    uint32_t result() const { return result_; }

private:
    FieldCollectionWriteHold hold_;
    uint32_t result_;
};

// "R3.01k", the version the console's preset files carry.
constexpr uint32_t kPresetVersion = 0x5203010A;
constexpr const char* kInfoTag = "PresetInfo";
constexpr const char* kInfoRoot = "PresetInfo";

PresetIdSource g_idSource = plfu_generateUniqueId;
PresetProduct g_product;

struct ChannelTypeCode {
    const char* code;
    const char* name;
};
constexpr ChannelTypeCode kChannelTypes[] = {
    {"CH", "InputChannel"}, {"MX", "Mix"},     {"MT", "Matrix"}, {"ST", "Stereo"},
    {"PEQ", "PEQ on GEQ"},  {"MON", "Monitor"}, {"CUE", "Cue"},
};

std::string codeOfChannelType(const std::string& name)
{
    for (const auto& row : kChannelTypes)
        if (name == row.name)
            return row.code;
    return std::string();
}

std::string channelTypeOfCode(const std::string& code)
{
    for (const auto& row : kChannelTypes)
        if (code == row.code)
            return row.name;
    return std::string();
}

uint32_t presetLevelsOf(const char* path)
{
    uint32_t n = 1;
    for (const char* p = path; *p; ++p)
        n += *p == '/';
    return n;
}

// What the list adds to the engine's placeholders: the channel kind, and
// the head-amp ports, which stay out of an entry until the input patch of
// the channel is decoded.
PlaceholderMap withListPlaceholders(const PlaceholderMap& map, const std::string& channelKind)
{
    PlaceholderMap full = map;
    if (!channelKind.empty() && full.find("#ChType") == full.end())
        full["#ChType"] = OVariant(channelKind.c_str(), uint32_t(channelKind.size() + 1));
    for (const char* key : {"#HAInPort", "#HAMSDecode"})
        if (full.find(key) == full.end())
            full[key] = OVariant("INVALID", 8);
    return full;
}

bool isBuiltInKind(int32_t kind) { return kind >= 81 && kind <= 90; }
bool isUserKind(int32_t kind) { return kind >= 0 && kind <= int32_t(kLastUserLibraryKind); }

// A container parsed from memory keeps its top block as its first block.
bool isPresetImage(FILECACHE::MBDF& container)
{
    if (container.getBlockCount() == 0)
        return false;
    FILECACHE::MBDFAbstractBlock* top = container.getBlock(container.begin());
    const uint8_t* info = top != nullptr ? top->getInfo() : nullptr;
    return top != nullptr && std::string(top->getTag()) == "#ORBALT MBDFPreset" && info != nullptr &&
           top->getInfoLength() >= 16 && std::strncmp(reinterpret_cast<const char*>(info), "Halden", 16) == 0;
}

uint32_t presetFileFailure(uint32_t code) { return (code & 0xFFFF) == 4 ? kLibFileMissing : kLibReadWrite; }

// The built-in preset data of a number ("Default": the kind's default).
uint32_t builtInPreset(int32_t kind, const std::string& number, const uint8_t** data, uint32_t* length)
{
    if (number == "Default")
        return snapshot_getDefaultPreset(uint32_t(kind), data, length) != 0 || *data == nullptr ? kLibFailed : 0;
    char* end = nullptr;
    const unsigned long n = std::strtoul(number.c_str(), &end, 10);
    if (number.empty() || end == nullptr || *end != '\0' || n > 0xFFFF)
        return kLibFailed;
    return snapshot_getRomPreset(uint32_t(kind), uint32_t(n), data, length) != 0 || *data == nullptr ? kLibFailed
                                                                                                       : 0;
}

} // namespace

bool isInsideWorkingArea(const std::string& path, const std::string& area)
{
    return !area.empty() && !path.empty() && FILECACHE::isFolderInside(area.c_str(), path.c_str());
}

void LibraryItemImplForNimbus::setIdSource(PresetIdSource source)
{
    g_idSource = source != nullptr ? source : plfu_generateUniqueId;
}

void LibraryItemImplForNimbus::setProduct(const PresetProduct& product) { g_product = product; }

LibraryItemImplForNimbus::LibraryItemImplForNimbus(FieldFactory* infoFactory) : infoFactory_(infoFactory)
{
    MBDFMMSFieldBlock::registerFactory();
    MBDFMMSFilterBlock::registerFactory();
    if (infoFactory_ != nullptr)
        info_ = infoFactory_->createField(kInfoRoot, nullptr, false);
}

LibraryItemImplForNimbus::~LibraryItemImplForNimbus()
{
    if (info_ != nullptr && infoFactory_ != nullptr)
        infoFactory_->destroyField(info_);
}

uint32_t LibraryItemImplForNimbus::initialize(int32_t kind, FieldCollection* collection,
                                              ISceneFilterImpl* recallFilter, const std::string& folder)
{
    if (collection_ != nullptr)
        return kLibNotSetUp;
    if (collection == nullptr || kind < 0 || kind >= int32_t(kLibraryKindCount))
        return kLibFailed;
    if (LibraryContentsImplForNimbus::initialize(collection) != 0)
        return kLibFailed;
    kind_ = kind;
    collection_ = collection;
    recallFilter_ = recallFilter;
    folder_ = folder;
    fileName_.clear();
    number_.clear();
    return 0;
}

std::string LibraryItemImplForNimbus::pathOf(const std::string& fileName) const
{
    return FILECACHE::joinPath(folder_.c_str(), fileName.c_str());
}

uint32_t LibraryItemImplForNimbus::getInfo(const char* key, const uint32_t* indices, uint32_t count, OVariant* value)
{
    if (info_ == nullptr)
        return kLibReadWrite;
    if (key == nullptr || value == nullptr)
        return kLibFailed;
    if (!valid_) {
        valid_ = readPreset(false) == 0;
        if (!valid_)
            return kLibFailed;
    }
    uint32_t idx[5] = {};
    for (uint32_t i = 0; i < count && i < 5; ++i)
        idx[i] = indices[i];
    return MMS::isFailure(info_->getPrm(value, nullptr, nullptr, key, uint32_t(std::strlen(key)), idx, presetLevelsOf(key),
                                        false, 0))
               ? kLibFailed
               : 0;
}

uint32_t LibraryItemImplForNimbus::setInfo(const char* key, const uint32_t* indices, uint32_t count,
                                           const OVariant& value)
{
    if (info_ == nullptr)
        return kLibReadWrite;
    if (key == nullptr)
        return kLibFailed;
    uint32_t idx[5] = {};
    for (uint32_t i = 0; i < count && i < 5; ++i)
        idx[i] = indices[i];
    return MMS::isFailure(info_->setPrm(value, nullptr, key, uint32_t(std::strlen(key)), idx, presetLevelsOf(key), false, 0,
                                        0, 0, nullptr))
               ? kLibFailed
               : 0;
}

uint32_t LibraryItemImplForNimbus::setInfoString(const char* key, uint32_t ordinal, const std::string& text)
{
    const uint32_t idx[5] = {0, ordinal, 0, 0, 0};
    return setInfo(key, idx, 5, OVariant(text.c_str(), OVariant::MAX_STRING));
}

uint32_t LibraryItemImplForNimbus::setInfoNumber(const char* key, uint32_t ordinal, uint32_t value)
{
    const uint32_t idx[5] = {0, ordinal, 0, 0, 0};
    return setInfo(key, idx, 5, OVariant(value));
}

bool LibraryItemImplForNimbus::isProtected()
{
    if (info_ == nullptr)
        return false;
    OVariant value;
    const uint32_t zero[5] = {};
    return !MMS::isFailure(info_->getPrm(&value, nullptr, nullptr, "Info/Protect", 12, zero, 2, false, 0)) &&
           value.getInteger() != 0;
}

uint32_t LibraryItemImplForNimbus::importContainer(FILECACHE::MBDF& container, bool withContents)
{
    uint32_t result = 0;
    if (info_ != nullptr) {
        if (infoFactory_ != nullptr)
            infoFactory_->copyTemplatePrm(info_, nullptr, nullptr);
        for (auto it = container.begin(); it != container.end(); ++it) {
            FILECACHE::MBDFAbstractBlock* block = container.getBlock(it);
            if (block == nullptr || std::string(block->getTag()) != MBDFMMSFieldBlock::kTag ||
                std::string(block->getSubName()) != kInfoTag)
                continue;
            if (!block->isDataLoaded() || block->getData() == nullptr ||
                MMS::isFailure(info_->importDataCopyById(block->getData(), block->getDataLength(), nullptr, 0,
                                                         nullptr, nullptr, nullptr, 0, false, 0, 0, 0, nullptr)))
                return kLibReadWrite;
            break;
        }
    }
    // The library the entry belongs to, from its own record.
    OVariant group;
    const uint32_t zero[5] = {};
    storedKind_ = -1;
    if (info_ != nullptr && !MMS::isFailure(info_->getPrm(&group, nullptr, nullptr, "Info/GroupName", 14, zero, 2,
                                                            false, 0))) {
        const char* text = group.getString();
        if (text != nullptr && *text != '\0')
            storedKind_ = findLibraryKindByFolder(text);
    }
    channels_.clear();
    OVariant count;
    if (info_ != nullptr &&
        !MMS::isFailure(info_->getPrm(&count, nullptr, nullptr, "Info/IncludedChNum", 18, zero, 2, false, 0))) {
        for (uint32_t n = 0; n < count.getInteger() && n < 2; ++n) {
            const uint32_t idx[5] = {0, n, 0, 0, 0};
            OVariant channel;
            if (!MMS::isFailure(info_->getPrm(&channel, nullptr, nullptr, "Info/Ch", 7, idx, 2, false, 0)))
                channels_.push_back(channel.getInteger());
        }
    }
    if (!withContents)
        return result;
    // The contents as the console's library engine keeps them: its text
    // block, and the partner's of a stereo pair. Blocks this reader does not
    // know are left out.
    std::vector<std::string> texts;
    std::vector<FILECACHE::MBDFAbstractBlock*> entryBlocks;
    for (auto it = container.begin(); it != container.end(); ++it) {
        FILECACHE::MBDFAbstractBlock* block = container.getBlock(it);
        if (block == nullptr)
            continue;
        const std::string tag = block->getTag();
        if (tag == MBDFMMSFieldBlock::kTag && std::string(block->getSubName()) != kInfoTag)
            entryBlocks.push_back(block);
        if (tag != kHaldenCustomLibraryTag)
            continue;
        if (!block->isDataLoaded() || (block->getData() == nullptr && block->getDataLength() != 0))
            return kLibReadWrite;
        texts.emplace_back(reinterpret_cast<const char*>(block->getData()), block->getDataLength());
    }
    if (texts.empty() && !entryBlocks.empty())
        return importEntries(entryBlocks);
    // A pair's second text only where the record names two channels.
    const size_t expected = isChannelKind() && channels_.size() == 2 ? 2 : 1;
    if (texts.size() != expected || setCustomText(texts[0]) != 0)
        return kLibReadWrite;
    partnerText_ = expected == 2 ? texts[1] : std::string();
    loaded_ = true;
    return result;
}

uint32_t LibraryItemImplForNimbus::importEntries(const std::vector<FILECACHE::MBDFAbstractBlock*>& blocks)
{
    // The entries form: one block per stored subtree, those of the first
    // stored channel first. Blocks this console cannot place are named in
    // the contents' left-out list, never taken as something else.
    clear();
    for (FILECACHE::MBDFAbstractBlock* block : blocks)
        addEntryBlock(*block);
    std::vector<uint32_t> counts;
    std::string channelType;
    std::string presetType;
    if (info_ != nullptr) {
        for (uint32_t n = 0; n < channels_.size(); ++n) {
            const uint32_t idx[5] = {0, n, 0, 0, 0};
            OVariant value;
            if (MMS::isFailure(info_->getPrm(&value, nullptr, nullptr, "Info/BlockNum", 13, idx, 2, false, 0)))
                return kLibReadWrite;
            counts.push_back(value.getInteger());
            if (n == 0 && !MMS::isFailure(info_->getPrm(&value, nullptr, nullptr, "Info/ChType", 11, idx, 2, false,
                                                         0)) && value.getString() != nullptr)
                channelType = channelTypeOfCode(value.getString());
        }
        const uint32_t zero[5] = {};
        OVariant value;
        if (!MMS::isFailure(info_->getPrm(&value, nullptr, nullptr, "Info/PresetType", 15, zero, 2, false, 0)) &&
            value.getString() != nullptr)
            presetType = value.getString();
    }
    setStoredEntries(storedKind_ >= 0 ? storedKind_ : kind_, channelType, presetType, channels_, counts);
    partnerText_.clear();
    loaded_ = true;
    return 0;
}

namespace {

// Which file a path names, as a read ahead of it saw it; false for anything
// but a plain file.
bool presetStampOf(const std::string& path, uint64_t (&stamp)[7])
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const uint64_t now[7] = {uint64_t(st.st_dev),         uint64_t(st.st_ino),          uint64_t(st.st_size),
                             uint64_t(st.st_mtim.tv_sec), uint64_t(st.st_mtim.tv_nsec), uint64_t(st.st_ctim.tv_sec),
                             uint64_t(st.st_ctim.tv_nsec)};
    std::memcpy(stamp, now, sizeof now);
    return true;
}

} // namespace

std::unique_ptr<LibraryItemImplForNimbus::PresetReadAhead>
LibraryItemImplForNimbus::readPresetAhead(const std::string& folder, const std::string& fileName)
{
    if (fileName.empty() || !FILECACHE::isBareFileName(fileName.c_str()))
        return nullptr;
    const std::string path = FILECACHE::joinPath(folder.c_str(), fileName.c_str());
    auto ahead = std::make_unique<PresetReadAhead>();
    if (!presetStampOf(path, ahead->stamp) || ahead->stamp[2] > kMaxPresetFileSize)
        return nullptr;
    ahead->container = std::make_unique<FILECACHE::MBDF>();
    FILECACHE::MBDF& container = *ahead->container;
    if ((container.readFile(path.c_str(), true, nullptr, nullptr, 0) & 0x80000000u) != 0 ||
        (digestOfFile(path.c_str(), uint32_t(path.size()), ahead->digest, sizeof ahead->digest) & 0x80000000u) != 0 ||
        !container.isType("Preset") || !container.isProduct("Halden") || !container.isValid())
        return nullptr;
    uint64_t after[7] = {};
    if (!presetStampOf(path, after) || std::memcmp(after, ahead->stamp, sizeof after) != 0)
        return nullptr;
    ahead->fileName = fileName;
    return ahead;
}

uint32_t LibraryItemImplForNimbus::readPreset(bool withContents, std::unique_ptr<PresetReadAhead> ahead)
{
    if (collection_ == nullptr)
        return kLibNotSetUp;
    if (isBuiltInKind(kind_)) {
        if (number_.empty())
            return kLibNotSetUp;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (builtInPreset(kind_, number_, &data, &length) != 0)
            return kLibFailed;
        FILECACHE::MBDF container;
        if (container.parse(data, length) != 0 || !isPresetImage(container))
            return kLibWrongFile;
        return importContainer(container, withContents);
    }
    if (fileName_.empty())
        return kLibNotSetUp;
    const std::string path = pathOf(fileName_);
    uint64_t now[7] = {};
    if (ahead && ahead->fileName == fileName_ && presetStampOf(path, now) &&
        std::memcmp(now, ahead->stamp, sizeof now) == 0) {
        // Read and checked ahead as below: only the import is left.
        const uint32_t imported = importContainer(*ahead->container, withContents);
        if (imported != 0)
            return imported;
        if (storedKind_ != kind_)
            return kLibWrongFile;
        digest_.set(ahead->digest, sizeof ahead->digest);
        return 0;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return std::filesystem::exists(path, ec) ? kLibReadWrite : kLibFileMissing;
    if (size > kMaxPresetFileSize)
        return kLibReadWrite;
    FILECACHE::MBDF container;
    uint8_t digest[kDigestSize] = {};
    const uint32_t r = container.readFile(path.c_str(), true, nullptr, nullptr, 0);
    // The file is there: a read that fails is a damaged file (a short
    // read, too), never one that went missing.
    if (r & 0x80000000u)
        return std::filesystem::exists(path, ec) ? kLibReadWrite : kLibFileMissing;
    const uint32_t d = digestOfFile(path.c_str(), uint32_t(path.size()), digest, sizeof digest);
    if (d & 0x80000000u)
        return presetFileFailure(d);
    if (!container.isType("Preset") || !container.isProduct("Halden") || !container.isValid())
        return kLibWrongFile;
    const uint32_t imported = importContainer(container, withContents);
    if (imported != 0)
        return imported;
    // A file of another library would write its values into the wrong place.
    if (storedKind_ != kind_)
        return kLibWrongFile;
    digest_.set(digest, sizeof digest);
    return 0;
}

uint32_t LibraryItemImplForNimbus::attachFile(const std::string& number, const std::string& fileName)
{
    return attachFile(number, fileName, nullptr);
}

uint32_t LibraryItemImplForNimbus::attachFile(const std::string& number, const std::string& fileName,
                                              std::unique_ptr<PresetReadAhead> ahead)
{
    if (collection_ == nullptr)
        return kLibNotSetUp;
    if (isBuiltInKind(kind_)) {
        number_ = number;
        fileName_ = "ROM";
        const uint32_t r = readPreset(false);
        valid_ = r == 0;
        return r;
    }
    if (fileName.empty() || !FILECACHE::isBareFileName(fileName.c_str()))
        return kLibNotSetUp;
    const std::string previous = fileName_;
    const bool previousValid = valid_;
    fileName_ = fileName;
    const uint32_t r = readPreset(false, std::move(ahead));
    valid_ = r == 0;
    number_ = number;
    // The old file goes only once the new one proved readable, and only when
    // it was an entry itself: a file nobody could read is left to the user.
    if (r == 0 && previousValid && !previous.empty() && previous != fileName)
        FILECACHE::removeEntryInside(folder_.c_str(), folder_.c_str(), previous.c_str(), false);
    return r;
}

uint32_t LibraryItemImplForNimbus::writeTo(const std::string& fileName)
{
    if (info_ == nullptr)
        return kLibReadWrite;
    uint8_t id[16] = {};
    FILECACHE::MBDF container;
    if (g_idSource(id, sizeof id) != 0 || container.initialize("Preset", "Halden", kPresetVersion, id, sizeof id) != 0)
        return kLibReadWrite;
    auto infoBlock = std::make_unique<MBDFMMSFieldBlock>();
    if (infoBlock->exportField(kInfoTag, info_, nullptr, 6) != 0 || container.addBlock(std::move(infoBlock)) != 0)
        return kLibReadWrite;
    const std::string text = customText();
    if (isEntriesMode()) {
        FILECACHE::MBDF& kept = contentsContainer();
        if (kept.getBlockCount() == 0)
            return kLibReadWrite;
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            const auto* block = dynamic_cast<const MBDFMMSFieldBlock*>(kept.getBlock(it));
            if (block == nullptr || container.insertBlock(-1, *block) != FILECACHE::kOk)
                return kLibReadWrite;
        }
    } else if (text.empty()) {
        return kLibReadWrite;
    }
    for (const std::string* part : std::initializer_list<const std::string*>{&text, &partnerText_}) {
        if (part->empty() || isEntriesMode())
            continue;
        auto contents = std::make_unique<HaldenPresetCustomBlock>();
        if (contents->setText(*part) != 0 || container.addBlock(std::move(contents)) != 0)
            return kLibReadWrite;
    }
    const std::string path = pathOf(fileName);
    // Preset files inside the console's working area are scratch of this
    // process (the area goes with it, and a show file keeps what is saved):
    // they need not wait for the disk one by one. Anywhere else they do.
    std::string area;
    container.setWaitForDisk(!(plfu_getWorkingArea(&area) && isInsideWorkingArea(folder_, area)));
    const uint32_t w = container.writeFile(path.c_str(), nullptr, nullptr);
    if (w & 0x80000000u)
        return presetFileFailure(w);
    uint8_t digest[kDigestSize] = {};
    const uint32_t d = digestOfFile(path.c_str(), uint32_t(path.size()), digest, sizeof digest);
    if (d & 0x80000000u)
        return presetFileFailure(d);
    digest_.set(digest, sizeof digest);
    return 0;
}

uint32_t LibraryItemImplForNimbus::writeFile()
{
    if (collection_ == nullptr || fileName_.empty() || isBuiltInKind(kind_))
        return kLibNotSetUp;
    if (!loaded_) {
        const uint32_t r = readPreset(true);
        if (r != 0)
            return r;
    }
    return writeTo(fileName_);
}

uint32_t LibraryItemImplForNimbus::store(const std::string& number, const std::string& channelType,
                                         const std::string& fileName, const std::string& title,
                                         const PlaceholderMap& givenMap, const std::string& presetType,
                                         const std::string& presetOption, uint32_t)
{
    const PlaceholderMap map = withListPlaceholders(givenMap, channelType);
    if (collection_ == nullptr || fileName.empty() || number.empty() ||
        !FILECACHE::isBareFileName(fileName.c_str()))
        return kLibNotSetUp;
    if (isProtected())
        return kLibProtected;
    if (!isUserKind(kind_))
        return kLibFailed;
    const LibraryKindInfo* row = getLibraryKindInfo(uint32_t(kind_));
    if (row == nullptr || row->folder[0] == '\0')
        return kLibFailed;
    // The entry as it stands, put back when the store fails: its file is
    // read again when it is next used.
    const std::vector<uint32_t> previousChannels = channels_;
    const std::string previousFile = fileName_;
    auto restore = [&](uint32_t code) {
        releaseContents();
        partnerText_.clear();
        channels_ = previousChannels;
        fileName_ = previousFile;
        valid_ = false;
        if (!previousFile.empty())
            valid_ = readPreset(false) == 0;
        return code;
    };
    // The console's data as entries; a channel of a stereo pair takes its
    // partner along.
    uint32_t stored = 0;
    {
        CollectionWriteLock hold(collection_);
        stored = hold.refused() ? hold.result()
                                : LibraryContentsImplForNimbus::store(uint32_t(kind_), channelType.c_str(),
                                                                      presetType.c_str(), map);
    }
    if (stored != 0)
        return restore(stored);
    const std::vector<uint32_t> channels = storedChannels();
    const std::vector<uint32_t> counts = blockCounts();
    if (channels.empty() || counts.size() != channels.size() || entries().empty())
        return restore(kLibFailed);
    partnerText_.clear();

    if (infoFactory_ != nullptr && info_ != nullptr)
        infoFactory_->copyTemplatePrm(info_, nullptr, nullptr);
    uint32_t failed = 0;
    failed |= setInfoString("Info/ProductName", 0, g_product.name);
    failed |= setInfoString("Info/ProductSubName", 0, g_product.subName);
    failed |= setInfoNumber("Info/Protect", 0, 0);
    failed |= setInfoString("Info/Title", 0, title);
    failed |= setInfoString("Info/PresetType", 0, presetType);
    failed |= setInfoString("Info/PresetOption", 0, presetOption);
    failed |= setInfoString("Info/GroupName", 0, row->folder);
    failed |= setInfoNumber("Info/IncludedChNum", 0, uint32_t(channels.size()));
    for (uint32_t n = 0; n < channels.size(); ++n) {
        failed |= setInfoString("Info/ChType", n, codeOfChannelType(channelType));
        failed |= setInfoNumber("Info/Ch", n, channels[n]);
        failed |= setInfoNumber("Info/BlockNum", n, counts[n]);
    }
    if (failed != 0)
        return restore(kLibFailed);
    const uint32_t written = writeTo(fileName);
    if (written != 0)
        return restore(written);
    // A new file replaces the old one only once it is on disk.
    if (!previousFile.empty() && previousFile != fileName)
        FILECACHE::removeEntryInside(folder_.c_str(), folder_.c_str(), previousFile.c_str(), false);
    number_ = number;
    fileName_ = fileName;
    channels_ = channels;
    valid_ = true;
    storedKind_ = kind_;
    loaded_ = false;
    return 0;
}

uint32_t LibraryItemImplForNimbus::recall(const std::string& firstName, const PlaceholderMap& givenMap,
                                          const std::string& secondName, const DataHash* expected,
                                          FieldCollection* alternative)
{
    const PlaceholderMap map = withListPlaceholders(givenMap, firstName);
    clearLeftOut();
    if (collection_ == nullptr)
        return kLibFailed;
    const bool isDefault = number_ == "Default";
    if (isBuiltInKind(kind_))
        getHash();
    const uint32_t loaded = readPreset(true);
    if (loaded != 0)
        return loaded == kLibFileMissing ? kLibDataChanged : loaded;
    if (expected != nullptr && expected->isSet() && !expected->matches(digest_))
        return kLibDataChanged;
    ISceneFilterImpl* filter = isDefault ? nullptr : recallFilter_;
    FieldCollection* target = alternative != nullptr ? alternative : collection_;
    // The entry's title names the rack side an effect entry is recalled onto.
    std::optional<std::string> title;
    {
        OVariant titleValue;
        const uint32_t zero[5] = {};
        if (getInfo("Info/Title", zero, 5, &titleValue) == 0) {
            uint8_t isText = 0;
            const char* text = titleValue.getString(&isText);
            if (isText && text != nullptr)
                title = std::string(text);
        }
    }
    // The console recalled onto is held for writing until the entry is in.
    CollectionWriteLock hold(target);
    if (hold.refused())
        return hold.result();
    if (isEntriesMode()) {
        setSourceTitle(title);
        // The entries are imported straight into the fields recalled onto.
        FieldCollection* previous = setFieldCollection(target);
        FieldCollection* previousSource =
            filter != nullptr && target != collection_ ? filter->setSource(target) : nullptr;
        const uint32_t r = LibraryContentsImplForNimbus::recall(uint32_t(kind_), firstName.c_str(),
                                                                secondName.c_str(), map, false, filter);
        if (filter != nullptr && target != collection_)
            filter->setSource(previousSource);
        setFieldCollection(previous);
        setSourceTitle(std::nullopt);
        return r;
    }
    // An isolated destination is left as it is, pair settings included.
    FieldCollection* own = setFieldCollection(target);
    const bool isolated = keepsIsolatedDestination(uint32_t(kind_), firstName.c_str(), map, filter, 0);
    setFieldCollection(own);
    if (isolated)
        return 0;
    if (isChannelKind())
        return recallChannels(firstName, map, secondName, filter, alternative != nullptr ? alternative : collection_);
    if (filter != nullptr)
        filter->refresh(nullptr);
    if (alternative == nullptr || alternative == collection_) {
        setSourceTitle(title);
        const uint32_t r = LibraryContentsImplForNimbus::recall(uint32_t(kind_), firstName.c_str(),
                                                                secondName.c_str(), map, false, filter);
        setSourceTitle(std::nullopt);
        return r;
    }
    // Another console's fields for this one call: the entry's text recalled
    // there, the filter pointed at them meanwhile.
    LibraryContentsImplForNimbus other;
    if (other.initialize(alternative) != 0 || other.setCustomText(customText()) != 0)
        return kLibFailed;
    other.setSourceTitle(title);
    FieldCollection* previousSource = filter != nullptr ? filter->setSource(alternative) : nullptr;
    const uint32_t r = other.recall(uint32_t(kind_), firstName.c_str(), secondName.c_str(), map, false, filter);
    if (filter != nullptr)
        filter->setSource(previousSource);
    setLeftOut(other.leftOut());
    return r;
}

uint32_t LibraryItemImplForNimbus::recallChannels(const std::string& firstName, const PlaceholderMap& map,
                                                  const std::string& secondName, ISceneFilterImpl* filter,
                                                  FieldCollection* target)
{
    // The entry's blocks go to the contents whole, each with the channel it
    // was stored from: the contents place them on a mono channel or a pair.
    std::vector<std::string> texts{customText()};
    if (!partnerText_.empty())
        texts.push_back(partnerText_);
    // A record that names no channel for a block hands the text over alone.
    const std::vector<uint32_t> channels = channels_.size() == texts.size() ? channels_ : std::vector<uint32_t>();
    LibraryContentsImplForNimbus contents;
    if (contents.initialize(target) != 0 || contents.setCustomBlocks(texts, channels) != 0)
        return kLibFailed;
    FieldCollection* previousSource = nullptr;
    if (filter != nullptr && target != collection_)
        previousSource = filter->setSource(target);
    if (filter != nullptr)
        filter->refresh(nullptr);
    const uint32_t r = contents.recall(uint32_t(kind_), firstName.c_str(), secondName.c_str(), map, false, filter);
    if (filter != nullptr && target != collection_)
        filter->setSource(previousSource);
    setLeftOut(contents.leftOut());
    return r;
}

const DataHash& LibraryItemImplForNimbus::getHash()
{
    if (isBuiltInKind(kind_)) {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        uint8_t digest[kDigestSize] = {};
        digest_.clear();
        if (builtInPreset(kind_, number_, &data, &length) == 0 &&
            digestOfData(data, length, digest, sizeof digest) == 0)
            digest_.set(digest, sizeof digest);
    }
    return digest_;
}

uint32_t LibraryItemImplForNimbus::readFile()
{
    return readPreset(true) == 0 ? 0 : kLibReadWrite;
}

uint32_t LibraryItemImplForNimbus::removeFile()
{
    if (!fileName_.empty() && !isBuiltInKind(kind_)) {
        const uint32_t gone = FILECACHE::removeEntryInside(folder_.c_str(), folder_.c_str(), fileName_.c_str(), false);
        // The entry keeps its file while the file is there.
        if (gone != FILECACHE::kNotFound && (gone & 0x80000000u) != 0)
            return kLibReadWrite;
    }
    fileName_.clear();
    number_.clear();
    valid_ = false;
    return 0;
}

uint32_t LibraryItemImplForNimbus::releaseContents()
{
    // The next read replaces the text; until then it is not taken as loaded.
    loaded_ = false;
    return 0;
}

} // namespace MMSFUNC
