// A small key/value store kept in text files of "key = value" lines; values
// may refer to other keys or to environment variables as $(name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace UIComponents {

class Settings {
public:
    Settings() = default;
    virtual ~Settings();

    uint32_t setValue(const std::string& key, const std::string& value);
    std::string getValue(const std::string& key) const;
    uint32_t load(const char* path);
    // The lines of a settings text (size bytes) added to the store.
    uint32_t loadText(const char* text, size_t size);
    uint32_t save(const char* path) const;

private:
    std::map<std::string, std::string> values_;
};

} // namespace UIComponents
