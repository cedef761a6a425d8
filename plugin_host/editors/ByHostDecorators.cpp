#include "ByHostDecorators.h"

#include "services/PluginHost.h"
#include "units/Registry.h"

#include <cstring>
#include <mutex>

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
using Kestrel::Word;

// One call of the instance: the registry is held for the call; a gone
// registry 0x80000001; the registry's refusal (rc << 4) | 0x80000002; an
// exception 0x80000003.
template <class Call>
int32_t forward(const std::weak_ptr<CKestrelHostLib>& host, int32_t key, Call call)
{
    try {
        const std::shared_ptr<CKestrelHostLib> strong = host.lock();
        if (!strong)
            return code(0x80000001);
        const int32_t r = strong->instanceForward(key, call);
        return r < 0 ? compose(r, 0x80000002) : r;
    } catch (...) {
        return code(0x80000003);
    }
}
} // namespace

void* KestrelPluginByHostDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KestrelPlugin::IKestrelPlugin_203>(this, iid, {&Foundation::IUnknown_iid, &Kestrel::IKestrelPlugin_203_iid});
}

ParameterInfoProviderInternalByHostDecorator::ParameterInfoProviderInternalByHostDecorator(
    std::weak_ptr<CKestrelHostLib> host, int32_t key, int32_t editor)
    : ByHostObject(std::move(host), key, editor)
{
    try {
        const std::shared_ptr<CKestrelHostLib> strong = host_.lock();
        if (!strong)
            return;
        uint32_t count = 0;
        if (strong->instanceForward(key_, [&](IKestrelPluginHost& h) { return h.getParameterCount(&count); }) < 0)
            return;
        last_.assign(count, 0);
        previous_.assign(count, 0);
        open_ = true;
    } catch (...) {
        last_.clear();
        previous_.clear();
        open_ = false;
    }
}

void* ParameterInfoProviderInternalByHostDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KVP::IParameterInfoProviderInternal_217>(
        this, iid,
        {&Foundation::IUnknown_iid, &Kestrel::IParameterInfoProviderInternal_203_iid,
         &Kestrel::IParameterInfoProviderInternal_217_iid});
}

int32_t ParameterInfoProviderInternalByHostDecorator::getChanged(int32_t param, int32_t* changed)
{
    try {
        if (!open_)
            return code(0x80000001);
        if (!changed)
            return code(0x80000002);
        const uint32_t i = uint32_t(param);
        if (i >= last_.size())
            return code(0x80000003);
        if (i >= previous_.size())
            return code(0x80000004);
        const std::shared_ptr<CKestrelHostLib> strong = host_.lock();
        if (!strong)
            return code(0x80000005);
        uint32_t counter = 0;
        const int32_t r =
            strong->instanceForward(key_, [&](IKestrelPluginHost& h) { return h.internalOp7(param, &counter); });
        if (r < 0)
            return compose(r, 0x80000006);
        *changed = 0;
        if (previous_[i] != last_[i]) {
            previous_[i] = last_[i];
            *changed = 1;
        }
        if (last_[i] != counter) {
            last_[i] = counter;
            *changed = 1;
        }
        return r;
    } catch (...) {
        return code(0x80000006);
    }
}

int32_t ParameterInfoProviderInternalByHostDecorator::getChangeCounter(int32_t param, uint32_t* counter)
{
    try {
        if (!open_)
            return code(0x80000001);
        const std::shared_ptr<CKestrelHostLib> strong = host_.lock();
        if (!strong)
            return code(0x80000002);
        const int32_t r =
            strong->instanceForward(key_, [&](IKestrelPluginHost& h) { return h.internalOp7(param, counter); });
        return r < 0 ? compose(r, 0x80000003) : r;
    } catch (...) {
        return code(0x80000004);
    }
}

void* PresetDataByHostDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KVP::IPresetData_214>(
        this, iid, {&Foundation::IUnknown_iid, &Kestrel::IPresetData_203_iid, &Kestrel::IPresetData_214_iid});
}

