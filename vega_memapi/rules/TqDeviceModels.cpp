// The I/O device model table of the TQ memory and its lookup by name.
#include <cstring>

#include "TqRules.h"

namespace vega::tq {
namespace {

struct DeviceModelRow {
    char name[9];
    uint8_t attributes[8];  // bytes 4-11 of the row
};

constexpr DeviceModelRow kDeviceModels[] = {
#include "data/device_models.inc"
};
static_assert(sizeof(kDeviceModels) / sizeof(kDeviceModels[0]) == 36);

}  // namespace

bool LookupDeviceModel(const char* name8, DeviceAttributes* out)
{
    if (!out) return false;
    const DeviceModelRow* row = &kDeviceModels[0];
    if (name8)
        for (const DeviceModelRow& r : kDeviceModels)
            if (std::memcmp(r.name, name8, 8) == 0) {
                row = &r;
                break;
            }
    const uint8_t* a = row->attributes;
    out->remoteHeadAmp = a[0] != 0;
    out->compensationPair = a[1] != 0;
    out->highPassFrequency = a[2] != 0;
    out->highPassSwitch = a[3] != 0;
    out->genericUnit = a[4] != 0;
    out->slotFlag = a[6] != 0;
    out->headAmpPorts = a[7];
    return true;
}

}  // namespace vega::tq
