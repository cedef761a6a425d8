// Which subtrees of which fields a library kind touches (scope entries), and
// the parameter copy that carries the copy list of a kind's row from the
// library's field data into the live fields, the last step of a recall.
//
// Scope lists come from the copy entries of the kind's templates, with the
// substitution of the variant applied: kind 6 variants 1 to 4 (the input
// port kinds; the head-amp port is a placeholder, so they share the kind's
// list), kind 1 variants 5 to 7 ("Mix/Matrix/Stereo", "PEQ on GEQ",
// "Monitor/Cue"), kind 2 variants 8 to 13 (the six dynamics types), kind 17
// variants 14 to 19 (the port-to-port subtypes). Filter lists are the kind's
// filter templates; a "#All..." index in a template stands for every element.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "address/MMSAddress.h"
#include "contents/CustomLibraryText.h"
#include "contents/ParameterSetTables.h"
#include "filters/AbstractFilter.h"

namespace MMSFUNC {

class FieldCollection;
class FieldData;
class ISceneFilterImpl;
class LibraryFilterSet;

struct LibraryScopeEntry {
    uint32_t fieldIndex = 166;
    std::string path;  // node names below the root, no indices
    MMSAddress address;
    AbstractFilter filter;
    // False when an element the template names lies outside the console's
    // arrays (a channel or bank it does not have): the address then points
    // at another element.
    bool indicesFit = true;
};

// Usage bits of a scope filter template.
enum ScopeUsage : uint32_t { kScopeUsageStore = 0, kScopeUsageClear = 1, kScopeUsageRecall = 2 };

uint32_t parseTemplateAddress(uint32_t* fieldIndex, std::string* path, MMSAddress* address,
                              FieldCollection* collection, const std::string& templ, const PlaceholderTextMap& map,
                              bool* indicesFit = nullptr);
inline constexpr uint32_t kFocusLibraryKind = 23;
// The scope templates of (variant, kind): empty when the kind has none.
std::vector<std::string> scopeTemplatesOf(uint32_t kind, uint32_t variant);
// Puts a cleared filter of the field into filter (which must hold no bitmap
// yet), as filter->create(collection, fieldIndex, false) would: a copy of one
// made earlier for the same layout where there is one.
uint32_t createClearedScopeFilter(AbstractFilter* filter, FieldCollection* collection, uint32_t fieldIndex);
uint32_t buildScopeFilter(const PlaceholderTextMap& map, LibraryScopeEntry* entry, uint32_t kind,
                          FieldCollection* collection, uint32_t usageBit);
uint32_t buildScopeEntries(const PlaceholderTextMap& map, uint32_t kind, std::vector<LibraryScopeEntry>* entries,
                           FieldCollection* collection, uint32_t variant, uint32_t usageBit, bool withFilters);

// The parameter copy. 0, or 0x80000000 when the kind has no row or copy list
// for the patterns; failures of single subtrees are ORed into the result.
// An element whose index lies past its array is never copied (its address
// would name another channel): it is counted and named in the report when
// one is given, else it fails the copy.
uint32_t copyParameterSets(uint32_t kind, FieldCollection* collection, const char* firstPattern,
                           const char* secondPattern, const PlaceholderMap& map, std::vector<FieldData>* fieldData,
                           LibraryFilterSet* libraryFilters, ISceneFilterImpl* recallFilter, bool refresh,
                           CustomLibraryReadReport* report = nullptr);
uint32_t copyParameterSet(uint32_t kind, FieldCollection* collection, std::vector<FieldData>* fieldData,
                          LibraryFilterSet* libraryFilters, ISceneFilterImpl* recallFilter, const std::string& path,
                          const PlaceholderMap& map, CustomLibraryReadReport* report = nullptr);
uint32_t copyParameterSubtree(FieldCollection* collection, std::vector<FieldData>* fieldData, uint32_t fieldIndex,
                              const AbstractFilter* filter, const std::string& rest, const PlaceholderMap& map,
                              uint32_t depth, CustomLibraryReadReport* report = nullptr);
uint32_t restoreFieldSubtree(const FieldData& data, MMS::IField* live, const char* rootId, const MMSAddress& address,
                             const AbstractFilter* filter);

} // namespace MMSFUNC
