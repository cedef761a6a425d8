#include "ChannelInfo.h"

#include "ModelSetting.h"

namespace ParameterUtil {

const ChInfo& getChInfoForMode(uint32_t modeType)
{
    // One instance per model, made on first use and kept for the process.
    static const ChInfoKX40* kx40 = new ChInfoKX40;
    static const ChInfoKX2* kx2 = new ChInfoKX2;
    static const ChInfoDSP120CH* dsp120 = new ChInfoDSP120CH;
    static const ChInfoDSP144CH* dsp144 = new ChInfoDSP144CH;
    static const ChInfoDSP288CH* dsp288 = new ChInfoDSP288CH;
    (void)dsp144;  // built, but no operating mode selects it
    switch (modeType) {
    case 65: return *kx2;
    case 66: return *dsp120;
    case 67: return *dsp288;
    default: return *kx40;
    }
}

const ChInfo& getChInfo()
{
    return getChInfoForMode(OPERATINGMODE::OperatingModeController::getInstance().getModeType());
}

uint32_t getInputChannelMax() { return getChInfo().getInputChannelMax(); }
uint32_t getMixMax() { return getChInfo().getMixMax(); }
uint32_t getMatrixMax() { return getChInfo().getMatrixMax(); }
uint32_t getStereoMax() { return getChInfo().getStereoMax(); }
uint32_t getDCAMax() { return getChInfo().getDCAMax(); }
uint32_t getCoralRackMax() { return getChInfo().getCoralRackMax(); }
uint32_t getCoralRackNum() { return getChInfo().getCoralRackNum(); }

} // namespace ParameterUtil
