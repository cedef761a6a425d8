#include "PairOptions.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "PairRequest.h"
#include "mixport/OptionKeys.h"

using namespace OptionKeys;

namespace {

// Every option starts unset, as an unchecked box.
struct OptionDefault {
    const char* key;
    int value;
};
constexpr OptionDefault kDefaults[] = {
    {OutputChannelEQDefault, 0},      {KX3BMix17To24ToJN8SMatrix, 0},   {KX3BFxRtnToJN8SStIn, 0},
    {KX3BAttenuatorTQDigitalGain, 0}, {JN8SMatrixToKX3BMix17To24, 0},   {JN8SStInToKX3BFxRtn, 0},
    {JN8SMatrixToTQMix17To24, 0},     {JN8SAttenuatorTQDigitalGain, 0}, {DV5AttenuatorTQDigitalGain, 0},
    {TQMix17To24ToJN8SMatrix, 0},     {ToGateLibrary, 0},               {FromGateLibrary, 0},
    {To8BandPEQLibrary, 0},           {From8BandPEQLibrary, 0},
};

struct Pair {
    const char* source;
    const char* target;
    std::initializer_list<const char*> keys;
};
// Only the pairs the window offers have options.
const Pair kPairs[] = {
    {"KX3B", "JN8S", {OutputChannelEQDefault, KX3BMix17To24ToJN8SMatrix, KX3BFxRtnToJN8SStIn, FromGateLibrary}},
    {"KX3B", "TQ", {OutputChannelEQDefault, KX3BAttenuatorTQDigitalGain, FromGateLibrary, To8BandPEQLibrary}},
    {"JN8S", "KX3B", {OutputChannelEQDefault, JN8SMatrixToKX3BMix17To24, JN8SStInToKX3BFxRtn, ToGateLibrary}},
    {"JN8S", "DV5", {OutputChannelEQDefault}},
    {"JN8S", "TQ", {OutputChannelEQDefault, JN8SMatrixToTQMix17To24, JN8SAttenuatorTQDigitalGain}},
    {"DV5", "JN8S", {OutputChannelEQDefault}},
    {"DV5", "TQ", {OutputChannelEQDefault, DV5AttenuatorTQDigitalGain}},
    {"TQ", "KX3B", {OutputChannelEQDefault, ToGateLibrary, From8BandPEQLibrary}},
    {"TQ", "JN8S", {OutputChannelEQDefault, TQMix17To24ToJN8SMatrix}},
    {"TQ", "DV5", {OutputChannelEQDefault}},
    {"TQ", "KX40", {From8BandPEQLibrary}},
    {"KX40", "TQ", {To8BandPEQLibrary}},
};

int defaultOf(const char* key) {
    for (const OptionDefault& d : kDefaults)
        if (std::strcmp(d.key, key) == 0)
            return d.value;
    return 0;
}

}  // namespace

std::string modelIdForType(const std::string& type) {
    if (type == "KX3")
        return "KX3B";
    if (type == "JN8")
        return "JN8S";
    if (type == "D5A")
        return "DV5";
    if (type == "TQF")
        return "TQ";
    if (type == "KX40ALL" || type == "KX40PART" || type == "KX2ALL" || type == "KX2PART" || type == "HALDENKX")
        return "KX40";
    return {};
}

std::vector<PairOption> pairOptions(const std::string& sourceId, const std::string& targetId) {
    std::vector<PairOption> options;
    for (const Pair& pair : kPairs)
        if (sourceId == pair.source && targetId == pair.target)
            for (const char* key : pair.keys)
                options.push_back({key, defaultOf(key)});
    return options;
}

bool isOptionKey(const std::string& key) {
    for (const OptionDefault& d : kDefaults)
        if (key == d.key)
            return true;
    return false;
}

namespace engine {

PairRequest::PairRequest(IConversionDescription* request, std::vector<PairOption> options)
    : request_(request), options_(std::move(options)) {
    for (const PairOption& o : options_)
        keyLengths_.push_back(static_cast<int>(std::strlen(o.key)));
}

IConversionSource* PairRequest::source() { return request_->source(); }
int PairRequest::targetCount() { return request_->targetCount(); }
IConversionTarget* PairRequest::target(int index) { return request_->target(index); }
int PairRequest::fromScene() { return request_->fromScene(); }
int PairRequest::toScene() { return request_->toScene(); }

int PairRequest::option(QString key) {
    const int value = request_->option(key);
    if (value != -1)
        return value;
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (key.size() == keyLengths_[i] && key == QLatin1String(options_[i].key, keyLengths_[i]))
            return options_[i].defaultValue;
    return -1;
}

void PairRequest::setLibraryConvert(bool on) { request_->setLibraryConvert(on); }
void PairRequest::setCategory(int category) { request_->setCategory(category); }

}  // namespace engine
