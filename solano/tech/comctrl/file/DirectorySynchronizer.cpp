#include "DirectorySynchronizer.h"

#include <cstring>

#include "comctrl_CnpMessages.h"
#include "comctrl_Result.h"

namespace ComControl {

namespace {

constexpr uint32_t kAlreadyQueued = 0x4001;
constexpr uint32_t kFolderBusy = 0x80000004;

bool earlier(const FSW_DATETIME& a, const FSW_DATETIME& b)
{
    const uint8_t ka[7] = {uint8_t(a.year >> 8), uint8_t(a.year), a.month, a.day, a.hour, a.minute, a.second};
    const uint8_t kb[7] = {uint8_t(b.year >> 8), uint8_t(b.year), b.month, b.day, b.hour, b.minute, b.second};
    return std::memcmp(ka, kb, 7) < 0;
}

bool zeroTime(const FSW_DATETIME& t)
{
    return t.year == 0 && t.month == 0 && t.day == 0 && t.hour == 0 && t.minute == 0 && t.second == 0;
}

} // namespace

// ---- what arrived from the peer ----------------------------------------------------------------------

uint32_t ReceivedListStrategy::add(const char* path)
{
    if (path == nullptr)
        return 0x80000001;
    for (const std::string& p : paths_)
        if (p == path)
            return 0;
    paths_.emplace_back(path);
    return 0;
}

bool ReceivedListStrategy::contains(const char* path)
{
    for (const std::string& p : paths_)
        if (path && p == path)
            return true;
    return false;
}

void ReceivedListStrategy::remove(const char* path)
{
    paths_.remove(path ? path : "");
}

bool ReceivedMapStrategy::timeOf(const char* path, FSW_DATETIME* out) const
{
    *out = FSW_DATETIME{};
    if (folder_ == nullptr || path == nullptr)
        return false;
    const std::string full = folder_->getPath() + "/" + path;
    return !failed(FILECACHE::getFileTime(full.c_str(), 2, out, true));
}

uint32_t ReceivedMapStrategy::add(const char* path)
{
    if (path == nullptr)
        return 0x80000001;
    FSW_DATETIME t;
    timeOf(path, &t);
    times_[path] = t;
    return 0;
}

bool ReceivedMapStrategy::contains(const char* path)
{
    if (path == nullptr)
        return false;
    auto it = times_.find(path);
    if (it == times_.end())
        return false;
    FSW_DATETIME now;
    bool answer = false;
    if (!timeOf(path, &now))
        answer = zeroTime(it->second);
    else
        answer = !earlier(it->second, now);
    if (!answer)
        times_.erase(it);
    return answer;
}

// ---- the synchronizer ----------------------------------------------------------------------------------

uint32_t DirectorySynchronizer::FileMonitor::done(const char* path, uint32_t kind, uint32_t, const uint8_t* hash,
                                                  uint32_t hashLength, bool finished)
{
    if (kind == 0)
        return 0x80000000;
    if (finished)
        owner_.fileDone(path, kind, hash, hashLength);
    return 0;
}

uint32_t DirectorySynchronizer::FileMonitor::failed(const char* path, uint32_t kind, uint32_t code)
{
    if (kind == 0)
        return 0x80000000;
    if (code != 0)
        owner_.fileFailed(path, kind, code);
    return 0;
}

DirectorySynchronizer::DirectorySynchronizer() : monitor_(*this), folder_(false) {}

DirectorySynchronizer::~DirectorySynchronizer()
{
    folder_.stopWatching();
}

uint32_t DirectorySynchronizer::openPool(bool serverSide, IUnitComponentObserver* unit, int32_t unitId,
                                         uint32_t count)
{
    if (count == 0)
        return 0x80000001;
    if (!pool_.empty())
        return 0x80000005;
    setServerSide(serverSide);
    unit_ = unit;
    unitId_ = unitId;
    try {
        for (uint32_t i = 0; i < count; ++i) {
            pool_.push_back(std::make_unique<FileTransferer>());
            pool_.back()->open(serverSide, unit, unitId);
            pool_.back()->setMonitor(&monitor_);
        }
    } catch (...) {
        pool_.clear();
        return 0x80000002;
    }
    return 0;
}

uint32_t DirectorySynchronizer::setFolderOption(int option)
{
    return failed(folder_.setDirectoryHint(option)) ? 0x80000000 : 0;
}

uint32_t DirectorySynchronizer::attach(const char* folderName, const char* folderPath, uint32_t itemLimit,
                                       uint32_t factor, uint8_t useMap, IDirSyncStrategy* ignore)
{
    if (folderName == nullptr || folderPath == nullptr || itemLimit == 0 || factor == 0)
        return 0x80000001;
    if (!folder_.getName().empty() || !folder_.getRootPath().empty())
        return 0x80000005;
    bool ok = !failed(folder_.setName(folderName)) && !failed(folder_.open(folderPath, itemLimit, false));
    const std::string scratch = std::string("../_") + folderName;
    for (auto& t : pool_)
        ok = ok && !failed(t->setScratchFolder(scratch.c_str()));
    if (ok) {
        setFactor(factor);
        ignore_ = ignore;
    }
    if (useMap)
        received_ = std::make_unique<ReceivedMapStrategy>(&folder_);
    else
        received_ = std::make_unique<ReceivedListStrategy>();
    return ok ? 0 : 0x80000002;
}

bool DirectorySynchronizer::ready() const
{
    return !pool_.empty() && !folder_.getName().empty() && !folder_.getRootPath().empty();
}

FileTransferer* DirectorySynchronizer::getTransferer(uint32_t index)
{
    return index < pool_.size() ? pool_[index].get() : nullptr;
}

void DirectorySynchronizer::tellUnit()
{
    if (unit_)
        unit_->onComponentStateChanged(this);
}

void DirectorySynchronizer::setState(int state)
{
    state_ = state;
    tellUnit();
}

uint32_t DirectorySynchronizer::send(const Pending& m)
{
    if (pending_.empty()) {
        EspWriteBuffer b;
        uint32_t size = 0;
        uint32_t r = prepareWriteBuffer(&b);
        if (r == 0) {
            const char* name = folder_.getName().c_str();
            switch (m.command) {
            case DIR_STARTSYNC_CMD:
                r = cnpMakeDirStartSyncCmd(&b, &size, name, m.factor);
                break;
            case DIR_REQSYNC_CMD:
                r = cnpMakeDirReqSyncCmd(&b, &size, name, m.factor);
                break;
            case DIR_FINISHSYNC_CMD:
                r = cnpMakeDirFinishSyncCmd(&b, &size, name, m.factor);
                break;
            case DIR_STARTSYNC_REPLY:
                r = cnpMakeDirStartSyncReply(&b, &size, name, m.factor, m.status, m.text.c_str());
                break;
            case DIR_REQSYNC_REPLY:
                r = cnpMakeDirReqSyncReply(&b, &size, name, m.factor, m.status);
                break;
            default:
                r = cnpMakeDirFinishSyncReply(&b, &size, name, m.factor, m.status);
                break;
            }
        }
        if (r == 0 && isAttached()) {
            sendFrame(&b, size);
            return 0;
        }
    }
    if (pending_.size() < 8)
        pending_.push_back(m);
    return 0;
}

uint32_t DirectorySynchronizer::onWritable(EspWriteBuffer*, uint32_t* length, uint8_t* more)
{
    if (length)
        *length = 0;
    if (more)
        *more = 0;
    while (!pending_.empty()) {
        const Pending m = pending_.front();
        pending_.pop_front();
        const size_t before = pending_.size();
        send(m);
        if (pending_.size() > before) {
            // Still no room: back to the front, in order.
            pending_.push_front(pending_.back());
            pending_.pop_back();
            return 0x80000003;
        }
    }
    return 0;
}

uint32_t DirectorySynchronizer::startSync(bool receives)
{
    if (!ready() || !isAttached())
        return 0x80000005;
    if (state_ != 0 || !pending_.empty())
        return 0x80000006;
    folder_.startWatching(this, true);
    if (!receives)
        firstFile();
    asked_ = true;
    askedReceive_ = receives;
    setState(1);
    return send(Pending{receives ? DIR_REQSYNC_CMD : DIR_STARTSYNC_CMD, factor(), 0, {}});
}

uint32_t DirectorySynchronizer::finishSync()
{
    if (!ready() || !isAttached())
        return 0x80000005;
    if (state_ == 0 || state_ == 3)
        return 0;
    setState(3);
    folder_.stopWatching();
    scanning_ = false;
    scan_.clear();
    queue_.clear();
    pending_.clear();
    resendStart_ = false;
    finishPending_ = 1;
    return send(Pending{DIR_FINISHSYNC_CMD, factor(), 0, {}});
}

int DirectorySynchronizer::getState() const
{
    switch (state_) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return scanning_ ? 1 : 2;
    case 3:
        return 3;
    default:
        return 4;
    }
}

