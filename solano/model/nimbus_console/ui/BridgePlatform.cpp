#include "BridgePlatform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <sys/eventfd.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "CacheManager.h"
#include "ModelAccess.h"
#include "ModelDataCollection.h"
#include "PlatformInterface.h"
#include "olib_log.h"

namespace UI {

namespace {

// The registry. The bridge pointers are read by posting tasks and cleared
// by the end of the bridges, so they are taken under one lock.
std::mutex g_bridgeMutex;
QCoreApplication* g_application = nullptr;
BridgePlatform* g_gui = nullptr;
BridgePlatform* g_hui = nullptr;
// The bridge thread is a thread of the program's own that the toolkit
// adopts: it is joined before anything of it is destroyed, so the toolkit's
// own end of the thread (its last wake-up of the thread's waiters) is over
// before the thread object goes. A toolkit thread is detached and ends after
// its waiters have been let go.
std::thread g_thread;
QThread* g_threadObject = nullptr;

// The events posted to the bridges, in posting order, and what wakes the
// bridge thread for them (made on first use, kept for the process).
struct BridgeEvents {
    std::mutex mutex;
    std::deque<std::pair<BridgePlatform*, IToUIEvent*>> queue;
    int wakeFd = -1;
    QSocketNotifier* notifier = nullptr;
} g_events;

// The wake-up counter, made on first use; the caller holds the events' mutex.
int wakeFdLocked()
{
    if (g_events.wakeFd < 0)
        g_events.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return g_events.wakeFd;
}
std::atomic<PAPlatformInterface*> g_guiPlatform{nullptr};
std::atomic<PAPlatformInterface*> g_huiPlatform{nullptr};
std::atomic<int> g_attached{0};

BridgePlatform* bridgeOf(int side)
{
    std::lock_guard<std::mutex> lock(g_bridgeMutex);
    if (!g_application)
        return nullptr;
    return side == 1 ? g_gui : g_hui;
}

uint32_t postToBridge(int side, IToUIEvent* event)
{
    std::lock_guard<std::mutex> lock(g_bridgeMutex);
    BridgePlatform* bridge = g_application ? (side == 1 ? g_gui : g_hui) : nullptr;
    if (!bridge) {
        delete event;
        return kFailed;
    }
    bridge->post(event);
    return 0;
}

// Runs every event queued on the bridge thread so far.
void drain(BridgePlatform* bridge)
{
    if (bridge)
        bridge->waitForQueuedEvents();
}

// Ends the event loop of the thread that runs it.
class QuitEvent : public IToUIEvent {
public:
    uint32_t execute(IToUIFunctions*) override
    {
        QThread::currentThread()->quit();
        return 0;
    }
};

// Marks its place in a bridge's queue: it runs after everything queued before it.
class FenceEvent : public IToUIEvent {
public:
    explicit FenceEvent(std::shared_ptr<std::promise<void>> reached) : reached_(std::move(reached)) {}
    uint32_t execute(IToUIFunctions*) override
    {
        reached_->set_value();
        return 0;
    }

private:
    std::shared_ptr<std::promise<void>> reached_;
};

} // namespace

BridgePlatform::BridgePlatform(const QString& folder, const QString& settingsFile, int32_t side, QObject* parent)
    : QObject(parent), side_(side)
{
    const QByteArray path = QString("%1/%2").arg(folder, settingsFile).toLocal8Bit();
    settings_.load(path.constData());
    settings_.setValue("ApplicationDir", folder.toStdString());
    qRegisterMetaType<IToUIEvent*>("IToUIEvent*");
    qRegisterMetaType<IToUIEvent*>("UI::IToUIEvent*");
    connect(this, &BridgePlatform::sendEventSignalWithBlocking, this, &BridgePlatform::doEvent,
            Qt::BlockingQueuedConnection);
    connect(this, &BridgePlatform::sendEventSignal, this, &BridgePlatform::post, Qt::DirectConnection);
}

BridgePlatform::~BridgePlatform()
{
    // Events of this bridge that never ran are still the bridge's.
    std::lock_guard<std::mutex> lock(g_events.mutex);
    for (auto at = g_events.queue.begin(); at != g_events.queue.end();) {
        if (at->first == this) {
            delete at->second;
            at = g_events.queue.erase(at);
        } else {
            ++at;
        }
    }
}

void BridgePlatform::listen()
{
    std::lock_guard<std::mutex> lock(g_events.mutex);
    if (wakeFdLocked() < 0 || g_events.notifier)
        return;
    g_events.notifier = new QSocketNotifier(g_events.wakeFd, QSocketNotifier::Read);
    QObject::connect(g_events.notifier, &QSocketNotifier::activated, [] {
        uint64_t count = 0;
        while (::read(g_events.wakeFd, &count, sizeof count) == ssize_t(sizeof count)) {
        }
        runQueued();
    });
}

void BridgePlatform::stopListening()
{
    QSocketNotifier* notifier = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_events.mutex);
        notifier = std::exchange(g_events.notifier, nullptr);
    }
    delete notifier;
}

