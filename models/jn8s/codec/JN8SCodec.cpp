#include "JN8SCodec.h"

#include <cstring>

#include "mixport/IMixer.h"
#include "utilities/Exceptions.h"

namespace jn8s {

const FileFormat& JN8SFileFormat() {
    static const FileFormat format{vega::Jn8sContainerSettings(), "JN8S", "JN8S"};
    return format;
}

DataDecoder::DataDecoder(const FileFormat& format) : format_(format), decoder_(format.settings) {}

bool DataDecoder::Start(const void* data, int size) {
    char name[vega::kSmtNameSize] = {};
    bool unsupported = false;
    const bool opened = data && size > 0 &&
                        decoder_.Open(name, static_cast<const uint8_t*>(data), static_cast<size_t>(size), 0,
                                      &unsupported);
    // A newer nested file (the first child opens with the root) refuses the
    // file like a newer root.
    if (unsupported || (!opened && decoder_.Error() == vega::SmtDecodeError::UnsupportedVersion))
        throw new VersionException("File format is an unsupported version", format_.modelId);
    // The container's reason tells a user what is wrong with the file.
    if (!opened)
        throw new DecodeException(std::string("Start returned false: ") +
                                      (data && size > 0 ? decoder_.ErrorText() : std::string("the file holds no data")),
                                  format_.modelId);
    ownName_ = format_.rootName.size() < sizeof name &&
               std::memcmp(name, format_.rootName.data(), format_.rootName.size()) == 0 &&
               name[format_.rootName.size()] == '\0';
    if (format_.requireMark && std::memcmp(name, format_.rootName.data(), format_.rootName.size()) != 0)
        throw new DecodeException("This " + format_.modelId +
                                      " file was not written by this program; its layouts are not known",
                                  format_.modelId);
    return true;
}

const void* DataDecoder::Next(std::uint16_t* category, std::int16_t* libraryIndex, int* size) {
    const vega::SmtRecord record = decoder_.Next();
    if (record.IsDamaged()) {
        if (decoder_.Error() == vega::SmtDecodeError::UnsupportedVersion)
            throw new VersionException("File format is an unsupported version", format_.modelId);
        throw new DecodeException("The file is damaged: " + decoder_.ErrorText(), format_.modelId);
    }
    if (!record.IsRecord())
        return nullptr;
    if (category)
        *category = record.kind;
    if (libraryIndex)
        *libraryIndex = static_cast<std::int16_t>(record.id);
    if (size)
        *size = static_cast<int>(record.size);
    // A record of length 0 still needs an address that is not null.
    static const uint8_t kEmpty = 0;
    return record.data ? record.data : &kEmpty;
}

void DataDecoder::Destroy() { delete this; }

DataEncoder::DataEncoder(const FileFormat& format, IMixer* owner)
    : format_(format), owner_(owner), encoder_(format.settings) {}

bool DataEncoder::Start() {
    if (!encoder_.Open(format_.rootName.data(), format_.rootName.size(), 0))
        throw new EncodeException("Start returned false", format_.modelId);
    return true;
}

void DataEncoder::Add(int category, int entry, const void* data, int size) {
    // A record the file cannot take would be missing from the written file:
    // refuse the file rather than write it short.
    if (category < 0 || category > 0xFF || size < 0 ||
        !encoder_.AddRecord(static_cast<uint8_t>(category), static_cast<uint16_t>(entry), data,
                            static_cast<uint32_t>(size)))
        throw new EncodeException("A record of category " + std::to_string(category) + ", entry " +
                                      std::to_string(entry) + " cannot be written into the file",
                                  format_.modelId);
}

void DataEncoder::AddSceneData(int entry, const void* data, int size) { Add(16, entry, data, size); }

void DataEncoder::AddLibraryData(int libraryIndex, int entry, const void* data, int size) {
    Add(owner_ ? owner_->LibraryIndexToCategoryId(libraryIndex) : -1, entry, data, size);
}

void DataEncoder::AddCollectionData(int, int entry, const void* data, int size) { Add(81, entry, data, size); }

const void* DataEncoder::Finish(int* size) {
    uint32_t length = 0;
    const uint8_t* bytes = encoder_.Encode(&length);
    if (!bytes)
        throw new EncodeException("The file could not be laid out", format_.modelId);
    if (size)
        *size = static_cast<int>(length);
    return bytes;
}

void DataEncoder::Destroy() { delete this; }

}  // namespace jn8s
