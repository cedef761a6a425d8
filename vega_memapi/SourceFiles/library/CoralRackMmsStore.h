// What the console memory needs of the Coral effect rack: the rack store that
// keeps rack library entries (one per library entry of the rack libraries and
// the scene list) and the rack host's slot, name and parameter operations.
//
// The memory reaches the rack only through this interface; the TQ model's
// rack binding implements it over the rack's parameter memory, and tests
// implement it with a small fake. Rack library k: 0 scene rack data (all
// eight slots), 1-12 one per plug-in library kind (one side of one slot).
//
// Every operation returns 0 on success and kRackFailed (0x80000000) for a
// rack library number of kRackLibraryCount or more, a missing library or a
// missing buffer, unless noted otherwise.
#pragma once

#include <cstdint>

namespace vega {

constexpr uint32_t kRackFailed = 0x80000000u;
constexpr uint32_t kRackLibraryCount = 13;
constexpr uint32_t kRackSlotCount = 8;
constexpr uint32_t kRackNameBytes = 16;  // plug-in and library names, not terminated in stored data

// Rack write modes: scene recall, plug-in library recall, whole-record write.
enum : uint32_t { kRackModeRecord = 0, kRackModeScene = 5, kRackModeLibrary = 6, kRackModeCurrentScene = 7 };

// Rack tree parts that the scene recall mask and the paste merge mark or copy.
enum class RackSubtree : uint8_t {
    Slot,        // the whole slot k
    PluginName,  // the slot's plug-in name
    Side,        // one side (library name, bypass, parameters) of slot k
};

class CoralRackMmsStore {
public:
    virtual ~CoralRackMmsStore() = default;

    // ---- rack entries (k: rack library, n: storage index of the entry) ----
    virtual uint32_t getMountLock(uint32_t k) = 0;  // 0 without a host
    virtual uint32_t setMountLock(uint32_t value, uint32_t k) = 0;
    // Rack entry size of library k, rounded up to a multiple of 4.
    virtual uint32_t getEntrySize(uint32_t* size, uint32_t k) = 0;
    // Copies entry n, zero-filled up to the rounded size; fails when length is smaller.
    virtual uint32_t readEntry(uint8_t* buffer, uint32_t length, uint32_t k, uint32_t n) = 0;
    virtual uint32_t writeEntry(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t n) = 0;
    // Keeps entry n as the library's clear-undo copy, then empties it.
    virtual uint32_t removeEntry(uint32_t k, uint32_t n) = 0;
    // Keeps entry n (when it holds data) as store-undo copy, then stores the
    // rack's present data of the channel's slot as entry n.
    virtual uint32_t storeEntry(uint32_t k, uint32_t n, uint32_t channel) = 0;
    // Keeps the present data as recall-undo copy (two alternate), then writes
    // entry n into the rack at the channel's slot with the mode; values whose
    // mask byte is nonzero are left as they are. mask may be null.
    virtual uint32_t recallEntry(uint32_t k, uint32_t n, uint32_t channel, const uint8_t* mask, uint32_t mode) = 0;
    virtual uint32_t undoStore(uint32_t k, uint32_t n) = 0;
    virtual uint32_t undoRecall(uint32_t k, uint32_t channel) = 0;
    virtual uint32_t undoClear(uint32_t k, uint32_t n) = 0;
    // The rack's present data of the channel's slot; fails when length is below the rounded size.
    virtual uint32_t getData(uint8_t* buffer, uint32_t length, uint32_t k, uint32_t channel) = 0;
    virtual uint32_t recallFromData(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t channel,
                                    uint32_t mode) = 0;
    // 0 when buffer is given and rack library k exists; copies nothing.
    virtual uint32_t hasLibrary(const uint8_t* buffer, uint32_t k) = 0;
    // The rack part of library k's undo copy of one kind (1 store, 2 recall:
    // the copy the next recall undo brings back, 4 clear), zero-filled up to
    // the rounded size; and that copy replaced. A store that cannot hand its
    // undo copies out answers kRackFailed, so the library refuses the undo
    // buffer rather than give it without its rack part.
    virtual uint32_t readUndo(uint8_t* buffer, uint32_t length, uint32_t k, uint32_t kind)
    {
        (void)buffer, (void)length, (void)k, (void)kind;
        return kRackFailed;
    }
    virtual uint32_t writeUndo(const uint8_t* buffer, uint32_t length, uint32_t k, uint32_t kind)
    {
        (void)buffer, (void)length, (void)k, (void)kind;
        return kRackFailed;
    }

    // ---- rack data images (the layout of rack library 0's entries) ----
    // Zero-fills a mask of the rack data layout (nothing kept).
    virtual uint32_t clearMask(uint8_t* mask, uint32_t length) = 0;
    // Sets every value byte of one subtree of slot k (side for RackSubtree::Side).
    virtual uint32_t markSubtree(uint8_t* mask, uint32_t length, RackSubtree part, uint32_t slot, uint32_t side) = 0;
    // Copies one subtree from source into target (both rack data images).
    virtual uint32_t copySubtree(uint8_t* target, const uint8_t* source, uint32_t length, RackSubtree part,
                                 uint32_t slot, uint32_t side) = 0;
    // The plug-in name of slot k in a rack data image (17 bytes, terminated).
    virtual uint32_t readSlotName(const uint8_t* data, uint32_t length, uint32_t slot, char* name17) = 0;
    // One value of element 705 (kCoralEffect) in rack data: parameter 0-3 the
    // name (four characters each, big-endian), 4/5 bypass left/right, 6-69
    // parameters left, 70-133 right; channel is the slot. A text parameter
    // also fills text (17 bytes) when given.
    virtual uint32_t readEffectValue(const uint8_t* data, uint32_t length, uint32_t parameter, uint32_t channel,
                                     int32_t* value, char* text17) = 0;

    // ---- rack host (second: the second host of a memory tagged 1) ----
    // Span of the plug-in class in slots (0 when the lookup fails) and whether it is dual-mono.
    virtual uint32_t isDualMonoPluginName(uint8_t* dualMono, uint32_t* span, const char* name, bool second) = 0;
    // Name of the plug-in mounted in slot; negative-bit result when none answers.
    virtual uint32_t getRackSlotName(char* buffer, uint32_t size, uint32_t slot, bool second) = 0;
    virtual uint32_t getRackSlotDefaultName(char* buffer, uint32_t size, uint32_t slot, uint32_t side) = 0;
    virtual uint32_t setRackLibraryName(const char* name, uint32_t length, uint32_t slot, uint32_t side,
                                        bool second) = 0;
    virtual uint32_t getRackParameter(int32_t* value, uint32_t slot, uint32_t side, uint32_t parameter,
                                      bool second) = 0;
    virtual uint32_t setRackParameter(int32_t value, uint32_t slot, uint32_t side, uint32_t parameter,
                                      bool second) = 0;
    // First slot of the plug-in unit covering slot (0-7); out untouched on failure (callers preload 255).
    virtual uint32_t getRackMasterSlot(uint32_t slot, uint8_t* out) = 0;
    // Empties the plug-in of slot (its name to the empty string).
    virtual uint32_t clearRackSlot(uint32_t slot, bool second) = 0;
};

}  // namespace vega
