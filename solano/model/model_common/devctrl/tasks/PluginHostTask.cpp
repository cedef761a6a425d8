#include "PluginHostTask.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <new>

#include "Broker.h"
#include "DevCtrlCommon.h"
#include "TaskBodies.h"
#include "olib_OVariant.h"
#include "plfu_paths.h"

namespace KestrelHost {

namespace {

// The host without plug-ins: a controller that accepts every call and never
// has a change pending, a builder that switches nothing, no tempo parameters.
class EmptyController : public Controller {
public:
    uint32_t processChanges(uint32_t, uint32_t, uint32_t, uint8_t* changed) override
    {
        if (changed)
            *changed = 0;
        return 0;
    }
    uint32_t setMode(int32_t, int32_t) override { return 0; }
    uint32_t hasPendingChange(uint8_t* pending) override
    {
        if (pending)
            *pending = 0;
        return 0;
    }
    uint32_t synchronize(uint32_t, uint32_t) override { return 0; }
    uint32_t switchRack(DeviceControl::IFacade*) override { return 0; }
};

class EmptyBuilder : public Builder {
public:
    uint32_t switchRack(DeviceControl::IFacade*) override { return 0; }
};

class EmptyBackend : public HostBackend {
public:
    Builder* makeBuilder(CEditorGuiCallback*, DeviceControl::IFacade*, DeviceControl::IFacade*,
                         const std::string&) override
    {
        return new (std::nothrow) EmptyBuilder;
    }
    Controller* makeController(int32_t, Kestrel::PlatformAdapter*, DeviceControl::IFacade*) override
    {
        return new (std::nothrow) EmptyController;
    }
    void* createMMSCallback(DeviceControl::IFacade*, DeviceControl::IFacade*) override { return nullptr; }
    void releaseMMSCallback(void*) override {}
    bool isGeqPatchChanged(DeviceControl::IFacade*) override { return false; }
    bool isGeqTypeChanged(DeviceControl::IFacade*) override { return false; }
    bool isRackInputPatchChanged(DeviceControl::IFacade*) override { return false; }
    uint32_t updateResourceMeter(DeviceControl::IFacade*, DeviceControl::IFacade*, DeviceControl::IFacade*) override
    {
        return 0;
    }
    uint32_t getTempoSyncParameter(int32_t, int32_t, int32_t, uint32_t*) override { return 0x80000000; }
    uint32_t setTempoBpm(int32_t, int32_t, int32_t, float) override { return 0x80000000; }
};

std::atomic<HostBackend*> g_backend{nullptr};
std::atomic<ViewMessageSink> g_viewSink{nullptr};

// The process-wide host objects: one builder and one MMS callback.
Builder* g_builder = nullptr;
void* g_callback = nullptr;
bool g_preview = false;

} // namespace

void setHostBackend(HostBackend* backend)
{
    g_backend = backend;
}

HostBackend& hostBackend()
{
    static EmptyBackend empty;
    HostBackend* b = g_backend.load();
    return b ? *b : empty;
}

std::recursive_mutex& getHostMutex()
{
    static std::recursive_mutex* mutex = new std::recursive_mutex;  // used by host threads until exit
    return *mutex;
}

void setViewMessageSink(ViewMessageSink sink)
{
    g_viewSink = sink;
}

} // namespace KestrelHost

