// Writes the built-in preset blobs as a C++ source from the preset list, the
// titles and our descriptors (the preset info and the memories the entries
// store).
//   make_builtin_presets <list.csv> <titles.csv> <descriptor folder> <output.cpp> [--check]
// With --check the output file is only compared: the answer is 1 when it is
// not what the data make.
//
// Blob: name (24 bytes, zero-filled), entry count (16-bit), entries back to
// back, one zero byte. Entry: tag "DEF" or "ROM" with its zero, number
// (16-bit), data length (32-bit), the preset file. Integers little-endian.
// Preset file: top block, the info block ("#MMS FIELD" named after the preset
// info field, level 6), one content block per stored address ("#MMS FIELD"
// named after the memory's field tag and labelled with the address, holding
// that address's values at the descriptor's defaults, an effect entry with
// its plug-in mounted; level 6), end block.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "DescriptorLoader.h"
#include "Field.h"
#include "FieldData.h"
#include "FieldCollection.h"
#include "FieldTables.h"
#include "LibraryKind.h"
#include "MBDF.h"
#include "MBDFMMSBlocks.h"
#include "ModelSetting.h"
#include "Root.h"
#include "RootList.h"
#include "olib_OVariant.h"
#include "olib_makeVersion.h"

namespace {

constexpr uint32_t kPresetInfoField = 14;  // row of the field table
constexpr uint16_t kDefaultNumber = 99;
constexpr uint32_t kConsoleModel = 0;      // the console itself, not an editor or engine
constexpr uint32_t kConsoleMode = 64;      // its own operating mode

struct Row {
    unsigned kind = 0;
    std::string name;
    bool hasDefault = false;
    unsigned romCount = 0;
    std::string channelType;  // empty: the entries hold no channel
    std::string plugin;       // empty: the entries mount no plug-in
    std::string fieldTag;
    std::vector<std::string> contents;  // addresses, root first
};

using Titles = std::map<std::pair<unsigned, unsigned>, std::string>;

std::string g_descriptorFolder;

uint32_t descriptorFolder(char* folder, uint32_t size, const char*)
{
    if (g_descriptorFolder.size() >= size)
        return 0x80000000u;
    std::memcpy(folder, g_descriptorFolder.c_str(), g_descriptorFolder.size() + 1);
    return 0;
}

// The data lines of a list file, comments and blank lines left out, each
// split into at most fieldCount fields (the last keeps any further commas).
bool readLines(const char* path, size_t fieldCount, std::vector<std::vector<std::string>>* lines)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        size_t at = 0;
        while (fields.size() + 1 < fieldCount) {
            const size_t comma = line.find(',', at);
            if (comma == std::string::npos)
                return false;
            fields.push_back(line.substr(at, comma - at));
            at = comma + 1;
        }
        fields.push_back(line.substr(at));
        lines->push_back(std::move(fields));
    }
    return !lines->empty();
}

bool readRows(const char* path, std::vector<Row>* rows)
{
    std::vector<std::vector<std::string>> lines;
    if (!readLines(path, 8, &lines))
        return false;
    for (const auto& f : lines) {
        Row row;
        row.kind = unsigned(std::stoul(f[0]));
        row.name = f[1];
        row.hasDefault = f[2] == "1";
        row.romCount = unsigned(std::stoul(f[3]));
        row.channelType = f[4];
        row.plugin = f[5];
        row.fieldTag = f[6];
        std::istringstream contents(f[7]);
        for (std::string address; contents >> address;)
            row.contents.push_back(address);
        if (row.name.empty() || row.name.size() >= 24 || !MMSFUNC::getLibraryKindInfo(row.kind) ||
            row.fieldTag.empty() || row.contents.empty())
            return false;
        rows->push_back(row);
    }
    return true;
}

bool readTitles(const char* path, Titles* titles)
{
    std::vector<std::vector<std::string>> lines;
    if (!readLines(path, 3, &lines))
        return false;
    for (const auto& f : lines)
        if (f[2].empty() || !titles->emplace(std::make_pair(unsigned(std::stoul(f[0])), unsigned(std::stoul(f[1]))), f[2]).second)
            return false;
    return true;
}

