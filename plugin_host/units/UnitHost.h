// One plug-in instance of the registry: mounts its plug-in through a
// plug-in host, keeps its values in a parameter holder, keeps the two
// per-side bypass values (the plug-ins do not), and re-creates the plug-in
// at another sampling rate with its state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editors/EditorHost.h"
#include "loader/Paths.h"
#include "units/ParameterHolder.h"

namespace KestrelHost {

class IKestrelHostLibSetFactory;
class IKestrelPluginHost;
class IKestrelPluginGuiFactory;
class CKestrelPluginGuiHostImpl;

// How an editor operation of the unit reaches its editors: one editor by key
// (its negative result shifted, or passed on unchanged), every editor (the
// results OR-ed, or ignored), or by its own steps.
enum class EditorReach : uint8_t { Single, SinglePassed, SinglePointers, All, AllIgnored, Own };

struct UnitEditorRow {
    int32_t position;
    const char* name;
    int32_t editorOperation; // the editor host's operation reached
    EditorReach reach;
    uint32_t words;          // words after the key (single) or in all (every editor)
};
inline constexpr uint32_t kUnitEditorRowCount = 34;
extern const UnitEditorRow kUnitEditorRows[kUnitEditorRowCount];

// The whole state of an instance: every parameter value and both bypasses.
struct UnitState {
    std::vector<uint32_t> values;
    int32_t bypass[2] = {0, 0};
};

class CKestrelUnitHostImpl {
public:
    // `pluginRoot`: the plug-in folder as the registry resolved it when it
    // opened (resolveFolder); the mounted library must lie below it.
    CKestrelUnitHostImpl(std::shared_ptr<std::recursive_mutex> hostMutex, std::string pluginRoot)
        : pluginRoot_(std::move(pluginRoot)), hostMutex_(std::move(hostMutex))
    {
    }
    ~CKestrelUnitHostImpl();
    CKestrelUnitHostImpl(const CKestrelUnitHostImpl&) = delete;
    CKestrelUnitHostImpl& operator=(const CKestrelUnitHostImpl&) = delete;

    int32_t attachSetFactory(std::shared_ptr<IKestrelHostLibSetFactory> setFactory);
    // `library` is the library's name as the catalogue keeps it. The file it
    // leads to now is opened once and loaded through that descriptor only
    // when it lies inside the plug-in folder; otherwise 0x80000006 and
    // nothing is loaded.
    int32_t mountUnit(int32_t key, const std::string& library, const std::string& name, int32_t mountFigureLow,
                      int32_t mountFigureHigh, int32_t systemFigure1, int32_t systemFigure2, int32_t samplingRate);
    int32_t unmountUnit();
    int32_t changeSamplingRate(int32_t rate);
    int32_t getPluginNameSize(uint32_t* size) const;
    int32_t getPluginName(char* buffer, uint32_t size) const;
    int32_t getMountFigures(int32_t* low, int32_t* high) const;
    int32_t getMountFigureForRate(int32_t* value) const;
    int32_t setBypass(uint32_t side, int32_t value);
    int32_t getBypass(uint32_t side, int32_t* value) const;
    int32_t getParameterCount(uint32_t* count);
    int32_t setHeldValue(uint32_t index, uint32_t value, bool check);
    int32_t setHeldValueAndApply(uint32_t index, uint32_t value, uint32_t kind);
    int32_t getHeldValue(uint32_t index, uint32_t* value) const;
    int32_t setHeldValues(uint32_t first, const uint32_t* source, uint32_t bytes, bool check);
    int32_t getHeldValues(uint32_t first, uint32_t* destination, uint32_t bytes) const;
    int32_t setHeldValuesAndApply(uint32_t first, const uint32_t* source, uint32_t bytes, uint32_t kind);
    int32_t collectChanges(uint32_t kind, uint32_t* first, uint32_t* bytes);
    int32_t setUnitState(const UnitState& state, uint32_t kind);
    int32_t getUnitState(UnitState* state);
    int32_t getParameterName(int32_t param, char* buffer, uint32_t size);
    int32_t getParameterMin(int32_t param, uint32_t* value);
    // The value the plug-in itself holds (not the held copy).
    int32_t getPluginParameterValue(int32_t param, uint32_t* value);
    int32_t getParameterMax(int32_t param, uint32_t* value);
    int32_t getEditorCount(uint32_t* count) const;
    // Editors of the mounted plug-in, each under its editor key: opened over
    // the instance's system object from `provider` (never over the plug-in
    // itself), attached to the caller's window, closed again. Keys are
    // unique. `commonRange` as for CKestrelPluginGuiHostImpl.
    int32_t openEditor(int32_t key, uintptr_t window, uintptr_t a, uintptr_t b, int32_t side,
                       std::shared_ptr<IKestrelPluginGuiFactory> factory,
                       const CKestrelPluginGuiHostImpl::SystemGuiProvider& provider, bool commonRange);
    // The entry goes even when the editor refuses to close (another thread
    // than the opening one); the refusal is the result.
    int32_t closeEditor(int32_t key);
    // The editor's size, from an editor made for the question and closed
    // again: width = right - left, height = bottom - top.
    int32_t measureEditor(const std::shared_ptr<IKestrelPluginGuiFactory>& factory,
                          const CKestrelPluginGuiHostImpl::SystemGuiProvider& provider, bool commonRange,
                          int32_t* width, int32_t* height);
    int32_t closeAllEditors();
    int32_t idleEditors();
    // Operations 59-92 by position: a single-editor operation takes the
    // editor key as its first word. An unknown position or fewer words than
    // the row takes is refused with 0x80000004 before any editor is called.
    int32_t editorOperation(int32_t position, const uintptr_t* words, uint32_t count);

