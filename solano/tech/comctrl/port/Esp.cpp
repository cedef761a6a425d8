#include "Esp.h"

#include "comctrl_Result.h"
#include <cstring>
#include <new>

#include "VComInterfaces.h"
#include "krnl_services.h"

namespace ComControl {

namespace {

constexpr uint32_t kOffsetMask = 0xFFFFFF;
constexpr uint32_t kFlushChunk = 1500;


uint32_t mapObserverResult(uint32_t r)
{
    return (r & 0xFFFF) == 1 ? 0x80000002 : ESP_E_FATAL;
}

} // namespace

uint32_t espRingAdvance(OLIB_RING* ring, uint32_t n)
{
    const uint32_t space = olib_ringGetSpace(ring);
    if (failed(space) || space < n)
        return 0x80000002;
    const uint32_t offset = ring->writePos & kOffsetMask;
    uint32_t lap = ring->writePos >> 24;
    if (offset + n < ring->capacity) {
        ring->writePos += n;
    } else {
        lap = (lap + 1) & 0xFF;
        ring->writePos = (lap << 24) | (offset + n - ring->capacity);
    }
    return 0;
}

uint32_t espRingResult(uint32_t r)
{
    if (!failed(r))
        return 0;
    switch (r & 0xFFFF) {
    case 1:
        return 0x80000005;
    case 2:
        return 0x80000002;
    case 3:
        return 0x80000004;
    case 4:
        return 0x80000003;
    case 5:
        return 0x80000006;
    default:
        return 0x80000000;
    }
}

// ---- write buffer ---------------------------------------------------------------

uint32_t EspWriteBuffer::getFreeSize()
{
    if (!prepared_)
        return 0;
    const uint32_t space = olib_ringGetSpace(&ring_);
    return failed(space) ? 0 : space;
}

uint32_t EspWriteBuffer::putByte(uint32_t offset, uint8_t byte)
{
    return write(offset, &byte, 1, nullptr);
}

uint32_t EspWriteBuffer::write(uint32_t offset, const void* data, uint32_t size, uint32_t* written)
{
    if (written)
        *written = 0;
    if (!prepared_ || (data == nullptr && size))
        return 0x80000001;
    OLIB_RING at = ring_;
    uint32_t r = espRingAdvance(&at, offset);
    if (r != 0)
        return r;
    uint32_t n = 0;
    r = olib_ringWrite(size, data, &n, &at);
    if (written)
        *written = n;
    return espRingResult(r);
}

uint8_t* EspWriteBuffer::getWritePointer(uint32_t offset, uint32_t size)
{
    if (!prepared_)
        return nullptr;
    OLIB_RING at = ring_;
    if (espRingAdvance(&at, offset) != 0)
        return nullptr;
    const uint32_t space = olib_ringGetSpace(&at);
    const uint32_t position = at.writePos & kOffsetMask;
    if (failed(space) || space < size || uint64_t(position) + size > at.capacity)
        return nullptr;
    return static_cast<uint8_t*>(at.data) + position;
}

uint32_t EspWriteBuffer::commit(uint32_t size)
{
    if (!prepared_)
        return 0x80000001;
    return espRingAdvance(&ring_, size);
}

// ---- port ------------------------------------------------------------------------

ESP::ESP(uint32_t componentCount, uint32_t size) : table_(componentCount)
{
    setBufferSize(size);
}

ESP::~ESP() = default;

uint32_t ESP::setBufferSize(uint32_t size)
{
    if (size > frameLimit_)
        frameLimit_ = size;
    return grow(size);
}

uint32_t ESP::grow(uint32_t size)
{
    if (size == 0 || uint64_t(size) + ESP_FRAME_HEADER <= bufferSize_)
        return 0;
    if (size > OLIB_RING_MAX_CAPACITY)
        return 0x80000005;
    const uint32_t total = size + ESP_FRAME_HEADER;
    std::unique_ptr<uint8_t[]> receive(new (std::nothrow) uint8_t[total]);
    std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[total]);
    if (!receive || !storage)
        return 0x80000001;
    // What still waits to be sent keeps its order at the start of the new ring.
    uint32_t waiting = 0;
    if (ringStorage_) {
        const uint32_t count = olib_ringGetCount(&ring_);
        if (!failed(count)) {
            olib_ringRead(count, storage.get(), &waiting, &ring_);
        }
    }
    OLIB_RING ring{};
    if (olib_ringInit(1, size, storage.get(), &ring) != 0)
        return 0x80000005;
    if (waiting)
        espRingAdvance(&ring, waiting);
    if (receive_) {
        const uint32_t kept = target_ < bufferSize_ ? target_ : bufferSize_;
        std::memcpy(receive.get(), receive_.get(), kept);
    } else {
        writeAt_ = 0;
        target_ = ESP_FRAME_HEADER;
    }
    receive_ = std::move(receive);
    ringStorage_ = std::move(storage);
    ring_ = ring;
    bufferSize_ = total;
    return 0;
}

