// The rack host's way into the rack memory: a mounted plug-in's record
// (name, values of both sides, bypass switches, library names) written into
// a slot, the slots a wide plug-in covers cleared, and single values read and
// written by (rack, slot, side, number). The host keeps no rack state of its
// own; what a slot holds is what this memory says.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "RackAccessor.h"

namespace tq::rack {

inline constexpr uint32_t kRackPluginNameMax = 16;
inline constexpr uint32_t kRackValuesPerSide = 64;
inline constexpr uint32_t kRackMetersPerSlot = 32;

class IRackMemoryCallback {
public:
    virtual ~IRackMemoryCallback() = default;
    virtual bool isOpen() const = 0;
    // Writes a plug-in into a slot: its name, the values of side L (and R),
    // both bypass switches; clears the following slots it covers; both
    // library names become the name's text before its last space.
    virtual MMS::Result writeMountedPlugin(uint32_t rack, uint32_t slot, uint32_t slotCount, const std::string& name,
                                           const uint32_t* left, uint32_t leftBytes, const uint32_t* right,
                                           uint32_t rightBytes, uint32_t bypassL, uint32_t bypassR) = 0;
    // Rewrites a slot's name, values and bypass switches as a running
    // instance holds them; the library names and the following slots stay.
    virtual MMS::Result updateMountedPlugin(uint32_t rack, uint32_t slot, uint32_t slotCount, const std::string& name,
                                            const uint32_t* left, uint32_t leftBytes, const uint32_t* right,
                                            uint32_t rightBytes, uint32_t bypassL, uint32_t bypassR) = 0;
    virtual MMS::Result clearSlot(uint32_t rack, uint32_t slot) = 0;
    virtual MMS::Result getPluginName(uint32_t rack, uint32_t slot, std::string* name) = 0;
    virtual MMS::Result setParameter(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number, int32_t value) = 0;
    virtual MMS::Result getParameter(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number,
                                     int32_t* value) = 0;
    virtual MMS::Result setBypass(uint32_t rack, uint32_t slot, uint32_t side, uint32_t value) = 0;
    virtual MMS::Result getBypass(uint32_t rack, uint32_t slot, uint32_t side, uint32_t* value) = 0;
    // A run of bytes / 4 values of one side from `first` on.
    virtual MMS::Result setParameters(uint32_t rack, uint32_t slot, uint32_t side, uint32_t first,
                                      const int32_t* values, uint32_t bytes) = 0;
    virtual MMS::Result getParameters(uint32_t rack, uint32_t slot, uint32_t side, uint32_t first, int32_t* values,
                                      uint32_t bytes) = 0;
    virtual MMS::Result getLibraryName(uint32_t rack, uint32_t slot, uint32_t side, std::string* name) = 0;
    virtual MMS::Result setLibraryName(uint32_t rack, uint32_t slot, uint32_t side, const std::string& name) = 0;

    // The forms that keep the writer's origin code with each element they
    // write; a memory that records no origins writes as the plain form.
    virtual MMS::Result writeMountedPluginWithOrigin(uint32_t rack, uint32_t slot, uint32_t slotCount,
                                                     uint32_t origin, const std::string& name, const uint32_t* left,
                                                     uint32_t leftBytes, const uint32_t* right, uint32_t rightBytes,
                                                     uint32_t bypassL, uint32_t bypassR)
    {
        (void)origin;
        return writeMountedPlugin(rack, slot, slotCount, name, left, leftBytes, right, rightBytes, bypassL, bypassR);
    }
    virtual MMS::Result clearSlotWithOrigin(uint32_t rack, uint32_t slot, uint32_t origin)
    {
        (void)origin;
        return clearSlot(rack, slot);
    }
    virtual MMS::Result setParameterWithOrigin(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number,
                                               uint32_t origin, int32_t value)
    {
        (void)origin;
        return setParameter(rack, slot, side, number, value);
    }
    virtual MMS::Result setParametersWithOrigin(uint32_t rack, uint32_t slot, uint32_t side, uint32_t first,
                                                uint32_t origin, const int32_t* values, uint32_t bytes)
    {
        (void)origin;
        return setParameters(rack, slot, side, first, values, bytes);
    }
    virtual MMS::Result setBypassWithOrigin(uint32_t rack, uint32_t slot, uint32_t side, uint32_t origin,
                                            uint32_t value)
    {
        (void)origin;
        return setBypass(rack, slot, side, value);
    }
    virtual MMS::Result setLibraryNameWithOrigin(uint32_t rack, uint32_t slot, uint32_t side, uint32_t origin,
                                                 const std::string& name)
    {
        (void)origin;
        return setLibraryName(rack, slot, side, name);
    }