namespace DeviceControl {

namespace {

constexpr uint32_t kResyncEvent = 0x10000;
constexpr const char* kPluginFolder = "KX40/Plugins/CoralRack/Win32";

const PLATFORM_FACADE_ENTRY kHostFacades[] = {
    {"Console", 8, 1},
    {"Engine00/Setup", 15, 1},
    {"Engine00/Status", 16, 1},
    {"Engine00/CoralRack", 19, 1},
    {"Engine00/Mixing", 16, 1},
    {"Engine00/PreviewCoralRack", 26, 1},
    {"Engine00/PreviewMixing", 23, 1},
};

uint32_t textLength(const char* s)
{
    return uint32_t(std::strlen(s));
}

bool is(const char* a, const char* b)
{
    return a && std::strcmp(a, b) == 0;
}

// The first element of every level: a memory address takes one index per level.
const uint32_t kFirst[8] = {};

bool changed(IFacade* f, const char* path)
{
    uint8_t c = 0;
    return f && f->isChanged(&c, nullptr, path, textLength(path), kFirst, 8, true) == 0 && c != 0;
}

uint32_t readInt(IFacade* f, const char* path, int32_t* value)
{
    OVariant v;
    if (!f || (f->getPrm(&v, nullptr, nullptr, path, textLength(path), kFirst, 8, false) & 0x80000000u))
        return 0x80000000;
    uint8_t ok = 0;
    *value = int32_t(v.getInteger(&ok));
    return ok ? 0 : 0x80000000;
}

uint32_t writeInt(IFacade* f, const char* path, const uint32_t* indices, uint32_t levels, int32_t value)
{
    return f ? f->setPrm(OVariant(int(value)), nullptr, path, textLength(path), indices ? indices : kFirst,
                         indices ? levels : 8, false, 0, 0, nullptr)
             : 0x80000000;
}

// The course update marks of the rack ("Course/Kestrel/Update", 3 x 2).
void setCourseUpdate(IFacade* console)
{
    for (uint32_t course = 0; course < 3; ++course)
        for (uint32_t side = 0; side < 2; ++side) {
            const uint32_t at[3] = {course, 0, side};
            writeInt(console, "Course/Kestrel/Update", at, 3, 1);
        }
}

void resetMountStatus(IFacade* console)
{
    writeInt(console, "Kestrel/Plugin/Mount/Status", nullptr, 0, 0);
}

// The parameters of the mixing memory whose changes the host's rack-patch
// checks take.
constexpr const char* kRackPatchPaths[] = {"GEQRack2/AB/Patch/Source", "GEQRack2/Type",
                                           "CoralRack/Slot/InputPort/Patch/Source"};

constexpr uint32_t kAddressLevels = 8;

struct NodeIds {
    uint32_t ids[kAddressLevels] = {};
    uint32_t levels = 0;
};

// Clears this task's change marks of the memory, but none of the named
// parameters'. Their marks are taken element by element, each under the
// memory's lock, by the checks that act on them; a mark such a parameter
// gets once its check has passed is left for the next wake-up, where a
// clear of the whole memory would take it unseen. The other marks are taken
// as the walk meets them, those of a whole element at once where the element
// holds no named parameter, so that a change written meanwhile to one of the
// named parameters is never among them.
void clearMarksExcept(IFacade* f, const char* const* kept, size_t keptCount)
{
    NodeIds keptNodes[4];
    size_t nodes = 0;
    for (size_t k = 0; k < keptCount && nodes < std::size(keptNodes); ++k) {
        NodeIds& n = keptNodes[nodes];
        if (f->getNodeIds(n.ids, &n.levels, kAddressLevels, nullptr, kept[k], textLength(kept[k])) == 0
            && n.levels > 0)
            ++nodes;
    }
    uint8_t any = 0;
    if (nodes == 0) {
        f->checkChangedFlags(&any, nullptr, nullptr, nullptr, 0, 1);
        return;
    }
    const auto isKept = [&](const uint32_t* ids, uint32_t levels) {
        for (size_t k = 0; k < nodes; ++k)
            if (keptNodes[k].levels == levels && std::equal(ids, ids + levels, keptNodes[k].ids))
                return true;
        return false;
    };
    // The number of leading levels of an element's address that lie on the
    // way to no named parameter: the element there holds none of them, and
    // its marks are taken all at once. `levels` when there is none such.
    const auto freeDepth = [&](const uint32_t* ids, uint32_t levels) {
        for (uint32_t d = 1; d < levels; ++d) {
            bool onWay = false;
            for (size_t k = 0; k < nodes && !onWay; ++k)
                onWay = keptNodes[k].levels > d && std::equal(ids, ids + d, keptNodes[k].ids);
            if (!onWay)
                return d;
        }
        return levels;
    };
    // The walk goes on from the element it last gave, so it ends whether or
    // not that element's mark was taken.
    uint32_t ids[kAddressLevels] = {};
    uint32_t indices[kAddressLevels] = {};
    uint32_t levels = 0;
    while ((f->getNextChangedAddressById(ids, indices, &levels, kAddressLevels, nullptr, false) & 0x80000000u) == 0
           && levels > 0) {
        if (isKept(ids, levels))
            continue;
        const uint32_t depth = freeDepth(ids, levels);
        if (depth < levels)
            f->checkChangedFlags(&any, nullptr, ids, indices, depth, 1);
        else
            f->isChangedById(&any, nullptr, ids, indices, levels, true);
    }
}

bool isKnownRate(int32_t rate)
{
    return rate == 44100 || rate == 48000 || rate == 88200 || rate == 96000;
}

} // namespace

TaskKestrelHost::TaskKestrelHost()
{
    cyclic_.initialMs = 0;
    cyclic_.periodMs = 500;
    cyclic_.bits = kResyncEvent;
}

TaskKestrelHost::~TaskKestrelHost()
{
    delete adapter_;
    delete controller_;
}

uint32_t TaskKestrelHost::getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count)
{
    *events = &cyclic_;
    *count = 1;
    return 0;
}

