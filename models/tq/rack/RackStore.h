// Numbered entries of Coral rack data: 13 rack libraries, each entry an
// export image of the rack memory (the whole rack for library 0, the scenes;
// one side's 64 parameter values for libraries 1-12, the Coral rack
// libraries of the console memory). Copies between the live rack and the
// entries, with one-step undo of store, recall and remove.
#pragma once

#include <functional>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MixerMemory.h"
#include "RackMemory.h"

namespace KestrelHost {
class CKestrelHostVega;
}

namespace tq::rack {

inline constexpr uint32_t kRackLibraryCount = 13;
inline constexpr uint32_t kRackLibraryNone = 13;

class CKestrelParameterAccessor;

// The rack library of a console library number (13 when it has none).
uint32_t RackLibraryOf(uint32_t consoleLibrary);

class MMSLibrary {
public:
    MMSLibrary(uint32_t index, MMS::IField* live);
    virtual ~MMSLibrary() = default;

    MMS::Result init(MMS::IField* copyField);
    // A mask (an image of the same part, nonzero value bytes: keep) may be given.
    virtual MMS::Result recallEntry(uint32_t entry, uint32_t code, uint32_t importFlags, const uint8_t* mask = nullptr);
    virtual MMS::Result fillInitialEntry(MMS::IField* copyField);

    MMS::Result storeEntry(uint32_t entry, uint32_t code);
    MMS::Result undoStore(uint32_t entry);
    MMS::Result undoRecall(uint32_t code);
    MMS::Result removeEntry(uint32_t entry);
    MMS::Result restoreEntry(uint32_t entry);
    MMS::Result exportCurrent(uint8_t* buffer, uint32_t length, uint32_t code);
    MMS::Result importCurrent(const uint8_t* data, uint32_t length, uint32_t code, uint32_t importFlags = 0);
    MMS::Result read(uint32_t entry, uint8_t* buffer, uint32_t length) const;
    MMS::Result write(uint32_t entry, const uint8_t* data, uint32_t length);
    bool isEmpty(uint32_t entry) const;
    // The one-step undo copies, handed out and replaced whole (rounded
    // size): kind 1 what the last store overwrote, 2 the rack state the next
    // undoRecall brings back, 4 what the last remove cleared.
    MMS::Result readUndo(uint32_t kind, uint8_t* buffer, uint32_t length) const;
    MMS::Result writeUndo(uint32_t kind, const uint8_t* data, uint32_t length);

    uint32_t entryCount() const { return entryCount_; }
    uint32_t entrySize() const { return entrySize_; }
    uint32_t roundedSize() const { return (entrySize_ + 3) & ~3u; }
    const char* path() const;

protected:
    const std::vector<uint8_t>* undoCopy(uint32_t kind) const;
    MMS::Result exportPart(MMS::IField* field, uint8_t* buffer, uint32_t code);
    MMS::Result importPart(MMS::IField* field, const uint8_t* data, uint32_t length, uint32_t code,
                           uint32_t importFlags, const uint8_t* mask = nullptr);

    uint32_t index_;
    MMS::IField* live_;
    uint32_t entryCount_;
    uint32_t entrySize_ = 0;
    // Pages mapped in whole: a conversion stores most of the entries.
    vega::MappedBytes entries_;
    std::vector<uint8_t> work_;
    std::vector<uint8_t> ringA_;
    std::array<std::vector<uint8_t>, 2> ringB_;
    uint32_t ringBIndex_ = 0;
    std::vector<uint8_t> ringC_;
};

// The initial values of one side of the plug-in running in a slot, as its
// host gives them; false when no plug-in runs there.
using RackInitialValues = std::function<bool(uint32_t slot, uint32_t side, std::vector<int32_t>* values)>;

// Libraries 1-12: entry 0 is the plug-in's own initial values.
class MMSCoralRackLibrary final : public MMSLibrary {
public:
    using MMSLibrary::MMSLibrary;
    MMS::Result recallEntry(uint32_t entry, uint32_t code, uint32_t importFlags, const uint8_t* mask = nullptr) override;
    MMS::Result fillInitialEntry(MMS::IField*) override { return 0; }
    void setInitialValues(RackInitialValues source) { initialValues_ = std::move(source); }

private:
    RackInitialValues initialValues_;
};

class CoralRackMmsStore {
public:
    // Builds the 13 libraries on the live field; the copy field makes the
    // initial entry. Check ok() afterwards.
    CoralRackMmsStore(MMS::IField* live, MMS::IField* copy, CKestrelParameterAccessor* accessor);
    bool ok() const { return status_ == 0; }
    MMS::Result status() const { return status_; }
    // Where recalling entry 0 of libraries 1-12 takes its values from
    // (without a source, or with no plug-in running, every value is 0).
    void setInitialValues(const RackInitialValues& source);

