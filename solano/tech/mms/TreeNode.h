// The parameter tree of one root: collection and parameter records, the
// packed data layout, the numbering schemes every other operation uses, the
// "COL"/"PR" tag data with its digest, and the element primitives that read
// and write one value.
//
// Records refer to their children by pointer; a laid-out tree never changes,
// so roots that copy or attach another root's layout share the tree through
// a reference count instead of borrowing raw memory that could be freed under
// them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "MmsResult.h"
#include "StringMemory.h"

class OVariant;

namespace MMS {

class SharedMemWrapper;
class IDirtyFlagHolder;

// Type codes: the low byte is the element size, the high byte the value
// class (0 signed, 1 unsigned, 2 string, 3 float); bits have size 0.
enum TypeCode : uint32_t {
    kTypeInt8 = 1,
    kTypeInt16 = 2,
    kTypeInt32 = 4,
    kTypeBit = 256,
    kTypeUInt8 = 257,
    kTypeUInt16 = 258,
    kTypeUInt32 = 260,
    kTypeString = 513,
    kTypeFloat = 772,
};

enum ValueClass : uint32_t { kClassSigned = 0, kClassUnsigned = 1, kClassString = 2, kClassFloat = 3 };

inline constexpr uint32_t kNameSize = 24;          // 23 characters and the terminator
inline constexpr uint32_t kMaxNameLength = 23;
inline constexpr uint32_t kMaxLevels = 5;          // levels below the top collection
inline constexpr uint32_t kMaxArraySize = 65535;
inline constexpr uint32_t kCollectionRecordSize = 48;  // "COL" tag record
inline constexpr uint32_t kParameterRecordSize = 32;   // "PR" tag record
inline constexpr uint32_t kDigestSize = 36;
inline constexpr uint32_t kVersionSize = 12;

// Presence bits of a parameter's attributes.
enum : uint8_t {
    kHasMinimum = 0x01,
    kHasMaximum = 0x02,
    kHasDefault = 0x04,
    kHasStep = 0x08,
    kHasNominal = 0x10,
};

// Range flags of a write.
enum : uint32_t {
    kRefuseAboveMaximum = 0x1,
    kRefuseBelowMinimum = 0x2,
    kRefuseOffStep = 0x4,
};

bool isValidTypeCode(uint32_t type);
inline uint32_t valueClassOf(uint32_t type) { return type == kTypeBit ? kClassUnsigned : (type >> 8); }
// Tag class of the "PR" record: 1 signed, 2 unsigned or bit, 3 float, 0 string.
uint8_t tagClassOf(uint32_t type);

// A 4-byte attribute cell, read by the parameter's value class.
union Cell {
    int32_t s;
    uint32_t u;
    float f;
};

struct ParameterNode {
    char name[kNameSize] = {};
    uint32_t arraySize = 1;
    uint32_t type = 0;
    Cell minimum{0};
    Cell maximum{0};       // strings: maximum length = element size
    Cell defaultValue{0};  // strings: offset of the text in the string memory
    Cell step{0};
    Cell nominal{0};       // strings: offset of the text in the string memory
    int32_t unitOffset = 0;
    uint32_t unitLength = 0;
    uint32_t scaling = 1;
    uint32_t kind = 0;
    int32_t nameFormatOffset = 0;
    uint32_t nameFormatLength = 0;
    uint8_t presence = 0;
    // Layout, relative to the enclosing collection element.
    uint32_t dataOffset = 0;
    uint32_t elementSize = 0;  // 0 for bits
    uint32_t elementNumberBase = 0;
    uint32_t changeBitBase = 0;
    uint32_t tagOffset = 0;    // of its "PR" record from its collection's "COL" record
    int32_t nodeNumber = 0;    // relative to its collection's number
    uint32_t bitPosition = 0;  // bits: where element 0 begins in its first byte

