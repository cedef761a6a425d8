#include "UnitHost.h"

#include <algorithm>
#include <cstring>

#include <kestrel/Interfaces.h>

#include "catalogue/Installer.h"
#include "editors/EditorHost.h"
#include "loader/Paths.h"
#include "services/PluginHost.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
int32_t viaHolder(int32_t r) { return r < 0 ? compose(r, 0x80000001) : r; }
} // namespace

CKestrelUnitHostImpl::~CKestrelUnitHostImpl()
{
    // An editor never outlives the plug-in it shows.
    closeAllEditors();
    unmountUnit();
}

template <class Call>
int32_t CKestrelUnitHostImpl::toPlugin(Call call)
{
    if (!pluginHost_)
        return code(0x80000001);
    const int32_t r = call(pluginHost_.get());
    return r < 0 ? compose(r, 0x80000002) : r;
}

int32_t CKestrelUnitHostImpl::attachSetFactory(std::shared_ptr<IKestrelHostLibSetFactory> setFactory)
{
    setFactory_ = std::move(setFactory);
    return setFactory_ ? 0 : code(0x80000001);
}

CheckedFile CKestrelUnitHostImpl::openLibrary(const std::string& library) const
{
    // The catalogue's file may have been swapped (or a link put in its
    // place) since it was registered: what loads is the file the name leads
    // to now, checked as opened, through the descriptor that was checked.
    CheckedFile file = CheckedFile::openBelow(library, pluginRoot_);
    if (!file.isOpen())
        tracePluginFile("Plug-in file refused", library, "not a file inside the plug-in folder");
    return file;
}

int32_t CKestrelUnitHostImpl::mountUnit(int32_t key, const std::string& library, const std::string& name,
                                        int32_t low, int32_t high, int32_t figure1, int32_t figure2, int32_t rate)
{
    if (!setFactory_)
        return code(0x80000001);
    return mountFrom(openLibrary(library), key, library, name, low, high, figure1, figure2, rate);
}

int32_t CKestrelUnitHostImpl::mountFrom(const CheckedFile& file, int32_t key, const std::string& library,
                                        const std::string& name, int32_t low, int32_t high, int32_t figure1,
                                        int32_t figure2, int32_t rate)
{
    if (!setFactory_)
        return code(0x80000001);
    if (!file.isOpen())
        return code(0x80000006);
    pluginHost_ = setFactory_->createPluginHost(key);
    if (!pluginHost_)
        return code(0x80000002);
    int32_t r = pluginHost_->createPlugin(file.loadPath(), setFactory_, figure1, figure2, rate);
    if (r < 0) {
        pluginHost_.reset();
        return compose(r, 0x80000003);
    }
    r = holder_.open(pluginHost_);
    if (r < 0) {
        holder_.close();
        pluginHost_->deletePlugin();
        pluginHost_.reset();
        return compose(r, 0x80000004);
    }
    r = holder_.applyAndCommit(1);
    if (r < 0) {
        holder_.close();
        pluginHost_->deletePlugin();
        pluginHost_.reset();
        return compose(r, 0x80000005);
    }
    libraryName_ = library;
    pluginName_ = name;
    instanceKey_ = key;
    systemFigure1_ = figure1;
    systemFigure2_ = figure2;
    samplingRate_ = rate;
    mountFigureLow_ = low;
    mountFigureHigh_ = high;
    bypass_[0] = bypass_[1] = 0;
    return 0;
}

int32_t CKestrelUnitHostImpl::unmountUnit()
{
    int32_t r = holder_.close();
    if (pluginHost_) {
        r |= pluginHost_->deletePlugin();
        pluginHost_.reset();
    }
    libraryName_.clear();
    pluginName_.clear();
    instanceKey_ = systemFigure1_ = systemFigure2_ = samplingRate_ = 0;
    mountFigureLow_ = mountFigureHigh_ = 0;
    bypass_[0] = bypass_[1] = 0;
    return r < 0 ? compose(r, 0x80000003) : r;
}

