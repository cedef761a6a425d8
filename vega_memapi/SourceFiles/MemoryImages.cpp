// Images of the mixer memory: captured, put back and compared area by area.
#include "MixerMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <typeinfo>

#include "MixerMemoryDetail.h"

template class std::vector<uint8_t, vega::LargeCopyAllocator<uint8_t>>;
template class std::vector<uint8_t, vega::LargeCopyAllocator<uint8_t, 1>>;
template class std::vector<uint64_t, vega::LargeCopyAllocator<uint64_t>>;

namespace vega {

using namespace mixer_detail;

void mixer_detail::CopyBytes(MemBytes& to, const uint8_t* from, size_t bytes)
{
    if (to.size() != bytes)
        to.assign(from, from + bytes);
    else if (bytes)
        std::memcpy(to.data(), from, bytes);
}

void mixer_detail::CopyImage(MemImage& to, const MemImage& from)
{
    if (&to == &from) return;
    for (uint32_t b = 0; b < 7; ++b) CopyBytes(to.buffers[b], from.buffers[b].data(), from.buffers[b].size());
    CopyBytes(to.own, from.own.data(), from.own.size());
    to.words = from.words;
}

void CMixerMemory::CaptureImage(MemImage& image) const
{
    for (uint32_t b = 0; b < 7; ++b) {
        const MemAreaSet::Buffer& buf = areas_.buffers[b];
        CopyBytes(image.buffers[b], buf.data, buf.data ? buf.bytes : 0);
    }
    CopyBytes(image.own, ownAreas_.data(), ownAreas_.size());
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
        // Most of two images is alike: stretches alike are passed over whole.
        constexpr size_t kStretch = 4096;
        size_t count = 0, first = 0;
        for (size_t at = 0; at < bytes; at += kStretch) {
            const size_t end = std::min(bytes, at + kStretch);
            if (std::memcmp(x + at, y + at, end - at) == 0) continue;
            for (size_t i = at; i < end; ++i)
                if (x[i] != y[i] && count++ == 0) first = i;
        }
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

}  // namespace vega
