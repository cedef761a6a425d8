// The datagram queue of a UDP socket: a ring of 2048 words with one word
// always kept free. A datagram of n bytes takes its sender's endpoint (7
// words), its length (1 word) and its bytes in whole words, each part
// wrapping at the ring's end; it is put whole or not at all.
#pragma once

#include <cstdint>
#include <memory>

#include "vsock.h"

class DatagramQueue {
public:
    static constexpr uint32_t kWords = 2048;
    static constexpr uint32_t kEndpointWords = 7;
    static uint32_t wordsFor(uint32_t bytes) { return kEndpointWords + 1 + (bytes + 3) / 4; }

    // Makes the ring once; it is kept for the socket's next life.
    void allocate();
    // Forgets every datagram.
    void empty() { read_ = write_ = 0; }
    uint32_t freeWords() const;
    // False (nothing written) when the datagram does not fit whole.
    bool put(const VSOCK_ENDPOINT& sender, const void* data, uint32_t bytes);
    // The oldest datagram: its length, VSOCK_E_NODATA when there is none,
    // VSOCK_E_BOVR when the buffer is smaller (the datagram stays queued).
    uint32_t take(void* buffer, uint32_t size, VSOCK_ENDPOINT* sender);

private:
    void putWords(const void* data, uint32_t bytes);
    void getWords(uint32_t from, void* data, uint32_t bytes) const;

    std::unique_ptr<uint32_t[]> ring_;
    uint32_t read_ = 0;
    uint32_t write_ = 0;
};
