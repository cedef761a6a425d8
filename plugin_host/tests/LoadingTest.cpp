// Listing, trial loading and cataloguing of plug-in libraries.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>

#include <QLoggingCategory>
#include <QtGlobal>

#include "Fixture.h"
#include "RegistryFixture.h"
#include "catalogue/Installer.h"
#include "loader/Paths.h"
#include "loader/PluginFactory.h"
#include "services/PluginHost.h"
#include "units/Registry.h"
#include "units/UnitHost.h"

using namespace KestrelHost;
using plugintest::PluginFolder;
using plugintest::fixture;
using plugintest::c;

namespace {

struct Registration {
    Catalogue catalogue;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<SkippedCandidate> skipped;
    int32_t result = 0;

    Registration(const std::string& folder, EditorRule rule, RackTableVariant variant = RackTableVariant::Full)
        : catalogue(rule, variant)
    {
        KestrelPluginInstaller installer;
        EXPECT_EQ(installer.initialize(std::make_shared<CKestrelHostLibSetFactoryImpl>()), 0);
        installer.setPluginFolder(folder);
        std::vector<std::string> candidates;
        EXPECT_EQ(installer.scanFolder(folder, candidates), 0);
        result = installer.registerPlugins(48000, candidates, catalogue, pairs, &skipped);
    }
    size_t indexOf(const std::string& name) const
    {
        size_t i = 0;
        EXPECT_EQ(catalogue.findAvailablePluginByName(name, &i), 0) << name;
        return i;
    }
};

// The lines of the plug-in loading trace, with the trace on or, as in
// normal use, off.
class PluginTrace {
public:
    explicit PluginTrace(bool on)
    {
        lines().clear();
        QLoggingCategory::setFilterRules(on ? QStringLiteral("mixport.plugins=true") : QString());
        previous_ = qInstallMessageHandler(&PluginTrace::keep);
    }
    ~PluginTrace()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> kept;
        return kept;
    }

private:
    static void keep(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        if (context.category && std::string(context.category) == "mixport.plugins")
            lines().push_back(text.toStdString());
    }
    QtMessageHandler previous_ = nullptr;
};

bool libraryLoaded(const std::string& path)
{
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

} // namespace

TEST(PluginListing, OnlyPluginLibrariesOfTheFolderAreCandidates)
{
    PluginFolder folder({"Echo.dll", "Echo_GUI.dll", "DualPhaser.dll", "NotAPlugin.dll"});
    for (const char* name : {"x.dll.old", "readme.dllnotes", "Echo_GUI2.dll", "DefaultEditor-win32-kes_GUI.dll", ".dll"})
        std::ofstream(folder.file(name)) << "x";
    std::filesystem::create_directory(folder.file("a.dll"));
    std::vector<std::string> list;
    ASSERT_EQ(listPluginFiles(folder.path(), list), 0);
    const std::vector<std::string> expected = {folder.file("DualPhaser.dll"), folder.file("Echo.dll"),
                                               folder.file("NotAPlugin.dll")};
    EXPECT_EQ(list, expected);

    std::vector<std::string> none;
    EXPECT_EQ(listPluginFiles(folder.file("missing"), none), int32_t(0x80000001u));
    EXPECT_TRUE(none.empty());
}

TEST(PluginListing, PathTexts)
{
    EXPECT_EQ(toAbsoluteFolder("/x/Plugins"), "/x/Plugins/");
    EXPECT_EQ(toAbsoluteFolder("C:\\x\\Plugins"), "C:/x/Plugins/");
    EXPECT_EQ(toAbsoluteFolder("C:/x/lib.dll"), "C:/x/");
    EXPECT_EQ(toAbsoluteFolder("Plugins"), getCurrentFolder() + "/Plugins/");
    EXPECT_EQ(toAbsoluteFolder("//srv/x"), getCurrentFolder() + "///srv/x/");
    EXPECT_EQ(toAbsoluteFolder(""), "");
    EXPECT_EQ(getExtension("a.b/c"), "");
    EXPECT_EQ(getExtension("a/b.dll"), "dll");
    EXPECT_EQ(getParentPath("noslash"), "noslash");
    EXPECT_EQ(getFileName("noslash"), "");
}

