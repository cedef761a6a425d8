#pragma once

#include <string>

#include "SmtDataDecoder.h"
#include "SmtDataEncoder.h"
#include "mixport/IDataCodec.h"
#include "mixport/IFileSignature.h"

class IMixer;

namespace jn8s {

// What one model family's files look like: its container settings (kind
// table and newest version read), the model id its errors carry and the name
// of the root file.
struct FileFormat {
    const vega::SmtContainerSettings& settings;
    std::string modelId;
    // The root file's name as written: the model id, and for a format whose
    // layouts are our own design a mark after its terminating zero.
    std::string rootName;
    // Files without that mark come from elsewhere and are refused whole.
    bool requireMark = false;
};

const FileFormat& JN8SFileFormat();

// Reads a file of the format. A file newer than the format reads, at its root
// or in a nested file, throws VersionException ("File format is an
// unsupported version"); a damaged or foreign file throws DecodeException,
// from Start or from the Next that meets the damage, so no part of a broken
// file passes as the whole of it.
class DataDecoder : public IDataDecoder, public IFileSignature {
public:
    explicit DataDecoder(const FileFormat& format);
    bool Start(const void* data, int size) override;
    const void* Next(std::uint16_t* category, std::int16_t* libraryIndex, int* size) override;
    void Destroy() override;
    // Whether the root was written under the format's root name.
    bool StartedOnOwnSignature() const override { return ownName_; }

private:
    const FileFormat& format_;
    vega::CSmtDataDecoder decoder_;
    bool ownName_ = false;
};

// Writes a file of the format: scenes as category 16, library entries under
// their library's category (asked of the owning model), every collection
// record as category 81.
class DataEncoder : public IDataEncoder {
public:
    DataEncoder(const FileFormat& format, IMixer* owner);
    bool Start() override;
    void AddSceneData(int entry, const void* data, int size) override;
    void AddLibraryData(int libraryIndex, int entry, const void* data, int size) override;
    void AddCollectionData(int collection, int entry, const void* data, int size) override;
    const void* Finish(int* size) override;
    void Destroy() override;

private:
    void Add(int category, int entry, const void* data, int size);

    const FileFormat& format_;
    IMixer* owner_;
    vega::CSmtDataEncoder encoder_;
};

}  // namespace jn8s
