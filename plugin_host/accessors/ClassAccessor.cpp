#include "ClassAccessor.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace KestrelPlugin {
namespace {

// A NaN read from a plug-in has no integer form.
constexpr int32_t kNotANumber = int32_t(0x80000001u);

// The integer form of a plug-in's float, truncated toward zero. A value
// beyond the 32-bit range takes the range's nearest end, as the console's
// controls would show it; false for NaN, which has no integer to give.
bool truncatedInteger(float value, int32_t* out)
{
    if (std::isnan(value))
        return false;
    constexpr float kTop = 2147483648.0f; // 2^31, the first value past the range
    if (value >= kTop)
        *out = std::numeric_limits<int32_t>::max();
    else if (value < -kTop)
        *out = std::numeric_limits<int32_t>::min();
    else
        *out = int32_t(value);
    return true;
}

// The answer of a fallback read: the read's own failure first, then the
// refusal of a NaN.
int32_t storeTruncated(int32_t readResult, float value, int32_t* out)
{
    if (truncatedInteger(value, out))
        return readResult;
    return readResult < 0 ? readResult : kNotANumber;
}

template <class T>
T* query(Foundation::IUnknown* object, const Foundation::Guid& iid)
{
    return object ? static_cast<T*>(object->QueryInterface(&iid)) : nullptr;
}

template <class T>
void release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

bool isAny(const Foundation::Guid& id, std::initializer_list<const Foundation::Guid*> ids)
{
    for (const Foundation::Guid* g : ids)
        if (Foundation::isEqualGuid(id, *g))
            return true;
    return false;
}

} // namespace

CKestrelPluginClassAccessor::CKestrelPluginClassAccessor(Foundation::IUnknown* plugin)
{
    using namespace Kestrel;
    plugin_ = query<IKestrelPlugin_203>(plugin, IKestrelPlugin_203_iid);
    info203_ = query<KVP::IParameterInfoProvider_203>(plugin, IParameterInfoProvider_203_iid);
    info214_ = query<KVP::IParameterInfoProvider_214>(plugin, IParameterInfoProvider_214_iid);
    info216_ = query<KVP::IParameterInfoProvider_216>(plugin, IParameterInfoProvider_216_iid);
    internal203_ = query<KVP::IParameterInfoProviderInternal_203>(plugin, IParameterInfoProviderInternal_203_iid);
    internal217_ = query<KVP::IParameterInfoProviderInternal_217>(plugin, IParameterInfoProviderInternal_217_iid);
    descriptor_ = query<KVP::IPluginDescriptor_203>(plugin, IPluginDescriptor_203_iid);
    channels_ = query<KVP::IChannelProperty_203>(plugin, IChannelProperty_203_iid);
    preset203_ = query<KVP::IPresetData_203>(plugin, IPresetData_203_iid);
    preset214_ = query<KVP::IPresetData_214>(plugin, IPresetData_214_iid);
    encoders_ = query<KVP::IEncoderAssign_203>(plugin, IEncoderAssign_203_iid);
}

CKestrelPluginClassAccessor::~CKestrelPluginClassAccessor()
{
    release(encoders_);
    release(preset203_);
    release(preset214_);
    release(channels_);
    release(descriptor_);
    release(internal203_);
    release(internal217_);
    release(info203_);
    release(info214_);
    release(info216_);
    release(plugin_);
}

void CKestrelPluginClassAccessor::destroy(uint32_t flags)
{
    if (flags & 1)
        delete this;
}

void* CKestrelPluginClassAccessor::QueryInterface(const Foundation::Guid* iid)
{
    using namespace Kestrel;
    if (!iid)
        return nullptr;
    void* answer = nullptr;
    // Every revision of a family is answered, whether or not the plug-in
    // has it: the accessor emulates or refuses what is missing.
    if (isAny(*iid, {&Foundation::IUnknown_iid, &IKestrelPlugin_203_iid}))
        answer = static_cast<IKestrelPlugin_203*>(this);
    else if (isAny(*iid, {&IConstParameterInfoProvider_203_iid, &IConstParameterInfoProvider_214_iid}))
        answer = static_cast<KVP::IConstParameterInfoProvider_214*>(this);
    else if (isAny(*iid, {&IParameterInfoProvider_203_iid, &IParameterInfoProvider_214_iid,
                          &IParameterInfoProvider_216_iid}))
        answer = static_cast<KVP::IParameterInfoProvider_216*>(this);
    else if (isAny(*iid, {&IParameterInfoProviderInternal_203_iid, &IParameterInfoProviderInternal_217_iid}))
        answer = static_cast<KVP::IParameterInfoProviderInternal_217*>(this);
    else if (isAny(*iid, {&IPluginDescriptor_203_iid}))
        answer = static_cast<KVP::IPluginDescriptor_203*>(this);
    else if (isAny(*iid, {&IChannelProperty_203_iid}))
        answer = static_cast<KVP::IChannelProperty_203*>(this);
    else if (isAny(*iid, {&IPresetData_203_iid, &IPresetData_214_iid}))
        answer = static_cast<KVP::IPresetData_214*>(this);
    else if (isAny(*iid, {&IEncoderAssign_203_iid}))
        answer = static_cast<KVP::IEncoderAssign_203*>(this);
    if (answer)
        AddRef();
    return answer;
}

int32_t CKestrelPluginClassAccessor::AddRef() { return ++references_; }

int32_t CKestrelPluginClassAccessor::Release()
{
    const int32_t left = --references_;
    if (left == 0)
        destroy(1);
    return left;
}

