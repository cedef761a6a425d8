// Fuzz target: arbitrary bytes handed to the field's dump import, as the dump
// itself, as its mask dump, in place and on a copy. Damaged dumps must be
// refused or reported without reading or writing outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FieldImpl.h"
#include "fuzz/fuzz_layout.h"

namespace {

// Two roots of one layout, "Mixing" and "Scene", and a registered task.
struct Fixture {
    MMS::Field field{nullptr, nullptr};
    bool ready = false;
    Fixture()
    {
        for (const char* id : {"Mixing", "Scene"}) {
            if (mms_loadDefinitionXmlText(&field, "Mixing", 6, id, static_cast<uint32_t>(std::strlen(id)), mmsfuzz::kMixingLayout,
                                          sizeof mmsfuzz::kMixingLayout - 1, 3, nullptr, 0) != 0)
                return;
        }
        ready = field.registerEventFlags(0, 1, 1, false) == 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    if (!fixture.ready || size == 0 || size > (1u << 20))
        return 0;
    const auto length = static_cast<uint32_t>(size);
    MMS::Field& field = fixture.field;

    std::vector<uint8_t> dump(data, data + size);
    field.importDump(dump.data(), length, nullptr, 0, false, 0, 2, 0, nullptr);
    // The input as its own mask, and a plain mask (blocks without a header).
    std::vector<uint8_t> mask(data, data + size);
    field.importDumpCopy(data, length, mask.data(), length, false, 0, 2, 0, nullptr);
    if (size > 48)
        field.importDumpCopy(data, length, mask.data() + 48, length - 48, false, 0, 2, 0, nullptr);

    // Whatever was taken, the field still dumps itself whole.
    uint32_t dumpSize = 0;
    if (field.getDumpSizeFast(&dumpSize) == 0 && dumpSize) {
        std::vector<uint8_t> out(dumpSize);
        uint32_t written = 0;
        field.exportDumpFast(out.data(), &written, dumpSize, 0, 2, 0);
    }
    return 0;
}
