// Any bytes as a KX3B file: decoded and every record handed to the model as
// the engine does, then the cached current records recalled. Damage must end
// in an exception of the model, never a crash or a read past the data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "KX3B.h"
#include "ModelFiles.h"
#include "utilities/Exceptions.h"

namespace {

struct Destroy {
    void operator()(IMixer* m) const {
        if (m)
            m->Destroy();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh model every 64 inputs keeps its cache of current records small
    // while the memory is built rarely.
    static std::unique_ptr<IMixer, Destroy> kx3b;
    static unsigned inputs = 0;
    if (inputs++ % 64 == 0)
        kx3b.reset(KX3B::create());
    try {
        model_files::Read(*kx3b, std::vector<uint8_t>(data, data + size));
        kx3b->SetCurrentSceneMemory();
    } catch (ConverterException* raw) {
        std::unique_ptr<ConverterException> e(raw);
    }
    return 0;
}
