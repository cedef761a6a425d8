#include "TqParamTable.h"

#include <algorithm>

namespace tq {

extern const TqParamRow kTqParamRows[];
extern const uint32_t kTqParamRowCount;

std::span<const TqParamRow> TqParameterRows()
{
    return {kTqParamRows, kTqParamRowCount};
}

const TqParamRow* FindTqParameter(std::string_view name)
{
    const auto rows = TqParameterRows();
    const auto it = std::lower_bound(rows.begin(), rows.end(), name,
                                     [](const TqParamRow& row, std::string_view n) { return row.name < n; });
    return it != rows.end() && it->name == name ? &*it : nullptr;
}

}  // namespace tq
