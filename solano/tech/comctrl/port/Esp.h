// The port of one unit connection: it cuts the received byte stream into
// frames {4-character tag, 32-bit big-endian length, payload} and hands each
// to the component with that tag, and lets the components write their
// messages straight into a send ring, framed with their tag, from which it
// feeds the socket as fast as the socket takes data.
//
// The buffers grow to the largest frame the components asked to receive and
// never beyond: a peer that announces a longer frame is disconnected.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "comctrl_ConsoleNetworkProtocol.h"
#include "olib_ring.h"

namespace VCOM {
class IVCom;
}

namespace ComControl {

class EspWriteBuffer;

// What the port asks of a component.
class IPortObserver {
public:
    // With data: one received payload. Without (null, 0): an invitation to
    // write. flags bit 0: invite again at once; bit 1: the frame is held.
    virtual uint32_t onPortEvent(EspWriteBuffer* buffer, uint32_t* length, const uint8_t* data, uint32_t dataLength,
                                 uint32_t* flags) = 0;
    virtual uint32_t onPortNotify(uint32_t event, EspWriteBuffer* buffer, uint32_t* length, uint8_t* more) = 0;
    virtual uint32_t onPortCheck(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more) = 0;
    virtual ~IPortObserver() = default;
};

class IPort {
public:
    virtual uint32_t setBufferSize(uint32_t size) = 0;
    virtual uint32_t writeRequest(const char* tag) = 0;
    virtual uint32_t prepareWriteBuffer(EspWriteBuffer* buffer) = 0;
    virtual uint32_t sendFrame(EspWriteBuffer* buffer, uint32_t length, const char* tag) = 0;
    virtual ~IPort() = default;
};

constexpr uint32_t ESP_FRAME_HEADER = 8;
constexpr uint32_t ESP_HELD = 256;
constexpr uint32_t ESP_E_FATAL = 0x80000104;
constexpr uint32_t ESP_E_INTERNAL = 0x80000006;
constexpr uint32_t ESP_E_UNKNOWN_TAG = 0x80000101;

// Advances a ring position by n elements (24-bit offset, 8-bit lap).
uint32_t espRingAdvance(OLIB_RING* ring, uint32_t n);
uint32_t espRingResult(uint32_t r);

// A message being written into the send ring behind room for its frame
// header; the port adopts it when it frames the message.
class EspWriteBuffer : public IWriteBuffer {
public:
    EspWriteBuffer() = default;
    uint32_t getFreeSize() override;
    uint32_t putByte(uint32_t offset, uint8_t byte) override;
    uint32_t write(uint32_t offset, const void* data, uint32_t size, uint32_t* written) override;
    uint8_t* getWritePointer(uint32_t offset, uint32_t size) override;
    uint32_t commit(uint32_t size) override;

    uint32_t result() const { return result_; }

private:
    friend class ESP;
    OLIB_RING ring_{};
    uint32_t result_ = 0;
    bool prepared_ = false;
};

class ESP : public IPort {
public:
    ESP(uint32_t componentCount, uint32_t size);
    ~ESP() override;
    ESP(const ESP&) = delete;
    ESP& operator=(const ESP&) = delete;

    uint32_t setBufferSize(uint32_t size) override;
    uint32_t writeRequest(const char* tag) override;
    uint32_t prepareWriteBuffer(EspWriteBuffer* buffer) override;
    uint32_t sendFrame(EspWriteBuffer* buffer, uint32_t length, const char* tag) override;

    uint32_t attachSocket(VCOM::IVCom* socket);
    uint32_t registerComponent(uint32_t index, const char* tag, IPortObserver* observer);
    uint32_t enableComponent(uint32_t index);
    uint32_t disableComponent(uint32_t index);
    uint32_t findComponent(const char* tag, uint32_t* index) const;
    uint32_t onReceived();
    uint32_t onSent();

    uint32_t bufferSize() const { return bufferSize_; }
    // The largest payload the components asked to receive.
    uint32_t frameLimit() const { return frameLimit_; }
    uint32_t pendingSendBytes() const;

private:
    struct Entry {
        char tag[5] = {};
        IPortObserver* observer = nullptr;
        uint8_t enabled = 0;
        uint8_t notify = 0;
    };

    uint32_t grow(uint32_t size);
    void resetReceive();
    Entry* findEntry(const char* tag);
    uint32_t deliverFrame();
    uint32_t requestWrite(const char* tag, int kind);
    uint32_t notifyComponents(uint32_t event);
    uint32_t writeFrame(EspWriteBuffer* buffer, uint32_t length, const char* tag);
    void flush();
    uint32_t receiveCycle();

    VCOM::IVCom* socket_ = nullptr;
    uint32_t bufferSize_ = 0;
    uint32_t frameLimit_ = 0;
    OLIB_RING ring_{};
    std::unique_ptr<uint8_t[]> ringStorage_;
    std::unique_ptr<uint8_t[]> receive_;
    uint32_t writeAt_ = 0;
    uint32_t target_ = 0;
    uint32_t headerCount_ = 0;
    std::vector<Entry> table_;
};

} // namespace ComControl
