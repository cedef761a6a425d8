// Any bytes as a JN8S or DV5 file: decoded and every record handed to the
// model as the engine does. Damage must end in an exception of the model,
// never a crash or a read past the data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "DV5.h"
#include "JN8S.h"
#include "ModelFiles.h"
#include "utilities/Exceptions.h"

namespace {

struct Destroy {
    template <class T>
    void operator()(T* p) const {
        if (p)
            p->Destroy();
    }
};

void Feed(IMixer* m, const uint8_t* data, size_t size) {
    try {
        model_files::Read(*m, std::vector<uint8_t>(data, data + size));
        m->SetCurrentSceneMemory();
    } catch (ConverterException* raw) {
        std::unique_ptr<ConverterException> e(raw);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The models are made anew every 64 inputs: often enough that the current
    // records they cache stay few, rarely enough that building them is cheap.
    static std::unique_ptr<IMixer, Destroy> jn8s;
    static std::unique_ptr<IMixer, Destroy> dv5;
    static unsigned inputs = 0;
    if (inputs++ % 64 == 0) {
        jn8s.reset(JN8S::create());
        dv5.reset(DV5::create());
    }
    Feed(jn8s.get(), data, size);
    Feed(dv5.get(), data, size);
    return 0;
}
