// Internals shared by the export data accessors (ExportDataAccessor.h): the
// byte layout of stored records, the validated view of one root block's
// export data, navigation to an element, and element reads and writes.
// Not for use outside the accessors.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "BitField.h"
#include "ExportDataAccessor.h"

namespace MMS::exportdata {

// ---- byte helpers -----------------------------------------------------------

constexpr uint32_t kExportHeaderSize = 88;
constexpr uint32_t kColSize = 48;
constexpr uint32_t kPrSize = 32;
constexpr uint32_t kDumpHeaderSize = 48;
constexpr uint32_t kRootHeaderSize = 32;
constexpr uint32_t kMaxRangeLevels = 5;

inline uint32_t rd32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint16_t rd16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void wr32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

inline bool isCol(const uint8_t* r) { return std::memcmp(r, "COL", 3) == 0; }
inline bool isPr(const uint8_t* r) { return r[0] == 'P' && r[1] == 'R'; }

// "COL" fields
inline uint32_t colPrBytes(const uint8_t* r) { return rd32(r + 28); }
inline uint32_t colChildBytes(const uint8_t* r) { return rd32(r + 32); }
inline uint32_t colDataOffset(const uint8_t* r) { return rd32(r + 36); }
inline uint32_t colStride(const uint8_t* r) { return rd32(r + 40); }
inline uint32_t colArraySize(const uint8_t* r) { return rd32(r + 44); }
inline uint64_t colTagBytes(const uint8_t* r) { return uint64_t(kColSize) + colPrBytes(r) + colChildBytes(r); }
// "PR" fields
inline uint8_t prClass(const uint8_t* r) { return r[3]; }
inline uint32_t prElementSize(const uint8_t* r) { return rd16(r + 4); }
inline uint32_t prArraySize(const uint8_t* r) { return rd16(r + 6); }
inline const char* recordName(const uint8_t* r) { return reinterpret_cast<const char*>(isCol(r) ? r + 4 : r + 8); }

inline uint32_t typeCodeOf(const uint8_t* pr)
{
    const uint32_t size = prElementSize(pr);
    switch (prClass(pr)) {
    case 1:
        return (size == 1 || size == 2 || size == 4) ? size : 0;
    case 2:
        if (size == 1) return 257;
        if (size == 2) return 258;
        if (size == 4) return 260;
        if (size == 0) return 256;
        return 257;  // a byte string
    case 0:
        return 513;
    case 3:
        return size == 4 ? 772 : 0;
    default:
        return 0;
    }
}

inline bool nameMatches(const uint8_t* record, const char* name, uint32_t length)
{
    const char* n = recordName(record);
    return mms_strnlen(n, 24) == length && std::memcmp(n, name, length) == 0;
}

// ---- one root block's export data, validated --------------------------------

struct View {
    uint8_t* base = nullptr;  // start of the export data
    uint64_t size = 0;
    uint32_t headerLength = 0;
    uint64_t tagEnd = 0;      // end of the record area
    uint64_t dataStart = 0;   // value data
    uint64_t dataEnd = 0;
    uint8_t* top = nullptr;

    bool dataFits(uint64_t offset, uint64_t bytes) const
    {
        return offset >= dataStart && offset <= dataEnd && bytes <= dataEnd - offset;
    }
};

Result openView(const void* data, uint32_t length, const char* rootId, View* v);

// Where the parameters of a collection element lie, relative to its start.
struct ParamLayout {
    const uint8_t* record;
    uint64_t startByte;  // non-bit: element 0; bits: the byte holding bit 0 of the run
    uint32_t startBit;   // bits only: position of element 0 from startByte
    uint32_t elementSize;
    uint32_t arraySize;
    bool bit;
};

Result paramLayouts(const View& v, const uint8_t* col, std::vector<ParamLayout>* out);
Result childCollections(const View& v, const uint8_t* col, std::vector<const uint8_t*>* out);

// A position inside the value data: a byte, and for bit elements a bit
// (least significant first) that may run past 7 until normalised.
struct Position {
    uint64_t byte = 0;
    uint64_t bit = 0;
    void normalise()
    {
        byte += bit / 8;
        bit %= 8;
    }
};

// The result of navigation.
struct Nav {
    uint32_t kind = 0;             // 0 collection, 1 parameter
    const uint8_t* record = nullptr;
    Position at;                   // the element (collection element or parameter element)
    bool bit = false;
    uint32_t lastIndex = 0;        // index taken at the last level
    uint32_t levels = 0;           // levels below the top collection
};

// One step of an address: a name or a child number.
struct Step {
    const char* name = nullptr;
    uint32_t nameLength = 0;
    uint32_t id = 0;
    bool byId = false;
};

// ---- navigation -------------------------------------------------------------

Result pathSteps(const char* path, uint32_t pathLength, bool* absolute, std::vector<Step>* steps);
Result walk(const View& v, const std::vector<Step>& steps, const uint32_t* indices, uint32_t indexCount,
            IGetTagVisitor* visitor, Nav* out);
Result navigatePath(const View& v, const char* path, uint32_t pathLength, const uint32_t* indices,
                    uint32_t indexCount, IGetTagVisitor* visitor, Nav* out);
Result navigateIds(const View& v, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                   IGetTagVisitor* visitor, Nav* out);

// ---- element access ---------------------------------------------------------

Result readAt(const View& v, const uint8_t* pr, const Position& at, OVariant* value);
Result writeAt(const View& v, const Nav& n, const OVariant& value, uint32_t mode);

// ---- addresses ---------------------------------------------------------------

struct RangeAddress {
    const char* path = nullptr;
    uint32_t pathLength = 0;
    const uint32_t* ids = nullptr;
    bool byId = false;
};

inline RangeAddress byPath(const char* path, uint32_t length) { return {path, length, nullptr, false}; }
inline RangeAddress byIds(const uint32_t* ids) { return {nullptr, 0, ids, true}; }

} // namespace MMS::exportdata