uint32_t DirectorySynchronizer::getCounts(bool walk) const
{
    if (!walk)
        return uint32_t(queue_.size());
    if (!scanning_)
        return 0;
    uint32_t before = 0;
    for (auto it = folder_.findFirstItem(FILECACHE::VDirTreeItem::kFile, "*"); it != folder_.end();
         it = folder_.findNextItem(it, FILECACHE::VDirTreeItem::kFile, "*")) {
        if ((*it)->getName() == scan_)
            break;
        ++before;
    }
    const uint32_t total = uint32_t(folder_.getItemCount());
    return total > before ? total - before : 0;
}

uint32_t DirectorySynchronizer::getProgress(std::string* name, bool* receiving, uint32_t* done, uint32_t* size) const
{
    if (!ready())
        return 0x80000005;
    for (const auto& t : pool_) {
        if (t->path()[0] == '\0')
            continue;
        if (name)
            *name = t->path();
        t->getProgress(receiving, done, size);
        return 0;
    }
    if (name)
        name->clear();
    if (receiving)
        *receiving = false;
    if (done)
        *done = 0;
    if (size)
        *size = 0;
    return 0;
}

uint32_t DirectorySynchronizer::forgetIncoming(uint32_t kind, const char* path)
{
    if ((kind == 2 || kind == 3) && received_)
        received_->remove(path);
    return 0;
}

