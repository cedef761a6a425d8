// The KX3B memory's callback list: one list of {plane mask, callback}
// entries; an event reaches every entry whose mask meets the event's planes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kx3b {

class CMixerMemory;

// Event record: event number, memory, then up to seven words.
struct StackedEvent {
    uint32_t event = 0;
    CMixerMemory* memory = nullptr;
    uint32_t words[7] = {};
};

class CStackedCallback {
public:
    using Callback = std::function<void(uint32_t planes, const StackedEvent&)>;

    void Add(uint32_t planeMask, Callback callback) { m_entries.push_back({planeMask, std::move(callback)}); }
    void Clear() { m_entries.clear(); }
    void Dispatch(uint32_t planes, const StackedEvent& event) const
    {
        for (const Entry& e : m_entries)
            if ((e.mask & planes) != 0)
                e.callback(planes, event);
    }

private:
    struct Entry {
        uint32_t mask;
        Callback callback;
    };
    std::vector<Entry> m_entries;
};

} // namespace kx3b
