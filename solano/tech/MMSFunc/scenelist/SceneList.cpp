#include "scenelist/SceneList.h"
#include "scenelist/SceneInfoReadAhead.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "FileAccessor.h"
#include "LibraryKind.h"
#include "olib_OVariant.h"
#include "plfu_utilities.h"
#include "scenelist/SceneNumber.h"

namespace fs = std::filesystem;

namespace MMSFUNC {

uint32_t MemorySceneListArrays::read(uint32_t position, std::string* fileName, std::string* number)
{
    if (position >= entries_.size() || fileName == nullptr || number == nullptr)
        return 0x80000000u;
    *fileName = entries_[position].first;
    *number = entries_[position].second;
    return 0;
}

uint32_t MemorySceneListArrays::write(uint32_t position, const std::string& fileName, const std::string& number)
{
    if (position >= entries_.size())
        return 0x80000000u;
    entries_[position] = {fileName, number};
    return 0;
}

namespace {

constexpr const char* kFileNamePath = "Bank/Info/FileName";
constexpr const char* kNumberPath = "Bank/Info/SceneNumber";

} // namespace

FieldSceneListArrays::FieldSceneListArrays(MMS::IField* field) : field_(field)
{
    uint32_t count = 0;
    OVariant probe;
    const uint32_t zero[3] = {};
    if (field_ != nullptr && !MMS::isFailure(field_->getArraySize(&count, nullptr, "Bank/Info", 9)) &&
        !MMS::isFailure(field_->getPrm(&probe, nullptr, nullptr, kFileNamePath, uint32_t(std::strlen(kFileNamePath)),
                                       zero, 3, false, 0)))
        capacity_ = count;
}

uint32_t FieldSceneListArrays::read(uint32_t position, std::string* fileName, std::string* number)
{
    if (position >= capacity_ || fileName == nullptr || number == nullptr)
        return 0x80000000u;
    const uint32_t index[3] = {0, position, 0};
    OVariant name, hundredths;
    if (MMS::isFailure(field_->getPrm(&name, nullptr, nullptr, kFileNamePath, uint32_t(std::strlen(kFileNamePath)),
                                      index, 3, false, 0)) ||
        MMS::isFailure(field_->getPrm(&hundredths, nullptr, nullptr, kNumberPath, uint32_t(std::strlen(kNumberPath)),
                                      index, 3, false, 0)))
        return 0x80000000u;
    *fileName = name.getString() != nullptr ? name.getString() : "";
    // Lists written as texts (shows of other sources) keep the text; the
    // list checks it like any number it is given.
    if (hundredths.getType() == OVariant::TYPE_STRING) {
        *number = hundredths.getString() != nullptr ? hundredths.getString() : "";
        return 0;
    }
    char text[16] = {};
    // A number the list cannot hold reads as no number: the position is then
    // skipped, never cut to a number it does not have.
    *number = formatSceneNumber(int32_t(hundredths.getInteger()), text, sizeof text) == 0 &&
                      hundredths.getInteger() <= uint32_t(kMaxSceneNumber)
                  ? text
                  : "";
    return 0;
}

uint32_t FieldSceneListArrays::write(uint32_t position, const std::string& fileName, const std::string& number)
{
    if (position >= capacity_ || fileName.size() > 40)
        return 0x80000000u;
    int32_t hundredths = 0;
    if (!number.empty() && !parseSceneNumber(number.c_str(), &hundredths))
        return 0x80000000u;
    const uint32_t index[3] = {0, position, 0};
    OVariant kind;
    if (MMS::isFailure(field_->getPrm(&kind, nullptr, nullptr, kNumberPath, uint32_t(std::strlen(kNumberPath)), index,
                                      3, false, 0)))
        return 0x80000000u;
    const OVariant value = kind.getType() == OVariant::TYPE_STRING ? OVariant(number.c_str(), 8)
                                                                   : OVariant(uint32_t(hundredths));
    if (MMS::isFailure(field_->setPrm(OVariant(fileName.c_str(), 40), nullptr, kFileNamePath,
                                      uint32_t(std::strlen(kFileNamePath)), index, 3, false, 0, 0, 0, nullptr)) ||
        MMS::isFailure(field_->setPrm(value, nullptr, kNumberPath,
                                      uint32_t(std::strlen(kNumberPath)), index, 3, false, 0, 0, 0, nullptr)))
        return 0x80000000u;
    return 0;
}

namespace {

bool validNumber(const std::string& number)
{
    int32_t hundredths = 0;
    return parseSceneNumber(number.c_str(), &hundredths) && hundredths > 0;
}

// The copy is made beside the target and moved into place only once whole,
// so a failed copy leaves the old file as it was.
bool copyOver(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    // A link may lead out of the folder: it is never copied through.
    if (!fs::is_regular_file(fs::symlink_status(from, ec)))
        return false;
    fs::path part = to;
    part += ".part";
    if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(part, ec);
        return false;
    }
    fs::rename(part, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return false;
    }
    return true;
}

} // namespace

