// A console of the scene fields over the console's own trees, and the
// fixture the scene tests share: a fresh scene folder per test and fixed
// file ids.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../tests/field_console.h"
#include "FieldImpl.h"
#include "olib_OVariant.h"
#include "scenelist/SceneItem.h"
#include "scenelist/SceneList.h"

namespace scenetest {

using namespace MMSFUNC;
namespace fs = std::filesystem;
using fieldtest::get;
using fieldtest::len;
using fieldtest::put;

inline std::string descriptorText(const char* file)
{
    std::ifstream in(std::string(MMSFUNC_DESCRIPTORS) + "/" + file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::unique_ptr<MMS::Field> load(const std::string& text, const char* function)
{
    static const MMS::MmsSymbol symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    EXPECT_FALSE(MMS::isFailure(mms_loadDefinitionXmlText(field.get(), function, len(function), function,
                                                          len(function), text.c_str(), uint32_t(text.size()),
                                                          MMS::kFinishReady, symbols, 2)))
        << function;
    return field;
}

// Every scene field, the setup and the scene information, from the
// console's trees.
class Console : public fieldtest::FieldConsole {
public:
    Console()
    {
        fields[0] = load(descriptorText("Mixing.xml"), "Mixing");
        fields[2] = load(descriptorText("CoralRack.xml"), "CoralRack");
        fields[3] = load(descriptorText("Processing.xml"), "Processing");
        fields[4] = load(descriptorText("Setup.xml"), "Setup");
        fields[11] = load(descriptorText("mms_SceneInfo.xml"), "SceneInfo");
        const std::string tarn = descriptorText("TarnProcessing.xml");
        for (uint32_t n = 19; n <= 42; ++n)
            fields[n] = load(tarn, "Processing");
        const std::string csio = descriptorText("LocalIOProcessing.xml");
        fields[139] = load(csio, "Processing");
        fields[140] = load(csio, "Processing");
    }
};

inline uint32_t fixedId(uint8_t* buffer, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i)
        buffer[i] = uint8_t(0xA0 + i);
    return 0;
}

inline std::vector<char> bytesOf(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names of a folder's files, sorted.
inline std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A scene's title as its list tells it, "?" when the list cannot.
template <class List>
std::string listTitle(List& list, const char* number)
{
    OVariant v;
    const uint32_t zeros[2] = {};
    if (list.getInfo(list.find(number), "Info/Title", zeros, 2, &v) != 0)
        return "?";
    return v.getString();
}

class SceneItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("mixport-scene-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        SceneItemImplForNimbus::setUniqueIdSource(fixedId);
    }
    void TearDown() override
    {
        SceneItemImplForNimbus::setUniqueIdSource(nullptr);
        fs::remove_all(folder);
    }
    std::unique_ptr<MMS::Field> infoField() { return load(descriptorText("mms_SceneInfo.xml"), "SceneInfo"); }

    // A show whose checked values all differ from the trees' defaults.
    static void setShow(Console& c, int32_t gain, const char* title)
    {
        put(c[0], "InputChannel/PEQ/Bank/Band/Gain", {3, 0, 1, 2, 0}, OVariant(gain));
        put(c[0], "InputChannel/Fader/Level", {100, 0, 0}, OVariant(gain - 500));
        put(c[2], "CoralRack2/PlugIn/PluginName", {5, 3, 0}, OVariant("Comp538", 32));
        put(c[3], "PX/OutputPort/Patch/Source", {1, 5, 0, 0}, OVariant(0x1234u + uint32_t(gain)));
        put(c[30], "Trestle/InputPort/HeadAmp/Gain", {4, 7, 0, 0}, OVariant(gain + 7));
        put(c[140], "LocalIO/DA/OutputPort/Patch/Source", {0, 0, 2, 0, 0}, OVariant(0x777u));
        put(c[11], "Info/Comment", {0, 0}, OVariant(title, 128));
    }

    // That show stored as `file` by a console and a scene item of their own,
    // for a test that needs only the file.
    void storeShow(const char* file, const char* number, const char* title, int32_t gain, const char* comment)
    {
        Console console;
        auto info = infoField();
        SceneItemImplForNimbus item(info.get(), nullptr);
        ASSERT_EQ(item.initialize(&console, folder.string()), 0u);
        setShow(console, gain, comment);
        ASSERT_EQ(item.store(file, number, title, "", ""), 0u);
    }

    // A stored scene recalled into `fresh` by a scene item of its own.
    void recallInto(FieldCollection& fresh, const char* number, const char* file)
    {
        auto info = infoField();
        SceneItemImplForNimbus reader(info.get(), nullptr);
        ASSERT_EQ(reader.initialize(&fresh, folder.string()), 0u);
        ASSERT_EQ(reader.load(number, file, true), 0u);
        ASSERT_EQ(reader.recall(nullptr, nullptr), 0u);
    }

    fs::path folder;
};


class SceneListFixture : public SceneItemTest {
protected:
    SceneList::InfoFieldMaker maker()
    {
        return [] { return load(descriptorText("mms_SceneInfo.xml"), "SceneInfo"); };
    }
};

} // namespace scenetest
