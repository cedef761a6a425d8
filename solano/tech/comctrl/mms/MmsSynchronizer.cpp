// Analysis, association, ending, time-outs and the message dispatch of the
// parameter synchronizer; the change transfer is in MmsChangeTransfer.cpp.
#include "MmsSynchronizer.h"

#include <cstring>

#include "comctrl_Factor.h"
#include "comctrl_Result.h"

namespace ComControl {

namespace {

constexpr uint32_t kTimeout = 60000;
constexpr uint32_t kServerSingleRootTimeout = 240000;
constexpr uint32_t kReplyRoom = 64;
constexpr int kEstablishReplyBit = 0x4000000;
constexpr int kEstablishCmdBit = 0x8000000;

void copyId(char* to, const char* from)
{
    std::memset(to, 0, 24);
    if (from)
        std::strncpy(to, from, 23);
}

} // namespace

uint32_t BlockFactorConverter::convert(uint32_t value)
{
    return factorOutgoing(serverSide_, own_, value);
}

uint32_t ArrayFactorConverter::convert(uint32_t value)
{
    uint8_t out = 0;
    factorOutgoingByte(&out, serverSide_, own_, value);
    return out;
}

uint32_t ArrayFactorConverter::convertIncoming(uint32_t value)
{
    FactorDecision d;
    d.force = force_;
    factorIncoming(&d, serverSide_, own_, value, false);
    return d.factor;
}

const MmsSynchronizer::DispatchRow MmsSynchronizer::kDispatch[24] = {
    {PRM_ASSOCIATE_CMD, &MmsSynchronizer::onAssociateCmd},
    {PRM_ASSOCIATE_REPLY, &MmsSynchronizer::onAssociateReply},
    {PRM_ESTABLISH_CMD, &MmsSynchronizer::onEstablishCmd},
    {PRM_ESTABLISH_REPLY, &MmsSynchronizer::onEstablishReply},
    {PRM_END_CMD, &MmsSynchronizer::onEndCmd},
    {PRM_END_REPLY, &MmsSynchronizer::onEndReply},
    {PRM_TELLROOTNUM_CMD, &MmsSynchronizer::onTellRootNumCmd},
    {PRM_TELLROOTNUM_REPLY, &MmsSynchronizer::onResultOnly},
    {PRM_TELLROOTID_CMD, &MmsSynchronizer::onTellRootIdCmd},
    {PRM_TELLROOTID_REPLY, &MmsSynchronizer::onResultOnly},
    {PRM_REQROOTNUM_CMD, &MmsSynchronizer::onReqRootNumCmd},
    {PRM_REQROOTNUM_REPLY, &MmsSynchronizer::onReqRootNumReply},
    {PRM_REQROOTID_CMD, &MmsSynchronizer::onReqRootIdCmd},
    {PRM_REQROOTID_REPLY, &MmsSynchronizer::onReqRootIdReply},
    {PRM_TELLSTRUCTURE_CMD, &MmsSynchronizer::onTellStructureCmd},
    {PRM_TELLSTRUCTURE_REPLY, &MmsSynchronizer::onTellStructureReply},
    {PRM_SETPRM_CMD, &MmsSynchronizer::onSetPrmCmd},
    {PRM_SETPRM_REPLY, &MmsSynchronizer::onTransferReply},
    {PRM_SETDUMP_CMD, &MmsSynchronizer::onSetDumpCmd},
    {PRM_SETDUMP_REPLY, &MmsSynchronizer::onTransferReply},
    {PRM_SETPRMARRAY_CMD, &MmsSynchronizer::onSetPrmArrayCmd},
    {PRM_SETPRMARRAY_REPLY, &MmsSynchronizer::onTransferReply},
    {PRM_SETFIELDDUMP_CMD, &MmsSynchronizer::onSetFieldDumpCmd},
    {PRM_SETFIELDDUMP_REPLY, &MmsSynchronizer::onTransferReply},
};

MmsSynchronizer::MmsSynchronizer()
{
    reset();
}

MmsSynchronizer::~MmsSynchronizer() = default;

uint32_t MmsSynchronizer::open(bool serverSide, IUnitComponentObserver* unit, int32_t unitId)
{
    setServerSide(serverSide);
    unit_ = unit;
    unitId_ = unitId;
    return 0;
}

uint32_t MmsSynchronizer::attach(const char* fieldId, IMemoryFacade* facade, const uint8_t* filter,
                                 uint32_t filterSize, const uint8_t* receiveFilter, uint32_t receiveFilterSize,
                                 uint32_t factor, uint8_t sendingDisabled, int filterMode,
                                 INotificationAdjuster* adjuster)
{
    if (phase_ != 0 || (fieldId && std::strlen(fieldId) > 24))
        return 0x80000000;
    const uint32_t r = setFrameSize(facade ? cnpMaxDumpMessageSize(facade) : 0);
    if (failed(r))
        return r;
    copyId(fieldId_, fieldId);
    facade_ = facade;
    filter_ = filter;
    filterSize_ = filter ? filterSize : 0;
    receiveFilter_ = receiveFilter;
    receiveFilterSize_ = receiveFilter ? receiveFilterSize : 0;
    setFactor(factor);
    sendingDisabled_ = sendingDisabled;
    filterMode_ = filterMode;
    adjuster_ = adjuster;
    revisionKnown_ = false;
    rootListRevision_ = 0;
    if (facade_)
        refreshRoots(true);
    return 0;
}

// ---- traces --------------------------------------------------------------------------------

void MmsSynchronizer::trace(int line, uint32_t code)
{
    print_message("MmsSync[%s][%d][%X]::L%d [ 0x%08X ]\n", fieldId_, unitId_, unsigned(uintptr_t(this) & 0xFFFFFFFF),
                  line, code);
}

void MmsSynchronizer::traceRoot(int line, const char* root)
{
    print_message("MmsSynchronizer[%s][%d][%X]::L%d [ %s ]\n", fieldId_, unitId_,
                  unsigned(uintptr_t(this) & 0xFFFFFFFF), line, root ? root : "");
}

void MmsSynchronizer::tracePair(int line, int a, int b)
{
    print_message("MmsSync[%s][%d][%X]::L%d [ %d, %d ]\n", fieldId_, unitId_, unsigned(uintptr_t(this) & 0xFFFFFFFF),
                  line, a, b);
}

void MmsSynchronizer::traceTag(int line)
{
    print_message("MmsSync[%s][%d][%X]::L%d\n", fieldId_, unitId_, unsigned(uintptr_t(this) & 0xFFFFFFFF), line);
}

// ---- root table ------------------------------------------------------------------------------

int MmsSynchronizer::findRoot(const char* id) const
{
    if (roots_.empty())
        return -1;
    if (id == nullptr || *id == '\0')
        return 0;
    for (size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i].id[0] && sameId(roots_[i].id, id))
            return int(i);
    return -1;
}

