// The KX40 descriptor files: every one loads strictly, every KX40 parameter
// name and every path the console software addresses resolves in them, and
// a memory filled with values other than the defaults survives export and
// import into a fresh memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DescriptorLoader.h"
#include "LibraryKind.h"
#include "NodeAddress.h"
#include "Root.h"
#include "RootList.h"
#include "TreeNode.h"
#include "olib_OVariant.h"

namespace fs = std::filesystem;

namespace {

const MMS::MmsSymbol kSymbols[] = {{"INPUT", 144}, {"FXRACK", 24}};

struct Memory {
    std::unique_ptr<MMS::RootList> list;
    std::unique_ptr<MMS::RootListDefinitionTarget> target;
    MMS::Root* root = nullptr;
    MMS::Result result = 0;
    MMS::DescriptorLoadReport report;
};

Memory loadDescriptor(const std::string& file)
{
    Memory m;
    MMS::Result r = 0;
    m.list = std::make_unique<MMS::RootList>(&r);
    m.target = std::make_unique<MMS::RootListDefinitionTarget>(*m.list);
    const std::string folder = KX40_DESCRIPTORS;
    const std::string id = fs::path(file).stem().string().substr(0, 23);
    m.result = mms_loadDefinitionXml(m.target.get(), nullptr, 0, id.c_str(), uint32_t(id.size() + 1), folder.c_str(),
                                     uint32_t(folder.size() + 1), file.c_str(), uint32_t(file.size() + 1),
                                     MMS::kFinishReady | MMS::kLoadStrict, kSymbols, 2, &m.report);
    m.root = m.list->find(id.c_str());
    return m;
}

std::vector<std::string> descriptorFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(KX40_DESCRIPTORS))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The memories are loaded once: the trees are large.
std::map<std::string, Memory>& memories()
{
    static std::map<std::string, Memory> all = [] {
        std::map<std::string, Memory> m;
        for (const auto& f : descriptorFiles())
            m.emplace(f, loadDescriptor(f));
        return m;
    }();
    return all;
}

MMS::Root& memory(const std::string& file)
{
    Memory& m = memories().at(file);
    EXPECT_NE(m.root, nullptr) << file;
    return *m.root;
}

std::vector<std::string> expandBraces(const std::string& text)
{
    const size_t open = text.find('{');
    if (open == std::string::npos)
        return {text};
    const size_t close = text.find('}', open);
    std::vector<std::string> out;
    std::stringstream body(text.substr(open + 1, close - open - 1));
    for (std::string option; std::getline(body, option, ',');)
        for (auto& e : expandBraces(text.substr(0, open) + option + text.substr(close + 1)))
            out.push_back(e);
    return out;
}

// Node ids of a path below the root; names after a parameter are ignored.
bool resolve(const MMS::Root& root, const std::string& path, std::vector<uint32_t>* ids)
{
    uint32_t out[MMS::kMaxLevels] = {};
    uint32_t levels = 0;
    if (MMS::pathToNodeIds(*root.tree(), path.c_str(), uint32_t(path.size()), out, MMS::kMaxLevels, &levels) != 0)
        return false;
    ids->assign(out, out + levels);
    return true;
}

struct NodeInfo {
    bool parameter = false;
    uint32_t type = 0;
    uint32_t arraySize = 0;
};

NodeInfo infoOf(const MMS::Root& root, const std::vector<uint32_t>& ids, uint32_t levels)
{
    NodeInfo n;
    uint8_t isParameter = 0;
    uint32_t elementSize = 0;
    EXPECT_EQ(root.getNodeInfoById(ids.data(), levels, &isParameter, &n.type, &elementSize, &n.arraySize, nullptr),
              0u);
    n.parameter = isParameter != 0;
    return n;
}

