// OVariantArray: a fixed-size array of typed values over a block of memory.
#include "olib_OVariant.h"

#include "olib_heap.h"
#include "olib_string.h"

#include <cstring>

namespace {

const char kArrayTag[] = "OVariantArray::m_pMemory";

void storeInteger(uint8_t* at, uint32_t size, uint32_t v)
{
    switch (size) {
    case 1: {
        const auto b = static_cast<uint8_t>(v);
        std::memcpy(at, &b, 1);
        break;
    }
    case 2: {
        const auto h = static_cast<uint16_t>(v);
        std::memcpy(at, &h, 2);
        break;
    }
    default:
        std::memcpy(at, &v, 4);
        break;
    }
}

}  // namespace

uint32_t OVariantArray::isValidLayout(int type, unsigned elementSize)
{
    switch (type) {
    case OVariant::TYPE_INT:
    case OVariant::TYPE_UINT:
        return (elementSize == 1 || elementSize == 2 || elementSize == 4) ? OVARIANT_OK : OVARIANT_E_INVALID;
    case OVariant::TYPE_STRING:
        return (elementSize >= 1 && elementSize <= 1024) ? OVARIANT_OK : OVARIANT_E_INVALID;
    case OVariant::TYPE_FLOAT:
        return elementSize == 4 ? OVARIANT_OK : OVARIANT_E_INVALID;
    case OVariant::TYPE_BINARY:
        return (elementSize >= 1 && elementSize <= OVariant::MAX_BINARY) ? OVARIANT_OK : OVARIANT_E_INVALID;
    default:
        return OVARIANT_E_INVALID;
    }
}

OVariantArray::OVariantArray(int type, unsigned elementSize, unsigned count)
{
    if (isValidLayout(type, elementSize) != OVARIANT_OK || count < 1 || count > MAX_OWNED_COUNT)
        return;
    const uint64_t bytes = uint64_t(elementSize) * count;
    if (bytes > OLIB_TAGGED_MAX)
        return;
    void* memory = olib_allocTagged(0, kArrayTag, static_cast<uint32_t>(bytes));
    if (memory == nullptr)
        return;
    m_data = memory;
    m_type = type;
    m_elementSize = elementSize;
    m_count = count;
    m_owned = true;
}

OVariantArray::OVariantArray(void* memory, int type, unsigned elementSize, unsigned count)
{
    if (memory == nullptr || isValidLayout(type, elementSize) != OVARIANT_OK || count < 1)
        return;
    m_data = memory;
    m_type = type;
    m_elementSize = elementSize;
    m_count = count;
    m_owned = false;
}

OVariantArray::~OVariantArray()
{
    if (m_owned && m_data != nullptr)
        olib_freeTagged(m_data);
    m_data = nullptr;
}

uint32_t OVariantArray::setAt(unsigned index, const OVariant& value)
{
    if (!isSetUp() || index >= m_count)
        return OVARIANT_E_INVALID;
    uint8_t* at = element(index);
    const int32_t vt = value.getType();
    switch (m_type) {
    case OVariant::TYPE_INT:
        if (vt == OVariant::TYPE_INT || vt == OVariant::TYPE_UINT)
            storeInteger(at, m_elementSize, value.getInteger());
        return OVARIANT_OK;
    case OVariant::TYPE_UINT:
        if (vt == OVariant::TYPE_UINT || (vt == OVariant::TYPE_INT && static_cast<int32_t>(value.getInteger()) >= 0))
            storeInteger(at, m_elementSize, value.getInteger());
        return OVARIANT_OK;
    case OVariant::TYPE_STRING: {
        if (vt != OVariant::TYPE_STRING)
            return OVARIANT_E_INVALID;
        const uint32_t s = value.getStringSize();
        const char* text = value.getString();
        if (s < m_elementSize) {
            if (s != 0)
                std::memcpy(at, text, s);
            std::memset(at + s, 0, m_elementSize - s);
        } else {
            std::memcpy(at, text, m_elementSize);
        }
        return OVARIANT_OK;
    }
    case OVariant::TYPE_FLOAT:
        if (vt == OVariant::TYPE_FLOAT) {
            const float f = value.getFloat();
            std::memcpy(at, &f, 4);
        }
        return OVARIANT_OK;
    case OVariant::TYPE_BINARY: {
        if (vt != OVariant::TYPE_BINARY)
            return OVARIANT_E_INVALID;
        const uint32_t len = value.getBinarySize();
        std::memset(at, 0, m_elementSize);
        if (len != 0)
            std::memcpy(at, value.getBinary(), len < m_elementSize ? len : m_elementSize);
        return OVARIANT_OK;
    }
    default:
        return OVARIANT_E_INVALID;
    }
}

