// Events from the console tasks to the application side. A task never calls
// the application directly: it makes an event, hands it to its side's bridge
// (sendEventToGUI / sendEventToHUI), and the bridge executes it later on its
// own thread, where the event calls one operation of the bridge's
// IToUIFunctions face and is deleted.
#pragma once
#include <cstdint>
#include <string>

#include "olib_OVariant.h"

namespace UI {

class IToUIFunctions {
public:
    virtual ~IToUIFunctions() = default;
    virtual uint32_t mmsChanged() = 0;
    virtual uint32_t mmsChangedRoot() = 0;
    virtual uint32_t connectionChanged(uint8_t state, uint8_t progress, uint8_t kind, int32_t targetId) = 0;
    virtual uint32_t systemInfoChanged(uint32_t kind, const OVariant* values) = 0;  // five values
    virtual uint32_t sendKeyEvent(uint8_t a, uint8_t b, uint32_t c) = 0;
    virtual uint32_t receiveCommand(const char* text, uint32_t length) = 0;
    virtual uint32_t sendMessageToView(const char* view, uint32_t value1, uint32_t value2, const OVariant& value) = 0;
    virtual uint32_t fileSaveResult(uint32_t result, uint32_t value, const char* path, const char* name) = 0;
    virtual uint32_t fileLoadResult(uint32_t result, uint32_t value, const char* path, const char* name) = 0;
    virtual uint32_t progressChanged(uint32_t kind, int32_t value) = 0;
    virtual uint32_t logProgressChanged(const char* target, int32_t progress, int32_t status) = 0;
    virtual uint32_t firmwareUpdateStateChanged(uint32_t progress, uint32_t currentStep, uint32_t status,
                                                uint32_t allSteps) = 0;
};

class IToUIEvent {
public:
    virtual ~IToUIEvent() = default;
    // 0 without functions; otherwise the called operation's result.
    virtual uint32_t execute(IToUIFunctions* functions) = 0;
};

class ToUIEventMMSChanged : public IToUIEvent {
public:
    uint32_t execute(IToUIFunctions* f) override { return f ? f->mmsChanged() : 0; }
};

class ToUIEventMMSChangedRoot : public IToUIEvent {
public:
    uint32_t execute(IToUIFunctions* f) override { return f ? f->mmsChangedRoot() : 0; }
};

class ToUIEventSystemInfoChanged : public IToUIEvent {
public:
    ToUIEventSystemInfoChanged(uint32_t kind, const OVariant& value) : kind_(kind) { values_[0] = value; }
    ToUIEventSystemInfoChanged(uint32_t kind, const OVariant* values) : kind_(kind)
    {
        for (int i = 0; i < 5; ++i)
            values_[i] = values[i];
    }
    uint32_t execute(IToUIFunctions* f) override { return f ? f->systemInfoChanged(kind_, values_) : 0; }
    uint32_t kind() const { return kind_; }
    const OVariant& value(int i) const { return values_[i]; }

private:
    uint32_t kind_;
    OVariant values_[5];
};

class ToUIEventConnectionChanged : public IToUIEvent {
public:
    ToUIEventConnectionChanged(uint8_t state, uint8_t progress, uint8_t kind, int32_t target)
        : state_(state), progress_(progress), kind_(kind), target_(target)
    {
    }
    uint32_t execute(IToUIFunctions* f) override
    {
        return f ? f->connectionChanged(state_, progress_, kind_, target_) : 0;
    }

private:
    uint8_t state_, progress_, kind_;
    int32_t target_;
};

class ToUIEventProgressChanged : public IToUIEvent {
public:
    ToUIEventProgressChanged(uint32_t kind, int32_t value) : kind_(kind), value_(value) {}
    uint32_t execute(IToUIFunctions* f) override { return f ? f->progressChanged(kind_, value_) : 0; }

private:
    uint32_t kind_;
    int32_t value_;
};

class ToUIEventFirmwareUpdateStateChanged : public IToUIEvent {
public:
    ToUIEventFirmwareUpdateStateChanged(uint32_t progress, uint32_t step, uint32_t status, uint32_t all)
        : progress_(progress), step_(step), status_(status), all_(all)
    {
    }
    uint32_t execute(IToUIFunctions* f) override
    {
        return f ? f->firmwareUpdateStateChanged(progress_, step_, status_, all_) : 0;
    }

private:
    uint32_t progress_, step_, status_, all_;
};

class ToUIEventFileResult : public IToUIEvent {
public:
    ToUIEventFileResult(uint32_t result, uint32_t value, const char* path, const char* name)
        : result_(result), value_(value), path_(path ? path : ""), name_(name ? name : "")
    {
    }
    uint32_t result() const { return result_; }

protected:
    uint32_t result_, value_;
    std::string path_, name_;
};

class ToUIEventFileSaveResult : public ToUIEventFileResult {
public:
    using ToUIEventFileResult::ToUIEventFileResult;
    uint32_t execute(IToUIFunctions* f) override
    {
        return f ? f->fileSaveResult(result_, value_, path_.c_str(), name_.c_str()) : 0;
    }
};

class ToUIEventFileLoadResult : public ToUIEventFileResult {
public:
    using ToUIEventFileResult::ToUIEventFileResult;
    uint32_t execute(IToUIFunctions* f) override
    {
        return f ? f->fileLoadResult(result_, value_, path_.c_str(), name_.c_str()) : 0;
    }
};

class ToUIEventLogProgressChanged : public IToUIEvent {
public:
    ToUIEventLogProgressChanged(const char* target, int32_t progress, int32_t status)
        : target_(target ? target : ""), progress_(progress), status_(status)
    {
    }
    uint32_t execute(IToUIFunctions* f) override
    {
        return f ? f->logProgressChanged(target_.c_str(), progress_, status_) : 0;
    }

private:
    std::string target_;
    int32_t progress_, status_;
};

class ToUIEventReceiveCommand : public IToUIEvent {
public:
    ToUIEventReceiveCommand(const char* text, uint32_t length) : command_(text ? std::string(text, length) : "") {}
    uint32_t execute(IToUIFunctions* f) override
    {
        return f ? f->receiveCommand(command_.c_str(), uint32_t(command_.size())) : 0;
    }
    const std::string& command() const { return command_; }

private:
    std::string command_;
};

class ToUIEventSendMessageToView : public IToUIEvent {
public:
    ToUIEventSendMessageToView(const char* view, uint32_t value1, uint32_t value2, const OVariant& value)
        : view_(view ? view : ""), value1_(value1), value2_(value2), value_(value)
    {
    }
    uint32_t execute(IToUIFunctions* f) override
    {
        return f ? f->sendMessageToView(view_.c_str(), value1_, value2_, value_) : 0;
    }

private:
    std::string view_;
    uint32_t value1_, value2_;
    OVariant value_;
};

// The object the GUI task hands its bridge for calls in the other direction.
class IFromUIFunctions {
public:
    virtual ~IFromUIFunctions() = default;
    virtual uint32_t unsupported(uint32_t a, uint32_t b) = 0;
    virtual uint32_t notifyCommunicationTask() = 0;
};

class FromUIFunctions : public IFromUIFunctions {
public:
    uint32_t unsupported(uint32_t, uint32_t) override { return 0x80000000u; }
    // Raises task-flag bit 25 on the communication task (8); the number of
    // tasks reached.
    uint32_t notifyCommunicationTask() override;
};

// Told when the mirroring service becomes ready (0) or stops (1).
class IMirroringGuiTaskObserver {
public:
    virtual ~IMirroringGuiTaskObserver() = default;
    virtual uint32_t notify(uint32_t state) = 0;
};

// The process's one mirroring observer, made on first use.
IMirroringGuiTaskObserver& mirroringObserver();

// --- senders ----------------------------------------------------------------
// An event whose post fails is deleted here and the failure answered.
uint32_t sendSystemInfoChanged(uint32_t kind, const OVariant& value);
uint32_t sendSystemInfoChangedToHUI(uint32_t kind, const OVariant& value);
uint32_t sendSystemInfoChanged24(uint32_t value);
uint32_t sendSystemInfoChanged45();
uint32_t sendSystemInfoChanged50(uint32_t value);
uint32_t sendSystemInfoChanged36ToHUI(uint32_t value);
uint32_t sendMMSChangedRoot(uint32_t side);
uint32_t sendMMSChangedToGUI();
uint32_t sendMMSChangedToHUI();
// Posts an event to a side's bridge (1 GUI, 2 HUI); a refused event is deleted.
uint32_t postToSide(uint32_t side, IToUIEvent* event);

// The error pool's and the command receiver's notices to the UI sides.
uint32_t installNimbusNotifyCallbacks();
// Sets up the console's error pool on its kernel semaphore (overwriting the
// oldest record of a full queue) unless it is set up already, then installs
// the notices. This console has no communication task to do it, and errors
// posted into a pool nobody set up would be lost, so the GUI side does it as
// it starts.
uint32_t startErrorPool();
uint32_t onErrorPoolNotice(uint32_t code);
uint32_t onReceivedCommand(const char* text, uint32_t length);
using ReceivedCommandCallback = uint32_t (*)(const char* text, uint32_t length);
uint32_t setReceivedCommandCallback(ReceivedCommandCallback callback);
uint32_t deliverReceivedCommand(const char* text, uint32_t length);
// The serial driver's receive callback of the ACS port: event bit 16 to task 28.
uint32_t notifyAcsTask();

} // namespace UI
