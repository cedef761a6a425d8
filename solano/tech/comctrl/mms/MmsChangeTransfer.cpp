// The data side of the parameter synchronizer: changes, ranges and dumps to
// the peer, the retry of a send that met a full ring, and what the peer sends.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ExportDataAccessor.h"
#include "FilterMerge.h"
#include "MmsSynchronizer.h"
#include "comctrl_Factor.h"
#include "comctrl_Result.h"
#include "olib_OVariant.h"

namespace ComControl {

namespace {

constexpr uint32_t kMaxRange = 255;
constexpr uint32_t kMaxRangeBytes = 1020;
constexpr uint32_t kMaxPathText = 120;

bool retryLater(uint32_t r)
{
    return failed(r) && (r & 0xFFFF) == 3;
}

// A peer that asked for paths gets the node as its path text, held in the
// caller's buffer; any other gets the ids. False when the path cannot be made.
bool addressNode(IMemoryFacade* facade, CnpAddress* a, char (&path)[kMaxPathText + 1], const char* root,
                 const uint32_t* ids, uint32_t levels, bool byPath)
{
    if (!byPath) {
        a->ids = ids;
        return true;
    }
    if (failed(facade->getPathText(path, sizeof path, root, ids, levels)))
        return false;
    a->path = path;
    return true;
}

// The parameter's type code to the item kind of its values; 0 for strings
// and floats, which do not travel as ranges.
uint8_t kindOfType(uint32_t type)
{
    switch (type) {
    case 1:
        return CNP_INT8;
    case 2:
        return CNP_INT16;
    case 4:
        return CNP_INT32;
    case 256:
    case 257:
        return CNP_UINT8;
    case 258:
        return CNP_UINT16;
    case 260:
        return CNP_UINT32;
    default:
        return 0;
    }
}

uint64_t rangeCount(const uint32_t* from, const uint32_t* to, uint32_t levels)
{
    uint64_t n = 1;
    for (uint32_t k = 0; k < levels; ++k) {
        if (to[k] < from[k])
            return 0;
        n *= uint64_t(to[k]) - from[k] + 1;
        if (n > 0xFFFFFFFFu)
            return n;
    }
    return n;
}

} // namespace

const uint8_t* MmsSynchronizer::valueFilter(uint32_t* size) const
{
    const bool on = filterMode_ == 0 || filterMode_ == 2 || filterMode_ == 3;
    *size = on ? filterSize_ : 0;
    return on ? filter_ : nullptr;
}

const uint8_t* MmsSynchronizer::dumpFilter(uint32_t* size) const
{
    const bool on = filterMode_ == 0 || filterMode_ == 2;
    *size = on ? filterSize_ : 0;
    return on ? filter_ : nullptr;
}

uint32_t MmsSynchronizer::notificationCode(bool initial)
{
    return adjuster_ ? adjuster_->adjust(serverSide(), unitId_, initial) : 0;
}

void MmsSynchronizer::clearRetry()
{
    retryKind_ = 0;
    retryLevels_ = 0;
    std::memset(retryIds_, 0, sizeof retryIds_);
    std::memset(retryFrom_, 0, sizeof retryFrom_);
    std::memset(retryTo_, 0, sizeof retryTo_);
    std::memset(retryRoot_, 0, sizeof retryRoot_);
}

bool MmsSynchronizer::filterSet(const uint8_t* filter, uint32_t size, const char* root, const uint32_t* ids,
                                const uint32_t* indices, uint32_t levels) const
{
    if (filter == nullptr || size == 0)
        return false;
    OVariant v;
    if (failed(mms_getExportedPrmById(&v, filter, size, root, ids, indices, levels)))
        return false;
    switch (v.getType()) {
    case OVariant::TYPE_INT:
    case OVariant::TYPE_UINT:
        return v.getInteger() != 0;
    case OVariant::TYPE_FLOAT:
        return v.getFloat() != 0.0f;
    case OVariant::TYPE_STRING:
        return v.getString() && v.getString()[0] != '\0';
    case OVariant::TYPE_BINARY:
        return v.getBinarySize() > 0 && v.getBinary()[0] != 0;
    default:
        return false;
    }
}

// ---- sending -----------------------------------------------------------------------------------

uint32_t MmsSynchronizer::sendChanges()
{
    if (facade_ == nullptr)
        return 0x80000000;
    if (sendingDisabled_ || retryKind_ != 0 || !isAttached())
        return 0;
    changeRoot_ = 0;
    return write(&MmsSynchronizer::writeChanges);
}

uint32_t MmsSynchronizer::writeChanges(EspWriteBuffer* b, uint32_t* length, uint8_t* more)
{
    uint32_t count = 0;
    if (facade_ == nullptr || failed(facade_->getRootNum(&count))) {
        writer_ = nullptr;
        return 0;
    }
    while (changeRoot_ < count) {
        char id[24] = {};
        const int at = failed(facade_->getRootId(id, changeRoot_)) ? -1 : findRoot(id);
        if (at < 0 || roots_[size_t(at)].association != 2 || !(roots_[size_t(at)].flags & kPeer)) {
            ++changeRoot_;
            continue;
        }
        const bool pathForm = !(roots_[size_t(at)].flags & kStructureEqual);
        uint32_t r = 0;
        *length = 0;
        if (facade_->hasDumpChanges(id)) {
            uint32_t ids[5] = {}, indices[5] = {}, levels = 0;
            r = facade_->getNextChangedNode(id, ids, indices, &levels);
            if (!failed(r))
                r = sendNodeDump(b, length, id, ids, indices, levels, pathForm);
        } else {
            r = sendChange(b, length, id, pathForm);
        }
        if (retryLater(r)) {
            std::strncpy(retryRoot_, id, 23);
            return r;
        }
        if (failed(r)) {
            ++changeRoot_;
            continue;
        }
        if (*length > 0) {
            *more = 1;
            return 0;
        }
    }
    writer_ = nullptr;
    changeRoot_ = 0;
    return 0;
}

uint32_t MmsSynchronizer::sendChange(EspWriteBuffer* b, uint32_t* length, const char* root, bool pathForm)
{
    OVariant value;
    uint8_t valueFactor = 0;
    uint32_t ids[5] = {}, indices[5] = {}, levels = 0;
    uint32_t r = facade_->getNextChangedPrm(&value, &valueFactor, root, ids, indices, &levels);
    if (failed(r))
        return r;
    uint32_t to[5];
    std::memcpy(to, indices, sizeof to);
    const int type = value.getType();
    if (levels > 0 && type != OVariant::TYPE_EMPTY && type != OVariant::TYPE_STRING) {
        // A run along the last level: the elements of one parameter that
        // changed after the first, at most 255 of them from the first on.
        const uint32_t last = levels - 1;
        uint32_t at[5];
        std::memcpy(at, indices, sizeof at);
        for (;;) {
            OVariant next;
            uint8_t nextFactor = 0;
            if (failed(facade_->getNextChangedElement(&next, &nextFactor, root, ids, at, levels)))
                break;
            bool sameBase = true;
            for (uint32_t k = 0; k < last; ++k)
                sameBase = sameBase && at[k] == indices[k];
            if (!sameBase || at[last] < indices[last] || at[last] - indices[last] + 1 > kMaxRange)
                break;
            to[last] = at[last];
        }
        if (to[last] != indices[last]) {
            r = sendRange(b, length, root, ids, indices, to, levels, pathForm);
            facade_->clearChanges(root, ids, indices, to, levels);
            return r;
        }
    }
    return sendValue(b, length, root, value, valueFactor, ids, indices, levels, pathForm);
}

uint32_t MmsSynchronizer::sendValue(EspWriteBuffer* b, uint32_t* length, const char* root, const OVariant& value,
                                    uint8_t valueFactor, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                                    bool pathForm)
{
    uint32_t filterSize = 0;
    const uint8_t* filter = valueFilter(&filterSize);
    if (filterSet(filter, filterSize, root, ids, indices, levels)) {
        *length = 0;
        return 0;
    }
    CnpSetPrmRequest request;
    request.command = PRM_SETPRM_CMD;
    request.value = &value;
    CnpAddress a;
    a.rootId = root;
    a.indices = indices;
    a.levels = levels;
    char path[kMaxPathText + 1] = {};
    if (!addressNode(facade_, &a, path, root, ids, levels, pathForm && levels > 0))
        return 0x80000000;
    const uint32_t r = cnpMakeSetPrmCmd(b, fieldId_, request, factorOutgoing(serverSide(), factor(), valueFactor),
                                        nullptr, a, length);
    if (retryLater(r)) {
        retryKind_ = 1;
        std::memcpy(retryIds_, ids, levels * sizeof(uint32_t));
        std::memcpy(retryFrom_, indices, levels * sizeof(uint32_t));
        retryLevels_ = levels;
        std::strncpy(retryRoot_, root, 23);
    } else {
        clearRetry();
    }
    return r;
}

uint32_t MmsSynchronizer::sendRange(EspWriteBuffer* b, uint32_t* length, const char* root, const uint32_t* ids,
                                    const uint32_t* from, const uint32_t* to, uint32_t levels, bool pathForm)
{
    const uint64_t count = rangeCount(from, to, levels);
    if (count == 0)
        return 0x80000001;
    uint32_t type = 0;
    if (failed(facade_->getPrmType(&type, root, ids, levels)))
        return 0x80000001;
    const uint8_t kind = kindOfType(type);
    const uint32_t width = kind & 0x0F;
    if (kind == 0 || count > kMaxRange || count * width > kMaxRangeBytes)
        return 0x80000001;
    uint8_t values[kMaxRangeBytes] = {};
    uint8_t factors[kMaxRange] = {};
    OVariantArray array(values, (kind & 0xF0) == 0x20 ? OVariant::TYPE_INT : OVariant::TYPE_UINT, width,
                        unsigned(count));
    uint32_t r = facade_->getPrmArrayById(&array, factors, root, ids, from, to, levels);
    if (failed(r))
        return r;
    uint32_t filterSize = 0;
    const uint8_t* filter = valueFilter(&filterSize);
    if (filterSet(filter, filterSize, root, ids, from, levels)) {
        *length = 0;
        return 0;
    }
    CnpAddress a;
    a.rootId = root;
    a.indices = from;
    a.last = to;
    a.levels = levels;
    char path[kMaxPathText + 1] = {};
    if (!addressNode(facade_, &a, path, root, ids, levels, pathForm))
        return 0x80000000;
    ArrayFactorConverter converter(serverSide(), factor());
    r = cnpMakeSetPrmArrayCmd(b, kind, values, uint32_t(count), factors, uint32_t(count), &converter, fieldId_, a,
                              length);
    if (retryLater(r)) {
        retryKind_ = 2;
        std::memcpy(retryIds_, ids, levels * sizeof(uint32_t));
        std::memcpy(retryFrom_, from, levels * sizeof(uint32_t));
        std::memcpy(retryTo_, to, levels * sizeof(uint32_t));
        retryLevels_ = levels;
        std::strncpy(retryRoot_, root, 23);
    } else {
        clearRetry();
    }
    return r;
}

uint32_t MmsSynchronizer::sendNodeDump(EspWriteBuffer* b, uint32_t* length, const char* root, const uint32_t* ids,
                                       const uint32_t* indices, uint32_t levels, bool pathForm)
{
    uint32_t filterSize = 0;
    const uint8_t* filter = dumpFilter(&filterSize);
    CnpSetPrmRequest request;
    request.command = PRM_SETDUMP_CMD;
    request.facade = facade_;
    request.filter = filter;
    request.filterLength = filterSize;
    CnpAddress a;
    a.rootId = root;
    a.indices = indices;
    a.levels = levels;
    char path[kMaxPathText + 1] = {};
    if (!addressNode(facade_, &a, path, root, ids, levels, pathForm && levels > 0))
        return 0x80000000;
    BlockFactorConverter converter(serverSide(), factor());
    const uint32_t r = cnpMakeSetDumpCmd(b, fieldId_, request, 0, &converter, a, length);
    if (retryLater(r) && retryKind_ == 0) {
        retryKind_ = 3;
        std::memcpy(retryIds_, ids, levels * sizeof(uint32_t));
        std::memcpy(retryFrom_, indices, levels * sizeof(uint32_t));
        retryLevels_ = levels;
        std::strncpy(retryRoot_, root, 23);
    } else if (!retryLater(r)) {
        clearRetry();
    }
    return r;
}

uint32_t MmsSynchronizer::sendRootDump(EspWriteBuffer* b, uint32_t* length, const char* root, bool withFilter)
{
    BlockFactorConverter converter(serverSide(), factor());
    return cnpMakeSetDumpCmdForRoot(b, facade_, withFilter ? filter_ : nullptr, withFilter ? filterSize_ : 0, 0,
                                    &converter, fieldId_, root, length);
}

uint32_t MmsSynchronizer::writeAllDumps(EspWriteBuffer*, uint32_t*, uint8_t*)
{
    const bool withFilter = filterMode_ == 0 || filterMode_ == 2;
    uint32_t count = 0;
    facade_->getRootNum(&count);
    for (uint32_t i = 0; i < count; ++i) {
        char id[24] = {};
        if (failed(facade_->getRootId(id, i)))
            continue;
        const int at = findRoot(id);
        if (at < 0 || roots_[size_t(at)].association != 2)
            continue;
        EspWriteBuffer b;
        uint32_t n = 0;
        if (prepareWriteBuffer(&b) != 0)
            return 0x80000003;
        const uint32_t r = sendRootDump(&b, &n, id, withFilter);
        if (failed(r))
            return retryLater(r) ? 0x80000003 : r == 0x80000002 ? 0x80000002 : 0;
        sendFrame(&b, n);
    }
    return 0;
}

uint32_t MmsSynchronizer::sendAllDumps()
{
    if (!isAttached())
        return 0x80000003;
    if (facade_ == nullptr)
        return 0x80000000;
    return writeAllDumps(nullptr, nullptr, nullptr);
}

uint32_t MmsSynchronizer::writeFieldDump(EspWriteBuffer*, uint32_t*, uint8_t*)
{
    uint32_t size = 0;
    if (failed(facade_->getDumpSizeFast(&size)) || size == 0)
        return 0x80000000;
    std::unique_ptr<uint8_t[]> dump(new (std::nothrow) uint8_t[size]);
    if (!dump)
        return 0x80000002;
    uint32_t written = 0;
    if (failed(facade_->exportDump(dump.get(), size, &written)))
        return 0x80000000;
    EspWriteBuffer b;
    uint32_t n = 0;
    if (prepareWriteBuffer(&b) != 0)
        return 0x80000003;
    const uint32_t r =
        cnpMakeSetFieldDumpCmd(&b, dump.get(), written, factorOutgoing(serverSide(), factor(), 0), fieldId_, &n);
    if (failed(r))
        return r;
    sendFrame(&b, n);
    for (MmsSyncRootEntry& e : roots_)
        if (e.flags & kLocal)
            e.flags &= uint8_t(~kMarked);
    return 0;
}

uint32_t MmsSynchronizer::sendFieldDump()
{
    if (facade_ == nullptr || (!serverSide() && !synchronised_))
        return 0x80000000;
    if (!isAttached())
        return 0x80000003;
    return writeFieldDump(nullptr, nullptr, nullptr);
}

uint32_t MmsSynchronizer::check(EspWriteBuffer* b, uint32_t* length, uint8_t* more)
{
    const int at = retryKind_ ? findRoot(retryRoot_) : -1;
    if (retryKind_ && at >= 0 && roots_[size_t(at)].association == 2 && facade_) {
        const bool pathForm = !(roots_[size_t(at)].flags & kStructureEqual);
        const std::string root = roots_[size_t(at)].id;
        const uint32_t ids[5] = {retryIds_[0], retryIds_[1], retryIds_[2], retryIds_[3], retryIds_[4]};
        const uint32_t from[5] = {retryFrom_[0], retryFrom_[1], retryFrom_[2], retryFrom_[3], retryFrom_[4]};
        const uint32_t to[5] = {retryTo_[0], retryTo_[1], retryTo_[2], retryTo_[3], retryTo_[4]};
        const uint32_t levels = retryLevels_;
        uint32_t r = 0;
        switch (retryKind_) {
        case 1: {
            OVariant value;
            uint8_t valueFactor = 0;
            r = facade_->getPrmById(&value, &valueFactor, root.c_str(), ids, from, levels);
            if (failed(r)) {
                clearRetry();
                return 0;
            }
            r = sendValue(b, length, root.c_str(), value, valueFactor, ids, from, levels, pathForm);
            break;
        }
        case 2:
            r = sendRange(b, length, root.c_str(), ids, from, to, levels, pathForm);
            break;
        default:
            clearRetry();
            r = sendNodeDump(b, length, root.c_str(), ids, from, levels, pathForm);
            break;
        }
        if (!failed(r))
            *more = 1;
        return retryLater(r) ? 0 : r;
    }
    if (retryKind_)
        clearRetry();
    if (writer_)
        return onWritable(b, length, more);
    return 0;
}

// ---- receiving ------------------------------------------------------------------------------------

uint32_t MmsSynchronizer::resolveAddress(const CnpParsedPrm& p, uint32_t* ids, uint32_t* levels)
{
    *levels = p.levels;
    if (p.path == nullptr) {
        std::memcpy(ids, p.ids, sizeof p.ids);
        return 0;
    }
    const size_t n = strnlen(p.path, kMaxPathText + 1);
    if (n > kMaxPathText)
        return 0x80000003;
    uint32_t found = 0;
    const char* root = p.rootId && *p.rootId ? p.rootId : (roots_.empty() ? nullptr : roots_[0].id);
    if (failed(facade_->getNodeIds(ids, &found, 5, root, p.path, uint32_t(n))) || found != p.levels)
        return 0x80000003;
    return 0;
}

uint32_t MmsSynchronizer::onSetPrmCmd(const uint8_t* data, uint32_t size)
{
    CnpParsedPrm p;
    OVariant value;
    if (cnpParseSetPrmCmd(data, size, &p, &value) != 0)
        return reply(PRM_SETPRM_REPLY, 0x80000001, nullptr);
    const int at = findRoot(p.rootId);
    if (!sameId(p.fieldId, fieldId_) || at < 0 || !(roots_[size_t(at)].flags & kLocal) || facade_ == nullptr)
        return reply(PRM_SETPRM_REPLY, 0x80000003, nullptr);
    MmsSyncRootEntry& e = roots_[size_t(at)];
    if (e.association != 2)
        return reply(PRM_SETPRM_REPLY, 0x80000002, nullptr);
    uint32_t ids[5] = {}, levels = 0;
    if (resolveAddress(p, ids, &levels) != 0)
        return reply(PRM_SETPRM_REPLY, 0x80000003, nullptr);
    FactorDecision d;
    factorIncoming(&d, serverSide(), factor(), receivedOrigin(p.factor), false);
    if (d.apply)
        facade_->setPrmById(value, e.id, ids, p.indices, levels, d.factor, d.force != 0, d.checker,
                            notificationCode(false));
    return 0;
}

uint32_t MmsSynchronizer::onSetDumpCmd(const uint8_t* data, uint32_t size)
{
    CnpParsedPrm p;
    if (cnpParseSetDumpCmd(data, size, &p) != 0)
        return reply(PRM_SETDUMP_REPLY, 0x80000001, nullptr);
    const int at = findRoot(p.rootId);
    if (!sameId(p.fieldId, fieldId_) || at < 0 || !(roots_[size_t(at)].flags & kLocal) || facade_ == nullptr)
        return reply(PRM_SETDUMP_REPLY, 0x80000003, nullptr);
    MmsSyncRootEntry& e = roots_[size_t(at)];
    const bool initial = e.state == 2 && e.receives;
    if (e.association != 2 && !initial)
        return reply(PRM_SETDUMP_REPLY, 0x80000002, nullptr);
    if (initial)
        e.timer = 0;
    uint32_t ids[5] = {}, levels = 0;
    if (resolveAddress(p, ids, &levels) != 0)
        return 0;
    FactorDecision d;
    factorIncoming(&d, serverSide(), factor(), receivedOrigin(p.factor), initial);
    if (!d.apply || p.data == nullptr || p.dataLength == 0)
        return 0;
    if (initial)
        facade_->prepareRootImport(e.id);
    const uint8_t* filter = p.filter;
    uint32_t filterLength = p.filterLength;
    std::unique_ptr<uint8_t[]> merged;
    if (receiveFilter_ && receiveFilterSize_) {
        uint32_t cutSize = 0;
        if (!failed(mms_getSubExportSizeById(&cutSize, receiveFilter_, receiveFilterSize_, e.id, ids, p.indices,
                                             levels, false, false)) &&
            cutSize && (p.filterLength == 0 || p.filterLength == cutSize)) {
            merged.reset(new (std::nothrow) uint8_t[cutSize]);
            uint32_t got = 0;
            if (merged &&
                !failed(mms_extractSubExportById(merged.get(), &got, cutSize, receiveFilter_, receiveFilterSize_,
                                                 e.id, ids, p.indices, levels, false, false)) &&
                got == cutSize &&
                (p.filterLength == 0 ||
                 !failed(MMS::FilterDataModifier::addFilters(merged.get(), cutSize, p.filter, p.filterLength)))) {
                filter = merged.get();
                filterLength = cutSize;
            }
        }
    }
    facade_->importDataById(p.data, p.dataLength, filter, filterLength, e.id, ids, p.indices, levels, d.factor,
                            d.force != 0, d.checker, notificationCode(initial));
    return 0;
}

uint32_t MmsSynchronizer::onSetPrmArrayCmd(const uint8_t* data, uint32_t size)
{
    CnpParsedPrm p;
    uint8_t kind = 0;
    uint8_t values[1024] = {};
    uint32_t count = 0;
    uint32_t factors[256] = {};
    ArrayFactorConverter converter(serverSide(), factor());
    if (cnpParseSetPrmArrayCmd(data, size, &p, &kind, values, sizeof values, &count, factors, 256, &converter) != 0)
        return reply(PRM_SETPRMARRAY_REPLY, 0x80000001, nullptr);
    const int at = findRoot(p.rootId);
    if (!sameId(p.fieldId, fieldId_) || at < 0 || !(roots_[size_t(at)].flags & kLocal) || facade_ == nullptr)
        return reply(PRM_SETPRMARRAY_REPLY, 0x80000003, nullptr);
    MmsSyncRootEntry& e = roots_[size_t(at)];
    const bool initial = e.state == 2 && e.receives;
    if (e.association != 2 && !initial)
        return reply(PRM_SETPRMARRAY_REPLY, 0x80000002, nullptr);
    if (initial)
        e.timer = 0;
    // The range the peer names must be exactly the values it sent.
    const uint32_t width = kind & 0x0F;
    const uint64_t span = rangeCount(p.indices, p.last, p.levels);
    if (p.levels == 0 || span != count || count > kMaxRange || uint64_t(width) * count > kMaxRangeBytes)
        return reply(PRM_SETPRMARRAY_REPLY, 0x80000001, nullptr);
    if (p.path && e.association != 2)
        return reply(PRM_SETPRMARRAY_REPLY, 0x80000003, nullptr);
    uint32_t ids[5] = {}, levels = 0;
    if (resolveAddress(p, ids, &levels) != 0)
        return reply(PRM_SETPRMARRAY_REPLY, 0x80000003, nullptr);
    const uint32_t cls = kind & 0xF0;
    if ((cls != 0x10 && cls != 0x20) || width == 0)
        return 0;
    FactorDecision d;
    factorIncoming(&d, serverSide(), factor(), factor(), initial);
    if (!d.apply)
        return 0;
    uint8_t bytes[256] = {};
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(receivedOrigin(factors[i]));
    OVariantArray array(values, cls == 0x20 ? OVariant::TYPE_INT : OVariant::TYPE_UINT, width, count);
    facade_->setPrmRangeById(array, e.id, ids, p.indices, p.last, levels, bytes, d.force != 0, d.checker,
                             notificationCode(initial));
    return 0;
}

uint32_t MmsSynchronizer::onSetFieldDumpCmd(const uint8_t* data, uint32_t size)
{
    const char* field = nullptr;
    uint32_t claimed = 0, announced = 0, count = 0;
    const uint8_t* compressed = nullptr;
    if (cnpParseSetFieldDumpCmd(data, size, &field, &claimed, &announced, &compressed, &count) != 0)
        return 0;
    if (!sameId(field, fieldId_) || facade_ == nullptr)
        return 0;
    if (!serverSide()) {
        if (!synchronised_) {
            traceTag(2857);
            return sendEnd();
        }
        // The whole field comes from the peer only where every root was
        // associated for this side to receive.
        for (const MmsSyncRootEntry& e : roots_)
            if ((e.flags & kLocal) && e.association == 2 && !e.receives)
                return 0;
    }
    if (compressed == nullptr || count == 0 || announced == 0)
        return 0;
    uint32_t local = 0;
    if (failed(facade_->getDumpSizeFast(&local)) || announced > local)
        return 0;
    std::unique_ptr<uint8_t[]> dump(new (std::nothrow) uint8_t[announced]);
    if (!dump)
        return 0;
    uint32_t actual = 0;
    if (decompressFromBuffer(dump.get(), &actual, announced, compressed, count) != 0 || actual != announced)
        return 0;
    FactorDecision d;
    factorIncoming(&d, serverSide(), factor(), receivedOrigin(claimed), false);
    if (d.apply)
        facade_->importDump(dump.get(), actual, receiveFilter_, receiveFilterSize_, d.factor, d.force != 0,
                            notificationCode(false));
    return 0;
}

uint32_t MmsSynchronizer::onTransferReply(const uint8_t* data, uint32_t size)
{
    uint32_t command = 0;
    cnpGetCommand(data, size, CNP_VERSION, &command, nullptr);
    uint32_t result = 0;
    if (cnpParseResult(data, size, &result) != 0 || !isFatalSyncReply(result))
        return 0;
    const int line = command == PRM_SETPRM_REPLY ? 2489
                     : command == PRM_SETDUMP_REPLY ? 2674
                     : command == PRM_SETPRMARRAY_REPLY ? 2817
                                                        : 2935;
    trace(line, result);
    return sendEnd();
}

} // namespace ComControl
