#pragma once

#include "mixport/IMixer.h"

#define TQ_EXPORT __attribute__((visibility("default")))

// The TQ model library's entry point: makes a new TQ model object, which
// the caller releases with IMixer::Destroy.
class TQ_EXPORT TQ {
public:
    static IMixer* create();
};
