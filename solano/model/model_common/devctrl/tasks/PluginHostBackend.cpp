#include "PluginHostBackend.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "Broker.h"
#include "DevCtrlCommon.h"
#include "RackTypes.h"
#include "TaskBodies.h"
#include "callbacks/HostCallbacks.h"
#include "olib_OVariant.h"
#include "rack/HostBuilder.h"
#include "rack/RackController.h"
#include "requests/RackRequests.h"
#include "settings/Settings.h"
#include "PluginHostBackendDetail.h"

namespace DeviceControl {

using RackAddress = KestrelHost::MemoryAddress;
using KestrelHost::MemoryValue;
using KestrelHost::RackSlotRecord;
using KestrelHost::WriteOptions;

using detail::kFailed;
using detail::kMaxLevels;
using detail::kNoneLeft;

namespace {

constexpr const char* kKx40PluginFolder = "KX40/Plugins/CoralRack/Win32";
constexpr uint32_t kGeqRacks = 48;

uint32_t pathLength(const char* path)
{
    return uint32_t(std::strlen(path));
}

// Goes over every element of a parameter (one index per level given in
// `sizes`), clearing the task's change marks; true when any was set.
bool anyChangedByPath(IFacade* f, const char* path, const std::vector<uint32_t>& n)
{
    // One index per level of the path; the levels past the counted ones
    // (single collections, the parameter itself) stay at 0.
    std::vector<uint32_t> at(kMaxLevels, 0);
    bool any = false;
    for (;;) {
        uint8_t c = 0;
        const Result r = f->isChanged(&c, nullptr, path, pathLength(path), at.data(), uint32_t(at.size()), true);
        if (r & 0x80000000u)
            return any;  // a memory without the parameter has nothing changed
        any = any || c != 0;
        size_t level = n.size();
        while (level > 0) {
            --level;
            if (++at[level] < n[level])
                break;
            at[level] = 0;
            if (level == 0)
                return any;
        }
        if (n.empty())
            return any;
    }
}

// The walk of anyChangedByPath over the parameter's node ids, looked up
// once. A collection element of a counted level whose own mark is not set
// has no mark below it: its elements are passed over without asking each.
// Every element that is asked is asked in the same order as by path.
struct MarkWalk {
    IFacade* f;
    const uint32_t* ids;
    uint32_t levels;
    const std::vector<uint32_t>& n;
    uint32_t at[kMaxLevels];
    bool any;