int32_t PresetDataByHostDecorator::presetOp4(Word a)
{
    return forward(host_, key_, [&](IKestrelPluginHost& h) { return h.presetOp4(a); });
}
int32_t PresetDataByHostDecorator::presetOp5(Word a, Word b)
{
    return forward(host_, key_, [&](IKestrelPluginHost& h) { return h.presetOp5(a, b); });
}
int32_t PresetDataByHostDecorator::presetOp6(Word a, Word b, Word c)
{
    return forward(host_, key_, [&](IKestrelPluginHost& h) { return h.presetOp6(a, b, c); });
}
int32_t PresetDataByHostDecorator::presetOp7(Word a, Word b)
{
    return forward(host_, key_, [&](IKestrelPluginHost& h) { return h.presetOp7(a, b); });
}
int32_t PresetDataByHostDecorator::getPresetInteger(Word a, Word param, int32_t* out)
{
    return forward(host_, key_, [&](IKestrelPluginHost& h) { return h.presetOp9(a, param, out); });
}

int32_t PresetDataByHostDecorator::getPresetFloat(Word a, Word param, float* out)
{
    try {
        const std::shared_ptr<CKestrelHostLib> strong = host_.lock();
        if (!strong)
            return code(0x80000001);
        // The lock is taken per step: the instance may change between them.
        int32_t integer = 0;
        int32_t r = strong->instanceForward(key_, [&](IKestrelPluginHost& h) { return h.presetOp9(a, param, &integer); });
        if (r < 0)
            return compose(r, 0x80000002);
        r = strong->instanceForward(
            key_, [&](IKestrelPluginHost& h) { return h.parameterInfoOp4(int32_t(param), uint32_t(integer), out); });
        return r < 0 ? compose(r, 0x80000003) : r;
    } catch (...) {
        return code(0x80000004);
    }
}

void* ParameterInfoProviderByHostDecorator::QueryInterface(const Foundation::Guid* iid)
{
    if (!iid)
        return nullptr;
    for (const Foundation::Guid* id : {&Kestrel::IConstParameterInfoProvider_203_iid, &Kestrel::IConstParameterInfoProvider_214_iid})
        if (Foundation::isEqualGuid(*iid, *id)) {
            AddRef();
            return static_cast<KVP::IConstParameterInfoProvider_214*>(this);
        }
    for (const Foundation::Guid* id : {&Foundation::IUnknown_iid, &Kestrel::IParameterInfoProvider_203_iid,
                                       &Kestrel::IParameterInfoProvider_214_iid, &Kestrel::IParameterInfoProvider_216_iid})
        if (Foundation::isEqualGuid(*iid, *id)) {
            AddRef();
            return static_cast<KVP::IParameterInfoProvider_216*>(this);
        }
    return nullptr;
}

#define BY_HOST(call) return forward(host_, key_, [&](IKestrelPluginHost& h) { return h.call; })