uint32_t TaskKestrelHost::getEventTimeout(int32_t* ms)
{
    *ms = -1;
    return 0;
}

uint32_t TaskKestrelHost::getEventPattern(uint32_t* pattern)
{
    *pattern = kResyncEvent | kEventHostSync;
    return 0;
}

uint32_t TaskKestrelHost::onCommand(KRNL_COMMAND* command)
{
    return command ? 0 : 0x80000000;
}

void TaskKestrelHost::getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count)
{
    *list = kHostFacades;
    *count = uint32_t(std::size(kHostFacades));
}

void TaskKestrelHost::onStart()
{
    KestrelHost::g_builder = nullptr;
}

void TaskKestrelHost::onStop()
{
    delete adapter_;
    adapter_ = nullptr;
    delete controller_;
    controller_ = nullptr;
    if (KestrelHost::g_callback) {
        KestrelHost::hostBackend().releaseMMSCallback(KestrelHost::g_callback);
        KestrelHost::g_callback = nullptr;
    }
    delete KestrelHost::g_builder;
    KestrelHost::g_builder = nullptr;
}

bool TaskKestrelHost::isHostBuilt() const
{
    return KestrelHost::g_builder != nullptr;
}

bool TaskKestrelHost::isConnecting()
{
    return sysif_isConnecting(getSysInfo());
}

void TaskKestrelHost::selectActiveMemories()
{
    activeRack_ = preview_ ? previewRack_ : rack_;
    activeMixing_ = preview_ ? previewMixing_ : mixing_;
}

// --- facades ---------------------------------------------------------------------------

IFacade** TaskKestrelHost::facadeSlot(const char* rootName)
{
    static const struct {
        const char* rootName;
        IFacade* TaskKestrelHost::*slot;
    } kSlots[] = {
        {"Console", &TaskKestrelHost::console_},
        {"Engine00/Setup", &TaskKestrelHost::setup_},
        {"Engine00/Status", &TaskKestrelHost::status_},
        {"Engine00/Mixing", &TaskKestrelHost::mixing_},
        {"Engine00/PreviewMixing", &TaskKestrelHost::previewMixing_},
    };
    for (const auto& s : kSlots)
        if (is(rootName, s.rootName))
            return &(this->*s.slot);
    return nullptr;
}

void TaskKestrelHost::onFacadeAttached(const char* rootName, IFacade* facade)
{
    if (IFacade** slot = facadeSlot(rootName))
        *slot = facade;
    else if (is(rootName, "Engine00/CoralRack") || is(rootName, "Engine00/PreviewCoralRack")) {
        (is(rootName, "Engine00/CoralRack") ? rack_ : previewRack_) = facade;
        // The host works on a private copy of the rack, kept aside until a
        // block of changes is processed.
        if (facade && facade->createLocalCopy() == 0)
            facade->swapLocalCopy(false);
        selectActiveMemories();
        followActiveRack();
    }
    selectActiveMemories();
    startHostWhenReady();
}

// The host writes into the console's memories as it starts, and it mounts
// from the scene and library state: it waits until device control reports
// its scene list ready, which it does once the memories and their links are
// in place.
bool TaskKestrelHost::deviceControlReady()
{
    uint32_t ready = 0;
    return getSysInfo()->getInt("Snapshot", 0, "ListReady", 0, &ready) == 0 && ready == 1;
}

