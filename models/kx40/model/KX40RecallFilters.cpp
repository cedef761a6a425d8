// The console's recall filters leave isolated and recall-safe channels as
// they are when a scene or a library entry is recalled. The model reads a
// show by recalling into the current memory, so while it reads the filters
// are off; the show's own settings go back before the console writes a file.
#include <iterator>

#include "KX40Mixer.h"
#include "Kx40ModelLog.h"
#include "utilities/Exceptions.h"

namespace kx40 {
namespace {

struct ChannelKind {
    const char* name;
    int count;
};

constexpr ChannelKind kChannelKinds[] = {
    {"InputChannel", 144}, {"Mix", 72}, {"Matrix", 36}, {"Stereo", 4}, {"DCA", 24},
};

constexpr int kPluginRacks = 24;
constexpr int kRackSlots = 16;

// Every switch of the setup memory that keeps a part out of a recall: the
// isolation and the recall-safe switch of each channel, and the recall safety
// of each plug-in slot's effect parameters.
const std::vector<std::string>& filterSwitches() {
    static const std::vector<std::string> addresses = [] {
        std::vector<std::string> v;
        for (const ChannelKind& kind : kChannelKinds)
            for (int ch = 0; ch < kind.count; ++ch) {
                const std::string n = std::to_string(ch);
                v.push_back(std::string("/Setup/Isolate:0/") + kind.name + ":" + n);
                v.push_back(std::string("/Setup/") + kind.name + ":" + n + "/RecallSafe:0/On:0");
            }
        for (int rack = 0; rack < kPluginRacks; ++rack)
            for (int slot = 0; slot < kRackSlots; ++slot)
                v.push_back("/Setup/RecallSafe:0/Rack:" + std::to_string(rack) + "/Slot:" + std::to_string(slot) +
                            "/EffectParameters:0");
        return v;
    }();
    return addresses;
}

}  // namespace

void KX40Mixer::switchOffRecallFilters() {
    if (recallFiltersOff_)
        return;
    closeWrites();
    for (const std::string& address : filterSwitches()) {
        OVariant value;
        // A switch this console does not have keeps nothing out.
        if (!console_.getValue(address, value).ok() || !value.isValid() || value.getInteger() == 0)
            continue;
        const Kx40::ConsoleResult r = console_.setValue(address, OVariant(0));
        if (!r.ok())
            fail("The show cannot be read as stored: the recall filter " + address + " could not be switched off (" +
                     r.message + ")",
                 static_cast<int>(r.code));
        switchedOffFilters_.emplace_back(address, static_cast<int>(value.getInteger()));
    }
    recallFiltersOff_ = true;
}

// What could not be put back stays listed, so a later save tries again.
bool KX40Mixer::restoreRecallFilters(std::string* failed) {
    std::vector<std::pair<std::string, int>> left;
    for (const auto& [address, value] : switchedOffFilters_)
        if (!console_.setValue(address, OVariant(value)).ok()) {
            left.emplace_back(address, value);
            if (failed)
                *failed += (failed->empty() ? "" : ", ") + address;
        }
    switchedOffFilters_ = std::move(left);
    recallFiltersOff_ = false;
    return switchedOffFilters_.empty();
}

void KX40Mixer::forgetRecallFilters() {
    switchedOffFilters_.clear();
    recallFiltersOff_ = false;
}

}  // namespace kx40