    // The plug-in's preset values of indices first, first + 1, ... into
    // `values` (bytes / 4 of them), stopping at the first refusal.
    int32_t presetOp9Range(uintptr_t word, uint32_t first, int32_t* values, uint32_t bytes);

    // Any other question to the mounted plug-in: none mounted 0x80000001, a
    // failure of the call (rc << 4) | 0x80000002.
    int32_t callPlugin(const std::function<int32_t(IKestrelPluginHost&)>& call);

    bool mounted() const { return pluginHost_ != nullptr; }
    const std::string& pluginName() const { return pluginName_; }
    int32_t samplingRate() const { return samplingRate_; }

private:
    template <class Call>
    int32_t toPlugin(Call call);
    // The library opened for a mount if it lies inside the plug-in folder;
    // a refusal is named in the plug-in trace.
    CheckedFile openLibrary(const std::string& library) const;
    // mountUnit from a library already opened and checked.
    int32_t mountFrom(const CheckedFile& file, int32_t key, const std::string& library, const std::string& name,
                      int32_t mountFigureLow, int32_t mountFigureHigh, int32_t systemFigure1, int32_t systemFigure2,
                      int32_t samplingRate);
    CKestrelPluginGuiHostImpl* findEditor(int32_t key, bool* found) const;

    std::shared_ptr<IKestrelHostLibSetFactory> setFactory_;
    std::shared_ptr<IKestrelPluginHost> pluginHost_;
    std::vector<std::pair<int32_t, std::unique_ptr<CKestrelPluginGuiHostImpl>>> editors_;
    CParameterHolder holder_;
    std::string pluginRoot_;
    // The library's name, as mounted: editor library names are made from it
    // and a re-creation mounts it again. It is never loaded by this name.
    std::string libraryName_;
    std::string pluginName_;
    std::shared_ptr<std::recursive_mutex> hostMutex_;
    int32_t instanceKey_ = 0;
    int32_t systemFigure1_ = 0;
    int32_t systemFigure2_ = 0;
    int32_t samplingRate_ = 0;
    int32_t mountFigureLow_ = 0;
    int32_t mountFigureHigh_ = 0;
    int32_t bypass_[2] = {0, 0};
};

} // namespace KestrelHost
