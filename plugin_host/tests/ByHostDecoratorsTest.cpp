// What an editor is handed instead of the plug-in: calls reach the running
// instance through the registry by its key, and an editor that outlives the
// registry or its instance gets a code.
#include "Fixture.h"
#include "editors/ByHostDecorators.h"
#include "services/PluginHost.h"
#include "units/Registry.h"

using namespace KestrelHost;
using Kestrel::compose;
using plugintest::c;
using plugintest::PluginFolder;

namespace {

struct Running {
    Running() : folder({"Echo.dll"}), registry(std::make_shared<CKestrelHostLib>(EditorRule::Kx40, RackTableVariant::Full))
    {
        EXPECT_EQ(registry->open(folder.path(), 48000), 0);
        int32_t f1 = 0, f2 = 0;
        EXPECT_EQ(registry->newInstanceId(&id), 0);
        EXPECT_EQ(registry->createInstance(1, id, "Echo", {}, &f1, &f2), 0); // 12 parameters, preset value 100 + i
    }
    template <class T>
    T* make(int32_t key)
    {
        T* object = new T(registry, key, 3);
        object->AddRef();
        return object;
    }
    PluginFolder folder;
    std::shared_ptr<CKestrelHostLib> registry;
    int32_t id = 0;
};

} // namespace

// A moved counter is reported on the poll that sees it and on the next one.
TEST(ByHostDecorators, TheChangePollReportsAMoveTwice)
{
    Running run;
    auto* poll = run.make<ParameterInfoProviderInternalByHostDecorator>(run.id);
    ASSERT_TRUE(poll->isOpen());
    int32_t changed = 9;
    EXPECT_EQ(poll->getChanged(4, &changed), 0);
    EXPECT_EQ(changed, 0);
    for (uint32_t v = 1; v <= 7; ++v)
        ASSERT_GE(run.registry->unit(run.id)->setHeldValueAndApply(4, 500 + v, 1), 0);
    uint32_t counter = 0;
    ASSERT_EQ(poll->getChangeCounter(4, &counter), 0);
    ASSERT_EQ(counter, 7u);
    for (const int32_t expected : {1, 1, 0}) {
        EXPECT_EQ(poll->getChanged(4, &changed), 0);
        EXPECT_EQ(changed, expected);
    }
    EXPECT_EQ(poll->getChanged(12, &changed), c(0x80000003)); // the parameter count
    EXPECT_EQ(poll->getChanged(4, nullptr), c(0x80000002));
    EXPECT_EQ(poll->apply(nullptr, nullptr, 0), c(0x80000000));
    EXPECT_EQ(poll->internalOp6(), c(0x80000000));

    // Made for a key no instance has: closed for good.
    auto* closed = run.make<ParameterInfoProviderInternalByHostDecorator>(run.id + 1);
    EXPECT_FALSE(closed->isOpen());
    EXPECT_EQ(closed->getChanged(0, &changed), c(0x80000001));
    EXPECT_EQ(closed->getChangeCounter(0, &counter), c(0x80000001));
    closed->Release();

    // The registry gone: the editor's object is not what keeps it.
    run.registry.reset();
    EXPECT_EQ(poll->getChanged(4, &changed), c(0x80000005));
    EXPECT_EQ(poll->getChangeCounter(4, &counter), c(0x80000002));
    EXPECT_EQ(poll->Release(), 0);
}

TEST(ByHostDecorators, PresetsReachTheInstanceByKey)
{
    Running run;
    auto* presets = run.make<PresetDataByHostDecorator>(run.id);
    int32_t integer = 0;
    EXPECT_EQ(presets->getPresetInteger(0, 3, &integer), 0);
    EXPECT_EQ(integer, 103);
    // The float is the instance's own conversion of the integer value.
    float viaInstance = 0, viaEditor = -1;
    ASSERT_EQ(run.registry->instanceForward(run.id, [&](IKestrelPluginHost& h) { return h.parameterInfoOp4(3, 103, &viaInstance); }), 0);
    EXPECT_EQ(presets->getPresetFloat(0, 3, &viaEditor), 0);
    EXPECT_EQ(viaEditor, viaInstance);
    // The registry's answer to a refused call comes back with the step that failed.
    const int32_t refusedByPlugin = run.registry->instanceForward(
        run.id, [&](IKestrelPluginHost& h) { return h.presetOp9(0, 12, &integer); });
    ASSERT_LT(refusedByPlugin, 0);
    EXPECT_EQ(presets->getPresetInteger(0, 12, &integer), compose(refusedByPlugin, 0x80000002));
    EXPECT_EQ(presets->getPresetFloat(0, 12, &viaEditor), compose(refusedByPlugin, 0x80000002));

    auto* stale = run.make<PresetDataByHostDecorator>(run.id + 1);
    EXPECT_EQ(stale->presetOp4(0), c(0x80000022));
    EXPECT_EQ(stale->getPresetFloat(0, 3, &viaEditor), c(0x80000022));
    stale->Release();
    run.registry->close();
    EXPECT_EQ(presets->presetOp5(0, 0), c(0x80000012));
    run.registry.reset();
    EXPECT_EQ(presets->presetOp6(0, 0, 0), c(0x80000001));
    EXPECT_EQ(presets->getPresetFloat(0, 3, &viaEditor), c(0x80000001));
    presets->Release();
}

