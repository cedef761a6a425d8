#pragma once

#include "mixport/IMixer.h"

#define DV5_EXPORT __attribute__((visibility("default")))

// The DV5 model library's entry point: makes a new DV5 model object, which
// the caller releases with IMixer::Destroy.
class DV5_EXPORT DV5 {
public:
    static IMixer* create();
};
