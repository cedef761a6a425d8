#include "FileTransferer.h"

#include <cstdio>
#include <cstring>

#include "comctrl_CnpMessages.h"
#include "comctrl_Result.h"
#include "krnl_services.h"

namespace ComControl {

namespace {

constexpr uint32_t kMismatch = 0x80000006;
constexpr uint32_t kNoPort = 0x80000005;

bool sameName(const char* a, const char* b)
{
    return std::strncmp(a ? a : "", b ? b : "", 23) == 0;
}

bool samePath(const char* a, const char* b)
{
    return std::strncmp(a ? a : "", b ? b : "", 255) == 0;
}

bool inGroup(uint32_t r)
{
    return (r & 0xFFFFF000u) == 0x80002000u;
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

// ---- the transferer ---------------------------------------------------------------------------------

FileTransferer::~FileTransferer() = default;

uint32_t FileTransferer::mapAccessorResult(uint32_t r)
{
    if (!failed(r))
        return r;
    const uint32_t n = r & 0xFFFF;
    if (n >= 4 && n <= 13)
        return 0x80002000 + (n - 3);
    return 0x80002000;
}

uint32_t FileTransferer::mapReplyResult(uint32_t r)
{
    if (inGroup(r))
        return r;
    if (r == 0x80000002)
        return 0x8000200A;
    if (r == 0x80000003 || r == 0x80000005)
        return 0x80002006;
    return 0x80002000;
}

uint32_t FileTransferer::open(bool serverSide, IUnitComponentObserver* unit, int32_t unitId)
{
    setServerSide(serverSide);
    unit_ = unit;
    unitId_ = unitId;
    return 0;
}

uint32_t FileTransferer::attach(const char* name, IFileAccessor* accessor, uint32_t factor)
{
    if (name == nullptr || std::strlen(name) > 24)
        return 0x80000001;
    const uint32_t r = setFrameSize(cnpMaxFileMessageSize());
    if (failed(r))
        return r;
    std::memset(name_, 0, sizeof name_);
    std::strncpy(name_, name, 23);
    accessor_ = accessor;
    setFactor(factor);
    if (scratch_[0]) {
        if (accessor_)
            accessor_->makeDirectory(0, scratch_);
        cleanScratch();
    }
    return 0;
}

uint32_t FileTransferer::setMonitor(IProgressMonitor* monitor)
{
    monitor_ = monitor;
    return 0;
}

void FileTransferer::cleanScratch()
{
    // Only the transferers' own temporary files, never anything else and
    // never a parked file waiting for its move.
    if (accessor_ == nullptr || scratch_[0] == '\0')
        return;
    accessor_->remove(0, temporaryName());
}

uint32_t FileTransferer::setScratchFolder(const char* folder)
{
    if (state_ != 0 || !parked_.empty())
        return 0x80000005;
    if (folder == nullptr || *folder == '\0') {
        std::memset(scratch_, 0, sizeof scratch_);
        std::memset(temporary_, 0, sizeof temporary_);
        return 0;
    }
    const size_t n = std::strlen(folder);
    const bool slash = folder[n - 1] == '/';
    if (n > 24 || n + (slash ? 0 : 1) > 23) {
        std::memset(scratch_, 0, sizeof scratch_);
        return 0x80000001;
    }
    std::snprintf(scratch_, sizeof scratch_, "%s%s", folder, slash ? "" : "/");
    std::memset(temporary_, 0, sizeof temporary_);
    if (accessor_ && failed(accessor_->makeDirectory(0, scratch_))) {
        std::memset(scratch_, 0, sizeof scratch_);
        return 0x80000005;
    }
    cleanScratch();
    return 0;
}

const char* FileTransferer::temporaryName()
{
    if (temporary_[0] == '\0')
        std::snprintf(temporary_, sizeof temporary_, "%sTMP%03d%.4s", scratch_, int(unitId_ < 0 ? 0 : unitId_ % 1000),
                      tag());
    return temporary_;
}

uint32_t FileTransferer::progressKindOf(int state) const
{
    switch (state) {
    case 0:
        return 0;
    case 1:
    case 3:
        return 1;
    case 2:
    case 4:
        return 2;
    case 5:
        return 4;
    default:
        return 5;
    }
}

uint32_t FileTransferer::getProgressKind() const
{
    return progressKindOf(state_);
}

bool FileTransferer::getProgress(bool* receiving, uint32_t* done, uint32_t* size) const
{
    const bool active = state_ >= 1 && state_ <= 4;
    if (receiving)
        *receiving = active && (state_ == 2 || state_ == 4);
    if (done)
        *done = active ? bytesDone_ : 0;
    if (size)
        *size = active ? fileSize_ : 0;
    return active;
}

bool FileTransferer::isReceivingOrParked() const
{
    return (!localFile_.empty() && localFile_ == temporary_) || !parked_.empty();
}

bool FileTransferer::acceptablePath(const char* path) const
{
    return isSafeRelativePath(path, sizeof path_) && !isTemporaryName(path);
}

void FileTransferer::setWriter(Writer writer)
{
    writer_ = writer;
    timer_ = 0;
    requestWrite();
}

uint32_t FileTransferer::prepareFile(bool receiving, bool open, bool copy, const char* path)
{
    if (copy) {
        if (path == nullptr || std::strlen(path) > 255)
            return 0x80000001;
        std::snprintf(path_, sizeof path_, "%s", path);
    }
    localFile_ = receiving ? std::string(temporaryName()) : std::string(path_);
    receivingLocal_ = receiving;
    if (!open)
        return 0;
    uint32_t r = accessor_->open(0, localFile_.c_str(), receiving ? 0 : 3);
    if (!failed(r) && !receiving) {
        r = accessor_->getSize(0, path_, &fileSize_);
        if (failed(r))
            accessor_->close(0);
        else if (monitor_)
            monitor_->start(path_, 1, fileSize_);
    }
    if (failed(r)) {
        localFile_.clear();
        if (copy)
            std::memset(path_, 0, sizeof path_);
        return mapAccessorResult(r);
    }
    return 0;
}

uint32_t FileTransferer::startTransfer(bool fetch, const char* path)
{
    if (!isAttached() || accessor_ == nullptr)
        return kNoPort;
    if (state_ != 0 || writer_)
        return kMismatch;
    if (!acceptablePath(path))
        return 0x80000001;
    if (!fetch) {
        const uint32_t r = prepareFile(false, true, true, path);
        if (failed(r))
            return r;
        bytesDone_ = 0;
        lastSent_ = false;
        state_ = 1;
        setWriter(&FileTransferer::writeStartSend);
    } else {
        temporaryName();
        std::snprintf(path_, sizeof path_, "%s", path);
        state_ = 2;
        setWriter(&FileTransferer::writeReqSend);
    }
    return 0;
}

uint32_t FileTransferer::removeRemote(const char* path)
{
    if (!isAttached() || accessor_ == nullptr)
        return kNoPort;
    if (state_ != 0 || writer_)
        return kMismatch;
    if (path == nullptr || std::strlen(path) > 255)
        return 0x80000001;
    std::snprintf(path_, sizeof path_, "%s", path);
    state_ = 5;
    setWriter(&FileTransferer::writeRemove);
    return 0;
}

uint32_t FileTransferer::cancel()
{
    if (state_ == 0)
        return 0;
    if (state_ == 5)
        return kMismatch;
    writer_ = nullptr;
    setWriter(&FileTransferer::writeCancel);
    return 0;
}

uint32_t FileTransferer::reset()
{
    // A reconnection ends what runs; files parked for their move stay.
    finish(3, 3, 0, false);
    answers_.clear();
    return 0;
}

uint32_t FileTransferer::makeParentFolders(const char* prefix, const std::string& path)
{
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '/' && path[i] != '\\')
            continue;
        std::string folder = std::string(prefix ? prefix : "") + path.substr(0, i);
        for (char& c : folder)
            if (c == '\\')
                c = '/';
        if (!folder.empty())
            accessor_->makeDirectory(0, folder.c_str());
    }
    return 0;
}

uint32_t FileTransferer::finish(int type, int notification, uint32_t sizeOrCode, bool flag, bool record)
{
    uint32_t result = 0;
    if (accessor_ && !localFile_.empty())
        accessor_->close(0);
    const bool temporary = !localFile_.empty() && localFile_ == temporary_;
    if (type == 1 && temporary && accessor_) {
        const std::string destination = path_;
        makeParentFolders(nullptr, destination);
        result = mapAccessorResult(accessor_->rename(0, localFile_.c_str(), destination.c_str()));
        if (!failed(result)) {
            accessor_->flush(0);
        } else {
            if (result == kBusyTarget) {
                // Parked under a marked name until the target can be replaced.
                const std::string parked = std::string(scratch_) + folderOf(destination) +
                                           baseName(localFile_) + "_" + baseName(destination);
                makeParentFolders(scratch_, folderOf(destination));
                if (!failed(accessor_->rename(0, localFile_.c_str(), parked.c_str()))) {
                    bool listed = false;
                    for (const std::string& p : parked_)
                        listed = listed || p == parked;
                    if (!listed)
                        parked_.push_back(parked);
                }
            }
            accessor_->remove(0, localFile_.c_str());
            if (notification == 1)
                notification = 0;
        }
    }
    if ((type == 2 || type == 3) && temporary && (state_ == 2 || state_ == 4) && accessor_) {
        if (!failed(accessor_->remove(0, localFile_.c_str())))
            accessor_->flush(0);
    }
    const uint32_t kind = progressKindOf(state_);
    state_ = 0;
    writer_ = nullptr;
    timer_ = 0;
    fileSize_ = 0;
    bytesDone_ = 0;
    lastSent_ = false;
    if (monitor_ && path_[0] && kind != 0 && kind != 5) {
        if (notification == 1 && record)
            monitor_->done(path_, kind, sizeOrCode, hashLength_ ? hash_ : nullptr, hashLength_, flag);
        else if (notification == 2 || notification == 3)
            monitor_->failed(path_, kind, sizeOrCode);
    }
    localFile_.clear();
    receivingLocal_ = false;
    std::memset(path_, 0, sizeof path_);
    std::memset(hash_, 0, sizeof hash_);
    hashLength_ = 0;
    return result;
}

void FileTransferer::retryParked()
{
    if (accessor_ == nullptr)
        return;
    const std::string scratch = scratch_;
    for (size_t i = 0; i < parked_.size();) {
        const std::string entry = parked_[i];
        std::string rest = entry;
        if (!scratch.empty() && rest.compare(0, scratch.size(), scratch) == 0)
            rest = rest.substr(scratch.size());
        const std::string folder = folderOf(rest), base = baseName(rest);
        if (entry.size() <= 11 || base.size() <= 11) {
            parked_.erase(parked_.begin() + std::ptrdiff_t(i));
            continue;
        }
        const std::string destination = folder + base.substr(11);
        uint8_t directory = 0;
        if (failed(accessor_->isDirectory(0, entry.c_str(), &directory)) || directory) {
            parked_.erase(parked_.begin() + std::ptrdiff_t(i));
            continue;
        }
        uint8_t hash[32] = {};
        uint32_t hashLength = 0;
        if (failed(accessor_->getHash(0, entry.c_str(), hash, sizeof hash, &hashLength)))
            hashLength = 0;
        const uint32_t r = mapAccessorResult(accessor_->rename(0, entry.c_str(), destination.c_str()));
        if (!failed(r)) {
            accessor_->flush(0);
            if (monitor_)
                monitor_->done(destination.c_str(), 2, 0, hashLength ? hash : nullptr, hashLength, true);
            parked_.erase(parked_.begin() + std::ptrdiff_t(i));
        } else if (r == kBusyTarget) {
            ++i;
        } else {
            parked_.erase(parked_.begin() + std::ptrdiff_t(i));
        }
    }
}

// ---- answers -------------------------------------------------------------------------------------------

uint32_t FileTransferer::buildAnswer(EspWriteBuffer* b, const Answer& a, uint32_t* size)
{
    const char* name = a.name.c_str();
    const char* path = a.path.c_str();
    switch (a.command) {
    case FILE_STARTSEND_REPLY:
        return cnpMakeFileStartSendReply(b, size, name, path, a.factor, a.status);
    case FILE_REQSEND_REPLY:
        return cnpMakeFileReqSendReply(b, size, name, path, a.factor, a.status);
    case FILE_SEND_REPLY:
        return cnpMakeFileSendReply(b, size, name, path, a.factor, a.status, a.offset, a.length);
    case FILE_CANCEL_REPLY:
        return cnpMakeFileCancelReply(b, size, name, path, a.factor, a.status);
    case FILE_REMOVE_REPLY:
        return cnpMakeFileRemoveReply(b, size, name, path, a.factor, a.status);
    case FILE_CANCEL_CMD:
        return cnpMakeFileCancelCmd(b, size, name, path, a.factor);
    default:
        return 0x80000001;
    }
}

uint32_t FileTransferer::answer(const Answer& a)
{
    if (answers_.empty()) {
        EspWriteBuffer b;
        uint32_t size = 0;
        if (prepareWriteBuffer(&b) == 0 && buildAnswer(&b, a, &size) == 0) {
            sendFrame(&b, size);
            return 0;
        }
    }
    // Kept with its own texts and sent when there is room again.
    if (answers_.size() >= kPendingAnswers)
        return 0x80000003;
    answers_.push_back(a);
    return 0;
}

uint32_t FileTransferer::flushAnswers()
{
    while (!answers_.empty()) {
        EspWriteBuffer b;
        uint32_t size = 0;
        if (prepareWriteBuffer(&b) != 0 || buildAnswer(&b, answers_.front(), &size) != 0)
            return 0x80000003;
        sendFrame(&b, size);
        answers_.pop_front();
    }
    return 0;
}

// ---- writers ---------------------------------------------------------------------------------------------

uint32_t FileTransferer::onWritable(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more)
{
    if (more)
        *more = 0;
    if (length)
        *length = 0;
    flushAnswers();
    if (writer_ == nullptr || buffer == nullptr || length == nullptr)
        return 0;
    const Writer writer = writer_;
    const uint32_t r = (this->*writer)(buffer, length);
    if (r == 0) {
        if (writer_ == writer)
            writer_ = nullptr;
        timer_ = 0;
        return 0;
    }
    const uint32_t low = r & 0xFFFF;
    return low == 3 ? 0x80000003 : low == 2 ? 0x80000002 : 0x80000005;
}

uint32_t FileTransferer::check(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more)
{
    const uint32_t r = onWritable(buffer, length, more);
    return (r & 0xFFFF) == 3 ? 0 : r;
}

uint32_t FileTransferer::writeStartSend(EspWriteBuffer* b, uint32_t* length)
{
    uint8_t hash[32] = {};
    uint32_t hashLength = 0;
    if (failed(accessor_->getHash(0, nullptr, hash, sizeof hash, &hashLength)) || hashLength > 32)
        hashLength = 0;
    const uint32_t r = cnpMakeFileStartSendCmd(b, length, name_, path_, factor(), fileSize_, hashLength ? hash : nullptr,
                                               hashLength);
    if (r == 0) {
        std::memcpy(hash_, hash, sizeof hash_);
        hashLength_ = hashLength;
    }
    return r;
}

uint32_t FileTransferer::writeReqSend(EspWriteBuffer* b, uint32_t* length)
{
    return cnpMakeFileReqSendCmd(b, length, name_, path_, factor());
}

uint32_t FileTransferer::writeRemove(EspWriteBuffer* b, uint32_t* length)
{
    const uint32_t r = cnpMakeFileRemoveCmd(b, length, name_, path_, factor());
    if (r == 0) {
        writer_ = nullptr;
        finish(0, 1, 0, true);
    }
    return r;
}

uint32_t FileTransferer::writeCancel(EspWriteBuffer* b, uint32_t* length)
{
    const uint32_t r = cnpMakeFileCancelCmd(b, length, name_, path_, factor());
    if (r == 0) {
        writer_ = nullptr;
        finish(2, 2, 0, false);
    }
    return r;
}

uint32_t FileTransferer::sendBlock(uint32_t offset)
{
    uint32_t position = 0;
    if (failed(accessor_->tell(0, &position)) || position != offset)
        accessor_->seek(0, int32_t(offset), 0);
    uint8_t block[kBlockSize];
    uint32_t count = 0;
    const uint32_t r = accessor_->read(0, block, &count, kBlockSize);
    if (failed(r))
        return finish(2, 2, mapAccessorResult(r), false);
    const bool last = r == 1;
    EspWriteBuffer b;
    uint32_t size = 0;
    if (prepareWriteBuffer(&b) != 0 ||
        cnpMakeFileSendCmd(&b, &size, name_, path_, factor(), offset, block, count, last) != 0)
        return finish(2, 2, 0, false);
    sendFrame(&b, size);
    bytesDone_ += count;
    timer_ = 0;
    if (last) {
        // Finished only once the peer has taken the last block.
        lastSent_ = true;
        lastCount_ = count;
    } else if (monitor_) {
        monitor_->done(path_, progressKindOf(state_), count, hashLength_ ? hash_ : nullptr, hashLength_, false);
    }
    return 0;
}

// ---- receiving -------------------------------------------------------------------------------------------------

uint32_t FileTransferer::onPacket(EspWriteBuffer*, uint32_t* length, const uint8_t* data, uint32_t dataLength,
                                  uint32_t* flags)
{
    uint32_t command = 0;
    if (!readCommand(length, flags, data, dataLength, &command))
        return 0;
    switch (command) {
    case FILE_STARTSEND_CMD:
        return onStartSendCmd(data, dataLength);
    case FILE_STARTSEND_REPLY:
        return onStartSendReply(data, dataLength);
    case FILE_REQSEND_CMD:
        return onReqSendCmd(data, dataLength);
    case FILE_REQSEND_REPLY:
        return onReqSendReply(data, dataLength);
    case FILE_SEND_CMD:
        return onSendCmd(data, dataLength);
    case FILE_SEND_REPLY:
        return onSendReply(data, dataLength);
    case FILE_CANCEL_CMD:
        return onCancelCmd(data, dataLength);
    case FILE_REMOVE_CMD:
        return onRemoveCmd(data, dataLength);
    default:
        return 0;
    }
}

uint32_t FileTransferer::onStartSendCmd(const uint8_t* data, uint32_t size)
{
    const char *name = nullptr, *path = nullptr;
    uint32_t fileSize = 0, peerFactor = 0, hashLength = 0;
    const uint8_t* hash = nullptr;
    if (cnpParseFileStartSendCmd(data, size, &name, &path, &fileSize, &peerFactor, &hash, &hashLength) != 0)
        return 0;
    Answer a{FILE_STARTSEND_REPLY, 0, peerFactor, name, path, 0, 0};
    if (!sameName(name, name_) || !acceptablePath(path) || accessor_ == nullptr) {
        a.status = cnpConvertResult(kMismatch);
        return answer(a);
    }
    const bool fetched = state_ == 2 && samePath(path, path_);
    uint32_t result = 0;
    if (state_ != 0 && !fetched) {
        if ((state_ == 1 || state_ == 3) && samePath(path, path_)) {
            result = kMismatch;
        } else {
            dbgPrint("FileTransferer[%08X:%s]::receiveStartSend(%s) - UNEXPECTED_COMMAND!! %d \"%s\"\n",
                     unsigned(uintptr_t(this) & 0xFFFFFFFF), name_, path, state_, path_);
            result = 0x80000002;
        }
    } else {
        uint8_t own[32] = {};
        uint32_t ownLength = 0;
        if (hash && hashLength && !failed(accessor_->getHash(0, path, own, sizeof own, &ownLength)) &&
            ownLength == hashLength && std::memcmp(own, hash, hashLength) == 0) {
            result = kIdentical;
        } else {
            std::memset(hash_, 0, sizeof hash_);
            hashLength_ = hashLength <= 32 ? hashLength : 0;
            if (hash && hashLength_)
                std::memcpy(hash_, hash, hashLength_);
            const uint32_t r = prepareFile(true, true, !fetched, path);
            if (failed(r)) {
                result = mapReplyResult(r);
            } else {
                fileSize_ = fileSize;
                bytesDone_ = 0;
                state_ = 4;
                timer_ = 0;
                if (monitor_)
                    monitor_->start(path_, 2, fileSize);
            }
        }
    }
    a.status = failed(result) ? cnpConvertResult(result) : result;
    answer(a);
    if ((inGroup(result) || result == kIdentical) && (state_ == 2 || state_ == 4))
        finish(2, result == kIdentical ? 1 : 2, result == kIdentical ? 0 : result, result == kIdentical);
    return 0;
}

uint32_t FileTransferer::onStartSendReply(const uint8_t* data, uint32_t size)
{
    uint32_t status = 0, peerFactor = 0;
    const char *name = nullptr, *path = nullptr;
    if (cnpParseFileStartSendReply(data, size, &status, &peerFactor, &name, &path) != 0 || state_ != 1)
        return 0;
    if (!sameName(name, name_) || !samePath(path, path_))
        return finish(2, 2, kMismatch, false);
    if (status == kIdentical)
        return finish(0, 1, fileSize_ - bytesDone_, true);
    if (failed(status))
        return finish(2, 2, status, false);
    state_ = 3;
    timer_ = 0;
    return sendBlock(0);
}

uint32_t FileTransferer::onReqSendCmd(const uint8_t* data, uint32_t size)
{
    uint32_t peerFactor = 0;
    const char *name = nullptr, *path = nullptr;
    if (cnpParseFileReqSendCmd(data, size, &peerFactor, &name, &path) != 0)
        return 0;
    Answer a{FILE_REQSEND_REPLY, 0, peerFactor, name, path, 0, 0};
    if (!sameName(name, name_) || !acceptablePath(path) || accessor_ == nullptr) {
        a.status = cnpConvertResult(kMismatch);
        return answer(a);
    }
    if (state_ == 1 && samePath(path, path_)) {
        setWriter(&FileTransferer::writeStartSend);
        return 0;
    }
    if (state_ != 0) {
        a.status = cnpConvertResult(0x80000002);
        return answer(a);
    }
    const uint32_t r = prepareFile(false, true, true, path);
    if (failed(r)) {
        a.status = mapReplyResult(r);
        return answer(a);
    }
    bytesDone_ = 0;
    lastSent_ = false;
    state_ = 1;
    setWriter(&FileTransferer::writeStartSend);
    return 0;
}

uint32_t FileTransferer::onReqSendReply(const uint8_t* data, uint32_t size)
{
    uint32_t status = 0, peerFactor = 0;
    const char *name = nullptr, *path = nullptr;
    if (cnpParseFileReqSendReply(data, size, &status, &peerFactor, &name, &path) != 0 || state_ != 2)
        return 0;
    if (!sameName(name, name_) || !samePath(path, path_))
        return finish(2, 2, kMismatch, false);
    if (failed(status))
        return finish(2, 2, status, false);
    state_ = 4;
    timer_ = 0;
    return 0;
}

uint32_t FileTransferer::onSendCmd(const uint8_t* data, uint32_t size)
{
    uint32_t peerFactor = 0, offset = 0, end = 0, blockLength = 0;
    const char *name = nullptr, *path = nullptr;
    const uint8_t* block = nullptr;
    if (cnpParseFileSendCmd(data, size, &peerFactor, &name, &path, &offset, &block, &blockLength, &end) != 0)
        return 0;
    Answer a{FILE_SEND_REPLY, 0, peerFactor, name, path, offset, blockLength};
    if (state_ != 4) {
        a.status = cnpConvertResult(0x80000002);
        return answer(a);
    }
    if (!sameName(name, name_) || !samePath(path, path_)) {
        a.status = cnpConvertResult(kMismatch);
        return answer(a);
    }
    // Blocks come in order and within the size announced: a peer cannot seek
    // the file elsewhere or make it larger.
    if (offset != bytesDone_ || uint64_t(offset) + blockLength > fileSize_) {
        a.status = cnpConvertResult(kMismatch);
        answer(a);
        return finish(2, 2, kMismatch, false);
    }
    timer_ = 0;
    uint32_t result = 0;
    if (blockLength) {
        uint32_t written = 0;
        result = mapAccessorResult(accessor_->write(0, block, blockLength, &written));
        if (!failed(result) && written < blockLength)
            result = 0x80002009;
    }
    if (!failed(result) && end && bytesDone_ + blockLength != fileSize_)
        result = kMismatch;
    a.status = failed(result) ? (inGroup(result) ? result : cnpConvertResult(result)) : 0;
    answer(a);
    if (inGroup(result) || failed(result))
        return finish(2, 2, result, false);
    bytesDone_ += blockLength;
    if (end)
        return finish(1, 1, blockLength, true);
    if (monitor_)
        monitor_->done(path_, progressKindOf(state_), blockLength, hashLength_ ? hash_ : nullptr, hashLength_, false);
    return 0;
}

uint32_t FileTransferer::onSendReply(const uint8_t* data, uint32_t size)
{
    uint32_t status = 0, peerFactor = 0, offset = 0, taken = 0;
    const char *name = nullptr, *path = nullptr;
    if (cnpParseFileSendReply(data, size, &status, &peerFactor, &name, &path, &offset, &taken) != 0 || state_ != 3)
        return 0;
    if (!sameName(name, name_) || !samePath(path, path_))
        return finish(2, 2, kMismatch, false);
    if (failed(status))
        return finish(2, 2, status, false);
    timer_ = 0;
    if (lastSent_)
        return finish(0, 1, lastCount_, true);
    if (uint64_t(offset) + taken != bytesDone_)
        return finish(2, 2, kMismatch, false);
    return sendBlock(bytesDone_);
}

uint32_t FileTransferer::onCancelCmd(const uint8_t* data, uint32_t size)
{
    uint32_t peerFactor = 0;
    const char *name = nullptr, *path = nullptr;
    if (cnpParseFileCancelCmd(data, size, &peerFactor, &name, &path) != 0)
        return 0;
    Answer a{FILE_CANCEL_REPLY, 0, peerFactor, name, path, 0, 0};
    if (!sameName(name, name_)) {
        a.status = cnpConvertResult(kMismatch);
        return answer(a);
    }
    if (state_ == 5) {
        a.status = cnpConvertResult(0x80000002);
        return answer(a);
    }
    if (!samePath(path, path_)) {
        a.status = cnpConvertResult(kMismatch);
        return answer(a);
    }
    answer(a);
    // The temporary file goes and the monitor hears that the file failed.
    return finish(2, 2, 0, false);
}

uint32_t FileTransferer::onRemoveCmd(const uint8_t* data, uint32_t size)
{
    uint32_t peerFactor = 0;
    const char *name = nullptr, *path = nullptr;
    if (cnpParseFileRemoveCmd(data, size, &peerFactor, &name, &path) != 0)
        return 0;
    Answer a{FILE_REMOVE_REPLY, 0, peerFactor, name_, path, 0, 0};
    if (!sameName(name, name_) || !acceptablePath(path) || accessor_ == nullptr) {
        a.status = cnpConvertResult(kMismatch);
        return answer(a);
    }
    if (state_ != 0 && samePath(path, path_)) {
        a.status = cnpConvertResult(0x80000002);
        return answer(a);
    }
    if (monitor_)
        monitor_->start(path, 3, 0);
    const uint32_t r = mapAccessorResult(accessor_->remove(0, path));
    if (monitor_) {
        if (failed(r))
            monitor_->failed(path, 3, r);
        else
            monitor_->done(path, 3, 0, nullptr, 0, true);
    }
    a.status = r;
    answer(a);
    if (state_ != 0)
        finish(0, 0, 0, false);
    return 0;
}

uint32_t FileTransferer::periodicHandle(uint32_t elapsed)
{
    retryParked();
    flushAnswers();
    if (writer_ && isAttached())
        requestWrite();
    if (state_ == 0)
        return 0;
    timer_ += elapsed;
    if (timer_ > kTimeoutMs + elapsed) {
        dbgPrint("FileTransferer[%08X:%s]::periodicHandle(%d): TIMEOUT!! %d \"%s\"\n",
                 unsigned(uintptr_t(this) & 0xFFFFFFFF), name_, int(elapsed), state_, path_);
        // The peer hears that the transfer ended.
        if (isAttached() && path_[0])
            answer(Answer{FILE_CANCEL_CMD, 0, factor(), name_, path_, 0, 0});
        finish(2, 2, 0, false);
        timer_ = 0;
    }
    return 0;
}

} // namespace ComControl
