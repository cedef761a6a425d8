#include "UIEvents.h"

#include <atomic>
#include <mutex>

#include "BridgePlatform.h"
#include "MixConsoleErrorPool.h"
#include "UIResults.h"
#include "krnl.h"

namespace UI {

namespace {

constexpr uint32_t kAlreadySet = 0x80000002u;
// The kernel semaphore that guards the error pool ("ALRTPOOL").
constexpr uint16_t kErrorPoolSemaphore = 18;

std::atomic<ReceivedCommandCallback> g_receivedCommand{nullptr};

class MirroringObserver : public IMirroringGuiTaskObserver {
public:
    uint32_t notify(uint32_t state) override
    {
        if (state == 0) {
            const uint32_t gui = sendSystemInfoChanged(60, OVariant());
            const uint32_t hui = sendSystemInfoChangedToHUI(60, OVariant());
            return (gui | hui) & kFailed ? kFailed : 0;
        }
        if (state == 1)
            return sendSystemInfoChanged(61, OVariant()), 0;
        return 0;
    }
};

void errorPoolCallback(uint32_t code)
{
    onErrorPoolNotice(code);
}

} // namespace

uint32_t FromUIFunctions::notifyCommunicationTask()
{
    uint32_t mask[4] = {};
    krnl_setMaskTask(mask, 8);
    return krnl_broadcastEvent(0, 1, mask, 0x2000000, 0);
}

IMirroringGuiTaskObserver& mirroringObserver()
{
    static MirroringObserver observer;
    return observer;
}

uint32_t postToSide(uint32_t side, IToUIEvent* event)
{
    if (side == 1)
        return sendEventToGUI(event);
    if (side == 2)
        return sendEventToHUI(event);
    delete event;
    return 0;
}

// The original answered 0 whatever became of the event; a post that found
// no bridge is a failure the caller may want to see.
uint32_t sendSystemInfoChanged(uint32_t kind, const OVariant& value)
{
    return sendEventToGUI(new ToUIEventSystemInfoChanged(kind, value));
}

uint32_t sendSystemInfoChangedToHUI(uint32_t kind, const OVariant& value)
{
    return sendEventToHUI(new ToUIEventSystemInfoChanged(kind, value));
}

uint32_t sendSystemInfoChanged24(uint32_t value)
{
    return sendSystemInfoChanged(24, OVariant(unsigned(value)));
}

uint32_t sendSystemInfoChanged45()
{
    return sendSystemInfoChanged(45, OVariant());
}

uint32_t sendSystemInfoChanged50(uint32_t value)
{
    return sendSystemInfoChanged(50, OVariant(unsigned(value)));
}

uint32_t sendSystemInfoChanged36ToHUI(uint32_t value)
{
    return sendSystemInfoChangedToHUI(36, OVariant(unsigned(value)));
}

uint32_t sendMMSChangedRoot(uint32_t side)
{
    if (side != 1 && side != 2)
        return 0;
    return postToSide(side, new ToUIEventMMSChangedRoot);
}

uint32_t sendMMSChangedToGUI()
{
    return sendEventToGUI(new ToUIEventMMSChanged);
}

uint32_t sendMMSChangedToHUI()
{
    return sendEventToHUI(new ToUIEventMMSChanged);
}

uint32_t onErrorPoolNotice(uint32_t code)
{
    const int32_t value = code == 4 ? int32_t(0x80000004u) : int32_t(code);
    return sendSystemInfoChanged(6, OVariant(int(value)));
}

uint32_t onReceivedCommand(const char* text, uint32_t length)
{
    if (!text || length == 0)
        return kFailed;
    sendEventToHUI(new ToUIEventReceiveCommand(text, length));
    return sendEventToGUI(new ToUIEventReceiveCommand(text, length));
}

uint32_t setReceivedCommandCallback(ReceivedCommandCallback callback)
{
    ReceivedCommandCallback none = nullptr;
    return g_receivedCommand.compare_exchange_strong(none, callback) ? 0 : kAlreadySet;
}

uint32_t deliverReceivedCommand(const char* text, uint32_t length)
{
    const ReceivedCommandCallback callback = g_receivedCommand.load();
    if (!callback)
        return kAlreadySet;
    callback(text, length);
    return 0;
}

uint32_t installNimbusNotifyCallbacks()
{
    mixerror_setCallback(errorPoolCallback);
    const uint32_t r = setReceivedCommandCallback(onReceivedCommand);
    return r & kFailed ? 0 : r;
}

uint32_t startErrorPool()
{
    const uint32_t r = MIXERROR::MixConsoleErrorPool::getInstance().initialize(kErrorPoolSemaphore, true);
    if (r != 0 && r != kAlreadySet)
        return r;
    return installNimbusNotifyCallbacks();
}

uint32_t notifyAcsTask()
{
    krnl_postEvent(28, 0x10000);
    return 0;
}

} // namespace UI
