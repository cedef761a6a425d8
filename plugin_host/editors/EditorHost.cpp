#include "EditorHost.h"
#include "EditorAccessor.h"
#include "GuiOffsetDecorators.h"
#include "OverlayWindow.h"
#include "PluginOffsetDecorators.h"

#include <dlfcn.h>

#include <iterator>

#include "loader/Paths.h"
#include "loader/PluginFactory.h"
#include "services/PluginHost.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
} // namespace

CKestrelPluginGuiFactoryImpl::~CKestrelPluginGuiFactoryImpl() { deleteAllKestrelPluginGui(); }

KestrelPlugin::IKestrelPluginGui_224* CKestrelPluginGuiFactoryImpl::createKestrelPluginGui(
    int32_t key, const std::string& library, Foundation::IUnknown* systemGui, Foundation::IUnknown* plugin, int32_t)
{
    // Only an absolute path is loaded: a bare name would be searched for
    // along the system's library path.
    if (library.empty() || library.front() != '/')
        return nullptr;
    for (const Entry& e : libraries_)
        if (e.key == key)
            return nullptr;
    const OpenResult opened = doOpen(library, nullptr);
    if (!opened.opened)
        return nullptr;
    libraries_.push_back({key, opened.handle});
    auto call = [](CreateKestrelPluginEditorFn entry, Foundation::IUnknown* a, Foundation::IUnknown* b) {
        try {
            return entry(a, b);
        } catch (...) {
            return static_cast<Foundation::IUnknown*>(nullptr);
        }
    };
    // Whatever revision the editor is, the host sees the newest table.
    auto wrap = [](Foundation::IUnknown* raw, bool firstRevisionOnly) {
        KestrelPlugin::IKestrelPluginGui_224* editor =
            KestrelPlugin::CKestrelPluginGuiAccessor::wrap(raw, firstRevisionOnly);
        raw->Release();
        return editor;
    };
    if (auto entry = reinterpret_cast<CreateKestrelPluginEditorFn>(
            doGetProcAddress(opened.handle, "createKestrelPluginEditor_212"))) {
        if (Foundation::IUnknown* raw = call(entry, systemGui, plugin))
            return wrap(raw, false);
    }
    // An older editor takes the first revisions of the system GUI and the plug-in.
    auto older = reinterpret_cast<CreateKestrelPluginEditorFn>(
        doGetProcAddress(opened.handle, "createKestrelPluginEditor_203"));
    if (!older)
        return nullptr;
    auto* gui203 = systemGui ? static_cast<Foundation::IUnknown*>(systemGui->QueryInterface(&Kestrel::IKestrelSystemGui_203_iid))
                             : nullptr;
    auto* plugin203 =
        plugin ? static_cast<Foundation::IUnknown*>(plugin->QueryInterface(&Kestrel::IKestrelPlugin_203_iid)) : nullptr;
    Foundation::IUnknown* raw = call(older, gui203, plugin203);
    if (gui203)
        gui203->Release();
    if (plugin203)
        plugin203->Release();
    return raw ? wrap(raw, true) : nullptr;
}

int32_t CKestrelPluginGuiFactoryImpl::deleteKestrelPluginGui(int32_t key)
{
    for (auto it = libraries_.begin(); it != libraries_.end(); ++it)
        if (it->key == key) {
            const int32_t r = doClose(it->handle);
            libraries_.erase(it);
            return r;
        }
    return code(0x80000001);
}

int32_t CKestrelPluginGuiFactoryImpl::deleteAllKestrelPluginGui()
{
    int32_t r = 0;
    for (const Entry& e : libraries_)
        r |= doClose(e.handle);
    libraries_.clear();
    return r;
}

std::vector<std::string> CKestrelPluginGuiFactoryCustomDecorator::candidates(const std::string& path, int32_t mode) const
{
    std::vector<std::string> names;
    const bool dll = path.find(".dll") != std::string::npos && path.size() >= 4;
    const std::string stem = dll ? path.substr(0, path.size() - 4) : std::string();
    if (mode == 3) {
        if (dll)
            names.push_back(stem + "_GUI2.dll");
    } else {
        if (dll)
            names.push_back(stem + "_GUI.dll");
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            names.push_back(path.substr(0, slash) +
                            (defaults_ == EditorDefaults::Kx40 ? "/DefaultEditor-win32-kes_GUI.dll" : "/DefaultEditor_GUI.dll"));
    }
    // Editors load only from the plug-in folder.
    std::vector<std::string> inside;
    for (const std::string& n : names)
        if (!pluginFolder_.empty() && isFileInsideFolder(n, pluginFolder_))
            inside.push_back(n);
    return inside;
}

