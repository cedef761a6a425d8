// What an editor is handed instead of the plug-in: calls reach the running
// instance through the registry by its key, and an editor that outlives the
// registry or its instance gets a code.
#include "RegistryFixture.h"
#include "editors/ByHostDecorators.h"
#include "services/PluginHost.h"
#include "units/Registry.h"

using namespace KestrelHost;
using Kestrel::compose;
using plugintest::c;

namespace {

struct Running : plugintest::RunningEcho {
    template <class T>
    T* make(int32_t key)
    {
        T* object = new T(registry, key, 3);
        object->AddRef();
        return object;
    }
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

// Class data comes from the registry's catalogue, not from the instance; the
// key must still name a running instance.
TEST(ByHostDecorators, DescriptorChannelsAndEncoderAssignsComeFromTheRegistry)
{
    Running run;
    auto* descriptor = run.make<PluginDescriptorByHostDecorator>(run.id);
    auto* channels = run.make<ChannelPropertyByHostDecorator>(run.id);
    auto* encoders = run.make<EncoderAssignByHostDecorator>(run.id);

    uint32_t n = 0;
    EXPECT_EQ(descriptor->getPropertyCount(&n), 0);
    EXPECT_EQ(n, 2u);
    char text[32] = {};
    EXPECT_EQ(descriptor->getKey(1, text, sizeof text), 0);
    EXPECT_STREQ(text, "$Vendor");
    EXPECT_EQ(descriptor->getPropertyLength("$PluginName", &n), 0);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(descriptor->getProperty("$PluginName", text, sizeof text), 0);
    EXPECT_STREQ(text, "Echo");
    EXPECT_EQ(descriptor->getProperty("$PluginName", text, 4), compose(c(0x80000001), 0x80000003)); // no room for the end
    EXPECT_EQ(descriptor->getKey(2, text, sizeof text), compose(c(0x80000003), 0x80000003));

    EXPECT_EQ(channels->getItemCount(2, &n), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(channels->getStringCount(2, 0, &n), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(channels->getString(2, 0, 0, text, sizeof text), 0);
    EXPECT_STREQ(text, "Meter L");
    EXPECT_EQ(channels->getStringLength(1, 0, 0, &n), 0);
    EXPECT_EQ(n, 5u); // "Out L"
    EXPECT_EQ(channels->getStringCount(2, 1, &n), compose(c(0x80000003), 0x80000003));

    EXPECT_EQ(encoders->getAssignCount(&n), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(encoders->getAssignSize(0, &n), 0);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(encoders->getAssignValue(0, 1, &n), 0);
    EXPECT_EQ(n, 1u);

    // A key no instance has: the registry's lookup refuses; a gone registry 0x80000001.
    auto* stray = run.make<EncoderAssignByHostDecorator>(run.id + 1);
    EXPECT_EQ(stray->getAssignCount(&n), compose(c(0x80000003), 0x80000002));
    stray->Release();
    run.registry->close();
    EXPECT_EQ(descriptor->getPropertyCount(&n), compose(c(0x80000001), 0x80000002));
    run.registry.reset();
    EXPECT_EQ(channels->getItemCount(2, &n), c(0x80000001));
    for (Foundation::IUnknown* o : std::initializer_list<Foundation::IUnknown*>{descriptor, channels, encoders})
        EXPECT_EQ(o->Release(), 0);
}

// The editor's parameter writes land in the instance's unit; the console
// services this program has no bridge for answer as a bridge doing nothing.
TEST(ByHostDecorators, TheSystemGuiKeepsValuesInTheUnitAndNamesWhatIsNotThere)
{
    Running run;
    auto* gui = run.make<KestrelSystemGuiByHostDecorator>(run.id);
    // Written values wait in the unit for the host's next collection, as a
    // console write does, and then reach the plug-in.
    EXPECT_EQ(gui->setParameter(5, 777), 1);
    const uint32_t block[3] = {11, 12, 13};
    EXPECT_EQ(gui->setParameters(block, 8, sizeof block), 1);
    CKestrelUnitHostImpl* unit = run.registry->unit(run.id);
    uint32_t first = 0, bytes = 0, held = 0;
    ASSERT_GE(unit->collectChanges(1, &first, &bytes), 0);
    for (const auto& [param, value] : std::initializer_list<std::pair<int32_t, uint32_t>>{{5, 777}, {9, 12}, {10, 13}}) {
        EXPECT_EQ(gui->getParameter(param, &held), 0);
        EXPECT_EQ(held, value);
        ASSERT_EQ(unit->getPluginParameterValue(param, &held), 0);
        EXPECT_EQ(held, value);
    }

    const int32_t noBridge = compose(c(0x80000002), 0x80000002);
    EXPECT_EQ(gui->systemGuiOp7(1.0f), c(0x80000000));
    EXPECT_EQ(gui->systemGuiOp8(1, 2, 3), noBridge);
    EXPECT_EQ(gui->systemGuiOp9(1, 2, 3), noBridge);
    EXPECT_EQ(gui->systemGuiOp11(), noBridge);
    EXPECT_EQ(gui->systemGuiOp12(1, 2, 3, 4, 5), noBridge);
    EXPECT_EQ(gui->systemGuiOp13(1), noBridge);
    EXPECT_EQ(gui->systemGuiOp14(1, 2, 3), noBridge);
    float meters[2] = {0.5f, 0.25f};
    EXPECT_EQ(gui->getMeters(meters, sizeof meters), noBridge);
    EXPECT_EQ(meters[0], 0.5f);

    // Unknown key: the value services and #14 look the instance up, the others do not.
    auto* stray = run.make<KestrelSystemGuiByHostDecorator>(run.id + 1);
    EXPECT_EQ(stray->setParameter(5, 1), noBridge);
    EXPECT_EQ(stray->getParameter(5, &held), noBridge);
    EXPECT_EQ(stray->systemGuiOp14(1, 2, 3), compose(c(0x80000003), 0x80000002));
    EXPECT_EQ(stray->systemGuiOp8(1, 2, 3), noBridge);
    stray->Release();

    run.registry->close();
    EXPECT_EQ(gui->setParameter(5, 1), c(0x80000012));
    run.registry.reset();
    EXPECT_EQ(gui->getParameter(5, &held), c(0x80000001));
    EXPECT_EQ(gui->Release(), 0);
}

// One object, one count, every interface an editor may ask for; the plug-in
// object itself is never among them.
TEST(ByHostDecorators, TheSystemObjectAnswersEveryInterfaceWithOneCount)
{
    Running run;
    std::shared_ptr<Kestrel::IKestrelSystemGui_212> gui = createKestrelSystemGui(run.registry, run.id, 3);
    ASSERT_TRUE(gui);
    auto* object = dynamic_cast<KestrelSystemGuiImpl*>(gui.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->references(), 1);

    EXPECT_EQ(gui->QueryInterface(&Foundation::IUnknown_iid), static_cast<Kestrel::IKestrelSystemGui_212*>(object));
    EXPECT_EQ(gui->QueryInterface(&Kestrel::IParameterInfoProvider_216_iid),
              static_cast<KVP::IParameterInfoProvider_216*>(object));
    EXPECT_EQ(gui->QueryInterface(&Kestrel::IConstParameterInfoProvider_214_iid),
              static_cast<KVP::IConstParameterInfoProvider_214*>(object));
    EXPECT_EQ(object->references(), 4);
    const Foundation::Guid unknownId{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(gui->QueryInterface(&unknownId), nullptr);
    EXPECT_EQ(gui->QueryInterface(&Kestrel::IKestrelPluginGui_224_iid), nullptr);
    EXPECT_EQ(object->references(), 4);
    for (int i = 0; i < 3; ++i)
        gui->Release();

    // Each family reaches the instance through the registry.
    auto* info = static_cast<KVP::IParameterInfoProvider_216*>(gui->QueryInterface(&Kestrel::IParameterInfoProvider_216_iid));
    uint32_t count = 0;
    EXPECT_EQ(info->getCount(&count), 0);
    EXPECT_EQ(count, 12u);
    info->Release();
    auto* descriptor = static_cast<KVP::IPluginDescriptor_203*>(gui->QueryInterface(&Kestrel::IPluginDescriptor_203_iid));
    char name[16] = {};
    EXPECT_EQ(descriptor->getProperty("$PluginName", name, sizeof name), 0);
    EXPECT_STREQ(name, "Echo");
    descriptor->Release();
    auto* internal = static_cast<KVP::IParameterInfoProviderInternal_217*>(
        gui->QueryInterface(&Kestrel::IParameterInfoProviderInternal_217_iid));
    int32_t changed = 9;
    EXPECT_EQ(internal->getChanged(0, &changed), 0);
    internal->Release();
    auto* plugin = static_cast<KestrelPlugin::IKestrelPlugin_203*>(gui->QueryInterface(&Kestrel::IKestrelPlugin_203_iid));
    EXPECT_EQ(plugin->pluginOp6(0), c(0x80000000));

    // A reference taken through one table and dropped through another is one
    // count; the plug-in table alone keeps the object.
    auto* presets = static_cast<KVP::IPresetData_214*>(gui->QueryInterface(&Kestrel::IPresetData_214_iid));
    EXPECT_EQ(presets->AddRef(), 4);
    EXPECT_EQ(static_cast<Kestrel::IKestrelSystemGui_212*>(object)->Release(), 3);
    presets->Release();
    gui.reset();
    EXPECT_EQ(plugin->pluginOp4(0), 0);
    EXPECT_EQ(plugin->Release(), 0);

    // Made for a key no instance has: it is made, and answers with codes.
    std::shared_ptr<Kestrel::IKestrelSystemGui_212> stray = createKestrelSystemGui(run.registry, run.id + 1, 3);
    ASSERT_TRUE(stray);
    EXPECT_EQ(stray->setParameter(0, 1), compose(c(0x80000002), 0x80000002));
    auto* closed = static_cast<KVP::IParameterInfoProviderInternal_217*>(
        stray->QueryInterface(&Kestrel::IParameterInfoProviderInternal_217_iid));
    EXPECT_EQ(closed->getChanged(0, &changed), c(0x80000001));
    closed->Release();
}

// The TQ library's system GUI: #4-#13 serve as the other table's, #15 is
// that table's #14 without the editor number (so no instance is looked up),
// and the new #14 reaches no host operation and leaves its outputs.
TEST(ByHostDecorators, TheTqSystemGuiHasItsOwnTableOverTheSameServices)
{
    Running run;
    std::shared_ptr<Kestrel::tq::IKestrelSystemGui_212> gui = createKestrelSystemGuiTq(run.registry, run.id, 3);
    ASSERT_TRUE(gui);
    auto* object = dynamic_cast<KestrelSystemGuiTqImpl*>(gui.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(gui->QueryInterface(&Kestrel::IKestrelSystemGui_212_iid),
              static_cast<Kestrel::tq::IKestrelSystemGui_212*>(object));
    gui->Release();

    EXPECT_EQ(gui->setParameter(5, 777), 1);
    uint32_t first = 0, bytes = 0, held = 0;
    ASSERT_GE(run.registry->unit(run.id)->collectChanges(1, &first, &bytes), 0);
    EXPECT_EQ(gui->getParameter(5, &held), 0);
    EXPECT_EQ(held, 777u);
    const int32_t noBridge = compose(c(0x80000002), 0x80000002);
    Kestrel::Word outs[2] = {41, 42};
    EXPECT_EQ(gui->systemGuiOp14(Kestrel::Word(&outs[0]), Kestrel::Word(&outs[1])), noBridge);
    EXPECT_EQ(outs[0], 41u);
    EXPECT_EQ(outs[1], 42u);
    EXPECT_EQ(gui->systemGuiOp15(1, 2, 3), noBridge);
    auto stray = createKestrelSystemGuiTq(run.registry, run.id + 1, 3);
    EXPECT_EQ(stray->systemGuiOp15(1, 2, 3), noBridge);
    EXPECT_EQ(stray->setParameter(5, 1), noBridge);

    // The plug-in families are the same parts as in the other library.
    auto* info = static_cast<KVP::IParameterInfoProvider_216*>(gui->QueryInterface(&Kestrel::IParameterInfoProvider_216_iid));
    ASSERT_NE(info, nullptr);
    uint32_t count = 0;
    EXPECT_EQ(info->getCount(&count), 0);
    EXPECT_EQ(count, 12u);
    info->Release();
    EXPECT_EQ(object->references(), 1);
    run.registry.reset();
    EXPECT_EQ(gui->getParameter(5, &held), c(0x80000001));
}
