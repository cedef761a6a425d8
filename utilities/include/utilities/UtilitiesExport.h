#pragma once

// Marks what Utilities exports. The exception classes must be exported so that
// a catch by type in one library matches an object thrown in another.
#define UTILITIES_EXPORT __attribute__((visibility("default")))