int32_t CKestrelPluginClassAccessor::integerFromFloat(
    int32_t param, int32_t (KVP::IParameterInfoProvider_203::*read)(int32_t, float*), uint32_t* out)
{
    float value = 0.0f;
    const int32_t r1 = (info203_->*read)(param, &value);
    const int32_t r2 = info203_->toInteger(param, value, out);
    return r1 | r2;
}

int32_t CKestrelPluginClassAccessor::truncated(int32_t param,
                                               int32_t (KVP::IParameterInfoProvider_203::*read)(int32_t, float*),
                                               int32_t* out)
{
    if (!out)
        return kNotProvided;
    float value = 0.0f;
    const int32_t r = (info203_->*read)(param, &value);
    // Stored even when the read failed, as the older hosts did.
    return storeTruncated(r, value, out);
}

int32_t CKestrelPluginClassAccessor::setAsFloat(int32_t param, uint32_t value,
                                                int32_t (KVP::IParameterInfoProvider_203::*write)(int32_t, float))
{
    return (info203_->*write)(param, float(value));
}

#define FALLBACK_214(call, fallback)  \
    if (info214_)                     \
        return info214_->call;        \
    if (!info203_)                    \
        return kNotProvided;          \
    return fallback;

int32_t CKestrelPluginClassAccessor::getValue(int32_t p, uint32_t* out)
{
    FALLBACK_214(getValue(p, out), integerFromFloat(p, &KVP::IParameterInfoProvider_203::getValueFloat, out))
}
int32_t CKestrelPluginClassAccessor::getMin(int32_t p, uint32_t* out)
{
    FALLBACK_214(getMin(p, out), integerFromFloat(p, &KVP::IParameterInfoProvider_203::getMinFloat, out))
}
int32_t CKestrelPluginClassAccessor::getMax(int32_t p, uint32_t* out)
{
    FALLBACK_214(getMax(p, out), integerFromFloat(p, &KVP::IParameterInfoProvider_203::getMaxFloat, out))
}
int32_t CKestrelPluginClassAccessor::op65(int32_t p, int32_t* out)
{
    FALLBACK_214(op65(p, out), truncated(p, &KVP::IParameterInfoProvider_203::op18, out))
}
// #66 reads the same source as #65, not #19.
int32_t CKestrelPluginClassAccessor::op66(int32_t p, int32_t* out)
{
    FALLBACK_214(op66(p, out), truncated(p, &KVP::IParameterInfoProvider_203::op18, out))
}
int32_t CKestrelPluginClassAccessor::op67(int32_t p, int32_t* out)
{
    FALLBACK_214(op67(p, out), truncated(p, &KVP::IParameterInfoProvider_203::op19, out))
}
int32_t CKestrelPluginClassAccessor::setValue(int32_t p, uint32_t integerForm)
{
    if (info214_)
        return info214_->setValue(p, integerForm);
    if (!info203_)
        return kNotProvided;
    float value = 0.0f;
    const int32_t r1 = info203_->toFloat(p, integerForm, &value);
    const int32_t r2 = info203_->setValueFloat(p, value);
    return r1 | r2;
}
int32_t CKestrelPluginClassAccessor::op70(int32_t p, uint32_t v)
{
    FALLBACK_214(op70(p, v), setAsFloat(p, v, &KVP::IParameterInfoProvider_203::op40))
}
int32_t CKestrelPluginClassAccessor::op71(int32_t p, uint32_t v)
{
    FALLBACK_214(op71(p, v), setAsFloat(p, v, &KVP::IParameterInfoProvider_203::op41))
}
int32_t CKestrelPluginClassAccessor::op73(int32_t p, uint32_t v)
{
    FALLBACK_214(op73(p, v), setAsFloat(p, v, &KVP::IParameterInfoProvider_203::op42))
}
int32_t CKestrelPluginClassAccessor::op74(int32_t p, uint32_t v)
{
    FALLBACK_214(op74(p, v), setAsFloat(p, v, &KVP::IParameterInfoProvider_203::op43))
}

int32_t CKestrelPluginClassAccessor::getChangeCounter(int32_t p, uint32_t* counter)
{
    if (internal217_)
        return internal217_->getChangeCounter(p, counter);
    if (!internal203_ || !counter)
        return kNotProvided;
    int32_t changed = 0;
    const int32_t r = internal203_->getChanged(p, &changed);
    if (r < 0)
        return r;
    uint32_t& count = changeCounters_[p];
    if (changed)
        ++count;
    *counter = count;
    return r;
}

int32_t CKestrelPluginClassAccessor::getPresetInteger(Kestrel::Word a, Kestrel::Word b, int32_t* out)
{
    if (preset214_)
        return preset214_->getPresetInteger(a, b, out);
    if (!preset203_ || !out)
        return kNotProvided;
    float value = 0.0f;
    const int32_t r = preset203_->getPresetFloat(a, b, &value);
    return storeTruncated(r, value, out);
}

IKestrelPlugin_203* makePluginClassAccessor(Foundation::IUnknown* plugin)
{
    auto* accessor = new (std::nothrow) CKestrelPluginClassAccessor(plugin);
    if (!accessor)
        return nullptr;
    void* answer = accessor->QueryInterface(&Kestrel::IKestrelPlugin_203_iid);
    if (!answer) {
        accessor->destroy(1);
        return nullptr;
    }
    return static_cast<IKestrelPlugin_203*>(answer);
}

} // namespace KestrelPlugin
