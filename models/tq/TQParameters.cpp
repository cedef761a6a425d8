#include "TQParameters.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "SceneLayout.h"

namespace tq {
namespace {

struct Table {
    std::vector<ParameterRow> rows;
    std::unordered_map<std::string_view, int> byName;
};

const Table& TheTable()
{
    static const Table table = [] {
        Table t;
        for (uint32_t r = 0; r < scene::kRowCount; ++r) {
            const scene::SceneRow& row = scene::kRows[r];
            if (scene::kRowNames[r][0] == 0)
                continue;
            t.rows.push_back({scene::kRowNames[r], row.element, 0, uint16_t(row.count - 1), row.first, row.last});
        }
        // The Coral rack: eight slots; name, bypass L/R, 64 values L and R.
        t.rows.push_back({"kCoralEffect", kCoralEffectElement, 0, 7, 0, 133});
        for (size_t i = 0; i < t.rows.size(); ++i)
            t.byName.emplace(t.rows[i].name, int(i));
        return t;
    }();
    return table;
}

} // namespace

const ParameterRow* FindParameter(std::string_view name, int* id)
{
    const Table& t = TheTable();
    const auto it = t.byName.find(name);
    if (it == t.byName.end())
        return nullptr;
    if (id)
        *id = it->second;
    return &t.rows[size_t(it->second)];
}

const ParameterRow* ParameterById(int id)
{
    const Table& t = TheTable();
    return id >= 0 && size_t(id) < t.rows.size() ? &t.rows[size_t(id)] : nullptr;
}

} // namespace tq
