// How the host reaches the console: a console callback that passes plug-in
// reports on to the console's editor side, and a memory callback that
// reads and writes the Coral rack state in the rack memory on the host's
// behalf. A whole slot is written by staging it and importing it in one
// step, so the memory sees one consistent change per slot.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rack/RackMemory.h"
#include "settings/Settings.h"

namespace KestrelHost {

// The console's side of plug-in reports (the host task's editor callback).
class EditorGuiTarget {
public:
    virtual ~EditorGuiTarget() = default;
    virtual int32_t viewMessage(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) = 0;
    virtual int32_t parameterChanged(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t value) = 0;
    virtual int32_t parametersChanged(int32_t rack, int32_t slot, int32_t side, uint32_t first,
                                      const uint32_t* values, uint32_t bytes, uint32_t option) = 0;
};

class ConsoleCallback {
public:
    explicit ConsoleCallback(EditorGuiTarget* target) : target_(target) {}
    int32_t notifyParameterChanged(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t value);
    int32_t notifyParametersChanged(int32_t rack, int32_t slot, int32_t side, uint32_t first, const uint32_t* values,
                                    uint32_t bytes, uint32_t option);
    int32_t notifyViewMessage(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);

private:
    EditorGuiTarget* target_;
};

// Host flag bytes to the memory's write options.
inline uint32_t toSecondOption(uint8_t flags) { return uint32_t(flags & 3) * 32; }
inline uint32_t toNotifyOption(uint8_t flags) { return (flags & 7u) | ((flags & 0x20u) ? 0x40000000u : 0u); }
inline uint32_t toCopyOption(uint8_t flags) { return flags & 0x13u; }

// The rack library name of a plug-in: its name cut before " St", else
// before " Du", else the whole name.
std::string libraryNameOf(const std::string& pluginName);

class RackMemoryCallback {
public:
    static constexpr int32_t kSlots = 16;
    // Publishes the change-dial address text of a written parameter.
    using ChangeDialWriter = std::function<int32_t(const std::string&)>;

    RackMemoryCallback(RackMemory* rack, int32_t rackCount, ChangeDialWriter changeDial = {});
    bool isOpen() const { return opened_; }
    int32_t setRackFacade(RackMemory* rack)
    {
        rack_ = rack;
        return 0;
    }

    int32_t writeSlot(int32_t rack, int32_t slot, uint32_t slotSize, uint32_t sides, uint32_t option,
                      const char* name, const uint32_t* valuesL, uint32_t bytesL, const uint32_t* valuesR,
                      uint32_t bytesR, uint32_t bypassL, uint32_t bypassR);
    // As writeSlot; the slot's library names and tempo assignments stay.
    int32_t writeSlotKeepingNames(int32_t rack, int32_t slot, uint32_t slotSize, uint32_t sides, const char* name,
                                  const uint32_t* valuesL, uint32_t bytesL, const uint32_t* valuesR,
                                  uint32_t bytesR, uint32_t bypassL, uint32_t bypassR);
    int32_t copySide(int32_t fromRack, int32_t fromSlot, int32_t fromSide, int32_t toRack, int32_t toSlot,
                     int32_t toSide, const char* name, uint32_t option, uint8_t flags, uint8_t notifyFlags);
    int32_t clearSlot(int32_t rack, int32_t slot, uint32_t option);
    int32_t writeSlotWithoutSides(int32_t rack, int32_t slot, uint32_t slotSize, uint32_t option, const char* name,
                                  const uint32_t* valuesL, uint32_t bytesL, const uint32_t* valuesR,
                                  uint32_t bytesR, uint32_t bypassL, uint32_t bypassR);
    int32_t getSlotNameSize(int32_t rack, int32_t slot, uint32_t* size);
    int32_t getSlotName(int32_t rack, int32_t slot, char* buffer, uint32_t size);
    int32_t getSlotLibraryNameSize(int32_t rack, int32_t slot, int32_t side, uint32_t* size);
    int32_t getSlotLibraryName(int32_t rack, int32_t slot, int32_t side, char* buffer, uint32_t size);
    int32_t setSlotLibraryName(int32_t rack, int32_t slot, int32_t side, uint32_t option, uint8_t flags,
                               const char* text, uint32_t length, uint8_t notifyFlags);
    int32_t setSlotParameter(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t option,
                             uint8_t flags, uint32_t value, uint8_t notifyFlags);
    int32_t getSlotParameter(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t* value);
    int32_t setSlotParameters(int32_t rack, int32_t slot, int32_t side, uint32_t first, uint32_t option,
                              uint8_t flags, const uint32_t* values, uint32_t bytes, uint8_t notifyFlags);
    int32_t getSlotParameters(int32_t rack, int32_t slot, int32_t side, uint32_t first, uint32_t* values,
                              uint32_t bytes);
    int32_t takeChangedParameter(int32_t rack, int32_t slot, int32_t side, uint32_t number, bool clear,
                                 int32_t* changed, uint32_t* value);
    int32_t takeChangedBypass(int32_t rack, int32_t slot, int32_t side, bool clear, int32_t* changed,
                              uint32_t* value);
    int32_t takeSlotChanged(int32_t rack, int32_t slot, bool clear, int32_t* changed);
    int32_t takeChangedName(int32_t rack, int32_t slot, bool clear, int32_t* changed, char* buffer, uint32_t size);
    int32_t takeChangedLibraryName(int32_t rack, int32_t slot, int32_t side, bool clear, int32_t* changed,
                                   char* buffer, uint32_t size);
    int32_t setSlotBypass(int32_t rack, int32_t slot, int32_t side, uint32_t option, uint8_t flags, uint32_t value,
                          uint8_t notifyFlags);
    int32_t getSlotBypass(int32_t rack, int32_t slot, int32_t side, uint32_t* value);
    int32_t checkFlags(int32_t rack, int32_t slot, int32_t first, int32_t second);

private:
    bool inRange(int32_t rack, int32_t slot) const
    {
        return rack >= 0 && rack < rackCount_ && slot >= 0 && slot < kSlots;
    }
    MemoryAddress at(uint32_t address, int32_t rack, int32_t slot, int32_t side = 0, uint32_t number = 0) const;
    int32_t stageSlot(int32_t rack, int32_t slot, uint32_t slotSize, uint32_t sides, const char* name,
                      const uint32_t* valuesL, uint32_t bytesL, const uint32_t* valuesR, uint32_t bytesR,
                      uint32_t bypassL, uint32_t bypassR, bool keepNames, const WriteOptions& options);
    int32_t clearRackSlot(int32_t rack, int32_t slot, const WriteOptions& options);
    int32_t writeParameter(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t value,
                           const WriteOptions& options);
    int32_t readText(uint32_t address, int32_t rack, int32_t slot, int32_t side, std::string* text);
    int32_t readIfChanged(const MemoryAddress& a, bool clear, bool* flagged, MemoryValue* v);
    int32_t takeChangedText(uint32_t address, int32_t rack, int32_t slot, int32_t side, bool clear,
                            int32_t* changed, char* buffer, uint32_t size);

    RackMemory* rack_;
    int32_t rackCount_;
    ChangeDialWriter changeDial_;
    Kestrel::MMS::Define settings_;
    Kestrel::MMS::VectorArray addresses_;
    std::vector<std::string> parameterPathNames_;
    bool opened_ = false;
};

} // namespace KestrelHost