uint32_t MmsSynchronizer::localCount() const
{
    uint32_t n = 0;
    for (const MmsSyncRootEntry& e : roots_)
        n += (e.flags & kLocal) ? 1 : 0;
    return n;
}

uint32_t MmsSynchronizer::cap() const
{
    uint32_t count = 0;
    if (facade_)
        facade_->getRootNum(&count);
    return count + kPeerRootAllowance;
}

uint32_t MmsSynchronizer::addRoot(const char* id, bool fromPeer, bool structureEqual, bool pending)
{
    if (facade_ == nullptr)
        return 0x80000001;
    if (id == nullptr || *id == '\0')
        id = roots_.empty() ? "" : roots_[0].id;
    const int found = findRoot(id);
    if (found >= 0 && roots_[size_t(found)].id[0]) {
        MmsSyncRootEntry& e = roots_[size_t(found)];
        if (fromPeer) {
            e.flags |= kPeer;
            e.flags = uint8_t(structureEqual ? (e.flags | kStructureEqual) : (e.flags & ~kStructureEqual));
        } else {
            e.flags |= kLocal;
            if (pending)
                e.flags |= kMarked;
        }
        return 0;
    }
    if (*id == '\0')
        return 0x80000001;
    MmsSyncRootEntry* slot = nullptr;
    for (MmsSyncRootEntry& e : roots_) {
        if (e.id[0] == '\0') {
            slot = &e;
            break;
        }
    }
    if (slot == nullptr) {
        // A peer that names root after root cannot make the table grow
        // without bound.
        if (roots_.size() + 3 > cap())
            return 0x80000002;
        try {
            roots_.resize(roots_.size() + 3);
        } catch (...) {
            return 0x80000002;
        }
        for (MmsSyncRootEntry& e : roots_) {
            if (e.id[0] == '\0') {
                slot = &e;
                break;
            }
        }
    }
    *slot = MmsSyncRootEntry{};
    copyId(slot->id, id);
    slot->flags = fromPeer ? uint8_t(kPeer | (structureEqual ? kStructureEqual : 0)) : uint8_t(kLocal | kMarked);
    return 0;
}

