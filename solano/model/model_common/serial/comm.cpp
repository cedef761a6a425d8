#include "comm.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "oswrap.h"
#include "serial_callbacks.h"

namespace {

constexpr uint32_t kClosed = 0x8000008d;

uint32_t unsupported(uint32_t) { return 0x8000000b; }
uint32_t zeroStatus(uint32_t, uint32_t* word)
{
    if (word)
        *word = 0;
    return 0;
}
uint32_t zeroStatus16(uint32_t, uint16_t* word)
{
    if (word)
        *word = 0;
    return 0;
}

const COMM_DRIVER kSerial = {comm_serialOpen, comm_serialRead, comm_serialWrite, unsupported, unsupported,
                             zeroStatus,      zeroStatus16};

const COMM_PORT_ENTRY kPorts[9] = {
    {3, 1, 1u << 0, &kSerial},  {4, 1, 1u << 1, &kSerial},  {12, 1, 1u << 2, &kSerial},
    {13, 1, 1u << 3, &kSerial}, {14, 1, 1u << 4, &kSerial}, {15, 1, 1u << 5, &kSerial},
    {2, 1, 1u << 6, &kSerial},  {16, 1, 1u << 7, &kSerial}, {0, 1, 1u << 8, nullptr},
};

// By port number: the kernel semaphore named for its ring (the ring itself
// is guarded by a lock of its own) and the callback that wakes its consumer.
const struct {
    uint32_t port;
    uint16_t semaphore;
    Comm::RxCallback callback;
} kPortConfig[] = {
    {2, 29, comsh_onSerialByte},  {3, 21, comjk_onSerialByte},  {4, 22, comsh_onSerialByte},
    {12, 24, calib_onSerialByte}, {13, 25, calib_onSerialByte}, {14, 26, calib_onSerialByte},
    {15, 27, calib_onSerialByte}, {16, 30, acs_onSerialByte},
};

COMM_SLOT_STATE g_slots[9];
std::mutex g_slotMutex;  // ownership and mode changes
std::mutex g_portMutex;
std::unique_ptr<Comm> g_ports[17];

int32_t callerTask()
{
    int32_t id = 0;
    oswrap_getTaskId(&id);
    return id;
}

} // namespace

Comm::Comm()
{
    std::strcpy(device_, "COM5");
}

uint32_t Comm::setPortName(const char* name)
{
    if (name == nullptr)
        return 0x80000082;
    if (isOpen())
        return 0x80000081;
    std::strncpy(device_, name, sizeof device_ - 1);
    device_[sizeof device_ - 1] = '\0';
    return 0;
}

uint32_t Comm::setSemaphore(uint16_t id)
{
    semaphore_ = id;
    return 0;
}

uint32_t Comm::setRxCallback(RxCallback callback)
{
    callback_ = callback;
    return 0;
}

// No serial device is ever opened by this program.
uint32_t Comm::open() { return 0x8000008b; }
uint32_t Comm::close() { return 0x8000008c; }

uint32_t Comm::setBaudRate(uint32_t rate)
{
    baud_ = rate;
    return 0;
}

uint32_t Comm::setDataBits(uint32_t eight)
{
    dataBits_ = eight ? 8 : 7;
    return 0;
}

uint32_t Comm::setStopBits(uint32_t bits)
{
    stopBits_ = bits == 1 ? 1 : 2;
    return 0;
}

uint32_t Comm::setParity(uint32_t parity)
{
    if (parity > 2)
        return 0x80000082;
    parity_ = parity;
    return 0;
}

uint32_t Comm::setTimeouts(uint32_t readSeconds, uint32_t writeSeconds)
{
    readTimeout_ = readSeconds;
    writeTimeout_ = writeSeconds;
    return 0;
}

uint32_t Comm::read(void*, uint32_t, uint32_t* count)
{
    if (count)
        *count = 0;
    return kClosed;
}

uint32_t Comm::write(const void*, uint32_t, uint32_t* count)
{
    if (count)
        *count = 0;
    return kClosed;
}

uint32_t Comm::writeBlock(uint32_t n, const void* data, uint32_t* count)
{
    return write(data, n, count);
}

uint32_t Comm::getInputCount(uint32_t* count)
{
    if (count)
        *count = 0;
    return kClosed;
}

uint32_t Comm::pushReceived(uint8_t byte)
{
    std::lock_guard<std::mutex> lock(ringMutex_);
    const uint32_t count = (writePos_ - readPos_) % kRingSize;
    if (count == kRingSize - 1)
        return 0x80000084;
    ring_[writePos_] = byte;
    if (callback_)
        callback_(byte, count);
    writePos_ = (writePos_ + 1) % kRingSize;
    return 0;
}

void Comm::dropReceived()
{
    std::lock_guard<std::mutex> lock(ringMutex_);
    readPos_ = writePos_ = 0;
}

uint32_t Comm::takeReceived(uint32_t maximum, void* buffer, uint32_t* count)
{
    std::lock_guard<std::mutex> lock(ringMutex_);
    const uint32_t held = (writePos_ - readPos_) % kRingSize;
    if (count)
        *count = 0;
    if (held == 0)
        return 1;
    const uint32_t n = maximum < held ? maximum : held;
    for (uint32_t i = 0; i < n; ++i) {
        static_cast<uint8_t*>(buffer)[i] = ring_[readPos_];
        readPos_ = (readPos_ + 1) % kRingSize;
    }
    if (count)
        *count = n;
    return n < held ? 2 : 0;
}