uint32_t ESP::pendingSendBytes() const
{
    if (!ringStorage_)
        return 0;
    const uint32_t count = olib_ringGetCount(&ring_);
    return failed(count) ? 0 : count;
}

void ESP::resetReceive()
{
    writeAt_ = 0;
    target_ = ESP_FRAME_HEADER;
    headerCount_ = 0;
}

uint32_t ESP::attachSocket(VCOM::IVCom* socket)
{
    socket_ = socket;
    if (ringStorage_)
        olib_ringClear(&ring_);
    resetReceive();
    for (Entry& e : table_) {
        e.enabled = 0;
        e.notify = 0;
    }
    return 0;
}

uint32_t ESP::registerComponent(uint32_t index, const char* tag, IPortObserver* observer)
{
    if (index >= table_.size() || tag == nullptr)
        return 0x80000005;
    Entry& e = table_[index];
    e.observer = observer;
    std::memset(e.tag, 0, sizeof e.tag);
    std::strncpy(e.tag, tag, 4);
    if (observer == nullptr)
        e.notify = 0;
    return 0;
}

uint32_t ESP::enableComponent(uint32_t index)
{
    if (index >= table_.size())
        return 0x80000005;
    table_[index].enabled = 1;
    return 0;
}

uint32_t ESP::disableComponent(uint32_t index)
{
    if (index >= table_.size())
        return 0x80000005;
    table_[index].enabled = 0;
    table_[index].notify = 0;
    return 0;
}

uint32_t ESP::findComponent(const char* tag, uint32_t* index) const
{
    if (index == nullptr)
        return 0x80000005;
    if (tag == nullptr)
        return ESP_E_UNKNOWN_TAG;
    for (uint32_t i = 0; i < table_.size(); ++i) {
        if (std::strncmp(table_[i].tag, tag, 4) == 0) {
            *index = i;
            return 0;
        }
    }
    return ESP_E_UNKNOWN_TAG;
}

ESP::Entry* ESP::findEntry(const char* tag)
{
    uint32_t index = 0;
    return findComponent(tag, &index) == 0 ? &table_[index] : nullptr;
}

uint32_t ESP::prepareWriteBuffer(EspWriteBuffer* buffer)
{
    if (buffer == nullptr)
        return 0;
    buffer->prepared_ = false;
    buffer->result_ = 0;
    if (!ringStorage_) {
        buffer->result_ = 0x80000002;
        return buffer->result_;
    }
    buffer->ring_ = ring_;
    const uint32_t r = espRingAdvance(&buffer->ring_, ESP_FRAME_HEADER);
    if (r != 0) {
        buffer->result_ = 0x80000002;
        return espRingResult(r);
    }
    buffer->prepared_ = true;
    return 0;
}

uint32_t ESP::writeFrame(EspWriteBuffer* buffer, uint32_t length, const char* tag)
{
    if (buffer == nullptr || !buffer->prepared_ || length == 0 || buffer->ring_.writePos == ring_.writePos)
        return ESP_HELD;
    const uint32_t space = olib_ringGetSpace(&ring_);
    if (failed(space) || uint64_t(space) < uint64_t(length) + ESP_FRAME_HEADER)
        return 0x80000002;
    uint8_t header[ESP_FRAME_HEADER] = {};
    if (tag)
        std::strncpy(reinterpret_cast<char*>(header), tag, 4);
    putBigEndian(header + 4, 4, length);
    olib_ringWrite(ESP_FRAME_HEADER, header, nullptr, &ring_);
    ring_.writePos = buffer->ring_.writePos;
    buffer->prepared_ = false;
    return 0;
}

