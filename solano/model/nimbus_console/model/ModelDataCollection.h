// The model data by address text: "/Mixing/InputChannel:5/PEQ:0/Bank:1/Type:0"
// names the root's entry, then each level with its index (a level without
// one has index 0); a card qualifier ("@PX2") may follow the root element.
// The collection picks the model core of the root, the core turns the path
// into node ids and indices, and the core's access reads or writes.
//
// Node-id arrays, at collection level: [root id][level count][node ids]
// [indices]; everything after the root id is the core-level array.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "olib_OVariant.h"

namespace UI {
class IModelDefineInterface;
}

namespace DeviceControl {
struct KeptLinkAnswer;
}

namespace ModelFramework {

class IModelAccess;
class ModelCore;

// The model core an array read again and again was found in, kept by the
// reader with the array (one reader's own, like DeviceControl::KeptLinkAnswer)
// and relied on only by the collection that found it, for the same first
// word of the array.
struct KeptCore {
    const void* collection = nullptr;
    uint64_t collectionSerial = 0;
    uint32_t key = 0;  // the array's first word
    ModelCore* core = nullptr;
    const char* rootIdText = nullptr;
};

// Root id: bits 0-3 unit type, 4-7 variant, 8-15 unit number, 16-23 root
// kind, 24-27 card index (15 none), 28-31 card kind (15 none).
inline constexpr uint32_t kNoCard = 15;
inline constexpr uint32_t kWholeCollection = 0xFFFFFFFFu;  // -1: the empty text and "/"
inline constexpr uint32_t kNothingMatched = 0xFFFFFFFEu;   // -2

uint32_t encodeRootId(uint32_t* id, uint32_t unitType, uint32_t variant, uint32_t unitNumber, uint32_t rootKind,
                      uint32_t cardIndex, uint32_t cardKind);
uint32_t decodeRootId(uint32_t id, uint32_t* unitType, uint32_t* variant, uint32_t* unitNumber, uint32_t* rootKind,
                      uint32_t* cardIndex, uint32_t* cardKind);
uint32_t formatCardRootId(uint32_t cardKind, uint32_t cardIndex, char* buffer, uint32_t size, uint32_t* length);
// "/Mixing", "/TARN101_Processing", "/CSIO01_Setup" (with "@PX2" for a card).
uint32_t formatRootEntryName(std::string* out, uint32_t unitType, uint32_t unitNumber, const char* rootName,
                             uint32_t cardKind, uint32_t cardIndex);
// "PX2" -> kind 1, index 2; an unknown kind leaves both at 15.
uint32_t parseCardText(const char* text, uint32_t* cardKind, uint32_t* cardIndex);
bool matchWildcard(const char* pattern, const char* text);

// What a model core calls observers with.
class IModelNodeObserver {
public:
    virtual ~IModelNodeObserver() = default;
    virtual uint32_t notify(uint32_t cookie, const OVariant& value, const std::vector<uint32_t>& indices) = 0;
};

class IModelNodeObserverInternal : public IModelNodeObserver {
public:
    virtual const std::vector<uint32_t>& getIndexFilter() = 0;
    virtual uint32_t notifyFromCore(uint32_t cookie, const OVariant& value, const std::vector<uint32_t>& indices,
                                    const char* coreName) = 0;
};

// Walks elements of a pattern address (forEachElement).
class IElementVisitor {
public:
    virtual ~IElementVisitor() = default;
    virtual bool hasTarget() const { return true; }
    virtual uint32_t visit(const OVariant& value, const std::vector<uint32_t>& indices) = 0;
};

class IModelDataCollection {
public:
    virtual ~IModelDataCollection() = default;
    virtual const char* getName() = 0;                                                     // 1
    virtual bool hasNoIndices(const char* text) = 0;                                       // 2
    virtual const char* getRootIdForCard(uint32_t cardIndex) = 0;                          // 3
    virtual uint32_t getRootCount(uint32_t* count) = 0;                                    // 4
    virtual const char* getRootIdAt(uint32_t position) = 0;                               // 5
    virtual const char* getCoreName(uint32_t rootId) = 0;                                  // 6
    virtual uint32_t setValueWithRootId(const char* rootIdText, uint32_t* array, uint32_t words,
                                        const OVariant& value, uint32_t option) = 0;       // 7
    virtual uint32_t setValueByIds(uint32_t* array, uint32_t words, const OVariant& value, uint32_t option) = 0; // 8
    virtual OVariant getValueWithRootId(const char* rootIdText, uint32_t* array, uint32_t words, uint32_t flag,
                                        uint32_t option, uint32_t* error) = 0;             // 9
    virtual OVariant getValueByIds(uint32_t* array, uint32_t words, uint32_t flag, uint32_t option,
                                   uint32_t* error) = 0;                                   // 10
    virtual uint32_t setValue(const char* address, uint32_t size, const OVariant& value, bool scaled,
                              uint32_t option) = 0;                                        // 11
    virtual OVariant getValue(const char* address, uint32_t size, bool scaled) = 0;        // 12
    virtual OVariant getMinValue(const char* address, uint32_t size) = 0;                  // 13
    virtual OVariant getMaxValue(const char* address, uint32_t size) = 0;                  // 14
    virtual OVariant getDefaultValue(const char* address, uint32_t size) = 0;              // 15
    virtual OVariant getNominalValue(const char* address, uint32_t size) = 0;              // 16
    virtual uint32_t getScaling(const char* address, uint32_t size) = 0;                   // 17
    virtual OVariant getStepValue(const char* address, uint32_t size) = 0;                 // 18
    virtual uint32_t getLevelCount(uint32_t* array, uint32_t words) = 0;                   // 19
    virtual uint32_t getArraySize(const char* rootIdText, uint32_t* array, uint32_t words, uint32_t level,
                                  uint32_t* error) = 0;                                    // 20
    virtual uint32_t setIndex(uint32_t* array, uint32_t words, uint32_t level, uint32_t index) = 0; // 21
    virtual uint32_t getIndex(uint32_t* array, uint32_t words, uint32_t level, uint32_t* error) = 0; // 22
    virtual uint32_t getIdArraySize(uint32_t* error) = 0;                                  // 23
    virtual uint32_t getNodeIds(uint32_t* array, uint32_t words, const char* cardText, const char* address,
                                uint32_t length, std::vector<uint32_t>* matches) = 0;      // 24
    virtual uint32_t getChildCount(const char* rootIdText, const char* address, uint32_t size,
                                   uint32_t* error) = 0;                                   // 25
    virtual const char* getChildName(const char* rootIdText, const char* address, uint32_t size, uint32_t child,
                                     uint32_t* nameLength, uint32_t* error) = 0;           // 26
    virtual uint32_t getChildNodeInfo(const char* rootIdText, const char* address, uint32_t size, uint32_t child,
                                      uint32_t* error) = 0;                                // 27
    virtual bool isSameNode(const uint32_t* a, const uint32_t* b) = 0;                     // 28
    virtual uint32_t addObserver(IModelNodeObserverInternal* observer, uint32_t cookie, uint32_t* array,
                                 uint32_t words, uint32_t kind, const std::vector<uint32_t>* matches) = 0; // 29
    virtual uint32_t removeObserver(IModelNodeObserverInternal* observer, uint32_t cookie, uint32_t* array,
                                    uint32_t words, uint32_t kind, const std::vector<uint32_t>* matches) = 0; // 30
    virtual uint32_t forEachElement(const char* address, uint32_t size, uint32_t ignored,
                                    IElementVisitor* visitor) = 0;                         // 31
    virtual uint32_t getModelAccess(const char* address, IModelAccess** access) = 0;       // 32
    virtual uint32_t getModelAccessById(uint32_t rootId, const char** rootIdText, IModelAccess** access) = 0; // 33
    virtual uint32_t setDefaultPrmsAll() = 0;                                              // 34
    virtual uint32_t swapLocalCopies(uint32_t flag) = 0;                                   // 35
    virtual uint32_t syncLocalCopies(uint32_t flag) = 0;                                   // 36
    virtual uint32_t createLocalCopies() = 0;                                              // 37
    virtual uint32_t deleteLocalCopies() = 0;                                              // 38
    // getValueByIds with flag and option 0, for an array read again and
    // again: what the read learns of the address's links is kept in kept
    // (the caller's own, one per array).
    virtual OVariant getValueByIdsKept(uint32_t* array, uint32_t words, DeviceControl::KeptLinkAnswer& kept,
                                       uint32_t* error)
    {
        (void)kept;
        return getValueByIds(array, words, 0, 0, error);
    }
    // getValueByIdsKept read straight into out (empty after a failed read),
    // keeping the model core of the array as well; answers the error code.
    virtual uint32_t readValueByIdsKept(uint32_t* array, uint32_t words, DeviceControl::KeptLinkAnswer& kept,
                                        KeptCore& core, OVariant& out)
    {
        (void)core;
        uint32_t error = 0;
        out = getValueByIdsKept(array, words, kept, &error);
        return error;
    }
    // The write setValue(address, value, false, 0) makes for the address the
    // array was resolved from, with the same result, without looking up the
    // text again. Not served (0x80000002, nothing written) where the
    // collection cannot write by an array so; the caller then writes by the
    // text.
    virtual uint32_t setValueByIdsAsAddressed(const uint32_t* array, uint32_t words, const OVariant& value)
    {
        (void)array;
        (void)words;
        (void)value;
        return 0x80000002u;
    }
};

} // namespace ModelFramework
