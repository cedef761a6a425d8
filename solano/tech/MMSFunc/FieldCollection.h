// Numbered fields of the console software (the field collection), field
// instances made from a descriptor (the field factory), item digests and
// the holder of the older-data converter.
#pragma once
#include <cstdint>

#include "FieldTables.h"

namespace MMS {
class IField;
class IEventFlagTrigger;
}

namespace MMSFUNC {

class IDataContainer;
class IDataConverterImpl;

// Gives the MMS field registered under a root name (the device-control task).
class IFieldBroker {
public:
    virtual ~IFieldBroker() = default;
    virtual MMS::IField* getField(const char* name) = 0;
};

class FieldCollection {
public:
    virtual ~FieldCollection() = default;
    virtual MMS::IField* getField(uint32_t n) = 0;
    virtual const FieldInfo& getFieldInfo(uint32_t n) = 0;
    virtual uint32_t getFieldCount() = 0;
    virtual uint32_t resetFieldBroker() = 0;
};

// Turns a descriptor file name into the path the loader reads; answers the
// folder in folder (with size) and 0, or a failure.
using DescriptorPathRoutine = uint32_t (*)(char* folder, uint32_t size, const char* fileName);

class FieldFactory {
public:
    FieldFactory(const char* functionName, const char* descriptorFileName, DescriptorPathRoutine routine);
    explicit FieldFactory(MMS::IField* templateField);
    ~FieldFactory();
    FieldFactory(const FieldFactory&) = delete;
    FieldFactory& operator=(const FieldFactory&) = delete;

    // A new field of one root rootId with the template's tree and values;
    // null on failure. keep has no effect on this memory's root definitions,
    // which carry no option to clear.
    MMS::IField* createField(const char* rootId, MMS::IEventFlagTrigger* trigger, bool keep);
    uint32_t destroyField(MMS::IField*& field);
    uint32_t copyTemplatePrm(MMS::IField* field, const char* targetRoot, const char* templateRoot);
    uint32_t liveInstances() const { return instances_; }
    bool hasTemplate() const { return template_ != nullptr; }

private:
    uint32_t makeTemplate();

    MMS::IField* template_ = nullptr;
    bool ownsTemplate_ = false;
    const char* functionName_ = nullptr;
    const char* descriptorFileName_ = nullptr;
    DescriptorPathRoutine routine_ = nullptr;
    uint32_t instances_ = 0;
};

class DataHash {
public:
    DataHash() = default;
    DataHash(const DataHash& other) = default;
    virtual ~DataHash() = default;
    DataHash& operator=(const DataHash& other);

    uint32_t set(const uint8_t* bytes, uint32_t length);
    void clear();
    bool isSet() const { return length_ != 0; }
    bool matches(const DataHash& other) const;
    const uint8_t* bytes() const { return bytes_; }
    uint32_t length() const { return length_; }

private:
    uint8_t bytes_[16] = {};
    uint32_t length_ = 0;
};

class DataConverter {
public:
    DataConverter() = default;
    virtual ~DataConverter();
    DataConverter(const DataConverter&) = delete;
    DataConverter& operator=(const DataConverter&) = delete;

    uint32_t initialize();
    uint32_t convert(uint32_t flags, uint32_t fieldIndex, MMS::IField* field, void* filterData,
                     uint32_t filterSize, uint32_t versionLimit, const char* productName,
                     const char* productSubName, uint32_t unused1, uint32_t unused2, const char* modeName,
                     IDataContainer* container);
    IDataConverterImpl* implementation() { return impl_; }

private:
    IDataConverterImpl* impl_ = nullptr;
};

} // namespace MMSFUNC
