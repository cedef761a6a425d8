// One plug-in instance through its host: creation with rollback, guarded
// forwarding, and the accessors' emulation of newer revisions.
#include <dlfcn.h>

#include "Fixture.h"
#include "accessors/ClassAccessor.h"
#include "services/PluginHost.h"

using namespace KestrelHost;
using plugintest::c;
using plugintest::fixture;

namespace {


struct Library {
    explicit Library(const std::string& file) : handle(dlopen(fixture(file).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    int32_t call(const char* name) const
    {
        auto f = reinterpret_cast<int32_t (*)()>(dlsym(handle, name));
        return f ? f() : -1;
    }
    void* handle;
};

std::shared_ptr<IKestrelPluginHost> created(const std::string& file, int32_t key = 3, int32_t rate = 48000)
{
    auto host = createPluginHost(key);
    EXPECT_EQ(host->createPlugin(fixture(file), std::make_shared<CKestrelHostLibSetFactoryImpl>(), 0, 0, rate), 0);
    return host;
}

} // namespace

TEST(PluginHost, CreationHandsKeyAndRateAndRollsBack)
{
    Library echo("Echo.dll");
    {
        auto host = created("Echo.dll", 42, 96000);
        EXPECT_EQ(echo.call("standInLiveObjects"), 1);
        EXPECT_EQ(echo.call("standInLastInstanceKey"), 42);
        EXPECT_EQ(echo.call("standInLastSamplingRate"), 96000);
        int32_t first = -1, second = -1, high = -1;
        host->getSystem()->getFigures(&first, &second, &high);
        EXPECT_EQ(high, 1);
        // A second creation leaves the plug-in as it was.
        EXPECT_EQ(host->createPlugin(fixture("DualPhaser.dll"), std::make_shared<CKestrelHostLibSetFactoryImpl>(), 0,
                                     0, 48000),
                  c(0x80000011));
        uint32_t count = 0;
        EXPECT_EQ(host->getParameterCount(&count), 0);
        EXPECT_EQ(count, 12u);
        EXPECT_EQ(host->deletePlugin(), 0);
        EXPECT_EQ(echo.call("standInLiveObjects"), 0);
        EXPECT_EQ(host->getParameterCount(&count), c(0x80000001));
        EXPECT_EQ(host->deletePlugin(), c(0x80000021)); // the loader has no library for the key any more
    }
    EXPECT_EQ(echo.call("standInLiveObjects"), 0);

    for (const char* broken : {"NotAPlugin.dll", "NoEntry.dll", "NullPlugin.dll", "missing.dll"}) {
        SCOPED_TRACE(broken);
        auto host = createPluginHost(1);
        EXPECT_EQ(host->createPlugin(fixture(broken), std::make_shared<CKestrelHostLibSetFactoryImpl>(), 0, 0, 48000),
                  c(0x80000061));
        EXPECT_EQ(host->getSystem(), nullptr);
        EXPECT_EQ(host->getPlugin(), nullptr);
    }
    auto host = createPluginHost(1);
    EXPECT_EQ(host->createPlugin(fixture("Echo.dll"), nullptr, 0, 0, 48000), c(0x80000041));
}

TEST(PluginHost, ForwardingComposesCodes)
{
    auto empty = createPluginHost(0);
    uint32_t value = 0;
    EXPECT_EQ(empty->getParameterValue(0, &value), c(0x80000001));
    EXPECT_EQ(empty->getConstantValue(&value), 0);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(empty->getConstantValue(nullptr), c(0x80000001));

    auto echo = created("Echo.dll");
    EXPECT_EQ(echo->getParameterValue(5, &value), 0);
    EXPECT_EQ(value, 105u);
    char name[65] = {};
    EXPECT_EQ(echo->parameterInfoOp13(5, name, sizeof name), 0);
    EXPECT_STREQ(name, "BPM");
    // The plug-in's own failure (0x80000001) passes on shifted, step 3.
    EXPECT_EQ(echo->getParameterValue(12, &value), c(0x80000013));
    float f = 0;
    EXPECT_EQ(echo->parameterInfoOp4(99, 1, &f), c(0x80000013));
    uint32_t difference = 7;
    EXPECT_EQ(echo->getCountDifference(&difference), 0);
    EXPECT_EQ(difference, 12u);
    int32_t presetValue = 0;
    EXPECT_EQ(echo->presetOp9(0, 2, &presetValue), 0);
    EXPECT_EQ(presetValue, 102);

    // A plug-in without preset data: the accessor answers the family and
    // refuses the call (0x80000000), which the host passes on as step 3.
    auto old = created("Rev203Only.dll");
    EXPECT_EQ(old->presetOp4(0), c(0x80000003));
    // The internal revision 217 is asked for by the host; the old plug-in
    // lacks it, but its accessor emulates the counter.
    uint32_t counter = 9;
    EXPECT_EQ(old->internalOp7(0, &counter), 0);
    EXPECT_EQ(counter, 0u);
}

TEST(PluginAccessor, OlderRevisionsAreEmulatedOrRefused)
{
    Library lib("Rev203Only.dll");
    auto entry = reinterpret_cast<CreateKestrelPluginFn>(dlsym(lib.handle, "createKestrelPlugin_203"));
    ASSERT_NE(entry, nullptr);
    Foundation::IUnknown* object = entry(nullptr);
    KestrelPlugin::IKestrelPlugin_203* plugin = KestrelPlugin::makePluginClassAccessor(object);
    object->Release();
    ASSERT_NE(plugin, nullptr);

    auto* info = static_cast<KVP::IParameterInfoProvider_216*>(plugin->QueryInterface(&Kestrel::IParameterInfoProvider_214_iid));
    ASSERT_NE(info, nullptr);
    uint32_t value = 0;
    EXPECT_EQ(info->getValue(2, &value), 0);
    EXPECT_EQ(value, 12u);
    EXPECT_EQ(info->getMax(2, &value), 0);
    EXPECT_EQ(value, 1000u);
    int32_t truncated = 0;
    EXPECT_EQ(info->op66(1, &truncated), 0);
    EXPECT_EQ(truncated, 11); // #18, the value, not #19, the maximum
    EXPECT_EQ(info->op67(1, &truncated), 0);
    EXPECT_EQ(truncated, 1000);
    EXPECT_EQ(info->op65(1, nullptr), c(0x80000000));
    EXPECT_EQ(info->op72(1, 0), c(0x80000000));
    EXPECT_EQ(info->op76(1, 0), c(0x80000000));
    // A failing read still ORs into the result.
    EXPECT_LT(info->getValue(99, &value), 0);

    auto* internal = static_cast<KVP::IParameterInfoProviderInternal_217*>(
        plugin->QueryInterface(&Kestrel::IParameterInfoProviderInternal_217_iid));
    ASSERT_NE(internal, nullptr);
    uint32_t counter = 5;
    EXPECT_EQ(internal->getChangeCounter(0, &counter), 0);
    EXPECT_EQ(counter, 0u);
    EXPECT_EQ(info->setValue(0, 500), 0); // through #4 and #39
    EXPECT_EQ(internal->getChangeCounter(0, &counter), 0);
    EXPECT_EQ(counter, 1u);
    EXPECT_EQ(internal->getChangeCounter(0, &counter), 0);
    EXPECT_EQ(counter, 1u);
    counter = 77;
    EXPECT_LT(internal->getChangeCounter(99, &counter), 0);
    EXPECT_EQ(counter, 77u);

    EXPECT_EQ(plugin->QueryInterface(&Kestrel::IKestrelSystem_213_iid), nullptr);
    internal->Release();
    info->Release();
    EXPECT_EQ(lib.call("standInLiveObjects"), 1);
    plugin->Release();
    EXPECT_EQ(lib.call("standInLiveObjects"), 0);
}
