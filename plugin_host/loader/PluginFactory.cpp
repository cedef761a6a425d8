#include "PluginFactory.h"

#include <dlfcn.h>

#include "accessors/ClassAccessor.h"

namespace KestrelHost {

OpenResult doOpen(const std::string& path, std::string* errorText)
{
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle)
        return {true, handle};
    if (errorText) {
        const char* reason = dlerror();
        *errorText = "doOpen ERROR! : " + path + " :" + (reason ? reason : "unknown error") + "\n";
    }
    return {};
}

void* doGetProcAddress(void* handle, const char* name)
{
    return handle && name ? dlsym(handle, name) : nullptr;
}

int32_t doClose(void* handle)
{
    if (!handle)
        return Kestrel::kNotProvided;
    return dlclose(handle) == 0 ? 0 : Kestrel::kNotProvided;
}

CKestrelPluginFactory::~CKestrelPluginFactory()
{
    for (const Record& r : records_)
        doClose(r.handle);
}

KestrelPlugin::IKestrelPlugin_203* CKestrelPluginFactory::createKestrelPlugin(int32_t key, const std::string& path,
                                                                             Kestrel::IKestrelSystem_213* system,
                                                                             std::string* errorText)
{
    for (const Record& r : records_)
        if (r.key == key) {
            if (errorText)
                *errorText = "instance key already in use";
            return nullptr;
        }
    const OpenResult opened = doOpen(path, errorText);
    if (!opened.opened)
        return nullptr;
    records_.push_back({key, opened.handle});
    auto entry = reinterpret_cast<CreateKestrelPluginFn>(doGetProcAddress(opened.handle, "createKestrelPlugin_203"));
    if (!entry) {
        if (errorText)
            *errorText = path + ": no entry point createKestrelPlugin_203";
        return nullptr;
    }
    Foundation::IUnknown* object = nullptr;
    try {
        object = entry(system);
    } catch (...) {
        object = nullptr;
    }
    if (!object) {
        if (errorText)
            *errorText = path + ": the entry point made no plug-in";
        return nullptr;
    }
    KestrelPlugin::IKestrelPlugin_203* accessor = KestrelPlugin::makePluginClassAccessor(object);
    object->Release();
    if (!accessor && errorText)
        *errorText = path + ": the plug-in does not answer IKestrelPlugin_203";
    return accessor;
}

int32_t CKestrelPluginFactory::deleteKestrelPlugin(int32_t key)
{
    for (auto it = records_.begin(); it != records_.end(); ++it)
        if (it->key == key) {
            const int32_t r = doClose(it->handle);
            records_.erase(it);
            return r;
        }
    return Kestrel::kNotProvided;
}

} // namespace KestrelHost
