// Rules that take contradictions out of scene data after a recall, a paste
// into a scene file or an edit of a scene item: a plug-in starting inside
// the span of another, a patch naming a port of an empty rack slot, an
// insert whose rack input no longer returns to the same insert, GEQ links
// whose two sides were recalled differently. The rules see their data only
// through CleanUpDataContainer, so they run alike on the live console
// fields, on one working field and on a scene item's exported field data.
//
// Field numbers are those of the console's field collection: 0 "Mixing",
// 2 "CoralRack", 11 "SceneInfo". Results: 0, or 0x80000000.
#pragma once
#include <cstdint>
#include <vector>

#include "olib_OVariant.h"

namespace MMS {
class IField;
}

namespace MMSFUNC {

class AbstractFilter;
class FieldCollection;
class FieldData;

class CleanUpDataContainer {
public:
    virtual ~CleanUpDataContainer() = default;
    // The elements of a path from the first to the last index of each level.
    virtual uint32_t getPrmArray(uint32_t fieldIndex, OVariantArray* values, const char* path, uint32_t pathLength,
                                 const uint32_t* first, const uint32_t* last, uint32_t levels) = 0;
    virtual uint32_t setPrmArray(uint32_t fieldIndex, const OVariantArray& values, const char* path,
                                 uint32_t pathLength, const uint32_t* first, const uint32_t* last,
                                 uint32_t levels) = 0;
    virtual uint32_t getPrm(uint32_t fieldIndex, OVariant* value, const char* path, uint32_t pathLength,
                            const uint32_t* indices, uint32_t levels) = 0;
};

// One field, answering only to its own number.
class CleanUpDataContainerForField : public CleanUpDataContainer {
public:
    CleanUpDataContainerForField(uint32_t fieldIndex, MMS::IField* field) : index_(fieldIndex), field_(field) {}
    uint32_t getPrmArray(uint32_t fieldIndex, OVariantArray* values, const char* path, uint32_t pathLength,
                         const uint32_t* first, const uint32_t* last, uint32_t levels) override;
    uint32_t setPrmArray(uint32_t fieldIndex, const OVariantArray& values, const char* path, uint32_t pathLength,
                         const uint32_t* first, const uint32_t* last, uint32_t levels) override;
    uint32_t getPrm(uint32_t fieldIndex, OVariant* value, const char* path, uint32_t pathLength,
                    const uint32_t* indices, uint32_t levels) override;

private:
    MMS::IField* fieldOf(uint32_t fieldIndex) const { return fieldIndex == index_ ? field_ : nullptr; }
    uint32_t index_;
    MMS::IField* field_;
};

// The console's live fields.
class CleanUpDataContainerForFieldCollection : public CleanUpDataContainer {
public:
    explicit CleanUpDataContainerForFieldCollection(FieldCollection* collection) : collection_(collection) {}
    uint32_t getPrmArray(uint32_t fieldIndex, OVariantArray* values, const char* path, uint32_t pathLength,
                         const uint32_t* first, const uint32_t* last, uint32_t levels) override;
    uint32_t setPrmArray(uint32_t fieldIndex, const OVariantArray& values, const char* path, uint32_t pathLength,
                         const uint32_t* first, const uint32_t* last, uint32_t levels) override;
    uint32_t getPrm(uint32_t fieldIndex, OVariant* value, const char* path, uint32_t pathLength,
                    const uint32_t* indices, uint32_t levels) override;

private:
    MMS::IField* fieldOf(uint32_t fieldIndex) const;
    FieldCollection* collection_;
};

// Exported field data, one per field number, read and written in place.
class CleanUpDataContainerForFieldCacheTable : public CleanUpDataContainer {
public:
    explicit CleanUpDataContainerForFieldCacheTable(std::vector<FieldData>* table) : table_(table) {}
    uint32_t getPrmArray(uint32_t fieldIndex, OVariantArray* values, const char* path, uint32_t pathLength,
                         const uint32_t* first, const uint32_t* last, uint32_t levels) override;
    uint32_t setPrmArray(uint32_t fieldIndex, const OVariantArray& values, const char* path, uint32_t pathLength,
                         const uint32_t* first, const uint32_t* last, uint32_t levels) override;
    uint32_t getPrm(uint32_t fieldIndex, OVariant* value, const char* path, uint32_t pathLength,
                    const uint32_t* indices, uint32_t levels) override;

private:
    FieldData* dataOf(uint32_t fieldIndex) const;
    std::vector<FieldData>* table_;
};

// A scene item: its exported field data, with the scene-info numbers going
// to the item's own info field when it has one.
class CleanUpDataContainerForNimbusScene : public CleanUpDataContainerForFieldCacheTable {
public:
    static constexpr uint32_t kSceneInfoField = 11;
    CleanUpDataContainerForNimbusScene(std::vector<FieldData>* table, MMS::IField* infoField)
        : CleanUpDataContainerForFieldCacheTable(table), info_(kSceneInfoField, infoField), hasInfo_(infoField)
    {
    }
    uint32_t getPrmArray(uint32_t fieldIndex, OVariantArray* values, const char* path, uint32_t pathLength,
                         const uint32_t* first, const uint32_t* last, uint32_t levels) override;
    uint32_t setPrmArray(uint32_t fieldIndex, const OVariantArray& values, const char* path, uint32_t pathLength,
                         const uint32_t* first, const uint32_t* last, uint32_t levels) override;
    uint32_t getPrm(uint32_t fieldIndex, OVariant* value, const char* path, uint32_t pathLength,
                    const uint32_t* indices, uint32_t levels) override;

private:
    bool toInfo(uint32_t fieldIndex) const { return hasInfo_ && fieldIndex == kSceneInfoField; }
    CleanUpDataContainerForField info_;
    bool hasInfo_;
};

// The console's rack and channel counts. They are the running model's,
// handed in by the caller so that no state is kept between calls.
struct CleanUpLimits {
    uint32_t coralRacks = 24;
    uint32_t inputChannels = 144;
};

inline constexpr uint32_t kCleanUpSlotsPerRack = 16;
inline constexpr uint32_t kCleanUpGeqRacks = 48;

// Which rack slots are taken, read for one rule call.
class RackInfoForCleanUp {
public:
    uint32_t readCoralRacks(CleanUpDataContainer* container, uint32_t racks);
    uint32_t readGEQRacks(CleanUpDataContainer* container);
    // Slot size 0, or no snapshot, or out of range: empty.
    bool isCoralSlotEmpty(uint32_t rack, uint32_t slot) const;
    bool isGeqRackEmpty(uint32_t rack) const;
    // The GEQ racks an automixer in rack 0 spans (0 without one).
    uint32_t automixerSpan() const { return automixerSpan_; }

private:
    std::vector<uint8_t> coralSizes_, coralItems_, geqSizes_, geqItems_;
    bool haveCoral_ = false, haveGeq_ = false;
    uint32_t coralRacks_ = 0;
    uint32_t automixerSpan_ = 0;
};

uint32_t cleanUpRackPatch(CleanUpDataContainer* container, bool skipCoral, bool skipGeq,
                          const CleanUpLimits& limits = {});
uint32_t cleanUpRackFocus(CleanUpDataContainer* container, bool skipCoral, bool skipGeq,
                          const CleanUpLimits& limits = {});
uint32_t cleanUpRackItems(CleanUpDataContainer* container, const CleanUpLimits& limits = {});
// The halves of the rules above, for a paste that touches only some fields.
uint32_t cleanUpCoralRackItems(CleanUpDataContainer* container, const CleanUpLimits& limits = {});
uint32_t cleanUpGEQRackItems(CleanUpDataContainer* container);
// filter: the recall filter that was applied to the mixing field; without
// one (or without data) nothing changes.
uint32_t cleanUpGEQRackLinks(CleanUpDataContainer* container, const AbstractFilter* filter);
uint32_t cleanUpInsertLoops(CleanUpDataContainer* container, const CleanUpLimits& limits = {});
uint32_t cleanUpChannelInsertLoops(CleanUpDataContainer* container, const CleanUpLimits& limits = {});
uint32_t cleanUpLineInsertLoops(CleanUpDataContainer* container);

} // namespace MMSFUNC
