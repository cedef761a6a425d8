// A kernel of the tests' own for the communication task: it keeps the events
// posted to the task until the test hands them over, records every other
// post, request and command, and writes the connection values into a system
// information accessor the way the kernel does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ComCtrlTask.h"
#include "sysinfo.h"

namespace ComControl::Testing {

struct RecordedRequest {
    uint32_t command;
    std::string name;
    uint32_t order, index, value, unit;
};

class FakeTaskLink : public ITaskLink {
public:
    static constexpr int32_t kOwnTask = 8;

    FakeTaskLink()
    {
        info.create(krnl_sysInfoFirst, 3, krnl_sysInfoSecond, 52);
    }

    uint32_t postEvent(int32_t task, uint32_t bits) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (task == kOwnTask)
                pending_ |= bits;
            else
                posts.emplace_back(task, bits);
        }
        changed_.notify_all();
        return 0;
    }
    uint32_t request(uint32_t command, const char* name, const KRNL_REQUEST_PARAMS& p) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests.push_back({command, name ? name : "", p.p0, p.p1, p.p2, p.p3});
        if ((command == 14 || command == 20) && name) {
            if (command == 14 && std::strcmp(name, "Direction") == 0)
                info.setInt("Communication", p.p0, "TargetUnitID", 0, int32_t(p.p3));
            info.setInt("Communication", p.p0, name, p.p1, int32_t(p.p2));
        }
        return requestResult;
    }
    uint32_t command(KRNL_COMMAND* c) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands.push_back(*c);
        return commandResult;
    }
    uint32_t registerCyclic(KRNL_CYCLIC_EVENT*, uint32_t bits, uint32_t, uint32_t period) override
    {
        cyclicBits = bits;
        cyclicPeriod = period;
        return 0;
    }
    uint32_t unregisterCyclic(KRNL_CYCLIC_EVENT*) override
    {
        ++unregistered;
        return 0;
    }

    // The events posted to the task since the last call.
    uint32_t takeEvents()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint32_t bits = pending_;
        pending_ = 0;
        return bits;
    }
    void waitForEvents(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return pending_ != 0; });
    }
    // The values written under a name for a unit order, in order.
    std::vector<uint32_t> written(const char* name, uint32_t order = 0)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<uint32_t> out;
        for (const RecordedRequest& r : requests)
            if (r.name == name && r.order == order)
                out.push_back(r.value);
        return out;
    }
    std::vector<uint16_t> stateReports()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<uint16_t> out;
        for (const RecordedRequest& r : requests)
            if (r.command == KRNL_CMD_STATE)
                out.push_back(uint16_t(r.order));
        return out;
    }
    std::vector<std::pair<int32_t, uint32_t>> takePosts()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto out = posts;
        posts.clear();
        return out;
    }

    SysInfo info;
    std::vector<std::pair<int32_t, uint32_t>> posts;
    std::vector<RecordedRequest> requests;
    std::vector<KRNL_COMMAND> commands;
    uint32_t requestResult = 0;
    uint32_t commandResult = 0;
    uint32_t cyclicBits = 0, cyclicPeriod = 0;
    int unregistered = 0;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint32_t pending_ = 0;
};

// Starts a task on the fake kernel with the mailboxes the console gives it.
inline uint32_t startTask(ComCtrlAbstractTask& task, FakeTaskLink& link)
{
    return task.start(&link, FakeTaskLink::kOwnTask, 13, 1, 14, &link.info);
}

inline void tick(ComCtrlAbstractTask& task)
{
    task.handle(KRNL_FLAG_EVENT, COMCLI_EVT_TICK);
}

} // namespace ComControl::Testing
