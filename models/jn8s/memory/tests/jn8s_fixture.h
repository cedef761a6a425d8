// A fresh JN8S memory per test, with the fader law the model installs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Jn8sMemory.h"
#include "Jn8sPatch.h"
#include "Jn8sProcs.h"

namespace jn8s::test {

// 1024 fader levels in hundredths of a decibel: position 823 is 0 dB.
inline const int16_t* FaderLaw()
{
    static const std::array<int16_t, 1024> table = [] {
        std::array<int16_t, 1024> t{};
        t[0] = -32768;
        int32_t v = -13800;
        for (int i = 1; i < 1024; ++i) {
            t[size_t(i)] = int16_t(v);
            v += i < 15 ? 300 : i < 33 ? 100 : i < 223 ? 20 : i < 423 ? 10 : 5;
        }
        return t;
    }();
    return table.data();
}

// Fills every value area with bytes of a seed.
inline void Scramble(CMixerMemory& m, uint32_t seed)
{
    for (uint32_t area : {kArea0, kArea40, kArea50}) {
        uint8_t* data = m.GetAreaData(area);
        for (uint32_t i = 0; i < m.GetAreaSize(area); ++i) {
            seed = seed * 1103515245u + 12345u;
            data[i] = uint8_t(seed >> 16);
        }
    }
}

class Jn8sTest : public ::testing::Test {
protected:
    Jn8sTest() : store_(std::make_unique<MemoryStore>())
    {
        E(0)->SetLookupTable(FaderLaw());
    }
    CMixerMemory& M() { return store_->Memory(); }
    CElement* E(uint32_t id) { return store_->Element(id); }
    CElement* const* El() { return M().GetElements(); }
    CLibraryBase* L(uint32_t n) { return store_->Library(n); }
    int32_t V(uint32_t id, uint32_t ch, uint32_t prm) { return E(id)->GetRawValue(ch, prm); }
    void Set(uint32_t id, uint32_t ch, uint32_t prm, int32_t v) { E(0)->SetElementValue(id, ch, prm, v, 0); }

    // Rebuilds the memory with initial images of the scene list and the input
    // channel library packed from a memory of defaults.
    void UseInitialImages()
    {
        images_.assign(24, {});
        scene_.assign(L(0)->GetEntrySize(), 0);
        input_.assign(L(3)->GetEntrySize(), 0);
        L(0)->GetCurrentData(0, 0, scene_.data(), uint32_t(scene_.size()));
        L(3)->GetCurrentData(0, 0, input_.data(), uint32_t(input_.size()));
        pointers_.assign(24, nullptr);
        pointers_[1] = scene_.data();
        pointers_[4] = input_.data();
        table_ = BuiltinModelTable();
        table_.initialImages = pointers_.data();
        table_.initialImageCount = uint32_t(pointers_.size());
        store_ = std::make_unique<MemoryStore>(&table_);
        E(0)->SetLookupTable(FaderLaw());
    }

    std::unique_ptr<MemoryStore> store_;
    MemModelTable table_;
    std::vector<std::vector<uint8_t>> images_;
    std::vector<uint8_t> scene_, input_;
    std::vector<const uint8_t*> pointers_;
};

}  // namespace jn8s::test
