#include "RackStore.h"

#include <algorithm>
#include <cstring>

#include "RackAccessor.h"
#include "RackHostBinding.h"
#include "RackPlugins.h"
#include "Root.h"
#include "olib_OVariant.h"

namespace tq::rack {
namespace {

constexpr uint32_t kSceneEntries = 301;
constexpr uint32_t kSideEntries = 101;
constexpr const char* kSidePath = "Slot/Plugin/LR/Parameter";
constexpr uint32_t kSidePathLevels = 4;
constexpr uint32_t kRackSlotCount = 8;
constexpr uint32_t kSideParameters = 64;
constexpr uint32_t kCoralEffectElement = 705;

bool Failed(MMS::Result r) { return (r & 0x80000000u) != 0; }

uint32_t PathLength(const char* path) { return uint32_t(std::strlen(path)); }

} // namespace

uint32_t RackLibraryOf(uint32_t consoleLibrary)
{
    if (consoleLibrary == 0)
        return 0;
    if (consoleLibrary >= 11 && consoleLibrary <= 19)
        return consoleLibrary - 10;
    if (consoleLibrary >= 23 && consoleLibrary <= 25)
        return consoleLibrary - 13;
    return kRackLibraryNone;
}

// ---- MMSLibrary ----

MMSLibrary::MMSLibrary(uint32_t index, MMS::IField* live)
    : index_(index), live_(live), entryCount_(index == 0 ? kSceneEntries : kSideEntries)
{
}

const char* MMSLibrary::path() const { return index_ == 0 ? "" : kSidePath; }

MMS::Result MMSLibrary::init(MMS::IField* copyField)
{
    if (!live_)
        return kRackFailed;
    uint32_t size = 0;
    const MMS::Result r = index_ == 0 ? live_->getExportDataSizeFast(&size, nullptr, nullptr, 0, false)
                                      : live_->getExportDataSize(&size, nullptr, kSidePath, PathLength(kSidePath), true);
    if (Failed(r) || size == 0)
        return Failed(r) ? r : kRackFailed;
    entrySize_ = size;
    const uint32_t rounded = roundedSize();
    entries_.assign(size_t(entryCount_) * rounded, 0);
    work_.assign(rounded, 0);
    ringA_.assign(rounded, 0);
    ringB_[0].assign(rounded, 0);
    ringB_[1].assign(rounded, 0);
    ringC_.assign(rounded, 0);
    return fillInitialEntry(copyField);
}

// Images are written little-endian: a recall mask made from an image applies
// only in the byte order of this machine's values.
MMS::Result MMSLibrary::exportPart(MMS::IField* field, uint8_t* buffer, uint32_t code)
{
    uint32_t written = 0;
    std::memset(buffer, 0, roundedSize());
    if (index_ == 0)
        return field->exportDataFast(buffer, entrySize_, &written, nullptr, nullptr, nullptr, 0, false,
                                     MMS::kOrderLittle, false, false, 0, nullptr, 0);
    const uint32_t indices[5] = {code >> 1, 0, code & 1, 0, 0};
    return field->exportData(buffer, entrySize_, &written, nullptr, kSidePath, PathLength(kSidePath), indices,
                             kSidePathLevels, true, MMS::kOrderLittle, false, false, 0, nullptr, 0);
}

MMS::Result MMSLibrary::importPart(MMS::IField* field, const uint8_t* data, uint32_t length, uint32_t code,
                                   uint32_t importFlags, const uint8_t* mask)
{
    const uint32_t maskLength = mask ? length : 0;
    if (index_ == 0)
        return field->importDataCopy(data, length, mask, maskLength, nullptr, "", 0, nullptr, 0, false, importFlags, 0,
                                     0, nullptr);
    const uint32_t indices[5] = {code >> 1, 0, code & 1, 0, 0};
    return field->importDataCopy(data, length, mask, maskLength, nullptr, kSidePath, PathLength(kSidePath), indices,
                                 kSidePathLevels, false, importFlags, 0, 0, nullptr);
}

MMS::Result MMSLibrary::fillInitialEntry(MMS::IField* copyField)
{
    if (!copyField)
        return kRackFailed;
    for (uint32_t slot = 0; slot < kRackSlotCount; ++slot) {
        const uint32_t indices[5] = {slot, 0, 0, 0, 0};
        const char* name = "Slot/Plugin/PluginName";
        copyField->setPrm(OVariant("", 17), nullptr, name, PathLength(name), indices, 5, false, 0, 0, 0, nullptr);
    }
    const MMS::Result r = exportPart(copyField, work_.data(), 0);
    if (Failed(r))
        return r;
    return write(0, work_.data(), entrySize_);
}

MMS::Result MMSLibrary::read(uint32_t entry, uint8_t* buffer, uint32_t length) const
{
    if (!buffer || entry >= entryCount_ || length < entrySize_)
        return kRackFailed;
    std::memcpy(buffer, entries_.data() + size_t(entry) * roundedSize(), entrySize_);
    return 0;
}

MMS::Result MMSLibrary::write(uint32_t entry, const uint8_t* data, uint32_t length)
{
    if (!data || entry >= entryCount_ || length == 0 || length < entrySize_)
        return kRackFailed;
    std::memcpy(entries_.data() + size_t(entry) * roundedSize(), data, entrySize_);
    return 0;
}

bool MMSLibrary::isEmpty(uint32_t entry) const
{
    // Every export image begins with "MMS".
    return entry >= entryCount_ || entries_[size_t(entry) * roundedSize()] != 'M';
}

const std::vector<uint8_t>* MMSLibrary::undoCopy(uint32_t kind) const
{
    switch (kind) {
    case 1: return &ringA_;
    case 2: return &ringB_[ringBIndex_];
    case 4: return &ringC_;
    default: return nullptr;
    }
}

MMS::Result MMSLibrary::readUndo(uint32_t kind, uint8_t* buffer, uint32_t length) const
{
    const std::vector<uint8_t>* copy = undoCopy(kind);
    if (!copy || !buffer || length < roundedSize() || copy->size() != roundedSize())
        return kRackFailed;
    std::memcpy(buffer, copy->data(), copy->size());
    return 0;
}

MMS::Result MMSLibrary::writeUndo(uint32_t kind, const uint8_t* data, uint32_t length)
{
    auto* copy = const_cast<std::vector<uint8_t>*>(undoCopy(kind));
    if (!copy || !data || length < entrySize_)
        return kRackFailed;
    copy->assign(roundedSize(), 0);
    std::memcpy(copy->data(), data, entrySize_);
    return 0;
}

MMS::Result MMSLibrary::storeEntry(uint32_t entry, uint32_t code)
{
    if (entry >= entryCount_)
        return kRackFailed;
    if (!isEmpty(entry)) {
        read(entry, work_.data(), entrySize_);
        ringA_ = work_;
    }
    const MMS::Result r = exportPart(live_, work_.data(), code);
    if (Failed(r))
        return r;
    return write(entry, work_.data(), entrySize_);
}

MMS::Result MMSLibrary::undoStore(uint32_t entry)
{
    if (entry >= entryCount_)
        return kRackFailed;
    uint8_t* stored = entries_.data() + size_t(entry) * roundedSize();
    std::swap_ranges(stored, stored + roundedSize(), ringA_.begin());
    return 0;
}

MMS::Result MMSLibrary::recallEntry(uint32_t entry, uint32_t code, uint32_t importFlags, const uint8_t* mask)
{
    if (entry >= entryCount_)
        return kRackFailed;
    MMS::Result r = exportPart(live_, work_.data(), code);
    if (Failed(r))
        return r;
    ringBIndex_ ^= 1;
    ringB_[ringBIndex_] = work_;
    r = read(entry, work_.data(), entrySize_);
    if (Failed(r))
        return r;
    // A whole rack whose image is the entry's, byte for byte, already holds
    // it: the import would find every value equal to what it holds, so it
    // would write, mark and announce nothing and answer 0. (No link target
    // is ever set on the rack's fields; a mask could only refuse.)
    if (index_ == 0 && !mask && std::memcmp(work_.data(), ringB_[ringBIndex_].data(), entrySize_) == 0)
        return 0;
    return importPart(live_, work_.data(), entrySize_, code, importFlags, mask);
}

MMS::Result MMSLibrary::undoRecall(uint32_t code)
{
    MMS::Result r = exportPart(live_, work_.data(), code);
    if (Failed(r))
        return r;
    ringBIndex_ ^= 1;
    ringB_[ringBIndex_] = work_;
    const std::vector<uint8_t>& other = ringB_[ringBIndex_ ^ 1];
    return importPart(live_, other.data(), entrySize_, code, 0);
}

MMS::Result MMSLibrary::removeEntry(uint32_t entry)
{
    if (entry >= entryCount_)
        return kRackFailed;
    read(entry, work_.data(), entrySize_);
    ringC_ = work_;
    std::memset(entries_.data() + size_t(entry) * roundedSize(), 0, roundedSize());
    return 0;
}

MMS::Result MMSLibrary::restoreEntry(uint32_t entry)
{
    work_ = ringC_;
    return write(entry, work_.data(), entrySize_);
}

MMS::Result MMSLibrary::exportCurrent(uint8_t* buffer, uint32_t length, uint32_t code)
{
    if (!buffer || length < roundedSize())
        return kRackFailed;
    return exportPart(live_, buffer, code);
}

MMS::Result MMSLibrary::importCurrent(const uint8_t* data, uint32_t length, uint32_t code, uint32_t importFlags)
{
    if (!data || length < entrySize_)
        return kRackFailed;
    return importPart(live_, data, entrySize_, code, importFlags);
}

MMS::Result MMSCoralRackLibrary::recallEntry(uint32_t entry, uint32_t code, uint32_t importFlags, const uint8_t* mask)
{
    if (entry != 0)
        return MMSLibrary::recallEntry(entry, code, importFlags, mask);
    MMS::Result r = exportPart(live_, work_.data(), code);
    if (Failed(r))
        return r;
    ringBIndex_ ^= 1;
    ringB_[ringBIndex_] = work_;
    // Entry 0 is the plug-in's own initial values: those its host gives for
    // the plug-in running in the slot, 0 past them and where none runs.
    std::vector<int32_t> initial;
    if (!initialValues_ || !initialValues_(code >> 1, code & 1, &initial))
        initial.clear();
    const char* value = "Slot/Plugin/LR/Parameter/Value";
    for (uint32_t n = 0; n < kSideParameters; ++n) {
        const uint32_t indices[5] = {code >> 1, 0, code & 1, n, 0};
        r = live_->setPrm(OVariant(n < initial.size() ? initial[n] : 0), nullptr, value, PathLength(value), indices,
                          5, false, 0, 0, 0, nullptr);
        if (Failed(r))
            return r;
    }
    return 0;
}

// ---- CoralRackMmsStore ----

void CoralRackMmsStore::setInitialValues(const RackInitialValues& source)
{
    for (auto& library : libraries_)
        if (auto* rack = dynamic_cast<MMSCoralRackLibrary*>(library.get()))
            rack->setInitialValues(source);
}

CoralRackMmsStore::CoralRackMmsStore(MMS::IField* live, MMS::IField* copy, CKestrelParameterAccessor* accessor)
    : live_(live), copy_(copy), accessor_(accessor)
{
    if (!live_ || !copy_) {
        status_ = kRackFailed;
        return;
    }
    for (uint32_t i = 0; i < kRackLibraryCount; ++i) {
        std::unique_ptr<MMSLibrary> library = i == 0 ? std::make_unique<MMSLibrary>(i, live_)
                                                     : std::make_unique<MMSCoralRackLibrary>(i, live_);
        status_ = library->init(copy_);
        if (Failed(status_)) {
            for (auto& made : libraries_)
                made.reset();
            return;
        }
        libraries_[i] = std::move(library);
    }
}

MMSLibrary* CoralRackMmsStore::Library(uint32_t library) const
{
    return library < kRackLibraryCount ? libraries_[library].get() : nullptr;
}

MMS::Result CoralRackMmsStore::getField(MMS::IField** out, uint32_t index) const
{
    if (!out)
        return kRackFailed;
    MMS::IField* field = index == 0 ? live_ : index == 2 ? copy_ : nullptr;
    if (!field)
        return kRackFailed;
    *out = field;
    return 0;
}

MMS::Result CoralRackMmsStore::hasLibrary(const void* buffer, uint32_t library) const
{
    return buffer && Library(library) ? 0 : kRackFailed;
}

MMS::Result CoralRackMmsStore::getLibraryPath(char* buffer, uint32_t size, uint32_t* levels, uint32_t library) const
{
    const MMSLibrary* lib = Library(library);
    if (!lib || !buffer || !levels)
        return kRackFailed;
    const uint32_t needed = PathLength(lib->path()) + 1;
    if (size < needed)
        return kRackFailed;
    *levels = library == 0 ? 1 : kSidePathLevels;
    std::memcpy(buffer, lib->path(), needed);
    return 0;
}

MMS::Result CoralRackMmsStore::getEntrySize(uint32_t* size, uint32_t library) const
{
    const MMSLibrary* lib = Library(library);
    if (!lib || !size)
        return kRackFailed;
    *size = lib->roundedSize();
    return 0;
}

uint32_t CoralRackMmsStore::entryCount(uint32_t library) const
{
    const MMSLibrary* lib = Library(library);
    return lib ? lib->entryCount() : 0;
}

MMS::Result CoralRackMmsStore::readEntry(uint8_t* buffer, uint32_t length, uint32_t library, uint32_t entry) const
{
    const MMSLibrary* lib = Library(library);
    if (!lib || !buffer || length < lib->roundedSize())
        return kRackFailed;
    std::memset(buffer + lib->entrySize(), 0, lib->roundedSize() - lib->entrySize());
    return lib->read(entry, buffer, length);
}

MMS::Result CoralRackMmsStore::checkEntry(const uint8_t* buffer, uint32_t length, uint32_t library)
{
    MMSLibrary* lib = Library(library);
    if (!lib || !buffer || length < lib->entrySize())
        return kRackFailed;
    // The copy field is the store's own: a trial import checks every length
    // and offset of the image before the entry takes it.
    const uint32_t indices[5] = {};
    const MMS::Result check =
        library == 0 ? copy_->importDataCopy(buffer, lib->entrySize(), nullptr, 0, nullptr, "", 0, nullptr, 0, false,
                                             0, 0, 0, nullptr)
                     : copy_->importDataCopy(buffer, lib->entrySize(), nullptr, 0, nullptr, kSidePath,
                                             PathLength(kSidePath), indices, kSidePathLevels, false, 0, 0, 0, nullptr);
    return Failed(check) ? check : 0;
}

MMS::Result CoralRackMmsStore::writeEntry(const uint8_t* buffer, uint32_t length, uint32_t library, uint32_t entry)
{
    MMSLibrary* lib = Library(library);
    if (!lib || !buffer || length < lib->entrySize() || entry >= lib->entryCount())
        return kRackFailed;
    if (const MMS::Result check = checkEntry(buffer, length, library); check != 0)
        return check;
    return lib->write(entry, buffer, length);
}

bool CoralRackMmsStore::isEmpty(uint32_t library, uint32_t entry) const
{
    const MMSLibrary* lib = Library(library);
    return !lib || lib->isEmpty(entry);
}

MMS::Result CoralRackMmsStore::storeEntry(uint32_t library, uint32_t entry, uint32_t code)
{
    MMSLibrary* lib = Library(library);
    return lib ? lib->storeEntry(entry, code) : kRackFailed;
}

MMS::Result CoralRackMmsStore::recallEntry(uint32_t library, uint32_t entry, uint32_t code, uint32_t importFlags,
                                           const uint8_t* mask)
{
    MMSLibrary* lib = Library(library);
    return lib ? lib->recallEntry(entry, code, importFlags, mask) : kRackFailed;
}

MMS::Result CoralRackMmsStore::removeEntry(uint32_t library, uint32_t entry)
{
    MMSLibrary* lib = Library(library);
    return lib ? lib->removeEntry(entry) : kRackFailed;
}

MMS::Result CoralRackMmsStore::restoreEntry(uint32_t library, uint32_t entry)
{
    MMSLibrary* lib = Library(library);
    return lib ? lib->restoreEntry(entry) : kRackFailed;
}

MMS::Result CoralRackMmsStore::undoStore(uint32_t library, uint32_t entry)
{
    MMSLibrary* lib = Library(library);
    return lib ? lib->undoStore(entry) : kRackFailed;
}

MMS::Result CoralRackMmsStore::undoRecall(uint32_t library, uint32_t code)
{
    MMSLibrary* lib = Library(library);
    return lib ? lib->undoRecall(code) : kRackFailed;
}

MMS::Result CoralRackMmsStore::exportCurrent(uint8_t* buffer, uint32_t length, uint32_t library, uint32_t code)
{
    MMSLibrary* lib = Library(library);
    return lib ? lib->exportCurrent(buffer, length, code) : kRackFailed;
}

MMS::Result CoralRackMmsStore::importCurrent(const uint8_t* data, uint32_t length, uint32_t library, uint32_t code)
{
    MMSLibrary* lib = Library(library);
    return lib ? lib->importCurrent(data, length, code) : kRackFailed;
}

MMS::Result CoralRackMmsStore::readUndo(uint8_t* buffer, uint32_t length, uint32_t library, uint32_t kind) const
{
    const MMSLibrary* lib = Library(library);
    return lib ? lib->readUndo(kind, buffer, length) : kRackFailed;
}

MMS::Result CoralRackMmsStore::writeUndo(const uint8_t* buffer, uint32_t length, uint32_t library, uint32_t kind)
{
    MMSLibrary* lib = Library(library);
    if (!lib || !buffer || length < lib->entrySize())
        return kRackFailed;
    // An undo copy goes back into an entry or the live rack: a copy that is
    // neither empty nor an image the rack takes would put damage there.
    if (buffer[0] == 'M') {
        if (const MMS::Result check = checkEntry(buffer, length, library); check != 0)
            return check;
        return lib->writeUndo(kind, buffer, length);
    }
    const std::vector<uint8_t> empty(lib->roundedSize(), 0);
    return lib->writeUndo(kind, empty.data(), uint32_t(empty.size()));
}

MMS::Result CoralRackMmsStore::setMountLock(uint32_t value)
{
    if (host_)
        host_->setMountLock(int32_t(value & 0xFF));
    return 0;
}

uint32_t CoralRackMmsStore::getMountLock() const
{
    if (!host_)
        return 0;
    int32_t lock = 0;
    const int32_t r = host_->getMountLock(&lock);
    return (uint32_t(r) & ~0xFFu) | (uint32_t(lock) & 0xFFu);
}

MMS::Result CoralRackMmsStore::isDualMonoPluginName(bool* dualMono, uint32_t* span, const std::string& name,
                                                    uint32_t selector) const
{
    if (!dualMono || !span)
        return kRackFailed;
    *dualMono = false;
    if (selector != 0)
        return kRackFailed;
    bool listed = false;
    const MMS::Result r = rack::isDualMonoPluginName(&listed, span, name);
    if (!host_ || !host_->isOpen()) {
        // No plug-in host runs (no plug-in folder): the rack's own table
        // still tells the sides of the plug-ins a file names.
        *dualMono = listed;
        return r;
    }
    if (Failed(r))
        return r;
    bool dual = false;
    const int32_t h = host_->isDualMonoPlugin(name, &dual);
    if (h < 0)
        return MMS::Result(h);
    *dualMono = dual;
    return 0;
}

MMS::Result CoralRackMmsStore::getHostPluginName(char* buffer, uint32_t length, uint32_t slot, uint32_t selector) const
{
    if (!buffer || length == 0 || !accessor_ || selector != 0)
        return kRackFailed;
    std::string name;
    const MMS::Result r = accessor_->getRackPluginName(&name, slot);
    if (Failed(r))
        return r;
    const size_t n = std::min<size_t>(name.size(), length - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return 0;
}

MMS::Result CoralRackMmsStore::setHostLibraryName(const char* name, uint32_t length, uint32_t slot, uint32_t side,
                                                  uint32_t selector)
{
    if (!name || length == 0 || !accessor_ || selector != 0)
        return kRackFailed;
    return accessor_->setRackLibraryName(slot, side, std::string(name, strnlen(name, length)));
}

MMS::Result CoralRackMmsStore::readRackParameterValue(int32_t* value, uint32_t slot, uint32_t side,
                                                      uint32_t parameter, uint32_t selector) const
{
    if (!value || !accessor_ || selector != 0)
        return kRackFailed;
    return accessor_->getRackParameter(value, slot, side, parameter);
}

MMS::Result CoralRackMmsStore::writeRackParameterValue(uint32_t slot, uint32_t side, uint32_t parameter, int32_t value,
                                                       uint32_t selector)
{
    return accessor_ && selector == 0 ? accessor_->setRackParameter(slot, side, parameter, value) : kRackFailed;
}

MMS::Result CoralRackMmsStore::getEffectParameterAddress(EffectAddress* out, uint32_t element,
                                                         uint32_t parameter) const
{
    if (!out || element != kCoralEffectElement)
        return kRackFailed;
    if (parameter <= 3)
        *out = {CKestrelParameterAccessor::kPluginName, 0, parameter};
    else if (parameter <= 5)
        *out = {CKestrelParameterAccessor::kBypass, parameter - 4, 0};
    else if (parameter <= 69)
        *out = {CKestrelParameterAccessor::kParameter, 0, parameter - 6};
    else if (parameter <= 133)
        *out = {CKestrelParameterAccessor::kParameter, 1, parameter - 70};
    else
        return kRackFailed;
    return 0;
}

} // namespace tq::rack
