#include "PluginOffsetDecorators.h"

#include "services/PluginHost.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;

template <class I>
std::shared_ptr<I> queried(const std::shared_ptr<KestrelPlugin::IKestrelPlugin_203>& plugin, const Foundation::Guid& iid)
{
    if (!plugin)
        return nullptr;
    auto* p = static_cast<I*>(plugin->QueryInterface(&iid));
    return p ? adoptInterface(p) : nullptr;
}
} // namespace

void* CKestrelPluginOffsetDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KestrelPlugin::IKestrelPlugin_203>(this, iid,
                                                        {&Foundation::IUnknown_iid, &Kestrel::IKestrelPlugin_203_iid});
}

void* CParameterInfoProviderOffsetDecorator::QueryInterface(const Foundation::Guid* iid)
{
    if (void* full = answerIds<KVP::IParameterInfoProvider_216>(
            this, iid,
            {&Foundation::IUnknown_iid, &Kestrel::IParameterInfoProvider_203_iid, &Kestrel::IParameterInfoProvider_214_iid,
             &Kestrel::IParameterInfoProvider_216_iid}))
        return full;
    return answerIds<KVP::IConstParameterInfoProvider_214>(
        this, iid, {&Kestrel::IConstParameterInfoProvider_203_iid, &Kestrel::IConstParameterInfoProvider_214_iid});
}

void* CParameterInfoProviderInternalOffsetDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KVP::IParameterInfoProviderInternal_217>(
        this, iid,
        {&Foundation::IUnknown_iid, &Kestrel::IParameterInfoProviderInternal_203_iid,
         &Kestrel::IParameterInfoProviderInternal_217_iid});
}

void* CPluginDescriptorOffsetDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KVP::IPluginDescriptor_203>(this, iid, {&Foundation::IUnknown_iid, &Kestrel::IPluginDescriptor_203_iid});
}

void* CChannelPropertyOffsetDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KVP::IChannelProperty_203>(this, iid, {&Foundation::IUnknown_iid, &Kestrel::IChannelProperty_203_iid});
}

void* CPresetDataOffsetDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KVP::IPresetData_214>(
        this, iid, {&Foundation::IUnknown_iid, &Kestrel::IPresetData_203_iid, &Kestrel::IPresetData_214_iid});
}

void* CEncoderAssignOffsetDecorator::QueryInterface(const Foundation::Guid* iid)
{
    return answerIds<KVP::IEncoderAssign_203>(this, iid, {&Foundation::IUnknown_iid, &Kestrel::IEncoderAssign_203_iid});
}

// Only a meter channel's number (kind 2) is the half's; the others pass.
template <class Call>
int32_t CChannelPropertyOffsetDecorator::withChannel(uint32_t kind, uint32_t channel, Call call)
{
    if (const int32_t missing = unready())
        return missing;
    std::lock_guard<std::recursive_mutex> guard(*lock_);
    uint32_t inner = channel;
    if (kind == 2) {
        const int32_t s = converter_->toPluginNumber(channel, &inner);
        if (s < 0)
            return compose(s, 0x80000004);
    }
    const int32_t r = call(*inner_, inner);
    return r < 0 ? compose(r, 0x80000005) : r;
}

int32_t CChannelPropertyOffsetDecorator::getItemCount(uint32_t kind, uint32_t* count)
{
    if (const int32_t missing = unready())
        return missing;
    std::lock_guard<std::recursive_mutex> guard(*lock_);
    uint32_t local = 0;
    const int32_t r = inner_->getItemCount(kind, &local);
    if (r < 0)
        return compose(r, 0x80000004);
    if (kind != 2) {
        if (count)
            *count = local;
        return r;
    }
    uint32_t outer = 0;
    const int32_t s = converter_->toSideCount(local, &outer);
    if (s < 0)
        return compose(s, 0x80000005);
    if (count)
        *count = outer;
    return s;
}