void BridgePlatform::post(IToUIEvent* event)
{
    if (!event)
        return;
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(g_events.mutex);
        g_events.queue.emplace_back(this, event);
        fd = wakeFdLocked();
    }
    const uint64_t one = 1;
    if (fd < 0 || ::write(fd, &one, sizeof one) != ssize_t(sizeof one))
        olib_log("a UI bridge could not be woken: its events wait\n");
}

uint32_t BridgePlatform::waitForQueuedEvents(int limitMs)
{
    if (thread() == QThread::currentThread() || !thread()->isRunning())
        return 0;
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> done = reached->get_future();
    post(new FenceEvent(reached));
    return done.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready ? 0 : kNotReady;
}

void BridgePlatform::runQueued()
{
    for (;;) {
        std::pair<BridgePlatform*, IToUIEvent*> next;
        {
            std::lock_guard<std::mutex> lock(g_events.mutex);
            if (g_events.queue.empty())
                return;
            next = g_events.queue.front();
            g_events.queue.pop_front();
        }
        next.first->doEvent(next.second);
    }
}

void* BridgePlatform::getPlatformValue(uint32_t key)
{
    if (!started_ || key != 17 || !platform_)
        return nullptr;
    return platform_.load()->getLocalMMSCreator();
}

ModelFramework::IModelDataCollection* BridgePlatform::getModelDataCollection()
{
    return platform_ ? platform_.load()->getModelDataCollection() : nullptr;
}

ModelFramework::IModelDataCollection* BridgePlatform::getCurrentModelDataCollection()
{
    return platform_ ? platform_.load()->getCurrentModelDataCollection() : nullptr;
}

const char* BridgePlatform::getSetting(const char* key)
{
    lastSetting_ = settings_.getValue(key ? key : "");
    return lastSetting_.c_str();
}

void BridgePlatform::doEvent(IToUIEvent* event)
{
    if (!event)
        return;
    {
        std::lock_guard<std::mutex> lock(eventsMutex_);
        ++eventsRunning_;
    }
    event->execute(this);
    delete event;
    {
        std::lock_guard<std::mutex> lock(eventsMutex_);
        --eventsRunning_;
    }
    eventsEnded_.notify_all();
}

uint32_t BridgePlatform::mmsChanged()
{
    PAPlatformInterface* p = platform_;
    if (!p)
        return 0;
    uint32_t r = p->beginGuardA();
    r |= p->beginGuardB();
    r |= p->beginCoreUpdate();
    if (PAPlatformInterfaceCacheManager* cache = p->getCacheManager())
        r |= cache->refresh(false);
    r |= p->notifyModelChanges(p->refreshOption() != 0);
    r |= p->endCoreUpdate();
    r |= p->endGuardB();
    r |= p->endGuardA();
    r |= p->flushNoticeB();
    r |= p->flushNoticeA();
    return r;
}