int32_t ParameterInfoProviderByHostDecorator::toFloat(int32_t p, uint32_t v, float* out) { BY_HOST(parameterInfoOp4(p, v, out)); }
int32_t ParameterInfoProviderByHostDecorator::toInteger(int32_t p, float v, uint32_t* out) { BY_HOST(parameterInfoOp5(p, v, out)); }
int32_t ParameterInfoProviderByHostDecorator::op6(int32_t p, Word a, Word b) { BY_HOST(parameterInfoOp6(p, a, b)); }
int32_t ParameterInfoProviderByHostDecorator::op7(int32_t p, float a, Word b) { BY_HOST(parameterInfoOp7(p, a, b)); }
int32_t ParameterInfoProviderByHostDecorator::op8(int32_t p, Word a, Word b, Word c) { BY_HOST(parameterInfoOp8(p, a, b, c)); }
int32_t ParameterInfoProviderByHostDecorator::op9(int32_t p, Word a, Word b) { BY_HOST(parameterInfoOp9(p, a, b)); }
int32_t ParameterInfoProviderByHostDecorator::getCount(uint32_t* count) { BY_HOST(getParameterCount(count)); }
int32_t ParameterInfoProviderByHostDecorator::getSubCount(uint32_t* count) { BY_HOST(getSubCount(count)); }
int32_t ParameterInfoProviderByHostDecorator::op12(int32_t p, Word a) { BY_HOST(parameterInfoOp12(p, a)); }
int32_t ParameterInfoProviderByHostDecorator::getName(int32_t p, char* buffer, Word size) { BY_HOST(parameterInfoOp13(p, buffer, size)); }
int32_t ParameterInfoProviderByHostDecorator::op14(int32_t p, Word a, Word b) { BY_HOST(parameterInfoOp14(p, a, b)); }
int32_t ParameterInfoProviderByHostDecorator::op20(int32_t p, Word a, Word b) { BY_HOST(parameterInfoOp20(p, a, b)); }
// #22 is served by the instance's #8 with the same words.
int32_t ParameterInfoProviderByHostDecorator::op22(int32_t p, Word a, Word b, Word c) { BY_HOST(parameterInfoOp8(p, a, b, c)); }
int32_t ParameterInfoProviderByHostDecorator::op31(int32_t p, Word a, Word b) { BY_HOST(parameterInfoOp31(p, a, b)); }
int32_t ParameterInfoProviderByHostDecorator::op32(int32_t p, Word a) { BY_HOST(parameterInfoOp32(p, a)); }
int32_t ParameterInfoProviderByHostDecorator::op33(int32_t p, Word a) { BY_HOST(parameterInfoOp33(p, a)); }
int32_t ParameterInfoProviderByHostDecorator::op61(int32_t p, Word a) { BY_HOST(parameterInfoOp61(p, a)); }
int32_t ParameterInfoProviderByHostDecorator::getValue(int32_t p, uint32_t* out) { BY_HOST(getParameterValue(p, out)); }
int32_t ParameterInfoProviderByHostDecorator::getMin(int32_t p, uint32_t* out) { BY_HOST(getParameterMin(p, out)); }
int32_t ParameterInfoProviderByHostDecorator::getMax(int32_t p, uint32_t* out) { BY_HOST(getParameterMax(p, out)); }
int32_t ParameterInfoProviderByHostDecorator::op65(int32_t p, int32_t* out) { BY_HOST(parameterInfoOp65(p, out)); }
int32_t ParameterInfoProviderByHostDecorator::op66(int32_t p, int32_t* out) { BY_HOST(parameterInfoOp66(p, out)); }
int32_t ParameterInfoProviderByHostDecorator::op67(int32_t p, int32_t* out) { BY_HOST(parameterInfoOp67(p, out)); }
int32_t ParameterInfoProviderByHostDecorator::op68(int32_t p, Word a, Word b) { BY_HOST(parameterInfoOp68(p, a, b)); }
int32_t ParameterInfoProviderByHostDecorator::op79(int32_t p, Word a, Word b, Word c) { BY_HOST(parameterInfoOp79(p, a, b, c)); }
int32_t ParameterInfoProviderByHostDecorator::op80(int32_t p, Word a, Word b, Word c) { BY_HOST(parameterInfoOp80(p, a, b, c)); }
#undef BY_HOST

template <class Integer, class First>
int32_t ParameterInfoProviderByHostDecorator::floatOf(int32_t p, float* out, First first)
{
    try {
        const std::shared_ptr<CKestrelHostLib> strong = host_.lock();
        if (!strong)
            return code(0x80000001);
        // Each step takes the lock itself: the instance may change between them.
        Integer integer = 0;
        int32_t r = strong->instanceForward(key_, [&](IKestrelPluginHost& h) { return first(h, &integer); });
        if (r < 0)
            return compose(r, 0x80000002);
        r = strong->instanceForward(key_, [&](IKestrelPluginHost& h) { return h.parameterInfoOp4(p, uint32_t(integer), out); });
        return r < 0 ? compose(r, 0x80000003) : r;
    } catch (...) {
        return code(0x80000004);
    }
}

