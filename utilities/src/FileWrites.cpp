#include "utilities/FileWrites.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace filewrites {

namespace {
std::atomic<WriteCall> g_call{nullptr};
}  // namespace

ssize_t write(int fd, const void* data, std::size_t count) {
    if (const WriteCall call = g_call.load(std::memory_order_acquire))
        return call(fd, data, count);
    return ::write(fd, data, count);
}

void setWriteCall(WriteCall call) { g_call.store(call, std::memory_order_release); }

std::optional<Full> fullFor(int error) {
    if (error == ENOSPC)
        return Full::Disk;
    if (error == EDQUOT)
        return Full::Quota;
    return std::nullopt;
}

std::string fullWords(Full full, const std::string& folder) {
    std::string what;
    switch (full) {
    case Full::Disk:
        what = "the disk holding its folder " + folder + " is full";
        break;
    case Full::Quota:
        what = "your disk quota on the disk holding its folder " + folder + " is used up";
        break;
    case Full::DiskOrQuota:
        what = "the disk holding its folder " + folder + " is full, or your disk quota there is used up";
        break;
    }
    return what + ": nothing was written, and a file already there under its name is as it was";
}

}  // namespace filewrites