uint32_t BridgePlatform::mmsChangedRoot()
{
    PAPlatformInterface* p = platform_;
    if (!p)
        return kFailed;
    std::vector<ModelFramework::RootChange> list;
    const uint32_t r = p->getRootList(&list);
    if (r & kFailed)
        return r;
    for (const ModelFramework::RootChange& change : list) {
        if (change.cardIndex == 15 || change.cardKind >= 3 || uint32_t(change.rootKind) >= kRootKindCount)
            continue;
        char card[24] = {};
        std::snprintf(card, sizeof card, "%s%d", getCardKindName(change.cardKind), change.cardIndex);
        ModelFramework::ModelCore* core = nullptr;
        for (uint32_t i = 0; i < p->getModelCoreCount() && !core; ++i) {
            uint32_t type = 0, unit = 0, kind = 0;
            ModelFramework::ModelCore* c = p->getModelCoreAt(i, &type, &unit, &kind);
            if (c && type == change.unitType && unit == change.unitNumber && kind == uint32_t(change.rootKind))
                core = c;
        }
        if (!core)
            continue;
        const char* coreName = core->getName();
        if (core->updateCardRoot(change.action, card) & kFailed)
            continue;
        char root[25] = {};
        core->queryRoot(root, card);
        OVariant values[5];
        const char* texts[3] = {coreName ? coreName : "", card, root};
        for (int i = 0; i < 3; ++i) {
            const size_t length = std::strlen(texts[i]);
            if (length > 24)
                break;
            if (length > 0)
                values[i] = OVariant(texts[i], unsigned(length));
        }
        QVariantMap map;
        for (int i = 0; i < 5; ++i)
            map.insert(QString("%1%2").arg("Option").arg(i + 1), toQVariant(values[i]));
        emit systemInfoChangedSignal(change.action == 0 ? 10 : 9, map);
    }
    QVariantMap empty;
    for (int i = 0; i < 5; ++i)
        empty.insert(QString("%1%2").arg("Option").arg(i + 1), QVariant());
    emit systemInfoChangedSignal(41, empty);
    return 0;
}

uint32_t BridgePlatform::connectionChanged(uint8_t state, uint8_t progress, uint8_t kind, int32_t targetId)
{
    if (kind >= 5)
        return kFailed;
    ModelFramework::IModelAccess* access = platform_ ? platform_.load()->getModelAccess(0, 0, 53) : nullptr;
    if (!access)
        return 0;
    const bool connected = state == 2 && progress == 5;
    auto put = [&](const char* path, int32_t value, uint32_t fourth = 0) {
        const uint32_t indices[8] = {0, 0, 0, fourth};
        access->setPrm(OVariant(int(value)), "Console", path, uint32_t(std::strlen(path) + 1), indices, 8, 0);
    };
    put("Test/DeviceList/Engine/UnitID", targetId);
    if (kind == 1) {
        put("Test/DeviceList/Engine/SocketState", state);
        put("Test/DeviceList/Engine/SyncType", progress);
        put("Test/DeviceList/Engine/isReal", connected ? 1 : 0);
    } else if (kind == 2) {
        put("Test/DeviceList/Engine/TARN/SyncType", progress, uint32_t(targetId - 1));
    }
    return 0;
}

QVariant BridgePlatform::toQVariant(const OVariant& value)
{
    switch (value.getType()) {
    case OVariant::TYPE_INT:
        return QVariant(int(int32_t(value.getInteger())));
    case OVariant::TYPE_UINT:
        return QVariant(uint(value.getInteger()));
    case OVariant::TYPE_STRING:
        return QVariant(QString::fromLatin1(value.getString() ? value.getString() : ""));
    case OVariant::TYPE_FLOAT:
        return QVariant(value.getFloat());
    default:
        return QVariant();
    }
}

uint32_t BridgePlatform::systemInfoChanged(uint32_t kind, const OVariant* values)
{
    QVariantMap map;
    for (int i = 0; i < 5; ++i)
        map.insert(QString("%1%2").arg("Option").arg(i + 1), values ? toQVariant(values[i]) : QVariant());
    emit systemInfoChangedSignal(kind, map);
    return 0;
}

uint32_t BridgePlatform::sendKeyEvent(uint8_t a, uint8_t b, uint32_t c)
{
    emit sendKeyEventSignal(a, b, c);
    return 0;
}

uint32_t BridgePlatform::receiveCommand(const char* text, uint32_t length)
{
    emit receiveCommandSignal(std::string(text ? text : "", text ? length : 0));
    return 0;
}

uint32_t BridgePlatform::sendMessageToView(const char* view, uint32_t value1, uint32_t value2, const OVariant& value)
{
    emit sendMessageToViewSignal(view ? view : "", value1, value2, toQVariant(value));
    return 0;
}

uint32_t BridgePlatform::fileSaveResult(uint32_t result, uint32_t value, const char* path, const char* name)
{
    emit fileSaveResultSignal(result, value, path ? path : "", name ? name : "");
    return 0;
}

uint32_t BridgePlatform::fileLoadResult(uint32_t result, uint32_t value, const char* path, const char* name)
{
    emit fileLoadResultSignal(result, value, path ? path : "", name ? name : "");
    return 0;
}