int32_t CKestrelUnitHostImpl::changeSamplingRate(int32_t rate)
{
    const std::string library = libraryName_;
    const std::string name = pluginName_;
    const int32_t key = instanceKey_, f1 = systemFigure1_, f2 = systemFigure2_;
    const int32_t low = mountFigureLow_, high = mountFigureHigh_, oldRate = samplingRate_;
    UnitState kept;
    int32_t r = getBypass(0, &kept.bypass[0]);
    if (r >= 0)
        r = getBypass(1, &kept.bypass[1]);
    if (r < 0)
        return compose(r, 0x80000001);
    uint32_t count = 0;
    if ((r = getParameterCount(&count)) < 0)
        return compose(r, 0x80000002);
    kept.values.resize(count);
    if (count && (r = getHeldValues(0, kept.values.data(), count * 4)) < 0)
        return compose(r, 0x80000003);
    // The library is opened before the running plug-in goes, and the new one
    // loads from that very descriptor: a file that no longer lies inside the
    // plug-in folder leaves the instance running as it was.
    const CheckedFile file = openLibrary(library);
    if (!file.isOpen())
        return compose(code(0x80000006), 0x80000005);
    if ((r = unmountUnit()) < 0)
        return compose(r, 0x80000004);
    auto restore = [&](int32_t withRate) -> int32_t {
        int32_t m = mountFrom(file, key, library, name, low, high, f1, f2, withRate);
        if (m < 0)
            return compose(m, 0x80000005);
        if ((m = setUnitState(kept, 6)) < 0)
            return compose(m, 0x80000007);
        uint32_t first = 0, bytes = 0;
        if (count && (m = collectChanges(6, &first, &bytes)) < 0)
            return compose(m, 0x80000008);
        return 0;
    };
    r = restore(rate);
    if (r < 0) {
        // The instance is never left unmounted: it comes back at the rate it
        // had, with its state, and the failure is reported.
        unmountUnit();
        restore(oldRate);
    }
    return r;
}

int32_t CKestrelUnitHostImpl::getPluginNameSize(uint32_t* size) const
{
    if (!size)
        return code(0x80000001);
    *size = uint32_t(pluginName_.size() + 1);
    return 0;
}

int32_t CKestrelUnitHostImpl::getPluginName(char* buffer, uint32_t size) const
{
    if (!buffer)
        return code(0x80000001);
    if (size == 0)
        return 0;
    // Always terminated: a name that fills the buffer is cut.
    std::memset(buffer, 0, size);
    std::memcpy(buffer, pluginName_.data(), std::min<size_t>(pluginName_.size(), size - 1));
    return 0;
}

int32_t CKestrelUnitHostImpl::getMountFigures(int32_t* low, int32_t* high) const
{
    if (!low)
        return code(0x80000001);
    if (!high)
        return code(0x80000002);
    *low = mountFigureLow_;
    *high = mountFigureHigh_;
    return 0;
}

int32_t CKestrelUnitHostImpl::getMountFigureForRate(int32_t* value) const
{
    if (!value)
        return code(0x80000001);
    *value = samplingRate_ > 48000 ? mountFigureHigh_ : mountFigureLow_;
    return 0;
}

int32_t CKestrelUnitHostImpl::setBypass(uint32_t side, int32_t value)
{
    if (side > 1)
        return code(0x80000001);
    if (bypass_[side] == value)
        return 0;
    bypass_[side] = value;
    return 1;
}

int32_t CKestrelUnitHostImpl::getBypass(uint32_t side, int32_t* value) const
{
    if (!value)
        return code(0x80000001);
    if (side > 1)
        return code(0x80000002);
    *value = bypass_[side];
    return 0;
}

int32_t CKestrelUnitHostImpl::getParameterCount(uint32_t* count)
{
    return toPlugin([&](IKestrelPluginHost* h) { return h->getParameterCount(count); });
}
int32_t CKestrelUnitHostImpl::callPlugin(const std::function<int32_t(IKestrelPluginHost&)>& call)
{
    return toPlugin([&](IKestrelPluginHost* h) { return call(*h); });
}
int32_t CKestrelUnitHostImpl::presetOp9Range(uintptr_t word, uint32_t first, int32_t* values, uint32_t bytes)
{
    if (!pluginHost_)
        return code(0x80000001);
    if (bytes % 4 != 0)
        return code(0x80000002);
    if (!values || bytes == 0)
        return 0;
    int32_t r = 0;
    for (uint32_t i = 0; i < bytes / 4; ++i) {
        r = toPlugin([&](IKestrelPluginHost* h) { return h->presetOp9(word, first + i, &values[i]); });
        if (r < 0)
            return compose(r, 0x80000003);
    }
    return r;
}
int32_t CKestrelUnitHostImpl::getParameterName(int32_t param, char* buffer, uint32_t size)
{
    return toPlugin([&](IKestrelPluginHost* h) { return h->parameterInfoOp13(param, buffer, size); });
}
int32_t CKestrelUnitHostImpl::getPluginParameterValue(int32_t param, uint32_t* value)
{
    return toPlugin([&](IKestrelPluginHost* h) { return h->getParameterValue(param, value); });
}
int32_t CKestrelUnitHostImpl::getParameterMin(int32_t param, uint32_t* value)
{
    return toPlugin([&](IKestrelPluginHost* h) { return h->getParameterMin(param, value); });
}
int32_t CKestrelUnitHostImpl::getParameterMax(int32_t param, uint32_t* value)
{
    return toPlugin([&](IKestrelPluginHost* h) { return h->getParameterMax(param, value); });
}