const char* SceneList::undoFolderName(UndoKind kind) { return getUndoFolderName(uint32_t(kind)); }

SceneList::SceneList(FieldCollection* collection, std::string folder, ISceneListArrays* arrays,
                     InfoFieldMaker makeInfo)
    : collection_(collection), folder_(std::move(folder)), arrays_(arrays), makeInfo_(std::move(makeInfo))
{
}

SceneList::~SceneList() = default;

std::string SceneList::undoPath(UndoKind kind) const { return FILECACHE::joinPath(folder_.c_str(), undoFolderName(kind)); }

int SceneList::find(const std::string& number) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].item->getNumber() == number)
            return int(i);
    return -1;
}

std::string SceneList::fileNameOf(const std::string& number) const
{
    const int i = find(number);
    return i < 0 ? std::string() : entries_[size_t(i)].item->getFileName();
}

SceneItemImplForNimbus* SceneList::itemAt(uint32_t position) const
{
    for (const Entry& e : entries_)
        if (e.position == position)
            return e.item.get();
    return nullptr;
}

MMS::IField* SceneList::infoAt(uint32_t position) const
{
    for (const Entry& e : entries_)
        if (e.position == position)
            return e.info.get();
    return nullptr;
}

uint32_t SceneList::positionOf(const std::string& number) const
{
    const int i = find(number);
    return i < 0 ? capacity() : entries_[size_t(i)].position;
}

std::vector<std::string> SceneList::numbersInOrder() const
{
    std::vector<std::pair<int32_t, std::string>> numbers;
    for (const Entry& e : entries_) {
        int32_t hundredths = 0;
        if (parseSceneNumber(e.item->getNumber().c_str(), &hundredths))
            numbers.emplace_back(hundredths, e.item->getNumber());
    }
    std::sort(numbers.begin(), numbers.end());
    std::vector<std::string> out;
    for (auto& n : numbers)
        out.push_back(std::move(n.second));
    return out;
}

uint32_t SceneList::itemCount() const { return uint32_t(entries_.size()); }

uint32_t SceneList::freePosition() const
{
    const uint32_t capacity = arrays_ != nullptr ? arrays_->capacity() : 0;
    for (uint32_t p = 0; p < capacity; ++p) {
        bool taken = false;
        for (const Entry& e : entries_)
            taken = taken || e.position == p;
        if (!taken)
            return p;
    }
    return capacity;
}

uint32_t SceneList::newFileName(std::string* name) const
{
    uint8_t id[16] = {};
    if (plfu_generateUniqueId(id, sizeof id) != 0 || makeItemFileName(id, "dms", name) != 0)
        return 0x80000000u;
    *name = uniqueItemFileName(
        *name,
        [](const std::string& candidate, const void* context) {
            const auto* self = static_cast<const SceneList*>(context);
            for (const Entry& e : self->entries_)
                if (e.item->getFileName() == candidate)
                    return true;
            std::error_code ec;
            return fs::exists(fs::path(self->folder_) / candidate, ec);
        },
        this);
    return 0;
}

