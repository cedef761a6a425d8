// Keeps one parameter memory (a field of roots) in step with the same field
// of a peer over one unit connection: analysis (root lists and digests),
// association (direction, digests, a whole-root dump when the data differ,
// establishment), change sending (single values, element ranges, node
// dumps) and the values, ranges and dumps the peer sends, under the factor
// rules.
//
// The same component runs at both ends. On this side (the client role) the
// peer never chooses what is associated or in which direction: association,
// establishment and whole-field dumps are taken only for roots the
// communication task asked for.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "MemoryFacade.h"
#include "UnitComponent.h"
#include "comctrl_CnpMessages.h"

namespace ComControl {

// Root and field ids are compared over their whole 24-byte field, as they
// travel in the synchronizer's messages; a null id reads as empty.
inline bool sameId(const char* a, const char* b)
{
    return std::strncmp(a ? a : "", b ? b : "", 24) == 0;
}

// A reply code that ends the whole synchronisation (busy and unknown root
// only fail the one root).
inline bool isFatalSyncReply(uint32_t r)
{
    return (r & 0x80000000u) && r != 0x80000002 && r != 0x80000003;
}

class INotificationAdjuster {
public:
    virtual uint32_t adjust(bool serverSide, int32_t unitId, bool initial) = 0;
    virtual ~INotificationAdjuster() = default;
};

struct MmsSyncRootEntry {
    char id[24] = {};
    uint8_t flags = 0;
    int state = 0;
    int handshake = 0;
    uint32_t timer = 0;
    int analysis = 0;
    int association = 0;
    uint8_t receives = 0;
};

class BlockFactorConverter : public IPacketDataConverter {
public:
    BlockFactorConverter(bool serverSide, uint32_t own) : serverSide_(serverSide), own_(own) {}
    uint32_t getDataSize() override { return 4; }
    uint32_t convert(uint32_t value) override;
    uint32_t convertIncoming(uint32_t value) override { return value; }

private:
    bool serverSide_;
    uint32_t own_;
};

class ArrayFactorConverter : public IPacketDataConverter {
public:
    ArrayFactorConverter(bool serverSide, uint32_t own) : serverSide_(serverSide), own_(own) {}
    uint32_t getDataSize() override { return 4; }
    uint32_t convert(uint32_t value) override;
    uint32_t convertIncoming(uint32_t value) override;

private:
    bool serverSide_;
    uint32_t own_;
    uint8_t force_ = 0;
};

class MmsSynchronizer : public UnitComponent {
public:
    static constexpr uint8_t kLocal = 0x40;
    static constexpr uint8_t kPeer = 0x20;
    static constexpr uint8_t kMarked = 0x02;
    static constexpr uint8_t kStructureEqual = 0x01;
    // Entries beyond the local roots that a peer may add by naming them.
    static constexpr uint32_t kPeerRootAllowance = 256;

    MmsSynchronizer();
    ~MmsSynchronizer() override;

    uint32_t open(bool serverSide, IUnitComponentObserver* unit, int32_t unitId);
    uint32_t attach(const char* fieldId, IMemoryFacade* facade, const uint8_t* filter, uint32_t filterSize,
                    const uint8_t* receiveFilter, uint32_t receiveFilterSize, uint32_t factor, uint8_t sendingDisabled,
                    int filterMode, INotificationAdjuster* adjuster);
    IMemoryFacade* getFacade() const { return facade_; }
    uint32_t startSync();
    uint32_t associateAll(bool receives);
    uint32_t establishAnalyzed();
    uint32_t markRoot(const char* rootId, bool receives);
    uint32_t markAllPending(bool receives);
    uint32_t associateMarked();
    uint32_t endSync();
    uint32_t sendAllDumps();
    uint32_t sendFieldDump();
    uint32_t sendChanges();
    uint32_t refreshRoots(bool force);
    uint32_t setAllRootsMode(int mode);
    int getStatus() const { return status_; }
    int getAnalysisResult() const { return analysisResult_; }
    int getPhase() const { return phase_; }
    bool isSynchronised() const { return synchronised_ != 0; }
    bool hasEstablishedRoots() const;
    bool hasPendingRoots() const;
    bool knowsAllRoots() const;
    const char* fieldId() const { return fieldId_; }
    const std::vector<MmsSyncRootEntry>& roots() const { return roots_; }
    int retryKind() const { return retryKind_; }

    uint32_t periodicHandle(uint32_t elapsedMs) override;
    uint32_t reset() override;
    uint32_t onWritable(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more) override;
    uint32_t onPacket(EspWriteBuffer* buffer, uint32_t* length, const uint8_t* data, uint32_t dataLength,
                      uint32_t* flags) override;
    uint32_t check(EspWriteBuffer* buffer, uint32_t* length, uint8_t* more) override;

private:
    using Writer = uint32_t (MmsSynchronizer::*)(EspWriteBuffer*, uint32_t*, uint8_t*);
    using Handler = uint32_t (MmsSynchronizer::*)(const uint8_t*, uint32_t);

    // root table
    int findRoot(const char* id) const;
    uint32_t addRoot(const char* id, bool fromPeer, bool structureEqual, bool pending);
    uint32_t localCount() const;
    void setRootState(MmsSyncRootEntry& e, int state);
    void establishRoot(MmsSyncRootEntry& e);
    void failRoot(MmsSyncRootEntry& e);
    void clearEntry(MmsSyncRootEntry& e);
    uint32_t cap() const;

    // phases and status
    void updateStatus();
    void setStatus(int status, bool force);
    void tellUnit();
    void evaluateAnalysis();
    void evaluateSynchronised();
    void finishRootList();
    void adaptMode(const char* rootId);
    uint32_t write(Writer writer);

