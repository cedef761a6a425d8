// Builds small export data and field dumps for the accessor tests, following
// the stored layout: an 88-byte header, "COL"/"PR" records, packed values.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fieldstest {

struct Node {
    std::string name;
    bool collection = false;
    uint8_t tagClass = 0;   // parameters: 1 signed, 2 unsigned or bit, 3 float, 0 string
    uint16_t elementSize = 0;
    uint32_t arraySize = 1;
    std::vector<Node> children;  // collections: parameters first, then collections

    static Node prm(const std::string& n, uint8_t cls, uint16_t size, uint32_t count = 1)
    {
        Node x;
        x.name = n;
        x.tagClass = cls;
        x.elementSize = size;
        x.arraySize = count;
        return x;
    }
    static Node col(const std::string& n, uint32_t count, std::vector<Node> kids)
    {
        Node x;
        x.name = n;
        x.collection = true;
        x.arraySize = count;
        x.children = std::move(kids);
        return x;
    }
};

inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }

// Appends the records of c (with data offset off inside its parent element)
// and answers its stride.
inline uint32_t writeCollection(std::vector<uint8_t>& tags, const Node& c, uint32_t off)
{
    const size_t at = tags.size();
    tags.resize(at + 48);
    std::memcpy(&tags[at], "COL", 3);
    tags[at + 3] = 48;
    std::memcpy(&tags[at + 4], c.name.c_str(), c.name.size());
    uint32_t params = 0;
    uint64_t bytes = 0, bits = 0;
    for (const Node& k : c.children) {
        if (k.collection)
            continue;
        ++params;
        const size_t p = tags.size();
        tags.resize(p + 32);
        tags[p] = 'P';
        tags[p + 1] = 'R';
        tags[p + 2] = 32;
        tags[p + 3] = k.tagClass;
        put16(tags, p + 4, k.elementSize);
        put16(tags, p + 6, static_cast<uint16_t>(k.arraySize));
        std::memcpy(&tags[p + 8], k.name.c_str(), k.name.size());
        const bool bit = k.tagClass == 2 && k.elementSize == 0;
        if (bit) {
            bits += k.arraySize;
            bytes += bits / 8;
            bits %= 8;
        } else {
            if (bits) {
                ++bytes;
                bits = 0;
            }
            bytes += uint64_t(k.elementSize) * k.arraySize;
        }
    }
    if (bits)
        ++bytes;
    const size_t childStart = tags.size();
    for (const Node& k : c.children) {
        if (!k.collection)
            continue;
        const uint32_t stride = writeCollection(tags, k, static_cast<uint32_t>(bytes));
        bytes += uint64_t(stride) * k.arraySize;
    }
    put32(tags, at + 28, params * 32);
    put32(tags, at + 32, static_cast<uint32_t>(tags.size() - childStart));
    put32(tags, at + 36, off);
    put32(tags, at + 40, static_cast<uint32_t>(bytes));
    put32(tags, at + 44, c.arraySize);
    return static_cast<uint32_t>(bytes);
}

// Export data of a top collection, values zero.
inline std::vector<uint8_t> exportOf(const Node& top)
{
    std::vector<uint8_t> tags;
    const uint32_t stride = writeCollection(tags, top, 0);
    std::vector<uint8_t> out(88, 0);
    std::memcpy(&out[0], "MMS", 3);
    out[3] = 88;
    std::memcpy(&out[4], "LIT", 3);
    std::memcpy(&out[8], top.name.c_str(), top.name.size());
    std::memcpy(&out[44], "0123456789abcdef0123456789abcdef", 32);
    put32(out, 80, static_cast<uint32_t>(tags.size()));
    put32(out, 84, stride * top.arraySize);
    out.insert(out.end(), tags.begin(), tags.end());
    out.resize(out.size() + size_t(stride) * top.arraySize, 0);
    return out;
}

// Offset of the value data of an export made by exportOf.
inline size_t valuesOf(const std::vector<uint8_t>& e)
{
    uint32_t tagLength;
    std::memcpy(&tagLength, &e[80], 4);
    return 88 + tagLength;
}

// A field dump of root blocks {root id, export data}.
inline std::vector<uint8_t> dumpOf(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& roots)
{
    std::vector<uint8_t> out(48, 0);
    std::memcpy(&out[0], "MDF", 3);
    out[3] = 48;
    std::memcpy(&out[4], "LIT", 3);
    put32(out, 44, static_cast<uint32_t>(roots.size()));
    for (const auto& [id, data] : roots) {
        const size_t at = out.size();
        out.resize(at + 32, 0);
        std::memcpy(&out[at], "MDR", 3);
        out[at + 3] = 32;
        std::memcpy(&out[at + 4], id.c_str(), id.size());
        put32(out, at + 28, static_cast<uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

} // namespace fieldstest
