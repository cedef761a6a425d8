#include "ShowFiles.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <unistd.h>

#include "olib_log.h"

namespace fs = std::filesystem;
using Kx40::ConsoleResult;
using Kx40::ConsoleStatus;
using Kx40::WaitProcessing;

namespace Kx40Host {

namespace {

constexpr const char* kRecallSafe = "/Setup/RackAllocation:0/RecallSafe:0/On:0";

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The text after the last dot of the file name; empty without one.
std::string suffixOf(const fs::path& file)
{
    const std::string name = file.filename().string();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

ConsoleResult loadOne(Kx40::Kx40Console& console, const fs::path& file)
{
    if (ConsoleResult r = console.setFinished(WaitProcessing::Load, false); !r.ok())
        return r;
    if (ConsoleResult r = console.loadFile(file.parent_path().string(), file.filename().string()); !r.ok())
        return r;
    ConsoleResult r = console.waitFinished(WaitProcessing::Load);
    if (!r.ok())
        r.message = "Loading " + file.filename().string() + ": " + r.message;
    return r;
}

bool isRegularFile(const fs::path& p)
{
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

void removeTemporary(const fs::path& p)
{
    std::error_code ec;
    if (isRegularFile(p))
        fs::remove(p, ec);
}

} // namespace

ConsoleResult loadShowFile(Kx40::Kx40Console& console, const fs::path& given)
{
    if (!console.hasPlatform())
        return ConsoleResult::failure(ConsoleStatus::NoPlatform, 0x80000000u,
                                      "the KX40 console software is not running");
    std::error_code ec;
    const fs::path file = fs::absolute(given, ec);
    if (ec || !file.has_filename())
        return ConsoleResult::failure(ConsoleStatus::Refused, 0x80000003u, "no show file named in " + given.string());
    if (ConsoleResult r = console.waitForDeviceControl(); !r.ok())
        return r;
    if (upper(suffixOf(file)) != "KX40ALL") {
        const fs::path initial = console.initialLoadDataFile();
        if (initial.empty())
            return ConsoleResult::failure(ConsoleStatus::Failed, 0x80000006u,
                                          "the KX40 initial load data (initialLoadData.KX40ALL) is not installed");
        if (ConsoleResult r = loadOne(console, initial); !r.ok())
            return r;
    }
    if (ConsoleResult r = loadOne(console, file); !r.ok())
        return r;
    return console.setValue(kRecallSafe, OVariant(0));
}

std::string temporarySaveName(const fs::path& folder, const std::string& name)
{
    static std::atomic<unsigned> counter{0};
    const fs::path target(name);
    const std::string stem = target.stem().string();
    const std::string extension = target.extension().string();
    for (;;) {
        const std::string candidate = stem + ".saving-" + std::to_string(getpid()) + "-" +
                                      std::to_string(counter.fetch_add(1)) + extension;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(folder / candidate, ec)))
            return candidate;
    }
}

ConsoleResult saveShowFile(Kx40::Kx40Console& console, const fs::path& folder, const std::string& name)
{
    if (!console.hasPlatform())
        return ConsoleResult::failure(ConsoleStatus::NoPlatform, 0x80000000u,
                                      "the KX40 console software is not running");
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return ConsoleResult::failure(ConsoleStatus::Refused, 0x80000003u, "not a plain file name: " + name);
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return ConsoleResult::failure(ConsoleStatus::Refused, 0x80000003u, "no folder " + folder.string());
    const std::string temporary = temporarySaveName(folder, name);
    const fs::path written = folder / temporary;
    if (ConsoleResult r = console.setFinished(WaitProcessing::Save, false); !r.ok())
        return r;
    if (ConsoleResult r = console.saveFile(folder.string(), temporary); !r.ok())
        return r;
    ConsoleResult r = console.waitFinished(WaitProcessing::Save);
    if (r.ok() && !isRegularFile(written))
        r = ConsoleResult::failure(ConsoleStatus::Failed, 0x80000000u, "the console wrote no file");
    if (r.ok()) {
        fs::rename(written, folder / name, ec);
        if (ec)
            r = ConsoleResult::failure(ConsoleStatus::Failed, 0x80000000u,
                                       "the saved show could not take the place of " + name + ": " + ec.message());
    }
    if (!r.ok()) {
        olib_log("saving %s failed: %s\n", name.c_str(), r.message.c_str());
        removeTemporary(written);
        r.message = "Saving " + name + ": " + r.message;
    }
    return r;
}

} // namespace Kx40Host
