// Feeds arbitrary bytes to the container decoder of every family and reads
// every record it hands out, so that an out-of-bounds offset or length shows
// up under the address sanitizer.
#include "SmtDataDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vega::SmtContainerSettings* families[] = {&vega::TqContainerSettings(), &vega::Dv5ContainerSettings(),
                                                    &vega::Jn8sContainerSettings(), &vega::Kx3bContainerSettings()};
    volatile uint8_t sink = 0;
    for (const vega::SmtContainerSettings* settings : families) {
        vega::CSmtDataDecoder decoder(*settings);
        char name[vega::kSmtNameSize];
        bool unsupported = false;
        if (!decoder.Open(name, data, size, 0, &unsupported))
            continue;
        vega::SmtRecord record;
        uint64_t yielded = 0;
        while ((record = decoder.Next()).IsRecord()) {
            uint8_t sum = 0;
            for (uint32_t i = 0; i < record.size; ++i)
                sum = static_cast<uint8_t>(sum + record.data[i]);
            sink = static_cast<uint8_t>(sink + sum);
            yielded += 16 + record.size;
        }
        // Whatever the index says, a file never yields more than it holds,
        // and damage is always told.
        if (yielded > size || (record.IsDamaged() != (decoder.Error() != vega::SmtDecodeError::None)))
            __builtin_trap();
    }
    (void)sink;
    return 0;
}
