// The registries and hosts the tests start from: a registry opened over a
// crafted plug-in folder, the same running one Echo, and a host of two racks
// with a plug-in mounted in each.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "rack/HostBuilder.h"
#include "rack/RackMemory.h"
#include "units/Registry.h"

namespace plugintest {

// A registry of the KX40 editor rule and the full rack table, opened at
// 48 kHz over a folder of the given fixture libraries.
struct OpenRegistry {
    explicit OpenRegistry(const std::vector<std::string>& files)
        : folder(files),
          registry(std::make_shared<KestrelHost::CKestrelHostLib>(KestrelHost::EditorRule::Kx40,
                                                                  KestrelHost::RackTableVariant::Full))
    {
        EXPECT_EQ(registry->open(folder.path(), 48000), 0);
    }
    PluginFolder folder;
    std::shared_ptr<KestrelHost::CKestrelHostLib> registry;
};

// An open registry running one Echo (12 parameters, preset value 100 + i)
// under a new id.
struct RunningEcho : OpenRegistry {
    explicit RunningEcho(const std::vector<std::string>& files = {"Echo.dll"}) : OpenRegistry(files)
    {
        int32_t f1 = 0, f2 = 0;
        EXPECT_EQ(registry->newInstanceId(&id), 0);
        EXPECT_EQ(registry->createInstance(1, id, "Echo", {}, &f1, &f2), 0);
    }
    int32_t id = 0;
};

// A host of two racks built over a folder of the given fixture libraries:
// Sextant2610 Dual (38 parameters, 19 a side, defaults 300 + i) in rack 0,
// slot 0; Echo (12 parameters, one side, defaults 100 + i) in rack 1, slot 4.
struct TwoRacks {
    explicit TwoRacks(const std::vector<std::string>& files) : folder(files), memory(2)
    {
        EXPECT_EQ(builder.build(folder.path(), 2, KestrelHost::RackTableVariant::Full, &memory), 0);
        EXPECT_EQ(builder.getHost()->mount(0, 0, "Sextant2610 Dual", KestrelHost::UnitState{}), 0);
        EXPECT_EQ(builder.getHost()->mount(1, 4, "Echo", KestrelHost::UnitState{}), 0);
    }
    PluginFolder folder;
    KestrelHost::MemoryRack memory;
    KestrelHost::HostBuilder builder;
};

} // namespace plugintest