    // False once an element could not be asked: the walk ends there, as by path.
    bool walk(size_t level)
    {
        if (level == n.size()) {
            uint8_t c = 0;
            if (f->isChangedById(&c, nullptr, ids, at, levels, true) & 0x80000000u)
                return false;
            any = any || c != 0;
            return true;
        }
        for (uint32_t i = 0; i < n[level]; ++i) {
            at[level] = i;
            uint8_t c = 1;
            // A collection that cannot answer is asked element by element.
            if (level + 1 < levels
                && (f->checkChangedFlags(&c, nullptr, ids, at, uint32_t(level + 1), 0) & 0x80000000u) == 0
                && c == 0)
                continue;
            if (!walk(level + 1))
                return false;
        }
        at[level] = 0;
        return true;
    }
};

bool anyChanged(IFacade* f, const char* path, std::initializer_list<uint32_t> sizes)
{
    if (!f)
        return false;
    const std::vector<uint32_t> n(sizes);
    uint32_t ids[kMaxLevels] = {};
    uint32_t levels = 0;
    bool fits = (f->getNodeIds(ids, &levels, kMaxLevels, nullptr, path, pathLength(path)) & 0x80000000u) == 0
                && levels > n.size() && !n.empty();
    // Counts beyond the memory's arrays end the walk by path at the first
    // element out of range: that walk is kept for them as it is.
    for (size_t k = 0; fits && k < n.size(); ++k) {
        uint32_t size = 0;
        fits = (f->getArraySizeById(&size, nullptr, ids, uint32_t(k + 1)) & 0x80000000u) == 0 && n[k] <= size;
    }
    if (!fits)
        return anyChangedByPath(f, path, n);
    MarkWalk w{f, ids, levels, n, {}, false};
    w.walk(0);
    return w.any;
}

uint32_t arraySize(IFacade* f, const char* path)
{
    uint32_t n = 0;
    if (!f || (f->getArraySize(&n, nullptr, path, pathLength(path)) & 0x80000000u))
        return 0;
    return n;
}

int32_t geqSlotSizeOfType(void*, const std::string& type, int32_t* slots)
{
    *slots = type == "Automixer32" ? 16 : type == "Automixer64" ? 32 : 1;
    return 0;
}

// Where the host is pointed while the task has no rack memory: every
// operation fails, so nothing reaches a memory that was given back.
class NoRack final : public KestrelHost::RackMemory {
public:
    int32_t getRootNum(uint32_t*) override { return kFailed; }
    int32_t getRootId(uint32_t, std::string*) override { return kFailed; }
    int32_t getNodeIds(const std::string&, const std::string&, uint32_t, std::vector<uint32_t>*) override
    {
        return kFailed;
    }
    int32_t testChangeFlag(const std::string&, const RackAddress&, bool, bool* flagged) override
    {
        if (flagged)
            *flagged = false;
        return kFailed;
    }
    int32_t clearChangeFlags(const std::string&, const RackAddress&) override { return kFailed; }
    int32_t isRootChanged(const std::string&, bool* changed) override
    {
        if (changed)
            *changed = false;
        return kFailed;
    }
    int32_t nextChangedElement(const std::string&, const RackAddress*, RackAddress*, MemoryValue*) override
    {
        return kNoneLeft;
    }
    int32_t getPrm(const std::string&, const RackAddress&, MemoryValue*) override { return kFailed; }
    int32_t getPrmArray(const std::string&, const RackAddress&, uint32_t, uint32_t*) override { return kFailed; }
    int32_t setPrm(const std::string&, const RackAddress&, const MemoryValue&) override { return kFailed; }
    int32_t writePrm(const std::string&, const RackAddress&, const MemoryValue&, const WriteOptions&) override
    {
        return kFailed;
    }
    int32_t exportSlot(const std::string&, const RackAddress&, RackSlotRecord*) override { return kFailed; }
    int32_t importSlot(const std::string&, const RackAddress&, const RackSlotRecord&, const WriteOptions&) override
    {
        return kFailed;
    }
    int32_t swapLocalCopy(bool) override { return 0; }
    int32_t syncLocalCopy(uint32_t) override { return 0; }
};

// A memory of the registry for the length of one call, taken by its name.
class BorrowedFacade {
public:
    explicit BorrowedFacade(const char* path) : path_(path)
    {
        if (Broker::getInstance().acquireFacade(&facade_, path, 0, 0, 0, 0) != 0)
            facade_ = nullptr;
    }
    ~BorrowedFacade()
    {
        if (facade_)
            Broker::getInstance().releaseFacade(&facade_, path_);
    }
    BorrowedFacade(const BorrowedFacade&) = delete;
    BorrowedFacade& operator=(const BorrowedFacade&) = delete;
    IFacade* get() const { return facade_; }

private:
    const char* path_;
    IFacade* facade_ = nullptr;
};

// What stays of a plug-in that goes: the courses' touch-and-turn pins in
// "Console" and the slot's key-in patches in the mixing memory the request
// addresses (the preview mixing for a non-zero selector).
constexpr const char* kPinningPath = "Course/Kestrel/TouchAndTurn/Parameter/PinningNumber";
constexpr const char* kKeyInPath = "CoralRack/Slot/KeyInInput/Patch/Source";

int32_t readPin(void* context, int32_t course, int32_t half, uint32_t* value)
{
    auto* console = static_cast<IFacade*>(context);
    const uint32_t at[kMaxLevels] = {uint32_t(course), 0, 0, 0, uint32_t(half)};
    OVariant v;
    const Result r =
        console->getPrm(&v, nullptr, nullptr, kPinningPath, pathLength(kPinningPath), at, kMaxLevels, false);
    if (r & 0x80000000u)
        return int32_t(r);
    *value = uint32_t(v.getInteger());
    return 0;
}

int32_t writePin(void* context, int32_t course, int32_t half, uint32_t value)
{
    auto* console = static_cast<IFacade*>(context);
    const uint32_t at[kMaxLevels] = {uint32_t(course), 0, 0, 0, uint32_t(half)};
    const Result r = console->setPrm(OVariant(value), nullptr, kPinningPath, pathLength(kPinningPath), at,
                                     kMaxLevels, false, 0, 0, nullptr);
    return (r & 0x80000000u) ? int32_t(r) : 0;
}

int32_t writeKeyIn(void* context, int32_t rack, int32_t slot, int32_t side, uint32_t value)
{
    auto* mixing = static_cast<IFacade*>(context);
    const uint32_t at[kMaxLevels] = {uint32_t(rack), uint32_t(slot), uint32_t(side)};
    const Result r = mixing->setPrm(OVariant(value), nullptr, kKeyInPath, pathLength(kKeyInPath), at, kMaxLevels,
                                    false, 0, 0, nullptr);
    return (r & 0x80000000u) ? int32_t(r) : 0;
}

int32_t clearPinnedParameters(void*, int32_t rack, int32_t slot)
{
    BorrowedFacade console(KestrelFunc::consoleRootName());
    if (!console.get())
        return kFailed;
    return KestrelFunc::clearPinningOf(rack, slot, &readPin, &writePin, console.get());
}

int32_t clearKeyInPatches(void*, int32_t rack, int32_t slot, int32_t selector)
{
    BorrowedFacade mixing(KestrelFunc::mixingRootName(selector));
    if (!mixing.get())
        return kFailed;
    return KestrelFunc::clearKeyInPatchOf(rack, slot, &writeKeyIn, mixing.get());
}

class Kx40Host;
void forgetHost(Kx40Host* host);

// The task's controller over the host's rack controller.
class Kx40Controller final : public KestrelHost::Controller {
public:
    Kx40Controller(Kx40Host& host, KestrelHost::HostBuilder& builder, int32_t taskId,
                   KestrelHost::RackMemory* rack, int32_t racks)
        : host_(host), controller_(builder, taskId, nullptr, rack, racks)
    {
    }
    uint32_t processChanges(uint32_t, uint32_t unmountEmpty, uint32_t checkExisting, uint8_t* changed) override
    {
        return uint32_t(controller_.processChanges(nullptr, int32_t(unmountEmpty), int32_t(checkExisting), changed));
    }
    uint32_t setMode(int32_t running, int32_t rate) override { return uint32_t(controller_.setMode(running, rate)); }
    uint32_t hasPendingChange(uint8_t* pending) override { return uint32_t(controller_.hasPendingChange(pending)); }
    uint32_t synchronize(uint32_t, uint32_t) override { return uint32_t(controller_.synchronize(nullptr, false)); }
    uint32_t switchRack(IFacade* rack) override;

private:
    Kx40Host& host_;
    KestrelHost::RackController controller_;
};

// The built host: the host builder, the views of the rack memories it
// was shown and the racks' count.
class Kx40Host final : public KestrelHost::Builder {
public:
    Kx40Host(IFacade* console, int32_t racks) : console_(console), racks_(racks) {}
    ~Kx40Host() override
    {
        forgetHost(this);
        builder_.close();
    }