bool DirectorySynchronizer::anyReceivingOrParked() const
{
    for (const auto& t : pool_)
        if (t->isReceivingOrParked())
            return true;
    return false;
}

bool DirectorySynchronizer::anySending() const
{
    for (const auto& t : pool_)
        if (t->getProgressKind() == 1)
            return true;
    return false;
}

bool DirectorySynchronizer::folderHolds(const std::string& name)
{
    return folder_.findExact(name.c_str()) != folder_.end();
}

void DirectorySynchronizer::firstFile()
{
    auto it = folder_.findFirstItem(FILECACHE::VDirTreeItem::kFile, "*");
    scanning_ = it != folder_.end();
    scan_ = scanning_ ? (*it)->getName() : std::string();
}

void DirectorySynchronizer::nextFile()
{
    auto it = folder_.findFirstItem(FILECACHE::VDirTreeItem::kFile, "*");
    while (it != folder_.end() && (*it)->getName() != scan_)
        it = folder_.findNextItem(it, FILECACHE::VDirTreeItem::kFile, "*");
    if (it != folder_.end())
        it = folder_.findNextItem(it, FILECACHE::VDirTreeItem::kFile, "*");
    scanning_ = it != folder_.end();
    scan_ = scanning_ ? (*it)->getName() : std::string();
}

uint32_t DirectorySynchronizer::enqueue(const std::string& path, bool front)
{
    if ((ignore_ && ignore_->isIgnored(path.c_str())) || (received_ && received_->contains(path.c_str())))
        return kAlreadyQueued;
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (*it != path)
            continue;
        if (!front)
            return kAlreadyQueued;
        queue_.erase(it);
        break;
    }
    try {
        if (front)
            queue_.push_front(path);
        else
            queue_.push_back(path);
    } catch (...) {
        return 0x80000002;
    }
    return 0;
}

