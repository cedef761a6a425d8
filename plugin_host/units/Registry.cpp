#include "Registry.h"

#include "callbacks/RegistryCallback.h"

#include <iterator>

#include "editors/ByHostDecorators.h"
#include "editors/EditorHost.h"

#include <kestrel/Interfaces.h>

#include "loader/Paths.h"
#include "services/PluginHost.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
constexpr int32_t kNotOpen = int32_t(0x80000001u);

// A class-table read of the named plug-in: 0x80000001 while closed, the
// lookup's failure under step 2, the read's under step 3.
template <class Read>
int32_t readClassTable(bool open, const Catalogue& catalogue, const std::string& name, Read read)
{
    if (!open)
        return kNotOpen;
    size_t index = 0;
    int32_t r = catalogue.findAvailablePluginByName(name, &index);
    if (r < 0)
        return compose(r, 0x80000002);
    r = read(index);
    return r < 0 ? compose(r, 0x80000003) : r;
}
} // namespace

CKestrelHostLib::CKestrelHostLib(EditorRule rule, RackTableVariant variant)
    : rule_(rule), variant_(variant), mutex_(std::make_shared<std::recursive_mutex>()),
      setFactory_(std::make_shared<CKestrelHostLibSetFactoryImpl>()),
      bridge_(std::make_shared<NullPreShellBridge>()), catalogue_(rule, variant)
{
}

CKestrelHostLib::~CKestrelHostLib() { close(); }

int32_t CKestrelHostLib::open(const std::string& pluginFolder, int32_t samplingRate,
                              std::vector<SkippedCandidate>* skipped)
{
    std::lock_guard lock(*mutex_);
    close();
    rate_ = float(samplingRate);
    pluginRoot_ = resolveFolder(pluginFolder);
    KestrelPluginInstaller installer;
    installer.initialize(setFactory_);
    installer.setPluginFolder(pluginRoot_);
    std::vector<std::string> candidates;
    int32_t r = installer.scanFolder(pluginFolder, candidates);
    if (r < 0)
        return compose(r, 0x80000002);
    r = installer.registerPlugins(samplingRate, candidates, catalogue_, registered_, skipped);
    if (r < 0)
        return compose(r, 0x80000003);
    guiFactory_ = std::make_shared<CKestrelPluginGuiFactoryCustomDecorator>(
        std::make_shared<CKestrelPluginGuiFactoryImpl>(), pluginRoot_,
        rule_ == EditorRule::Kx40 ? EditorDefaults::Kx40 : EditorDefaults::Tq);
    open_ = true;
    return 0;
}

void CKestrelHostLib::close()
{
    std::lock_guard lock(*mutex_);
    // An editor may still call its instance while it closes: the instances
    // leave the registry's lists before they go, so such a call finds none.
    auto instances = std::move(instances_);
    instances_.clear();
    auto deferred = std::move(deferred_);
    deferred_.clear();
    instances.clear();
    deferred.clear();
    catalogue_.clear();
    registered_.clear();
    pluginRoot_.clear();
    open_ = false;
}

int32_t CKestrelHostLib::getClassTableValue(const std::string& name, int32_t* slots) const
{
    return readClassTable(open_, catalogue_, name, [&](size_t index) { return catalogue_.getTableValue(index, slots); });
}

void CKestrelHostLib::setCallback(std::shared_ptr<IKestrelHostLibCallback> callback)
{
    std::lock_guard lock(*mutex_);
    callback_ = std::move(callback);
}

int32_t CKestrelHostLib::toCallback(int32_t slot, int32_t id, const uintptr_t* further, uint32_t count)
{
    std::lock_guard lock(*mutex_);
    return callback_ ? callback_->call(slot, id, further, count) : 0;
}

int32_t CKestrelHostLib::getClassTableFlag(const std::string& name, uint8_t* kind) const
{
    return readClassTable(open_, catalogue_, name, [&](size_t index) { return catalogue_.getTableFlag(index, kind); });
}

int32_t CKestrelHostLib::getClassDefaultValues(const std::string& name, std::vector<uint32_t>* values) const
{
    if (!open_)
        return kNotOpen;
    size_t index = 0;
    int32_t r = catalogue_.findAvailablePluginByName(name, &index);
    if (r < 0)
        return compose(r, 0x80000002);
    r = catalogue_.getParameterValues(index, values);
    return r < 0 ? compose(r, 0x80000003) : r;
}

