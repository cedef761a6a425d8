#include "OffsetConverters.h"

#include <kestrel/Interfaces.h>

#include "services/PluginHost.h"

namespace KestrelHost {
namespace {
using Kestrel::code;
using Kestrel::compose;
constexpr int32_t kOtherSide = code(0x80000000);
} // namespace

OffsetFigures OffsetFigures::forMode(uint32_t count, int32_t mode)
{
    if (mode == 1 || mode == 2)
        return {count / 2, 2, uint32_t(mode - 1)};
    return {count, 1, 0};
}

int32_t CPluginParameterOffsetConverter::toSideNumber(uint32_t n, uint32_t* out) const
{
    if (!out)
        return code(0x80000001);
    if (common(n)) {
        *out = n;
        return 0;
    }
    *out = f_.split() ? n % f_.sideSize : n;
    const uint64_t low = uint64_t(f_.sideIndex) * f_.sideSize;
    return n >= low && n < low + f_.sideSize ? 0 : kOtherSide;
}

int32_t CPluginParameterOffsetConverter::toPluginNumber(uint32_t n, uint32_t* out) const
{
    if (!out)
        return code(0x80000001);
    *out = !common(n) && f_.split() ? n + f_.sideIndex * f_.sideSize : n;
    return 0;
}

int32_t CPluginParameterOffsetConverter::toSideCount(uint32_t n, uint32_t* out) const
{
    if (!out)
        return code(0x80000001);
    *out = f_.split() ? n / f_.sideCount : n;
    return 0;
}

int32_t CPluginParameterOffsetConverter::toPluginCount(uint32_t n, uint32_t* out) const
{
    if (!out)
        return code(0x80000001);
    *out = f_.split() ? n * f_.sideCount : n;
    return 0;
}

int32_t CPluginVuOffsetConverter::toSideNumber(uint32_t n, uint32_t* out) const
{
    if (!out)
        return code(0x80000001);
    *out = f_.split() ? f_.sideCount * (n / f_.sideCount) : n;
    return 0;
}

int32_t CPluginVuOffsetConverter::toPluginNumber(uint32_t n, uint32_t* out) const
{
    if (!out)
        return code(0x80000001);
    *out = f_.split() ? f_.sideCount * (n / f_.sideCount) + f_.sideIndex : n;
    return 0;
}

int32_t CPluginVuOffsetConverter::toSideCount(uint32_t n, uint32_t* out) const
{
    if (!out)
        return code(0x80000001);
    *out = n;
    return 0;
}

int32_t CPluginVuOffsetConverter::toPluginCount(uint32_t n, uint32_t* out) const
{
    return toSideCount(n, out);
}

std::shared_ptr<IPluginOffsetConverter> makeParameterOffsetConverter(IKestrelPluginHost* plugin, int32_t mode,
                                                                     bool commonRange, int32_t* result)
{
    int32_t r = code(0x80000001);
    uint32_t count = 0;
    std::shared_ptr<IPluginOffsetConverter> made;
    if (plugin && plugin->getPlugin()) {
        r = plugin->getParameterCount(&count);
        if (r < 0)
            r = compose(r, 0x80000002);
        else
            made = std::make_shared<CPluginParameterOffsetConverter>(OffsetFigures::forMode(count, mode), commonRange);
    }
    if (result)
        *result = r;
    return made;
}

std::shared_ptr<IPluginOffsetConverter> makeVuOffsetConverter(IKestrelPluginHost* plugin, int32_t mode,
                                                              int32_t* result)
{
    int32_t r = code(0x80000001);
    uint32_t count = 0;
    std::shared_ptr<IPluginOffsetConverter> made;
    if (plugin && plugin->getPlugin()) {
        r = plugin->channelPropertyOp4(2, &count);
        if (r < 0)
            r = compose(r, 0x80000002);
        else
            made = std::make_shared<CPluginVuOffsetConverter>(OffsetFigures::forMode(count, mode));
    }
    if (result)
        *result = r;
    return made;
}

} // namespace KestrelHost
