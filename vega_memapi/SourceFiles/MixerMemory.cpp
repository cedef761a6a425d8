#include "MixerMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <typeinfo>

namespace vega {

namespace {
constexpr uint32_t kCursorBytes = 4;
constexpr uint32_t kFrameworkBuffer = 3;

const std::vector<uint32_t>& BufferAreas(uint32_t buffer)
{
    static const std::vector<uint32_t> kAreas[7] = {
        {kAreaCurrent, kAreaAux1, kAreaAux2, kAreaAux3, kAreaOrder, kAreaOrder2},
        {kAreaLibraryStore},
        {kAreaSceneStore},
        {kAreaPointers, kAreaAux4, kAreaElementTable, kAreaLibraryTable, kAreaCollectionTable, kAreaWork,
         kAreaPlanesA},
        {kAreaStatus},
        {kAreaModelC0},
        {kAreaModelB8},
    };
    return kAreas[buffer];
}

const uint32_t kOwnAreas[3] = {kAreaSetup, kAreaSystem, kAreaPlanesB};

// Areas that ClearAll empties; the entry stores, work, pointers, model area B8
// and the planes of current and status elements keep their contents.
const uint32_t kClearedAreas[] = {kAreaCurrent, kAreaAux1,   kAreaAux2,   kAreaAux3,   kAreaOrder,  kAreaOrder2,
                                  kAreaModelC0, kAreaSetup, kAreaSystem, kAreaStatus, kAreaPlanesB};

char HexDigit(uint32_t v) { return "0123456789ABCDEF"[v & 15]; }
std::string AreaName(uint32_t code)
{
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) s += HexDigit(code >> shift);
    return s;
}
}  // namespace

size_t MemAreaSet::RequiredBytes(const MemAreaSizes& sizes, uint32_t buffer)
{
    if (buffer >= 7) return 0;
    size_t total = 0;
    for (uint32_t code : BufferAreas(buffer)) total += kCursorBytes + sizes[code];
    if (buffer == kFrameworkBuffer) total += kCursorBytes;  // overflow counter
    return total;
}

void MemAreaStorage::Unmap::operator()(uint8_t* p) const
{
    UnmapPointerPages(p, bytes);
}

MemAreaStorage::MemAreaStorage(const MemAreaSizes& sizes)
{
    set.sizes = sizes;
    for (uint32_t b = 0; b < 7; ++b) {
        const size_t bytes = MemAreaSet::RequiredBytes(sizes, b);
        if (bytes != 0) {
            uint8_t* data = static_cast<uint8_t*>(MapPointerPages(bytes));
            if (!data) throw std::bad_alloc();
            storage[b] = std::unique_ptr<uint8_t[], Unmap>(data, Unmap{bytes});
        }
        set.buffers[b] = {storage[b].get(), bytes};
    }
}

CElement* CMemAPIFactory::CreateElement(const ElementDescView& desc, CMixerMemory* memory, uint32_t elementId,
                                        TElementSuite* suite, CMixerMemory*)
{
    return new CElement(desc, memory, elementId, suite);
}

IMemLibrary* CMemAPIFactory::CreateLibrary(CMixerMemory*, uint32_t, IMemLibrary*)
{
    return nullptr;
}

IMemCollection* CMemAPIFactory::CreateCollection(CMixerMemory*)
{
    return nullptr;
}

TLock* CMemAPIFactory::CreateLock()
{
    return new TLockNone(0);
}

CMixerMemory::CMixerMemory(uint32_t tag, const MemRevisionSettings& revision) : revision_(&revision), tag_(tag) {}

CMixerMemory::~CMixerMemory()
{
    for (auto& attachment : attachments_) attachment.reset();
    DestroyObjects();
}

void CMixerMemory::DestroyObjects()
{
    fixedValues_.clear();
    if (TElementSuite* main = GetMainSuite(); main && main->block) main->block->notify = 0;
    callbackStacks_.clear();
    callbackNodes_.reset();
    for (uint32_t i = 0; i < collectionCount_; ++i) delete collections_[i];
    for (uint32_t i = 0; i < libraryCount_; ++i) delete libraries_[i];
    collectionCount_ = libraryCount_ = 0;
    for (CElement* e : secondaryElements_) delete e;
    secondaryElements_.clear();
    for (uint32_t i = 0; i < elementCount_; ++i) delete elements_[i];
    elementCount_ = 0;
    elements_ = nullptr;
    if (ownsLock_) delete lock_;
    lock_ = nullptr;
    ownsLock_ = false;
    suites_.clear();
    active_ = 0;
    built_ = false;
}

int32_t CMixerMemory::Fail(int32_t code, std::string text)
{
    initError_ = std::move(text);
    std::fprintf(stderr, "console memory: %s\n", initError_.c_str());
    DestroyObjects();
    active_ = 0;
    initialising_ = 0;
    return code;
}

const CMixerMemory::AreaSlot* CMixerMemory::Slot(uint32_t area) const
{
    if ((area & ~kAreaCodeMask) != 0) return nullptr;
    const AreaSlot& slot = slots_[AreaIndex(area)];
    return slot.data ? &slot : nullptr;
}

CMixerMemory::AreaSlot* CMixerMemory::Slot(uint32_t area)
{
    return const_cast<AreaSlot*>(static_cast<const CMixerMemory*>(this)->Slot(area));
}

uint32_t CMixerMemory::Cursor(const AreaSlot& slot) const
{
    uint32_t v;
    std::memcpy(&v, slot.cursor, 4);
    return v;
}

