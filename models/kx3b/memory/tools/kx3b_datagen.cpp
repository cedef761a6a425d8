// Generates the KX3B description tables and initial images from the data
// files in ../data:
//   kx3b_datagen <data folder> <output folder>
// writes Kx3bTables.cpp and Kx3bImages.cpp. The output is deterministic; a
// test regenerates it and compares with the committed files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LH5Encoder.h"
#include "RecordChecksum.h"
#include "RecordLayout.h"

namespace {

using vega::RecordLayout;
using vega::RecordLayoutItem;

constexpr uint32_t kElementCount = 402;
constexpr uint32_t kTypeCount = 40;
// Change planes every stored element keeps: 0 (groups), 1, 4 and 5.
constexpr uint32_t kPlaneMask = 0x33;

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what);
}

struct Param {
    uint8_t type = vega::kTypeU8;
    int32_t min = 0;
    int32_t max = 255;
    int32_t def = 0;
    uint8_t x = 0, m = 0, d = 0, g = 0, pc = 0, pr = 0, init = 3;
};

bool SameInfo(const Param& a, const Param& b)
{
    return a.type == b.type && a.min == b.min && a.max == b.max && a.def == b.def && a.x == b.x && a.m == b.m &&
           a.d == b.d && a.g == b.g && a.pc == b.pc && a.pr == b.pr && a.init == b.init;
}

struct Element {
    bool defined = false;
    int area = -1;
    uint32_t channels = 1;
    bool alt = false, lock = false, third = false;
    int fillType = -1;
    std::vector<Param> params;
};

struct RowSpec {
    uint32_t firstElement, lastElement;
    std::string words;  // "all", "a", "a-b"
    std::string channels;
    uint32_t mode = 0;
    bool keep = false;
    bool current = true;
    std::vector<std::pair<std::string, uint8_t>> widths;  // words spec, type
};

struct LayoutSpec {
    uint32_t target = 0;
    std::vector<RowSpec> rows;
};

struct Override {
    uint16_t element, word;
    uint8_t type;
};

struct Descriptor {
    uint16_t highest, type, version, filter, image, postStore, preStore, postRecall, preRecall, channel;
    uint8_t entries, flags;
    uint32_t side;
};

struct Library {
    uint16_t first, last, lastPreset;
    std::vector<Descriptor> blocks;
};

struct ImageSpec {
    uint32_t index, type, block, records;
    bool packed;
    std::string presetTitle;
};

uint8_t ParseType(const std::string& t, int32_t* min, int32_t* max)
{
    struct T {
        const char* name;
        uint8_t type;
        int64_t min, max;
    };
    static const T types[] = {{"b", vega::kTypeBit, 0, 1},          {"u8", vega::kTypeU8, 0, 255},
                              {"s8", vega::kTypeS8, -128, 127},       {"u16", vega::kTypeU16, 0, 65535},
                              {"s16", vega::kTypeS16, -32768, 32767}, {"u32", vega::kTypeU32, 0, 0xFFFFFFFF},
                              {"s32", vega::kTypeS32, INT32_MIN, INT32_MAX}};
    for (const T& e : types) {
        if (t == e.name) {
            *min = static_cast<int32_t>(e.min);
            *max = static_cast<int32_t>(static_cast<uint32_t>(e.max));
            return e.type;
        }
    }
    Fail("unknown type " + t);
}

int32_t ParseNumber(const std::string& s)
{
    return static_cast<int32_t>(static_cast<uint32_t>(std::stoll(s, nullptr, 0)));
}

