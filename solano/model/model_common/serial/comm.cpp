#include "comm.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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
std::string g_devices[17];  // by port number, under g_portMutex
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

namespace {

speed_t speedOf(uint32_t rate)
{
    static const struct {
        uint32_t rate;
        speed_t speed;
    } kRates[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
                  {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
                  {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& r : kRates)
        if (r.rate == rate)
            return r.speed;
    return B0;
}

} // namespace

Comm::Comm()
{
    std::strcpy(device_, "COM5");
}

Comm::~Comm()
{
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        stopping_ = true;
    }
    stopWake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (isOpen())
        close();
}

uint32_t Comm::setPortName(const char* name)
{
    if (name == nullptr)
        return 0x80000082;
    if (isOpen())
        return 0x80000081;
    std::lock_guard<std::mutex> lock(lineMutex_);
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
    std::lock_guard<std::mutex> lock(ringMutex_);
    callback_ = callback;
    return 0;
}

bool Comm::isOpen() const
{
    std::lock_guard<std::mutex> lock(lineMutex_);
    return fd_ >= 0;
}

void Comm::applyLine()
{
    termios t{};
    if (tcgetattr(fd_, &t) != 0)
        return;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    if (const speed_t speed = speedOf(baud_); speed != B0) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    t.c_cflag &= ~tcflag_t(CSIZE);
    t.c_cflag |= dataBits_ == 8 ? CS8 : CS7;
    if (stopBits_ == 1)
        t.c_cflag &= ~tcflag_t(CSTOPB);
    else
        t.c_cflag |= CSTOPB;
    t.c_cflag &= ~tcflag_t(PARENB | PARODD);
    if (parity_ == 1)
        t.c_cflag |= PARENB | PARODD;
    else if (parity_ == 2)
        t.c_cflag |= PARENB;
    // Reads return at once with what is there; waiting is done with poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &t);
}

uint32_t Comm::open()
{
    std::lock_guard<std::mutex> lock(lineMutex_);
    if (fd_ >= 0)
        return 0x8000008b;
    const int fd = ::open(device_, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0x8000008b;
    // Only a terminal is a serial line; a configured path to anything else
    // (a file, a pipe) is refused rather than written into.
    if (!isatty(fd)) {
        ::close(fd);
        return 0x8000008b;
    }
    ioctl(fd, TIOCEXCL);
    fd_ = fd;
    tcflush(fd_, TCIOFLUSH);
    applyLine();
    int dtr = TIOCM_DTR;
    ioctl(fd_, TIOCMBIS, &dtr);
    return 0;
}

uint32_t Comm::close()
{
    std::lock_guard<std::mutex> lock(lineMutex_);
    if (fd_ < 0)
        return 0x8000008c;
    int dtr = TIOCM_DTR;
    ioctl(fd_, TIOCMBIC, &dtr);
    tcflush(fd_, TCIOFLUSH);
    ::close(fd_);
    fd_ = -1;
    return 0;
}

uint32_t Comm::setBaudRate(uint32_t rate)
{
    std::lock_guard<std::mutex> lock(lineMutex_);
    baud_ = rate;
    if (fd_ >= 0)
        applyLine();
    return 0;
}

uint32_t Comm::setDataBits(uint32_t eight)
{
    std::lock_guard<std::mutex> lock(lineMutex_);
    dataBits_ = eight ? 8 : 7;
    if (fd_ >= 0)
        applyLine();
    return 0;
}

uint32_t Comm::setStopBits(uint32_t bits)
{
    std::lock_guard<std::mutex> lock(lineMutex_);
    stopBits_ = bits == 1 ? 1 : 2;
    if (fd_ >= 0)
        applyLine();
    return 0;
}

uint32_t Comm::setParity(uint32_t parity)
{
    if (parity > 2)
        return 0x80000082;
    std::lock_guard<std::mutex> lock(lineMutex_);
    parity_ = parity;
    if (fd_ >= 0)
        applyLine();
    return 0;
}

uint32_t Comm::setTimeouts(uint32_t readSeconds, uint32_t writeSeconds)
{
    std::lock_guard<std::mutex> lock(lineMutex_);
    readTimeout_ = readSeconds;
    writeTimeout_ = writeSeconds;
    return 0;
}

uint32_t Comm::read(void* buffer, uint32_t n, uint32_t* count)
{
    if (count)
        *count = 0;
    std::lock_guard<std::mutex> lock(lineMutex_);
    if (fd_ < 0)
        return kClosed;
    if (buffer == nullptr || n == 0)
        return 0;
    // What is there at once, else what arrives within the read time-out.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, int(readTimeout_ * 1000)) <= 0 || !(p.revents & POLLIN))
        return 0;
    const ssize_t got = ::read(fd_, buffer, n);
    if (got > 0 && count)
        *count = uint32_t(got);
    return 0;
}

uint32_t Comm::write(const void* data, uint32_t n, uint32_t* count)
{
    if (count)
        *count = 0;
    std::lock_guard<std::mutex> lock(lineMutex_);
    if (fd_ < 0)
        return kClosed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(writeTimeout_);
    uint32_t done = 0;
    while (data != nullptr && done < n) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd_, POLLOUT, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0 || !(p.revents & POLLOUT))
            break;
        const ssize_t put = ::write(fd_, static_cast<const uint8_t*>(data) + done, n - done);
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            break;
        if (put > 0)
            done += uint32_t(put);
    }
    if (count)
        *count = done;
    return 0;
}

