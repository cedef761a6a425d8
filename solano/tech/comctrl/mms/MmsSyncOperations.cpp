// The operations of the parameter synchronizer (start, association, end,
// reset, time-outs) and the writers of its messages.
#include "MmsSynchronizer.h"

#include <cstring>

#include "comctrl_Factor.h"
#include "comctrl_Result.h"
#include "MmsSyncDetail.h"

namespace ComControl {

using detail::copyId;

namespace {

constexpr uint32_t kTimeout = 60000;
constexpr uint32_t kServerSingleRootTimeout = 240000;

} // namespace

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

} // namespace ComControl
