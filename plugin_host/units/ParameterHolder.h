// A double-buffered copy of one plug-in's parameter values and change
// counters: writes stay pending until they are applied to the plug-in and
// committed, and the difference can be listed as the changed parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace KestrelHost {

class IKestrelPluginHost;

class CParameterHolder {
public:
    int32_t open(const std::shared_ptr<IKestrelPluginHost>& host);
    int32_t close();
    bool isOpen() const { return open_; }

    int32_t setValue(uint32_t index, uint32_t value, bool full);
    int32_t setValueAndApply(uint32_t index, uint32_t value, bool full);
    int32_t getValue(uint32_t index, uint32_t* value) const;
    int32_t setValues(uint32_t first, const uint32_t* source, uint32_t bytes, bool check);
    int32_t setValuesAndApply(uint32_t first, const uint32_t* source, uint32_t bytes, bool check);
    int32_t getValues(uint32_t first, uint32_t* destination, uint32_t bytes) const;
    int32_t applyAndListChanges(uint32_t kind, std::vector<uint32_t>* list);
    int32_t applyAndCommit(uint32_t kind);
    int32_t apply(uint32_t kind);
    int32_t commit();
    int32_t listChanges(bool all, std::vector<uint32_t>* list) const;

private:
    bool open_ = false;
    std::vector<uint32_t> committed_;
    std::vector<uint32_t> pending_;
    std::vector<uint32_t> committedCounters_;
    std::vector<uint32_t> pendingCounters_;
    std::shared_ptr<IKestrelPluginHost> host_;
};

} // namespace KestrelHost
