// Shared helpers of the file cache tests: a temporary folder, whole-file
// reads and writes, and an observer that records every call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MBDF.h"

namespace fctest {

using Bytes = std::vector<uint8_t>;

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "filecache-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        // Read-only entries must become writable before they can go.
        for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        return out;
    }

private:
    std::string path_;
};

inline Bytes readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline void append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// A raw block: name area (tag and sub-name as given), lengths, parts padded.
inline Bytes rawBlock(const std::string& nameArea, const Bytes& info, const Bytes& data)
{
    Bytes b(36, 0);
    for (size_t i = 0; i < nameArea.size() && i < 24; ++i)
        b[i] = uint8_t(nameArea[i]);
    auto be = [&](size_t at, uint32_t v) {
        b[at] = uint8_t(v >> 24);
        b[at + 1] = uint8_t(v >> 16);
        b[at + 2] = uint8_t(v >> 8);
        b[at + 3] = uint8_t(v);
    };
    be(24, uint32_t(info.size()));
    be(28, uint32_t(data.size()));
    append(b, info);
    b.resize(b.size() + (4 - info.size() % 4) % 4, 0);
    append(b, data);
    b.resize(b.size() + (4 - data.size() % 4) % 4, 0);
    return b;
}

inline Bytes topInfo(const std::string& product, uint32_t version, uint8_t idByte)
{
    Bytes info(36, 0);
    for (size_t i = 0; i < product.size() && i < 16; ++i)
        info[i] = uint8_t(product[i]);
    info[16] = uint8_t(version >> 24);
    info[17] = uint8_t(version >> 16);
    info[18] = uint8_t(version >> 8);
    info[19] = uint8_t(version);
    for (int i = 0; i < 16; ++i)
        info[20 + i] = uint8_t(idByte + i);
    return info;
}

inline Bytes topBlock(const std::string& type, const std::string& product = "Halden", uint32_t version = 0x5203010A)
{
    std::string name = std::string("#ORBALT MBDF") + type;
    return rawBlock(name, topInfo(product, version, 1), {});
}

inline Bytes endBlock()
{
    return rawBlock("#END", {}, {});
}

struct ProgressCall {
    int kind;
    uint32_t position;
    uint32_t total;
    std::string message;
    bool done;
    bool operator==(const ProgressCall&) const = default;
};

class RecordingObserver : public FILECACHE::IMBDFObserver {
public:
    FILECACHE::Result onMBDFProgressChanged(int kind, uint32_t position, uint32_t total, const char*,
                                            const char* message, bool done) override
    {
        calls.push_back({kind, position, total, message, done});
        if (abortAt != nullptr && message == abortOn)
            abortAt->store(1);
        return 0;
    }
    FILECACHE::Result onMBDFErrorOccurred(int kind, const char*, FILECACHE::Result code) override
    {
        errors.push_back({kind, code});
        return 0;
    }
    std::vector<ProgressCall> calls;
    std::vector<std::pair<int, FILECACHE::Result>> errors;
    // Sets the flag when a progress message equals abortOn.
    FILECACHE::AbortFlag* abortAt = nullptr;
    std::string abortOn;
};

}  // namespace fctest