KestrelPlugin::IKestrelPluginGui_224* CKestrelPluginGuiFactoryCustomDecorator::createKestrelPluginGui(
    int32_t key, const std::string& pluginLibrary, Foundation::IUnknown* systemGui, Foundation::IUnknown* plugin,
    int32_t mode)
{
    if (!impl_)
        return nullptr;
    // Each editor library is opened once, checked as opened and loaded
    // through that descriptor: a name swapped for a link after the check
    // loads nothing from outside the folder.
    for (const std::string& name : candidates(pluginLibrary, mode)) {
        const CheckedFile checked = CheckedFile::openBelow(name, pluginRoot_);
        if (!checked.isOpen())
            continue;
        if (auto* editor = impl_->createKestrelPluginGui(key, checked.loadPath(), systemGui, plugin, mode))
            return editor;
    }
    return nullptr;
}

int32_t CKestrelPluginGuiFactoryCustomDecorator::deleteKestrelPluginGui(int32_t key)
{
    if (!impl_)
        return code(0x80000001);
    const int32_t r = impl_->deleteKestrelPluginGui(key);
    return r < 0 ? compose(r, 0x80000002) : r;
}

int32_t CKestrelPluginGuiFactoryCustomDecorator::deleteAllKestrelPluginGui()
{
    if (!impl_)
        return code(0x80000001);
    const int32_t r = impl_->deleteAllKestrelPluginGui();
    return r < 0 ? compose(r, 0x80000002) : r;
}

CKestrelPluginGuiHostImpl::~CKestrelPluginGuiHostImpl() { close(); }

void CKestrelPluginGuiHostImpl::makeOverlay()
{
    // Each opening gets an overlay of its own; one that cannot be made
    // leaves none, and the editor is open all the same.
    try {
        overlay_ = std::make_shared<CKestrelLayeredWindowImpl>();
    } catch (...) {
        overlay_.reset();
    }
}

template <class Call>
int32_t CKestrelPluginGuiHostImpl::toOverlay(Call call)
{
    if (!overlay_)
        return 0;
    const int32_t r = call(*overlay_);
    return r < 0 ? compose(r, 0x80000002) : r;
}

int32_t CKestrelPluginGuiHostImpl::setUpOverlay(const Kestrel::Word* w)
{
    if (!overlay_)
        return 0;
    try {
        // The editor tells the offsets of its panel and two further words.
        Kestrel::Word figures[4] = {0, 0, 0, 0};
        const Kestrel::Word at[4] = {Kestrel::Word(&figures[0]), Kestrel::Word(&figures[1]), Kestrel::Word(&figures[2]),
                                     Kestrel::Word(&figures[3])};
        int32_t r = operation(9, at, 4);
        if (r < 0)
            return compose(r, 0x80000003);
        r = overlay_->setUp(reinterpret_cast<const char*>(w[6]), mode_, w[0], uint32_t(w[1]), int32_t(w[2]),
                            int32_t(w[3]), int32_t(w[4]), int32_t(w[5]), int32_t(figures[0]), int32_t(figures[1]),
                            figures[2], figures[3]);
        return r < 0 ? compose(r, 0x80000004) : r;
    } catch (...) {
        return code(0x80000005);
    }
}

template <class Call>
int32_t CKestrelPluginGuiHostImpl::toEditor(Call call)
{
    if (!editor_)
        return code(0x80000001);
    try {
        const int32_t r = call(editor_.get());
        return r < 0 ? compose(r, 0x80000002) : r;
    } catch (...) {
        return code(0x80000003);
    }
}