    KestrelHost::HostBuilder& builder() { return builder_; }
    int32_t racks() const { return racks_; }
    IFacade* console() const { return console_; }

    KestrelHost::RackMemory* memoryFor(IFacade* rack)
    {
        if (!rack)
            return &noRack_;
        std::lock_guard<std::mutex> lock(mutex_);
        auto& m = memories_[rack];
        if (!m)
            m = std::make_unique<FacadeRackMemory>(rack);
        return m.get();
    }

    uint32_t switchRack(IFacade* rack) override
    {
        KestrelHost::RackMemory* memory = memoryFor(rack);
        builder_.setRackFacade(memory);
        if (KestrelHost::RackMemoryCallback* callback = callback_.load())
            callback->setRackFacade(memory);
        return 0;
    }

    void setCallback(KestrelHost::RackMemoryCallback* callback) { callback_ = callback; }
    KestrelHost::RackMemoryCallback* callback() const { return callback_.load(); }

    KestrelFunc::RackAccess access()
    {
        KestrelFunc::RackAccess a;
        a.host = &builder_;
        a.rack = builder_.rackFacade();
        a.callback = callback_.load();
        a.rackCount = racks_;
        a.clearPinning = &clearPinnedParameters;
        a.clearKeyInPatch = &clearKeyInPatches;
        return a;
    }

private:
    KestrelHost::HostBuilder builder_;
    IFacade* console_;
    int32_t racks_;
    std::mutex mutex_;
    std::map<IFacade*, std::unique_ptr<FacadeRackMemory>> memories_;
    NoRack noRack_;
    // Set by the host task, read by the console's queries from their own tasks.
    std::atomic<KestrelHost::RackMemoryCallback*> callback_{nullptr};
};

uint32_t Kx40Controller::switchRack(IFacade* rack)
{
    return uint32_t(controller_.switchRack(host_.memoryFor(rack)));
}

class Kx40Backend final : public KestrelHost::HostBackend {
public:
    KestrelHost::Builder* makeBuilder(KestrelHost::CEditorGuiCallback*, IFacade* console, IFacade* rack,
                                      const std::string& pluginFolder) override
    {
        // The task names the plug-in folder beside the program; the host is
        // started from the program folder and finds that same folder.
        const std::string suffix(kKx40PluginFolder);
        if (!rack || pluginFolder.size() < suffix.size()
            || pluginFolder.compare(pluginFolder.size() - suffix.size(), suffix.size(), suffix) != 0) {
            devctrl_log(2, 0x80000000, "No plug-in folder for the host: [%s]", pluginFolder.c_str());
            return nullptr;
        }
        const int32_t racks = int32_t(arraySize(rack, "CoralRack2"));
        if (racks <= 0) {
            devctrl_log(2, 0x80000000, "The rack memory has no Coral racks");
            return nullptr;
        }
        auto host = std::unique_ptr<Kx40Host>(new (std::nothrow) Kx40Host(console, racks));
        if (!host)
            return nullptr;
        const int32_t r = KestrelHost::startKx40Host(pluginFolder.substr(0, pluginFolder.size() - suffix.size()),
                                                     racks, KestrelHost::RackTableVariant::Full,
                                                     host->memoryFor(rack), &host->builder());
        // Only a host that runs with its catalogue is handed out: the task
        // marks the racks initialised on it.
        if (r != 0) {
            devctrl_log(2, uint32_t(r), "The plug-in host did not start from [%s]", pluginFolder.c_str());
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = host.get();
        return host.release();
    }

    KestrelHost::Controller* makeController(int32_t taskId, Kestrel::PlatformAdapter*, IFacade* rack) override
    {
        Kx40Host* host = current();
        if (!host || !rack)
            return nullptr;
        return new (std::nothrow) Kx40Controller(*host, host->builder(), taskId, host->memoryFor(rack), host->racks());
    }

    void* createMMSCallback(IFacade* console, IFacade* rack) override
    {
        Kx40Host* host = current();
        if (!host || !rack)
            return nullptr;
        auto* callback = new (std::nothrow) KestrelHost::RackMemoryCallback(
            host->memoryFor(rack), host->racks(), [console](const std::string& text) {
                if (!console)
                    return kFailed;
                const uint32_t first[kMaxLevels] = {};
                return int32_t(console->setPrm(OVariant(text.c_str(), uint32_t(text.size())), nullptr,
                                               "ChangeDialAddress/Name", pathLength("ChangeDialAddress/Name"),
                                               first, kMaxLevels, false, 0, 0, nullptr));
            });
        if (callback && !callback->isOpen()) {
            delete callback;
            return nullptr;
        }
        if (callback)
            host->setCallback(callback);
        return callback;
    }

    void releaseMMSCallback(void* callback) override
    {
        if (Kx40Host* host = current(); host && host->callback() == callback)
            host->setCallback(nullptr);
        delete static_cast<KestrelHost::RackMemoryCallback*>(callback);
    }

    bool isGeqPatchChanged(IFacade* mixing) override
    {
        return anyChanged(mixing, "GEQRack2/AB/Patch/Source", {kGeqRacks, 2});
    }
    bool isGeqTypeChanged(IFacade* mixing) override { return anyChanged(mixing, "GEQRack2/Type", {kGeqRacks}); }
    bool isRackInputPatchChanged(IFacade* mixing) override
    {
        const uint32_t units = arraySize(mixing, "CoralRack");
        return units > 0 && anyChanged(mixing, "CoralRack/Slot/InputPort/Patch/Source", {units, 16, 2});
    }

    uint32_t updateResourceMeter(IFacade* console, IFacade*, IFacade* mixing) override
    {
        Kx40Host* host = current();
        if (!host)
            return 0x80000000;
        KestrelFunc::RackAccess access = host->access();
        KestrelFunc::RackUsage effect;
        const int32_t effectCode = KestrelFunc::effectRackUsage(access, &effect);
        if (!mixing)
            return 0x80000000;
        std::vector<std::string> types;
        for (uint32_t rack = 0; rack < kGeqRacks; ++rack) {
            OVariant v;
            const uint32_t at[kMaxLevels] = {rack};
            if (mixing->getPrm(&v, nullptr, nullptr, "GEQRack2/Type", pathLength("GEQRack2/Type"), at, kMaxLevels,
                               false)
                & 0x80000000u)
                return 0x80000000;
            const char* text = v.getString();
            types.push_back(text ? text : "");
        }
        KestrelFunc::RackUsage geq;
        const int32_t r = KestrelFunc::countRackUsage(types, kGeqRacks, 1, &geqSlotSizeOfType, nullptr, true, &geq);
        if (r < 0 || !console)
            return uint32_t(r);
        const auto put = [console](const char* path, uint32_t value) {
            const uint32_t first[kMaxLevels] = {};
            console->setPrm(OVariant(value), nullptr, path, pathLength(path), first, kMaxLevels, false, 0, 0, nullptr);
        };
        if (effectCode >= 0) {
            put("CoralRack/ResourceMeter/Effect/MaximumSlot", effect.total);
            put("CoralRack/ResourceMeter/Effect/UsedSlot", effect.used);
            put("CoralRack/ResourceMeter/Effect/MaximumMountableSlot", effect.longestFree);
        }
        put("CoralRack/ResourceMeter/GEQ/MaximumSlot", geq.total);
        put("CoralRack/ResourceMeter/GEQ/UsedSlot", geq.used);
        put("CoralRack/ResourceMeter/GEQ/MaximumMountableSlot", geq.longestFree);
        return uint32_t(r);
    }

    uint32_t getTempoSyncParameter(int32_t rack, int32_t side, int32_t plugin, uint32_t* index) override
    {
        Kx40Host* host = current();
        if (!host || !index)
            return 0x80000000;
        KestrelFunc::RackAccess access = host->access();
        uint32_t tempo = 0;
        int32_t found = -1;
        const int32_t r = KestrelFunc::getTempoSyncParameter(access, rack, plugin, side, &tempo, &found);
        if (r < 0 || found < 0)
            return 0x80000000;
        *index = uint32_t(found);
        return 0;
    }

    // The editors call it from the host's own threads: the mixing memory is
    // borrowed for the write, never taken from the task, which may give its
    // facade back meanwhile.
    uint32_t setTempoBpm(int32_t rack, int32_t side, int32_t plugin, float bpm) override
    {
        Kx40Host* host = current();
        if (!host)
            return 0x80000000;
        BorrowedFacade borrowed(KestrelFunc::mixingRootName(0));
        IFacade* mixing = borrowed.get();
        if (!mixing)
            return 0x80000000;
        KestrelFunc::RackAccess access = host->access();
        uint32_t tempo = 0;
        const int32_t r = KestrelFunc::getTempoAssign(access, &tempo, rack, plugin, side);
        if (r < 0 || tempo == 0)
            return 0x80000000;
        // An assignment of t + 1 follows tempo t; 0 follows none.
        const uint32_t at[kMaxLevels] = {tempo - 1};
        return mixing->setPrm(OVariant(bpm), nullptr, "Tempo/Bpm", pathLength("Tempo/Bpm"), at, kMaxLevels, false, 0, 0,
                                    nullptr);
    }

    bool access(KestrelFunc::RackAccess* out)
    {
        Kx40Host* host = current();
        if (!host || !out)
            return false;
        *out = host->access();
        return true;
    }

    // The task deletes its builder when it stops: the backend forgets it then.
    void forget(Kx40Host* host)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (current_ == host)
            current_ = nullptr;
    }

private:
    Kx40Host* current()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }

