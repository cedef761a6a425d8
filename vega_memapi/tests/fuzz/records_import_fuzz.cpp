// Feeds arbitrary bytes as a stored record to the collection base of the
// synthetic test model: import, validation and recall, each once as given and
// once with a correct checksum so that the bytes get past the checksum check.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../records_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vega;
    static test::RecordsFixture* fixture = [] {
        auto* f = new test::RecordsFixture;
        f->Init();
        return f;
    }();
    if (!fixture->Plain() || !fixture->Image())
        return 0;
    test::g_procs.calls.clear();
    std::vector<uint8_t> record(data, data + size);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            WriteRecordChecksum(record.data(), record.size());
        const uint32_t bytes = static_cast<uint32_t>(record.size());
        for (CCollectionBase* c : {fixture->Plain(), fixture->Image()}) {
            std::vector<uint8_t> target(c->GetWorkRecordSize());
            c->ImportRecord(record.data(), bytes, target.data(), uint32_t(target.size()));
            c->ValidateRecord(record.data(), bytes);
            c->SetData(0, 0, kAllPlanes, record.data(), bytes, 0, 0);
        }
    }
    return 0;
}
