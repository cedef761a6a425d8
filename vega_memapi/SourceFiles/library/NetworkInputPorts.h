// What the recall procedures and related handlers of a model ask of the
// memory's network input port table: to bring one input channel (after a
// change of its patch) or every input channel (after a recall or a change of
// the receive-port map) up to date. The table of the library side implements
// it; a rule library holds only this interface.
#pragma once

#include <cstdint>

namespace vega {

class INetworkInputPorts {
public:
    virtual ~INetworkInputPorts() = default;
    // Refreshes every input channel from its input patch; 0.
    virtual uint32_t UpdateAll() = 0;
    // Refreshes one input channel for the patch value it takes; 0.
    virtual uint32_t UpdateChannel(uint32_t channel, int32_t patchValue) = 0;
    // The network receiver that feeds an input channel, as the last update
    // found it: device id, device channel and the device's channel of the
    // device element. False when the channel has none.
    virtual bool GetReceiver(uint32_t /*channel*/, uint32_t* /*deviceId*/, uint32_t* /*deviceChannel*/,
                             uint32_t* /*deviceIndex*/) const
    {
        return false;
    }
};

}  // namespace vega
