#include "comctrl_Factor.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "ConsoleLog.h"
#include "krnl_services.h"

namespace ComControl {

namespace {

uint32_t low(uint32_t x)
{
    return x & 0xFF;
}

constexpr uint32_t kChunk = 1024;

} // namespace

SetCheckerExcludeSorrel& SetCheckerExcludeSorrel::instance()
{
    static SetCheckerExcludeSorrel checker;
    return checker;
}

bool SetCheckerExcludeSorrel::check(uint32_t first, uint32_t second) const
{
    const uint32_t f = low(first);
    return low(second) == 0 && (f == 0 || f == 0x3F || isSorrel(f));
}

SetCheckerForSorrel& SetCheckerForSorrel::instance()
{
    static SetCheckerForSorrel checker;
    return checker;
}

bool SetCheckerForSorrel::check(uint32_t first, uint32_t second) const
{
    return low(second) == 0 && low(first) == 0;
}

SetCheckerForSelfSorrel& SetCheckerForSelfSorrel::instance()
{
    static SetCheckerForSelfSorrel checker;
    return checker;
}

bool SetCheckerForSelfSorrel::check(uint32_t first, uint32_t second) const
{
    return low(first) == low(second) || low(first) == 0x3F;
}

uint32_t factorOutgoing(bool serverSide, uint32_t ownFactor, uint32_t valueFactor)
{
    if (isSorrel(ownFactor))
        return serverSide ? 0xA0u + (valueFactor != ownFactor ? 1u : 0u) : 0xA0u;
    if (serverSide && valueFactor != 0)
        return valueFactor;
    return ownFactor;
}

uint32_t factorOutgoingByte(uint8_t* out, bool serverSide, uint32_t ownFactor, uint32_t valueFactor)
{
    if (out)
        *out = uint8_t(factorOutgoing(serverSide, ownFactor, low(valueFactor)));
    return 0;
}

uint32_t factorIncoming(FactorDecision* record, bool serverSide, uint32_t ownFactor, uint32_t receivedFactor,
                        bool noCheck)
{
    if (record == nullptr)
        return 0x80000001;
    if (isSorrel(ownFactor)) {
        if (serverSide) {
            record->apply = 1;
            record->factor = uint8_t(ownFactor);
            record->checker = nullptr;
            record->force = 1;
            return 0;
        }
        record->force = 0;
        if (receivedFactor == 0xA0) {
            record->apply = 1;
            record->factor = 0;
            record->checker = &SetCheckerForSelfSorrel::instance();
        } else {
            const bool ownOnEntry = record->factor == low(ownFactor);
            record->apply = 1;
            record->factor = uint8_t(low(receivedFactor));
            record->checker = ownOnEntry ? &SetCheckerForSorrel::instance() : nullptr;
        }
        return 0;
    }
    record->apply = 1;
    if (serverSide) {
        record->force = 1;
        record->checker = nullptr;
        record->factor = receivedFactor == ownFactor ? 0 : uint8_t(low(receivedFactor));
    } else {
        record->force = 0;
        if (receivedFactor == ownFactor) {
            record->factor = 0;
            record->checker = &SetCheckerExcludeSorrel::instance();
        } else {
            record->factor = uint8_t(low(receivedFactor));
            record->checker = nullptr;
        }
    }
    if (noCheck) {
        record->checker = nullptr;
        record->force = 0;
    }
    return 0;
}

bool eventFactorAccept(uint32_t* out, uint32_t ownFactor, uint32_t receivedFactor)
{
    if (isSorrel(ownFactor)) {
        if (out)
            *out = ownFactor;
        return true;
    }
    if (receivedFactor == ownFactor)
        return false;
    if (out)
        *out = receivedFactor;
    return true;
}

uint32_t eventFactorSend(uint32_t* out, uint32_t ownFactor, uint32_t requestedFactor)
{
    if (out)
        *out = isSorrel(ownFactor) ? 0 : (requestedFactor != 0 ? requestedFactor : ownFactor);
    return 0;
}

uint32_t faderFactor(uint16_t* out, uint32_t first, uint32_t second)
{
    if (out)
        *out = uint16_t((low(second) != 0 && !isSorrel(second)) ? low(second) : low(first));
    return 0;
}

uint32_t compressToBuffer(uint8_t* destination, uint32_t* compressedSize, uint32_t capacity, const uint8_t* source,
                          uint32_t sourceSize)
{
    z_stream z{};
    if (deflateInit(&z, 6) != Z_OK)
        return 0x80000004;
    z.next_in = const_cast<Bytef*>(source);
    z.avail_in = sourceSize;
    uint32_t total = 0;
    uint32_t remaining = capacity;
    uint32_t result = 0;
    for (;;) {
        const uint32_t chunk = remaining < kChunk ? remaining : kChunk;
        if (chunk == 0) {
            result = 0x80000003;
            break;
        }
        z.next_out = destination + total;
        z.avail_out = chunk;
        const int r = deflate(&z, Z_FINISH);
        const uint32_t produced = chunk - z.avail_out;
        total += produced;
        remaining -= produced;
        if (r == Z_STREAM_END)
            break;
        if (r != Z_OK && r != Z_BUF_ERROR) {
            result = 0x80000004;
            break;
        }
        if (produced == 0 && r == Z_BUF_ERROR && remaining != 0) {
            result = 0x80000004;
            break;
        }
    }
    const int closed = deflateEnd(&z);
    if (result == 0 && closed == Z_OK && compressedSize)
        *compressedSize = total;
    return result;
}

uint32_t decompressFromBuffer(uint8_t* destination, uint32_t* decompressedSize, uint32_t capacity,
                              const uint8_t* source, uint32_t sourceSize)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0x80000004;
    z.next_out = destination;
    z.avail_out = capacity;
    uint32_t fed = 0;
    uint32_t size = 0;
    uint32_t result = 0;
    // Once the destination is full a one-byte probe tells whether the stream
    // has more to give; the rest of it is never inflated.
    uint8_t probe = 0;
    bool probing = false;
    for (;;) {
        if (z.avail_in == 0 && fed < sourceSize) {
            const uint32_t piece = sourceSize - fed < kChunk ? sourceSize - fed : kChunk;
            z.next_in = const_cast<Bytef*>(source + fed);
            z.avail_in = piece;
            fed += piece;
        }
        if (z.avail_out == 0) {
            if (probing) {
                size = capacity + 1;
                result = 0x80000003;
                break;
            }
            probing = true;
            z.next_out = &probe;
            z.avail_out = 1;
        }
        const int r = inflate(&z, Z_SYNC_FLUSH);
        if (r == Z_STREAM_END) {
            size = z.avail_out == 0 && probing ? capacity + 1 : uint32_t(z.total_out);
            if (size > capacity)
                result = 0x80000003;
            break;
        }
        if (r == Z_OK)
            continue;
        if (r == Z_BUF_ERROR && (z.avail_out == 0 || (z.avail_in == 0 && fed < sourceSize)))
            continue;
        size = 0;
        break;
    }
    inflateEnd(&z);
    if (decompressedSize)
        *decompressedSize = size;
    return result;
}

void setSystemLogSink(SystemLogSink sink)
{
    ConsoleLog::setSink(sink);
}

uint32_t comctrl_putLog(uint32_t level, uint32_t code, const char* format, ...)
{
    if (format == nullptr)
        return 0;
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return ConsoleLog::put(level, code, "%s", text);
}

uint32_t print_message(const char* format, ...)
{
    if (format == nullptr)
        return 0;
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    dbgPrint("%s", text);
    comctrl_putLog(4, 0, "%s", text);
    return 0;
}

} // namespace ComControl
