#pragma once

#include "mixport/IMixer.h"

#define JN8S_EXPORT __attribute__((visibility("default")))

// The JN8S model library's entry point: makes a new JN8S model object, which
// the caller releases with IMixer::Destroy.
class JN8S_EXPORT JN8S {
public:
    static IMixer* create();
};
