// The console memory of a TQ model object: records it hands out carry their
// current marks, and the rack-edited note.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "CoralRackLibWrapper.h"
#include "EntryChunks.h"
#include "RecordChecksum.h"
#include "RecordImport.h"
#include "RecordLayout.h"
#include "TQConsole.h"

namespace {

// The current-memory record read from the memory says it is of the current
// layout and imports back as it is, with no upgrade.
TEST(TQConsole, TheCurrentMemoryRecordReadsBackUnchanged)
{
    tq::TQConsole console;
    vega::CCollectionBase* current = console.Collection(tq::kCurrentMemoryCollection);
    ASSERT_NE(current, nullptr);
    std::vector<uint8_t> record(current->GetDataSize());
    ASSERT_EQ(current->GetData(0, 0, record.data(), uint32_t(record.size())), vega::kMemOk);
    EXPECT_EQ(vega::GetRecordLayoutVersion(record.data()), tq::CurrentMemoryKind().currentVersion);
    EXPECT_NE(tq::CurrentMemoryKind().currentVersion, 0);
    EXPECT_TRUE(vega::IsRecordChecksumValid(record.data(), record.size()));

    std::vector<uint8_t> imported(record.size(), 0xEE);
    tq::ImportNote note;
    const tq::ImportContext context{&console.Values(), true};
    ASSERT_EQ(tq::ImportRecord(tq::kCurrentMemoryImport, record.data(), uint32_t(record.size()), imported.data(),
                               uint32_t(imported.size()), context, &note),
              tq::kRecordOk);
    EXPECT_FALSE(note.upgraded);
    EXPECT_TRUE(imported == record);

    // The older layouts of this record cannot be placed with certainty: a
    // record of one is refused (and counted by the caller), even from a file
    // of this program, and nothing is written.
    for (uint16_t older : {0, 1, 7}) {
        vega::SetRecordLayoutVersion(record.data(), older);
        vega::WriteRecordChecksum(record.data(), record.size());
        std::vector<uint8_t> untouched(record.size(), 0xEE);
        EXPECT_EQ(tq::ImportRecord(tq::kCurrentMemoryImport, record.data(), uint32_t(record.size()),
                                   untouched.data(), uint32_t(untouched.size()), context),
                  tq::kRecordUnknownLayout)
            << older;
        EXPECT_TRUE(untouched == std::vector<uint8_t>(record.size(), 0xEE)) << older;
    }
}

// Storing a Coral rack library entry names the slot side's library after the
// library's current title, in the storing memory's own rack: another model
// object's rack keeps its names.
TEST(TQConsole, TwoConsolesKeepTheirOwnRacks)
{
    tq::TQConsole a;
    tq::TQConsole b;
    const char title[] = "Alpha Hall      ";
    vega::CElement* titles = a.Memory().GetElement(403);
    ASSERT_NE(titles, nullptr);
    for (uint32_t w = 0; w < 4; ++w)
        titles->WriteRawValue(11, w, int32_t(vega::LoadBE32(reinterpret_cast<const uint8_t*>(title) + 4 * w)), 0);
    vega::CLibraryBase* rackLibrary = a.Library(11);
    ASSERT_NE(rackLibrary, nullptr);
    ASSERT_EQ(rackLibrary->StoreEntry(0, 1 * 2 + 0, 3, vega::kAllPlanes, 0), vega::kMemOk);  // slot 1, left

    std::string name;
    a.Rack().accessor().getRackLibraryName(&name, 1, 0);
    EXPECT_EQ(name.substr(0, 10), "Alpha Hall");
    b.Rack().accessor().getRackLibraryName(&name, 1, 0);
    EXPECT_EQ(name.find("Alpha"), std::string::npos) << name;
}

// Recalling the initial entry of a Coral rack library names the slot side's
// library after the plug-in in the slot, up to its first space. The name is
// handed over without a terminator: a name of the full 16 characters arrives
// whole, with nothing behind it.
TEST(TQConsole, TheInitialRackLibraryTakesAFullSixteenCharacterName)
{
    struct Case {
        const char* plugin;
        const char* library;
    };
    const Case cases[] = {{"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"}, {"Sextant2625 Dual", "Sextant2625"}, {"Q5", "Q5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        tq::TQConsole console;
        ASSERT_FALSE(console.Rack().accessor().setRackPluginName(1, c.plugin) & 0x80000000u);
        // A longer name from a former recall lies in the field first.
        ASSERT_FALSE(console.Rack().accessor().setRackLibraryName(1, 0, "0123456789abcdef") & 0x80000000u);
        vega::CLibraryBase* rackLibrary = console.Library(11);
        ASSERT_NE(rackLibrary, nullptr);
        ASSERT_EQ(rackLibrary->RecallEntry(0, 1 * 2 + 0, 0, vega::kAllPlanes, false, 0), vega::kMemOk);
        std::string name;
        console.Rack().accessor().getRackLibraryName(&name, 1, 0);
        EXPECT_EQ(name, c.library);
    }
}

TEST(TQConsole, RackEditedFlagIsWrittenAndMarked)
{
    tq::TQConsole console;
    vega::CElement* status = console.Memory().GetElement(415);
    ASSERT_NE(status, nullptr);
    status->ClearAllChanged(vega::kAllPlanes);
    EXPECT_EQ(console.SetRackEditedFlag(1), 0);
    EXPECT_EQ(status->GetRawValue(0, 2), 1);
    EXPECT_TRUE(status->IsChanged(0, 2, 1));
    EXPECT_EQ(console.SetRackEditedFlag(0), 0);
    EXPECT_EQ(status->GetRawValue(0, 2), 0);
}

// A fresh console's effect racks hold the types the rack defaults give, and
// a rack's default title is the name of its type.
TEST(TQConsole, EffectRacksStartWithTheirDefaultTypes)
{
    tq::TQConsole console;
    vega::CElement* racks = console.Memory().GetElement(136);
    ASSERT_NE(racks, nullptr);
    const int32_t types[8] = {58, 59, 60, 0, 1, 3, 11, 7};
    for (uint32_t rack = 0; rack < 8; ++rack) {
        EXPECT_EQ(racks->GetValue(rack, 10, false), types[rack]) << rack;
        EXPECT_EQ(racks->GetDefaultValue(rack, 10), types[rack]) << rack;
    }
    ASSERT_EQ(racks->SetValue(5, 10, 0, vega::kAllPlanes, 0), vega::kMemOk);
    EXPECT_EQ(racks->GetDefaultValue(5, 0), 0x52657665);  // "Reverb Hall": "Reve"
}

// The scene list's undo copies carry the rack part of the undo beside the
// record: a store and a recall are undone rack and all, the undo buffers
// hand the rack part out and take it back in, and the rack's remove copy is
// handed out and replaced the same way.
TEST(TQConsole, SceneUndoCarriesTheRack)
{
    tq::TQConsole console;
    auto* scenes = dynamic_cast<vega::CCoralRackLibWrapper*>(console.Library(0));
    ASSERT_TRUE(scenes && scenes->HasRack());
    tq::rack::CKestrelParameterAccessor& rack = console.Rack().accessor();
    tq::rack::CoralRackMmsStore& store = console.Rack().store();
    constexpr uint32_t all = vega::kAllPlanes;
    auto value = [&] {
        int32_t v = -1;
        rack.getRackParameter(&v, 2, 1, 7);
        return v;
    };
    uint32_t rackSize = 0;
    ASSERT_EQ(store.getEntrySize(&rackSize, 0), 0u);
    auto entry = [&](uint32_t n) {
        std::vector<uint8_t> e(rackSize);
        EXPECT_EQ(store.readEntry(e.data(), rackSize, 0, n), 0u);
        return e;
    };
    const uint32_t size = scenes->GetDataSize();
    auto rackPart = [&](std::vector<uint8_t>& buffer) {
        vega::ChunkView mms;
        EXPECT_EQ(vega::FindChunk(buffer.data(), uint32_t(buffer.size()), vega::kChunkRack, &mms),
                  vega::ChunkFind::Found);
        EXPECT_EQ(mms.length, rackSize);
        return std::vector<uint8_t>(mms.data, mms.data + mms.length);
    };
    auto undoBuffer = [&](uint32_t kind) {
        std::vector<uint8_t> b(size);
        EXPECT_EQ(scenes->GetUndoBuffer(kind, b.data(), size), vega::kMemOk) << kind;
        return b;
    };

    // Store: scene 4 stored twice; the undo copy is the first store's rack.
    rack.setRackParameter(2, 1, 7, 11);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 4, all, 0), vega::kMemOk);
    const std::vector<uint8_t> first = entry(4);
    rack.setRackParameter(2, 1, 7, 22);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 4, all, 0), vega::kMemOk);
    const std::vector<uint8_t> second = entry(4);
    ASSERT_NE(first, second);
    std::vector<uint8_t> undo = undoBuffer(vega::kUndoStore);
    EXPECT_EQ(rackPart(undo), first);
    ASSERT_EQ(scenes->UndoStore(all, 0), vega::kMemOk);
    EXPECT_EQ(entry(4), first);
    ASSERT_EQ(scenes->UndoStore(all, 0), vega::kMemOk);
    EXPECT_EQ(entry(4), second);
    // A rack part handed back in is what the next undo restores.
    rack.setRackParameter(2, 1, 7, 33);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 5, all, 0), vega::kMemOk);
    const std::vector<uint8_t> third = entry(5);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 4, all, 0), vega::kMemOk);
    undo = undoBuffer(vega::kUndoStore);
    vega::ChunkView mms;
    ASSERT_EQ(vega::FindChunk(undo.data(), size, vega::kChunkRack, &mms), vega::ChunkFind::Found);
    std::copy(third.begin(), third.end(), const_cast<uint8_t*>(mms.data));
    ASSERT_EQ(scenes->SetUndoBuffer(vega::kUndoStore, undo.data(), size), vega::kMemOk);
    EXPECT_EQ(rackPart(undo = undoBuffer(vega::kUndoStore)), third);
    ASSERT_EQ(scenes->UndoStore(all, 0), vega::kMemOk);
    EXPECT_EQ(entry(4), third);
    // A rack part that is no image of the rack is refused and changes nothing.
    std::vector<uint8_t> damaged = undo;
    ASSERT_EQ(vega::FindChunk(damaged.data(), size, vega::kChunkRack, &mms), vega::ChunkFind::Found);
    std::fill_n(const_cast<uint8_t*>(mms.data), 8, uint8_t('M'));
    EXPECT_NE(scenes->SetUndoBuffer(vega::kUndoStore, damaged.data(), size), vega::kMemOk);
    EXPECT_EQ(undoBuffer(vega::kUndoStore), undo);

    // Recall: the undo copy is the rack as it was before the recall.
    rack.setRackParameter(2, 1, 7, 44);
    ASSERT_EQ(scenes->RecallEntry(0, 0, 5, all, false, 0), vega::kMemOk);
    EXPECT_EQ(value(), 33);
    undo = undoBuffer(vega::kUndoRecall);
    ASSERT_EQ(scenes->UndoRecall(all, false, 0), vega::kMemOk);
    EXPECT_EQ(value(), 44);
    std::vector<uint8_t> live(rackSize);
    ASSERT_EQ(store.exportCurrent(live.data(), rackSize, 0, 0), 0u);
    EXPECT_EQ(rackPart(undo), live);
    // Handed back in, the recall undo restores the rack part given.
    std::vector<uint8_t> redo = undoBuffer(vega::kUndoRecall);
    ASSERT_EQ(vega::FindChunk(redo.data(), size, vega::kChunkRack, &mms), vega::ChunkFind::Found);
    std::copy(first.begin(), first.end(), const_cast<uint8_t*>(mms.data));
    ASSERT_EQ(scenes->SetUndoBuffer(vega::kUndoRecall, redo.data(), size), vega::kMemOk);
    ASSERT_EQ(scenes->UndoRecall(all, false, 0), vega::kMemOk);
    EXPECT_EQ(value(), 11);

    // Clear: a scene list clears no entry (it deletes them through its edit
    // undo), so the remove copy is the store's own: the entry a removal
    // emptied, handed out and replaced like the others.
    tq::rack::TqRackStore view(console.Rack(), &console.Values());
    const std::vector<uint8_t> cleared = entry(5);
    ASSERT_EQ(view.removeEntry(0, 5), 0u);
    EXPECT_TRUE(store.isEmpty(0, 5));
    std::vector<uint8_t> copy(rackSize);
    EXPECT_NE(view.readUndo(copy.data(), rackSize - 1, 0, vega::kUndoClear), 0u);
    ASSERT_EQ(view.readUndo(copy.data(), rackSize, 0, vega::kUndoClear), 0u);
    EXPECT_EQ(copy, cleared);
    ASSERT_EQ(view.undoClear(0, 5), 0u);
    EXPECT_EQ(entry(5), cleared);
    ASSERT_EQ(view.writeUndo(first.data(), rackSize, 0, vega::kUndoClear), 0u);
    ASSERT_EQ(view.undoClear(0, 5), 0u);
    EXPECT_EQ(entry(5), first);
    EXPECT_NE(view.readUndo(copy.data(), rackSize, 0, 3), 0u);
    EXPECT_NE(view.readUndo(copy.data(), rackSize, vega::kRackLibraryCount, vega::kUndoStore), 0u);
}