void CMixerMemory::SetCursor(AreaSlot& slot, uint32_t value)
{
    std::memcpy(slot.cursor, &value, 4);
}

void CMixerMemory::AddOverflow(uint32_t bytes)
{
    if (!overflowCounter_) return;
    uint32_t v;
    std::memcpy(&v, overflowCounter_, 4);
    v += bytes;
    std::memcpy(overflowCounter_, &v, 4);
}

bool CMixerMemory::MapAreas(const MemAreaSet& buffers, bool resetStores)
{
    slots_ = {};
    for (uint32_t b = 0; b < 7; ++b) {
        const MemAreaSet::Buffer& buf = buffers.buffers[b];
        size_t need = MemAreaSet::RequiredBytes(buffers.sizes, b);
        if (!buf.data || buf.bytes < need) {
            initError_ = "buffer " + std::to_string(b) + " holds " + std::to_string(buf.bytes) + " bytes, its areas need " +
                         std::to_string(need);
            return false;
        }
        uint8_t* p = buf.data;
        for (uint32_t code : BufferAreas(b)) {
            AreaSlot& slot = slots_[AreaIndex(code)];
            slot.cursor = p;
            slot.data = p + kCursorBytes;
            slot.size = buffers.sizes[code];
            p += kCursorBytes + slot.size;
        }
        if (b == kFrameworkBuffer) overflowCounter_ = p;
    }
    size_t own = 0;
    for (uint32_t code : kOwnAreas) own += kCursorBytes + buffers.sizes[code];
    if (ownAreas_.size() != own) ownAreas_.assign(own, 0);
    uint8_t* p = ownAreas_.data();
    for (uint32_t code : kOwnAreas) {
        AreaSlot& slot = slots_[AreaIndex(code)];
        slot.cursor = p;
        slot.data = p + kCursorBytes;
        slot.size = buffers.sizes[code];
        p += kCursorBytes + slot.size;
    }
    for (uint32_t i = 0; i < kAreaSlots; ++i) {
        AreaSlot& slot = slots_[i];
        if (!slot.cursor) continue;
        uint32_t code = i << 27;
        if (code == kAreaOrder2) continue;
        if (!resetStores && (code == kAreaSceneStore || code == kAreaLibraryStore)) continue;
        SetCursor(slot, 0);
    }
    uint32_t zero = 0;
    std::memcpy(overflowCounter_, &zero, 4);
    overflowed_ = false;
    return true;
}

void* CMixerMemory::AllocateInArea(uint32_t count, uint32_t unitBytes, uint32_t area, uint32_t* used)
{
    if (used) *used = 0;
    AreaSlot* slot = Slot(area);
    if (!slot || (unitBytes != 1 && unitBytes != 2 && unitBytes != 4)) return nullptr;
    const uint32_t start = Cursor(*slot);
    uint64_t cursor = start;
    if (unitBytes == 2) cursor = (cursor + 1) & ~uint64_t(1);
    if (unitBytes == 4) cursor = (cursor + 3) & ~uint64_t(3);
    const uint64_t bytes = uint64_t(count) * unitBytes;
    // The area's last byte is never handed out.
    if (cursor + bytes < slot->size) {
        SetCursor(*slot, uint32_t(cursor + bytes));
        if (used) *used = uint32_t(cursor + bytes - start);
        return slot->data + cursor;
    }
    if (cursor <= slot->size) SetCursor(*slot, uint32_t(cursor));
    if (used) *used = uint32_t(Cursor(*slot) - start);
    AddOverflow(uint32_t(bytes));
    if (!overflowed_) firstOverflowArea_ = area;
    overflowed_ = true;
    return nullptr;
}

void** CMixerMemory::AllocatePointers(uint32_t count, uint32_t area)
{
    AreaSlot* slot = Slot(area);
    if (!slot || count == 0) return nullptr;
    uint64_t cursor = Cursor(*slot);
    const uintptr_t address = reinterpret_cast<uintptr_t>(slot->data) + cursor;
    cursor += (alignof(void*) - address % alignof(void*)) % alignof(void*);
    const uint64_t bytes = uint64_t(count) * sizeof(void*);
    if (cursor + bytes < slot->size) {
        SetCursor(*slot, uint32_t(cursor + bytes));
        void** table = reinterpret_cast<void**>(slot->data + cursor);
        for (uint32_t i = 0; i < count; ++i) table[i] = nullptr;
        return table;
    }
    AddOverflow(uint32_t(bytes));
    if (!overflowed_) firstOverflowArea_ = area;
    overflowed_ = true;
    return nullptr;
}

void CMixerMemory::AlignArea(uint32_t area, uint32_t pattern)
{
    AreaSlot* slot = Slot(area);
    if (!slot || pattern == 0) return;
    uint32_t cursor = Cursor(*slot);
    while ((cursor & 3) != (pattern & 3)) ++cursor;
    SetCursor(*slot, cursor);
}

uint32_t CMixerMemory::ReleaseInArea(void*)
{
    return 0;
}

uint32_t CMixerMemory::GetAreaUsed(uint32_t area) const
{
    if (area == kAreaOverflowCounter) {
        if (!overflowCounter_) return 0;
        uint32_t v;
        std::memcpy(&v, overflowCounter_, 4);
        return v;
    }
    const AreaSlot* slot = Slot(area);
    return slot ? Cursor(*slot) : 0;
}

uint8_t* CMixerMemory::GetAreaData(uint32_t area) const
{
    const AreaSlot* slot = Slot(area);
    return slot ? slot->data : nullptr;
}

uint32_t CMixerMemory::GetAreaSize(uint32_t area) const
{
    const AreaSlot* slot = Slot(area);
    return slot ? slot->size : 0;
}

