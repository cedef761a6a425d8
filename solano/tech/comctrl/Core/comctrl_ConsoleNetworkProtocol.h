// The console network protocol: the binary messages the console exchanges
// with its engine and I/O units over one TCP connection per unit.
//
// A message is a 9-byte header {version 0x11, 32-bit big-endian length of
// what follows the length field, 24-bit command, 8-bit item count} followed
// by exactly item-count typed items {kind, 32-bit big-endian element count,
// the elements}. The codec keeps no state: messages are written straight into
// the caller's IWriteBuffer and read in place through a CNP_PARSER.
//
// Every reader checks each offset and length against the received size
// before touching a byte; counts are checked against the room left, never
// multiplied first, so a peer-sized count cannot wrap a bound.
#pragma once

#include <cstdint>

class OVariant;

namespace ComControl {

constexpr uint8_t CNP_VERSION = 0x11;
constexpr uint32_t CNP_HEADER_SIZE = 9;
constexpr uint32_t CNP_ITEM_HEADER_SIZE = 5;

// Item kinds: the low nibble is the element width, the high nibble the class.
constexpr uint8_t CNP_UINT8 = 0x11;
constexpr uint8_t CNP_UINT16 = 0x12;
constexpr uint8_t CNP_UINT32 = 0x14;
constexpr uint8_t CNP_INT8 = 0x21;
constexpr uint8_t CNP_INT16 = 0x22;
constexpr uint8_t CNP_INT32 = 0x24;
constexpr uint8_t CNP_STRING = 0x31;

// Result codes of the codec.
constexpr uint32_t CNP_OK = 0;
constexpr uint32_t CNP_E_VALUE = 0x80000000;     // null string or unsupported value type
constexpr uint32_t CNP_E_ARGUMENT = 0x80000001;  // null argument, unknown kind, string target
constexpr uint32_t CNP_E_NOROOM = 0x80000003;    // the output buffer has no room
constexpr uint32_t CNP_E_MALFORMED = 0x80000004; // a received message or item is malformed
constexpr uint32_t CNP_E_COMMAND = 0x80000005;   // not the command the parser expects

// Where a message is written. Offsets are relative to the end of the
// committed content; bytes written at offsets become content only by commit.
class IWriteBuffer {
public:
    virtual uint32_t getFreeSize() = 0;
    virtual uint32_t putByte(uint32_t offset, uint8_t byte) = 0;
    virtual uint32_t write(uint32_t offset, const void* data, uint32_t size, uint32_t* written) = 0;
    virtual uint8_t* getWritePointer(uint32_t offset, uint32_t size) = 0;
    virtual uint32_t commit(uint32_t size) = 0;
    virtual ~IWriteBuffer() = default;
};

// Turns numbers on their way to and from the wire (the factor converters).
class IPacketDataConverter {
public:
    virtual uint32_t getDataSize() = 0;
    virtual uint32_t convert(uint32_t value) = 0;
    virtual uint32_t convertIncoming(uint32_t value) = 0;
    virtual ~IPacketDataConverter() = default;
};

struct CNP_PARSER {
    uint8_t itemsRead;
    uint8_t itemCount;
    uint32_t cursor;
    uint32_t end;
};

// ---- byte order ---------------------------------------------------------------
uint32_t putBigEndian(uint8_t* buffer, uint32_t size, uint32_t value);
uint32_t getBigEndian(const uint8_t* data, uint32_t size);
uint32_t getBigEndianSigned(const uint8_t* data, uint32_t size);

// ---- writing ------------------------------------------------------------------
uint32_t cnpSetHeader(IWriteBuffer* buffer, uint32_t* position, uint32_t command, uint8_t itemCount);
uint32_t cnpAddData(IWriteBuffer* buffer, uint32_t* position, uint8_t kind, const void* data, uint32_t count,
                    IPacketDataConverter* converter);
uint32_t cnpSetSize(IWriteBuffer* buffer, uint32_t* position);
uint32_t cnpSetEmptyMessage(IWriteBuffer* buffer, uint32_t* position, uint32_t command);
uint32_t cnpAddVariant(IWriteBuffer* buffer, uint32_t* position, const OVariant& value);
// A string item of the text with its terminator; a null text is written as
// the empty text (count 1), or with count 0 when nullAsEmpty is false.
uint32_t cnpAddString(IWriteBuffer* buffer, uint32_t* position, const char* text, bool nullAsEmpty = true);

// ---- reading ------------------------------------------------------------------
// Refuses a message shorter than its 9-byte header before reading it.
uint32_t cnpGetCommand(const uint8_t* message, uint32_t size, uint8_t version, uint32_t* command,
                       uint8_t* versionOut);
uint32_t cnpInitParser(const uint8_t* message, CNP_PARSER* parser);
// cnpInitParser, then a check that the message's end lies within size.
uint32_t cnpStartParser(const uint8_t* message, uint32_t size, CNP_PARSER* parser);
uint32_t cnpGetDataPtr(const uint8_t* message, CNP_PARSER* parser, bool stringFlag, const uint8_t** data,
                       uint32_t* count);
// The kind byte of the next item without consuming it (0 when none is left).
uint8_t cnpPeekKind(const uint8_t* message, const CNP_PARSER* parser);
uint32_t cnpGetDataValue(const uint8_t* message, CNP_PARSER* parser, uint8_t targetKind, void* destination,
                         uint32_t capacity);
uint32_t cnpGetDataValueForSetPrm(const uint8_t* message, CNP_PARSER* parser, OVariant* value);
uint32_t cnpGetValue(uint8_t fromKind, uint8_t toKind, const uint8_t* source, uint32_t count, void* destination);

uint32_t cnpConvertResult(uint32_t result);

// The diagnostic trace the readers hand their texts to; it discards them
// unless a hook is installed (tests).
using CnpTraceHook = void (*)(const char* source, int line, const char* text);
void cnpSetTraceHook(CnpTraceHook hook);

} // namespace ComControl
