// A KX3B memory built from the reconstructed tables, or from a copy of them
// that a test patches (a parameter's limits, a procedure, a plane mask).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "CollectionBase.h"
#include "Element.h"
#include "LibraryBase.h"
#include "MemoryProcs.h"
#include "MixerMemory.h"
#include "RecordChecksum.h"

namespace kx3b::test {

// A patchable copy of the built-in model table.
struct TestTable {
    std::vector<uint32_t> elements;
    std::vector<data::ParamInfoRow> info;
    std::vector<ExceptionProc> exceptions;
    ModelTable table;

    TestTable() : table(DefaultModelTable())
    {
        const uint32_t* at = data::kElementDescriptors + 1;
        for (uint32_t id = 0; id < data::kElementDescriptors[0]; ++id)
            at += 3 + (at[2] & 0xFFFF);
        elements.assign(data::kElementDescriptors, at);
        info.assign(data::kParamInfo, data::kParamInfo + data::kParamInfoCount);
        exceptions.assign(96, nullptr);
        Apply();
    }
    void Apply()
    {
        table.elements = elements.data();
        table.paramInfo = info.data();
        table.exceptions = {exceptions.data(), uint32_t(exceptions.size())};
    }
    uint32_t* Descriptor(uint32_t id)
    {
        uint32_t* at = elements.data() + 1;
        for (uint32_t i = 0; i < id; ++i)
            at += 3 + (at[2] & 0xFFFF);
        return at;
    }
    // Gives one word of an element an info row of its own.
    data::ParamInfoRow& OwnInfo(uint32_t id, uint32_t word)
    {
        info.push_back(info[Descriptor(id)[3 + word] & 0xFFFF]);
        uint32_t& w = Descriptor(id)[3 + word];
        w = (w & 0xFFFF0000u) | uint32_t(info.size() - 1);
        Apply();
        return info.back();
    }
};

class MemoryTest : public ::testing::Test {
protected:
    void Build(const ModelTable* table = nullptr)
    {
        m_store = std::make_unique<MemoryStore>(table);
        ASSERT_EQ(m_store->InitStatus(), 0);
    }
    void SetUp() override { Build(); }
    CMixerMemory& M() { return m_store->Memory(); }
    CElement& E(uint32_t id) { return *M().Element(id); }
    CLibraryBase& L(uint32_t n) { return *M().Library(n); }
    CCollectionBase& C(uint32_t n) { return *M().Collection(n); }

    std::unique_ptr<MemoryStore> m_store;
};

} // namespace kx3b::test
