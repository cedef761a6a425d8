// The host of a console's Coral racks, made once: the registry over the
// plug-in folder and the rack host over it, with the host lock every user
// of the host takes. One object holds what the console reaches the host by
// (host, lock, preview flag), so two model libraries never share them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "callbacks/HostCallbacks.h"
#include "callbacks/RegistryCallback.h"
#include "rack/RackHost.h"

namespace KestrelHost {

class RackMemory;

class HostBuilder {
public:
    HostBuilder() = default;
    ~HostBuilder();
    HostBuilder(const HostBuilder&) = delete;
    HostBuilder& operator=(const HostBuilder&) = delete;

    // Makes the host and installs the plug-in folder. The code is the
    // caller's to act on (a console marks the host initialised only on
    // success): 0; 0x80000001 when a host was made before (none is made);
    // (rc << 4) | 0x80000003 when the folder could not be installed (the
    // host stays, with an empty catalogue); 0x80000000 without a rack memory.
    int32_t build(const std::string& pluginFolder, int32_t rackCount, RackTableVariant variant, RackMemory* rack,
                  std::vector<SkippedCandidate>* skipped = nullptr);
    // Closes the host; the lock stays as long as the builder.
    int32_t close();

    RackHost* getHost() const { return host_.get(); }
    CKestrelHostLib* getRegistry() const { return registry_.get(); }
    // Null before the first build.
    std::recursive_mutex* getHostMutex() const { return registry_ ? &registry_->mutex() : nullptr; }

    int32_t setRackFacade(RackMemory* rack)
    {
        rack_ = rack;
        if (memory_)
            memory_->setRackFacade(rack);
        return 0;
    }
    RackMemory* rackFacade() const { return rack_; }
    // The console's taker of plug-in reports (none: they are answered 0).
    void setConsoleTarget(EditorGuiTarget* target);
    ConsoleCallback& consoleCallback() { return console_; }

    // Whether the console shows its preview rack.
    std::atomic<uint8_t> previewFlag{0};
    // 1 while the console's mount requests and side writes are refused. It
    // is kept even by a builder whose host could not be made, so that the
    // console may always read back what it set.
    std::atomic<int32_t> mountLock{0};

private:
    std::shared_ptr<CKestrelHostLib> registry_;
    std::unique_ptr<RackHost> host_;
    RackMemory* rack_ = nullptr;
    ConsoleCallback console_{nullptr};
    // What an instance reports reaches the rack memory through these.
    std::unique_ptr<RackMemoryCallback> memory_;
    std::shared_ptr<CKestrelHostLibCallback> callback_;
};

// Starts the host of a KX40 console's Coral racks over the plug-in folder
// beside the program ("KX40/Plugins/CoralRack/Win32"): 0 when the host runs
// with its catalogue; otherwise the build's code (see HostBuilder::build).
int32_t startKx40Host(const std::string& programFolder, int32_t rackCount, RackTableVariant variant, RackMemory* rack,
                      HostBuilder* builder, std::vector<SkippedCandidate>* skipped = nullptr);

// The registry and the bridge count racks from 1, the console from 0.
int32_t toRackKey(int32_t rack, int32_t* key);
int32_t fromRackKey(int32_t key, int32_t* rack);
// Byte counts that are no multiple of 4 are refused with the output as it was.
int32_t toRackKeys(const uint32_t* numbers, uint32_t bytes, std::vector<uint32_t>* out);
int32_t fromRackKeys(const uint32_t* keys, uint32_t bytes, std::vector<uint32_t>* out);
int32_t rackKeyRange(std::vector<uint32_t>* out, uint32_t n);
int32_t rackNumberRange(std::vector<uint32_t>* out, uint32_t n);

} // namespace KestrelHost
