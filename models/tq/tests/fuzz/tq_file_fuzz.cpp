// Any bytes as a TQ file: decoded and every record handed to the model as the
// engine does. Damage must end in a DecodeException, never a crash.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "TQ.h"
#include "utilities/Exceptions.h"

namespace {

struct Destroy {
    template <class T>
    void operator()(T* p) const { if (p) p->Destroy(); }
};

IMixer* Model()
{
    // One model for the whole run: its construction builds the rack memory.
    static std::unique_ptr<IMixer, Destroy> model(TQ::create());
    return model.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IMixer* m = Model();
    try {
        for (int pass = 0; pass < 2; ++pass) {
            std::unique_ptr<IDataDecoder, Destroy> dec(m->CreateDecoder());
            dec->Start(data, int(size));
            uint16_t category = 0;
            int16_t index = 0;
            int length = 0;
            while (const void* r = dec->Next(&category, &index, &length)) {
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
    return 0;
}
