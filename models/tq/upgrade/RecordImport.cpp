#include "RecordImport.h"

#include <algorithm>
#include <cstring>

#include "RecordChecksum.h"
#include "SceneLayout.h"

namespace tq {
namespace {

constexpr uint32_t kHeaderBytes = 28;
constexpr uint32_t kVariantByte = 19;

// Layouts this program knows as the console has them: the scene record's,
// and the Coral rack libraries' records, which hold only the header and the
// checksum (their contents are rack entries beside them).
bool IsConsoleLayout(uint16_t recordType)
{
    return recordType == kSceneRecordType || (recordType >= 24 && recordType <= 29) ||
           (recordType >= 39 && recordType <= 41);
}

} // namespace

uint16_t ImportRecord(uint32_t library, const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen,
                      const ImportContext& context, ImportNote* note)
{
    if (!src || !dst)
        return kRecordMissingBuffer;
    ImportNote ignored;
    ImportNote& out = note ? *note : ignored;
    out = ImportNote{};
    if (srcLen < kHeaderBytes + 4)
        return kRecordUnknownLayout;
    // A variant byte past the library's variants names no layout at all.
    const RecordKind* kind = library == kCurrentMemoryImport ? &CurrentMemoryKind()
                                                             : LibraryKind(library, src[kVariantByte]);
    if (!kind || (library == kCurrentMemoryImport && src[kVariantByte] != 0))
        return kRecordUnknownLayout;
    const bool scene = kind->recordType == kSceneRecordType;
    if (!IsConsoleLayout(kind->recordType) && !context.ownFile)
        return kRecordUnknownLayout;
    if (!vega::IsRecordChecksumValid(src, srcLen))
        return kRecordBadChecksum;
    const uint16_t version = vega::GetRecordLayoutVersion(src);
    // The slot a library's records share: records of a smaller variant may
    // come at the size of the largest.
    const uint32_t slot = library == kCurrentMemoryImport ? kind->size : LibraryRecordSize(library);

    if (version == kind->currentVersion) {
        if (srcLen < kind->size || srcLen > slot || dstLen < srcLen)
            return kRecordUnknownLayout;
        std::memcpy(dst, src, srcLen);
        std::memset(dst + srcLen, 0, dstLen - srcLen);
        return kRecordOk;
    }
    if (!scene)
        return kRecordUnknownLayout;  // no older or newer layout of a designed kind is known
    if (version < kind->currentVersion) {
        const uint16_t status = UpgradeSceneRecord(version, src, srcLen, dst, dstLen, context.memory);
        out.upgraded = status == kRecordOk;
        return status;
    }
    // Newer scene layouts have only ever appended rows: the current part is
    // read, the rest dropped, and the caller counts the record.
    if (srcLen < scene::kRecordSize || dstLen < scene::kRecordSize)
        return kRecordUnknownLayout;
    std::memset(dst, 0, dstLen);
    std::memcpy(dst, src, scene::kRecordSize);
    vega::SetRecordLayoutVersion(dst, scene::kCurrentVersion);
    vega::WriteRecordChecksum(dst, scene::kRecordSize);
    out.newer = true;
    return kRecordOk;
}

} // namespace tq
