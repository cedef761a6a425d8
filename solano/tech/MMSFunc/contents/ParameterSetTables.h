// The parameter-set tables of the library kinds and the template machinery
// built on them. A template is a memory path with placeholders, such as
// "/Mixing/#ChType:#Ch/PEQ:0/Bank:#BankNo/Band:#AllBand/Gain:0"; a placeholder
// map turns it into a concrete path with element indices. Keys beginning
// "#All" are counts expanded level by level by the callers; other keys are
// replaced by their values; a value containing "INVALID" marks a template
// that does not apply.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "olib_OVariant.h"

namespace MMS {
class IField;
class IMutex;
}

namespace MMSFUNC {

class FieldCollection;
class MMSAddress;

struct ParameterSetRow {
    const char* firstName;
    const char* secondName;
    uint32_t textCount;
    const char* const* texts;  // kept by a library item as custom-library text
    uint32_t copyCount;
    const char* const* copies;  // subtrees a recall copies into the console
};

struct SubstitutionPair {
    const char* from;
    const char* to;
};

struct SubstitutionRow {
    const char* name;
    uint32_t pairCount;
    const SubstitutionPair* pairs;
};

// A filter template of a kind's scope entries, applying to the usages whose
// bit (0, 1, 2) is set in the mask.
struct ScopeFilterTemplate {
    const char* path;
    uint32_t usageMask;
};

// Judges the current value at an address on a recall (the patch kinds).
using AddressFilterCallback = bool (*)(const MMSAddress& address);

struct ParameterSetTable {
    uint32_t rowCount;
    const ParameterSetRow* rows;
    uint32_t substitutionCount;
    const SubstitutionRow* substitutions;
    AddressFilterCallback addressFilter;
    uint32_t scopeFilterCount;
    const ScopeFilterTemplate* scopeFilters;
};

// Element predicates of the patch kinds, on the port code at the address
// (an unreadable value counts as false): output patch (kind 14), direct-out
// patch (kind 16) and recording patch (kind 18, ours: recording and Dante
// ports).
bool isOutputPatchSourceAddress(const MMSAddress& address);
bool isDirectOutPatchSourceAddress(const MMSAddress& address);
bool isRecordingPatchSourceAddress(const MMSAddress& address);
// The element predicate a kind's scope filter takes for usage 2; null when none.
AddressFilterCallback elementPredicateOfKind(uint32_t kind);

inline constexpr uint32_t kParameterSetTableCount = 91;
extern const ParameterSetTable kParameterSetTables[kParameterSetTableCount];

// Placeholder maps: ordered by key bytes; only string values take part in
// expansion.
using PlaceholderMap = std::map<std::string, OVariant>;
using PlaceholderTextMap = std::map<std::string, std::string>;

inline constexpr uint32_t kTemplateNotApplicable = 0x80000001u;

// Kind above 90 or a missing output: 0x80000000. No row matches: 0 with the
// outputs empty.
uint32_t selectParameterSetRow(uint32_t kind, const char* firstPattern, const char* secondPattern,
                               uint32_t* textCount, const char* const** texts, uint32_t* copyCount,
                               const char* const** copies);
uint32_t selectSubstitutionRow(uint32_t kind, const char* firstPattern, uint32_t* pairCount,
                               const SubstitutionPair** pairs);
// Replaces the first occurrence of the first pair's "from" text that occurs.
uint32_t applySubstitution(std::string* text, uint32_t pairCount, const SubstitutionPair* pairs);
void replaceAll(std::string* text, const std::string& what, const std::string& by);
// 0, or kTemplateNotApplicable.
uint32_t expandTemplate(std::string* path, const std::string& templ, const char* channelKind,
                        const PlaceholderMap& map);

uint32_t makePlaceholderTextMap(PlaceholderTextMap* target, const PlaceholderMap& source, const char* channelKind);
void setChannelPlaceholder(PlaceholderMap* map, uint32_t channel);
uint32_t setPortPlaceholders(PlaceholderMap* map, const char* fieldName, uint32_t slot, uint32_t port);
void setUnitPortPlaceholders(PlaceholderMap* map, uint32_t unit, uint32_t port);
uint32_t getChannelPlaceholder(const PlaceholderMap& map);
uint32_t getPlaceholderNumber(const PlaceholderMap& map, const char* key, uint32_t* out);
uint32_t getRackPlaceholders(const PlaceholderMap& map, uint32_t* rack, uint32_t* slot, uint32_t* side);
// A map entry's text, or null when absent or not a string.
const char* placeholderText(const PlaceholderMap& map, const char* key);
void setPlaceholder(PlaceholderMap* map, const char* key, const char* text);

// Root name to field index: 166 (no field) for an unknown name with result 0;
// a malformed "TARN" or "CSIO" name fails.
uint32_t getFieldIndexOfRoot(const char* rootName, uint32_t* index);
// The fixed map of the template parser: "Processing" forms of the I/O roots
// only; 166 for any other name.
uint32_t fixedFieldIndexOfRoot(const std::string& rootName);
// "/root/rest": 0x80000000 without a second "/".
uint32_t splitRootPath(const std::string& path, std::string* rootName, std::string* rest);
// Strips the ":index" parts into indices and resolves the names into node ids.
uint32_t resolveIndexedPath(uint32_t* ids, uint32_t* indices, uint32_t* levels, uint32_t maxLevels,
                            MMS::IField* field, const std::string& path, const char* rootId);
bool useSetupRoot(uint32_t kind, const char* firstPattern, const PlaceholderMap& map);

// Holds every field of the collection for writing, in one lock order. A
// lock refused gives back what was taken and is answered: nothing is held.
uint32_t lockFieldCollectionForWrite(FieldCollection* collection);
uint32_t unlockFieldCollectionForWrite(FieldCollection* collection);

// The same hold, kept by its holder: the locks are looked up once (finding
// every field of a console by name is far from free) and exactly the locks
// taken are given back, in reverse order, by release() or at the end of
// the holder, even should the collection name other fields meanwhile.
class FieldCollectionWriteHold {
public:
    FieldCollectionWriteHold() = default;
    ~FieldCollectionWriteHold() { release(); }
    FieldCollectionWriteHold(const FieldCollectionWriteHold&) = delete;
    FieldCollectionWriteHold& operator=(const FieldCollectionWriteHold&) = delete;

    // 0, or the refusal of a lock: nothing is held then. A hold already
    // taken is refused (kResultFailed) and stays as it was.
    uint32_t take(FieldCollection* collection);
    void release();
    bool isHeld() const { return held_; }

private:
    std::vector<MMS::IMutex*> mutexes_;
    bool held_ = false;
};

// "%u" into a 16-byte buffer.
std::string decimalText(uint32_t value);

} // namespace MMSFUNC
