#include "KX3BCodec.h"

#include <cstring>
#include <string>

#include "mixport/IMixer.h"
#include "utilities/Exceptions.h"

namespace kx3b {

namespace {
const char kModelId[] = "KX3B";
// Every KX3B record layout is our own reconstruction. The files this program
// writes carry this name after the model id; a file without it (one from a
// console) may lay its records out otherwise, so it is refused rather than
// read through layouts that may not be its own.
const char kRootName[] = "KX3B\0Mixport";
constexpr size_t kRootNameSize = sizeof kRootName - 1;
}

DataDecoder::DataDecoder() : decoder_(vega::Kx3bContainerSettings()) {}

bool DataDecoder::Start(const void* data, int size) {
    if (!data || size <= 0)
        throw new DecodeException("Start returned false: the file holds no data", kModelId);
    char name[vega::kSmtNameSize] = {};
    bool unsupported = false;
    const bool opened =
        decoder_.Open(name, static_cast<const uint8_t*>(data), static_cast<size_t>(size), 0, &unsupported);
    if (unsupported)
        throw new DecodeException("Start returned false: the file comes from a newer KX3B version (" +
                                      decoder_.ErrorText() + ")",
                                  kModelId);
    if (!opened)
        throw new DecodeException("Start returned false: " + decoder_.ErrorText(), kModelId);
    if (std::memcmp(name, kRootName, kRootNameSize) != 0)
        throw new DecodeException("This KX3B file was not written by this program; its layouts are not known",
                                  kModelId);
    return true;
}

const void* DataDecoder::Next(std::uint16_t* category, std::int16_t* libraryIndex, int* size) {
    const vega::SmtRecord record = decoder_.Next();
    if (record.IsDamaged())
        throw new DecodeException("The file is damaged: " + decoder_.ErrorText(), kModelId);
    if (!record.IsRecord())
        return nullptr;
    if (category)
        *category = record.kind;
    if (libraryIndex)
        *libraryIndex = static_cast<std::int16_t>(record.id);
    if (size)
        *size = static_cast<int>(record.size);
    static const uint8_t kEmpty = 0;
    return record.data ? record.data : &kEmpty;
}

void DataDecoder::Destroy() { delete this; }

DataEncoder::DataEncoder(IMixer* owner) : owner_(owner), encoder_(vega::Kx3bContainerSettings()) {}

bool DataEncoder::Start() {
    if (!encoder_.Open(kRootName, kRootNameSize, 0))
        throw new EncodeException("Start returned false", kModelId);
    return true;
}

void DataEncoder::Add(int category, int entry, const void* data, int size) {
    // A record the file cannot take would be missing from it: refuse the file
    // rather than write it short.
    if (category < 0 || category > 0xFF || size < 0 ||
        !encoder_.AddRecord(static_cast<uint8_t>(category), static_cast<uint16_t>(entry), data,
                            static_cast<uint32_t>(size)))
        throw new EncodeException("A record of category " + std::to_string(category) + ", entry " +
                                      std::to_string(entry) + " cannot be written into the file",
                                  kModelId);
}

void DataEncoder::AddSceneData(int entry, const void* data, int size) { Add(16, entry, data, size); }

void DataEncoder::AddLibraryData(int libraryIndex, int entry, const void* data, int size) {
    Add(owner_ ? owner_->LibraryIndexToCategoryId(libraryIndex) : -1, entry, data, size);
}

void DataEncoder::AddCollectionData(int, int entry, const void* data, int size) { Add(80, entry, data, size); }

const void* DataEncoder::Finish(int* size) {
    uint32_t length = 0;
    const uint8_t* bytes = encoder_.Encode(&length);
    if (!bytes)
        throw new EncodeException("The file could not be laid out", kModelId);
    if (size)
        *size = static_cast<int>(length);
    return bytes;
}

void DataEncoder::Destroy() { delete this; }

}  // namespace kx3b