TEST(Kx40Descriptors, EveryFileLoadsStrictlyWithNothingLeftOut)
{
    const auto files = descriptorFiles();
    ASSERT_EQ(files.size(), 34u);  // 33 memory descriptors and the show-file info
    uint32_t collections = 0, parameters = 0;
    for (const auto& f : files) {
        Memory& m = memories().at(f);
        EXPECT_FALSE(MMS::isFailure(m.result)) << f << std::hex << " 0x" << m.result;
        EXPECT_EQ(m.report.skippedCollections + m.report.skippedParameters + m.report.refusedValues +
                      m.report.skippedElements,
                  0u)
            << f;
        ASSERT_NE(m.root, nullptr) << f;
        uint32_t c = 0, p = 0;
        ASSERT_EQ(m.root->countTagRecords(&c, &p), 0u);
        collections += c;
        parameters += p;
    }
    EXPECT_EQ(collections, 1155u);
    EXPECT_EQ(parameters, 1657u);
}

// Every descriptor file a memory of the console, an engine, an I/O rack or a
// CSIO unit loads; the card memories are built per card and have none.
TEST(Kx40Descriptors, EveryMemoryRowHasItsFile)
{
    const std::vector<std::string> console = {
        "ConsoleSetup.xml",   "ConsoleStatus.xml", "ConsoleVolatile.xml", "ConsoleProperty.xml",
        "mms_SceneInfo.xml",  "mms_SceneInfo.xml", "mms_SceneInfo.xml",   "Mixing.xml",
        "Mixing.xml",         "Mixing.xml",        "CoralRack.xml",       "CoralRack.xml",
        "CoralRack.xml",      "Setup.xml",         "Setup.xml",           "Setup.xml",
        "Cache.xml",          "ToDevCtrl.xml",     "Console.xml"};
    const std::vector<std::string> engine = {
        "Property.xml",      "SnakeNetwork.xml",   "ConsoleNetwork.xml",  "Mixing.xml",
        "Mixing.xml",        "CoralRack.xml",      "CoralRack.xml",       "RemoteInfo.xml",
        "Processing.xml",    "Processing.xml",     "Setup.xml",           "Status.xml",
        "Volatile.xml",      "Backup.xml",         "Overlay.xml",         "Trigger.xml",
        "mms_SceneList.xml", "mms_SceneStatus.xml", "mms_SceneInfo.xml",  "mms_SceneInfo.xml",
        "mms_PresetList.xml", "mms_PresetInfo.xml", "RemoteInfo.xml"};
    const std::vector<std::string> tarn = {"TarnProcessing.xml", "TarnProcessing.xml", "TarnSetup.xml",
                                           "TarnBackup.xml", "TarnStatus.xml"};
    const std::vector<std::string> csio = {"LocalIOProcessing.xml", "LocalIOProcessing.xml", "LocalIOSetup.xml",
                                           "LocalIOStatus.xml", "LocalIOBackup.xml"};
    // Besides these, every unit kind has its two card memories.
    EXPECT_EQ(console.size(), 19u);
    EXPECT_EQ(engine.size() + 2, 25u);
    EXPECT_EQ(tarn.size() + 2, 7u);
    EXPECT_EQ(csio.size() + 2, 7u);
    std::set<std::string> used;
    for (const auto* rows : {&console, &engine, &tarn, &csio})
        for (const auto& f : *rows) {
            EXPECT_EQ(memories().count(f), 1u) << f;
            used.insert(f);
        }
    EXPECT_EQ(used.size(), 33u);
    EXPECT_EQ(19 + 2 * 25 + 24 * 7 + 2 * 7, 251);
}