void put16(std::vector<uint8_t>& b, unsigned v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, size_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// The preset info field, set to the values of one entry.
class InfoField {
public:
    InfoField() : factory_("PresetInfo", "mms_PresetInfo.xml", descriptorFolder)
    {
        field_ = factory_.createField("Root", nullptr, false);
    }
    ~InfoField()
    {
        if (field_)
            factory_.destroyField(field_);
    }
    MMS::IField* field() { return field_; }

    bool fill(const Row& row, const std::string& title)
    {
        if (!field_ || factory_.copyTemplatePrm(field_, "Root", nullptr) != 0)
            return false;
        const MMSFUNC::LibraryKindInfo* kind = MMSFUNC::getLibraryKindInfo(row.kind);
        const bool hasChannel = !row.channelType.empty();
        bool ok = text("Info/ProductName", MODELSETTING::deviceModelToName(kConsoleModel))
                  && text("Info/ProductSubName", OPERATINGMODE::getModeTypeName(kConsoleMode))
                  && number("Info/Protect", 1) && text("Info/Title", title.c_str())
                  && text("Info/PresetType", row.name.c_str()) && text("Info/PresetOption", "")
                  && text("Info/GroupName", kind->folder) && number("Info/IncludedChNum", hasChannel ? 1 : 0);
        // The one channel is channel 0, with every content block.
        if (hasChannel)
            ok = ok && text("Info/ChType", row.channelType.c_str(), 0) && number("Info/Ch", 0, 0)
                 && number("Info/BlockNum", unsigned(row.contents.size()), 0);
        return ok;
    }

private:
    bool set(const char* path, const OVariant& value, uint32_t channel)
    {
        const uint32_t indices[5] = {0, channel, 0, 0, 0};
        return !(field_->setPrm(value, nullptr, path, uint32_t(std::strlen(path)), indices, 2, false, 0, 0, 0,
                                nullptr) &
                 0x80000000u);
    }
    bool text(const char* path, const char* value, uint32_t channel = 0)
    {
        return set(path, OVariant(value, uint32_t(std::strlen(value))), channel);
    }
    bool number(const char* path, unsigned value, uint32_t channel = 0)
    {
        return set(path, OVariant(value), channel);
    }

    MMSFUNC::FieldFactory factory_;
    MMS::IField* field_ = nullptr;
};

// The memories the entries store, at their descriptors' defaults.
class Contents {
public:
    // One memory per descriptor file, named by the root of its addresses.
    bool load(const char* rootName, const char* file)
    {
        Memory& m = memories_[rootName];
        MMS::Result r = 0;
        m.list = std::make_unique<MMS::RootList>(&r);
        m.target = std::make_unique<MMS::RootListDefinitionTarget>(*m.list);
        static const MMS::MmsSymbol symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
        const MMS::Result loaded = mms_loadDefinitionXml(
            m.target.get(), nullptr, 0, rootName, uint32_t(std::strlen(rootName) + 1), g_descriptorFolder.c_str(),
            uint32_t(g_descriptorFolder.size() + 1), file, uint32_t(std::strlen(file) + 1),
            MMS::kFinishReady | MMS::kLoadStrict, symbols, 2, nullptr);
        m.root = m.list->find(rootName);
        return !MMS::isFailure(loaded) && m.root;
    }

    // The export of one address ("/Root/Name:index/..."), an effect slot
    // with the row's plug-in mounted.
    bool exportAddress(const Row& row, const std::string& address, MMSFUNC::FieldData* data)
    {
        const size_t rootEnd = address.find('/', 1);
        const std::string rootName = address.substr(1, rootEnd - 1);
        const auto m = memories_.find(rootName);
        if (m == memories_.end() || rootEnd == std::string::npos)
            return false;
        MMS::Root& root = *m->second.root;
        std::string path;
        std::vector<uint32_t> indices;
        std::istringstream parts(address.substr(rootEnd + 1));
        for (std::string part; std::getline(parts, part, '/');) {
            const size_t colon = part.find(':');
            indices.push_back(colon == std::string::npos ? 0 : uint32_t(std::stoul(part.substr(colon + 1))));
            path += (path.empty() ? "" : "/") + part.substr(0, colon);
        }
        uint32_t ids[MMS::kMaxLevels] = {};
        uint32_t levels = 0;
        if (root.getNodeIds(path.c_str(), uint32_t(path.size()), ids, MMS::kMaxLevels, &levels) != 0 ||
            levels != indices.size())
            return false;
        if (!row.plugin.empty()) {
            uint32_t nameIds[MMS::kMaxLevels] = {};
            uint32_t nameLevels = 0;
            std::vector<uint32_t> nameIndices = indices;
            nameIndices.push_back(0);
            const std::string name = path + "/PluginName";
            if (root.getNodeIds(name.c_str(), uint32_t(name.size()), nameIds, MMS::kMaxLevels, &nameLevels) != 0 ||
                nameLevels != nameIndices.size() ||
                root.setPrmById(OVariant(row.plugin.c_str(), unsigned(row.plugin.size())), nameIds,
                                nameIndices.data(), nameLevels, 1, 0, nullptr, {}) & 0x80000000u)
                return false;
        }
        uint32_t size = 0;
        if (root.getExportDataSizeFast(&size, ids, levels, false) != 0)
            return false;
        std::vector<uint8_t> bytes(size);
        uint32_t written = 0;
        if (root.exportDataFast(bytes.data(), size, &written, ids, indices.data(), levels, false, MMS::kOrderBig,
                                false, false, 0) != 0)
            return false;
        return data->setData(rootName.c_str(), bytes.data(), written) == 0;
    }

private:
    struct Memory {
        std::unique_ptr<MMS::RootList> list;
        std::unique_ptr<MMS::RootListDefinitionTarget> target;
        MMS::Root* root = nullptr;
    };
    std::map<std::string, Memory> memories_;
};

// One preset file: top block, info block, content blocks and end block,
// written by the container itself.
bool presetFile(const Row& row, bool isDefault, unsigned number, const std::string& title, InfoField& info,
                Contents& contents, const std::string& scratch, std::vector<uint8_t>* bytes)
{
    uint32_t version = 0;
    olib_makeVersion(&version, 0, 3, 0, 1, 'k');  // R3.01k, the console program's version
    uint8_t id[16] = {};
    std::memcpy(id, row.name.data(), std::min<size_t>(row.name.size(), 10));
    id[11] = uint8_t(row.kind);
    id[12] = isDefault ? 'D' : 'R';
    id[13] = uint8_t(number);
    id[14] = uint8_t(number >> 8);
    FILECACHE::MBDF file;
    if (file.initialize("Preset", "Halden", version, id, 16) != FILECACHE::kOk || !info.fill(row, title))
        return false;
    auto block = std::make_unique<MMSFUNC::MBDFMMSFieldBlock>();
    if (block->exportField(MMSFUNC::fieldInfoOf(kPresetInfoField).tag, info.field(), nullptr, 6) != 0
        || file.addBlock(std::move(block)) != FILECACHE::kOk)
        return false;
    for (const std::string& address : row.contents) {
        MMSFUNC::FieldData data;
        auto content = std::make_unique<MMSFUNC::MBDFMMSFieldBlock>();
        if (!contents.exportAddress(row, address, &data) || content->setFieldData(row.fieldTag.c_str(), data, 6) != 0
            || content->setLabel(address.c_str()) != 0 || file.addBlock(std::move(content)) != FILECACHE::kOk) {
            std::fprintf(stderr, "%s: cannot store %s\n", row.name.c_str(), address.c_str());
            return false;
        }
    }
    if (file.writeFile(scratch.c_str(), nullptr, nullptr) != FILECACHE::kOk)
        return false;
    std::ifstream in(scratch, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !bytes->empty();
}

bool blobOf(const Row& row, const Titles& titles, InfoField& info, Contents& contents, const std::string& scratch,
            std::vector<uint8_t>* blob)
{
    blob->assign(24, 0);
    std::memcpy(blob->data(), row.name.data(), row.name.size());
    put16(*blob, row.romCount + (row.hasDefault ? 1 : 0));
    auto entry = [&](const char* tag, bool isDefault, unsigned number) {
        const auto title = titles.find({row.kind, number});
        if (title == titles.end()) {
            std::fprintf(stderr, "%s: entry %u has no title\n", row.name.c_str(), number);
            return false;
        }
        std::vector<uint8_t> file;
        if (!presetFile(row, isDefault, number, title->second, info, contents, scratch, &file))
            return false;
        blob->insert(blob->end(), tag, tag + 4);
        put16(*blob, number);
        put32(*blob, file.size());
        blob->insert(blob->end(), file.begin(), file.end());
        return true;
    };
    if (row.hasDefault && !entry("DEF", true, kDefaultNumber))
        return false;
    for (unsigned n = 0; n < row.romCount; ++n)
        if (!entry("ROM", false, n))
            return false;
    blob->push_back(0);
    return true;
}

// Every title belongs to an entry of the list.
bool titlesMatch(const std::vector<Row>& rows, const Titles& titles)
{
    for (const auto& t : titles) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.kind == t.first.first; });
        const unsigned n = t.first.second;
        if (row == rows.end() || (n == kDefaultNumber ? !row->hasDefault : n >= row->romCount)) {
            std::fprintf(stderr, "title of %u/%u: no such entry\n", t.first.first, n);
            return false;
        }
    }
    return true;
}