    bool has(uint8_t bit) const { return (presence & bit) != 0; }
    uint32_t valueClass() const { return valueClassOf(type); }
};

struct CollectionNode {
    char name[kNameSize] = {};
    uint32_t arraySize = 1;
    // Layout, relative to the enclosing collection element.
    uint32_t dataOffset = 0;
    uint32_t dataStride = 0;
    uint32_t elementNumberBase = 0;
    uint32_t elementNumbersPerElement = 0;
    uint32_t changeBitBase = 0;
    uint32_t changeBitsPerElement = 0;
    uint32_t collectionBitBase = 0;
    uint32_t collectionBitsPerElement = 0;
    uint32_t tagOffset = 0;  // of its "COL" record from its parent's record
    uint32_t tagBytes = 0;   // its record and everything below it
    uint32_t linkSlot = 0;   // absolute: pre-order index among the collections
    int32_t nodeNumberFirst = 0;  // relative to the parent's number
    uint32_t nodeNumberCount = 0;
    std::vector<CollectionNode*> collections;
    std::vector<ParameterNode*> parameters;

    uint32_t childCount() const { return static_cast<uint32_t>(parameters.size() + collections.size()); }
};

// Absolute positions of one collection element (or, for parameters, of the
// element being addressed) in the root's memories.
struct ElementPosition {
    uint32_t data = 0;           // byte offset in the data memory
    uint32_t changeBit = 0;      // change-bit position (writer bytes use it too)
    uint32_t collectionBit = 0;  // collection-bit position (import and search bitmaps)
    uint32_t elementNumber = 0;  // first parameter element number
};

// Position of element k of collection c inside the enclosing element at p.
ElementPosition childElementPosition(const ElementPosition& p, const CollectionNode& c, uint32_t k);
// Absolute data byte and bit of element i of parameter prm inside the
// collection element at p (bit is 0..7, least significant first; only bits).
void parameterElementLocation(const ElementPosition& p, const ParameterNode& prm, uint32_t i,
                              uint32_t* byteOffset, uint32_t* bit);

// Totals of a laid-out tree.
struct TreeTotals {
    uint32_t dataSize = 0;
    uint32_t changeBits = 0;
    uint32_t collectionBits = 0;
    uint32_t elementCount = 0;  // parameter elements
    uint32_t tagSize = 0;
    uint32_t nodeCount = 0;
    uint32_t collectionNodes = 0;  // link slots
    uint32_t depth = 0;            // collection levels, the top collection counted
};

// What a parameter is created with; absent attributes are null.
struct ParameterSpec {
    const char* name = nullptr;
    uint32_t arraySize = 1;
    uint32_t type = 0;
    const OVariant* minimum = nullptr;
    const OVariant* maximum = nullptr;
    const OVariant* defaultValue = nullptr;
    const OVariant* step = nullptr;
    const OVariant* nominal = nullptr;
    const char* unit = nullptr;  // with its length (terminator included or not); null or 0: none
    uint32_t unitLength = 0;
    uint32_t scaling = 1;
    uint32_t kind = 0;
    const char* nameFormat = nullptr;
    uint32_t nameFormatLength = 0;
    // Counts the given attributes that break the rules and are left out
    // (optional). Each is also logged.
    uint32_t* refusedAttributes = nullptr;
};

// One root's tree: node records, string memory, layout and tag data.
class Tree {
public:
    Tree();
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // Creates the top collection. With nonzero counts, room is reserved for
    // exactly that many collection records (the top one included) and
    // parameter records; more are refused (0x80000003).
    Result init(const char* topName, uint32_t collectionCapacity, uint32_t parameterCapacity,
                uint32_t stringSize, SharedMemWrapper* nodeAllocator);

    CollectionNode* top() { return top_; }
    const CollectionNode* top() const { return top_; }
    bool laidOut() const { return laidOut_; }

    Result addCollection(CollectionNode& parent, const char* name, uint32_t arraySize,
                         uint32_t* childNumber);
    Result addParameter(CollectionNode& parent, const ParameterSpec& spec, uint32_t* childNumber);

    // Computes the layout, the numbering, the tag data and its digest.
    Result layout();

    // A laid-out tree whose top is the collection node of whole (at tag
    // offset tagOffset in whole's tag data): it shares whole's records and
    // keeps whole alive, with the subtree's own totals, tag data and digest.
    static Result makeSubtreeView(const std::shared_ptr<Tree>& whole, const CollectionNode* node,
                                  uint32_t tagOffset, std::shared_ptr<Tree>* out);
    // Link slots of this tree are linkSlot - linkSlotBase().
    uint32_t linkSlotBase() const { return linkSlotBase_; }

