#include "ConsoleModel.h"

#include "olib_string.h"

namespace vega {

namespace {
const ConsoleModelRow kRows[CConsoleModel::kModelCount + 1] = {
    {"TQ9     ", kSeriesTQ, 0}, {"TQ6     ", kSeriesTQ, 1}, {"TQ2     ", kSeriesTQ, 2},
    {"WB9     ", kSeriesWB, 3}, {"WB2     ", kSeriesWB, 4}, {"", kSeriesNone, -1},
};
}  // namespace

const ConsoleModelRow& CConsoleModel::Row(uint32_t row)
{
    return kRows[row < kModelCount ? row : kModelCount];
}

uint32_t CConsoleModel::SelectModelByName(const char* name)
{
    if (!name) return kModelSelectFailed;
    for (uint32_t i = 0; i < kModelCount; ++i) {
        if (olib_strcmp(name, kRows[i].name) == 0) {
            current_ = &kRows[i];
            return 0;
        }
    }
    return kModelSelectFailed;
}

uint32_t CConsoleModel::SelectModel(uint32_t row)
{
    if (row < kModelCount) {
        current_ = &kRows[row];
        return 0;
    }
    current_ = &kRows[kModelCount];
    return kModelSelectFailed;
}

int32_t CConsoleModel::GetModelSeries() const
{
    // No model counts as the TQ series.
    return current_->series == kSeriesNone ? kSeriesTQ : current_->series;
}

bool CConsoleModel::IsTQSeries() const
{
    return current_->series == kSeriesTQ || current_->series == kSeriesNone;
}

bool CConsoleModel::IsWBSeries() const
{
    return current_->series == kSeriesWB;
}

}  // namespace vega
