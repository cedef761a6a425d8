// Resetting collection elements to their defaults.
//
// A reset writes every parameter element of a collection element (and of
// everything below it) with its default, marking what changed. A console
// resets whole memories on every load, so the bytes each default stores are
// worked out once per laid-out tree, by the very store a single write uses,
// and every reset after that only compares and copies them.
#include <cstring>
#include <string>

#include "TaskItemList.h"
#include "TreeNode.h"
#include "olib_OVariant.h"

namespace MMS {

struct Tree::DefaultPlan {
    // How one parameter's default is stored in each of its elements.
    enum class Kind : uint8_t {
        kUnstorable,  // the default does not suit the type: the elements keep their values
        kBit,         // bytes[0]: the bit stored
        kBytes,       // bytes: the element's bytes (integers and floats)
        kText,        // bytes: the text, padded with zeros to the element size
        kEach,        // none of the above: stored element by element as a single write does
    };
    struct Step {
        const ParameterNode* prm = nullptr;
        Kind kind = Kind::kUnstorable;
        uint32_t textLength = 0;
        std::string bytes;
    };
    struct Collection {
        std::vector<Step> steps;  // the parameters with a default, in order
        bool missing = false;     // some parameter has no default
    };
    // By link slot of the tree owning the records.
    std::vector<const CollectionNode*> nodes;
    std::vector<Collection> collections;

