// Link plug-ins of their own, without nodes, that device control attaches
// deeper in the roots of a unit: head-amp gain compensation, the oscillator
// levels and the GEQ racks; and the factories that make them.
#pragma once
#include <cstdint>

#include "LinkGate.h"

namespace ParameterProc {

class ILinkPluginFactory {
public:
    virtual ~ILinkPluginFactory() = default;
    // A ready, unattached plug-in; null when it cannot be made.
    virtual MMS::ILinkPlugin* create() = 0;
    // Deletes the plug-in and clears the reference.
    virtual uint32_t destroy(MMS::ILinkPlugin*& plugin);
};

} // namespace ParameterProc

namespace ParameterGainCompensationLink {

// Keeps a head amp's gain and its compensation gain in step when the
// compensation is switched on (gain copied to it) or off (copied back).
class GainCompensationLink : public ParameterLink::GatedPlugin {
public:
    GainCompensationLink();
    int32_t changeHook(const OVariant& newValue, const OVariant* oldValue, uint32_t element, const uint32_t* ids,
                       const uint32_t* indices, uint32_t levels, MMS::ILinkReason* reason,
                       MMS::MMS_PLUGIN_STRUCT* context) override;
    int32_t defaultHook(OVariant*, uint32_t, const uint32_t*, const uint32_t*, uint32_t, MMS::MMS_PLUGIN_STRUCT*) override
    {
        return 0;
    }
    MMS::Result getWatchedAddresses(MMS::WatchedAddress** table, uint32_t* count) override;
    // The first resolved entry whose leading node ids are the given ones; 6 for none.
    uint32_t findEntry(const uint32_t* ids, uint32_t levels) const;

    // The answer of the change hook as the link gives it: writes done, or a
    // failure (bit 31).
    uint32_t set(const OVariant& newValue, uint32_t element, const uint32_t* ids, const uint32_t* indices,
                 uint32_t levels, MMS::MMS_PLUGIN_STRUCT* context);

private:
    uint32_t copyEntry(uint32_t destination, uint32_t source, uint32_t element, const uint32_t* indices,
                       MMS::MMS_PLUGIN_STRUCT* context);
    MMS::WatchedAddress entries_[6];
};

class GainCompensationLinkFactory : public ParameterProc::ILinkPluginFactory {
public:
    MMS::ILinkPlugin* create() override;
};

} // namespace ParameterGainCompensationLink

namespace ParameterLink {

// Gangs the two oscillator levels unless the oscillator runs in the
// two-channel sine mode.
class OscillatorLevelLink : public GatedPlugin {
public:
    OscillatorLevelLink();
    int32_t changeHook(const OVariant& newValue, const OVariant* oldValue, uint32_t element, const uint32_t* ids,
                       const uint32_t* indices, uint32_t levels, MMS::ILinkReason* reason,
                       MMS::MMS_PLUGIN_STRUCT* context) override;
    int32_t defaultHook(OVariant*, uint32_t, const uint32_t*, const uint32_t*, uint32_t, MMS::MMS_PLUGIN_STRUCT*) override
    {
        return 0;
    }
    MMS::Result getWatchedAddresses(MMS::WatchedAddress** table, uint32_t* count) override;
    uint32_t set(const OVariant& newValue, const OVariant* current, uint32_t element, const uint32_t* ids,
                 const uint32_t* indices, uint32_t levels, MMS::MMS_PLUGIN_STRUCT* context);

private:
    uint32_t findEntry(const uint32_t* ids) const;
    MMS::WatchedAddress entries_[2];
};

class OscillatorLevelLinkFactory : public ParameterProc::ILinkPluginFactory {
public:
    MMS::ILinkPlugin* create() override;
};

class GEQRackLinkFactory : public ParameterProc::ILinkPluginFactory {
public:
    MMS::ILinkPlugin* create() override;
};

// Turns a plug-in's failure after the memory stored the value into a
// warning: the stored value stands, the write reports the writes made.
int32_t storedWriteAnswer(uint32_t result, const char* plugin);

} // namespace ParameterLink
