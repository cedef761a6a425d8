// Loading of plug-in libraries: one library per instance key, its entry
// point called with the system object, the plug-in wrapped in a class
// accessor. The libraries stay loaded until deleteKestrelPlugin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <kestrel/Interfaces.h>

namespace KestrelHost {

struct OpenResult {
    bool opened = false;
    void* handle = nullptr;
};

// dlopen of the library. On failure the text reads
// "doOpen ERROR! : <path> :<reason>".
OpenResult doOpen(const std::string& path, std::string* errorText);
void* doGetProcAddress(void* handle, const char* name);
// 0 when the library was freed, 0x80000000 otherwise.
int32_t doClose(void* handle);

class CKestrelPluginFactory {
public:
    CKestrelPluginFactory() = default;
    // Unloads every library still held, first to last.
    ~CKestrelPluginFactory();
    CKestrelPluginFactory(const CKestrelPluginFactory&) = delete;
    CKestrelPluginFactory& operator=(const CKestrelPluginFactory&) = delete;

    // The plug-in's IKestrelPlugin_203 (a class accessor) with one reference
    // for the caller, or null. A key already used gives null and leaves its
    // library alone. After a failure past loading the library stays recorded;
    // the caller removes it with deleteKestrelPlugin. errorText, when given,
    // receives why nothing was made.
    KestrelPlugin::IKestrelPlugin_203* createKestrelPlugin(int32_t key, const std::string& path,
                                                          Kestrel::IKestrelSystem_213* system,
                                                          std::string* errorText = nullptr);
    // Unloads the first library recorded under the key: the unload result,
    // or 0x80000000 when none is.
    int32_t deleteKestrelPlugin(int32_t key);

    size_t libraryCount() const { return records_.size(); }

private:
    struct Record {
        int32_t key;
        void* handle;
    };
    std::vector<Record> records_;
};

} // namespace KestrelHost