uint32_t SceneList::addEntry(const std::string& number, const std::string& fileName, uint32_t position,
                             std::unique_ptr<SceneItemImplForNimbus::DecodedInformation> readAhead)
{
    Entry entry;
    entry.info = makeInfo_ ? makeInfo_() : nullptr;
    if (!entry.info)
        return 0x80000000u;
    entry.item = std::make_unique<SceneItemImplForNimbus>(entry.info.get(), nullptr);
    entry.position = position;
    if (entry.item->initialize(collection_, folder_) != 0)
        return 0x80000000u;
    entry.item->offerDecodedInformation(std::move(readAhead));
    // An unreadable scene stays listed: it is invalid, not garbage.
    entry.item->load(number, fileName, false);
    noteFileState(entry);
    entries_.push_back(std::move(entry));
    return 0;
}

void SceneList::noteFileState(Entry& entry) const
{
    std::error_code ec;
    const fs::path path = fs::path(folder_) / entry.item->getFileName();
    // A link is not the list's file, whatever it points at.
    entry.present = fs::is_regular_file(fs::symlink_status(path, ec));
    entry.stamp = entry.present ? fs::last_write_time(path, ec) : fs::file_time_type{};
}

uint32_t SceneList::finishPendingWrites()
{
    uint32_t failed = 0;
    for (size_t i = entries_.size(); i-- > 0;) {
        Entry& entry = entries_[i];
        entry.item->finishWrites();
        const uint32_t finished = entry.item->takeFinishedWrites();
        if (finished == 0)
            continue;
        noteFileState(entry);
        if ((finished & 0x80000000u) == 0)
            continue;
        failed = finished;
        // A new scene whose first file was never written leaves the list as
        // a store that failed at once never joined it.
        if (!entry.present && arrays_->write(entry.position, "", "") == 0)
            entries_.erase(entries_.begin() + std::ptrdiff_t(i));
    }
    return failed;
}

uint32_t SceneList::syncWithDirectory()
{
    finishPendingWrites();
    if (arrays_ == nullptr || collection_ == nullptr)
        return 0x80000001u;
    const uint32_t capacity = arrays_->capacity();
    std::vector<std::pair<std::string, std::string>> positions(capacity);
    for (uint32_t p = 0; p < capacity; ++p)
        if (arrays_->read(p, &positions[p].first, &positions[p].second) != 0)
            positions[p] = {};
    bool changed = false;
    skipped_ = 0;
    // Scenes whose file no position names any more leave the list; the file
    // is not the list's to delete here, whoever freed the position.
    for (size_t i = 0; i < entries_.size();) {
        const std::string& fileName = entries_[i].item->getFileName();
        const auto at = std::find_if(positions.begin(), positions.end(),
                                     [&](const auto& p) { return p.first == fileName; });
        if (at != positions.end()) {
            entries_[i].position = uint32_t(at - positions.begin());
            ++i;
            continue;
        }
        const std::string number = entries_[i].item->getNumber();
        for (std::string* kept : {&storedNumber_, &copiedNumber_})
            if (*kept == number)
                kept->clear();
        entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        changed = true;
    }
    for (uint32_t p = 0; p < capacity; ++p) {
        // Plain references: a lambda below takes them, which a structured
        // binding does not allow everywhere.
        const std::string& fileName = positions[p].first;
        const std::string& number = positions[p].second;
        if (fileName.empty())
            continue;
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.item->getFileName() == fileName; });
        if (it != entries_.end() && it->position != p) {
            // A second position naming a listed file: one file, one scene.
            ++skipped_;
            continue;
        }
        if (it != entries_.end()) {
            if (it->item->getNumber() != number) {
                const int other = find(number);
                if (!validNumber(number) || (other >= 0 && &entries_[size_t(other)] != &*it)) {
                    ++skipped_;
                    continue;
                }
                it->item->setNumber(number);
            }
            std::error_code ec;
            const fs::path path = fs::path(folder_) / fileName;
            const bool present = fs::is_regular_file(fs::symlink_status(path, ec));
            const auto stamp = present ? fs::last_write_time(path, ec) : fs::file_time_type{};
            if (present != it->present || stamp != it->stamp) {
                it->item->load(number, fileName, false);
                noteFileState(*it);
            }
            continue;
        }
        if (!FILECACHE::isBareFileName(fileName.c_str()) || !validNumber(number) || find(number) >= 0) {
            ++skipped_;
            continue;
        }
        if (addEntry(number, fileName, p) != 0) {
            ++skipped_;
            continue;
        }
        changed = true;
    }
    return changed ? 1 : 0;
}

