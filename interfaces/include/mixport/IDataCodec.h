#pragma once

#include <cstdint>

#include "mixport/InterfaceExport.h"

// Reads a model's file format. Made by IMixer::CreateDecoder, released by
// Destroy. A decoder hands over every record it finds; a record the model
// cannot place is refused by IMixer::AddCurrentData.
class MIXPORT_INTERFACE IDataDecoder {
public:
    virtual ~IDataDecoder() = default;
    // Starts on the whole file. Data it cannot read throws DecodeException
    // ("Start returned false"); a newer layout throws VersionException.
    virtual bool Start(const void* data, int size) = 0;
    // The next record and its category, library index and size; null at the
    // end. The record stays the decoder's.
    virtual const void* Next(std::uint16_t* category, std::int16_t* libraryIndex, int* size) = 0;
    virtual void Destroy() = 0;
};

// Writes a model's file format. Made by IMixer::CreateEncoder, released by
// Destroy, which also frees the bytes of Finish.
class MIXPORT_INTERFACE IDataEncoder {
public:
    virtual ~IDataEncoder() = default;
    // Writes the file header with the model id; failure throws EncodeException.
    virtual bool Start() = 0;
    virtual void AddSceneData(int entry, const void* data, int size) = 0;
    // data null and size 0 writes an empty entry; entry 0xFFFE is the
    // library's current copy.
    virtual void AddLibraryData(int libraryIndex, int entry, const void* data, int size) = 0;
    virtual void AddCollectionData(int collection, int entry, const void* data, int size) = 0;
    // The finished file bytes, owned by the encoder.
    virtual const void* Finish(int* size) = 0;
    virtual void Destroy() = 0;

    // Takes the finished file piece by piece, in order. Write answers false
    // when it could not take the whole piece.
    class PieceWriter {
    public:
        virtual bool Write(const void* data, int size) = 0;

    protected:
        ~PieceWriter() = default;
    };
    enum class WriteResult {
        Written,
        // The file could not be laid out (Finish gives no bytes); the writer
        // was handed nothing.
        NotEncoded,
        // The writer refused a piece; it was handed no piece after it.
        WriterFailed,
    };
    // Hands the finished file to the writer in place of Finish: the pieces
    // joined are the bytes Finish gives. An encoder that lays its file out
    // piece by piece never holds it whole; this one writes Finish's bytes as
    // one piece.
    virtual WriteResult WriteFinished(PieceWriter& writer) {
        int size = 0;
        const void* bytes = Finish(&size);
        if (!bytes || size <= 0)
            return WriteResult::NotEncoded;
        return writer.Write(bytes, size) ? WriteResult::Written : WriteResult::WriterFailed;
    }
};
