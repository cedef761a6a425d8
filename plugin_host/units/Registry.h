// The plug-in registry of one model library: the catalogue of the plug-in
// folder and the running instances, each hosted by its own unit host and
// known by an instance id. Everything is guarded by the registry's own
// recursive mutex; nothing is shared with another registry.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Installer.h"
#include "units/PreShellBridge.h"
#include "units/UnitHost.h"

namespace KestrelHost {

class IKestrelHostLibSetFactory;
class IKestrelPluginHost;
class IKestrelPluginGuiFactory;
class IKestrelHostLibCallback;

// An editor operation of the registry: it finds the instance by id (or, by
// key, walks every instance whose id is the key) and calls the unit's
// editor operation at unitPosition with its values.
struct RegistryEditorRow {
    int32_t slot;
    const char* name;
    uint32_t values; // after the instance id or key
    int32_t unitPosition;
    bool byKey;
};
inline constexpr uint32_t kRegistryEditorRowCount = 28;
extern const RegistryEditorRow kRegistryEditorRows[kRegistryEditorRowCount];

// Held by a shared_ptr: an editor's system object knows the registry only
// weakly, so an editor outliving it gets a code, not a dangling registry.
class CKestrelHostLib : public std::enable_shared_from_this<CKestrelHostLib> {
public:
    CKestrelHostLib(EditorRule rule, RackTableVariant variant);
    ~CKestrelHostLib();
    CKestrelHostLib(const CKestrelHostLib&) = delete;
    CKestrelHostLib& operator=(const CKestrelHostLib&) = delete;

    // Catalogues the plug-in libraries of the folder (only those inside it);
    // what could not be catalogued is named in `skipped`, once per file.
    int32_t open(const std::string& pluginFolder, int32_t samplingRate, std::vector<SkippedCandidate>* skipped = nullptr);
    void close();
    bool isOpen() const { return open_; }

    std::recursive_mutex& mutex() { return *mutex_; }
    // Where the registry reports what changed inside an instance. Without
    // one (a model that reads its rack back itself) reports go nowhere.
    void setCallback(std::shared_ptr<IKestrelHostLibCallback> callback);
    // The callback's slot with the instance id and the words after it:
    // with no callback 0, nothing reported.
    int32_t toCallback(int32_t slot, int32_t id, const uintptr_t* further, uint32_t count);
    const Catalogue& catalogue() const { return catalogue_; }
    int32_t samplingRate() const { return int32_t(rate_); }
    RackTableVariant variant() const { return variant_; }

    // Class (catalogue) queries by plug-in name.
    int32_t getClassTableValue(const std::string& name, int32_t* slots) const;
    // The rack table's placement kind of the plug-in.
    int32_t getClassTableFlag(const std::string& name, uint8_t* kind) const;
    int32_t getClassDefaultValues(const std::string& name, std::vector<uint32_t>* values) const;
    int32_t isDualMonoPlugin(const std::string& name, int32_t* flag) const;

