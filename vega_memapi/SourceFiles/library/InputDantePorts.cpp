#include "InputDantePorts.h"

#include <cstring>

#include "MemUtil.h"

namespace vega {

namespace {

constexpr uint32_t kFailed = 0x80000000u;

// Receiver models, eight characters, space padded.
const char* const kReceivers[] = {"ULXD4Q  ", "ULXD4D  ", "ULXD4   ", "AD4D    ", "AD4Q    ", "EM6000  ", "DWRR03D "};

}  // namespace

InputDantePortTQ& InputDantePortTQ::Of(CMixerMemory& memory)
{
    if (!memory.GetAttachment(kAttachInputDantePorts))
        memory.SetAttachment(kAttachInputDantePorts, std::make_unique<InputDantePortTQ>(memory));
    return *static_cast<InputDantePortTQ*>(memory.GetAttachment(kAttachInputDantePorts));
}

bool InputDantePortTQ::GetReceiver(uint32_t channel, uint32_t* deviceId, uint32_t* deviceChannel,
                                   uint32_t* deviceIndex) const
{
    if (channel >= kChannels || !records_[channel].IsValid() || !deviceId || !deviceChannel || !deviceIndex)
        return false;
    *deviceId = records_[channel].device;
    *deviceChannel = records_[channel].channel;
    *deviceIndex = records_[channel].deviceIndex;
    return true;
}

uint32_t InputDantePortTQ::GetChannel(uint32_t channel, ReceiverChannel* out) const
{
    if (channel >= kChannels || !out) {
        memErrorHook("vega_memapi\\SourceFiles\\library\\InputDantePorts");
        return kFailed;
    }
    *out = records_[channel];
    return 0;
}

uint32_t InputDantePortTQ::SetChannel(uint32_t channel, const ReceiverChannel& record)
{
    if (channel >= kChannels) {
        memErrorHook("vega_memapi\\SourceFiles\\library\\InputDantePorts");
        return kFailed;
    }
    records_[channel] = record;
    return 0;
}

uint32_t InputDantePortTQ::FindDevice(const ReceiverChannel& record, uint32_t* index) const
{
    CElement* devices = memory_.GetElement(settings_.deviceElement);
    if (!devices) return kFailed;
    for (uint32_t i = 0; i < devices->GetChannelCount(); ++i)
        if (uint32_t(devices->GetRawValue(i, 0)) == record.device) {
            *index = i;
            return 0;
        }
    return kFailed;
}

bool InputDantePortTQ::IsSupportedReceiver(uint32_t deviceIndex) const
{
    char name[8] = {};
    CElement* devices = memory_.GetElement(settings_.deviceElement);
    if (devices && deviceIndex < devices->GetChannelCount() && devices->GetParamCount() >= 3)
        for (uint32_t w = 0; w < 2; ++w) {
            const uint32_t v = uint32_t(devices->GetRawValue(deviceIndex, 1 + w));
            for (uint32_t b = 0; b < 4; ++b) name[4 * w + b] = char(v >> (24 - 8 * b));
        }
    for (const char* model : kReceivers)
        if (std::memcmp(name, model, 8) == 0) return true;
    return false;
}

void InputDantePortTQ::CopyReceiverParams(uint32_t channel, const ReceiverChannel& record)
{
    CElement* source = memory_.GetElement(settings_.receiverDataElement);
    CElement* target = memory_.GetElement(settings_.channelReceiverElement);
    if (!target) return;
    const uint32_t c = record.channel;
    const uint32_t from[7][2] = {{0, c}, {1, 160 + c}, {9, 192 + c}, {10, 224 + c}, {2, 256 + c}, {3, 32 + 2 * c},
                                 {4, 33 + 2 * c}};
    for (const auto& [to, parameter] : from) {
        int32_t v = 0;
        if (source && record.deviceIndex < source->GetChannelCount() && parameter < source->GetParamCount())
            v = source->GetRawValue(record.deviceIndex, parameter);
        target->SetOtherElementValue(settings_.channelReceiverElement, channel, to, v, memory_.Revision().allPlanes);
    }
}

uint32_t InputDantePortTQ::UpdateChannel(uint32_t channel, int32_t v)
{
    ReceiverChannel record;
    bool fed = false;
    CElement* ports = memory_.GetElement(settings_.portAssignElement);
    if (v >= 1 && uint32_t(v) <= settings_.networkPorts) {
        const uint32_t word = ports && uint32_t(v - 1) < ports->GetParamCount() ? uint32_t(ports->GetRawValue(0, uint32_t(v - 1))) : 0;
        if (word < 0xFF00 && (word & 0xFF) != 0xFF) {
            record.Set(uint16_t(word >> 8), uint16_t(word & 0xFF), 255);
            uint32_t index = 0;
            if (FindDevice(record, &index) == 0 && IsSupportedReceiver(index)) {
                record.deviceIndex = index;
                fed = true;
            }
        }
    }
    if (fed) {
        SetChannel(channel, record);
        CopyReceiverParams(channel, record);
    } else if (channel < kChannels) {
        records_[channel].Clear();
    } else {
        memErrorHook("vega_memapi\\SourceFiles\\library\\InputDantePorts");
    }
    if (CElement* flag = memory_.GetElement(settings_.receiverFlagElement); flag && channel < flag->GetChannelCount())
        flag->SetValueAndMarkAlways(channel, 0, fed ? 1 : 0, memory_.Revision().allPlanes);
    return 0;
}

uint32_t InputDantePortTQ::UpdateAll()
{
    CElement* patch = memory_.GetElement(settings_.inputPatchElement);
    for (uint32_t c = 0; c < settings_.inputChannels && c < kChannels; ++c)
        UpdateChannel(c, patch && c < patch->GetChannelCount() ? patch->GetRawValue(c, 0) : 0);
    return 0;
}

}  // namespace vega
