#include "utilities/ParameterIterator.h"

#include <algorithm>

#include "mixport/IParameter.h"

ParameterIterator::ParameterIterator(IParameter* parameter, int step)
    : ParameterIterator(parameter->GetStart(), parameter->GetEnd(), parameter->SubIndexStart(),
                        parameter->SubIndexEnd(), step) {}

ParameterIterator::ParameterIterator(int firstIndex, int lastIndex, int firstSubIndex, int lastSubIndex, int step)
    : firstIndex_(firstIndex),
      lastIndex_(lastIndex),
      firstSubIndex_(firstSubIndex),
      lastSubIndex_(lastSubIndex),
      step_(std::max(step, 1)) {
    position_ = {FirstIndexFrom(firstIndex_), firstSubIndex_};
}

ParameterIterator::~ParameterIterator() = default;

void ParameterIterator::AddChannelSkip(ParameterRange range) { skips_.push_back(range); }

void ParameterIterator::SetLastIndex(int lastIndex) { lastIndex_ = lastIndex; }

bool ParameterIterator::IsSkipped(int index) const {
    return std::any_of(skips_.begin(), skips_.end(),
                       [index](const ParameterRange& r) { return index >= r.first && index <= r.last; });
}

// The first index from index on (in steps) that is not skipped.
int ParameterIterator::FirstIndexFrom(int index) const {
    while (index <= lastIndex_ && IsSkipped(index))
        index += step_;
    return index;
}

bool ParameterIterator::IsValid() {
    return position_.index >= firstIndex_ && position_.index <= lastIndex_ && firstSubIndex_ <= lastSubIndex_ &&
           position_.subIndex <= lastSubIndex_;
}

ParameterPosition ParameterIterator::First() {
    position_ = {FirstIndexFrom(firstIndex_), firstSubIndex_};
    newIndex_ = false;
    return position_;
}

ParameterPosition ParameterIterator::Next() {
    if (!IsValid())
        return position_;
    if (position_.subIndex < lastSubIndex_) {
        ++position_.subIndex;
        newIndex_ = false;
    } else {
        position_ = {FirstIndexFrom(position_.index + step_), firstSubIndex_};
        newIndex_ = true;
    }
    return position_;
}

ParameterPosition ParameterIterator::NextIndex() {
    if (!IsValid() || newIndex_)
        return position_;
    position_ = {FirstIndexFrom(position_.index + step_), firstSubIndex_};
    newIndex_ = true;
    return position_;
}

bool ParameterIterator::IsNewIndex() { return newIndex_; }

ConstantIterator::ConstantIterator(int index, int subIndex) : position_{index, subIndex} {}
ConstantIterator::~ConstantIterator() = default;

bool ConstantIterator::IsNewIndex() { return newIndex_; }

ParameterPosition ConstantIterator::NextIndex() {
    valid_ = false;
    newIndex_ = true;
    return position_;
}

ParameterPosition ConstantIterator::First() {
    valid_ = true;
    newIndex_ = false;
    return position_;
}

ParameterPosition ConstantIterator::Next() {
    valid_ = false;
    newIndex_ = true;
    return position_;
}

bool ConstantIterator::IsValid() { return valid_; }