int32_t CKestrelPluginGuiHostImpl::open(const std::string& pluginLibrary, Foundation::IUnknown* plugin, int32_t mode)
{
    auto inner = [&]() -> int32_t {
        if (editor_)
            return code(0x80000001);
        if (!factory_)
            return code(0x80000003);
        if (!plugin)
            return code(0x80000004);
        mode_ = mode;
        KestrelPlugin::IKestrelPluginGui_224* editor =
            factory_->createKestrelPluginGui(editorNumber_, pluginLibrary, nullptr, plugin, mode);
        if (!editor) {
            factory_->deleteKestrelPluginGui(editorNumber_);
            return code(0x8000000D);
        }
        editor_ = adoptInterface(editor);
        makeOverlay();
        return 0;
    };
    try {
        const int32_t r = inner();
        return r < 0 ? compose(r, 0x80000001) : r;
    } catch (...) {
        return code(0x80000002);
    }
}

int32_t CKestrelPluginGuiHostImpl::open(const std::string& pluginLibrary, const SystemGuiProvider& provider, int32_t mode)
{
    auto inner = [&]() -> int32_t {
        if (editor_)
            return code(0x80000001);
        if (systemGui_)
            return code(0x80000002);
        if (!factory_)
            return code(0x80000003);
        if (!provider)
            return code(0x80000004);
        mode_ = mode;
        std::shared_ptr<Kestrel::IKestrelSystemGui_212> object = provider(instanceKey_, editorNumber_);
        if (!object)
            return code(0x80000007);
        // The plug-in is reached only through its system object, so the
        // numbering of the editor's half is worked out from it.
        std::shared_ptr<IPluginOffsetConverter> parameters, meters;
        {
            uint32_t count = 0;
            auto* info = static_cast<KVP::IParameterInfoProvider_216*>(
                object->QueryInterface(&Kestrel::IParameterInfoProvider_216_iid));
            const auto held = adoptInterface(info);
            if (!info || info->getCount(&count) < 0)
                return code(0x80000005);
            parameters = std::make_shared<CPluginParameterOffsetConverter>(OffsetFigures::forMode(count, mode), commonRange_);
        }
        {
            uint32_t count = 0;
            auto* channels =
                static_cast<KVP::IChannelProperty_203*>(object->QueryInterface(&Kestrel::IChannelProperty_203_iid));
            const auto held = adoptInterface(channels);
            if (!channels || channels->getItemCount(2, &count) < 0)
                return code(0x80000006);
            meters = std::make_shared<CPluginVuOffsetConverter>(OffsetFigures::forMode(count, mode));
        }
        systemGui_ = createKestrelSystemGuiOffsetDecorator(hostLock_, object, parameters, meters);
        if (!systemGui_)
            return code(0x80000008);
        // From here a failure leaves no system GUI behind.
        const int32_t r = [&]() -> int32_t {
            auto* unknown = static_cast<Foundation::IUnknown*>(systemGui_->QueryInterface(&Foundation::IUnknown_iid));
            if (!unknown)
                return code(0x80000009);
            const auto heldUnknown = adoptInterface(unknown);
            auto* plugin =
                static_cast<KestrelPlugin::IKestrelPlugin_203*>(object->QueryInterface(&Kestrel::IKestrelPlugin_203_iid));
            if (!plugin)
                return code(0x8000000A);
            const auto classDecorator =
                createKestrelPluginClassOffsetDecorator(hostLock_, adoptInterface(plugin), parameters, meters);
            if (!classDecorator)
                return code(0x8000000B);
            auto* pluginUnknown =
                static_cast<Foundation::IUnknown*>(classDecorator->QueryInterface(&Foundation::IUnknown_iid));
            if (!pluginUnknown)
                return code(0x8000000C);
            const auto heldPlugin = adoptInterface(pluginUnknown);
            KestrelPlugin::IKestrelPluginGui_224* editor =
                factory_->createKestrelPluginGui(editorNumber_, pluginLibrary, unknown, pluginUnknown, mode);
            if (!editor) {
                factory_->deleteKestrelPluginGui(editorNumber_);
                return code(0x8000000D);
            }
            auto decorated = createKestrelPluginGuiOffsetDecorator(adoptInterface(editor), parameters, meters);
            if (!decorated) {
                factory_->deleteKestrelPluginGui(editorNumber_);
                return code(0x8000000F);
            }
            editor_ = std::move(decorated);
            makeOverlay();
            return 0;
        }();
        if (r < 0)
            systemGui_.reset();
        return r;
    };
    try {
        const int32_t r = inner();
        return r < 0 ? compose(r, 0x80000001) : r;
    } catch (...) {
        systemGui_.reset();
        return code(0x80000002);
    }
}

