// Services for code that keeps plain records beside a parameter memory: a
// temporary field with the tree of another root, copying between records of
// two struct layouts, and finding the first value of a cut of export data.
//
// Compiled struct description (our own format; nothing else fixes it): the
// export data of a whole tree without its values, that is the 88-byte "MMS"
// header, normally with the "BIG" marker (so a description begins with
// "MMSXBIG": the header length byte is 88, 'X'), and the "COL"/"PR" records
// of the struct's tree, with data length 0 (values after the records, when a
// full export is used as a description, are ignored). The top collection
// stands for the whole record: data offset 0, and array size x stride is
// the record's byte size. A record described by it holds exactly the value
// data of such an export, in the byte order of the description's marker.
#pragma once
#include <cstdint>

#include "FieldImpl.h"

// Makes a field of one root rootId (1 to 23 characters) with the tree that
// description gives (a RootMemoryInfo, from getMemoryInfoById or
// Base::getMemoryInfo of another field) and fresh values set to their
// defaults, ready for use. The field is the caller's (delete it); mutex may
// be null (a field used by one task). 0x80000002 for a missing argument; the
// definition's failure otherwise, *field left null.
MMS::Result mmsCreateField(MMS::Field** field, const char* rootId, const MMS::RootMemoryInfo* description,
                           MMS::IMutex* mutex = nullptr);

// Copies into the target record every value that the two struct layouts have
// in common, matched by name (parameters of the same tag class, converted
// between widths; collections recursively; a layout identical to the other
// copies as one block), reading from the source record. Values of the target
// that the source does not have stay as they were. 0x80000002 (negative) when
// a description is damaged or a record's length differs from the length its
// description gives; the target is then unchanged.
MMS::Result mmsConvertStruct(const void* targetDescription, uint32_t targetDescriptionLength, void* targetData,
                             uint32_t targetLength, const void* sourceDescription, uint32_t sourceDescriptionLength,
                             const void* sourceData, uint32_t sourceLength);

// The first parameter of a cut of export data (or of root block rootId of a
// field dump; null: the first): a pointer to its first element's bytes, its
// "PR" record, its element count and element size (0 for bits and for
// strings without a maximum, which take no bytes; a bit parameter's first
// element is then bit bitPosition of that byte, least significant first).
// Any output may be null. 0x80000007 when the cut holds no parameter; the
// accessors' codes for damaged data.
MMS::Result mms_getFirstLeafData(uint8_t** leafData, const uint8_t** record, uint32_t* elementCount,
                                 uint32_t* elementSize, uint32_t* bitPosition, void* data, uint32_t length,
                                 const char* rootId);
