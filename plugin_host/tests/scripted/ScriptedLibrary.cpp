// The scripted plug-in as a library the host loads like any other; the test
// reaches its script through the same loaded library.
#include "ScriptedPlugin.h"

namespace {
scripted::Script script;
}

extern "C" __attribute__((visibility("default"))) Foundation::IUnknown*
createKestrelPlugin_203(Kestrel::IKestrelSystem_213*)
{
    auto* plugin = new scripted::ScriptedPlugin(script);
    plugin->AddRef();
    return static_cast<KestrelPlugin::IKestrelPlugin_203*>(plugin);
}

extern "C" __attribute__((visibility("default"))) scripted::Script* scriptedPluginScript() { return &script; }