uint32_t OVariantArray::setAt(unsigned index, char v) { return setAt(index, OVariant(v)); }
uint32_t OVariantArray::setAt(unsigned index, short v) { return setAt(index, OVariant(v)); }
uint32_t OVariantArray::setAt(unsigned index, int v) { return setAt(index, OVariant(v)); }
uint32_t OVariantArray::setAt(unsigned index, unsigned char v) { return setAt(index, OVariant(v)); }
uint32_t OVariantArray::setAt(unsigned index, unsigned short v) { return setAt(index, OVariant(v)); }
uint32_t OVariantArray::setAt(unsigned index, unsigned int v) { return setAt(index, OVariant(v)); }
uint32_t OVariantArray::setAt(unsigned index, float v) { return setAt(index, OVariant(v)); }

uint32_t OVariantArray::setStringAt(unsigned index, const char* text, unsigned n)
{
    if (m_type != OVariant::TYPE_STRING || index >= m_count || n > m_elementSize || text == nullptr)
        return OVARIANT_E_INVALID;
    uint8_t* at = element(index);
    const uint32_t len = olib_strnlen(text, n);
    std::memcpy(at, text, len);
    std::memset(at + len, 0, m_elementSize - len);
    return 0;
}

uint32_t OVariantArray::getAt(OVariant* value, unsigned index) const
{
    if (value == nullptr || !isSetUp() || index >= m_count)
        return OVARIANT_E_INVALID;
    const uint8_t* at = element(index);
    switch (m_type) {
    case OVariant::TYPE_INT:
    case OVariant::TYPE_UINT: {
        const bool isSigned = m_type == OVariant::TYPE_INT;
        if (m_elementSize == 1) {
            uint8_t b;
            std::memcpy(&b, at, 1);
            if (isSigned)
                *value = static_cast<char>(static_cast<int8_t>(b));
            else
                *value = static_cast<unsigned char>(b);
        } else if (m_elementSize == 2) {
            uint16_t h;
            std::memcpy(&h, at, 2);
            if (isSigned)
                *value = static_cast<short>(h);
            else
                *value = static_cast<unsigned short>(h);
        } else if (m_elementSize == 4) {
            uint32_t w;
            std::memcpy(&w, at, 4);
            if (isSigned)
                *value = static_cast<int>(w);
            else
                *value = static_cast<unsigned int>(w);
        } else {
            return OVARIANT_E_INVALID;
        }
        return OVARIANT_OK;
    }
    case OVariant::TYPE_STRING:
        value->setString(reinterpret_cast<const char*>(at), m_elementSize);
        return OVARIANT_OK;
    case OVariant::TYPE_FLOAT: {
        float f;
        std::memcpy(&f, at, 4);
        *value = f;
        return OVARIANT_OK;
    }
    case OVariant::TYPE_BINARY:
        value->setBinary(at, m_elementSize);
        return OVARIANT_OK;
    default:
        return OVARIANT_E_INVALID;
    }
}

uint32_t OVariantArray::getIntegerAt(unsigned index, uint8_t* ok) const
{
    OVariant v;
    if (getAt(&v, index) != OVARIANT_OK) {
        if (ok != nullptr)
            *ok = 0;
        return 0;
    }
    return v.getInteger(ok);
}

float OVariantArray::getFloatAt(unsigned index, uint8_t* ok) const
{
    OVariant v;
    if (getAt(&v, index) != OVARIANT_OK) {
        if (ok != nullptr)
            *ok = 0;
        return 0.0f;
    }
    return v.getFloat(ok);
}
