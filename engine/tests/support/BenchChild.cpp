#include "support/BenchChild.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "support/FullShow.h"

namespace testing_support {

bool WriteFullShowInChild(const std::string& type, const std::string& path, ShowShape shape) {
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const std::vector<uint8_t> show = FullShow(type, shape);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        bool ok = out && std::fwrite(show.data(), 1, show.size(), out) == show.size();
        if (out)
            ok = std::fclose(out) == 0 && ok;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildUsage UsageOf(const rusage& usage) {
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    ChildUsage u;
    u.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    u.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return u;
}

}  // namespace testing_support