uint32_t SceneList::refresh()
{
    finishPendingWrites();
    if (arrays_ == nullptr || collection_ == nullptr)
        return 0x80000001u;
    entries_.clear();
    skipped_ = 0;
    struct Position {
        uint32_t at;
        std::string fileName, number;
    };
    std::vector<Position> positions;
    std::vector<std::string> toRead;
    for (uint32_t p = 0; p < arrays_->capacity(); ++p) {
        Position position{p, {}, {}};
        if (arrays_->read(p, &position.fileName, &position.number) != 0 || position.fileName.empty())
            continue;
        // Only a bare name can stand for a file of this folder; anything
        // else ("../x", "a/b", an absolute path) is left alone.
        if (FILECACHE::isBareFileName(position.fileName.c_str()) && validNumber(position.number))
            toRead.push_back(position.fileName);
        positions.push_back(std::move(position));
    }
    // The scene files' information is read and checked on a few workers
    // ahead of the items that take it; each item imports what was read on
    // this thread, or reads its file itself where the read ahead failed.
    SceneInfoReadAhead ahead(folder_, toRead);
    size_t nextRead = 0;
    for (const Position& position : positions) {
        if (!FILECACHE::isBareFileName(position.fileName.c_str()) || !validNumber(position.number)) {
            ++skipped_;
            continue;
        }
        auto read = ahead.take(nextRead++);
        if (find(position.number) >= 0) {
            ++skipped_;
            continue;
        }
        if (addEntry(position.number, position.fileName, position.at, std::move(read)) != 0)
            ++skipped_;
    }
    return 0;
}

uint32_t SceneList::collectUnusedFiles(const std::vector<std::string>& keep)
{
    finishPendingWrites();
    if (arrays_ == nullptr)
        return 0x80000001u;
    std::vector<std::string> listed = keep;
    for (uint32_t p = 0; p < arrays_->capacity(); ++p) {
        std::string fileName, number;
        if (arrays_->read(p, &fileName, &number) == 0 && !fileName.empty())
            listed.push_back(fileName);
    }
    unused_.clear();
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Folders (the undo copies among them) and links are not the list's.
        if (!fs::is_regular_file(it->symlink_status(ec)) || ec)
            continue;
        if (std::find(listed.begin(), listed.end(), name) == listed.end())
            unused_.push_back(name);
    }
    std::sort(unused_.begin(), unused_.end());
    return ec ? 0x80000000u : 0;
}

uint32_t SceneList::removeFirstUnusedFile()
{
    finishPendingWrites();
    if (unused_.empty())
        return 0;
    const std::string name = unused_.front();
    unused_.erase(unused_.begin());
    const uint32_t r = FILECACHE::removeEntryInside(folder_.c_str(), folder_.c_str(), name.c_str(), false);
    // A file already gone is what was asked for.
    return r == FILECACHE::kNotFound || (r & 0x80000000u) == 0 ? 0 : 0x80000000u;
}

