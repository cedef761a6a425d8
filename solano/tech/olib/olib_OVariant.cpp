// The typed value OVariant.
#include "olib_OVariant.h"

#include "olib_heap.h"
#include "olib_string.h"

#include <cstring>

namespace {

const char kStringTag[] = "OVariant::m_Value.m_pString";
const char kBinaryTag[] = "OVariant::m_Value.m_pBinary";

uint32_t readLength(const char* p)
{
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

}  // namespace

OVariant::OVariant() : m_type(TYPE_EMPTY) { m_value.p = nullptr; }
OVariant::OVariant(int v) : OVariant() { setInt(v); }
OVariant::OVariant(short v) : OVariant() { setInt(v); }
OVariant::OVariant(char v) : OVariant() { setInt(static_cast<signed char>(v)); }
OVariant::OVariant(unsigned int v) : OVariant() { setUInt(v); }
OVariant::OVariant(unsigned short v) : OVariant() { setUInt(v); }
OVariant::OVariant(unsigned char v) : OVariant() { setUInt(v); }
OVariant::OVariant(float v) : OVariant() { setFloat(v); }
OVariant::OVariant(const char* text, unsigned maxChars) : OVariant() { setString(text, maxChars); }

OVariant::OVariant(const OVariant& other) : OVariant()
{
    *this = other;
}

OVariant::OVariant(OVariant&& other) noexcept : OVariant()
{
    take(other);
}

OVariant::~OVariant()
{
    release();
}

void OVariant::release()
{
    if ((m_type == TYPE_STRING || m_type == TYPE_BINARY) && m_value.p != nullptr)
        olib_freeTagged(m_value.p);
    m_value.p = nullptr;
    m_type = TYPE_EMPTY;
}

OVariant& OVariant::operator=(float v) { setFloat(v); return *this; }
OVariant& OVariant::operator=(unsigned char v) { setUInt(v); return *this; }
OVariant& OVariant::operator=(unsigned short v) { setUInt(v); return *this; }
OVariant& OVariant::operator=(unsigned int v) { setUInt(v); return *this; }
OVariant& OVariant::operator=(char v) { setInt(static_cast<signed char>(v)); return *this; }
OVariant& OVariant::operator=(short v) { setInt(v); return *this; }
OVariant& OVariant::operator=(int v) { setInt(v); return *this; }

OVariant& OVariant::operator=(const OVariant& other)
{
    if (&other == this)
        return *this;
    switch (other.m_type) {
    case TYPE_INT:
        setInt(other.m_value.i);
        break;
    case TYPE_UINT:
        setUInt(other.m_value.u);
        break;
    case TYPE_FLOAT:
        setFloat(other.m_value.f);
        break;
    case TYPE_STRING:
        // A failed copy leaves the value empty rather than a text without payload.
        if (setString(other.getString(), other.getStringSize()) == OVARIANT_E_NOMEM)
            release();
        break;
    case TYPE_BINARY:
        if (other.m_value.p == nullptr) {
            // The source's payload was moved away: so is ours.
            release();
            m_type = TYPE_BINARY;
        } else if (setBinary(other.getBinary(), other.getBinarySize()) != OVARIANT_OK) {
            release();
        }
        break;
    default:
        release();
        break;
    }
    return *this;
}

OVariant& OVariant::operator=(OVariant&& other) noexcept
{
    return take(other);
}

bool OVariant::operator==(const OVariant& other) const { return equals(other); }
bool OVariant::operator!=(const OVariant& other) const { return !equals(other); }

uint32_t OVariant::getInteger(uint8_t* ok) const
{
    const bool is = m_type == TYPE_INT || m_type == TYPE_UINT;
    if (ok != nullptr)
        *ok = is ? 1 : 0;
    return is ? m_value.u : 0;
}

float OVariant::getFloat(uint8_t* ok) const
{
    if (ok != nullptr)
        *ok = 1;
    switch (m_type) {
    case TYPE_INT:
        return static_cast<float>(m_value.i);
    case TYPE_UINT:
        return static_cast<float>(m_value.u);
    case TYPE_FLOAT:
        return m_value.f;
    default:
        if (ok != nullptr)
            *ok = 0;
        return 0.0f;
    }
}

const char* OVariant::getString(uint8_t* ok) const
{
    const bool is = m_type == TYPE_STRING;
    if (ok != nullptr)
        *ok = is ? 1 : 0;
    return is ? m_value.p : nullptr;
}

const uint8_t* OVariant::getBinary(uint8_t* ok) const
{
    const bool is = m_type == TYPE_BINARY && m_value.p != nullptr;
    if (ok != nullptr)
        *ok = is ? 1 : 0;
    return is ? reinterpret_cast<const uint8_t*>(m_value.p) + 4 : nullptr;
}

uint32_t OVariant::getSize() const
{
    switch (m_type) {
    case TYPE_INT:
    case TYPE_UINT:
    case TYPE_FLOAT:
        return 4;
    case TYPE_STRING:
        return m_value.p == nullptr ? 0 : olib_strnlen(m_value.p, MAX_STRING + 1) + 1;
    case TYPE_BINARY: {
        if (m_value.p == nullptr)
            return 0;
        const uint32_t len = readLength(m_value.p);
        return len >= 0xFFFFFFFCu ? 0 : len;
    }
    default:
        return 0;
    }
}

uint32_t OVariant::getStringSize(uint8_t* ok) const
{
    const bool is = m_type == TYPE_STRING;
    if (ok != nullptr)
        *ok = is ? 1 : 0;
    return is ? getSize() : 0;
}

uint32_t OVariant::getBinarySize(uint8_t* ok) const
{
    const bool is = m_type == TYPE_BINARY;
    if (ok != nullptr)
        *ok = is ? 1 : 0;
    return is ? getSize() : 0;
}

uint32_t OVariant::setInt(int32_t v)
{
    release();
    m_value.i = v;
    m_type = TYPE_INT;
    return OVARIANT_OK;
}

uint32_t OVariant::setUInt(uint32_t v)
{
    release();
    m_value.u = v;
    m_type = TYPE_UINT;
    return OVARIANT_OK;
}

uint32_t OVariant::setFloat(float v)
{
    release();
    m_value.f = v;
    m_type = TYPE_FLOAT;
    return OVARIANT_OK;
}

uint32_t OVariant::setString(const char* text, uint32_t maxChars)
{
    // The new payload is built before the old one is freed, so the text may
    // point into this value's own payload.
    uint32_t result = OVARIANT_OK;
    uint32_t n = 0;
    if (text != nullptr) {
        // Reads at most maxChars bytes: a text field filled to its end has no
        // terminator behind it.
        n = olib_strnlen(text, maxChars);
        if (n + uint64_t(1) > MAX_STRING + 1) {
            text = "ERROR:";
            n = 6;
            result = OVARIANT_E_INVALID;
        }
    }
    char* payload = static_cast<char*>(olib_allocTagged(0, kStringTag, n + 1));
    if (payload == nullptr) {
        release();
        return OVARIANT_E_NOMEM;
    }
    if (n != 0)
        std::memcpy(payload, text, n);
    release();
    m_value.p = payload;
    m_type = TYPE_STRING;
    return result;
}

uint32_t OVariant::setBinary(const void* data, uint32_t length)
{
    if (data == nullptr || length == 0 || length > MAX_BINARY) {
        release();
        return OVARIANT_E_INVALID;
    }
    if (length > OLIB_TAGGED_MAX - 4) {
        release();
        return OVARIANT_E_NOMEM;
    }
    auto* payload = static_cast<uint8_t*>(olib_allocTagged(0, kBinaryTag, length + 4));
    if (payload == nullptr) {
        release();
        return OVARIANT_E_NOMEM;
    }
    payload[0] = static_cast<uint8_t>(length >> 24);
    payload[1] = static_cast<uint8_t>(length >> 16);
    payload[2] = static_cast<uint8_t>(length >> 8);
    payload[3] = static_cast<uint8_t>(length);
    std::memcpy(payload + 4, data, length);
    release();
    m_value.p = reinterpret_cast<char*>(payload);
    m_type = TYPE_BINARY;
    return OVARIANT_OK;
}

uint32_t OVariant::clear()
{
    release();
    return 0;
}

OVariant& OVariant::take(OVariant& other)
{
    if (&other == this)
        return *this;
    release();
    m_type = other.m_type;
    m_value = other.m_value;
    if (other.m_type == TYPE_STRING || other.m_type == TYPE_BINARY)
        other.m_value.p = nullptr;
    return *this;
}

bool OVariant::equals(const OVariant& other) const
{
    switch (m_type) {
    case TYPE_INT:
    case TYPE_UINT:
        return (other.m_type == TYPE_INT || other.m_type == TYPE_UINT) && other.m_value.u == m_value.u;
    case TYPE_FLOAT: {
        uint8_t ok = 0;
        const float f = other.getFloat(&ok);
        return ok != 0 && f == m_value.f;
    }
    case TYPE_STRING:
    case TYPE_BINARY: {
        // Text and bytes never equal each other, even with the same content.
        if (other.m_type != m_type)
            return false;
        const uint32_t size = getSize();
        if (size != other.getSize())
            return false;
        if (size == 0)
            return true;
        if (m_type == TYPE_STRING)
            return olib_memcmp(m_value.p, other.m_value.p, size) == 0;
        return olib_memcmp(getBinary(), other.getBinary(), size) == 0;
    }
    default:
        return false;
    }
}

uint32_t olib_stringToVariant(OVariant* value, int32_t* kind, const char* text, uint32_t length)
{
    if (value == nullptr || kind == nullptr)
        return OLIB_E_ARG;
    uint32_t bits = 0;
    int32_t k = 0;
    const uint32_t r = olib_parseNumber(&bits, &k, text, length);
    if (olib_failed(r))
        return r;
    switch (k) {
    case OLIB_NUM_UNSIGNED:
        value->setUInt(bits);
        break;
    case OLIB_NUM_SIGNED:
        value->setInt(static_cast<int32_t>(bits));
        break;
    default: {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        value->setFloat(f);
        break;
    }
    }
    *kind = k;
    return r;
}
