// Writing and reading a TQ show through the model as the engine does, for
// the tests, the fuzz target and the benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TQ.h"

namespace tq::testing {

struct Destroy {
    template <class T>
    void operator()(T* p) const
    {
        if (p)
            p->Destroy();
    }
};
using Model = std::unique_ptr<IMixer, Destroy>;

// Gives the encoder what a target model writes: collections, the current
// scene, then every library entry (an empty record for an entry without
// data). False when a record the model holds could not be handed over.
inline bool AddShow(IMixer& m, IDataEncoder* enc)
{
    enc->Start();
    std::vector<uint8_t> buffer(m.GetCollectionDataSize());
    for (int c : m.GetCollectionsToSave()) {
        unsigned size = unsigned(buffer.size());
        if (!m.GetCollectionData(c, buffer.data(), &size))
            return false;
        enc->AddCollectionData(c, 0, buffer.data(), int(size));
    }
    buffer.resize(m.GetLibraryDataSize(0));
    unsigned size = unsigned(buffer.size());
    if (!m.GetCurrentData(0, CurrentCopyEntry, buffer.data(), &size))
        return false;
    enc->AddLibraryData(0, 0xFFFE, buffer.data(), int(size));
    for (int library : m.GetLibrariesToSave()) {
        buffer.resize(m.GetLibraryDataSize(library));
        for (int e = m.GetLibraryMin(library); e <= m.GetLibraryMax(library); ++e) {
            if (!m.LibraryHasValidData(library, e)) {
                enc->AddLibraryData(library, e, nullptr, 0);
                continue;
            }
            if (m.LibraryIsReadOnly(library, e))
                continue;
            size = unsigned(buffer.size());
            if (!m.GetLibraryData(library, e, buffer.data(), &size))
                return false;
            enc->AddLibraryData(library, e, buffer.data(), int(size));
        }
    }
    return true;
}

// The file a target model writes; empty when a record the model holds could
// not be handed over.
inline std::vector<uint8_t> EncodeShow(IMixer& m)
{
    std::unique_ptr<IDataEncoder, Destroy> enc(m.CreateEncoder());
    if (!AddShow(m, enc.get()))
        return {};
    int length = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(enc->Finish(&length));
    return std::vector<uint8_t>(bytes, bytes + length);
}

// Reads a file into a source model in the engine's two passes and recalls
// its current scene; answers the records the model refused. Damage throws
// DecodeException, as the decoder does.
inline int DecodeShow(IMixer& m, const uint8_t* data, size_t size)
{
    int refused = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<IDataDecoder, Destroy> dec(m.CreateDecoder());
        dec->Start(data, int(size));
        uint16_t category = 0;
        int16_t index = 0;
        int length = 0;
        while (const void* r = dec->Next(&category, &index, &length)) {
            if (length <= 0)
                continue;
            if (pass == 0)
                refused += m.AddCurrentData(category, index, unsigned(length), r) ? 0 : 1;
            else if (index == CurrentCopyEntry)
                m.CacheCurrentData(category, r, unsigned(length));
        }
    }
    m.SetCurrentSceneMemory();
    return refused;
}

inline int DecodeShow(IMixer& m, const std::vector<uint8_t>& file) { return DecodeShow(m, file.data(), file.size()); }

} // namespace tq::testing