uint32_t SceneList::removeUnusedFiles()
{
    finishPendingWrites();
    uint32_t result = 0;
    while (!unused_.empty())
        result |= removeFirstUnusedFile();
    return result;
}

uint32_t SceneList::saveUndo(UndoKind kind, const std::string& fileName)
{
    const std::string dir = undoPath(kind);
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!fs::create_directories(dir, ec) && ec)
        return 0x8000000Du;
    return copyOver(fs::path(folder_) / fileName, fs::path(dir) / fileName) ? 0 : 0x8000000Du;
}

uint32_t SceneList::dropUndo(UndoKind kind)
{
    switch (kind) {
    case kStoreUndo:
        storedNumber_.clear();
        break;
    case kRemoveUndo:
        removedNumber_.clear();
        removedFile_.clear();
        break;
    default:
        copiedNumber_.clear();
        break;
    }
    std::error_code ec;
    fs::remove_all(undoPath(kind), ec);
    return ec ? 0x80000000u : 0;
}

void SceneList::noteWritten(const std::string& number)
{
    const int i = find(number);
    if (i >= 0)
        noteFileState(entries_[size_t(i)]);
}

void SceneList::reloadInfo(const std::string& number)
{
    const int i = find(number);
    if (i >= 0) {
        entries_[size_t(i)].item->load(number, entries_[size_t(i)].item->getFileName(), false);
        noteFileState(entries_[size_t(i)]);
    }
}

uint32_t SceneList::store(const std::string& number, const std::string& title, const std::string& comment,
                          const std::string& owner, bool withOverlay, bool hold)
{
    finishPendingWrites();
    if (arrays_ == nullptr || collection_ == nullptr || title.empty())
        return 0x80000000u;
    if (!validNumber(number))
        return 0x80000002u;
    const int existing = find(number);
    if (existing >= 0) {
        Entry& entry = entries_[size_t(existing)];
        const std::string fileName = entry.item->getFileName();
        const uint32_t saved = saveUndo(kStoreUndo, fileName);
        if (entry.item->store(fileName, number, title, comment, owner, true, withOverlay, hold) != 0)
            return 0x80000000u;
        noteFileState(entry);
        dropUndo(kRemoveUndo);
        dropUndo(kCopyUndo);
        storedNumber_ = saved == 0 ? number : std::string();
        return 1;
    }
    const uint32_t position = freePosition();
    if (position >= arrays_->capacity())
        return 0x80000015u;
    std::string fileName;
    if (newFileName(&fileName) != 0)
        return 0x80000000u;
    Entry entry;
    entry.info = makeInfo_ ? makeInfo_() : nullptr;
    if (!entry.info)
        return 0x80000000u;
    entry.item = std::make_unique<SceneItemImplForNimbus>(entry.info.get(), nullptr);
    entry.position = position;
    if (entry.item->initialize(collection_, folder_) != 0 ||
        entry.item->store(fileName, number, title, comment, owner, true, withOverlay, hold) != 0)
        return 0x80000000u;
    if (arrays_->write(position, fileName, number) != 0) {
        FILECACHE::removeEntryInside(folder_.c_str(), folder_.c_str(), fileName.c_str(), false);
        return 0x80000000u;
    }
    noteFileState(entry);
    entries_.push_back(std::move(entry));
    // A new scene leaves nothing to undo: the one way back is to remove it.
    dropUndo(kStoreUndo);
    dropUndo(kRemoveUndo);
    dropUndo(kCopyUndo);
    return 0;
}

uint32_t SceneList::recall(const std::string& number, ISceneFilterImpl* recallSafe, const SceneRecallRecord* record)
{
    const int i = find(number);
    if (i < 0)
        return 0x80000000u;
    SceneItemImplForNimbus& item = *entries_[size_t(i)].item;
    const uint32_t r = item.load(number, item.getFileName(), true);
    if (r != 0)
        return r;
    const uint32_t recalled = item.recall(recallSafe, record);
    item.releaseData();
    return recalled;
}

