#include "config/DataContainerForNimbus.h"

#include "FieldTables.h"
#include "MBDF.h"
#include "MBDFMMSBlocks.h"

namespace MMSFUNC {

FieldTagArchiverForNimbus& FieldTagArchiverForNimbus::getInstance()
{
    static FieldTagArchiverForNimbus instance;
    return instance;
}

const char* FieldTagArchiverForNimbus::getFieldTagPath(uint32_t n) const
{
    return n < kFieldCount ? kFieldTagPaths[n] : nullptr;
}

bool FieldTagArchiverForNimbus::isSceneField(uint32_t n) const
{
    return isSceneFieldIndex(n);
}

const FieldData* DataContainerForNimbus_SceneFieldCache::entry(uint32_t n) const
{
    if (n == 11)
        return sceneInfo_;
    if (!fields_ || !isSceneFieldIndex(n) || n >= fields_->size())
        return nullptr;
    return &(*fields_)[n];
}

const uint8_t* DataContainerForNimbus_SceneFieldCache::getData(uint32_t n)
{
    const FieldData* e = entry(n);
    return e ? e->getData() : nullptr;
}

uint32_t DataContainerForNimbus_SceneFieldCache::getSize(uint32_t n)
{
    const FieldData* e = entry(n);
    return e ? e->getSize() : 0;
}

FILECACHE::MBDFAbstractBlock* DataContainerForNimbus_BackupMBDF::blockOf(uint32_t n)
{
    const int which = backupContainerOf(n);
    FILECACHE::MBDF* c = which == 1 ? setup_ : (which == 0 ? processing_ : nullptr);
    const char* path = FieldTagArchiverForNimbus::getInstance().getFieldTagPath(n);
    if (!c || !path)
        return nullptr;
    auto it = findMMSFacadeBlock(*c, c->begin(), path);
    if (it == c->end())
        it = findMMSFieldBlock(*c, c->begin(), path);
    return it == c->end() ? nullptr : it->get();
}

const uint8_t* DataContainerForNimbus_BackupMBDF::getData(uint32_t n)
{
    FILECACHE::MBDFAbstractBlock* b = blockOf(n);
    return b ? b->getData() : nullptr;
}

uint32_t DataContainerForNimbus_BackupMBDF::getSize(uint32_t n)
{
    FILECACHE::MBDFAbstractBlock* b = blockOf(n);
    return b && b->getData() ? b->getDataLength() : 0;
}

int backupContainerOf(uint32_t n)
{
    if (n == 149 || n == 4 || n == 5 || n == 16 || n == 7 || (n >= 43 && n <= 66) || (n >= 91 && n <= 114) ||
        (n >= 141 && n <= 146))
        return 1;
    if (n == 0 || n == 3 || n == 2 || n == 11 || (n >= 19 && n <= 42) || n == 139 || n == 140)
        return 0;
    return -1;
}

} // namespace MMSFUNC
