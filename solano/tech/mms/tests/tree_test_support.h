// Shared set-up of the tree tests: roots loaded from the descriptor
// fixtures, and short ways to address and read them.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DescriptorLoader.h"
#include "RootList.h"
#include "olib_OVariant.h"

namespace mmstest {

inline const MMS::MmsSymbol kSymbols[] = {{"INPUT", 8}, {"FXRACK", 2}};

inline std::string fixturePath(const std::string& name)
{
    return std::string(MMS_TREE_DESCRIPTORS) + "/" + name;
}

inline std::string readFixture(const std::string& name)
{
    std::ifstream in(fixturePath(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Loaded {
    std::unique_ptr<MMS::RootList> list;
    std::unique_ptr<MMS::RootListDefinitionTarget> target;
    MMS::Root* root = nullptr;
    MMS::Result result = 0;
    MMS::DescriptorLoadReport report;
};

inline Loaded loadText(const std::string& xml, const char* rootId = "Mixing",
                       uint32_t mode = MMS::kFinishReady, const MMS::MmsSymbol* symbols = kSymbols,
                       uint32_t symbolCount = 2)
{
    Loaded l;
    MMS::Result r = 0;
    l.list = std::make_unique<MMS::RootList>(&r);
    l.target = std::make_unique<MMS::RootListDefinitionTarget>(*l.list);
    l.result = mms_loadDefinitionXmlText(l.target.get(), nullptr, 0, rootId, 24, xml.c_str(),
                                         static_cast<uint32_t>(xml.size()), mode, symbols, symbolCount,
                                         &l.report);
    l.root = l.list->find(rootId);
    return l;
}

inline Loaded loadFixture(const std::string& name, const char* rootId = "Mixing",
                          uint32_t mode = MMS::kFinishReady)
{
    return loadText(readFixture(name), rootId, mode);
}

// Node ids of a path (relative form).
inline std::vector<uint32_t> ids(const MMS::Root& root, const std::string& path)
{
    uint32_t out[MMS::kMaxLevels] = {};
    uint32_t levels = 0;
    MMS::Result r = MMS::pathToNodeIds(*root.tree(), path.c_str(), static_cast<uint32_t>(path.size()), out,
                                       MMS::kMaxLevels, &levels);
    EXPECT_EQ(r, 0u) << path;
    return std::vector<uint32_t>(out, out + levels);
}

inline MMS::Result set(MMS::Root& root, const std::string& path, std::vector<uint32_t> indices,
                       const OVariant& v, uint8_t writer = 1, uint32_t flags = 0,
                       const MMS::ChangeNotice& notice = {})
{
    auto i = ids(root, path);
    indices.resize(i.size(), 0);
    return root.setPrmById(v, i.data(), indices.data(), static_cast<uint32_t>(i.size()), writer, flags, nullptr,
                           notice);
}

inline OVariant get(MMS::Root& root, const std::string& path, std::vector<uint32_t> indices)
{
    auto i = ids(root, path);
    indices.resize(i.size(), 0);
    OVariant v;
    EXPECT_EQ(root.getPrmById(&v, nullptr, i.data(), indices.data(), static_cast<uint32_t>(i.size()), false, 0), 0u)
        << path;
    return v;
}

inline int32_t getInt(MMS::Root& root, const std::string& path, std::vector<uint32_t> indices = {})
{
    return static_cast<int32_t>(get(root, path, std::move(indices)).getInteger());
}

inline std::vector<uint8_t> exportAll(MMS::Root& root, uint32_t order = MMS::kOrderHost)
{
    uint32_t size = 0;
    EXPECT_EQ(root.getExportDataSizeFast(&size, nullptr, 0, false), 0u);
    std::vector<uint8_t> out(size);
    uint32_t written = 0;
    EXPECT_EQ(root.exportElementsFast(out.data(), size, &written, nullptr, nullptr, nullptr, 0, false, false,
                                      false, order, 0, nullptr, 0),
              0u);
    EXPECT_EQ(written, size);
    return out;
}

inline std::vector<uint8_t> dataOf(const MMS::Root& root)
{
    return std::vector<uint8_t>(root.dataMemory(), root.dataMemory() + root.dataSize());
}

} // namespace mmstest
