#include "PluginHost.h"

#include <new>

#include "services/KestrelSystem.h"

namespace KestrelHost {
namespace {

using Kestrel::code;
using Kestrel::compose;

template <class I>
std::shared_ptr<I> queryInterface(const std::shared_ptr<KestrelPlugin::IKestrelPlugin_203>& plugin,
                                  const Foundation::Guid& iid)
{
    if (!plugin)
        return {};
    return adoptInterface(static_cast<I*>(plugin->QueryInterface(&iid)));
}

} // namespace

CKestrelPluginHostImpl::~CKestrelPluginHostImpl()
{
    plugin_.reset();
    system_.reset();
    factory_.reset();
}

template <class I, class Call>
int32_t CKestrelPluginHostImpl::forward(const Foundation::Guid& iid, Call call)
{
    if (!plugin_)
        return code(0x80000001);
    try {
        std::shared_ptr<I> itf = queryInterface<I>(plugin_, iid);
        if (!itf)
            return code(0x80000002);
        const int32_t r = call(itf.get());
        return r < 0 ? compose(r, 0x80000003) : r;
    } catch (...) {
        // Plug-in code never throws across the host.
        return code(0x80000004);
    }
}

template <class I, class T, class Call>
int32_t CKestrelPluginHostImpl::guarded(const Foundation::Guid& iid, T* out, Call call)
{
    if (!out)
        return code(0x80000001);
    if (!plugin_)
        return code(0x80000002);
    try {
        std::shared_ptr<I> itf = queryInterface<I>(plugin_, iid);
        if (!itf)
            return code(0x80000003);
        T local{};
        const int32_t r = call(itf.get(), &local);
        if (r < 0)
            return compose(r, 0x80000004);
        *out = local;
        return r;
    } catch (...) {
        return code(0x80000005);
    }
}

int32_t CKestrelPluginHostImpl::createPlugin(const std::string& path, std::shared_ptr<IKestrelHostLibSetFactory> setFactory,
                                             int32_t firstFigure, int32_t secondFigure, int32_t samplingRate)
{
    auto inner = [&]() -> int32_t {
        if (plugin_)
            return code(0x80000001);
        if (system_)
            return code(0x80000002);
        if (!factory_)
            return code(0x80000003);
        if (!setFactory)
            return code(0x80000004);
        system_ = setFactory->createSystem(key_, firstFigure, secondFigure, samplingRate);
        if (!system_)
            return code(0x80000005);
        lastError_.clear();
        KestrelPlugin::IKestrelPlugin_203* accessor =
            factory_->createKestrelPlugin(key_, path, system_.get(), &lastError_);
        if (!accessor) {
            system_.reset();
            factory_->deleteKestrelPlugin(key_);
            return code(0x80000006);
        }
        plugin_ = adoptInterface(
            static_cast<KestrelPlugin::IKestrelPlugin_203*>(accessor->QueryInterface(&Kestrel::IKestrelPlugin_203_iid)));
        accessor->Release();
        if (!plugin_) {
            system_.reset();
            factory_->deleteKestrelPlugin(key_);
            return code(0x80000007);
        }
        return 0;
    };
    int32_t r;
    try {
        r = inner();
    } catch (...) {
        plugin_.reset();
        system_.reset();
        if (factory_)
            factory_->deleteKestrelPlugin(key_);
        r = code(0x80000002);
    }
    setFactory.reset();
    return r < 0 ? compose(r, 0x80000001) : r;
}

int32_t CKestrelPluginHostImpl::deletePlugin()
{
    int32_t inner = 0;
    try {
        plugin_.reset();
        system_.reset();
        if (factory_) {
            const int32_t r = factory_->deleteKestrelPlugin(key_);
            inner = r < 0 ? compose(r, 0x80000002) : r;
        }
    } catch (...) {
        inner = code(0x80000002);
    }
    return inner < 0 ? compose(inner, 0x80000001) : inner;
}

using Info = KVP::IParameterInfoProvider_216;
using Internal = KVP::IParameterInfoProviderInternal_217;
using Descriptor = KVP::IPluginDescriptor_203;
using Channels = KVP::IChannelProperty_203;
using Presets = KVP::IPresetData_214;
using Encoders = KVP::IEncoderAssign_203;
#define INFO(call) return forward<Info>(Kestrel::IParameterInfoProvider_216_iid, [&](Info* i) { return i->call; })

int32_t CKestrelPluginHostImpl::getParameterCount(uint32_t* count) { INFO(getCount(count)); }
int32_t CKestrelPluginHostImpl::getSubCount(uint32_t* count) { INFO(getSubCount(count)); }

int32_t CKestrelPluginHostImpl::getCountDifference(uint32_t* count)
{
    if (!count)
        return code(0x80000001);
    uint32_t all = 0;
    uint32_t sub = 0;
    int32_t r = getParameterCount(&all);
    if (r < 0)
        return compose(r, 0x80000002);
    r = getSubCount(&sub);
    if (r < 0)
        return compose(r, 0x80000003);
    if (all < sub)
        return code(0x80000004);
    *count = all - sub;
    return r;
}

int32_t CKestrelPluginHostImpl::parameterInfoOp4(int32_t p, uint32_t v, float* out) { INFO(toFloat(p, v, out)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp5(int32_t p, float v, uint32_t* out) { INFO(toInteger(p, v, out)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp6(int32_t p, Word a, Word b) { INFO(op6(p, a, b)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp7(int32_t p, float a, Word b) { INFO(op7(p, a, b)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp8(int32_t p, Word a, Word b, Word c) { INFO(op8(p, a, b, c)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp9(int32_t p, Word a, Word b) { INFO(op9(p, a, b)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp12(int32_t p, Word a) { INFO(op12(p, a)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp61(int32_t p, Word a) { INFO(op61(p, a)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp13(int32_t p, char* buffer, Word size) { INFO(getName(p, buffer, size)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp14(int32_t p, Word a, Word b) { INFO(op14(p, a, b)); }
int32_t CKestrelPluginHostImpl::getParameterValue(int32_t p, uint32_t* v) { INFO(getValue(p, v)); }
int32_t CKestrelPluginHostImpl::getParameterMin(int32_t p, uint32_t* v) { INFO(getMin(p, v)); }
int32_t CKestrelPluginHostImpl::getParameterMax(int32_t p, uint32_t* v) { INFO(getMax(p, v)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp65(int32_t p, int32_t* out) { INFO(op65(p, out)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp66(int32_t p, int32_t* out) { INFO(op66(p, out)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp67(int32_t p, int32_t* out) { INFO(op67(p, out)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp20(int32_t p, Word a, Word b) { INFO(op20(p, a, b)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp31(int32_t p, Word a, Word b) { INFO(op31(p, a, b)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp32(int32_t p, Word a) { INFO(op32(p, a)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp33(int32_t p, Word a) { INFO(op33(p, a)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp34(int32_t p, Word* out)
{
    return guarded<Info>(Kestrel::IParameterInfoProvider_216_iid, out,
                         [&](Info* i, Word* local) { return i->op34(p, reinterpret_cast<Word>(local)); });
}
int32_t CKestrelPluginHostImpl::parameterInfoOp35(int32_t p, Word* out)
{
    return guarded<Info>(Kestrel::IParameterInfoProvider_216_iid, out,
                         [&](Info* i, Word* local) { return i->op35(p, reinterpret_cast<Word>(local)); });
}
int32_t CKestrelPluginHostImpl::parameterInfoOp68(int32_t p, Word a, Word b) { INFO(op68(p, a, b)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp79(int32_t p, Word a, Word b, Word c) { INFO(op79(p, a, b, c)); }
int32_t CKestrelPluginHostImpl::parameterInfoOp80(int32_t p, Word a, Word b, Word c) { INFO(op80(p, a, b, c)); }

#define VIA(Itf, iid, call) return forward<Itf>(Kestrel::iid, [&](Itf* i) { return i->call; })

int32_t CKestrelPluginHostImpl::applyParameterValues(const uint32_t* current, const uint32_t* values, Word kind)
{
    VIA(Internal, IParameterInfoProviderInternal_217_iid, apply(current, values, kind));
}
int32_t CKestrelPluginHostImpl::internalOp5(int32_t p, int32_t* changed)
{
    return guarded<Internal>(Kestrel::IParameterInfoProviderInternal_217_iid, changed,
                             [&](Internal* i, int32_t* local) { return i->getChanged(p, local); });
}
int32_t CKestrelPluginHostImpl::internalOp6() { VIA(Internal, IParameterInfoProviderInternal_217_iid, internalOp6()); }
int32_t CKestrelPluginHostImpl::internalOp7(int32_t p, uint32_t* counter)
{
    VIA(Internal, IParameterInfoProviderInternal_217_iid, getChangeCounter(p, counter));
}
int32_t CKestrelPluginHostImpl::descriptorOp4(uint32_t* count) { VIA(Descriptor, IPluginDescriptor_203_iid, getPropertyCount(count)); }
int32_t CKestrelPluginHostImpl::descriptorOp5(uint32_t index, uint32_t* length)
{
    VIA(Descriptor, IPluginDescriptor_203_iid, getKeyLength(index, length));
}
int32_t CKestrelPluginHostImpl::descriptorOp6(uint32_t index, char* buffer, uint32_t length)
{
    VIA(Descriptor, IPluginDescriptor_203_iid, getKey(index, buffer, length));
}
int32_t CKestrelPluginHostImpl::getPropertyLength(const char* key, uint32_t* length)
{
    VIA(Descriptor, IPluginDescriptor_203_iid, getPropertyLength(key, length));
}
int32_t CKestrelPluginHostImpl::getProperty(const char* key, char* buffer, uint32_t length)
{
    VIA(Descriptor, IPluginDescriptor_203_iid, getProperty(key, buffer, length));
}
int32_t CKestrelPluginHostImpl::getConstantValue(uint32_t* value)
{
    if (!value)
        return code(0x80000001);
    *value = 3;
    return 0;
}
int32_t CKestrelPluginHostImpl::channelPropertyOp4(uint32_t g, uint32_t* count)
{
    VIA(Channels, IChannelProperty_203_iid, getItemCount(g, count));
}
int32_t CKestrelPluginHostImpl::channelPropertyOp5(uint32_t g, uint32_t k, uint32_t* count)
{
    VIA(Channels, IChannelProperty_203_iid, getStringCount(g, k, count));
}
int32_t CKestrelPluginHostImpl::channelPropertyOp6(uint32_t g, uint32_t k, uint32_t n, uint32_t* length)
{
    VIA(Channels, IChannelProperty_203_iid, getStringLength(g, k, n, length));
}
int32_t CKestrelPluginHostImpl::channelPropertyOp7(uint32_t g, uint32_t k, uint32_t n, char* buffer, uint32_t length)
{
    VIA(Channels, IChannelProperty_203_iid, getString(g, k, n, buffer, length));
}
int32_t CKestrelPluginHostImpl::presetOp4(Word a) { VIA(Presets, IPresetData_214_iid, presetOp4(a)); }
int32_t CKestrelPluginHostImpl::presetOp5(Word a, Word b) { VIA(Presets, IPresetData_214_iid, presetOp5(a, b)); }
int32_t CKestrelPluginHostImpl::presetOp6(Word a, Word b, Word c) { VIA(Presets, IPresetData_214_iid, presetOp6(a, b, c)); }
int32_t CKestrelPluginHostImpl::presetOp7(Word a, Word b) { VIA(Presets, IPresetData_214_iid, presetOp7(a, b)); }
int32_t CKestrelPluginHostImpl::presetOp9(Word a, Word b, int32_t* out)
{
    VIA(Presets, IPresetData_214_iid, getPresetInteger(a, b, out));
}
int32_t CKestrelPluginHostImpl::encoderAssignOp4(uint32_t* count) { VIA(Encoders, IEncoderAssign_203_iid, getAssignCount(count)); }
int32_t CKestrelPluginHostImpl::encoderAssignOp5(uint32_t entry, uint32_t* size)
{
    VIA(Encoders, IEncoderAssign_203_iid, getAssignSize(entry, size));
}
int32_t CKestrelPluginHostImpl::encoderAssignOp6(uint32_t entry, uint32_t n, uint32_t* value)
{
    VIA(Encoders, IEncoderAssign_203_iid, getAssignValue(entry, n, value));
}

std::shared_ptr<IKestrelPluginHost> createPluginHost(int32_t key)
{
    auto factory = std::shared_ptr<CKestrelPluginFactory>(new (std::nothrow) CKestrelPluginFactory);
    if (!factory)
        return {};
    return std::shared_ptr<IKestrelPluginHost>(new (std::nothrow) CKestrelPluginHostImpl(key, std::move(factory)));
}

std::shared_ptr<IKestrelPluginHost> CKestrelHostLibSetFactoryImpl::createPluginHost(int32_t key)
{
    return KestrelHost::createPluginHost(key);
}

std::shared_ptr<Kestrel::IKestrelSystem_213> CKestrelHostLibSetFactoryImpl::createSystem(int32_t key, int32_t first,
                                                                                         int32_t second, int32_t rate)
{
    auto* system = new (std::nothrow) Kestrel::KestrelSystemImpl(key, first, second, rate);
    if (!system)
        return {};
    return adoptInterface(static_cast<Kestrel::IKestrelSystem_213*>(system->QueryInterface(&Kestrel::IKestrelSystem_213_iid)));
}

} // namespace KestrelHost