uint32_t BridgePlatform::progressChanged(uint32_t kind, int32_t value)
{
    emit progressChangedSignal(kind, value);
    return 0;
}

uint32_t BridgePlatform::logProgressChanged(const char* target, int32_t progress, int32_t status)
{
    emit logProgressChangedSignal(target ? target : "", progress, status);
    return 0;
}

uint32_t BridgePlatform::firmwareUpdateStateChanged(uint32_t progress, uint32_t currentStep, uint32_t status,
                                                    uint32_t allSteps)
{
    emit firmwareUpdateStateChangedSignal(progress, currentStep, status, allSteps);
    return 0;
}

uint32_t BridgePlatform::attach(PAPlatformInterface* platform, void* companion)
{
    if (QThread::currentThread() == thread())
        return kFailed;
    companion_ = companion;
    platform_ = platform;
    ++g_attached;
    attachSemaphore_.release();
    return 0;
}

uint32_t BridgePlatform::detach(PAPlatformInterface*, void*)
{
    const int left = g_attached.load() == 0 ? 0 : --g_attached;
    if (left == 0)
        emit quit();
    // The application ends the bridge after asking the tasks to exit; a
    // program that never does must not keep the task from ending.
    endSemaphore_.try_acquire_for(std::chrono::milliseconds(kDefaultStartLimitMs));
    platform_ = nullptr;
    // The task destroys its platform once this returns: an event that took
    // the platform before it was detached must end first. An event that
    // starts later finds none.
    {
        std::unique_lock<std::mutex> lock(eventsMutex_);
        if (!eventsEnded_.wait_for(lock, std::chrono::milliseconds(kDefaultStartLimitMs),
                                   [this] { return eventsRunning_ == 0; }))
            olib_log("a UI bridge event still runs as its platform is detached\n");
    }
    detachedSemaphore_.release();
    return 0;
}

uint32_t BridgePlatform::start(int limitMs)
{
    if (started_)
        return kFailed;
    if (!attachSemaphore_.try_acquire_for(std::chrono::milliseconds(limitMs))) {
        olib_log("console model data not ready: the %s side did not attach within %d ms\n",
                 side_ == 1 ? "GUI" : "HUI", limitMs);
        return kNotReady;
    }
    attachSemaphore_.release();
    started_ = true;
    return 0;
}

uint32_t BridgePlatform::end(int limitMs)
{
    const uint32_t r = releaseEnd();
    return r & kFailed ? r : waitDetached(limitMs);
}

uint32_t BridgePlatform::releaseEnd(bool evenIfNotStarted)
{
    if ((!started_ && !evenIfNotStarted) || ended_)
        return kFailed;
    endSemaphore_.release();
    ended_ = true;
    return 0;
}

uint32_t BridgePlatform::waitDetached(int limitMs)
{
    return detachedSemaphore_.try_acquire_for(std::chrono::milliseconds(limitMs)) ? 0 : kNotReady;
}

uint32_t createBridgePlatforms(const char* settingsFile)
{
    std::lock_guard<std::mutex> lock(g_bridgeMutex);
    if (g_gui)
        return kFailed;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return kFailed;
    g_application = application;
    // A thread of their own with a running event loop: the events of a side
    // are executed whatever the creating thread does, and no task can be
    // the bridge's own thread. Its start is the fence between it and the
    // program: it answers once its event loop can be woken.
    auto running = std::make_shared<std::promise<QThread*>>();
    std::future<QThread*> ready = running->get_future();
    g_thread = std::thread([running] {
        QThread* self = QThread::currentThread();
        self->setObjectName("UI bridges");
        QEventLoop loop;
        BridgePlatform::listen();
        running->set_value(self);
        loop.exec();
        BridgePlatform::stopListening();
    });
    if (ready.wait_for(std::chrono::milliseconds(BridgePlatform::kDefaultStartLimitMs)) != std::future_status::ready) {
        // Left to itself: it touches no bridge, and a later attempt may
        // start a thread of its own.
        olib_log("the UI bridge thread did not start\n");
        g_thread.detach();
        return BridgePlatform::kNotReady;
    }
    g_threadObject = ready.get();
    const QString file = QString::fromLocal8Bit(settingsFile ? settingsFile : "");
    g_gui = new BridgePlatform(QString(), file, 1, nullptr);
    g_hui = new BridgePlatform(QString(), file, 2, nullptr);
    g_gui->moveToThread(g_threadObject);
    g_hui->moveToThread(g_threadObject);
    return 0;
}

