#pragma once

// Libraries are built with hidden symbols. The interfaces are shared by every
// library of the program, so their type information is kept visible: one
// type per process, whichever library emits it.
#define MIXPORT_INTERFACE __attribute__((visibility("default")))
