// The two bridges between the console's UI tasks and the application: Qt
// objects that execute the UI events of their side on their own thread and
// turn most of them into signals, and the process-wide registry through
// which the rest of the program finds each side's platform interface and
// model data.
//
// Both bridges live on one thread of their own with a running event loop
// (made by createBridgePlatforms), so queued events are executed whatever
// the creating thread does, and a task that attaches is never the bridge's
// own thread.
#pragma once
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <string>

#include "Settings.h"
#include "UIEvents.h"

namespace ModelFramework {
class IModelDataCollection;
}

namespace UI {

class PAPlatformInterface;

class IPlatformInterface {
public:
    virtual ~IPlatformInterface() = default;
    virtual void* getPlatformValue(uint32_t key) = 0;
    virtual ModelFramework::IModelDataCollection* getModelDataCollection() = 0;
    virtual ModelFramework::IModelDataCollection* getCurrentModelDataCollection() = 0;
    virtual const char* getSetting(const char* key) = 0;
};

class BridgePlatform : public QObject, public IPlatformInterface, public IToUIFunctions {
    Q_OBJECT
public:
    // The longest start waits for its UI task to attach (model data built).
    static constexpr int kDefaultStartLimitMs = 60000;
    static constexpr uint32_t kNotReady = 0x80000007u;

    BridgePlatform(const QString& folder, const QString& settingsFile, int32_t side, QObject* parent);
    ~BridgePlatform() override;

    int32_t side() const { return side_; }

    // IPlatformInterface
    void* getPlatformValue(uint32_t key) override;
    ModelFramework::IModelDataCollection* getModelDataCollection() override;
    ModelFramework::IModelDataCollection* getCurrentModelDataCollection() override;
    const char* getSetting(const char* key) override;

    // IToUIFunctions
    uint32_t mmsChanged() override;
    uint32_t mmsChangedRoot() override;
    uint32_t connectionChanged(uint8_t state, uint8_t progress, uint8_t kind, int32_t targetId) override;
    uint32_t systemInfoChanged(uint32_t kind, const OVariant* values) override;
    uint32_t sendKeyEvent(uint8_t a, uint8_t b, uint32_t c) override;
    uint32_t receiveCommand(const char* text, uint32_t length) override;
    uint32_t sendMessageToView(const char* view, uint32_t value1, uint32_t value2, const OVariant& value) override;
    uint32_t fileSaveResult(uint32_t result, uint32_t value, const char* path, const char* name) override;
    uint32_t fileLoadResult(uint32_t result, uint32_t value, const char* path, const char* name) override;
    uint32_t progressChanged(uint32_t kind, int32_t value) override;
    uint32_t logProgressChanged(const char* target, int32_t progress, int32_t status) override;
    uint32_t firmwareUpdateStateChanged(uint32_t progress, uint32_t currentStep, uint32_t status,
                                        uint32_t allSteps) override;

    // The hand-shake with the UI task: attach -> start, end -> detach -> end returns.
    uint32_t attach(PAPlatformInterface* platform, void* companion);
    uint32_t detach(PAPlatformInterface* platform, void* companion);
    // Waits at most limitMs for the task to attach; kNotReady when it did not.
    uint32_t start(int limitMs = kDefaultStartLimitMs);
    bool isStarted() const { return started_; }
    uint32_t end(int limitMs = kDefaultStartLimitMs);
    // The two halves of end: let the task detach, then wait until it has.
    // A bridge being deleted lets its task go even when it was never started.
    uint32_t releaseEnd(bool evenIfNotStarted = false);
    uint32_t waitDetached(int limitMs);
    // Queues an event for the bridge's thread; the bridge owns it from here.
    // The events of both bridges wait in one queue of the program's own, under
    // its mutex, and a wake-up counter of the system's wakes the bridge thread
    // to run them in the order they were posted: a posting task touches
    // nothing of the toolkit's, and the hand-over of each event is ordered by
    // a lock the whole program sees.
    void post(IToUIEvent* event);
    // Returns once every event queued before the call has run on the bridge
    // thread (at once on that thread itself or when it is not running);
    // kNotReady when they did not run within limitMs.
    uint32_t waitForQueuedEvents(int limitMs = kDefaultStartLimitMs);
    // On the bridge thread as it starts and as it ends: watch the wake-up
    // counter, stop watching it.
    static void listen();
    static void stopListening();
    // Runs the queued events, in order, on the calling (bridge) thread.
    static void runQueued();
    PAPlatformInterface* attached() const { return platform_.load(); }

