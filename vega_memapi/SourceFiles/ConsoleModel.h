// The consoles one memory description serves, and which one a memory stands
// for. Each memory keeps its own selection (no process-wide current model).
#pragma once

#include <cstdint>

namespace vega {

enum : int32_t { kSeriesNone = -1, kSeriesTQ = 10, kSeriesWB = 11 };
constexpr uint32_t kModelSelectFailed = 0x80000000u;

struct ConsoleModelRow {
    const char* name;  // eight characters, space-padded
    int32_t series;
    int32_t index;
};

class CConsoleModel {
public:
    static constexpr uint32_t kModelCount = 5;
    // The five models in index order, then the no-model row.
    static const ConsoleModelRow& Row(uint32_t row);

    // Compares with the five names in index order; on no match keeps the current model.
    uint32_t SelectModelByName(const char* name);
    // Selects one of the five rows; any other row selects no model and fails.
    uint32_t SelectModel(uint32_t row);
    const char* GetModelName() const { return current_->name; }
    int32_t GetModelSeries() const;
    bool IsTQSeries() const;
    bool IsWBSeries() const;
    int32_t GetModelIndex() const { return current_->index; }

private:
    const ConsoleModelRow* current_ = &Row(kModelCount);
};

}  // namespace vega