void MmsSynchronizer::clearEntry(MmsSyncRootEntry& e)
{
    e = MmsSyncRootEntry{};
}

uint32_t MmsSynchronizer::refreshRoots(bool force)
{
    if (facade_ == nullptr)
        return 0x80000000;
    uint32_t revision = 0;
    if (failed(facade_->getRootListRevision(&revision)))
        return 0x80000000;
    if (!force && revisionKnown_ && revision == rootListRevision_)
        return 0;
    for (MmsSyncRootEntry& e : roots_)
        e.flags &= uint8_t(~kLocal);
    uint32_t count = 0;
    facade_->getRootNum(&count);
    if (!allRootsMode_) {
        if (count > 1)
            count = 1;
        if (roots_.empty())
            roots_.resize(1);
    }
    bool notReady = false;
    for (uint32_t i = 0; i < count; ++i) {
        char id[24] = {};
        if (failed(facade_->getRootId(id, i)))
            continue;
        const uint32_t r = facade_->attachRootChanges(id, 1);
        if (r == 0x80000004) {
            notReady = true;
            continue;
        }
        if (failed(r))
            continue;
        addRoot(id, false, false, r > 0);
    }
    for (MmsSyncRootEntry& e : roots_)
        if (e.id[0] && !(e.flags & kLocal))
            clearEntry(e);
    if (!notReady) {
        rootListRevision_ = revision;
        revisionKnown_ = true;
    }
    return 0;
}

uint32_t MmsSynchronizer::setAllRootsMode(int mode)
{
    if (mode == allRootsMode_)
        return 0;
    allRootsMode_ = mode;
    return refreshRoots(true);
}

void MmsSynchronizer::setRootState(MmsSyncRootEntry& e, int state)
{
    e.state = state;
    e.handshake = 0;
    e.timer = 0;
    if (sameId(e.id, retryRoot_))
        clearRetry();
    updateStatus();
}

void MmsSynchronizer::establishRoot(MmsSyncRootEntry& e)
{
    e.association = 2;
    e.flags |= kPeer;
    e.state = 0;
    e.handshake = 0;
    e.timer = 0;
    writer_ = nullptr;
    e.flags &= uint8_t(~kMarked);
    evaluateSynchronised();
}

void MmsSynchronizer::failRoot(MmsSyncRootEntry& e)
{
    e.association = 1;
    e.state = 0;
    e.handshake = 0;
    e.timer = 0;
    writer_ = nullptr;
    e.flags &= uint8_t(~kMarked);
    evaluateSynchronised();
}

bool MmsSynchronizer::hasEstablishedRoots() const
{
    if (status_ != 2)
        return false;
    for (const MmsSyncRootEntry& e : roots_)
        if ((e.flags & kLocal) && e.association == 2)
            return true;
    return false;
}

bool MmsSynchronizer::hasPendingRoots() const
{
    for (const MmsSyncRootEntry& e : roots_)
        if ((e.flags & kLocal) && (e.flags & kMarked))
            return true;
    return false;
}

bool MmsSynchronizer::knowsAllRoots() const
{
    uint32_t count = 0;
    if (facade_ == nullptr || failed(facade_->getRootNum(&count)) || roots_.empty())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        char id[24] = {};
        if (failed(facade_->getRootId(id, i)))
            return false;
        const int at = findRoot(id);
        if (at < 0 || !(roots_[size_t(at)].flags & kLocal))
            return false;
    }
    return true;
}

// ---- status ---------------------------------------------------------------------------------

void MmsSynchronizer::tellUnit()
{
    if (unit_)
        unit_->onComponentStateChanged(this);
}