uint32_t ESP::sendFrame(EspWriteBuffer* buffer, uint32_t length, const char* tag)
{
    writeFrame(buffer, length, tag);
    flush();
    return 0;
}

void ESP::flush()
{
    if (socket_ == nullptr || !ringStorage_)
        return;
    uint32_t n = pendingSendBytes();
    if (n == 0)
        return;
    const uint32_t writable = socket_->getWritableSize();
    if (n > writable)
        n = writable;
    if (n > kFlushChunk)
        n = kFlushChunk;
    if (n == 0)
        return;
    uint8_t chunk[kFlushChunk];
    uint32_t taken = 0;
    olib_ringRead(n, chunk, &taken, &ring_);
    uint32_t sent = 0;
    socket_->send(chunk, taken, &sent);
}

uint32_t ESP::deliverFrame()
{
    if (socket_ == nullptr || !ringStorage_ || !receive_)
        return ESP_E_INTERNAL;
    char tag[5] = {};
    std::memcpy(tag, receive_.get(), 4);
    Entry* e = findEntry(tag);
    if (e == nullptr) {
        resetReceive();
        return 0;
    }
    if (!e->enabled)
        return ESP_E_FATAL;
    if (e->observer == nullptr)
        return ESP_E_INTERNAL;
    EspWriteBuffer buffer;
    if (prepareWriteBuffer(&buffer) != 0)
        return 0x80000001;
    uint32_t length = 0, flags = 0;
    const uint32_t r = e->observer->onPortEvent(&buffer, &length, receive_.get() + ESP_FRAME_HEADER,
                                                target_ - ESP_FRAME_HEADER, &flags);
    e->notify = 1;
    if (failed(r)) {
        // A component without room now keeps the frame for the next send
        // completion; nothing it received is lost.
        return mapObserverResult(r);
    }
    if (flags & 2)
        return 2;
    if (length != 0)
        sendFrame(&buffer, length, tag);
    resetReceive();
    if (flags & 1) {
        const uint32_t w = writeRequest(tag);
        if (failed(w) && (w & 0xFFFF) == 1)
            return 2;
        return w;
    }
    return 0;
}

uint32_t ESP::receiveCycle()
{
    uint8_t* start = receive_.get();
    for (;;) {
        if (headerCount_ < ESP_FRAME_HEADER) {
            uint32_t got = 0;
            socket_->receive(start + writeAt_, ESP_FRAME_HEADER - headerCount_, &got);
            writeAt_ += got;
            headerCount_ += got;
            if (headerCount_ < ESP_FRAME_HEADER)
                return 0;
            const uint32_t length = getBigEndian(start + 4, 4);
            // Buffers grow only to what the components asked to receive.
            if (length > frameLimit_)
                return ESP_E_FATAL;
            if (uint64_t(length) >= uint64_t(bufferSize_) - ESP_FRAME_HEADER) {
                if (grow(length + ESP_FRAME_HEADER) != 0)
                    return ESP_E_FATAL;
                start = receive_.get();
            }
            writeAt_ = ESP_FRAME_HEADER;
            target_ = ESP_FRAME_HEADER + length;
        }
        if (writeAt_ < target_) {
            uint32_t got = 0;
            socket_->receive(start + writeAt_, target_ - writeAt_, &got);
            writeAt_ += got;
            if (writeAt_ < target_)
                return 0;
        }
        const uint32_t r = deliverFrame();
        if ((r & 0xFFFF) == 2 || r == ESP_E_FATAL || r == ESP_E_INTERNAL)
            return r;
    }
}

