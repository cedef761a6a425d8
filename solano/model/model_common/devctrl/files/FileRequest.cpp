#include "FileRequest.h"

#include <cstring>
#include <map>
#include <mutex>

namespace DeviceControl {

namespace {

void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Handles {
    std::mutex mutex;
    std::map<uint32_t, MMSFUNC::LoadItemSelectorForNimbus*> table;
    uint32_t next = 1;
};

Handles& handles()
{
    static Handles* h = new Handles;
    return *h;
}

} // namespace

uint32_t buildFileRequest(uint8_t* payload, const FileRequestFields& f)
{
    if (payload == nullptr || f.comment.size() >= kFileCommentSize)
        return 0x80000002;
    const size_t nameOffset = f.folder.size() + 1;
    if (f.folder.empty() || f.name.empty() || nameOffset + f.name.size() + 1 > kFilePathEnd - 12 + 1)
        return 0x80000002;
    std::memset(payload, 0, 520);
    payload[0] = f.load ? 1 : 0;
    put16(payload + 2, f.ownsSelector ? 1 : 0);
    put32(payload + 4, f.selector);
    std::memcpy(payload + 12, f.folder.c_str(), f.folder.size());
    std::memcpy(payload + 12 + nameOffset, f.name.c_str(), f.name.size());
    put32(payload + 480, uint32_t(nameOffset));
    std::memcpy(payload + 484, f.comment.c_str(), f.comment.size());
    payload[517] = f.requester;
    return 0;
}

bool parseFileRequest(const uint8_t* payload, FileRequestFields* f)
{
    if (payload == nullptr || f == nullptr)
        return false;
    *f = FileRequestFields{};
    f->load = payload[0] == 1;
    f->ownsSelector = (payload[2] | payload[3] << 8) == 1;
    f->selector = get32(payload + 4);
    f->requester = payload[517];
    const uint32_t offset = get32(payload + 480);
    if (payload[12] == 0 || offset < 1 || offset > 466 || payload[kFilePathEnd] != 0 || payload[12 + offset] == 0)
        return false;
    f->folder.assign(reinterpret_cast<const char*>(payload + 12), strnlen(reinterpret_cast<const char*>(payload + 12), offset));
    const char* name = reinterpret_cast<const char*>(payload + 12 + offset);
    f->name.assign(name, strnlen(name, kFilePathEnd - 12 - offset));
    f->comment.assign(reinterpret_cast<const char*>(payload + 484), strnlen(reinterpret_cast<const char*>(payload + 484), 32));
    // A name that leaves its folder is no file name.
    if (f->name.find('/') != std::string::npos || f->name == "." || f->name == "..")
        return false;
    return true;
}

uint32_t fileReplyResult(const uint8_t* payload)
{
    return payload ? get32(payload + 8) : 0x80000000;
}

uint32_t registerSelector(MMSFUNC::LoadItemSelectorForNimbus* selector)
{
    if (selector == nullptr)
        return 0;
    Handles& h = handles();
    std::lock_guard<std::mutex> lock(h.mutex);
    uint32_t id = h.next++;
    if (id == 0)
        id = h.next++;
    h.table[id] = selector;
    return id;
}

MMSFUNC::LoadItemSelectorForNimbus* selectorOf(uint32_t handle)
{
    Handles& h = handles();
    std::lock_guard<std::mutex> lock(h.mutex);
    const auto it = h.table.find(handle);
    return it == h.table.end() ? nullptr : it->second;
}

MMSFUNC::LoadItemSelectorForNimbus* releaseSelector(uint32_t handle)
{
    Handles& h = handles();
    std::lock_guard<std::mutex> lock(h.mutex);
    const auto it = h.table.find(handle);
    if (it == h.table.end())
        return nullptr;
    MMSFUNC::LoadItemSelectorForNimbus* s = it->second;
    h.table.erase(it);
    return s;
}

} // namespace DeviceControl
