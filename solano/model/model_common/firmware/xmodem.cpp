#include "xmodem.h"

#include <mutex>

#include "fsw.h"
#include "krnl_services.h"

namespace {

constexpr uint32_t kWaitStart = 0, kBlockSent = 1, kEotSent = 2, kFinished = 3;
constexpr uint8_t kTicksPerUnit = 10;
constexpr uint8_t kTimeoutUnits = 30;
constexpr uint8_t kNakBudget = 25;
constexpr uint32_t kReadFailed = 2, kCloseFailed = 3;

struct Sender {
    uint32_t state = kFinished;
    uint8_t ticks = 0;
    uint8_t timeouts = 0;
    uint8_t cans = 0;
    bool crc = false;
    bool large = false;
    uint16_t packetLength = 0;
    uint16_t blockSize = 128;
    uint8_t block = 1;
    uint8_t naks = kNakBudget;
    uint32_t sent = 0;
    uint32_t result = 0;
    int32_t file = -1;
    bool open = false;
    XmodemSendHook send = nullptr;
    uint8_t packet[1024 + 5] = {};
};

// One transfer at a time: the firmware task drives it, a display may read
// the progress.
std::mutex lock;
Sender sender;

void sendBytes(const uint8_t* bytes, uint32_t length)
{
    if (sender.send != nullptr)
        sender.send(bytes, length);
}

void sendCancel()
{
    static const uint8_t cancel[3] = {XMODEM_CAN, XMODEM_CAN, XMODEM_CAN};
    sendBytes(cancel, sizeof cancel);
}

uint32_t closeFile()
{
    if (!sender.open)
        return 0;
    sender.open = false;
    return fsw_close(&sender.file) == FSW_OK ? 0 : kCloseFailed;
}

void finishWithError()
{
    const uint32_t closed = closeFile();
    sender.result = closed != 0 ? kCloseFailed : kReadFailed;
    sender.state = kFinished;
}

void resetCounters()
{
    sender.ticks = 0;
    sender.timeouts = 0;
}

// Reads up to a block; the number of bytes read, or -1 on a read error.
int64_t readBlock(uint8_t* into, uint32_t size)
{
    uint32_t total = 0;
    while (total < size) {
        uint32_t count = 0;
        const uint32_t r = fsw_read(into + total, &count, size - total, &sender.file);
        if (r == 1)
            break;
        if (r != FSW_OK)
            return -1;
        if (count == 0)
            break;
        total += count;
    }
    return total;
}

uint32_t sendPacketLocked(bool newBlock)
{
    if (newBlock) {
        uint8_t* data = sender.packet + 3;
        const int64_t got = readBlock(data, sender.blockSize);
        if (got < 0) {
            sendCancel();
            return 0x80000000;
        }
        if (got == 0) {
            sender.packet[0] = XMODEM_EOT;
            sender.packetLength = 1;
            sendBytes(sender.packet, 1);
            return 1;
        }
        for (uint32_t i = uint32_t(got); i < sender.blockSize; ++i)
            data[i] = XMODEM_PAD;
        sender.packet[0] = sender.large ? XMODEM_STX : XMODEM_SOH;
        sender.packet[1] = sender.block;
        sender.packet[2] = uint8_t(~sender.block);
        sender.packetLength = uint16_t(3 + sender.blockSize + xmodem_appendCheck(sender.crc, data, sender.blockSize));
        ++sender.block;
        sender.sent += sender.blockSize;
    }
    sendBytes(sender.packet, sender.packetLength);
    return sender.packetLength == 1 && sender.packet[0] == XMODEM_EOT ? 1 : 0;
}

// After a new block or EOT went out: the state that waits for its answer.
void advance(uint32_t sendResult)
{
    if (sendResult & 0x80000000u) {
        finishWithError();
        return;
    }
    sender.state = sendResult == 1 ? kEotSent : kBlockSent;
    resetCounters();
}

bool countCancel(const char* message)
{
    if (++sender.cans < 2)
        return false;
    dbgPrint("%s", message);
    finishWithError();
    return true;
}

// Ends the transfer from this side: the receiver is told by CAN.
void cancelWithError(const char* message)
{
    sendCancel();
    dbgPrint("%s", message);
    finishWithError();
}

// A tick without an answer: every kTicksPerUnit ticks a time unit passes,
// and after kTimeoutUnits of them the transfer is cancelled. True when a
// unit has just passed and the transfer goes on.
bool silentUnitPassed(const char* timeoutMessage)
{
    if (++sender.ticks < kTicksPerUnit)
        return false;
    sender.ticks = 0;
    if (++sender.timeouts >= kTimeoutUnits) {
        cancelWithError(timeoutMessage);
        return false;
    }
    return true;
}

} // namespace

