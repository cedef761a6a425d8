// Rule tables resolved against the console's fields once at initialisation,
// and the evaluation of the channel tree and the simple item into the flags
// of a scene-field filter set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "filters/AbstractFilter.h"
#include "filters/FocusTables.h"

namespace MMSFUNC {

struct ResolvedRow {
    const RuleRow* rule = nullptr;
    FilterAddress address;  // empty for a row without path
};

struct ResolvedCategory {
    ResolvedRow row;
    std::vector<ResolvedRow> targets;
};

struct ResolvedChannelRule {
    ResolvedRow row;
    std::vector<ResolvedCategory> categories;
};

struct ResolvedSimpleItem {
    ResolvedRow row;
    std::vector<ResolvedRow> targets;
};

// Resolves rows by path: "#Filter" becomes the filter's name, field -1 the
// filter's own field; the rows of every I/O rack unit share the first unit's
// field, the two CSIO units the first CSIO field.
class AddressHelper {
public:
    AddressHelper(FieldCollection* source, const char* filterName, MMS::IField* ownField)
        : source_(source), filterName_(filterName != nullptr ? filterName : ""), ownField_(ownField)
    {
    }
    // Each answers 0, or 0x80000000 with the table left empty when a row's
    // field or path is missing.
    uint32_t resolve(const ChannelRule* rules, uint32_t count, std::vector<ResolvedChannelRule>* out);
    uint32_t resolve(const SimpleItemRule& rule, ResolvedSimpleItem* out);

private:
    uint32_t resolveRow(const RuleRow& rule, ResolvedRow* out);

    FieldCollection* source_;
    std::string filterName_;
    MMS::IField* ownField_;
};

// One evaluation step over a target set: value true keeps the marked
// elements out, false lets them through.
class FilterHelper {
public:
    FilterHelper(SceneFieldFilterSet* target, bool value) : target_(target), value_(value) {}

    uint32_t applyChannelTree(const std::vector<ResolvedChannelRule>& tree);
    uint32_t applySimpleItem(const ResolvedSimpleItem& item);

private:
    uint32_t applyCategory(const ResolvedCategory& category, uint32_t channel, bool selected);
    uint32_t applyRow(const ResolvedRow& row, uint32_t channel, uint32_t sub);
    uint32_t markAddress(uint32_t fieldIndex, const FilterAddress& address);

    SceneFieldFilterSet* target_;
    bool value_;
};

// count flags of a row's parameter over the level `level`, starting at the
// index fixed gives that level (every level at fixed's index, or 0).
uint32_t readFlags(const FilterAddress& address, uint32_t level, uint32_t count, const uint32_t* fixed,
                   std::vector<uint8_t>* flags);
uint32_t arraySizeAt(const FilterAddress& address, uint32_t level);

} // namespace MMSFUNC