    // A slot's plug-in meters in the Meter root: bytes / 4 values from meter
    // 0 on. A memory without meters answers 0x80000000.
    virtual MMS::Result setMeters(uint32_t rack, uint32_t slot, const uint32_t* values, uint32_t bytes)
    {
        (void)rack, (void)slot, (void)values, (void)bytes;
        return 0x80000000u;
    }
    virtual MMS::Result getMeters(uint32_t rack, uint32_t slot, uint32_t* values, uint32_t bytes)
    {
        (void)rack, (void)slot, (void)values, (void)bytes;
        return 0x80000000u;
    }

    // Whether an element changed since the calling rack thread last looked
    // (the mark cleared when `clear`), and when it did its value and the
    // origin it was written with. Number counts for a parameter only, side
    // for a parameter, bypass or library name. A memory without change
    // marks answers 0x80000000.
    enum class Changed : uint32_t { Parameter, Bypass, Slot, PluginName, LibraryName };
    virtual MMS::Result takeChanged(Changed what, uint32_t slot, uint32_t side, uint32_t number, bool clear,
                                    int32_t* changed, uint32_t* origin, OVariant* value)
    {
        (void)what, (void)slot, (void)side, (void)number, (void)clear, (void)origin, (void)value;
        if (changed)
            *changed = 0;
        return 0x80000000u;
    }
};

// Stands in where a host is made without a rack memory: every operation
// answers 0 and writes nothing.
class NullRackMemoryCallback final : public IRackMemoryCallback {
public:
    bool isOpen() const override { return true; }
    MMS::Result writeMountedPlugin(uint32_t, uint32_t, uint32_t, const std::string&, const uint32_t*, uint32_t,
                                   const uint32_t*, uint32_t, uint32_t, uint32_t) override
    {
        return 0;
    }
    MMS::Result updateMountedPlugin(uint32_t, uint32_t, uint32_t, const std::string&, const uint32_t*, uint32_t,
                                    const uint32_t*, uint32_t, uint32_t, uint32_t) override
    {
        return 0;
    }
    MMS::Result clearSlot(uint32_t, uint32_t) override { return 0; }
    MMS::Result getPluginName(uint32_t, uint32_t, std::string* name) override;
    MMS::Result setParameter(uint32_t, uint32_t, uint32_t, uint32_t, int32_t) override { return 0; }
    MMS::Result getParameter(uint32_t, uint32_t, uint32_t, uint32_t, int32_t* value) override;
    MMS::Result setBypass(uint32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
    MMS::Result getBypass(uint32_t, uint32_t, uint32_t, uint32_t* value) override;
    MMS::Result setParameters(uint32_t, uint32_t, uint32_t, uint32_t, const int32_t*, uint32_t) override { return 0; }
    MMS::Result getParameters(uint32_t, uint32_t, uint32_t, uint32_t, int32_t* values, uint32_t bytes) override;
    MMS::Result getLibraryName(uint32_t, uint32_t, uint32_t, std::string* name) override
    {
        return getPluginName(0, 0, name);
    }
    MMS::Result setLibraryName(uint32_t, uint32_t, uint32_t, const std::string&) override { return 0; }
    MMS::Result takeChanged(Changed, uint32_t, uint32_t, uint32_t, bool, int32_t* changed, uint32_t*,
                            OVariant*) override
    {
        if (changed)
            *changed = 0;
        return 0;
    }
};

// The working callback over one rack's accessor (bound to its Mixing field).
// Closed (every operation 0x80000001) when the accessor is not bound.
class RackMemoryCallback final : public IRackMemoryCallback {
public:
    // The take-changed forms ask the field's change marks as the calling
    // thread's rack thread number in `threads`; a thread the table does not
    // know (or no table) is refused.
    explicit RackMemoryCallback(CKestrelParameterAccessor& accessor, const RackThreadTable* threads = nullptr)
        : accessor_(accessor), threads_(threads)
    {
    }
    bool isOpen() const override { return accessor_.isBound(); }
    MMS::Result writeMountedPlugin(uint32_t rack, uint32_t slot, uint32_t slotCount, const std::string& name,
                                   const uint32_t* left, uint32_t leftBytes, const uint32_t* right,
                                   uint32_t rightBytes, uint32_t bypassL, uint32_t bypassR) override;
    MMS::Result updateMountedPlugin(uint32_t rack, uint32_t slot, uint32_t slotCount, const std::string& name,
                                    const uint32_t* left, uint32_t leftBytes, const uint32_t* right,
                                    uint32_t rightBytes, uint32_t bypassL, uint32_t bypassR) override;
    MMS::Result clearSlot(uint32_t rack, uint32_t slot) override;
    MMS::Result getPluginName(uint32_t rack, uint32_t slot, std::string* name) override;
    MMS::Result setParameter(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number, int32_t value) override;
    MMS::Result getParameter(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number, int32_t* value) override;
    MMS::Result setBypass(uint32_t rack, uint32_t slot, uint32_t side, uint32_t value) override;
    MMS::Result getBypass(uint32_t rack, uint32_t slot, uint32_t side, uint32_t* value) override;
    MMS::Result setParameters(uint32_t rack, uint32_t slot, uint32_t side, uint32_t first, const int32_t* values,
                              uint32_t bytes) override;
    MMS::Result getParameters(uint32_t rack, uint32_t slot, uint32_t side, uint32_t first, int32_t* values,
                              uint32_t bytes) override;
    MMS::Result getLibraryName(uint32_t rack, uint32_t slot, uint32_t side, std::string* name) override;
    MMS::Result setLibraryName(uint32_t rack, uint32_t slot, uint32_t side, const std::string& name) override;
    MMS::Result writeMountedPluginWithOrigin(uint32_t rack, uint32_t slot, uint32_t slotCount, uint32_t origin,
                                             const std::string& name, const uint32_t* left, uint32_t leftBytes,
                                             const uint32_t* right, uint32_t rightBytes, uint32_t bypassL,
                                             uint32_t bypassR) override;
    MMS::Result clearSlotWithOrigin(uint32_t rack, uint32_t slot, uint32_t origin) override;
    MMS::Result setParameterWithOrigin(uint32_t rack, uint32_t slot, uint32_t side, uint32_t number,
                                       uint32_t origin, int32_t value) override;
    MMS::Result setParametersWithOrigin(uint32_t rack, uint32_t slot, uint32_t side, uint32_t first, uint32_t origin,
                                        const int32_t* values, uint32_t bytes) override;
    MMS::Result setBypassWithOrigin(uint32_t rack, uint32_t slot, uint32_t side, uint32_t origin,
                                    uint32_t value) override;
    MMS::Result setLibraryNameWithOrigin(uint32_t rack, uint32_t slot, uint32_t side, uint32_t origin,
                                         const std::string& name) override;
    MMS::Result takeChanged(Changed what, uint32_t slot, uint32_t side, uint32_t number, bool clear,
                            int32_t* changed, uint32_t* origin, OVariant* value) override;