void TaskKestrelHost::startHostWhenReady()
{
    if (!deviceControlReady())
        return;
    if (console_ && setup_ && status_ && activeRack_ && previewRack_) {
        const bool fresh = !isHostBuilt();
        if (buildHost() != 0)
            return;
        if (!KestrelHost::g_callback && console_ && rack_)
            KestrelHost::g_callback = KestrelHost::hostBackend().createMMSCallback(console_, rack_);
        if (running_ == 0 && rate_ == 0)
            applyWordClock();
        // The other tasks take "Kestrel/Initialized" as the sign that the
        // racks play and start writing to them and mounting through the
        // host: only a host with its callback and its clock (or a clock that
        // waits for the connection to end) is reported, so that nothing
        // written from then on meets the host's first full pass.
        if (fresh)
            writeInt(console_, "Kestrel/Initialized", nullptr, 0, 1);
    }
}

void TaskKestrelHost::onFacadeDetached(const char* rootName, IFacade* facade)
{
    if (is(rootName, "Engine00/CoralRack") || is(rootName, "Engine00/PreviewCoralRack")) {
        if (facade)
            facade->deleteLocalCopy();
        (is(rootName, "Engine00/CoralRack") ? rack_ : previewRack_) = nullptr;
        selectActiveMemories();
        followActiveRack();
    } else if (IFacade** slot = facadeSlot(rootName)) {
        *slot = nullptr;
    }
    selectActiveMemories();
}

// A running host never keeps a rack memory the task has given back: it
// follows the active rack as it comes and goes (none while it is away).
void TaskKestrelHost::followActiveRack()
{
    if (!KestrelHost::g_builder && !controller_)
        return;
    std::lock_guard<std::recursive_mutex> lock(KestrelHost::getHostMutex());
    if (KestrelHost::g_builder)
        KestrelHost::g_builder->switchRack(activeRack_);
    if (controller_)
        controller_->switchRack(activeRack_);
}

uint32_t TaskKestrelHost::buildHost()
{
    if (KestrelHost::g_builder)
        return 0;
    if (!console_ || !activeRack_)
        return 0x80000000;
    std::string folder;
    char base[PLFU_PATH_SIZE] = {};
    char name[PLFU_NAME_PATH_SIZE] = {};
    if (plfu_getProgramFolder(base, sizeof base, name, sizeof name) == 0 && base[0])
        folder = std::string(base) + kPluginFolder;
    KestrelHost::HostBackend& backend = KestrelHost::hostBackend();
    KestrelHost::g_builder = backend.makeBuilder(this, console_, activeRack_, folder);
    // A host that could not be built leaves "Kestrel/Initialized" as it is
    // and is tried again with the next memory that comes.
    if (KestrelHost::g_builder == nullptr) {
        devctrl_log(2, 0x80000000, "The plug-in host could not be built from [%s]", folder.c_str());
        return 0x80000000;
    }
    if (!adapter_)
        adapter_ = new (std::nothrow) Kestrel::PlatformAdapter;
    int32_t task = 0;
    getTaskId(&task);
    if (!controller_)
        controller_ = backend.makeController(task ? task : 14, adapter_, activeRack_);
    {
        std::lock_guard<std::recursive_mutex> lock(KestrelHost::getHostMutex());
        if (controller_) {
            controller_->processChanges(0, 0, 0, nullptr);
            if (running_ != 0 || rate_ != 0) {
                if (!isConnecting()) {
                    restartController(running_, rate_);
                    pendingClock_ = 0;
                    reportReady(true);
                } else {
                    pendingClock_ = 1;
                }
            }
        }
    }
    return 0;
}

uint32_t TaskKestrelHost::reportReady(bool ready)
{
    KRNL_REQUEST_PARAMS p;
    p.p0 = ready ? 1 : 0;
    return sendRequest(13, &p);
}

uint32_t TaskKestrelHost::restartController(int32_t running, int32_t rate)
{
    controller_->processChanges(0, 1, 0, nullptr);
    return controller_->setMode(running, rate);
}

// --- the word clock -----------------------------------------------------------------------