void MmsSynchronizer::setStatus(int status, bool force)
{
    const int old = status_;
    status_ = status;
    if (status != old && (force || old == 0 || status == 0 || status == 2))
        tellUnit();
}

void MmsSynchronizer::updateStatus()
{
    int s = 0;
    if (synchronised_)
        s = 2;
    else if (phase_ == 1 || phase_ == 2)
        s = 3;
    else if (phase_ == 3)
        s = 1;
    else if (phase_ == 4)
        s = 4;
    setStatus(s, false);
}

void MmsSynchronizer::evaluateAnalysis()
{
    if (structureResult_ == 0)
        return;
    if (structureResult_ == 1) {
        analysisResult_ = 1;
    } else {
        int result = 2;
        for (const MmsSyncRootEntry& e : roots_) {
            if (!(e.flags & kLocal))
                continue;
            if (e.analysis == 0)
                return;
            if (e.analysis == 1) {
                result = 1;
                break;
            }
        }
        analysisResult_ = result;
    }
    phase_ = 0;
    phaseTimer_ = 0;
    updateStatus();
}

void MmsSynchronizer::evaluateSynchronised()
{
    if (!serverSide()) {
        for (const MmsSyncRootEntry& e : roots_)
            if ((e.flags & kLocal) && e.association == 0)
                return;
    }
    synchronised_ = 1;
    phase_ = 0;
    phaseTimer_ = 0;
    setStatus(2, false);
}

void MmsSynchronizer::finishRootList()
{
    int result = 2;
    for (const MmsSyncRootEntry& e : roots_) {
        if (e.id[0] == '\0')
            continue;
        const bool local = e.flags & kLocal, peer = e.flags & kPeer;
        if (local != peer)
            result = 1;
    }
    structureResult_ = result;
    phase_ = 2;
    phaseTimer_ = 0;
    const int old = status_;
    status_ = synchronised_ ? 2 : 3;
    if (status_ != old && (old == 0 || synchronised_))
        tellUnit();
}

void MmsSynchronizer::adaptMode(const char* rootId)
{
    const int mode = (rootId && *rootId) ? 1 : 0;
    if (mode != allRootsMode_)
        allRootsMode_ = mode;
    refreshRoots(true);
}

uint32_t MmsSynchronizer::write(Writer writer)
{
    writer_ = writer;
    return requestWrite();
}

// ---- operations ---------------------------------------------------------------------------------

uint32_t MmsSynchronizer::startSync()
{
    if (!isAttached())
        return 0x80000003;
    if (phase_ == 1 || phase_ == 2) {
        if (structureResult_ != 0) {
            bool any = false;
            for (const MmsSyncRootEntry& e : roots_)
                any = any || ((e.flags & kLocal) && e.analysis == 0 && e.state != 1);
            if (any)
                write(&MmsSynchronizer::writeTellStructure);
            evaluateAnalysis();
        }
        return 0;
    }
    refreshRoots(false);
    structureResult_ = 0;
    for (MmsSyncRootEntry& e : roots_)
        e.analysis = 0;
    analysisResult_ = 0;
    if (allRootsMode_) {
        peerRootCount_ = 0;
        rootCounter_ = 0;
        phase_ = 1;
        phaseTimer_ = 0;
        updateStatus();
        write(&MmsSynchronizer::writeRootList);
    } else {
        for (MmsSyncRootEntry& e : roots_)
            if (e.flags & kLocal)
                e.flags |= kPeer;
        structureResult_ = 2;
        phase_ = 2;
        phaseTimer_ = 0;
        updateStatus();
    }
    return 0;
}

uint32_t MmsSynchronizer::associateAll(bool receives)
{
    if (!isAttached())
        return 0x80000003;
    if (facade_ == nullptr)
        return 0x80000000;
    if (phase_ != 3) {
        refreshRoots(false);
        for (MmsSyncRootEntry& e : roots_)
            if (e.association == 1)
                e.association = 0;
        phase_ = 3;
        phaseTimer_ = 0;
        updateStatus();
    }
    for (MmsSyncRootEntry& e : roots_) {
        if (!(e.flags & kLocal) || e.association != 0 || e.state == 2)
            continue;
        e.receives = receives ? 1 : 0;
        copyId(currentRoot_, e.id);
        write(&MmsSynchronizer::writeAssociate);
    }
    evaluateSynchronised();
    return 0;
}

