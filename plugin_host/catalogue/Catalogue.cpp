#include "Catalogue.h"

#include <sys/stat.h>

#include <kestrel/Interfaces.h>

#include "loader/Paths.h"
#include "services/PluginHost.h"

namespace KestrelHost {
namespace {

using Kestrel::code;
using Kestrel::compose;

bool exists(const std::string& path)
{
    struct stat st {};
    return stat(toSlashPath(path).c_str(), &st) == 0;
}

// Reads a text of the given length through a zeroed buffer one longer; the
// text ends at its first zero byte.
template <class Read>
int32_t readText(uint32_t length, std::string* out, Read read)
{
    std::string buffer(size_t(length) + 1, '\0');
    const int32_t r = read(buffer.data(), length);
    if (r < 0)
        return r;
    *out = std::string(buffer.c_str());
    return r;
}

} // namespace

void CAvailablePluginInfo::detectEditors(const std::string& libraryPath, EditorRule rule)
{
    editorFlags = 0;
    const size_t first = libraryPath.find(".dll");
    if (first == std::string::npos)
        return;
    auto editor = [&](const char* suffix) {
        if (rule == EditorRule::Tq)
            return libraryPath.substr(0, first) + suffix + libraryPath.substr(first);
        return libraryPath.substr(0, libraryPath.size() - 4) + suffix + ".dll";
    };
    if (exists(editor("_GUI")))
        editorFlags |= 1;
    if (exists(editor("_GUI2")))
        editorFlags |= 4;
    if (rule == EditorRule::Kx40 && editorFlags == 0 &&
        exists(getParentPath(toSlashPath(libraryPath)) + "/" + kDefaultEditorName))
        editorFlags |= 8;
}

int32_t CAvailablePluginInfo::fillProperties(IKestrelPluginHost* host)
{
    properties.clear();
    if (!host)
        return code(0x80000001);
    uint32_t count = 0;
    int32_t r = host->descriptorOp4(&count);
    if (r < 0)
        return compose(r, 0x80000002);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t keyLength = 0;
        if ((r = host->descriptorOp5(i, &keyLength)) < 0)
            return compose(r, 0x80000003);
        std::string key;
        if ((r = readText(keyLength, &key, [&](char* b, uint32_t n) { return host->descriptorOp6(i, b, n); })) < 0)
            return compose(r, 0x80000004);
        uint32_t valueLength = 0;
        if ((r = host->getPropertyLength(key.c_str(), &valueLength)) < 0)
            return compose(r, 0x80000005);
        std::string value;
        if ((r = readText(valueLength, &value,
                          [&](char* b, uint32_t n) { return host->getProperty(key.c_str(), b, n); })) < 0)
            return compose(r, 0x80000006);
        bool replaced = false;
        for (auto& [k, v] : properties)
            if (k == key) {
                v = value;
                replaced = true;
            }
        if (!replaced)
            properties.emplace_back(key, value);
    }
    return 0;
}

int32_t CAvailablePluginInfo::fillParameterValues(IKestrelPluginHost* host)
{
    defaultValues.clear();
    if (!host)
        return code(0x80000001);
    uint32_t count = 0;
    int32_t r = host->getParameterCount(&count);
    if (r < 0)
        return compose(r, 0x80000002);
    defaultValues.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        if ((r = host->getParameterValue(int32_t(i), &value)) < 0)
            return compose(r, 0x80000003);
        defaultValues.push_back(value);
    }
    return 0;
}

