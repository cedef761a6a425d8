// The HISTBCK task body on the console kernel.
#include "HistoryBackup.h"
#include "krnl.h"
#include "sysinfo.h"

namespace {

void reportState(int32_t kernelMailbox, int32_t replyMailbox, uint16_t state)
{
    KRNL_REQUEST_PARAMS p;
    p.p0 = state;
    krnl_sendRequest(kernelMailbox, replyMailbox, KRNL_CMD_STATE, &p);
}

} // namespace

int histbck_main(const char* parentName, const char* ownName, void*)
{
    using namespace HistoryBackup;
    Task task(getRegistry());
    task.syncFacades();

    int32_t kernelMailbox = 0, taskId = 0, mailbox = 0, replyMailbox = 0, eventFlag = 0;
    krnl_resolveTask(parentName, nullptr, &kernelMailbox, nullptr, nullptr);
    if (krnl_resolveTask(ownName, &taskId, &mailbox, &replyMailbox, &eventFlag) & 0x80000000u)
        return int(0x80000000u);
    SysInfo info;
    krnl_openSysInfo(&info);
    reportState(kernelMailbox, replyMailbox, KRNL_STATE_RUNNING);
    uint16_t state = KRNL_STATE_RUNNING;
    KRNL_CYCLIC_EVENT cyclic{};
    krnl_registerCyclicEvent(kEventTick, 0, 1000, &cyclic);

    bool stop = false;
    while (!stop) {
        uint32_t flags = 0, events = 0;
        // The event flag is read with a tick among its bits, or with a step
        // of a load or save: the device control waits for each step's
        // answer, and would otherwise wait up to a second for the next tick
        // at each. (A save asks only once the plug-in host brought its rack
        // counts up to date.) Other requests take effect at the next tick,
        // all pending bits at once.
        if (krnl_waitEvent(&flags, kEventTick | kFileSteps, -1, eventFlag, &events) == KRNL_E_TERMINATED)
            break;
        if (flags & KRNL_FLAG_SYSINFO)
            krnl_openSysInfo(&info);
        bool becameRunning = false;
        if (flags & KRNL_FLAG_MESSAGE) {
            for (;;) {
                KRNL_COMMAND buffer{};
                buffer.size = KRNL_COMMAND_SIZE;
                uint16_t newState = state;
                uint32_t parameter = 0;
                if (krnl_receiveMessage(mailbox, &buffer, &newState, &parameter) == KRNL_E_EMPTY)
                    break;
                if (newState == KRNL_STATE_TERMINATED) {
                    stop = true;
                    break;
                }
                if (newState != state) {
                    state = newState;
                    reportState(kernelMailbox, replyMailbox, state);
                    becameRunning = state == KRNL_STATE_RUNNING;
                }
            }
        }
        if (stop)
            break;
        const bool running = state == KRNL_STATE_RUNNING;
        if (running && ((flags & KRNL_FLAG_REFRESH) || becameRunning))
            task.syncFacades();
        for (const Acknowledgement& a : task.serve(events, running))
            krnl_postEvent(a.task, a.bits);
    }

    krnl_unregisterCyclicEvent(&cyclic);
    task.writeBackups(0);
    task.releaseFacades();
    // A task ended after the kernel itself has nobody to report to.
    if (krnl_isServing())
        reportState(kernelMailbox, replyMailbox, KRNL_STATE_TERMINATED);
    return 0;
}
