// Where the older-data converter finds the stored export data of a field:
// a pair of backup containers or the field data cached for a recalled
// scene; and the filing path of each field in backup containers.
#pragma once
#include <cstdint>
#include <vector>

#include "FieldData.h"

namespace FILECACHE {
class MBDF;
class MBDFAbstractBlock;
}

namespace MMSFUNC {

class IDataContainer {
public:
    virtual ~IDataContainer() = default;
    virtual const uint8_t* getData(uint32_t fieldIndex) = 0;
    virtual uint32_t getSize(uint32_t fieldIndex) = 0;
    virtual uint32_t reserved() { return 0; }
};

class FieldTagArchiverForNimbus {
public:
    static FieldTagArchiverForNimbus& getInstance();
    const char* getFieldTagPath(uint32_t n) const;
    bool isSceneField(uint32_t n) const;

private:
    FieldTagArchiverForNimbus() = default;
};

class DataContainerForNimbus_SceneFieldCache : public IDataContainer {
public:
    DataContainerForNimbus_SceneFieldCache(const std::vector<FieldData>* fields, const FieldData* sceneInfo)
        : fields_(fields), sceneInfo_(sceneInfo)
    {
    }
    const uint8_t* getData(uint32_t n) override;
    uint32_t getSize(uint32_t n) override;

private:
    const FieldData* entry(uint32_t n) const;
    const std::vector<FieldData>* fields_;
    const FieldData* sceneInfo_;
};

// A pair of backup containers, both read with their data: the processing
// container and the setup container. A field's data are the "#MMS FACADE"
// block filed under the field's tag path, else the "#MMS FIELD" block.
class DataContainerForNimbus_BackupMBDF : public IDataContainer {
public:
    DataContainerForNimbus_BackupMBDF(FILECACHE::MBDF* processing, FILECACHE::MBDF* setup)
        : processing_(processing), setup_(setup)
    {
    }
    const uint8_t* getData(uint32_t n) override;
    uint32_t getSize(uint32_t n) override;

private:
    FILECACHE::MBDFAbstractBlock* blockOf(uint32_t n);
    FILECACHE::MBDF* processing_;
    FILECACHE::MBDF* setup_;
};

// Which container of a backup pair serves a field: 1 setup, 0 processing, -1 none.
int backupContainerOf(uint32_t fieldIndex);

} // namespace MMSFUNC
