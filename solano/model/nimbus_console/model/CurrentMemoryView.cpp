#include "CurrentMemoryView.h"

#include <cstring>

namespace ModelFramework {

namespace {

struct Rule {
    bool prefixOnly;
    const char* find;
    const char* replace;
};

const Rule kRules[] = {
    {true, "/Mixing", "/CurrentMixing"},
    {true, "Mixing", "CurrentMixing"},
    {true, "/CoralRack", "/CurrentCoralRack"},
    {true, "CoralRack", "CurrentCoralRack"},
    {true, "/Processing", "/CurrentProcessing"},
    {true, "Processing", "CurrentProcessing"},
    {false, "_Processing", "_CurrentProcessing"},
    {true, "/SceneInfo", "/CurrentSceneInfo"},
    {true, "SceneInfo", "CurrentSceneInfo"},
};

} // namespace

std::string ModelCoreCollectionNimbusForCurrentWrapper::rewrite(const char* text)
{
    std::string copy = text ? text : "";
    for (const Rule& rule : kRules) {
        const size_t at = copy.find(rule.find);
        if (at == std::string::npos)
            continue;
        if (at == 0 || !rule.prefixOnly) {
            copy.replace(at, std::strlen(rule.find), rule.replace);
            break;
        }
    }
    return copy;
}

#define REWRITTEN(text) const std::string rewritten = rewrite(text); \
    const char* t = (text) ? rewritten.c_str() : nullptr;           \
    const uint32_t n = uint32_t(rewritten.size() + 1);              \
    (void)n;

bool ModelCoreCollectionNimbusForCurrentWrapper::hasNoIndices(const char* text)
{
    REWRITTEN(text)
    return inner_.hasNoIndices(t);
}

uint32_t ModelCoreCollectionNimbusForCurrentWrapper::setValue(const char* address, uint32_t, const OVariant& value,
                                                              bool scaled, uint32_t option)
{
    REWRITTEN(address)
    return inner_.setValue(t, n, value, scaled, option);
}

OVariant ModelCoreCollectionNimbusForCurrentWrapper::getValue(const char* address, uint32_t, bool scaled)
{
    REWRITTEN(address)
    return inner_.getValue(t, n, scaled);
}

OVariant ModelCoreCollectionNimbusForCurrentWrapper::getMinValue(const char* address, uint32_t)
{
    REWRITTEN(address)
    return inner_.getMinValue(t, n);
}

OVariant ModelCoreCollectionNimbusForCurrentWrapper::getMaxValue(const char* address, uint32_t)
{
    REWRITTEN(address)
    return inner_.getMaxValue(t, n);
}

OVariant ModelCoreCollectionNimbusForCurrentWrapper::getDefaultValue(const char* address, uint32_t)
{
    REWRITTEN(address)
    return inner_.getDefaultValue(t, n);
}

OVariant ModelCoreCollectionNimbusForCurrentWrapper::getNominalValue(const char* address, uint32_t)
{
    REWRITTEN(address)
    return inner_.getNominalValue(t, n);
}

uint32_t ModelCoreCollectionNimbusForCurrentWrapper::getScaling(const char* address, uint32_t)
{
    REWRITTEN(address)
    return inner_.getScaling(t, n);
}

OVariant ModelCoreCollectionNimbusForCurrentWrapper::getStepValue(const char* address, uint32_t)
{
    REWRITTEN(address)
    return inner_.getStepValue(t, n);
}

uint32_t ModelCoreCollectionNimbusForCurrentWrapper::getNodeIds(uint32_t* array, uint32_t words, const char* cardText,
                                                                const char* address, uint32_t,
                                                                std::vector<uint32_t>* matches)
{
    REWRITTEN(address)
    return inner_.getNodeIds(array, words, cardText, t, n, matches);
}

uint32_t ModelCoreCollectionNimbusForCurrentWrapper::getChildCount(const char* rootIdText, const char* address,
                                                                   uint32_t, uint32_t* error)
{
    REWRITTEN(address)
    return inner_.getChildCount(rootIdText, t, n, error);
}

const char* ModelCoreCollectionNimbusForCurrentWrapper::getChildName(const char* rootIdText, const char* address,
                                                                     uint32_t, uint32_t child, uint32_t* nameLength,
                                                                     uint32_t* error)
{
    REWRITTEN(address)
    return inner_.getChildName(rootIdText, t, n, child, nameLength, error);
}

uint32_t ModelCoreCollectionNimbusForCurrentWrapper::getChildNodeInfo(const char* rootIdText, const char* address,
                                                                      uint32_t, uint32_t child, uint32_t* error)
{
    REWRITTEN(address)
    return inner_.getChildNodeInfo(rootIdText, t, n, child, error);
}

uint32_t ModelCoreCollectionNimbusForCurrentWrapper::forEachElement(const char* address, uint32_t, uint32_t ignored,
                                                                    IElementVisitor* visitor)
{
    REWRITTEN(address)
    return inner_.forEachElement(t, n - 1, ignored, visitor);
}

uint32_t ModelCoreCollectionNimbusForCurrentWrapper::getModelAccess(const char* address, IModelAccess** access)
{
    REWRITTEN(address)
    return inner_.getModelAccess(t, access);
}

#undef REWRITTEN

} // namespace ModelFramework
