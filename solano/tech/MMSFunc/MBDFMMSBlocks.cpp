#include "MBDFMMSBlocks.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "FieldData.h"
#include "FileAccessor.h"
#include "Field.h"
#include "MMSBlockStream.h"

namespace MMSFUNC {

using FILECACHE::FileAccessor;
using FILECACHE::MBDFAbstractBlock;

namespace {

constexpr uint32_t kBadArgument = 0x80000001u;
constexpr uint32_t kBadBlock = 0x80000002u;
constexpr uint32_t kDamaged = 0x80000003u;
constexpr uint32_t kIo = 0x80000004u;
constexpr uint32_t kNoMemory = 0x80000005u;
constexpr uint32_t kNoRecord = 0x80000007u;
constexpr uint32_t kAborted = 0x8000000Au;

uint32_t round4(uint32_t n)
{
    return (n + 3u) & ~3u;
}

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void putBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

bool aborted(const FILECACHE::AbortFlag* abort)
{
    return FILECACHE::isAborted(abort);
}

// Stored bytes from the file, at most the stored length, checking the abort
// flag before each chunk.
ChunkSource fileSource(FileAccessor& file, const FILECACHE::AbortFlag* abort)
{
    return [&file, abort](uint8_t* buffer, uint32_t max, uint32_t* count) -> uint32_t {
        if (aborted(abort))
            return kAborted;
        const uint32_t r = file.read(buffer, max, count);
        return (r & 0x80000000u) || *count != max ? kIo : 0;
    };
}

ChunkSource memorySource(const uint8_t* bytes, uint32_t length)
{
    auto at = std::make_shared<uint32_t>(0);
    return [bytes, length, at](uint8_t* buffer, uint32_t max, uint32_t* count) -> uint32_t {
        const uint32_t n = length - *at < max ? length - *at : max;
        if (n == 0)
            return 0x80000000u;
        std::memcpy(buffer, bytes + *at, n);
        *at += n;
        *count = n;
        return 0;
    };
}

uint32_t writeAll(FileAccessor& file, const uint8_t* bytes, uint32_t count)
{
    uint32_t put = 0;
    const uint32_t r = file.write(bytes, count, &put);
    return (r & 0x80000000u) || put != count ? kIo : 0;
}

// After the header and info were written from position start: the data as
// one zlib stream at level, padded to 4, and the header's data length set to
// the stored count.
// After a stream of written bytes from position start: the padding to 4 and
// the header's data length set to the stored count.
uint32_t finishStream(FileAccessor& file, uint32_t start, const uint8_t* header, uint32_t written, uint32_t* stored)
{
    const uint8_t zeros[4] = {};
    if (round4(written) != written && writeAll(file, zeros, round4(written) - written) != 0)
        return kIo;
    uint8_t copy[MBDFAbstractBlock::kHeaderSize];
    std::memcpy(copy, header, sizeof copy);
    putBe32(copy + 28, written);
    const uint64_t end = file.tell();
    if (file.seekTo(start) != 0 || writeAll(file, copy, sizeof copy) != 0 || file.seekTo(end) != 0)
        return kIo;
    *stored = written;
    return 0;
}

// keep, when given, receives the stream as written.
uint32_t writeStream(FileAccessor& file, uint32_t start, const uint8_t* header, const uint8_t* data, uint32_t length,
                     int level, uint32_t* stored, std::vector<uint8_t>* keep = nullptr)
{
    uint32_t written = 0;
    uint32_t r = deflateToSink(
        data, length, level,
        [&file, keep](const uint8_t* b, uint32_t n) {
            if (keep != nullptr)
                keep->insert(keep->end(), b, b + n);
            return writeAll(file, b, n);
        },
        &written);
    if (r != 0)
        return r == kIo ? kIo : kDamaged;
    return finishStream(file, start, header, written, stored);
}

// Header and info of a block at the file position (the data part skipped),
// without asking the kind's validity while its parts are taken.
FILECACHE::Result readFrame(MBDFAbstractBlock& block, bool& reading, FileAccessor& file,
                            const FILECACHE::AbortFlag* abort)
{
    if (!file.isOpen())
        return kIo;
    block.clear();
    if (aborted(abort))
        return kAborted;
    reading = true;
    const FILECACHE::Result r = block.MBDFAbstractBlock::read(file, false, abort);
    reading = false;
    return r;
}

// The same for a block image the container hands over.
FILECACHE::Result parseFrame(MBDFAbstractBlock& block, bool& reading, const uint8_t* bytes, uint64_t length,
                             uint64_t* consumed)
{
    block.clear();
    if (!bytes || length == 0)
        return kBadArgument;
    if (length < MBDFAbstractBlock::kHeaderSize)
        return kDamaged;
    reading = true;
    const FILECACHE::Result r = block.MBDFAbstractBlock::parse(bytes, length, consumed);
    reading = false;
    if (r & 0x80000000u) {
        block.clear();
        return kDamaged;
    }
    return 0;
}

template <class T>
uint32_t registerOnce(std::once_flag& once, const char* tag)
{
    static FILECACHE::MBDFBlockFactory<T> factory;
    std::call_once(once, [tag] { FILECACHE::MBDF::registerBlockFactory(tag, &factory); });
    return 0;
}

FILECACHE::MBDF::iterator findBlock(FILECACHE::MBDF& container, FILECACHE::MBDF::iterator start, const char* tag,
                                    const char* subName)
{
    for (auto it = start; it != container.end(); ++it) {
        const MBDFAbstractBlock* b = it->get();
        if (b && b->getTag() == tag && (!subName || b->getSubName() == subName))
            return it;
    }
    return container.end();
}

} // namespace

// ---- "#MMS FIELD" and "#MMS FILTER" ----------------------------------------

FILECACHE::Result MBDFMMSCompressedBlock::clear()
{
    const FILECACHE::Result r = MBDFAbstractBlock::clear();
    stored_ = 0;
    stream_.clear();
    ownStream_ = false;
    return r;
}

FILECACHE::Result MBDFMMSCompressedBlock::setData(const void* bytes, uint32_t length)
{
    stream_.clear();
    ownStream_ = false;
    return MBDFAbstractBlock::setData(bytes, length);
}

uint32_t MBDFMMSCompressedBlock::reuseStoredStream(std::vector<uint8_t> stream)
{
    uint8_t level = 0;
    uint32_t size = 0;
    if (getCompression(&level, &size) != 0 || level == 0 || stream.empty() || !getData())
        return kBadArgument;
    stream_ = std::move(stream);
    streamLevel_ = level;
    streamSize_ = getDataLength();
    ownStream_ = false;
    return 0;
}

bool MBDFMMSCompressedBlock::hasOwnStream() const
{
    uint8_t level = 0;
    uint32_t size = 0;
    return ownStream_ && !stream_.empty() && getData() != nullptr && getCompression(&level, &size) == 0 &&
           level != 0 && streamLevel_ == level && streamSize_ == getDataLength();
}

FILECACHE::Result MBDFMMSCompressedBlock::copy(const FILECACHE::MBDFAbstractBlock& source, bool deep)
{
    if (&source == this)
        return 0;
    const FILECACHE::Result r = MBDFAbstractBlock::copy(source, deep);
    stored_ = 0;
    reading_ = false;
    stream_.clear();
    ownStream_ = false;
    if (const auto* same = dynamic_cast<const MBDFMMSCompressedBlock*>(&source)) {
        stored_ = same->stored_;
        reading_ = same->reading_;
    }
    return r;
}

bool MBDFMMSCompressedBlock::isValid() const
{
    return reading_ || (getTag() == tag_ && getDataLength() != 0);
}

uint64_t MBDFMMSCompressedBlock::getDataSize(bool padded) const
{
    return padded ? round4(stored_) : stored_;
}

uint32_t MBDFMMSCompressedBlock::getCompression(uint8_t* level, uint32_t* size) const
{
    if (!level || !size)
        return kBadArgument;
    *level = 0;
    *size = 0;
    if (getInfoLength() < 5 || !getInfo())
        return kNoRecord;
    *level = getInfo()[0];
    *size = be32(getInfo() + 1);
    return 0;
}

uint32_t MBDFMMSCompressedBlock::getUncompressedSize(bool round) const
{
    if (getInfoLength() < 5 || !getInfo())
        return 0;
    const uint32_t size = be32(getInfo() + 1);
    return round ? round4(size) : size;
}

std::string MBDFMMSCompressedBlock::labelText() const
{
    if (getInfoLength() < 7 || !getInfo())
        return std::string();
    const uint8_t* info = getInfo();
    const uint32_t n = uint32_t(info[5]) << 8 | info[6];
    const uint32_t room = getInfoLength() - 7;
    return std::string(reinterpret_cast<const char*>(info + 7), n < room ? n : room);
}

uint32_t MBDFMMSCompressedBlock::writeInfo(uint8_t level, uint32_t size, const std::string* label)
{
    std::vector<uint8_t> info(5);
    info[0] = level;
    putBe32(info.data() + 1, size);
    if (label) {
        const uint32_t n = uint32_t(label->size() > 0xFFFF ? 0xFFFF : label->size());
        info.push_back(uint8_t(n >> 8));
        info.push_back(uint8_t(n));
        info.insert(info.end(), label->begin(), label->begin() + n);
    }
    return (setInfo(info.data(), uint32_t(info.size())) & 0x80000000u) ? kNoMemory : 0;
}

uint32_t MBDFMMSCompressedBlock::setCompression(uint8_t level, uint32_t size)
{
    if (getInfoLength() >= 7) {
        const std::string label = labelText();
        return writeInfo(level, size, &label);
    }
    return writeInfo(level, size, nullptr);
}

uint32_t MBDFMMSCompressedBlock::fill(const char* subName, const uint8_t* bytes, uint32_t size, uint8_t level)
{
    clear();
    if ((setTag(tag_) & 0x80000000u) || (setSubName(subName ? subName : "") & 0x80000000u) || !bytes ||
        size == 0 || (setData(bytes, size) & 0x80000000u))
        return kBadArgument;
    stored_ = size;
    return writeInfo(level, size, nullptr);
}

FILECACHE::Result MBDFMMSCompressedBlock::read(FileAccessor& file, bool loadData, const FILECACHE::AbortFlag* abort)
{
    FILECACHE::Result r = readFrame(*this, reading_, file, abort);
    if (r & 0x80000000u)
        return r;
    const uint32_t info = getInfoLength();
    const uint32_t stored = getDataLength();
    if (loadData && uint64_t(info) + stored > kMMSPartLimit) {
        clear();
        return kDamaged;
    }
    stored_ = stored;
    if (stored == 0 || !loadData)
        return getTag() == tag_ ? 0 : kDamaged;
    if (aborted(abort))
        return kAborted;
    // The header read skipped the data part: go back to its start.
    if (file.seek(1, -int32_t(round4(stored))) != 0)
        return kIo;
    std::vector<uint8_t> bytes;
    uint8_t level = 0;
    uint32_t size = 0;
    if (getCompression(&level, &size) != 0 || level == 0) {
        bytes.resize(stored);
        uint32_t got = 0;
        if ((file.read(bytes.data(), stored, &got) & 0x80000000u) || got != stored)
            r = kIo;
    } else if (keepStream_) {
        std::vector<uint8_t> stream(stored);
        uint32_t got = 0;
        if (aborted(abort) || (file.read(stream.data(), stored, &got) & 0x80000000u) || got != stored)
            r = aborted(abort) ? kAborted : kIo;
        else
            r = inflateStored(&bytes, size, stored, memorySource(stream.data(), stored));
        if (r == 0) {
            stream_ = std::move(stream);
            streamLevel_ = level;
            streamSize_ = size;
            ownStream_ = false;
        }
    } else {
        r = inflateStored(&bytes, size, stored, fileSource(file, abort));
    }
    if (r == 0 && file.skip(round4(stored) - stored) != 0)
        r = kIo;
    if (r == 0 && (takeData(std::move(bytes)) & 0x80000000u))
        r = kNoMemory;
    if (r != 0) {
        clear();
        return r;
    }
    stored_ = stored;
    return 0;
}

FILECACHE::Result MBDFMMSCompressedBlock::parse(const uint8_t* bytes, uint64_t length, uint64_t* consumed)
{
    FILECACHE::Result r = parseFrame(*this, reading_, bytes, length, consumed);
    if (r != 0)
        return r;
    const uint32_t stored = getDataLength();
    uint8_t level = 0;
    uint32_t size = 0;
    if (getCompression(&level, &size) == 0 && level != 0 && stored != 0) {
        std::vector<uint8_t> out;
        std::vector<uint8_t> in(getData(), getData() + stored);
        r = inflateStored(&out, size, stored, memorySource(in.data(), stored));
        if (r == 0 && (takeData(std::move(out)) & 0x80000000u))
            r = kNoMemory;
        if (r != 0) {
            clear();
            return r == kNoMemory ? kNoMemory : kDamaged;
        }
    }
    stored_ = stored;
    return 0;
}

FILECACHE::Result MBDFMMSCompressedBlock::write(FileAccessor& file)
{
    uint8_t level = 0;
    uint32_t size = 0;
    if (getCompression(&level, &size) != 0 || level == 0) {
        const FILECACHE::Result r = MBDFAbstractBlock::write(file);
        if (r == 0)
            stored_ = getDataLength();
        return r;
    }
    if (!isValid() || !getData())
        return kBadBlock;
    if (!file.isOpen())
        return kIo;
    const uint32_t start = file.tell();
    if (writeHeaderAndInfo(file) != 0)
        return kIo;
    uint32_t stored = 0;
    // A stream read at this level that decodes to these very data is
    // written as it is instead of compressing the data again (for a stream
    // this program compressed, the same bytes).
    const bool reuse = !stream_.empty() && streamLevel_ == level && streamSize_ == getDataLength();
    std::vector<uint8_t> kept;
    const uint32_t r =
        reuse ? (writeAll(file, stream_.data(), uint32_t(stream_.size())) != 0
                     ? kIo
                     : finishStream(file, start, getHeader(), uint32_t(stream_.size()), &stored))
              : writeStream(file, start, getHeader(), getData(), getDataLength(), level > 9 ? 9 : level, &stored,
                            keepStream_ ? &kept : nullptr);
    if (r == 0) {
        stored_ = stored;
        if (!reuse && keepStream_) {
            stream_ = std::move(kept);
            streamLevel_ = level;
            streamSize_ = getDataLength();
            ownStream_ = true;
        }
    }
    return r;
}

// ---- streams remembered between files ---------------------------------------

std::string BlockStreamMemory::keyOf(const MBDFMMSCompressedBlock& block)
{
    return block.getTag() + '\n' + block.getSubName();
}

const BlockStreamMemory::Entry* BlockStreamMemory::match(const MBDFMMSCompressedBlock& block, uint8_t* level) const
{
    uint32_t size = 0;
    if (block.getCompression(level, &size) != 0 || *level == 0 || block.getData() == nullptr)
        return nullptr;
    const auto it = entries_.find(keyOf(block));
    if (it == entries_.end())
        return nullptr;
    const Entry& e = it->second;
    if (e.level != *level || e.data.size() != block.getDataLength() ||
        std::memcmp(e.data.data(), block.getData(), e.data.size()) != 0)
        return nullptr;
    return &e;
}

bool BlockStreamMemory::offer(MBDFMMSCompressedBlock& block) const
{
    uint8_t level = 0;
    const Entry* e = match(block, &level);
    if (e == nullptr)
        return false;
    block.stream_ = e->stream;
    block.streamLevel_ = level;
    block.streamSize_ = block.getDataLength();
    block.ownStream_ = true;
    return true;
}

void BlockStreamMemory::remember(const MBDFMMSCompressedBlock& block)
{
    uint8_t level = 0;
    if (!block.hasOwnStream() || match(block, &level) != nullptr)
        return;  // nothing to keep, or kept already
    Entry& e = entries_[keyOf(block)];
    e.level = block.streamLevel_;
    e.data.assign(block.getData(), block.getData() + block.getDataLength());
    e.stream = block.stream_;
}

uint32_t MBDFMMSFieldBlock::exportField(const char* subName, MMS::IField* field, const char* rootId, uint8_t level)
{
    clear();
    if (!field)
        return kBadArgument;
    uint32_t size = 0;
    if ((field->getExportDataSizeFast(&size, rootId, nullptr, 0, false) & 0x80000000u) || size == 0)
        return kBadArgument;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    uint32_t written = 0;
    if ((field->exportDataFast(bytes.data(), size, &written, rootId, nullptr, nullptr, 0, false, 0, false, false, 0,
                               nullptr, 0) &
         0x80000000u) ||
        written == 0)
        return kBadArgument;
    return fill(subName, bytes.data(), written, level);
}

uint32_t MBDFMMSFieldBlock::setFieldData(const char* subName, const FieldData& entry, uint8_t level)
{
    return fill(subName, entry.getData(), entry.getSize(), level);
}

uint32_t MBDFMMSFieldBlock::setLabel(const char* text)
{
    uint8_t level = 0;
    uint32_t size = 0;
    getCompression(&level, &size);
    const std::string label = text ? text : "";
    return writeInfo(level, size, &label);
}

uint32_t MBDFMMSFieldBlock::registerFactory()
{
    static std::once_flag once;
    return registerOnce<MBDFMMSFieldBlock>(once, kTag);
}

uint32_t MBDFMMSFilterBlock::setFilter(const char* subName, const uint8_t* bitmap, uint32_t size)
{
    return fill(subName, bitmap, size, 6);
}

uint32_t MBDFMMSFilterBlock::registerFactory()
{
    static std::once_flag once;
    return registerOnce<MBDFMMSFilterBlock>(once, kTag);
}

// ---- "#MMS MFIELD" ----------------------------------------------------------

bool MBDFMMSMFieldBlock::isValid() const
{
    return reading_ || (getTag() == kTag && getDataLength() != 0);
}

uint64_t MBDFMMSMFieldBlock::getDataSize(bool padded) const
{
    return padded ? round4(stored_) : stored_;
}

bool MBDFMMSMFieldBlock::hasRecord(uint8_t* mode, uint32_t* size) const
{
    if (getInfoLength() < 9 || !getInfo() || std::memcmp(getInfo(), "RT1 ", 4) != 0)
        return false;
    *mode = getInfo()[4];
    *size = be32(getInfo() + 5);
    return true;
}

uint32_t MBDFMMSMFieldBlock::decode(const uint8_t* stored, uint32_t storedLength, FileAccessor* file,
                                    const FILECACHE::AbortFlag* abort)
{
    uint8_t mode = 0;
    uint32_t size = 0;
    hasRecord(&mode, &size);
    if (size > kMMSPartLimit)
        return kDamaged;
    if (aborted(abort))
        return kAborted;
    std::vector<uint8_t> out;
    uint32_t r = 0;
    if (mode == 0) {
        // Stored as is: never more than the dump (with its padding).
        if (storedLength > round4(size))
            return kDamaged;
        out.assign(size, 0);
        const uint32_t take = storedLength < size ? storedLength : size;
        if (stored) {
            std::memcpy(out.data(), stored, take);
        } else {
            uint32_t got = 0;
            if ((file->read(out.data(), take, &got) & 0x80000000u) || got != take ||
                file->skip(round4(storedLength) - take) != 0)
                return kIo;
        }
    } else {
        r = inflateStored(&out, size, storedLength,
                          stored ? memorySource(stored, storedLength) : fileSource(*file, abort));
        if (r == 0 && file && file->skip(round4(storedLength) - storedLength) != 0)
            r = kIo;
        if (r != 0)
            return r == kAborted || r == kIo ? r : kDamaged;
    }
    if (size == 0)
        return 0;
    return (takeData(std::move(out)) & 0x80000000u) ? kNoMemory : 0;
}

FILECACHE::Result MBDFMMSMFieldBlock::read(FileAccessor& file, bool loadData, const FILECACHE::AbortFlag* abort)
{
    stored_ = 0;
    FILECACHE::Result r = readFrame(*this, reading_, file, abort);
    if (r & 0x80000000u)
        return r;
    // The header read left the file at the block's end whatever follows.
    const uint32_t stored = getDataLength();
    stored_ = stored;
    uint8_t mode = 0;
    uint32_t size = 0;
    if (!hasRecord(&mode, &size) || !loadData || stored == 0)
        return (hasRecord(&mode, &size) && size > kMMSPartLimit) ? kDamaged : 0;
    if (uint64_t(getInfoLength()) + stored > kMMSPartLimit) {
        clear();
        return kDamaged;
    }
    if (file.seek(1, -int32_t(round4(stored))) != 0)
        return kIo;
    r = decode(nullptr, stored, &file, abort);
    if (r != 0) {
        clear();
        return r;
    }
    stored_ = stored;
    return 0;
}

FILECACHE::Result MBDFMMSMFieldBlock::parse(const uint8_t* bytes, uint64_t length, uint64_t* consumed)
{
    stored_ = 0;
    FILECACHE::Result r = parseFrame(*this, reading_, bytes, length, consumed);
    if (r != 0)
        return r;
    const uint32_t stored = getDataLength();
    uint8_t mode = 0;
    uint32_t size = 0;
    if (hasRecord(&mode, &size) && stored != 0) {
        std::vector<uint8_t> in(getData(), getData() + stored);
        r = decode(in.data(), stored, nullptr, nullptr);
        if (r != 0) {
            clear();
            return r;
        }
    }
    stored_ = stored;
    return 0;
}

FILECACHE::Result MBDFMMSMFieldBlock::write(FileAccessor& file)
{
    if (!isValid() || !getData())
        return kBadBlock;
    if (!file.isOpen())
        return kIo;
    if (getInfoLength() == 0)
        return kNoRecord;
    uint8_t mode = 0;
    uint32_t size = 0;
    if (!hasRecord(&mode, &size))
        return kDamaged;
    if (mode == 0) {
        const FILECACHE::Result r = MBDFAbstractBlock::write(file);
        if (r == 0)
            stored_ = getDataLength();
        return r;
    }
    const uint32_t start = file.tell();
    if (writeHeaderAndInfo(file) != 0)
        return kIo;
    uint32_t stored = 0;
    const uint32_t r = writeStream(file, start, getHeader(), getData(), getDataLength(), 0, &stored);
    if (r == 0)
        stored_ = stored;
    return r;
}

uint32_t MBDFMMSMFieldBlock::exportField(const char* subName, MMS::IField* field)
{
    return exportDump(subName, field, kTag, 6);
}

uint32_t MBDFMMSMFieldBlock::exportDump(const char* subName, MMS::IField* field, const char* tag, uint8_t mode)
{
    clear();
    stored_ = 0;
    if (!field)
        return kBadArgument;
    uint32_t roots = 0;
    if ((field->getRootNum(&roots) & 0x80000000u) || roots == 0)
        return 0x80000000u;
    if ((setTag(tag ? tag : kTag) & 0x80000000u) || (setSubName(subName ? subName : "") & 0x80000000u))
        return kBadArgument;
    uint32_t size = 0;
    const uint32_t q = field->getDumpSizeFast(&size);
    if (q & 0x80000000u) {
        clear();
        return q;
    }
    std::vector<uint8_t> dump;
    try {
        dump.resize(size);
    } catch (const std::bad_alloc&) {
        clear();
        return kNoMemory;
    }
    uint32_t written = 0;
    const uint32_t d = field->exportDumpFast(dump.data(), &written, size, 0, 0, 0);
    if ((d & 0x80000000u) || written == 0) {
        clear();
        return (d & 0x80000000u) ? d : 0x80000000u;
    }
    uint8_t info[9] = {'R', 'T', '1', ' ', mode, 0, 0, 0, 0};
    putBe32(info + 5, written);
    if ((setInfo(info, sizeof info) & 0x80000000u) || (setData(dump.data(), written) & 0x80000000u)) {
        clear();
        return kNoMemory;
    }
    stored_ = written;
    return 0;
}

uint32_t MBDFMMSMFieldBlock::registerFactory()
{
    static std::once_flag once;
    return registerOnce<MBDFMMSMFieldBlock>(once, kTag);
}

uint32_t MBDFMMSFacadeBlock::registerFactory()
{
    static std::once_flag once;
    return registerOnce<MBDFMMSFacadeBlock>(once, kTag);
}

FILECACHE::MBDF::iterator findMMSFieldBlock(FILECACHE::MBDF& container, FILECACHE::MBDF::iterator start,
                                            const char* subName)
{
    return findBlock(container, start, MBDFMMSFieldBlock::kTag, subName);
}

FILECACHE::MBDF::iterator findMMSFacadeBlock(FILECACHE::MBDF& container, FILECACHE::MBDF::iterator start,
                                             const char* subName)
{
    return findBlock(container, start, MBDFMMSFacadeBlock::kTag, subName);
}

} // namespace MMSFUNC
