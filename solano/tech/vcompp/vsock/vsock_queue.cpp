#include "vsock_queue.h"

#include <cstring>

static_assert(sizeof(VSOCK_ENDPOINT) == DatagramQueue::kEndpointWords * 4, "an endpoint fills seven ring words");

void DatagramQueue::allocate()
{
    if (!ring_)
        ring_.reset(new uint32_t[kWords]);
}

uint32_t DatagramQueue::freeWords() const
{
    return read_ > write_ ? read_ - write_ - 1 : read_ - write_ + kWords - 1;
}

void DatagramQueue::putWords(const void* data, uint32_t bytes)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t w = 0; w * 4 < bytes; ++w) {
        uint32_t word = 0;
        const uint32_t n = bytes - w * 4 < 4 ? bytes - w * 4 : 4;
        std::memcpy(&word, p + w * 4, n);
        ring_[write_] = word;
        write_ = (write_ + 1) % kWords;
    }
}

void DatagramQueue::getWords(uint32_t from, void* data, uint32_t bytes) const
{
    auto* p = static_cast<uint8_t*>(data);
    for (uint32_t w = 0; w * 4 < bytes; ++w) {
        const uint32_t word = ring_[(from + w) % kWords];
        const uint32_t n = bytes - w * 4 < 4 ? bytes - w * 4 : 4;
        std::memcpy(p + w * 4, &word, n);
    }
}

bool DatagramQueue::put(const VSOCK_ENDPOINT& sender, const void* data, uint32_t bytes)
{
    if (!ring_ || freeWords() < wordsFor(bytes))
        return false;
    putWords(&sender, sizeof sender);
    putWords(&bytes, 4);
    putWords(data, bytes);
    return true;
}

uint32_t DatagramQueue::take(void* buffer, uint32_t size, VSOCK_ENDPOINT* sender)
{
    if (!ring_ || read_ == write_)
        return VSOCK_E_NODATA;
    VSOCK_ENDPOINT from{};
    getWords(read_, &from, sizeof from);
    uint32_t n = 0;
    getWords((read_ + kEndpointWords) % kWords, &n, 4);
    if (n > size)
        return VSOCK_E_BOVR;
    getWords((read_ + kEndpointWords + 1) % kWords, buffer, n);
    if (sender)
        *sender = from;
    read_ = (read_ + wordsFor(n)) % kWords;
    return n;
}