int32_t ParameterInfoProviderByHostDecorator::getValueFloat(int32_t p, float* out)
{
    return floatOf<uint32_t>(p, out, [p](IKestrelPluginHost& h, uint32_t* v) { return h.getParameterValue(p, v); });
}
int32_t ParameterInfoProviderByHostDecorator::getMinFloat(int32_t p, float* out)
{
    return floatOf<uint32_t>(p, out, [p](IKestrelPluginHost& h, uint32_t* v) { return h.getParameterMin(p, v); });
}
int32_t ParameterInfoProviderByHostDecorator::getMaxFloat(int32_t p, float* out)
{
    return floatOf<uint32_t>(p, out, [p](IKestrelPluginHost& h, uint32_t* v) { return h.getParameterMax(p, v); });
}
int32_t ParameterInfoProviderByHostDecorator::op18(int32_t p, float* out)
{
    return floatOf<int32_t>(p, out, [p](IKestrelPluginHost& h, int32_t* v) { return h.parameterInfoOp66(p, v); });
}
int32_t ParameterInfoProviderByHostDecorator::op19(int32_t p, float* out)
{
    return floatOf<int32_t>(p, out, [p](IKestrelPluginHost& h, int32_t* v) { return h.parameterInfoOp67(p, v); });
}

// The number of steps between the integer minimum and maximum, both asked
// before the output is looked at.
int32_t ParameterInfoProviderByHostDecorator::op21(int32_t p, Word out)
{
    try {
        const std::shared_ptr<CKestrelHostLib> strong = host_.lock();
        if (!strong)
            return code(0x80000001);
        uint32_t min = 0, max = 0;
        int32_t r = strong->instanceForward(key_, [&](IKestrelPluginHost& h) { return h.getParameterMin(p, &min); });
        if (r < 0)
            return compose(r, 0x80000002);
        r = strong->instanceForward(key_, [&](IKestrelPluginHost& h) { return h.getParameterMax(p, &max); });
        if (r < 0)
            return compose(r, 0x80000003);
        if (!out)
            return code(0x80000004);
        *reinterpret_cast<uint32_t*>(out) = max - min + 1;
        return r;
    } catch (...) {
        return code(0x80000005);
    }
}

namespace {
template <class Call>
int32_t intoLocal(const std::weak_ptr<CKestrelHostLib>& host, int32_t key, Word out, Call call)
{
    try {
        const std::shared_ptr<CKestrelHostLib> strong = host.lock();
        if (!strong)
            return code(0x80000001);
        Word local = 0;
        const int32_t r = strong->instanceForward(key, [&](IKestrelPluginHost& h) { return call(h, &local); });
        if (r < 0)
            return compose(r, 0x80000002);
        if (!out)
            return code(0x80000003);
        *reinterpret_cast<Word*>(out) = local;
        return r;
    } catch (...) {
        return code(0x80000004);
    }
}
} // namespace

int32_t ParameterInfoProviderByHostDecorator::op34(int32_t p, Word out)
{
    return intoLocal(host_, key_, out, [p](IKestrelPluginHost& h, Word* w) { return h.parameterInfoOp34(p, w); });
}
int32_t ParameterInfoProviderByHostDecorator::op35(int32_t p, Word out)
{
    return intoLocal(host_, key_, out, [p](IKestrelPluginHost& h, Word* w) { return h.parameterInfoOp35(p, w); });
}

} // namespace KestrelHost

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
using Kestrel::Word;

// The host's side of the system-GUI services, under the registry's lock:
// not open 0x80000001; then `call` with the instance's unit, or null when
// the key has none.
template <class Call>
int32_t atHost(CKestrelHostLib& host, int32_t key, Call call)
{
    std::lock_guard<std::recursive_mutex> guard(host.mutex());
    if (!host.isOpen())
        return code(0x80000001);
    return call(host.unit(key));
}

