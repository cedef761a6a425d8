#include <cstring>

#include "BitField.h"
#include "LinkPlugin.h"
#include "TreeNode.h"
#include "olib_OVariant.h"

namespace MMS {

namespace {

// The node that ids name below a collection: a parameter (only at the last
// level) or a collection.
struct BelowRef {
    const CollectionNode* collection = nullptr;
    const ParameterNode* parameter = nullptr;
};

Result resolveBelow(const CollectionNode* from, const uint32_t* ids, uint32_t levels, BelowRef* out)
{
    if (levels && !ids)
        return kErrArgument;
    const CollectionNode* c = from;
    for (uint32_t k = 0; k < levels; ++k) {
        const uint32_t p = static_cast<uint32_t>(c->parameters.size());
        const uint32_t id = ids[k];
        if (id < p) {
            if (k + 1 != levels)
                return kErrNotFound;  // ids go on below a parameter
            out->parameter = c->parameters[id];
            out->collection = nullptr;
            return kOk;
        }
        if (id - p >= c->collections.size())
            return kErrNotFound;
        c = c->collections[id - p];
    }
    out->collection = c;
    out->parameter = nullptr;
    return kOk;
}

// Attribute queries name a parameter; ids ending at a collection are kErrNotFound.
Result parameterBelow(const CollectionNode* from, const uint32_t* ids, uint32_t levels, const ParameterNode** prm)
{
    BelowRef ref;
    const Result r = resolveBelow(from, ids, levels, &ref);
    if (r != kOk)
        return r;
    if (!ref.parameter)
        return kErrNotFound;
    *prm = ref.parameter;
    return kOk;
}

bool nameIs(const char* name, const char* text, uint32_t length)
{
    return mms_strnlen(name, kNameSize) == length && std::memcmp(name, text, length) == 0;
}

} // namespace

void CollectionWrapper::pluginGone()
{
    // The function deletes this wrapper: run it from a copy of its own.
    std::function<void()> release = std::move(release_);
    if (release)
        release();
}

Result CollectionWrapper::checkElement(uint32_t element, const MMS_PLUGIN_STRUCT* context) const
{
    if (context->isArray)
        return element < node_->arraySize ? kOk : kErrArgument;
    return element == 0 ? kOk : kErrNotFound;
}

Result CollectionWrapper::setPrm(const OVariant& value, uint32_t element, const uint32_t* ids,
                                 const uint32_t* indices, uint32_t levels, MMS_PLUGIN_STRUCT* context)
{
    if (!node_)
        return kErrState;
    if (!context)
        return kErrArgument;
    Result r = checkElement(element, context);
    if (r != kOk)
        return r;
    if (!context->access)
        return kErrMissing;
    r = context->access->setPrm(value, element, ids, indices, levels, context);
    if (!isFailure(r))
        context->result |= r;
    return r;
}

Result CollectionWrapper::setPrmArray(const OVariantArray& values, uint32_t element, const uint32_t* ids,
                                      const uint32_t* from, const uint32_t* to, uint32_t levels,
                                      bool sameValue, MMS_PLUGIN_STRUCT* context)
{
    if (!node_)
        return kErrState;
    if (!context)
        return kErrArgument;
    Result r = checkElement(element, context);
    if (r != kOk)
        return r;
    if (!context->access)
        return kErrMissing;
    r = context->access->setPrmArray(values, element, ids, from, to, levels, sameValue, context);
    if (!isFailure(r))
        context->result |= r;
    return r;
}

Result CollectionWrapper::getPrm(OVariant* value, uint32_t element, const uint32_t* ids,
                                 const uint32_t* indices, uint32_t levels, MMS_PLUGIN_STRUCT* context)
{
    if (!node_)
        return kErrState;
    if (!context || !value)
        return kErrArgument;
    const Result r = checkElement(element, context);
    if (r != kOk)
        return r;
    if (!context->access)
        return kErrMissing;
    return context->access->getPrm(value, element, ids, indices, levels, context);
}

Result CollectionWrapper::getPrmArray(OVariantArray* values, uint32_t element, const uint32_t* ids,
                                      const uint32_t* from, const uint32_t* to, uint32_t levels,
                                      MMS_PLUGIN_STRUCT* context)
{
    if (!node_)
        return kErrState;
    if (!context || !values)
        return kErrArgument;
    const Result r = checkElement(element, context);
    if (r != kOk)
        return r;
    if (!context->access)
        return kErrMissing;
    return context->access->getPrmArray(values, element, ids, from, to, levels, context);
}

Result CollectionWrapper::getNodeIds(uint32_t* ids, uint32_t* levels, uint32_t maxLevels, const char* path,
                                     uint32_t pathLength)
{
    if (!node_)
        return kErrState;
    if (!ids || !levels || !path)
        return kErrArgument;
    const uint32_t length = mms_strnlen(path, pathLength);
    const CollectionNode* c = node_;
    uint32_t n = 0;
    uint32_t pos = 0;
    while (pos < length) {
        if (path[pos] == '/') {
            ++pos;
            continue;
        }
        uint32_t end = pos;
        while (end < length && path[end] != '/')
            ++end;
        if (n >= maxLevels)
            return kErrArgument;
        const char* name = path + pos;
        const uint32_t nameLength = end - pos;
        bool matched = false;
        for (uint32_t k = 0; k < c->parameters.size(); ++k) {
            if (nameIs(c->parameters[k]->name, name, nameLength)) {
                // A parameter ends the path: names after it address nothing.
                for (uint32_t rest = end; rest < length; ++rest) {
                    if (path[rest] != '/')
                        return kErrNotFound;
                }
                ids[n++] = k;
                *levels = n;
                return kOk;
            }
        }
        for (uint32_t k = 0; k < c->collections.size() && !matched; ++k) {
            if (nameIs(c->collections[k]->name, name, nameLength)) {
                ids[n++] = static_cast<uint32_t>(c->parameters.size()) + k;
                c = c->collections[k];
                matched = true;
            }
        }
        if (!matched)
            return kErrNotFound;
        pos = end;
    }
    *levels = n;
    return kOk;
}

Result CollectionWrapper::getPathText(char* buffer, uint32_t bufferSize, const uint32_t* ids, uint32_t levels,
                                      MMS_PLUGIN_STRUCT* context)
{
    if (!node_)
        return kErrState;
    if (!context || !buffer || bufferSize == 0)
        return kErrArgument;
    auto append = [&](const char* name) -> Result {
        const Result r = mms_appendPathName(buffer, bufferSize, name, false);
        if (r == kOk)
            buffer[mms_strnlen(buffer, bufferSize - 1)] = '\0';
        return r;
    };
    if (levels == 0)
        return context->isArray ? append(node_->name) : kOk;
    if (!ids)
        return kErrArgument;
    const CollectionNode* c = node_;
    for (uint32_t k = 0; k < levels; ++k) {
        const uint32_t p = static_cast<uint32_t>(c->parameters.size());
        const uint32_t id = ids[k];
        const char* name;
        if (id < p) {
            if (k + 1 != levels)
                return kErrNotFound;
            name = c->parameters[id]->name;
        } else if (id - p < c->collections.size()) {
            c = c->collections[id - p];
            name = c->name;
        } else {
            return kErrNotFound;
        }
        const Result r = append(name);
        if (r != kOk)
            return r;
    }
    return kOk;
}

Result CollectionWrapper::getName(char* name24, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT* context)
{
    if (!node_)
        return kErrState;
    if (!context || !name24)
        return kErrArgument;
    BelowRef ref;
    const Result r = resolveBelow(node_, ids, levels, &ref);
    if (r != kOk)
        return r;
    std::memcpy(name24, ref.parameter ? ref.parameter->name : ref.collection->name, kNameSize);
    return kOk;
}

Result CollectionWrapper::getArraySize(uint32_t* count, const uint32_t* ids, uint32_t levels,
                                       MMS_PLUGIN_STRUCT* context)
{
    if (!node_)
        return kErrState;
    if (!context || !count)
        return kErrArgument;
    if (levels == 0) {
        *count = context->isArray ? node_->arraySize : 1;
        return kOk;
    }
    BelowRef ref;
    const Result r = resolveBelow(node_, ids, levels, &ref);
    if (r != kOk)
        return r;
    *count = ref.parameter ? ref.parameter->arraySize : ref.collection->arraySize;
    return kOk;
}

Result CollectionWrapper::getPrmDefault(OVariant* value, const uint32_t* ids, const uint32_t* indices,
                                        uint32_t levels, MMS_PLUGIN_STRUCT* context)
{
    if (!node_ || !context)
        return kErrState;
    if (!value)
        return kErrArgument;
    if (context->access)
        return context->access->getPrmDefault(value, ids, indices, levels, context);
    // Outside a request: the parameter's own default.
    const ParameterNode* prm = nullptr;
    if (const Result r = parameterBelow(node_, ids, levels, &prm); r != kOk)
        return r;
    return attributeValue(*prm, kHasDefault, reinterpret_cast<const char*>(strings_), *value);
}

namespace {

// Walks from the collection node down the ids and asks the parameter for
// one of its attributes.
template <typename T>
class IAttributeGetter {
public:
    virtual ~IAttributeGetter() = default;
    virtual Result get(T* out, const uint32_t* ids, uint32_t levels, const CollectionNode* node) = 0;
};

class VariantAttributeGetter : public IAttributeGetter<OVariant> {
public:
    VariantAttributeGetter(uint8_t which, const char* strings) : which_(which), strings_(strings) {}
    Result get(OVariant* out, const uint32_t* ids, uint32_t levels, const CollectionNode* node) override
    {
        if (!out)
            return kErrArgument;
        const ParameterNode* prm = nullptr;
        if (const Result r = parameterBelow(node, ids, levels, &prm); r != kOk)
            return r;
        return attributeValue(*prm, which_, strings_, *out);
    }

private:
    uint8_t which_;
    const char* strings_;
};

class WordAttributeGetter : public IAttributeGetter<unsigned int> {
public:
    explicit WordAttributeGetter(bool scaling) : scaling_(scaling) {}
    Result get(unsigned int* out, const uint32_t* ids, uint32_t levels, const CollectionNode* node) override
    {
        if (!out)
            return kErrArgument;
        const ParameterNode* prm = nullptr;
        if (const Result r = parameterBelow(node, ids, levels, &prm); r != kOk)
            return r;
        *out = scaling_ ? prm->scaling : prm->kind;
        return kOk;
    }

private:
    bool scaling_;
};

} // namespace

Result CollectionWrapper::getPrmNominal(OVariant* value, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT*)
{
    if (!node_)
        return kErrState;
    VariantAttributeGetter nominalGetter(kHasNominal, reinterpret_cast<const char*>(strings_));
    return nominalGetter.get(value, ids, levels, node_);
}

Result CollectionWrapper::getPrmMin(OVariant* value, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT*)
{
    if (!node_)
        return kErrState;
    VariantAttributeGetter minimumGetter(kHasMinimum, reinterpret_cast<const char*>(strings_));
    return minimumGetter.get(value, ids, levels, node_);
}

Result CollectionWrapper::getPrmMax(OVariant* value, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT*)
{
    if (!node_)
        return kErrState;
    VariantAttributeGetter maximumGetter(kHasMaximum, reinterpret_cast<const char*>(strings_));
    return maximumGetter.get(value, ids, levels, node_);
}

Result CollectionWrapper::getPrmStep(OVariant* value, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT*)
{
    if (!node_)
        return kErrState;
    VariantAttributeGetter stepGetter(kHasStep, reinterpret_cast<const char*>(strings_));
    return stepGetter.get(value, ids, levels, node_);
}

Result CollectionWrapper::getPrmScaling(uint32_t* value, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT*)
{
    if (!node_)
        return kErrState;
    WordAttributeGetter scalingGetter(true);
    return scalingGetter.get(value, ids, levels, node_);
}

Result CollectionWrapper::getPrmKind(uint32_t* value, const uint32_t* ids, uint32_t levels, MMS_PLUGIN_STRUCT*)
{
    if (!node_)
        return kErrState;
    WordAttributeGetter kindGetter(false);
    return kindGetter.get(value, ids, levels, node_);
}

} // namespace MMS