    const Collection* find(const CollectionNode& c) const
    {
        return c.linkSlot < nodes.size() && nodes[c.linkSlot] == &c ? &collections[c.linkSlot] : nullptr;
    }
};

namespace {

// What storeElement leaves in element 0 of a zeroed copy of prm: the bytes
// (or bit) it stores for value in any element, with the same refusals.
Tree::DefaultPlan::Step plannedStep(const ParameterNode& prm, const OVariant& value)
{
    Tree::DefaultPlan::Step step;
    step.prm = &prm;
    ParameterNode alone = prm;
    alone.dataOffset = 0;
    alone.bitPosition = 0;
    alone.arraySize = 1;
    const bool bit = prm.type == kTypeBit;
    if (!bit && (prm.elementSize == 0 || (prm.type != kTypeString && prm.elementSize > 4))) {
        step.kind = Tree::DefaultPlan::Kind::kEach;
        return step;
    }
    std::string scratch(bit ? 1 : prm.elementSize, '\0');
    uint8_t* at = reinterpret_cast<uint8_t*>(scratch.data());
    if (isFailure(storeElement(alone, at, nullptr, nullptr, 0, ElementPosition{}, 0, value)))
        return step;  // kUnstorable: storeElement refuses it for every element alike
    if (bit) {
        step.kind = Tree::DefaultPlan::Kind::kBit;
        step.bytes.assign(1, char(at[0] & 1u));
    } else if (prm.type == kTypeString) {
        step.kind = Tree::DefaultPlan::Kind::kText;
        step.textLength = uint32_t(strnlen(scratch.data(), prm.elementSize));
        step.bytes = std::move(scratch);
    } else {
        step.kind = Tree::DefaultPlan::Kind::kBytes;
        step.bytes = std::move(scratch);
    }
    return step;
}

// N bytes compared and copied as one value; true when they differed.
template <size_t N>
inline bool storeFixed(uint8_t* at, const char* want)
{
    if (std::memcmp(at, want, N) == 0)
        return false;
    std::memcpy(at, want, N);
    return true;
}

// Element i of a planned parameter in the collection element at p, as
// storeElement would write it; true when it changed.
inline bool storePlanned(const Tree::DefaultPlan::Step& step, uint8_t* data, const ElementPosition& p, uint32_t i)
{
    const ParameterNode& prm = *step.prm;
    switch (step.kind) {
    case Tree::DefaultPlan::Kind::kBit: {
        const uint32_t b = prm.bitPosition + i;
        uint8_t* at = data + p.data + prm.dataOffset + b / 8;
        const uint8_t mask = uint8_t(1u << (b % 8));
        const bool want = step.bytes[0] != 0;
        if (((*at & mask) != 0) == want)
            return false;
        *at = want ? uint8_t(*at | mask) : uint8_t(*at & ~mask);
        return true;
    }
    case Tree::DefaultPlan::Kind::kBytes: {
        uint8_t* at = data + p.data + prm.dataOffset + i * prm.elementSize;
        switch (prm.elementSize) {
        case 1: return storeFixed<1>(at, step.bytes.data());
        case 2: return storeFixed<2>(at, step.bytes.data());
        case 4: return storeFixed<4>(at, step.bytes.data());
        default: break;
        }
        if (std::memcmp(at, step.bytes.data(), prm.elementSize) == 0)
            return false;
        std::memcpy(at, step.bytes.data(), prm.elementSize);
        return true;
    }
    case Tree::DefaultPlan::Kind::kText: {
        // Equal when the stored text (up to its terminator) is the default:
        // bytes after a terminator are left as they are.
        uint8_t* at = data + p.data + prm.dataOffset + i * prm.elementSize;
        const size_t stored = strnlen(reinterpret_cast<const char*>(at), prm.elementSize);
        if (stored == step.textLength && std::memcmp(at, step.bytes.data(), step.textLength) == 0)
            return false;
        std::memcpy(at, step.bytes.data(), prm.elementSize);
        return true;
    }
    default:
        return false;
    }
}

// The rest of a reset of one element, after its own parameters: each child
// element in turn by applyChild(child, position, &changed), then the
// element's own change mark and writer byte where anything in it changed.
template <class ApplyChild>
Result finishElementReset(const CollectionNode& c, const ElementPosition& p, uint8_t* writerBytes,
                          IDirtyFlagHolder* marker, uint8_t writerId, Result result, bool any, Result* changed,
                          ApplyChild applyChild)
{
    for (const CollectionNode* child : c.collections) {
        for (uint32_t k = 0; k < child->arraySize; ++k) {
            Result sub = kOk;
            Result r = applyChild(*child, childElementPosition(p, *child, k), &sub);
            if (isFailure(r))
                result = r;
            if (sub & kFlagChanged)
                any = true;
        }
    }
    if (any) {
        if (writerBytes)
            writerBytes[p.changeBit] = writerId;
        if (marker)
            marker->markChange(p.changeBit);
        if (changed)
            *changed |= kFlagChanged;
    }
    return result;
}

} // namespace

const Tree::DefaultPlan* Tree::defaultPlan() const
{
    // Subtree views share the records of the tree owning them, and its plan.
    if (parent_)
        return parent_->defaultPlan();
    if (!laidOut_)
        return nullptr;
    std::call_once(defaultPlanOnce_, [this] {
        try {
            auto plan = std::make_shared<DefaultPlan>();
            plan->nodes = bySlot_;
            plan->collections.resize(bySlot_.size());
            for (size_t slot = 0; slot < bySlot_.size(); ++slot) {
                DefaultPlan::Collection& out = plan->collections[slot];
                for (const ParameterNode* prm : bySlot_[slot]->parameters) {
                    OVariant v;
                    if (isFailure(attributeValue(*prm, kHasDefault, stringBase(), v))) {
                        out.missing = true;
                        continue;
                    }
                    out.steps.push_back(plannedStep(*prm, v));
                }
            }
            defaultPlan_ = std::move(plan);
        } catch (const std::bad_alloc&) {
            defaultPlan_.reset();  // resets go element by element
        }
    });
    return defaultPlan_.get();
}

Result Tree::applyDefaults(uint8_t* data, uint8_t* writerBytes, IDirtyFlagHolder* marker, uint8_t writerId,
                           const CollectionNode& c, const ElementPosition& p, Result* changed) const
{
    const DefaultPlan* plan = defaultPlan();
    if (plan && plan->find(c))
        return applyPlannedDefaults(*plan, data, writerBytes, marker, writerId, c, p, changed);
    return applyDefaultsEach(data, writerBytes, marker, writerId, c, p, changed);
}

Result Tree::applyPlannedDefaults(const DefaultPlan& plan, uint8_t* data, uint8_t* writerBytes,
                                  IDirtyFlagHolder* marker, uint8_t writerId, const CollectionNode& c,
                                  const ElementPosition& p, Result* changed) const
{
    const DefaultPlan::Collection* planned = plan.find(c);
    if (planned == nullptr)
        return applyDefaultsEach(data, writerBytes, marker, writerId, c, p, changed);
    Result result = planned->missing ? kErrAbsent : kOk;
    bool any = false;
    for (const Tree::DefaultPlan::Step& step : planned->steps) {
        const ParameterNode& prm = *step.prm;
        if (step.kind == Tree::DefaultPlan::Kind::kEach) {
            OVariant v;
            if (isFailure(attributeValue(prm, kHasDefault, stringBase(), v)))
                continue;
            for (uint32_t i = 0; i < prm.arraySize; ++i)
                if (storeElement(prm, data, writerBytes, marker, writerId, p, i, v) == kFlagChanged)
                    any = true;
            continue;
        }
        for (uint32_t i = 0; i < prm.arraySize; ++i) {
            if (!storePlanned(step, data, p, i))
                continue;
            const uint32_t cb = p.changeBit + prm.changeBitBase + i;
            if (writerBytes)
                writerBytes[cb] = writerId;
            if (marker)
                marker->markChange(cb);
            any = true;
        }
    }
    return finishElementReset(c, p, writerBytes, marker, writerId, result, any, changed,
                              [&](const CollectionNode& child, const ElementPosition& at, Result* sub) {
                                  return applyPlannedDefaults(plan, data, writerBytes, marker, writerId, child, at,
                                                              sub);
                              });
}

Result Tree::applyDefaultsEach(uint8_t* data, uint8_t* writerBytes, IDirtyFlagHolder* marker, uint8_t writerId,
                               const CollectionNode& c, const ElementPosition& p, Result* changed) const
{
    // Every element is written with the defaults, which leaves the same bytes
    // as copying element 0 onto the others but keeps the values of parameters
    // without a default in every element and marks exactly what changed.
    Result result = kOk;
    bool any = false;
    for (const ParameterNode* prm : c.parameters) {
        OVariant v;
        if (isFailure(attributeValue(*prm, kHasDefault, stringBase(), v))) {
            result = kErrAbsent;
            continue;
        }
        for (uint32_t i = 0; i < prm->arraySize; ++i)
            if (storeElement(*prm, data, writerBytes, marker, writerId, p, i, v) == kFlagChanged)
                any = true;
    }
    return finishElementReset(c, p, writerBytes, marker, writerId, result, any, changed,
                              [&](const CollectionNode& child, const ElementPosition& at, Result* sub) {
                                  return applyDefaultsEach(data, writerBytes, marker, writerId, child, at, sub);
                              });
}

} // namespace MMS
