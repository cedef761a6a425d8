// The parameter synchronizer's dispatch of received messages and the
// handlers of the analysis and association.
#include "MmsSynchronizer.h"

#include <cstring>

#include "comctrl_Factor.h"
#include "comctrl_Result.h"
#include "MmsSyncDetail.h"

namespace ComControl {

using detail::copyId;

namespace {

constexpr uint32_t kReplyRoom = 64;
constexpr int kEstablishReplyBit = 0x4000000;
constexpr int kEstablishCmdBit = 0x8000000;

} // namespace

// ---- receiving: the dispatch and the analysis and association handlers ------------------------------

uint32_t MmsSynchronizer::onPacket(EspWriteBuffer* buffer, uint32_t* length, const uint8_t* data,
                                   uint32_t dataLength, uint32_t* flags)
{
    uint32_t command = 0;
    if (!readCommand(length, flags, data, dataLength, &command))
        return 0;
    // Answers go out before anything else changes: without room for one the
    // message waits, untouched, for the next send completion.
    if (buffer == nullptr || buffer->getFreeSize() < kReplyRoom)
        return 0x80000003;
    for (const DispatchRow& row : kDispatch) {
        if (row.command != command)
            continue;
        (this->*(row.handler))(data, dataLength);
        return 0;
    }
    return 0;
}

uint32_t MmsSynchronizer::reply(uint32_t command, uint32_t result, const char* rootId)
{
    EspWriteBuffer b;
    if (prepareWriteBuffer(&b) != 0)
        return 0x80000003;
    uint32_t size = 0;
    uint32_t r = 0;
    switch (command) {
    case PRM_ASSOCIATE_REPLY:
        r = cnpMakeAssociateReply(&b, result, rootId, &size);
        break;
    case PRM_ESTABLISH_REPLY:
        r = cnpMakeEstablishReply(&b, result, rootId, &size);
        break;
    case PRM_END_REPLY:
        r = cnpMakeEndReply(&b, result, &size);
        break;
    case PRM_TELLROOTNUM_REPLY:
        r = cnpMakeTellRootNumReply(&b, result, &size);
        break;
    case PRM_TELLROOTID_REPLY:
        r = cnpMakeTellRootIdReply(&b, result, &size);
        break;
    case PRM_SETPRM_REPLY:
        r = cnpMakeSetPrmReply(&b, result, &size);
        break;
    case PRM_SETDUMP_REPLY:
        r = cnpMakeSetDumpReply(&b, result, &size);
        break;
    case PRM_SETPRMARRAY_REPLY:
        r = cnpMakeSetPrmArrayReply(&b, result, &size);
        break;
    default:
        return 0x80000000;
    }
    if (r != 0)
        return r;
    sendFrame(&b, size);
    return 0;
}

uint32_t MmsSynchronizer::onAssociateCmd(const uint8_t* data, uint32_t size)
{
    const char *field = nullptr, *root = nullptr;
    bool senderReceives = false;
    if (cnpParseAssociateCmd(data, size, &field, &senderReceives, &root) != 0)
        return 0;
    if (serverSide())
        adaptMode(root);
    uint32_t result = 0;
    const int at = findRoot(root);
    if (!sameId(field, fieldId_) || at < 0 || (allRootsMode_ && !(roots_[size_t(at)].flags & kLocal))) {
        result = 0x80000003;
    } else {
        MmsSyncRootEntry& e = roots_[size_t(at)];
        if (e.state != 0) {
            result = 0x80000002;
        } else if (!serverSide() && (!(e.flags & kMarked) || e.receives == (senderReceives ? 1 : 0))) {
            // On this side the communication task alone decides what is
            // associated and which way the data go.
            result = 0x80000002;
        }
    }
    if (failed(result))
        trace(1588, result);
    reply(PRM_ASSOCIATE_REPLY, result, root);
    if (result == 0) {
        MmsSyncRootEntry& e = roots_[size_t(at)];
        e.receives = senderReceives ? 0 : 1;
        setRootState(e, 2);
        copyId(currentRoot_, e.id);
        write(&MmsSynchronizer::writeTellAndEstablish);
    }
    return 0;
}

uint32_t MmsSynchronizer::onAssociateReply(const uint8_t* data, uint32_t size)
{
    uint32_t result = 0;
    const char* root = nullptr;
    cnpParseResultAndId(data, size, &result, &root);
    if (!failed(result))
        return 0;
    trace(1627, result);
    if (isFatalSyncReply(result))
        return sendEnd();
    const int at = findRoot(root);
    if (at < 0) {
        traceRoot(1632, root);
        return 0;
    }
    failRoot(roots_[size_t(at)]);
    return 0;
}

uint32_t MmsSynchronizer::onEstablishCmd(const uint8_t* data, uint32_t size)
{
    const char* root = nullptr;
    if (cnpParseEstablishCmd(data, size, &root) != 0)
        return 0;
    if (serverSide())
        adaptMode(root);
    const int at = findRoot(root);
    uint32_t result = 0;
    if (at < 0 || (allRootsMode_ && !(roots_[size_t(at)].flags & kLocal))) {
        result = 0x80000003;
    } else {
        const int state = roots_[size_t(at)].state;
        if (state != 0 && state != 2)
            result = 0x80000002;
        // A peer does not establish a root here that this side did not
        // associate with it.
        if (!serverSide() && state == 0)
            result = 0x80000002;
    }
    if (failed(result))
        trace(1710, result);
    reply(PRM_ESTABLISH_REPLY, result, root);
    if (result != 0)
        return 0;
    MmsSyncRootEntry& e = roots_[size_t(at)];
    if (e.state == 0) {
        establishRoot(e);
    } else {
        e.timer = 0;
        e.handshake |= kEstablishCmdBit;
        if (e.handshake & kEstablishReplyBit)
            establishRoot(e);
    }
    return 0;
}

uint32_t MmsSynchronizer::onEstablishReply(const uint8_t* data, uint32_t size)
{
    uint32_t result = 0;
    const char* root = nullptr;
    cnpParseResultAndId(data, size, &result, &root);
    const int at = findRoot(root);
    if (failed(result)) {
        trace(1771, result);
        if (isFatalSyncReply(result))
            return sendEnd();
        if (at < 0)
            traceRoot(1776, root);
        else
            failRoot(roots_[size_t(at)]);
        return 0;
    }
    if (at < 0) {
        traceRoot(1776, root);
        return 0;
    }
    MmsSyncRootEntry& e = roots_[size_t(at)];
    if (e.state == 2) {
        e.timer = 0;
        e.handshake |= kEstablishReplyBit;
        if (e.handshake & kEstablishCmdBit)
            establishRoot(e);
    } else if (e.state == 0 || e.state == 3) {
        establishRoot(e);
    }
    return 0;
}

uint32_t MmsSynchronizer::onEndCmd(const uint8_t* data, uint32_t)
{
    if (cnpParseEndCmd(data) != 0) {
        trace(1857, 0x80000001);
        return 0;
    }
    reply(PRM_END_REPLY, 0, nullptr);
    reset();
    return 0;
}

uint32_t MmsSynchronizer::onEndReply(const uint8_t* data, uint32_t size)
{
    uint32_t result = 0;
    cnpParseEndReply(data, size, &result);
    if (failed(result)) {
        trace(1886, result);
        reset();
        return 0;
    }
    if (phase_ == 4)
        reset();
    return 0;
}

uint32_t MmsSynchronizer::onTellRootNumCmd(const uint8_t* data, uint32_t size)
{
    uint32_t number = 0;
    if (cnpParseU16AndU32(data, size, &number) != 0)
        return 0;
    reply(PRM_TELLROOTNUM_REPLY, 0, nullptr);
    return 0;
}

uint32_t MmsSynchronizer::onResultOnly(const uint8_t* data, uint32_t size)
{
    uint32_t result = 0;
    cnpParseResult(data, size, &result);
    return 0;
}

uint32_t MmsSynchronizer::onTellRootIdCmd(const uint8_t* data, uint32_t size)
{
    uint32_t index = 0;
    const char* root = nullptr;
    if (cnpParseTellRootIdCmd(data, size, &index, &root) != 0)
        return 0;
    const uint32_t r = addRoot(root, true, false, false);
    if (failed(r))
        return 0;
    reply(PRM_TELLROOTID_REPLY, 0, nullptr);
    return 0;
}

uint32_t MmsSynchronizer::onReqRootNumCmd(const uint8_t* data, uint32_t size)
{
    if (cnpParseReqRootNumCmd(data, size) != 0)
        return 0;
    EspWriteBuffer b;
    uint32_t n = 0;
    if (prepareWriteBuffer(&b) == 0 && cnpMakeReqRootNumReply(&b, 0, localCount(), &n) == 0)
        sendFrame(&b, n);
    return 0;
}

uint32_t MmsSynchronizer::onReqRootNumReply(const uint8_t* data, uint32_t size)
{
    uint32_t result = 0, number = 0;
    if (cnpParseReqRootNumReply(data, size, &result, &number) != 0 || phase_ != 1)
        return 0;
    if (failed(result)) {
        trace(2043, result);
        return 0;
    }
    // No more roots are asked for than the table may hold.
    const uint32_t limit = cap();
    peerRootCount_ = number < limit ? number : limit;
    rootCounter_ = 0;
    if (peerRootCount_ == 0) {
        finishRootList();
        return 0;
    }
    EspWriteBuffer b;
    uint32_t n = 0;
    if (prepareWriteBuffer(&b) == 0 && cnpMakeReqRootIdCmd(&b, 0, &n) == 0) {
        sendFrame(&b, n);
        rootCounter_ = 1;
    }
    return 0;
}

uint32_t MmsSynchronizer::onReqRootIdCmd(const uint8_t* data, uint32_t size)
{
    uint32_t index = 0;
    if (cnpParseU16AndU32(data, size, &index) != 0)
        return 0;
    const MmsSyncRootEntry* entry = nullptr;
    uint32_t n = 0;
    for (const MmsSyncRootEntry& e : roots_) {
        if (!(e.flags & kLocal))
            continue;
        if (n++ == index) {
            entry = &e;
            break;
        }
    }
    EspWriteBuffer b;
    uint32_t length = 0;
    if (prepareWriteBuffer(&b) == 0 &&
        cnpMakeReqRootIdReply(&b, entry ? 0 : 0x80000003, index, entry ? entry->id : "", &length) == 0)
        sendFrame(&b, length);
    return 0;
}

uint32_t MmsSynchronizer::onReqRootIdReply(const uint8_t* data, uint32_t size)
{
    uint32_t result = 0, index = 0;
    const char* root = nullptr;
    if (cnpParseReqRootIdReply(data, size, &result, &index, &root) != 0 || phase_ != 1)
        return 0;
    if (failed(result)) {
        trace(2124, result);
        return 0;
    }
    if (failed(addRoot(root, true, false, false)))
        return 0;
    if (rootCounter_ >= peerRootCount_) {
        finishRootList();
        return 0;
    }
    EspWriteBuffer b;
    uint32_t n = 0;
    if (prepareWriteBuffer(&b) == 0 && cnpMakeReqRootIdCmd(&b, rootCounter_, &n) == 0) {
        sendFrame(&b, n);
        ++rootCounter_;
    }
    return 0;
}

uint32_t MmsSynchronizer::onTellStructureCmd(const uint8_t* data, uint32_t size)
{
    const char* root = nullptr;
    uint8_t structureEqual = 0, dataEqual = 0;
    const uint32_t parsed = cnpParseTellStructureCmd(data, size, facade_, &root, &structureEqual, &dataEqual);
    const int at = parsed == 0 ? findRoot(root) : -1;
    if (at >= 0 && roots_[size_t(at)].state == 2) {
        MmsSyncRootEntry& e = roots_[size_t(at)];
        e.timer = 0;
        addRoot(e.id, true, structureEqual != 0, false);
        if (!e.receives && !dataEqual && (e.flags & kLocal)) {
            EspWriteBuffer b;
            uint32_t n = 0;
            if (prepareWriteBuffer(&b) == 0 && sendRootDump(&b, &n, e.id, filterMode_ == 0 || filterMode_ == 1) == 0)
                sendFrame(&b, n);
        }
        return 0;
    }
    uint32_t result = 0;
    if (parsed != 0)
        result = 0x80000001;
    else if (at < 0 || !(roots_[size_t(at)].flags & kLocal))
        result = 0x80000003;
    else if (roots_[size_t(at)].state == 1 || roots_[size_t(at)].state == 3)
        result = 0x80000002;
    if (failed(result))
        trace(2198, result);
    EspWriteBuffer b;
    uint32_t n = 0;
    if (prepareWriteBuffer(&b) == 0 &&
        cnpMakeTellStructureReply(&b, result, root ? root : "", structureEqual, dataEqual, &n) == 0)
        sendFrame(&b, n);
    return 0;
}

uint32_t MmsSynchronizer::onTellStructureReply(const uint8_t* data, uint32_t size)
{
    uint32_t result = 0;
    const char* root = nullptr;
    uint8_t structureEqual = 0, dataEqual = 0;
    if (cnpParseTellStructureReply(data, size, &result, &root, &structureEqual, &dataEqual) != 0)
        return 0;
    const int at = findRoot(root);
    if (failed(result)) {
        trace(2293, result);
        if (isFatalSyncReply(result))
            return sendEnd();
        if (at < 0) {
            traceRoot(2298, root);
            return 0;
        }
        MmsSyncRootEntry& e = roots_[size_t(at)];
        if (e.state == 1) {
            e.state = 0;
            e.analysis = 1;
            evaluateAnalysis();
        } else if (e.state == 2) {
            failRoot(e);
        }
        return 0;
    }
    if (at < 0) {
        traceRoot(2298, root);
        return 0;
    }
    MmsSyncRootEntry& e = roots_[size_t(at)];
    if (e.state != 1)
        return 0;
    e.timer = 0;
    addRoot(e.id, true, structureEqual != 0, false);
    e.analysis = (structureEqual && dataEqual) ? 2 : 1;
    setRootState(e, 0);
    evaluateAnalysis();
    return 0;
}

} // namespace ComControl
