#pragma once
// Internal to the TQ pre-recall procs: the safe and focus rules of the scene
// recall with their section lists, and the steps the recall procs share.

#include <cstdint>
#include <vector>

#include "DefaultProcs.h"
#include "TqAccess.h"

namespace vega::tq::detail {

struct Section {
    int16_t element, first, last;  // -1: 0 / the last parameter
};
using List = std::vector<Section>;
enum class Kind {
    Strip, Send, Whole, Dca, ChannelFlag, Surround, PatchRows, Monitor, Oscillator, MonoSelect, PatchLock,
    OutputPort, ExternalPort, NetworkPort, Rack, HeadAmp, ExternalHeadAmp, None
};
struct Rule {
    std::vector<List> lists;
    uint16_t safe, focus, strip, stripParam;
    Kind kind;
};

const std::vector<Rule>& Rules();

void ApplyRow(const Tq& t, const Section& s, int32_t ch, bool protect);
void RunRule(const Tq& t, const Rule& r, bool focusPass, const RecordProcInfo& info, uint32_t planes);
void ReleaseAllRules(const Tq& t);
void ProtectAllRules(const Tq& t);
void ReleaseEverything(const Tq& t);
int32_t SourceValue(const Tq& t, const RecordProcInfo& info, uint32_t element, uint32_t ch, uint32_t p);
uint32_t SceneRecall(CElement* const* e, RecordProcInfo& info, uint32_t planes, uint32_t undoing, uint32_t withData);

}  // namespace vega::tq::detail