// One parameter token without repeat count: type[(min:max:def)][{k=v,...}].
Param ParseParam(const std::string& token)
{
    Param p;
    const size_t open = token.find_first_of("({");
    p.type = ParseType(token.substr(0, open), &p.min, &p.max);
    size_t at = open;
    if (at != std::string::npos && token[at] == '(') {
        const size_t close = token.find(')', at);
        std::stringstream ss(token.substr(at + 1, close - at - 1));
        std::string a, b, c;
        std::getline(ss, a, ':');
        std::getline(ss, b, ':');
        std::getline(ss, c, ':');
        p.min = ParseNumber(a);
        p.max = ParseNumber(b);
        p.def = ParseNumber(c);
        at = close + 1;
        if (at >= token.size())
            at = std::string::npos;
    }
    if (at != std::string::npos && token[at] == '{') {
        std::stringstream ss(token.substr(at + 1, token.find('}', at) - at - 1));
        std::string kv;
        while (std::getline(ss, kv, ',')) {
            const size_t eq = kv.find('=');
            const std::string k = kv.substr(0, eq);
            const uint8_t v = static_cast<uint8_t>(ParseNumber(kv.substr(eq + 1)));
            if (k == "x") p.x = v;
            else if (k == "m") p.m = v;
            else if (k == "d") p.d = v;
            else if (k == "g") p.g = v;
            else if (k == "pc") p.pc = v;
            else if (k == "pr") p.pr = v;
            else if (k == "i") p.init = v;
            else Fail("unknown key " + k);
        }
    }
    return p;
}