uint32_t ESP::onReceived()
{
    if (!receive_ || socket_ == nullptr)
        return ESP_E_INTERNAL;
    if (headerCount_ == ESP_FRAME_HEADER && writeAt_ == target_)
        return ESP_HELD;
    const uint32_t r = receiveCycle();
    uint32_t event = r & 0x80000000u;
    if ((r & 0xFFFF) == 2)
        event |= 1;
    else if ((r & 0xFFFF) != 0)
        event |= 3;
    notifyComponents(event);
    if ((r & 0xFFFF) == 2)
        return ESP_HELD;
    if (r == ESP_E_FATAL) {
        if (socket_)
            socket_->close();
        return 0x80000000;
    }
    if (r == ESP_E_INTERNAL)
        dbgPrint("ESP::onReceived recvEvent Internal error\n");
    return r;
}

uint32_t ESP::notifyComponents(uint32_t event)
{
    for (Entry& e : table_) {
        if (!e.enabled || e.observer == nullptr || !e.notify)
            continue;
        for (;;) {
            EspWriteBuffer buffer;
            if (prepareWriteBuffer(&buffer) != 0)
                return 0x80000002;
            uint32_t length = 0;
            uint8_t more = 0;
            const uint32_t r = e.observer->onPortNotify(event, &buffer, &length, &more);
            if (failed(r))
                return mapObserverResult(r);
            if (length)
                sendFrame(&buffer, length, e.tag);
            if (!more) {
                e.notify = 0;
                break;
            }
        }
    }
    return 0;
}

uint32_t ESP::requestWrite(const char* tag, int kind)
{
    uint32_t r = 0;
    for (;;) {
        if (socket_ == nullptr || !ringStorage_)
            return ESP_E_INTERNAL;
        Entry* e = findEntry(tag);
        if (e == nullptr)
            return 0;
        if (!e->enabled)
            return ESP_E_FATAL;
        if (e->observer == nullptr)
            return ESP_E_INTERNAL;
        EspWriteBuffer buffer;
        if (prepareWriteBuffer(&buffer) != 0)
            return 0x80000001;
        uint32_t length = 0;
        bool more = false;
        if (kind == 0) {
            uint32_t flags = 0;
            r = e->observer->onPortEvent(&buffer, &length, nullptr, 0, &flags);
            more = (flags & 1) != 0;
        } else if (kind == 1) {
            uint8_t m = 0;
            r = e->observer->onPortCheck(&buffer, &length, &m);
            more = m != 0;
        } else {
            return 0x80000000;
        }
        if (failed(r))
            return mapObserverResult(r);
        if (length)
            sendFrame(&buffer, length, e->tag);
        if (!more)
            return r;
    }
}

uint32_t ESP::writeRequest(const char* tag)
{
    if (ringStorage_ && socket_) {
        const uint32_t space = olib_ringGetSpace(&ring_);
        if (failed(space) || space < ESP_FRAME_HEADER)
            return 2;
    }
    const uint32_t r = requestWrite(tag, 0);
    if (r == ESP_E_FATAL) {
        if (socket_)
            socket_->close();
        return 0x80000000;
    }
    if (r == ESP_E_INTERNAL)
        dbgPrint("ESP::writeRequest sendEvent Internal error\n");
    if (r == 0x80000001 || r == 0x80000002)
        return 2;
    return r;
}

uint32_t ESP::onSent()
{
    if (!receive_ || socket_ == nullptr)
        return ESP_E_INTERNAL;
    flush();
    if (headerCount_ == ESP_FRAME_HEADER && writeAt_ == target_) {
        const uint32_t r = deliverFrame();
        if ((r & 0xFFFF) == 2)
            return ESP_HELD;
        if (r == ESP_E_FATAL) {
            socket_->close();
            return 0x80000000;
        }
        if (r == ESP_E_INTERNAL) {
            dbgPrint("ESP::onSent recvEvent Internal error\n");
            return r;
        }
        const uint32_t again = onReceived();
        if (failed(again))
            return again;
    }
    uint32_t last = 0;
    for (Entry& e : table_) {
        if (e.observer == nullptr || !e.enabled)
            continue;
        last = requestWrite(e.tag, 1);
        if (last == ESP_E_FATAL) {
            if (socket_)
                socket_->close();
            return 0x80000000;
        }
        if (socket_ == nullptr)
            break;
    }
    return last;
}

} // namespace ComControl
