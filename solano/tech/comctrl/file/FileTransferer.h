// Moves one file at a time between the disk and a peer: stop-and-wait blocks
// of at most 2048 bytes, each acknowledged before the next. A received file
// is written under a temporary name in the scratch folder and moved into
// place when its last block is in; a move that finds the target busy parks
// the file under a marked name and tries again every tick. Parked files stay
// across reconnections: nothing received is thrown away.
//
// Paths a peer names are taken only when they stay inside the base folder;
// blocks are taken only in order and within the size the peer announced.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ProgressMonitor.h"
#include "RemoteFileAccessor.h"
#include "UnitComponent.h"

namespace ComControl {

class FileTransferer : public UnitComponent {
public:
    static constexpr uint32_t kBlockSize = 2048;
    static constexpr uint32_t kTimeoutMs = 15000;
    static constexpr uint32_t kIdentical = 0x2001;
    static constexpr uint32_t kBusyTarget = 0x80002001;
    static constexpr size_t kPendingAnswers = 8;

    FileTransferer() = default;
    ~FileTransferer() override;

    uint32_t open(bool serverSide, IUnitComponentObserver* unit, int32_t unitId);
    uint32_t attach(const char* name, IFileAccessor* accessor, uint32_t factor);
    uint32_t setMonitor(IProgressMonitor* monitor);
    uint32_t setScratchFolder(const char* folder);
    uint32_t startTransfer(bool fetch, const char* path);
    uint32_t removeRemote(const char* path);
    uint32_t cancel();
    uint32_t getProgressKind() const;
    bool getProgress(bool* receiving, uint32_t* done, uint32_t* size) const;
    bool isReceivingOrParked() const;
    IFileAccessor* accessor() const { return accessor_; }
    const char* name() const { return name_; }
    const char* path() const { return path_; }
    int state() const { return state_; }
    const std::vector<std::string>& parked() const { return parked_; }
    const char* temporaryName();

    uint32_t periodicHandle(uint32_t elapsedMs) override;
    uint32_t reset() override;
    uint32_t onWritable(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more) override;
    uint32_t onPacket(EspWriteBuffer* buffer, uint32_t* length, const uint8_t* data, uint32_t dataLength,
                      uint32_t* flags) override;
    uint32_t check(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more) override;

    static uint32_t mapAccessorResult(uint32_t r);
    static uint32_t mapReplyResult(uint32_t r);

private:
    using Writer = uint32_t (FileTransferer::*)(EspWriteBuffer*, uint32_t*);
    // A message that answers the peer, with its own copies of the texts.
    struct Answer {
        uint32_t command = 0;
        uint32_t status = 0;
        uint32_t factor = 0;
        std::string name;
        std::string path;
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    uint32_t prepareFile(bool receiving, bool open, bool copy, const char* path);
    uint32_t finish(int type, int notification, uint32_t sizeOrCode, bool flag, bool record = true);
    uint32_t progressKindOf(int state) const;
    uint32_t makeParentFolders(const char* prefix, const std::string& path);
    void retryParked();
    void cleanScratch();
    uint32_t answer(const Answer& a);
    uint32_t flushAnswers();
    uint32_t buildAnswer(EspWriteBuffer* b, const Answer& a, uint32_t* size);
    bool acceptablePath(const char* path) const;
    void setWriter(Writer writer);

    uint32_t writeStartSend(EspWriteBuffer* b, uint32_t* length);
    uint32_t writeReqSend(EspWriteBuffer* b, uint32_t* length);
    uint32_t writeRemove(EspWriteBuffer* b, uint32_t* length);
    uint32_t writeCancel(EspWriteBuffer* b, uint32_t* length);
    uint32_t sendBlock(uint32_t offset);

    uint32_t onStartSendCmd(const uint8_t* data, uint32_t size);
    uint32_t onStartSendReply(const uint8_t* data, uint32_t size);
    uint32_t onReqSendCmd(const uint8_t* data, uint32_t size);
    uint32_t onReqSendReply(const uint8_t* data, uint32_t size);
    uint32_t onSendCmd(const uint8_t* data, uint32_t size);
    uint32_t onSendReply(const uint8_t* data, uint32_t size);
    uint32_t onCancelCmd(const uint8_t* data, uint32_t size);
    uint32_t onRemoveCmd(const uint8_t* data, uint32_t size);

    IUnitComponentObserver* unit_ = nullptr;
    IFileAccessor* accessor_ = nullptr;
    char name_[24] = {};
    char scratch_[24] = {};
    char temporary_[35] = {};
    int32_t unitId_ = -1;
    IProgressMonitor* monitor_ = nullptr;
    int state_ = 0;
    Writer writer_ = nullptr;
    bool receivingLocal_ = false;
    bool lastSent_ = false;
    uint32_t lastCount_ = 0;
    std::string localFile_;
    char path_[256] = {};
    uint8_t hash_[32] = {};
    uint32_t hashLength_ = 0;
    uint32_t fileSize_ = 0;
    uint32_t bytesDone_ = 0;
    uint32_t timer_ = 0;
    std::vector<std::string> parked_;
    std::deque<Answer> answers_;
};

} // namespace ComControl
