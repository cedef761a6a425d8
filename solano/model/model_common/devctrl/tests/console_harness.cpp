#include "console_harness.h"
#include "systemlog.h"

#include <atomic>
#include <cstring>
#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include <QSettings>
#include <QString>

#include "Broker.h"
#include "ConsoleBindings.h"
#include "DevCtrlCommon.h"
#include "FileRequest.h"
#include "MixConsoleErrorPool.h"
#include "PrmSemaphore.h"
#include "console_test_task.h"
#include "krnl_host.h"
#include "plfu_paths.h"
#include "plfu_unit.h"
#include "snapshot_api.h"
#include "sysinfo.h"

namespace devctrl_test {

namespace {

// Replies of the file service, as GUIB received them.
struct Replies {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<FileReply> queue;
};
Replies g_replies;
std::atomic<int> g_loadFinished{0};
std::atomic<int> g_sceneRecalled{0};

// GUIB held busy by the test: while it serves the hold command it takes no
// further command, and the one sent after it stays with it, so that the
// kernel refuses every other command to GUIB until the test lets it go.
constexpr uint16_t kHoldCommand = uint16_t(DeviceControl::kTaskGuib << 8 | 0x7E);
constexpr uint16_t kFillerCommand = uint16_t(DeviceControl::kTaskGuib << 8 | 0x7D);
struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool wanted = false;   // the test holds GUIB
    bool holding = false;  // GUIB serves the hold command
} g_hold;

// GUIB is started after the kernel made its system information: once it
// runs, the system information may be read from this thread.
struct Started {
    std::mutex mutex;
    std::condition_variable changed;
    bool guib = false;
} g_started;

class GuibStandin : public ConsoleTestTask {
public:
    GuibStandin() : ConsoleTestTask(0, nullptr) {}
    void onStart() override
    {
        {
            std::lock_guard<std::mutex> lock(g_started.mutex);
            g_started.guib = true;
        }
        g_started.changed.notify_all();
    }
    void onIdle() override {}
    void onStop() override {}
    void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count) override
    {
        *list = nullptr;
        *count = 0;
    }
    uint32_t onCommand(KRNL_COMMAND* command) override
    {
        if (command == nullptr)
            return 0x80000000;
        if ((command->commandWord & 0xFF) == (kHoldCommand & 0xFF)) {
            std::unique_lock<std::mutex> lock(g_hold.mutex);
            g_hold.holding = true;
            g_hold.changed.notify_all();
            g_hold.changed.wait(lock, [] { return !g_hold.wanted; });
            g_hold.holding = false;
            return 0;
        }
        if ((command->commandWord & 0x7F) == 0x01) {
            FileReply reply;
            reply.command = command->commandWord;
            reply.result = DeviceControl::fileReplyResult(command->payload);
            {
                std::lock_guard<std::mutex> lock(g_replies.mutex);
                g_replies.queue.push_back(reply);
            }
            g_replies.arrived.notify_all();
        }
        return 0;
    }
    void onNotify40000() override { ++g_loadFinished; }
    void onNotify100000() override { ++g_sceneRecalled; }
};

// A platform task that waits for its end and does nothing else.
class QuietTask : public ConsoleTestTask {
public:
    QuietTask() : ConsoleTestTask(0, nullptr) {}
    void onStart() override {}
    void onIdle() override {}
    void onStop() override {}
    void getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count) override
    {
        *list = nullptr;
        *count = 0;
    }
};

int guibBody(const char* parent, const char* own, void*)
{
    GuibStandin task;
    return task.run(parent, own);
}

int quietBody(const char* parent, const char* own, void*)
{
    QuietTask task;
    return task.run(parent, own);
}

const KRNL_TASK_BINDING* bindings()
{
    static std::vector<KRNL_TASK_BINDING> table;
    if (table.empty()) {
        for (const KRNL_TASK_BINDING* b = DeviceControl::devctrl_taskBindings(); b->name[0]; ++b)
            table.push_back(*b);
        // Stand-ins only for the names device control leaves open: the kernel
        // takes the last row of a name.
        const auto bound = [](const char* name) {
            for (const KRNL_TASK_BINDING* b = DeviceControl::devctrl_taskBindings(); b->name[0]; ++b)
                if (std::strcmp(b->name, name) == 0)
                    return true;
            return false;
        };
        if (!bound("DBGMON"))
            table.push_back({"DBGMON", waitUntilTerminated});
        for (const char* name : {"FRMWAR", "HUI", "CALIB", "FADCOM", "MIRROR"})
            if (!bound(name))
                table.push_back({name, quietBody});
        table.push_back({"GUIB", guibBody});
        table.push_back({"", nullptr});
    }
    return table.data();
}

