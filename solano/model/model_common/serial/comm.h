// Serial lines of the console tasks: nine port slots with owner tasks over a
// driver table, and the serial port object with its receive thread and 1 KiB
// receive ring, over a terminal device (termios). A port opens only a device
// the program configured for its number (comm_setDevicePath), the way the
// network side speaks only on addresses a user configured; without one its
// open fails cleanly and the slot answers its failed status.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class Comm {
public:
    using RxCallback = uint32_t (*)(uint8_t byte, uint32_t countBefore);
    static constexpr uint32_t kRingSize = 1024;

    Comm();
    // Ends the receive thread and closes the port.
    virtual ~Comm();
    Comm(const Comm&) = delete;
    Comm& operator=(const Comm&) = delete;

    uint32_t setPortName(const char* name);
    uint32_t setSemaphore(uint16_t id);
    uint32_t setRxCallback(RxCallback callback);
    // Opens the named terminal device for reading and writing, existing only
    // and not shared; anything that is no terminal is refused (0x8000008b).
    uint32_t open();
    uint32_t close();
    uint32_t setBaudRate(uint32_t rate);
    uint32_t setDataBits(uint32_t eight);
    uint32_t setStopBits(uint32_t bits);
    uint32_t setParity(uint32_t parity);
    uint32_t setTimeouts(uint32_t readSeconds, uint32_t writeSeconds);
    uint32_t read(void* buffer, uint32_t n, uint32_t* count);
    uint32_t write(const void* data, uint32_t n, uint32_t* count);
    uint32_t writeBlock(uint32_t n, const void* data, uint32_t* count);
    uint32_t getInputCount(uint32_t* count);
    uint32_t pushReceived(uint8_t byte);
    uint32_t takeReceived(uint32_t maximum, void* buffer, uint32_t* count);
    // What the receive thread does with a byte the full ring refused.
    void dropReceived();
    bool isOpen() const;
    uint32_t startThread();

private:
    void receiveLoop();
    void applyLine();  // under lineMutex_, with the port open
    bool pause(int ms);  // false once the thread is to end

    char device_[37];
    uint16_t semaphore_ = 0;
    uint32_t baud_ = 9600;
    uint32_t dataBits_ = 8;
    uint32_t stopBits_ = 1;
    uint32_t parity_ = 0;
    uint32_t readTimeout_ = 1;
    uint32_t writeTimeout_ = 30;
    // The device and its settings; the receive thread never holds it while
    // it waits.
    mutable std::mutex lineMutex_;
    int fd_ = -1;
    // Every ring has a lock of its own (the console's port 16 had none).
    std::mutex ringMutex_;
    uint8_t ring_[kRingSize] = {};
    uint32_t readPos_ = 0;
    uint32_t writePos_ = 0;
    RxCallback callback_ = nullptr;
    std::thread thread_;
    std::mutex stopMutex_;
    std::condition_variable stopWake_;
    bool stopping_ = false;
};

struct COMM_SLOT_STATE {
    uint32_t status;
    uint16_t mode;
    uint16_t owner;
    uint32_t value;
};

struct COMM_DRIVER {
    uint32_t (*control)(uint32_t port, uint32_t owner, uint32_t mode, uint32_t value, uint32_t mask);
    uint32_t (*read)(uint32_t port, void* buffer, uint32_t maximum, uint32_t* count);
    uint32_t (*write)(uint32_t port, const void* data, uint32_t length, uint32_t* count);
    uint32_t (*unsupported3)(uint32_t port);
    uint32_t (*unsupported4)(uint32_t port);
    uint32_t (*status)(uint32_t port, uint32_t* word);
    uint32_t (*status16)(uint32_t port, uint16_t* word);
};

struct COMM_PORT_ENTRY {
    uint32_t port;
    uint16_t defaultMode;
    uint32_t mask;
    const COMM_DRIVER* driver;
};

// The terminal device of a port number (null or empty: none, the default).
uint32_t comm_setDevicePath(uint32_t port, const char* path);
// Ends every port's receive thread and closes its device (the console's end).
void comm_closeAll();

uint32_t comm_serialOpen(uint32_t port, uint32_t owner, uint32_t mode, uint32_t value, uint32_t mask);
uint32_t comm_serialRead(uint32_t port, void* buffer, uint32_t maximum, uint32_t* count);
uint32_t comm_serialWrite(uint32_t port, const void* data, uint32_t length, uint32_t* count);

const COMM_PORT_ENTRY* comm_getPortEntry(uint32_t slot);
COMM_SLOT_STATE* comm_getSlotState(uint32_t slot);
uint32_t comm_init(uint32_t slot);
uint32_t comm_acquire(uint32_t slot, uint32_t value);
uint32_t comm_setMode(uint32_t slot, uint32_t mode);
uint32_t comm_driverControl(uint32_t slot, uint32_t owner, uint32_t mode, uint32_t value);
uint32_t comm_read(uint32_t slot, void* buffer, uint32_t maximum, uint32_t* count);
uint32_t comm_write(uint32_t slot, const void* data, uint32_t length, uint32_t* count);
