#pragma once

#include "SmtDataDecoder.h"
#include "SmtDataEncoder.h"
#include "mixport/IDataCodec.h"

class IMixer;

namespace kx3b {

// Reads a KX3B file ("KX3"): every record with its category and library
// index. A file that is not a KX3B container, or of a newer version than 2.0,
// is refused by Start with DecodeException ("Start returned false"), and so is
// one this program did not write (its root name lacks our mark); damage met
// later is refused by the Next that meets it.
class DataDecoder : public IDataDecoder {
public:
    DataDecoder();
    bool Start(const void* data, int size) override;
    const void* Next(std::uint16_t* category, std::int16_t* libraryIndex, int* size) override;
    void Destroy() override;

private:
    vega::CSmtDataDecoder decoder_;
};

// Writes a KX3B file: scenes as category 16, library entries under their
// library's category (asked of the owning model), the setup memory as 80.
class DataEncoder : public IDataEncoder {
public:
    explicit DataEncoder(IMixer* owner);
    bool Start() override;
    void AddSceneData(int entry, const void* data, int size) override;
    void AddLibraryData(int libraryIndex, int entry, const void* data, int size) override;
    void AddCollectionData(int collection, int entry, const void* data, int size) override;
    const void* Finish(int* size) override;
    void Destroy() override;

private:
    void Add(int category, int entry, const void* data, int size);

    IMixer* owner_;
    vega::CSmtDataEncoder encoder_;
};

}  // namespace kx3b
