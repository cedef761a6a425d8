// The general-purpose outputs a recalled scene asks for. The device control
// calls onSceneRecalled after every recall that succeeded and ignores the
// result. Nothing in this program enables the executor, gives it ports, an
// output device or a way to read a scene's settings: every recall ends at the
// enable test. The setters exist for a console that would.
#pragma once

#include <cstdint>
#include <mutex>

namespace GPI {

constexpr uint8_t kEndOfPorts = 0xFF;
constexpr uint8_t kStateOff = 0;
constexpr uint8_t kStatePulse = 1;
constexpr uint8_t kStateOn = 2;
constexpr uint32_t kPulseMs = 250;
constexpr uint32_t kUnitConsole = 3;

struct PortRecord {
    uint8_t port = kEndOfPorts;
    uint8_t pending = 0;
    uint8_t current = kStateOff;
    uint8_t requested = kStateOff;
};

class IOutputDevice {
public:
    virtual ~IOutputDevice() = default;
    virtual uint32_t pulse(uint32_t port, uint32_t lengthMs) = 0;
    virtual uint32_t setLevel(uint32_t port, uint32_t level, uint32_t index) = 0;
};

// The output ports 0..8 as records: a pulse counter and length, and the
// state bytes a level is stored in.
class OutputDevice : public IOutputDevice {
public:
    static constexpr uint32_t kPorts = 9;
    static constexpr uint32_t kStateBytes = 4;
    struct Port {
        uint8_t pulses = 0;
        uint32_t pulseMs = 0;
        uint8_t state[kStateBytes] = {};
    };
    uint32_t pulse(uint32_t port, uint32_t lengthMs) override;
    uint32_t setLevel(uint32_t port, uint32_t level, uint32_t index) override;
    const Port& port(uint32_t n) const { return ports_[n < kPorts ? n : 0]; }

private:
    Port ports_[kPorts];
};

// Reads one value of a scene ("GPI/OutPort/ToConsole/On" at an index, ...):
// 0 and the value, or the reason it could not (no such scene, no such value).
using SceneReader = uint32_t (*)(void* user, const char* scene, const char* path, uint32_t index, uint32_t* value);

class Exec {
public:
    static Exec& instance();
    Exec() = default;
    virtual ~Exec() = default;

    uint32_t onSceneRecalled(const char* scene, uint32_t unitType, uint32_t unitNumber);

    void setEnabled(bool first, bool second);
    // A list that ends with a record whose port is kEndOfPorts.
    void setPorts(PortRecord* ports);
    void setOutputDevice(IOutputDevice* device);
    void setSceneReader(SceneReader reader, void* user);
    void setFlush(void (*flush)());
    // Port operations of the last recall that failed.
    uint32_t lastPortFailures() const;

private:
    uint32_t apply();

    mutable std::mutex mutex_;
    bool enabled_[2] = {false, false};
    PortRecord* ports_ = nullptr;
    IOutputDevice* device_ = nullptr;
    SceneReader reader_ = nullptr;
    void* readerUser_ = nullptr;
    void (*flush_)() = nullptr;
    uint32_t failures_ = 0;
};

// The process-wide lock that holds every output where it is.
void setLocked(bool locked);
bool locked();

} // namespace GPI
