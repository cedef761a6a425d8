// A JN8S model for the rule tests, with its memory at hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "JN8S.h"
#include "JN8SModel.h"
#include "Jn8sMemory.h"

class JN8SModelFixture : public ::testing::Test {
protected:
    struct Destroy {
        void operator()(IMixer* m) const { m->Destroy(); }
    };
    std::unique_ptr<IMixer, Destroy> model{JN8S::create()};
    jn8s::MemoryStore& store = static_cast<jn8s::JN8SModel&>(*model).Store();

    int Raw(uint32_t element, uint32_t channel, uint32_t parameter) {
        return store.Element(element)->GetRawValue(channel, parameter);
    }
    // Writes as the engine does: every change plane, rules run.
    unsigned Write(uint32_t element, uint32_t channel, uint32_t parameter, int32_t value) {
        return store.Element(element)->SetValueForced(channel, parameter, value, 2047, 0) & 0xFFFF;
    }
};
