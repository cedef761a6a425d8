// The memories of the KX40 plug-in host over the registry's facades: the rack
// memory the host reads and writes, and the parameter views of the rack requests.
#include "PluginHostBackend.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "Broker.h"
#include "DevCtrlCommon.h"
#include "RackTypes.h"
#include "TaskBodies.h"
#include "callbacks/HostCallbacks.h"
#include "olib_OVariant.h"
#include "rack/HostBuilder.h"
#include "rack/RackController.h"
#include "requests/RackRequests.h"
#include "settings/Settings.h"
#include "PluginHostBackendDetail.h"

namespace DeviceControl {

using RackAddress = KestrelHost::MemoryAddress;
using KestrelHost::MemoryValue;
using KestrelHost::RackSlotRecord;
using KestrelHost::WriteOptions;

using detail::kFailed;
using detail::kMaxLevels;
using detail::kNoneLeft;

namespace {

const char* rootArg(const std::string& root)
{
    return root.empty() ? nullptr : root.c_str();
}

bool valid(const RackAddress& at)
{
    return !at.ids.empty() && at.ids.size() == at.indices.size() && at.ids.size() <= kMaxLevels;
}

// A value read from the memory, as text or as a number, the other left empty.
void keepValue(const OVariant& v, MemoryValue* value)
{
    if (v.getType() == OVariant::TYPE_STRING) {
        const char* text = v.getString();
        value->text = text ? text : "";
        value->number = 0;
    } else {
        value->number = v.getInteger();
        value->text.clear();
    }
}

int32_t readValue(IFacade* f, const std::string& root, const RackAddress& at, MemoryValue* value)
{
    if (!f || !value || !valid(at))
        return kFailed;
    OVariant v;
    const Result r = f->getPrmById(&v, nullptr, rootArg(root), at.ids.data(), at.indices.data(),
                                   uint32_t(at.ids.size()), false);
    if (r & 0x80000000u)
        return int32_t(r);
    keepValue(v, value);
    return 0;
}

} // namespace

// ---- the rack memory over a facade ----------------------------------------------------

int32_t FacadeRackMemory::getRootNum(uint32_t* count)
{
    return count ? int32_t(facade_->getRootNum(count)) : kFailed;
}

int32_t FacadeRackMemory::getRootId(uint32_t index, std::string* id)
{
    char text[24] = {};
    if (!id || (facade_->getRootId(text, index) & 0x80000000u))
        return kFailed;
    *id = std::string(text, strnlen(text, sizeof text));
    return 0;
}

int32_t FacadeRackMemory::getNodeIds(const std::string& root, const std::string& path, uint32_t maxLevels,
                                     std::vector<uint32_t>* ids)
{
    if (!ids || maxLevels == 0 || maxLevels > kMaxLevels)
        return kFailed;
    uint32_t found[kMaxLevels] = {};
    uint32_t levels = 0;
    const Result r = facade_->getNodeIds(found, &levels, maxLevels, rootArg(root), path.c_str(), uint32_t(path.size()));
    if ((r & 0x80000000u) || levels == 0 || levels > maxLevels)
        return (r & 0x80000000u) ? int32_t(r) : kFailed;
    ids->assign(found, found + levels);
    return 0;
}

int32_t FacadeRackMemory::testChangeFlag(const std::string& root, const RackAddress& at, bool clear, bool* flagged)
{
    if (!flagged)
        return kFailed;
    *flagged = false;
    uint8_t changed = 0;
    Result r = 0;
    if (at.ids.empty()) {
        // The root as a whole: any mark of the client below it. Its marks
        // are cleared element by element as the host takes them.
        r = facade_->checkChangedFlags(&changed, rootArg(root), nullptr, nullptr, 0, 0);
    } else {
        // A parameter element, or anything below a collection element; a
        // clear takes every mark of the range with it.
        if (!valid(at))
            return kFailed;
        r = facade_->checkChangedFlags(&changed, rootArg(root), at.ids.data(), at.indices.data(),
                                       uint32_t(at.ids.size()), clear ? 1 : 0);
    }
    if (r & 0x80000000u)
        return int32_t(r);
    *flagged = changed != 0;
    return 0;
}

int32_t FacadeRackMemory::clearChangeFlags(const std::string& root, const RackAddress& at)
{
    bool ignored = false;
    return testChangeFlag(root, at, true, &ignored);
}

int32_t FacadeRackMemory::isRootChanged(const std::string& root, bool* changed)
{
    if (!changed)
        return kFailed;
    bool flagged = false;
    const int32_t r = testChangeFlag(root, RackAddress{}, false, &flagged);
    if (r < 0)
        return r;
    *changed = flagged;
    return 0;
}

int32_t FacadeRackMemory::nextChangedElement(const std::string& root, const RackAddress* previous,
                                             RackAddress* next, MemoryValue* value)
{
    if (!next || !value)
        return kFailed;
    uint32_t ids[kMaxLevels] = {};
    uint32_t indices[kMaxLevels] = {};
    uint32_t levels = 0;
    if (previous && valid(*previous)) {
        levels = uint32_t(previous->ids.size());
        std::copy(previous->ids.begin(), previous->ids.end(), ids);
        std::copy(previous->indices.begin(), previous->indices.end(), indices);
    }
    OVariant v;
    const Result r =
        facade_->getNextChangedPrmById(&v, nullptr, ids, indices, &levels, kMaxLevels, rootArg(root), true);
    if (r == 0x80000007u || r == 0x80000008u)
        return kNoneLeft;
    if (r & 0x80000000u)
        return int32_t(r);
    next->ids.assign(ids, ids + levels);
    next->indices.assign(indices, indices + levels);
    keepValue(v, value);
    return 0;
}

int32_t FacadeRackMemory::getPrm(const std::string& root, const RackAddress& at, MemoryValue* value)
{
    return readValue(facade_, root, at, value);
}

int32_t FacadeRackMemory::getPrmArray(const std::string& root, const RackAddress& at, uint32_t count,
                                      uint32_t* values)
{
    if (!values || !valid(at))
        return kFailed;
    // The numbers run along the parameter itself when it is an array, else
    // along the collection that holds it ("Parameter/Value").
    uint32_t leafSize = 0;
    facade_->getArraySizeById(&leafSize, rootArg(root), at.ids.data(), uint32_t(at.ids.size()));
    const size_t level = leafSize > 1 || at.indices.size() < 2 ? at.indices.size() - 1 : at.indices.size() - 2;
    RackAddress element = at;
    for (uint32_t i = 0; i < count; ++i) {
        element.indices[level] = at.indices[level] + i;
        MemoryValue v;
        if (const int32_t r = readValue(facade_, root, element, &v); r < 0)
            return r;
        values[i] = v.number;
    }
    return 0;
}

int32_t FacadeRackMemory::write(const std::string& root, const RackAddress& at, const MemoryValue& value,
                                bool notify, const WriteOptions& options)
{
    if (!valid(at))
        return kFailed;
    // The element's own kind decides whether the text or the number is written.
    OVariant current;
    const Result read = facade_->getPrmById(&current, nullptr, rootArg(root), at.ids.data(), at.indices.data(),
                                            uint32_t(at.ids.size()), false);
    if (read & 0x80000000u)
        return int32_t(read);
    const OVariant v = current.getType() == OVariant::TYPE_STRING
                           ? OVariant(value.text.c_str(), uint32_t(value.text.size()))
                           : OVariant(value.number);
    const Result r = facade_->setPrmById(v, rootArg(root), at.ids.data(), at.indices.data(), uint32_t(at.ids.size()),
                                         notify, options.option, options.second, nullptr);
    return (r & 0x80000000u) ? int32_t(r) : 0;
}

int32_t FacadeRackMemory::setPrm(const std::string& root, const RackAddress& at, const MemoryValue& value)
{
    return write(root, at, value, false, WriteOptions{});
}

int32_t FacadeRackMemory::writePrm(const std::string& root, const RackAddress& at, const MemoryValue& value,
                                   const WriteOptions& options)
{
    // The host's own writes do not come back to it as changes.
    return write(root, at, value, false, options);
}

bool FacadeRackMemory::slotChild(const std::string& root, const RackAddress& slot, const char* child, uint32_t side,
                                 uint32_t number, RackAddress* at)
{
    if (slot.indices.size() < 2)
        return false;
    std::vector<uint32_t> ids;
    if (getNodeIds(root, std::string("CoralRack2/PlugIn/") + child, kMaxLevels, &ids) < 0)
        return false;
    at->ids = ids;
    at->indices.assign(ids.size(), 0);
    at->indices[0] = slot.indices[0];
    at->indices[1] = slot.indices[1];
    if (ids.size() >= 4)
        at->indices[2] = side;
    if (ids.size() >= 5)
        at->indices[3] = number;
    return true;
}

int32_t FacadeRackMemory::exportSlot(const std::string& root, const RackAddress& slot, RackSlotRecord* record)
{
    if (!record)
        return kFailed;
    RackAddress at;
    MemoryValue v;
    const auto read = [&](const char* child, uint32_t side, uint32_t number, bool required) -> int32_t {
        if (!slotChild(root, slot, child, side, number, &at))
            return required ? kFailed : 1;
        v = MemoryValue{};
        return readValue(facade_, root, at, &v);
    };
    int32_t r = 0;
    if ((r = read("PluginName", 0, 0, true)) < 0)
        return r;
    record->name = v.text;
    if ((r = read("SlotSize", 0, 0, true)) < 0)
        return r;
    record->slotSize = v.number;
    if ((r = read("ItemNum", 0, 0, true)) < 0)
        return r;
    record->itemNum = v.number;
    for (uint32_t side = 0; side < 2; ++side) {
        RackSlotRecord::Side& s = record->side[side];
        if ((r = read("LR/LibraryName", side, 0, true)) < 0)
            return r;
        s.libraryName = v.text;
        if ((r = read("LR/Bypass", side, 0, true)) < 0)
            return r;
        s.bypass = v.number;
        // A rack memory without tempo assignment has every side unassigned.
        s.tempoAssign = 0;
        if ((r = read("LR/TempoAssign", side, 0, false)) == 0)
            s.tempoAssign = v.number;
        if (!slotChild(root, slot, "LR/Parameter/Value", side, 0, &at))
            return kFailed;
        if ((r = getPrmArray(root, at, 64, s.values)) < 0)
            return r;
    }
    return 0;
}

int32_t FacadeRackMemory::importSlot(const std::string& root, const RackAddress& slot, const RackSlotRecord& record,
                                     const WriteOptions& options)
{
    RackAddress at;
    const auto put = [&](const char* child, uint32_t side, uint32_t number, MemoryValue v, bool required) -> int32_t {
        if (!slotChild(root, slot, child, side, number, &at))
            return required ? kFailed : 0;
        return write(root, at, v, false, options);
    };
    const auto number = [](uint32_t n) {
        MemoryValue v;
        v.number = n;
        return v;
    };
    const auto text = [](const std::string& t) {
        MemoryValue v;
        v.text = t;
        return v;
    };
    int32_t r = 0;
    // The sides first and the name last: a reader that sees the new name
    // finds the values that go with it.
    for (uint32_t side = 0; side < 2 && r >= 0; ++side) {
        const RackSlotRecord::Side& s = record.side[side];
        for (uint32_t i = 0; i < 64 && r >= 0; ++i)
            r = put("LR/Parameter/Value", side, i, number(s.values[i]), true);
        if (r >= 0)
            r = put("LR/Bypass", side, 0, number(s.bypass), true);
        if (r >= 0)
            r = put("LR/TempoAssign", side, 0, number(s.tempoAssign), false);
        if (r >= 0)
            r = put("LR/LibraryName", side, 0, text(s.libraryName), true);
    }
    if (r >= 0)
        r = put("SlotSize", 0, 0, number(record.slotSize), true);
    if (r >= 0)
        r = put("ItemNum", 0, 0, number(record.itemNum), true);
    if (r >= 0)
        r = put("PluginName", 0, 0, text(record.name), true);
    return r;
}

// The host reads the memory itself and takes each change mark as it acts on
// it: a snapshot would carry the marks over without clearing them in the
// memory, and a change written while a pass runs would be lost with the
// snapshot. A pass that meets a memory changing under it runs again.
int32_t FacadeRackMemory::swapLocalCopy(bool)
{
    return 0;
}

int32_t FacadeRackMemory::syncLocalCopy(uint32_t)
{
    return 0;
}

// ---- the memories as the rack requests see them -----------------------------------------

bool FacadeParameterView::place(const std::string& path, const std::vector<uint32_t>& indices, uint32_t* at) const
{
    if (!facade_ || path.empty())
        return false;
    size_t given = 0;
    uint32_t level = 0;
    for (size_t end = 0; end != std::string::npos; ++level) {
        end = path.find('/', end + 1);
        if (level == kMaxLevels)
            return false;
        uint32_t size = 0;
        const uint32_t length = uint32_t(end == std::string::npos ? path.size() : end);
        if (facade_->getArraySize(&size, nullptr, path.c_str(), length) & 0x80000000u)
            return false;
        at[level] = size > 1 && given < indices.size() ? indices[given++] : 0;
    }
    for (; level < kMaxLevels; ++level)
        at[level] = 0;
    return given == indices.size();
}

int32_t FacadeParameterView::read(const std::string& path, const std::vector<uint32_t>& indices, MemoryValue* value)
{
    uint32_t at[kMaxLevels];
    if (!value || !place(path, indices, at))
        return kFailed;
    OVariant v;
    const Result r = facade_->getPrm(&v, nullptr, nullptr, path.c_str(), uint32_t(path.size()), at, kMaxLevels, false);
    if (r & 0x80000000u)
        return int32_t(r);
    keepValue(v, value);
    return 0;
}

int32_t FacadeParameterView::write(const std::string& path, const std::vector<uint32_t>& indices,
                                   const MemoryValue& value, uint32_t option, uint32_t)
{
    uint32_t at[kMaxLevels];
    if (!place(path, indices, at))
        return kFailed;
    // The element's own kind decides what is written; a signed element takes
    // the number as the signed value it stands for.
    OVariant current;
    const uint32_t length = uint32_t(path.size());
    Result r = facade_->getPrm(&current, nullptr, nullptr, path.c_str(), length, at, kMaxLevels, false);
    if (r & 0x80000000u)
        return int32_t(r);
    OVariant v;
    switch (current.getType()) {
    case OVariant::TYPE_STRING:
        v = OVariant(value.text.c_str(), uint32_t(value.text.size()));
        break;
    case OVariant::TYPE_INT:
        v = OVariant(int(int32_t(value.number)));
        break;
    case OVariant::TYPE_FLOAT:
        v = OVariant(float(int32_t(value.number)));
        break;
    default:
        v = OVariant(static_cast<unsigned int>(value.number));
        break;
    }
    // Every other client of the memory hears of the change; the writer
    // itself does not.
    r = facade_->setPrm(v, nullptr, path.c_str(), length, at, kMaxLevels, false, option, 0, nullptr);
    return (r & 0x80000000u) ? int32_t(r) : 0;
}

int32_t FacadeParameterView::defaultOf(const std::string& path, const std::vector<uint32_t>& indices,
                                       MemoryValue* value)
{
    uint32_t at[kMaxLevels];
    if (!value || !place(path, indices, at))
        return kFailed;
    OVariant v;
    const Result r = facade_->getPrmDefault(&v, nullptr, path.c_str(), uint32_t(path.size()), at, kMaxLevels);
    if (r & 0x80000000u)
        return int32_t(r);
    keepValue(v, value);
    return 0;
}

int32_t FacadeParameterView::testChanged(const std::string& path, const std::vector<uint32_t>& indices,
                                         bool* flagged)
{
    uint32_t at[kMaxLevels];
    if (!flagged || !place(path, indices, at))
        return kFailed;
    *flagged = false;
    uint8_t changed = 0;
    const Result r = facade_->isChanged(&changed, nullptr, path.c_str(), uint32_t(path.size()), at, kMaxLevels, true);
    if (r & 0x80000000u)
        return int32_t(r);
    *flagged = changed != 0;
    return 0;
}

} // namespace DeviceControl
