// Building roots from descriptors: XML files ("function", "collections",
// "collection", "parameter" and the nine attribute elements) read with
// expat, or tables of definition records in memory. Numbers in a descriptor
// may be integer expressions over named symbols ("$INPUT*2"), so one
// descriptor serves consoles of different sizes.
//
// The loader drives a definition target (the field, or a root list for
// code that has no field) through the same calls a field user makes.
#pragma once
#include <cstdint>

#include "MmsResult.h"
#include "TreeNode.h"

namespace MMS {

class RootList;

// Loader result codes.
inline constexpr Result kLoadBadArgument = 0x80010000u;
inline constexpr Result kLoadParseFailed = 0x80010010u;  // unreadable, unparsable, or "function" failed
inline constexpr Result kLoadFieldFailed = 0x80010011u;
inline constexpr Result kLoadValueRefused = 0x80010012u;
inline constexpr Result kLoadCannotOpen = 0x80010020u;
inline constexpr Result kLoadNoMemory = 0x80010080u;

// The definition operations of a field, as the loader uses them.
class IDefinitionTarget {
public:
    virtual Result beginDefinition() = 0;
    virtual Result defineRoot(const char* rootId, const char* name, uint32_t collections,
                              uint32_t parameters, uint32_t stringSize) = 0;
    virtual Result setFunctionName(const char* rootId, const char* name) = 0;
    virtual Result setVersion(const char* rootId, const char* version) = 0;
    virtual Result defineCollectionById(const char* rootId, uint32_t* childNumber, const uint32_t* parentIds,
                                        uint32_t levels, const char* name, uint32_t arraySize) = 0;
    virtual Result defineParameterById(const char* rootId, uint32_t* childNumber, const uint32_t* parentIds,
                                       uint32_t levels, const ParameterSpec& spec) = 0;
    virtual Result finishDefinition(bool applyDefaults) = 0;
    virtual Result endDefinition(bool applyDefaults) = 0;
    // 1 defining, 2 ready, 3 failed.
    virtual uint8_t definitionState() const = 0;
    virtual ~IDefinitionTarget() = default;
};

// A definition target over a root list, for users without a field.
class RootListDefinitionTarget : public IDefinitionTarget {
public:
    explicit RootListDefinitionTarget(RootList& list) : list_(list) {}
    Result beginDefinition() override;
    Result defineRoot(const char* rootId, const char* name, uint32_t collections, uint32_t parameters,
                      uint32_t stringSize) override;
    Result setFunctionName(const char* rootId, const char* name) override;
    Result setVersion(const char* rootId, const char* version) override;
    Result defineCollectionById(const char* rootId, uint32_t* childNumber, const uint32_t* parentIds,
                                uint32_t levels, const char* name, uint32_t arraySize) override;
    Result defineParameterById(const char* rootId, uint32_t* childNumber, const uint32_t* parentIds,
                               uint32_t levels, const ParameterSpec& spec) override;
    Result finishDefinition(bool applyDefaults) override;
    Result endDefinition(bool applyDefaults) override;
    uint8_t definitionState() const override { return state_; }

private:
    RootList& list_;
    uint8_t state_ = 2;
};

// A named value for "$NAME" in descriptor expressions.
struct MmsSymbol {
    const char* name;
    int32_t value;
};

// What a load left out. Skipped collections and parameters do not fail a
// load (the rest of the descriptor still loads), so callers that must have
// the whole tree check these counts.
struct DescriptorLoadReport {
    uint32_t skippedCollections = 0;
    uint32_t skippedParameters = 0;
    uint32_t refusedValues = 0;
    uint32_t skippedElements = 0;  // unknown elements
};

// Finishing modes of a load.
enum : uint32_t {
    kFinishNoBegin = 0,  // leaves the target defining and skips beginDefinition
    kFinishNone = 1,     // leaves the target defining
    kFinishLayout = 2,   // finishDefinition with defaults
    kFinishReady = 3,    // endDefinition with defaults
    // Added to a mode: the load answers 0x80010012 when anything of the
    // descriptor was left out (for descriptors that must load whole).
    kLoadStrict = 0x100,
};

} // namespace MMS

// Sets the symbol table used when a load is given none. The table must
// outlive every load that uses it. A null table with a nonzero count:
// 0x80010000.
MMS::Result mms_setDefaultSymbols(const MMS::MmsSymbol* table, uint32_t count);

// Reads folder + "/" + file and defines the root named rootId from it.
MMS::Result mms_loadDefinitionXml(MMS::IDefinitionTarget* target, const char* functionName,
                                  uint32_t functionNameLength, const char* rootId, uint32_t rootIdLength,
                                  const char* folder, uint32_t folderLength, const char* file,
                                  uint32_t fileLength, uint32_t finishingMode, const MMS::MmsSymbol* symbols,
                                  uint32_t symbolCount, MMS::DescriptorLoadReport* report = nullptr);

// The same over a text in memory (up to its first NUL).
MMS::Result mms_loadDefinitionXmlText(MMS::IDefinitionTarget* target, const char* functionName,
                                      uint32_t functionNameLength, const char* rootId, uint32_t rootIdLength,
                                      const char* text, uint32_t textLength, uint32_t finishingMode,
                                      const MMS::MmsSymbol* symbols, uint32_t symbolCount,
                                      MMS::DescriptorLoadReport* report = nullptr);

// Evaluates a descriptor value text: a number, or else an integer
// expression. kind receives 0 unsigned, 1 signed, 2 float.
MMS::Result mms_evaluateDescriptorValue(OVariant* value, int32_t* kind, const char* text, uint32_t length,
                                        const MMS::MmsSymbol* symbols, uint32_t symbolCount);

namespace MMS {

// Builds a root from tables of definition records: a collection, its
// parameters, the next collection, ... every collection directly in the top
// collection.
class StructArrayParser {
public:
    enum : uint32_t { kCollection = 0, kParameter = 1 };
    struct Record {
        const char* name;
        uint32_t arraySize;
        uint32_t nodeKind;
        uint32_t type;
        const char* minimum;  // value texts, numbers only
        const char* maximum;
        const char* defaultValue;
        const char* step;
        const char* unit;     // empty or null for none
    };
    static Result defineRoot(IDefinitionTarget* target, const char* rootId, const Record* first,
                             uint32_t firstCount, const Record* second, uint32_t secondCount);
};

} // namespace MMS