uint32_t startBridgePlatforms(int limitMs)
{
    BridgePlatform* gui = bridgeOf(1);
    BridgePlatform* hui = bridgeOf(2);
    if (!gui || !hui)
        return kFailed;
    // The caller asks again until both sides have attached: a side started
    // by an earlier call is not asked again (it would refuse a second start,
    // and the other side would never be reached).
    if (!gui->isStarted()) {
        const uint32_t r = gui->start(limitMs);
        if (r & kFailed)
            return r;
    }
    return hui->isStarted() ? 0 : hui->start(limitMs);
}

uint32_t endBridgePlatforms(int limitMs)
{
    BridgePlatform* gui = bridgeOf(1);
    BridgePlatform* hui = bridgeOf(2);
    if (!gui && !hui)
        return kFailed;
    // Both tasks are let go before either is waited for: the kernel may be
    // ending one side's task while the other side still waits to detach.
    uint32_t r = 0;
    const bool guiAttached = gui && gui->attached();
    const bool huiAttached = hui && hui->attached();
    if (gui)
        r |= gui->releaseEnd(true);
    if (hui)
        r |= hui->releaseEnd(true);
    if (guiAttached)
        r |= gui->waitDetached(limitMs);
    if (huiAttached)
        r |= hui->waitDetached(limitMs);
    {
        std::lock_guard<std::mutex> lock(g_bridgeMutex);
        g_gui = g_hui = nullptr;
        g_application = nullptr;
    }
    drain(gui);
    drain(hui);
    if (g_thread.joinable()) {
        // The thread ends its own event loop, after the events queued before:
        // nothing of the toolkit's is touched from here while it runs. It is
        // joined before the bridges and the thread object that live on it go.
        if (BridgePlatform* last = gui ? gui : hui)
            last->post(new QuitEvent);
        else
            g_threadObject->quit();
        g_thread.join();
    }
    g_threadObject = nullptr;
    delete gui;
    delete hui;
    g_guiPlatform = nullptr;
    g_huiPlatform = nullptr;
    g_attached = 0;
    return r;
}

BridgePlatform* getGUIBridge()
{
    return bridgeOf(1);
}

BridgePlatform* getHUIBridge()
{
    return bridgeOf(2);
}

uint32_t attachGUIPlatformInterface(PAPlatformInterface* platform, void* companion)
{
    BridgePlatform* bridge = bridgeOf(1);
    if (!bridge)
        return kFailed;
    // Registered before the attach lets the application's start return, so
    // a started side is always found.
    setGUIPlatformInterface(platform);
    return bridge->attach(platform, companion);
}

uint32_t attachHUIPlatformInterface(PAPlatformInterface* platform, void* companion)
{
    BridgePlatform* bridge = bridgeOf(2);
    if (!bridge)
        return kFailed;
    setHUIPlatformInterface(platform);
    return bridge->attach(platform, companion);
}

uint32_t detachGUIPlatformInterface(PAPlatformInterface* platform, void* companion)
{
    BridgePlatform* bridge = bridgeOf(1);
    return bridge ? bridge->detach(platform, companion) : kFailed;
}

uint32_t detachHUIPlatformInterface(PAPlatformInterface* platform, void* companion)
{
    BridgePlatform* bridge = bridgeOf(2);
    return bridge ? bridge->detach(platform, companion) : kFailed;
}

// The event belongs to the bridge from here; one that finds no bridge is
// deleted, never left to the poster to forget.
uint32_t sendEventToGUI(IToUIEvent* event)
{
    return postToBridge(1, event);
}

uint32_t sendEventToHUI(IToUIEvent* event)
{
    return postToBridge(2, event);
}

PAPlatformInterface* getGUIPlatformInterface()
{
    return g_guiPlatform.load();
}

PAPlatformInterface* getHUIPlatformInterface()
{
    return g_huiPlatform.load();
}

uint32_t setGUIPlatformInterface(PAPlatformInterface* platform)
{
    g_guiPlatform = platform;
    return 0;
}

uint32_t setHUIPlatformInterface(PAPlatformInterface* platform)
{
    g_huiPlatform = platform;
    return 0;
}

} // namespace UI
