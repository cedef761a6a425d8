// Fuzz target: the frame reader of a unit connection's port. The input is
// what the peer sends, handed to the port in pieces whose sizes the first
// byte chooses; two components take the frames of their tags.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Esp.h"
#include "FakeSocket.h"

using namespace ComControl;

namespace {

class Sink : public IPortObserver {
public:
    uint32_t onPortEvent(EspWriteBuffer*, uint32_t* length, const uint8_t* data, uint32_t dataLength,
                         uint32_t* flags) override
    {
        if (data && dataLength)
            checksum += data[0] + data[dataLength - 1];
        // Every third frame is held back once, as a busy component would.
        if (data && flags && (++frames % 3 == 0))
            *flags |= 2;
        *length = 0;
        return 0;
    }
    uint32_t onPortNotify(uint32_t, EspWriteBuffer*, uint32_t* length, uint8_t* more) override
    {
        *length = 0;
        *more = 0;
        return 0;
    }
    uint32_t onPortCheck(EspWriteBuffer*, uint32_t* length, uint8_t* more) override
    {
        *length = 0;
        *more = 0;
        return 0;
    }
    uint32_t checksum = 0;
    uint32_t frames = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    if (length < 1 || length > (1u << 20))
        return 0;
    const size_t piece = size_t(bytes[0] % 64) + 1;
    ESP port(2, 0);
    Testing::FakeSocket socket;
    Sink a, b;
    port.attachSocket(&socket);
    port.registerComponent(0, "MabY", &a);
    port.registerComponent(1, "EEVT", &b);
    port.setBufferSize(4096);
    port.enableComponent(0);
    port.enableComponent(1);
    for (size_t at = 1; at < length && !socket.closed; at += piece) {
        const size_t n = at + piece <= length ? piece : length - at;
        socket.feed(std::vector<uint8_t>(bytes + at, bytes + at + n));
        port.onReceived();
        port.onSent();
    }
    port.attachSocket(nullptr);
    return 0;
}
