// The typed value of the console software: a signed or unsigned 32-bit
// integer, a 32-bit float, a text of at most 1023 characters, a binary, or
// nothing. Texts and binaries are owned copies on the tagged heap (heap 0).
// Not thread-safe: callers that share a value lock around it.
#pragma once

#include <cstddef>
#include <cstdint>

// Result words of the typed values.
constexpr uint32_t OVARIANT_OK = 0x10000;
constexpr uint32_t OVARIANT_E_INVALID = 0x80010001;  // bad argument, type, layout or index
constexpr uint32_t OVARIANT_E_NOMEM = 0x80010002;    // out of memory

class OVariant {
public:
    enum Type : int32_t {
        TYPE_INT = 0,     // signed 32-bit
        TYPE_UINT = 1,    // unsigned 32-bit
        TYPE_STRING = 2,  // owned text
        TYPE_FLOAT = 3,   // 32-bit float
        TYPE_BINARY = 4,  // owned bytes (stored behind a big-endian 32-bit length)
        TYPE_EMPTY = 5,
    };

    // Longest text a value holds, terminator excluded.
    static constexpr uint32_t MAX_STRING = 1023;
    // Largest binary length the length field admits.
    static constexpr uint32_t MAX_BINARY = 0xFFFFFFFB;

    OVariant();
    OVariant(int v);
    OVariant(short v);
    OVariant(char v);
    OVariant(unsigned int v);
    OVariant(unsigned short v);
    OVariant(unsigned char v);
    OVariant(float v);
    // A text of at most maxChars characters (see setString).
    OVariant(const char* text, unsigned maxChars);
    OVariant(const OVariant& other);
    // Takes the payload; the source keeps its type without a payload.
    OVariant(OVariant&& other) noexcept;
    virtual ~OVariant();

    virtual OVariant& operator=(float v);
    virtual OVariant& operator=(unsigned char v);
    virtual OVariant& operator=(unsigned short v);
    virtual OVariant& operator=(unsigned int v);
    virtual OVariant& operator=(char v);
    virtual OVariant& operator=(short v);
    virtual OVariant& operator=(int v);
    // Deep copy; a copy whose payload cannot be made leaves the value empty.
    virtual OVariant& operator=(const OVariant& other);
    virtual bool operator==(const OVariant& other) const;
    virtual bool operator!=(const OVariant& other) const;
    // Same as take().
    OVariant& operator=(OVariant&& other) noexcept;

    bool isValid() const { return m_type != TYPE_EMPTY; }
    int32_t getType() const { return m_type; }

    // ok (optional) receives 1 when the value has the asked kind, else 0.
    uint32_t getInteger(uint8_t* ok = nullptr) const;
    float getFloat(uint8_t* ok = nullptr) const;
    const char* getString(uint8_t* ok = nullptr) const;
    const uint8_t* getBinary(uint8_t* ok = nullptr) const;
    // 4 for numbers; text length + 1; binary length; 0 for empty or no payload.
    uint32_t getSize() const;
    uint32_t getStringSize(uint8_t* ok = nullptr) const;
    uint32_t getBinarySize(uint8_t* ok = nullptr) const;

    uint32_t setInt(int32_t v);
    uint32_t setUInt(uint32_t v);
    uint32_t setFloat(float v);
    // Stores a copy of at most maxChars characters (null stores the empty
    // text). A text longer than 1023 characters stores "ERROR:" and answers
    // 0x80010001; a failed allocation leaves the value empty (0x80010002).
    // The text may point into this value's own payload.
    uint32_t setString(const char* text, uint32_t maxChars);
    // Stores a copy of length bytes (1 .. 0xFFFFFFFB); otherwise 0x80010001
    // and empty. The data may point into this value's own payload.
    uint32_t setBinary(const void* data, uint32_t length);
    uint32_t clear();
    // Frees its own payload and takes the other's type and value; the other
    // keeps its type without a payload.
    OVariant& take(OVariant& other);
    bool equals(const OVariant& other) const;

private:
    void release();

    union {
        int32_t i;
        uint32_t u;
        float f;
        char* p;  // owned payload of a text or binary (full pointer width)
    } m_value;
    int32_t m_type;
};

// Fixed-size array of values of one type over a block of memory: element i
// lies at data + i * element size. Owned memory (1..2048 elements) comes from
// the tagged heap; borrowed memory is never freed.
class OVariantArray {
public:
    static constexpr uint32_t MAX_OWNED_COUNT = 2048;

    // Allocates and zeroes elementSize * count bytes; an invalid layout, a
    // count outside 1..2048 or a failed allocation leave the array not set up.
    OVariantArray(int type, unsigned elementSize, unsigned count);
    // Wraps caller memory without owning it (count of at least 1).
    OVariantArray(void* memory, int type, unsigned elementSize, unsigned count);
    virtual ~OVariantArray();
    OVariantArray(const OVariantArray&) = delete;
    OVariantArray& operator=(const OVariantArray&) = delete;

    // 0x10000 when the element type and size form a valid layout.
    static uint32_t isValidLayout(int type, unsigned elementSize);

    bool isSetUp() const { return m_type != OVariant::TYPE_EMPTY; }
    int32_t getType() const { return m_type; }
    uint32_t getElementSize() const { return m_elementSize; }
    uint32_t getCount() const { return m_count; }
    void* getData() const { return m_data; }

    uint32_t setAt(unsigned index, const OVariant& value);
    uint32_t setAt(unsigned index, char v);
    uint32_t setAt(unsigned index, short v);
    uint32_t setAt(unsigned index, int v);
    uint32_t setAt(unsigned index, unsigned char v);
    uint32_t setAt(unsigned index, unsigned short v);
    uint32_t setAt(unsigned index, unsigned int v);
    uint32_t setAt(unsigned index, float v);
    // String arrays only: copies up to the first NUL or n characters (n at most
    // the element size) and zero-fills the rest; 0, else 0x80010001.
    uint32_t setStringAt(unsigned index, const char* text, unsigned n);

    uint32_t getAt(OVariant* value, unsigned index) const;
    uint32_t getIntegerAt(unsigned index, uint8_t* ok = nullptr) const;
    float getFloatAt(unsigned index, uint8_t* ok = nullptr) const;

private:
    uint8_t* element(unsigned index) const { return static_cast<uint8_t*>(m_data) + size_t(index) * m_elementSize; }

    void* m_data = nullptr;
    int32_t m_type = OVariant::TYPE_EMPTY;
    uint32_t m_elementSize = 0;
    uint32_t m_count = 0;
    bool m_owned = false;
};

// Parses a number text (olib_parseNumber) into value: kind 0 as unsigned,
// 1 as signed, 2 as float, and reports the kind. 0x80000001 for a null value
// or kind; a parse error is passed on; else the parse result (0 or 1).
uint32_t olib_stringToVariant(OVariant* value, int32_t* kind, const char* text, uint32_t length);
