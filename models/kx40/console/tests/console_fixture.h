// The real KX40 console booted once for a test binary, and what its tests
// share: the process's folders, sample values over the show's memories
// and the fixture that boots the console at its first test.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>

#include "Broker.h"
#include "ConsoleBoot.h"
#include "ConsoleLinks.h"
#include "MMSStLinkInfo.h"
#include "ModelDataCollection.h"
#include "DevCtrlAbstractTask.h"
#include "BridgePlatform.h"
#include "PlatformInterface.h"
#include "RealKx40Console.h"
#include "ShowFiles.h"
#include "WorkingFolder.h"
#include "krnl.h"
#include "olib_log.h"
#include "plfu_paths.h"
#include "scenelist/SceneFileWriter.h"
#include "sysinfo.h"

namespace kx40_console_test {

namespace fs = std::filesystem;
using Kx40::RealKx40Console;

struct Process {
    fs::path root = fs::temp_directory_path() / ("kx40-console-" + std::to_string(getpid()));
    QCoreApplication* app = nullptr;
    std::unique_ptr<RealKx40Console> console;
    fs::path outsideFile;
};
inline Process g;

inline fs::path shows()
{
    return g.root / "shows";
}

inline std::string contentsOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}


struct Sample {
    const char* address;
    int32_t value;
    const char* text;  // or a text
    OVariant expected() const
    {
        if (!text)
            return OVariant(int(value));
        OVariant v;
        v.setString(text, uint32_t(std::strlen(text)));
        return v;
    }
};

// Twenty values over the memories a show carries, none of them a default
// or a value of the initial load data.
inline const Sample kSamples[] = {
    {"/Mixing/InputChannel:0/Fader:0/Level:0", -1200, nullptr},
    {"/Mixing/InputChannel:47/Fader:0/Level:0", -1247, nullptr},
    {"/Mixing/InputChannel:143/Fader:0/Level:0", -1343, nullptr},
    {"/Mixing/InputChannel:7/PEQ:0/Bank:1/Band:0/Gain:0", 300, nullptr},
    {"/Mixing/InputChannel:7/PEQ:0/Bank:1/Band:3/Gain:0", 450, nullptr},
    {"/Mixing/InputChannel:7/PEQ:0/Bank:0/Band:2/Frequency:0", 25000, nullptr},
    {"/Mixing/InputChannel:3/Label:0/Name:0", 0, "Kick In"},
    {"/Mixing/InputChannel:12/ToMix:71/Level:0", -600, nullptr},
    {"/Mixing/InputChannel:20/HPF:1/Frequency:0", 1200, nullptr},
    {"/Mixing/InputChannel:9/ToStereo:0/PanType:0", 0, "BALANCE"},
    {"/Mixing/Mix:35/Fader:0/Level:0", -335, nullptr},
    {"/Mixing/Mix:5/Label:0/Name:0", 0, "Wedge 6"},
    {"/Mixing/Matrix:35/Fader:0/Level:0", -450, nullptr},
    {"/Mixing/DCA:0/Label:0/Name:0", 0, "Drums"},
    {"/Mixing/GEQRack2:2/AB:1/GEQ:0/Band:30/Gain:0", -900, nullptr},
    {"/CoralRack/CoralRack2:4/PlugIn:0/PluginName:0", 0, "Comp538"},
    {"/CoralRack/CoralRack2:4/PlugIn:0/LR:0/Parameter:10/Value:0", 123456, nullptr},
    {"/Setup/InputChannel:9/MuteSafe:0/On:0", 1, nullptr},
    {"/Setup/Talkback:0/Level:0", -1800, nullptr},
    {"/Overlay/InputChannel:64/Fader:0/Level:0", -1000, nullptr},
};

inline std::string describe(const OVariant& v)
{
    if (!v.isValid())
        return "<none>";
    if (v.getType() == OVariant::TYPE_STRING)
        return std::string("\"") + (v.getString() ? v.getString() : "") + "\"";
    return std::to_string(int32_t(v.getInteger()));
}

// The samples that do not hold their value, one a line.
inline std::string differences(Kx40::Kx40Console& console)
{
    std::string wrong;
    for (const Sample& s : kSamples) {
        OVariant got;
        const Kx40::ConsoleResult r = console.getValue(s.address, got);
        if (!r.ok() || !got.equals(s.expected()))
            wrong += std::string(s.address) + " = " + (r.ok() ? describe(got) : r.message) + "\n";
    }
    return wrong;
}

inline size_t samplesHolding(Kx40::Kx40Console& console)
{
    size_t n = 0;
    for (const Sample& s : kSamples) {
        OVariant got;
        n += console.getValue(s.address, got).ok() && got.equals(s.expected());
    }
    return n;
}

// Every folder of the console's settings lies below the test's own root.
inline void useTestSettings()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(g.root.string()));
}

inline uint32_t unitId()
{
    SysInfo info;
    uint32_t value = 0;
    if (krnl_openSysInfo(&info) != 0 || info.getInt("UnitInfo", 0, "ID", 0, &value) != 0)
        return 0;
    return value;
}


class RealConsole : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (g.console)
            return;
        fs::remove_all(g.root);
        fs::create_directories(shows());
        static int argc = 1;
        static char name[] = "kx40-console-tests";
        static char* argv[] = {name, nullptr};
        useTestSettings();
        g.app = new QCoreApplication(argc, argv);
        // The console's own data where the program ships it, named in the
        // program's settings file in the user's settings folder.
        char settings[PLFU_PATH_SIZE] = "";
        ASSERT_EQ(plfu_getSettingsFolder(settings, sizeof settings), 0u);
        fs::create_directories(settings);
        if (const char* category = std::getenv("KX40_UNIT_CATEGORY"))
            plfu_writeIniString("UNIT_CATEGORY", 14, category);
        const char* dd = std::getenv("KX40_DD") ? std::getenv("KX40_DD") : KX40_SHIPPED_DATA;
        plfu_writeIniString("DESCRIPTOR_RELATIVE_PATH_UNIT", 30, dd);
        plfu_writeIniString("DESCRIPTOR_RELATIVE_PATH_COMMON", 32, dd);
        // What an earlier conversion of this process left in its working
        // area, and a link out of it.
        ASSERT_EQ(plfu_openWorkingArea(), 0u);
        const fs::path working = Kx40Host::consoleWorkingFolder();
        ASSERT_FALSE(working.empty());
        writeFile(working / "Snapshot" / "InitialSceneData.dms", "stale");
        writeFile(working / "Backup" / "Mixing.bak", "stale");
        g.outsideFile = g.root / "outside" / "precious.txt";
        writeFile(g.outsideFile, "precious");
        fs::create_directories(working / "Preset");
        fs::create_symlink(g.outsideFile, working / "Preset" / "link-out");
        if (std::getenv("KX40_CONSOLE_LOG"))
            olib_setLogSink([](void*, const char* text) { std::fputs(text, stderr); }, nullptr);
        g.console = std::make_unique<RealKx40Console>();
    }
    static RealKx40Console& console() { return *g.console; }
};

} // namespace kx40_console_test
