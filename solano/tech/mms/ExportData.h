// Export data: the self-describing byte image of one subtree of a root. An
// 88-byte "MMS" header, the "COL"/"PR" layout records of the subtree, then the
// packed values. Multi-byte numbers are in the order the header's marker
// names ("LIT" or "BIG").
//
// Export data comes from files, so every reader here checks each length and
// offset before it touches the bytes behind it, and refuses damaged data
// with 0x80000001 (a record that is not where one must be) or 0x80000002.
#pragma once
#include <cstdint>
#include <vector>

#include "MmsResult.h"
#include "TreeNode.h"

namespace MMS {

inline constexpr uint32_t kExportHeaderSize = 88;

struct ExportHeader {
    uint32_t headerLength = 0;  // where the records begin
    bool bigEndian = false;
    char functionName[kNameSize] = {};
    char version[kVersionSize] = {};
    char digest[kDigestSize] = {};
    uint32_t tagLength = 0;
    uint32_t dataLength = 0;
    bool hostOrder() const { return !bigEndian; }  // this platform is little-endian
};

// Reads and checks the header: "MMS", a marker of "BIG" or "LIT", and
// header length + tag length + data length within length.
Result readExportHeader(const uint8_t* data, uint32_t length, ExportHeader* header);

// Writes an 88-byte header (lengths in the given order).
void writeExportHeader(uint8_t* out, bool bigEndian, const char* functionName, const char* version,
                       const char* digest36, uint32_t tagLength, uint32_t dataLength);

// One stored "PR" record with the data offset the layout rules give it.
struct StoredParameter {
    const uint8_t* record = nullptr;  // the 32 record bytes
    char name[kNameSize] = {};
    uint8_t tagClass = 0;
    uint16_t elementSize = 0;  // 0 for bits and for strings without a maximum
    uint16_t arraySize = 0;
    uint32_t dataOffset = 0;   // within one element of its collection
    uint32_t bitPosition = 0;  // bits: first bit in the first byte
};

// Bits are the unsigned class with size 0; a string of size 0 (one defined
// without a maximum) takes no bytes but is no bit.
inline bool isStoredBits(const StoredParameter& p) { return p.tagClass == 2 && p.elementSize == 0; }

// One stored "COL" record and everything below it.
struct StoredCollection {
    const uint8_t* record = nullptr;  // the 48 record bytes
    uint32_t recordBytes = 0;         // 48 + "PR" bytes + child bytes
    char name[kNameSize] = {};
    uint32_t prBytes = 0;
    uint32_t childBytes = 0;
    uint32_t dataOffset = 0;
    uint32_t stride = 0;
    uint32_t arraySize = 0;
    std::vector<StoredParameter> parameters;
    std::vector<StoredCollection> children;
};

// Parses the records of an export (one "COL" record with everything below
// it, exactly filling length) read in the given byte order, and checks that
// they describe a consistent layout: parameters and child collections placed
// one after another as the layout rules place them, every stride covering
// what lies inside it.
Result parseStoredRecords(const uint8_t* tags, uint32_t length, bool bigEndian, StoredCollection* top);

// Converts an export to host order in place (records, values, header).
Result convertExportToHost(uint8_t* data, uint32_t length);

// Converts host-order records and values of an export body to big-endian in
// place. The records are walked while they are still in host order.
Result convertBodyToBig(uint8_t* tags, uint32_t tagLength, uint8_t* values, uint32_t dataLength);

} // namespace MMS
