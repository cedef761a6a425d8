// Which networked wireless receiver channel feeds each input channel: an input
// patched to a network input port is looked up in the port assignment table,
// the device must be one of the supported receiver models, and then the
// receiver's per-channel data are copied into the input channel's receiver
// element and its receiver flag is set. One table per memory.
#pragma once

#include <cstdint>

#include "MixerMemory.h"
#include "NetworkInputPorts.h"

namespace vega {

struct ReceiverChannel {
    uint16_t device = 0xFF;
    uint16_t channel = 0xFF;
    uint32_t deviceIndex = 255;
    void Clear() { *this = ReceiverChannel{}; }
    void Set(uint16_t d, uint16_t c, uint32_t index) { *this = ReceiverChannel{d, c, index}; }
    bool IsValid() const { return device != 0xFF && channel != 0xFF; }
    uint16_t GetDevice() const { return device; }
    uint16_t GetChannel() const { return channel; }
    bool operator==(const ReceiverChannel&) const = default;
};

struct InputDantePortSettings {
    uint32_t inputPatchElement = 148;
    uint32_t deviceElement = 216;      // per device: id, then the model name in two words
    uint32_t portAssignElement = 218;  // channel 0, one word per network input port
    uint32_t receiverDataElement = 887;
    uint32_t receiverFlagElement = 891;
    uint32_t channelReceiverElement = 892;
    uint32_t inputChannels = 88;
    uint32_t networkPorts = 64;
};

class InputDantePort : public IMemAttachment {
public:
    static constexpr uint32_t kChannels = 88;
    InputDantePort() = default;
    ~InputDantePort() override = default;

protected:
    ReceiverChannel records_[kChannels];
};

class InputDantePortTQ final : public InputDantePort, public INetworkInputPorts {
public:
    explicit InputDantePortTQ(CMixerMemory& memory, const InputDantePortSettings& settings = {})
        : memory_(memory), settings_(settings)
    {
    }
    // The table of the memory, made on first use.
    static InputDantePortTQ& Of(CMixerMemory& memory);

    uint32_t GetChannel(uint32_t channel, ReceiverChannel* out) const;
    uint32_t SetChannel(uint32_t channel, const ReceiverChannel& record);
    uint32_t FindDevice(const ReceiverChannel& record, uint32_t* index) const;
    bool IsSupportedReceiver(uint32_t deviceIndex) const;
    void CopyReceiverParams(uint32_t channel, const ReceiverChannel& record);
    uint32_t UpdateChannel(uint32_t channel, int32_t patchValue) override;
    uint32_t UpdateAll() override;
    bool GetReceiver(uint32_t channel, uint32_t* deviceId, uint32_t* deviceChannel,
                     uint32_t* deviceIndex) const override;

private:
    CMixerMemory& memory_;
    InputDantePortSettings settings_;
};

}  // namespace vega
