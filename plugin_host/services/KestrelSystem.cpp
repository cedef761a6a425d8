#include "KestrelSystem.h"

namespace Kestrel {

void KestrelSystemImpl::destroy(uint32_t flags)
{
    if (flags & 1)
        delete this;
}

void* KestrelSystemImpl::QueryInterface(const Guid* iid)
{
    if (!iid || !(Foundation::isEqualGuid(*iid, Foundation::IUnknown_iid) ||
                  Foundation::isEqualGuid(*iid, IKestrelSystem_203_iid) ||
                  Foundation::isEqualGuid(*iid, IKestrelSystem_213_iid)))
        return nullptr;
    AddRef();
    return static_cast<IKestrelSystem_213*>(this);
}

int32_t KestrelSystemImpl::Release()
{
    const int32_t left = --references_;
    if (left == 0)
        destroy(1);
    return left;
}

int32_t KestrelSystemImpl::getFigures(int32_t* first, int32_t* second, int32_t* highRate)
{
    if (first)
        *first = firstFigure_;
    if (second)
        *second = secondFigure_;
    if (highRate)
        *highRate = samplingRate_ > 48000 ? 1 : 0;
    return 0;
}

int32_t KestrelSystemImpl::getReservedValues(int32_t* a, int32_t* b, int32_t* c)
{
    for (int32_t* p : {a, b, c})
        if (p)
            *p = 0;
    return 0;
}

int32_t KestrelSystemImpl::getSamplingRate(int32_t* rate)
{
    if (rate)
        *rate = samplingRate_;
    return 0;
}

} // namespace Kestrel
