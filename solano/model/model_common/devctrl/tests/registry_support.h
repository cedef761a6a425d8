// What the registry, facade and lock tests share: a small parameter memory
// made from records, a notifier that records what it is told, and a thread
// that runs work as a task of its own (every thread has its own task id).
#pragma once

#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Broker.h"
#include "FieldImpl.h"
#include "olib_OVariant.h"
#include "oswrap.h"

namespace devctrl_test {

// "Mixing": InputChannel[4] { Level (u16), Name (string) }, Scene (u16).
inline void defineMixing(MMS::IField& field, const char* rootId = "Mixing")
{
    using P = MMS::StructArrayParser;
    static const P::Record first[] = {
        {"InputChannel", 4, P::kCollection, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"Level", 1, P::kParameter, 258, "0", "1000", "10", "1", nullptr},
        {"Name", 1, P::kParameter, 513, nullptr, "16", "ch", nullptr, nullptr},
    };
    static const P::Record second[] = {
        {"Bank", 1, P::kCollection, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"Scene", 1, P::kParameter, 258, "0", "999", "1", "1", nullptr},
    };
    MMS::FieldDefinitionTarget target(field);
    P::defineRoot(&target, rootId, first, 3, second, 2);
}

inline uint32_t len(const char* s)
{
    return uint32_t(std::strlen(s));
}

struct Memory {
    explicit Memory(MMS::IEventFlagTrigger* trigger = nullptr) : field(trigger, &mutex) { defineMixing(field); }
    int level(uint32_t channel)
    {
        OVariant v;
        const uint32_t idx[2] = {channel, 0};
        field.getPrm(&v, nullptr, "Mixing", "InputChannel/Level", 18, idx, 2, false, 0);
        return int(v.getInteger());
    }
    MMS::RecursiveMutex mutex;
    MMS::Field field;
};

struct RecordingNotifier : DeviceControl::IBrokerNotifier {
    uint32_t notify(uint32_t task, uint32_t kind) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        told.emplace_back(task, kind);
        return 0;
    }
    std::vector<std::pair<uint32_t, uint32_t>> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(told, {});
    }
    std::mutex mutex;
    std::vector<std::pair<uint32_t, uint32_t>> told;
};

// Runs f on a thread of its own (another task id) and waits for it.
template <class F>
void asOtherTask(F f)
{
    std::thread(f).join();
}

inline uint16_t ownTaskId()
{
    int32_t id = 0;
    oswrap_getTaskId(&id);
    return uint16_t(id);
}

// An initialised registry for one test; forgotten again at its end.
struct FreshBroker {
    FreshBroker()
    {
        DeviceControl::Broker::getInstance().reset();
        DeviceControl::Broker::getInstance().initialize(13, &notifier);
    }
    ~FreshBroker() { DeviceControl::Broker::getInstance().reset(); }
    DeviceControl::Broker& broker() { return DeviceControl::Broker::getInstance(); }
    RecordingNotifier notifier;
};

} // namespace devctrl_test