uint32_t Comm::writeBlock(uint32_t n, const void* data, uint32_t* count)
{
    return write(data, n, count);
}

uint32_t Comm::getInputCount(uint32_t* count)
{
    if (count)
        *count = 0;
    std::unique_lock<std::mutex> lock(lineMutex_);
    if (fd_ < 0)
        return kClosed;
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0) {
        // The line is gone: closed here, opened again by the receive thread.
        lock.unlock();
        close();
        return kClosed;
    }
    if (count)
        *count = uint32_t(waiting > 0 ? waiting : 0);
    return 0;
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

bool Comm::pause(int ms)
{
    std::unique_lock<std::mutex> lock(stopMutex_);
    return !stopWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void Comm::receiveLoop()
{
    while (pause(0)) {
        if (!isOpen() && open() != 0) {
            // Retried on a later pass; the line settings are kept.
            if (!pause(100))
                return;
            continue;
        }
        uint32_t waiting = 0;
        if (getInputCount(&waiting) != 0 || waiting == 0) {
            if (!pause(10))
                return;
            continue;
        }
        for (uint32_t taken = 0; taken < waiting;) {
            uint8_t byte = 0;
            uint32_t got = 0;
            if (read(&byte, 1, &got) != 0)
                break;
            if (got == 0) {
                if (!pause(10))
                    return;
                continue;
            }
            ++taken;
            // A full ring drops what it holds; this byte is lost with it.
            if (pushReceived(byte) != 0)
                dropReceived();
        }
    }
}

uint32_t Comm::startThread()
{
    std::lock_guard<std::mutex> lock(stopMutex_);
    if (thread_.joinable() || stopping_)
        return 0;
    try {
        thread_ = std::thread(&Comm::receiveLoop, this);
    } catch (const std::system_error&) {
        return 0x80000000;
    }
    return 0;
}

// ------------------------------------------------------------ serial driver

uint32_t comm_setDevicePath(uint32_t port, const char* path)
{
    if (port >= 17 || (path && std::strlen(path) >= 37))
        return 0x80000005;
    std::lock_guard<std::mutex> lock(g_portMutex);
    g_devices[port] = path ? path : "";
    return 0;
}

void comm_closeAll()
{
    std::unique_ptr<Comm> ports[17];
    {
        std::lock_guard<std::mutex> lock(g_portMutex);
        for (int i = 0; i < 17; ++i)
            ports[i] = std::move(g_ports[i]);
    }
    // Each port's end joins its receive thread, outside the table's lock.
}

uint32_t comm_serialOpen(uint32_t port, uint32_t, uint32_t, uint32_t, uint32_t)
{
    if (port >= 17)
        return 0x80000005;
    std::lock_guard<std::mutex> lock(g_portMutex);
    // Only a device configured for the port is ever opened.
    if (g_devices[port].empty())
        return 0x80000005;
    if (!g_ports[port])
        g_ports[port] = std::make_unique<Comm>();
    Comm& c = *g_ports[port];
    if (c.isOpen())
        return 0x80000005;
    c.setPortName(g_devices[port].c_str());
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
    std::lock_guard<std::mutex> lock(g_slotMutex);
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
    {
        // Ownership may change on another task at any time: the state is
        // read under the slot lock, the driver is read outside it.
        std::lock_guard<std::mutex> lock(g_slotMutex);
        const COMM_SLOT_STATE& s = g_slots[slot];
        if (s.status != 0)
            return s.status;
        if (s.owner == 0)
            return 0x80000005;
        if (s.owner != uint16_t(callerTask()))
            return 0x80000004;
    }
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