uint32_t SceneList::removeAllItems()
{
    finishPendingWrites();
    if (arrays_ == nullptr || collection_ == nullptr)
        return 0x80000001u;
    uint32_t result = 0;
    for (UndoKind kind : {kStoreUndo, kRemoveUndo, kCopyUndo})
        result |= dropUndo(kind);
    for (uint32_t p = 0; p < arrays_->capacity(); ++p) {
        std::string fileName, number;
        if (arrays_->read(p, &fileName, &number) != 0 || fileName.empty())
            continue;
        // A position naming anything but a file of this folder is freed
        // without touching what it names.
        if (FILECACHE::isBareFileName(fileName.c_str())) {
            const uint32_t r = FILECACHE::removeEntryInside(folder_.c_str(), folder_.c_str(), fileName.c_str(), false);
            if (r != FILECACHE::kNotFound && (r & 0x80000000u) != 0) {
                result = 0x80000000u;
                continue;
            }
        }
        if (arrays_->write(p, "", "") != 0)
            result = 0x80000000u;
    }
    refresh();
    return result;
}

uint32_t SceneList::remove(const std::string& number)
{
    finishPendingWrites();
    const int i = find(number);
    if (i < 0)
        return 0x80000000u;
    const std::string fileName = entries_[size_t(i)].item->getFileName();
    // A scene goes only once its undo copy exists.
    if (const uint32_t r = saveUndo(kRemoveUndo, fileName))
        return r;
    const uint32_t position = entries_[size_t(i)].position;
    if (arrays_->write(position, "", "") != 0)
        return 0x80000000u;
    // A file that stays would be a scene the user was told is gone, left in
    // the folder where no list names it: the scene stays listed instead.
    const uint32_t gone = FILECACHE::removeEntryInside(folder_.c_str(), folder_.c_str(), fileName.c_str(), false);
    if (gone != FILECACHE::kNotFound && (gone & 0x80000000u) != 0) {
        arrays_->write(position, fileName, number);
        dropUndo(kRemoveUndo);
        return 0x80000000u;
    }
    entries_.erase(entries_.begin() + i);
    // One undo step at a time: an older store or copy undo would write its
    // file over whatever has happened since.
    dropUndo(kStoreUndo);
    dropUndo(kCopyUndo);
    removedNumber_ = number;
    removedFile_ = fileName;
    return 0;
}

uint32_t SceneList::changeNumber(const std::string& number, const std::string& newNumber)
{
    finishPendingWrites();
    const int i = find(number);
    if (i < 0 || arrays_ == nullptr)
        return 0x80000000u;
    if (!validNumber(newNumber))
        return 0x80000002u;
    if (find(newNumber) >= 0)
        return 0x80000000u;
    Entry& entry = entries_[size_t(i)];
    if (arrays_->write(entry.position, entry.item->getFileName(), newNumber) != 0)
        return 0x80000000u;
    entry.item->setNumber(newNumber);
    // An undo still names the scene by its number.
    for (std::string* kept : {&storedNumber_, &removedNumber_, &copiedNumber_})
        if (*kept == number)
            *kept = newNumber;
    return 0;
}

uint32_t SceneList::undoRemove()
{
    finishPendingWrites();
    if (removedNumber_.empty())
        return 0x80000000u;
    // Another scene may have taken the number or the last place meanwhile.
    if (find(removedNumber_) >= 0)
        return 0x80000009u;
    const uint32_t position = freePosition();
    if (position >= arrays_->capacity())
        return 0x80000015u;
    std::error_code ec;
    if (fs::exists(fs::path(folder_) / removedFile_, ec) ||
        !copyOver(fs::path(undoPath(kRemoveUndo)) / removedFile_, fs::path(folder_) / removedFile_))
        return 0x8000000Du;
    if (arrays_->write(position, removedFile_, removedNumber_) != 0 ||
        addEntry(removedNumber_, removedFile_, position) != 0)
        return 0x80000000u;
    dropUndo(kRemoveUndo);
    dropUndo(kCopyUndo);
    return 0;
}