uint32_t DirectorySynchronizer::onTreeChanged(int code, const char* fileName)
{
    if (fileName == nullptr || isTemporaryName(fileName) || state_ != 2)
        return 0;
    if (!ready())
        return 0x80000005;
    if (code == 1 || code == 3) {
        if (folderHolds(fileName))
            return enqueue(fileName, false);
        return 0;
    }
    if (code == 2)
        return enqueue(fileName, false);
    return 0;
}

uint32_t DirectorySynchronizer::pumpQueue()
{
    if (state_ != 2)
        return 0;
    auto freeTransferer = [&]() -> FileTransferer* {
        for (auto& t : pool_)
            if (t->path()[0] == '\0' && t->state() == 0)
                return t.get();
        return nullptr;
    };
    auto serve = [&](const std::string& name) -> bool {
        FileTransferer* t = freeTransferer();
        if (t == nullptr)
            return false;
        const uint32_t r = folderHolds(name) ? t->startTransfer(false, name.c_str()) : t->removeRemote(name.c_str());
        return !failed(r);
    };
    while (scanning_) {
        if (isTemporaryName(scan_.c_str())) {
            nextFile();
            continue;
        }
        if (!serve(scan_))
            return 0;
        nextFile();
    }
    while (!queue_.empty() && !scanning_) {
        if (!serve(queue_.front()))
            return 0;
        queue_.pop_front();
    }
    return 0;
}

uint32_t DirectorySynchronizer::fileDone(const char* path, uint32_t kind, const uint8_t* hash, uint32_t hashLength)
{
    if (state_ != 2 || path == nullptr)
        return 0;
    if (kind == 2 || kind == 3) {
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            if (*it == path) {
                queue_.erase(it);
                break;
            }
        }
        if (received_)
            received_->add(path);
    }
    if (unit_)
        unit_->onDirectoryFileChanged(this, kind, path, hash, hashLength);
    return 0;
}

uint32_t DirectorySynchronizer::fileFailed(const char* path, uint32_t kind, uint32_t code)
{
    if (state_ != 2 || !failed(code) || path == nullptr)
        return 0;
    const uint32_t low = code & 0x7FFFFFFF;
    if (kind == 1 && (low == 2 || low == 5 || low == 0x2001 || (low == 6 && serverSide())))
        enqueue(path, true);
    if (unit_)
        unit_->onDirectoryFileChanged(this, kind, path, nullptr, 0);
    return 0;
}

void DirectorySynchronizer::dissociateStep()
{
    if (finishPending_) {
        for (auto& t : pool_)
            t->cancel();
        finishPending_ = 0;
    }
    for (const auto& t : pool_)
        if (t->path()[0] != '\0')
            return;
    setState(0);
}

uint32_t DirectorySynchronizer::periodicHandle(uint32_t elapsed)
{
    if (!ready())
        return 0x80000005;
    if (!pending_.empty() && isAttached())
        requestWrite();
    if (resendStart_ && state_ == 1 && pending_.empty()) {
        resendStart_ = false;
        send(Pending{DIR_STARTSYNC_CMD, resendFactor_, 0, {}});
    }
    for (auto& t : pool_)
        t->periodicHandle(elapsed);
    if (folder_.isWatching())
        folder_.checkModification();
    if (state_ == 2)
        pumpQueue();
    else if (state_ == 3)
        dissociateStep();
    if (received_ && received_->clearsEveryTick())
        received_->clear();
    return 0;
}

uint32_t DirectorySynchronizer::reset()
{
    state_ = 0;
    finishPending_ = 0;
    tellUnit();
    pending_.clear();
    queue_.clear();
    if (received_)
        received_->clear();
    scanning_ = false;
    scan_.clear();
    resendStart_ = false;
    asked_ = false;
    return 0;
}

