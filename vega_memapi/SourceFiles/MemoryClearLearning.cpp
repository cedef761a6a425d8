// What a clear of the mixer memory changes, learnt from images taken
// before and after it, and the patch that replays it.
#include "MixerMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <typeinfo>

#include "MixerMemoryDetail.h"

namespace vega {

using namespace mixer_detail;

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
    if (first) CopyImage(learning.first, after);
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
        patch.bytes.insert(patch.bytes.end(), y.data() + run.offset, y.data() + run.offset + run.size);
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

}  // namespace vega
