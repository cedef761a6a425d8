#include "ByHostDecorators.h"

#include "services/PluginHost.h"
#include "units/Registry.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
using Kestrel::Word;

template <class I>
void* answer(I* self, const Foundation::Guid* iid, std::initializer_list<const Foundation::Guid*> ids)
{
    if (!iid)
        return nullptr;
    for (const Foundation::Guid* id : ids)
        if (Foundation::isEqualGuid(*iid, *id)) {
            self->AddRef();
            return self;
        }
    return nullptr;
}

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
    return answer<KestrelPlugin::IKestrelPlugin_203>(this, iid, {&Foundation::IUnknown_iid, &Kestrel::IKestrelPlugin_203_iid});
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
    return answer<KVP::IParameterInfoProviderInternal_217>(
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
    return answer<KVP::IPresetData_214>(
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

} // namespace KestrelHost