    static QVariant toQVariant(const OVariant& value);

signals:
    void quit();
    void sendEventSignal(UI::IToUIEvent* pEvent);
    void sendEventSignalWithBlocking(UI::IToUIEvent* pEvent);
    void refreshAddress();
    void systemInfoChangedSignal(uint32_t kind, QVariantMap values);
    void sendKeyEventSignal(uint8_t a, uint8_t b, uint32_t c);
    void receiveCommandSignal(std::string command);
    void sendMessageToViewSignal(std::string view, uint32_t value1, uint32_t value2, QVariant value);
    void fileSaveResultSignal(uint32_t result, uint32_t value, std::string path, std::string name);
    void fileLoadResultSignal(uint32_t result, uint32_t value, std::string path, std::string name);
    void progressChangedSignal(uint32_t progressType, int32_t value);
    void logProgressChangedSignal(std::string target, int32_t progress, int32_t status);
    void refreshMMSExplorerSignal();
    void firmwareUpdateStateChangedSignal(uint32_t progress, uint32_t currentStep, uint32_t status,
                                          uint32_t allStep);

private slots:
    void doEvent(UI::IToUIEvent* pEvent);

private:
    int32_t side_;
    std::atomic<PAPlatformInterface*> platform_{nullptr};
    // Events running on the bridge thread, which may hold the platform the
    // task is about to destroy: a detach waits for them to end.
    std::mutex eventsMutex_;
    std::condition_variable eventsEnded_;
    int eventsRunning_ = 0;
    void* companion_ = nullptr;
    std::counting_semaphore<> attachSemaphore_{0}, detachedSemaphore_{0}, endSemaphore_{0};
    bool started_ = false, ended_ = false;
    std::string lastSetting_;
    UIComponents::Settings settings_;
};

// --- module operations --------------------------------------------------------
uint32_t createBridgePlatforms(const char* settingsFile);
// Starts the GUI bridge, then the HUI bridge; each waits at most limitMs.
uint32_t startBridgePlatforms(int limitMs = BridgePlatform::kDefaultStartLimitMs);
// Ends both bridges (after requestExit on both sides), deletes them and the
// bridge thread, and clears the registry's bridge entries.
uint32_t endBridgePlatforms(int limitMs = BridgePlatform::kDefaultStartLimitMs);
BridgePlatform* getGUIBridge();
BridgePlatform* getHUIBridge();
uint32_t attachGUIPlatformInterface(PAPlatformInterface* platform, void* companion);
uint32_t attachHUIPlatformInterface(PAPlatformInterface* platform, void* companion);
uint32_t detachGUIPlatformInterface(PAPlatformInterface* platform, void* companion);
uint32_t detachHUIPlatformInterface(PAPlatformInterface* platform, void* companion);
uint32_t sendEventToGUI(IToUIEvent* event);
uint32_t sendEventToHUI(IToUIEvent* event);
PAPlatformInterface* getGUIPlatformInterface();
PAPlatformInterface* getHUIPlatformInterface();
uint32_t setGUIPlatformInterface(PAPlatformInterface* platform);
uint32_t setHUIPlatformInterface(PAPlatformInterface* platform);

} // namespace UI

Q_DECLARE_METATYPE(UI::IToUIEvent*)
