// Helpers shared by the files of the console's role of the communication task.
#pragma once

#include "ComCtrlTask.h"
#include "comctrl_Result.h"
#include "olib_OVariant.h"

namespace ComControl::detail {

// Synchronised, or past the analysis and not stopping.
inline bool liveRecord(const ComCtrlSyncRecord& r)
{
    return r.synchronised() || (r.state >= 4 && r.state <= 7);
}

inline uint32_t readInt(IMemoryFacade* f, const char* root, const char* path, const uint32_t* at, uint32_t n,
                        uint32_t* out)
{
    OVariant v;
    const uint32_t r = f ? f->getPrm(&v, root, path, at, n) : 0x80000000;
    if (!failed(r) && out)
        *out = v.getInteger();
    return r;
}

} // namespace ComControl::detail