int32_t CKestrelPluginGuiHostImpl::close()
{
    try {
        detach();
        editor_.reset();
        systemGui_.reset();
        int32_t r = 0;
        if (factory_) {
            r = factory_->deleteKestrelPluginGui(editorNumber_);
            if (r < 0)
                r = compose(r, 0x80000002);
        }
        mode_ = 0;
        attached_ = false;
        return r;
    } catch (...) {
        return code(0x80000003);
    }
}

int32_t CKestrelPluginGuiHostImpl::attach(Kestrel::Word window, Kestrel::Word a, Kestrel::Word b, int32_t mode)
{
    if (!editor_)
        return code(0x80000001);
    if (attached_)
        return code(0x80000002);
    try {
        mode_ = mode;
        const int32_t r = editor_->attach(window, a, b, Kestrel::Word(mode));
        if (r < 0)
            return compose(r, 0x80000003);
        window_ = window;
        attachingThread_ = std::this_thread::get_id();
        attached_ = true;
        return r;
    } catch (...) {
        return code(0x80000004);
    }
}

int32_t CKestrelPluginGuiHostImpl::detach()
{
    if (!editor_)
        return code(0x80000001);
    if (!attached_)
        return code(0x80000002);
    if (attachingThread_ != std::this_thread::get_id())
        return code(0x80000003);
    try {
        const int32_t r = editor_->detach();
        if (r < 0)
            return compose(r, 0x80000004);
        attached_ = false;
        return r;
    } catch (...) {
        return code(0x80000005);
    }
}

uint32_t CKestrelPluginGuiHostImpl::translateKind(int32_t kind)
{
    switch (kind) {
    case 1: return 1;
    case 6: return 2;
    case 7: return 3;
    default: return 0;
    }
}

uint32_t CKestrelPluginGuiHostImpl::translateKeyCode(uint32_t key)
{
    static const uint32_t kCodes[48] = {0,  1,  3,  22, 9,  19, 6,  23, 10, 21, 16, 15, 4,  7,  2,  11,
                                        12, 13, 14, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 0,  35, 37,
                                        34, 39, 0,  0,  40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};
    return key < 48 ? kCodes[key] : 0;
}

int32_t CKestrelPluginGuiHostImpl::notifyChanged(int32_t kind, Kestrel::Word word)
{
    return toEditor([&](KestrelPlugin::IKestrelPluginGui_224* e) { return e->guiOp6(translateKind(kind), word); });
}

int32_t CKestrelPluginGuiHostImpl::sendFlags(int32_t which, Kestrel::Word a, Kestrel::Word b, uint32_t bitsA,
                                             uint32_t bitsB)
{
    const Kestrel::Word flags = ((bitsA & 7u) << 1) | ((bitsB & 7u) << 4);
    return toEditor([&](KestrelPlugin::IKestrelPluginGui_224* e) {
        switch (which) {
        case 0: return e->guiOp21(a, b, flags);
        case 1: return e->guiOp22(a, b, flags);
        case 2: return e->guiOp23(a, b, flags);
        default: return e->guiOp24(a, b, flags);
        }
    });
}

int32_t CKestrelPluginGuiHostImpl::sendKey(int32_t which, Kestrel::Word word, uint32_t key, uint32_t bits)
{
    const Kestrel::Word flags = (bits & 1u) | ((bits & 2u) << 2) | ((bits & 4u) >> 1);
    const Kestrel::Word translated = translateKeyCode(key);
    return toEditor([&](KestrelPlugin::IKestrelPluginGui_224* e) {
        return which == 0 ? e->guiOp15(word, translated, flags) : e->guiOp16(word, translated, flags);
    });
}

namespace {
// Words taken by #7 to #36; -1 where the operation is not a pass-through.
constexpr int8_t kOperationWords[37] = {
    -1, -1, -1, -1, -1, -1, -1, // 0-6: life cycle, open, close, attach, detach
    1, 7, 4, 2, 0, 1, 1, 3, 1,  // 7-15
    3, 4, 4, 5, 2, 1, 3, 4, 3,  // 16-24: the overlay window
    1, 4, 4, 4, 4, 3, 3, 4,     // 25-32
    4, 4, 4, 3,                 // 33-36
};
} // namespace