// A scene recall leaves a rack side marked safe as it is; a recall of every
// value (a conversion's) takes it all the same.
TEST(TQConsole, AConversionRecallTakesEveryRackValue)
{
    tq::TQConsole console;
    vega::CLibraryBase* scenes = console.Library(0);
    ASSERT_NE(scenes, nullptr);
    tq::rack::CKestrelParameterAccessor& rack = console.Rack().accessor();
    auto value = [&] {
        int32_t v = -1;
        rack.getRackParameter(&v, 2, 0, 5);
        return v;
    };
    rack.setRackParameter(2, 0, 5, 50);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 3, vega::kAllPlanes, 0), vega::kMemOk);
    rack.setRackParameter(2, 0, 5, 60);
    vega::CElement* safe = console.Memory().GetElement(320);
    ASSERT_NE(safe, nullptr);
    ASSERT_EQ(safe->SetValue(2 * 2 + 0, 0, 1, vega::kAllPlanes, 0), vega::kMemOk);  // slot 2, left side
    ASSERT_EQ(scenes->RecallEntry(0, 0, 3, vega::kAllPlanes, false, 0), vega::kMemOk);
    EXPECT_EQ(value(), 60);
    ASSERT_EQ(scenes->RecallEntryAll(0, 0, 3, vega::kAllPlanes), vega::kMemOk);
    EXPECT_EQ(value(), 50);
}