CStackedCallback* CMixerMemory::GetCallbackStack(uint32_t event) const
{
    return event < callbackStacks_.size() ? callbackStacks_[event].get() : nullptr;
}

bool CMixerMemory::AddCallbackToAll(uint32_t planes, MemCallback callback)
{
    bool all = !callbackStacks_.empty();
    for (auto& stack : callbackStacks_) all = stack->Add(planes, callback) && all;
    return all;
}

uint32_t CMixerMemory::AddFixedValue(uint32_t elementId, uint32_t parameter, uint32_t channel, int32_t value)
{
    fixedValues_.push_back({elementId, channel, parameter, value});
    return uint32_t(fixedValues_.size());
}

void CMixerMemory::ApplyFixedValues(uint32_t planes)
{
    for (const FixedValue& f : fixedValues_)
        if (CElement* e = GetElement(f.elementId)) e->SetValue(f.channel, f.parameter, f.value, planes, 0);
}

void CMixerMemory::CaptureImage(MemImage& image) const
{
    for (uint32_t b = 0; b < 7; ++b) {
        const MemAreaSet::Buffer& buf = areas_.buffers[b];
        image.buffers[b].assign(buf.data, buf.data + (buf.data ? buf.bytes : 0));
    }
    image.own.assign(ownAreas_.begin(), ownAreas_.end());
    CaptureWords(image.words);
}

void CMixerMemory::CaptureWords(std::vector<uint32_t>& words) const
{
    words.clear();
    auto add = [&](const CElement* e) {
        words.push_back(e->GetHeldChangedWord());
        words.push_back(e->GetHeldPendingWord());
    };
    for (uint32_t i = 0; i < elementCount_; ++i) add(elements_[i]);
    for (const CElement* e : secondaryElements_) add(e);
    for (const auto& suite : suites_)
        if (suite->block) {
            words.push_back(suite->block->accumulatedPlanes);
            words.push_back(uint32_t(suite->block->setNesting));
        }
}

void CMixerMemory::RestoreImage(const MemImage& image)
{
    for (uint32_t b = 0; b < 7; ++b) {
        const MemAreaSet::Buffer& buf = areas_.buffers[b];
        if (buf.data && image.buffers[b].size() == buf.bytes) std::memcpy(buf.data, image.buffers[b].data(), buf.bytes);
    }
    if (image.own.size() == ownAreas_.size()) std::memcpy(ownAreas_.data(), image.own.data(), ownAreas_.size());
    PutBackWords(image.words);
}

void CMixerMemory::PutBackWords(const std::vector<uint32_t>& words)
{
    size_t w = 0;
    auto put = [&](CElement* e) {
        if (w + 2 > words.size()) return;
        e->PutBackPlaneWords(words[w], words[w + 1]);
        w += 2;
    };
    for (uint32_t i = 0; i < elementCount_; ++i) put(elements_[i]);
    for (CElement* e : secondaryElements_) put(e);
    PutBackSuiteWords(std::vector<uint32_t>(words.begin() + ptrdiff_t(std::min(w, words.size())), words.end()));
}

void CMixerMemory::PutBackSuiteWords(const std::vector<uint32_t>& words)
{
    size_t w = 0;
    for (const auto& suite : suites_)
        if (suite->block && w + 2 <= words.size()) {
            suite->block->accumulatedPlanes = words[w];
            suite->block->setNesting = int32_t(words[w + 1]);
            w += 2;
        }
}

std::string CMixerMemory::DescribeDifferences(const MemImage& a, const MemImage& b) const
{
    std::string out;
    auto compare = [&](const std::string& what, const uint8_t* x, const uint8_t* y, size_t bytes) {
        size_t count = 0, first = 0;
        for (size_t i = 0; i < bytes; ++i)
            if (x[i] != y[i] && count++ == 0) first = i;
        if (count)
            out += what + ": " + std::to_string(count) + " bytes from offset " + std::to_string(first) + "\n";
    };
    auto areas = [&](const MemBytes& x, const MemBytes& y, const uint32_t* codes,
                     size_t codeCount, bool counter) {
        if (x.size() != y.size()) {
            out += "images of different sizes\n";
            return;
        }
        size_t at = 0;
        for (size_t i = 0; i < codeCount; ++i) {
            const size_t bytes = kCursorBytes + areas_.sizes[codes[i]];
            if (at + bytes > x.size()) break;
            compare("area " + AreaName(codes[i]), x.data() + at, y.data() + at, bytes);
            at += bytes;
        }
        if (counter && at + kCursorBytes <= x.size())
            compare("overflow counter", x.data() + at, y.data() + at, kCursorBytes);
    };
    for (uint32_t buf = 0; buf < 7; ++buf) {
        const std::vector<uint32_t>& codes = BufferAreas(buf);
        areas(a.buffers[buf], b.buffers[buf], codes.data(), codes.size(), buf == kFrameworkBuffer);
    }
    areas(a.own, b.own, kOwnAreas, 3, false);
    if (a.words.size() != b.words.size()) {
        out += "change words of different counts\n";
    } else {
        size_t count = 0, first = 0;
        for (size_t i = 0; i < a.words.size(); ++i)
            if (a.words[i] != b.words[i] && count++ == 0) first = i;
        if (count)
            out += "change words beside the areas: " + std::to_string(count) + " from word " + std::to_string(first) +
                   "\n";
    }
    return out;
}