int32_t CChannelPropertyOffsetDecorator::getStringCount(uint32_t kind, uint32_t channel, uint32_t* count)
{
    return withChannel(kind, channel, [&](auto& i, uint32_t c) { return i.getStringCount(kind, c, count); });
}
int32_t CChannelPropertyOffsetDecorator::getStringLength(uint32_t kind, uint32_t channel, uint32_t n, uint32_t* length)
{
    return withChannel(kind, channel, [&](auto& i, uint32_t c) { return i.getStringLength(kind, c, n, length); });
}
int32_t CChannelPropertyOffsetDecorator::getString(uint32_t kind, uint32_t channel, uint32_t n, char* buffer,
                                                   uint32_t length)
{
    return withChannel(kind, channel, [&](auto& i, uint32_t c) { return i.getString(kind, c, n, buffer, length); });
}

CKestrelPluginClassOffsetDecorator::CKestrelPluginClassOffsetDecorator(
    const std::shared_ptr<std::recursive_mutex>& lock, const std::shared_ptr<KestrelPlugin::IKestrelPlugin_203>& plugin,
    const std::shared_ptr<IPluginOffsetConverter>& parameters, const std::shared_ptr<IPluginOffsetConverter>& meters)
    : CKestrelPluginOffsetDecorator(lock, plugin),
      CParameterInfoProviderOffsetDecorator(
          lock, queried<KVP::IParameterInfoProvider_216>(plugin, Kestrel::IParameterInfoProvider_216_iid), parameters),
      CParameterInfoProviderInternalOffsetDecorator(
          lock, queried<KVP::IParameterInfoProviderInternal_217>(plugin, Kestrel::IParameterInfoProviderInternal_217_iid),
          parameters),
      CPluginDescriptorOffsetDecorator(lock, queried<KVP::IPluginDescriptor_203>(plugin, Kestrel::IPluginDescriptor_203_iid)),
      CChannelPropertyOffsetDecorator(lock, queried<KVP::IChannelProperty_203>(plugin, Kestrel::IChannelProperty_203_iid),
                                      meters),
      CPresetDataOffsetDecorator(lock, queried<KVP::IPresetData_214>(plugin, Kestrel::IPresetData_214_iid)),
      CEncoderAssignOffsetDecorator(lock, queried<KVP::IEncoderAssign_203>(plugin, Kestrel::IEncoderAssign_203_iid)),
      classLock_(lock)
{
}

void CKestrelPluginClassOffsetDecorator::destroy(uint32_t flags)
{
    if (flags & 1)
        delete this;
}

int32_t CKestrelPluginClassOffsetDecorator::Release()
{
    const int32_t left = --count_;
    if (left == 0)
        destroy(1);
    return left;
}

void* CKestrelPluginClassOffsetDecorator::QueryInterface(const Foundation::Guid* iid)
{
    if (void* p = CKestrelPluginOffsetDecorator::QueryInterface(iid))
        return p;
    if (void* p = CParameterInfoProviderOffsetDecorator::QueryInterface(iid))
        return p;
    if (void* p = CParameterInfoProviderInternalOffsetDecorator::QueryInterface(iid))
        return p;
    if (void* p = CPluginDescriptorOffsetDecorator::QueryInterface(iid))
        return p;
    if (void* p = CChannelPropertyOffsetDecorator::QueryInterface(iid))
        return p;
    if (void* p = CPresetDataOffsetDecorator::QueryInterface(iid))
        return p;
    return CEncoderAssignOffsetDecorator::QueryInterface(iid);
}

std::shared_ptr<KestrelPlugin::IKestrelPlugin_203> createKestrelPluginClassOffsetDecorator(
    std::shared_ptr<std::recursive_mutex> lock, std::shared_ptr<KestrelPlugin::IKestrelPlugin_203> plugin,
    std::shared_ptr<IPluginOffsetConverter> parameters, std::shared_ptr<IPluginOffsetConverter> meters)
{
    try {
        auto* d = new CKestrelPluginClassOffsetDecorator(lock, plugin, parameters, meters);
        auto* p = static_cast<KestrelPlugin::IKestrelPlugin_203*>(d->QueryInterface(&Kestrel::IKestrelPlugin_203_iid));
        return adoptInterface(p);
    } catch (...) {
        return nullptr;
    }
}

} // namespace KestrelHost