int32_t CKestrelHostLib::isDualMonoPlugin(const std::string& name, int32_t* flag) const
{
    if (!flag)
        return Kestrel::kNotProvided;
    *flag = 0;
    size_t index = 0;
    if (catalogue_.findAvailablePluginByName(name, &index) < 0)
        return Kestrel::kNotProvided;
    std::string guiType;
    if (catalogue_.getProperty(index, "$GuiType", &guiType) >= 0 && guiType == "DualMono")
        *flag = 1;
    return 0;
}

int32_t CKestrelHostLib::getInstanceCount(int32_t* count) const
{
    if (!open_)
        return kNotOpen;
    if (!count)
        return code(0x80000002);
    *count = int32_t(instances_.size());
    return 0;
}

int32_t CKestrelHostLib::getInstanceIdAt(uint32_t index, int32_t* id) const
{
    std::lock_guard lock(*mutex_);
    if (!open_)
        return kNotOpen;
    if (index >= instances_.size())
        return code(0x80000002);
    if (!id)
        return code(0x80000003);
    *id = std::next(instances_.begin(), long(index))->first;
    return 0;
}

void CKestrelHostLib::setBridge(std::shared_ptr<IPreShellBridge> bridge)
{
    std::lock_guard lock(*mutex_);
    bridge_ = bridge ? std::move(bridge) : std::make_shared<NullPreShellBridge>();
}

int32_t CKestrelHostLib::restoreInstances(int32_t rackKey, const RackSet& set)
{
    std::lock_guard lock(*mutex_);
    if (!open_)
        return kNotOpen;
    int32_t r = bridge_->prepareRestore(rackKey);
    if (r < 0)
        return compose(r, 0x80000002);
    if ((r = bridge_->applyRackSet(set, 4)) < 0)
        return compose(r, 0x80000003);
    std::vector<InstanceDescriptor> descriptors;
    if ((r = bridge_->getInstanceList(&descriptors)) < 0)
        return compose(r, 0x80000004);
    float rate = 0.0f;
    if ((r = bridge_->getSampleRate(&rate)) < 0)
        return compose(r, 0x80000005);
    const int32_t truncated = int32_t(rate);
    if ((r = dropMismatchedInstances(truncated, descriptors)) < 0)
        return compose(r, 0x80000006);
    if ((r = createMissingInstances(truncated, descriptors)) < 0)
        return compose(r, 0x80000007);
    r = applyRackSetEntries(set.entries);
    return r < 0 ? compose(r, 0x80000008) : r;
}

int32_t CKestrelHostLib::dropMismatchedInstances(int32_t rate, const std::vector<InstanceDescriptor>& descriptors)
{
    (void)rate;
    if (!open_)
        return kNotOpen;
    std::vector<int32_t> ids;
    for (const auto& [id, u] : instances_)
        ids.push_back(id);
    for (int32_t id : ids) {
        const InstanceDescriptor* wanted = nullptr;
        for (const InstanceDescriptor& d : descriptors)
            if (d.id == id) {
                wanted = &d;
                break;
            }
        CKestrelUnitHostImpl* u = unit(id);
        bool keep = u && wanted;
        if (keep) {
            uint32_t size = 0;
            keep = u->getPluginNameSize(&size) >= 0;
            std::vector<char> name(size + 1, '\0');
            keep = keep && u->getPluginName(name.data(), size + 1) >= 0 && wanted->name == name.data();
        }
        if (!keep)
            removeInstance(id);
    }
    return 0;
}

int32_t CKestrelHostLib::createMissingInstances(int32_t rate, const std::vector<InstanceDescriptor>& descriptors)
{
    if (!open_)
        return kNotOpen;
    int32_t r = 0;
    for (const InstanceDescriptor& d : descriptors) {
        if (instances_.count(d.id))
            continue;
        if ((r = createUnit(d.id, d.name, d.firstFlag, d.secondFlag, rate)) < 0)
            return compose(r, 0x80000002);
    }
    return r;
}

