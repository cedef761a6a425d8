#pragma once
// Internal to the operation table tests: two racks behind a registry and a
// console-side host, with the operation calls the tests make on them.

#include <string>
#include <vector>

#include "RegistryFixture.h"
#include "rack/HostBuilder.h"
#include "rack/HostOperations.h"
#include "rack/RackMemory.h"
#include "units/Registry.h"
#include "units/RegistryOperations.h"

namespace plugintest::detail {

using namespace KestrelHost;
using Kestrel::Word;

constexpr int32_t kNotProvided = c(0x80000000);

// Two racks: Sextant2610 Dual (catalogue index 1, 38 parameters, 19 a side,
// defaults 300 + i) in rack 0, slot 0; Echo (index 0, 12 parameters,
// defaults 100 + i) in rack 1, slot 4.
struct Host : plugintest::TwoRacks {
    explicit Host(const std::vector<std::string>& more = {}) : TwoRacks(files(more))
    {
        EXPECT_EQ(builder.getHost()->getInstanceId(0, 0, &sextant), 0);
        EXPECT_EQ(builder.getHost()->getInstanceId(1, 4, &echo), 0);
        // The rack memory names what runs, as the rack controller leaves it.
        memory.writeName(0, 0, "Sextant2610 Dual");
        memory.writeName(1, 4, "Echo");
    }
    static std::vector<std::string> files(std::vector<std::string> more)
    {
        more.insert(more.begin(), {"Echo.dll", "Echo_GUI.dll", "Sextant2610Dual.dll"});
        return more;
    }
    CKestrelHostLib& registry() { return *builder.getRegistry(); }
    int32_t reg(int32_t slot, std::initializer_list<Word> w)
    {
        return registryOperation(registry(), slot, std::data(w), uint32_t(w.size()));
    }
    int32_t host(int32_t position, std::initializer_list<Word> w)
    {
        return hostOperation(builder, position, std::data(w), uint32_t(w.size()));
    }
    int32_t sextant = 0;
    int32_t echo = 0;
};

inline Word at(const void* p) { return Word(p); }

} // namespace plugintest::detail