namespace {
std::array<const uint8_t*, 8> BufferStarts(const MemImage& image)
{
    std::array<const uint8_t*, 8> starts{};
    for (uint32_t b = 0; b < 7; ++b) starts[b] = image.buffers[b].data();
    starts[7] = image.own.data();
    return starts;
}

std::array<size_t, 8> BufferSizes(const MemImage& image)
{
    std::array<size_t, 8> sizes{};
    for (uint32_t b = 0; b < 7; ++b) sizes[b] = image.buffers[b].size();
    sizes[7] = image.own.size();
    return sizes;
}

MemBytes& BufferOf(MemImage& image, uint32_t buffer)
{
    return buffer < 7 ? image.buffers[buffer] : image.own;
}

const MemBytes& BufferOf(const MemImage& image, uint32_t buffer)
{
    return buffer < 7 ? image.buffers[buffer] : image.own;
}

constexpr size_t kBitsPerWord = 64;

bool TakenAt(const MemBits& taken, size_t i)
{
    return (taken[i / kBitsPerWord] >> (i % kBitsPerWord)) & 1u;
}

// Marks bytes [begin, end) taken.
void Take(MemBits& taken, size_t begin, size_t end)
{
    while (begin < end) {
        const size_t word = begin / kBitsPerWord, bit = begin % kBitsPerWord;
        const size_t n = std::min(end - begin, kBitsPerWord - bit);
        const uint64_t bits = n == kBitsPerWord ? ~uint64_t(0) : ((uint64_t(1) << n) - 1) << bit;
        taken[word] |= bits;
        begin += n;
    }
}

// The first byte from i on whose bit is set (set) or clear (!set); n when none.
size_t NextBit(const MemBits& taken, size_t i, size_t n, bool set)
{
    while (i < n) {
        uint64_t word = taken[i / kBitsPerWord];
        if (!set) word = ~word;
        word &= ~uint64_t(0) << (i % kBitsPerWord);
        if (word != 0) return std::min(n, (i / kBitsPerWord) * kBitsPerWord + size_t(__builtin_ctzll(word)));
        i = (i / kBitsPerWord + 1) * kBitsPerWord;
    }
    return n;
}
}  // namespace

std::array<const uint8_t*, 8> CMixerMemory::LiveStarts() const
{
    std::array<const uint8_t*, 8> starts{};
    for (uint32_t b = 0; b < 7; ++b) starts[b] = areas_.buffers[b].data;
    starts[7] = ownAreas_.data();
    return starts;
}

std::array<size_t, 8> CMixerMemory::LiveSizes() const
{
    std::array<size_t, 8> sizes{};
    for (uint32_t b = 0; b < 7; ++b) sizes[b] = areas_.buffers[b].data ? areas_.buffers[b].bytes : 0;
    sizes[7] = ownAreas_.size();
    return sizes;
}

void CMixerMemory::LearnClear(MemClearLearning& learning, const MemImage& before, const MemImage& after) const
{
    const bool first = learning.clears == 0;
    if (first) learning.first = after;
    LearnClearOf(
        learning, BufferSizes(before),
        [&](uint32_t buffer, size_t offset) { return BufferOf(before, buffer).data() + offset; },
        BufferStarts(after), BufferSizes(after), after.words, first);
}

void CMixerMemory::CaptureBeforeClear(const MemClearLearning& learning, MemClearBefore& before) const
{
    before.blocks.clear();
    before.bytes.clear();
    if (learning.clears == 0) {
        CaptureImage(before.image);
        before.sizes = BufferSizes(before.image);
        return;
    }
    // Between clears a conversion writes little of the memory: the blocks
    // still as the first clear left them need no copy.
    const std::array<const uint8_t*, 8> starts = LiveStarts();
    before.sizes = LiveSizes();
    constexpr size_t kBlock = MemClearBefore::kBlockBytes;
    size_t kept = 0;
    for (uint32_t buf = 0; buf < 8; ++buf) {
        const uint8_t* x = starts[buf];
        const size_t size = before.sizes[buf];
        const MemBytes& y1 = BufferOf(learning.first, buf);
        const bool sameSize = y1.size() == size;
        for (size_t at = 0; at < size; at += kBlock) {
            const size_t n = std::min(kBlock, size - at);
            if (sameSize && std::memcmp(x + at, y1.data() + at, n) == 0) continue;
            before.blocks.push_back({buf, at, kept});
            kept += n;
        }
    }
    // The blocks' bytes in one piece, copied once.
    before.bytes.reserve(kept);
    for (const MemClearBefore::Block& block : before.blocks) {
        const uint8_t* x = starts[block.buffer] + block.offset;
        before.bytes.insert(before.bytes.end(), x, x + std::min(kBlock, before.sizes[block.buffer] - block.offset));
    }
}

