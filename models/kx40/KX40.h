#pragma once

#include "mixport/IMixer.h"

#define KX40_EXPORT __attribute__((visibility("default")))

// The KX40 model library's entry point: makes a new KX40 model object, which
// the caller releases with IMixer::Destroy.
class KX40_EXPORT KX40 {
public:
    static IMixer* create();
};