// The KX40 parameter names: each reaches a parameter of its root whose type
// class is the one the name's values take, with room for the name's indexes.
TEST(Kx40Descriptors, EveryKx40ParameterNameResolves)
{
    std::ifstream in(KX40_PARAMETER_ROWS);
    ASSERT_TRUE(in.good());
    const std::map<std::string, std::string> roots = {
        {"Mixing", "Mixing.xml"}, {"Setup", "Setup.xml"}, {"SceneInfo", "mms_SceneInfo.xml"},
        {"CoralRack", "CoralRack.xml"}};
    uint32_t rows = 0, texts = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream f(line);
        std::string name, type;
        int id = 0, first = 0, last = 0, sub = 0;
        f >> name >> id >> first >> last >> sub >> type;
        ++rows;
        const size_t rootEnd = name.find('/', 1);
        const std::string root = name.substr(1, rootEnd - 1);
        ASSERT_TRUE(roots.count(root)) << name;
        const MMS::Root& r = memory(roots.at(root));
        // The path without the element indexes the name spells out.
        std::string path, explicitIndex;
        std::vector<std::pair<uint32_t, uint32_t>> fixed;  // level, index
        std::stringstream parts(name.substr(rootEnd + 1));
        uint32_t level = 0;
        for (std::string part; std::getline(parts, part, '/'); ++level) {
            const size_t colon = part.find(':');
            if (colon != std::string::npos) {
                fixed.push_back({level, uint32_t(std::stoul(part.substr(colon + 1)))});
                part = part.substr(0, colon);
            }
            path += (path.empty() ? "" : "/") + part;
        }
        std::vector<uint32_t> ids;
        ASSERT_TRUE(resolve(r, path, &ids)) << name;
        const NodeInfo leaf = infoOf(r, ids, uint32_t(ids.size()));
        ASSERT_TRUE(leaf.parameter) << name;
        EXPECT_EQ(leaf.type == MMS::kTypeString, type == "string") << name;
        if (leaf.type == MMS::kTypeString)
            ++texts;
        for (auto [l, index] : fixed)
            if (l < ids.size())
                EXPECT_LT(index, infoOf(r, ids, l + 1).arraySize) << name;
        // The engine's index goes to the first collection (the second for the
        // automixer); Coral rack indexes are mapped to racks and slots first.
        if (root != "CoralRack") {
            const uint32_t at = name.rfind("/Mixing/TollandAutomixer/", 0) == 0 ? 2 : 1;
            EXPECT_LT(uint32_t(last), infoOf(r, ids, at).arraySize) << name;
        }
    }
    EXPECT_EQ(rows, 1432u);
    EXPECT_EQ(texts, 112u);  // the 102 enumerated names, names, library names, song path
}

TEST(Kx40Descriptors, EveryAddressedPathResolves)
{
    std::ifstream in(KX40_CHECK_PATHS);
    ASSERT_TRUE(in.good());
    uint32_t paths = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream f(line);
        std::string file, pattern, sizes;
        f >> file >> pattern >> sizes;
        ASSERT_TRUE(memories().count(file)) << line;
        const MMS::Root& r = memory(file);
        for (const auto& path : expandBraces(pattern)) {
            ++paths;
            std::vector<uint32_t> ids;
            ASSERT_TRUE(resolve(r, path, &ids)) << file << " " << path;
            std::stringstream wanted(sizes);
            uint32_t level = 1;
            for (std::string size; std::getline(wanted, size, ','); ++level)
                if (size != "-" && level <= ids.size())
                    EXPECT_GE(infoOf(r, ids, level).arraySize, uint32_t(std::stoul(size))) << file << " " << path;
        }
    }
    EXPECT_EQ(paths, 1986u);
}

// A library list binds its names at the path the kind table gives; a list
// shorter than the kind's item limit would lose the names above it.
TEST(Kx40Descriptors, EveryLibraryKindHasItsNameList)
{
    const MMS::Root& r = memory("mms_PresetList.xml");
    uint32_t lists = 0;
    for (uint32_t kind = 0; kind <= MMSFUNC::kLastUserLibraryKind; ++kind) {
        const MMSFUNC::LibraryKindInfo* row = MMSFUNC::getLibraryKindInfo(kind);
        ASSERT_NE(row, nullptr);
        if (row->shortName == nullptr || row->infoPath == nullptr || row->itemLimit == 0)
            continue;
        ++lists;
        std::vector<uint32_t> ids;
        ASSERT_TRUE(resolve(r, row->infoPath, &ids)) << kind << " " << row->infoPath;
        const NodeInfo leaf = infoOf(r, ids, uint32_t(ids.size()));
        EXPECT_TRUE(leaf.parameter) << row->infoPath;
        EXPECT_EQ(leaf.type, uint32_t(MMS::kTypeString)) << row->infoPath;
        EXPECT_EQ(leaf.arraySize, row->itemLimit) << row->infoPath;
    }
    EXPECT_EQ(lists, 75u);
}

