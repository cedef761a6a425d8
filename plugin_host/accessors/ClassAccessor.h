// The host's view of one created plug-in: one object answering every
// interface family, holding the plug-in's own pointer for each revision it
// gave, forwarding every call, refusing (0x80000000) what the plug-in lacks
// and emulating the newer revisions' integer operations on an older plug-in.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include <kestrel/Interfaces.h>

namespace KestrelPlugin {

using Kestrel::kNotProvided;

class CKestrelPluginClassAccessor final : public IKestrelPlugin_203,
                                          public KVP::IConstParameterInfoProvider_214,
                                          public KVP::IParameterInfoProvider_216,
                                          public KVP::IParameterInfoProviderInternal_217,
                                          public KVP::IPluginDescriptor_203,
                                          public KVP::IChannelProperty_203,
                                          public KVP::IPresetData_214,
                                          public KVP::IEncoderAssign_203 {
public:
    // Asks the plug-in object (any of its interface pointers) for each
    // revision in turn; a null object gives an accessor that refuses all.
    explicit CKestrelPluginClassAccessor(Foundation::IUnknown* plugin);
    CKestrelPluginClassAccessor(const CKestrelPluginClassAccessor&) = delete;
    CKestrelPluginClassAccessor& operator=(const CKestrelPluginClassAccessor&) = delete;

    // One count for the whole object, whichever part is asked. Atomic: the
    // host task, device-control tasks and editors reach plug-ins from
    // several threads.
    void destroy(uint32_t flags) override;
    void* QueryInterface(const Foundation::Guid* iid) override;
    int32_t AddRef() override;
    int32_t Release() override;

#include "ForwardingOps.inc"

    // Revision 214 operations with a fallback onto revision 203. The integer
    // reads of an older plug-in (#65 to #67, preset #9) truncate its float
    // toward zero and clamp it to the 32-bit range; a NaN is refused with
    // 0x80000001 and the caller's word is left as it was.
    int32_t getValue(int32_t param, uint32_t* out) override;
    int32_t getMin(int32_t param, uint32_t* out) override;
    int32_t getMax(int32_t param, uint32_t* out) override;
    int32_t op65(int32_t param, int32_t* out) override;
    int32_t op66(int32_t param, int32_t* out) override;
    int32_t op67(int32_t param, int32_t* out) override;
    int32_t setValue(int32_t param, uint32_t integerForm) override;
    int32_t op70(int32_t param, uint32_t value) override;
    int32_t op71(int32_t param, uint32_t value) override;
    int32_t op73(int32_t param, uint32_t value) override;
    int32_t op74(int32_t param, uint32_t value) override;
    int32_t getChangeCounter(int32_t param, uint32_t* counter) override;
    int32_t getPresetInteger(Kestrel::Word a, Kestrel::Word b, int32_t* out) override;

private:
    ~CKestrelPluginClassAccessor();
    int32_t integerFromFloat(int32_t param, int32_t (KVP::IParameterInfoProvider_203::*read)(int32_t, float*),
                             uint32_t* out);
    int32_t truncated(int32_t param, int32_t (KVP::IParameterInfoProvider_203::*read)(int32_t, float*),
                      int32_t* out);
    int32_t setAsFloat(int32_t param, uint32_t value,
                       int32_t (KVP::IParameterInfoProvider_203::*write)(int32_t, float));

    std::atomic<int32_t> references_{0};
    IKestrelPlugin_203* plugin_ = nullptr;
    KVP::IParameterInfoProvider_203* info203_ = nullptr;
    KVP::IParameterInfoProvider_214* info214_ = nullptr;
    KVP::IParameterInfoProvider_216* info216_ = nullptr;
    KVP::IParameterInfoProviderInternal_203* internal203_ = nullptr;
    KVP::IParameterInfoProviderInternal_217* internal217_ = nullptr;
    KVP::IPluginDescriptor_203* descriptor_ = nullptr;
    KVP::IChannelProperty_203* channels_ = nullptr;
    KVP::IPresetData_203* preset203_ = nullptr;
    KVP::IPresetData_214* preset214_ = nullptr;
    KVP::IEncoderAssign_203* encoders_ = nullptr;
    // Emulated change counters of a revision-203 plug-in, by parameter.
    std::map<int32_t, uint32_t> changeCounters_;
};

// A new accessor over a created plug-in object, as its IKestrelPlugin_203
// with one reference; null when it cannot be made.
IKestrelPlugin_203* makePluginClassAccessor(Foundation::IUnknown* plugin);

} // namespace KestrelPlugin