    MMS::Result getField(MMS::IField** out, uint32_t index) const;
    MMS::Result hasLibrary(const void* buffer, uint32_t library) const;
    MMS::Result getLibraryPath(char* buffer, uint32_t size, uint32_t* levels, uint32_t library) const;
    MMS::Result getEntrySize(uint32_t* size, uint32_t library) const;
    uint32_t entryCount(uint32_t library) const;

    MMS::Result readEntry(uint8_t* buffer, uint32_t length, uint32_t library, uint32_t entry) const;
    // An entry from outside (a file): refused unless it is a complete export
    // image of the library's part of the rack.
    MMS::Result writeEntry(const uint8_t* buffer, uint32_t length, uint32_t library, uint32_t entry);
    // The check writeEntry makes, without writing any entry: 0 when the
    // image would be taken.
    MMS::Result checkEntry(const uint8_t* buffer, uint32_t length, uint32_t library);
    bool isEmpty(uint32_t library, uint32_t entry) const;
    MMS::Result storeEntry(uint32_t library, uint32_t entry, uint32_t code);
    MMS::Result recallEntry(uint32_t library, uint32_t entry, uint32_t code, uint32_t importFlags = 0,
                            const uint8_t* mask = nullptr);
    MMS::Result removeEntry(uint32_t library, uint32_t entry);
    MMS::Result restoreEntry(uint32_t library, uint32_t entry);
    MMS::Result undoStore(uint32_t library, uint32_t entry);
    MMS::Result undoRecall(uint32_t library, uint32_t code);
    MMS::Result exportCurrent(uint8_t* buffer, uint32_t length, uint32_t library, uint32_t code);
    MMS::Result importCurrent(const uint8_t* data, uint32_t length, uint32_t library, uint32_t code);
    // A library's undo copy of one kind (1 store, 2 recall, 4 remove). A copy
    // handed in from outside is refused unless it is empty or a complete
    // export image of the library's part of the rack.
    MMS::Result readUndo(uint8_t* buffer, uint32_t length, uint32_t library, uint32_t kind) const;
    MMS::Result writeUndo(const uint8_t* buffer, uint32_t length, uint32_t library, uint32_t kind);

    // The host this store's host operations go to. The operations below
    // choose a pair by selector: 0 this store with its host, 1 a second
    // pair that nothing fills (it answers 0x80000000). The pairs belong to
    // the rack of one model, so that two models never share a host.
    void registerHost(KestrelHost::CKestrelHostVega* host) { host_ = host; }
    KestrelHost::CKestrelHostVega* getHost(uint32_t selector = 0) const { return selector == 0 ? host_ : nullptr; }

    // The host's mount lock, which refuses mounts while a library entry is
    // stored or recalled. Setting passes the low byte on and answers 0;
    // reading gives the host's answer with its low byte replaced by the
    // lock byte. Without a host nothing is kept and the lock reads 0.
    MMS::Result setMountLock(uint32_t value);
    uint32_t getMountLock() const;
    // Whether a plug-in is dual mono and its span. The span is the rack's
    // own (the TQ plug-in table); the dual-mono flag is the host's, from the
    // plug-in's "$GuiType", while the host runs, else the table's. Any
    // failing step leaves the flag false and is the answer.
    MMS::Result isDualMonoPluginName(bool* dualMono, uint32_t* span, const std::string& name,
                                     uint32_t selector = 0) const;

    // Names and values through the rack memory (the rack of this store).
    MMS::Result getHostPluginName(char* buffer, uint32_t length, uint32_t slot, uint32_t selector = 0) const;
    MMS::Result setHostLibraryName(const char* name, uint32_t length, uint32_t slot, uint32_t side,
                                   uint32_t selector = 0);
    MMS::Result readRackParameterValue(int32_t* value, uint32_t slot, uint32_t side, uint32_t parameter,
                                       uint32_t selector = 0) const;
    MMS::Result writeRackParameterValue(uint32_t slot, uint32_t side, uint32_t parameter, int32_t value,
                                        uint32_t selector = 0);

    // Element 705 (kCoralEffect) parameter -> accessor entry, side and number.
    struct EffectAddress {
        uint32_t entry;
        uint32_t side;
        uint32_t number;
    };
    MMS::Result getEffectParameterAddress(EffectAddress* out, uint32_t element, uint32_t parameter) const;

private:
    MMSLibrary* Library(uint32_t library) const;

    MMS::IField* live_;
    MMS::IField* copy_;
    CKestrelParameterAccessor* accessor_;
    std::array<std::unique_ptr<MMSLibrary>, kRackLibraryCount> libraries_;
    MMS::Result status_ = 0;
    KestrelHost::CKestrelHostVega* host_ = nullptr;
};

} // namespace tq::rack
