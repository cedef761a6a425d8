// Parameter and meter numbers between a plug-in and an editor of one side
// of it: a dual-mono plug-in numbers both sides in one range (parameters one
// block after the other, meters alternating), an editor of one side works
// in that side's own numbering.
#pragma once

#include <cstdint>
#include <memory>

namespace KestrelHost {

class IKestrelPluginHost;

class IPluginOffsetConverter {
public:
    virtual ~IPluginOffsetConverter() = default;
    virtual int32_t toSideNumber(uint32_t n, uint32_t* out) const = 0;
    virtual int32_t toPluginNumber(uint32_t n, uint32_t* out) const = 0;
    virtual int32_t toSideCount(uint32_t n, uint32_t* out) const = 0;
    virtual int32_t toPluginCount(uint32_t n, uint32_t* out) const = 0;
    // A number an editor of one side may not name: past that side's count it
    // would land on the other side's parameters.
    virtual bool outsideSide(uint32_t) const { return false; }
};

// The figures of a converter: numbers per side, sides (2 for a side of a
// dual-mono instance, 1 for a whole one) and which side.
struct OffsetFigures {
    uint32_t sideSize = 0;
    uint32_t sideCount = 0;
    uint32_t sideIndex = 0;
    bool split() const { return sideSize != 0 && sideCount > 1; }
    // Mode 1: the first side, 2: the second, anything else the whole instance.
    static OffsetFigures forMode(uint32_t count, int32_t mode);
};

class CPluginParameterOffsetConverter final : public IPluginOffsetConverter {
public:
    // The KX40 plug-ins keep numbers 1000 to 9999 common to both sides; the
    // TQ ones have no common numbers.
    CPluginParameterOffsetConverter(OffsetFigures figures, bool commonRange)
        : f_(figures), commonRange_(commonRange)
    {
    }
    int32_t toSideNumber(uint32_t n, uint32_t* out) const override;
    int32_t toPluginNumber(uint32_t n, uint32_t* out) const override;
    int32_t toSideCount(uint32_t n, uint32_t* out) const override;
    int32_t toPluginCount(uint32_t n, uint32_t* out) const override;
    bool outsideSide(uint32_t n) const override { return f_.split() && !common(n) && n >= f_.sideSize; }

private:
    bool common(uint32_t n) const { return commonRange_ && n >= 1000 && n <= 9999; }
    OffsetFigures f_;
    bool commonRange_;
};

class CPluginVuOffsetConverter final : public IPluginOffsetConverter {
public:
    explicit CPluginVuOffsetConverter(OffsetFigures figures) : f_(figures) {}
    int32_t toSideNumber(uint32_t n, uint32_t* out) const override;
    int32_t toPluginNumber(uint32_t n, uint32_t* out) const override;
    int32_t toSideCount(uint32_t n, uint32_t* out) const override;
    int32_t toPluginCount(uint32_t n, uint32_t* out) const override;

private:
    OffsetFigures f_;
};

// From the running plug-in's parameter count and meter channel count; null
// when the plug-in does not answer them.
std::shared_ptr<IPluginOffsetConverter> makeParameterOffsetConverter(IKestrelPluginHost* plugin, int32_t mode,
                                                                     bool commonRange = true,
                                                                     int32_t* result = nullptr);
std::shared_ptr<IPluginOffsetConverter> makeVuOffsetConverter(IKestrelPluginHost* plugin, int32_t mode,
                                                              int32_t* result = nullptr);

} // namespace KestrelHost