constexpr int32_t kTestClient = 12;

// DEVCTRL announces its scene list just before it reports itself running;
// until then the kernel refuses its commands, as it does while it serves
// another one.
// The command is offered again while the console moves; it is given up only
// once the console stood still, however long the machine takes.
uint32_t sendUntilTaken(const KRNL_COMMAND& command)
{
    KrnlStallWatch watch;
    for (;;) {
        KRNL_COMMAND copy = command;
        const uint32_t r = krnl_sendCommand(KRNL_MBX_KERNEL, KRNL_MBX_KERNEL_REPLY, &copy, nullptr);
        if (r != KRNL_E_REFUSED || watch.stalled())
            return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

fs::path kx40Descriptors()
{
    return fs::path(DEVCTRL_KX40_DATA) / "descriptors";
}

EditedDescriptors::EditedDescriptors(const std::string& file, const std::string& from, const std::string& to)
{
    const fs::path copy = fs::temp_directory_path() / ("devctrl-descriptors-" + std::to_string(getpid()));
    fs::remove_all(copy);
    fs::copy(kx40Descriptors(), copy, fs::copy_options::recursive);
    std::ifstream in(copy / file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return;
    text.replace(at, from.size(), to);
    std::ofstream(copy / file, std::ios::binary | std::ios::trunc) << text;
    folder = copy;
}

EditedDescriptors::~EditedDescriptors()
{
    std::error_code ignored;
    fs::remove_all(fs::temp_directory_path() / ("devctrl-descriptors-" + std::to_string(getpid())), ignored);
}

fs::path kx40InitialData()
{
    return fs::path(DEVCTRL_KX40_DATA) / "initial" / "initialLoadData.KX40ALL";
}

std::string fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const std::streamoff size = in.tellg();
    if (size <= 0)
        return {};
    std::string bytes(size_t(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        return {};
    return bytes;
}

std::vector<std::string> expectedMemoryPaths()
{
    static const char* const kConsole[] = {
        "ConsoleSetup",       "ConsoleStatus",      "ConsoleVolatile",    "ConsoleProperty",    "ConsoleSceneInfo0",
        "ConsoleSceneInfo1",  "ConsoleSceneInfo2",  "ConsoleMixing0",     "ConsoleMixing1",     "ConsoleMixing2",
        "ConsoleCoralRack0",  "ConsoleCoralRack1",  "ConsoleCoralRack2",  "ConsoleRecallSafe0", "ConsoleRecallSafe1",
        "ConsoleRecallSafe2", "Cache",              "ToDevCtrl",          "Console"};
    static const char* const kEngine[] = {
        "Property",   "SnakeNetwork",      "ConsoleNetwork", "Mixing",     "PreviewMixing",   "CoralRack",
        "PreviewCoralRack", "RemoteInfo",  "Processing",     "PreviewProcessing", "Setup",    "Status",
        "Volatile",   "Backup",            "Overlay",        "Trigger",    "SceneList",       "SceneStatus",
        "SceneInfo",  "PreviewSceneInfo",  "PresetList",     "PresetInfo", "CardSetup",       "CardStatus"};
    static const char* const kRack[] = {"Processing", "PreviewProcessing", "Setup", "Backup",
                                        "Status",     "CardSetup",         "CardStatus"};
    std::vector<std::string> paths(std::begin(kConsole), std::end(kConsole));
    for (const char* engine : {"Engine00", "Engine01"})
        for (const char* m : kEngine)
            paths.push_back(std::string(engine) + "/" + m);
    for (int network = 0; network < 2; ++network)
        for (int unit = 0; unit < 12; ++unit) {
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "TARN%d%02d", network, unit);
            for (const char* m : kRack)
                paths.push_back(std::string(prefix) + "/" + m);
        }
    for (const char* csio : {"CSIO00", "CSIO01"})
        for (const char* m : kRack)
            paths.push_back(std::string(csio) + "/" + m);
    return paths;
}

ConsoleHarness::ConsoleHarness(const std::string& name, const fs::path& descriptors)
    : root_(fs::temp_directory_path() / ("devctrl-console-" + std::to_string(getpid()))),
      descriptors_(descriptors.empty() ? kx40Descriptors() : descriptors)
{
    // One working folder per process, as on a console (the show-file layer
    // keeps its paths for the process's life); a new console starts with it empty.
    (void)name;
    fs::remove_all(root_);
    fs::create_directories(root_ / "shows");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(root_.string()));
    fs::create_directories(workingFolder());
    plfu_writeIniString("UNIT_CATEGORY", 14, "3");
    plfu_writeIniString("DESCRIPTOR_RELATIVE_PATH_UNIT", 30, fs::absolute(descriptors_).c_str());
    plfu_writeIniString("DESCRIPTOR_RELATIVE_PATH_COMMON", 32, kx40Descriptors().c_str());
    std::lock_guard<std::mutex> lock(g_replies.mutex);
    g_replies.queue.clear();
}

ConsoleHarness::~ConsoleHarness()
{
    shutdown();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

fs::path ConsoleHarness::workingFolder() const
{
    char folder[PLFU_PATH_SIZE] = "";
    plfu_getWorkingFolder(folder, sizeof folder);
    return folder;
}

bool ConsoleHarness::boot()
{
    {
        std::lock_guard<std::mutex> lock(g_started.mutex);
        g_started.guib = false;
    }
    plfu_installUnitInit();
    if (krnl_bootConsole(bindings()) != 0)
        return false;
    up_ = true;
    // However long the machine makes the start, it is waited for while the
    // console moves.
    KrnlStallWatch watch;
    {
        std::unique_lock<std::mutex> lock(g_started.mutex);
        while (!g_started.changed.wait_for(lock, std::chrono::milliseconds(100), [] { return g_started.guib; }))
            if (watch.stalled())
                return false;
    }
    // The console's error pool, on its kernel semaphore, as the user interface side sets it up.
    MIXERROR::MixConsoleErrorPool::getInstance().initialize(18, true);
    // Ready: every task running (the kernel reached mode 1) and the scene list announced.
    return eventually([&] { return krnl_getSysMode() == 1 && sysInfoInt("Snapshot", "ListReady") == 1; });
}

bool ConsoleHarness::holdGui()
{
    {
        std::lock_guard<std::mutex> lock(g_hold.mutex);
        if (g_hold.wanted)
            return false;
        g_hold.wanted = true;
    }
    if (sendCommand(kHoldCommand, nullptr, 0) != KRNL_DELIVERED) {
        releaseGui();
        return false;
    }
    // GUIB took the hold command before it says so: the kernel has freed it
    // for the filler, which it keeps until it is let go.
    KrnlStallWatch watch;
    {
        std::unique_lock<std::mutex> lock(g_hold.mutex);
        while (!g_hold.changed.wait_for(lock, std::chrono::milliseconds(100), [] { return g_hold.holding; }))
            if (watch.stalled()) {
                lock.unlock();
                releaseGui();
                return false;
            }
    }
    return sendCommand(kFillerCommand, nullptr, 0) == KRNL_DELIVERED;
}

void ConsoleHarness::releaseGui()
{
    {
        std::lock_guard<std::mutex> lock(g_hold.mutex);
        g_hold.wanted = false;
    }
    g_hold.changed.notify_all();
}

bool ConsoleHarness::shutdown()
{
    if (!up_)
        return true;
    up_ = false;
    releaseGui();
    releaseFacades();
    bool ok = krnl_shutdownConsole() == 0;
    // Device control takes its memories down when the console ends, also
    // those tasks ending after it still held: it waits for their last users
    // after it has reported its end, so the memories come down within the
    // kernel's wait limit, and none may be left published. The console may
    // stand still for that whole wait, so the stillness allowed is at least
    // the wait limit and a margin.
    ok = ok && eventually(
                   [] {
                       int32_t state = 0;
                       for (const char* memory : {"Engine00/Mixing", "Engine00/Setup"})
                           if (DeviceControl::Broker::getInstance().getItemState(&state, memory) != 0x80000006)
                               return false;
                       return true;
                   },
                   std::chrono::milliseconds(std::max(krnl_getStallLimitMs(), krnl_getWaitLimitMs() + 2000)));
    krnl_setUnitInitHook(nullptr);
    MIXERROR::MixConsoleErrorPool::getInstance().release();
    DeviceControl::Broker::getInstance().reset();
    snapshot_reset();
    return ok;
}

int ConsoleHarness::sceneRecalledNotices()
{
    return g_sceneRecalled.load();
}

uint32_t ConsoleHarness::sendCommand(uint16_t word, const uint8_t* payload, uint32_t size)
{
    KRNL_COMMAND command{};
    command.size = KRNL_COMMAND_SIZE;
    command.commandWord = word;
    if (payload != nullptr)
        std::memcpy(command.payload, payload, std::min<uint32_t>(size, KRNL_COMMAND_PAYLOAD));
    return sendUntilTaken(command);
}

int ConsoleHarness::loadFinishedNotices()
{
    return g_loadFinished.load();
}

std::string ConsoleHarness::log()
{
    SystemLogEntry entries[SYSTEMLOG_SLOTS];
    const uint32_t n = eventBuf_copyWaiting(entries, SYSTEMLOG_SLOTS);
    std::string text;
    for (uint32_t i = 0; i < n; ++i)
        text += std::string(entries[i].text) + "\n";
    return text;
}

uint32_t ConsoleHarness::sysInfoInt(const char* collection, const char* parameter, uint32_t index)
{
    std::lock_guard<std::mutex> lock(sysInfoMutex_);
    if (!sysInfo_)
        sysInfo_ = std::make_unique<SysInfo>();
    if (krnl_openSysInfo(sysInfo_.get()) != 0)
        return 0xFFFFFFFF;
    uint32_t value = 0xFFFFFFFF;
    if (sysInfo_->getInt(collection, index, parameter, 0, &value) != 0)
        return 0xFFFFFFFF;
    return value;
}

uint32_t ConsoleHarness::sendFileRequest(bool load, const fs::path& folder, const std::string& name,
                                         uint32_t selector)
{
    KRNL_COMMAND command{};
    command.size = KRNL_COMMAND_SIZE;
    command.commandWord = DeviceControl::kCommandFileRequest;
    DeviceControl::FileRequestFields fields;
    fields.load = load;
    fields.selector = selector;
    fields.ownsSelector = selector != 0;
    fields.folder = folder.string();
    fields.name = name;
    if (DeviceControl::buildFileRequest(command.payload, fields) != 0)
        return 0x80000002;
    return sendUntilTaken(command);
}

bool ConsoleHarness::waitReply(FileReply* reply)
{
    KrnlStallWatch watch;
    std::unique_lock<std::mutex> lock(g_replies.mutex);
    while (!g_replies.arrived.wait_for(lock, std::chrono::milliseconds(100), [] { return !g_replies.queue.empty(); }))
        if (watch.stalled())
            return false;
    *reply = g_replies.queue.front();
    g_replies.queue.pop_front();
    return true;
}

uint32_t ConsoleHarness::loadFile(const fs::path& folder, const std::string& name)
{
    if (uint32_t sent = sendFileRequest(true, folder, name); sent != 1) {
        std::fprintf(stderr, "load request not accepted: 0x%08x\n", sent);
        return 0xDEADBEEF;
    }
    FileReply reply;
    return waitReply(&reply) ? reply.result : 0xDEADBEEF;
}

uint32_t ConsoleHarness::saveFile(const fs::path& folder, const std::string& name)
{
    if (sendFileRequest(false, folder, name) != 1)
        return 0xDEADBEEF;
    FileReply reply;
    return waitReply(&reply) ? reply.result : 0xDEADBEEF;
}

DeviceControl::IFacade* ConsoleHarness::facade(const char* memory)
{
    auto it = facades_.find(memory);
    if (it != facades_.end())
        return it->second;
    DeviceControl::IFacade* f = nullptr;
    if (DeviceControl::Broker::getInstance().acquireFacade(&f, memory, 0, 0, 0, kTestClient) != 0)
        return nullptr;
    facades_[memory] = f;
    return f;
}

void ConsoleHarness::releaseFacades()
{
    for (auto& [path, f] : facades_)
        DeviceControl::Broker::getInstance().releaseFacade(&f, path.c_str());
    facades_.clear();
}

uint32_t ConsoleHarness::read(const char* memory, const char* path, std::vector<uint32_t> indices, OVariant* value)
{
    DeviceControl::IFacade* f = facade(memory);
    if (!f)
        return 0x80000006;
    indices.resize(8, 0);
    return f->getPrm(value, nullptr, nullptr, path, uint32_t(std::strlen(path)), indices.data(), 8, false);
}

uint32_t ConsoleHarness::write(const char* memory, const char* path, std::vector<uint32_t> indices,
                               const OVariant& value)
{
    DeviceControl::IFacade* f = facade(memory);
    if (!f)
        return 0x80000006;
    indices.resize(8, 0);
    const uint32_t r =
        f->setPrm(value, nullptr, path, uint32_t(std::strlen(path)), indices.data(), 8, true, 0, 0, nullptr);
    return (r & 0x80000000u) ? r : 0;
}

int32_t ConsoleHarness::readInt(const char* memory, const char* path, std::vector<uint32_t> indices)
{
    OVariant v;
    if (read(memory, path, std::move(indices), &v) != 0)
        return int32_t(0xDEADBEEF);
    return int32_t(v.getInteger());
}

std::string ConsoleHarness::readText(const char* memory, const char* path, std::vector<uint32_t> indices)
{
    OVariant v;
    if (read(memory, path, std::move(indices), &v) != 0 || v.getString() == nullptr)
        return "<unreadable>";
    return v.getString();
}

} // namespace devctrl_test
