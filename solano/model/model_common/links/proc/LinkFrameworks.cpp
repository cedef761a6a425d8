// The links each kind of unit's framework makes, and which array writes it
// splits into single writes.
#include <cstring>
#include <new>

#include "Field.h"
#include "LinkFramework.h"
#include "Links.h"

namespace ParameterProc {

using namespace ParameterLink;

namespace {

LinkBase* createConsoleLink(uint32_t index)
{
    using namespace ParameterPairLink;
    switch (index) {
    case 0: return new (std::nothrow) ParameterSimpleSampleLinkConsole::SimpleSampleLinkConsole;
    case 1: return new (std::nothrow) ParameterDelayGangLink::DelayGangLinkInputCh;
    case 2: return new (std::nothrow) ParameterDelayGangLink::DelayGangLinkMix;
    case 3: return new (std::nothrow) ParameterDelayGangLink::DelayGangLinkMatrix;
    case 4: return new (std::nothrow) ParameterDelayGangLink::DelayGangLinkStereo;
    case 5: return new (std::nothrow) ParameterCueButtonRotateLink::CueButtonRotateLink;
    case 6: return new (std::nothrow) ParameterTempRecallSafeLink::TempRecallSafeLink;
    case 7: return new (std::nothrow) PairLinkInputChannelForConsoleSetup;
    case 8: return new (std::nothrow) PairLinkMixForConsoleSetup;
    case 9: return new (std::nothrow) PairLinkMatrixForConsoleSetup;
    case 10: return new (std::nothrow) PairLinkStereoForConsoleSetup;
    case 11: return new (std::nothrow) PairLinkInputChannelForScene0;
    case 12: return new (std::nothrow) PairLinkInputChannelForScene1;
    case 13: return new (std::nothrow) PairLinkInputChannelForScene2;
    case 14: return new (std::nothrow) PairLinkMixForScene0;
    case 15: return new (std::nothrow) PairLinkMixForScene1;
    case 16: return new (std::nothrow) PairLinkMixForScene2;
    case 17: return new (std::nothrow) PairLinkMatrixForScene0;
    case 18: return new (std::nothrow) PairLinkMatrixForScene1;
    case 19: return new (std::nothrow) PairLinkMatrixForScene2;
    case 20: return new (std::nothrow) PairLinkStereoForScene0;
    case 21: return new (std::nothrow) PairLinkStereoForScene1;
    case 22: return new (std::nothrow) PairLinkStereoForScene2;
    case 23: return new (std::nothrow) ParameterSelKeyWorkLink::selKeyWorkLink;
    case 24: return new (std::nothrow) ParameterSelLink::SelLink;
    case 25: return new (std::nothrow) ParameterOverlayLink::OverlayLink;
    case 26: {
        auto* link = new (std::nothrow) ParameterSurroundMonitor::SurroundMonitorLink;
        if (link && !link->isValid()) {
            delete link;
            return nullptr;
        }
        return link;
    }
    default: return nullptr;
    }
}

LinkBase* createEngineLink(uint32_t index)
{
    using namespace ParameterPairLink;
    switch (index) {
    case 0: return new (std::nothrow) ParameterGainGangLink::GainGangLink;
    case 1: return new (std::nothrow) ParameterGainGangLinkInputCh::GainGangLinkInputCh;
    case 2: return new (std::nothrow) ParameterPairLinkGC::PairLinkGC;
    case 3: return new (std::nothrow) ParameterPairLinkSheen::PairLinkSheen;
    case 4: return new (std::nothrow) PairLinkInputChannel;
    case 5: return new (std::nothrow) PairLinkMix;
    case 6: return new (std::nothrow) PairLinkStereo;
    case 7: return new (std::nothrow) PairLinkMatrix;
    case 8: return new (std::nothrow) ParameterMuteLink::MuteLinkInputCh;
    case 9: return new (std::nothrow) ParameterMuteLink::MuteLinkMix;
    case 10: return new (std::nothrow) ParameterMuteLink::MuteLinkStereo;
    case 11: return new (std::nothrow) ParameterMuteLink::MuteLinkMatrix;
    case 12: return new (std::nothrow) ParameterPluginLink::PluginLink;
    case 13: {
        auto* link = new (std::nothrow) ParameterSurroundMonitor::SurroundMonitorLink;
        if (link && !link->isValid()) {
            delete link;
            return nullptr;
        }
        return link;
    }
    case 14: return new (std::nothrow) ParameterMixingMode::MixingModeLink;
    default: return nullptr;
    }
}

// Whether ids lie at or below a cached collection of the element-write table.
template <typename Cache>
bool atOrBelow(Cache& cache, const LinkFramework& framework, const char* localUnit, const char* fieldName,
               const tables::ElementWriteRow& row, const uint32_t* ids, uint32_t levels)
{
    if (!cache.resolved) {
        MMS::IField* field = framework.findField(localUnit, fieldName);
        uint32_t n = 0;
        if (!field || isLinkFailure(field->getNodeIds(cache.ids, &n, 5, nullptr, row.path,
                                                      uint32_t(std::strlen(row.path) + 1))) ||
            n == 0)
            return false;
        cache.levels = n;
        cache.resolved = true;
    }
    return levels >= cache.levels && std::memcmp(cache.ids, ids, cache.levels * sizeof(uint32_t)) == 0;
}

} // namespace

LinkBase* LinkFrameworkConsole::createLink(uint32_t index)
{
    if (index >= getLinkCount())
        return nullptr;
    LinkBase* link = createConsoleLink(index % 27);
    if (link && index >= 27)
        link->setAliasTable(tables::kPreviewAliases, 3);
    return link;
}

LinkBase* LinkFrameworkEngine::createLink(uint32_t index)
{
    if (index >= getLinkCount())
        return nullptr;
    LinkBase* link = createEngineLink(index % 15);
    if (link && index >= 15) {
        if (index == 15)
            link->setAliasTable(tables::kPreviewAliasesWithSetup, 4);
        else
            link->setAliasTable(tables::kPreviewAliases, 3);
    }
    return link;
}

bool LinkFrameworkEngine::needsElementWrites(const char* unit, const char* fieldName, const char* rootId,
                                             const uint32_t* ids, uint32_t levels)
{
    if (!fieldName || !unit || !ids || levels == 0)
        return false;
    std::lock_guard<std::recursive_mutex> lock(requests_);
    const tables::ElementWriteRow& row = tables::kElementWrites[0];
    if (*unit && std::strncmp(unit, row.prefix, row.prefixLength) != 0)
        return false;
    if (std::strncmp(fieldName, row.field, 24) != 0 || (rootId && std::strncmp(rootId, row.rootId, 24) != 0))
        return false;
    return atOrBelow(cache_, *this, localUnitName(unit), fieldName, row, ids, levels);
}

bool LinkFrameworkTARN::needsElementWrites(const char* unit, const char* fieldName, const char* rootId,
                                           const uint32_t* ids, uint32_t levels)
{
    if (!fieldName || !unit || !ids || levels == 0)
        return false;
    std::lock_guard<std::recursive_mutex> lock(requests_);
    for (uint32_t i = 1; i < 5; ++i) {
        const tables::ElementWriteRow& row = tables::kElementWrites[i];
        if (std::strncmp(unit, row.prefix, row.prefixLength) != 0)
            continue;
        if (std::strncmp(fieldName, row.field, 24) != 0 || (rootId && std::strncmp(rootId, row.rootId, 24) != 0))
            continue;
        if (atOrBelow(caches_[i - 1], *this, localUnitName(unit), fieldName, row, ids, levels))
            return true;
    }
    return false;
}

} // namespace ParameterProc
