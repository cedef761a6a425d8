// The communication task as the console boots it, with a device control of
// the test's own that asks for the pause before each load and resumes after
// it: the pause is answered, the load goes on, and no socket is ever opened.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "ComCtrlTask.h"
#include "ItemBroker.h"
#include "krnl.h"
#include "krnl_host.h"
#include "vsock.h"

using namespace ComControl;

namespace {

struct Loads {
    std::mutex mutex;
    std::condition_variable changed;
    int requested = 0;
    int paused = 0;
    int resumed = 0;
    bool refused = false;
};
Loads g_loads;

void reportState(int32_t kernel, int32_t reply, uint16_t state)
{
    KRNL_REQUEST_PARAMS p;
    p.p0 = state;
    krnl_sendRequest(kernel, reply, KRNL_CMD_STATE, &p);
}

// A task that takes its state messages and otherwise waits; the device
// control also runs the pause handshake of each load the test asks for.
int stubBody(const char* parent, const char* own, void*)
{
    int32_t kernel = 0, task = 0, mailbox = 0, reply = 0, flag = 0;
    krnl_resolveTask(parent, nullptr, &kernel, nullptr, nullptr);
    krnl_resolveTask(own, &task, &mailbox, &reply, &flag);
    const bool devctrl = std::string(own) == "DEVCTRL";
    uint16_t state = KRNL_STATE_RUNNING;
    reportState(kernel, reply, state);
    int done = 0;
    for (;;) {
        uint32_t flags = 0, events = 0;
        if (krnl_waitEvent(&flags, devctrl ? COMCLI_EVT_PAUSED : 0, devctrl ? 20 : -1, flag, &events)
            == KRNL_E_TERMINATED)
            break;
        bool end = false;
        while (flags & KRNL_FLAG_MESSAGE) {
            KRNL_COMMAND buffer{};
            buffer.size = KRNL_COMMAND_SIZE;
            uint16_t next = state;
            if (krnl_receiveMessage(mailbox, &buffer, &next, nullptr) == KRNL_E_EMPTY)
                break;
            if (next == KRNL_STATE_TERMINATED) {
                end = true;
                break;
            }
            if (next != state)
                reportState(kernel, reply, state = next);
        }
        if (end)
            break;
        if (!devctrl)
            continue;
        {
            std::lock_guard<std::mutex> lock(g_loads.mutex);
            if (g_loads.requested == done)
                continue;
            ++done;
        }
        // The load: pause the communication, wait for its answer, load, resume.
        krnl_postEvent(8, COMCLI_EVT_PAUSE);
        uint32_t answer = 0;
        const uint32_t r = krnl_waitEvent(&flags, COMCLI_EVT_PAUSED, 10000, flag, &answer);
        const bool paused = r != KRNL_E_TIMEOUT && (answer & COMCLI_EVT_PAUSED);
        krnl_postEvent(8, COMCLI_EVT_RESUME);
        {
            std::lock_guard<std::mutex> lock(g_loads.mutex);
            g_loads.paused += paused ? 1 : 0;
            g_loads.refused = g_loads.refused || !paused;
            ++g_loads.resumed;
        }
        g_loads.changed.notify_all();
    }
    if (krnl_isServing())
        reportState(kernel, reply, KRNL_STATE_TERMINATED);
    return 0;
}

int waitUntilTerminated(const char*, const char*, void*)
{
    uint32_t flags = 0;
    while (oswrap_waitTaskFlag(&flags, 0, OSWRAP_FOREVER) != OSWRAP_E_TERMINATED) {
    }
    return 0;
}

const KRNL_TASK_BINDING kBodies[] = {
    {"DBGMON", waitUntilTerminated}, {"FRMWAR", stubBody},  {"PRMTR", stubBody},   {"DEVCTRL", stubBody},
    {"COMCLI", comcli_main},         {"GUIB", stubBody},    {"HUI", stubBody},     {"KESHST", stubBody},
    {"HISTBCK", stubBody},           {"CALIB", stubBody},   {"PREFTCH", stubBody}, {"FADCOM", stubBody},
    {"MIRROR", stubBody},            {"", nullptr},
};

int openSockets()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            char target[64] = {};
            const std::string path = std::string("/proc/self/fd/") + e->d_name;
            if (readlink(path.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("socket:", 0) == 0)
                ++n;
        }
        closedir(d);
    }
    return n;
}

TEST(ConsoleBoot, EveryLoadIsPausedAndResumedWithoutASocket)
{
    const int socketsBefore = openSockets();
    ASSERT_EQ(krnl_bootConsole(kBodies), 0u);
    // The communication task came up and published its command repositories
    // (waited for however long the machine takes).
    int32_t state = 0;
    for (;;) {
        IItemBroker* broker = itemBroker();
        if (broker && broker->getItemState(&state, "Engine00/Event") == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(state, ITEM_PUBLISHED);

    for (int load = 1; load <= 2; ++load) {
        {
            std::lock_guard<std::mutex> lock(g_loads.mutex);
            g_loads.requested = load;
        }
        std::unique_lock<std::mutex> lock(g_loads.mutex);
        g_loads.changed.wait(lock, [&] { return g_loads.resumed == load; });
        EXPECT_EQ(g_loads.paused, load);
        EXPECT_FALSE(g_loads.refused);
    }
    EXPECT_FALSE(vsock_isRunning());
    EXPECT_EQ(openSockets(), socketsBefore);

    EXPECT_EQ(krnl_shutdownConsole(), 0u);
    EXPECT_EQ(itemBroker(), nullptr) << "the task's own broker goes with it";
}

} // namespace