    // writers
    uint32_t writeRootList(EspWriteBuffer*, uint32_t*, uint8_t*);
    uint32_t writeTellStructure(EspWriteBuffer*, uint32_t*, uint8_t*);
    uint32_t writeAssociate(EspWriteBuffer*, uint32_t*, uint8_t*);
    uint32_t writeTellAndEstablish(EspWriteBuffer*, uint32_t*, uint8_t*);
    uint32_t writeEstablish(EspWriteBuffer*, uint32_t*, uint8_t*);
    uint32_t writeEnd(EspWriteBuffer*, uint32_t*, uint8_t*);
    uint32_t writeChanges(EspWriteBuffer*, uint32_t*, uint8_t*);
    uint32_t writeAllDumps(EspWriteBuffer*, uint32_t*, uint8_t*);
    uint32_t writeFieldDump(EspWriteBuffer*, uint32_t*, uint8_t*);
    uint32_t sendEnd();

    // change sending
    bool filterSet(const uint8_t* filter, uint32_t size, const char* root, const uint32_t* ids,
                   const uint32_t* indices, uint32_t levels) const;
    uint32_t sendChange(EspWriteBuffer* b, uint32_t* length, const char* root, bool pathForm);
    uint32_t sendValue(EspWriteBuffer* b, uint32_t* length, const char* root, const OVariant& value, uint8_t factor,
                       const uint32_t* ids, const uint32_t* indices, uint32_t levels, bool pathForm);
    uint32_t sendRange(EspWriteBuffer* b, uint32_t* length, const char* root, const uint32_t* ids,
                       const uint32_t* from, const uint32_t* to, uint32_t levels, bool pathForm);
    uint32_t sendNodeDump(EspWriteBuffer* b, uint32_t* length, const char* root, const uint32_t* ids,
                          const uint32_t* indices, uint32_t levels, bool pathForm);
    uint32_t sendRootDump(EspWriteBuffer* b, uint32_t* length, const char* root, bool withFilter);
    void clearRetry();
    uint32_t notificationCode(bool initial);
    const uint8_t* valueFilter(uint32_t* size) const;
    const uint8_t* dumpFilter(uint32_t* size) const;

    // receiving
    uint32_t reply(uint32_t command, uint32_t result, const char* rootId);
    uint32_t onAssociateCmd(const uint8_t*, uint32_t);
    uint32_t onAssociateReply(const uint8_t*, uint32_t);
    uint32_t onEstablishCmd(const uint8_t*, uint32_t);
    uint32_t onEstablishReply(const uint8_t*, uint32_t);
    uint32_t onEndCmd(const uint8_t*, uint32_t);
    uint32_t onEndReply(const uint8_t*, uint32_t);
    uint32_t onTellRootNumCmd(const uint8_t*, uint32_t);
    uint32_t onResultOnly(const uint8_t*, uint32_t);
    uint32_t onTellRootIdCmd(const uint8_t*, uint32_t);
    uint32_t onReqRootNumCmd(const uint8_t*, uint32_t);
    uint32_t onReqRootNumReply(const uint8_t*, uint32_t);
    uint32_t onReqRootIdCmd(const uint8_t*, uint32_t);
    uint32_t onReqRootIdReply(const uint8_t*, uint32_t);
    uint32_t onTellStructureCmd(const uint8_t*, uint32_t);
    uint32_t onTellStructureReply(const uint8_t*, uint32_t);
    uint32_t onSetPrmCmd(const uint8_t*, uint32_t);
    uint32_t onSetDumpCmd(const uint8_t*, uint32_t);
    uint32_t onSetPrmArrayCmd(const uint8_t*, uint32_t);
    uint32_t onSetFieldDumpCmd(const uint8_t*, uint32_t);
    uint32_t onTransferReply(const uint8_t*, uint32_t);
    struct DispatchRow {
        uint32_t command;
        Handler handler;
    };
    static const DispatchRow kDispatch[24];
    uint32_t resolveAddress(const CnpParsedPrm& p, uint32_t* ids, uint32_t* levels);

    void trace(int line, uint32_t code);
    void traceRoot(int line, const char* root);
    void tracePair(int line, int a, int b);
    void traceTag(int line);

    IUnitComponentObserver* unit_ = nullptr;
    INotificationAdjuster* adjuster_ = nullptr;
    IMemoryFacade* facade_ = nullptr;
    uint32_t rootListRevision_ = 0;
    bool revisionKnown_ = false;
    char fieldId_[24] = {};
    const uint8_t* filter_ = nullptr;
    uint32_t filterSize_ = 0;
    const uint8_t* receiveFilter_ = nullptr;
    uint32_t receiveFilterSize_ = 0;
    int filterMode_ = 0;
    uint8_t sendingDisabled_ = 0;
    int phase_ = 0;
    uint32_t rootCounter_ = 0;
    uint32_t peerRootCount_ = 0;
    uint32_t phaseTimer_ = 0;
    int structureResult_ = 0;
    int analysisResult_ = 0;
    uint8_t synchronised_ = 0;
    int status_ = 0;
    std::vector<MmsSyncRootEntry> roots_;
    Writer writer_ = nullptr;
    char currentRoot_[24] = {};
    int32_t unitId_ = -1;
    uint32_t retryIds_[5] = {};
    uint32_t retryFrom_[5] = {};
    uint32_t retryTo_[5] = {};
    uint32_t retryLevels_ = 0;
    char retryRoot_[24] = {};
    int retryKind_ = 0;
    int allRootsMode_ = 1;
    uint32_t changeRoot_ = 0;
};

} // namespace ComControl
