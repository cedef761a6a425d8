// What the recall procedures of a model ask of the memory's network input
// port table: to bring every input channel's receiver data up to date after a
// recall. The table of the library side implements it; a rule library holds
// only this interface.
#pragma once

#include <cstdint>

namespace vega {

class INetworkInputPorts {
public:
    virtual ~INetworkInputPorts() = default;
    // Refreshes every input channel from its input patch; 0.
    virtual uint32_t UpdateAll() = 0;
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