TEST(ByHostDecorators, ThePluginObjectAnswersWithoutTheHost)
{
    Running run;
    auto* plugin = run.make<KestrelPluginByHostDecorator>(run.id);
    EXPECT_EQ(plugin->pluginOp4(0), 0);
    EXPECT_EQ(plugin->pluginOp21(), 0);
    EXPECT_EQ(plugin->pluginOp24(), 0);
    EXPECT_EQ(plugin->pluginOp5(0, 0, 0, 0), c(0x80000000));
    EXPECT_EQ(plugin->pluginOp20(), c(0x80000000));
    EXPECT_EQ(plugin->pluginOp23(0, 0, 0, 1.0f, 0), c(0x80000000));
    void* asPlugin = plugin->QueryInterface(&Kestrel::IKestrelPlugin_203_iid);
    EXPECT_EQ(asPlugin, static_cast<KestrelPlugin::IKestrelPlugin_203*>(plugin));
    EXPECT_EQ(plugin->QueryInterface(&Kestrel::IPresetData_214_iid), nullptr);
    EXPECT_EQ(plugin->Release(), 1);
    EXPECT_EQ(plugin->Release(), 0);
}

TEST(ByHostDecorators, ParameterInformationReachesTheInstanceOrIsNotServed)
{
    Running run;
    auto* info = run.make<ParameterInfoProviderByHostDecorator>(run.id);
    const auto direct = [&](auto call) {
        return run.registry->instanceForward(run.id, [&](IKestrelPluginHost& h) { return call(h); });
    };
    // Same-numbered questions answer what the instance answers.
    uint32_t mine = 0, theirs = 1;
    EXPECT_EQ(info->getCount(&mine), direct([&](IKestrelPluginHost& h) { return h.getParameterCount(&theirs); }));
    EXPECT_EQ(mine, 12u);
    EXPECT_EQ(theirs, 12u);
    for (int32_t p : {0, 5, 11}) {
        uint32_t v[6] = {9, 9, 9, 8, 8, 8};
        EXPECT_EQ(info->getValue(p, &v[0]), direct([&](IKestrelPluginHost& h) { return h.getParameterValue(p, &v[3]); }));
        EXPECT_EQ(info->getMin(p, &v[1]), direct([&](IKestrelPluginHost& h) { return h.getParameterMin(p, &v[4]); }));
        EXPECT_EQ(info->getMax(p, &v[2]), direct([&](IKestrelPluginHost& h) { return h.getParameterMax(p, &v[5]); }));
        EXPECT_EQ(v[0], v[3]) << p;
        EXPECT_EQ(v[1], v[4]) << p;
        EXPECT_EQ(v[2], v[5]) << p;
        // The float forms are the instance's conversions of the integer forms.
        float asFloat = -1, converted = -2;
        EXPECT_EQ(info->getMaxFloat(p, &asFloat), 0);
        EXPECT_EQ(direct([&](IKestrelPluginHost& h) { return h.parameterInfoOp4(p, v[5], &converted); }), 0);
        EXPECT_EQ(asFloat, converted) << p;
        // The step count is max - min + 1.
        uint32_t steps = 0;
        EXPECT_GE(info->op21(p, Kestrel::Word(&steps)), 0);
        EXPECT_EQ(steps, v[5] - v[4] + 1) << p;
        char name[65] = {}, theirName[65] = {};
        EXPECT_EQ(info->getName(p, name, sizeof name),
                  direct([&](IKestrelPluginHost& h) { return h.parameterInfoOp13(p, theirName, sizeof theirName); }));
        EXPECT_STREQ(name, theirName);
    }
    EXPECT_EQ(info->op21(0, 0), c(0x80000004));
    uint32_t a[4] = {}, b[4] = {};
    EXPECT_EQ(info->op22(1, Kestrel::Word(&a[0]), Kestrel::Word(&a[1]), Kestrel::Word(&a[2])),
              info->op8(1, Kestrel::Word(&b[0]), Kestrel::Word(&b[1]), Kestrel::Word(&b[2])));
    // Not served by the host.
    EXPECT_EQ(info->setValueFloat(0, 1.0f), c(0x80000000));
    EXPECT_EQ(info->setValue(0, 1), c(0x80000000));
    EXPECT_EQ(info->op23(0, 0, 0), c(0x80000000));
    EXPECT_EQ(info->op55(0, 0, 0), c(0x80000000));

    // The read-only table runs the same answers.
    auto* readOnly = static_cast<KVP::IConstParameterInfoProvider_214*>(
        info->QueryInterface(&Kestrel::IConstParameterInfoProvider_214_iid));
    ASSERT_NE(readOnly, nullptr);
    uint32_t max = 0, fullMax = 1;
    EXPECT_EQ(readOnly->getMax(3, &max), info->getMax(3, &fullMax));
    EXPECT_EQ(max, fullMax);
    EXPECT_EQ(readOnly->op25(0, 0, 0), c(0x80000000));
    readOnly->Release();

    auto* stale = run.make<ParameterInfoProviderByHostDecorator>(run.id + 1);
    float f = 0;
    EXPECT_EQ(stale->getMax(0, &max), c(0x80000022));
    EXPECT_EQ(stale->getValueFloat(0, &f), c(0x80000022));
    EXPECT_EQ(stale->op21(0, Kestrel::Word(&max)), c(0x80000022));
    stale->Release();
    run.registry.reset();
    EXPECT_EQ(info->getMax(0, &max), c(0x80000001));
    EXPECT_EQ(info->getMinFloat(0, &f), c(0x80000001));
    EXPECT_EQ(info->Release(), 0);
}
