// Every KX40 parameter row, at its first and last index, through the model
// data collection of a UI side: the address the KX40 model builds resolves,
// the fresh memory holds the default, and a different value in range is
// written and read back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CollectionBuilder.h"
#include "ModelDefineInterface.h"
#include "ModelResults.h"
#include "olib_OVariant.h"
#include "support/ConsoleRegistry.h"
#include "support/StandInRegistry.h"

using namespace ModelFramework;

namespace {

struct Row {
    std::string name;
    int id, first, last, sub;
    std::string type;
};

std::vector<Row> readRows()
{
    std::ifstream in(KX40_PARAMETER_ROWS);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Row row;
        fields >> row.name >> row.id >> row.first >> row.last >> row.sub >> row.type;
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> split(const std::string& name)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        parts.push_back(name.substr(start, slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

std::string join(const std::vector<std::string>& parts)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "/" : "") + parts[i];
    return out;
}

// The KX40 model's three address rules: the index on the first collection;
// on the second level below a first collection of index 0 (automixer and
// surround bus assignment); the plug-in rule of rack and slot.
std::string addressOf(const std::string& name, int index)
{
    std::vector<std::string> parts = split(name);
    if (name.find("/Mixing/TollandAutomixer/") == 0 || name == "/Mixing/Surround/BusAssign/Assign:0") {
        parts[2] += ":0";
        parts[3] += ":" + std::to_string(index);
    } else if (name.find("/CoralRack/CoralRack2/PlugIn") == 0) {
        // The converter chooses rack and slot as it packs the racks; any
        // of them addresses the same tree.
        parts[2] += ":" + std::to_string(index);
        parts[3] = "PlugIn:" + std::to_string(index % 16);
    } else {
        parts[2] += ":" + std::to_string(index);
    }
    return join(parts);
}

OVariant otherValue(const OVariant& value, const OVariant& min, const OVariant& max)
{
    if (value.getType() == OVariant::TYPE_STRING)
        return OVariant(std::string(value.getString()) == "kx" ? "xk" : "kx", 2);
    const bool isSigned = value.getType() == OVariant::TYPE_INT;
    const int64_t v = isSigned ? int64_t(int32_t(value.getInteger())) : int64_t(value.getInteger());
    const int64_t lo = isSigned ? int64_t(int32_t(min.getInteger())) : int64_t(min.getInteger());
    const int64_t hi = isSigned ? int64_t(int32_t(max.getInteger())) : int64_t(max.getInteger());
    // A neighbour of the fresh value: the links keep some parameters inside a
    // narrower range than the descriptor's (a GEQ band's gain within its
    // rack's limit, a paired channel's relation), and a value they legitimately
    // pull back would not show whether the write took.
    const int64_t other = v < hi ? v + 1 : (v > lo ? v - 1 : v);
    return isSigned ? OVariant(int(other)) : OVariant(unsigned(other));
}

TEST(ParameterRows, EveryRowResolvesReadsItsDefaultAndTakesAnotherValue)
{
    const std::vector<Row> rows = readRows();
    ASSERT_EQ(1432u, rows.size());
    nimbus_test::ConsoleRegistry registry;
    ASSERT_TRUE(registry.boot());
    nimbus_test::ScopedRegistry scope(&registry);
    UI::ModelDefineInterface define;
    ModelCoreCollectionBuilder builder(12, &define, 1, nullptr);
    ASSERT_EQ(0u, builder.build(true));
    IModelDataCollection& collection = *builder.getCollection();

    std::vector<std::pair<const Row*, std::string>> addresses;
    for (const Row& row : rows) {
        addresses.emplace_back(&row, addressOf(row.name, row.first));
        if (row.last != row.first)
            addresses.emplace_back(&row, addressOf(row.name, row.last));
    }
    // Defaults first, over the fresh memories: a later row may name an
    // element an earlier one wrote.
    int unresolved = 0, notDefault = 0;
    for (const auto& [row, address] : addresses) {
        const OVariant value = collection.getValue(address.c_str(), 0, false);
        const OVariant def = collection.getDefaultValue(address.c_str(), 0);
        if (!value.isValid() || !def.isValid()) {
            ADD_FAILURE() << address << " does not resolve";
            ++unresolved;
            continue;
        }
        const bool isText = value.getType() == OVariant::TYPE_STRING;
        EXPECT_EQ(isText, row->type == "string") << address << " " << row->type;
        if (!(value == def)) {
            ADD_FAILURE() << address << " holds other than its default";
            ++notDefault;
        }
    }
    EXPECT_EQ(0, unresolved);
    EXPECT_EQ(0, notDefault);

    for (const auto& [row, address] : addresses) {
        const OVariant value = collection.getValue(address.c_str(), 0, false);
        if (!value.isValid())
            continue;
        const OVariant other = otherValue(value, collection.getMinValue(address.c_str(), 0),
                                          collection.getMaxValue(address.c_str(), 0));
        ASSERT_FALSE(failed(collection.setValue(address.c_str(), 0, other, false, 0))) << address;
        const OVariant back = collection.getValue(address.c_str(), 0, false);
        if (other.getType() == OVariant::TYPE_STRING)
            EXPECT_STREQ(other.getString(), back.getString()) << address;
        else
            EXPECT_EQ(other.getInteger(), back.getInteger()) << address;
    }
}

} // namespace