int32_t CKestrelHostLib::applyRackSetEntries(const std::vector<RackSetEntry>& entries)
{
    if (!open_)
        return kNotOpen;
    constexpr uint32_t kWholeState = 6;
    int32_t r = 0;
    for (const RackSetEntry& entry : entries) {
        const int32_t id = int32_t(entry.id);
        CKestrelUnitHostImpl* u = unit(id);
        if (!u)
            return code(0x80000002);
        UnitState state;
        state.values = entry.values;
        state.bypass[0] = int32_t(entry.firstOption);
        state.bypass[1] = int32_t(entry.secondOption);
        if ((r = u->setUnitState(state, kWholeState)) < 0)
            return compose(r, 0x80000003);
        if (!entry.values.empty()) {
            uint32_t first = 0, bytes = 0;
            if ((r = u->collectChanges(kWholeState, &first, &bytes)) < 0)
                return compose(r, 0x80000004);
        }
        int32_t figure = 0;
        if ((r = u->getMountFigureForRate(&figure)) < 0)
            return compose(r, 0x80000005);
        if (figure != 0) {
            uint32_t count = 0;
            if ((r = u->getParameterCount(&count)) < 0)
                return compose(r, 0x80000006);
            if (count != 0) {
                std::vector<uint32_t> values(count, 0);
                if ((r = u->getHeldValues(0, values.data(), count * 4)) < 0)
                    return compose(r, 0x80000007);
                if ((r = bridge_->reportParameterBlock(id, 4, 0, 1, values.data(), count * 4, kWholeState, 0)) < 0)
                    return compose(r, 0x80000008);
            }
        }
        const Kestrel::Word kind = kWholeState;
        if ((r = u->editorOperation(64, &kind, 1)) < 0)
            return compose(r, 0x80000009);
    }
    return r;
}

int32_t CKestrelHostLib::isDualMonoInstance(int32_t id, int32_t* flag)
{
    std::lock_guard lock(*mutex_);
    if (!flag)
        return code(0x80000001);
    *flag = 0;
    CKestrelUnitHostImpl* u = unit(id);
    if (!u)
        return code(0x80000002);
    const int32_t r = isDualMonoPlugin(u->pluginName(), flag);
    return r < 0 ? compose(r, 0x80000005) : r;
}

int32_t CKestrelHostLib::newInstanceId(int32_t* id)
{
    std::lock_guard lock(*mutex_);
    if (!open_)
        return kNotOpen;
    if (!id)
        return code(0x80000002);
    *id = nextInstanceId_;
    nextInstanceId_ = nextInstanceId_ == 0x7FFFFFFF ? 10000 : nextInstanceId_ + 1;
    return instances_.count(*id) ? code(0x80000004) : 0;
}

int32_t CKestrelHostLib::createUnit(int32_t id, const std::string& name, int32_t firstFlag, int32_t secondFlag,
                                    int32_t rate)
{
    if (instances_.count(id))
        return code(0x80000002);
    if (rate == 0)
        rate = int32_t(rate_);
    size_t index = 0;
    int32_t r = catalogue_.findAvailablePluginByName(name, &index);
    if (r < 0)
        return compose(r, 0x80000004);
    std::string path;
    if ((r = catalogue_.getPath(index, &path)) < 0)
        return compose(r, 0x80000005);
    int32_t value1 = 0, value2 = 0;
    if ((r = catalogue_.getValues(index, &value1, &value2)) < 0)
        return compose(r, 0x80000006);
    auto unit = std::make_unique<CKestrelUnitHostImpl>(mutex_, pluginRoot_);
    if ((r = unit->attachSetFactory(setFactory_)) < 0)
        return compose(r, 0x80000008);
    if ((r = unit->mountUnit(id, path, name, firstFlag, secondFlag, value1, value2, rate)) < 0)
        return compose(r, 0x80000009);
    instances_[id] = std::move(unit);
    return 0;
}

