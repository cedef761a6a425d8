// The filter of a library recall: a refresh keeps every parameter of every
// scene field out, and the library contents clear the flags of each address
// they write, so that exactly those parameters pass the import.
#pragma once
#include "filters/SceneFilter.h"

namespace MMSFUNC {

class LibraryRecallFilterForNimbus final : public ISceneFilterImpl {
public:
    uint32_t initialize(FieldCollection* source, void* unused, MMS::IField* ownField) override;
    uint32_t refresh(void* unused) override;
    uint32_t refreshWithCache(IDataContainer*, const SceneRecallRecord*, bool) override { return 0; }
    uint32_t refreshField(IDataContainer*, const SceneRecallRecord*, IFilterCheckCommand*) override { return 0; }
    IFilterCheckCommand* getCheckCommand() override { return nullptr; }
    uint32_t refreshPortsWithCache(void*, void*, IDataContainer*) override { return 0; }
    uint32_t setFieldFilterData(uint32_t fieldIndex, const void* bytes, uint32_t length) override;
    bool isActive() override { return active_; }
    bool isFieldActive(uint32_t fieldIndex) override;
    AbstractFilter* findFieldFilter(uint32_t fieldIndex) override { return getFieldFilter(fieldIndex); }
    AbstractFilter* getFieldFilter(uint32_t fieldIndex) override;
    uint32_t clear() override;
    FieldCollection* setSource(FieldCollection* source) override;

    // The one filter of the process that the library contents share.
    static LibraryRecallFilterForNimbus& instance();

private:
    FieldCollection* source_ = nullptr;
    bool active_ = false;
    SceneFieldFilterSet filters_;
};

} // namespace MMSFUNC
