#include <new>

#include "SharedMemWrapper.h"
#include "fsw.h"

// The handle block the descriptor loader holds while reading a file.
struct MmsFile {
    int32_t handle = FSW_INVALID_HANDLE;
};

uint32_t mms_fileOpen(MmsFile** handle, const char* path, uint32_t flags)
{
    if (!handle)
        return MMS::kErrGeneral;
    uint32_t mode = 0;
    if (flags & 1)
        mode |= FSW_MODE_READ;
    if (flags & 2)
        mode |= FSW_MODE_EXISTING;
    if (mode == 0)
        return MMS::kErrGeneral;
    void* block = mms_wrapAlloc(sizeof(MmsFile));
    if (!block)
        return MMS::kErrGeneral;
    auto* file = new (block) MmsFile;
    if (fsw_open(&file->handle, path, mode) != FSW_OK) {
        mms_wrapFree(block);
        return MMS::kErrGeneral;
    }
    *handle = file;
    return 0;
}

uint32_t mms_fileRead(void* buffer, uint32_t* count, uint32_t size, MmsFile* handle)
{
    if (!handle || !count)
        return MMS::kErrGeneral;
    *count = 0;
    const uint32_t r = fsw_read(buffer, count, size, &handle->handle);
    // 1 means the end of the file was reached: nothing more to read.
    return (r == FSW_OK || r == 1) ? 0 : MMS::kErrGeneral;
}

uint32_t mms_fileClose(MmsFile* handle)
{
    if (!handle)
        return MMS::kErrGeneral;
    const uint32_t r = fsw_close(&handle->handle);
    mms_wrapFree(handle);
    return r == FSW_OK ? 0 : MMS::kErrGeneral;
}
