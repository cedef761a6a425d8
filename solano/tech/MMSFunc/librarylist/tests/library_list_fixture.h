// The console, the small name list and the helpers the library list tests
// share.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../../tests/field_console.h"
#include "FieldImpl.h"
#include "MBDF.h"
#include "MBDFMMSBlocks.h"
#include "contents/ChannelPairs.h"
#include "contents/LibraryScope.h"
#include "contents/ParameterSetTables.h"
#include "filters/LibraryRecallFilterForNimbus.h"
#include "librarylist/LibraryList.h"
#include "olib_OVariant.h"

using namespace MMSFUNC;
namespace fs = std::filesystem;

namespace liblist_test {

using fieldtest::get;
using fieldtest::len;
using fieldtest::levelsOf;
using fieldtest::put;
using Console = fieldtest::FieldConsole;

template <class F = MMS::Field>
std::unique_ptr<F> loadField(const std::string& folder, const char* file, const char* function,
                             MMS::IMutex* mutex = nullptr)
{
    static const MMS::MmsSymbol symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};
    auto field = std::make_unique<F>(nullptr, mutex);
    EXPECT_FALSE(MMS::isFailure(mms_loadDefinitionXml(field.get(), function, len(function) + 1, function,
                                                      len(function) + 1, folder.c_str(), uint32_t(folder.size() + 1),
                                                      file, len(file) + 1, MMS::kFinishReady, symbols, 2)))
        << file;
    return field;
}

inline int32_t getInt(MMS::IField& f, const char* path, std::vector<uint32_t> idx)
{
    return int32_t(get(f, path, std::move(idx)).getInteger());
}

inline std::string getText(MMS::IField& f, const char* path, std::vector<uint32_t> idx)
{
    const OVariant v = get(f, path, std::move(idx));
    const char* s = v.getString();
    return s ? s : "";
}

// The actions a list reports, as "code:index" ("code:-" for list-wide ones).
class Recorder : public ILibraryListObserver {
public:
    uint32_t onLibraryListAction(ILibraryList*, const ListItemHandle& handle, uint32_t code, uint32_t,
                                 const void*) override
    {
        log.push_back(std::to_string(code) + ":" + (handle.isValid() ? std::to_string(handle.index) : "-"));
        return 0;
    }
    std::vector<std::string> log;
};

inline PlaceholderMap eqMap(uint32_t channel)
{
    PlaceholderMap map;
    setChannelPlaceholder(&map, channel);
    setPlaceholder(&map, "#BankNo", "0");
    setPlaceholder(&map, "#_BankNoForOn", "INVALID");
    setPlaceholder(&map, "#AllBand", "4");
    return map;
}

inline std::vector<char> bytesOf(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeBytes(const fs::path& p, const std::vector<char>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline uint32_t descriptorFolder(char* folder, uint32_t size, const char*)
{
    const std::string path = KX40_DESCRIPTORS;
    if (path.size() + 1 > size)
        return 0x80000000u;
    std::memcpy(folder, path.c_str(), path.size() + 1);
    return 0;
}

class LibraryListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("mixport-liblist-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        console.fields[0] = loadField(KX40_DESCRIPTORS, "Mixing.xml", "Mixing");
        console.fields[13] = loadField(LIBLIST_TEST_DATA, "preset-list-small.xml", "PresetList");
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string entry(uint32_t n) { return getText(console[13], "EQInput/Info/FileName", {0, 0, n}); }
    void setEntry(uint32_t n, const std::string& name)
    {
        put(console[13], "EQInput/Info/FileName", {0, 0, n}, OVariant(name.c_str(), 40));
    }
    std::vector<std::string> filesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    uint32_t init(LibraryListForNimbus& list, ILibraryListObserver* observer = nullptr)
    {
        return list.initialize(0, &console, nullptr, &factory, folder.string(), 6, observer);
    }
    // A show whose checked values differ from the tree's defaults.
    void setEq(uint32_t channel, int32_t base)
    {
        put(console[0], "InputChannel/HPF/Frequency", {channel, 0, 0}, OVariant(uint32_t(800 + base)));
        put(console[0], "InputChannel/HPF/On", {channel, 0, 0}, OVariant(uint32_t(1)));
        for (uint32_t band = 0; band < 4; ++band)
            put(console[0], "InputChannel/PEQ/Bank/Band/Gain", {channel, 0, 0, band, 0},
                OVariant(int32_t(base + 100 * band - 350)));
    }
    uint32_t store(LibraryListForNimbus& list, const char* number, uint32_t channel, const char* title)
    {
        const PlaceholderMap map = eqMap(channel);
        return list.store(number, "InputChannel", 0, title, 0, &map, "", "opt", 0, 0, 0, 0);
    }

    fs::path folder;
    Console console;
    FieldFactory factory{"PresetInfo", "mms_PresetInfo.xml", descriptorFolder};
};

} // namespace liblist_test
