#include "TQParameters.h"

namespace tq {

const ParameterRow* FindParameter(std::string_view name, int* id)
{
    const ParameterRow* row = FindTqParameter(name);
    if (row && id)
        *id = int(row - TqParameterRows().data());
    return row;
}

const ParameterRow* ParameterById(int id)
{
    // The table is built in: its place and length never change.
    static const auto rows = TqParameterRows();
    return id >= 0 && size_t(id) < rows.size() ? &rows[size_t(id)] : nullptr;
}

} // namespace tq