    int32_t getInstanceCount(int32_t* count) const;
    // The id at a position of the instance list (ascending ids).
    int32_t getInstanceIdAt(uint32_t index, int32_t* id) const;
    // The console shell's side of the registry. Without one given, the
    // do-nothing bridge: a restore changes nothing and answers 0x80000002.
    void setBridge(std::shared_ptr<IPreShellBridge> bridge);
    // Brings the instance list in line with the rack set the bridge keeps:
    // instances the bridge does not list (or lists with another plug-in)
    // go, missing ones are created, and every entry's values and options are
    // written into its instance. Stops at the first failing step; what the
    // earlier steps removed or created stays so.
    int32_t restoreInstances(int32_t rackKey, const RackSet& set);
    int32_t isDualMonoInstance(int32_t id, int32_t* flag);
    int32_t newInstanceId(int32_t* id);
    // Creates an instance of a catalogued plug-in with the given state; a
    // name not in the catalogue gives 0x80000345 and nothing is created.
    int32_t createInstance(int32_t rackKey, int32_t id, const std::string& name, const UnitState& initial,
                           int32_t* firstFlag, int32_t* secondFlag);
    int32_t deleteInstance(int32_t rackKey, int32_t id);
    // The unit host of an instance, null for an unknown id. Use it under mutex().
    CKestrelUnitHostImpl* unit(int32_t id);
    // Every instance follows a new sampling rate with its state.
    int32_t setSampleRate(int32_t rate);
    int32_t newEditorId(int32_t id, int32_t* editorId);
    int32_t openEditor(int32_t id, int32_t editorId, uintptr_t window, uintptr_t a, uintptr_t b, int32_t side);
    int32_t closeEditor(int32_t id, int32_t editorId);
    // A call of the instance with that id under the registry's lock: not
    // open 0x80000001, an unknown id 0x80000002, the unit's failure
    // (rc << 4) | 0x80000003.
    int32_t instanceForward(int32_t id, const std::function<int32_t(IKestrelPluginHost&)>& call);
    // The registry's editor operations by slot (kRegistryEditorRows). By id:
    // an unknown id 0x80000002; by key: no instance with it answers 0. A
    // unit's failure is (rc << 4) | 0x80000003. An unknown slot or fewer
    // values than the row takes: 0x80000002, nothing called.
    int32_t editorForward(int32_t slot, int32_t id, const uintptr_t* values, uint32_t count);
    // Unloads the plug-ins of instances deleted while an editor was open,
    // then idles every instance's editors.
    int32_t idle();
    // Idles every instance's editors; under mutex().
    int32_t idleEditors();
    size_t deferredCount() const { return deferred_.size(); }
    // The size of an instance's editor without keeping one: unknown id
    // 0x80000002, the unit's failure (rc << 4) | 0x80000003.
    int32_t measureEditor(int32_t id, int32_t* width, int32_t* height);

    // Where three notifications go (0 to 2; what each value chooses is the
    // routed operations'). Read and written under mutex().
    int32_t routeA = 2;
    int32_t routeB = 1;

private:
    // The unit host of an instance under the registry's lock, with the
    // registry's codes for a closed registry and an unknown instance.
    int32_t atOpenUnit(int32_t id, const std::function<int32_t(CKestrelUnitHostImpl&)>& call);
    int32_t createUnit(int32_t id, const std::string& name, int32_t firstFlag, int32_t secondFlag, int32_t rate);
    int32_t removeInstance(int32_t id);
    // The three steps of a restore, under mutex().
    int32_t dropMismatchedInstances(int32_t rate, const std::vector<InstanceDescriptor>& descriptors);
    int32_t createMissingInstances(int32_t rate, const std::vector<InstanceDescriptor>& descriptors);
    int32_t applyRackSetEntries(const std::vector<RackSetEntry>& entries);
    int32_t releaseDeferredUnits();
    // What an editor of this registry is given for its plug-in.
    CKestrelPluginGuiHostImpl::SystemGuiProvider systemGuiProvider();

    EditorRule rule_;
    RackTableVariant variant_;
    std::shared_ptr<std::recursive_mutex> mutex_;
    std::shared_ptr<IKestrelHostLibSetFactory> setFactory_;
    std::shared_ptr<IKestrelHostLibCallback> callback_;
    std::shared_ptr<IPreShellBridge> bridge_;
    // The plug-in folder as resolved when the registry opened: every library
    // an instance mounts, now or after a re-creation, must lie below it.
    std::string pluginRoot_;
    Catalogue catalogue_;
    std::vector<std::pair<std::string, std::string>> registered_;
    std::map<int32_t, std::unique_ptr<CKestrelUnitHostImpl>> instances_;
    // Instances deleted while an editor showed them: unloaded at the next idle.
    std::vector<std::unique_ptr<CKestrelUnitHostImpl>> deferred_;
    std::shared_ptr<IKestrelPluginGuiFactory> guiFactory_;
    int32_t nextInstanceId_ = 10000;
    int32_t nextEditorId_ = 10000;
    float rate_ = 48000.0f;
    bool open_ = false;
};

} // namespace KestrelHost
