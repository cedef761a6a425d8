// The catalogue of plug-ins that can be instantiated: one entry per plug-in
// library that loaded on trial and answered as a plug-in, filled from the
// live plug-in (properties, default values, channel properties, encoder
// assignments) and from the rack table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rules/RackTable.h"

namespace KestrelHost {

class IKestrelPluginHost;

// How a model's host finds the editor library of a plug-in: the KX40 host
// replaces the last four characters by "_GUI.dll" and knows a default
// editor; the TQ host inserts "_GUI" before the first ".dll" and has none.
enum class EditorRule { Kx40, Tq };

struct CAvailablePluginInfo {
    std::string path;
    std::string name;
    int32_t value1 = 0;
    int32_t value2 = 0;
    uint32_t editorFlags = 0; // 1 own "_GUI", 4 own "_GUI2", 8 default editor
    std::vector<uint32_t> defaultValues;
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<std::vector<std::vector<std::string>>> channelNames;
    std::vector<std::vector<uint32_t>> encoderAssigns;
    int32_t tableValue = 0; // slots taken in a rack; 0 when not listed
    uint8_t tableByte = 0;  // placement kind

    int32_t init(const std::string& path, const std::string& name, int32_t value1, int32_t value2,
                 const std::shared_ptr<IKestrelPluginHost>& host, EditorRule rule, RackTableVariant variant);
    void detectEditors(const std::string& path, EditorRule rule);
    int32_t fillProperties(IKestrelPluginHost* host);
    int32_t fillParameterValues(IKestrelPluginHost* host);
    int32_t fillChannelProperties(IKestrelPluginHost* host);
    int32_t fillEncoderAssigns(IKestrelPluginHost* host);
};

class Catalogue {
public:
    Catalogue(EditorRule rule, RackTableVariant variant) : rule_(rule), variant_(variant) {}

    // 0, or (rc << 4) | 0x80000002 when the entry could not be filled
    // (nothing is appended then).
    int32_t addAvailablePlugin(const std::string& path, const std::string& name, int32_t value1, int32_t value2,
                               const std::shared_ptr<IKestrelPluginHost>& host);
    void clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }
    // 0 and the index of the first exact match; 0x80000003 when none.
    int32_t findAvailablePluginByName(const std::string& name, size_t* index) const;

    // By catalogue index: 0x80000001 for an index past the end, 0x80000003
    // for a second-level index out of range.
    int32_t getPath(size_t index, std::string* out) const;
    int32_t getName(size_t index, std::string* out) const;
    int32_t getValues(size_t index, int32_t* value1, int32_t* value2) const;
    int32_t getEditorFlags(size_t index, uint32_t* out) const;
    int32_t getParameterValues(size_t index, std::vector<uint32_t>* out) const;
    int32_t getPropertyCount(size_t index, uint32_t* out) const;
    int32_t getPropertyKey(size_t index, size_t k, std::string* out) const;
    int32_t getProperty(size_t index, const std::string& key, std::string* out) const;
    int32_t getChannelItemCount(size_t index, size_t group, uint32_t* out) const;
    int32_t getChannelStringCount(size_t index, size_t group, size_t item, uint32_t* out) const;
    int32_t getChannelString(size_t index, size_t group, size_t item, size_t n, std::string* out) const;
    int32_t getEncoderAssignCount(size_t index, uint32_t* out) const;
    int32_t getEncoderAssignSize(size_t index, size_t entry, uint32_t* out) const;
    int32_t getEncoderAssignValue(size_t index, size_t entry, size_t n, uint32_t* out) const;
    // The value is stored even when 0; the result is then 0x80000013.
    int32_t getTableValue(size_t index, int32_t* out) const;
    int32_t getTableFlag(size_t index, uint8_t* out) const;

private:
    std::shared_ptr<const CAvailablePluginInfo> entry(size_t index) const
    {
        return index < entries_.size() ? entries_[index] : nullptr;
    }

    EditorRule rule_;
    RackTableVariant variant_;
    std::vector<std::shared_ptr<const CAvailablePluginInfo>> entries_;
};

} // namespace KestrelHost