    // The rack's Meter field ("Slot/Plugin/Meter/Meter", 32 meters a slot).
    // Until one is bound the meter operations answer 0x80000001; a run of
    // more than 32 meters is refused (0x80000002) before anything is
    // written, a missing list with 0x80000003.
    MMS::Result bindMeters(MMS::IField* field);
    MMS::Result setMeters(uint32_t rack, uint32_t slot, const uint32_t* values, uint32_t bytes) override;
    MMS::Result getMeters(uint32_t rack, uint32_t slot, uint32_t* values, uint32_t bytes) override;

    // The library name a plug-in name gives its slot: the text before the
    // last space, a space in the first position not counting.
    static std::string libraryNameOf(const std::string& pluginName);

private:
    MMS::Result check(uint32_t rack, uint32_t slot, uint32_t side = 0, uint32_t number = 0) const;
    MMS::Result checkRecord(uint32_t rack, uint32_t slot, uint32_t slotCount, const std::string& name,
                            uint32_t bypassL, uint32_t bypassR) const;
    MMS::Result writeSlot(uint32_t slot, const std::string& name, const uint32_t* left, uint32_t leftCount,
                          const uint32_t* right, uint32_t rightCount, uint32_t bypassL, uint32_t bypassR,
                          uint32_t origin);
    MMS::Result writeRecord(uint32_t rack, uint32_t slot, uint32_t slotCount, uint32_t origin, const std::string& name,
                            const uint32_t* left, uint32_t leftBytes, const uint32_t* right, uint32_t rightBytes,
                            uint32_t bypassL, uint32_t bypassR);
    MMS::Result clearRecord(uint32_t rack, uint32_t slot, uint32_t origin);
    MMS::Result writeRun(uint32_t rack, uint32_t slot, uint32_t side, uint32_t first, uint32_t origin,
                         const int32_t* values, uint32_t bytes);
    // One element written with an origin code, as the accessor writes its own.
    MMS::Result write(uint32_t entry, uint32_t slot, uint32_t side, uint32_t number, const OVariant& value,
                      uint32_t origin);
    // The element ids of an entry ("Slot/Plugin" for the slot itself).
    MMS::Result address(Changed what, std::array<uint32_t, 5>* ids, uint32_t* levels) const;

    MMS::Result checkMeters(uint32_t rack, uint32_t slot, const void* values, uint32_t bytes) const;

    CKestrelParameterAccessor& accessor_;
    const RackThreadTable* threads_;
    MMS::IField* meters_ = nullptr;
    std::array<uint32_t, 5> meterIds_{};
    uint32_t meterLevels_ = 0;
};

} // namespace tq::rack
