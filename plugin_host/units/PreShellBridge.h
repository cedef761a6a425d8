// The registry's bridge towards the console shell, as far as a rack restore
// needs it: the shell keeps a rack set (which instance runs which plug-in,
// with its values and the two bypass options), and the registry brings its
// instance list in line with it. This program has no console shell; the
// do-nothing bridge refuses to prepare a restore, so a restore changes
// nothing unless a caller hands the registry a bridge that answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KestrelHost {

// One instance of a rack set: its id, its parameter values and the two
// options (the bypass values of sides L and R).
struct RackSetEntry {
    uint32_t id = 0;
    std::vector<uint32_t> values;
    uint32_t firstOption = 0;
    uint32_t secondOption = 0;
};

struct RackSet {
    uint32_t leadValue = 0;
    std::vector<RackSetEntry> entries;
    std::vector<uint32_t> rackKeys;
};

// What the bridge says should run: an instance id, its plug-in and its two
// flags.
struct InstanceDescriptor {
    int32_t id = 0;
    std::string name;
    int32_t firstFlag = 0;
    int32_t secondFlag = 0;
};

class IPreShellBridge {
public:
    virtual ~IPreShellBridge() = default;
    virtual int32_t prepareRestore(int32_t rackKey) = 0;
    virtual int32_t applyRackSet(const RackSet& set, int32_t mode) = 0;
    // Fills the list (handed in empty) with the instances that should run.
    virtual int32_t getInstanceList(std::vector<InstanceDescriptor>* list) = 0;
    virtual int32_t getSampleRate(float* rate) = 0;
    // An instance's values after a restore: (id, 4, first index, 1, values,
    // byte count, kind, 0).
    virtual int32_t reportParameterBlock(int32_t id, int32_t a, uint32_t first, int32_t b, const uint32_t* values,
                                         uint32_t bytes, uint32_t kind, int32_t c) = 0;
};

// The bridge of a program without a console shell: preparing a restore is
// refused (0x80000000); the rest answers as an empty shell would.
class NullPreShellBridge : public IPreShellBridge {
public:
    int32_t prepareRestore(int32_t) override { return int32_t(0x80000000u); }
    int32_t applyRackSet(const RackSet& set, int32_t) override
    {
        rate_ = float(set.leadValue);
        return 0;
    }
    int32_t getInstanceList(std::vector<InstanceDescriptor>* list) override
    {
        if (list)
            list->clear();
        return 0;
    }
    int32_t getSampleRate(float* rate) override
    {
        if (!rate)
            return int32_t(0x80000000u);
        *rate = rate_;
        return 0;
    }
    int32_t reportParameterBlock(int32_t, int32_t, uint32_t, int32_t, const uint32_t*, uint32_t, uint32_t,
                                 int32_t) override
    {
        return 0;
    }

private:
    float rate_ = 48000.0f;
};

} // namespace KestrelHost
