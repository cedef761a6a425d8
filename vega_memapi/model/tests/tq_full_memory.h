// A full TQ memory as the TQ model builds it (the model table with the rule
// library wired in, every library and collection, the fader levels, the
// input network ports), without the Coral rack, for tests of the rules on
// the real table. It listens for reads and writes that find no storage.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CollectionBase.h"
#include "DescParsers.h"
#include "GlobalPaste.h"
#include "InputDantePorts.h"
#include "LibraryBase.h"
#include "LibraryFactory.h"
#include "TqModelTable.h"
#include "TqRules.h"
#include "TqRulesWiring.h"

namespace vega::tq::test {

constexpr uint32_t kAll = kAllPlanes;

// What the rules reached outside the table, per element: the cells asked for.
struct Misses {
    std::map<uint32_t, std::set<std::pair<uint32_t, uint32_t>>> cells;
    std::map<uint32_t, std::string> farthest;
    std::string phase;  // what the walk is doing, for the report
    static void Record(void* self, uint32_t element, uint32_t ch, uint32_t prm)
    {
        // The reserved element stands for the bytes of designed record
        // bodies that hold nothing: reading it is how they are packed.
        if (element == kReserveElement) return;
        Misses* m = static_cast<Misses*>(self);
        auto& cells = m->cells[element];
        const bool further = cells.empty() || ch > cells.rbegin()->first ||
                             (ch == cells.rbegin()->first && prm > cells.rbegin()->second);
        cells.insert({ch, prm});
        if (further) m->farthest[element] = m->phase + " @" + std::to_string(ch) + "/" + std::to_string(prm);
    }
};

class TqFullMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        WireRules(table);
        storage = std::make_unique<MemAreaStorage>(tqAreaSizes());
        memory.SetModelExtras(TqModelExtras());
        binding = std::make_unique<TqRuleBinding>(memory);
        ASSERT_EQ(memory.ConsoleModel().SelectModelByName(kConsoleModelName), 0);
        ASSERT_EQ(memory.Init(table.Table(), storage->set, 1, nullptr, &factory), 0) << memory.GetInitError();
        memory.GetElement(0)->SetScaleTable(kFaderLevels, kFaderLevelCount);
        binding->State().networkPorts = &InputDantePortTQ::Of(memory);
        memory.SetStorageMissHook(&Misses::Record, &misses);
        memory.ClearAll(true);
        const char* name = kConsoleModelName;
        for (uint32_t w = 0; w < 2; ++w)
            E(496)->WriteRawValue(0, w, int32_t(LoadBE32(reinterpret_cast<const uint8_t*>(name) + 4 * w)), 0);
    }
    void TearDown() override { memory.SetStorageMissHook(nullptr, nullptr); }

    CElement* E(uint32_t id) const { return memory.GetElement(id); }
    CLibraryBase* Library(uint32_t n) const { return dynamic_cast<CLibraryBase*>(memory.GetLibrary(n)); }
    CCollectionBase* Collection(uint32_t n) const { return dynamic_cast<CCollectionBase*>(memory.GetCollection(n)); }

    // Every cell of an element set to one value, raw.
    void Fill(uint32_t id, int32_t value)
    {
        CElement* e = E(id);
        if (!e || !e->HasStorage()) return;
        for (uint32_t c = 0; c < e->GetChannelCount(); ++c)
            for (uint32_t p = 0; p < e->GetParamCount(); ++p) e->WriteRawValue(c, p, value, 0);
    }
    // Channels a library's records are stored from and recalled into: the
    // input libraries on mono and stereo inputs, the others on their first two.
    static std::vector<uint32_t> LibraryChannels(uint32_t library)
    {
        if (library == 3 || library == 5) return {0, 1, 72, 73};
        return {0, 1};
    }
    static std::vector<uint32_t> SampleChannels(uint32_t n)
    {
        std::set<uint32_t> s;
        for (uint32_t c : {0u, 1u, 2u, 3u, n / 2, n / 2 + 1, n - 2, n - 1})
            if (c < n) s.insert(c);
        if (n <= 128)
            for (uint32_t c = 0; c < n; ++c) s.insert(c);
        return {s.begin(), s.end()};
    }

    // What the rules missed, one line per element, with the reach asked for.
    std::string Report() const
    {
        std::ostringstream out;
        for (const auto& [id, cells] : misses.cells) {
            uint32_t channels = 0, params = 0;
            for (const auto& [c, p] : cells) {
                channels = std::max(channels, c + 1);
                params = std::max(params, p + 1);
            }
            CElement* e = E(id);
            out << "element " << id << " reached at " << channels << " channels x " << params << " parameters; ";
            if (!e) out << "not in the table";
            else if (!e->HasStorage()) out << "no storage";
            else out << "holds " << e->GetChannelCount() << " x " << e->GetParamCount();
            out << " (farthest in " << misses.farthest.at(id) << ")\n";
        }
        return out.str();
    }

    CTqModelTable table;
    CLibraryFactory factory;
    std::unique_ptr<MemAreaStorage> storage;
    CMixerMemory memory{0};
    std::unique_ptr<TqRuleBinding> binding;
    Misses misses;
};

}  // namespace vega::tq::test