void CMixerMemory::LearnClearFromMemory(MemClearLearning& learning, MemClearBefore& before) const
{
    const std::array<const uint8_t*, 8> starts = LiveStarts();
    const std::array<size_t, 8> sizes = LiveSizes();
    std::vector<uint32_t> words;
    CaptureWords(words);
    constexpr size_t kBlock = MemClearBefore::kBlockBytes;
    if (learning.clears == 0) {
        // The first clear is its own image: learning.first takes the words
        // now, and its bytes once the image before has been compared.
        learning.first.words = words;
        for (uint32_t buf = 0; buf < 8; ++buf) BufferOf(learning.first, buf).clear();
        LearnClearOf(
            learning, before.sizes,
            [&](uint32_t buffer, size_t offset) { return BufferOf(before.image, buffer).data() + offset; }, starts,
            sizes, words, true);
        // The image before becomes the image after: only the blocks the
        // clear changed are copied.
        for (uint32_t buf = 0; buf < 8; ++buf) {
            MemBytes& x = BufferOf(before.image, buf);
            if (x.size() != sizes[buf]) {
                x.assign(starts[buf], starts[buf] + sizes[buf]);
                continue;
            }
            for (size_t at = 0; at < x.size(); at += kBlock) {
                const size_t n = std::min(kBlock, x.size() - at);
                if (std::memcmp(x.data() + at, starts[buf] + at, n) != 0)
                    std::memcpy(x.data() + at, starts[buf] + at, n);
            }
        }
        before.image.words = std::move(words);
        learning.first = std::move(before.image);
        before.image = MemImage();
        return;
    }
    size_t next = 0;
    auto beforeBlock = [&](uint32_t buffer, size_t offset) -> const uint8_t* {
        // Blocks are asked for in the order they were kept in.
        while (next < before.blocks.size() &&
               (before.blocks[next].buffer < buffer ||
                (before.blocks[next].buffer == buffer && before.blocks[next].offset < offset)))
            ++next;
        if (next < before.blocks.size() && before.blocks[next].buffer == buffer &&
            before.blocks[next].offset == offset)
            return before.bytes.data() + before.blocks[next].at;
        return BufferOf(learning.first, buffer).data() + offset;
    };
    LearnClearOf(learning, before.sizes, beforeBlock, starts, sizes, words, false);
}

void CMixerMemory::LearnClearOf(MemClearLearning& learning, const std::array<size_t, 8>& beforeSizes,
                                const BeforeBlock& beforeBlock, const std::array<const uint8_t*, 8>& after,
                                const std::array<size_t, 8>& afterSizes, const std::vector<uint32_t>& afterWords,
                                bool first) const
{
    ++learning.clears;
    if (first) learning.consistent = true;
    const size_t elementWords = 2 * (elementCount_ + secondaryElements_.size());
    if (afterWords.size() != learning.first.words.size() ||
        !std::equal(afterWords.begin() + ptrdiff_t(std::min(elementWords, afterWords.size())), afterWords.end(),
                    learning.first.words.begin() + ptrdiff_t(std::min(elementWords, afterWords.size()))))
        learning.consistent = false;
    for (uint32_t buf = 0; buf < 8; ++buf) {
        const uint8_t* y = after[buf];
        const size_t ySize = afterSizes[buf];
        // The first clear's image is the one after it.
        const uint8_t* y1 = first ? y : BufferOf(learning.first, buf).data();
        const size_t y1Size = first ? ySize : BufferOf(learning.first, buf).size();
        MemBits& taken = learning.taken[buf];
        if (beforeSizes[buf] != ySize || ySize != y1Size) {
            learning.consistent = false;
            continue;
        }
        if (first) {
            // What a clear empties or writes whole is taken whole.
            taken.assign((ySize + kBitsPerWord - 1) / kBitsPerWord, 0);
            const uint8_t* base = buf < 7 ? areas_.buffers[buf].data : ownAreas_.data();
            auto takeAll = [&](const uint8_t* data, size_t bytes) {
                if (data && bytes && data >= base && data + bytes <= base + ySize)
                    Take(taken, size_t(data - base), size_t(data - base) + bytes);
            };
            for (uint32_t code : kClearedAreas)
                if (const AreaSlot* slot = Slot(code)) takeAll(slot->data, slot->size);
            // The value copies of the other suites are written whole from the
            // main suite's values (RebindSuites).
            for (size_t s = 1; s < suites_.size(); ++s)
                if (suites_[s]->desc->kind != 3)
                    for (uint16_t id : suites_[s]->ownIds) {
                        const CElement* copy = suites_[s]->elements[id];
                        if (copy->GetValueBlock() != elements_[id]->GetValueBlock())
                            takeAll(copy->GetValueBlock(),
                                    std::min(copy->GetValueBytes(), elements_[id]->GetValueBytes()));
                    }
            // Initial images are copied into the records they load from.
            uint32_t bytes = 0;
            for (uint32_t i = 0; i < collectionCount_; ++i)
                if (const uint8_t* record = collections_[i]->GetInitialLoadRecord(&bytes)) takeAll(record, bytes);
            for (uint32_t i = 0; i < libraryCount_; ++i)
                if (const uint8_t* record = libraries_[i]->GetInitialLoadRecord(&bytes)) takeAll(record, bytes);
        }
        // A byte some clear wrote must have come out the same after every
        // clear; otherwise what a clear leaves there depends on what was
        // there before.
        // The first clear is its own image: only what it changed is looked at.
        constexpr size_t kBlock = MemClearBefore::kBlockBytes;
        for (size_t at = 0; at < ySize; at += kBlock) {
            const size_t n = std::min(kBlock, ySize - at);
            const uint8_t* x = beforeBlock(buf, at);
            // Most of a memory is neither changed by a clear nor written
            // differently by two. Where the bytes before are the first
            // clear's image itself, bytes alike to them are alike to it.
            if (std::memcmp(x, &y[at], n) == 0 && (first || x == &y1[at] || std::memcmp(&y[at], &y1[at], n) == 0))
                continue;
            for (size_t i = at; i < at + n; ++i) {
                if (x[i - at] != y[i]) Take(taken, i, i + 1);
                if (TakenAt(taken, i) && y[i] != y1[i]) learning.consistent = false;
            }
        }
    }
}

