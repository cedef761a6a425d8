// The TQ file format: the chunked record container with a root named "TQ",
// one record per stored memory (kind = category, id = entry; 0xFFFE the
// current copy).
//
// Files this program writes carry a mark after the root name's terminator
// ("TQ", a zero, then kOwnFileMark): a reader that takes the name as text
// sees "TQ". Records of designed layouts are read back only from files with
// the mark.
#pragma once

#include <vector>

#include "SmtDataDecoder.h"
#include "SmtDataEncoder.h"
#include "mixport/IDataCodec.h"

namespace tq {

class TQMixer;

inline constexpr char kRootName[] = "TQ";
inline constexpr char kOwnFileMark[] = "MIXPORT DESIGNED LAYOUTS 1";

class TQDecoder final : public IDataDecoder {
public:
    explicit TQDecoder(TQMixer* model) : model_(model) {}
    bool Start(const void* data, int size) override;
    const void* Next(std::uint16_t* category, std::int16_t* libraryIndex, int* size) override;
    void Destroy() override { delete this; }
    bool IsOwnFile() const { return ownFile_; }

private:
    TQMixer* model_;
    vega::CSmtDataDecoder decoder_;
    bool ownFile_ = false;
};

class TQEncoder final : public IDataEncoder {
public:
    bool Start() override;
    void AddSceneData(int entry, const void* data, int size) override;
    void AddLibraryData(int libraryIndex, int entry, const void* data, int size) override;
    void AddCollectionData(int collection, int entry, const void* data, int size) override;
    const void* Finish(int* size) override;
    void Destroy() override { delete this; }
    // Lays the file out a piece at a time into one buffer of kPieceSize
    // bytes, so the whole file is never held at once.
    WriteResult WriteFinished(PieceWriter& writer) override;

    static constexpr int kPieceSize = 256 * 1024;

private:
    void Add(int category, int entry, const void* data, int size);
    vega::CSmtDataEncoder encoder_;
};

} // namespace tq
