#pragma once

#include <algorithm>
#include <vector>

#include "mixport/IParameterConverter.h"
#include "utilities/UtilitiesExport.h"

class IParameter;

// An inclusive range of indexes.
struct ParameterRange {
    int first = 0;
    int last = 0;
};

// Walks a parameter's positions: every step-th index from the parameter's
// first to its last (the last can be lowered), leaving out skipped ranges, and
// at each index every sub-index from first to last.
//
// IsNewIndex is true when Next or NextIndex has just entered an index at its
// first sub-index. NextIndex stays where it is in that case, so two iterators
// kept in step by the engine (each jumping when the other starts an index)
// stay aligned by index whatever their sub-index counts are.
class UTILITIES_EXPORT ParameterIterator : public IConverterIterator {
public:
    explicit ParameterIterator(IParameter* parameter, int step = 1);
    ParameterIterator(int firstIndex, int lastIndex, int firstSubIndex, int lastSubIndex, int step = 1);
    ~ParameterIterator() override;

    void AddChannelSkip(ParameterRange range);
    void SetLastIndex(int lastIndex);
    int LastIndex() const { return lastIndex_; }

    bool IsNewIndex() override;
    ParameterPosition NextIndex() override;
    ParameterPosition First() override;
    ParameterPosition Next() override;
    bool IsValid() override;

    // Walks two iterators in step, as any two are walked (Next on both; when
    // one has just entered a new index, NextIndex on the other), calling
    // at(source position, target position) at every position until at
    // answers false. Each index of the one meets the index of the other in
    // the same place of its walk, their sub-indexes side by side from the
    // first as far as the shorter range goes. The iterators themselves are
    // left where First puts them.
    template <class AtPosition>
    static void WalkInStep(ParameterIterator& source, ParameterIterator& target, AtPosition&& at) {
        WalkInStep(source, target, at, [](int, int) { return true; });
    }
    // The same walk, with the sub-indexes of a pair of indexes visited only
    // where wanted(source index, target index) answers true; the first pair
    // of the walk is always visited.
    template <class AtPosition, class IndexWanted>
    static void WalkInStep(ParameterIterator& source, ParameterIterator& target, AtPosition&& at,
                           IndexWanted&& wanted);

private:
    bool IndexIsValid(int index) const { return index >= firstIndex_ && index <= lastIndex_; }
    // The index a step after index that is not skipped.
    int IndexAfter(int index) const { return skips_.empty() ? index + step_ : FirstIndexFrom(index + step_); }
    int FirstIndexFrom(int index) const;
    bool IsSkipped(int index) const;

    int firstIndex_;
    int lastIndex_;
    int firstSubIndex_;
    int lastSubIndex_;
    int step_;
    std::vector<ParameterRange> skips_;
    ParameterPosition position_;
    bool newIndex_ = false;
};

// One fixed position.
class UTILITIES_EXPORT ConstantIterator : public IConverterIterator {
public:
    ConstantIterator(int index, int subIndex);
    ~ConstantIterator() override;

    bool IsNewIndex() override;
    ParameterPosition NextIndex() override;
    ParameterPosition First() override;
    ParameterPosition Next() override;
    bool IsValid() override;

private:
    ParameterPosition position_;
    bool valid_ = true;
    bool newIndex_ = false;
};

template <class AtPosition, class IndexWanted>
void ParameterIterator::WalkInStep(ParameterIterator& source, ParameterIterator& target, AtPosition&& at,
                                   IndexWanted&& wanted) {
    const ParameterPosition sourceFirst = source.First();
    const ParameterPosition targetFirst = target.First();
    if (source.firstSubIndex_ > source.lastSubIndex_ || target.firstSubIndex_ > target.lastSubIndex_)
        return;
    // Sub-indexes after the first that both sides have at each index.
    const long long sharedSubIndexes =
        std::min(static_cast<long long>(source.lastSubIndex_) - source.firstSubIndex_,
                 static_cast<long long>(target.lastSubIndex_) - target.firstSubIndex_);
    bool first = true;
    for (int sourceIndex = sourceFirst.index, targetIndex = targetFirst.index;
         source.IndexIsValid(sourceIndex) && target.IndexIsValid(targetIndex);
         sourceIndex = source.IndexAfter(sourceIndex), targetIndex = target.IndexAfter(targetIndex)) {
        if (!first && !wanted(sourceIndex, targetIndex))
            continue;
        first = false;
        for (long long k = 0; k <= sharedSubIndexes; ++k)
            if (!at(ParameterPosition{sourceIndex, static_cast<int>(source.firstSubIndex_ + k)},
                    ParameterPosition{targetIndex, static_cast<int>(target.firstSubIndex_ + k)}))
                return;
    }
}