    std::mutex mutex_;
    Kx40Host* current_ = nullptr;
};

Kx40Backend& backend()
{
    static Kx40Backend* b = new Kx40Backend;  // reached by host tasks until the process ends
    return *b;
}

void forgetHost(Kx40Host* host)
{
    backend().forget(host);
}

} // namespace

// ---- the rack requests' access to the memories -------------------------------------------

struct RackRequestAccess::Memories {
    BorrowedFacade console{KestrelFunc::consoleRootName()};
    BorrowedFacade mixing{KestrelFunc::mixingRootName(0)};
    BorrowedFacade preview{KestrelFunc::mixingRootName(1)};
    FacadeParameterView consoleView{console.get()};
    FacadeParameterView mixingView{mixing.get()};
    FacadeParameterView previewView{preview.get()};
};

RackRequestAccess::RackRequestAccess() : memories_(new (std::nothrow) Memories)
{
    hasHost_ = backend().access(&access_);
    if (!memories_)
        return;
    const auto viewOf = [](FacadeParameterView& view) -> KestrelFunc::ParameterView* {
        return view.facade() ? &view : nullptr;
    };
    access_.console = viewOf(memories_->consoleView);
    access_.mixing[0] = viewOf(memories_->mixingView);
    access_.mixing[1] = viewOf(memories_->previewView);
}

RackRequestAccess::~RackRequestAccess() = default;

// ---- the backend ------------------------------------------------------------------------

KestrelHost::HostBackend& kx40HostBackend()
{
    return backend();
}

bool kx40HostAccess(KestrelFunc::RackAccess* access)
{
    return backend().access(access);
}

int kx40PluginHostTaskMain(const char* parent, const char* own, void* startArgument)
{
    KestrelHost::setHostBackend(&backend());
    return pluginHostTaskMain(parent, own, startArgument);
}

} // namespace DeviceControl

namespace KestrelFunc {

uint32_t parseRackItem(const OVariant& value, uint32_t* kind, uint32_t* first, uint32_t* second, uint32_t* third)
{
    return DeviceControl::parseRackAssignVariant(value, kind, first, second, third);
}

} // namespace KestrelFunc
