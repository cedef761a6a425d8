// The initial record images of the JN8S model table (the preset scene 0, the
// libraries' preset entries, the collections' initial records), byte for
// byte: each image's length and a hash of its bytes, as first designed. The
// images are constants; any way of building them must give these bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "JN8SModelTable.h"
#include "Jn8sMemory.h"

namespace initial_images_test {

using jn8s::MemModelTable;

struct Image {
    uint32_t index;
    uint32_t bytes;
    uint64_t hash;
    bool operator==(const Image&) const = default;
};
void PrintTo(const Image& image, std::ostream* out) {
    *out << "image " << image.index << " (" << image.bytes << " bytes, hash " << std::hex << image.hash << std::dec
         << ")";
}

// FNV-1a, 64 bits.
uint64_t Hash(const uint8_t* p, uint32_t n) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

template <class T>
T ReadDesc(const uint32_t* words) {
    T value;
    std::memcpy(&value, words, sizeof value);
    return value;
}

// The length of every image, by image index, as the memory reads them: a
// library variant's image holds its preset entries, a collection's image one
// record.
std::map<uint32_t, uint32_t> ImageLengths(const MemModelTable& table) {
    jn8s::MemoryStore store(&table);
    std::map<uint32_t, uint32_t> lengths;
    const uint32_t* words = table.libraryDescTable;
    const uint32_t libraries = *words++;
    for (uint32_t n = 0; n < libraries; ++n) {
        const auto head = ReadDesc<vega::LibraryDescHead>(words);
        words += vega::kLibraryDescHeadWords;
        for (uint32_t v = 0; v < head.recordTypeCount; ++v, words += vega::kRecordTypeDescWords) {
            const auto desc = ReadDesc<vega::RecordTypeDesc>(words);
            if (desc.initialData != 0 && store.Library(n))
                lengths[desc.initialData] = (uint32_t(head.lastPresetEntry) + 1) * store.Library(n)->GetVariantSize(v);
        }
    }
    words = table.collectionDescTable;
    const uint32_t collections = *words++;
    for (uint32_t c = 0; c < collections; ++c, words += vega::kRecordTypeDescWords) {
        const auto desc = ReadDesc<vega::RecordTypeDesc>(words);
        if (desc.initialData != 0 && store.Collection(c))
            lengths[desc.initialData] = store.Collection(c)->GetDataSize();
    }
    return lengths;
}

// Index, length, FNV-1a hash.
const Image kImages[] = {
    {1, 14856, 0x474caf208333d9b6ull},
    {2, 704, 0x660ffd4358ab7949ull},
    {3, 376, 0xc0e3a7577cfc66baull},
    {4, 328, 0x09a8f2d568dca7d0ull},
    {5, 172, 0x2999ed22c71aa3c0ull},
    {6, 124, 0xbf48eaefa8fc0018ull},
    {7, 164, 0x70bf3f39368fe2aeull},
    {8, 2624, 0xe81324941fcb706aull},
    {9, 256, 0xc51d812499e2fbbfull},
    {10, 1848, 0x377d2cd54a8a8cabull},
    {11, 160, 0x3502c1c34bc898f4ull},
    {12, 152, 0xe7caa1520a41e414ull},
    {13, 9512, 0x18b2f3702c70f2beull},
    {14, 168, 0x93e5fff83693374eull},
    {15, 3856, 0xeaffeb5c516420b4ull},
    {16, 4128, 0xb09b97bd53d88e01ull},
    {17, 392, 0xbea842e742b0aa21ull},
    {18, 64, 0x0e14ddbc78c7301cull},
    {19, 64, 0xa669cadb2ccfc234ull},
    {20, 44, 0x67211c27377a1a04ull},
    {21, 44, 0x67211c27377a1a04ull},
    {22, 96, 0xb5959e1effd7dff4ull},
    {23, 180, 0xbbbdca10b9099f1cull},
};

TEST(InitialImages, AreTheDesignedBytes) {
    const MemModelTable& table = jn8s::JN8SModelTable();
    ASSERT_NE(table.initialImages, nullptr);
    const std::map<uint32_t, uint32_t> lengths = ImageLengths(table);
    std::vector<Image> images;
    for (uint32_t i = 0; i < table.initialImageCount; ++i) {
        if (!table.initialImages[i])
            continue;
        const auto length = lengths.find(i);
        ASSERT_NE(length, lengths.end()) << "image " << i << " belongs to no library or collection";
        images.push_back({i, length->second, Hash(table.initialImages[i], length->second)});
    }
    std::string listing;
    for (const Image& image : images) {
        char line[64];
        std::snprintf(line, sizeof line, "    {%u, %u, 0x%016llxull},\n", image.index, image.bytes,
                      static_cast<unsigned long long>(image.hash));
        listing += line;
    }
    EXPECT_EQ(images, std::vector<Image>(std::begin(kImages), std::end(kImages))) << "the images now:\n" << listing;
}

}  // namespace initial_images_test
