#include "StandIn.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using Foundation::Guid;
using Foundation::isEqualGuid;
using Kestrel::Word;

namespace {

std::atomic<int32_t> gLiveObjects{0};
std::atomic<int32_t> gLastKey{-1};
std::atomic<int32_t> gLastRate{0};

constexpr int32_t kUnsupported = int32_t(0x80000000u);
constexpr int32_t kBadArgument = int32_t(0x80000001u);
constexpr uint32_t kMaximum = 1000;

#define STANDIN_NEUTRAL(...) override { return 0; }

class StandIn final : public KestrelPlugin::IKestrelPlugin_203,
                      public KVP::IParameterInfoProvider_216,
                      public KVP::IParameterInfoProviderInternal_217,
                      public KVP::IPluginDescriptor_203,
                      public KVP::IChannelProperty_203,
                      public KVP::IPresetData_214,
                      public KVP::IEncoderAssign_203 {
public:
    StandIn(const standin::Description& description, Kestrel::IKestrelSystem_213* system)
        : description_(description), values_(description.parameterCount), counters_(description.parameterCount, 0),
          changed_(description.parameterCount, 0)
    {
        for (uint32_t i = 0; i < description.parameterCount; ++i)
            values_[i] = std::min(description.defaultBase + i, kMaximum);
        if (system) {
            gLastKey = system->getInstanceKey();
            int32_t rate = 0;
            if (system->getSamplingRate(&rate) >= 0)
                gLastRate = rate;
        }
        if (description.name)
            properties_.push_back({"$PluginName", description.name});
        if (description.dualMono)
            properties_.push_back({"$GuiType", "DualMono"});
        properties_.push_back({"$Vendor", "Mixport"});
        ++gLiveObjects;
    }
    ~StandIn() { --gLiveObjects; }

    // IUnknown, one count for the whole object.
    void destroy(uint32_t flags) override
    {
        if (flags & 1)
            delete this;
    }
    void* QueryInterface(const Guid* iid) override
    {
        if (!iid)
            return nullptr;
        void* answer = nullptr;
        if (isEqualGuid(*iid, Foundation::IUnknown_iid) || isEqualGuid(*iid, Kestrel::IKestrelPlugin_203_iid))
            answer = static_cast<KestrelPlugin::IKestrelPlugin_203*>(this);
        else if (isEqualGuid(*iid, Kestrel::IParameterInfoProvider_203_iid) ||
                 (!description_.onlyRevision203 && (isEqualGuid(*iid, Kestrel::IParameterInfoProvider_214_iid) ||
                                             isEqualGuid(*iid, Kestrel::IParameterInfoProvider_216_iid))))
            answer = static_cast<KVP::IParameterInfoProvider_216*>(this);
        else if (isEqualGuid(*iid, Kestrel::IParameterInfoProviderInternal_203_iid) ||
                 (!description_.onlyRevision203 && isEqualGuid(*iid, Kestrel::IParameterInfoProviderInternal_217_iid)))
            answer = static_cast<KVP::IParameterInfoProviderInternal_217*>(this);
        else if (isEqualGuid(*iid, Kestrel::IPluginDescriptor_203_iid))
            answer = static_cast<KVP::IPluginDescriptor_203*>(this);
        else if (isEqualGuid(*iid, Kestrel::IChannelProperty_203_iid))
            answer = static_cast<KVP::IChannelProperty_203*>(this);
        else if (!description_.onlyRevision203 && (isEqualGuid(*iid, Kestrel::IPresetData_203_iid) ||
                                            isEqualGuid(*iid, Kestrel::IPresetData_214_iid)))
            answer = static_cast<KVP::IPresetData_214*>(this);
        else if (isEqualGuid(*iid, Kestrel::IEncoderAssign_203_iid))
            answer = static_cast<KVP::IEncoderAssign_203*>(this);
        if (answer)
            AddRef();
        return answer;
    }
    int32_t AddRef() override { return ++references_; }
    int32_t Release() override
    {
        const int32_t left = --references_;
        if (left == 0)
            destroy(1);
        return left;
    }

    // IKestrelPlugin_203: nothing the host relies on.
    int32_t pluginOp4(Word) override { return 0; }
    int32_t pluginOp5(Word, Word, Word, Word) STANDIN_NEUTRAL()
    int32_t pluginOp6(Word) STANDIN_NEUTRAL()
    int32_t pluginOp7(Word) STANDIN_NEUTRAL()
    int32_t pluginOp8(Word, Word) STANDIN_NEUTRAL()
    int32_t pluginOp9(Word) STANDIN_NEUTRAL()
    int32_t pluginOp10(Word, Word) STANDIN_NEUTRAL()
    int32_t pluginOp11(Word) STANDIN_NEUTRAL()
    int32_t pluginOp12(Word, Word) STANDIN_NEUTRAL()
    int32_t pluginOp13(Word) STANDIN_NEUTRAL()
    int32_t pluginOp14(Word, Word) STANDIN_NEUTRAL()
    int32_t pluginOp15(Word) STANDIN_NEUTRAL()
    int32_t pluginOp16(Word, Word, Word) STANDIN_NEUTRAL()
    int32_t pluginOp17(Word, Word, Word) STANDIN_NEUTRAL()
    int32_t pluginOp18(Word) STANDIN_NEUTRAL()
    int32_t pluginOp19(Word, Word) STANDIN_NEUTRAL()
    int32_t pluginOp20() STANDIN_NEUTRAL()
    int32_t pluginOp21() STANDIN_NEUTRAL()
    int32_t pluginOp22(Word, Word, Word, Word, Word, Word, Word, Word) STANDIN_NEUTRAL()
    int32_t pluginOp23(Word, Word, Word, float, Word) STANDIN_NEUTRAL()
    int32_t pluginOp24() STANDIN_NEUTRAL()

    // Parameter information: the integer form is the value itself.
    int32_t toFloat(int32_t p, uint32_t v, float* out) override
    {
        if (!valid(p) || !out)
            return kBadArgument;
        *out = float(v);
        return 0;
    }
    int32_t toInteger(int32_t p, float v, uint32_t* out) override
    {
        if (!valid(p) || !out)
            return kBadArgument;
        *out = v <= 0.0f ? 0u : uint32_t(std::lround(v));
        return 0;
    }
    int32_t op6(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t op7(int32_t, float, Word) STANDIN_NEUTRAL()
    int32_t op8(int32_t, Word, Word, Word) STANDIN_NEUTRAL()
    int32_t op9(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t getCount(uint32_t* count) override
    {
        if (!count)
            return kBadArgument;
        *count = description_.parameterCount;
        return 0;
    }
    int32_t getSubCount(uint32_t* count) override
    {
        if (!count)
            return kBadArgument;
        *count = 0;
        return 0;
    }
    int32_t op12(int32_t, Word) STANDIN_NEUTRAL()
    int32_t getName(int32_t p, char* buffer, Word size) override
    {
        if (!valid(p) || !buffer || size == 0)
            return kBadArgument;
        char name[32];
        if (p == description_.bpmParameter)
            std::snprintf(name, sizeof name, "BPM");
        else
            std::snprintf(name, sizeof name, "Param%d", int(p));
        std::snprintf(buffer, size, "%s", name);
        return 0;
    }
    int32_t op14(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t getValueFloat(int32_t p, float* out) override { return floatOf(p, out, valid(p) ? values_[p] : 0); }
    int32_t getMinFloat(int32_t p, float* out) override { return floatOf(p, out, 0); }
    int32_t getMaxFloat(int32_t p, float* out) override { return floatOf(p, out, kMaximum); }
    int32_t op18(int32_t p, float* out) override { return floatOf(p, out, valid(p) ? values_[p] : 0); }
    int32_t op19(int32_t p, float* out) override { return floatOf(p, out, kMaximum); }
    int32_t op20(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t op21(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op22(int32_t, Word, Word, Word) STANDIN_NEUTRAL()
    int32_t op23(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t op24(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op25(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t op26(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t op27(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op28(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t op29(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t op30(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t op31(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t op32(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op33(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op34(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op35(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op36(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op37(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op38(int32_t, Word) STANDIN_NEUTRAL()
    int32_t setValueFloat(int32_t p, float v) override
    {
        if (!valid(p))
            return kBadArgument;
        store(uint32_t(p), v <= 0.0f ? 0u : uint32_t(std::lround(std::min(v, float(kMaximum)))));
        return 0;
    }
    int32_t op40(int32_t, float) STANDIN_NEUTRAL()
    int32_t op41(int32_t, float) STANDIN_NEUTRAL()
    int32_t op42(int32_t, float) STANDIN_NEUTRAL()
    int32_t op43(int32_t, float) STANDIN_NEUTRAL()
    int32_t op44(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op45(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op46(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op47(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op48(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op49(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op50(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op51(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op52(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op53(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op54(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op55(Word, Word, Word) STANDIN_NEUTRAL()
    int32_t op56(Word, Word) STANDIN_NEUTRAL()
    int32_t op57(Word, Word, Word) STANDIN_NEUTRAL()
    int32_t op58(Word, Word, Word) STANDIN_NEUTRAL()
    int32_t op59(Word, Word) STANDIN_NEUTRAL()
    int32_t op60(Word, Word, Word) STANDIN_NEUTRAL()
    int32_t op61(int32_t, Word) STANDIN_NEUTRAL()
    int32_t getValue(int32_t p, uint32_t* out) override { return integerOf(p, out, valid(p) ? values_[p] : 0); }
    int32_t getMin(int32_t p, uint32_t* out) override { return integerOf(p, out, 0); }
    int32_t getMax(int32_t p, uint32_t* out) override { return integerOf(p, out, kMaximum); }
    int32_t op65(int32_t p, int32_t* out) override { return signedOf(p, out, valid(p) ? values_[p] : 0); }
    int32_t op66(int32_t p, int32_t* out) override { return signedOf(p, out, valid(p) ? values_[p] : 0); }
    int32_t op67(int32_t p, int32_t* out) override { return signedOf(p, out, kMaximum); }
    int32_t op68(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t setValue(int32_t p, uint32_t v) override
    {
        if (!valid(p))
            return kBadArgument;
        store(uint32_t(p), std::min(v, kMaximum));
        return 0;
    }
    int32_t op70(int32_t, uint32_t) STANDIN_NEUTRAL()
    int32_t op71(int32_t, uint32_t) STANDIN_NEUTRAL()
    int32_t op72(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op73(int32_t, uint32_t) STANDIN_NEUTRAL()
    int32_t op74(int32_t, uint32_t) STANDIN_NEUTRAL()
    int32_t op75(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op76(int32_t, Word) STANDIN_NEUTRAL()
    int32_t op77(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t op78(int32_t, Word, Word) STANDIN_NEUTRAL()
    int32_t op79(int32_t, Word, Word, Word) STANDIN_NEUTRAL()
    int32_t op80(int32_t, Word, Word, Word) STANDIN_NEUTRAL()

    // Internal: apply takes the new values, clamped to the range; a value
    // that changes counts as a change.
    int32_t apply(const uint32_t*, const uint32_t* values, Word) override
    {
        if (!values)
            return kBadArgument;
        for (uint32_t i = 0; i < description_.parameterCount; ++i)
            store(i, std::min(values[i], kMaximum));
        return 0;
    }
    int32_t getChanged(int32_t p, int32_t* changed) override
    {
        if (!valid(p) || !changed)
            return kBadArgument;
        *changed = changed_[p];
        changed_[p] = 0;
        return 0;
    }
    int32_t internalOp6() STANDIN_NEUTRAL()
    int32_t getChangeCounter(int32_t p, uint32_t* counter) override
    {
        if (!valid(p) || !counter)
            return kBadArgument;
        *counter = counters_[p];
        return 0;
    }

    // Descriptor properties, keys unique.
    int32_t getPropertyCount(uint32_t* count) override
    {
        if (description_.brokenDescriptor || !count)
            return kBadArgument;
        *count = uint32_t(properties_.size());
        return 0;
    }
    int32_t getKeyLength(uint32_t index, uint32_t* length) override
    {
        if (index >= properties_.size() || !length)
            return kBadArgument;
        *length = uint32_t(properties_[index].first.size());
        return 0;
    }
    int32_t getKey(uint32_t index, char* buffer, uint32_t length) override
    {
        if (index >= properties_.size())
            return kBadArgument;
        return copyText(properties_[index].first, buffer, length);
    }
    int32_t getPropertyLength(const char* key, uint32_t* length) override
    {
        const std::string* v = property(key);
        if (!v || !length)
            return kBadArgument;
        *length = uint32_t(v->size());
        return 0;
    }
    int32_t getProperty(const char* key, char* buffer, uint32_t length) override
    {
        const std::string* v = property(key);
        if (!v)
            return kBadArgument;
        return copyText(*v, buffer, length);
    }

    // Channel properties: group 0 names the inputs, group 1 the outputs,
    // group 2 the meters (one per side).
    int32_t getItemCount(uint32_t group, uint32_t* count) override
    {
        if (group > 2 || !count)
            return kBadArgument;
        *count = group == 2 ? (description_.dualMono ? 2 : 1) : 1;
        return 0;
    }
    int32_t getStringCount(uint32_t group, uint32_t item, uint32_t* count) override
    {
        if (!channelItem(group, item) || !count)
            return kBadArgument;
        *count = 1;
        return 0;
    }
    int32_t getStringLength(uint32_t group, uint32_t item, uint32_t n, uint32_t* length) override
    {
        if (!channelItem(group, item) || n != 0 || !length)
            return kBadArgument;
        *length = uint32_t(channelString(group, item).size());
        return 0;
    }
    int32_t getString(uint32_t group, uint32_t item, uint32_t n, char* buffer, uint32_t length) override
    {
        if (!channelItem(group, item) || n != 0)
            return kBadArgument;
        return copyText(channelString(group, item), buffer, length);
    }

    // Presets: one preset, the defaults.
    int32_t presetOp4(Word count) override
    {
        if (!count)
            return kBadArgument;
        *reinterpret_cast<uint32_t*>(count) = 1;
        return 0;
    }
    int32_t presetOp5(Word, Word) STANDIN_NEUTRAL()
    int32_t presetOp6(Word, Word, Word) STANDIN_NEUTRAL()
    int32_t presetOp7(Word, Word) STANDIN_NEUTRAL()
    int32_t getPresetFloat(Word, Word index, float* out) override
    {
        if (!out || index >= description_.parameterCount)
            return kBadArgument;
        *out = float(description_.defaultBase + uint32_t(index));
        return 0;
    }
    int32_t getPresetInteger(Word, Word index, int32_t* out) override
    {
        if (!out || index >= description_.parameterCount)
            return kBadArgument;
        *out = int32_t(description_.defaultBase + uint32_t(index));
        return 0;
    }

    // Encoder assignments: one entry showing the first two parameters.
    int32_t getAssignCount(uint32_t* count) override
    {
        if (!count)
            return kBadArgument;
        *count = 1;
        return 0;
    }
    int32_t getAssignSize(uint32_t entry, uint32_t* size) override
    {
        if (entry != 0 || !size)
            return kBadArgument;
        *size = 2;
        return 0;
    }
    int32_t getAssignValue(uint32_t entry, uint32_t n, uint32_t* value) override
    {
        if (entry != 0 || n > 1 || !value)
            return kBadArgument;
        *value = n;
        return 0;
    }

private:
    bool valid(int32_t p) const { return p >= 0 && uint32_t(p) < description_.parameterCount; }
    void store(uint32_t p, uint32_t v)
    {
        if (values_[p] == v)
            return;
        values_[p] = v;
        changed_[p] = 1;
        ++counters_[p];
    }
    int32_t floatOf(int32_t p, float* out, uint32_t v) const
    {
        if (!valid(p) || !out)
            return kBadArgument;
        *out = float(v);
        return 0;
    }
    int32_t integerOf(int32_t p, uint32_t* out, uint32_t v) const
    {
        if (!valid(p) || !out)
            return kBadArgument;
        *out = v;
        return 0;
    }
    int32_t signedOf(int32_t p, int32_t* out, uint32_t v) const
    {
        if (!valid(p) || !out)
            return kBadArgument;
        *out = int32_t(v);
        return 0;
    }
    const std::string* property(const char* key) const
    {
        if (!key)
            return nullptr;
        for (const auto& [k, v] : properties_)
            if (k == key)
                return &v;
        return nullptr;
    }
    static int32_t copyText(const std::string& text, char* buffer, uint32_t length)
    {
        if (!buffer)
            return kBadArgument;
        const size_t n = std::min<size_t>(text.size(), length);
        std::memcpy(buffer, text.data(), n);
        return 0;
    }
    bool channelItem(uint32_t group, uint32_t item) const
    {
        uint32_t count = 0;
        return group <= 2 && const_cast<StandIn*>(this)->getItemCount(group, &count) >= 0 && item < count;
    }
    static std::string channelString(uint32_t group, uint32_t item)
    {
        static const char* const kNames[] = {"In", "Out", "Meter"};
        return std::string(kNames[group]) + (item ? " R" : " L");
    }

    standin::Description description_;
    std::atomic<int32_t> references_{1};
    std::vector<uint32_t> values_;
    std::vector<uint32_t> counters_;
    std::vector<int32_t> changed_;
    std::vector<std::pair<std::string, std::string>> properties_;
};

} // namespace

namespace standin {

Foundation::IUnknown* create(const Description& description, Kestrel::IKestrelSystem_213* system)
{
    // Like a real plug-in, ours run only at the console's rates.
    int32_t rate = 48000;
    if (system && (system->getSamplingRate(&rate) < 0 || rate <= 0 || rate > 192000))
        return nullptr;
    try {
        return static_cast<KestrelPlugin::IKestrelPlugin_203*>(new StandIn(description, system));
    } catch (...) {
        return nullptr;
    }
}

} // namespace standin

extern "C" {
int32_t standInLiveObjects() { return gLiveObjects; }
int32_t standInLastInstanceKey() { return gLastKey; }
int32_t standInLastSamplingRate() { return gLastRate; }
}