// One system-GUI service: a gone registry 0x80000001, the service's failure
// (r << 4) | 0x80000002, an exception 0x80000003.
template <class Service>
int32_t service(const std::weak_ptr<CKestrelHostLib>& host, Service s)
{
    try {
        const std::shared_ptr<CKestrelHostLib> strong = host.lock();
        if (!strong)
            return code(0x80000001);
        const int32_t r = s(*strong);
        return r < 0 ? compose(r, 0x80000002) : r;
    } catch (...) {
        return code(0x80000003);
    }
}

// There is no console bridge or owner behind this registry: its services
// answer as the bridge that does nothing (0x80000000), which the host
// passes on as (0x80000000 << 4) | 0x80000002.
int32_t noBridge(CKestrelHostLib& host, int32_t key, bool needsInstance)
{
    return atHost(host, key, [&](CKestrelUnitHostImpl* unit) {
        if (needsInstance && !unit)
            return code(0x80000003);
        return compose(Kestrel::kNotProvided, 0x80000002);
    });
}

// The catalogue entry of the plug-in running under the key, then one query
// of it: a gone registry 0x80000001; the lookup's failure (not open
// 0x80000001, no instance 0x80000003, a plug-in the catalogue lacks
// 0x80000004) as (r << 4) | 0x80000002; the query's as (r << 4) |
// 0x80000003; an exception 0x80000004.
template <class Query>
int32_t byRegistry(const std::weak_ptr<CKestrelHostLib>& host, int32_t key, Query query)
{
    try {
        const std::shared_ptr<CKestrelHostLib> strong = host.lock();
        if (!strong)
            return code(0x80000001);
        std::lock_guard<std::recursive_mutex> guard(strong->mutex());
        size_t index = 0;
        int32_t r = 0;
        if (!strong->isOpen())
            r = code(0x80000001);
        else if (CKestrelUnitHostImpl* unit = strong->unit(key); !unit || !unit->mounted())
            r = code(0x80000003);
        else if (strong->catalogue().findAvailablePluginByName(unit->pluginName(), &index) < 0)
            r = code(0x80000004);
        if (r < 0)
            return compose(r, 0x80000002);
        r = query(strong->catalogue(), index);
        return r < 0 ? compose(r, 0x80000003) : r;
    } catch (...) {
        return code(0x80000004);
    }
}

// A text into the caller's buffer with its terminator: a missing buffer or
// one too short for it 0x80000001, nothing written.
int32_t copyAnswerText(const std::string& text, char* buffer, uint32_t length)
{
    if (!buffer || length < text.size() + 1)
        return code(0x80000001);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

template <class T>
int32_t putAnswer(T* out, T value)
{
    if (!out)
        return code(0x80000001);
    *out = value;
    return 0;
}
} // namespace

void* KestrelSystemGuiByHostDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<Kestrel::IKestrelSystemGui_212>(
        this, iid, {&Foundation::IUnknown_iid, &Kestrel::IKestrelSystemGui_203_iid, &Kestrel::IKestrelSystemGui_212_iid});
}

int32_t KestrelSystemGuiByHostDecorator::setParameter(int32_t param, Word value)
{
    return service(host_, [&](CKestrelHostLib& h) {
        return atHost(h, key_, [&](CKestrelUnitHostImpl* unit) {
            if (!unit)
                return code(0x80000002);
            const int32_t r = unit->setHeldValue(uint32_t(param), uint32_t(value), true);
            return r < 0 ? compose(r, 0x80000003) : r;
        });
    });
}

int32_t KestrelSystemGuiByHostDecorator::getParameter(int32_t param, uint32_t* value)
{
    return service(host_, [&](CKestrelHostLib& h) {
        return atHost(h, key_, [&](CKestrelUnitHostImpl* unit) {
            if (!unit)
                return code(0x80000002);
            const int32_t r = unit->getHeldValue(uint32_t(param), value);
            return r < 0 ? compose(r, 0x80000003) : r;
        });
    });
}