uint32_t SceneList::undoStore()
{
    finishPendingWrites();
    if (storedNumber_.empty())
        return 0x80000000u;
    const int i = find(storedNumber_);
    if (i < 0)
        return 0x80000000u;
    const std::string fileName = entries_[size_t(i)].item->getFileName();
    const fs::path saved = fs::path(undoPath(kStoreUndo)) / fileName;
    if (!copyOver(saved, fs::path(folder_) / fileName))
        return 0x8000000Du;
    reloadInfo(storedNumber_);
    dropUndo(kStoreUndo);
    return 0;
}

uint32_t SceneList::copy(const std::string& sourceNumber, const std::string& targetNumber)
{
    return copyFrom(*this, sourceNumber, targetNumber, false);
}

uint32_t SceneList::copyFrom(SceneList& sourceList, const std::string& sourceNumber, const std::string& targetNumber,
                             bool move)
{
    finishPendingWrites();
    if (&sourceList != this)
        sourceList.finishPendingWrites();
    const int source = sourceList.find(sourceNumber);
    if (source < 0 || (&sourceList == this && sourceNumber == targetNumber))
        return 0x80000000u;
    if (!validNumber(targetNumber))
        return 0x80000002u;
    const uint32_t copied = copyFile(fs::path(sourceList.folder_) / sourceList.entries_[size_t(source)].item->getFileName(),
                                     targetNumber);
    // The source goes only once its copy is in place here; a source that
    // cannot be removed is reported, the scene then being in both lists.
    if (copied != 0 || !move)
        return copied;
    return sourceList.remove(sourceNumber);
}

uint32_t SceneList::copyFile(const fs::path& sourcePath, const std::string& targetNumber)
{
    const int target = find(targetNumber);
    if (target >= 0) {
        const std::string targetFile = entries_[size_t(target)].item->getFileName();
        if (saveUndo(kCopyUndo, targetFile) != 0 ||
            !copyOver(sourcePath, fs::path(folder_) / targetFile))
            return 0x80000000u;
        // The target now shows the source's title and time stamp.
        reloadInfo(targetNumber);
        dropUndo(kStoreUndo);
        dropUndo(kRemoveUndo);
        copiedNumber_ = targetNumber;
    } else {
        const uint32_t position = freePosition();
        if (position >= arrays_->capacity())
            return 0x80000015u;
        std::string targetFile;
        if (newFileName(&targetFile) != 0 ||
            !copyOver(sourcePath, fs::path(folder_) / targetFile))
            return 0x80000000u;
        if (arrays_->write(position, targetFile, targetNumber) != 0 ||
            addEntry(targetNumber, targetFile, position) != 0) {
            FILECACHE::removeEntryInside(folder_.c_str(), folder_.c_str(), targetFile.c_str(), false);
            return 0x80000000u;
        }
        // A copy onto a new number leaves nothing to undo.
        dropUndo(kStoreUndo);
        dropUndo(kRemoveUndo);
        dropUndo(kCopyUndo);
    }
    return 0;
}

uint32_t SceneList::undoCopy()
{
    finishPendingWrites();
    if (copiedNumber_.empty())
        return 0x80000000u;
    const int i = find(copiedNumber_);
    if (i < 0)
        return 0x80000000u;
    const std::string fileName = entries_[size_t(i)].item->getFileName();
    if (!copyOver(fs::path(undoPath(kCopyUndo)) / fileName, fs::path(folder_) / fileName))
        return 0x8000000Du;
    reloadInfo(copiedNumber_);
    dropUndo(kCopyUndo);
    dropUndo(kRemoveUndo);
    return 0;
}

} // namespace MMSFUNC
