#include "MBDFBlock.h"

#include <cstring>
#include <new>

#include "BinaryField.h"
#include "FileAccessor.h"
#include "MBDF.h"

namespace FILECACHE {

namespace {

constexpr uint32_t kInfoLengthAt = 24;
constexpr uint32_t kDataLengthAt = 28;

}  // namespace

Result writeFailure(Result platformResult)
{
    return platformResult == FSW_E_DISKFULL ? kDiskFull : kIoError;
}

MBDFAbstractBlock::MBDFAbstractBlock()
{
    std::memset(header_, 0, sizeof header_);
}

MBDFAbstractBlock::~MBDFAbstractBlock() = default;

uint32_t MBDFAbstractBlock::getInfoLength() const
{
    return getBE32(header_ + kInfoLengthAt);
}

uint32_t MBDFAbstractBlock::getDataLength() const
{
    return getBE32(header_ + kDataLengthAt);
}

void MBDFAbstractBlock::setInfoLength(uint32_t length)
{
    putBE32(header_ + kInfoLengthAt, length);
}

void MBDFAbstractBlock::setDataLength(uint32_t length)
{
    putBE32(header_ + kDataLengthAt, length);
}

uint64_t MBDFAbstractBlock::getInfoSize(bool padded) const
{
    return padded ? roundUpTo4(getInfoLength()) : getInfoLength();
}

uint64_t MBDFAbstractBlock::getDataSize(bool padded) const
{
    return padded ? roundUpTo4(getDataLength()) : getDataLength();
}

uint64_t MBDFAbstractBlock::getBlockSize() const
{
    return kHeaderSize + roundUpTo4(getInfoLength()) + roundUpTo4(getDataLength());
}

bool MBDFAbstractBlock::isValid() const
{
    return header_[0] != 0;
}

bool MBDFAbstractBlock::isDataLoaded() const
{
    return isValid() && (getDataLength() == 0 || data_ != nullptr);
}

std::string MBDFAbstractBlock::getTag() const
{
    const uint32_t width = getTagFieldLength();
    const auto* text = reinterpret_cast<const char*>(header_);
    return std::string(text, strnlen(text, width));
}

std::string MBDFAbstractBlock::getSubName() const
{
    const uint32_t from = getTagFieldLength();
    if (from >= kNameAreaSize)
        return std::string();
    const auto* text = reinterpret_cast<const char*>(header_ + from);
    return std::string(text, strnlen(text, kNameAreaSize - from));
}

Result MBDFAbstractBlock::setTag(const char* tag)
{
    return setTextField(header_, getTagFieldLength(), tag) == kOk ? kOk : kBadArgument;
}

Result MBDFAbstractBlock::setSubName(const char* name)
{
    const uint32_t from = getTagFieldLength();
    if (from >= kNameAreaSize)
        return name == nullptr || name[0] == '\0' ? kOk : kBadArgument;
    return setTextField(header_ + from, kNameAreaSize - from, name) == kOk ? kOk : kBadArgument;
}

std::shared_ptr<const MBDFAbstractBlock::Bytes> MBDFAbstractBlock::paddedCopy(const void* bytes, uint32_t length)
{
    // The bytes taken as they come and only the padding zeroed: parts run to
    // megabytes and are copied for every block set.
    auto part = std::make_shared<Bytes>();
    part->reserve(roundUpTo4(length));
    const auto* from = static_cast<const uint8_t*>(bytes);
    part->assign(from, from + length);
    part->resize(roundUpTo4(length), uint8_t(0));
    return part;
}

Result MBDFAbstractBlock::setInfo(const void* bytes, uint32_t length)
{
    if (header_[0] == 0)
        return kBadBlock;
    info_.reset();
    setInfoLength(0);
    if (bytes == nullptr || length == 0)
        return kOk;
    try {
        info_ = paddedCopy(bytes, length);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    setInfoLength(length);
    return kOk;
}

Result MBDFAbstractBlock::setData(const void* bytes, uint32_t length)
{
    if (header_[0] == 0)
        return kBadBlock;
    data_.reset();
    setDataLength(0);
    if (bytes == nullptr || length == 0)
        return kOk;
    try {
        data_ = paddedCopy(bytes, length);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    setDataLength(length);
    return kOk;
}

Result MBDFAbstractBlock::takeData(Bytes&& bytes)
{
    if (bytes.size() > 0xFFFFFFFFu)
        return kCorrupt;
    const auto length = uint32_t(bytes.size());
    data_.reset();
    setDataLength(0);
    if (length == 0)
        return kOk;
    try {
        bytes.resize(roundUpTo4(length), 0);
        data_ = std::make_shared<const Bytes>(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    setDataLength(length);
    return kOk;
}

Result MBDFAbstractBlock::takeInfo(Bytes&& bytes)
{
    if (bytes.size() > 0xFFFFFFFFu)
        return kCorrupt;
    const auto length = uint32_t(bytes.size());
    info_.reset();
    setInfoLength(0);
    if (length == 0)
        return kOk;
    try {
        bytes.resize(roundUpTo4(length), 0);
        info_ = std::make_shared<const Bytes>(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    setInfoLength(length);
    return kOk;
}

Result MBDFAbstractBlock::clear()
{
    std::memset(header_, 0, sizeof header_);
    info_.reset();
    data_.reset();
    return kOk;
}

Result MBDFAbstractBlock::releaseData()
{
    data_.reset();
    return kOk;
}

void MBDFAbstractBlock::shareParts(const MBDFAbstractBlock& source)
{
    std::memcpy(header_, source.header_, sizeof header_);
    info_ = source.info_;
    data_ = source.data_;
}

Result MBDFAbstractBlock::copy(const MBDFAbstractBlock& source, bool deep)
{
    if (&source == this)
        return kOk;
    clear();
    if (deep)
        return deepCopy(source);
    shareParts(source);
    return kOk;
}

Result MBDFAbstractBlock::deepCopy(const MBDFAbstractBlock& source)
{
    if (&source == this)
        return kOk;
    clear();
    std::memcpy(header_, source.header_, sizeof header_);
    try {
        if (source.info_)
            info_ = paddedCopy(source.info_->data(), source.getInfoLength());
        if (source.data_)
            data_ = paddedCopy(source.data_->data(), source.getDataLength());
    } catch (const std::bad_alloc&) {
        clear();
    }
    return kOk;
}

Result MBDFAbstractBlock::parse(const uint8_t* bytes, uint64_t length, uint64_t* consumed)
{
    clear();
    if (consumed != nullptr)
        *consumed = 0;
    if (bytes == nullptr || length == 0)
        return kBadArgument;
    if (length < kHeaderSize) {
        clear();
        return kCorrupt;
    }
    std::memcpy(header_, bytes, kHeaderSize);
    uint64_t used = kHeaderSize;
    for (auto* part : {&info_, &data_}) {
        const uint32_t n = part == &info_ ? getInfoLength() : getDataLength();
        if (n == 0)
            continue;
        if (length - used < roundUpTo4(n)) {
            clear();
            return kCorrupt;
        }
        try {
            *part = paddedCopy(bytes + used, n);
        } catch (const std::bad_alloc&) {
            clear();
            return kNoMemory;
        }
        used += roundUpTo4(n);
    }
    if (consumed != nullptr)
        *consumed = used;
    return kOk;
}

Result MBDFAbstractBlock::readPart(FileAccessor& file, uint32_t length, std::shared_ptr<const Bytes>& part)
{
    std::shared_ptr<Bytes> buffer;
    try {
        buffer = std::make_shared<Bytes>(roundUpTo4(length), uint8_t(0));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    uint32_t got = 0;
    const Result r = file.read(buffer->data(), length, &got);
    if (failed(r))
        return kIoError;
    if (got != length)
        return kCorrupt;
    if (file.skip(paddingTo4(length)) != kOk)
        return kIoError;
    part = std::move(buffer);
    return kOk;
}

Result MBDFAbstractBlock::read(FileAccessor& file, bool loadData, const AbortFlag* abort)
{
    if (!file.isOpen())
        return kIoError;
    clear();
    if (isAborted(abort))
        return kAbortSeen;
    uint32_t got = 0;
    const Result r = file.read(header_, kHeaderSize, &got);
    if (failed(r))
        return kIoError;
    if (got != kHeaderSize)
        return kCorrupt;
    const uint64_t infoLength = getInfoLength();
    const uint64_t dataLength = getDataLength();
    if ((loadData && infoLength + dataLength > kPartLimit) || (!loadData && infoLength > kPartLimit))
        return kCorrupt;
    if (infoLength != 0) {
        if (isAborted(abort))
            return kAbortSeen;
        const Result part = readPart(file, uint32_t(infoLength), info_);
        if (part != kOk)
            return part;
    }
    if (dataLength != 0) {
        if (isAborted(abort))
            return kAbortSeen;
        if (loadData) {
            const Result part = readPart(file, uint32_t(dataLength), data_);
            if (part != kOk)
                return part;
        } else if (file.skip(roundUpTo4(dataLength)) != kOk) {
            return kIoError;
        }
    }
    return isValid() ? kOk : kCorrupt;
}

Result MBDFAbstractBlock::writePadded(FileAccessor& file, const uint8_t* bytes, uint64_t paddedSize) const
{
    while (paddedSize > 0) {
        const uint32_t step = paddedSize > 0x40000000u ? 0x40000000u : uint32_t(paddedSize);
        uint32_t put = 0;
        const Result r = file.write(bytes, step, &put);
        if (failed(r))
            return writeFailure(r);
        if (put != step)
            return kIoError;
        bytes += step;
        paddedSize -= step;
    }
    return kOk;
}

Result MBDFAbstractBlock::writeHeaderAndInfo(FileAccessor& file) const
{
    if (!file.isOpen())
        return kIoError;
    Result r = writePadded(file, header_, kHeaderSize);
    if (r == kOk && getInfoLength() != 0) {
        if (!info_)
            return kBadBlock;
        r = writePadded(file, info_->data(), roundUpTo4(getInfoLength()));
    }
    return r;
}

Result MBDFAbstractBlock::write(FileAccessor& file)
{
    if (!isValid())
        return kBadBlock;
    if (!file.isOpen())
        return kIoError;
    // Without its data in memory the block would leave a hole in the file.
    if (getDataLength() != 0 && !data_)
        return kBadBlock;
    Result r = writeHeaderAndInfo(file);
    if (r == kOk && getDataLength() != 0)
        r = writePadded(file, data_->data(), roundUpTo4(getDataLength()));
    return r;
}

bool MBDFTopBlock::isValid() const
{
    return getTag() == kTag && getInfoLength() >= kInfoSize && getInfo() != nullptr;
}

Result MBDFTopBlock::setup(const char* fileType, const char* productName, uint32_t version, const uint8_t* id,
                           uint32_t idCount)
{
    clear();
    bool ok = setTag(kTag) == kOk;
    ok = setSubName(fileType) == kOk && ok;
    uint8_t info[kInfoSize] = {};
    setTextField(info, 16, productName);
    putBE32(info + 16, version);
    if (id != nullptr && idCount >= 1 && idCount <= kUniqueIdSize)
        std::memcpy(info + 20, id, idCount);
    else
        ok = false;
    ok = setInfo(info, kInfoSize) == kOk && ok;
    return ok ? kOk : kBadArgument;
}

std::string MBDFTopBlock::getProductName() const
{
    if (!isValid())
        return std::string();
    const auto* text = reinterpret_cast<const char*>(getInfo());
    return std::string(text, strnlen(text, 16));
}

uint32_t MBDFTopBlock::getVersion() const
{
    return isValid() ? getBE32(getInfo() + 16) : 0;
}

const uint8_t* MBDFTopBlock::getUniqueId() const
{
    return isValid() ? getInfo() + 20 : nullptr;
}

Result MBDFTopBlock::registerFactory()
{
    static MBDFBlockFactory<MBDFTopBlock> factory;
    static const Result r = MBDF::registerBlockFactory(kTag, &factory);
    return r;
}

bool MBDFEndBlock::isValid() const
{
    return getTag() == kTag && getInfoLength() == 0 && getDataLength() == 0;
}

Result MBDFEndBlock::setup()
{
    clear();
    setTag(kTag);
    return kOk;
}

Result MBDFEndBlock::registerFactory()
{
    static MBDFBlockFactory<MBDFEndBlock> factory;
    static const Result r = MBDF::registerBlockFactory(kTag, &factory);
    return r;
}

MBDFNullBlock& MBDFNullBlock::instance()
{
    static MBDFNullBlock* block = new MBDFNullBlock;  // kept until the process ends
    return *block;
}

Result MBDFNullBlock::parse(const uint8_t*, uint64_t, uint64_t* consumed)
{
    if (consumed != nullptr)
        *consumed = 0;
    return kOk;
}

}  // namespace FILECACHE