TEST(PluginCatalogue, BrokenFilesAreSkippedAndNamedOnceAndUnloaded)
{
    PluginFolder folder({"Echo.dll", "Echo_GUI.dll", "DualPhaser.dll", "Sextant2610Dual.dll", "ACR7QS.dll",
                         "Unlisted.dll", "NoName.dll", "NoEntry.dll", "NullPlugin.dll", "BadDescriptor.dll",
                         "NotAPlugin.dll", "LongName.dll", "DefaultEditor-win32-kes_GUI.dll"});
    std::vector<std::string> traced;
    {
        PluginTrace trace(true);
        Registration reg(folder.path(), EditorRule::Kx40);
        traced = PluginTrace::lines();
    }
    Registration reg(folder.path(), EditorRule::Kx40);
    ASSERT_EQ(reg.result, 0);

    std::vector<std::string> names;
    for (const auto& [name, path] : reg.pairs)
        names.push_back(name);
    const std::vector<std::string> expected = {"ACR7QS", "Dual Phaser", "Echo", "Sextant2610 Dual", "Unlisted Effect"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(reg.catalogue.size(), expected.size());

    std::vector<std::string> skipped;
    for (const SkippedCandidate& s : reg.skipped)
        skipped.push_back(plugintest::fs::path(s.path).filename().string());
    const std::vector<std::string> broken = {"BadDescriptor.dll", "LongName.dll", "NoEntry.dll", "NoName.dll",
                                             "NotAPlugin.dll", "NullPlugin.dll"};
    EXPECT_EQ(skipped, broken);
    // The trace names each skipped file once, with its reason, and no other.
    ASSERT_EQ(traced.size(), broken.size());
    for (const SkippedCandidate& s : reg.skipped)
        EXPECT_EQ(std::count(traced.begin(), traced.end(), "Plug-in file skipped: " + s.path + ": " + s.reason), 1)
            << s.path;
    {
        // With the trace off nothing is written.
        PluginTrace off(false);
        Registration quiet(folder.path(), EditorRule::Kx40);
        EXPECT_EQ(quiet.skipped.size(), broken.size());
        EXPECT_TRUE(PluginTrace::lines().empty());
    }
    for (const SkippedCandidate& s : reg.skipped)
        if (s.path.ends_with("NotAPlugin.dll"))
            EXPECT_EQ(s.reason.rfind("doOpen ERROR! : " + s.path + " :", 0), 0u) << s.reason;

    // Trial loading leaves nothing loaded, the broken libraries included.
    for (const char* f : {"Echo.dll", "NoEntry.dll", "NullPlugin.dll", "NoName.dll", "BadDescriptor.dll"})
        EXPECT_FALSE(libraryLoaded(folder.file(f))) << f;
}

TEST(PluginCatalogue, EntriesCarryTheLivePluginsDescription)
{
    PluginFolder folder({"Echo.dll", "Echo_GUI.dll", "DualPhaser.dll", "Sextant2610Dual.dll", "ACR7QS.dll",
                         "Unlisted.dll", "DefaultEditor-win32-kes_GUI.dll"});
    Registration kx40(folder.path(), EditorRule::Kx40);
    Registration tq(folder.path(), EditorRule::Tq);
    Registration reduced(folder.path(), EditorRule::Kx40, RackTableVariant::Reduced);

    struct Case {
        const char* name;
        uint32_t kx40Flags;
        uint32_t tqFlags;
        int32_t slots;
        uint8_t kind;
        int32_t reducedSlots;
        size_t parameters;
        uint32_t firstDefault;
    };
    const Case cases[] = {
        {"Echo", 1, 1, 4, 0x10, 4, 12, 100},
        {"Dual Phaser", 8, 0, 1, 0x00, 1, 8, 200},
        {"Sextant2610 Dual", 8, 0, 2, 0x00, 2, 38, 300},
        {"ACR7QS", 8, 0, 16, 0x7F, 0, 40, 400},
        {"Unlisted Effect", 8, 0, 0, 0x00, 0, 4, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t i = kx40.indexOf(c.name);
        uint32_t flags = 99;
        EXPECT_EQ(kx40.catalogue.getEditorFlags(i, &flags), 0);
        EXPECT_EQ(flags, c.kx40Flags);
        EXPECT_EQ(tq.catalogue.getEditorFlags(tq.indexOf(c.name), &flags), 0);
        EXPECT_EQ(flags, c.tqFlags);
        int32_t slots = -1;
        EXPECT_EQ(kx40.catalogue.getTableValue(i, &slots), c.slots ? 0 : int32_t(0x80000013u));
        EXPECT_EQ(slots, c.slots);
        uint8_t kind = 0xFF;
        EXPECT_EQ(kx40.catalogue.getTableFlag(i, &kind), 0);
        EXPECT_EQ(kind, c.kind);
        reduced.catalogue.getTableValue(reduced.indexOf(c.name), &slots);
        EXPECT_EQ(slots, c.reducedSlots);
        std::vector<uint32_t> defaults;
        EXPECT_EQ(kx40.catalogue.getParameterValues(i, &defaults), 0);
        ASSERT_EQ(defaults.size(), c.parameters);
        EXPECT_EQ(defaults.front(), c.firstDefault);
        EXPECT_EQ(defaults.back(), c.firstDefault + c.parameters - 1);
    }

    const size_t dual = kx40.indexOf("Sextant2610 Dual");
    std::string text;
    EXPECT_EQ(kx40.catalogue.getProperty(dual, "$GuiType", &text), 0);
    EXPECT_EQ(text, "DualMono");
    EXPECT_EQ(kx40.catalogue.getProperty(dual, "$guitype", &text), int32_t(0x80000003u));
    EXPECT_EQ(kx40.catalogue.getChannelString(dual, 2, 1, 0, &text), 0);
    EXPECT_EQ(text, "Meter R");
    EXPECT_EQ(kx40.catalogue.getChannelString(dual, 3, 0, 0, &text), int32_t(0x80000003u));
    uint32_t value = 0;
    EXPECT_EQ(kx40.catalogue.getEncoderAssignValue(dual, 0, 1, &value), 0);
    EXPECT_EQ(value, 1u);
    size_t index = 0;
    EXPECT_EQ(kx40.catalogue.findAvailablePluginByName("echo", &index), int32_t(0x80000003u));
    EXPECT_EQ(kx40.catalogue.getName(kx40.catalogue.size(), &text), int32_t(0x80000001u));
}

TEST(PluginCatalogue, TheSameFileTwiceGivesTwoEntries)
{
    PluginFolder folder({"Echo.dll"});
    KestrelPluginInstaller installer;
    ASSERT_EQ(installer.initialize(std::make_shared<CKestrelHostLibSetFactoryImpl>()), 0);
    installer.setPluginFolder(folder.path());
    std::vector<std::string> candidates;
    installer.addFile(folder.file("Echo.dll"), candidates);
    installer.addFile(folder.file("Echo.dll"), candidates);
    Catalogue catalogue(EditorRule::Kx40, RackTableVariant::Full);
    std::vector<std::pair<std::string, std::string>> pairs;
    EXPECT_EQ(installer.registerPlugins(48000, candidates, catalogue, pairs), 0);
    EXPECT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(pairs.size(), 2u);

    KestrelPluginInstaller empty;
    EXPECT_EQ(empty.initialize(nullptr), int32_t(0x80000001u));
    EXPECT_EQ(empty.registerPlugins(48000, candidates, catalogue, pairs), int32_t(0x80000001u));
    EXPECT_EQ(catalogue.size(), 2u);
}

TEST(PluginCatalogue, LibrariesLoadOnlyFromThePluginFolder)
{
    PluginFolder folder({"Echo.dll"});
    PluginFolder outside({"DualPhaser.dll"}, "elsewhere");
    std::filesystem::create_symlink(outside.file("DualPhaser.dll"), folder.file("Linked.dll"));
    Registration reg(folder.path(), EditorRule::Kx40);
    ASSERT_EQ(reg.pairs.size(), 1u);
    EXPECT_EQ(reg.pairs[0].first, "Echo");
    ASSERT_EQ(reg.skipped.size(), 1u);
    EXPECT_EQ(reg.skipped[0].path, folder.file("Linked.dll"));
    EXPECT_FALSE(libraryLoaded(outside.file("DualPhaser.dll")));
}

// An installer given no plug-in folder has nowhere its libraries may come
// from: it loads nothing and names every candidate.
TEST(PluginCatalogue, WithoutAPluginFolderNothingLoads)
{
    PluginFolder folder({"Echo.dll"});
    for (const std::string& given : {std::string(), folder.file("missing")}) {
        SCOPED_TRACE(given);
        KestrelPluginInstaller installer;
        ASSERT_EQ(installer.initialize(std::make_shared<CKestrelHostLibSetFactoryImpl>()), 0);
        installer.setPluginFolder(given);
        Catalogue catalogue(EditorRule::Kx40, RackTableVariant::Full);
        std::vector<std::pair<std::string, std::string>> pairs;
        std::vector<SkippedCandidate> skipped;
        EXPECT_EQ(installer.registerPlugins(48000, {folder.file("Echo.dll")}, catalogue, pairs, &skipped), 0);
        EXPECT_EQ(catalogue.size(), 0u);
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped[0].reason, "not a file inside the plug-in folder");
        EXPECT_FALSE(libraryLoaded(folder.file("Echo.dll")));
    }
}

// Runs a step of the test's own just before each plug-in host is made: after
// the installer's check of a candidate and before its load.
struct SwappingSetFactory : IKestrelHostLibSetFactory {
    std::function<void()> beforeLoad;
    CKestrelHostLibSetFactoryImpl inner;
    std::shared_ptr<IKestrelPluginHost> createPluginHost(int32_t key) override
    {
        if (beforeLoad)
            beforeLoad();
        return inner.createPluginHost(key);
    }
    std::shared_ptr<Kestrel::IKestrelSystem_213> createSystem(int32_t key, int32_t first, int32_t second,
                                                              int32_t rate) override
    {
        return inner.createSystem(key, first, second, rate);
    }
};

// A candidate swapped for a link to a library outside the folder after it
// passed the check: what loads is still the file that was checked. So it is
// with the plug-in folder itself swapped for a link.
TEST(PluginCatalogue, WhatLoadsIsTheFileThatPassedTheCheck)
{
    namespace fs = std::filesystem;
    for (const bool swapFolder : {false, true}) {
        SCOPED_TRACE(swapFolder ? "folder swapped" : "file swapped");
        PluginFolder folder({"Echo.dll"});
        PluginFolder outside({"DualPhaser.dll"}, "elsewhere");
        outside.add("DualPhaser.dll", "Echo.dll");
        const std::string candidate = folder.file("Echo.dll");
        auto factory = std::make_shared<SwappingSetFactory>();
        factory->beforeLoad = [&] {
            if (swapFolder) {
                fs::rename(folder.path(), folder.root() / "moved");
                fs::create_directory_symlink(outside.path(), folder.path());
            } else {
                fs::remove(candidate);
                fs::create_symlink(outside.file("DualPhaser.dll"), candidate);
            }
            factory->beforeLoad = nullptr;
        };
        KestrelPluginInstaller installer;
        ASSERT_EQ(installer.initialize(factory), 0);
        installer.setPluginFolder(folder.path());
        Catalogue catalogue(EditorRule::Kx40, RackTableVariant::Full);
        std::vector<std::pair<std::string, std::string>> pairs;
        std::vector<SkippedCandidate> skipped;
        ASSERT_EQ(installer.registerPlugins(48000, {candidate}, catalogue, pairs, &skipped), 0);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].first, "Echo");
        EXPECT_EQ(pairs[0].second, candidate);
        EXPECT_TRUE(skipped.empty());
        EXPECT_FALSE(libraryLoaded(outside.file("DualPhaser.dll")));
    }
}

