// A socket object that hands the port scripted incoming bytes and keeps what
// the port sends, for port and component tests without a network.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "VComInterfaces.h"

namespace ComControl::Testing {

class FakeSocket : public VCOM::IVCom {
public:
    uint32_t attach(int32_t, VCOM::IVComWakeupFunction*) override { return 0; }
    uint32_t detach() override { return 0; }
    int32_t getId() override { return 0; }
    bool isOpen() override { return !closed; }
    bool isReady() override { return true; }
    VCOM::IVCom* getSocket() override { return this; }
    uint32_t getWritableSize() override { return writable; }
    bool isConnected() override { return !closed; }
    uint32_t receive(void* buffer, uint32_t size, uint32_t* count) override
    {
        const uint32_t n = std::min<uint32_t>(size, uint32_t(incoming.size()));
        std::copy_n(incoming.begin(), n, static_cast<uint8_t*>(buffer));
        incoming.erase(incoming.begin(), incoming.begin() + n);
        if (count)
            *count = n;
        return 0;
    }
    uint32_t send(const void* data, uint32_t length, uint32_t* count) override
    {
        const auto* p = static_cast<const uint8_t*>(data);
        sent.insert(sent.end(), p, p + length);
        if (count)
            *count = length;
        return 0;
    }
    uint32_t close() override
    {
        closed = true;
        return 0;
    }
    uint32_t processEvents(VCOM::IVComCallback*) override { return 0; }

    void feed(const std::vector<uint8_t>& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }

    std::deque<uint8_t> incoming;
    std::vector<uint8_t> sent;
    uint32_t writable = 1460;
    bool closed = false;
};

// An ESP frame: tag, big-endian length, payload.
inline std::vector<uint8_t> frame(const char* tag, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> f(tag, tag + 4);
    const uint32_t n = uint32_t(payload.size());
    f.push_back(uint8_t(n >> 24));
    f.push_back(uint8_t(n >> 16));
    f.push_back(uint8_t(n >> 8));
    f.push_back(uint8_t(n));
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

} // namespace ComControl::Testing
