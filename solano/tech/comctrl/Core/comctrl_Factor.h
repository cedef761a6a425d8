// Factors: the 8-bit origin code every exchanged value carries. The rules here
// decide which factor goes out with a value, whether and with which factor a
// received value is stored and which set checker the store must pass.
// A factor whose low byte lies in 0xA0..0xBF is a Sorrel code; 0x3F is a
// wildcard for two of the checkers.
//
// Also here: the bounded deflate and inflate of whole-field dumps, and the
// communication trace line with the system-log sink it feeds.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Root.h"

namespace ComControl {

inline bool isSorrel(uint32_t factor)
{
    return (factor & 0xE0) == 0xA0;
}

// The Part's checker contract: check(first, second) is false when the element
// is not to be set; first is the element's stored factor, second the factor
// the store would give it. The parameter memory asks the inverse question.
class SetChecker : public MMS::ISetChecker {
public:
    virtual bool check(uint32_t first, uint32_t second) const = 0;
    bool skipWrite(uint8_t currentWriter, uint8_t newWriter) override { return !check(currentWriter, newWriter); }
    bool skipImport(const char*, const char*) override { return false; }
};

class SetCheckerExcludeSorrel : public SetChecker {
public:
    static SetCheckerExcludeSorrel& instance();
    bool check(uint32_t first, uint32_t second) const override;
};

class SetCheckerForSorrel : public SetChecker {
public:
    static SetCheckerForSorrel& instance();
    bool check(uint32_t first, uint32_t second) const override;
};

class SetCheckerForSelfSorrel : public SetChecker {
public:
    static SetCheckerForSelfSorrel& instance();
    bool check(uint32_t first, uint32_t second) const override;
};

struct FactorDecision {
    uint8_t apply = 0;
    uint8_t factor = 0;
    SetChecker* checker = nullptr;
    uint8_t force = 0;
};

uint32_t factorOutgoingByte(uint8_t* out, bool serverSide, uint32_t ownFactor, uint32_t valueFactor);
uint32_t factorOutgoing(bool serverSide, uint32_t ownFactor, uint32_t valueFactor);
uint32_t factorIncoming(FactorDecision* record, bool serverSide, uint32_t ownFactor, uint32_t receivedFactor,
                        bool noCheck);
bool eventFactorAccept(uint32_t* out, uint32_t ownFactor, uint32_t receivedFactor);
uint32_t eventFactorSend(uint32_t* out, uint32_t ownFactor, uint32_t requestedFactor);
uint32_t faderFactor(uint16_t* out, uint32_t first, uint32_t second);

// Deflate at level 6 into at most capacity bytes: 0x80000003 when the
// compressed data does not fit, 0x80000004 when the stream fails.
uint32_t compressToBuffer(uint8_t* destination, uint32_t* compressedSize, uint32_t capacity, const uint8_t* source,
                          uint32_t sourceSize);
// Inflates into at most capacity bytes and never further: a stream with more
// output than that ends with 0x80000003 and a size of capacity + 1, so a
// caller comparing sizes sees the difference; a broken stream gives size 0.
uint32_t decompressFromBuffer(uint8_t* destination, uint32_t* decompressedSize, uint32_t capacity,
                              const uint8_t* source, uint32_t sourceSize);

// The system log of the console software (levels 0 fatal .. 4 internal).
// Entries go to the sink a host installs; without one they are dropped.
using SystemLogSink = void (*)(uint32_t level, uint32_t code, const char* text);
void setSystemLogSink(SystemLogSink sink);
uint32_t comctrl_putLog(uint32_t level, uint32_t code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The communication trace: at most 127 characters, on the debug console and
// in the system log at level 4.
uint32_t print_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace ComControl