int32_t CKestrelUnitHostImpl::setHeldValue(uint32_t index, uint32_t value, bool check)
{
    return viaHolder(holder_.setValue(index, value, check));
}
int32_t CKestrelUnitHostImpl::setHeldValueAndApply(uint32_t index, uint32_t value, uint32_t kind)
{
    return viaHolder(holder_.setValueAndApply(index, value, kind != 0));
}
int32_t CKestrelUnitHostImpl::getHeldValue(uint32_t index, uint32_t* value) const
{
    return viaHolder(holder_.getValue(index, value));
}
int32_t CKestrelUnitHostImpl::setHeldValues(uint32_t first, const uint32_t* source, uint32_t bytes, bool check)
{
    return viaHolder(holder_.setValues(first, source, bytes, check));
}
int32_t CKestrelUnitHostImpl::setHeldValuesAndApply(uint32_t first, const uint32_t* source, uint32_t bytes,
                                                    uint32_t kind)
{
    return viaHolder(holder_.setValuesAndApply(first, source, bytes, kind != 0));
}
int32_t CKestrelUnitHostImpl::getHeldValues(uint32_t first, uint32_t* destination, uint32_t bytes) const
{
    return viaHolder(holder_.getValues(first, destination, bytes));
}

int32_t CKestrelUnitHostImpl::collectChanges(uint32_t kind, uint32_t* first, uint32_t* bytes)
{
    if (!first)
        return code(0x80000001);
    if (!bytes)
        return code(0x80000002);
    std::vector<uint32_t> list;
    const int32_t c = holder_.applyAndListChanges(kind, &list);
    if (c < 0)
        return compose(c, 0x80000003);
    if (kind != 0) {
        uint32_t count = 0;
        const int32_t r = pluginHost_ ? pluginHost_->getParameterCount(&count) : code(0x80000001);
        if (r < 0)
            return compose(r, 0x80000004);
        *first = 0;
        *bytes = count * 4;
    } else if (list.empty()) {
        *first = 0;
        *bytes = 0;
    } else {
        *first = list.front();
        *bytes = (list.back() - list.front()) * 4 + 4;
    }
    return c;
}

int32_t CKestrelUnitHostImpl::setUnitState(const UnitState& state, uint32_t kind)
{
    int32_t b = setBypass(0, state.bypass[0]);
    if (b >= 0)
        b = setBypass(1, state.bypass[1]);
    if (b < 0)
        return compose(b, 0x80000001);
    if (state.values.empty())
        return b;
    const int32_t s = setHeldValues(0, state.values.data(), uint32_t(state.values.size() * 4), kind != 0);
    if (s < 0)
        return compose(s, 0x80000002);
    return b | s;
}

int32_t CKestrelUnitHostImpl::getUnitState(UnitState* state)
{
    if (!state)
        return code(0x80000001);
    int32_t r = getBypass(0, &state->bypass[0]);
    if (r >= 0)
        r = getBypass(1, &state->bypass[1]);
    if (r < 0)
        return compose(r, 0x80000001);
    uint32_t count = 0;
    if ((r = getParameterCount(&count)) < 0)
        return compose(r, 0x80000002);
    if (count == 0)
        return r;
    state->values.assign(count, 0);
    if ((r = getHeldValues(0, state->values.data(), count * 4)) < 0)
        return compose(r, 0x80000003);
    return r;
}

int32_t CKestrelUnitHostImpl::getEditorCount(uint32_t* count) const
{
    if (!count)
        return code(0x80000001);
    *count = uint32_t(editors_.size());
    return 0;
}

