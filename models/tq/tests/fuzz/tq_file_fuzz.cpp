// Any bytes as a TQ file: decoded and every record handed to the model as the
// engine does. Damage must end in a DecodeException, never a crash.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../TQShowIO.h"
#include "utilities/Exceptions.h"

namespace {

IMixer* Model()
{
    // One model for the whole run: its construction builds the rack memory.
    static tq::testing::Model model(TQ::create());
    return model.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IMixer* m = Model();
    try {
        tq::testing::DecodeShow(*m, data, size);
    } catch (ConverterException* raw) {
        std::unique_ptr<ConverterException> e(raw);
    }
    return 0;
}