std::vector<std::string> Words(const std::string& line)
{
    std::stringstream ss(line);
    std::vector<std::string> out;
    std::string w;
    while (ss >> w)
        out.push_back(w);
    return out;
}

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        Fail("cannot read " + path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

class Generator {
public:
    explicit Generator(const std::string& dir)
    {
        m_elements.resize(kElementCount);
        ReadElements(dir + "/elements.txt");
        ReadValueRules(dir + "/value-rules.txt");
        ReadDescriptors(dir + "/descriptors.txt");
        ReadLayouts(dir + "/layouts.txt");
        ResolveFills();
        BuildLayouts();
        CheckSizes();
    }

    void Write(const std::string& out)
    {
        WriteTables(out + "/Kx3bTables.cpp");
        WriteImages(out + "/Kx3bImages.cpp");
    }

private:
    void ReadElements(const std::string& path)
    {
        for (const std::string& line : Lines(path)) {
            const std::vector<std::string> w = Words(line);
            if (w.size() < 5)
                Fail("short element line: " + line);
            const uint32_t id = static_cast<uint32_t>(std::stoul(w[0]));
            if (id >= kElementCount || m_elements[id].defined)
                Fail("bad or repeated element " + w[0]);
            Element& e = m_elements[id];
            e.defined = true;
            e.area = w[1] == "-" ? -1 : std::stoi(w[1]);
            e.channels = static_cast<uint32_t>(std::stoul(w[2]));
            e.alt = w[3].find('a') != std::string::npos;
            e.lock = w[3].find('l') != std::string::npos;
            e.third = w[3].find('t') != std::string::npos;
            for (size_t i = 4; i < w.size(); ++i) {
                const std::string& t = w[i];
                if (t.rfind("fill:", 0) == 0) {
                    e.fillType = std::stoi(t.substr(5));
                    continue;
                }
                size_t star = t.find('*');
                int repeat = 1;
                std::string body = t;
                if (star != std::string::npos && std::isdigit(static_cast<unsigned char>(t[0]))) {
                    repeat = std::stoi(t.substr(0, star));
                    body = t.substr(star + 1);
                }
                std::vector<Param> run;
                if (body.front() == '[') {
                    // Words of the run are separated by commas outside braces.
                    std::string one;
                    int depth = 0;
                    for (char ch : body.substr(1, body.size() - 2)) {
                        depth += ch == '{' ? 1 : ch == '}' ? -1 : 0;
                        if (ch == ',' && depth == 0) {
                            run.push_back(ParseParam(one));
                            one.clear();
                        } else {
                            one += ch;
                        }
                    }
                    run.push_back(ParseParam(one));
                } else {
                    run.push_back(ParseParam(body));
                }
                for (int r = 0; r < repeat; ++r)
                    e.params.insert(e.params.end(), run.begin(), run.end());
            }
        }
        for (Element& e : m_elements) {
            if (!e.defined) {
                e.defined = true;
                e.params.push_back(Param{});
            }
        }
    }

    // Lines "<rule> <element> <words: all | a | a-b>": the exception rule that
    // guards those words of the element.
    void ReadValueRules(const std::string& path)
    {
        for (const std::string& line : Lines(path)) {
            const std::vector<std::string> w = Words(line);
            if (w.size() != 3)
                Fail("bad value rule line: " + line);
            const uint32_t rule = static_cast<uint32_t>(std::stoul(w[0]));
            const uint32_t id = static_cast<uint32_t>(std::stoul(w[1]));
            if (rule == 0 || rule > 95 || id >= kElementCount)
                Fail("bad value rule line: " + line);
            std::vector<Param>& params = m_elements[id].params;
            uint32_t first = 0, last = uint32_t(params.size()) - 1;
            if (w[2] != "all") {
                const size_t dash = w[2].find('-');
                first = static_cast<uint32_t>(std::stoul(w[2].substr(0, dash)));
                last = dash == std::string::npos ? first : static_cast<uint32_t>(std::stoul(w[2].substr(dash + 1)));
            }
            if (first > last || last >= params.size())
                Fail("value rule words beyond the element: " + line);
            for (uint32_t k = first; k <= last; ++k) {
                if (params[k].x != 0)
                    Fail("two value rules on one word: " + line);
                params[k].x = static_cast<uint8_t>(rule);
            }
        }
    }

    static Descriptor ParseDescriptor(const std::vector<std::string>& w, size_t at)
    {
        Descriptor d{};
        auto n = [&](size_t i) { return static_cast<uint32_t>(std::stoul(w.at(at + i), nullptr, 0)); };
        d.highest = uint16_t(n(0));
        d.type = uint16_t(n(1));
        d.version = uint16_t(n(2));
        d.filter = uint16_t(n(3));
        d.image = uint16_t(n(4));
        d.postStore = uint16_t(n(5));
        d.preStore = uint16_t(n(6));
        d.postRecall = uint16_t(n(7));
        d.preRecall = uint16_t(n(8));
        d.channel = uint16_t(n(9));
        d.entries = uint8_t(n(10));
        d.flags = uint8_t(n(11));
        d.side = n(12);
        return d;
    }

    void ReadDescriptors(const std::string& path)
    {
        for (const std::string& line : Lines(path)) {
            const std::vector<std::string> w = Words(line);
            if (w[0] == "library") {
                Library lib;
                lib.first = uint16_t(std::stoul(w[2]));
                lib.last = uint16_t(std::stoul(w[3]));
                lib.lastPreset = uint16_t(std::stoul(w[4]));
                m_libraries.push_back(lib);
            } else if (w[0] == "block") {
                m_libraries.back().blocks.push_back(ParseDescriptor(w, 1));
            } else if (w[0] == "collection") {
                m_collections.push_back(ParseDescriptor(w, 1));
            } else if (w[0] == "image") {
                ImageSpec s{uint32_t(std::stoul(w[1])), uint32_t(std::stoul(w[2])), uint32_t(std::stoul(w[3])),
                            uint32_t(std::stoul(w[4])), w[5] == "packed", ""};
                for (size_t i = 6; i < w.size(); ++i)
                    s.presetTitle += (i > 6 ? " " : "") + w[i];
                m_images.push_back(s);
            } else {
                Fail("unknown descriptor line: " + line);
            }
        }
        for (const Library& lib : m_libraries)
            for (const Descriptor& d : lib.blocks)
                m_typeDesc[d.type] = d;
        for (const Descriptor& d : m_collections)
            m_typeDesc[d.type] = d;
    }

    void ReadLayouts(const std::string& path)
    {
        std::pair<uint32_t, uint32_t> key{};
        for (const std::string& line : Lines(path)) {
            const std::vector<std::string> w = Words(line);
            if (w[0] == "layout") {
                key = {uint32_t(std::stoul(w[1])), uint32_t(std::stoul(w[2]))};
                LayoutSpec& spec = m_layoutSpecs[key];
                if (w.size() > 3 && w[3].rfind("size=", 0) == 0)
                    spec.target = uint32_t(std::stoul(w[3].substr(5)));
                continue;
            }
            if (w[0] == "same") {
                const LayoutSpec& from = m_layoutSpecs.at({uint32_t(std::stoul(w[1])), uint32_t(std::stoul(w[2]))});
                m_layoutSpecs[key].rows = from.rows;
                continue;
            }
            RowSpec row;
            const size_t dots = w[0].find("..");
            row.firstElement = uint32_t(std::stoul(w[0].substr(0, dots)));
            row.lastElement = dots == std::string::npos ? row.firstElement : uint32_t(std::stoul(w[0].substr(dots + 2)));
            row.words = w.at(1);
            row.channels = w.at(2);
            for (size_t i = 3; i < w.size(); ++i) {
                if (w[i][0] == 'm' && w[i].size() == 2)
                    row.mode = uint32_t(w[i][1] - '0');
                else if (w[i] == "keep")
                    row.keep = true;
                else if (w[i] == "default")
                    row.current = false;
                else if (w[i].rfind("as=", 0) == 0) {
                    const size_t colon = w[i].find(':');
                    int32_t a, b;
                    row.widths.push_back({w[i].substr(3, colon - 3), ParseType(w[i].substr(colon + 1), &a, &b)});
                } else
                    Fail("unknown row flag " + w[i]);
            }
            m_layoutSpecs[key].rows.push_back(row);
        }
    }

    static std::pair<uint32_t, uint32_t> WordRange(const std::string& s, uint32_t params)
    {
        if (s == "all")
            return {0, params - 1};
        const size_t dash = s.find('-');
        if (dash == std::string::npos)
            return {uint32_t(std::stoul(s)), uint32_t(std::stoul(s))};
        return {uint32_t(std::stoul(s.substr(0, dash))), uint32_t(std::stoul(s.substr(dash + 1)))};
    }

    uint32_t CurrentVersion(uint32_t type) const { return m_typeDesc.at(type).version; }
    uint32_t Entries(uint32_t type) const { return m_typeDesc.at(type).entries; }

    std::vector<RecordLayoutItem> ExpandRows(uint32_t type, uint32_t version, std::vector<Override>* overrides) const
    {
        std::vector<RecordLayoutItem> items{{1, 291, 3, 0, 0xD800, 0},
                                            {1, 292, 0, 0, 0x9800, 0},
                                            {1, 293, 0, 0, 0x9800, 0},
                                            {1, 294, 0, 0, 0xD800, 0}};
        for (const RowSpec& row : m_layoutSpecs.at({type, version}).rows) {
            for (uint32_t id = row.firstElement; id <= row.lastElement; ++id) {
                const Element& e = m_elements[id];
                if (e.area < 0)
                    Fail("layout row names an element without storage: " + std::to_string(id));
                const auto [first, last] = WordRange(row.words, uint32_t(e.params.size()));
                const uint32_t count = row.channels == "all" ? e.channels : uint32_t(std::stoul(row.channels));
                uint16_t flags = static_cast<uint16_t>(row.mode << 11);
                if (!row.keep)
                    flags |= 0x4000;
                if (row.current)
                    flags |= 0x8000;
                items.push_back({uint16_t(count), uint16_t(id), uint16_t(last), uint16_t(first), flags, 0});
                for (const auto& [words, t] : row.widths) {
                    const auto [a, b] = WordRange(words, uint32_t(e.params.size()));
                    for (uint32_t k = a; k <= b; ++k)
                        overrides->push_back({uint16_t(id), uint16_t(k), t});
                }
            }
        }
        items.push_back({1, 301, 0, 0, 0x1800, 0});
        return items;
    }

    class Shapes : public vega::IRecordShapes {
    public:
        Shapes(const std::vector<Element>& elements, const std::vector<Override>& overrides)
            : m_elements(elements), m_overrides(overrides) {}
        bool GetShape(uint32_t id, uint32_t* channels, uint32_t* params) const override
        {
            if (id >= m_elements.size())
                return false;
            *channels = m_elements[id].channels;
            *params = uint32_t(m_elements[id].params.size());
            return true;
        }
        uint8_t GetValueType(uint32_t id, uint32_t word) const override
        {
            for (const Override& o : m_overrides)
                if (o.element == id && o.word == word)
                    return o.type;
            return m_elements[id].params[word].type;
        }

    private:
        const std::vector<Element>& m_elements;
        const std::vector<Override>& m_overrides;
    };

    void ResolveFills()
    {
        for (uint32_t id = 0; id < kElementCount; ++id) {
            Element& e = m_elements[id];
            if (e.fillType < 0)
                continue;
            const uint32_t type = uint32_t(e.fillType);
            const uint32_t version = CurrentVersion(type);
            const LayoutSpec& spec = m_layoutSpecs.at({type, version});
            if (spec.target == 0 || spec.rows.empty() || spec.rows.back().lastElement != id)
                Fail("fill element " + std::to_string(id) + " must end a layout with a size");
            e.params.assign(1, Param{});
            e.channels = 1;  // placeholder for the walk below
            std::vector<Override> none;
            std::vector<RecordLayoutItem> items = ExpandRows(type, version, &none);
            items.erase(items.end() - 2);  // the fill row itself
            const RecordLayout layout{uint32_t(items.size() - 1), items.data()};  // without the checksum row
            const uint32_t cursor =
                vega::WalkRecordLayout(layout, Shapes(m_elements, none), Entries(type), [](const vega::LayoutRun&) { return true; });
            if (cursor + 5 > spec.target)
                Fail("record type " + std::to_string(type) + " is larger than its size without the fill");
            e.channels = spec.target - 4 - cursor;
        }
    }

    void BuildLayouts()
    {
        for (const auto& [key, spec] : m_layoutSpecs) {
            std::vector<Override> overrides;
            m_items[key] = ExpandRows(key.first, key.second, &overrides);
            m_overrides[key] = overrides;
        }
    }

    uint32_t LayoutSize(uint32_t type, uint32_t version) const
    {
        const auto key = std::make_pair(type, version);
        const std::vector<RecordLayoutItem>& items = m_items.at(key);
        const RecordLayout layout{uint32_t(items.size()), items.data()};
        return vega::CalcLayoutSize(&layout, Shapes(m_elements, m_overrides.at(key)), Entries(type));
    }

    void CheckSizes()
    {
        for (const auto& [key, spec] : m_layoutSpecs) {
            const uint32_t size = LayoutSize(key.first, key.second);
            if (size == 0)
                Fail("invalid layout " + std::to_string(key.first) + "/" + std::to_string(key.second));
            if (spec.target != 0 && size != spec.target)
                Fail("layout " + std::to_string(key.first) + "/" + std::to_string(key.second) + " is " +
                     std::to_string(size) + " bytes, not " + std::to_string(spec.target));
        }
        for (uint32_t t = 0; t < kTypeCount; ++t)
            if (!m_typeDesc.count(t) || !m_layoutSpecs.count({t, CurrentVersion(t)}))
                Fail("record type " + std::to_string(t) + " has no current layout");
    }

    // A record of the current layout holding static defaults.
    std::vector<uint8_t> DefaultRecord(uint32_t type, uint32_t block, const std::string& title, int presetNumber) const
    {
        const uint32_t version = CurrentVersion(type);
        const uint32_t size = LayoutSize(type, version);
        std::vector<uint8_t> rec(size, 0);
        const auto key = std::make_pair(type, version);
        const std::vector<RecordLayoutItem>& items = m_items.at(key);
        const RecordLayout layout{uint32_t(items.size()), items.data()};
        vega::WalkRecordLayout(layout, Shapes(m_elements, m_overrides.at(key)), Entries(type), [&](const vega::LayoutRun& run) {
            const uint16_t id = run.item->element;
            if (id == 291 || id == 292 || id == 293 || id == 294 || id == 301)
                return true;
            const Param& p = m_elements[id].params[run.parameter];
            for (uint32_t i = 0; i < run.values; ++i) {
                int32_t v = p.def;
                if (id == 272)
                    v = int32_t(i);  // the substitution table starts as the identity
                if (id == 118 && run.parameter == 10 && presetNumber > 0)
                    v = presetNumber - 1;  // each effect preset holds its own effect type
                if (run.valueType == vega::kTypeBit)
                    v = v != 0;
                vega::WriteStoredValue(rec.data() + run.offset, run.valueType, i, v);
            }
            return true;
        });
        std::string t = title;
        t.resize(16, ' ');
        std::memcpy(rec.data(), t.data(), 16);
        vega::SetRecordLayoutVersion(rec.data(), uint16_t(version));
        rec[18] = 0;
        rec[19] = uint8_t(block);
        vega::WriteRecordChecksum(rec.data(), rec.size());
        return rec;
    }

    static std::string Number(uint32_t v) { return std::to_string(v); }

    static std::string Hex(uint32_t v, int digits = 8)
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
        return buf;
    }

    static void WriteWords(std::ostream& os, const std::vector<uint32_t>& words)
    {
        for (size_t i = 0; i < words.size(); ++i)
            os << (i % 8 == 0 ? "    " : " ") << Hex(words[i]) << (i + 1 == words.size() ? "\n" : (i % 8 == 7 ? ",\n" : ","));
    }

    static void PushDescriptor(std::vector<uint32_t>& w, const Descriptor& d)
    {
        w.push_back(d.highest);
        w.push_back(d.type | uint32_t(d.version) << 16);
        w.push_back(d.filter | uint32_t(d.image) << 16);
        w.push_back(d.postStore | uint32_t(d.preStore) << 16);
        w.push_back(d.postRecall | uint32_t(d.preRecall) << 16);
        w.push_back(d.channel | uint32_t(d.entries) << 16 | uint32_t(d.flags) << 24);
        w.push_back(d.side);
    }

    void WriteTables(const std::string& path)
    {
        std::ofstream os(path);
        os << "// Generated by tools/kx3b_datagen.cpp from data/*.txt; do not edit.\n"
              "#include \"Kx3bData.h\"\n\nnamespace kx3b::data {\n\n";

        std::vector<Param> infos;
        auto infoIndex = [&](const Param& p) {
            for (size_t i = 0; i < infos.size(); ++i)
                if (SameInfo(infos[i], p))
                    return uint32_t(i);
            infos.push_back(p);
            return uint32_t(infos.size() - 1);
        };
        std::vector<uint32_t> words{kElementCount};
        for (uint32_t id = 0; id < kElementCount; ++id) {
            const Element& e = m_elements[id];
            uint32_t w0 = e.area < 0 ? 0xF8000000u : uint32_t(e.area) << 27;
            if (e.area >= 0)
                w0 |= kPlaneMask;
            if (e.alt)
                w0 |= 1u << 24;
            if (e.lock)
                w0 |= 1u << 25;
            if (e.third)
                w0 |= 1u << 26;
            const uint32_t p = uint32_t(e.params.size());
            words.push_back(w0);
            words.push_back(e.channels);  // related-proc index 0: the model's rules name theirs
            words.push_back(p | p << 16);  // one group per word
            for (uint32_t k = 0; k < p; ++k)
                words.push_back(infoIndex(e.params[k]) | k << 16);
        }
        os << "const uint32_t kElementDescriptors[] = {\n";
        WriteWords(os, words);
        os << "};\n\nconst ParamInfoRow kParamInfo[] = {\n";
        for (const Param& p : infos)
            os << "    {" << p.min << ", " << p.max
               << ", " << p.def << ", " << Hex(p.type, 2) << ", " << int(p.x) << ", " << int(p.m) << ", " << int(p.d)
               << ", " << int(p.g) << ", " << int(p.pc) << ", " << int(p.pr) << ", " << int(p.init) << "},\n";
        os << "};\nconst uint32_t kParamInfoCount = " << infos.size() << ";\n\n";

        std::vector<uint32_t> coll{uint32_t(m_collections.size())};
        for (const Descriptor& d : m_collections)
            PushDescriptor(coll, d);
        os << "const uint32_t kCollectionDescriptors[] = {\n";
        WriteWords(os, coll);
        std::vector<uint32_t> libs{uint32_t(m_libraries.size())};
        for (const Library& lib : m_libraries) {
            libs.push_back(lib.last | uint32_t(lib.first) << 16);
            libs.push_back(uint32_t(lib.blocks.size()) | uint32_t(lib.lastPreset) << 16);
            for (const Descriptor& d : lib.blocks)
                PushDescriptor(libs, d);
        }
        os << "};\n\nconst uint32_t kLibraryDescriptors[] = {\n";
        WriteWords(os, libs);
        os << "};\n\nnamespace {\n\n";

        for (const auto& [key, items] : m_items) {
            os << "const vega::RecordLayoutItem kRows" << key.first << "v" << key.second << "[] = {\n";
            for (const RecordLayoutItem& r : items)
                os << "    {" << r.count << ", " << r.element << ", " << r.last << ", " << r.first << ", " << Hex(r.flags, 4)
                   << ", 0},\n";
            os << "};\nconst vega::RecordLayout kLayout" << key.first << "v" << key.second << "{" << items.size() << ", kRows"
               << key.first << "v" << key.second << "};\n";
        }
        os << "\n} // namespace\n\nconst LayoutVersions kLayoutVersions[kRecordTypeCount] = {\n";
        for (uint32_t t = 0; t < kTypeCount; ++t) {
            const uint32_t highest = std::max<uint32_t>(m_typeDesc.at(t).highest, CurrentVersion(t));
            os << "    {" << highest + 1 << ", {";
            for (uint32_t v = 0; v < 3; ++v) {
                os << (v ? ", " : "");
                if (v <= highest && m_items.count({t, v}))
                    os << "&kLayout" << t << "v" << v;
                else
                    os << "nullptr";
            }
            os << "}},\n";
        }
        os << "};\n\nconst WidthOverride kWidthOverrides[] = {\n";
        uint32_t count = 0;
        for (const auto& [key, list] : m_overrides) {
            for (const Override& o : list) {
                os << "    {" << key.first << ", " << key.second << ", " << o.element << ", " << o.word << ", "
                   << Hex(o.type, 2) << "},\n";
                ++count;
            }
        }
        os << "};\nconst uint32_t kWidthOverrideCount = " << count << ";\n\n} // namespace kx3b::data\n";
    }

    void WriteImages(const std::string& path)
    {
        std::ofstream os(path);
        os << "// Generated by tools/kx3b_datagen.cpp from data/*.txt; do not edit.\n"
              "// The initial records of the KX3B memory: entry 0 (\"Initial Data\") and the\n"
              "// presets of each library block, and the collections' initial records.\n"
              "#include \"Kx3bData.h\"\n\nnamespace kx3b::data {\n\nnamespace {\n\n";
        std::vector<std::string> entries(27, "    {nullptr, 0, false, 0, 0, 0, 0},\n");
        for (const ImageSpec& img : m_images) {
            std::vector<uint8_t> plain;
            uint32_t recordSize = 0;
            for (uint32_t r = 0; r < img.records; ++r) {
                std::string title = "Initial Data";
                if (r > 0) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "Preset %02u", r);
                    title = r == 1 && !img.presetTitle.empty() ? img.presetTitle : buf;
                }
                const std::vector<uint8_t> rec = DefaultRecord(img.type, img.block, title, int(r));
                recordSize = uint32_t(rec.size());
                plain.insert(plain.end(), rec.begin(), rec.end());
            }
            const std::vector<uint8_t> bytes = img.packed ? kx3b::Lh5Encode(plain.data(), plain.size()) : plain;
            os << "const uint8_t kImage" << img.index << "[] = {";
            for (size_t i = 0; i < bytes.size(); ++i)
                os << (i % 16 == 0 ? "\n    " : " ") << Hex(bytes[i], 2) << ",";
            os << "\n};\n";
            entries[img.index] = "    {kImage" + Number(img.index) + ", " + Number(uint32_t(bytes.size())) + ", " +
                                 (img.packed ? "true" : "false") + ", " + Number(uint32_t(plain.size())) + ", " +
                                 Number(recordSize) + ", " + Number(img.records) + ", " + Number(img.type) + "},\n";
        }
        os << "\n} // namespace\n\nconst InitialImage kInitialImages[kImageCount] = {\n";
        for (const std::string& e : entries)
            os << e;
        os << "};\n\n} // namespace kx3b::data\n";
    }

    std::vector<Element> m_elements;
    std::vector<Library> m_libraries;
    std::vector<Descriptor> m_collections;
    std::vector<ImageSpec> m_images;
    std::map<uint32_t, Descriptor> m_typeDesc;
    std::map<std::pair<uint32_t, uint32_t>, LayoutSpec> m_layoutSpecs;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<RecordLayoutItem>> m_items;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<Override>> m_overrides;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kx3b_datagen <data folder> <output folder>\n");
        return 2;
    }
    try {
        Generator g(argv[1]);
        g.Write(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kx3b_datagen: %s\n", e.what());
        return 1;
    }
    return 0;
}
