// Keeps one folder in step with the folder of the same name at the peer:
// once associated, the side asked to send walks every file once, and from
// then on both sides send the files that change and ask the peer to remove
// the ones that disappear. A pool of file transferers does the copying.
//
// On this side (the client role) the peer does not associate a folder on its
// own, nor make this side send a folder it did not offer, and a message for
// another folder is not taken for this one.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FileTransferer.h"
#include "VDir.h"

namespace ComControl {

class IDirSyncStrategy {
public:
    virtual bool isIgnored(const char* path) = 0;
    virtual ~IDirSyncStrategy() = default;
};

class IFileObserver {
public:
    virtual uint32_t fileDone(const char* path, uint32_t kind, const uint8_t* hash, uint32_t hashLength) = 0;
    virtual uint32_t fileFailed(const char* path, uint32_t kind, uint32_t code) = 0;
    virtual ~IFileObserver() = default;
};

class IReceivedItemStrategy {
public:
    virtual ~IReceivedItemStrategy() = default;
    virtual uint32_t add(const char* path) = 0;
    virtual bool contains(const char* path) = 0;
    virtual bool clearsEveryTick() = 0;
    virtual void clear() = 0;
    virtual void remove(const char* path) = 0;
};

class ReceivedListStrategy : public IReceivedItemStrategy {
public:
    uint32_t add(const char* path) override;
    bool contains(const char* path) override;
    bool clearsEveryTick() override { return true; }
    void clear() override { paths_.clear(); }
    void remove(const char* path) override;

private:
    std::list<std::string> paths_;
};

class ReceivedMapStrategy : public IReceivedItemStrategy {
public:
    explicit ReceivedMapStrategy(FILECACHE::VDir* folder) : folder_(folder) {}
    uint32_t add(const char* path) override;
    bool contains(const char* path) override;
    bool clearsEveryTick() override { return false; }
    void clear() override { times_.clear(); }
    void remove(const char* path) override { times_.erase(path ? path : ""); }

private:
    bool timeOf(const char* path, FSW_DATETIME* out) const;
    FILECACHE::VDir* folder_;
    std::map<std::string, FSW_DATETIME> times_;
};

class DirectorySynchronizer : public FILECACHE::IVDirTreeCallback, public UnitComponent, public IFileObserver {
public:
    DirectorySynchronizer();
    ~DirectorySynchronizer() override;

    uint32_t openPool(bool serverSide, IUnitComponentObserver* unit, int32_t unitId, uint32_t count);
    uint32_t setFolderOption(int option);
    uint32_t attach(const char* folderName, const char* folderPath, uint32_t itemLimit, uint32_t factor,
                    uint8_t useMap, IDirSyncStrategy* ignore);
    uint32_t startSync(bool receives);
    uint32_t finishSync();
    uint32_t pumpQueue();
    int getState() const;
    uint32_t getCounts(bool queue) const;
    uint32_t getProgress(std::string* name, bool* receiving, uint32_t* done, uint32_t* size) const;
    uint32_t forgetIncoming(uint32_t kind, const char* path);
    FileTransferer* getTransferer(uint32_t index);
    bool anyReceivingOrParked() const;
    bool anySending() const;
    const std::string& folderName() const { return folder_.getName(); }
    size_t queueLength() const { return queue_.size(); }

    // FILECACHE::IVDirTreeCallback
    uint32_t onTreeChanged(int code, const char* fileName) override;
    // IFileObserver
    uint32_t fileDone(const char* path, uint32_t kind, const uint8_t* hash, uint32_t hashLength) override;
    uint32_t fileFailed(const char* path, uint32_t kind, uint32_t code) override;

    uint32_t periodicHandle(uint32_t elapsedMs) override;
    uint32_t reset() override;
    uint32_t onWritable(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more) override;
    uint32_t onPacket(EspWriteBuffer* buffer, uint32_t* length, const uint8_t* data, uint32_t dataLength,
                      uint32_t* flags) override;

private:
    class FileMonitor : public IProgressMonitor {
    public:
        explicit FileMonitor(DirectorySynchronizer& owner) : owner_(owner) {}
        uint32_t start(const char*, uint32_t, uint32_t) override { return 0; }
        uint32_t done(const char* path, uint32_t kind, uint32_t size, const uint8_t* hash, uint32_t hashLength,
                      bool finished) override;
        uint32_t failed(const char* path, uint32_t kind, uint32_t code) override;

    private:
        DirectorySynchronizer& owner_;
    };
    struct Pending {
        uint32_t command = 0;
        uint32_t factor = 0;
        uint32_t status = 0;
        std::string text;
    };

    bool ready() const;
    uint32_t enqueue(const std::string& path, bool front);
    bool folderHolds(const std::string& name);
    void tellUnit();
    void setState(int state);
    uint32_t send(const Pending& message);
    void firstFile();
    void nextFile();
    void dissociateStep();

    std::vector<std::unique_ptr<FileTransferer>> pool_;
    FileMonitor monitor_;
    IDirSyncStrategy* ignore_ = nullptr;
    IUnitComponentObserver* unit_ = nullptr;
    int state_ = 0;
    uint8_t finishPending_ = 0;
    FILECACHE::VDir folder_;
    std::deque<std::string> queue_;
    std::unique_ptr<IReceivedItemStrategy> received_;
    std::string scan_;
    bool scanning_ = false;
    std::deque<Pending> pending_;
    bool resendStart_ = false;
    bool asked_ = false;
    bool askedReceive_ = false;
    uint32_t resendFactor_ = 0;
    int32_t unitId_ = -1;
};

} // namespace ComControl