int32_t CKestrelHostLib::createInstance(int32_t rackKey, int32_t id, const std::string& name,
                                        const UnitState& initial, int32_t* firstFlag, int32_t* secondFlag)
{
    (void)rackKey;
    std::lock_guard lock(*mutex_);
    if (!open_)
        return kNotOpen;
    if (!firstFlag)
        return code(0x80000002);
    if (!secondFlag)
        return code(0x80000003);
    // The plug-in's flags: 1 and 0 for a plug-in the rack table lists.
    int32_t flag1 = 0, flag2 = 0;
    int32_t listed = 0;
    getPluginSlotCount(variant_, name.c_str(), &listed);
    if (listed)
        flag1 = 1;
    int32_t r = createUnit(id, name, flag1, flag2, 0);
    if (r < 0)
        return compose(r, 0x80000005);
    CKestrelUnitHostImpl* u = instances_[id].get();
    auto fail = [&](int32_t rc, uint32_t step) {
        removeInstance(id);
        return compose(rc, step);
    };
    if ((r = u->setUnitState(initial, 6)) < 0)
        return fail(compose(r, 0x80000003), 0x80000006);
    if (!initial.values.empty()) {
        uint32_t first = 0, bytes = 0;
        if ((r = u->collectChanges(6, &first, &bytes)) < 0)
            return fail(compose(r, 0x80000004), 0x80000006);
    }
    UnitState readBack;
    if ((r = u->getUnitState(&readBack)) < 0)
        return fail(compose(r, 0x80000003), 0x80000007);
    *firstFlag = flag1;
    *secondFlag = flag2;
    return 0;
}

int32_t CKestrelHostLib::removeInstance(int32_t id)
{
    auto it = instances_.find(id);
    if (it == instances_.end())
        return code(0x80000002);
    uint32_t editors = 0;
    if (it->second && it->second->getEditorCount(&editors) >= 0 && editors > 0)
        deferred_.push_back(std::move(it->second));
    instances_.erase(it);
    return 0;
}

int32_t CKestrelHostLib::deleteInstance(int32_t rackKey, int32_t id)
{
    (void)rackKey;
    std::lock_guard lock(*mutex_);
    if (!open_)
        return kNotOpen;
    const int32_t r = removeInstance(id);
    return r < 0 ? compose(r, 0x80000006) : r;
}

CKestrelUnitHostImpl* CKestrelHostLib::unit(int32_t id)
{
    auto it = instances_.find(id);
    return it == instances_.end() ? nullptr : it->second.get();
}

int32_t CKestrelHostLib::setSampleRate(int32_t rate)
{
    std::lock_guard lock(*mutex_);
    if (!open_)
        return kNotOpen;
    const float previous = rate_;
    rate_ = float(rate);
    int32_t result = 0;
    for (auto& [id, u] : instances_)
        result |= u->changeSamplingRate(rate);
    if (result < 0) {
        // Instances that could not follow kept the old rate; new ones use it too.
        for (auto& [id, u] : instances_)
            if (u->samplingRate() != int32_t(previous))
                u->changeSamplingRate(int32_t(previous));
        rate_ = previous;
        return compose(result, 0x80000002);
    }
    return result;
}

int32_t CKestrelHostLib::newEditorId(int32_t id, int32_t* editorId)
{
    std::lock_guard lock(*mutex_);
    if (!open_)
        return kNotOpen;
    if (!instances_.count(id))
        return code(0x80000002);
    if (!editorId)
        return code(0x80000003);
    *editorId = nextEditorId_++;
    return 0;
}

int32_t CKestrelHostLib::openEditor(int32_t id, int32_t editorId, uintptr_t window, uintptr_t a, uintptr_t b,
                                    int32_t side)
{
    std::lock_guard lock(*mutex_);
    if (!open_)
        return kNotOpen;
    CKestrelUnitHostImpl* u = unit(id);
    if (!u)
        return code(0x80000002);
    const int32_t r =
        u->openEditor(editorId, window, a, b, side, guiFactory_, systemGuiProvider(), rule_ != EditorRule::Tq);
    if (r < 0)
        return compose(r, 0x80000003);
    if (nextEditorId_ < 0)
        nextEditorId_ = 10000;
    return 0;
}

int32_t CKestrelHostLib::closeEditor(int32_t id, int32_t editorId)
{
    return atOpenUnit(id, [&](CKestrelUnitHostImpl& u) { return u.closeEditor(editorId); });
}

int32_t CKestrelHostLib::measureEditor(int32_t id, int32_t* width, int32_t* height)
{
    return atOpenUnit(id, [&](CKestrelUnitHostImpl& u) {
        return u.measureEditor(guiFactory_, systemGuiProvider(), rule_ != EditorRule::Tq, width, height);
    });
}

CKestrelPluginGuiHostImpl::SystemGuiProvider CKestrelHostLib::systemGuiProvider()
{
    return [w = weak_from_this()](int32_t key, int32_t editor) { return createKestrelSystemGui(w, key, editor); };
}