int32_t CAvailablePluginInfo::fillChannelProperties(IKestrelPluginHost* host)
{
    channelNames.clear();
    if (!host)
        return code(0x80000001);
    uint32_t groups = 0;
    int32_t r = host->getConstantValue(&groups);
    if (r < 0)
        return compose(r, 0x80000002);
    channelNames.resize(groups);
    for (uint32_t g = 0; g < groups; ++g) {
        auto fillGroup = [&]() -> int32_t {
            uint32_t items = 0;
            int32_t rc = host->channelPropertyOp4(g, &items);
            if (rc < 0)
                return compose(rc, 0x80000002);
            channelNames[g].assign(items, {});
            for (uint32_t k = 0; k < items; ++k) {
                auto fillItem = [&]() -> int32_t {
                    uint32_t strings = 0;
                    int32_t ri = host->channelPropertyOp5(g, k, &strings);
                    if (ri < 0)
                        return compose(ri, 0x80000002);
                    for (uint32_t n = 0; n < strings; ++n) {
                        uint32_t length = 0;
                        if ((ri = host->channelPropertyOp6(g, k, n, &length)) < 0)
                            return compose(ri, 0x80000003);
                        std::string text;
                        if ((ri = readText(length, &text, [&](char* b, uint32_t l) {
                                 return host->channelPropertyOp7(g, k, n, b, l);
                             })) < 0)
                            return compose(ri, 0x80000004);
                        channelNames[g][k].push_back(text);
                    }
                    return 0;
                };
                if ((rc = fillItem()) < 0)
                    return compose(rc, 0x80000003);
            }
            return 0;
        };
        if ((r = fillGroup()) < 0)
            return compose(r, 0x80000003);
    }
    return 0;
}

int32_t CAvailablePluginInfo::fillEncoderAssigns(IKestrelPluginHost* host)
{
    encoderAssigns.clear();
    if (!host)
        return code(0x80000001);
    uint32_t entries = 0;
    int32_t r = host->encoderAssignOp4(&entries);
    if (r < 0)
        return compose(r, 0x80000002);
    encoderAssigns.resize(entries);
    for (uint32_t k = 0; k < entries; ++k) {
        auto fillEntry = [&]() -> int32_t {
            uint32_t size = 0;
            int32_t rc = host->encoderAssignOp5(k, &size);
            if (rc < 0)
                return compose(rc, 0x80000002);
            for (uint32_t n = 0; n < size; ++n) {
                uint32_t value = 0;
                if ((rc = host->encoderAssignOp6(k, n, &value)) < 0)
                    return compose(rc, 0x80000003);
                encoderAssigns[k].push_back(value);
            }
            return 0;
        };
        if ((r = fillEntry()) < 0)
            return compose(r, 0x80000003);
    }
    return 0;
}

int32_t CAvailablePluginInfo::init(const std::string& libraryPath, const std::string& pluginName, int32_t v1,
                                   int32_t v2, const std::shared_ptr<IKestrelPluginHost>& host, EditorRule rule,
                                   RackTableVariant variant)
{
    if (!exists(libraryPath))
        return compose(code(0x80000001), 0x80000001);
    path = libraryPath;
    name = pluginName;
    value1 = v1;
    value2 = v2;
    detectEditors(libraryPath, rule);
    int32_t r;
    if ((r = fillProperties(host.get())) < 0)
        return compose(r, 0x80000005);
    if ((r = fillParameterValues(host.get())) < 0)
        return compose(r, 0x80000006);
    if ((r = fillChannelProperties(host.get())) < 0)
        return compose(r, 0x80000007);
    if ((r = fillEncoderAssigns(host.get())) < 0)
        return compose(r, 0x80000008);
    if ((r = getPluginSlotCount(variant, name.c_str(), &tableValue)) < 0)
        return compose(compose(r, 0x80000001), 0x80000009);
    if ((r = getPluginPlacementKind(variant, name.c_str(), &tableByte)) < 0)
        return compose(compose(r, 0x80000002), 0x80000009);
    return 0;
}

int32_t Catalogue::addAvailablePlugin(const std::string& path, const std::string& name, int32_t value1,
                                      int32_t value2, const std::shared_ptr<IKestrelPluginHost>& host)
{
    auto info = std::make_shared<CAvailablePluginInfo>();
    const int32_t r = info->init(path, name, value1, value2, host, rule_, variant_);
    if (r < 0)
        return compose(r, 0x80000002);
    entries_.push_back(std::move(info));
    return 0;
}

int32_t Catalogue::findAvailablePluginByName(const std::string& name, size_t* index) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->name == name) {
            if (index)
                *index = i;
            return 0;
        }
    return code(0x80000003);
}

#define ENTRY_OR_FAIL(e)                \
    const auto e = entry(index);        \
    if (!e)                             \
        return code(0x80000001);

