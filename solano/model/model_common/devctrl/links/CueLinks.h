// The three link nodes that keep the cue (solo) logic told of settings held
// outside the cue stack's memory: sends-on-fader per course and its selected
// send strip ("Console" and "ConsoleSetup"), and the cue mode and cue target
// preference ("Setup"). The parameter-link framework makes them, sets their
// root and calls them; the small node interfaces they need are here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MemoryAddress.h"

class OVariant;

namespace MMS {
class IField;
}
namespace MMSFUNC {
class IFieldBroker;
}

namespace ParameterLink {

// The parameter a change reached: node ids and indices over levels.
struct ChangedAddress {
    const uint32_t* ids = nullptr;
    const uint32_t* indices = nullptr;
    uint32_t levels = 0;
};

// A node's watched addresses: the table of its kind, resolved in its root.
class MMSPluginAddressSet {
public:
    explicit MMSPluginAddressSet(uint32_t kind);
    virtual ~MMSPluginAddressSet() = default;
    uint32_t kind() const { return kind_; }
    // 0x80000000 without a root; fails only when no entry resolves.
    virtual uint32_t build(MMS::IField* root, const char* rootId);
    uint32_t count() const { return uint32_t(entries_.size()); }
    bool has(uint32_t entry) const { return entry < entries_.size() && entries_[entry].address.isBound(); }
    bool isEntry(uint32_t entry, const ChangedAddress& changed) const
    {
        return has(entry) && entries_[entry].address.matches(changed.ids, changed.levels);
    }
    const DeviceControl::MemoryAddress& address(uint32_t entry) const { return entries_[entry].address; }
    const char* path(uint32_t entry) const { return entries_[entry].path; }

private:
    struct Entry {
        const char* path;
        DeviceControl::MemoryAddress address;
    };
    uint32_t kind_;
    std::vector<Entry> entries_;
};

// The cue stack of the "Volatile" memory, as the cue nodes tell it.
class CueStack {
public:
    virtual ~CueStack() = default;
    virtual uint32_t setSendsOnFader(uint32_t course, bool on) = 0;
    virtual uint32_t changeSelectedSend(const OVariant& oldStrip, const OVariant& newStrip, uint32_t course) = 0;
};

class MMSPluginNode {
public:
    virtual ~MMSPluginNode() = default;
    void setRoot(MMS::IField* root, const char* rootId = nullptr)
    {
        root_ = root;
        rootId_ = rootId;
    }
    MMS::IField* root() const { return root_; }
    virtual uint32_t initialize() = 0;
    // flag non-zero: the change is not for nodes.
    virtual uint32_t onChange(const OVariant& newValue, const OVariant& oldValue, uint32_t flag,
                              const ChangedAddress& changed, uint32_t writeOption) = 0;

protected:
    MMS::IField* root_ = nullptr;
    const char* rootId_ = nullptr;
};

class MMSPluginNodeObserver {
public:
    virtual ~MMSPluginNodeObserver() = default;
    // Below 0: the observer failed.
    virtual int32_t nodeChanged(const OVariant& value, const char* path, uint32_t pathLength,
                                const ChangedAddress& changed) = 0;
};

class MMSPluginNodeSubject {
public:
    virtual ~MMSPluginNodeSubject() = default;
    void addObserver(MMSPluginNodeObserver* observer);
    void removeObserver(MMSPluginNodeObserver* observer);

protected:
    // The summed answers, negative when any observer failed.
    int32_t notifyObservers(const OVariant& value, const char* path, uint32_t pathLength,
                            const ChangedAddress& changed);
    std::vector<MMSPluginNodeObserver*> observers_;
};

// On "Console": sends-on-fader of a course switched.
class CueSOFConsole : public MMSPluginNode {
public:
    CueSOFConsole(MMSFUNC::IFieldBroker* fields, CueStack* cue) : fields_(fields), cue_(cue) {}
    uint32_t initialize() override;
    uint32_t onChange(const OVariant& newValue, const OVariant& oldValue, uint32_t flag, const ChangedAddress& changed,
                      uint32_t writeOption) override;

private:
    MMSFUNC::IFieldBroker* fields_;
    CueStack* cue_;
    std::unique_ptr<MMSPluginAddressSet> table_;
    DeviceControl::MemoryAddress setupStrip_;
};

// On "ConsoleSetup": the selected send strip of a course changed.
class CueSOF : public MMSPluginNode {
public:
    CueSOF(CueStack* cue, MMS::IField* console) : cue_(cue), console_(console) {}
    uint32_t initialize() override;
    uint32_t onChange(const OVariant& newValue, const OVariant& oldValue, uint32_t flag, const ChangedAddress& changed,
                      uint32_t writeOption) override;

private:
    CueStack* cue_;
    std::unique_ptr<MMSPluginAddressSet> table_;
    MMS::IField* console_;
    DeviceControl::MemoryAddress sendsOnFader_;
};

// On "Setup": the cue mode or the cue target preference changed.
class CueMode : public MMSPluginNode, public MMSPluginNodeSubject {
public:
    uint32_t initialize() override;
    uint32_t onChange(const OVariant& newValue, const OVariant& oldValue, uint32_t flag, const ChangedAddress& changed,
                      uint32_t writeOption) override;

private:
    std::unique_ptr<MMSPluginAddressSet> table_;
};

// Strict weak order of index arrays: a shorter array first, then element by element.
bool compareIndexArrays(const uint32_t* a, uint32_t aLength, const uint32_t* b, uint32_t bLength);
// Equality of two 20-byte keys.
bool compare20Bytes(const void* a, const void* b);

} // namespace ParameterLink
