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

namespace DeviceControl {

using RackAddress = KestrelHost::MemoryAddress;
using KestrelHost::MemoryValue;
using KestrelHost::RackSlotRecord;
using KestrelHost::WriteOptions;

namespace {

constexpr int32_t kFailed = int32_t(0x80000000u);
constexpr int32_t kNoneLeft = int32_t(0x80000007u);
constexpr uint32_t kMaxLevels = 8;
constexpr const char* kKx40PluginFolder = "KX40/Plugins/CoralRack/Win32";
constexpr uint32_t kGeqRacks = 48;

const char* rootArg(const std::string& root)
{
    return root.empty() ? nullptr : root.c_str();
}

bool valid(const RackAddress& at)
{
    return !at.ids.empty() && at.ids.size() == at.indices.size() && at.ids.size() <= kMaxLevels;
}

// A value read from the memory, as text or as a number, the other left empty.
void keepValue(const OVariant& v, MemoryValue* value)
{
    if (v.getType() == OVariant::TYPE_STRING) {
        const char* text = v.getString();
        value->text = text ? text : "";
        value->number = 0;
    } else {
        value->number = v.getInteger();
        value->text.clear();
    }
}

int32_t readValue(IFacade* f, const std::string& root, const RackAddress& at, MemoryValue* value)
{
    if (!f || !value || !valid(at))
        return kFailed;
    OVariant v;
    const Result r = f->getPrmById(&v, nullptr, rootArg(root), at.ids.data(), at.indices.data(),
                                   uint32_t(at.ids.size()), false);
    if (r & 0x80000000u)
        return int32_t(r);
    keepValue(v, value);
    return 0;
}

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

// ---- the rack memory over a facade ----------------------------------------------------

int32_t FacadeRackMemory::getRootNum(uint32_t* count)
{
    return count ? int32_t(facade_->getRootNum(count)) : kFailed;
}

int32_t FacadeRackMemory::getRootId(uint32_t index, std::string* id)
{
    char text[24] = {};
    if (!id || (facade_->getRootId(text, index) & 0x80000000u))
        return kFailed;
    *id = std::string(text, strnlen(text, sizeof text));
    return 0;
}

int32_t FacadeRackMemory::getNodeIds(const std::string& root, const std::string& path, uint32_t maxLevels,
                                     std::vector<uint32_t>* ids)
{
    if (!ids || maxLevels == 0 || maxLevels > kMaxLevels)
        return kFailed;
    uint32_t found[kMaxLevels] = {};
    uint32_t levels = 0;
    const Result r = facade_->getNodeIds(found, &levels, maxLevels, rootArg(root), path.c_str(), uint32_t(path.size()));
    if ((r & 0x80000000u) || levels == 0 || levels > maxLevels)
        return (r & 0x80000000u) ? int32_t(r) : kFailed;
    ids->assign(found, found + levels);
    return 0;
}

int32_t FacadeRackMemory::testChangeFlag(const std::string& root, const RackAddress& at, bool clear, bool* flagged)
{
    if (!flagged)
        return kFailed;
    *flagged = false;
    uint8_t changed = 0;
    Result r = 0;
    if (at.ids.empty()) {
        // The root as a whole: any mark of the client below it. Its marks
        // are cleared element by element as the host takes them.
        r = facade_->checkChangedFlags(&changed, rootArg(root), nullptr, nullptr, 0, 0);
    } else {
        // A parameter element, or anything below a collection element; a
        // clear takes every mark of the range with it.
        if (!valid(at))
            return kFailed;
        r = facade_->checkChangedFlags(&changed, rootArg(root), at.ids.data(), at.indices.data(),
                                       uint32_t(at.ids.size()), clear ? 1 : 0);
    }
    if (r & 0x80000000u)
        return int32_t(r);
    *flagged = changed != 0;
    return 0;
}

int32_t FacadeRackMemory::clearChangeFlags(const std::string& root, const RackAddress& at)
{
    bool ignored = false;
    return testChangeFlag(root, at, true, &ignored);
}

int32_t FacadeRackMemory::isRootChanged(const std::string& root, bool* changed)
{
    if (!changed)
        return kFailed;
    bool flagged = false;
    const int32_t r = testChangeFlag(root, RackAddress{}, false, &flagged);
    if (r < 0)
        return r;
    *changed = flagged;
    return 0;
}

int32_t FacadeRackMemory::nextChangedElement(const std::string& root, const RackAddress* previous,
                                             RackAddress* next, MemoryValue* value)
{
    if (!next || !value)
        return kFailed;
    uint32_t ids[kMaxLevels] = {};
    uint32_t indices[kMaxLevels] = {};
    uint32_t levels = 0;
    if (previous && valid(*previous)) {
        levels = uint32_t(previous->ids.size());
        std::copy(previous->ids.begin(), previous->ids.end(), ids);
        std::copy(previous->indices.begin(), previous->indices.end(), indices);
    }
    OVariant v;
    const Result r =
        facade_->getNextChangedPrmById(&v, nullptr, ids, indices, &levels, kMaxLevels, rootArg(root), true);
    if (r == 0x80000007u || r == 0x80000008u)
        return kNoneLeft;
    if (r & 0x80000000u)
        return int32_t(r);
    next->ids.assign(ids, ids + levels);
    next->indices.assign(indices, indices + levels);
    keepValue(v, value);
    return 0;
}

int32_t FacadeRackMemory::getPrm(const std::string& root, const RackAddress& at, MemoryValue* value)
{
    return readValue(facade_, root, at, value);
}

int32_t FacadeRackMemory::getPrmArray(const std::string& root, const RackAddress& at, uint32_t count,
                                      uint32_t* values)
{
    if (!values || !valid(at))
        return kFailed;
    // The numbers run along the parameter itself when it is an array, else
    // along the collection that holds it ("Parameter/Value").
    uint32_t leafSize = 0;
    facade_->getArraySizeById(&leafSize, rootArg(root), at.ids.data(), uint32_t(at.ids.size()));
    const size_t level = leafSize > 1 || at.indices.size() < 2 ? at.indices.size() - 1 : at.indices.size() - 2;
    RackAddress element = at;
    for (uint32_t i = 0; i < count; ++i) {
        element.indices[level] = at.indices[level] + i;
        MemoryValue v;
        if (const int32_t r = readValue(facade_, root, element, &v); r < 0)
            return r;
        values[i] = v.number;
    }
    return 0;
}

int32_t FacadeRackMemory::write(const std::string& root, const RackAddress& at, const MemoryValue& value,
                                bool notify, const WriteOptions& options)
{
    if (!valid(at))
        return kFailed;
    // The element's own kind decides whether the text or the number is written.
    OVariant current;
    const Result read = facade_->getPrmById(&current, nullptr, rootArg(root), at.ids.data(), at.indices.data(),
                                            uint32_t(at.ids.size()), false);
    if (read & 0x80000000u)
        return int32_t(read);
    const OVariant v = current.getType() == OVariant::TYPE_STRING
                           ? OVariant(value.text.c_str(), uint32_t(value.text.size()))
                           : OVariant(value.number);
    const Result r = facade_->setPrmById(v, rootArg(root), at.ids.data(), at.indices.data(), uint32_t(at.ids.size()),
                                         notify, options.option, options.second, nullptr);
    return (r & 0x80000000u) ? int32_t(r) : 0;
}

int32_t FacadeRackMemory::setPrm(const std::string& root, const RackAddress& at, const MemoryValue& value)
{
    return write(root, at, value, false, WriteOptions{});
}

int32_t FacadeRackMemory::writePrm(const std::string& root, const RackAddress& at, const MemoryValue& value,
                                   const WriteOptions& options)
{
    // The host's own writes do not come back to it as changes.
    return write(root, at, value, false, options);
}

bool FacadeRackMemory::slotChild(const std::string& root, const RackAddress& slot, const char* child, uint32_t side,
                                 uint32_t number, RackAddress* at)
{
    if (slot.indices.size() < 2)
        return false;
    std::vector<uint32_t> ids;
    if (getNodeIds(root, std::string("CoralRack2/PlugIn/") + child, kMaxLevels, &ids) < 0)
        return false;
    at->ids = ids;
    at->indices.assign(ids.size(), 0);
    at->indices[0] = slot.indices[0];
    at->indices[1] = slot.indices[1];
    if (ids.size() >= 4)
        at->indices[2] = side;
    if (ids.size() >= 5)
        at->indices[3] = number;
    return true;
}

int32_t FacadeRackMemory::exportSlot(const std::string& root, const RackAddress& slot, RackSlotRecord* record)
{
    if (!record)
        return kFailed;
    RackAddress at;
    MemoryValue v;
    const auto read = [&](const char* child, uint32_t side, uint32_t number, bool required) -> int32_t {
        if (!slotChild(root, slot, child, side, number, &at))
            return required ? kFailed : 1;
        v = MemoryValue{};
        return readValue(facade_, root, at, &v);
    };
    int32_t r = 0;
    if ((r = read("PluginName", 0, 0, true)) < 0)
        return r;
    record->name = v.text;
    if ((r = read("SlotSize", 0, 0, true)) < 0)
        return r;
    record->slotSize = v.number;
    if ((r = read("ItemNum", 0, 0, true)) < 0)
        return r;
    record->itemNum = v.number;
    for (uint32_t side = 0; side < 2; ++side) {
        RackSlotRecord::Side& s = record->side[side];
        if ((r = read("LR/LibraryName", side, 0, true)) < 0)
            return r;
        s.libraryName = v.text;
        if ((r = read("LR/Bypass", side, 0, true)) < 0)
            return r;
        s.bypass = v.number;
        // A rack memory without tempo assignment has every side unassigned.
        s.tempoAssign = 0;
        if ((r = read("LR/TempoAssign", side, 0, false)) == 0)
            s.tempoAssign = v.number;
        if (!slotChild(root, slot, "LR/Parameter/Value", side, 0, &at))
            return kFailed;
        if ((r = getPrmArray(root, at, 64, s.values)) < 0)
            return r;
    }
    return 0;
}

int32_t FacadeRackMemory::importSlot(const std::string& root, const RackAddress& slot, const RackSlotRecord& record,
                                     const WriteOptions& options)
{
    RackAddress at;
    const auto put = [&](const char* child, uint32_t side, uint32_t number, MemoryValue v, bool required) -> int32_t {
        if (!slotChild(root, slot, child, side, number, &at))
            return required ? kFailed : 0;
        return write(root, at, v, false, options);
    };
    const auto number = [](uint32_t n) {
        MemoryValue v;
        v.number = n;
        return v;
    };
    const auto text = [](const std::string& t) {
        MemoryValue v;
        v.text = t;
        return v;
    };
    int32_t r = 0;
    // The sides first and the name last: a reader that sees the new name
    // finds the values that go with it.
    for (uint32_t side = 0; side < 2 && r >= 0; ++side) {
        const RackSlotRecord::Side& s = record.side[side];
        for (uint32_t i = 0; i < 64 && r >= 0; ++i)
            r = put("LR/Parameter/Value", side, i, number(s.values[i]), true);
        if (r >= 0)
            r = put("LR/Bypass", side, 0, number(s.bypass), true);
        if (r >= 0)
            r = put("LR/TempoAssign", side, 0, number(s.tempoAssign), false);
        if (r >= 0)
            r = put("LR/LibraryName", side, 0, text(s.libraryName), true);
    }
    if (r >= 0)
        r = put("SlotSize", 0, 0, number(record.slotSize), true);
    if (r >= 0)
        r = put("ItemNum", 0, 0, number(record.itemNum), true);
    if (r >= 0)
        r = put("PluginName", 0, 0, text(record.name), true);
    return r;
}

// The host reads the memory itself and takes each change mark as it acts on
// it: a snapshot would carry the marks over without clearing them in the
// memory, and a change written while a pass runs would be lost with the
// snapshot. A pass that meets a memory changing under it runs again.
int32_t FacadeRackMemory::swapLocalCopy(bool)
{
    return 0;
}

int32_t FacadeRackMemory::syncLocalCopy(uint32_t)
{
    return 0;
}

// ---- the memories as the rack requests see them -----------------------------------------

bool FacadeParameterView::place(const std::string& path, const std::vector<uint32_t>& indices, uint32_t* at) const
{
    if (!facade_ || path.empty())
        return false;
    size_t given = 0;
    uint32_t level = 0;
    for (size_t end = 0; end != std::string::npos; ++level) {
        end = path.find('/', end + 1);
        if (level == kMaxLevels)
            return false;
        uint32_t size = 0;
        const uint32_t length = uint32_t(end == std::string::npos ? path.size() : end);
        if (facade_->getArraySize(&size, nullptr, path.c_str(), length) & 0x80000000u)
            return false;
        at[level] = size > 1 && given < indices.size() ? indices[given++] : 0;
    }
    for (; level < kMaxLevels; ++level)
        at[level] = 0;
    return given == indices.size();
}

int32_t FacadeParameterView::read(const std::string& path, const std::vector<uint32_t>& indices, MemoryValue* value)
{
    uint32_t at[kMaxLevels];
    if (!value || !place(path, indices, at))
        return kFailed;
    OVariant v;
    const Result r = facade_->getPrm(&v, nullptr, nullptr, path.c_str(), uint32_t(path.size()), at, kMaxLevels, false);
    if (r & 0x80000000u)
        return int32_t(r);
    keepValue(v, value);
    return 0;
}

int32_t FacadeParameterView::write(const std::string& path, const std::vector<uint32_t>& indices,
                                   const MemoryValue& value, uint32_t option, uint32_t)
{
    uint32_t at[kMaxLevels];
    if (!place(path, indices, at))
        return kFailed;
    // The element's own kind decides what is written; a signed element takes
    // the number as the signed value it stands for.
    OVariant current;
    const uint32_t length = uint32_t(path.size());
    Result r = facade_->getPrm(&current, nullptr, nullptr, path.c_str(), length, at, kMaxLevels, false);
    if (r & 0x80000000u)
        return int32_t(r);
    OVariant v;
    switch (current.getType()) {
    case OVariant::TYPE_STRING:
        v = OVariant(value.text.c_str(), uint32_t(value.text.size()));
        break;
    case OVariant::TYPE_INT:
        v = OVariant(int(int32_t(value.number)));
        break;
    case OVariant::TYPE_FLOAT:
        v = OVariant(float(int32_t(value.number)));
        break;
    default:
        v = OVariant(static_cast<unsigned int>(value.number));
        break;
    }
    // Every other client of the memory hears of the change; the writer
    // itself does not.
    r = facade_->setPrm(v, nullptr, path.c_str(), length, at, kMaxLevels, false, option, 0, nullptr);
    return (r & 0x80000000u) ? int32_t(r) : 0;
}

int32_t FacadeParameterView::defaultOf(const std::string& path, const std::vector<uint32_t>& indices,
                                       MemoryValue* value)
{
    uint32_t at[kMaxLevels];
    if (!value || !place(path, indices, at))
        return kFailed;
    OVariant v;
    const Result r = facade_->getPrmDefault(&v, nullptr, path.c_str(), uint32_t(path.size()), at, kMaxLevels);
    if (r & 0x80000000u)
        return int32_t(r);
    keepValue(v, value);
    return 0;
}

int32_t FacadeParameterView::testChanged(const std::string& path, const std::vector<uint32_t>& indices,
                                         bool* flagged)
{
    uint32_t at[kMaxLevels];
    if (!flagged || !place(path, indices, at))
        return kFailed;
    *flagged = false;
    uint8_t changed = 0;
    const Result r = facade_->isChanged(&changed, nullptr, path.c_str(), uint32_t(path.size()), at, kMaxLevels, true);
    if (r & 0x80000000u)
        return int32_t(r);
    *flagged = changed != 0;
    return 0;
}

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
