#pragma once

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

private:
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
