#include "LinkPluginAttachment.h"

#include <cstring>

#include "ConsoleTables.h"
#include "DevCtrlAbstractTask.h"
#include "Field.h"
#include "LinkPlugin.h"
#include "plfu_utilities.h"

namespace DeviceControl {

namespace {

// The parameter links' gain-compensation, GEQ-rack and oscillator-level links.
class StandinFactory : public ParameterProc::ILinkPluginFactory {
public:
    MMS::ILinkPlugin* create() override { return nullptr; }
    uint32_t destroy(MMS::ILinkPlugin** slot) override
    {
        if (slot) {
            delete *slot;
            *slot = nullptr;
        }
        return 0;
    }
};

ParameterProc::ILinkPluginFactory* factoryOf(LinkPluginFactoryKind kind)
{
    static StandinFactory gainCompensation, geqRack, oscillatorLevel;
    switch (kind) {
    case LinkPluginFactoryKind::GainCompensation: return &gainCompensation;
    case LinkPluginFactoryKind::GeqRack: return &geqRack;
    case LinkPluginFactoryKind::OscillatorLevel: return &oscillatorLevel;
    }
    return nullptr;
}

bool passes(const LinkPluginEntry& e, const char* filter)
{
    return filter == nullptr || e.name == nullptr || std::strncmp(e.name, filter, 24) == 0;
}

} // namespace

uint32_t findLinkPluginEntries(std::vector<LinkPluginEntry>* entries, const char* unitName, const char* memoryName,
                               uint32_t nameLength)
{
    uint32_t kind = 3;
    uint32_t r = 0;
    if (unitName && *unitName)
        r = plfu_unitTypeFromName(&kind, unitName);
    if (r != 0 || entries == nullptr || memoryName == nullptr)
        return r;
    // The table lists a memory's rows together: the first matching memory's rows.
    const char* matched = nullptr;
    for (const LinkPluginRow& row : kLinkPluginRows) {
        if (row.unitKind != kind || std::strncmp(row.memory, memoryName, nameLength) != 0
            || std::strlen(row.memory) != std::strlen(memoryName))
            continue;
        if (matched && std::strcmp(matched, row.memory) != 0)
            break;
        matched = row.memory;
        entries->push_back({nullptr, row.path, uint32_t(std::strlen(row.path) + 1), factoryOf(row.factory)});
    }
    return r;
}

uint32_t attachLinkPlugins(MMS::IField* field, const char* unitName, const char* memoryName, const char* filter,
                           std::vector<MMS::ILinkPlugin*>* plugins, std::vector<const LinkPluginEntry*>* used)
{
    static thread_local std::vector<LinkPluginEntry> entries;
    entries.clear();
    const uint32_t r = findLinkPluginEntries(&entries, unitName, memoryName,
                                             memoryName ? uint32_t(std::strlen(memoryName)) : 0);
    if (r != 0 || entries.empty() || field == nullptr)
        return r;
    for (const LinkPluginEntry& e : entries) {
        if (!passes(e, filter) || e.factory == nullptr)
            continue;
        MMS::ILinkPlugin* plugin = e.factory->create();
        if (plugin == nullptr)
            continue;
        if (field->attachLinkPlugin(plugin, nullptr, e.path, e.pathLength - 1) & 0x80000000u) {
            // Refused: the plug-in would be lost, so it goes back to its factory.
            e.factory->destroy(&plugin);
            continue;
        }
        if (plugins)
            plugins->push_back(plugin);
        if (used)
            used->push_back(&e);
    }
    return r;
}

uint32_t detachLinkPlugins(const std::vector<LinkPluginEntry>& entries, const char* filter,
                           std::vector<MMS::ILinkPlugin*>* plugins, MMS::IField* field)
{
    if (plugins == nullptr || entries.empty())
        return 0x80000002;
    for (size_t i = 0; i < entries.size() && i < plugins->size(); ++i) {
        if (!passes(entries[i], filter))
            continue;
        if (field == nullptr || (field->detachLinkPlugin(nullptr, entries[i].path, entries[i].pathLength - 1) & 0x80000000u))
            (*plugins)[i] = nullptr;
    }
    return 0;
}

uint32_t releaseLinkPlugins(std::vector<MMS::ILinkPlugin*>* plugins, const std::vector<LinkPluginEntry>& entries,
                            const char* filter)
{
    if (plugins == nullptr || entries.empty())
        return 0x80000002;
    uint32_t r = 0;
    for (size_t i = 0; i < entries.size() && i < plugins->size(); ++i)
        if (passes(entries[i], filter) && entries[i].factory)
            r = entries[i].factory->destroy(&(*plugins)[i]);
    return r;
}

uint32_t attachLinkPlugins(FieldTableEntry* entry, const char* unitName, const char* memoryName)
{
    if (entry == nullptr || entry->field == nullptr)
        return 0x80000002;
    std::vector<MMS::ILinkPlugin*> plugins;
    std::vector<const LinkPluginEntry*> used;
    const uint32_t r = attachLinkPlugins(entry->field, unitName, memoryName, nullptr, &plugins, &used);
    for (size_t i = 0; i < plugins.size(); ++i) {
        entry->linkPlugins.push_back(plugins[i]);
        entry->linkPluginPaths.push_back(used[i]->path);
    }
    return r;
}

uint32_t detachLinkPlugins(FieldTableEntry* entry)
{
    if (entry == nullptr)
        return 0x80000002;
    for (size_t i = 0; i < entry->linkPlugins.size(); ++i) {
        const char* path = entry->linkPluginPaths[i];
        if (entry->field)
            entry->field->detachLinkPlugin(nullptr, path, uint32_t(std::strlen(path)));
        delete static_cast<MMS::ILinkPlugin*>(entry->linkPlugins[i]);
    }
    entry->linkPlugins.clear();
    entry->linkPluginPaths.clear();
    return 0;
}

} // namespace DeviceControl
