// A booted console for the device-control tests: the kernel with the tasks
// device control binds (DEVCTRL, COMCLI, HISTBCK, the prefetch, parameter and
// plug-in host tasks, and the service tasks DBGMON, FRMWAR, FADCOM and
// MIRROR), and quiet stand-ins for the remaining platform tasks; GUIB records
// the file-service replies. The unit's settings, working folder and the
// descriptor folders live in a temporary folder of the test's own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Facade.h"
#include "krnl.h"
#include "olib_OVariant.h"

class SysInfo;

namespace devctrl_test {

namespace fs = std::filesystem;

struct FileReply {
    uint16_t command = 0;
    uint32_t result = 0;
};

class ConsoleHarness {
public:
    // Every console of a process uses the same, emptied working folder.
    // descriptors: the folder of the unit's descriptor files (the KX40 set
    // when empty).
    explicit ConsoleHarness(const std::string& name, const fs::path& descriptors = {});
    ~ConsoleHarness();
    ConsoleHarness(const ConsoleHarness&) = delete;
    ConsoleHarness& operator=(const ConsoleHarness&) = delete;

    // Boots and waits until DEVCTRL reported the scene list ready.
    bool boot();
    bool shutdown();
    bool isUp() const { return up_; }

    const fs::path& root() const { return root_; }
    fs::path workingFolder() const;
    fs::path showFolder() const { return root_ / "shows"; }

    // A load (or save) request as the GUI side sends it; answers the kernel's
    // send result (1: accepted).
    uint32_t sendFileRequest(bool load, const fs::path& folder, const std::string& name, uint32_t selector = 0);
    // Waits for the next reply of the file service, for as long as the
    // console keeps moving; false once it stood still for the stall limit.
    bool waitReply(FileReply* reply);
    // Load or save and wait: the reply's result, or 0xDEADBEEF without reply.
    uint32_t loadFile(const fs::path& folder, const std::string& name);
    uint32_t saveFile(const fs::path& folder, const std::string& name);

    // Keeps GUIB busy with a command of the test's own, so that the kernel
    // refuses every other command to it, until releaseGui(); shutdown()
    // lets it go as well.
    bool holdGui();
    static void releaseGui();

    // Values of a published memory through a facade of this test's own.
    uint32_t read(const char* memory, const char* path, std::vector<uint32_t> indices, OVariant* value);
    uint32_t write(const char* memory, const char* path, std::vector<uint32_t> indices, const OVariant& value);
    int32_t readInt(const char* memory, const char* path, std::vector<uint32_t> indices);
    std::string readText(const char* memory, const char* path, std::vector<uint32_t> indices);

    // A task command through the kernel, retried while the target is busy.
    uint32_t sendCommand(uint16_t word, const uint8_t* payload, uint32_t size);
    // How often GUIB was told that a scene was recalled (task flag 0x100000).
    static int sceneRecalledNotices();
    // How often GUIB was told that a load finished (task flag 0x40000).
    static int loadFinishedNotices();
    // Device control's recent system-log entries, one a line.
    static std::string log();

    uint32_t sysInfoInt(const char* collection, const char* parameter, uint32_t index = 0);

    // Polls pred every 10 ms until it holds, or until the console stood
    // still (did nothing another task could see) for `still`, by default the
    // kernel's stall limit: a slow machine only makes the wait longer.
    template <class Pred>
    static bool eventually(Pred pred, std::chrono::milliseconds still = std::chrono::milliseconds(krnl_getStallLimitMs()));

    // This test's facade of a memory (kept until the console ends).
    DeviceControl::IFacade* facade(const char* memory);

private:
    void releaseFacades();

    std::map<std::string, DeviceControl::IFacade*> facades_;
    // The copy of the system information the reads go through: defined once,
    // its values taken anew at every read.
    std::mutex sysInfoMutex_;
    std::unique_ptr<SysInfo> sysInfo_;
    fs::path root_;
    fs::path descriptors_;
    bool up_ = false;
};

template <class Pred>
bool ConsoleHarness::eventually(Pred pred, std::chrono::milliseconds still)
{
    KrnlStallWatch watch(uint32_t(still.count()));
    while (!watch.stalled()) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

// The 249 distinct paths the console's memories are published under.
std::vector<std::string> expectedMemoryPaths();

// The KX40 console's descriptor files and the show file of a fresh console.
fs::path kx40Descriptors();
// A copy of the KX40 descriptor files with one text replaced in one of
// them, in a temporary folder of its own (removed with the object); empty
// when the text is not there.
struct EditedDescriptors {
    EditedDescriptors(const std::string& file, const std::string& from, const std::string& to);
    ~EditedDescriptors();
    fs::path folder;
};
fs::path kx40InitialData();

// A file's bytes, read at once (empty when it cannot be read): the tests
// compare whole working folders, and byte-wise reading in test code is slow.
std::string fileBytes(const fs::path& file);

} // namespace devctrl_test