MemPatch CMixerMemory::PatchFromLearning(const MemClearLearning& learning) const
{
    MemPatch patch;
    const size_t elementWords = 2 * (elementCount_ + secondaryElements_.size());
    const std::vector<uint32_t>& words = learning.first.words;
    patch.words.assign(words.begin() + ptrdiff_t(std::min(elementWords, words.size())), words.end());
    for (uint32_t buf = 0; buf < 8; ++buf) {
        const MemBytes& y = buf < 7 ? learning.first.buffers[buf] : learning.first.own;
        const MemBits& taken = learning.taken[buf];
        const size_t n = y.size();
        if (taken.size() != (n + kBitsPerWord - 1) / kBitsPerWord) continue;
        // Runs of taken bytes.
        for (size_t i = NextBit(taken, 0, n, true); i < n;) {
            const size_t end = NextBit(taken, i, n, false);
            const size_t at = patch.runs.empty() ? 0 : patch.runs.back().at + patch.runs.back().size;
            patch.runs.push_back({buf, i, at, end - i});
            i = NextBit(taken, end, n, true);
        }
    }
    // The bytes in one piece, copied once.
    patch.bytes.reserve(patch.runs.empty() ? 0 : patch.runs.back().at + patch.runs.back().size);
    for (const MemPatch::Run& run : patch.runs) {
        const MemBytes& y = run.buffer < 7 ? learning.first.buffers[run.buffer] : learning.first.own;
        patch.bytes.insert(patch.bytes.end(), y.begin() + ptrdiff_t(run.offset),
                           y.begin() + ptrdiff_t(run.offset + run.size));
    }
    // Pieces of whole cache lines of zeros, or of other bytes.
    constexpr size_t kLine = 64;
    for (const MemPatch::Run& run : patch.runs) {
        const uint8_t* data = patch.BytesOf(run);
        const size_t end = run.offset + run.size;
        for (size_t i = run.offset; i < end;) {
            const size_t lineEnd = std::min(end, (i / kLine + 1) * kLine);
            const bool zero = std::all_of(data + (i - run.offset), data + (lineEnd - run.offset),
                                          [](uint8_t b) { return b == 0; });
            MemPatch::Piece* last = patch.pieces.empty() ? nullptr : &patch.pieces.back();
            if (last && last->buffer == run.buffer && last->offset + last->size == i &&
                (last->at == MemPatch::Piece::kZeros) == zero)
                last->size += lineEnd - i;
            else
                patch.pieces.push_back({run.buffer, i, lineEnd - i, zero ? MemPatch::Piece::kZeros : run.at + (i - run.offset)});
            i = lineEnd;
        }
    }
    return patch;
}

void CMixerMemory::ApplyPatch(const MemPatch& patch)
{
    for (const MemPatch::Piece& piece : patch.pieces) {
        uint8_t* base = piece.buffer < 7 ? areas_.buffers[piece.buffer].data : ownAreas_.data();
        const size_t bytes = piece.buffer < 7 ? areas_.buffers[piece.buffer].bytes : ownAreas_.size();
        if (!base || piece.offset + piece.size > bytes) continue;
        if (piece.at == MemPatch::Piece::kZeros)
            std::memset(base + piece.offset, 0, piece.size);
        else
            std::memcpy(base + piece.offset, patch.bytes.data() + piece.at, piece.size);
    }
    for (uint32_t i = 0; i < elementCount_; ++i) elements_[i]->ReloadPlaneWords();
    for (CElement* e : secondaryElements_) e->ReloadPlaneWords();
    PutBackSuiteWords(patch.words);
}

int32_t CMixerMemory::InitShared(const MemModelTable& table, const MemAreaSet& buffers, uint8_t contextCount,
                                 ContextSelector selector, CMemAPIFactory* factory, CMixerMemory* shared)
{
    if (!shared) return kMemInitNoSharedMemory;
    return Build(table, buffers, contextCount, selector, factory, shared);
}

int32_t CMixerMemory::Init(const MemModelTable& table, const MemAreaSet& buffers, uint8_t contextCount,
                           ContextSelector selector, CMemAPIFactory* factory)
{
    return Build(table, buffers, contextCount, selector, factory, nullptr);
}

int32_t CMixerMemory::AccumulateChangedPlanes(MemEventRecord* event)
{
    if (event && event->element) event->element->GetContextBlock()->accumulatedPlanes |= event->value;
    return 0;
}