uint32_t TaskKestrelHost::getWordClockRate(int32_t* running, int32_t* rate)
{
    *running = 1;
    *rate = 96000;
    if (!setup_ || !status_)
        return 0;
    OVariant source;
    if (setup_->getPrm(&source, nullptr, nullptr, "WordClock/Source", textLength("WordClock/Source"), kFirst, 8, false)
        == 0) {
        const char* text = source.getString();
        if (!text)
            text = "";
        static const struct {
            const char* name;
            int32_t rate;
        } kInternal[] = {{"INT44100", 44100}, {"INT48000", 48000}, {"INT88200", 88200}, {"INT96000", 96000}};
        for (const auto& k : kInternal)
            if (std::strcmp(text, k.name) == 0) {
                *rate = k.rate;
                return 0;
            }
    }
    int32_t fs = 0, lock = 0;
    if (readInt(status_, "WordClock/LockFs", &fs) == 0 && readInt(status_, "WordClock/LockStatus", &lock) == 0
        && lock == 1 && isKnownRate(fs))
        *rate = fs;
    return 0;
}

uint32_t TaskKestrelHost::applyWordClock()
{
    if (!controller_ || !setup_ || !status_)
        return 0x80000000;
    int32_t running = 0, rate = 0;
    getWordClockRate(&running, &rate);
    if (running == running_ && rate == rate_)
        return 0x80000000;
    std::lock_guard<std::recursive_mutex> lock(KestrelHost::getHostMutex());
    running_ = running;
    rate_ = rate;
    if (isConnecting()) {
        // Kept to be applied once the connection ends (applyPendingClock).
        pendingClock_ = 1;
        return 0x80000000;
    }
    return switchClock(running, rate);
}

// The controller is stopped before it takes a running clock, so that a
// controller already running at another rate takes the new one.
uint32_t TaskKestrelHost::switchClock(int32_t running, int32_t rate)
{
    if (running) {
        controller_->processChanges(0, 1, 0, nullptr);
        reportReady(false);
        controller_->setMode(0, rate);
    } else {
        reportReady(false);
    }
    uint32_t r = controller_->setMode(running, rate);
    if (running)
        r = reportReady(true);
    pendingClock_ = 0;
    return r;
}

uint32_t TaskKestrelHost::applyPendingClock()
{
    if (!pendingClock_ || (running_ == 0 && rate_ == 0) || !controller_ || isConnecting())
        return 0;
    std::lock_guard<std::recursive_mutex> lock(KestrelHost::getHostMutex());
    return switchClock(running_, rate_);
}

void TaskKestrelHost::onSysInfoChanged(SysInfo*)
{
    if (!KestrelHost::g_builder)
        startHostWhenReady();
    applyPendingClock();
}

// --- changes ----------------------------------------------------------------------------------

void TaskKestrelHost::onFacadeChanged(const char* rootName, IFacade* facade)
{
    KestrelHost::HostBackend& backend = KestrelHost::hostBackend();
    bool resync = false;
    if ((is(rootName, "Engine00/Setup") && changed(facade, "WordClock/Source"))
        || (is(rootName, "Engine00/Status")
            && (changed(facade, "WordClock/LockFs") | changed(facade, "WordClock/LockStatus"))))
        applyWordClock();
    if (facade && facade == activeRack_ && controller_) {
        std::lock_guard<std::recursive_mutex> lock(KestrelHost::getHostMutex());
        uint8_t pending = 0;
        if (controller_->hasPendingChange(&pending) == 0) {
            controller_->synchronize(0, updateMode_);
            if (pending) {
                setCourseUpdate(console_);
                resync = true;
            }
        }
    }
    if (facade && facade == activeMixing_ && !resync && !resync_)
        resync = backend.isGeqPatchChanged(facade) || backend.isGeqTypeChanged(facade)
                 || backend.isRackInputPatchChanged(facade);
    if (is(rootName, "Console") && changed(facade, "Preview/Status")) {
        int32_t preview = 0;
        readInt(facade, "Preview/Status", &preview);
        std::lock_guard<std::recursive_mutex> lock(KestrelHost::getHostMutex());
        preview_ = preview != 0 ? 1 : 0;
        selectActiveMemories();
        KestrelHost::g_preview = preview_ != 0;
        if (KestrelHost::g_builder)
            KestrelHost::g_builder->switchRack(activeRack_);
        if (controller_) {
            controller_->switchRack(activeRack_);
            if ((running_ != 0 || rate_ != 0) && !isConnecting()) {
                uint8_t changedReport = 0;
                controller_->processChanges(0, 1, 1, &changedReport);
                controller_->setMode(running_, rate_);
                resync = resync || changedReport == 1;
            }
        }
    }
    if (resync)
        resync_ = 1;
    // A change is acted on once: the memory's marks for this task are cleared,
    // all but those of the parameters the task acts on, which their checks
    // took. A change written to one of them while the task handled the last
    // is still marked for the next wake-up instead of being cleared unseen.
    // The rack the controller follows keeps its marks: the controller takes
    // each as it applies it.
    if (!facade || (facade == activeRack_ && controller_))
        return;
    static const char* const kClock[] = {"WordClock/Source"};
    static const char* const kLock[] = {"WordClock/LockFs", "WordClock/LockStatus"};
    static const char* const kPreview[] = {"Preview/Status"};
    if (is(rootName, "Engine00/Setup"))
        clearMarksExcept(facade, kClock, std::size(kClock));
    else if (is(rootName, "Engine00/Status"))
        clearMarksExcept(facade, kLock, std::size(kLock));
    else if (is(rootName, "Console"))
        clearMarksExcept(facade, kPreview, std::size(kPreview));
    else if (facade == activeMixing_ && !resync_)
        clearMarksExcept(facade, kRackPatchPaths, std::size(kRackPatchPaths));
    else
        // Nothing here is acted on, or a resync is wanted: it runs later on
        // this task and reads the memory as it is then, so it covers every
        // change marked until now.
        clearMarksExcept(facade, nullptr, 0);
}