int32_t Catalogue::getPath(size_t index, std::string* out) const
{
    ENTRY_OR_FAIL(e)
    *out = e->path;
    return 0;
}
int32_t Catalogue::getName(size_t index, std::string* out) const
{
    ENTRY_OR_FAIL(e)
    *out = e->name;
    return 0;
}
int32_t Catalogue::getValues(size_t index, int32_t* value1, int32_t* value2) const
{
    ENTRY_OR_FAIL(e)
    *value1 = e->value1;
    *value2 = e->value2;
    return 0;
}
int32_t Catalogue::getEditorFlags(size_t index, uint32_t* out) const
{
    ENTRY_OR_FAIL(e)
    *out = e->editorFlags;
    return 0;
}
int32_t Catalogue::getParameterValues(size_t index, std::vector<uint32_t>* out) const
{
    ENTRY_OR_FAIL(e)
    *out = e->defaultValues;
    return 0;
}
int32_t Catalogue::getPropertyCount(size_t index, uint32_t* out) const
{
    ENTRY_OR_FAIL(e)
    *out = uint32_t(e->properties.size());
    return 0;
}
int32_t Catalogue::getPropertyKey(size_t index, size_t k, std::string* out) const
{
    ENTRY_OR_FAIL(e)
    if (k >= e->properties.size())
        return code(0x80000003);
    *out = e->properties[k].first;
    return 0;
}
int32_t Catalogue::getProperty(size_t index, const std::string& key, std::string* out) const
{
    ENTRY_OR_FAIL(e)
    for (const auto& [k, v] : e->properties)
        if (k == key) {
            *out = v;
            return 0;
        }
    return code(0x80000003);
}
int32_t Catalogue::getChannelItemCount(size_t index, size_t group, uint32_t* out) const
{
    ENTRY_OR_FAIL(e)
    if (group >= e->channelNames.size())
        return code(0x80000003);
    *out = uint32_t(e->channelNames[group].size());
    return 0;
}
int32_t Catalogue::getChannelStringCount(size_t index, size_t group, size_t item, uint32_t* out) const
{
    ENTRY_OR_FAIL(e)
    if (group >= e->channelNames.size() || item >= e->channelNames[group].size())
        return code(0x80000003);
    *out = uint32_t(e->channelNames[group][item].size());
    return 0;
}
int32_t Catalogue::getChannelString(size_t index, size_t group, size_t item, size_t n, std::string* out) const
{
    ENTRY_OR_FAIL(e)
    if (group >= e->channelNames.size() || item >= e->channelNames[group].size() ||
        n >= e->channelNames[group][item].size())
        return code(0x80000003);
    *out = e->channelNames[group][item][n];
    return 0;
}
int32_t Catalogue::getEncoderAssignCount(size_t index, uint32_t* out) const
{
    ENTRY_OR_FAIL(e)
    *out = uint32_t(e->encoderAssigns.size());
    return 0;
}
int32_t Catalogue::getEncoderAssignSize(size_t index, size_t entryIndex, uint32_t* out) const
{
    ENTRY_OR_FAIL(e)
    if (entryIndex >= e->encoderAssigns.size())
        return code(0x80000003);
    *out = uint32_t(e->encoderAssigns[entryIndex].size());
    return 0;
}
int32_t Catalogue::getEncoderAssignValue(size_t index, size_t entryIndex, size_t n, uint32_t* out) const
{
    ENTRY_OR_FAIL(e)
    if (entryIndex >= e->encoderAssigns.size() || n >= e->encoderAssigns[entryIndex].size())
        return code(0x80000003);
    *out = e->encoderAssigns[entryIndex][n];
    return 0;
}
int32_t Catalogue::getTableValue(size_t index, int32_t* out) const
{
    ENTRY_OR_FAIL(e)
    *out = e->tableValue;
    return e->tableValue == 0 ? code(0x80000013) : 0;
}
int32_t Catalogue::getTableFlag(size_t index, uint8_t* out) const
{
    ENTRY_OR_FAIL(e)
    *out = e->tableByte;
    return 0;
}

} // namespace KestrelHost
