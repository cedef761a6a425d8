// Any bytes as a JN8S or DV5 file: decoded and every record handed to the
// model as the engine does. Damage must end in an exception of the model,
// never a crash or a read past the data.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "DV5.h"
#include "JN8S.h"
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
        for (int pass = 0; pass < 2; ++pass) {
            std::unique_ptr<IDataDecoder, Destroy> decoder(m->CreateDecoder());
            decoder->Start(data, int(size));
            uint16_t category = 0;
            int16_t index = 0;
            int length = 0;
            while (const void* r = decoder->Next(&category, &index, &length)) {
                if (length <= 0)
                    continue;
                if (pass == 0)
                    m->AddCurrentData(category, index, unsigned(length), r);
                else if (index == CurrentCopyEntry)
                    m->CacheCurrentData(category, r, unsigned(length));
            }
        }
        m->SetCurrentSceneMemory();
    } catch (ConverterException* raw) {
        std::unique_ptr<ConverterException> e(raw);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One model of each for the whole run: their construction builds the memory.
    static std::unique_ptr<IMixer, Destroy> jn8s(JN8S::create());
    static std::unique_ptr<IMixer, Destroy> dv5(DV5::create());
    Feed(jn8s.get(), data, size);
    Feed(dv5.get(), data, size);
    return 0;
}
