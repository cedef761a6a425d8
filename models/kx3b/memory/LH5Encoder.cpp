#include "LH5Encoder.h"

#include <algorithm>
#include <array>
#include <queue>

#include "LH5Decomp.h"

namespace kx3b {

namespace {

constexpr int kNC = CLH5Decomp::kNC;
constexpr int kNP = CLH5Decomp::kNP;
constexpr int kNT = CLH5Decomp::kNT;
constexpr int kWindow = CLH5Decomp::kWindowSize;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 255;
constexpr size_t kBlockTokens = 16384;
constexpr int kMaxCodeLength = 16;

struct Token {
    uint16_t code;      // literal byte or length + 253
    uint16_t distance;  // for matches: offset - 1
};

// Code lengths of a Huffman code over freq, none longer than 16 bits;
// symbols of frequency 0 get length 0.
std::vector<uint8_t> CodeLengths(std::vector<uint32_t> freq)
{
    const size_t n = freq.size();
    std::vector<uint8_t> lengths(n, 0);
    for (;;) {
        struct Node {
            uint64_t weight;
            int left;
            int right;
        };
        std::vector<Node> nodes;
        using Item = std::pair<uint64_t, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> heap;
        for (size_t i = 0; i < n; ++i) {
            if (freq[i] != 0) {
                nodes.push_back({freq[i], -1, static_cast<int>(i)});
                heap.emplace(freq[i], static_cast<int>(nodes.size() - 1));
            }
        }
        if (heap.size() < 2)
            return lengths;
        while (heap.size() > 1) {
            const Item a = heap.top();
            heap.pop();
            const Item b = heap.top();
            heap.pop();
            nodes.push_back({a.first + b.first, a.second, b.second});
            heap.emplace(a.first + b.first, static_cast<int>(nodes.size() - 1));
        }
        std::fill(lengths.begin(), lengths.end(), uint8_t(0));
        int deepest = 0;
        std::vector<std::pair<int, int>> stack{{heap.top().second, 0}};
        while (!stack.empty()) {
            const auto [index, depth] = stack.back();
            stack.pop_back();
            const Node& node = nodes[static_cast<size_t>(index)];
            if (node.left < 0) {
                lengths[static_cast<size_t>(node.right)] = static_cast<uint8_t>(depth);
                deepest = std::max(deepest, depth);
            } else {
                stack.push_back({node.left, depth + 1});
                stack.push_back({node.right, depth + 1});
            }
        }
        if (deepest <= kMaxCodeLength)
            return lengths;
        for (uint32_t& f : freq)
            if (f != 0)
                f = (f + 1) / 2;
    }
}

// Canonical codes in the order the decoder's table builder assigns them.
std::vector<uint16_t> CanonicalCodes(const std::vector<uint8_t>& lengths)
{
    uint32_t count[17] = {};
    for (uint8_t l : lengths)
        ++count[l];
    count[0] = 0;
    uint32_t start[18] = {};
    for (int i = 1; i <= 16; ++i)
        start[i + 1] = start[i] + (count[i] << (16 - i));
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (size_t ch = 0; ch < lengths.size(); ++ch) {
        const int len = lengths[ch];
        if (len == 0)
            continue;
        codes[ch] = static_cast<uint16_t>(start[len] >> (16 - len));
        start[len] += 1u << (16 - len);
    }
    return codes;
}

int BitLength(uint32_t v)
{
    int n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

// Finds matches over the data preceded by a virtual window of spaces.
class MatchFinder {
public:
    MatchFinder(const uint8_t* data, size_t size) : m_buf(kWindow, 0x20)
    {
        m_buf.insert(m_buf.end(), data, data + size);
        m_head.assign(1 << 14, -1);
        m_prev.assign(m_buf.size(), -1);
        for (size_t i = 0; i < kWindow; ++i)
            Insert(i);
    }

    std::vector<Token> Tokens()
    {
        std::vector<Token> tokens;
        size_t pos = kWindow;
        while (pos < m_buf.size()) {
            int bestLen = 0;
            size_t bestFrom = 0;
            const size_t limit = std::min<size_t>(kMaxMatch, m_buf.size() - pos);
            if (limit >= kMinMatch) {
                int chain = 256;
                for (long cand = m_head[Hash(pos)]; cand >= 0 && chain-- > 0; cand = m_prev[size_t(cand)]) {
                    const size_t from = static_cast<size_t>(cand);
                    if (pos - from > kWindow)
                        break;
                    size_t len = 0;
                    while (len < limit && m_buf[from + len] == m_buf[pos + len])
                        ++len;
                    if (static_cast<int>(len) > bestLen) {
                        bestLen = static_cast<int>(len);
                        bestFrom = from;
                        if (len == limit)
                            break;
                    }
                }
            }
            if (bestLen >= kMinMatch) {
                tokens.push_back({static_cast<uint16_t>(bestLen + CLH5Decomp::kMatchBias),
                                  static_cast<uint16_t>(pos - bestFrom - 1)});
                for (int i = 0; i < bestLen; ++i)
                    Insert(pos++);
            } else {
                tokens.push_back({m_buf[pos], 0});
                Insert(pos++);
            }
        }
        return tokens;
    }

private:
    uint32_t Hash(size_t pos) const
    {
        if (pos + 2 >= m_buf.size())
            return 0;
        return ((uint32_t(m_buf[pos]) << 6) ^ (uint32_t(m_buf[pos + 1]) << 3) ^ m_buf[pos + 2]) & ((1 << 14) - 1);
    }
    void Insert(size_t pos)
    {
        const uint32_t h = Hash(pos);
        m_prev[pos] = m_head[h];
        m_head[h] = static_cast<long>(pos);
    }

    std::vector<uint8_t> m_buf;
    std::vector<long> m_head;
    std::vector<long> m_prev;
};

class BlockWriter {
public:
    explicit BlockWriter(Lh5BitWriter& out) : m_out(out) {}

    void Write(const Token* tokens, size_t count)
    {
        std::vector<uint32_t> cFreq(kNC, 0);
        std::vector<uint32_t> pFreq(kNP, 0);
        for (size_t i = 0; i < count; ++i) {
            ++cFreq[tokens[i].code];
            if (tokens[i].code >= 256)
                ++pFreq[static_cast<size_t>(BitLength(tokens[i].distance))];
        }
        m_out.Put(16, static_cast<uint32_t>(count));

        const std::vector<uint8_t> cLen = CodeLengths(cFreq);
        const int cUsed = static_cast<int>(std::count_if(cFreq.begin(), cFreq.end(), [](uint32_t f) { return f != 0; }));
        if (cUsed > 1) {
            std::vector<uint32_t> tFreq(kNT, 0);
            WalkLiteralLengths(cLen, [&](int t, int, uint32_t) { ++tFreq[static_cast<size_t>(t)]; });
            const std::vector<uint8_t> tLen = CodeLengths(tFreq);
            WriteCodeLengths(tLen, tFreq, CLH5Decomp::kTBit, 3);
            const std::vector<uint16_t> tCode = CanonicalCodes(tLen);
            int n = kNC;
            while (n > 0 && cLen[static_cast<size_t>(n - 1)] == 0)
                --n;
            m_out.Put(CLH5Decomp::kCBit, static_cast<uint32_t>(n));
            WalkLiteralLengths(cLen, [&](int t, int extraBits, uint32_t extra) {
                m_out.Put(tLen[static_cast<size_t>(t)], tCode[static_cast<size_t>(t)]);
                if (extraBits != 0)
                    m_out.Put(extraBits, extra);
            });
        } else {
            const auto it = std::find_if(cFreq.begin(), cFreq.end(), [](uint32_t f) { return f != 0; });
            m_out.Put(CLH5Decomp::kTBit, 0);
            m_out.Put(CLH5Decomp::kTBit, 0);
            m_out.Put(CLH5Decomp::kCBit, 0);
            m_out.Put(CLH5Decomp::kCBit, static_cast<uint32_t>(it == cFreq.end() ? 0 : it - cFreq.begin()));
        }
        const std::vector<uint8_t> pLen = CodeLengths(pFreq);
        WriteCodeLengths(pLen, pFreq, CLH5Decomp::kPBit, -1);

        const std::vector<uint16_t> cCode = CanonicalCodes(cLen);
        const std::vector<uint16_t> pCode = CanonicalCodes(pLen);
        for (size_t i = 0; i < count; ++i) {
            const Token& t = tokens[i];
            m_out.Put(cLen[t.code], cCode[t.code]);
            if (t.code < 256)
                continue;
            const int j = BitLength(t.distance);
            m_out.Put(pLen[static_cast<size_t>(j)], pCode[static_cast<size_t>(j)]);
            if (j > 1)
                m_out.Put(j - 1, t.distance & ((1u << (j - 1)) - 1));
        }
    }

private:
    // Calls emit(t, extra bit count, extra value) for every code-length code
    // that describes cLen (trailing zeros dropped).
    template <typename Emit>
    static void WalkLiteralLengths(const std::vector<uint8_t>& cLen, Emit&& emit)
    {
        int n = kNC;
        while (n > 0 && cLen[static_cast<size_t>(n - 1)] == 0)
            --n;
        int i = 0;
        while (i < n) {
            const int l = cLen[static_cast<size_t>(i++)];
            if (l != 0) {
                emit(l + 2, 0, 0);
                continue;
            }
            int zeros = 1;
            while (i < n && cLen[static_cast<size_t>(i)] == 0) {
                ++i;
                ++zeros;
            }
            if (zeros <= 2) {
                for (int k = 0; k < zeros; ++k)
                    emit(0, 0, 0);
            } else if (zeros <= 18) {
                emit(1, 4, static_cast<uint32_t>(zeros - 3));
            } else if (zeros == 19) {
                emit(0, 0, 0);
                emit(1, 4, 15);
            } else {
                emit(2, CLH5Decomp::kCBit, static_cast<uint32_t>(zeros - 20));
            }
        }
    }

    void WriteCodeLengths(const std::vector<uint8_t>& len, const std::vector<uint32_t>& freq, int countBits, int special)
    {
        const int used = static_cast<int>(std::count_if(freq.begin(), freq.end(), [](uint32_t f) { return f != 0; }));
        if (used <= 1) {
            const auto it = std::find_if(freq.begin(), freq.end(), [](uint32_t f) { return f != 0; });
            m_out.Put(countBits, 0);
            m_out.Put(countBits, static_cast<uint32_t>(it == freq.end() ? 0 : it - freq.begin()));
            return;
        }
        int n = static_cast<int>(len.size());
        while (n > 0 && len[static_cast<size_t>(n - 1)] == 0)
            --n;
        m_out.Put(countBits, static_cast<uint32_t>(n));
        int i = 0;
        while (i < n) {
            const int l = len[static_cast<size_t>(i++)];
            if (l <= 6)
                m_out.Put(3, static_cast<uint32_t>(l));
            else
                m_out.Put(l - 3, (1u << (l - 3)) - 2);
            if (i == special) {
                while (i < 6 && len[static_cast<size_t>(i)] == 0)
                    ++i;
                m_out.Put(2, static_cast<uint32_t>((i - 3) & 3));
            }
        }
    }

    Lh5BitWriter& m_out;
};

} // namespace

void Lh5BitWriter::Put(int bits, uint32_t value)
{
    for (int i = bits - 1; i >= 0; --i) {
        m_acc = (m_acc << 1) | ((value >> i) & 1u);
        if (++m_count == 8) {
            m_bytes.push_back(static_cast<uint8_t>(m_acc));
            m_acc = 0;
            m_count = 0;
        }
    }
}

std::vector<uint8_t> Lh5BitWriter::Finish()
{
    if (m_count != 0)
        Put(8 - m_count, 0);
    return std::move(m_bytes);
}

std::vector<uint8_t> Lh5Encode(const uint8_t* data, size_t size)
{
    Lh5BitWriter bits;
    const uint32_t n = static_cast<uint32_t>(size);
    bits.Put(16, n >> 16);
    bits.Put(16, n & 0xFFFFu);
    if (size != 0) {
        const std::vector<Token> tokens = MatchFinder(data, size).Tokens();
        BlockWriter writer(bits);
        for (size_t at = 0; at < tokens.size(); at += kBlockTokens)
            writer.Write(tokens.data() + at, std::min(kBlockTokens, tokens.size() - at));
    }
    return bits.Finish();
}

} // namespace kx3b