int32_t KestrelSystemGuiByHostDecorator::setParameters(const uint32_t* values, int32_t first, Word bytes)
{
    return service(host_, [&](CKestrelHostLib& h) {
        return atHost(h, key_, [&](CKestrelUnitHostImpl* unit) {
            if (!unit)
                return code(0x80000002);
            const int32_t r = unit->setHeldValues(uint32_t(first), values, uint32_t(bytes), true);
            return r < 0 ? compose(r, 0x80000003) : r;
        });
    });
}

int32_t KestrelSystemGuiByHostDecorator::systemGuiOp8(Word, Word, Word)
{
    return service(host_, [&](CKestrelHostLib& h) { return noBridge(h, key_, false); });
}
int32_t KestrelSystemGuiByHostDecorator::systemGuiOp9(Word, Word, Word)
{
    return service(host_, [&](CKestrelHostLib& h) { return noBridge(h, key_, false); });
}
int32_t KestrelSystemGuiByHostDecorator::systemGuiOp11()
{
    return service(host_, [&](CKestrelHostLib& h) { return noBridge(h, key_, false); });
}
int32_t KestrelSystemGuiByHostDecorator::systemGuiOp12(int32_t, Word, Word, Word, Word)
{
    return service(host_, [&](CKestrelHostLib& h) { return noBridge(h, key_, false); });
}
int32_t KestrelSystemGuiByHostDecorator::systemGuiOp13(int32_t)
{
    return service(host_, [&](CKestrelHostLib& h) { return noBridge(h, key_, false); });
}
// The editor number goes with this one to the instance: a key no instance
// has is the registry's 0x80000003.
int32_t KestrelSystemGuiByHostDecorator::systemGuiOp14(Word, Word, Word)
{
    return service(host_, [&](CKestrelHostLib& h) { return noBridge(h, key_, true); });
}

// Meter values come from the console's bridge or owner; with neither the
// first step fails and the buffer is left as it is.
int32_t KestrelSystemGuiByHostDecorator::getMeters(float*, Word)
{
    try {
        const std::shared_ptr<CKestrelHostLib> strong = host_.lock();
        if (!strong)
            return code(0x80000001);
        const int32_t r = noBridge(*strong, key_, false);
        return r < 0 ? compose(r, 0x80000002) : r;
    } catch (...) {
        return code(0x80000004);
    }
}

void* PluginDescriptorByHostDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KVP::IPluginDescriptor_203>(this, iid, {&Foundation::IUnknown_iid, &Kestrel::IPluginDescriptor_203_iid});
}
int32_t PluginDescriptorByHostDecorator::getPropertyCount(uint32_t* count)
{
    return byRegistry(host_, key_, [&](const Catalogue& c, size_t i) {
        uint32_t n = 0;
        const int32_t r = c.getPropertyCount(i, &n);
        return r < 0 ? r : putAnswer(count, n);
    });
}
int32_t PluginDescriptorByHostDecorator::getKeyLength(uint32_t index, uint32_t* length)
{
    return byRegistry(host_, key_, [&](const Catalogue& c, size_t i) {
        std::string k;
        const int32_t r = c.getPropertyKey(i, index, &k);
        return r < 0 ? r : putAnswer(length, uint32_t(k.size()));
    });
}
int32_t PluginDescriptorByHostDecorator::getKey(uint32_t index, char* buffer, uint32_t length)
{
    return byRegistry(host_, key_, [&](const Catalogue& c, size_t i) {
        std::string k;
        const int32_t r = c.getPropertyKey(i, index, &k);
        return r < 0 ? r : copyAnswerText(k, buffer, length);
    });
}
int32_t PluginDescriptorByHostDecorator::getPropertyLength(const char* key, uint32_t* length)
{
    return byRegistry(host_, key_, [&](const Catalogue& c, size_t i) {
        if (!key)
            return code(0x80000001);
        std::string v;
        const int32_t r = c.getProperty(i, key, &v);
        return r < 0 ? r : putAnswer(length, uint32_t(v.size()));
    });
}
int32_t PluginDescriptorByHostDecorator::getProperty(const char* key, char* buffer, uint32_t length)
{
    return byRegistry(host_, key_, [&](const Catalogue& c, size_t i) {
        if (!key)
            return code(0x80000001);
        std::string v;
        const int32_t r = c.getProperty(i, key, &v);
        return r < 0 ? r : copyAnswerText(v, buffer, length);
    });
}

void* ChannelPropertyByHostDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KVP::IChannelProperty_203>(this, iid, {&Foundation::IUnknown_iid, &Kestrel::IChannelProperty_203_iid});
}
int32_t ChannelPropertyByHostDecorator::getItemCount(uint32_t group, uint32_t* count)
{
    return byRegistry(host_, key_, [&](const Catalogue& c, size_t i) {
        uint32_t n = 0;
        const int32_t r = c.getChannelItemCount(i, group, &n);
        return r < 0 ? r : putAnswer(count, n);
    });
}
int32_t ChannelPropertyByHostDecorator::getStringCount(uint32_t group, uint32_t item, uint32_t* count)
{
    return byRegistry(host_, key_, [&](const Catalogue& c, size_t i) {
        uint32_t items = 0;
        int32_t r = c.getChannelItemCount(i, group, &items);
        if (r < 0)
            return r;
        if (item >= items)
            return code(0x80000003);
        // The catalogue keeps an item's strings as a list; count them.
        uint32_t n = 0;
        std::string s;
        while (c.getChannelString(i, group, item, n, &s) >= 0)
            ++n;
        return putAnswer(count, n);
    });
}
int32_t ChannelPropertyByHostDecorator::getStringLength(uint32_t group, uint32_t item, uint32_t n, uint32_t* length)
{
    return byRegistry(host_, key_, [&](const Catalogue& c, size_t i) {
        std::string s;
        const int32_t r = c.getChannelString(i, group, item, n, &s);
        return r < 0 ? r : putAnswer(length, uint32_t(s.size()));
    });
}
int32_t ChannelPropertyByHostDecorator::getString(uint32_t group, uint32_t item, uint32_t n, char* buffer, uint32_t length)
{
    return byRegistry(host_, key_, [&](const Catalogue& c, size_t i) {
        std::string s;
        const int32_t r = c.getChannelString(i, group, item, n, &s);
        return r < 0 ? r : copyAnswerText(s, buffer, length);
    });
}

void* EncoderAssignByHostDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KVP::IEncoderAssign_203>(this, iid, {&Foundation::IUnknown_iid, &Kestrel::IEncoderAssign_203_iid});
}
int32_t EncoderAssignByHostDecorator::getAssignCount(uint32_t* count)
{
    return byRegistry(host_, key_, [&](const Catalogue& c, size_t i) {
        uint32_t n = 0;
        const int32_t r = c.getEncoderAssignCount(i, &n);
        return r < 0 ? r : putAnswer(count, n);
    });
}
int32_t EncoderAssignByHostDecorator::getAssignSize(uint32_t entry, uint32_t* size)
{
    return byRegistry(host_, key_, [&](const Catalogue& c, size_t i) {
        uint32_t entries = 0;
        int32_t r = c.getEncoderAssignCount(i, &entries);
        if (r < 0)
            return r;
        if (entry >= entries)
            return code(0x80000003);
        uint32_t n = 0, v = 0;
        while (c.getEncoderAssignValue(i, entry, n, &v) >= 0)
            ++n;
        return putAnswer(size, n);
    });
}
int32_t EncoderAssignByHostDecorator::getAssignValue(uint32_t entry, uint32_t n, uint32_t* value)
{
    return byRegistry(host_, key_, [&](const Catalogue& c, size_t i) {
        uint32_t v = 0;
        const int32_t r = c.getEncoderAssignValue(i, entry, n, &v);
        return r < 0 ? r : putAnswer(value, v);
    });
}

void* TqSystemGuiByHostDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<Kestrel::tq::IKestrelSystemGui_212>(
        this, iid, {&Foundation::IUnknown_iid, &Kestrel::IKestrelSystemGui_203_iid, &Kestrel::IKestrelSystemGui_212_iid});
}
int32_t TqSystemGuiByHostDecorator::systemGuiOp14(Word, Word)
{
    return service(host_, [&](CKestrelHostLib& h) { return noBridge(h, key_, false); });
}
int32_t TqSystemGuiByHostDecorator::systemGuiOp15(Word, Word, Word)
{
    return service(host_, [&](CKestrelHostLib& h) { return noBridge(h, key_, false); });
}

template <class SystemPart>
SystemGuiObject<SystemPart>::SystemGuiObject(const std::weak_ptr<CKestrelHostLib>& host, int32_t key, int32_t editor)
    : SystemPart(host, key, editor), KestrelPluginByHostDecorator(host, key, editor),
      ParameterInfoProviderByHostDecorator(host, key, editor), ParameterInfoProviderInternalByHostDecorator(host, key, editor),
      PluginDescriptorByHostDecorator(host, key, editor), ChannelPropertyByHostDecorator(host, key, editor),
      PresetDataByHostDecorator(host, key, editor), EncoderAssignByHostDecorator(host, key, editor)
{
}

template <class SystemPart>
void SystemGuiObject<SystemPart>::destroy(uint32_t flags)
{
    if (flags & 1)
        delete this;
}

template <class SystemPart>
int32_t SystemGuiObject<SystemPart>::Release()
{
    const int32_t left = --count_;
    if (left == 0)
        destroy(1);
    return left;
}

// The parts are asked in order; the first that knows the id answers, so the
// common id gives the system-GUI table.
template <class SystemPart>
void* SystemGuiObject<SystemPart>::QueryInterface(const Foundation::Guid* iid)
{
    if (void* p = SystemPart::QueryInterface(iid))
        return p;
    if (void* p = KestrelPluginByHostDecorator::QueryInterface(iid))
        return p;
    if (void* p = ParameterInfoProviderByHostDecorator::QueryInterface(iid))
        return p;
    if (void* p = ParameterInfoProviderInternalByHostDecorator::QueryInterface(iid))
        return p;
    if (void* p = PluginDescriptorByHostDecorator::QueryInterface(iid))
        return p;
    if (void* p = ChannelPropertyByHostDecorator::QueryInterface(iid))
        return p;
    if (void* p = PresetDataByHostDecorator::QueryInterface(iid))
        return p;
    return EncoderAssignByHostDecorator::QueryInterface(iid);
}

template class SystemGuiObject<KestrelSystemGuiByHostDecorator>;
template class SystemGuiObject<TqSystemGuiByHostDecorator>;

namespace {
template <class Table, class Object>
std::shared_ptr<Table> systemGuiOf(const std::weak_ptr<CKestrelHostLib>& host, int32_t key, int32_t editor)
{
    try {
        auto* object = new Object(host, key, editor);
        auto* gui = static_cast<Table*>(object->QueryInterface(&Kestrel::IKestrelSystemGui_212_iid));
        if (!gui) {
            object->destroy(1);
            return nullptr;
        }
        return std::shared_ptr<Table>(gui, [](Table* p) { p->Release(); });
    } catch (...) {
        return nullptr;
    }
}
} // namespace

std::shared_ptr<Kestrel::IKestrelSystemGui_212> createKestrelSystemGui(const std::weak_ptr<CKestrelHostLib>& host,
                                                                       int32_t key, int32_t editor)
{
    return systemGuiOf<Kestrel::IKestrelSystemGui_212, KestrelSystemGuiImpl>(host, key, editor);
}

std::shared_ptr<Kestrel::tq::IKestrelSystemGui_212> createKestrelSystemGuiTq(const std::weak_ptr<CKestrelHostLib>& host,
                                                                             int32_t key, int32_t editor)
{
    return systemGuiOf<Kestrel::tq::IKestrelSystemGui_212, KestrelSystemGuiTqImpl>(host, key, editor);
}

} // namespace KestrelHost
