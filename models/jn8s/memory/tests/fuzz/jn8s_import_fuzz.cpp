// Feeds arbitrary bytes as a stored JN8S record to one library or collection
// (chosen by the first byte): entry import, current-data recall and
// collection recall, once as given and once with a correct checksum so that
// the bytes reach the layouts and the value rules.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Jn8sMemory.h"
#include "RecordChecksum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace jn8s;
    static MemoryStore* store = new MemoryStore;
    if (size < 1) return 0;
    CMixerMemory& memory = store->Memory();
    const uint32_t target = data[0] % (memory.GetLibraryCount() + memory.GetCollectionCount());
    std::vector<uint8_t> record(data + 1, data + size);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) vega::WriteRecordChecksum(record.data(), record.size());
        const uint32_t bytes = uint32_t(record.size());
        if (target < memory.GetLibraryCount()) {
            CLibraryBase* lib = memory.GetLibrary(target);
            const uint32_t entry = lib->GetLastEntry();
            if (lib->SetEntryData(entry, record.data(), bytes, kAllPlanes, true, 0) == kOk)
                lib->RecallEntry(lib->GetCurrentVariant(), 0, entry, kAllPlanes, false, 0);
            lib->SetCurrentData(0, 0, kAllPlanes, record.data(), bytes, false, 0);
        } else {
            CCollectionBase* c = memory.GetCollection(target - memory.GetLibraryCount());
            c->SetData(0, 0, kAllPlanes, record.data(), bytes, 1, 0);
            c->ValidateRecord(record.data(), bytes);
        }
    }
    return 0;
}
