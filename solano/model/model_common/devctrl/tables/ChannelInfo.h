// How many channels of each kind the running console model's data layout
// holds (the maxima that size the parameter arrays) and how many the model
// uses. The object of the running model follows the operating mode and is
// asked anew on every call.
#pragma once

#include <cstdint>

#include "ConsoleTables.h"

namespace ParameterUtil {

class ChInfo {
public:
    virtual ~ChInfo() = default;
    virtual uint32_t getInputChannelMax() const = 0;
    virtual uint32_t getMixMax() const = 0;
    virtual uint32_t getMatrixMax() const = 0;
    virtual uint32_t getStereoMax() const = 0;
    virtual uint32_t getDCAMax() const = 0;
    virtual uint32_t getCoralRackMax() const = 0;  // racks of 16 slots
    virtual uint32_t getInputChannelNum() const = 0;
    virtual uint32_t getMixNum() const = 0;
    virtual uint32_t getMatrixNum() const = 0;
    virtual uint32_t getStereoNum() const = 0;
    virtual uint32_t getDCANum() const = 0;
    virtual uint32_t getCoralRackNum() const = 0;
    // Counts in groups of 12, a partial group counting as one.
    uint32_t getInputChannelGroupNum() const { return groups(getInputChannelNum()); }
    uint32_t getMixGroupNum() const { return groups(getMixNum()); }
    uint32_t getMatrixGroupNum() const { return groups(getMatrixNum()); }
    uint32_t getStereoGroupNum() const { return groups(getStereoNum()); }
    uint32_t getDCAGroupNum() const { return groups(getDCANum()); }

private:
    static uint32_t groups(uint32_t n) { return n / 12 + (n % 12 != 0 ? 1 : 0); }
};

// The constants of one console model, from its row of the channel table.
class ChInfoOfRow : public ChInfo {
public:
    explicit ChInfoOfRow(const DeviceControl::ChannelInfoRow& row) : row_(row) {}
    uint32_t getInputChannelMax() const override { return row_.inputMax; }
    uint32_t getMixMax() const override { return row_.mixMax; }
    uint32_t getMatrixMax() const override { return row_.matrixMax; }
    uint32_t getStereoMax() const override { return row_.stereoMax; }
    uint32_t getDCAMax() const override { return row_.dcaMax; }
    uint32_t getCoralRackMax() const override { return row_.rackMax; }
    uint32_t getInputChannelNum() const override { return row_.input; }
    uint32_t getMixNum() const override { return row_.mix; }
    uint32_t getMatrixNum() const override { return row_.matrix; }
    uint32_t getStereoNum() const override { return row_.stereo; }
    uint32_t getDCANum() const override { return row_.dca; }
    uint32_t getCoralRackNum() const override { return row_.racks; }

private:
    const DeviceControl::ChannelInfoRow& row_;
};

class ChInfoKX40 : public ChInfoOfRow {
public:
    ChInfoKX40() : ChInfoOfRow(DeviceControl::kChannelInfoRows[0]) {}
};
class ChInfoKX2 : public ChInfoOfRow {
public:
    ChInfoKX2() : ChInfoOfRow(DeviceControl::kChannelInfoRows[1]) {}
};
class ChInfoDSP120CH : public ChInfoOfRow {
public:
    ChInfoDSP120CH() : ChInfoOfRow(DeviceControl::kChannelInfoRows[2]) {}
};
class ChInfoDSP144CH : public ChInfoOfRow {
public:
    ChInfoDSP144CH() : ChInfoOfRow(DeviceControl::kChannelInfoRows[3]) {}
};
class ChInfoDSP288CH : public ChInfoOfRow {
public:
    ChInfoDSP288CH() : ChInfoOfRow(DeviceControl::kChannelInfoRows[4]) {}
};

// The object of an operating mode type (64 to 67; any other: KX40).
const ChInfo& getChInfoForMode(uint32_t modeType);
// The object of the current operating mode.
const ChInfo& getChInfo();

uint32_t getInputChannelMax();
uint32_t getMixMax();
uint32_t getMatrixMax();
uint32_t getStereoMax();
uint32_t getDCAMax();
uint32_t getCoralRackMax();
uint32_t getCoralRackNum();

} // namespace ParameterUtil
