// Channel and parameter selectors: which channels and which parameter
// groups a recall rule covers, read from the memory when constructed, and
// the applier that sets or clears the protection bits they select.
#pragma once

#include <cstdint>
#include <vector>

#include "Jn8sMemory.h"

namespace jn8s {

// A parameter list: triples {element, first, last} ended by element -1; -1 as
// first means 0, as last the element's last parameter.
using ParamList = const int16_t*;

// Bits or values of up to 56 channels inline, more on the heap.
template <typename T>
class InlineArray {
public:
    void Resize(uint32_t n)
    {
        size_ = n;
        if (n > 56) heap_.assign(n, T{});
    }
    T& operator[](uint32_t i) { return size_ > 56 ? heap_[i] : inline_[i]; }
    const T& operator[](uint32_t i) const { return size_ > 56 ? heap_[i] : inline_[i]; }

private:
    uint32_t size_ = 0;
    T inline_[56] = {};
    std::vector<T> heap_;
};

class TChSelector {
public:
    virtual ~TChSelector() = default;
    virtual bool IsSelected(uint32_t channel) const = 0;
    virtual uint32_t GetCount() const = 0;
};

class TLinearChSelector : public TChSelector {
public:
    TLinearChSelector(CElement* const* elements, uint32_t source, uint32_t parameter, uint32_t offset);
    bool IsSelected(uint32_t channel) const override;
    uint32_t GetCount() const override { return count_ > offset_ ? count_ - offset_ : 0; }

protected:
    uint32_t count_ = 0;
    uint32_t offset_ = 0;
    InlineArray<uint8_t> bits_;
};

class TSafeChSelectorStrip : public TLinearChSelector {
public:
    TSafeChSelectorStrip(CElement* const* elements, uint32_t strip, uint32_t stripParameter, uint32_t source,
                         uint32_t parameter, uint32_t offset);
    bool IsSelected(uint32_t channel) const override;

private:
    uint32_t stripCount_ = 0;
    InlineArray<uint8_t> strip_;
};

class TPrmSelector {
public:
    TPrmSelector(const ParamList* lists, uint32_t count) : lists_(lists), count_(count) {}
    virtual ~TPrmSelector() = default;
    virtual bool IsSelected(uint32_t channel, uint32_t entry) const = 0;
    uint32_t GetCount() const { return count_; }
    ParamList GetParam(uint32_t entry) const { return entry < count_ ? lists_[entry] : nullptr; }

private:
    const ParamList* lists_;
    uint32_t count_;
};

class TThroughPrmSelector : public TPrmSelector {
public:
    using TPrmSelector::TPrmSelector;
    bool IsSelected(uint32_t, uint32_t) const override { return true; }
};

class TSendPrmSelector : public TPrmSelector {
public:
    TSendPrmSelector(uint32_t count, const ParamList* lists, CElement* const* elements, uint32_t element,
                     uint32_t onParameter, uint32_t maskParameter, uint32_t maskBit);
    bool IsSelected(uint32_t, uint32_t entry) const override { return entry < GetCount() && flags_[entry]; }

private:
    InlineArray<uint8_t> flags_;
};

template <typename T>
class TBitPrmSelector : public TPrmSelector {
public:
    TBitPrmSelector(uint32_t count, const ParamList* lists, CElement* const* elements, uint32_t element,
                    uint32_t maskParameter, T always);
    bool IsSelected(uint32_t channel, uint32_t entry) const override;

protected:
    uint32_t channels_ = 0;
    T always_;
    InlineArray<T> masks_;
};

class TSafePrmSelectorStrip : public TBitPrmSelector<uint32_t> {
public:
    TSafePrmSelectorStrip(uint32_t count, const ParamList* lists, CElement* const* elements, uint32_t strip,
                          uint32_t stripParameter, uint32_t element, uint32_t maskParameter, uint32_t always);
    bool IsSelected(uint32_t channel, uint32_t entry) const override;

private:
    uint32_t stripCount_ = 0;
    InlineArray<uint8_t> strip_;
};

class CFlagPlaneApplier {
public:
    CFlagPlaneApplier(const TChSelector* channels, const TPrmSelector& params, CElement* const* elements)
        : channels_(channels), params_(params), elements_(elements)
    {
    }
    // unmark false sets the selected protection bits, true clears them.
    void Apply(bool unmark) const;

private:
    void ApplyToChannel(ParamList list, uint32_t channel, bool on) const;
    void ApplyToAll(ParamList list, bool on) const;
    const TChSelector* channels_;
    const TPrmSelector& params_;
    CElement* const* elements_;
};

// Sets or clears every protection bit a list names, on every channel.
void ApplyListToAll(CElement* const* elements, ParamList list, bool on);

}  // namespace jn8s