bool makeSource(const std::vector<Row>& rows, const Titles& titles, std::string* source)
{
    InfoField info;
    if (!info.field()) {
        std::fprintf(stderr, "%s: cannot make the preset info field from mms_PresetInfo.xml\n",
                     g_descriptorFolder.c_str());
        return false;
    }
    Contents contents;
    if (!contents.load("Mixing", "Mixing.xml") || !contents.load("CoralRack", "CoralRack.xml")) {
        std::fprintf(stderr, "%s: cannot make the mixing and rack memories\n", g_descriptorFolder.c_str());
        return false;
    }
    const std::string scratch =
        (std::filesystem::temp_directory_path() / ("builtin-preset-" + std::to_string(getpid()) + ".tmp")).string();
    std::ostringstream out;
    out << "// Generated by make_builtin_presets from builtin_presets.csv, builtin_preset_titles.csv\n"
        << "// and our descriptors; do not edit.\n"
        << "#include \"preset_blobs.h\"\n\nnamespace {\n\n";
    bool ok = true;
    for (const Row& row : rows) {
        std::vector<uint8_t> blob;
        if (!blobOf(row, titles, info, contents, scratch, &blob)) {
            std::fprintf(stderr, "%s: cannot make the preset files\n", row.name.c_str());
            ok = false;
            break;
        }
        out << "const uint8_t kBlob" << row.kind << "[] = {";
        for (size_t i = 0; i < blob.size(); ++i)
            out << (i % 32 == 0 ? "\n    " : "") << unsigned(blob[i]) << ",";
        out << "\n};\n\n";
    }
    std::filesystem::remove(scratch);
    out << "} // namespace\n\nconst PRESET_BLOB kPresetBlobs[] = {\n";
    for (const Row& row : rows)
        out << "    {" << row.kind << ", kBlob" << row.kind << ", sizeof kBlob" << row.kind << "},\n";
    out << "};\nconst uint32_t kPresetBlobCount = " << rows.size() << ";\n";
    *source = out.str();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 6 && std::strcmp(argv[5], "--check") == 0;
    if (argc != 5 && !check) {
        std::fprintf(stderr, "usage: %s <list.csv> <titles.csv> <descriptor folder> <output.cpp> [--check]\n",
                     argv[0]);
        return 2;
    }
    std::vector<Row> rows;
    Titles titles;
    if (!readRows(argv[1], &rows)) {
        std::fprintf(stderr, "%s: cannot read the preset list\n", argv[1]);
        return 1;
    }
    if (!readTitles(argv[2], &titles) || !titlesMatch(rows, titles)) {
        std::fprintf(stderr, "%s: cannot read the titles\n", argv[2]);
        return 1;
    }
    g_descriptorFolder = argv[3];
    std::string source;
    if (!makeSource(rows, titles, &source))
        return 1;
    if (check) {
        std::ifstream in(argv[4], std::ios::binary);
        const std::string committed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (committed != source) {
            std::fprintf(stderr, "%s is not what the preset data make: build the target refresh_builtin_presets and commit\n",
                         argv[4]);
            return 1;
        }
        return 0;
    }
    std::ofstream file(argv[4], std::ios::binary);
    file << source;
    return file ? 0 : 1;
}
