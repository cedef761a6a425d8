#include "Settings.h"

#include <cstdlib>
#include <set>
#include <vector>

#include "fsw.h"

namespace UIComponents {

namespace {

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::string environment(const std::string& name)
{
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

} // namespace

Settings::~Settings()
{
    values_.clear();
}

uint32_t Settings::setValue(const std::string& key, const std::string& value)
{
    values_[key] = value;
    return 0;
}

std::string Settings::getValue(const std::string& key) const
{
    const auto it = values_.find(key);
    if (it == values_.end())
        return environment(key);
    std::string text = it->second;
    std::set<std::string> substituted;
    while (text.size() <= 254) {
        const size_t open = text.find("$(");
        if (open == std::string::npos)
            break;
        const size_t close = text.find(')', open + 2);
        const std::string name = text.substr(open + 2, close == std::string::npos ? std::string::npos : close - open - 2);
        if (!substituted.insert(name).second)
            break;
        const auto ref = values_.find(name);
        const std::string replacement = ref != values_.end() ? ref->second : environment(name);
        text.replace(open, close == std::string::npos ? std::string::npos : close - open + 1, replacement);
    }
    return text;
}

uint32_t Settings::load(const char* path)
{
    uint32_t size = 0;
    if (path == nullptr || fsw_getSize(&size, path) != 0 || size == 0)
        return 0x80000000;
    int32_t handle = FSW_INVALID_HANDLE;
    if (fsw_open(&handle, path, FSW_MODE_READ | FSW_MODE_EXISTING) != 0)
        return 0x80000000;
    std::vector<char> buffer(size_t(size) + 1, '\0');
    uint32_t read = 0;
    const uint32_t r = fsw_read(buffer.data(), &read, size, &handle);
    fsw_close(&handle);
    if (r != 0 || read == 0)
        return 0x80000000;
    return loadText(buffer.data(), read);
}

uint32_t Settings::loadText(const char* data, size_t size)
{
    if (data == nullptr)
        return 0x80000000;
    const std::string text(data, size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#' || line.find('=') == std::string::npos)
            continue;
        const size_t eq = line.find('=');
        const size_t next = line.find('=', eq + 1);
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1));
        // A blank key or value stores nothing.
        if (!key.empty() && !value.empty())
            setValue(key, value);
    }
    return 0;
}

uint32_t Settings::save(const char* path) const
{
    int32_t handle = FSW_INVALID_HANDLE;
    const uint32_t r = fsw_open(&handle, path, FSW_MODE_WRITE | FSW_MODE_ALWAYSNEW);
    if (r != 0)
        return r;
    for (const auto& [key, value] : values_) {
        const std::string line = key + " = " + value + "\n";
        uint32_t written = 0;
        fsw_write(line.data(), &written, uint32_t(line.size()), &handle);
    }
    fsw_close(&handle);
    return 0;
}

} // namespace UIComponents