uint32_t DirectorySynchronizer::onPacket(EspWriteBuffer*, uint32_t* length, const uint8_t* data, uint32_t dataLength,
                                         uint32_t* flags)
{
    uint32_t command = 0;
    if (!readCommand(length, flags, data, dataLength, &command))
        return 0;
    uint32_t peerFactor = 0, status = 0;
    const char* folder = nullptr;
    const char* text = nullptr;
    uint32_t parsed = 0;
    switch (command) {
    case DIR_STARTSYNC_CMD:
        parsed = cnpParseDirStartSyncCmd(data, dataLength, &peerFactor, &folder);
        break;
    case DIR_REQSYNC_CMD:
        parsed = cnpParseDirReqSyncCmd(data, dataLength, &peerFactor, &folder);
        break;
    case DIR_FINISHSYNC_CMD:
        parsed = cnpParseDirFinishSyncCmd(data, dataLength, &peerFactor, &folder);
        break;
    case DIR_STARTSYNC_REPLY:
        parsed = cnpParseDirStartSyncReply(data, dataLength, &status, &peerFactor, &text, &folder);
        break;
    case DIR_REQSYNC_REPLY:
        parsed = cnpParseDirReqSyncReply(data, dataLength, &status, &peerFactor, &folder);
        break;
    case DIR_FINISHSYNC_REPLY:
        parsed = cnpParseDirFinishSyncReply(data, dataLength, &status, &peerFactor, &folder);
        break;
    default:
        return 0;
    }
    // A message of another folder is not for this one.
    if (parsed != 0 || folder == nullptr || folder_.getName() != folder)
        return 0;
    switch (command) {
    case DIR_STARTSYNC_CMD: {
        Pending reply{DIR_STARTSYNC_REPLY, peerFactor, 0, {}};
        if (state_ == 2) {
            reply.status = kFolderBusy;
            reply.text = "ASSOCIATED";
        } else if (state_ == 3) {
            reply.status = kFolderBusy;
            reply.text = "DISSOCIATING";
        } else if (!serverSide() && !(state_ == 1 && asked_ && askedReceive_)) {
            // Only a folder this side asked to receive is taken.
            reply.status = cnpConvertResult(0x80000002);
        } else {
            finishPending_ = 0;
            setState(2);
            folder_.startWatching(this, true);
        }
        return send(reply);
    }
    case DIR_STARTSYNC_REPLY:
        if (state_ != 1)
            return 0;
        if (!failed(status)) {
            finishPending_ = 0;
            setState(2);
        } else if (status == kFolderBusy && text && std::strcmp(text, "DISSOCIATING") == 0) {
            // Asked again at the next tick, not at once.
            resendStart_ = true;
            resendFactor_ = peerFactor;
        } else {
            finishPending_ = 0;
            folder_.stopWatching();
            scanning_ = false;
            setState(0);
        }
        return 0;
    case DIR_REQSYNC_CMD:
        if (!serverSide() || state_ == 2 || state_ == 3)
            return send(Pending{DIR_REQSYNC_REPLY, peerFactor, cnpConvertResult(0x80000002), {}});
        finishPending_ = 0;
        setState(1);
        folder_.startWatching(this, true);
        firstFile();
        asked_ = true;
        askedReceive_ = false;
        return send(Pending{DIR_STARTSYNC_CMD, factor(), 0, {}});
    case DIR_REQSYNC_REPLY:
        if (state_ != 1)
            return 0;
        if (failed(status)) {
            folder_.stopWatching();
            setState(0);
        } else {
            setState(2);
        }
        return 0;
    case DIR_FINISHSYNC_CMD: {
        Pending reply{DIR_FINISHSYNC_REPLY, peerFactor, 0, {}};
        if (state_ == 2 || state_ == 3) {
            setState(3);
            scanning_ = false;
            scan_.clear();
            queue_.clear();
            finishPending_ = 1;
        } else if (state_ == 0 || state_ == 1) {
            setState(0);
        } else {
            reply.status = cnpConvertResult(0x80000002);
        }
        return send(reply);
    }
    default:
        return 0;
    }
}

} // namespace ComControl
