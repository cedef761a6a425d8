#include "TQCodec.h"

#include <cstring>

#include "TQMixer.h"
#include "TQRecords.h"
#include "utilities/Exceptions.h"

namespace tq {
namespace {

constexpr int kCurrentCategory = 81;
constexpr uint8_t kRootKind = 0;

} // namespace

bool TQDecoder::Start(const void* data, int size)
{
    if (!data || size <= 0)
        throw new DecodeException("Start returned false: the file holds no data", kMixerId);
    char name[vega::kSmtNameSize] = {};
    bool unsupported = false;
    if (!decoder_.Open(name, static_cast<const uint8_t*>(data), size_t(size), 0, &unsupported))
        throw new DecodeException("Start returned false: " + decoder_.ErrorText(), kMixerId);
    if (std::memcmp(name, kRootName, sizeof kRootName) != 0)
        throw new DecodeException("Start returned false: the file is not a TQ file", kMixerId);
    ownFile_ = std::memcmp(name + sizeof kRootName, kOwnFileMark, sizeof kOwnFileMark - 1) == 0;
    if (model_)
        model_->SetReadingOwnFile(ownFile_);
    return true;
}

const void* TQDecoder::Next(std::uint16_t* category, std::int16_t* libraryIndex, int* size)
{
    const vega::SmtRecord r = decoder_.Next();
    if (r.IsDamaged())
        throw new DecodeException("The TQ file is damaged: " + decoder_.ErrorText(), kMixerId);
    if (!r.IsRecord())
        return nullptr;
    *category = r.kind;
    *libraryIndex = int16_t(r.id);
    *size = int(r.size);
    // An empty entry is a record of length 0; hand over a valid pointer.
    static const uint8_t kEmpty = 0;
    return r.data ? r.data : &kEmpty;
}

bool TQEncoder::Start()
{
    char name[vega::kSmtNameSize] = {};
    std::memcpy(name, kRootName, sizeof kRootName);
    std::memcpy(name + sizeof kRootName, kOwnFileMark, sizeof kOwnFileMark - 1);
    if (!encoder_.Open(name, sizeof kRootName + sizeof kOwnFileMark - 1, kRootKind))
        throw new EncodeException("Unable to start the TQ file", kMixerId);
    return true;
}

void TQEncoder::Add(int category, int entry, const void* data, int size)
{
    if (category < 0 || size < 0)
        return;
    if (!encoder_.AddRecord(uint8_t(category), uint16_t(entry), data, uint32_t(size)))
        throw new EncodeException("A record could not be added to the TQ file", kMixerId);
}

void TQEncoder::AddSceneData(int entry, const void* data, int size) { Add(16, entry, data, size); }

void TQEncoder::AddLibraryData(int libraryIndex, int entry, const void* data, int size)
{
    if (libraryIndex < 0 || libraryIndex >= int(kLibraryCount))
        return;
    Add(LibraryCategory(libraryIndex), entry, data, size);
}

void TQEncoder::AddCollectionData(int collection, int entry, const void* data, int size)
{
    if (collection == int(kCurrentMemoryCollection))
        Add(kCurrentCategory, entry, data, size);
}

const void* TQEncoder::Finish(int* size)
{
    uint32_t length = 0;
    const uint8_t* bytes = encoder_.Encode(&length);
    if (size)
        *size = bytes ? int(length) : 0;
    return bytes;
}

IDataEncoder::WriteResult TQEncoder::WriteFinished(PieceWriter& writer)
{
    using Result = vega::CSmtDataEncoder::PieceResult;
    const Result result = encoder_.EncodeInPieces(
        kPieceSize, [&writer](const uint8_t* data, size_t size) { return writer.Write(data, int(size)); });
    switch (result) {
    case Result::kWritten:
        return WriteResult::Written;
    case Result::kNotEncoded:
        return WriteResult::NotEncoded;
    case Result::kWriteFailed:
        break;
    }
    return WriteResult::WriterFailed;
}

} // namespace tq

namespace tq {

IDataDecoder* TQMixer::CreateDecoder() { return new TQDecoder(this); }
IDataEncoder* TQMixer::CreateEncoder() { return new TQEncoder(); }

} // namespace tq