int32_t CMixerMemory::Build(const MemModelTable& table, const MemAreaSet& buffers, uint8_t contextCount,
                            ContextSelector selector, CMemAPIFactory* factory, CMixerMemory* shared)
{
    if (built_) DestroyObjects();
    initialising_ = 1;
    active_ = 0;
    initError_.clear();

    CMemAPIFactory temporary;
    CMemAPIFactory& make = factory ? *factory : temporary;
    areas_ = buffers;
    model_ = table;
    if (!MapAreas(buffers, shared == nullptr)) return Fail(kMemInitBadBuffers, initError_);
    built_ = true;

    callbackNodes_ = std::make_unique<CListNodeRepository>(revision_->callbackNodeCount);
    callbackStacks_.clear();
    for (uint32_t i = 0; i < revision_->callbackStackCount; ++i)
        callbackStacks_.push_back(std::make_unique<CStackedCallback>(callbackNodes_.get()));

    contextCount_ = contextCount == 0 ? 1 : contextCount;
    contextSelector_ = selector;

    if (int32_t rc = BuildSuites(make, shared); rc != 0) return rc;

    // Libraries: one pointer per record-type row of all libraries, as the table sizes it.
    CLibraryDescParser libs(model_.libraryDescTable);
    if (libs.GetCount() != 0) {
        uint32_t slotsWanted = std::max(libs.GetCount(), libs.GetTotalRecordTypes());
        libraries_ = reinterpret_cast<IMemLibrary**>(AllocatePointers(slotsWanted, kAreaLibraryTable));
        if (!libraries_) return Fail(kMemInitAreaOverflow, "library table does not fit its area");
        for (uint32_t i = 0; i < libs.GetCount(); ++i) {
            IMemLibrary* other = shared ? shared->GetLibrary(i) : nullptr;
            IMemLibrary* lib = make.CreateLibrary(this, i, other);
            if (!lib) return Fail(kMemInitObjectMissing, "no library object for library " + std::to_string(i));
            libraries_[libraryCount_++] = lib;
            if (other)
                lib->InitLibraryShared(this, libs.GetEntry(i), uint16_t(i), other);
            else
                lib->InitLibrary(this, libs.GetEntry(i), uint16_t(i));
        }
    }

    CCollectionDescParser cols(model_.collectionDescTable);
    if (cols.GetCount() != 0) {
        collections_ = reinterpret_cast<IMemCollection**>(AllocatePointers(cols.GetCount(), kAreaCollectionTable));
        if (!collections_) return Fail(kMemInitAreaOverflow, "collection table does not fit its area");
        for (uint32_t i = 0; i < cols.GetCount(); ++i) {
            IMemCollection* col = make.CreateCollection(this);
            if (!col) return Fail(kMemInitObjectMissing, "no collection object for collection " + std::to_string(i));
            collections_[collectionCount_++] = col;
            col->Init(this, cols.GetEntry(i), uint16_t(i));
        }
    }

    ApplyFixedValues(0);
    if (extras_.initGlobalPaste) extras_.initGlobalPaste(*this);

    TElementSuite* main = GetMainSuite();
    uint8_t* current = GetAreaData(kAreaCurrent);
    if (main && main->block) {
        main->block->homeData = current;
        for (ElementContext& c : main->block->contexts) c.data = current;
        main->block->relatedPlaneMask = int32_t(revision_->relatedPlaneMask);
    }
    if (collectionCount_ != 0) collections_[0]->SetRecallExcludedPlanes(revision_->recallExcludedPlanes);

    if (extras_.runInitialProcs) extras_.runInitialProcs(*this);

    for (uint32_t i = 0; i < libraryCount_; ++i) {
        uint32_t last = libraries_[i]->GetLastEntry();
        for (uint32_t e = 0; e <= last; ++e) libraries_[i]->RecheckHasData(e);
    }
    for (uint32_t i = 0; i < elementCount_; ++i) elements_[i]->MarkAllIfKept(revision_->planesMarkedAfterInit);

    if (extras_.bindPatchers) extras_.bindPatchers(*this);
    RebindSuites();

    if (shared && shared->lock_) {
        lock_ = shared->lock_;
        ownsLock_ = false;
    } else {
        lock_ = make.CreateLock();
        ownsLock_ = true;
    }
    if (main && main->block) {
        main->block->lock = lock_;
        for (ElementContext& c : main->block->contexts) {
            c.editMarkSuppressed = 0;
            c.procsEnabled = 1;
        }
        main->block->notify = 1;
    }
    active_ = 1;
    initialising_ = 0;

    if (CStackedCallback* stack = GetCallbackStack(revision_->valueChangedEvent))
        stack->Add(revision_->allPlanes, &CMixerMemory::AccumulateChangedPlanes);

    if (overflowed_ || GetAreaUsed(kAreaOverflowCounter) != 0)
        return Fail(kMemInitAreaOverflow, "area " + AreaName(firstOverflowArea_) + " is too small: " +
                                              std::to_string(GetAreaUsed(kAreaOverflowCounter)) +
                                              " bytes did not fit");
    return 0;
}

int32_t CMixerMemory::BuildSuites(CMemAPIFactory& make, CMixerMemory* shared)
{
    suites_.clear();
    const ElementSuiteDesc* rows = model_.elementSuiteTable;
    uint32_t rowCount = 0;
    while (rows && rows[rowCount].name) ++rowCount;
    if (rowCount == 0) return 0;

    uint32_t mainRow = rowCount;
    for (uint32_t i = 0; i < rowCount; ++i)
        if (rows[i].kind == 0) {
            mainRow = i;
            break;
        }
    if (mainRow == rowCount) return Fail(kMemInitBadTable, "the element suite table has no main suite");

    CElementDescParser parser(model_.elementDescTable);
    const uint32_t count = parser.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        ElementDescView v = parser.GetView(i);
        for (uint32_t p = 0; p < v.head.paramCount; ++p)
            if (v.Param(p).infoRow >= model_.paramInfoCount)
                return Fail(kMemInitBadTable, "element " + std::to_string(i) + " parameter " + std::to_string(p) +
                                                  " names a missing parameter row");
    }

    auto makeSuite = [&](uint32_t row) {
        auto suite = std::make_unique<TElementSuite>();
        suite->desc = &rows[row];
        suite->block = std::make_unique<ElementContextBlock>(contextCount_);
        return suite;
    };

    suites_.push_back(makeSuite(mainRow));
    TElementSuite* main = suites_.back().get();
    if (count != 0) {
        main->elements = reinterpret_cast<CElement**>(AllocatePointers(count, kAreaElementTable));
        if (!main->elements) return Fail(kMemInitAreaOverflow, "element table does not fit its area");
    }
    elements_ = main->elements;
    for (uint32_t id = 0; id < count; ++id) {
        CElement* e = make.CreateElement(parser.GetView(id), this, id, main, shared);
        if (!e) return Fail(kMemInitObjectMissing, "no element object for element " + std::to_string(id));
        elements_[elementCount_++] = e;
        if (!e->IsBuilt())
            return Fail(kMemInitAreaOverflow, "element " + std::to_string(id) + " does not fit area " +
                                                  AreaName(firstOverflowArea_));
        main->ownIds.push_back(uint16_t(id));
    }
    main->ownCount = elementCount_;

    for (uint32_t row = 0; row < rowCount; ++row) {
        if (row == mainRow) continue;
        suites_.push_back(makeSuite(row));
        TElementSuite* suite = suites_.back().get();
        if (count == 0) continue;
        suite->elements = reinterpret_cast<CElement**>(AllocatePointers(count, kAreaElementTable));
        if (!suite->elements) return Fail(kMemInitAreaOverflow, "element table does not fit its area");
        for (uint32_t id = 0; id < count; ++id) {
            ElementDescView v = parser.GetView(id);
            if ((v.Planes() & suite->desc->planeMask) == 0) {
                suite->elements[id] = elements_[id];
                continue;
            }
            CElement* e = make.CreateElement(v, this, id, suite, shared);
            if (!e) return Fail(kMemInitObjectMissing, "no element object for element " + std::to_string(id));
            secondaryElements_.push_back(e);
            suite->elements[id] = e;
            if (!e->IsBuilt())
                return Fail(kMemInitAreaOverflow, "element " + std::to_string(id) + " of a secondary suite does not fit");
            suite->ownIds.push_back(uint16_t(id));
        }
        suite->ownCount = uint32_t(suite->ownIds.size());
    }
    return 0;
}

