// The defaults a descriptor cannot hold: names that count with the channel,
// band frequencies scaled like their parameter, pan types that follow the
// stereo relation, the unit's mode name, and the like. The memory asks the
// node before it takes a descriptor's default; device control has the node
// write its defaults into a root.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "LinkTables.h"
#include "MMSPluginAddressSet.h"
#include "MMSPluginNode.h"

class SysInfo;

namespace MMS {
class IField;
}

namespace ParameterLink {

// What a default rule is given besides its output.
struct DefaultContext {
    MMS::IField* field;
    const uint32_t* ids;
    const uint32_t* indices;
    uint32_t levels;  // of the matched row
    SysInfo* sysInfo;
    struct BusTypeCache* busTypes;
};

struct BusTypeCache {
    bool resolved = false;
    bool usable = false;
    uint32_t ids[5] = {};
    uint32_t levels = 0;
    uint32_t maxLength = 0;
};

// Computes one default; a failure means "no default" (the value may still
// hold a fallback the rule set).
uint32_t computeDefault(tables::DefaultRule rule, OVariant* value, const DefaultContext& context);

// The rows of a root kind's default table by their node ids.
class DefaultInfoHolder {
public:
    explicit DefaultInfoHolder(uint32_t kind) : kind_(kind) {}
    uint32_t build(MMS::CollectionWrapper* access);
    // The row of the longest prefix of ids that names one; null for none.
    const tables::DefaultRow* find(const uint32_t* ids, uint32_t levels, uint32_t* matched) const;
    struct Row {
        const tables::DefaultRow* row;
        AddressEntry entry;
    };
    const std::vector<Row>& rows() const { return rows_; }
    const std::map<NodeIdKey, const Row*>& byIds() const { return byIds_; }

private:
    uint32_t kind_;
    std::vector<Row> rows_;
    std::map<NodeIdKey, const Row*> byIds_;
};

class DefaultPlugin : public MMSPluginNode {
public:
    DefaultPlugin(MMS::IField* field, uint32_t kind, SysInfo* sysInfo);
    ~DefaultPlugin() override;

    uint32_t init() override;
    uint32_t onGetDefault(OVariant* value, uint32_t parentIndex, const NodeAddress& address,
                          MMS::MMS_PLUGIN_STRUCT* context) override;
    // Writes the defaults of every row at or below path (the whole root for a
    // null path) into the field; the given indices fix the first levels.
    uint32_t applyDefaults(MMS::IField* field, const char* path, uint32_t length, const uint32_t* indices,
                           uint32_t indexCount);
    bool isBuilt() const { return built_; }

private:
    void applyRow(MMS::IField* field, const DefaultInfoHolder::Row& row, uint32_t* at, uint32_t level,
                  uint32_t fixedLevels);

    MMS::IField* field_;
    uint32_t kind_;
    SysInfo* sysInfo_;
    std::unique_ptr<DefaultInfoHolder> holder_;
    BusTypeCache busTypes_;
    bool built_ = false;
};

// The default table of a root kind (0, 1, 4, 149, 151); null for another kind.
const tables::DefaultRow* defaultTableOf(uint32_t kind, uint32_t* count);

} // namespace ParameterLink
