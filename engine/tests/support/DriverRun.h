#pragma once

#include <cstdio>

#include "Converter.h"
#include "Request.h"

namespace testing_support {

// Exit status of convert_driver.
enum DriverExit { kDriverDone = 0, kDriverError = 1, kDriverUsage = 2, kDriverCancelled = 3 };

// Runs the request and prints how it ended: "done", "cancelled" or
// "error TEXT", then "left-out TEXT" for each thing not carried over, then
// "refused VALUES RECORDS". Returns the exit status.
int RunAndReport(Converter& converter, Request& request, Reporter& reporter, std::FILE* out);

}  // namespace testing_support