uint32_t MmsSynchronizer::establishAnalyzed()
{
    if (!isAttached())
        return 0x80000003;
    for (MmsSyncRootEntry& e : roots_) {
        if (!(e.flags & kLocal) || e.analysis == 0 || e.state == 3)
            continue;
        e.flags |= kPeer;
        copyId(currentRoot_, e.id);
        write(&MmsSynchronizer::writeEstablish);
    }
    evaluateSynchronised();
    return 0;
}

uint32_t MmsSynchronizer::markRoot(const char* rootId, bool receives)
{
    if (!isAttached())
        return 0x80000003;
    if (facade_ == nullptr)
        return 0x80000000;
    const int at = findRoot(rootId);
    if (at < 0 || !(roots_[size_t(at)].flags & kLocal))
        return 0x80000000;
    MmsSyncRootEntry& e = roots_[size_t(at)];
    e.receives = receives ? 1 : 0;
    e.association = 0;
    e.flags |= kMarked;
    return 0;
}

uint32_t MmsSynchronizer::markAllPending(bool receives)
{
    uint32_t r = 0;
    for (MmsSyncRootEntry& e : roots_)
        if ((e.flags & kLocal) && (e.flags & kMarked))
            r = markRoot(e.id, receives);
    return r;
}

uint32_t MmsSynchronizer::associateMarked()
{
    for (MmsSyncRootEntry& e : roots_) {
        if ((e.flags & (kLocal | kMarked)) != (kLocal | kMarked) || e.association != 0 || e.state == 2)
            continue;
        copyId(currentRoot_, e.id);
        write(&MmsSynchronizer::writeAssociate);
    }
    evaluateSynchronised();
    return 0;
}

uint32_t MmsSynchronizer::endSync()
{
    if (!isAttached())
        return 0x80000003;
    return write(&MmsSynchronizer::writeEnd);
}

uint32_t MmsSynchronizer::sendEnd()
{
    return write(&MmsSynchronizer::writeEnd);
}

uint32_t MmsSynchronizer::reset()
{
    for (MmsSyncRootEntry& e : roots_) {
        e.flags &= kLocal;
        e.state = e.handshake = 0;
        e.timer = 0;
        e.analysis = e.association = 0;
        e.receives = 0;
    }
    rootCounter_ = peerRootCount_ = 0;
    structureResult_ = analysisResult_ = 0;
    synchronised_ = 0;
    phase_ = 0;
    phaseTimer_ = 0;
    writer_ = nullptr;
    changeRoot_ = 0;
    clearRetry();
    const int old = status_;
    status_ = 0;
    if (old != 0)
        tellUnit();
    return 0;
}

uint32_t MmsSynchronizer::periodicHandle(uint32_t elapsed)
{
    const uint32_t limit = serverSide() && !allRootsMode_ ? kServerSingleRootTimeout : kTimeout;
    if (phase_ == 1 || phase_ == 4) {
        phaseTimer_ += elapsed;
        if (phaseTimer_ >= limit) {
            phaseTimer_ = 0;
            tracePair(852, phase_, int(limit));
            if (phase_ == 1) {
                phase_ = 0;
                updateStatus();
                writer_ = nullptr;
                structureResult_ = 1;
                evaluateAnalysis();
            } else {
                reset();
            }
        }
    }
    for (MmsSyncRootEntry& e : roots_) {
        if (e.state < 1 || e.state > 3)
            continue;
        e.timer += elapsed;
        if (e.timer < limit)
            continue;
        e.timer = 0;
        tracePair(884, e.state, int(limit));
        const int state = e.state;
        e.state = 0;
        writer_ = nullptr;
        if (state == 1) {
            e.analysis = 1;
            evaluateAnalysis();
        } else {
            e.association = 1;
            e.flags &= uint8_t(~kMarked);
            evaluateSynchronised();
        }
    }
    // A writer that met a full ring gets its turn again.
    if (writer_ && isAttached())
        requestWrite();
    return 0;
}

// ---- writers ----------------------------------------------------------------------------------