void CMixerMemory::RebindSuites()
{
    uint8_t* current = GetAreaData(kAreaCurrent);
    for (size_t s = 1; s < suites_.size(); ++s) {
        TElementSuite* suite = suites_[s].get();
        MemLockGuard guard(lock_);
        for (uint16_t id : suite->ownIds) {
            CElement* mine = suite->elements[id];
            CElement* main = elements_[id];
            if (suite->desc->kind != 3) main->CopyValueBlock(mine);
            main->MergeChanges(mine, suite->desc->planeMask, false, true);
        }
        if (suite->block) {
            suite->block->homeData = current;
            for (ElementContext& c : suite->block->contexts) {
                c.data = current;
                c.editMarkSuppressed = 1;
                c.procsEnabled = 1;
            }
            suite->block->notify = 0;
        }
    }
}

void CMixerMemory::ResetLibraries()
{
    for (uint32_t i = 0; i < libraryCount_; ++i) {
        libraries_[i]->ClearUserEntries();
        libraries_[i]->ResetHasData();
    }
}

void CMixerMemory::ClearAll(bool resetLibraries)
{
    if (!built_) return;
    for (uint32_t code : kClearedAreas)
        if (AreaSlot* slot = Slot(code)) std::memset(slot->data, 0, slot->size);
    // The change words are kept beside their copies, some of which were just emptied.
    for (uint32_t i = 0; i < elementCount_; ++i) elements_[i]->ReloadPlaneWords();
    for (CElement* e : secondaryElements_) e->ReloadPlaneWords();

    for (uint32_t i = libraryCount_; i-- > 0;) libraries_[i]->InitOrderTable();
    if (resetLibraries) ResetLibraries();

    TElementSuite* main = GetMainSuite();
    active_ = 0;
    if (main && main->block) {
        main->block->notify = 0;
        for (ElementContext& c : main->block->contexts) c.procsEnabled = 0;
    }
    initialising_ = 1;

    for (uint32_t i = elementCount_; i-- > 0;) {
        CElement* e = elements_[i];
        if (!e->HasStorage()) continue;
        const bool plain = typeid(*e) == typeid(CElement);
        for (uint32_t p = 0; p < e->GetParamCount(); ++p) {
            if (plain && e->FillStaticDefault(p)) continue;
            for (uint32_t c = 0; c < e->GetChannelCount(); ++c) e->SetValue(c, p, e->GetStaticDefault(p), 0, 0);
        }
    }
    ApplyFixedValues(0);
    for (uint32_t i = elementCount_; i-- > 0;) elements_[i]->SetAllSafe(false);

    CCollectionDescParser cols(model_.collectionDescTable);
    for (uint32_t i = 0; i < collectionCount_; ++i)
        if (cols.GetEntry(i)->loadInitialOnClear) collections_[i]->LoadInitialData(0, 0x8000, 0);
    CLibraryDescParser libs(model_.libraryDescTable);
    for (uint32_t i = 0; i < libraryCount_; ++i) {
        const LibraryDescHead* head = libs.GetEntry(i);
        if (head->recordTypeCount != 0 && libs.GetRecordTypes(i)->loadInitialOnClear)
            libraries_[i]->LoadInitialData(0, 0x8000, 3);
    }

    if (CElement* status = GetElement(revision_->statusElement)) {
        MemLockGuard guard(lock_);
        for (uint32_t ch : {0u, 1u, 2u, 10u})
            if (ch < status->GetChannelCount() && revision_->statusResetParam < status->GetParamCount())
                status->SetValueCore(ch, revision_->statusResetParam, 0, revision_->allPlanes, true, 0, true);
    }

    if (extras_.runFactoryProcs) extras_.runFactoryProcs(*this);
    if (extras_.runInitialProcs) extras_.runInitialProcs(*this);

    initialising_ = 0;
    if (main && main->block) {
        for (ElementContext& c : main->block->contexts) c.procsEnabled = 1;
        main->block->notify = 1;
    }
    active_ = 1;
    if (extras_.bindPatchers) extras_.bindPatchers(*this);
    RebindSuites();
}

}  // namespace vega