// A record packed from the memory holds each value as that value's own read
// gives it (GetRawValue, stored in the record's form): over every collection
// and library of the memory, every record type and channels of several
// kinds, with every value of the memory set to something of its own. A value
// with no storage behind it is told to the memory as its read tells it.
TEST(TQConsole, PackedRecordsHoldEachValueAsItReads)
{
    tq::TQConsole console;
    vega::CMixerMemory& memory = console.Memory();
    for (uint32_t id = 0; id < memory.GetElementCount(); ++id) {
        vega::CElement* element = memory.GetElement(id);
        if (!element)
            continue;
        for (uint32_t prm = 0; prm < element->GetParamCount(); ++prm)
            if (uint8_t* array = element->ParamArray(prm)) {
                const uint8_t type = element->GetValueType(prm);
                const uint32_t channels = element->GetChannelCount();
                const uint32_t bytes = vega::RunBytes(type, channels);
                for (uint32_t k = 0; k < bytes; ++k)
                    array[k] = uint8_t(k * 37 + id * 11 + prm * 5 + 1);
                // A bit array holds nothing past its channels.
                if (vega::TypeWidth(type) == 0 && channels % 8 != 0)
                    array[bytes - 1] &= uint8_t((1u << (channels % 8)) - 1);
            }
    }

    class Shapes final : public vega::IRecordShapes {
    public:
        explicit Shapes(vega::CMixerMemory& m) : memory_(m) {}
        bool GetShape(uint32_t id, uint32_t* channels, uint32_t* params) const override
        {
            const vega::CElement* e = memory_.GetElement(id);
            if (!e)
                return false;
            *channels = e->GetChannelCount();
            *params = e->GetParamCount();
            return true;
        }
        uint8_t GetValueType(uint32_t id, uint32_t prm) const override
        {
            return memory_.GetElement(id)->GetValueType(prm);
        }

    private:
        vega::CMixerMemory& memory_;
    } shapes(memory);
    // Value by value, channel by channel.
    auto expected = [&](vega::CCollectionBase& holder, uint32_t rt, uint32_t c) {
        const vega::RecordTypeDesc& row = *holder.GetRow(rt);
        std::vector<uint8_t> record(holder.GetDataSizeOf(rt), 0);
        vega::WalkRecordLayout(*holder.GetLayout(rt, row.currentVersion), shapes, row.channelDivisor,
                               [&](const vega::LayoutRun& run) {
                                   vega::CElement* element = memory.GetElement(run.item->element);
                                   uint32_t first = 0;
                                   switch (vega::ItemChannelMode(run.item->flags)) {
                                   case vega::kChannelModeArgument: first = c; break;
                                   case vega::kChannelModeStatus: first = row.statusChannel; break;
                                   case vega::kChannelModeShare:
                                       first = c == vega::kEveryShare ? 0 : c * run.values;
                                       break;
                                   default: break;
                                   }
                                   for (uint32_t i = 0; i < run.values; ++i)
                                       if (first + i < element->GetChannelCount())
                                           vega::WriteStoredValue(record.data() + run.offset, run.valueType, i,
                                                                  element->GetRawValue(first + i, run.parameter));
                                   return true;
                               });
        return record;
    };

    std::vector<vega::CCollectionBase*> holders;
    for (uint32_t n = 0; n < memory.GetCollectionCount(); ++n)
        holders.push_back(dynamic_cast<vega::CCollectionBase*>(memory.GetCollection(n)));
    for (uint32_t n = 0; n < memory.GetLibraryCount(); ++n)
        holders.push_back(dynamic_cast<vega::CCollectionBase*>(memory.GetLibrary(n)));
    using Miss = std::array<uint32_t, 3>;
    std::vector<Miss> misses;
    memory.SetStorageMissHook(
        [](void* context, uint32_t id, uint32_t ch, uint32_t prm) {
            static_cast<std::vector<Miss>*>(context)->push_back({id, ch, prm});
        },
        &misses);
    uint32_t packed = 0;
    size_t missed = 0;
    for (vega::CCollectionBase* holder : holders) {
        if (!holder || !holder->IsInitialised())
            continue;
        for (uint32_t rt = 0; rt < holder->GetRecordTypeCount(); ++rt) {
            const vega::RecordTypeDesc* row = holder->GetRow(rt);
            if (!row || !holder->GetLayout(rt, row->currentVersion) || holder->GetDataSizeOf(rt) == 0)
                continue;
            for (uint32_t c : {0u, 1u, 3u, 9u, 63u, 200u, uint32_t(vega::kEveryShare)}) {
                std::vector<uint8_t> record(holder->GetDataSizeOf(rt), 0xA5);
                misses.clear();
                ASSERT_EQ(holder->PackRecord(rt, c, record.data(), true), vega::kMemOk);
                const std::vector<Miss> packMisses = std::move(misses);
                misses.clear();
                EXPECT_TRUE(record == expected(*holder, rt, c))
                    << "collection " << holder->GetTypeWord() << ", record type " << rt << ", channel " << c;
                EXPECT_TRUE(packMisses == misses)
                    << "collection " << holder->GetTypeWord() << ", record type " << rt << ", channel " << c;
                ++packed;
                missed += misses.size();
            }
        }
    }
    memory.SetStorageMissHook(nullptr, nullptr);
    EXPECT_GT(packed, 0u);
    EXPECT_GT(missed, 0u);  // the memory's records do hold values with no storage
}

} // namespace
