// The kernel semaphores the parameter memory waits on (the ordered-notify
// queue): a thin seam over the kernel object layer.
#pragma once
#include <cstdint>

namespace MMS {
// true when the semaphore was taken (and must be signalled again).
bool kernelSemaphoreWait(uint16_t id);
void kernelSemaphoreSignal(uint16_t id);
} // namespace MMS