uint32_t Comm::startThread()
{
    // The receive thread reads the device; without a device there is none.
    return 0;
}

// ------------------------------------------------------------ serial driver

uint32_t comm_serialOpen(uint32_t port, uint32_t, uint32_t, uint32_t, uint32_t)
{
    if (port >= 17)
        return 0x80000005;
    std::lock_guard<std::mutex> lock(g_portMutex);
    if (!g_ports[port])
        g_ports[port] = std::make_unique<Comm>();
    Comm& c = *g_ports[port];
    char name[37];
    std::snprintf(name, sizeof name, "\\\\.\\COM%u", port);
    c.setPortName(name);
    for (const auto& config : kPortConfig)
        if (config.port == port) {
            c.setSemaphore(config.semaphore);
            c.setRxCallback(config.callback);
        }
    if (c.open() != 0)
        return 0x80000005;
    c.setBaudRate(115200);
    c.setDataBits(1);
    c.setParity(0);
    c.setStopBits(1);
    c.startThread();
    return 0;
}

uint32_t comm_serialRead(uint32_t port, void* buffer, uint32_t maximum, uint32_t* count)
{
    Comm* c;
    {
        std::lock_guard<std::mutex> lock(g_portMutex);
        c = port < 17 ? g_ports[port].get() : nullptr;
    }
    if (c == nullptr)
        return 0x80000005;
    switch (c->takeReceived(maximum, buffer, count)) {
    case 0: return 0;
    case 1: return 7;
    case 2: return 8;
    default: return 0x80000006;
    }
}

uint32_t comm_serialWrite(uint32_t port, const void* data, uint32_t length, uint32_t* count)
{
    Comm* c;
    {
        std::lock_guard<std::mutex> lock(g_portMutex);
        c = port < 17 ? g_ports[port].get() : nullptr;
    }
    if (c == nullptr)
        return 0x80000005;
    return c->write(data, length, count) == 0 ? 0 : 0x80000006;
}

// ------------------------------------------------------------ port slots

const COMM_PORT_ENTRY* comm_getPortEntry(uint32_t slot)
{
    return slot < 9 ? &kPorts[slot] : nullptr;
}

COMM_SLOT_STATE* comm_getSlotState(uint32_t slot)
{
    return &g_slots[slot < 9 ? slot : 0];
}

uint32_t comm_driverControl(uint32_t slot, uint32_t owner, uint32_t mode, uint32_t value)
{
    const COMM_PORT_ENTRY* e = comm_getPortEntry(slot);
    if (e == nullptr)
        return 0x80000003;
    if (e->driver == nullptr || e->driver->control == nullptr)
        return 0;
    const uint32_t r = e->driver->control(e->port, owner, mode, value, e->mask);
    return (r & 0x80000000u) ? 0x80000002 : r;
}

uint32_t comm_init(uint32_t slot)
{
    if (slot > 8)
        return 0x80000003;
    COMM_SLOT_STATE& s = g_slots[slot];
    s = COMM_SLOT_STATE{0, kPorts[slot].defaultMode, 0, 0};
    const uint32_t r = comm_driverControl(slot, 0, s.mode, 0xFFFFFFFF);
    if (r & 0x80000000u)
        s.status = 0x80000002;
    return r;
}

uint32_t comm_acquire(uint32_t slot, uint32_t value)
{
    if (slot > 8)
        return 0x80000003;
    std::lock_guard<std::mutex> lock(g_slotMutex);
    COMM_SLOT_STATE& s = g_slots[slot];
    if (s.status != 0)
        return s.status;
    if (s.owner != 0)
        return 0x80000005;
    s.owner = uint16_t(callerTask());
    s.mode = 0;
    s.value = value;
    return 0;
}

uint32_t comm_setMode(uint32_t slot, uint32_t mode)
{
    if (slot > 8 || mode >= 5)
        return 0x80000003;
    std::lock_guard<std::mutex> lock(g_slotMutex);
    COMM_SLOT_STATE& s = g_slots[slot];
    if (s.status != 0)
        return s.status;
    if (s.owner != 0 ? s.owner != uint16_t(callerTask()) : mode != 0)
        return 0x80000004;
    s.mode = uint16_t(mode);
    return comm_driverControl(slot, s.owner, mode, s.value);
}

uint32_t comm_read(uint32_t slot, void* buffer, uint32_t maximum, uint32_t* count)
{
    if (slot > 8)
        return 0x80000003;
    const COMM_SLOT_STATE& s = g_slots[slot];
    if (s.status != 0)
        return s.status;
    if (s.owner == 0)
        return 0x80000005;
    if (s.owner != uint16_t(callerTask()))
        return 0x80000004;
    const COMM_DRIVER* d = kPorts[slot].driver;
    return d ? d->read(kPorts[slot].port, buffer, maximum, count) : 7;
}

uint32_t comm_write(uint32_t slot, const void* data, uint32_t length, uint32_t* count)
{
    const COMM_PORT_ENTRY* e = comm_getPortEntry(slot);
    if (e == nullptr)
        return 0x80000003;
    return e->driver ? e->driver->write(e->port, data, length, count) : 0;
}
