#pragma once

#include <sys/resource.h>

#include <string>

#include "support/ShowShape.h"

// What the show benchmarks share: each run is a child process of its own, so
// that its peak memory and processor time are its own.
namespace testing_support {

// Writes FullShow(type) to `path` from a child process: the models' memory
// never enters the caller, whose pages every later child would count as its
// own. False when the show could not be written whole.
bool WriteFullShowInChild(const std::string& type, const std::string& path, ShowShape shape = {});

struct ChildUsage {
    double cpuSeconds = 0;  // user and system
    double peakMiB = 0;     // high-water mark of resident memory
};
ChildUsage UsageOf(const rusage& usage);

}  // namespace testing_support