int32_t CKestrelUnitHostImpl::openEditor(int32_t key, uintptr_t window, uintptr_t a, uintptr_t b, int32_t side,
                                         std::shared_ptr<IKestrelPluginGuiFactory> factory,
                                         const CKestrelPluginGuiHostImpl::SystemGuiProvider& provider, bool commonRange)
{
    if (!factory)
        return code(0x80000001);
    if (!pluginHost_)
        return code(0x80000002);
    for (const auto& e : editors_)
        if (e.first == key)
            return code(0x80000003);
    if (!provider)
        return code(0x80000005);
    auto editor = std::make_unique<CKestrelPluginGuiHostImpl>(std::move(factory), hostMutex_, instanceKey_, key, commonRange);
    int32_t r = editor->open(libraryName_, provider, side);
    if (r < 0)
        return compose(r, 0x80000006);
    if ((r = editor->attach(Kestrel::Word(window), Kestrel::Word(a), Kestrel::Word(b), side)) < 0) {
        editor->close();
        return compose(r, 0x80000008);
    }
    editors_.emplace_back(key, std::move(editor));
    return 0;
}

int32_t CKestrelUnitHostImpl::measureEditor(const std::shared_ptr<IKestrelPluginGuiFactory>& factory,
                                            const CKestrelPluginGuiHostImpl::SystemGuiProvider& provider,
                                            bool commonRange, int32_t* width, int32_t* height)
{
    if (!width)
        return code(0x80000001);
    if (!height)
        return code(0x80000002);
    if (!factory)
        return code(0x80000003);
    if (!pluginHost_)
        return code(0x80000004);
    if (!provider)
        return code(0x80000006);
    CKestrelPluginGuiHostImpl editor(factory, hostMutex_, instanceKey_, 0, commonRange);
    int32_t r = editor.open(libraryName_, provider, 0);
    if (r < 0)
        return compose(r, 0x80000007);
    // The editor answers its bounds as top, left, bottom, right.
    int32_t bounds[4] = {0, 0, 0, 0};
    const Kestrel::Word outs[4] = {Kestrel::Word(&bounds[0]), Kestrel::Word(&bounds[1]), Kestrel::Word(&bounds[2]),
                                   Kestrel::Word(&bounds[3])};
    r = editor.operation(9, outs, 4);
    editor.close();
    if (r < 0)
        return compose(r, 0x80000008);
    *width = bounds[3] - bounds[1];
    *height = bounds[2] - bounds[0];
    return r;
}

int32_t CKestrelUnitHostImpl::closeEditor(int32_t key)
{
    for (auto it = editors_.begin(); it != editors_.end(); ++it) {
        if (it->first != key)
            continue;
        std::unique_ptr<CKestrelPluginGuiHostImpl> editor = std::move(it->second);
        editors_.erase(it);
        if (!editor)
            return code(0x80000002);
        // A detach refused (another thread) is reported; the editor is closed all the same.
        const int32_t detached = editor->isAttached() ? editor->detach() : 0;
        const int32_t closed = editor->close();
        const int32_t r = (detached < 0 ? detached : 0) | closed;
        return r < 0 ? compose(r, 0x80000005) : r;
    }
    return code(0x80000001);
}

int32_t CKestrelUnitHostImpl::closeAllEditors()
{
    int32_t total = 0;
    for (auto& [key, editor] : editors_) {
        if (!editor) {
            total |= code(0x80000001);
            continue;
        }
        const int32_t detached = editor->isAttached() ? editor->detach() : 0;
        const int32_t r = (detached < 0 ? detached : 0) | editor->close();
        if (r < 0)
            total |= r;
    }
    editors_.clear();
    return total < 0 ? compose(total, 0x80000004) : total;
}

int32_t CKestrelUnitHostImpl::idleEditors()
{
    return editorOperation(66, nullptr, 0);
}

