// The history backup task HISTBCK: it keeps copies of the console's
// parameter memories in the working folder's "Backup" folder, so that the
// device-control task can restore the console state from them, and a saved
// show file packs those folders as its items.
//
// Every ten seconds it writes the kinds of memory that changed since their
// last backup; on the device-control task's requests around a load or a save
// it writes everything at once, pauses or resumes, and acknowledges each
// request with an event bit of its own. Each of the five backup kinds goes
// into an MBDF container of type "Backup", alternating between two files.
//
// The task reaches the 200 memories it backs up (six of the console, 19 of
// each engine, six of each of the 24 I/O racks and the two CSIO units)
// through a registry of facades; it writes only while all 200 are there.
#pragma once

#include <cstdint>
#include <vector>

#include "console_blocks.h"

namespace MMS {
class IField;
}

namespace HistoryBackup {

// What the task needs of one memory's facade.
class IBackupFacade : public MMSFUNC::IFacadeExportSource {
public:
    virtual uint32_t getRootNum(uint32_t* count) = 0;
    virtual uint32_t getRootId(char* id24, uint32_t index) = 0;
    // Whether the root changed for the task since it last asked; reset
    // clears the mark it reports.
    virtual uint32_t isChanged(uint8_t* changed, const char* rootId, bool reset) = 0;
    // The memory as a field, for the compressed "#MMS MFIELD" blocks.
    virtual MMS::IField* asField() = 0;
};

// The item registry as the task uses it.
class IBackupRegistry {
public:
    virtual ~IBackupRegistry() = default;
    // Brings the pointer in line with the item at the path: acquires a facade
    // for a published memory when the pointer is null, releases and nulls it
    // for one that is withdrawn.
    virtual uint32_t syncFacade(IBackupFacade** facade, const char* path) = 0;
    virtual uint32_t releaseFacade(IBackupFacade** facade, const char* path) = 0;
};

// The registry the task body works with (null: nothing is ever published).
void setRegistry(IBackupRegistry* registry);
IBackupRegistry* getRegistry();

// Event bits of the task and the acknowledgements it posts.
constexpr uint32_t kEventTick = 0x1;
constexpr uint32_t kEventWriteChanged = 0x100000;
constexpr uint32_t kEventWriteAll = 0x1000000;
constexpr uint32_t kEventWriteForScenes = 0x10000000;
constexpr uint32_t kEventWriteAndPause = 0x20000000;
constexpr uint32_t kEventPause = 0x2000000;
constexpr uint32_t kEventResume = 0x8000000;
constexpr uint32_t kRequestBits =
    kEventWriteChanged | kEventWriteAll | kEventWriteForScenes | kEventWriteAndPause | kEventPause | kEventResume;
// The requests of a show-file load or save, served as they come.
constexpr uint32_t kFileSteps = kEventWriteForScenes | kEventWriteAndPause | kEventPause | kEventResume | kEventWriteAll;
constexpr int32_t kTaskDevctrl = 6;
constexpr int32_t kTaskSubCpu = 17;

constexpr uint32_t kKinds = 5;
constexpr uint32_t kFacades = 200;
constexpr uint32_t kNotReady = 1;

struct Acknowledgement {
    int32_t task;
    uint32_t bits;
};

// The outcome of the write that served the latest request of the
// device-control task, for that task to take into the result of the load or
// save it serves: 0 written, kNotReady when memories were missing and
// nothing was written, a failure when a file or a memory could not be
// written (named in the system log).
struct RequestOutcome {
    uint32_t request = 0;
    uint32_t result = 0;
    uint32_t missing = 0;  // memories not published
    uint32_t failedExports = 0;
};
RequestOutcome getLastRequestOutcome();

// Whether the task has taken a pause and not yet resumed: set as it serves
// the pause, cleared as it serves the resume or starts anew. Lets a caller
// that posted a pause see that it took effect.
bool isPaused();

// The version word of the backup files: "R3.01k" gives 0x9980806B.
uint32_t versionWord(const char* shortVersion);

class Task {
public:
    explicit Task(IBackupRegistry* registry);
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    uint32_t syncFacades();
    void releaseFacades();
    bool isReady() const { return ready_; }
    uint32_t presentCount() const;
    // Mode 0 changed kinds, 1 every kind but status, 2 every kind. Answers 0,
    // the last failure, or kNotReady (nothing written).
    uint32_t writeBackups(uint32_t mode);
    bool isKindChanged(uint32_t kind);
    uint32_t tick(uint32_t ms);
    // Serves the request bits in the order of the task's event table and
    // answers the acknowledgements to post.
    std::vector<Acknowledgement> handleEvents(uint32_t bits);
    // The task loop's part: bits taken while the task does not run stay
    // pending and are served once it runs again, so that no request of the
    // device-control task goes unanswered.
    std::vector<Acknowledgement> serve(uint32_t bits, bool running);
    uint32_t pending() const { return pending_; }

    bool isSuspended() const { return suspended_; }
    uint32_t fileNumber(uint32_t kind) const { return kind < kKinds ? fileNumber_[kind] : 0; }
    uint32_t version() const { return version_; }
    uint32_t elapsed() const { return elapsed_; }

    struct Slot;

private:
    uint32_t writeKind(uint32_t kind, const char* backupFolder, uint32_t* failedExports);
    void record(uint32_t request, uint32_t result);

    IBackupRegistry* registry_;
    std::vector<Slot> slots_;
    uint32_t fileNumber_[kKinds] = {1, 1, 1, 1, 1};
    uint32_t version_ = 0;
    uint32_t elapsed_ = 0;
    uint32_t lastFailedExports_ = 0;
    uint32_t pending_ = 0;
    bool ready_ = false;
    bool suspended_ = false;
};

} // namespace HistoryBackup

// The task body bound to the kernel's HISTBCK row.
int histbck_main(const char* parentName, const char* ownName, void* startArgument);
