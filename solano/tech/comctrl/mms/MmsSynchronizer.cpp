// Analysis, association, ending, time-outs and the message dispatch of the
// parameter synchronizer; the change transfer is in MmsChangeTransfer.cpp.
// The operations and writers are in MmsSyncOperations.cpp, what the peer
// sends in MmsSyncReceiving.cpp.
#include "MmsSynchronizer.h"

#include <cstring>

#include "comctrl_Factor.h"
#include "comctrl_Result.h"
#include "MmsSyncDetail.h"

namespace ComControl {

using detail::copyId;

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

} // namespace ComControl
