// Arbitrary bytes as a stored KX3B record from a foreign file: every library
// and collection imports, validates and recalls it, once as given and once
// with a correct checksum so that the bytes reach the size, version and
// upgrade checks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CollectionBase.h"
#include "LibraryBase.h"
#include "MixerMemory.h"
#include "RecordChecksum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kx3b;
    static MemoryStore* store = new MemoryStore;
    CMixerMemory& m = store->Memory();
    std::vector<uint8_t> record(data, data + size);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            vega::WriteRecordChecksum(record.data(), record.size());
        const uint32_t bytes = uint32_t(record.size());
        for (uint32_t i = 0; i < m.CollectionCount(); ++i) {
            CCollectionBase& c = *m.Collection(i);
            std::vector<uint8_t> out(c.GetScratchSize());
            c.ImportStoredRecord(record.data(), bytes, out.data(), uint32_t(out.size()));
            std::vector<uint8_t> copy = record;
            c.ValidateRecord(copy.data(), bytes);
            c.SetCurrentImage(0, kAllPlanes, record.data(), bytes, 0);
        }
        for (uint32_t n = 0; n < m.LibraryCount(); ++n) {
            CLibraryBase& lib = *m.Library(n);
            const uint32_t entry = lib.GetLastEntry();
            if (lib.SetEntryData(entry, record.data(), bytes, kAllPlanes, true, false) == kOk) {
                lib.RecallEntry(lib.GetSelectedBlock(), 0, entry, kAllPlanes, false);
                lib.ClearEntry(entry, kAllPlanes);
            }
        }
    }
    return 0;
}
