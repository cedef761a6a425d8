#pragma once

#include "mixport/IMixer.h"

#define KX3B_EXPORT __attribute__((visibility("default")))

// The KX3B model library's entry point: makes a new KX3B model object, which
// the caller releases with IMixer::Destroy.
class KX3B_EXPORT KX3B {
public:
    static IMixer* create();
};
