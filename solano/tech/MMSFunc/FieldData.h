// An exported copy of part of one MMS field: the packed export data of a
// whole root, of one subtree or of a range of elements, with the root id and
// the address it was taken from. Library contents keep one per field as the
// stored state of a library item; scene items and list caches keep them
// likewise. Elements are read and written in the data without a live field,
// and the data are imported back into a live field through a filter.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "address/MMSAddress.h"
#include "olib_OVariant.h"

namespace MMS {
class IField;
}

namespace MMSFUNC {

class AbstractFilter;

class FieldData {
public:
    static constexpr uint32_t kFailed = 0x80000000u;

    void clear()
    {
        rootId_.clear();
        address_.clear();
        data_.clear();
    }
    // Whole-root export data taken as they come (no field needed).
    uint32_t setData(const char* rootId, const void* bytes, uint32_t size)
    {
        if (!bytes && size)
            return kFailed;
        rootId_ = rootId ? rootId : "";
        address_.clear();
        const auto* p = static_cast<const uint8_t*>(bytes);
        data_.assign(p, p + size);
        return 0;
    }
    const uint8_t* getData() const { return data_.empty() ? nullptr : data_.data(); }
    uint8_t* getData() { return data_.empty() ? nullptr : data_.data(); }
    uint32_t getSize() const { return uint32_t(data_.size()); }
    bool hasData() const { return !data_.empty(); }
    const std::string& rootId() const { return rootId_; }
    const MMSAddress& address() const { return address_; }

    // --- filling ----------------------------------------------------------------
    // The data of the whole root or of an address; no bytes or a length of 0
    // change nothing (0). A null field fails.
    uint32_t setData(MMS::IField* field, const char* rootId, const void* bytes, uint32_t length);
    uint32_t setDataAt(MMS::IField* field, const char* rootId, const MMSAddress& address, const void* bytes,
                       uint32_t length);
    uint32_t setDataAtAddress(MMS::IField* field, const char* rootId, const MMSAddress& address, const void* bytes,
                              uint32_t length);
    uint32_t exportFrom(MMS::IField* field, const char* rootId);
    uint32_t exportAt(MMS::IField* field, const char* rootId, const MMSAddress& address, bool wholeLastLevel);
    uint32_t exportDefaultsAt(MMS::IField* field, const char* rootId, const MMSAddress& address,
                              bool wholeLastLevel);

    // --- back into a live field ---------------------------------------------------
    // Import flags: 16 lets the link plug-ins follow, 2 (unless raiseChange)
    // keeps the change trigger quiet, 1 forces the write.
    uint32_t importTo(MMS::IField* field, const char* rootId, const AbstractFilter* filter, uint32_t mode,
                      bool notifyLinks, bool raiseChange, bool force) const;
    uint32_t importToAddress(MMS::IField* field, const char* rootId, const MMSAddress& address,
                             const AbstractFilter* filter, uint32_t mode, bool notifyLinks, bool raiseChange,
                             bool force) const;

    // --- relabelling ----------------------------------------------------------------
    // Renames the node that the path (length bytes, the node's path in its
    // field) names in the held data to name, so that the data import by
    // name where that node is called so: the node sits in the data at the
    // whole path (data exported with its path) or is the data's top (a
    // subtree exported alone). Data where the node is not found, where a
    // sibling already has the name, or a name that cannot be a node name
    // (empty, with a "/", 24 bytes or more) are refused with nothing
    // changed. Only the node's name changes; the held address stays.
    uint32_t relabel(const char* name, const char* path, uint32_t length);

    // --- one element of the held data ----------------------------------------------
    OVariant getValue(const MMSAddress& element, uint32_t* result) const;
    uint32_t setValue(const MMSAddress& element, const OVariant& value);

private:
    uint32_t exportCommon(MMS::IField* field, const char* rootId, const MMSAddress& address, bool wholeLastLevel,
                          bool defaults);
    uint32_t importCommon(MMS::IField* field, const char* rootId, const MMSAddress& address,
                          const AbstractFilter* filter, uint32_t mode, bool notifyLinks, bool raiseChange,
                          bool force) const;
    // The element's ids and indices relative to the held address.
    bool relative(const MMSAddress& element, uint32_t* ids, uint32_t* indices, uint32_t* levels) const;

    std::string rootId_;
    MMSAddress address_;
    std::vector<uint8_t> data_;
};

// A field of one root (named name) with the tree of the template field's
// root; null when it cannot be made. Released with delete.
MMS::IField* createScratchField(MMS::IField* templateField, const char* templateRootId, const char* name);

} // namespace MMSFUNC