void TaskKestrelHost::onEvent(uint32_t events)
{
    // A save is about to pack the status memory, whose rack counts must
    // cover every change written before it asked: changes the task has not
    // taken yet are taken now (their marks are set as they are written; in
    // update mode they wait for its end as always), and the resync they or
    // earlier changes want runs at once instead of at the next cycle.
    const bool saveWaits = (events & kEventHostSync) != 0;
    if (saveWaits && !updateMode_)
        syncFacades();
    if ((events & kResyncEvent) || saveWaits)
        resyncNow();
    if (saveWaits)
        krnl_postEvent(kTaskDevctrl, kEventHostSynced);
}

void TaskKestrelHost::resyncNow()
{
    if (!resync_)
        return;
    resync_ = 0;
    resetMountStatus(console_);
    KestrelHost::hostBackend().updateResourceMeter(console_, activeRack_, activeMixing_);
}

void TaskKestrelHost::onNotify200000()
{
    if (initialSyncDone_)
        return;
    initialSyncDone_ = 1;
    KestrelHost::hostBackend().updateResourceMeter(console_, activeRack_, activeMixing_);
}

// --- the plug-in editors -------------------------------------------------------------------------

uint32_t TaskKestrelHost::parameterViewMessage(int32_t, int32_t, int32_t, int32_t value, int32_t first,
                                               int32_t second)
{
    const KestrelHost::ViewMessageSink sink = KestrelHost::g_viewSink.load();
    return sink ? sink("P_PLGPRMView", first, second, value) : 0;
}

uint32_t TaskKestrelHost::parameterChanged(int32_t rack, int32_t side, int32_t plugin, uint32_t index, float value)
{
    KestrelHost::HostBackend& backend = KestrelHost::hostBackend();
    uint32_t tempo = 0;
    const uint32_t r = backend.getTempoSyncParameter(rack, side, plugin, &tempo);
    if (r != 0 || tempo != index)
        return r;
    return backend.setTempoBpm(rack, side, plugin, value);
}

uint32_t TaskKestrelHost::parametersChanged(int32_t rack, int32_t side, int32_t plugin, uint32_t first,
                                            const float* values, uint32_t byteCount)
{
    if (byteCount <= 3 || !values)
        return 0x80000000;
    KestrelHost::HostBackend& backend = KestrelHost::hostBackend();
    uint32_t tempo = 0;
    const uint32_t count = byteCount / 4;
    if (backend.getTempoSyncParameter(rack, side, plugin, &tempo) == 0 && tempo >= first && tempo < first + count)
        return backend.setTempoBpm(rack, side, plugin, values[tempo - first]);
    return 0;
}

int pluginHostTaskMain(const char* parent, const char* own, void*)
{
    TaskKestrelHost task;
    task.run(parent, own);
    return 0;
}

} // namespace DeviceControl
