// The custom-library text: how a library item keeps the parameters its kind
// lists, in the "#HALDEN CUSTOM LIBRARY" block of its file. The text names
// parameters by the templates of the kind's parameter-set row and writes an
// array of channels, bands or ports as nested counted blocks:
//
//   N                       entries of the row's text list
//   <PRM>                   per entry: "<PRM>", then either "</PRM>" (the
//   template                entry does not apply) or the template as in
//   <LEAF> or <NODE>        the table, one node block and "</PRM>"
//   #AllInput               the placeholder the block enumerates (or empty)
//   2                       its count (1 without a placeholder)
//   Str                     leaf: the type once, then one value per index
//   ch 1
//   ch 2
//   </LEAF>
//   </PRM>
//
// Types: "Int" (%d), "UInt" (%u), "Str" (backslash and line feed escaped),
// "Float" (%.9g), "Unknown" or an empty line (nothing to carry). Older texts
// (no "Float", only line feeds escaped) read the same.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "contents/ParameterSetTables.h"

namespace MMSFUNC {

class FieldCollection;
class FieldData;
class LibraryFilterSet;

inline constexpr const char* kHaldenCustomLibraryTag = "#HALDEN CUSTOM LIBRARY";
inline constexpr uint32_t kCustomLibraryCountLimit = 1000;
inline constexpr uint32_t kCustomLibraryDepthLimit = 4;
// A text whose structure is broken (a closing line where a placeholder or a
// count belongs, a count above the limit, nesting too deep).
inline constexpr uint32_t kCustomLibraryMalformed = 0x80000003u;

// What a read applied and what it had to leave out. An element whose index
// lies past its array at the destination is refused and named: written at
// the index the array does have, it would land on another channel.
struct CustomLibraryReadReport {
    uint32_t applied = 0;
    uint32_t refused = 0;
    std::vector<std::string> outsideArrays;
};
// The refusal of an element whose index lies past its array.
inline constexpr uint32_t kCustomLibraryOutsideArray = 0x80000004u;

// Builds the text of a kind's row from the live (or, with useDefaults, the
// default) values. 0, or the first failure; the text is then incomplete.
uint32_t writeCustomLibraryText(std::string* text, uint32_t kind, const char* firstPattern, const char* secondPattern,
                                const PlaceholderMap& map, FieldCollection* collection, bool useDefaults);
// Appends one node block for an expanded path.
uint32_t writeCustomLibraryNode(std::string* text, FieldCollection* collection, const std::string& path,
                                const PlaceholderMap& map, uint32_t depth, bool useDefaults);
// One element rendered as type and value line contents (both empty when the
// path does not resolve or the value cannot be read).
uint32_t readCustomLibraryLeafValue(const std::string& path, FieldCollection* collection, std::string* type,
                                    std::string* value, bool useDefaults);

// Parses a text and writes every value into the field data of its field
// (fieldData: one entry per field of the collection). Each value written
// clears its flags in the filter set's filter of that field (when a set is
// given). useKindFilter lets the kind's address filter judge each element.
uint32_t readCustomLibraryText(const char* text, uint32_t length, uint32_t kind, FieldCollection* collection,
                               std::vector<FieldData>* fieldData, LibraryFilterSet* filters,
                               const char* firstPattern, const char* secondPattern, const PlaceholderMap& map,
                               bool useKindFilter, CustomLibraryReadReport* report = nullptr);
// kCustomLibraryOutsideArray, with nothing written, for an element whose
// index lies past its array.
uint32_t applyCustomLibraryValue(LibraryFilterSet* filters, const std::string& valueText, FieldCollection* collection,
                                 std::vector<FieldData>* fieldData, const std::string& path,
                                 const std::string& typeText, AddressFilterCallback addressFilter);

std::string escapeCustomLibraryString(const char* text);
std::string unescapeCustomLibraryString(const std::string& text);

} // namespace MMSFUNC