uint32_t MmsSynchronizer::onWritable(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more)
{
    if (writer_ == nullptr)
        return 0x80000000;
    if (buffer == nullptr || length == nullptr)
        return 0x80000001;
    *length = 0;
    uint8_t m = 0;
    const uint32_t r = (this->*writer_)(buffer, length, &m);
    if (more)
        *more = m;
    return (failed(r) && (r & 0xFFFF) == 3) ? 0x80000003 : 0;
}

uint32_t MmsSynchronizer::writeRootList(EspWriteBuffer* b, uint32_t* length, uint8_t* more)
{
    const uint32_t locals = localCount();
    uint32_t r = 0;
    if (rootCounter_ == 0) {
        r = cnpMakeTellRootNumCmd(b, locals, length);
    } else if (rootCounter_ <= locals) {
        uint32_t n = 0;
        const MmsSyncRootEntry* entry = nullptr;
        for (const MmsSyncRootEntry& e : roots_) {
            if (!(e.flags & kLocal))
                continue;
            if (++n == rootCounter_) {
                entry = &e;
                break;
            }
        }
        r = cnpMakeTellRootIdCmd(b, rootCounter_ - 1, entry ? entry->id : "", length);
    } else {
        r = cnpMakeReqRootNumCmd(b, length);
        if (r == 0) {
            writer_ = nullptr;
            rootCounter_ = 0;
            return 0;
        }
    }
    if (r == 0) {
        ++rootCounter_;
        *more = 1;
    }
    return r;
}

uint32_t MmsSynchronizer::writeTellStructure(EspWriteBuffer* b, uint32_t* length, uint8_t* more)
{
    MmsSyncRootEntry* next = nullptr;
    for (MmsSyncRootEntry& e : roots_) {
        if ((e.flags & kLocal) && e.analysis == 0 && e.state != 1) {
            next = &e;
            break;
        }
    }
    if (next == nullptr) {
        writer_ = nullptr;
        return 0;
    }
    const uint32_t r = cnpMakeTellStructureCmd(b, facade_, next->id, length);
    if (r != 0)
        return r;
    setRootState(*next, 1);
    *more = 1;
    return 0;
}

uint32_t MmsSynchronizer::writeAssociate(EspWriteBuffer* b, uint32_t* length, uint8_t* more)
{
    const int at = findRoot(currentRoot_);
    if (at < 0) {
        writer_ = nullptr;
        return 0x80000000;
    }
    MmsSyncRootEntry& e = roots_[size_t(at)];
    const uint32_t r = cnpMakeAssociateCmd(b, fieldId_, e.receives != 0, e.id, length);
    if (r != 0)
        return r;
    setRootState(e, 2);
    writer_ = &MmsSynchronizer::writeTellAndEstablish;
    *more = 1;
    return 0;
}

uint32_t MmsSynchronizer::writeTellAndEstablish(EspWriteBuffer* b, uint32_t* length, uint8_t* more)
{
    const int at = findRoot(currentRoot_);
    if (at < 0) {
        writer_ = nullptr;
        return 0x80000000;
    }
    MmsSyncRootEntry& e = roots_[size_t(at)];
    if ((e.handshake & 1) == 0) {
        const uint32_t r = cnpMakeTellStructureCmd(b, facade_, e.id, length);
        if (r != 0)
            return r;
        e.handshake |= 1;
        *more = 1;
        return 0;
    }
    const uint32_t r = cnpMakeEstablishCmd(b, e.id, length);
    if (r == 0)
        writer_ = nullptr;
    return r;
}

uint32_t MmsSynchronizer::writeEstablish(EspWriteBuffer* b, uint32_t* length, uint8_t*)
{
    const int at = findRoot(currentRoot_);
    if (at < 0) {
        writer_ = nullptr;
        return 0x80000000;
    }
    MmsSyncRootEntry& e = roots_[size_t(at)];
    const uint32_t r = cnpMakeEstablishCmd(b, e.id, length);
    if (r != 0)
        return r;
    setRootState(e, 3);
    writer_ = nullptr;
    return 0;
}

uint32_t MmsSynchronizer::writeEnd(EspWriteBuffer* b, uint32_t* length, uint8_t*)
{
    const uint32_t r = cnpMakeEndCmd(b, length);
    if (r != 0)
        return 0x80000003;
    phase_ = 4;
    phaseTimer_ = 0;
    writer_ = nullptr;
    updateStatus();
    return 0;
}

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