int32_t CKestrelHostLib::atOpenUnit(int32_t id, const std::function<int32_t(CKestrelUnitHostImpl&)>& call)
{
    std::lock_guard lock(*mutex_);
    if (!open_)
        return kNotOpen;
    CKestrelUnitHostImpl* u = unit(id);
    if (!u)
        return code(0x80000002);
    const int32_t r = call(*u);
    return r < 0 ? compose(r, 0x80000003) : r;
}

const RegistryEditorRow kRegistryEditorRows[kRegistryEditorRowCount] = {
    {87, "editorOp8", 7, 61, false},
    {88, "editorOp13", 2, 67, false},
    {89, "getEditorBounds", 5, 62, false},
    {90, "editorOp10", 2, 63, false},
    {91, "editorOp11", 1, 65, false},
    {94, "editorOp14", 4, 69, false},
    {95, "editorOp15", 2, 70, false},
    {96, "allEditorsOp15", 1, 71, false},
    {97, "editorOp16", 4, 72, true},
    {98, "editorOp17", 5, 73, true},
    {99, "editorOp18", 5, 74, true},
    {100, "editorOp19", 6, 75, true},
    {101, "editorOp20", 3, 76, true},
    {102, "editorOp21", 2, 77, true},
    {103, "editorOp22", 4, 78, true},
    {104, "editorOp23", 5, 79, true},
    {105, "editorOp24", 4, 80, true},
    {106, "editorOp25", 2, 81, false},
    {107, "editorOp26", 5, 82, false},
    {108, "editorOp27", 5, 83, false},
    {109, "editorOp28", 5, 84, false},
    {110, "editorOp29", 5, 85, false},
    {111, "editorOp30", 4, 86, false},
    {112, "editorOp31", 4, 87, false},
    {113, "editorOp32", 5, 88, false},
    {114, "editorOp33", 5, 90, false},
    {115, "editorOp34", 5, 91, false},
    {116, "editorOp35", 5, 92, false},
};

int32_t CKestrelHostLib::instanceForward(int32_t id, const std::function<int32_t(IKestrelPluginHost&)>& call)
{
    return atOpenUnit(id, [&](CKestrelUnitHostImpl& u) { return u.callPlugin(call); });
}

int32_t CKestrelHostLib::editorForward(int32_t slot, int32_t id, const uintptr_t* values, uint32_t count)
{
    std::lock_guard lock(*mutex_);
    if (!open_)
        return kNotOpen;
    const RegistryEditorRow* row = nullptr;
    for (const RegistryEditorRow& r : kRegistryEditorRows)
        if (r.slot == slot)
            row = &r;
    if (!row || count < row->values || !values)
        return code(0x80000002);
    if (!row->byKey) {
        CKestrelUnitHostImpl* u = unit(id);
        if (!u)
            return code(0x80000002);
        const int32_t r = u->editorOperation(row->unitPosition, values, row->values);
        return r < 0 ? compose(r, 0x80000003) : r;
    }
    // The values these two hand on as output pointers must be given.
    if ((slot == 103 && (!values[1] || !values[2] || !values[3])) || (slot == 104 && (!values[3] || !values[4])))
        return code(0x80000002);
    int32_t r = 0;
    for (auto& [key, u] : instances_) {
        if (key != id || !u)
            continue;
        r = u->editorOperation(row->unitPosition, values, row->values);
        if (r < 0)
            return compose(r, 0x80000003);
    }
    return r;
}

int32_t CKestrelHostLib::releaseDeferredUnits()
{
    int32_t total = 0;
    for (auto& u : deferred_) {
        if (!u) {
            total |= code(0x80000002);
            continue;
        }
        // The editors go with the plug-in they show.
        u->closeAllEditors();
        total |= u->unmountUnit();
    }
    deferred_.clear();
    return total < 0 ? compose(total, 0x80000004) : total;
}

int32_t CKestrelHostLib::idleEditors()
{
    int32_t total = 0;
    for (auto& [id, u] : instances_)
        total |= u ? u->idleEditors() : code(0x80000002);
    return total < 0 ? compose(total, 0x80000004) : total;
}

int32_t CKestrelHostLib::idle()
{
    std::lock_guard lock(*mutex_);
    if (!open_)
        return kNotOpen;
    int32_t r = releaseDeferredUnits();
    if (r < 0)
        return compose(r, 0x80000002);
    r = idleEditors();
    return r < 0 ? compose(r, 0x80000003) : r;
}

} // namespace KestrelHost
