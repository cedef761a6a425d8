#include "KernelLock.h"

#include "oswrap.h"

namespace MMS {

bool kernelSemaphoreWait(uint16_t id)
{
    return oswrap_waitSemaphore(id) == 0;
}

void kernelSemaphoreSignal(uint16_t id)
{
    oswrap_signalSemaphore(id);
}

} // namespace MMS
