// A plug-in of the oldest revision whose answers the test sets: what the
// accessor's fallbacks make of its floats and change reports, the parameter
// holder's clip and count checks over it, and the host's barriers when it
// throws.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Fixture.h"
#include "accessors/ClassAccessor.h"
#include "scripted/ScriptedPlugin.h"
#include "services/PluginHost.h"
#include "units/ParameterHolder.h"

using namespace KestrelHost;
using Kestrel::compose;
using plugintest::c;

namespace {

template <class I>
I* ask(Foundation::IUnknown* object, const Foundation::Guid& iid)
{
    return static_cast<I*>(object->QueryInterface(&iid));
}

// The accessor over an in-process scripted plug-in.
struct Accessed {
    Accessed()
    {
        auto* plugin = new scripted::ScriptedPlugin(script);
        plugin->AddRef();
        accessor = KestrelPlugin::makePluginClassAccessor(static_cast<KestrelPlugin::IKestrelPlugin_203*>(plugin));
        plugin->Release();
        info = ask<KVP::IParameterInfoProvider_216>(accessor, Kestrel::IParameterInfoProvider_216_iid);
        internal = ask<KVP::IParameterInfoProviderInternal_217>(accessor, Kestrel::IParameterInfoProviderInternal_217_iid);
        preset = ask<KVP::IPresetData_214>(accessor, Kestrel::IPresetData_214_iid);
    }
    ~Accessed()
    {
        preset->Release();
        internal->Release();
        info->Release();
        accessor->Release();
    }
    scripted::Script script;
    KestrelPlugin::IKestrelPlugin_203* accessor = nullptr;
    KVP::IParameterInfoProvider_216* info = nullptr;
    KVP::IParameterInfoProviderInternal_217* internal = nullptr;
    KVP::IPresetData_214* preset = nullptr;
};

// The scripted plug-in loaded by a plug-in host, and its script in the
// loaded library.
struct Loaded {
    Loaded() : host(createPluginHost(1))
    {
        EXPECT_EQ(host->createPlugin(MIXPORT_SCRIPTED_PLUGIN, std::make_shared<CKestrelHostLibSetFactoryImpl>(), 0, 0, 48000), 0);
        library = dlopen(MIXPORT_SCRIPTED_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(library, nullptr);
        auto get = reinterpret_cast<scripted::Script* (*)()>(dlsym(library, "scriptedPluginScript"));
        script = get();
        *script = scripted::Script{};
    }
    ~Loaded()
    {
        *script = scripted::Script{};
        dlclose(library);
    }
    std::shared_ptr<IKestrelPluginHost> host;
    void* library = nullptr;
    scripted::Script* script = nullptr;
};

} // namespace

// Integer reads of an older plug-in truncate its float toward zero, clamp
// it to the 32-bit range and refuse a NaN; an integer write passes the value
// as unsigned.
TEST(ScriptedPlugin, TheAccessorsFallbacksConvertLikeTheNewerRevision)
{
    Accessed a;
    constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
    constexpr int32_t kBottom = std::numeric_limits<int32_t>::min();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr int32_t kUntouched = 77;
    const struct {
        float reading;
        int32_t readAnswer;
        int32_t expected;
        int32_t answer;
    } reads[] = {
        {-2.7f, 0, -2, 0},
        {2.9f, 0, 2, 0},
        {-0.5f, 0, 0, 0},
        {2147483520.0f, 0, 2147483520, 0}, // the largest float below 2^31
        {2147483648.0f, 0, kTop, 0},
        {3.0e9f, 0, kTop, 0},
        {kInfinity, 0, kTop, 0},
        {-2147483648.0f, 0, kBottom, 0},
        {-3.0e9f, 0, kBottom, 0},
        {-kInfinity, 0, kBottom, 0},
        {std::nanf(""), 0, kUntouched, c(0x80000001)},
        // A failed read still stores its value; its own code wins over a NaN.
        {5.5f, c(0x80000009), 5, c(0x80000009)},
        {std::nanf(""), c(0x80000009), kUntouched, c(0x80000009)},
    };
    for (const auto& k : reads) {
        SCOPED_TRACE(k.reading);
        a.script.reading = k.reading;
        a.script.readAnswer = k.readAnswer;
        for (auto read : {&KVP::IParameterInfoProvider_216::op65, &KVP::IParameterInfoProvider_216::op66,
                          &KVP::IParameterInfoProvider_216::op67}) {
            int32_t out = kUntouched;
            EXPECT_EQ((a.info->*read)(1, &out), k.answer);
            EXPECT_EQ(out, k.expected);
        }
        int32_t out = kUntouched;
        EXPECT_EQ(a.preset->getPresetInteger(0, 0, &out), k.answer);
        EXPECT_EQ(out, k.expected);
    }
    a.script.readAnswer = 0;
    EXPECT_EQ(a.info->op70(1, 0xFFFFFFFFu), 0);
    EXPECT_EQ(a.script.lastWritten, 4294967296.0f);
    uint32_t value = 0;
    EXPECT_EQ(a.info->getValue(3, &value), 0);
    EXPECT_EQ(value, 13u);
}

// The emulated change counter counts the plug-in's reports of a change, one
// per report, and a failing report leaves the caller's word alone.
TEST(ScriptedPlugin, TheEmulatedChangeCounterCountsReportedChanges)
{
    Accessed a;
    const struct {
        int32_t changed;
        uint32_t counter;
    } polls[] = {{0, 0}, {1, 1}, {0, 1}, {1, 2}, {1, 3}};
    for (const auto& k : polls) {
        a.script.changed = k.changed;
        uint32_t counter = 77;
        EXPECT_EQ(a.internal->getChangeCounter(4, &counter), 0);
        EXPECT_EQ(counter, k.counter);
    }
    uint32_t other = 77;
    EXPECT_EQ(a.internal->getChangeCounter(5, &other), 0);
    EXPECT_EQ(other, 1u); // counted per parameter
    a.script.changedAnswer = c(0x80000009);
    uint32_t counter = 77;
    EXPECT_EQ(a.internal->getChangeCounter(4, &counter), c(0x80000009));
    EXPECT_EQ(counter, 77u);
}

// With six parameters of which two are not settable, a checked run is cut
// at the fourth; an unchecked one is not.
TEST(ScriptedPlugin, TheHolderClipsACheckedRunAtTheSettableCount)
{
    Loaded p;
    CParameterHolder holder;
    ASSERT_EQ(holder.open(p.host), 0);
    const uint32_t run[3] = {7, 8, 9};
    EXPECT_EQ(holder.setValues(2, run, 12, true), 1);
    EXPECT_EQ(holder.commit(), 0);
    uint32_t values[6] = {};
    ASSERT_EQ(holder.getValues(0, values, sizeof values), 0);
    EXPECT_EQ(std::vector<uint32_t>(values, values + 6), (std::vector<uint32_t>{10, 11, 7, 8, 14, 15}));
    const uint32_t pastTheCut[3] = {7, 8, 99};
    EXPECT_EQ(holder.setValues(2, pastTheCut, 12, true), 0); // only two words compared
    EXPECT_EQ(holder.setValues(4, run, 4, true), c(0x80000005));
    EXPECT_EQ(holder.setValues(2, pastTheCut, 12, false), 1);
    EXPECT_EQ(holder.commit(), 0);
    ASSERT_EQ(holder.getValue(4, &values[4]), 0);
    EXPECT_EQ(values[4], 99u);
    p.script->subCount = 7;
    EXPECT_EQ(holder.setValues(0, run, 4, true), c(0x80000004)); // no settable count
}

TEST(ScriptedPlugin, TheHolderRefusesToApplyOnceTheCountChanged)
{
    Loaded p;
    CParameterHolder holder;
    ASSERT_EQ(holder.open(p.host), 0);
    EXPECT_EQ(holder.apply(0), 0);
    p.script->count = 7;
    EXPECT_EQ(holder.apply(0), c(0x80000004));
    EXPECT_EQ(holder.applyAndCommit(0), compose(c(0x80000004), 0x80000002));
}

// Whatever the plug-in throws stays behind the host's barrier, each kind of
// operation with its own code, and the host works again afterwards.
TEST(ScriptedPlugin, AThrowingPluginIsAnsweredByTheBarriers)
{
    Loaded p;
    p.script->throwing = true;
    uint32_t n = 0;
    int32_t flag = 0;
    Kestrel::Word word = 0;
    int32_t truncated = 0;
    const struct {
        const char* what;
        int32_t answer;
        int32_t expected;
    } cases[] = {
        {"count", p.host->getParameterCount(&n), c(0x80000004)},
        {"value", p.host->getParameterValue(0, &n), c(0x80000004)},
        {"fallback read", p.host->parameterInfoOp65(0, &truncated), c(0x80000004)},
        {"apply", p.host->applyParameterValues(nullptr, nullptr, 0), c(0x80000004)},
        {"count difference", p.host->getCountDifference(&n), compose(c(0x80000004), 0x80000002)},
        {"guarded read", p.host->parameterInfoOp34(0, &word), c(0x80000005)},
        {"changed flag", p.host->internalOp5(0, &flag), c(0x80000005)},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.answer, k.expected) << k.what;
    CParameterHolder holder;
    EXPECT_EQ(holder.open(p.host), compose(c(0x80000004), 0x80000002));
    EXPECT_FALSE(holder.isOpen());

    p.script->throwing = false;
    EXPECT_EQ(p.host->getParameterCount(&n), 0);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(p.host->deletePlugin(), 0);
}