uint16_t xmodem_crc16(const uint8_t* bytes, uint32_t length)
{
    uint16_t crc = 0;
    for (uint32_t i = 0; i < length; ++i) {
        crc ^= uint16_t(bytes[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

uint32_t xmodem_appendCheck(bool crc, uint8_t* block, uint32_t blockSize)
{
    if (crc) {
        const uint16_t value = xmodem_crc16(block, blockSize);
        block[blockSize] = uint8_t(value >> 8);
        block[blockSize + 1] = uint8_t(value);
        return 2;
    }
    uint8_t sum = 0;
    for (uint32_t i = 0; i < blockSize; ++i)
        sum = uint8_t(sum + block[i]);
    block[blockSize] = sum;
    return 1;
}

uint32_t xmodem_start(uint32_t mode, const char* path, XmodemSendHook send, uint32_t* fileSize)
{
    if (path == nullptr || send == nullptr || fileSize == nullptr || mode > 2)
        return 0x80000001;
    std::lock_guard<std::mutex> guard(lock);
    closeFile();
    sender = Sender();
    sender.crc = mode != 0;
    sender.large = mode == 2;
    sender.blockSize = sender.large ? 1024 : 128;
    sender.packetLength = uint16_t(sender.blockSize + (sender.crc ? 5 : 4));
    sender.send = send;
    if (fsw_getSize(fileSize, path) != FSW_OK || fsw_open(&sender.file, path, FSW_MODE_READ | FSW_MODE_EXISTING) != FSW_OK)
        return 0x80000002;
    sender.open = true;
    sender.state = kWaitStart;
    return 0;
}

uint32_t xmodem_sendPacket(bool newBlock)
{
    std::lock_guard<std::mutex> guard(lock);
    return sendPacketLocked(newBlock);
}

uint32_t xmodem_bytesSent()
{
    std::lock_guard<std::mutex> guard(lock);
    return sender.sent;
}

uint32_t xmodem_onReceive(uint8_t byte, bool received)
{
    std::lock_guard<std::mutex> guard(lock);
    switch (sender.state) {
    case kWaitStart:
        if (!received) {
            silentUnitPassed("Update:Error:Not Found NAK/C\n");
        } else if (byte == XMODEM_NAK || byte == XMODEM_CRC_START) {
            sender.crc = byte == XMODEM_CRC_START;
            // The packet length follows the check the receiver asked for.
            sender.packetLength = uint16_t(sender.blockSize + (sender.crc ? 5 : 4));
            sender.cans = 0;
            advance(sendPacketLocked(true));
        } else if (byte == XMODEM_CAN) {
            countCancel("Update:Error:Cancel Transfer INIT\n");
        }
        break;
    case kBlockSent:
    case kEotSent:
        if (!received) {
            if (!silentUnitPassed("Update:Error:Not Found ACK/NAK/CAN\n"))
                break;
            sendPacketLocked(false);
            // A repeated EOT still waits for the last ACK: taking its answer
            // for a block's would send EOT once more and let a finished
            // transfer run into the time-out.
            if (!(sender.packetLength == 1 && sender.packet[0] == XMODEM_EOT))
                sender.state = kBlockSent;
        } else if (byte == XMODEM_ACK) {
            sender.cans = 0;
            if (sender.state == kEotSent) {
                sender.result = closeFile();
                sender.state = kFinished;
            } else {
                advance(sendPacketLocked(true));
            }
        } else if (byte == XMODEM_NAK) {
            sender.cans = 0;
            if (--sender.naks == 0) {
                cancelWithError("Update:Error:Cancel Transfer NAK/ACK\n");
            } else {
                sendPacketLocked(false);
            }
        } else if (byte == XMODEM_CAN) {
            countCancel("Update:Error:Cancel Transfer CAN\n");
        }
        break;
    default:
        break;
    }
    if (sender.state != kFinished)
        return 1;
    return sender.result == 0 ? 0 : (sender.result | 0x80000000u);
}