int32_t CKestrelPluginGuiHostImpl::operationWords(int32_t number)
{
    return number >= 0 && number < int32_t(std::size(kOperationWords)) ? kOperationWords[number] : -1;
}

int32_t CKestrelPluginGuiHostImpl::operation(int32_t number, const Kestrel::Word* w, uint32_t count)
{
    using Gui = KestrelPlugin::IKestrelPluginGui_224;
    const int32_t words = operationWords(number);
    if (words < 0)
        return code(0x80000001);
    if (count < uint32_t(words) || (words > 0 && !w))
        return code(0x80000004);
    using Overlay = CKestrelLayeredWindowImpl;
    auto i32 = [&](int k) { return int32_t(w[k]); };
    auto flags = [&](int k) { return uint8_t(w[k]); };
    switch (number) {
    case 8: return setUpOverlay(w);
    case 16: return toOverlay([&](Overlay& o) { return o.selectControl(i32(0), i32(1), flags(2)); });
    case 17: return toOverlay([&](Overlay& o) { return o.selectSlot(i32(0), i32(1), i32(2), flags(3)); });
    case 18: return toOverlay([&](Overlay& o) { return o.assignControl(i32(0), i32(1), uint32_t(w[2]), flags(3)); });
    case 19:
        return toOverlay([&](Overlay& o) { return o.assignSlot(i32(0), i32(1), i32(2), uint32_t(w[3]), flags(4)); });
    case 20: return toOverlay([&](Overlay& o) { return o.setFilterKey(i32(0), flags(1)); });
    case 21: return toOverlay([&](Overlay& o) { return o.setDrawFlags(flags(0)); });
    case 22:
        return toOverlay([&](Overlay& o) {
            return o.getSelection(reinterpret_cast<int32_t*>(w[0]), reinterpret_cast<int32_t*>(w[1]),
                                  reinterpret_cast<int32_t*>(w[2]));
        });
    case 23:
        return toOverlay([&](Overlay& o) {
            return o.getSlotEntry(i32(0), i32(1), reinterpret_cast<int32_t*>(w[2]), reinterpret_cast<uint8_t*>(w[3]));
        });
    case 24:
        return toOverlay([&](Overlay& o) { return o.findFirstKey(i32(0), i32(1), reinterpret_cast<int32_t*>(w[2])); });
    default: break;
    }
    switch (number) {
    case 10: return notifyChanged(int32_t(w[0]), w[1]);
    case 26: case 27: case 28: case 29: return sendFlags(number - 26, w[0], w[1], uint32_t(w[2]), uint32_t(w[3]));
    case 30: case 31: return sendKey(number - 30, w[0], uint32_t(w[1]), uint32_t(w[2]));
    case 11: {
        const int32_t r = toEditor([](Gui* e) { return e->guiOp11(); });
        if (r < 0 || !overlay_)
            return r;
        const int32_t drawn = overlay_->redraw();
        return drawn < 0 ? compose(drawn, 0x80000003) : r;
    }
    default: break;
    }
    return toEditor([&](Gui* e) -> int32_t {
        switch (number) {
        case 7: return e->guiOp25(w[0]);
        case 9: return e->guiOp12(w[0], w[1], w[2], w[3]);
        case 12: return e->guiOp8(float(uint32_t(w[0])));
        case 13: return e->guiOp13(w[0]);
        case 14: return e->guiOp19(w[0], w[1], w[2]);
        case 15: return e->guiOp17(0, w[0], 0);
        case 25: return e->guiOp20(w[0]);
        // The editor takes the last three words first.
        case 32: return e->guiOp14(w[0], w[2], w[3], w[1]);
        case 33: return e->guiOp27(w[0], w[1], w[2]);
        case 34: return e->guiOp28(w[0], w[1], w[2]);
        case 35: return e->guiOp29(w[0], w[1], w[2]);
        case 36: return e->guiOp17(w[0], w[1], w[2]);
        default: return code(0x80000001);
        }
    });
}

} // namespace KestrelHost