// Values for every element of a parameter: the minimum, the maximum and one
// between, in turn, so that neighbours differ; texts at their full length.
OVariant valueFor(const MMS::ParameterNode& p, uint32_t element)
{
    if (p.type == MMS::kTypeString) {
        std::string text(p.maximum.u, char('a' + element % 26));
        return OVariant(text.c_str(), uint32_t(text.size()));
    }
    const int which = (element + 1) % 3;  // the first element takes the maximum
    if (MMS::valueClassOf(p.type) == MMS::kClassSigned) {
        const int64_t lo = p.minimum.s, hi = p.maximum.s;
        return OVariant(int32_t(which == 0 ? lo : which == 1 ? hi : lo + (hi - lo) / 3));
    }
    const uint64_t lo = p.minimum.u, hi = p.maximum.u;
    return OVariant(uint32_t(which == 0 ? lo : which == 1 ? hi : lo + (hi - lo) / 3));
}

// Writes every element below a collection; answers the writes refused.
uint32_t fill(MMS::Root& root, const MMS::CollectionNode& c, std::vector<uint32_t>& ids,
              std::vector<uint32_t>& indices, uint32_t* written)
{
    uint32_t refused = 0;
    const uint32_t level = uint32_t(ids.size());
    ids.push_back(0);
    indices.push_back(0);
    for (uint32_t k = 0; k < c.parameters.size(); ++k) {
        const MMS::ParameterNode& p = *c.parameters[k];
        ids[level] = k;
        for (uint32_t e = 0; e < p.arraySize; ++e) {
            indices[level] = e;
            // A different value at each element and collection element.
            uint32_t salt = e;
            for (uint32_t i : indices)
                salt = salt * 7 + i;
            if (root.setPrmById(valueFor(p, salt), ids.data(), indices.data(), uint32_t(ids.size()), 1, 0, nullptr,
                                {}) & 0x80000000u)
                ++refused;
            ++*written;
        }
    }
    for (uint32_t k = 0; k < c.collections.size(); ++k) {
        const MMS::CollectionNode& child = *c.collections[k];
        ids[level] = uint32_t(c.parameters.size() + k);
        for (uint32_t e = 0; e < child.arraySize; ++e) {
            indices[level] = e;
            refused += fill(root, child, ids, indices, written);
        }
    }
    ids.pop_back();
    indices.pop_back();
    return refused;
}

std::vector<uint8_t> exportWhole(MMS::Root& root)
{
    uint32_t size = 0;
    EXPECT_EQ(root.getExportDataSizeFast(&size, nullptr, 0, false), 0u);
    std::vector<uint8_t> out(size);
    uint32_t written = 0;
    EXPECT_EQ(root.exportElementsFast(out.data(), size, &written, nullptr, nullptr, nullptr, 0, false, false, false,
                                      MMS::kOrderBig, 0, nullptr, 0),
              0u);
    out.resize(written);
    return out;
}

TEST(Kx40Descriptors, NonDefaultValuesSurviveExportAndImport)
{
    uint64_t elements = 0;
    for (const auto& file : descriptorFiles()) {
        Memory filled = loadDescriptor(file);
        Memory fresh = loadDescriptor(file);
        ASSERT_NE(filled.root, nullptr) << file;
        ASSERT_NE(fresh.root, nullptr) << file;
        const std::vector<uint8_t> defaults(fresh.root->dataMemory(),
                                            fresh.root->dataMemory() + fresh.root->dataSize());
        std::vector<uint32_t> ids, indices;
        uint32_t written = 0;
        EXPECT_EQ(fill(*filled.root, *filled.root->tree()->top(), ids, indices, &written), 0u) << file;
        elements += written;
        const std::vector<uint8_t> values(filled.root->dataMemory(),
                                          filled.root->dataMemory() + filled.root->dataSize());
        EXPECT_NE(values, defaults) << file;
        std::vector<uint8_t> data = exportWhole(*filled.root);
        EXPECT_FALSE(MMS::isFailure(fresh.root->importDataCopyById(data.data(), uint32_t(data.size()), nullptr, 0,
                                                                   nullptr, nullptr, 0, 1, 0, {}, nullptr)))
            << file;
        const std::vector<uint8_t> imported(fresh.root->dataMemory(),
                                            fresh.root->dataMemory() + fresh.root->dataSize());
        EXPECT_EQ(imported, values) << file;
    }
    EXPECT_GT(elements, 100000u);
}

} // namespace