// A library loaded through a descriptor stays known to the loader under the
// descriptor's name after the descriptor is closed; another file opened
// under the same number later is loaded itself, not taken for the first.
TEST(PluginFactory, ADescriptorsNameIsNotTakenForTheLibraryLoadedUnderItBefore)
{
    PluginFolder folder({"Echo.dll", "DualPhaser.dll"});
    const int echoFd = ::open(folder.file("Echo.dll").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(echoFd, 0);
    const std::string name = "/proc/self/fd/" + std::to_string(echoFd);
    const OpenResult echo = doOpen(name, nullptr);
    ASSERT_TRUE(echo.opened);
    ::close(echoFd);
    const int phaserFd = ::open(folder.file("DualPhaser.dll").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(phaserFd, 0);
    if (phaserFd != echoFd) {
        ASSERT_EQ(::dup2(phaserFd, echoFd), echoFd);
        ::close(phaserFd);
    }
    EXPECT_FALSE(libraryLoaded(folder.file("DualPhaser.dll")));
    const OpenResult phaser = doOpen(name, nullptr);
    ASSERT_TRUE(phaser.opened);
    EXPECT_NE(phaser.handle, echo.handle);
    EXPECT_TRUE(libraryLoaded(folder.file("DualPhaser.dll")));
    // The same file again under its own name is the library already loaded.
    const OpenResult again = doOpen(name, nullptr);
    EXPECT_EQ(again.handle, phaser.handle);
    ::close(echoFd);
    EXPECT_EQ(doClose(again.handle), 0);
    EXPECT_EQ(doClose(phaser.handle), 0);
    EXPECT_EQ(doClose(echo.handle), 0);
    EXPECT_FALSE(libraryLoaded(folder.file("DualPhaser.dll")));
}

TEST(PluginFactory, OneLibraryPerKeyAndUnloadByKey)
{
    CKestrelPluginFactory factory;
    auto* first = factory.createKestrelPlugin(7, fixture("Echo.dll"), nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(factory.createKestrelPlugin(7, fixture("DualPhaser.dll"), nullptr), nullptr);
    EXPECT_EQ(factory.libraryCount(), 1u);
    EXPECT_FALSE(libraryLoaded(fixture("DualPhaser.dll")));
    first->Release();
    EXPECT_EQ(factory.deleteKestrelPlugin(8), int32_t(0x80000000u));
    EXPECT_EQ(factory.deleteKestrelPlugin(7), 0);
    EXPECT_FALSE(libraryLoaded(fixture("Echo.dll")));

    std::string text;
    EXPECT_EQ(factory.createKestrelPlugin(1, fixture("missing.dll"), nullptr, &text), nullptr);
    EXPECT_EQ(text.rfind("doOpen ERROR! : " + fixture("missing.dll") + " :", 0), 0u);
    EXPECT_EQ(factory.libraryCount(), 0u);
    // A library without the entry point stays recorded until deleted.
    EXPECT_EQ(factory.createKestrelPlugin(2, fixture("NoEntry.dll"), nullptr), nullptr);
    EXPECT_EQ(factory.libraryCount(), 1u);
    EXPECT_EQ(factory.deleteKestrelPlugin(2), 0);
    EXPECT_FALSE(libraryLoaded(fixture("NoEntry.dll")));
}

namespace {

namespace fs = std::filesystem;

// What a test does to the plug-in folder between registration and a mount.
enum class Change { FileLinkedOutside, FolderLinkedOutside, FileLinkedInside };

// Echo.dll of `folder` made to lead elsewhere: outside to a library of
// another plug-in (DualPhaser, 8 parameters, under the name Echo.dll), or
// inside to a copy of Echo kept in a sub-folder.
void change(Change how, const PluginFolder& folder, const PluginFolder& outside)
{
    switch (how) {
    case Change::FileLinkedOutside:
        fs::remove(folder.file("Echo.dll"));
        fs::create_symlink(outside.file("Echo.dll"), folder.file("Echo.dll"));
        break;
    case Change::FolderLinkedOutside:
        fs::rename(folder.path(), folder.root() / "moved");
        fs::create_directory_symlink(outside.path(), folder.path());
        break;
    case Change::FileLinkedInside:
        fs::create_directory(folder.file("spare"));
        fs::copy_file(folder.file("Echo.dll"), folder.file("spare/Echo.dll"));
        fs::remove(folder.file("Echo.dll"));
        fs::create_symlink(folder.file("spare/Echo.dll"), folder.file("Echo.dll"));
        break;
    }
}

const char* describe(Change how)
{
    switch (how) {
    case Change::FileLinkedOutside:
        return "file replaced by a link outside";
    case Change::FolderLinkedOutside:
        return "folder replaced by a link outside";
    case Change::FileLinkedInside:
        return "file replaced by a link inside";
    }
    return "";
}

} // namespace

// A plug-in registered, then its file (or the folder) made to lead outside
// the plug-in folder before a mount: the mount refuses it, names the file in
// the trace and loads nothing from outside. A link that stays inside the
// folder mounts as before.
TEST(PluginMount, AMountLoadsOnlyFromThePluginFolder)
{
    struct Case {
        Change how;
        int32_t result;
    };
    // mountUnit 0x80000006, at step 9 of createUnit and step 5 of createInstance.
    const Case cases[] = {
        {Change::FileLinkedOutside, c(0x80000695)},
        {Change::FolderLinkedOutside, c(0x80000695)},
        {Change::FileLinkedInside, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(describe(k.how));
        plugintest::OpenRegistry reg({"Echo.dll"});
        PluginFolder outside({}, "elsewhere");
        outside.add("DualPhaser.dll", "Echo.dll");
        const std::string library = reg.folder.file("Echo.dll");
        change(k.how, reg.folder, outside);

        std::vector<std::string> traced;
        int32_t id = 0, f1 = 0, f2 = 0;
        ASSERT_EQ(reg.registry->newInstanceId(&id), 0);
        {
            PluginTrace trace(true);
            EXPECT_EQ(reg.registry->createInstance(1, id, "Echo", {}, &f1, &f2), k.result);
            traced = PluginTrace::lines();
        }
        EXPECT_FALSE(libraryLoaded(outside.file("Echo.dll")));
        CKestrelUnitHostImpl* unit = reg.registry->unit(id);
        if (k.result < 0) {
            EXPECT_EQ(unit, nullptr);
            EXPECT_EQ(traced, std::vector<std::string>{"Plug-in file refused: " + library +
                                                       ": not a file inside the plug-in folder"});
            continue;
        }
        ASSERT_NE(unit, nullptr);
        uint32_t count = 0;
        EXPECT_EQ(unit->getParameterCount(&count), 0);
        EXPECT_EQ(count, 12u);
        EXPECT_TRUE(traced.empty());
    }
}

// A running plug-in re-created at another rate after its file was made to
// lead outside the folder: the re-creation is refused before the running
// plug-in goes, so the instance keeps running at its rate with its values.
TEST(PluginMount, ARecreationLoadsOnlyFromThePluginFolder)
{
    for (const Change how : {Change::FileLinkedOutside, Change::FolderLinkedOutside}) {
        SCOPED_TRACE(describe(how));
        plugintest::RunningEcho echo;
        PluginFolder outside({}, "elsewhere");
        outside.add("DualPhaser.dll", "Echo.dll");
        CKestrelUnitHostImpl* unit = echo.registry->unit(echo.id);
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(unit->setHeldValueAndApply(11, 642, 1), 0);
        change(how, echo.folder, outside);

        // changeSamplingRate 0x80000065, at step 2 of the registry's rate change.
        EXPECT_EQ(echo.registry->setSampleRate(96000), c(0x80000652));
        EXPECT_FALSE(libraryLoaded(outside.file("Echo.dll")));
        ASSERT_TRUE(unit->mounted());
        EXPECT_EQ(unit->samplingRate(), 48000);
        uint32_t value = 0;
        EXPECT_EQ(unit->getPluginParameterValue(11, &value), 0);
        EXPECT_EQ(value, 642u);
    }
}

// The name swapped for a link outside between a mount's check and its load:
// the plug-in mounted is the file that passed the check.
TEST(PluginMount, WhatAMountLoadsIsTheFileThatPassedTheCheck)
{
    PluginFolder folder({"Echo.dll"});
    PluginFolder outside({}, "elsewhere");
    outside.add("DualPhaser.dll", "Echo.dll");
    const std::string library = folder.file("Echo.dll");
    auto factory = std::make_shared<SwappingSetFactory>();
    factory->beforeLoad = [&] {
        change(Change::FileLinkedOutside, folder, outside);
        factory->beforeLoad = nullptr;
    };
    CKestrelUnitHostImpl unit(std::make_shared<std::recursive_mutex>(), resolveFolder(folder.path()));
    ASSERT_EQ(unit.attachSetFactory(factory), 0);
    ASSERT_EQ(unit.mountUnit(10000, library, "Echo", 0, 0, 0, 0, 48000), 0);
    uint32_t count = 0;
    EXPECT_EQ(unit.getParameterCount(&count), 0);
    EXPECT_EQ(count, 12u);
    EXPECT_FALSE(libraryLoaded(outside.file("DualPhaser.dll")));
    EXPECT_FALSE(libraryLoaded(outside.file("Echo.dll")));
    EXPECT_EQ(unit.unmountUnit(), 0);
}

// Mounted plug-ins keep their libraries loaded, each under the descriptor
// name it was loaded through; another library loaded through a descriptor
// still finds a name of its own, however many are taken.
TEST(PluginFactory, ManyLibrariesLoadedThroughDescriptorsAtOnce)
{
    constexpr int kLibraries = 12;
    PluginFolder folder({});
    std::vector<std::string> files;
    for (int i = 0; i < kLibraries; ++i) {
        files.push_back("Echo" + std::to_string(10 + i) + ".dll");
        folder.add("Echo.dll", files.back());
    }
    // Every library loaded is unloaded again whatever fails, so that no
    // later test meets it.
    std::vector<void*> handles;
    for (const std::string& f : files) {
        const CheckedFile file = CheckedFile::openInside(folder.file(f), folder.path());
        EXPECT_TRUE(file.isOpen()) << f;
        std::string text;
        const OpenResult opened = doOpen(file.loadPath(), &text);
        EXPECT_TRUE(opened.opened) << f << ": " << text;
        if (opened.opened)
            handles.push_back(opened.handle);
    }
    EXPECT_EQ(handles.size(), files.size());
    std::vector<void*> distinct = handles;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (const std::string& f : files)
        EXPECT_TRUE(libraryLoaded(folder.file(f))) << f;
    for (void* h : handles)
        EXPECT_EQ(doClose(h), 0);
    for (const std::string& f : files)
        EXPECT_FALSE(libraryLoaded(folder.file(f))) << f;
}
