#include "FactoryParts.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "mixport/IConversionDescription.h"
#include "mixport/IMixer.h"
#include "utilities/Exceptions.h"
#include "utilities/Parameter.h"

namespace tq::conv {

bool OptionSet(IConversionDescription* description, const char* key) {
    return description && description->option(QString::fromLatin1(key)) == 1;
}

bool Matches(const char* pattern, const std::string& label) {
    const std::size_t n = std::strlen(pattern);
    if (n > 0 && pattern[n - 1] == '*')
        return label.compare(0, n - 1, pattern, n - 1) == 0 && label.size() >= n - 1;
    return label == pattern;
}

namespace {

// Every value of a conversion asks the name tables about its label: each
// table is indexed once, by its rows' exact names, keeping the rows of a
// name in table order; where "*" ends a pattern, those rows are tried in turn.
struct RowIndex {
    std::unordered_map<std::string_view, std::vector<std::size_t>> exact;
    std::vector<std::size_t> patterns;
};

template <typename Row, typename Name>
const RowIndex& IndexOf(Table<Row> table, Name name, bool patterns) {
    static std::mutex guard;
    static std::map<std::pair<const Row*, std::size_t>, std::unique_ptr<RowIndex>> indexes;
    const std::lock_guard<std::mutex> lock(guard);
    std::unique_ptr<RowIndex>& index = indexes[{table.rows, table.size}];
    if (!index) {
        index = std::make_unique<RowIndex>();
        for (std::size_t i = 0; i < table.size; ++i) {
            const std::string_view text = name(table.rows[i]);
            if (patterns && !text.empty() && text.back() == '*')
                index->patterns.push_back(i);
            else
                index->exact[text].push_back(i);
        }
    }
    return *index;
}

}  // namespace

const char* FindOther(Table<InverseName> table, const std::string& tq, bool libraryMode) {
    const RowIndex& index = IndexOf(table, [](const InverseName& row) { return std::string_view(row.tq); }, false);
    const auto rows = index.exact.find(tq);
    if (rows == index.exact.end())
        return nullptr;
    for (std::size_t i : rows->second) {
        const InverseName& row = table.rows[i];
        if (row.mode != (libraryMode ? NameMode::SceneOnly : NameMode::LibraryOnly))
            return row.other;
    }
    return nullptr;
}

const RefusedLabel* FindRefusal(Table<RefusedLabel> table, const std::string& label, bool matrixOption) {
    const RowIndex& index = IndexOf(table, [](const RefusedLabel& row) { return std::string_view(row.label); }, true);
    const auto inForce = [&](std::size_t i) {
        const RefusedLabel& row = table.rows[i];
        return (row.when == RefuseWhen::Always || (row.when == RefuseWhen::MatrixOption && matrixOption) ||
                (row.when == RefuseWhen::NoMatrixOption && !matrixOption)) &&
               Matches(row.label, label);
    };
    // The first row in table order, whether named exactly or by a pattern.
    std::size_t first = table.size;
    const auto rows = index.exact.find(label);
    if (rows != index.exact.end())
        for (std::size_t i : rows->second)
            if (inForce(i)) {
                first = i;
                break;
            }
    for (std::size_t i : index.patterns) {
        if (i >= first)
            break;
        if (inForce(i)) {
            first = i;
            break;
        }
    }
    return first < table.size ? &table.rows[first] : nullptr;
}

EffectLayoutStep::EffectLayoutStep(IMixer* target, const std::string& ownTarget, int tqParam,
                                   Table<EffectLayoutRow> layouts, std::vector<int> unclearTypes)
    : target_(target), types_(std::move(unclearTypes)) {
    for (const EffectLayoutRow& row : layouts) {
        if (std::find(types_.begin(), types_.end(), row.type) == types_.end())
            types_.push_back(row.type);
        if (row.tqParam != tqParam)
            continue;
        Place place{row.type, row.offset, nullptr};
        if (ownTarget != row.other) {
            place.parameter.reset(OptionalParameter(target, row.other));
            if (!place.parameter)
                continue;
        }
        places_.push_back(std::move(place));
    }
}

EffectLayoutStep::~EffectLayoutStep() = default;

int EffectLayoutStep::Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) {
    const int type = dependentValues.empty() ? 0 : dependentValues[0];
    if (std::find(types_.begin(), types_.end(), type) == types_.end())
        return value;
    for (const Place& place : places_) {
        if (place.type != type)
            continue;
        if (!place.parameter)
            return value + place.offset;
        context.writeValue = false;
        try {
            target_->SetValue(place.parameter.get(), context.targetIndex, value + place.offset,
                              place.parameter->SubIndexStart());
        } catch (MixerException* e) {
            delete e;  // a value the target refuses is left out, as any other write
        }
        return value;
    }
    context.writeValue = false;
    return value;
}

namespace {
constexpr int kEffectMount = 3;
}  // namespace

MountFirstStep::MountFirstStep(IMixer* target, bool libraryMode)
    : target_(target), mount_(OptionalParameter(target, "kRackMount/kRackMountType")), libraryMode_(libraryMode) {}

MountFirstStep::~MountFirstStep() = default;

int MountFirstStep::Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) {
    if (!mount_ || dependentValues.empty() || (libraryMode_ && context.sourceIndex != 0 && context.targetIndex != 0))
        return value;
    try {
        if (target_->GetValue(mount_.get(), context.sourceIndex, mount_->SubIndexStart()) != dependentValues[0])
            target_->SetValue(mount_.get(), context.sourceIndex, dependentValues[0], mount_->SubIndexStart());
    } catch (MixerException* e) {
        delete e;  // the mount label itself meets the refusal and counts it
    }
    return value;
}

int OneSidedGeqStep::Convert(int value, const std::vector<int>& dependentValues, ConversionContext& context) {
    constexpr int kOnRight = 4;
    if (context.sourceSubIndex == kOnRight && !dependentValues.empty() && dependentValues[0] == 0)
        context.writeValue = false;
    return value;
}

int FirstSetEffectMountStep::Convert(int value, const std::vector<int>&, ConversionContext& context) {
    if (context.sourceIndex < kFirstSecondSetRack && value == kEffectMount)
        context.writeValue = false;
    return value;
}

}  // namespace tq::conv
