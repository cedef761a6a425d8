// The editor road without windows: open, attach, detach (only from the
// attaching thread), close; and which editor libraries may be loaded.
#include <dlfcn.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "RegistryFixture.h"
#include "editors/ByHostDecorators.h"
#include "editors/EditorHost.h"
#include "editors/GuiOffsetDecorators.h"
#include "editors/PluginOffsetDecorators.h"
#include "services/PluginHost.h"
#include "units/Registry.h"

using namespace KestrelHost;
using plugintest::PluginFolder;
using plugintest::c;

namespace {

struct Opened {
    explicit Opened(const std::vector<std::string>& files) : folder(files)
    {
        host = createPluginHost(1);
        EXPECT_EQ(host->createPlugin(folder.file("Echo.dll"), std::make_shared<CKestrelHostLibSetFactoryImpl>(), 0, 0,
                                     48000),
                  0);
        factory = std::make_shared<CKestrelPluginGuiFactoryCustomDecorator>(
            std::make_shared<CKestrelPluginGuiFactoryImpl>(), folder.path(), EditorDefaults::Kx40);
    }
    PluginFolder folder;
    std::shared_ptr<IKestrelPluginHost> host;
    std::shared_ptr<IKestrelPluginGuiFactory> factory;
};

bool loaded(const std::string& path)
{
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

} // namespace

TEST(EditorHost, OpenAttachDetachClose)
{
    Opened o({"Echo.dll", "Echo_GUI.dll"});
    CKestrelPluginGuiHostImpl editor(o.factory, 1, 7);
    ASSERT_EQ(editor.open(o.folder.file("Echo.dll"), o.host->getPlugin().get(), 0), 0);
    EXPECT_TRUE(loaded(o.folder.file("Echo_GUI.dll")));
    EXPECT_EQ(editor.open(o.folder.file("Echo.dll"), o.host->getPlugin().get(), 0), c(0x80000011));
    EXPECT_EQ(editor.detach(), c(0x80000002));
    ASSERT_EQ(editor.attach(0x1234, 0, 0, 0), 0);
    EXPECT_EQ(editor.attach(0x1234, 0, 0, 0), c(0x80000002));

    int32_t fromOther = 0;
    std::thread([&] { fromOther = editor.detach(); }).join();
    EXPECT_EQ(fromOther, c(0x80000003));
    EXPECT_TRUE(editor.isAttached());
    EXPECT_EQ(editor.detach(), 0);
    EXPECT_FALSE(editor.isAttached());

    EXPECT_EQ(editor.close(), 0);
    EXPECT_FALSE(editor.isOpen());
    EXPECT_FALSE(loaded(o.folder.file("Echo_GUI.dll")));
    EXPECT_EQ(editor.notifyChanged(6, 0), c(0x80000001));
}

TEST(EditorHost, ALibraryWithoutAnEditorIsUnloadedAgain)
{
    Opened o({"Echo.dll"});
    o.folder.add("DualPhaser.dll", "Echo_GUI.dll"); // a library, but no editor entry
    CKestrelPluginGuiHostImpl editor(o.factory, 1, 7);
    EXPECT_EQ(editor.open(o.folder.file("Echo.dll"), o.host->getPlugin().get(), 0), c(0x800000D1));
    EXPECT_FALSE(loaded(o.folder.file("Echo_GUI.dll")));
    EXPECT_FALSE(editor.isOpen());
}

// An editor of the oldest revision: made by the older entry point, attached
// through its own #4 when the attachment is the window alone, and refusing
// the operations later revisions brought.
TEST(EditorHost, AnOldestRevisionEditorAnswersWithItsOwnOperations)
{
    Opened o({"Echo.dll"});
    o.folder.add("Editor203_GUI.dll", "Echo_GUI.dll");
    CKestrelPluginGuiHostImpl editor(o.factory, 1, 7);
    ASSERT_EQ(editor.open(o.folder.file("Echo.dll"), o.host->getPlugin().get(), 0), 0);
    void* library = dlopen(o.folder.file("Echo_GUI.dll").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto attaches = reinterpret_cast<int32_t (*)()>(dlsym(library, "standInAttachCalls"));
    ASSERT_NE(attaches, nullptr);
    const int32_t before = attaches();
    EXPECT_EQ(editor.attach(0x1234, 1, 0, 0), c(0x80000003));
    EXPECT_EQ(attaches(), before);
    ASSERT_EQ(editor.attach(0x1234, 0, 0, 0), 0);
    EXPECT_EQ(attaches(), before + 1);
    const Kestrel::Word word = 0;
    EXPECT_EQ(editor.operation(25, &word, 1), c(0x80000002)); // the editor's #20
    EXPECT_EQ(editor.detach(), 0);
    dlclose(library);
    EXPECT_EQ(editor.close(), 0);
    EXPECT_FALSE(loaded(o.folder.file("Echo_GUI.dll")));
}

TEST(EditorHost, EditorLibrariesComeOnlyFromThePluginFolder)
{
    PluginFolder folder({"Echo.dll", "Echo_GUI.dll", "DefaultEditor-win32-kes_GUI.dll"});
    CKestrelPluginGuiFactoryCustomDecorator kx40(nullptr, folder.path(), EditorDefaults::Kx40);
    const std::string echo = folder.file("Echo.dll");
    EXPECT_EQ(kx40.candidates(echo, 0),
              (std::vector<std::string>{folder.file("Echo_GUI.dll"), folder.file("DefaultEditor-win32-kes_GUI.dll")}));
    EXPECT_TRUE(kx40.candidates(echo, 3).empty()); // no Echo_GUI2.dll
    EXPECT_TRUE(kx40.candidates("Comp", 0).empty()); // never a bare name
    // A plug-in path outside the folder finds no editor, not even a default one.
    PluginFolder other({"DefaultEditor-win32-kes_GUI.dll"}, "other");
    EXPECT_TRUE(kx40.candidates(other.file("Comp.dll"), 0).empty());
    CKestrelPluginGuiFactoryCustomDecorator tq(nullptr, folder.path(), EditorDefaults::Tq);
    EXPECT_EQ(tq.candidates(echo, 0), std::vector<std::string>{folder.file("Echo_GUI.dll")});
    EXPECT_EQ(kx40.deleteKestrelPluginGui(1), c(0x80000001));
    CKestrelPluginGuiFactoryCustomDecorator withImpl(std::make_shared<CKestrelPluginGuiFactoryImpl>(), folder.path(),
                                                     EditorDefaults::Kx40);
    EXPECT_EQ(withImpl.deleteKestrelPluginGui(1), c(0x80000012));
    EXPECT_EQ(withImpl.deleteAllKestrelPluginGui(), 0);
}

// Where the editor library the loader was given leads at the moment it
// loads, after its name in the folder was swapped for a link outside.
struct SwappingGuiFactory : IKestrelPluginGuiFactory {
    std::function<void()> swap;
    std::vector<std::string> reached;
    KestrelPlugin::IKestrelPluginGui_224* createKestrelPluginGui(int32_t, const std::string& library,
                                                                 Foundation::IUnknown*, Foundation::IUnknown*,
                                                                 int32_t) override
    {
        swap();
        std::error_code ec;
        reached.push_back(std::filesystem::canonical(library, ec).string());
        return nullptr;
    }
    int32_t deleteKestrelPluginGui(int32_t) override { return 0; }
    int32_t deleteAllKestrelPluginGui() override { return 0; }
};

TEST(EditorHost, TheEditorLoadedIsTheFileThatPassedTheCheck)
{
    namespace fs = std::filesystem;
    PluginFolder folder({"Echo.dll", "Echo_GUI.dll"});
    PluginFolder outside({"DefaultEditor-win32-kes_GUI.dll"}, "elsewhere");
    auto gui = std::make_shared<SwappingGuiFactory>();
    const fs::path kept = folder.root() / "kept_GUI.dll";
    gui->swap = [&] {
        fs::rename(folder.file("Echo_GUI.dll"), kept);
        fs::create_symlink(outside.file("DefaultEditor-win32-kes_GUI.dll"), folder.file("Echo_GUI.dll"));
    };
    CKestrelPluginGuiFactoryCustomDecorator tq(gui, folder.path(), EditorDefaults::Tq);
    EXPECT_EQ(tq.createKestrelPluginGui(1, folder.file("Echo.dll"), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(gui->reached, std::vector<std::string>{fs::canonical(kept).string()});
}

// The plug-in folder swapped for a link after the editor factory was made:
// no editor library is loaded from where the link leads.
TEST(EditorHost, EditorsLoadOnlyFromThePluginFolderAsItWasWhenMade)
{
    namespace fs = std::filesystem;
    PluginFolder folder({"Echo.dll", "Echo_GUI.dll"});
    PluginFolder outside({"Echo.dll", "Echo_GUI.dll"}, "elsewhere");
    auto gui = std::make_shared<SwappingGuiFactory>();
    gui->swap = [] {};
    CKestrelPluginGuiFactoryCustomDecorator tq(gui, folder.path(), EditorDefaults::Tq);
    fs::rename(folder.path(), folder.root() / "moved");
    fs::create_directory_symlink(outside.path(), folder.path());
    EXPECT_EQ(tq.createKestrelPluginGui(1, folder.file("Echo.dll"), nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(gui->reached.empty());
}

TEST(EditorHost, KindsFlagsAndKeyCodesAreTranslated)
{
    struct Kind {
        int32_t given;
        uint32_t passed;
    };
    for (const Kind k : {Kind{1, 1}, Kind{6, 2}, Kind{7, 3}, Kind{2, 0}, Kind{0, 0}})
        EXPECT_EQ(CKestrelPluginGuiHostImpl::translateKind(k.given), k.passed) << k.given;
    struct Key {
        uint32_t given;
        uint32_t passed;
    };
    for (const Key k : {Key{1, 1}, Key{2, 3}, Key{14, 2}, Key{29, 0}, Key{30, 35}, Key{32, 34}, Key{34, 0},
                        Key{36, 40}, Key{47, 51}, Key{48, 0}})
        EXPECT_EQ(CKestrelPluginGuiHostImpl::translateKeyCode(k.given), k.passed) << k.given;
}

TEST(UnitEditors, AnInstanceDeletedUnderItsEditorIsUnloadedAtTheNextIdle)
{
    PluginFolder folder({"Echo.dll", "Echo_GUI.dll", "DualPhaser.dll"});
    auto held = std::make_shared<CKestrelHostLib>(EditorRule::Kx40, RackTableVariant::Full);
    CKestrelHostLib& registry = *held;
    ASSERT_EQ(registry.open(folder.path(), 48000), 0);
    int32_t id = 0, f1 = 0, f2 = 0, editorId = 0;
    ASSERT_EQ(registry.newInstanceId(&id), 0);
    ASSERT_EQ(registry.createInstance(1, id, "Echo", {}, &f1, &f2), 0);
    ASSERT_EQ(registry.newEditorId(id, &editorId), 0);
    ASSERT_EQ(registry.openEditor(id, editorId, 0x1234, 0, 0, 0), 0);
    // The same key twice: refused, the first editor stays.
    EXPECT_EQ(registry.openEditor(id, editorId, 0x1234, 0, 0, 0), c(0x80000033));
    uint32_t editors = 0;
    registry.unit(id)->getEditorCount(&editors);
    EXPECT_EQ(editors, 1u);
    EXPECT_TRUE(loaded(folder.file("Echo_GUI.dll")));

    ASSERT_EQ(registry.deleteInstance(1, id), 0);
    int32_t count = -1;
    registry.getInstanceCount(&count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(loaded(folder.file("Echo.dll"))); // still shown by its editor
    EXPECT_EQ(registry.deferredCount(), 1u);
    EXPECT_EQ(registry.idle(), 0);
    EXPECT_EQ(registry.deferredCount(), 0u);
    EXPECT_FALSE(loaded(folder.file("Echo.dll")));
    EXPECT_FALSE(loaded(folder.file("Echo_GUI.dll")));

    // Without an editor an instance goes at once.
    ASSERT_EQ(registry.newInstanceId(&id), 0);
    ASSERT_EQ(registry.createInstance(1, id, "Dual Phaser", {}, &f1, &f2), 0);
    ASSERT_EQ(registry.deleteInstance(1, id), 0);
    EXPECT_EQ(registry.deferredCount(), 0u);
    EXPECT_FALSE(loaded(folder.file("DualPhaser.dll")));
}

TEST(UnitEditors, ClosingFromAnotherThreadIsReportedAndTheEditorGoesAllTheSame)
{
    PluginFolder folder({"Echo.dll", "Echo_GUI.dll"});
    auto held = std::make_shared<CKestrelHostLib>(EditorRule::Kx40, RackTableVariant::Full);
    CKestrelHostLib& registry = *held;
    ASSERT_EQ(registry.open(folder.path(), 48000), 0);
    int32_t id = 0, f1 = 0, f2 = 0;
    ASSERT_EQ(registry.newInstanceId(&id), 0);
    ASSERT_EQ(registry.createInstance(1, id, "Echo", {}, &f1, &f2), 0);
    ASSERT_EQ(registry.openEditor(id, 7, 0x99, 0, 0, 0), 0);
    int32_t fromOther = 0;
    std::thread([&] { fromOther = registry.closeEditor(id, 7); }).join();
    EXPECT_LT(fromOther, 0);
    uint32_t editors = 1;
    registry.unit(id)->getEditorCount(&editors);
    EXPECT_EQ(editors, 0u);
    EXPECT_FALSE(loaded(folder.file("Echo_GUI.dll")));
    EXPECT_EQ(registry.closeEditor(id, 7), c(0x80000013)); // no such editor
    EXPECT_EQ(registry.openEditor(id + 1, 8, 0, 0, 0, 0), c(0x80000002));
}

// The registry opens an editor over the instance's system object, never the
// plug-in object; the editor's writes reach the instance. An editor calling
// while the registry goes (here: reading its state as it is detached) gets
// "not available" instead of a registry half taken down.
TEST(UnitEditors, TheRegistrysEditorIsGivenTheSystemObjectAndOutlivesNoRegistry)
{
    PluginFolder folder({"Echo.dll", "Echo_GUI.dll"});
    auto registry = std::make_shared<CKestrelHostLib>(EditorRule::Kx40, RackTableVariant::Full);
    ASSERT_EQ(registry->open(folder.path(), 48000), 0);
    int32_t id = 0, f1 = 0, f2 = 0;
    ASSERT_EQ(registry->newInstanceId(&id), 0);
    ASSERT_EQ(registry->createInstance(1, id, "Echo", {}, &f1, &f2), 0);
    ASSERT_EQ(registry->openEditor(id, 7, 0x99, 0, 0, 0), 0);

    // Held here so that the editor library's entry points stay callable.
    void* library = dlopen(folder.file("Echo_GUI.dll").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto givenPlugin = reinterpret_cast<Foundation::IUnknown* (*)()>(dlsym(library, "standInEditorPlugin"));
    auto write = reinterpret_cast<int32_t (*)(int32_t, uint32_t)>(dlsym(library, "standInEditorWrite"));
    auto detachAnswer = reinterpret_cast<int32_t (*)()>(dlsym(library, "standInDetachReadAnswer"));
    auto live = reinterpret_cast<int32_t (*)()>(dlsym(library, "standInLiveEditors"));
    ASSERT_TRUE(givenPlugin && write && detachAnswer && live);
    EXPECT_NE(dynamic_cast<CKestrelPluginClassOffsetDecorator*>(givenPlugin()), nullptr);
    EXPECT_GE(write(3, 642), 0);
    uint32_t first = 0, bytes = 0, value = 0;
    ASSERT_GE(registry->unit(id)->collectChanges(1, &first, &bytes), 0);
    ASSERT_EQ(registry->unit(id)->getPluginParameterValue(3, &value), 0);
    EXPECT_EQ(value, 642u);

    ASSERT_EQ(registry->closeEditor(id, 7), 0);
    EXPECT_GE(detachAnswer(), 0);
    // Closed with its editor open: the instance has left the registry when
    // its editor calls.
    ASSERT_EQ(registry->openEditor(id, 8, 0x99, 0, 0, 0), 0);
    registry->close();
    EXPECT_EQ(detachAnswer(), Kestrel::compose(Kestrel::compose(c(0x80000002), 0x80000002), 0x80000005));
    ASSERT_EQ(registry->open(folder.path(), 48000), 0);
    ASSERT_EQ(registry->createInstance(1, id, "Echo", {}, &f1, &f2), 0);
    ASSERT_EQ(registry->openEditor(id, 9, 0x99, 0, 0, 0), 0);
    registry.reset();
    EXPECT_EQ(detachAnswer(), Kestrel::compose(c(0x80000001), 0x80000005));
    EXPECT_EQ(live(), 0);
    dlclose(library);
}

namespace {
// Passes every call on to the real factory and keeps what the editor was given.
struct RecordingFactory final : IKestrelPluginGuiFactory {
    explicit RecordingFactory(std::shared_ptr<IKestrelPluginGuiFactory> real, bool refuse = false)
        : inner(std::move(real)), refuse(refuse)
    {
    }
    ~RecordingFactory() override
    {
        for (Foundation::IUnknown* p : {givenGui, givenPlugin})
            if (p)
                p->Release();
    }
    KestrelPlugin::IKestrelPluginGui_224* createKestrelPluginGui(int32_t key, const std::string& library,
                                                                 Foundation::IUnknown* gui, Foundation::IUnknown* plugin,
                                                                 int32_t mode) override
    {
        ++creates;
        for (Foundation::IUnknown* p : {givenGui, givenPlugin})
            if (p)
                p->Release();
        (givenGui = gui)->AddRef();
        (givenPlugin = plugin)->AddRef();
        return refuse ? nullptr : inner->createKestrelPluginGui(key, library, gui, plugin, mode);
    }
    int32_t deleteKestrelPluginGui(int32_t key) override
    {
        ++deletes;
        const int32_t r = inner->deleteKestrelPluginGui(key);
        return failDelete ? c(0x80000007) : r;
    }
    int32_t deleteAllKestrelPluginGui() override { return inner->deleteAllKestrelPluginGui(); }

    std::shared_ptr<IKestrelPluginGuiFactory> inner;
    bool refuse;
    bool failDelete = false;
    Foundation::IUnknown* givenGui = nullptr;
    Foundation::IUnknown* givenPlugin = nullptr;
    int creates = 0;
    int deletes = 0;
};

struct RegistryEditor : plugintest::RunningEcho {
    RegistryEditor() : RunningEcho({"Echo.dll", "Echo_GUI.dll"})
    {
        real = std::make_shared<CKestrelPluginGuiFactoryCustomDecorator>(std::make_shared<CKestrelPluginGuiFactoryImpl>(),
                                                                         folder.path(), EditorDefaults::Kx40);
        std::weak_ptr<CKestrelHostLib> weak = registry;
        provider = [weak](int32_t key, int32_t editor) { return createKestrelSystemGui(weak, key, editor); };
    }
    std::shared_ptr<IKestrelPluginGuiFactory> real;
    CKestrelPluginGuiHostImpl::SystemGuiProvider provider;
};
} // namespace

// Opened through the registry, the editor is given the instance's system
// object twice (as its system GUI and as its plug-in) and never the plug-in
// object; its writes reach the instance's unit.
TEST(EditorHost, TheEditorIsGivenTheSystemObjectNotThePlugin)
{
    RegistryEditor r;
    auto factory = std::make_shared<RecordingFactory>(r.real);
    {
        CKestrelPluginGuiHostImpl editor(factory, std::make_shared<std::recursive_mutex>(), r.id, 7);
        ASSERT_EQ(editor.open(r.folder.file("Echo.dll"), r.provider, 2), 0);
        ASSERT_TRUE(editor.systemGui());
        EXPECT_TRUE(loaded(r.folder.file("Echo_GUI.dll")));
        EXPECT_EQ(editor.open(r.folder.file("Echo.dll"), r.provider, 2), c(0x80000011));

        // An editor of the second half (Echo has 12 parameters): its
        // parameter 3 is the plug-in's 9.
        auto* gui = static_cast<Kestrel::IKestrelSystemGui_212*>(factory->givenGui->QueryInterface(&Kestrel::IKestrelSystemGui_212_iid));
        ASSERT_NE(gui, nullptr);
        EXPECT_NE(dynamic_cast<CKestrelSystemGuiOffsetDecorator*>(gui), nullptr);
        EXPECT_GE(gui->setParameter(3, 642), 0);
        gui->Release();
        auto* plugin = static_cast<KestrelPlugin::IKestrelPlugin_203*>(
            factory->givenPlugin->QueryInterface(&Kestrel::IKestrelPlugin_203_iid));
        ASSERT_NE(plugin, nullptr);
        // The plug-in the editor holds is the system object behind the
        // half's numbering, never the plug-in object.
        EXPECT_NE(dynamic_cast<CKestrelPluginClassOffsetDecorator*>(plugin), nullptr);
        plugin->Release();
        auto* info = static_cast<KVP::IParameterInfoProvider_216*>(
            factory->givenPlugin->QueryInterface(&Kestrel::IParameterInfoProvider_216_iid));
        ASSERT_NE(info, nullptr);
        uint32_t count = 0;
        EXPECT_EQ(info->getCount(&count), 0);
        EXPECT_EQ(count, 6u);
        info->Release();
        uint32_t first = 0, bytes = 0, value = 0;
        CKestrelUnitHostImpl* unit = r.registry->unit(r.id);
        ASSERT_GE(unit->collectChanges(1, &first, &bytes), 0);
        ASSERT_EQ(unit->getPluginParameterValue(9, &value), 0);
        EXPECT_EQ(value, 642u);

        ASSERT_EQ(editor.attach(0x1234, 0, 0, 0), 0);
        EXPECT_EQ(editor.close(), 0);
        EXPECT_FALSE(editor.systemGui());
        EXPECT_FALSE(loaded(r.folder.file("Echo_GUI.dll")));
    }
    // The editor's objects outlive the registry harmlessly.
    auto* gui = static_cast<Kestrel::IKestrelSystemGui_212*>(factory->givenGui->QueryInterface(&Kestrel::IKestrelSystemGui_212_iid));
    r.registry.reset();
    uint32_t value = 0;
    EXPECT_EQ(gui->getParameter(3, &value), Kestrel::compose(c(0x80000001), 0x80000005));
    gui->Release();
}

// A failed opening keeps no system object and unloads what it loaded.
TEST(EditorHost, AFailedOpeningLeavesNoSystemObject)
{
    RegistryEditor r;
    auto factory = std::make_shared<RecordingFactory>(r.real);
    CKestrelPluginGuiHostImpl editor(factory, r.id, 7);
    EXPECT_EQ(editor.open(r.folder.file("Echo.dll"), CKestrelPluginGuiHostImpl::SystemGuiProvider{}, 0), c(0x80000041));
    const CKestrelPluginGuiHostImpl::SystemGuiProvider none = [](int32_t, int32_t) {
        return std::shared_ptr<Kestrel::IKestrelSystemGui_212>{};
    };
    EXPECT_EQ(editor.open(r.folder.file("Echo.dll"), none, 0), c(0x80000071));
    EXPECT_EQ(factory->creates, 0);

    auto refusing = std::make_shared<RecordingFactory>(r.real, true);
    CKestrelPluginGuiHostImpl refused(refusing, r.id, 8);
    EXPECT_EQ(refused.open(r.folder.file("Echo.dll"), r.provider, 0), c(0x800000D1));
    EXPECT_FALSE(refused.systemGui());
    EXPECT_FALSE(refused.isOpen());
    EXPECT_EQ(refusing->deletes, 1);
    // Nothing was left behind: a second opening goes through.
    refusing->refuse = false;
    EXPECT_EQ(refused.open(r.folder.file("Echo.dll"), r.provider, 0), 0);
    EXPECT_EQ(refused.close(), 0);
}

// The factory's failure to delete the editor is named once, at close's own
// step, and the editor is closed all the same.
TEST(EditorHost, AFailedDeleteIsReportedOnceByClose)
{
    RegistryEditor r;
    auto factory = std::make_shared<RecordingFactory>(r.real);
    CKestrelPluginGuiHostImpl editor(factory, r.id, 7);
    ASSERT_EQ(editor.open(r.folder.file("Echo.dll"), r.provider, 0), 0);
    factory->failDelete = true;
    EXPECT_EQ(editor.close(), Kestrel::compose(c(0x80000007), 0x80000002));
    EXPECT_FALSE(editor.systemGui());
    EXPECT_FALSE(loaded(r.folder.file("Echo_GUI.dll")));
}
