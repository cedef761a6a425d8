#include "Kx3bMemory.h"

namespace kx3b {

CCollectionBase* RecordOwner(const CMixerMemory& memory, uint32_t recordType, uint32_t* block)
{
    for (uint32_t n = 0; n < memory.LibraryCount(); ++n) {
        CLibraryBase* lib = memory.Library(n);
        for (uint32_t b = 0; b < lib->GetBlockCount(); ++b) {
            if (lib->BlockDescriptor(b).recordType == recordType) {
                if (block)
                    *block = b;
                return lib;
            }
        }
    }
    for (uint32_t i = 0; i < memory.CollectionCount(); ++i) {
        if (memory.Collection(i)->GetRecordType() == recordType) {
            if (block)
                *block = 0;
            return memory.Collection(i);
        }
    }
    return nullptr;
}

uint32_t RecordSize(const CMixerMemory& memory, uint32_t recordType, uint32_t version)
{
    const CCollectionBase* owner = RecordOwner(memory, recordType);
    return owner ? owner->CalcLayoutSize(recordType, version) : 0;
}

Status LocateParameter(const CMixerMemory& memory, uint32_t recordType, uint32_t version, uint32_t element,
                       uint32_t word, uint32_t channel, uint32_t* offset, uint32_t* bit)
{
    const CCollectionBase* owner = RecordOwner(memory, recordType);
    const data::LayoutVersions* layouts = memory.Table().layouts;
    if (owner == nullptr || layouts == nullptr || version >= layouts[recordType].versionCount || version >= 3)
        return kOutOfRange;
    uint32_t count = 0;
    return owner->LocateValue(layouts[recordType].layouts[version], recordType, version, element, word, channel, offset,
                              bit, &count);
}

} // namespace kx3b