    const TreeTotals& totals() const { return totals_; }
    const std::vector<uint8_t>& tagData() const { return tagData_; }
    const char* digest() const { return digest_; }  // 32 hex digits, zero-padded to 36 bytes
    const StringMemoryFactory& strings() const { return parent_ ? parent_->strings() : strings_; }
    const char* stringBase() const { return reinterpret_cast<const char*>(strings().base()); }
    // Collection node by link slot (pre-order), null past the end.
    const CollectionNode* collectionBySlot(uint32_t slot) const;

    // Sets every parameter element of the collection element at p, and of
    // every element of its child collections, to its default (strings: the
    // default text) with change detection: changed elements and the
    // collection elements holding them get their change bit marked through
    // marker (may be null) and their writer byte set. changed receives 0x100
    // when anything changed. 0x80000005 when some parameter has no default
    // (the others are still set).
    Result applyDefaults(uint8_t* data, uint8_t* writerBytes, IDirtyFlagHolder* marker,
                         uint8_t writerId, const CollectionNode& c, const ElementPosition& p,
                         Result* changed) const;

    // What applyDefaults stores in every collection, worked out once per
    // laid-out tree: the roots sharing a layout share it (TreeDefaults.cpp).
    struct DefaultPlan;

private:
    struct Counters;
    const DefaultPlan* defaultPlan() const;
    Result applyPlannedDefaults(const DefaultPlan& plan, uint8_t* data, uint8_t* writerBytes,
                                IDirtyFlagHolder* marker, uint8_t writerId, const CollectionNode& c,
                                const ElementPosition& p, Result* changed) const;
    Result applyDefaultsEach(uint8_t* data, uint8_t* writerBytes, IDirtyFlagHolder* marker, uint8_t writerId,
                             const CollectionNode& c, const ElementPosition& p, Result* changed) const;
    Result layoutCollection(CollectionNode& c, uint32_t depth, uint64_t* sizes);
    void writeTags(const CollectionNode& c, uint8_t* record) const;
    Result placeCheck(bool collection) const;

    std::deque<CollectionNode> collectionStore_;
    std::deque<ParameterNode> parameterStore_;
    std::vector<const CollectionNode*> bySlot_;
    CollectionNode* top_ = nullptr;
    uint32_t collectionCapacity_ = 0;
    uint32_t parameterCapacity_ = 0;
    StringMemoryFactory strings_;
    SharedMemWrapper* stringAllocator_ = nullptr;
    std::vector<uint8_t> tagData_;
    char digest_[kDigestSize] = {};
    TreeTotals totals_;
    bool laidOut_ = false;
    std::shared_ptr<Tree> parent_;  // subtree views: the tree owning the records
    uint32_t linkSlotBase_ = 0;
    // Made on the first reset after the layout; never changes afterwards.
    mutable std::once_flag defaultPlanOnce_;
    mutable std::shared_ptr<const DefaultPlan> defaultPlan_;
};

// ---- element primitives ----------------------------------------------------

// Reads element i of prm in the collection element at p. A stored value
// outside [minimum, maximum] reads as the default, else the nominal, else the
// bound it passes.
Result readElement(const ParameterNode& prm, const uint8_t* data, const char* strings,
                   const ElementPosition& p, uint32_t i, OVariant& out);

// Applies the range and step rules of a write to a copy of value. On success
// result is 0 or 0x200 (corrected) and normalized holds what would be
// stored; 0x80000008 when the range flags refuse it, 0x80000002 when the
// value does not suit the type.
Result normalizeValue(const ParameterNode& prm, const OVariant& value, uint32_t rangeFlags,
                      OVariant& normalized);

// Stores an already normalized value into element i with change detection.
// On a change: marks the element's change bit, sets its writer byte and
// answers 0x100; equal values answer 0.
Result storeElement(const ParameterNode& prm, uint8_t* data, uint8_t* writerBytes,
                    IDirtyFlagHolder* marker, uint8_t writerId, const ElementPosition& p,
                    uint32_t i, const OVariant& normalized);

// The attribute as a variant: 0, or 0x80000005 when absent.
Result attributeValue(const ParameterNode& prm, uint8_t which, const char* strings, OVariant& out);

} // namespace MMS