const UnitEditorRow kUnitEditorRows[kUnitEditorRowCount] = {
    {59, "editorOp7", 7, EditorReach::Single, 1},
    {60, "allEditorsOp7", 7, EditorReach::All, 1},
    {61, "editorOp8", 8, EditorReach::Own, 6},
    {62, "getEditorBounds", 9, EditorReach::Single, 4},
    {63, "editorOp10", 10, EditorReach::Own, 1},
    {64, "refreshAllEditors", 10, EditorReach::Own, 1},
    {65, "editorOp11", 11, EditorReach::Single, 0},
    {66, "allEditorsOp11", 11, EditorReach::All, 0},
    {67, "editorOp13", 13, EditorReach::Single, 1},
    {68, "allEditorsOp13", 13, EditorReach::All, 1},
    {69, "editorOp14", 14, EditorReach::Single, 3},
    {70, "editorOp15", 15, EditorReach::Single, 1},
    {71, "allEditorsOp15", 15, EditorReach::AllIgnored, 1},
    {72, "editorOp16", 16, EditorReach::SinglePassed, 3},
    {73, "editorOp17", 17, EditorReach::SinglePassed, 4},
    {74, "editorOp18", 18, EditorReach::SinglePassed, 4},
    {75, "editorOp19", 19, EditorReach::SinglePassed, 5},
    {76, "editorOp20", 20, EditorReach::SinglePassed, 2},
    {77, "editorOp21", 21, EditorReach::SinglePassed, 1},
    {78, "editorOp22", 22, EditorReach::SinglePointers, 3},
    {79, "editorOp23", 23, EditorReach::SinglePointers, 4},
    {80, "editorOp24", 24, EditorReach::SinglePassed, 3},
    {81, "editorOp25", 25, EditorReach::Single, 1},
    {82, "editorOp26", 26, EditorReach::Single, 4},
    {83, "editorOp27", 27, EditorReach::Single, 4},
    {84, "editorOp28", 28, EditorReach::Single, 4},
    {85, "editorOp29", 29, EditorReach::Single, 4},
    {86, "editorOp30", 30, EditorReach::Single, 3},
    {87, "editorOp31", 31, EditorReach::Single, 3},
    {88, "editorOp32", 32, EditorReach::Single, 4},
    {89, "editorOp36", 36, EditorReach::Single, 3},
    {90, "editorOp33", 33, EditorReach::Single, 4},
    {91, "editorOp34", 34, EditorReach::Single, 4},
    {92, "editorOp35", 35, EditorReach::Single, 4},
};

CKestrelPluginGuiHostImpl* CKestrelUnitHostImpl::findEditor(int32_t key, bool* found) const
{
    for (const auto& e : editors_)
        if (e.first == key) {
            *found = true;
            return e.second.get();
        }
    *found = false;
    return nullptr;
}

int32_t CKestrelUnitHostImpl::editorOperation(int32_t position, const uintptr_t* words, uint32_t count)
{
    const UnitEditorRow* row = nullptr;
    for (const UnitEditorRow& r : kUnitEditorRows)
        if (r.position == position)
            row = &r;
    const bool single = row && (row->reach == EditorReach::Single || row->reach == EditorReach::SinglePassed ||
                                row->reach == EditorReach::SinglePointers || position == 61 || position == 63);
    const uint32_t needed = row ? row->words + (single ? 1u : 0u) : 0;
    if (!row || count < needed || (needed > 0 && !words))
        return code(0x80000004);

    if (row->reach == EditorReach::All || row->reach == EditorReach::AllIgnored) {
        int32_t total = 0;
        for (const auto& e : editors_)
            total |= e.second ? e.second->operation(row->editorOperation, words, row->words) : code(0x80000001);
        if (row->reach == EditorReach::AllIgnored)
            return 0;
        return total < 0 ? compose(total, 0x80000003) : total;
    }

    if (position == 64) {
        // refreshAllEditors: every editor is told, then the plug-in itself.
        if (!pluginHost_)
            return code(0x80000001);
        const uintptr_t refresh[2] = {words[0], 0};
        int32_t total = 0;
        for (const auto& e : editors_)
            total |= e.second ? e.second->operation(10, refresh, 2) : code(0x80000002);
        if (total < 0)
            return compose(total, 0x80000004);
        const int32_t r = pluginHost_->internalOp6();
        return r < 0 ? compose(r, 0x80000005) : r;
    }

    const int32_t key = int32_t(words[0]);
    const uintptr_t* passed = words + 1;
    if (row->reach == EditorReach::SinglePointers) {
        // 78 checks all three pointers, 79 the two after its two words.
        for (uint32_t i = row->words == 3 ? 0 : 2; i < row->words; ++i)
            if (!passed[i])
                return code(0x80000001);
    }
    bool found = false;
    CKestrelPluginGuiHostImpl* editor = findEditor(key, &found);
    if (!found || !editor)
        return code(row->reach == EditorReach::SinglePointers ? 0x80000002 : 0x80000001);

    if (position == 61) {
        char name[64] = {};
        int32_t r = getPluginName(name, sizeof name);
        if (r < 0)
            return compose(r, 0x80000002);
        uintptr_t withName[7];
        std::copy(passed, passed + 6, withName);
        withName[6] = uintptr_t(name);
        r = editor->operation(8, withName, 7);
        return r < 0 ? compose(r, 0x80000003) : r;
    }
    int32_t r;
    if (position == 63) {
        const uintptr_t kind[2] = {passed[0], 0};
        r = editor->operation(10, kind, 2);
    } else {
        r = editor->operation(row->editorOperation, passed, row->words);
    }
    if (row->reach == EditorReach::Single || position == 63)
        return r < 0 ? compose(r, 0x80000002) : r;
    return r;
}

} // namespace KestrelHost
