// The older-data converter of the KX40 engine: after stored export data of
// an older console software version was imported into a live field, a fixed
// list of steps (one row per software version that changed the layout)
// repairs the field from the stored data.
#pragma once
#include <cstdint>

namespace MMS {
class IField;
}

namespace MMSFUNC {

class FieldCollection;
class IDataContainer;

class IDataConverterImpl {
public:
    virtual ~IDataConverterImpl() = default;
    virtual uint32_t initialize() = 0;
    virtual uint32_t convertField(uint32_t flags, uint32_t fieldIndex, MMS::IField* field, void* filterData,
                                  uint32_t filterSize, uint32_t versionLimit, const char* productName,
                                  const char* productSubName, uint32_t unused1, uint32_t unused2,
                                  const char* modeName, IDataContainer* container) = 0;
    virtual uint32_t convertFields(uint32_t flags, FieldCollection* fields, const uint32_t* indices, uint32_t count,
                                   uint32_t versionLimit, const char* productName, const char* productSubName,
                                   uint32_t unused1, uint32_t unused2, const char* modeName,
                                   IDataContainer* container) = 0;
};

// Restore kinds.
inline constexpr uint32_t kConvertScene = 0x1;
inline constexpr uint32_t kConvertSetup = 0x2;
inline constexpr uint32_t kConvertSetupSecondPass = 0x10000;
inline constexpr uint32_t kConvertSceneInfo = 0x20000;

// A step answers 0 (no change), a positive value (a change) or a failure.
using OlderDataStep = uint32_t (*)(uint32_t flags, uint32_t fieldIndex, MMS::IField* field, void* filter,
                                   uint32_t filterSize, IDataContainer* container);
using ProductStep = uint32_t (*)(MMS::IField* field, const char* rootName);

struct VersionStepRow {
    uint32_t major, digit1, digit2;  // kind "V", letter 'a'
    OlderDataStep step;              // null: no step of its own
    uint32_t collectionFields[4];
    uint32_t collectionFieldCount;
};
struct ProductStepRow {
    const char* productName;  // null: any product
    uint32_t slot;            // 0 preferences, 1 course link, 2 user define and GPI
};
inline constexpr uint32_t kVersionStepRowCount = 8;
inline constexpr uint32_t kProductStepRowCount = 3;
extern const VersionStepRow kVersionStepTable[kVersionStepRowCount];
extern const ProductStepRow kProductStepTable[kProductStepRowCount];

// What the steps need from the device-control and parameter-link layers.
// Until those layers register themselves, a step that needs a missing
// service refuses with kErrNoService and changes nothing.
inline constexpr uint32_t kErrNoService = 0x8000000Au;
struct OlderDataServices {
    uint32_t inputChannelMax = 144;
    uint32_t coralRackMax = 24;
    // A known type name gives its slot size and item number.
    bool (*findGeqType)(const char* name, uint8_t* slotSize, uint8_t* itemNumber) = nullptr;
    bool (*findPluginType)(const char* name, uint8_t* slotSize, uint8_t* itemNumber) = nullptr;
    // The default of one element of a surround or rack display parameter.
    uint32_t (*defaultValue)(void* value, const char* path, const uint32_t* indices, uint32_t levels) = nullptr;
    // The compatibility conversions of the "ConsoleSetup" root, by product row.
    ProductStep consoleSetup[3] = {nullptr, nullptr, nullptr};
};
OlderDataServices& olderDataServices();

class DataConverterImplForNimbus : public IDataConverterImpl {
public:
    uint32_t initialize() override { return 0; }
    uint32_t convertField(uint32_t flags, uint32_t fieldIndex, MMS::IField* field, void* filterData,
                          uint32_t filterSize, uint32_t versionLimit, const char* productName,
                          const char* productSubName, uint32_t unused1, uint32_t unused2, const char* modeName,
                          IDataContainer* container) override;
    uint32_t convertFields(uint32_t flags, FieldCollection* fields, const uint32_t* indices, uint32_t count,
                           uint32_t versionLimit, const char* productName, const char* productSubName,
                           uint32_t unused1, uint32_t unused2, const char* modeName,
                           IDataContainer* container) override;
    // Steps of the last conversion that failed (their writes so far stay).
    uint32_t failedSteps() const { return failed_; }

private:
    uint32_t failed_ = 0;
};

} // namespace MMSFUNC
