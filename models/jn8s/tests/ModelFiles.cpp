#include "ModelFiles.h"

#include <memory>

namespace model_files {

namespace {
struct DestroyCodec {
    void operator()(IDataEncoder* e) const { e->Destroy(); }
    void operator()(IDataDecoder* d) const { d->Destroy(); }
};
}  // namespace

std::vector<uint8_t> Encode(IMixer& model) {
    std::unique_ptr<IDataEncoder, DestroyCodec> encoder(model.CreateEncoder());
    encoder->Start();
    for (int collection : model.GetCollectionsToSave()) {
        std::vector<uint8_t> buffer(model.GetCollectionDataSize());
        unsigned size = static_cast<unsigned>(buffer.size());
        if (model.GetCollectionData(collection, buffer.data(), &size))
            encoder->AddCollectionData(collection, 0, buffer.data(), static_cast<int>(size));
    }
    for (int library : model.GetLibrariesToSave())
        for (int entry = model.GetLibraryMin(library); entry <= model.GetLibraryMax(library); ++entry) {
            if (!model.LibraryHasValidData(library, entry) || model.LibraryIsReadOnly(library, entry))
                continue;
            std::vector<uint8_t> buffer(model.GetLibraryDataSize(library));
            unsigned size = static_cast<unsigned>(buffer.size());
            if (model.GetLibraryData(library, entry, buffer.data(), &size))
                encoder->AddLibraryData(library, entry, buffer.data(), static_cast<int>(size));
        }
    std::vector<uint8_t> current(model.GetLibraryDataSize(0));
    unsigned size = static_cast<unsigned>(current.size());
    if (model.GetCurrentData(0, CurrentCopyEntry, current.data(), &size))
        encoder->AddLibraryData(0, 0xFFFE, current.data(), static_cast<int>(size));
    int length = 0;
    auto* bytes = static_cast<const uint8_t*>(encoder->Finish(&length));
    return std::vector<uint8_t>(bytes, bytes + length);
}

int Read(IMixer& model, const std::vector<uint8_t>& file) {
    int refused = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<IDataDecoder, DestroyCodec> decoder(model.CreateDecoder());
        decoder->Start(file.data(), static_cast<int>(file.size()));
        std::uint16_t category = 0;
        std::int16_t index = 0;
        int size = 0;
        while (const void* record = decoder->Next(&category, &index, &size)) {
            if (size <= 0)
                continue;  // an empty entry, as the engine skips it
            if (pass == 0 && !model.AddCurrentData(category, index, static_cast<unsigned>(size), record))
                ++refused;
            if (pass == 1 && index == CurrentCopyEntry)
                model.CacheCurrentData(category, record, static_cast<unsigned>(size));
        }
    }
    return refused;
}

}  // namespace model_files
