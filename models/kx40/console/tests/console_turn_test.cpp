// The console serves one conversion of a process at a time: another thread's
// conversion waits for the console's turn, says so first, and gets the turn
// only once every turn of the holder has ended; the holder's own nested
// turns do not wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleBoot.h"

namespace {

struct Log {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;

    void add(const std::string& event)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(event);
        }
        changed.notify_all();
    }
    void waitFor(const std::string& event)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return std::find(events.begin(), events.end(), event) != events.end(); });
    }
};

} // namespace

TEST(ConsoleTurn, AnotherThreadWaitsForEveryTurnOfTheHolderAndSaysSo)
{
    Log log;
    std::thread second;
    {
        Kx40Host::ConsoleTurn outer([&] { log.add("first waited"); });
        {
            Kx40Host::ConsoleTurn nested([&] { log.add("first waited"); });
            second = std::thread([&] {
                Kx40Host::ConsoleTurn turn([&] { log.add("second waits"); });
                log.add("second has the console");
            });
            log.waitFor("second waits");
        }
        log.add("first's nested turn ended");
        // Said while the outer turn still holds: the second cannot be in yet.
        log.add("first's outer turn ends");
    }
    second.join();
    EXPECT_EQ(log.events, (std::vector<std::string>{"second waits", "first's nested turn ended",
                                                    "first's outer turn ends", "second has the console"}));
}
