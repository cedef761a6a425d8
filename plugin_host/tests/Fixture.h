// A crafted plug-in folder: copies of chosen fixture libraries in a fresh
// temporary folder, removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace plugintest {

namespace fs = std::filesystem;

constexpr int32_t c(uint32_t v) { return int32_t(v); }

inline std::string fixture(const std::string& file) { return std::string(MIXPORT_PLUGIN_FIXTURE_DIR) + "/" + file; }

class PluginFolder {
public:
    explicit PluginFolder(const std::vector<std::string>& files, const std::string& name = "folder")
    {
        root_ = fs::temp_directory_path() / ("mixport-plugins-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter()++));
        folder_ = root_ / name;
        fs::create_directories(folder_);
        for (const std::string& f : files)
            add(f, f);
    }
    ~PluginFolder()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void add(const std::string& fixtureFile, const std::string& as)
    {
        fs::copy_file(fixture(fixtureFile), folder_ / as, fs::copy_options::overwrite_existing);
    }
    std::string path() const { return folder_.string(); }
    std::string file(const std::string& name) const { return (folder_ / name).string(); }
    fs::path root() const { return root_; }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    fs::path root_;
    fs::path folder_;
};

} // namespace plugintest
