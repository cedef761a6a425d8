#pragma once
// The fixtures of the KX3B memory rules tests: a model whose writes go through
// the limits and rules, with raw writes and scene recalls beside them.

#include <gtest/gtest.h>

#include "KX3BModel.h"
#include "RuleSupport.h"
#include "Rules.h"

namespace kx3b::detail {

struct RulesTest : ::testing::Test {
    KX3BModel model;
    CMixerMemory& m = model.Memory();
    CElement& E(uint32_t id) { return *m.Element(id); }
    // A write as the model makes it: limits and rules apply.
    Status Set(uint32_t el, uint32_t ch, uint32_t p, int32_t v)
    {
        return E(el).SetValueAndMark(ch, p, v, kAllPlanes, CElement::kAutomatic);
    }
    int32_t Get(uint32_t el, uint32_t ch, uint32_t p) { return E(el).GetValue(ch, p, CElement::kAutomatic); }
    // A raw write: no limits, no rules.
    void Raw(uint32_t el, uint32_t ch, uint32_t p, int32_t v) { rules::W(m.Elements(), el, ch, p, v, kAllPlanes); }
    // An input recall-safe for everything.
    void SafeInput(uint32_t ch)
    {
        Set(251, ch, 1, 1);
        Set(251, ch, 0, 1);
    }
    // A scene recall as the console makes it; the model's own recalls, made
    // for a conversion, bring back every value.
    void RecallScene(uint32_t n) { ASSERT_EQ(m.Library(0)->RecallEntry(0, 0, n, kAllPlanes, false), kOk); }
};

// Rules that need the elements' shapes: reads check the element's channels
// and words, so a value the element cannot hold reads 0.
struct ShapedRulesTest : RulesTest {
    int32_t Get(uint32_t el, uint32_t ch, uint32_t p) { return rules::G(m.Elements(), el, ch, p); }
};

} // namespace kx3b::detail
