#include "MBDFFileBlock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#include <zlib.h>

#include "BinaryField.h"
#include "FileAccessor.h"
#include "MBDF.h"
#include "ZStream.h"

namespace FILECACHE {

struct MBDFFileBlock::StreamState {
    const MBDFFileBlock* block = nullptr;
    uint8_t input[kChunkSize];
    z_stream z{};
    bool inflating = false;
    bool ended = false;
    uint64_t stored = 0;
    uint64_t consumed = 0;
    uint64_t produced = 0;
};

void MBDFFileBlock::StreamStateDeleter::operator()(StreamState* state) const
{
    if (state != nullptr && state->inflating)
        inflateEnd(&state->z);
    delete state;
}

namespace {

constexpr uint32_t kFixedInfo = 8;

class FileAccessorStrategy : public IOutputStrategy {
public:
    explicit FileAccessorStrategy(FileAccessor& file) : file_(file) {}
    Result write(const void* bytes, uint32_t length, uint32_t* written) override
    {
        return file_.write(bytes, length, written);
    }

private:
    FileAccessor& file_;
};

// Reads exactly count bytes; a short read is a failure of the file.
Result readExactly(FileAccessor& file, uint8_t* buffer, uint32_t count)
{
    uint32_t got = 0;
    if (count == 0)
        return kOk;
    if (failed(file.read(buffer, count, &got)) || got != count)
        return kIoError;
    return kOk;
}

Result writeAllBytes(FileAccessor& file, const uint8_t* bytes, uint32_t count)
{
    uint32_t put = 0;
    const Result r = file.write(bytes, count, &put);
    if (failed(r))
        return writeFailure(r);
    return put == count ? kOk : kIoError;
}

void xorInPlace(uint8_t* bytes, uint64_t count, uint8_t key)
{
    if (key == 0)
        return;
    for (uint64_t i = 0; i < count; ++i)
        bytes[i] ^= key;
}

Result openTarget(ReplacingFile& out, const std::string& target)
{
    bool readOnly = false;
    if (getAttributes(target.c_str(), &readOnly, nullptr, nullptr, nullptr) == kOk && readOnly)
        return kNoMemory;  // access denied: a read-only file is never replaced
    const Result r = out.open(target.c_str());
    return r == kOk ? kOk : writeFailure(r);
}

// The folder an item goes into: the destination, or a folder below it that a
// damaged or partial file may not have listed before the item.
void makeParentOf(const std::string& target)
{
    const size_t slash = target.rfind('/');
    if (slash != std::string::npos && slash > 0)
        makeDirectory(target.substr(0, slash).c_str());
}

// The two firmware texts are read back up to their zero byte, and a text
// byte equal to the key is stored as zero: such a text would come back cut.
// The block then takes the first key its texts do not hold (readers take
// the key from each block), and stores the texts plain when they hold all.
uint8_t keyForTexts(uint8_t key, const FirmwareInfo& firmware)
{
    auto holds = [&](uint8_t k) {
        return std::strchr(firmware.updateTarget, k) != nullptr || std::strchr(firmware.version, k) != nullptr;
    };
    if (key == 0 || !holds(key))
        return key;
    for (unsigned k = 1; k < 256; ++k)
        if (!holds(uint8_t(k)))
            return uint8_t(k);
    return 0;
}

}  // namespace

MBDFFileBlock::MBDFFileBlock()
{
    registerFactory();
}

MBDFFileBlock::~MBDFFileBlock() = default;

Result MBDFFileBlock::registerFactory()
{
    static MBDFBlockFactory<MBDFFileBlock> factory;
    static const Result r = MBDF::registerBlockFactory(kTag, &factory);
    return r;
}

Result MBDFFileBlock::parse(const uint8_t* bytes, uint64_t length, uint64_t* consumed)
{
    sourceDirectory_.clear();
    level_ = 6;
    return MBDFAbstractBlock::parse(bytes, length, consumed);
}

Result MBDFFileBlock::copy(const MBDFAbstractBlock& source, bool deep)
{
    sourceDirectory_.clear();
    level_ = 6;
    return MBDFAbstractBlock::copy(source, deep);
}

Result MBDFFileBlock::clear()
{
    sourceDirectory_.clear();
    level_ = 6;
    return MBDFAbstractBlock::clear();
}

Result MBDFFileBlock::setData(const void*, uint32_t)
{
    return kFailed;
}

void MBDFFileBlock::duplicate(const MBDFFileBlock& source)
{
    deepCopy(source);
    sourceDirectory_ = source.sourceDirectory_;
    level_ = source.level_;
}

bool MBDFFileBlock::isValid() const
{
    return getTag() == kTag && getInfoLength() != 0;
}

uint32_t MBDFFileBlock::getFlags() const
{
    return getInfo() != nullptr && getInfoLength() >= kFixedInfo ? getBE32(getInfo() + 4) : 0;
}

uint8_t MBDFFileBlock::getKey() const
{
    return getInfo() != nullptr && getInfoLength() >= 4 ? getInfo()[3] : 0;
}

uint32_t MBDFFileBlock::pathLength() const
{
    return getInfo() != nullptr && getInfoLength() >= 2 ? getBE16(getInfo()) : 0;
}

std::string MBDFFileBlock::getPath() const
{
    const uint32_t n = pathLength();
    if (!isValid() || getInfo() == nullptr || uint64_t(n) + kFixedInfo > getInfoLength())
        return std::string();
    std::string path(reinterpret_cast<const char*>(getInfo() + kFixedInfo), n);
    xorInPlace(reinterpret_cast<uint8_t*>(path.data()), n, getKey());
    return path;
}

std::string MBDFFileBlock::storedText(uint64_t offset, uint64_t* next) const
{
    std::string text;
    const uint64_t limit = getInfoLength();
    const uint8_t key = getKey();
    while (offset < limit && getInfo()[offset] != 0 && text.size() < 65535)
        text.push_back(char(getInfo()[offset++] ^ key));
    if (next != nullptr)
        *next = offset + 1;
    return text;
}

Result MBDFFileBlock::setUp(const char* tag, const char* subName, const std::string& relativePath, uint32_t flags,
                            uint8_t key, const FirmwareInfo* firmware)
{
    const size_t n = relativePath.size();
    const size_t t = firmware != nullptr ? std::strlen(firmware->updateTarget) : 0;
    const size_t v = firmware != nullptr ? std::strlen(firmware->version) : 0;
    if (n > 0xFFFF || t > 0xFFFF || v > 0xFFFF)
        return kBadArgument;
    Bytes info;
    try {
        info.assign(kFixedInfo + n + (firmware != nullptr ? t + v + 3 : 0), 0);
    } catch (const std::bad_alloc&) {
        clear();
        return kNoMemory;
    }
    putBE16(info.data(), uint16_t(n));
    info[3] = key;
    putBE32(info.data() + 4, flags);
    std::memcpy(info.data() + kFixedInfo, relativePath.data(), n);
    xorInPlace(info.data() + kFixedInfo, n, key);
    if (firmware != nullptr) {
        uint8_t* target = info.data() + kFixedInfo + n + 1;
        std::memcpy(target, firmware->updateTarget, t);
        xorInPlace(target, t, key);
        std::memcpy(target + t + 1, firmware->version, v);
        xorInPlace(target + t + 1, v, key);
    }
    bool ok = setTag(tag) == kOk;
    ok = setSubName(subName) == kOk && ok;
    ok = ok && takeInfo(std::move(info)) == kOk;
    if (!ok) {
        clear();
        return kBadArgument;
    }
    return kOk;
}

Result MBDFFileBlock::addFile(const char* subName, bool expectDirectory, const char* sourceDirectory,
                              const char* relativePath, bool loadData, int level, uint8_t key, const FirmwareInfo*)
{
    clear();
    if (relativePath == nullptr || level < 0 || level > kMaxLevel)
        return kBadArgument;
    const std::string full = joinPath(sourceDirectory, relativePath);
    bool readOnly = false, hidden = false, third = false, directory = false;
    if (getAttributes(full.c_str(), &readOnly, &hidden, &third, &directory) != kOk || directory != expectDirectory)
        return kIoError;
    uint32_t flags = (readOnly ? kReadOnly : 0) | (hidden ? kHidden : 0);
    if (directory)
        flags |= kDirectory | kThird;
    else
        flags |= (third ? kThird : 0) | (level > 0 ? kCompressed : 0);
    Result r = setUp(kTag, subName, relativePath, flags, key, nullptr);
    if (r != kOk)
        return r;
    if (!directory) {
        if (loadData)
            r = importFileData(sourceDirectory, relativePath, level, key);
        else
            setDataLength(getFileSize(full.c_str()));
    }
    remember(sourceDirectory, level);
    return r;
}

void MBDFFileBlock::remember(const char* sourceDirectory, int level)
{
    sourceDirectory_ = sourceDirectory == nullptr ? "" : sourceDirectory;
    level_ = level;
}

Result MBDFFileBlock::importFileData(const char* sourceDirectory, const char* relativePath, int level, uint8_t key)
{
    if (!isValid())
        return kBadBlock;
    if (relativePath == nullptr || level < 0 || level > kMaxLevel)
        return kBadArgument;
    if (isDirectory())
        return kOk;
    FileAccessor file;
    if (file.open(joinPath(sourceDirectory, relativePath).c_str(), FileAccessor::kReadOnly) != kOk)
        return kIoError;
    const uint64_t size = file.size();
    if (size == 0)
        return kOk;
    if (size > 0xFFFFFFFFu)
        return kIoError;
    Bytes stored;
    try {
        if (level == 0) {
            stored.resize(size);
            if (readExactly(file, stored.data(), uint32_t(size)) != kOk)
                return kIoError;
            xorInPlace(stored.data(), size, key);
        } else {
            uint64_t remaining = size;
            const Result r = deflateStream(
                [&](uint8_t* buffer, uint32_t capacity, uint32_t* got) {
                    *got = uint32_t(std::min<uint64_t>(capacity, remaining));
                    if (readExactly(file, buffer, *got) != kOk)
                        return kIoError;
                    remaining -= *got;
                    xorInPlace(buffer, *got, key);
                    return kOk;
                },
                level, [&](const uint8_t* bytes, uint32_t count) {
                    stored.insert(stored.end(), bytes, bytes + count);
                    return kOk;
                });
            if (r != kOk)
                return r;
        }
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    return takeData(std::move(stored));
}

Result MBDFFileBlock::streamSource(FileAccessor& file, uint64_t* written)
{
    FileAccessor source;
    if (source.open(joinPath(sourceDirectory_.c_str(), getPath().c_str()).c_str(), FileAccessor::kReadOnly) != kOk)
        return kIoError;
    const uint8_t key = getKey();
    auto readChunk = [&](uint8_t* buffer, uint32_t capacity, uint32_t* got) {
        const Result r = source.read(buffer, capacity, got);
        if (failed(r))
            return kIoError;
        xorInPlace(buffer, *got, key);
        return kOk;
    };
    auto put = [&](const uint8_t* bytes, uint32_t count) {
        *written += count;
        return writeAllBytes(file, bytes, count);
    };
    if (level_ > 0)
        return deflateStream(readChunk, level_, put);
    uint8_t chunk[kChunkSize];
    for (;;) {
        uint32_t got = 0;
        Result r = readChunk(chunk, kChunkSize, &got);
        if (r != kOk || got == 0)
            return r;
        if ((r = put(chunk, got)) != kOk)
            return r;
    }
}

Result MBDFFileBlock::write(FileAccessor& file)
{
    if (!isValid())
        return kBadBlock;
    if (isDirectory() || hasDataPart() || getDataLength() == 0)
        return MBDFAbstractBlock::write(file);
    if (!file.isOpen())
        return kIoError;
    const uint32_t start = file.tell();
    Result r = writeHeaderAndInfo(file);
    uint64_t written = 0;
    if (r == kOk)
        r = streamSource(file, &written);
    if (r != kOk)
        return r;
    static const uint8_t zeros[4] = {};
    if ((r = writeAllBytes(file, zeros, paddingTo4(written))) != kOk)
        return r;
    if (written > 0xFFFFFFFFu)
        return kCorrupt;
    setDataLength(uint32_t(written));
    const uint32_t end = file.tell();
    if (file.seekTo(start) != kOk)
        return kIoError;
    if ((r = writeAllBytes(file, getHeader(), kHeaderSize)) != kOk)
        return r;
    return file.seekTo(end) == kOk ? kOk : kIoError;
}

Result MBDFFileBlock::placeTarget(const char* destinationDirectory, std::string* target) const
{
    const std::string path = getPath();
    if (path.find('\0') != std::string::npos || !isSafeRelativePath(path.c_str()) ||
        !staysInside(destinationDirectory, path.c_str()))
        return kBadArgument;
    *target = joinPath(destinationDirectory, path.c_str());
    return kOk;
}

Result MBDFFileBlock::applyAttributes(const std::string& target) const
{
    // A read-only folder would refuse the items extracted into it.
    return setAttributes(target.c_str(), isReadOnly() && !isDirectory(), isHidden(), isThird());
}

Result MBDFFileBlock::writeItem(const std::string& target, bool sync)
{
    ReplacingFile out;
    Result r = openTarget(out, target);
    if (r != kOk)
        return r;
    if (getDataLength() != 0) {
        FileAccessorStrategy strategy(out.accessor());
        if ((r = exportData(strategy)) != kOk)
            return r;
    }
    r = out.commit(sync);
    return r == kOk ? kOk : writeFailure(r);
}

Result MBDFFileBlock::exportFile(const char* destinationDirectory, const char* targetName, bool sync)
{
    if (!isValid())
        return kBadBlock;
    if (!isDirectory() && getDataLength() != 0 && !hasDataPart())
        return kNotLoaded;
    std::string target;
    if (targetName != nullptr) {
        target = joinPath(destinationDirectory, targetName);
    } else {
        const Result r = placeTarget(destinationDirectory, &target);
        if (r != kOk)
            return r;
    }
    makeParentOf(target);
    if (isDirectory()) {
        if (makeDirectory(target.c_str()) != kOk)
            return kIoError;
    } else {
        const Result r = writeItem(target, sync);
        if (r != kOk || getDataLength() == 0)
            return r;
    }
    applyAttributes(target);
    return kOk;
}

Result MBDFFileBlock::exportData(IOutputStrategy& output)
{
    if (!isValid())
        return kBadBlock;
    if (isDirectory())
        return kNotFound;
    const uint32_t length = getDataLength();
    if (length == 0)
        return kOk;
    if (!hasDataPart())
        return kNotLoaded;
    const uint8_t key = getKey();
    auto give = [&](const uint8_t* bytes, uint32_t count) {
        uint32_t written = 0;
        return failed(output.write(bytes, count, &written)) || written != count ? kCorrupt : kOk;
    };
    if (!isCompressed()) {
        Bytes plain;
        try {
            plain.assign(getData(), getData() + length);
        } catch (const std::bad_alloc&) {
            return kNoMemory;
        }
        xorInPlace(plain.data(), length, key);
        return give(plain.data(), length);
    }
    uint64_t offset = 0;
    const Result r = inflateStream(
        [&](uint8_t* buffer, uint32_t capacity, uint32_t* got) {
            *got = uint32_t(std::min<uint64_t>(capacity, length - offset));
            std::memcpy(buffer, getData() + offset, *got);
            offset += *got;
            return kOk;
        },
        length, kChunkSize, kDefaultExtractLimit,
        [&](const uint8_t* bytes, uint32_t count) {
            uint8_t piece[kChunkSize];
            std::memcpy(piece, bytes, count);
            xorInPlace(piece, count, key);
            return give(piece, count);
        });
    return r == kOk ? kOk : kCorrupt;
}

Result MBDFFileBlock::extractFromStream(const char* destinationDirectory, FileAccessor& file,
                                        uint32_t outputBufferSize, uint64_t sizeLimit, bool sync)
{
    Result r = read(file, isDataLoaded(), nullptr);
    if (r != kOk)
        return r;
    if (isDirectory() || getDataLength() == 0 || hasDataPart())
        return exportFile(destinationDirectory, nullptr, sync);
    const uint64_t length = getDataLength();
    // Plain contents are their stored length: past the limit, nothing is written.
    if (!isCompressed() && length > sizeLimit)
        return kCorrupt;
    if (file.seekTo(file.tell() - roundUpTo4(length)) != kOk)
        return kIoError;
    std::string target;
    if ((r = placeTarget(destinationDirectory, &target)) != kOk)
        return r;
    makeParentOf(target);
    ReplacingFile out;
    if ((r = openTarget(out, target)) != kOk)
        return r;
    const uint8_t key = getKey();
    if (!isCompressed()) {
        uint8_t chunk[kChunkSize];
        for (uint64_t left = length; left > 0 && r == kOk;) {
            const auto n = uint32_t(std::min<uint64_t>(kChunkSize, left));
            r = readExactly(file, chunk, n);
            if (r == kOk) {
                xorInPlace(chunk, n, key);
                r = writeAllBytes(out.accessor(), chunk, n);
            }
            left -= n;
        }
    } else {
        std::vector<uint8_t> piece;
        r = inflateStream(
            [&](uint8_t* buffer, uint32_t capacity, uint32_t* got) {
                const Result read = readExactly(file, buffer, capacity);
                *got = read == kOk ? capacity : 0;
                return read;
            },
            length, outputBufferSize, sizeLimit,
            [&](const uint8_t* bytes, uint32_t count) {
                piece.assign(bytes, bytes + count);
                xorInPlace(piece.data(), count, key);
                return writeAllBytes(out.accessor(), piece.data(), count);
            });
    }
    if (r == kOk && file.skip(paddingTo4(length)) != kOk)
        r = kIoError;
    if (r == kOk && (r = out.commit(sync)) != kOk)
        r = writeFailure(r);
    if (r != kOk)
        return r;
    applyAttributes(target);
    return kOk;
}

Result MBDFFileBlock::openStream(StreamSlot& slot, FileAccessor& file)
{
    if (slot)
        return kBadArgument;
    if (!isValid())
        return kBadBlock;
    if (isDirectory())
        return kIoError;
    Result r = read(file, isDataLoaded(), nullptr);
    if (r != kOk)
        return r;
    StreamSlot state(new (std::nothrow) StreamState);
    if (!state)
        return kNoMemory;
    state->block = this;
    state->stored = getDataLength();
    if (file.seekTo(file.tell() - roundUpTo4(state->stored)) != kOk)
        return kIoError;
    if (isCompressed()) {
        if (inflateInit(&state->z) != Z_OK) {
            file.skip(roundUpTo4(state->stored));
            return kCorrupt;
        }
        state->inflating = true;
    }
    slot = std::move(state);
    return kOk;
}

Result MBDFFileBlock::readStream(void* buffer, uint32_t* count, uint32_t bufferSize, FileAccessor& file,
                                 StreamState* state)
{
    if (buffer == nullptr || count == nullptr)
        return kBadArgument;
    *count = 0;
    if (state == nullptr || state->block != this)
        return kBadArgument;
    if (!isValid())
        return kBadBlock;
    if (isDirectory())
        return kIoError;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint8_t key = getKey();
    if (!state->inflating) {
        const auto n = uint32_t(std::min<uint64_t>(bufferSize, state->stored - state->consumed));
        if (readExactly(file, out, n) != kOk)
            return kIoError;
        state->consumed += n;
        xorInPlace(out, n, key);
        *count = n;
        return kOk;
    }
    z_stream& z = state->z;
    z.next_out = out;
    z.avail_out = bufferSize;
    while (z.avail_out > 0 && !state->ended) {
        if (z.avail_in == 0) {
            if (state->consumed == state->stored)
                return kCorrupt;  // the stored bytes end before the stream does
            const auto n = uint32_t(std::min<uint64_t>(kChunkSize, state->stored - state->consumed));
            if (readExactly(file, state->input, n) != kOk)
                return kIoError;
            state->consumed += n;
            z.next_in = state->input;
            z.avail_in = n;
        }
        const uInt inBefore = z.avail_in;
        const uInt outBefore = z.avail_out;
        const int r = inflate(&z, Z_SYNC_FLUSH);
        if (r == Z_STREAM_END) {
            state->ended = true;
            if (z.avail_in != 0 || state->consumed != state->stored)
                return kCorrupt;
        } else if ((r != Z_OK && r != Z_BUF_ERROR) || (z.avail_in == inBefore && z.avail_out == outBefore)) {
            return kCorrupt;
        }
        state->produced += outBefore - z.avail_out;
        if (state->produced > kDefaultExtractLimit)
            return kCorrupt;
    }
    *count = bufferSize - z.avail_out;
    xorInPlace(out, *count, key);
    return kOk;
}

Result MBDFFileBlock::closeStream(StreamSlot& slot, FileAccessor& file)
{
    if (!slot || slot->block != this)
        return kBadArgument;
    if (!isValid())
        return kBadBlock;
    if (isDirectory())
        return kIoError;
    const uint64_t end = roundUpTo4(slot->stored);
    if (slot->consumed < end)
        file.skip(end - slot->consumed);
    Result r = kOk;
    if (slot->inflating) {
        slot->inflating = false;
        if (inflateEnd(&slot->z) != Z_OK)
            r = kCorrupt;
    }
    slot.reset();
    return r;
}

bool MBDFFirmwareBlock::isValid() const
{
    if (MBDFFileBlock::isValid())
        return true;
    return getTag() == kTag && !isDirectory() && getInfoLength() != 0;
}

Result MBDFFirmwareBlock::addFile(const char* subName, bool expectDirectory, const char* sourceDirectory,
                                  const char* relativePath, bool loadData, int level, uint8_t key,
                                  const FirmwareInfo* firmware)
{
    if (expectDirectory)
        return MBDFFileBlock::addFile(subName, true, sourceDirectory, relativePath, loadData, level, key, nullptr);
    clear();
    if (relativePath == nullptr || firmware == nullptr || firmware->updateTarget == nullptr ||
        firmware->version == nullptr || level < 0 || level > kMaxLevel)
        return kBadArgument;
    const std::string full = joinPath(sourceDirectory, relativePath);
    bool readOnly = false, hidden = false, third = false, directory = false;
    if (getAttributes(full.c_str(), &readOnly, &hidden, &third, &directory) != kOk || directory)
        return kIoError;
    const uint32_t flags = (readOnly ? kReadOnly : 0) | (hidden ? kHidden : 0) | (third ? kThird : 0) |
                           (level > 0 ? kCompressed : 0);
    key = keyForTexts(key, *firmware);
    Result r = setUp(kTag, subName, relativePath, flags, key, firmware);
    if (r != kOk)
        return r;
    if (loadData)
        r = importFileData(sourceDirectory, relativePath, level, key);
    else
        setDataLength(getFileSize(full.c_str()));
    remember(sourceDirectory, level);
    return r;
}

std::string MBDFFirmwareBlock::getUpdateTarget() const
{
    if (!isValid())
        return std::string();
    return storedText(uint64_t(8) + pathLength() + 1, nullptr);
}

std::string MBDFFirmwareBlock::getFirmwareVersion() const
{
    if (!isValid())
        return std::string();
    uint64_t next = 0;
    storedText(uint64_t(8) + pathLength() + 1, &next);
    return storedText(next, nullptr);
}

MBDFFirmwareBlock::MBDFFirmwareBlock()
{
    registerFactory();
}

Result MBDFFirmwareBlock::registerFactory()
{
    static MBDFBlockFactory<MBDFFirmwareBlock> factory;
    static const Result r = MBDF::registerBlockFactory(kTag, &factory);
    return r;
}

}  // namespace FILECACHE
