#include "GpiExec.h"

#include <atomic>

namespace GPI {

namespace {

std::atomic<bool> g_locked{false};

constexpr uint32_t kFailed = 0x80000000;

} // namespace

void setLocked(bool on)
{
    g_locked.store(on);
}

bool locked()
{
    return g_locked.load();
}

uint32_t OutputDevice::pulse(uint32_t port, uint32_t lengthMs)
{
    if (port >= kPorts)
        return kFailed;
    ++ports_[port].pulses;
    ports_[port].pulseMs = lengthMs;
    return 0;
}

uint32_t OutputDevice::setLevel(uint32_t port, uint32_t level, uint32_t index)
{
    if (port >= kPorts || index >= kStateBytes)
        return kFailed;
    ports_[port].state[index] = uint8_t(level);
    return 0;
}

Exec& Exec::instance()
{
    static Exec exec;
    return exec;
}

void Exec::setEnabled(bool first, bool second)
{
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_[0] = first;
    enabled_[1] = second;
}

void Exec::setPorts(PortRecord* ports)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ports_ = ports;
}

void Exec::setOutputDevice(IOutputDevice* device)
{
    std::lock_guard<std::mutex> lock(mutex_);
    device_ = device;
}

void Exec::setSceneReader(SceneReader reader, void* user)
{
    std::lock_guard<std::mutex> lock(mutex_);
    reader_ = reader;
    readerUser_ = user;
}

void Exec::setFlush(void (*flush)())
{
    std::lock_guard<std::mutex> lock(mutex_);
    flush_ = flush;
}

uint32_t Exec::lastPortFailures() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
}

uint32_t Exec::onSceneRecalled(const char* scene, uint32_t unitType, uint32_t unitNumber)
{
    if (scene == nullptr)
        return kFailed;
    if (unitType == kUnitConsole && unitNumber != 1 && unitNumber != 2)
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (locked() || !enabled_[0] || !enabled_[1])
        return kFailed;
    failures_ = 0;
    if (reader_ == nullptr)
        return 0;
    const bool console = unitType == kUnitConsole;
    const char* onPath = console ? "GPI/OutPort/ToConsole/On" : "GPI/OutPort/ToEngine/On";
    const char* settingPath = console ? "GPI/OutPort/ToConsole/Setting" : "GPI/OutPort/ToEngine/Setting";
    uint32_t on = 0;
    uint32_t result = reader_(readerUser_, scene, onPath, console ? unitNumber - 1 : 0, &on);
    if (result == 0 && on != 0) {
        for (uint32_t port = 0; port < 8; ++port) {
            uint32_t state = 0;
            result = reader_(readerUser_, scene, settingPath, port, &state);
            if (result != 0 || ports_ == nullptr)
                continue;
            for (PortRecord* p = ports_; p->port != kEndOfPorts; ++p) {
                if (p->port == port && state <= kStateOn) {
                    p->requested = uint8_t(state);
                    p->pending = 1;
                }
            }
        }
    }
    failures_ = apply();
    if (flush_)
        flush_();
    return result;
}

uint32_t Exec::apply()
{
    uint32_t failures = 0;
    if (ports_ == nullptr)
        return 0;
    for (PortRecord* p = ports_; p->port != kEndOfPorts; ++p) {
        if (!p->pending)
            continue;
        p->pending = 0;
        if (p->requested == p->current)
            continue;
        p->current = p->requested;
        if (device_ == nullptr) {
            ++failures;
            continue;
        }
        failures += device_->setLevel(p->port, 0, 2) != 0;
        if (p->current == kStatePulse)
            failures += device_->pulse(p->port, kPulseMs) != 0;
        else if (p->current == kStateOn)
            failures += device_->setLevel(p->port, 1, 2) != 0;
    }
    return failures;
}

} // namespace GPI
